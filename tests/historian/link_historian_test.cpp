// SPDX-License-Identifier: MIT
// kvx-historian against a real mosquitto and a real PostgreSQL: every message stored once, across
// the restarts and the kill it must survive, and hostile input refused without stopping the intake.
#include <gtest/gtest.h>

#include <QThread>
#include <cstdio>
#include <filesystem>

#include "historian/local_clock.h"
#include "historian/message_time.h"
#include "historian/spool_records.h"
#include "review/run_events.h"
#include "review/run_file.h"
#include "storage/logging_journal.h"

#include "support/qt_broker_process.h"
#include "support/qt_historian_process.h"
#include "support/qt_wait_for.h"
#include "support/temp_folder.h"

namespace {

// n readings of one station and channel, one a second from 2026-12-15 15:00:00 UTC on, given
// with the station's offset +01:00.
std::vector<Message> Seconds(const std::string& station, int first, int count) {
  // Each reading carries its index as pv, so a test can tell from the sum which seconds arrived,
  // not just how many.
  std::vector<Message> out;
  for (int i = first; i < first + count; ++i) {
    char time[64];
    // The hour is fixed at 16, so the last index has to stay below 3600. Index 125 gives
    // 16:02:05+01:00, and index 2599, the highest used here, gives 16:43:19+01:00.
    std::snprintf(time, sizeof time, "2026-12-15T16:%02d:%02d+01:00", i / 60, i % 60);
    out.push_back(Reading(station, 1, time, i));
  }
  return out;
}

// Each second once and with its own value: sum of pv over 0..n-1 and the count.
std::string SumOf(const std::string& station) {
  // sum() over no rows is NULL; -1 stands in for it, a value Triangle() does not give for any
  // count. The name is pasted into the SQL unescaped, so pass plain names without an apostrophe.
  return "SELECT coalesce(sum(pv), -1)::bigint FROM readings WHERE station = '" + station + "'";
}

// The sum of 0..n-1: Triangle(500) is 124750. Together with the row count it catches a lost second
// made up for by another stored twice, which the count alone would miss. The cast comes before the
// product, so that a large n does not overflow int.
long long Triangle(int n) {
  return static_cast<long long>(n) * (n - 1) / 2;
}

#ifdef KVX_CTL_EXE
// kvx-ctl export of `station` from `from` to `to` into `out`: its exit status, and what it told in
// `told`.
int Export(const PostgresProcess& db, const std::string& station, const char* from, const char* to,
           const std::string& out, std::string* told = nullptr) {
  QProcess ctl;
  // Error output is merged into standard output, so `told` also holds the reasons for a refusal.
  ctl.setProcessChannelMode(QProcess::MergedChannels);
  // The arguments go to the process as a list, with no shell between, so brackets and spaces in a
  // file name need no quoting.
  ctl.start(KVX_CTL_EXE, {"export", "--database", QString::fromStdString(db.Conninfo()),
                          "--station", QString::fromStdString(station), "--from", from, "--to", to,
                          "--out", QString::fromStdString(out)});
  // -1 stands for a tool that did not start or took over 20 seconds. The tests expect 0, 1 or 2,
  // so it cannot pass for a result.
  if (!ctl.waitForFinished(20000)) return -1;
  if (told != nullptr) *told = ctl.readAll().toStdString();
  return ctl.exitCode();
}
#endif

}  // namespace

TEST_F(HistorianTest, StoresEachKindOnceThoughDeliveredTwice) {
  const Message reading = Reading("bay4", 3, "2026-12-15T16:30:01+01:00", 42.5);
  const Message event{"kvx/bay4/events",
                      R"({"time":"2026-12-15T16:30:01+01:00","sample":7,"text":"logging start"})"};
  const Message status{"kvx/bay4/status",
                       R"({"state":"online","model":"KVX-1000","port":"COM3","version":"3.1.1"})"};
  const Message alarms{"kvx/bay4/alarms",
                       R"({"alarms":[{"channel":3,"rule":"NO FLOW",)"
                       R"("since":"2026-12-15T16:30:01+01:00","acknowledged":false}]})"};
  // The reading and the event go out twice, as a broker may redeliver them. The alarm list goes
  // last, because its row is the sign the next step waits for; the counts after it rely on
  // messages being stored in the order they were published.
  ASSERT_TRUE(PublishAll(broker, {reading, reading, event, event, status, alarms}));

  ASSERT_TRUE(WaitForNumber("SELECT count(*) FROM alarms", 1, 10000)) << historian.Log();
  EXPECT_EQ(Number("SELECT count(*) FROM readings"), 1);
  EXPECT_EQ(Number("SELECT count(*) FROM events"), 1);
  // Compared as epoch seconds, so the server's time zone plays no part: 16:30:01+01:00 has to be
  // stored as 15:30:01 UTC.
  EXPECT_EQ(Number("SELECT extract(epoch FROM time)::bigint FROM readings"),
            Number("SELECT extract(epoch FROM timestamptz '2026-12-15 15:30:01+00')::bigint"));
  // Scaled by ten before the cast to a whole number, so the half in 42.5 is still seen, as 425.
  EXPECT_EQ(Number("SELECT (pv * 10)::bigint FROM readings WHERE channel = 3"), 425);
  EXPECT_EQ(Number("SELECT count(*) FROM stations WHERE online AND model = 'KVX-1000' AND "
                   "port = 'COM3'"),
            1);
  EXPECT_EQ(Number("SELECT count(*) FROM alarms WHERE active AND NOT acknowledged AND "
                   "rule = 'NO FLOW'"),
            1);
  // The last will ends nothing but the station's online state; the alarm list ends the alarm.
  ASSERT_TRUE(PublishAll(broker, {{"kvx/bay4/status", R"({"state":"offline"})"},
                                  {"kvx/bay4/alarms", R"({"alarms":[]})"}}));
  ASSERT_TRUE(WaitForNumber("SELECT count(*) FROM alarms WHERE NOT active", 1, 10000));
  // The offline message names no model, so finding KVX-1000 here shows that its absence did not
  // blank what the online message had stored.
  EXPECT_EQ(Number("SELECT count(*) FROM stations WHERE NOT online AND model = 'KVX-1000'"), 1);
  EXPECT_EQ(Number("SELECT version FROM history_schema"), 1);
}

TEST_F(HistorianTest, AReadingPastTheDaysKeptLeavesThatDaysRollupsAsTheyAre) {
  // The fixture already runs a historian with its default options; it has to go before one with
  // other options takes its place.
  historian.Stop();
  ASSERT_TRUE(StartHistorian({"--keep-days", "1"})) << historian.Log();
  // A station's clock, or a replay, three days late: that day is kept as its rollups alone.
  const int64_t now = UtcNowMs() / 1000;
  // Keeps the 19 characters of date and time, puts a T at index 10 and adds the zone: "2026-12-15
  // 15:30:01" becomes "2026-12-15T15:30:01Z".
  const auto iso = [](int64_t utc) {
    std::string text = UtcText(utc).substr(0, 19) + "Z";
    text[10] = 'T';
    return text;
  };
  // The times are taken from the present clock because the days kept are counted back from now.
  // The pv tells the two readings apart later: 1000 is the late one, 1 the current one.
  ASSERT_TRUE(PublishAll(
      broker, {Reading("late", 1, iso(now - 3 * 86400), 1000), Reading("late", 1, iso(now), 1)}));
  ASSERT_TRUE(historian.LogHas("past the 1 days kept raw", 10000)) << historian.Log();
  // Two readings were published and one row is expected; the check on pv = 1000 then shows which
  // of them was left out.
  ASSERT_TRUE(WaitForNumber(CountOf("late"), 1, 10000)) << historian.Log();
  EXPECT_EQ(Number("SELECT count(*) FROM readings WHERE pv = 1000"), 0);
  // The two-day limit lies between the readings, one three days old and one new, so a match could
  // come from the late one alone. A minute listed here would have that day's rollup worked out
  // again from raw rows that are no longer kept.
  EXPECT_EQ(Number("SELECT count(*) FROM rollup_pending WHERE minute < now() - interval '2 days'"),
            0);
}

TEST_F(HistorianTest, ATimeWithoutOffsetIsReadAsLocalTimeAndCounted) {
  // The reading has to be stored although its time has no offset; the log line names the station,
  // so that its sender can be found.
  ASSERT_TRUE(PublishAll(broker, {Reading("old", 1, "2026-12-15T16:30:01", 1)}));
  ASSERT_TRUE(WaitForNumber(CountOf("old"), 1, 10000)) << historian.Log();
  EXPECT_TRUE(historian.LogHas("station old sends times without a UTC offset")) << historian.Log();
}

TEST_F(HistorianTest, HostilePayloadsAreRefusedAndLoggedWithTheirTopic) {
  // 2 << 20 is 2097152, the very number the log line below has to give.
  const std::string huge(2 << 20, 'x');
  // Pairs each message with a piece of the log line its refusal has to leave. Each case breaks one
  // rule, so a new case also needs the counts at the end of this test changed.
  const struct {
    Message message;
    std::string logged;
  } kCases[] = {
      {{"kvx/bay4/ch1/state", "{\"time\":"}, "refused a message on kvx/bay4/ch1/state: no JSON"},
      {{"kvx/bay4/ch1/state", "[1,2,3]"}, "the JSON is no object"},
      {{"kvx/bay4/ch1/state", R"({"time":"yesterday","channel":1})"}, "no ISO 8601"},
      {{"kvx/bay4/ch2/state", StateJson("2026-12-15T16:30:01+01:00", 1, 1, 1)},
       "\"channel\" is not the topic's"},
      {{"kvx/bay4/ch9/state", "{}"}, "refused a message on kvx/bay4/ch9/state: an unknown topic"},
      {{"kvx/bay4/weather", "{}"}, "an unknown topic"},
      {{"kvx/bay4", "{}"}, "refused a message on kvx/bay4: an unknown topic"},
      {{"kvx/bay4/events", huge}, "a payload of 2097152 bytes"},
      {{"kvx/bay4/events",
        std::string(R"({"time":"2026-12-15T16:30:01Z","sample":1,"text":")") + "\xff\xfe" + "\"}"},
       "no UTF-8"},
      {{"kvx/bay4/events", R"({"time":"2026-12-15T16:30:01Z","sample":1,"text":"a\u0000b"})"},
       "a NUL in a string"},
      {{"kvx/bay4/events", std::string(100, '[') + std::string(100, ']')}, "nested too deep"},
  };
  // The hostile messages go first and the two good ones last, so the good ones can be stored only
  // if the intake outlived everything before them.
  std::vector<Message> all;
  for (const auto& c : kCases) all.push_back(c.message);
  // Stations named by any bytes a topic may hold are stored as they are, and the intake goes on.
  const std::string odd = "<img src=x onerror=alert(1)>'; DROP TABLE readings;--\"é";
  // The name holds no slash, which would add a level to the topic, and no + or #, which MQTT
  // forbids in a topic published to.
  all.push_back(Reading(odd, 1, "2026-12-15T16:30:01+01:00", 7));
  all.push_back(Reading("after", 1, "2026-12-15T16:30:02+01:00", 8));
  ASSERT_TRUE(PublishAll(broker, all));

  ASSERT_TRUE(WaitForNumber(CountOf("after"), 1, 10000)) << historian.Log();
  EXPECT_EQ(Number("SELECT count(*) FROM readings"), 2);
  // Inside an SQL literal an apostrophe is written twice, so this matches the name with its single
  // one. That the table can still be queried shows the name was stored as data and not run.
  EXPECT_EQ(Number("SELECT count(*) FROM readings WHERE station = " +
                   std::string("'<img src=x onerror=alert(1)>''; DROP TABLE readings;--\"é'")),
            1);
  for (const auto& c : kCases) EXPECT_TRUE(historian.LogHas(c.logged)) << c.logged;
  // And counted: the gigantic one before it was kept, the others as they were read.
  historian.Stop();
  // The totals are looked for only after the stop. Of the eleven cases the two-megabyte payload is
  // the one refused before it was kept, which leaves ten refused on reading.
  EXPECT_TRUE(historian.LogHas("messages (1 refused unkept); stored 2 readings"))
      << historian.Log();
  EXPECT_TRUE(historian.LogHas("; refused 10;")) << historian.Log();
}

TEST_F(HistorianTest, ABrokerRestartLosesNothing) {
  constexpr int kBefore = 300, kAfter = 200;
  ASSERT_TRUE(PublishAll(broker, Seconds("s", 0, kBefore)));
  // Stopped while the historian's queue still holds messages: the broker saves its sessions.
  ASSERT_TRUE(broker.Restart()) << broker.failure;
  // Publishing is tried again until the restarted broker takes it. An attempt that broke off
  // halfway may already have delivered some readings; sending them again does no harm, since a
  // reading is stored once however often it comes.
  ASSERT_TRUE(WaitFor([&] { return PublishAll(broker, Seconds("s", kBefore, kAfter)); }, 10000));
  ASSERT_TRUE(WaitForNumber(CountOf("s"), kBefore + kAfter, 30000)) << historian.Log();
  // 300 and 200 readings make 500 rows, whose values have to add up to 124750.
  EXPECT_EQ(Number(SumOf("s")), Triangle(kBefore + kAfter));
}

TEST_F(HistorianTest, AKilledHistorianLosesNothing) {
  // Three groups, each in another place when the historian is killed: in the database, in the
  // spool, and, for those published after the kill, at the broker.
  constexpr int kStored = 100, kSpooled = 150, kQueued = 150;
  ASSERT_TRUE(PublishAll(broker, Seconds("k", 0, kStored)));
  ASSERT_TRUE(WaitForNumber(CountOf("k"), kStored, 10000)) << historian.Log();
  // With the database away these are spooled, acknowledged to the broker and not yet written.
  db.Stop();
  ASSERT_TRUE(PublishAll(broker, Seconds("k", kStored, kSpooled)));
  // Killed once the spool holds every record of them.
  std::size_t spooled = 0;
  // Works out the exact size the spool has to reach. The 100 readings already stored are counted
  // too, as their records still take up room in it. The received time is given as 0, which assumes
  // that a record's length does not depend on that time.
  for (const auto& [topic, payload] : Seconds("k", 0, kStored + kSpooled)) {
    spooled += SpoolRecord(0, topic, payload).size();
  }
  // Killing sooner would leave some of the second group outside the spool, and the test would no
  // longer show that spooled records outlive the kill.
  ASSERT_TRUE(WaitFor([&] { return SpoolBytes() == spooled; }, 10000)) << SpoolBytes();
  historian.Kill();
  // And these wait at the broker for the session.
  ASSERT_TRUE(PublishAll(broker, Seconds("k", kStored + kSpooled, kQueued)));
  ASSERT_TRUE(db.Launch()) << db.failure;
  // The same spool and session are taken up again: the spool gives back the second group and the
  // broker the third.
  ASSERT_TRUE(StartHistorian()) << historian.Log();
  const int all = kStored + kSpooled + kQueued;
  ASSERT_TRUE(WaitForNumber(CountOf("k"), all, 30000)) << Number(CountOf("k")) << historian.Log();
  // All 400 values have to add up to 79800. A record replayed from the spool and also redelivered
  // by the broker must not count twice.
  EXPECT_EQ(Number(SumOf("k")), Triangle(all));
}

TEST_F(HistorianTest, ADatabaseAwayLosesNothing) {
  // The first round is stored before the database goes; the other five are published while it is
  // away, with five seconds after each.
  constexpr int kEach = 50, kRounds = 6;
  ASSERT_TRUE(PublishAll(broker, Seconds("d", 0, kEach)));
  ASSERT_TRUE(WaitForNumber(CountOf("d"), kEach, 10000)) << historian.Log();
  db.Stop();
  // Away for half a minute, the stations publishing all the while.
  for (int round = 1; round < kRounds; ++round) {
    ASSERT_TRUE(PublishAll(broker, Seconds("d", round * kEach, kEach)));
    QThread::msleep(5000);
  }
  ASSERT_TRUE(db.Launch()) << db.failure;
  // The total of 300 includes the 50 rows from before the stop, so the database has to come back
  // with its old data as well as take in the 250 that waited.
  ASSERT_TRUE(WaitForNumber(CountOf("d"), kEach * kRounds, 30000)) << historian.Log();
  EXPECT_EQ(Number(SumOf("d")), Triangle(kEach * kRounds));
  EXPECT_TRUE(historian.LogHas("database unreachable"));
}

TEST_F(HistorianTest, TwoHistoriansOfOneClientIdStoreAllOnceWithoutAFight) {
  // The second historian needs a spool of its own, because a spool folder already in use is
  // refused to another. The client id is what the two have in common.
  QTemporaryDir other_spool;
  HistorianProcess other;
  ASSERT_TRUE(other.Start(broker, db, other_spool.path().toStdString() + "/spool"));
  // Each takes the session from the other; both say why, and neither takes it back at once.
  const std::string hint = "give each historian its own --client-id";
  // Waiting for the hint in both logs makes sure the session has changed hands before the readings
  // are published.
  ASSERT_TRUE(historian.LogHas(hint, 15000)) << historian.Log();
  ASSERT_TRUE(other.LogHas(hint, 15000)) << other.Log();
  constexpr int kCount = 500;
  ASSERT_TRUE(PublishAll(broker, Seconds("two", 0, kCount)));
  // Either historian may receive a given reading, and both write to one database, so the rows are
  // counted there and not for each process.
  ASSERT_TRUE(WaitForNumber(CountOf("two"), kCount, 30000)) << historian.Log();
  EXPECT_EQ(Number(SumOf("two")), Triangle(kCount));
  // Without the pause they took it from each other thousands of times a second.
  EXPECT_LT(broker.Subscriptions("kvx/#"), 40u);
}

TEST_F(HistorianTest, AFullDiskUnderTheSpoolLosesNothing) {
  // Room for about 1,500 messages while the database is away: the rest find the disk full.
  SmallDisk disk(256 << 10);
  if (!disk.mounted) GTEST_SKIP() << "mounting a small disk needs root";
  historian.Stop();
  ASSERT_TRUE(StartHistorian({"--spool", disk.folder.path.string() + "/spool"})) << historian.Log();
  constexpr int kBefore = 50, kAway = 2500, kAfter = 50;
  ASSERT_TRUE(PublishAll(broker, Seconds("f", 0, kBefore)));
  ASSERT_TRUE(WaitForNumber(CountOf("f"), kBefore, 10000)) << historian.Log();
  db.Stop();
  ASSERT_TRUE(PublishAll(broker, Seconds("f", kBefore, kAway)));
  // The database may come back only after the disk has run full; otherwise the spool could drain
  // in time and the full disk would go untested.
  ASSERT_TRUE(historian.LogHas("No space left on device", 10000)) << historian.Log();
  ASSERT_TRUE(db.Launch()) << db.failure;
  ASSERT_TRUE(PublishAll(broker, Seconds("f", kBefore + kAway, kAfter)));
  const int all = kBefore + kAway + kAfter;
  // Expects 50, 2500 and 50 readings, 2600 in all. Those that found no room have to arrive too,
  // without being published again by the test.
  ASSERT_TRUE(WaitForNumber(CountOf("f"), all, 30000)) << Number(CountOf("f")) << historian.Log();
  EXPECT_EQ(Number(SumOf("f")), Triangle(all));
  EXPECT_TRUE(historian.LogHas("the spool takes messages again")) << historian.Log();
}

TEST_F(HistorianTest, AStopWhileTheSpoolIsFullTellsWhatIsLost) {
  SmallDisk disk(64 << 10);
  if (!disk.mounted) GTEST_SKIP() << "mounting a small disk needs root";
  historian.Stop();
  const std::string folder = disk.folder.path.string() + "/spool";
  ASSERT_TRUE(StartHistorian({"--spool", folder})) << historian.Log();
  // Filled after the start, so that the historian can still open its spool, and before the
  // publishing, so that the messages find no room.
  disk.Fill();
  constexpr int kCount = 20;
  ASSERT_TRUE(PublishAll(broker, Seconds("lost", 0, kCount)));
  ASSERT_TRUE(historian.LogHas("No space left on device", 10000)) << historian.Log();
  historian.Stop();
  const std::string log = historian.Log();
  const std::string told = " messages the broker handed over are lost";
  const std::size_t at = log.find(told);
  ASSERT_NE(at, std::string::npos) << log;
  // `at` is the space after the number, so the search goes back from its last digit to the space
  // in front. In "... 5 messages the broker handed over are lost" that finds the 5, and stoi stops
  // at the space after it.
  const int lost = std::stoi(log.substr(log.rfind(' ', at - 1) + 1));
  // The rest waited at the broker.
  std::filesystem::remove(disk.folder.path / "filler");
  // A new historian on the same spool folder, now with room on the disk, takes over the broker's
  // session and what still waits in it.
  HistorianProcess again;
  ASSERT_TRUE(again.Start(broker, db, folder)) << again.Log();
  // The rows have to match the loss the log admitted: if it told of 5 lost out of 20, exactly 15
  // must turn up.
  ASSERT_TRUE(WaitForNumber(CountOf("lost"), kCount - lost, 20000)) << lost << again.Log();
}

TEST_F(HistorianTest, ExportGivesBackEveryLoggedSecondWithItsValues) {
#ifdef KVX_CTL_EXE
  // The first event describes the run and the second is a command at second 5; the export has to
  // bring back both beside the values.
  std::vector<Message> messages = {
      {"kvx/e/events", R"({"time":"2026-12-15T16:00:00+01:00","sample":0,)"
                       R"("text":"run model=KVX-1000 version=3.1.1 port=COM3"})"},
      {"kvx/e/events", R"({"time":"2026-12-15T16:00:05+01:00","sample":5,"text":"SV_SET CH2 7"})"}};
  constexpr int kSeconds = 90;
  for (int i = 0; i < kSeconds; ++i) {
    if (i == 40) continue;  // a second the station did not report
    char time[64];
    std::snprintf(time, sizeof time, "2026-12-15T16:%02d:%02d+01:00", i / 60, i % 60);
    messages.push_back(Reading("e", 1, time, i));
    // Channel 2 has its pv shifted by 1000 and a set value of 7, so columns swapped in the export
    // cannot go unseen.
    messages.push_back({"kvx/e/ch2/state", StateJson(time, 2, 7, 1000 + i)});
  }
  ASSERT_TRUE(PublishAll(broker, messages));
  // Two channels with 89 reported seconds each make 178 rows.
  ASSERT_TRUE(WaitForNumber(CountOf("e"), 2 * (kSeconds - 1), 10000)) << historian.Log();

  QTemporaryDir out;
  const std::string csv = out.path().toStdString() + "/[ALL]2026-12-15 16_00_00.CSV";
  std::string told;
  // One end of the range is given in UTC and the other with an offset. Both have to be understood:
  // 15:00:00Z is the same moment as 16:00:00+01:00, the first second logged.
  ASSERT_EQ(Export(db, "e", "2026-12-15T15:00:00Z", "2026-12-15T16:59:59+01:00", csv, &told), 0)
      << told;

  const std::optional<RunData> run = ReadRunFile(csv);
  ASSERT_TRUE(run);
  // The range asked for is an hour, yet 90 samples are expected: the export ends with the last
  // reading, and second 40 has its row although nothing was reported.
  ASSERT_EQ(run->Samples(), static_cast<std::size_t>(kSeconds));
  const int ch1 = run->ColumnOf(0), ch2 = run->ColumnOf(1);
  for (int i = 0; i < kSeconds; ++i) {
    const int value = i == 40 ? 39 : i;  // the missing second repeats the last values
    EXPECT_EQ(run->pv[ch1][i], value) << i;
    EXPECT_EQ(run->pv[ch2][i], 1000 + value) << i;
    EXPECT_EQ(run->sv[ch2][i], 7) << i;
  }
  const RunEvents events = ReadRunEvents(csv, kSeconds - 1);
  EXPECT_EQ(events.meta.model, "KVX-1000");
  ASSERT_EQ(events.no_report.size(), 1u);
  // The repeated values at second 40 must stay recognisable as filled in, so the event file marks
  // the span from 40 to 40, both ends included.
  EXPECT_EQ(events.no_report[0], (SampleSpan{40, 40}));
  ASSERT_EQ(events.commands.size(), 1u);
  EXPECT_EQ(events.commands[0].sample, 5);

  // A range with nothing in it is told, and writes nothing.
  const std::string none = out.path().toStdString() + "/none.CSV";
  // Exit status 1 means that the range holds nothing; 2, further down, that the request itself was
  // refused.
  EXPECT_EQ(Export(db, "e", "2027-01-01T00:00:00Z", "2027-01-02T00:00:00Z", none), 1);
  EXPECT_FALSE(std::filesystem::exists(none));

  // Every second of a range is held in memory: decades used to end kvx-ctl for want of it. A month
  // and a day is the most, and more is refused before the database is asked.
  std::string told_span;
  // January's 31 days and one more make exactly 32, which is still allowed, so the status is that
  // of an empty range.
  EXPECT_EQ(Export(db, "e", "2027-01-01T00:00:00Z", "2027-02-02T00:00:00Z", none), 1)
      << "32 days, with nothing in them";
  // One second over the limit is enough for a refusal. The status tells the two apart: 2 here, 1
  // just above, though neither range holds data.
  EXPECT_EQ(Export(db, "e", "2027-01-01T00:00:00Z", "2027-02-02T00:00:01Z", none, &told_span), 2);
  EXPECT_NE(told_span.find("--from and --to are 32 days apart; export at most 32 days at a time"),
            std::string::npos)
      << told_span;
  EXPECT_EQ(Export(db, "e", "1970-01-01T00:00:00Z", "2999-01-01T00:00:00Z", none), 2);
  EXPECT_FALSE(std::filesystem::exists(none));
#else
  GTEST_SKIP() << "kvx-ctl is not built";
#endif
}

TEST_F(HistorianTest, ExportDescribesTheRunInForceAtItsStart) {
#ifdef KVX_CTL_EXE
  // A day on a KVX-1000 with CH5, then a run on a KVX-200 with CH1 alone.
  const auto event = [](const char* time, const char* text) {
    // The text goes into the JSON as it is, so it must not hold a quote or a backslash.
    return Message{"kvx/fam/events",
                   std::string(R"({"time":")") + time + R"(","sample":0,"text":")" + text + "\"}"};
  };
  ASSERT_TRUE(PublishAll(
      broker,
      {event("2026-12-14T10:00:00Z", "run model=KVX-1000 version=3.1.1 port=COM3"),
       event("2026-12-14T10:00:00Z", "channel CH5 unit=sccm full_scale=100 decimal_scale=1"),
       event("2026-12-15T10:00:00Z", "run model=KVX-200 version=2.0 port=COM4"),
       event("2026-12-15T10:00:00Z", "channel CH1 unit=slpm full_scale=10 decimal_scale=2"),
       Reading("fam", 1, "2026-12-15T10:00:01Z", 1),
       Reading("fam", 1, "2026-12-15T10:00:02Z", 2)}));
  ASSERT_TRUE(WaitForNumber(CountOf("fam"), 2, 10000)) << historian.Log();
  QTemporaryDir out;
  const std::string csv = out.path().toStdString() + "/fam.CSV";
  std::string told;
  // The range starts at 10:00:01, a second after the KVX-200 run was announced. The export
  // therefore has to look before its own start for the description, and take the latest one there,
  // not the one of the day before.
  ASSERT_EQ(Export(db, "fam", "2026-12-15T10:00:01Z", "2026-12-15T10:00:02Z", csv, &told), 0)
      << told;
  const RunEvents events = ReadRunEvents(csv, 1);
  EXPECT_EQ(events.meta.model, "KVX-200");
  EXPECT_EQ(events.meta.port, "COM4");
  // One channel: CH5 belongs to the earlier run and must not be carried over into this one.
  ASSERT_EQ(events.meta.channels.size(), 1u);
  EXPECT_EQ(events.meta.channels[0].unit, "slpm");
  // Searches the raw bytes of the event file, so a trace of the earlier run is found even where
  // the reader would pass over it.
  EXPECT_EQ(ReadBytes(EventFilePath(csv)).find("KVX-1000"), std::string::npos);
#else
  GTEST_SKIP() << "kvx-ctl is not built";
#endif
}

TEST_F(HistorianTest, ExportNeverReplacesAFileThatIsThere) {
#ifdef KVX_CTL_EXE
  // There has to be a reading inside the range, 15:30:01 UTC. Without it the export would end with
  // status 1 for want of data and not get as far as the files.
  ASSERT_TRUE(PublishAll(broker, {Reading("x", 1, "2026-12-15T16:30:01+01:00", 1)}));
  ASSERT_TRUE(WaitForNumber(CountOf("x"), 1, 10000)) << historian.Log();
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    const char* csv;     // what stands at the CSV's name: a file's bytes, "->" a link to "other"
    const char* events;  // and at its event file's, or nothing
  } kCases[] = {
      {"another run", "NUM, Time\n", "Event\n"},
      {"a run's event file alone", nullptr, "Event\n"},
      {"a link", "->", nullptr},
  };
  for (const auto& c : kCases) {
    QTemporaryDir dir;
    const fs::path csv = dir.path().toStdString() + "/[ALL]run.CSV";
    const fs::path events = EventFilePath(csv);
    const fs::path other = dir.path().toStdString() + "/other";
    // The link's target holds known bytes, so a write that followed the link would show in them.
    WriteBytes(other, "another's\n");
    if (c.csv && std::string(c.csv) == "->") fs::create_symlink(other, csv);
    if (c.csv && std::string(c.csv) != "->") WriteBytes(csv, c.csv);
    if (c.events) WriteBytes(events, c.events);
    std::string told;
    EXPECT_EQ(Export(db, "x", "2026-12-15T15:00:00Z", "2026-12-15T16:00:00Z", csv.string(), &told),
              2)
        << c.name << ": " << told;
    EXPECT_NE(told.find("is there already; give a new name"), std::string::npos) << told;
    EXPECT_EQ(ReadBytes(other), "another's\n") << c.name;
    // With just the event file there, the refusal must not leave a new CSV beside it: both names
    // are to be checked before either is written.
    if (!c.csv) {
      EXPECT_FALSE(fs::exists(csv)) << c.name;
    } else if (std::string(c.csv) == "->") {
      EXPECT_TRUE(fs::is_symlink(csv)) << c.name;
    } else {
      EXPECT_EQ(ReadBytes(csv), c.csv) << c.name;
    }
    if (c.events) {
      EXPECT_EQ(ReadBytes(events), c.events) << c.name;
    }
  }
#else
  GTEST_SKIP() << "kvx-ctl is not built";
#endif
}

namespace {

// The status line and body curl gets for `method` on `path`.
std::string Http(int port, const std::string& method, const std::string& path) {
  // With -i the answer begins with its status line, which the callers test with starts_with.
  QProcess curl;
  // HEAD by -I: with -X HEAD curl would wait for the body the length announces.
  QStringList args{"-s", "-i"};
  args << (method == "HEAD" ? QStringList{"-I"}
                            : QStringList{"-X", QString::fromStdString(method)});
  args << QString::fromStdString("http://127.0.0.1:" + std::to_string(port) + path);
  curl.start("curl", args);
  // A curl that is missing or does not finish yields an empty or partial text and no error, so a
  // caller that polls simply asks again.
  curl.waitForFinished(10000);
  return curl.readAllStandardOutput().toStdString();
}

}  // namespace

TEST_F(HistorianTest, TheDashboardShowsStationsAndRefusesAnyChange) {
  historian.Stop();
  const int port = FreePort();
  ASSERT_TRUE(StartHistorian({"--http", std::to_string(port)})) << historian.Log();
  // No request goes out before the historian has told that it listens.
  ASSERT_TRUE(historian.LogHas("dashboard on http://127.0.0.1:" + std::to_string(port)));
  const std::string odd = "<img src=x onerror=alert(1)>";
  ASSERT_TRUE(PublishAll(broker, {Reading(odd, 2, "2026-12-15T16:30:01+01:00", 12.5),
                                  {"kvx/" + odd + "/status",
                                   R"({"state":"online","model":"KVX-200","port":"COM4"})"}}));
  // The status is published after the reading, so once its port shows up the reading is expected
  // to be there as well.
  ASSERT_TRUE(WaitFor(
      [&] { return Http(port, "GET", "/api/stations").find("COM4") != std::string::npos; }, 10000))
      << Http(port, "GET", "/api/stations") << historian.Log();
  const std::string stations = Http(port, "GET", "/api/stations");
  // The API gives the name back unchanged, markup included. It is then up to the page not to treat
  // it as markup, which the checks on textContent and innerHTML below look for.
  EXPECT_NE(stations.find("\"station\":\"<img src=x onerror=alert(1)>\""), std::string::npos)
      << stations;
  EXPECT_NE(stations.find("\"pv\":12.5"), std::string::npos) << stations;
  EXPECT_NE(Http(port, "GET", "/").find("textContent"), std::string::npos);
  EXPECT_EQ(Http(port, "GET", "/").find("innerHTML"), std::string::npos);
  const std::string readings = Http(port, "GET",
                                    "/api/"
                                    "readings?station=%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E&"
                                    "channel=2&from=2026-12-15T15:00:00Z"
                                    "&to=2026-12-15T16:00:00Z");
  // 1797348601 is 2026-12-15 15:30:01 UTC in epoch seconds, the published 16:30:01+01:00.
  EXPECT_NE(readings.find("[1797348601,12.5,50]"), std::string::npos) << readings;
  // /api/readings is called without its parameters here and still has to answer 405, so the method
  // is judged before the query.
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
    for (const char* path : {"/", "/api/stations", "/api/readings"}) {
      EXPECT_TRUE(Http(port, method, path).starts_with("HTTP/1.1 405")) << method << " " << path;
    }
  }
  EXPECT_TRUE(Http(port, "HEAD", "/").starts_with("HTTP/1.1 200"));
  // Channel, from and to are left out: a known path with an incomplete query is a 400, an unknown
  // path the 404 below.
  EXPECT_TRUE(Http(port, "GET", "/api/readings?station=x").starts_with("HTTP/1.1 400"));
  // A NUL does not cut the name short to another station's.
  EXPECT_TRUE(Http(port, "GET",
                   "/api/readings?station=%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E%00x&channel=2&"
                   "from=2026-12-15T15:00:00Z&to=2026-12-15T16:00:00Z")
                  .starts_with("HTTP/1.1 400"));
  EXPECT_TRUE(Http(port, "GET", "/nothing").starts_with("HTTP/1.1 404"));
}
