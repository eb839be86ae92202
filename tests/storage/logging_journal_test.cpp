#include "storage/logging_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "station/log_events.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_store.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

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
                "S,1,0,0,0,0,10,9.75,0,0,0,0,0,0,0,0,0,0\r\n" +
                "E,0,2026-12-15 09:30:01,CTRL_SV_FLOW_SET CH3 10 ON\r\n");

  std::string name = "CH3";
  ASSERT_TRUE(SaveDataLoggingFile(station, name));
  const fs::path csv = DataLoggingFilePath(station, name);
  LoggingRunSaved(station, csv);
  EXPECT_FALSE(fs::exists(JournalPath(station)));
  EXPECT_EQ(ReadBytes(EventFilePath(csv)),
            "NUM, Time, Local Time, Event\r\n"
            "0,0:00:00,2026-12-15 09:30:01,CTRL_SV_FLOW_SET CH3 10 ON\r\n");
  JournalLoggingRun(station);
  EXPECT_FALSE(fs::exists(JournalPath(station))) << "nothing new to keep";

  // Logging on after the save keeps the whole run again: a close now loses nothing.
  Sample(20, 19);
  const std::string journal = ReadBytes(JournalPath(station));
  EXPECT_NE(journal.find("S,0,"), std::string::npos);
  EXPECT_NE(journal.find("S,2,0,0,0,0,20,19,"), std::string::npos);
  const LoggingBuffer log = station.Logging;
  const auto kept = KeepUnsavedRun(station);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, Recovered("CH3"));
  EXPECT_EQ(ReadBytes(*kept), SavedCsv(log, "CH3"));
  EXPECT_FALSE(fs::exists(JournalPath(station)));
  EXPECT_TRUE(station.Record.name.empty());
}

TEST_F(JournalTest, ARunWithNothingUnsavedLeavesNoFile) {
  OpenLoggingRun(station, "ALL");
  EXPECT_FALSE(KeepUnsavedRun(station));
  OpenLoggingRun(station, "ALL");
  Sample(1, 1);
  std::string name = "ALL";
  ASSERT_TRUE(SaveDataLoggingFile(station, name));
  LoggingRunSaved(station, DataLoggingFilePath(station, name));
  EXPECT_FALSE(KeepUnsavedRun(station));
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
  const auto kept = RecoverLeftJournal(restarted);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, Recovered("ALL"));
  EXPECT_EQ(ReadBytes(*kept), SavedCsv(log, "ALL"));
  EXPECT_EQ(ReadBytes(EventFilePath(*kept)),
            "NUM, Time, Local Time, Event\r\n"
            "2,0:00:02,2026-12-15 09:30:03,no report: values repeated\r\n");
  EXPECT_FALSE(fs::exists(JournalPath(restarted)));
  EXPECT_FALSE(RecoverLeftJournal(restarted)) << "told once";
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
    EXPECT_FALSE(RecoverLeftJournal(station));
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
  const auto kept = KeepUnsavedRun(station);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, folder.path / (std::string("[CH2]") + kStamp + " recovered.CSV"));
  EXPECT_TRUE(fs::exists(EventFilePath(*kept)));
}

TEST_F(JournalTest, EventsAreNotedOnlyWhileARunIsOpen) {
  NoteLogEvent(station, "port lost");
  EXPECT_TRUE(station.Record.events.empty());
  OpenLoggingRun(station, "CH1");
  Sample(1, 1);
  Sample(1, 1);
  NoteLogEvent(station, "port lost");
  ASSERT_EQ(station.Record.events.size(), 1u);
  EXPECT_EQ(station.Record.events[0].sample, 1) << "the latest sample taken";
  DropLoggingRun(station);
  EXPECT_TRUE(station.Record.events.empty());
  EXPECT_FALSE(fs::exists(JournalPath(station)));
}

}  // namespace
