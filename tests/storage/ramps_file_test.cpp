// SPDX-License-Identifier: MIT
#include "storage/ramps_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "common/run_time_error.h"
#include "station/station.h"
#include "storage/file_io.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

namespace fs = std::filesystem;

// Channels and steps count from 1 in the text and from 0 in the table, so CH8_STEP20 lands in
// ramps[7][19]. The byte order mark, the empty line and a bare LF are all accepted.
TEST(RampsText, ReadsEachStepsRampAndLeavesTheOthersWithout) {
  const RampTable ramps = ParseRampsText(
      "\xEF\xBB\xBF"
      "CH1_STEP1=20\r\n\r\nCH8_STEP20=86400\r\nCH3_STEP2=0\n");
  EXPECT_EQ(ramps[0][0], 20);
  EXPECT_EQ(ramps[7][19], 86400);
  EXPECT_EQ(ramps[2][1], 0);
  EXPECT_EQ(ramps[0][1], 0);
  // A ramp of 0 means the same as no entry. CH3_STEP2=0 is therefore missing from the written
  // text, yet reading that text back gives an equal table.
  EXPECT_EQ(ParseRampsText(RampsText(ramps)), ramps);
  EXPECT_EQ(RampsText(ramps), "CH1_STEP1=20\r\nCH8_STEP20=86400\r\n");
}

// Anything but an exact line refuses the whole file with the line's number and text.
TEST(RampsText, ABadLineIsNamedAndRefusesTheWholeFile) {
  // Each case sits just outside the accepted form. 86401 is one second past the longest ramp, step
  // 21 one past the last step, and STEP01 fails so that a step has a single spelling. The told
  // text is only a part of the full message.
  const struct {
    const char* text;
    const char* told;
  } cases[] = {
      {"CH1_STEP1=5\r\nCH9_STEP1=5\r\n", "line 2: \"CH9_STEP1=5\""},
      {"CH0_STEP1=5", "line 1"},
      {"CH1_STEP21=5", "names no step"},
      {"CH1_STEP01=5", "names no step"},
      {"ch1_step1=5", "names no step"},
      {"CH1_STEP1 =5", "names no step"},
      {"CH1_STEP1=86401", "no whole number of seconds"},
      {"CH1_STEP1=-1", "no whole number"},
      {"CH1_STEP1=2.5", "no whole number"},
      {"CH1_STEP1=", "no whole number"},
      {"CH1_STEP1=5 ", "no whole number"},
      {"CH1_STEP1=5,CH1_STEP2=6", "no whole number"},
      {"CH1_STEP1", "is no CHn_STEPm=SECONDS"},
      {"CH2_STEP3=5\r\nCH2_STEP3=6", "line 2: \"CH2_STEP3=6\" gives its step a second time"},
  };
  for (const auto& c : cases) {
    try {
      ParseRampsText(c.text);
      // Reached only if the parser returns without throwing. It records the failure and lets the
      // remaining cases run.
      ADD_FAILURE() << c.text << " was read";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, kErrTypeMismatch) << c.text;
      EXPECT_TRUE(error.description.starts_with("Ramps.Set line ")) << error.description;
      EXPECT_NE(error.description.find(c.told), std::string::npos) << error.description;
    }
  }
}

// The user guide's example reads as it says: channel 1's first step over 90 s, channel 3's second
// over 20 s.
TEST(RampsText, TheUserGuidesExampleReads) {
  std::istringstream guide(ReadWholeFile(fs::path(KVX_FIXTURES) / ".." / "docs" / "user-guide.md"));
  std::string line;
  while (std::getline(guide, line) && line.find("`Ramps.Set`") == std::string::npos) {
  }
  // The search above also stops when the guide runs out, so this tells a found line from a guide
  // that no longer mentions the file.
  ASSERT_FALSE(guide.eof()) << "the user guide names Ramps.Set";
  while (std::getline(guide, line) && !line.starts_with("      ")) {
  }
  std::string example;
  // The example is the first run of lines indented by six spaces after that mention. The indent
  // belongs to the guide's layout and is cut off before parsing.
  for (; line.starts_with("      "); std::getline(guide, line)) example += line.substr(6) + "\n";
  RampTable want{};
  want[0][0] = 90;
  want[2][1] = 20;
  EXPECT_EQ(ParseRampsText(example), want) << example;
}

// The range runs from 0 to 86400 with both ends included. Signs, leading zeros, blanks and
// exponents are refused rather than trimmed or converted.
TEST(RampSeconds, TypedTimesReadAsTheFileReadsThem) {
  EXPECT_EQ(ReadRampSeconds("0"), 0);
  EXPECT_EQ(ReadRampSeconds("86400"), 86400);
  for (const char* bad : {"", "86401", "1e3", "+5", "05", " 5", "x"}) {
    EXPECT_FALSE(ReadRampSeconds(bad)) << bad;
  }
}

// Members are built in the order they are declared, so platform must stay ahead of port, and both
// ahead of station, which is constructed from them. Each test gets its own fixture and so its own
// folder.
struct RampsFileTest : ::testing::Test {
  fs::path File() const { return folder.path / "Ramps.Set"; }

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
};

TEST_F(RampsFileTest, NoFileChangesNothingAndNothingIsWrittenUntilAStepRamps) {
  EXPECT_EQ(LoadRampsFile(station, folder.path), "");
  EXPECT_EQ(station.Ramps, RampTable{});
  EXPECT_EQ(SaveRampsFile(station, folder.path), "");
  EXPECT_FALSE(fs::exists(File()));
  station.Ramps[1][1] = 9;
  // Loading with no file present must not clear the table: the 9 set by hand has to survive for
  // the save below to write it.
  EXPECT_EQ(LoadRampsFile(station, folder.path), "");
  EXPECT_EQ(station.Ramps[1][1], 9);
  EXPECT_EQ(SaveRampsFile(station, folder.path), "");
  EXPECT_EQ(ReadBytes(File()), "CH2_STEP2=9\r\n");
  // Every ramp cleared: the file stays, empty, rather than an older one read next time.
  station.Ramps = {};
  SaveRampsFile(station, folder.path);
  EXPECT_EQ(ReadBytes(File()), "");
}

// A refused file runs no ramp, and the next save keeps it before writing a new one.
TEST_F(RampsFileTest, ARefusedFileRunsNoRampAndIsKeptAsBadAtTheNextSave) {
  // The first line is good, but its 5 must not reach the table, because the bad second line
  // refuses the whole file.
  WriteBytes(File(), "CH1_STEP1=5\r\nCH1_STEP2=five\r\n");
  const std::string told = LoadRampsFile(station, folder.path);
  EXPECT_NE(told.find("Ramps.Set line 2"), std::string::npos) << told;
  EXPECT_EQ(station.Ramps, RampTable{});
  // A 7 differs from the refused file's 5, so the new file cannot be mistaken for the old one.
  station.Ramps[0][0] = 7;
  const std::string kept = SaveRampsFile(station, folder.path);
  EXPECT_NE(kept.find("Ramps.Set.bad"), std::string::npos) << kept;
  EXPECT_EQ(ReadBytes(folder.path / "Ramps.Set.bad"), "CH1_STEP1=5\r\nCH1_STEP2=five\r\n");
  EXPECT_EQ(ReadBytes(File()), "CH1_STEP1=7\r\n");
  // Once ours again, a save replaces it without keeping anything.
  EXPECT_EQ(SaveRampsFile(station, folder.path), "");
  EXPECT_FALSE(fs::exists(folder.path / "Ramps.Set.bad.1"));
}

// An edit by hand since the station read the file is never written over: it is kept aside, beside
// an earlier kept one.
TEST_F(RampsFileTest, AFileChangedOnDiskSinceItWasReadIsKeptAside) {
  WriteBytes(File(), "CH1_STEP1=5\r\n");
  // The plain .bad name is already taken, so the file kept below has to go to .bad.1 and leave
  // this one as it is.
  WriteBytes(folder.path / "Ramps.Set.bad", "old");
  ASSERT_EQ(LoadRampsFile(station, folder.path), "");
  // This text is valid and as long as the one that was read, so neither a parse error nor the size
  // gives the edit away. With 5 read, 6 on disk and 8 to save, each file's content shows where it
  // came from.
  WriteBytes(File(), "CH1_STEP1=6\r\n");
  station.Ramps[0][0] = 8;
  EXPECT_NE(SaveRampsFile(station, folder.path).find("Ramps.Set.bad.1"), std::string::npos);
  EXPECT_EQ(ReadBytes(folder.path / "Ramps.Set.bad.1"), "CH1_STEP1=6\r\n");
  EXPECT_EQ(ReadBytes(folder.path / "Ramps.Set.bad"), "old");
  EXPECT_EQ(ReadBytes(File()), "CH1_STEP1=8\r\n");
}

// Reading follows the link without complaint, but saving throws. Writing through it would change a
// file elsewhere, and replacing it would lose the link, so both must be found untouched
// afterwards.
TEST_F(RampsFileTest, ALinkAtTheFilesPlaceIsNeitherWrittenThroughNorReplaced) {
#ifdef _WIN32
  GTEST_SKIP() << "planting links takes a privilege on Windows";
#endif
  WriteBytes(folder.path / "elsewhere", "CH1_STEP1=5\r\n");
  fs::create_symlink(folder.path / "elsewhere", File());
  ASSERT_EQ(LoadRampsFile(station, folder.path), "");
  station.Ramps[0][0] = 9;
  EXPECT_THROW(SaveRampsFile(station, folder.path), RunTimeError);
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(ReadBytes(folder.path / "elsewhere"), "CH1_STEP1=5\r\n");
}

TEST_F(RampsFileTest, TheViewsAreToldOfARefusalInABox) {
  // LoadRampsFileTold is given no folder, so the platform must point at the test's folder before
  // the call.
  platform.folder = folder.path;
  WriteBytes(File(), "CH1_STEP1=x\r\n");
  LoadRampsFileTold(station);
  // Exactly one box is expected, telling both which line is bad and that no step ramps are in
  // force.
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_NE(platform.messages[0].find("Ramps.Set line 1"), std::string::npos);
  EXPECT_NE(platform.messages[0].find("No step ramps"), std::string::npos);
}

}  // namespace
