// SPDX-License-Identifier: MIT
#include "storage/logging_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "history_view/all_channel_logging.h"
#include "station/log_events.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_store.h"
#include "storage/run_metadata.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "values/value_formats.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kStamp = "2026-12-15 09_30_00";

struct JournalTest : ::testing::Test {
  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};

  void SetUp() override {
    platform.folder = folder.path;
    fs::create_directories(folder.path / "DATA" / "2026");
    station.Logging.StartStamp = kStamp;
  }

  // One logged second as the receive ticks take it.
  void Sample(double sv, double pv) {
    station.Channels[2].SV = sv;
    station.Channels[2].PV = pv;
    AppendSample(station);
    ++station.Logging.SampleCount;
    platform.Sleep(1000);
    JournalLoggingRun(station);
  }

  std::string SavedCsv(const LoggingBuffer& log, const std::string& name) {
    std::string text = DataLoggingHeader(name);
    for (std::size_t n = 0; n < log.PvSamples.size(); ++n) text += DataLoggingRow(log, name, n);
    return text;
  }

  fs::path Recovered(const std::string& name) {
    return folder.path / "DATA" / "2026" / ("[" + name + "]" + kStamp + " recovered.CSV");
  }
};

TEST_F(JournalTest, EverySecondReachesTheJournalAndASaveRemovesIt) {
  OpenLoggingRun(station, "CH3");
  Sample(10, 9.5);
  NoteLogEvent(station, "CTRL_SV_FLOW_SET CH3 10 ON");
  Sample(10, 9.75);
  EXPECT_EQ(ReadBytes(JournalPath(station)),
            std::string("KVX-JOURNAL,CH3,") + kStamp + "\r\n" +
                "S,0,0,0,0,0,10,9.5,0,0,0,0,0,0,0,0,0,0\r\n" +
                "E,0,2026-12-15 09:30:00,logging start\r\n" +
                "E,0,2026-12-15 09:30:00,run model=KVX-200 version=" + StationVersion() +
                " port=COM0\r\n" + "S,1,0,0,0,0,10,9.75,0,0,0,0,0,0,0,0,0,0\r\n" +
                "E,0,2026-12-15 09:30:01,CTRL_SV_FLOW_SET CH3 10 ON\r\n");

  std::string name = "CH3";
  ASSERT_TRUE(SaveDataLoggingFile(station, name));
  const fs::path csv = DataLoggingFilePath(station, name);
  LoggingRunSaved(station, csv);
  EXPECT_FALSE(fs::exists(JournalPath(station)));
  EXPECT_EQ(ReadBytes(EventFilePath(csv)),
            "NUM, Time, Local Time, Event\r\n"
            "0,0:00:00,2026-12-15 09:30:00,logging start\r\n"
            "0,0:00:00,2026-12-15 09:30:00,run model=KVX-200 version=" +
                StationVersion() +
                " port=COM0\r\n"
                "0,0:00:00,2026-12-15 09:30:01,CTRL_SV_FLOW_SET CH3 10 ON\r\n"
                "1,0:00:01,2026-12-15 09:30:02,saved [CH3]2026-12-15 09_30_00.CSV\r\n");
  JournalLoggingRun(station);
  EXPECT_FALSE(fs::exists(JournalPath(station))) << "nothing new to keep";

  // Logging on after the save keeps the whole run again: a close now loses nothing.
  Sample(20, 19);
  const std::string journal = ReadBytes(JournalPath(station));
  EXPECT_NE(journal.find("S,0,"), std::string::npos);
  EXPECT_NE(journal.find("S,2,0,0,0,0,20,19,"), std::string::npos);
  StopLoggingRun(station);
  const LoggingBuffer log = station.Logging;
  const KeptRun kept = KeepUnsavedRun(station);
  ASSERT_TRUE(kept.file);
  EXPECT_EQ(*kept.file, Recovered("CH3"));
  EXPECT_EQ(kept.text, UnsavedKeptText(*kept.file));
  EXPECT_EQ(ReadBytes(*kept.file), SavedCsv(log, "CH3"));
  EXPECT_EQ(ReadBytes(EventFilePath(*kept.file)),
            "NUM, Time, Local Time, Event\r\n"
            "0,0:00:00,2026-12-15 09:30:00,logging start\r\n"
            "0,0:00:00,2026-12-15 09:30:00,run model=KVX-200 version=" +
                StationVersion() +
                " port=COM0\r\n"
                "0,0:00:00,2026-12-15 09:30:01,CTRL_SV_FLOW_SET CH3 10 ON\r\n"
                "1,0:00:01,2026-12-15 09:30:02,saved [CH3]2026-12-15 09_30_00.CSV\r\n"
                "2,0:00:02,2026-12-15 09:30:03,logging stop\r\n");
  EXPECT_FALSE(fs::exists(JournalPath(station)));
  EXPECT_TRUE(station.Record.name.empty());
}

// The run's start and stop are events too, but alone they hold nothing to keep: a start let go
// before its first sample, or a stop and a start after the save, leave no journal and no file.
TEST_F(JournalTest, ARunWithNothingUnsavedLeavesNoFile) {
  OpenLoggingRun(station, "ALL");
  JournalLoggingRun(station);
  EXPECT_FALSE(fs::exists(JournalPath(station)));
  StopLoggingRun(station);
  EXPECT_EQ(KeepUnsavedRun(station).text, "");
  OpenLoggingRun(station, "ALL");
  Sample(1, 1);
  std::string name = "ALL";
  ASSERT_TRUE(SaveDataLoggingFile(station, name));
  LoggingRunSaved(station, DataLoggingFilePath(station, name));
  StopLoggingRun(station);
  OpenLoggingRun(station, "ALL");
  JournalLoggingRun(station);
  EXPECT_FALSE(fs::exists(JournalPath(station)));
  EXPECT_EQ(KeepUnsavedRun(station).text, "");
  EXPECT_FALSE(fs::exists(Recovered("ALL")));
}

// The program died while logging: what the journal holds up to the last whole line comes back.
TEST_F(JournalTest, AJournalLeftBehindBecomesARecoveredFileWithItsEvents) {
  OpenLoggingRun(station, "ALL");
  for (int k = 0; k < 3; ++k) Sample(10 * k, 10 * k + 0.5);
  NoteLogEvent(station, kNoReportEvent);
  JournalLoggingRun(station);
  const LoggingBuffer log = station.Logging;
  WriteBytes(JournalPath(station), ReadBytes(JournalPath(station)) + "S,3,1,2,3");

  TestPlatform next_start;
  next_start.folder = folder.path;
  next_start.now_ms = 3'600'000;
  FakeSerialPort next_port{&next_start};
  Station restarted{next_port, next_start};
  EXPECT_EQ(RecoverLeftJournals(restarted), RecoveredText(Recovered("ALL")));
  EXPECT_EQ(ReadBytes(Recovered("ALL")), SavedCsv(log, "ALL"));
  EXPECT_EQ(ReadBytes(EventFilePath(Recovered("ALL"))),
            "NUM, Time, Local Time, Event\r\n"
            "0,0:00:00,2026-12-15 09:30:00,logging start\r\n"
            "0,0:00:00,2026-12-15 09:30:00,run model=KVX-200 version=" +
                StationVersion() +
                " port=COM0\r\n"
                "2,0:00:02,2026-12-15 09:30:03,no report: values repeated\r\n");
  EXPECT_FALSE(fs::exists(JournalPath(restarted)));
  EXPECT_EQ(RecoverLeftJournals(restarted), "") << "told once";
}

TEST_F(JournalTest, AJournalThatNamesNoRunOfOursIsSetAside) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a path for a name", "KVX-JOURNAL,../../x,2026-12-15 09_30_00\r\nS,0,1\r\n"},
      {"a path for a stamp", "KVX-JOURNAL,CH1,../../../etc/passwd\r\n"},
      {"no header", "S,0,0,0\r\n"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(JournalPath(station), c.text);
    EXPECT_EQ(RecoverLeftJournals(station), "");
    EXPECT_FALSE(fs::exists(JournalPath(station)));
    fs::path aside = JournalPath(station);
    aside += ".bad";
    EXPECT_EQ(ReadBytes(aside), c.text);
    EXPECT_TRUE(fs::is_empty(folder.path / "DATA" / "2026"));
  }
}

TEST_F(JournalTest, ALinkPlantedAsTheJournalIsNeverWrittenThrough) {
#ifdef _WIN32
  GTEST_SKIP() << "planting links takes a privilege on Windows";
#endif
  const fs::path target = folder.path / "elsewhere.txt";
  WriteBytes(target, "keep me");
  OpenLoggingRun(station, "CH1");
  Sample(1, 1);
  fs::remove(JournalPath(station));
  fs::create_symlink(target, JournalPath(station));
  Sample(2, 2);
  EXPECT_EQ(ReadBytes(target), "keep me");
  EXPECT_NE(station.Label1.find("Logging.journal ERR:"), std::string::npos);
}

// The year's folder cannot be written: the program folder takes the recovered file.
TEST_F(JournalTest, AnUnwritableYearFolderSendsTheRecoveredFileToTheProgramFolder) {
  fs::remove_all(folder.path / "DATA");
  WriteBytes(folder.path / "DATA", "");
  OpenLoggingRun(station, "CH2");
  Sample(5, 5);
  const KeptRun kept = KeepUnsavedRun(station);
  ASSERT_TRUE(kept.file);
  EXPECT_EQ(*kept.file, folder.path / (std::string("[CH2]") + kStamp + " recovered.CSV"));
  EXPECT_TRUE(fs::exists(EventFilePath(*kept.file)));
}

TEST_F(JournalTest, EventsAreNotedOnlyWhileARunIsOpen) {
  NoteLogEvent(station, "port lost");
  EXPECT_TRUE(station.Record.events.empty());
  OpenLoggingRun(station, "CH1");
  Sample(1, 1);
  Sample(1, 1);
  NoteLogEvent(station, "port lost");
  ASSERT_EQ(station.Record.events.size(), 3u);
  EXPECT_EQ(station.Record.events[0].text, "logging start");
  EXPECT_EQ(station.Record.events[2].sample, 1) << "the latest sample taken";
  DropLoggingRun(station);
  EXPECT_TRUE(station.Record.events.empty());
  EXPECT_FALSE(fs::exists(JournalPath(station)));
}

// A full disk used to lose a run whose keeping failed: the single channel view's second keep (its
// close runs it again) found nothing unsaved and removed the journal, and the history view's next
// start replaced it. Now the journal stays until its samples are in a file.
TEST(JournalOnAFullDisk, AFailedKeepLeavesTheJournalUntilItIsRecovered) {
  const struct Case {
    const char* name;
    std::string run;
    // The window's procedure that lets the run go and fails to keep it.
    std::function<void(Station&)> let_go;
    std::vector<std::string> told;
  } cases[] = {
      {"single channel view: Close",
       "CH3",
       [](Station& station) {
         KeepUnsavedRunOnClose(station);
         ResetLoggingBuffer(station);
       },
       {"The logging data that was not saved could not be kept in a file (Disk full).\r\n"
        "All 10 samples stay in Logging.journal and are recovered at the next start."}},
      {"history view: logging stop",
       "ALL",
       [](Station& station) {
         station.platform.ShowMessage(SaveAllChannelLog(station));
         ResetLoggingBuffer(station);
       },
       {"SaveDataLoggingFile [ERR:61] \r\nDisk full",
        "DATA/2026/[ALL]2026-12-15 09_30_00.CSV\r\n\r\nSave Failed\r\n"
        "The logging data that was not saved could not be kept in a file (Disk full).\r\n"
        "All 10 samples stay in Logging.journal and are recovered at the next start."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallDisk disk(64 * 1024);
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    TestPlatform platform;
    platform.folder = disk.folder.path;
    FakeSerialPort port{&platform};
    Station station{port, platform};
    fs::create_directories(disk.folder.path / "DATA" / "2026");
    station.Logging.StartStamp = kStamp;
    OpenLoggingRun(station, c.run);
    for (int n = 0; n < 10; ++n) {
      station.Channels[2].PV = n + 0.5;
      AppendSample(station);
      ++station.Logging.SampleCount;
      JournalLoggingRun(station);
    }
    const LoggingBuffer log = station.Logging;
    const fs::path journal = JournalPath(station);
    const std::string kept = ReadBytes(journal);
    disk.Fill();

    c.let_go(station);
    std::vector<std::string> told = c.told;
    for (std::string& text : told) {
      if (text.starts_with("DATA/")) text = (disk.folder.path / text).make_preferred().string();
    }
    EXPECT_EQ(platform.messages, told);
    EXPECT_EQ(ReadBytes(journal), kept);
    platform.messages.clear();
    KeepUnsavedRunOnClose(station);
    EXPECT_TRUE(platform.messages.empty()) << "the second keep has nothing of its own";
    EXPECT_EQ(ReadBytes(journal), kept);

    // A new run on the still full disk sets the journal aside under its run's name.
    station.Logging.StartStamp = "2026-12-15 10_00_00";
    const fs::path aside = disk.folder.path / ("Logging [" + c.run + "]" + kStamp + ".journal");
    EXPECT_EQ(OpenLoggingRun(station, c.run),
              "Logging data of an earlier run that was never saved could not be recovered (Disk "
              "full).\r\nIt is kept as " +
                  aside.string() + " and recovered at the next start.");
    EXPECT_EQ(ReadBytes(aside), kept);

    // Space is back: the next start turns it into the recovered file.
    fs::remove(disk.folder.path / "filler");
    TestPlatform next_start;
    next_start.folder = disk.folder.path;
    FakeSerialPort next_port{&next_start};
    Station restarted{next_port, next_start};
    const fs::path recovered =
        disk.folder.path / "DATA" / "2026" / ("[" + c.run + "]" + kStamp + " recovered.CSV");
    EXPECT_EQ(RecoverLeftJournals(restarted), RecoveredText(recovered));
    std::string want = DataLoggingHeader(c.run);
    for (std::size_t n = 0; n < 10; ++n) want += DataLoggingRow(log, c.run, n);
    EXPECT_EQ(ReadBytes(recovered), want);
    EXPECT_FALSE(fs::exists(aside));
  }
}

// The journal stopped at the last sample that fit while the view logged on, and nobody knew.
TEST(JournalOnAFullDisk, ItsFailureIsShownUntilAWriteSucceedsAgain) {
  SmallDisk disk(64 * 1024);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  TestPlatform platform;
  platform.folder = disk.folder.path;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  station.Logging.StartStamp = kStamp;
  OpenLoggingRun(station, "CH1");
  auto sample = [&] {
    platform.Sleep(1000);
    AppendSample(station);
    ++station.Logging.SampleCount;
    JournalLoggingRun(station);
  };
  sample();
  EXPECT_EQ(JournalStatusText(station), "");
  disk.Fill();
  // The journal's last page takes a few more rows before the disk refuses one.
  for (int k = 0; k < 500 && JournalStatusText(station).empty(); ++k) sample();
  const int32_t failed_at = station.Logging.SampleCount - 1;
  const std::string since = LocalTimeText(platform.Now()).substr(11);
  EXPECT_EQ(JournalStatusText(station), "Not crash-safe since " + since + ": Disk full");
  EXPECT_EQ(JournalFailureNotice(station),
            "The logging journal Logging.journal cannot be written since " + since +
                " (Disk full).\r\nLogging goes on, but the samples taken from then on are lost if "
                "the station stops before they are saved.");
  sample();
  EXPECT_EQ(JournalFailureNotice(station), std::nullopt) << "one box a run";
  EXPECT_EQ(JournalStatusText(station), "Not crash-safe since " + since + ": Disk full")
      << "the time it began";
  EXPECT_NE(station.Label1.find("Logging.journal ERR:61/Disk full"), std::string::npos);

  fs::remove(disk.folder.path / "filler");
  sample();
  EXPECT_EQ(JournalStatusText(station), "");
  std::vector<std::string> events;
  for (const LogEvent& event : station.Record.events) events.push_back(event.text);
  EXPECT_EQ(events,
            (std::vector<std::string>{"logging start", RunInfoText(0, StationVersion(), "COM0"),
                                      "not crash-safe: Logging.journal not written: Disk full",
                                      "crash-safe again: Logging.journal written"}));
  EXPECT_EQ(station.Record.events[2].sample, failed_at);
  // Every sample reached the journal after all: the one that failed and those after it.
  const std::string journal = ReadBytes(JournalPath(station));
  const std::string last = "S," + std::to_string(station.Logging.SampleCount - 1) + ",";
  EXPECT_NE(journal.find(last), std::string::npos);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 1 + station.Logging.SampleCount + 3);
}

// A journal found where the run's own should go is an earlier run's: never written over.
TEST_F(JournalTest, AJournalOfAnEarlierRunIsNeverWrittenOver) {
  OpenLoggingRun(station, "CH1");
  const std::string earlier = std::string("KVX-JOURNAL,CH2,") + kStamp + "\r\nS,0,1,2\r\n";
  WriteBytes(JournalPath(station), earlier);
  Sample(1, 1);
  EXPECT_EQ(ReadBytes(JournalPath(station)), earlier);
  EXPECT_EQ(JournalStatusText(station),
            "Not crash-safe since 09:30:01: an earlier run's journal is not recovered yet");
  EXPECT_EQ(KeepUnsavedRun(station).file, Recovered("CH1"));
  EXPECT_EQ(ReadBytes(JournalPath(station)), earlier) << "not the run's own to remove";
}

}  // namespace
