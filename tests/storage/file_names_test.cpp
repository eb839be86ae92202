// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ctl/sample_log.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_store.h"
#include "storage/main_settings_file.h"
#include "storage/program_files.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

namespace fs = std::filesystem;

// An operator's data folder is named after the operator (C:\Users\Jörg\AppData\Roaming\KVX):
// every station file is written there and read back, under exactly that name.
TEST(FileNames, StationFilesLiveInAFolderNamedOutsideAscii) {
  // Three scripts are tried because a narrow code page that happens to suit one name can still
  // spoil another.
  for (const char8_t* user : {u8"J\u00f6rg", u8"\u30c7\u30fc\u30bf", u8"\u03a9 \u00df"}) {
    // A path made from a u8string is read as UTF-8 on every platform. On Windows a plain string
    // would be read in the system's code page.
    const std::u8string user_name(user);
    // A copy of the bytes for the failure messages, since a char8_t string cannot be streamed into
    // them.
    const std::string shown(user_name.begin(), user_name.end());
    TempFolder temp;
    TestPlatform platform;
    platform.folder = temp.path / user_name / "KVX";
    fs::create_directories(platform.folder / "DATA" / "2026");
    FakeSerialPort port{&platform};
    Station station{port, platform};
    station.COM_PORT = 7;
    station.Programs[2][3] = {0, 1, 30, 12.5, "ON", true};
    SaveMainSettingFile(station);
    SaveTimerSetFile(station);
    SaveTimerSetSingleFile(station);
    ResetLoggingBuffer(station);
    station.Logging.StartStamp = "2026-12-15 09_30_00";
    std::string all = "ALL";
    SaveDataLoggingFile(station, all);
    const std::atomic<bool> stop = false;
    {
      // Stands in a block of its own so that the run's files are destroyed before run.csv is read
      // below.
      RunFiles files;
      OpenRunFiles(files, platform.folder / "run.csv");
      std::ostringstream err;
      LogSamples(
          station, 2, files, stop, [] { return true; }, err);
    }

    // A second station starts from defaults, so the port and the program can have come only from
    // the files.
    Station loaded{port, platform};
    LoadMainSettingFile(loaded);
    LoadTimerSetFile(loaded);
    EXPECT_EQ(loaded.COM_PORT, 7) << shown;
    EXPECT_EQ(loaded.Programs[2][3].SV, 12.5) << shown;
    // Both timer files hold this entry. Without clearing it, the value from the first load would
    // hide a failure of the second.
    loaded.Programs[2][3] = {};
    LoadTimerSetSingleFile(loaded);
    EXPECT_EQ(loaded.Programs[2][3].SV, 12.5) << shown;
    EXPECT_TRUE(platform.messages.empty()) << shown << ": " << platform.messages.front();

    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(temp.path)) names.push_back(entry.path());
    // A path converted wrongly anywhere would leave a second, garbled folder beside the
    // operator's, so the temporary folder must hold this one entry.
    EXPECT_EQ(names, std::vector<fs::path>{temp.path / user_name}) << shown;
    EXPECT_TRUE(fs::is_regular_file(DataLoggingFilePath(station, all))) << shown;
    // With a start position of 0, rfind looks at the beginning alone, which makes this a check
    // that the file opens with the header.
    EXPECT_EQ(ReadBytes(platform.folder / "run.csv").rfind(DataLoggingHeader("ALL"), 0), 0u)
        << shown;
  }
}

}  // namespace
