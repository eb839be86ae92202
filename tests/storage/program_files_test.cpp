// SPDX-License-Identifier: MIT
#include "storage/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/run_time_error.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

// Exercises the two program files, one with loop marks and one without, through a single table of
// function pointers and message builders. Most tests loop over that table, saving or planting a
// file, loading it, and comparing the whole program store and the platform's messages. The loop
// marks need special handling where the two kinds differ. The last tests make writes fail and
// check that the earlier files survive and that each writer words its error its own way.
const std::filesystem::path kFixtures = std::filesystem::path(KVX_FIXTURES) / "storage/fixtures";

// The two files differ in name, LO lines and messages; every rule is run against both.
struct FileKind {
  const char* name;
  void (*save)(Station&);
  void (*load)(Station&);
  // Builds the text expected when loading fails. For error 13 the first kind gives
  // "LoadTimerSetFile [ERR:13] \r\nType mismatch" and the second "ERR:13/Type mismatch".
  std::string (*read_message)(const std::string& number, const std::string& description);
  // Takes no number because the first kind's text has 61 built in. It therefore fits a full disk
  // and not a missing folder, whose test spells out 76 itself.
  std::string (*write_message)(const std::string& description);
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// FileKind.
const FileKind kKinds[] = {
    {"TimerSetting.Set", SaveTimerSetFile, LoadTimerSetFile,
     [](const std::string& n, const std::string& d) {
       return "LoadTimerSetFile [ERR:" + n + "] \r\n" + d;
     },
     [](const std::string& d) { return "SaveTimerSetFile [ERR:61] \r\n" + d; }},
    {"TimerSetting_Single.Set", SaveTimerSetSingleFile, LoadTimerSetSingleFile,
     [](const std::string& n, const std::string& d) { return "ERR:" + n + "/" + d; },
     [](const std::string& d) { return d; }},
};

struct ProgramFiles : ::testing::Test {
  ProgramFiles() { platform.folder = folder.path; }

  // Fills both corners of the table, channel 0 step 0 and channel 7 step 19, and one step in
  // between. The golden files hold the same steps, so both must change together. The round trip
  // also relies on which of these steps have a loop mark.
  void SetGoldenSteps() {
    station.Programs[0][0] = {0, 1, 30, 12.5, "ON", true};
    station.Programs[3][12] = {-1, 0, 59, 0.001, "OFF", false};
    station.Programs[7][19] = {100, 59, 0, -250, "OFF", true};
  }

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
};

TEST_F(ProgramFiles, WritersMatchTheGoldenFiles) {
  SetGoldenSteps();
  for (const FileKind& kind : kKinds) {
    kind.save(station);
    EXPECT_EQ(ReadBytes(folder.path / kind.name), ReadBytes(kFixtures / kind.name)) << kind.name;
  }
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(ProgramFiles, RoundTripGivesTheSameStore) {
  SetGoldenSteps();
  // Adds the limits of a 16-bit integer, an empty FL, and 1/1024, which is exact in binary and so
  // must come back equal.
  station.Programs[5][4] = {32767, -32768, 7, 1.0 / 1024, "", false};
  // A copy, since the store is cleared and reloaded once for each kind.
  const ProgramTable saved = station.Programs;
  for (const FileKind& kind : kKinds) {
    kind.save(station);
    station.Programs = ProgramTable{};
    // The single file has no loop marks: loading it leaves those in memory alone.
    station.Programs[0][0].LO = saved[0][0].LO;
    // These are the two marked steps of the golden set. Marking another step there needs a
    // matching line here, or the single file's comparison fails.
    station.Programs[7][19].LO = saved[7][19].LO;
    kind.load(station);
    EXPECT_EQ(station.Programs, saved) << kind.name;
  }
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(ProgramFiles, SingleFileLeavesLoopMarksAndReadsLoLinesAllTheSame) {
  station.Programs[2][3].LO = true;
  SaveTimerSetSingleFile(station);
  // The mark was on when the file was saved and is off now; if the writer had stored it, loading
  // would turn it on again.
  station.Programs[2][3].LO = false;
  // The opposite case: this mark was off at the save, so a stored LO=0 would clear it on loading.
  station.Programs[1][1].LO = true;
  LoadTimerSetSingleFile(station);
  EXPECT_FALSE(station.Programs[2][3].LO);
  EXPECT_TRUE(station.Programs[1][1].LO);

  // Although the writer leaves LO lines out, the reader obeys one that is present, so this clears
  // the mark set above.
  WriteBytes(folder.path / "TimerSetting_Single.Set", "[Channel-1]\r\nTimerCH1(1)LO=0\r\n");
  LoadTimerSetSingleFile(station);
  EXPECT_FALSE(station.Programs[1][1].LO);
}

TEST_F(ProgramFiles, ReaderRules) {
  using Check = std::function<bool(const ProgramTable&)>;
  struct Case {
    const char* name;
    std::string text;
    // Judges the whole store after loading. Comparing with an empty ProgramTable proves that a
    // rejected line changed no step in any channel.
    Check check;
    // Empty means the load must be silent; otherwise the number and description are worded by each
    // kind's read_message.
    std::optional<RunTimeError> error;
  };
  const std::string c0 = "[Channel-0]\r\n";
  // A key counts when its channel matches the section above it, and its step must be written
  // plainly from 0 to 19: 20, 00, -0 and +0 are all ignored. HH=1.5 and MM=2.5 both round to 2.
  // SV=1,5 ends at the comma and gives 1, while quotes keep ON,OFF whole. A bad HH stops the
  // reading, so the earlier MM=7 stays and the later SS=9 is not taken.
  const Case cases[] = {
      {"a key of the current channel",
       c0 + "TimerCH0(5)SV=3.25\r\n",
       [](const ProgramTable& p) { return p[0][5].SV == 3.25; },
       {}},
      {"a key of another channel",
       "[Channel-1]\r\nTimerCH0(5)SV=3.25\r\n",
       [](const ProgramTable& p) { return p == ProgramTable{}; },
       {}},
      {"keys before the first section",
       "TimerCH0(5)SV=3.25\r\n[Channel-0]\r\n",
       [](const ProgramTable& p) { return p == ProgramTable{}; },
       {}},
      {"text after the channel digit",
       "[Channel-2 old]\r\nTimerCH2(0)HH=4\r\n",
       [](const ProgramTable& p) { return p[2][0].HH == 4; },
       {}},
      {"step 20, lower-case suffix, a padded step and signed steps",
       c0 + "TimerCH0(20)HH=1\r\nTimerCH0(0)hh=1\r\nTimerCH0(00)HH=1\r\nTimerCH0(-1)HH=1\r\n" +
           "TimerCH0(-0)HH=7\r\nTimerCH0(+0)HH=7\r\n",
       [](const ProgramTable& p) { return p == ProgramTable{}; },
       {}},
      {"later = signs stay in FL",
       c0 + "TimerCH0(0)FL=ON=X\r\n",
       [](const ProgramTable& p) { return p[0][0].FL == "ON=X"; },
       {}},
      {"a comma ends the item",
       c0 + "TimerCH0(0)SV=1,5\r\n",
       [](const ProgramTable& p) { return p[0][0].SV == 1; },
       {}},
      {"halves round to even",
       c0 + "TimerCH0(0)HH=1.5\r\nTimerCH0(0)MM=2.5\r\nTimerCH0(0)SS= 3 \r\n",
       [](const ProgramTable& p) { return p[0][0].HH == 2 && p[0][0].MM == 2 && p[0][0].SS == 3; },
       {}},
      {"loop marks from numbers and words",
       c0 + "TimerCH0(0)LO=-1\r\nTimerCH0(1)LO=True\r\nTimerCH0(2)LO=2\r\nTimerCH0(3)LO=False\r\n",
       [](const ProgramTable& p) { return p[0][0].LO && p[0][1].LO && p[0][2].LO && !p[0][3].LO; },
       {}},
      {"the later line wins",
       c0 + "TimerCH0(1)SS=5\r\nTimerCH0(1)SS=6\r\n",
       [](const ProgramTable& p) { return p[0][1].SS == 6; },
       {}},
      {"a non-number stops the reading",
       c0 + "TimerCH0(0)MM=7\r\nTimerCH0(0)HH=abc\r\nTimerCH0(0)SS=9\r\n",
       [](const ProgramTable& p) { return p[0][0].MM == 7 && p[0][0].SS == 0; },
       RunTimeError{13, "Type mismatch"}},
      {"a non-number SV", c0 + "TimerCH0(0)SV=fast\r\n",
       [](const ProgramTable& p) { return p == ProgramTable{}; },
       RunTimeError{13, "Type mismatch"}},
      {"a non-number loop mark", c0 + "TimerCH0(0)LO=yes\r\n",
       [](const ProgramTable& p) { return p == ProgramTable{}; },
       RunTimeError{13, "Type mismatch"}},
      {"beyond 16 bits", c0 + "TimerCH0(0)SS=40000\r\n",
       [](const ProgramTable& p) { return p == ProgramTable{}; }, RunTimeError{6, "Overflow"}},
      {"an empty file", "", [](const ProgramTable& p) { return p == ProgramTable{}; },
       RunTimeError{62, "Input past end of file"}},
      {"quoted item keeps its comma",
       c0 + "\"TimerCH0(0)FL=ON,OFF\"\r\n",
       [](const ProgramTable& p) { return p[0][0].FL == "ON,OFF"; },
       {}},
  };
  for (const FileKind& kind : kKinds) {
    for (const Case& c : cases) {
      // A new platform and station for each pair of kind and case keep messages and steps from
      // carrying over.
      TestPlatform platform;
      platform.folder = folder.path;
      FakeSerialPort port{&platform};
      Station fresh{port, platform};
      WriteBytes(folder.path / kind.name, c.text);
      kind.load(fresh);
      EXPECT_TRUE(c.check(fresh.Programs)) << kind.name << ": " << c.name;
      std::vector<std::string> want;
      if (c.error)
        want.push_back(kind.read_message(std::to_string(c.error->number), c.error->description));
      // Compares the full list, so an extra message fails as surely as a missing one.
      EXPECT_EQ(platform.messages, want) << kind.name << ": " << c.name;
    }
  }
}

TEST_F(ProgramFiles, MissingFileLeavesTheStoreWithoutAMessage) {
  // Loading starts from a filled store, so a loader that cleared it before finding no file would
  // be caught.
  SetGoldenSteps();
  const ProgramTable before = station.Programs;
  for (const FileKind& kind : kKinds) kind.load(station);
  EXPECT_EQ(station.Programs, before);
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(ProgramFiles, FailedWriteKeepsThePreviousFile) {
  SmallDisk disk(128 * 1024);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  platform.folder = disk.folder.path;
  SetGoldenSteps();
  for (const FileKind& kind : kKinds) kind.save(station);
  // Listed in the order of kKinds, because the loop below uses one index for both.
  const std::string previous[] = {ReadBytes(disk.folder.path / kKinds[0].name),
                                  ReadBytes(disk.folder.path / kKinds[1].name)};
  // An empty store would produce different files, so a write that slipped through would show in
  // the bytes.
  station.Programs = ProgramTable{};
  disk.Fill();
  for (int i = 0; i < 2; ++i) {
    kKinds[i].save(station);
    // Messages pile up over the two saves, so the newest is the one to compare.
    EXPECT_EQ(platform.messages.back(), kKinds[i].write_message("Disk full")) << kKinds[i].name;
    EXPECT_EQ(ReadBytes(disk.folder.path / kKinds[i].name), previous[i]) << kKinds[i].name;
  }
  EXPECT_FALSE(std::filesystem::exists(disk.folder.path / "TimerSetting.Set.tmp"));
}

TEST_F(ProgramFiles, MissingFolderIsReportedByEachWriter) {
  platform.folder = folder.path / "gone";
  SaveTimerSetFile(station);
  SaveTimerSetSingleFile(station);
  // The same failure is worded twice: the first writer adds its name and 76, the second gives the
  // description alone.
  EXPECT_EQ(
      platform.messages,
      (std::vector<std::string>{"SaveTimerSetFile [ERR:76] \r\nPath not found", "Path not found"}));
}

}  // namespace
