// SPDX-License-Identifier: MIT
#include "storage/logging_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "history_view/all_channel_logging.h"
#include "station/log_events.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_store.h"
#include "storage/run_metadata.h"
#include "support/fake_serial_port.h"
#include "support/steady_readings.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "values/value_formats.h"

namespace {

namespace fs = std::filesystem;

// Follows a logging run through its journal, the file that lets samples survive a crash.
// OpenLoggingRun starts the record, samples enter the buffer, and JournalLoggingRun writes what is
// new. The run then ends in a save followed by LoggingRunSaved, in KeepUnsavedRun, which makes a
// recovered file, or in DropLoggingRun. RecoverLeftJournals does the same for a journal that an
// earlier start left behind. Buffer, record and journal must agree throughout, and the journal may
// go only when its samples are in a file or the run is dropped.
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
    // Index 2 is CH3, so the two values stand fifth and sixth after the elapsed time in the wide
    // layouts, behind the pairs of CH1 and CH2.
    station.Channels[2].SV = sv;
    station.Channels[2].PV = pv;
    AppendSample(station);
    ++station.Logging.SampleCount;
    // The fake clock moves on after the sample and before the journal is written, so an event
    // noted after the first Sample call carries 09:30:01.
    platform.Sleep(1000);
    JournalLoggingRun(station);
  }

  // Builds the text a complete CSV should have from a copy of the buffer, so a recovered file can
  // be compared with the samples really taken.
  std::string SavedCsv(const LoggingBuffer& log, const std::string& name) {
    std::string text = DataLoggingHeader(name);
    for (std::size_t n = 0; n < log.PvSamples.size(); ++n) text += DataLoggingRow(log, name, n);
    return text;
  }

  fs::path Recovered(const std::string& name) {
    return folder.path / "DATA" / "2026" / ("[" + name + "]" + kStamp + " recovered.CSV");
  }

  // A station started anew on the folder with no recovered file nor journal of before but `text`
  // as its journal: what its recovery told.
  std::string RecoverAtANewStart(const std::string& text) {
    fs::remove_all(folder.path / "DATA" / "2026");
    fs::create_directories(folder.path / "DATA" / "2026");
    for (const fs::directory_entry& e : fs::directory_iterator(folder.path)) {
      if (e.path().filename().string().starts_with("Logging")) fs::remove(e.path());
    }
    WriteBytes(JournalPath(station), text);
    return RecoverAtTheNextStart();
  }

  // A station started anew on the folder as it is: what its recovery told.
  std::string RecoverAtTheNextStart() {
    TestPlatform next_start;
    next_start.folder = folder.path;
    FakeSerialPort next_port{&next_start};
    Station restarted{next_port, next_start};
    const std::string told = RecoverLeftJournals(restarted);
    TellOfRecovery(restarted, told);
    return told;
  }
};

// `log` with each of the seconds `repeated` (in order) a copy of the one before.
LoggingBuffer WithRepeats(LoggingBuffer log, const std::vector<int>& repeated) {
  for (int n : repeated) {
    log.SvSamples[n] = log.SvSamples[n - 1];
    log.PvSamples[n] = log.PvSamples[n - 1];
  }
  return log;
}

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
  // The start event alone is waiting here, and it must not be enough to create the file.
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
  // The buffer still holds the saved sample, but nothing was taken since the save, so the new
  // start has nothing to protect.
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
  const std::string told = RecoverLeftJournals(restarted);
  EXPECT_EQ(told, RecoveredText(Recovered("ALL"), 3));
  EXPECT_EQ(ReadBytes(Recovered("ALL")), SavedCsv(log, "ALL"));
  EXPECT_EQ(ReadBytes(EventFilePath(Recovered("ALL"))),
            "NUM, Time, Local Time, Event\r\n"
            "0,0:00:00,2026-12-15 09:30:00,logging start\r\n"
            "0,0:00:00,2026-12-15 09:30:00,run model=KVX-200 version=" +
                StationVersion() +
                " port=COM0\r\n"
                "2,0:00:02,2026-12-15 09:30:03,no report: values repeated\r\n");
  EXPECT_FALSE(fs::exists(JournalPath(restarted)));
  TellOfRecovery(restarted, told);
  EXPECT_EQ(next_start.messages, std::vector<std::string>{told});
  EXPECT_EQ(RecoverLeftJournals(restarted), "") << "told once";
}

// Twenty seconds of all-channel logging left behind; channel 1 holds SV 50 and PV n + 0.5.
struct DamagedJournalTest : JournalTest {
  LoggingBuffer logged;
  std::string journal;

  void SetUp() override {
    JournalTest::SetUp();
    OpenLoggingRun(station, "ALL");
    station.Channels[0].SV = 50;
    for (int n = 0; n < 20; ++n) {
      station.Channels[0].PV = n + 0.5;
      AppendSample(station);
      ++station.Logging.SampleCount;
      platform.Sleep(1000);
      JournalLoggingRun(station);
    }
    logged = station.Logging;
    journal = ReadBytes(JournalPath(station));
  }
};

// One damaged line used to end the recovery there: samples 5 to 19 of a journal with "S,5,5X," were
// lost with the journal, and the box said all had been recovered.
TEST_F(DamagedJournalTest, ADamagedLineCostsThatLineAlone) {
  const struct Case {
    const char* name;
    const char* from;  // the journal's text, and what it became
    const char* to;
    std::vector<int> repeated;  // the seconds whose rows repeat the row before
    bool last_lost;             // the last second is gone with its line
    const char* event;          // in the event file
  } cases[] = {
      {"a damaged value",
       "S,5,50,",
       "S,5,5X,",
       {5},
       false,
       "5,0:00:05,2026-12-15 09:30:05,Logging.journal: sample 5 could not be read: values "
       "repeated\r\n"},
      {"a damaged sample number",
       "S,5,50,",
       "S,#,50,",
       {5},
       false,
       "Logging.journal: sample 5 could not be read"},
      {"a sample number far ahead",
       "S,5,50,",
       "S,500000000,50,",
       {5},
       false,
       "Logging.journal: sample 5 could not be read"},
      {"two lines run into one",
       "\r\nS,6,",
       "S,6,",
       {5, 6},
       false,
       "Logging.journal: sample 6 could not be read"},
      {"a damaged event",
       "E,0,2026-12",
       "E,0,2026-1X",
       {},
       false,
       "0,0:00:00,2026-12-15 09:30:00,Logging.journal: line 3 could not be read\r\n"},
      {"the last whole line damaged",
       "S,19,50,",
       "S,19,5X,",
       {},
       true,
       "18,0:00:18,2026-12-15 09:30:18,Logging.journal: line 23 could not be read\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = journal;
    damaged.replace(damaged.find(c.from), std::string(c.from).size(), c.to);
    const std::string told = RecoverAtANewStart(damaged);

    LoggingBuffer want = WithRepeats(logged, c.repeated);
    if (c.last_lost) {
      want.SvSamples.pop_back();
      want.PvSamples.pop_back();
    }
    EXPECT_EQ(ReadBytes(Recovered("ALL")), SavedCsv(want, "ALL"));
    EXPECT_NE(ReadBytes(EventFilePath(Recovered("ALL"))).find(c.event), std::string::npos)
        << ReadBytes(EventFilePath(Recovered("ALL")));
    fs::path bad = JournalPath(station);
    bad += ".bad";
    EXPECT_EQ(told,
              RecoveredText(Recovered("ALL"), want.PvSamples.size()) +
                  "\r\n1 line of Logging.journal could not be read; each second it held repeats "
                  "the values before it, as the event file says. The journal is kept as " +
                  bad.string() + ".");
    EXPECT_EQ(ReadBytes(bad), damaged) << "what could not be read is not thrown away";
    EXPECT_FALSE(fs::exists(JournalPath(station)));
  }
}

// A line cut short at the end is the write a power loss stopped: the seconds before it are whole,
// nothing is damaged, and the journal goes once they are in the recovered file.
TEST_F(DamagedJournalTest, ALineCutShortAtTheEndIsNoDamage) {
  WriteBytes(JournalPath(station), journal + "S,20,50,20.");
  EXPECT_EQ(RecoverLeftJournals(station), RecoveredText(Recovered("ALL"), 20));
  EXPECT_EQ(ReadBytes(Recovered("ALL")), SavedCsv(logged, "ALL"));
  EXPECT_FALSE(fs::exists(JournalPath(station)));
}

// A write cut short after the first line left a header with no sample nor event: there is nothing
// to recover, and a recovered file of one made-up row of zeros said it held 1 sample.
TEST_F(DamagedJournalTest, AJournalCutAfterItsFirstLineHoldsNothingToRecover) {
  const std::string head = journal.substr(0, journal.find("\r\n") + 2);
  for (const std::string& text : {head, head + "S,0,50,0."}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RecoverAtANewStart(text), "");
    EXPECT_TRUE(fs::is_empty(folder.path / "DATA" / "2026"));
    EXPECT_FALSE(fs::exists(JournalPath(station)));
    fs::path bad = JournalPath(station);
    bad += ".bad";
    EXPECT_FALSE(fs::exists(bad));
  }
}

// A first line that did not read used to send the whole journal to .bad in silence, its samples
// with it. Now every sample that reads comes back: a run named by no header of ours goes to the
// all-channel file (the journal holds all eight channels), named after its first event; a name from
// outside never reaches a path; line ends a conversion changed still end lines.
TEST_F(DamagedJournalTest, AFirstLineThatDoesNotReadCostsOnlyWhatItSays) {
  const std::string head = std::string("KVX-JOURNAL,ALL,") + kStamp + "\r\n";
  const std::string body = journal.substr(head.size());
  auto crlf_doubled = [&] {
    std::string text;
    for (char c : journal) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return text;
  };
  auto lf_only = [&] {
    std::string text = journal;
    std::erase(text, '\r');
    return text;
  };
  const std::string no_run =
      "The first line of Logging.journal names no run of this station, so its samples are kept "
      "with all eight channels.";
  const std::string no_start =
      "The run's start could not be read from its first line; the file is named after its first "
      "event.";
  const struct Case {
    const char* name;
    std::string text;
    std::string head_text;  // what the box says of the first line
    bool kept_as_bad;
  } cases[] = {
      {"the first line removed", body, no_run + "\r\n" + no_start, true},
      {"no stamp", "KVX-JOURNAL,ALL\r\n" + body, no_start, true},
      {"a channel of no controller", std::string("KVX-JOURNAL,CH9,") + kStamp + "\r\n" + body,
       no_run, true},
      {"a stamp of no real time", "KVX-JOURNAL,ALL,2027-13-45 99_99_99\r\n" + body, no_start, true},
      {"a path for a name", std::string("KVX-JOURNAL,../../x,") + kStamp + "\r\n" + body, no_run,
       true},
      {"every line end doubled its CR", crlf_doubled(), "", false},
      {"CR LF turned into LF", lf_only(), "", false},
  };
  const fs::path outside = folder.path.parent_path().parent_path() / "x";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string told = RecoverAtANewStart(c.text);

    EXPECT_EQ(ReadBytes(Recovered("ALL")), SavedCsv(logged, "ALL"));
    fs::path bad = JournalPath(station);
    bad += ".bad";
    std::string want = RecoveredText(Recovered("ALL"), 20);
    if (!c.head_text.empty()) want += "\r\n" + c.head_text;
    if (c.kept_as_bad) want += "\r\nThe journal is kept as " + bad.string() + ".";
    EXPECT_EQ(told, want);
    EXPECT_EQ(fs::exists(bad) ? ReadBytes(bad) : "", c.kept_as_bad ? c.text : "");
    EXPECT_FALSE(fs::exists(JournalPath(station)));
    EXPECT_FALSE(fs::exists(outside));
  }
}

// No first line and no event to give the start: the file is named after the recovery.
TEST_F(DamagedJournalTest, ARunWithNoStartToReadIsNamedAfterItsRecovery) {
  std::string body;
  for (std::size_t at = journal.find("\r\nS,") + 2; at < journal.size();) {
    const std::size_t end = journal.find("\r\n", at) + 2;
    if (journal[at] == 'S') body += journal.substr(at, end - at);
    at = end;
  }
  WriteBytes(JournalPath(station), body);
  TestPlatform next_start;
  next_start.folder = folder.path;
  next_start.now_ms = 3'600'000;
  FakeSerialPort next_port{&next_start};
  Station restarted{next_port, next_start};
  const fs::path recovered =
      folder.path / "DATA" / "2026" / "[ALL]2026-12-15 10_30_00 recovered.CSV";
  const std::string told = RecoverLeftJournals(restarted);
  EXPECT_EQ(told.substr(0, told.find("\r\nThe first")), RecoveredText(recovered, 20));
  EXPECT_NE(told.find("named after the time of this recovery."), std::string::npos) << told;
  EXPECT_EQ(ReadBytes(recovered), SavedCsv(logged, "ALL"));
}

// A kill during a recovery used to leave its temporary files for good (and one during a save or a
// settings write its own), and one after the journal went but before the box left a recovered file
// nobody was told of. The next start sweeps the temporary files of ours (and only those) and tells
// what the killed one could not.
TEST_F(DamagedJournalTest, AKillDuringARecoveryIsSweptAndToldAtTheNextStart) {
  const fs::path year = folder.path / "DATA" / "2026";
  const std::vector<fs::path> ours = {
      year / (std::string("[ALL]") + kStamp + " recovered.CSV.0123456789abcdef.tmp"),
      year / (std::string("[ALL]") + kStamp + " recovered 2.LOG.fedcba9876543210.tmp"),
      year / (std::string("[CH3]") + kStamp + ".CSV.00000000000000ff.tmp"),
      folder.path / "Logging.recovered.0123456789abcdef.tmp",
      folder.path / "MainSetting.Set.0123456789abcdef.tmp",
      folder.path / "DATA" / "2025" /
          (std::string("[ALL]") + kStamp + " recovered.CSV.0123456789abcdef.tmp"),
  };
  const std::vector<fs::path> others = {
      year / "notes.CSV.0123456789abcdef.tmp",
      year / (std::string("[ALL]") + kStamp + " recovered range.CSV.0123456789abcdef.tmp"),
      year / (std::string("[ALL]") + kStamp + " recovered.CSV.0123456789abcdeg.tmp"),
      year / "MainSetting.Set.0123456789abcdef.tmp",
      folder.path / "MainSetting.Set.tmp",
      folder.path / "notes.txt.0123456789abcdef.tmp",
  };
  fs::create_directories(folder.path / "DATA" / "2025");
  for (const fs::path& path : ours) WriteBytes(path, "S,1,2");
  for (const fs::path& path : others) WriteBytes(path, "not ours");
  WriteBytes(JournalPath(station), journal);

  // Killed before its box: only its notice says what became of the journal.
  std::string told;
  {
    TestPlatform killed;
    killed.folder = folder.path;
    FakeSerialPort killed_port{&killed};
    Station first{killed_port, killed};
    told = RecoverLeftJournals(first);
  }
  EXPECT_EQ(told, RecoveredText(Recovered("ALL"), 20));
  EXPECT_FALSE(fs::exists(JournalPath(station)));
  for (const fs::path& path : ours) EXPECT_FALSE(fs::exists(path)) << path;
  for (const fs::path& path : others) EXPECT_EQ(ReadBytes(path), "not ours") << path;

  TestPlatform next_start;
  next_start.folder = folder.path;
  FakeSerialPort next_port{&next_start};
  Station restarted{next_port, next_start};
  TellOfRecovery(restarted, RecoverLeftJournals(restarted));
  EXPECT_EQ(next_start.messages, std::vector<std::string>{told});
  EXPECT_EQ(RecoverLeftJournals(restarted), "") << "told once";
  EXPECT_EQ(ReadBytes(Recovered("ALL")), SavedCsv(logged, "ALL"));
}

// A journal of megabytes is read in stretches on several threads; damage anywhere, at a stretch's
// edge or inside, must cost what it costs in a short one, and a whole journal must come back whole.
// A kill while the recovered file was still a temporary one left the notice of it and the journal:
// the next start recovered it again and its box told the one file twice, as if there were two.
TEST_F(DamagedJournalTest, ARecoveryDoneAgainAfterAKillIsToldOnce) {
  const std::string earlier = "Logging data of an earlier run was found in another place.";
  const std::string again = RecoveredText(Recovered("ALL"), 20);
  for (const std::string& notice : {again, earlier + "\r\n\r\n" + again}) {
    SCOPED_TRACE(notice);
    WriteBytes(JournalPath(station), journal);
    WriteBytes(folder.path / "Logging.recovered", notice);
    EXPECT_EQ(RecoverAtTheNextStart(), notice);
    EXPECT_EQ(ReadBytes(Recovered("ALL")), SavedCsv(logged, "ALL"));
    fs::remove(Recovered("ALL"));
    fs::remove(EventFilePath(Recovered("ALL")));
  }
}

TEST_F(JournalTest, ALongJournalReadInStretchesGivesWhatItHolds) {
  constexpr int kSamples = 60'000;
  OpenLoggingRun(station, "ALL");
  TakeSteadyReadings(station, kSamples);
  JournalLoggingRun(station);
  const LoggingBuffer logged = station.Logging;
  const std::string journal = ReadBytes(JournalPath(station));
  ASSERT_GT(journal.size(), 4u << 20) << "several stretches";
  auto line_of = [&](int n) { return journal.find("\r\nS," + std::to_string(n) + ",") + 2; };
  // Lines around every place where a stretch may end, for any count of stretches up to 32 (a
  // stretch is a quarter megabyte).
  std::set<int> at_edges;
  for (int count = 2; count <= 32; ++count) {
    for (int k = 1; k < count; ++k) {
      for (int n = kSamples * k / count - 4; n <= kSamples * k / count + 4; ++n) at_edges.insert(n);
    }
  }
  const struct Case {
    const char* name;
    std::vector<int> damaged;   // samples whose value is damaged, in order
    std::vector<int> repeated;  // the seconds whose rows repeat the row before, in order
  } cases[] = {
      {"damage where stretches meet",
       {at_edges.begin(), at_edges.end()},
       {at_edges.begin(), at_edges.end()}},
      {"whole", {}, {}},
      {"one damaged line", {30'000}, {30'000}},
      {"damage in each stretch",
       {10, 15'000, 29'999, 30'001, 45'000, 59'998},
       {10, 15'000, 29'999, 30'001, 45'000, 59'998}},
      {"a run of damaged lines", {20'000, 20'001, 20'002}, {20'000, 20'001, 20'002}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = journal;
    for (int n : c.damaged) damaged[line_of(n) + 2 + std::to_string(n).size() + 1] = 'X';
    const std::string told = RecoverAtANewStart(damaged);

    EXPECT_EQ(ReadBytes(Recovered("ALL")), SavedCsv(WithRepeats(logged, c.repeated), "ALL"));
    const std::string events = ReadBytes(EventFilePath(Recovered("ALL")));
    for (int n : c.repeated) {
      EXPECT_NE(events.find("Logging.journal: sample " + std::to_string(n) +
                            " could not be read: values repeated"),
                std::string::npos)
          << n;
    }
    EXPECT_EQ(fs::exists(JournalPath(station)), false);
    EXPECT_EQ(told.find("could not be read") == std::string::npos, c.damaged.empty()) << told;
    // A file begun as the journal was read, before its damage was met, is given up.
    const auto files = fs::directory_iterator(Recovered("ALL").parent_path());
    EXPECT_EQ(std::distance(fs::begin(files), fs::end(files)), 2) << "the file and its events";
  }

  // A line that held no sample, after each sample where stretches may meet: no second is lost, and
  // each line is named at the sample before it, even where it ends a stretch.
  std::string inserted = journal;
  for (auto n = at_edges.rbegin(); n != at_edges.rend(); ++n) {
    inserted.insert(line_of(*n + 1), "E,damaged\r\n");
  }
  RecoverAtANewStart(inserted);
  EXPECT_EQ(ReadBytes(Recovered("ALL")), SavedCsv(logged, "ALL"));
  const std::string events = ReadBytes(EventFilePath(Recovered("ALL")));
  int before = 0;
  for (int n : at_edges) {
    // The header, then a line per sample, then the lines inserted before this one.
    const int line = 1 + (n + 1) + ++before;
    const std::string row = std::to_string(n) + "," + FormatHMS(n) + ",";
    const std::string note =
        ",Logging.journal: line " + std::to_string(line) + " could not be read\r\n";
    const std::size_t at = events.find(note);
    ASSERT_NE(at, std::string::npos) << note;
    EXPECT_EQ(events.compare(events.rfind("\r\n", at) + 2, row.size(), row), 0) << note;
  }
}

// A recovered file holds each value as a save writes it, whatever text the journal has for it. The
// recovery takes a text that is the file's own as it stands and writes any other anew: one taken
// as it stands that is not the file's own would differ from the save.
TEST_F(JournalTest, ARecoveredFileWritesEachValueAsASaveWould) {
  std::vector<std::string> texts = {
      // The file's own texts.
      "0", "5", "-5", "12.5", "-0.25", "0.0001", "-0.0001", "100", "999999999999999",
      "0.12345678901234", "123456.789", "87.96",
      // Other texts of values: zeros leading or trailing, no digit before the point, a negative
      // zero, a magnitude the file writes with an exponent, more digits than the file writes, an
      // exponent, a sign, blanks.
      "1.50", "007", "0.50", ".5", "-.5", "5.", "12.0", "00", "-0", "-0.0", "0.00001", "-0.000012",
      "1234567890123456", "0.1234567890123456", "1e3", "1.5E+20", "+4", " 2.5", "2.5 "};
  // And many more made at random from the same pieces.
  std::mt19937 random(39);
  auto digits = [&](int most) {
    std::string text(std::uniform_int_distribution<int>(0, most)(random), '0');
    for (char& c : text) c = static_cast<char>('0' + random() % (random() % 3 == 0 ? 1 : 10));
    return text;
  };
  while (texts.size() < 16 * 400) {
    std::string text = random() % 4 == 0 ? "-" : "";
    text += digits(9);
    if (random() % 3 != 0) text += "." + digits(9);
    if (text.find_first_of("0123456789") != std::string::npos) texts.push_back(text);
  }
  std::string body;
  LoggingBuffer want;
  want.StartStamp = kStamp;
  want.SvSamples.clear();
  want.PvSamples.clear();
  for (std::size_t n = 0; n < texts.size() / 16; ++n) {
    body += "S," + std::to_string(n);
    LogSample sv{}, pv{};
    for (std::size_t k = 0; k < 16; ++k) {
      const std::string& text = texts[16 * n + k];
      body += "," + text;
      (k % 2 == 0 ? sv : pv)[k / 2] = StrictToNumber(text);
    }
    body += "\r\n";
    want.SvSamples.push_back(sv);
    want.PvSamples.push_back(pv);
  }
  for (const std::string name : {"ALL", "CH3"}) {
    SCOPED_TRACE(name);
    const std::string told =
        RecoverAtANewStart("KVX-JOURNAL," + name + "," + std::string(kStamp) + "\r\n" + body);
    EXPECT_EQ(told, RecoveredText(Recovered(name), want.PvSamples.size()));
    const std::string recovered = ReadBytes(Recovered(name));
    const std::string saved = SavedCsv(want, name);
    EXPECT_EQ(recovered, saved);
    // The first row that differs, to tell which text went wrong.
    const std::size_t at =
        std::mismatch(recovered.begin(), recovered.end(), saved.begin(), saved.end()).first -
        recovered.begin();
    EXPECT_EQ(recovered.substr(recovered.rfind('\n', at) + 1, 200),
              saved.substr(saved.rfind('\n', at) + 1, 200));
  }
}

// A recovered file used to replace a file of its name, and a journal that did not read replaced an
// earlier one kept as .bad. Each takes a name of its own instead.
TEST_F(DamagedJournalTest, ARecoveredFileNeverReplacesAnother) {
  WriteBytes(Recovered("ALL"), "an earlier recovery");
  fs::path log = EventFilePath(Recovered("ALL"));
  log.replace_filename(std::string("[ALL]") + kStamp + " recovered 2.LOG");
  WriteBytes(log, "an event file alone");
  WriteBytes(JournalPath(station), journal);
  const fs::path third =
      folder.path / "DATA" / "2026" / (std::string("[ALL]") + kStamp + " recovered 3.CSV");
  TellOfRecovery(station, RecoverLeftJournals(station));
  EXPECT_EQ(platform.messages, std::vector<std::string>{RecoveredText(third, 20)});
  EXPECT_EQ(ReadBytes(third), SavedCsv(logged, "ALL"));
  EXPECT_EQ(ReadBytes(Recovered("ALL")), "an earlier recovery");
  EXPECT_EQ(ReadBytes(log), "an event file alone");

  fs::path bad = JournalPath(station);
  bad += ".bad";
  WriteBytes(bad, "kept from before");
  WriteBytes(JournalPath(station), "not a journal");
  RecoverLeftJournals(station);
  EXPECT_EQ(ReadBytes(bad), "kept from before");
  EXPECT_EQ(ReadBytes(folder.path / "Logging.journal 2.bad"), "not a journal");
}

// A journal with no sample that reads used to go to .bad with no word to the operator. It still
// goes there, and the box says where; an empty one, which a kill before the first write leaves,
// holds nothing and goes.
TEST_F(JournalTest, AJournalWithNoSampleThatReadsIsSetAsideAndSaidSo) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a path for a name", "KVX-JOURNAL,../../x,2026-12-15 09_30_00\r\nS,0,1\r\n"},
      {"a path for a stamp", "KVX-JOURNAL,CH1,../../../etc/passwd\r\n"},
      {"no header", "S,0,0,0\r\n"},
      {"not a journal", "not a journal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(JournalPath(station), c.text);
    fs::path aside = JournalPath(station);
    aside += ".bad";
    const std::string told = RecoverLeftJournals(station);
    EXPECT_EQ(told, "Logging data of an earlier run was found in " + JournalPath(station).string() +
                        ", but no sample in it could be read. It is kept as " + aside.string() +
                        ".");
    TellOfRecovery(station, told);
    EXPECT_FALSE(fs::exists(JournalPath(station)));
    EXPECT_EQ(ReadBytes(aside), c.text);
    EXPECT_TRUE(fs::is_empty(folder.path / "DATA" / "2026"));
    fs::remove(aside);
  }
  WriteBytes(JournalPath(station), "");
  EXPECT_EQ(RecoverLeftJournals(station), "");
  EXPECT_FALSE(fs::exists(JournalPath(station)));
}

TEST_F(JournalTest, ALinkPlantedAsTheJournalIsNeverWrittenThrough) {
#ifdef _WIN32
  GTEST_SKIP() << "planting links takes a privilege on Windows";
#endif
  const fs::path target = folder.path / "elsewhere.txt";
  WriteBytes(target, "keep me");
  OpenLoggingRun(station, "CH1");
  // This sample makes the journal the run's own. The link takes its place afterwards, so the check
  // has to work on later writes too and not just on the first.
  Sample(1, 1);
  fs::remove(JournalPath(station));
  fs::create_symlink(target, JournalPath(station));
  Sample(2, 2);
  EXPECT_EQ(ReadBytes(target), "keep me");
  // The refusal shows in the station's label and nothing is thrown, so logging itself goes on.
  EXPECT_NE(station.Label1.find("Logging.journal ERR:"), std::string::npos);
}

// The year's folder cannot be written: the program folder takes the recovered file.
TEST_F(JournalTest, AnUnwritableYearFolderSendsTheRecoveredFileToTheProgramFolder) {
  fs::remove_all(folder.path / "DATA");
  // A plain file named DATA makes it impossible to create the year's folder below it.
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
    EXPECT_EQ(RecoverLeftJournals(restarted), RecoveredText(recovered, 10));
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
  // Placed after the run is opened and before its first sample, so the run meets it at its first
  // journal write.
  WriteBytes(JournalPath(station), earlier);
  Sample(1, 1);
  EXPECT_EQ(ReadBytes(JournalPath(station)), earlier);
  // The Sample call moves the clock by one second before the journal is tried, hence 09:30:01.
  EXPECT_EQ(JournalStatusText(station),
            "Not crash-safe since 09:30:01: an earlier run's journal is not recovered yet");
  // The run had no journal of its own, yet it is kept, because the recovered file is made from the
  // samples in memory.
  EXPECT_EQ(KeepUnsavedRun(station).file, Recovered("CH1"));
  EXPECT_EQ(ReadBytes(JournalPath(station)), earlier) << "not the run's own to remove";
}

}  // namespace
