// SPDX-License-Identifier: MIT
#include "storage/data_logging_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "station/station.h"
#include "storage/logging_store.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "values/value_formats.h"

namespace {

// Feeds known samples into the station's logging buffer, saves them as CSV files under DATA and
// the clock's year, and compares the files byte by byte with golden files or with text built from
// the same buffer. The fixture supplies a temporary program folder, a fake clock and port, and a
// reset buffer with a fixed start stamp. Sampling takes two steps, AppendSample and then a raised
// SampleCount, and the save reads what they left. Failures arrive as platform messages and a false
// result. The last tests check the buffer's own rules without the fixture.
const std::filesystem::path kFixtures = std::filesystem::path(KVX_FIXTURES) / "storage/fixtures";
// Underscores stand where a time has colons because the stamp becomes part of a file name, and
// Windows allows no colon there.
constexpr const char* kStamp = "2026-12-15 09_30_00";
constexpr const char* kAllHeaderLine =
    "NUM, Time, CH1-SV, CH1-PV, CH2-SV, CH2-PV, CH3-SV, CH3-PV, CH4-SV, CH4-PV, CH5-SV, CH5-PV, "
    "CH6-SV, CH6-PV, CH7-SV, CH7-PV, CH8-SV, CH8-PV\r\n";

struct DataLogging : ::testing::Test {
  DataLogging() {
    platform.folder = folder.path;
    std::filesystem::create_directories(folder.path / "DATA" / "2026");
    // A reset leaves one row of zeros and a count of 0, the state from which the first sample is
    // taken.
    ResetLoggingBuffer(station);
    station.Logging.StartStamp = kStamp;
  }

  // Takes one sample as the logging windows do: append, then advance the count.
  void Sample(const LogSample& sv, const LogSample& pv) {
    for (int c = 0; c < 8; ++c) {
      station.Channels[c].SV = sv[c];
      station.Channels[c].PV = pv[c];
    }
    // AppendSample writes the row that SampleCount names, so the count must move afterwards. The
    // first call after a reset therefore fills the zero row instead of adding a second one.
    AppendSample(station);
    ++station.Logging.SampleCount;
  }

  // These numbers are the content of the golden ALL.CSV and CH3.CSV. A change here needs the same
  // change in both files, or the tests that compare against them fail.
  void TakeGoldenSamples() {
    const LogSample sv{10, 0, 2.5, 0, 0, 0, 0, 1000};
    Sample(sv, {0, 0, 0.01, 0, 0, 0, 0, 0});
    Sample(sv, {9.87, 0, 2.49, 0, 0, 0, 0, 999.9});
    Sample(sv, {10.02, -0.5, 2.5, 0, 0, 0, 0, 1000.1});
  }

  // Gives for CH3 the path DATA/2026/[CH3]2026-12-15 09_30_00.CSV in the program folder. The year
  // is separate from the stamp because the two can differ.
  std::filesystem::path FileOf(const std::string& name, const char* year = "2026") const {
    return folder.path / "DATA" / year / ("[" + name + "]" + kStamp + ".CSV");
  }

  // The order of these members matters: port is built from platform, and station from both, so
  // they must be declared in this order and are destroyed in the reverse one.
  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
};

TEST_F(DataLogging, FilesMatchTheGoldenFiles) {
  TakeGoldenSamples();
  for (std::string name : {"ALL", "CH3"}) {
    // The name is passed by reference and can come back changed, which is why the loop holds it as
    // its own string and not as a constant.
    SaveDataLoggingFile(station, name);
    EXPECT_EQ(ReadBytes(FileOf(name)), ReadBytes(kFixtures / (name + ".CSV"))) << name;
  }
  EXPECT_TRUE(platform.messages.empty());
}

// A log written line by line as samples come (kvx-ctl) is the same file as one saved at the end.
TEST_F(DataLogging, HeaderAndRowsOneByOneMakeTheSavedFile) {
  TakeGoldenSamples();
  for (std::string name : {"ALL", "CH3"}) {
    std::string text = DataLoggingHeader(name);
    for (std::size_t n = 0; n < 3; ++n) text += DataLoggingRow(station.Logging, name, n);
    EXPECT_EQ(text, ReadBytes(kFixtures / (name + ".CSV"))) << name;
  }
  // A name that is no log and a row past the end both give an empty text instead of an error.
  // Three samples make rows 0 to 2, so row 3 is the first one past the end.
  EXPECT_EQ(DataLoggingHeader("CH9"), "");
  EXPECT_EQ(DataLoggingRow(station.Logging, "ALL", 3), "");
}

TEST_F(DataLogging, EmptyBufferGivesTheHeaderAndOneRowOfZeros) {
  std::string name = "CH1";
  SaveDataLoggingFile(station, name);
  EXPECT_EQ(ReadBytes(FileOf("CH1")), "NUM, Time, SV, PV\r\n0,0:00:00,0,0\r\n");
  name = "ALL";
  SaveDataLoggingFile(station, name);
  std::string all = ReadBytes(FileOf("ALL"));
  // The header is cut off at the first line end. What remains must be exactly one row: number,
  // time and two zeros for each of the eight channels.
  EXPECT_EQ(all.substr(all.find("\r\n") + 2), "0,0:00:00,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
}

TEST_F(DataLogging, BlanksAreRemovedFromTheCallersName) {
  TakeGoldenSamples();
  std::string name = "CH 3";
  SaveDataLoggingFile(station, name);
  // The caller's string is changed too, so a path asked for afterwards with the same variable
  // names the file that was really written.
  EXPECT_EQ(name, "CH3");
  EXPECT_EQ(ReadBytes(FileOf("CH3")), ReadBytes(kFixtures / "CH3.CSV"));
  EXPECT_EQ(DataLoggingFilePath(station, name), FileOf("CH3"));
}

// A name counts only in full and in capitals, with a channel from 1 to 8. Other names still
// produce a file, with no bytes in it and no message to the operator.
TEST_F(DataLogging, OtherNamesGiveAnEmptyFile) {
  TakeGoldenSamples();
  for (std::string name : {"XYZ", "CH0", "CH9", "ch1", "CH12", "all"}) {
    SaveDataLoggingFile(station, name);
    EXPECT_TRUE(std::filesystem::exists(FileOf(name))) << name;
    EXPECT_EQ(ReadBytes(FileOf(name)), "") << name;
  }
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(DataLogging, TimeColumnPassesOneHundredHours) {
  // One sample stands for one second, so this gives rows 0 to 360001: row 359999 is 99:59:59, row
  // 360000 is 100:00:00, and one more row follows the change to three digits.
  constexpr int kSamples = 100 * 3600 + 2;
  for (int n = 0; n < kSamples; ++n) {
    station.Channels[0].PV = n;
    AppendSample(station);
    ++station.Logging.SampleCount;
  }
  std::string name = "CH1";
  SaveDataLoggingFile(station, name);
  std::string text = ReadBytes(FileOf(name));
  EXPECT_NE(text.find("\r\n359999,99:59:59,0,359999\r\n360000,100:00:00,0,360000\r\n"
                      "360001,100:00:01,0,360001\r\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("360001,100:00:01,0,360001\r\n"));
  // Every line's number and time, across every carry of the digits, seconds and minutes.
  std::size_t at = text.find("\r\n") + 2;
  for (int n = 0; n < kSamples; ++n) {
    const std::string stamp = std::to_string(n) + "," + FormatHMS(n) + ",";
    // A mismatch ends the test at once, because after it the position could no longer be trusted
    // to stand at a line's start.
    ASSERT_EQ(text.compare(at, stamp.size(), stamp), 0) << "line " << n;
    at = text.find("\r\n", at) + 2;
  }
  // A line made alone starts its count where it stands.
  for (int n : {9, 59, 3599, 360000}) {
    // The numbers 9, 59 and 3599 are the last ones before a carry into the tens, the minutes and
    // the hours.
    EXPECT_TRUE(DataLoggingRow(station.Logging, "CH1", n)
                    .starts_with(std::to_string(n) + "," + FormatHMS(n) + ","))
        << n;
  }
}

// Values that come back after others took their place, zeros of both signs, more distinct values
// per column than the writer keeps texts for, and enough lines for several parts of the file, made
// in turn by two threads.
TEST_F(DataLogging, EveryValueIsWrittenAsItsNumberText) {
  std::vector<double> values = {0.0, -0.0, 1e-5, -2.5e7, 1e20, 1.0 / 3};
  // Since 37 and 600 share no factor, i * 37 % 600 takes each value from 0 to 599 once, in mixed
  // order. The results are -1.00 to 4.99 in steps of 0.01, starting -1, -0.63, -0.26.
  for (int i = 0; i < 600; ++i) values.push_back((i * 37 % 600) / 100.0 - 1);
  for (std::size_t n = 0; n < 20000; ++n) {
    for (int c = 0; c < 8; ++c) {
      // With 606 values, steps of 7 take an SV column through all of them before one returns. The
      // squares below make a PV column jump unevenly and come back to values sooner.
      station.Channels[c].SV = values[(n * 7 + c) % values.size()];
      station.Channels[c].PV = values[(n * n + c) % values.size()];
    }
    AppendSample(station);
    ++station.Logging.SampleCount;
  }
  std::string name = "ALL";
  SaveDataLoggingFile(station, name);
  std::string want(kAllHeaderLine);
  const LoggingBuffer& log = station.Logging;
  // The expected text is built the plain way, one NumberText call for each value, so a text that
  // the writer reused for the wrong value shows up as a difference.
  for (std::size_t n = 0; n < log.PvSamples.size(); ++n) {
    want += std::to_string(n) + "," + FormatHMS(static_cast<int32_t>(n));
    for (int c = 0; c < 8; ++c) {
      want += "," + NumberText(log.SvSamples[n][c]) + "," + NumberText(log.PvSamples[n][c]);
    }
    want += "\r\n";
  }
  EXPECT_EQ(ReadBytes(FileOf("ALL")), want);
}

TEST_F(DataLogging, SecondSaveWithTheSameStampReplacesTheFirst) {
  TakeGoldenSamples();
  std::string name = "ALL";
  SaveDataLoggingFile(station, name);
  ResetLoggingBuffer(station);
  SaveDataLoggingFile(station, name);
  std::string all = ReadBytes(FileOf("ALL"));
  // The first save had a header and three rows. Two line ends mean that the header and the zero
  // row of the reset buffer are all that is left.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2);
}

// Logging across New Year: the year folder made at start-up is not the one the file goes to.
TEST_F(DataLogging, MissingYearFolderIsCreated) {
  // The clock now says 2027 while the start stamp still says 2026, and the fixture made DATA/2026
  // alone. The file goes under the clock's year and keeps the old stamp in its name.
  platform.start = {2027, 1, 1, 0, 0, 5};
  TakeGoldenSamples();
  std::string name = "ALL";
  EXPECT_TRUE(SaveDataLoggingFile(station, name));
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(ReadBytes(FileOf("ALL", "2027")), ReadBytes(kFixtures / "ALL.CSV"));
}

TEST_F(DataLogging, FailuresAreReportedWithTheProcedureName) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& program_folder)> arrange;
    std::string message;
  };
  const Case cases[] = {
      {"program folder gone", [](const auto& p) { std::filesystem::remove_all(p); },
       "SaveDataLoggingFile [ERR:76] \r\nPath not found"},
      {"a file where the year folder belongs",
       [](const auto& p) {
         std::filesystem::remove(p / "DATA" / "2026");
         WriteBytes(p / "DATA" / "2026", "x");
       },
       "SaveDataLoggingFile [ERR:75] \r\nPath/File access error"},
      {"a folder where the file belongs",
       [this](const auto&) { std::filesystem::create_directory(FileOf("CH1")); },
       "SaveDataLoggingFile [ERR:75] \r\nPath/File access error"},
  };
  for (const Case& c : cases) {
    TempFolder other;
    platform.folder = other.path;
    platform.messages.clear();
    std::filesystem::create_directories(other.path / "DATA" / "2026");
    // After the swap folder.path names the new folder, so FileOf and the arrange step work on the
    // one the platform uses. The swap at the end of the loop gives both TempFolder objects their
    // own paths back before other is destroyed.
    folder.path.swap(other.path);
    c.arrange(folder.path);
    std::string name = "CH1";
    EXPECT_FALSE(SaveDataLoggingFile(station, name)) << c.name;
    EXPECT_EQ(platform.messages, std::vector<std::string>{c.message}) << c.name;
    folder.path.swap(other.path);
  }
}

// The disk fills in the first part, while the second thread makes the next one.
TEST_F(DataLogging, FullDiskKeepsTheEarlierFileAndTheStore) {
  SmallDisk disk(256 * 1024);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  platform.folder = disk.folder.path;
  std::filesystem::create_directories(disk.folder.path / "DATA" / "2026");
  std::string name = "ALL";
  // Saves the nearly empty buffer first, so that a small complete file exists for the failed save
  // to leave alone.
  SaveDataLoggingFile(station, name);
  const auto file = disk.folder.path / "DATA" / "2026" / ("[ALL]" + std::string(kStamp) + ".CSV");
  const std::string previous = ReadBytes(file);
  // A row takes at least 43 bytes, so 20000 of them need over 800,000 bytes and cannot fit on a
  // disk of 262,144.
  for (int n = 0; n < 20000; ++n) {
    station.Channels[0].PV = n + 0.125;
    AppendSample(station);
    ++station.Logging.SampleCount;
  }
  SaveDataLoggingFile(station, name);
  EXPECT_EQ(platform.messages,
            std::vector<std::string>{"SaveDataLoggingFile [ERR:61] \r\nDisk full"});
  EXPECT_EQ(ReadBytes(file), previous);
  // The samples must still be in memory after the failure, so that the log can be saved again once
  // there is room.
  EXPECT_EQ(station.Logging.SampleCount, 20000);
  EXPECT_EQ(station.Logging.PvSamples.size(), 20000u);
}

// Works without the fixture so that the stamp can be set before the reset, which has to leave it
// in place.
TEST(LoggingStore, AppendWritesSampleCountAndResetKeepsTheStamp) {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  station.Logging.StartStamp = kStamp;
  ResetLoggingBuffer(station);
  ASSERT_EQ(station.Logging.PvSamples.size(), 1u);
  for (int c = 0; c < 8; ++c) {
    station.Channels[c].SV = c;
    station.Channels[c].PV = -c;
  }
  AppendSample(station);
  EXPECT_EQ(station.Logging.SvSamples.size(), 1u);
  // AppendSample does not move the count itself. Called twice at the same count, it would write
  // the same row again.
  EXPECT_EQ(station.Logging.SampleCount, 0);
  // The count now equals the number of rows, so the next append has to lengthen both lists.
  station.Logging.SampleCount = 1;
  AppendSample(station);  // no new report: the same values again
  ASSERT_EQ(station.Logging.SvSamples.size(), 2u);
  ASSERT_EQ(station.Logging.PvSamples.size(), 2u);
  EXPECT_EQ(station.Logging.SvSamples[1], (LogSample{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(station.Logging.PvSamples[1], (LogSample{0, -1, -2, -3, -4, -5, -6, -7}));
  EXPECT_EQ(station.Logging.PvSamples[0], station.Logging.PvSamples[1]);

  ResetLoggingBuffer(station);
  EXPECT_EQ(station.Logging.SampleCount, 0);
  EXPECT_EQ(station.Logging.SvSamples, std::vector<LogSample>{LogSample{}});
  EXPECT_EQ(station.Logging.PvSamples, std::vector<LogSample>{LogSample{}});
  EXPECT_EQ(station.Logging.StartStamp, kStamp);
}

TEST(LoggingStore, StartStampHasTwoDigitFieldsAndUnderscoresInTheTime) {
  // Single digits are filled up with a zero: month 3 becomes 03 and minute 1 becomes 01.
  EXPECT_EQ(StartStampText({2018, 3, 28, 13, 1, 23}), "2018-03-28 13_01_23");
  EXPECT_EQ(StartStampText({2026, 12, 5, 0, 0, 0}), "2026-12-05 00_00_00");
}

}  // namespace
