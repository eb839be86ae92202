// SPDX-License-Identifier: MIT
#include "ctl/kept_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A refusal is a text, and an empty one means the file may be written. Settings, journals and
// recovered files are refused by name alone, so those rows need no file on disk; an ordinary
// logging name is refused only when the file exists, which is why some rows point into the folder
// filled here.
TEST(KeptFiles, EveryFileAStationKeepsIsRefusedByNameAndByItsOtherNames) {
  TempFolder folder;
  WriteBytes(folder.path / "Alarms.Set", "CH1_NOFLOW=1\r\n");
  // A second name for the same file that looks harmless by itself. Only a comparison of the files
  // can find it out, not one of the names.
  fs::create_hard_link(folder.path / "Alarms.Set", folder.path / "rules.csv");
  // Exists and has a logging header, yet must be accepted: neither makes a file a kept one without
  // the name.
  WriteBytes(folder.path / "earlier.csv", "NUM, Time\r\n");
  WriteBytes(folder.path / "[CH3]2026-12-15 09_30_00.CSV", "NUM, Time\r\n");
  // Only the .LOG of this pair exists. The last check asks for the .CSV beside it and must be
  // refused because of this event file.
  WriteBytes(folder.path / "[ALL]2026-12-15 09_30_00.LOG", "NUM, Time, Local Time, Event\r\n");
  const struct Case {
    fs::path file;
    bool refused;
  } cases[] = {
      {"MainSetting.Set", true},
      {"TimerSetting_Single.Set", true},
      {"S/Publish.Set", true},
      {"S/PORTS.SET", true},
      {"Ramps.Set", true},
      {"Logging.journal", true},
      {"S/LOGGING.RECOVERED", true},
      {"Logging [CH3]2026-12-15 09_30_00.journal", true},
      {"kvx-station.lock", true},
      {"Logging.journal.bad", true},
      {"Logging.journal 2.bad", true},
      {"Alarms.Set.bad.3", true},
      {"[CH1]2026-12-15 09_30_00 recovered.CSV", true},
      {"[CH1]2026-12-15 09_30_00 recovered.LOG", true},
      {"[ALL]2026-12-15 09_30_00 recovered 12.CSV", true},
      {"S/sub/../Alarms.Set", true},
      // The start sweeps these as what a kill left of its own writes.
      {"MainSetting.Set.0123456789abcdef.tmp", true},
      {"S/Logging.recovered.0123456789abcdef.tmp", true},
      {"DATA/2027/[CH1]2026-12-15 09_30_00.CSV.0123456789abcdef.tmp", true},
      {"MainSetting.Set.tmp", false},
      {"run.csv.0123456789abcdef.tmp", false},
      {"run.csv", false},
      {"[ALL]2026-12-15 09_30_00.CSV", false},  // not there: a new name
      {"recovered.csv", false},
      {"not recovered yet.csv", false},
      {"badge.csv", false},
      {"settings.csv", false},
      {folder.path / "earlier.csv", false},
      {folder.path / "[CH3]2026-12-15 09_30_00.CSV", true},
      {folder.path / "[CH3]2026-12-15 09_30_01.CSV", false},
  };
  for (const Case& c : cases) {
    const std::string refusal = KeptFileRefusal(c.file);
    // Compares only whether there is a refusal; its text is printed when a row fails.
    EXPECT_EQ(!refusal.empty(), c.refused) << c.file << " -> " << refusal;
  }
#ifndef _WIN32
  // Wine's files count one name whatever links they have.
  EXPECT_FALSE(KeptFileRefusal(folder.path / "rules.csv").empty());
#endif
  // The run's event file is asked too.
  EXPECT_FALSE(RunFilesKeptRefusal("[CH2]2026-12-15 09_30_00 recovered.csv").empty());
  EXPECT_TRUE(RunFilesKeptRefusal(folder.path / "earlier.csv").empty());
  EXPECT_FALSE(RunFilesKeptRefusal(folder.path / "[ALL]2026-12-15 09_30_00.CSV").empty());
}

}  // namespace
