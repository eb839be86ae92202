// SPDX-License-Identifier: MIT
#include "storage/main_settings_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

// Runs the saving and loading of a station's main settings against real files in a temporary
// folder. The fixture ties a fake platform, a fake serial port and a station together; tests set
// station fields, save, and compare bytes, or plant a file, load it, and compare fields and the
// messages the platform collected. One table drives the parsing rules, with a fresh station for
// each case. The later tests cover failures: a full or read-only disk, a file that did not load, a
// missing folder and a directory in the file's place.
const std::filesystem::path kGolden =
    std::filesystem::path(KVX_FIXTURES) / "storage/fixtures/MainSetting.Set";

// Member order matters: the port takes the platform's address and the station takes both, so they
// must be constructed first. The baud rate starts at 9600 because that is also the default in
// Values, which lets an empty expectation mean that nothing changed.
struct SettingsFile : ::testing::Test {
  SettingsFile() {
    platform.folder = folder.path;
    station.COM_BAUD_RATE = 9600;
  }
  std::filesystem::path File() const { return platform.folder / "MainSetting.Set"; }
  // These values mirror the golden file, which is compared byte for byte. A change here needs the
  // same change in the fixture and in the list spelled out by the test that reads it.
  void SetGoldenValues() {
    station.MODEL_NO = 1;
    station.COM_PORT = 3;
    station.REPEATNO = -2;
    station.REPEATMO = 2;
    station.COM_BAUD_RATE = 115200;
    station.VIEW_X = 500;
    station.TOTALFLOW_CHECK = {12.5, 0, 1e20, 0.001, -3.25, 100, 1e-5, 123456789012345};
  }

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
};

// The defaults equal the state of a new test station, so a case names just the fields it expects
// to change and still checks that the others were left alone. Designated initialisers must follow
// this declaration order.
struct Values {
  int16_t MODEL_NO = 0, COM_PORT = 0;
  int32_t COM_BAUD_RATE = 9600;
  int16_t REPEATNO = 0, REPEATMO = 0, VIEW_X = 0;
  std::array<double, 8> TOTALFLOW_CHECK{};
};

// The list is positional and has to match the member order of Values. Swapping two of the 16-bit
// fields would still compile and would compare the wrong settings.
Values ValuesOf(const Station& s) {
  return {s.MODEL_NO, s.COM_PORT, s.COM_BAUD_RATE,  s.REPEATNO,
          s.REPEATMO, s.VIEW_X,   s.TOTALFLOW_CHECK};
}

// Uses EXPECT and not ASSERT, so one run shows every field that differs, each with the label of
// its case.
void ExpectValues(const Station& station, const Values& want, const std::string& label) {
  Values got = ValuesOf(station);
  EXPECT_EQ(got.MODEL_NO, want.MODEL_NO) << label;
  EXPECT_EQ(got.COM_PORT, want.COM_PORT) << label;
  EXPECT_EQ(got.COM_BAUD_RATE, want.COM_BAUD_RATE) << label;
  EXPECT_EQ(got.REPEATNO, want.REPEATNO) << label;
  EXPECT_EQ(got.REPEATMO, want.REPEATMO) << label;
  EXPECT_EQ(got.VIEW_X, want.VIEW_X) << label;
  EXPECT_EQ(got.TOTALFLOW_CHECK, want.TOTALFLOW_CHECK) << label;
}

// Fifteen is the section line, six single settings and eight flow limits. Comparing raw bytes
// makes the line order, the number format and the CR LF endings part of the check.
TEST_F(SettingsFile, WritesTheFifteenLinesOfTheGoldenFile) {
  SetGoldenValues();
  SaveMainSettingFile(station);
  EXPECT_EQ(ReadBytes(File()), ReadBytes(kGolden));
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(SettingsFile, DefaultsAreWrittenAsZerosAndTheBaudRate) {
  SaveMainSettingFile(station);
  // The baud rate comes after REPEATMO in the file, unlike its third place in Values, and a limit
  // of zero is written as a bare 0 without decimals.
  std::string want =
      "[SETTING VALUE]\r\nMODEL_NO=0\r\nCOM_PORT=0\r\nREPEATNO=0\r\nREPEATMO=0\r\n"
      "COM_BAUD_RATE=9600\r\nVIEW_X=0\r\n";
  for (int i = 0; i < 8; ++i) want += "TOTALFLOW_CHECK" + std::to_string(i) + "=0\r\n";
  EXPECT_EQ(ReadBytes(File()), want);
}

TEST_F(SettingsFile, ReadsTheGoldenFileAndWritesItBackUnchanged) {
  std::filesystem::copy_file(kGolden, File());
  LoadMainSettingFile(station);
  EXPECT_TRUE(platform.messages.empty());
  // Checking the fields as well as the rewritten bytes catches a reading mistake that the writer
  // would happen to undo. The list follows Values, so 115200 comes before REPEATNO.
  ExpectValues(
      station,
      {1, 3, 115200, -2, 2, 500, {12.5, 0, 1e20, 0.001, -3.25, 100, 1e-5, 123456789012345}},
      "golden");
  SaveMainSettingFile(station);
  EXPECT_EQ(ReadBytes(File()), ReadBytes(kGolden));
}

TEST_F(SettingsFile, ReaderRules) {
  struct Case {
    const char* name;
    std::string text;
    Values want;
    // The complete list expected, in order; an empty one demands a silent load.
    std::vector<std::string> messages;
  };
  const std::string s = "[SETTING VALUE]\r\n";
  // Integers are strict and limits are lenient. COM_PORT=2.5 rounds to 2 and MODEL_NO=1.5 also to
  // 2, while 32768 overflows 16 bits, whose top is 32767. An empty or non-numeric limit reads as 0
  // without a message, yet 1e999 still overflows. Without quotes, COM_PORT=4,MODEL_NO=1,5 splits
  // into three entries and the lone 5 is ignored; with quotes, 5,6 stays one value and fails as a
  // number.
  const Case cases[] = {
      {"key before the section is ignored",
       "COM_PORT=3\r\n[SETTING VALUE]\r\nMODEL_NO=1\r\n",
       {.MODEL_NO = 1},
       {}},
      {"key after the section is taken", s + "COM_PORT=3\r\n", {.COM_PORT = 3}, {}},
      {"five characters make the section", "[SETTINGS OLD]\r\nCOM_PORT=4\r\n", {.COM_PORT = 4}, {}},
      {"lower-case key is ignored", s + "model_no=1\r\n", {}, {}},
      {"a non-number stops the reading and keeps earlier values",
       s + "COM_PORT=5\r\nMODEL_NO=abc\r\nVIEW_X=50\r\n",
       {.COM_PORT = 5},
       {"ERR:13/Type mismatch"}},
      {"halves round to even",
       s + "MODEL_NO=1.5\r\nCOM_PORT=2.5\r\nVIEW_X= 99.5 \r\n",
       {.MODEL_NO = 2, .COM_PORT = 2, .VIEW_X = 100},
       {}},
      {"later = signs stay in the value", s + "VIEW_X=100=2\r\n", {}, {"ERR:13/Type mismatch"}},
      {"empty value is an error", s + "REPEATNO=\r\n", {}, {"ERR:13/Type mismatch"}},
      {"beyond 16 bits is an overflow", s + "REPEATMO=32768\r\n", {}, {"ERR:6/Overflow"}},
      {"the baud rate takes 32 bits",
       s + "COM_BAUD_RATE=115200\r\n",
       {.COM_BAUD_RATE = 115200},
       {}},
      {"beyond 32 bits is an overflow", s + "COM_BAUD_RATE=3000000000\r\n", {}, {"ERR:6/Overflow"}},
      {"limits read the number prefix",
       s + "TOTALFLOW_CHECK3=12.5kg\r\nTOTALFLOW_CHECK0=\r\nTOTALFLOW_CHECK7=abc\r\n",
       {.TOTALFLOW_CHECK = {0, 0, 0, 12.5, 0, 0, 0, 0}},
       {}},
      {"unknown limits are ignored", s + "TOTALFLOW_CHECK8=5\r\nTOTALFLOW_CHECK=5\r\n", {}, {}},
      {"the later of two lines wins", s + "COM_PORT=3\r\nCOM_PORT=7\r\n", {.COM_PORT = 7}, {}},
      {"commas end entries", s + "COM_PORT=4,MODEL_NO=1,5\r\n", {.MODEL_NO = 1, .COM_PORT = 4}, {}},
      {"quotes keep commas in the entry", s + "\"REPEATNO=5,6\"\r\n", {}, {"ERR:13/Type mismatch"}},
      {"leading blanks and lone line feeds",
       s + "   REPEATNO=5\nREPEATMO=1",
       {.REPEATNO = 5, .REPEATMO = 1},
       {}},
      {"an empty file is a read error", "", {}, {"ERR:62/Input past end of file"}},
      {"a huge limit is an overflow",
       s + "MODEL_NO=1\r\nTOTALFLOW_CHECK1=1e999\r\n",
       {.MODEL_NO = 1},
       {"ERR:6/Overflow"}},
  };
  for (const Case& c : cases) {
    // Hides the fixture's platform so that messages from one case cannot leak into the next.
    TestPlatform platform;
    // File() goes through the fixture's platform, so this one must point at the same folder or the
    // loader would miss the planted file.
    platform.folder = folder.path;
    FakeSerialPort port{&platform};
    Station fresh{port, platform};
    fresh.COM_BAUD_RATE = 9600;
    WriteBytes(File(), c.text);
    LoadMainSettingFile(fresh);
    // Runs for failing cases too, which proves that lines before the bad one stay in force:
    // COM_PORT is 5 while VIEW_X, after the bad line, is still 0.
    ExpectValues(fresh, c.want, c.name);
    EXPECT_EQ(platform.messages, c.messages) << c.name;
  }
}

TEST_F(SettingsFile, MissingFileKeepsEveryValueWithoutAMessage) {
  // A value other than the default, so a load that reset the station would show.
  station.COM_PORT = 7;
  LoadMainSettingFile(station);
  ExpectValues(station, {.COM_PORT = 7}, "missing");
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(SettingsFile, FloatsComeBackExactly) {
  // 0.1 has no exact binary form, so the written text needs enough digits to read back as the very
  // same double; the comparison below allows no tolerance.
  station.TOTALFLOW_CHECK = {0.1, -1e-300, 1.5e300, 999999999999999, 0.000123, 1e15, 2.25, -7};
  auto want = station.TOTALFLOW_CHECK;
  SaveMainSettingFile(station);
  // Cleared so that a load that did nothing could not pass.
  station.TOTALFLOW_CHECK = {};
  LoadMainSettingFile(station);
  EXPECT_EQ(station.TOTALFLOW_CHECK, want);
}

// A failed write reports the description alone and leaves the previous file as it was.
TEST_F(SettingsFile, FailedWriteKeepsThePreviousFile) {
  SmallDisk disk(64 * 1024);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  platform.folder = disk.folder.path;
  SetGoldenValues();
  SaveMainSettingFile(station);
  const std::string previous = ReadBytes(File());
  // Differs from the saved file, so a save that got through would change its bytes.
  station.MODEL_NO = 0;

  disk.Fill();
  SaveMainSettingFile(station);
  EXPECT_EQ(platform.messages, std::vector<std::string>{"Disk full"});
  EXPECT_EQ(ReadBytes(File()), previous);

  // The disk is still full at this point, so the message tells which failure was met; it must now
  // be the access error.
  ASSERT_TRUE(disk.MakeReadOnly());
  SaveMainSettingFile(station);
  EXPECT_EQ(platform.messages.back(), "Path/File access error");
  EXPECT_EQ(ReadBytes(File()), previous);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.folder.path),
                          std::filesystem::directory_iterator{}),
            2);  // the settings and the filler, no temporary file
}

// Loading stops at a bad line, so the next save used to write defaults over every key after it (a
// stored total-flow limit became 0). The file that failed is kept once, beside the new one.
TEST_F(SettingsFile, AFileThatFailedToLoadIsKeptOnceBeforeItIsWrittenAgain) {
  const struct Case {
    const char* what;
    std::string text;
    // The length the file is stretched to after the text is written; 0 leaves it alone. 8u << 20
    // is 8 MiB, well over the 1 MiB in the message.
    std::size_t sparse_size;
    const char* message;
  } cases[] = {
      {"a bad line", "[SETTING VALUE]\r\nMODEL_NO=1\r\nCOM_PORT=abc\r\nTOTALFLOW_CHECK3=12.5\r\n",
       0, "ERR:13/Type mismatch"},
      {"a file too large to read", "", 8u << 20, "ERR:7/File too large (over 1 MiB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder here;
    TestPlatform p;
    p.folder = here.path;
    FakeSerialPort fake{&p};
    Station s{fake, p};
    const std::filesystem::path file = here.path / "MainSetting.Set";
    const std::filesystem::path bad = here.path / "MainSetting.Set.bad";
    WriteBytes(file, c.text);
    if (c.sparse_size) std::filesystem::resize_file(file, c.sparse_size);
    // A link planted as the kept name is replaced, not written through.
    WriteBytes(here.path / "outside", "outside");
#ifndef _WIN32
    std::filesystem::create_symlink(here.path / "outside", bad);
#endif

    LoadMainSettingFile(s);
    EXPECT_EQ(p.messages, std::vector<std::string>{c.message});
    EXPECT_NE(s.Label1.find(std::string("MainSetting.Set ") + c.message +
                            ": kept as MainSetting.Set.bad before it is written again\r\n"),
              std::string::npos)
        << s.Label1;
    // symlink_status does not follow the link. A plain status would report the regular file behind
    // it and fail this check before anything was kept.
    EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(bad)))
        << "nothing is kept before a write";

    s.COM_PORT = 4;
    SaveMainSettingFile(s);
    EXPECT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(bad)));
    // The sum works because one of the two is zero in each case: text length plus 0, or 0 plus
    // 8388608. A case with both would need another formula, since resize_file sets the total
    // length.
    EXPECT_EQ(std::filesystem::file_size(bad), c.text.size() + c.sparse_size);
    EXPECT_EQ(ReadBytes(bad).substr(0, c.text.size()), c.text);
    EXPECT_EQ(ReadBytes(here.path / "outside"), "outside");
    EXPECT_NE(ReadBytes(file).find("COM_PORT=4\r\n"), std::string::npos);

    // Once: a later save replaces the new file and leaves the kept one alone.
    s.COM_PORT = 5;
    SaveMainSettingFile(s);
    // Keeping a second time would put the complete fifteen-line file here, which has a different
    // size.
    EXPECT_EQ(std::filesystem::file_size(bad), c.text.size() + c.sparse_size);
    EXPECT_NE(ReadBytes(file).find("COM_PORT=5\r\n"), std::string::npos);
  }

  // A file that loads is never kept.
  SetGoldenValues();
  SaveMainSettingFile(station);
  LoadMainSettingFile(station);
  SaveMainSettingFile(station);
  EXPECT_FALSE(std::filesystem::exists(platform.folder / "MainSetting.Set.bad"));
  EXPECT_EQ(station.Label1, "");
}

TEST_F(SettingsFile, MissingFolderIsReported) {
  platform.folder = folder.path / "gone";
  SaveMainSettingFile(station);
  EXPECT_EQ(platform.messages, std::vector<std::string>{"Path not found"});
}

TEST_F(SettingsFile, UnreadableFileIsReported) {
  // A directory under the file's name exists but cannot be read as a file, so it must be reported,
  // unlike a missing file, which is silent.
  std::filesystem::create_directory(File());
  LoadMainSettingFile(station);
  EXPECT_EQ(platform.messages, std::vector<std::string>{"ERR:75/Path/File access error"});
}

}  // namespace
