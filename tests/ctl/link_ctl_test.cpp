// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <grp.h>
#include <unistd.h>

#include "storage/logging_journal.h"
#include "storage/qt_station_lock.h"
#include "support/qt_ctl_process.h"
#include "support/qt_sim_process.h"
#include "support/temp_folder.h"
#include "values/value_formats.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int CountOf(const std::string& text, const std::string& word) {
  int n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// kvx-ctl run as operators run it, against kvx-sim's demo plant linked as COM2 in its working
// folder. Channel 3: 500 sccm full scale, SV 200, divisor 1; channel 6: 5.000 slpm; channels 4 and
// 7 absent.
class CtlLinkTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
#ifndef KVX_CTL_EXE
    GTEST_SKIP() << "kvx-ctl is not built";
#endif
    ASSERT_TRUE(sim.Start(GetParam(), 2)) << sim.failure;
  }

  QStringList Port() const {
    return {"--port", "2", "--model", QString::number(GetParam())};
  }

  CtlRun Ctl(const QStringList& args, int timeout_ms = 15000) {
    return CtlIn(sim, args, timeout_ms);
  }

  // The same, in the folder of another simulator.
  CtlRun CtlIn(const SimProcess& at, const QStringList& args, int timeout_ms = 15000) {
    return RunCtl(at.FolderText(), args, timeout_ms);
  }

  std::string SimLog() const {
    return ReadAll(sim.Folder() / "sim.log");
  }

  SimProcess sim;
};

TEST_P(CtlLinkTest, ReadShowsThePolledTableInEachFormat) {
  CtlRun table = Ctl(Port() << "read");
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err, "");
  std::istringstream lines(table.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 9u) << table.out;
  EXPECT_EQ(rows[0].substr(0, 2), "CH");
  EXPECT_NE(rows[3].find("500."), std::string::npos) << rows[3];
  EXPECT_NE(rows[3].find("200."), std::string::npos) << rows[3];
  EXPECT_NE(rows[3].find("sccm"), std::string::npos) << rows[3];
  EXPECT_NE(rows[4].find("absent"), std::string::npos) << rows[4];
  EXPECT_NE(rows[6].find("5.000"), std::string::npos) << rows[6];

  CtlRun csv = Ctl(Port() << "read"
                          << "--csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find("CH,PRESENT,PV,SV,FS,UNIT,SUM,FLOW,SAFE,RELAY\n"), std::string::npos);
  EXPECT_NE(csv.out.find("\n4,absent,,,,,,,,\n"), std::string::npos) << csv.out;

  CtlRun json = Ctl(Port() << "read"
                           << "--json");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("{\"channel\": 4, \"present\": false}"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"fs\": \"500.\""), std::string::npos) << json.out;
}

TEST_P(CtlLinkTest, SendUsesThePolledScaleAndRefusesWhatDoesNotFit) {
  CtlRun sent = Ctl(Port() << "send"
                           << "SV_SET"
                           << "6"
                           << "2.5");
  ASSERT_EQ(sent.status, 0) << sent.err;
  std::string log = SimLog();
  ASSERT_EQ(CountOf(log, "CTRL_SV_SET"), 1) << log;
  // Channel 6 has divisor 1000: 2.5 travels as 2500 (09 C4).
  EXPECT_NE(log.find(GetParam() == 1 ? "02 05 A0 09 C4" : "02 36 53 34 02 09 C4"),
            std::string::npos)
      << log;
  CtlRun after = Ctl(Port() << "read"
                            << "--csv");
  EXPECT_NE(after.out.find("\n6,yes,"), std::string::npos);
  EXPECT_NE(after.out.find(",2.500,5.000,slpm,"), std::string::npos) << after.out;

  // 70 at divisor 1000 is 70000, beyond the two bytes: refused, nothing sent.
  CtlRun refused = Ctl(Port() << "send"
                              << "SV_SET"
                              << "6"
                              << "70");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(CountOf(refused.err, "\n"), 1) << refused.err;
  EXPECT_EQ(CountOf(SimLog(), "CTRL_SV_SET"), 1);

  // Channel 4 is absent: its scale is not known, so no set value of it can be right.
  CtlRun absent = Ctl(Port() << "send"
                             << "SV_SET"
                             << "4"
                             << "5");
  EXPECT_EQ(absent.status, 2);
  EXPECT_NE(absent.err.find("channel 4 is absent"), std::string::npos) << absent.err;
  EXPECT_EQ(CountOf(SimLog(), "CTRL_SV_SET"), 1);
}

TEST_P(CtlLinkTest, LogWritesOneDurableRowPerSecondAndStopsCleanlyOnCtrlC) {
  const fs::path out = sim.Folder() / "run.csv";
  CtlRun run = Ctl(Port() << "log"
                          << "--seconds"
                          << "3"
                          << "--out" << QString::fromStdString(out));
  ASSERT_EQ(run.status, 0) << run.err;
  std::string csv = ReadAll(out);
  EXPECT_TRUE(csv.starts_with("NUM, Time, CH1-SV, CH1-PV, CH2-SV,")) << csv;
  EXPECT_EQ(CountOf(csv, "\r\n"), 4) << csv;
  EXPECT_NE(csv.find("\r\n0,0:00:00,"), std::string::npos);
  EXPECT_NE(csv.find("\r\n2,0:00:02,"), std::string::npos);
  // Row 1: channel 3's SV 200 in field 6; absent channel 4 logs what the table holds, 0.
  const std::size_t row1 = csv.find("\r\n1,0:00:01,");
  ASSERT_NE(row1, std::string::npos);
  std::vector<std::string> fields;
  std::istringstream row(csv.substr(row1 + 2, csv.find("\r\n", row1 + 2) - row1 - 2));
  for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
  ASSERT_EQ(fields.size(), 18u);
  EXPECT_EQ(fields[6], "200");
  EXPECT_EQ(fields[8], "0");

#ifdef KVX_CTL_EXE
  const fs::path longer = sim.Folder() / "long.csv";
  QProcess ctl;
  ctl.setWorkingDirectory(sim.FolderText());
  ctl.start(KVX_CTL_EXE, Port() << "log"
                                << "--seconds"
                                << "600"
                                << "--out" << QString::fromStdString(longer));
  ASSERT_TRUE(ctl.waitForStarted(5000));
  const QDeadlineTimer deadline(10000);
  while (CountOf(ReadAll(longer), "\r\n") < 3 && !deadline.hasExpired()) QThread::msleep(50);
  const int rows_before = CountOf(ReadAll(longer), "\r\n") - 1;
  ASSERT_GE(rows_before, 2);
  ::kill(static_cast<pid_t>(ctl.processId()), SIGINT);
  ASSERT_TRUE(ctl.waitForFinished(5000));
  EXPECT_EQ(ctl.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(ctl.exitCode(), 0);
  std::string kept = ReadAll(longer);
  EXPECT_GE(CountOf(kept, "\r\n") - 1, rows_before);
  EXPECT_TRUE(kept.ends_with("\r\n"));
#endif
}

// The event file describes the run after its start: the controller and the port as given, then
// each present channel of the demo plant with its unit, full scale and decimal scale, all at
// sample 0; the absent channels 4 and 7 have no line.
TEST_P(CtlLinkTest, LogDescribesTheControllerAndEachPresentChannelInItsEventFile) {
  const std::string model = GetParam() == 1 ? "KVX-1000" : "KVX-200";
  const std::string device = (sim.Folder() / "COM2").string();
  const struct {
    QStringList port;
    std::string named;
  } cases[] = {
      {Port(), "COM2"},
      {{"--device", QString::fromStdString(device), "--model", QString::number(GetParam())},
       device},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const fs::path out = sim.Folder() / "described.csv";
    CtlRun run = Ctl(QStringList(c.port) << "log"
                                         << "--seconds"
                                         << "2"
                                         << "--out" << QString::fromStdString(out));
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream events(ReadAll(EventFilePath(out)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(events, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_TRUE(lines[1].ends_with(",logging start\r"));
    const char* channels[] = {
        "channel CH1 unit=sccm full_scale=100 decimal_scale=10",
        "channel CH2 unit=slpm full_scale=10 decimal_scale=100",
        "channel CH3 unit=sccm full_scale=500 decimal_scale=1",
        "channel CH5 unit=per full_scale=100 decimal_scale=10",
        "channel CH6 unit=slpm full_scale=5 decimal_scale=1000",
        "channel CH8 unit=sccm full_scale=2000 decimal_scale=1",
    };
    EXPECT_TRUE(lines[2].starts_with("0,0:00:00,")) << lines[2];
    EXPECT_TRUE(lines[2].ends_with(",run model=" + model + " version=" + StationVersion() +
                                   " port=" + c.named + "\r"))
        << lines[2];
    for (std::size_t k = 0; k < std::size(channels); ++k) {
      EXPECT_TRUE(lines[3 + k].starts_with("0,0:00:00,")) << lines[3 + k];
      EXPECT_TRUE(lines[3 + k].ends_with(std::string(",") + channels[k] + "\r")) << lines[3 + k];
    }
    EXPECT_EQ(CountOf(ReadAll(EventFilePath(out)), ",channel "), 6);
  }
}

TEST_P(CtlLinkTest, PortProblemsAndBadArgumentsFailWithOneLineAndSendNothing) {
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {QStringList{"--port", "9", "--model", "1", "read"}, "cannot open the port"},
      {Port() << "send"
              << "SAFE_MAYBE"
              << "1",
       "unknown command"},
      {Port() << "send"
              << "SAFE_ON"
              << "9",
       "channel must be 1 to 8"},
      {Port() << "send"
              << "FLOW_ON",
       "no channel"},
      {Port() << "send"
              << "SV_SET"
              << "3"
              << "1 5 0",
       "VALUE must be one number"},
      // A unit byte no controller knows used to go out, and kvx-ctl ended well.
      {Port() << "send"
              << "UNIT_SET"
              << "1"
              << "7",
       "not \"7\""},
      {Port() << "read"
              << "--csv"
              << "--json",
       "not both"},
      {Port() << "send"
              << "SV_SET"
              << "3"
              << "5"
              << "--scale"
              << "10",
       "--scale"},
  };
  for (const auto& c : cases) {
    CtlRun run = Ctl(c.args);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(CountOf(run.err, "\n"), 1) << run.err;
  }
  for (const char* heard : {"accepted", "ignored", "rejected"}) {
    EXPECT_EQ(CountOf(SimLog(), heard), 0) << SimLog();
  }

#ifdef KVX_CTL_EXE
  // A port another program holds is busy.
  QProcess holder;
  holder.setWorkingDirectory(sim.FolderText());
  holder.start(KVX_CTL_EXE, Port() << "log"
                                   << "--seconds"
                                   << "600"
                                   << "--out"
                                   << "held.csv");
  ASSERT_TRUE(holder.waitForStarted(5000));
  const QDeadlineTimer deadline(10000);
  while (!fs::exists(sim.Folder() / "held.csv") && !deadline.hasExpired()) QThread::msleep(50);
  CtlRun busy = Ctl(Port() << "read");
  EXPECT_EQ(busy.status, 2);
  EXPECT_NE(busy.err.find("Port already open; "), std::string::npos) << busy.err;
  EXPECT_NE(
      busy.err.find("is in use by process " + std::to_string(holder.processId()) + " (kvx-ctl)"),
      std::string::npos)
      << busy.err;
  holder.terminate();
  holder.waitForFinished(5000);
#endif
}

// A device the user may not open says which group opens it, run as a user of no group.
TEST_P(CtlLinkTest, ADeviceThisUserMayNotOpenNamesItsGroup) {
#ifdef KVX_CTL_EXE
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  if (::geteuid() != 0 || setpriv.isEmpty() || !::getgrnam("dialout")) {
    GTEST_SKIP() << "needs root, setpriv and the group dialout to act as another user";
  }
  const fs::path device = fs::canonical(sim.Folder() / "COM2");
  const struct {
    gid_t group;
    fs::perms perms;
    std::string says;
  } cases[] = {
      {0, fs::perms::owner_read | fs::perms::owner_write,
       "which no group may open: ask the administrator to give it to the group dialout."},
      {::getgrnam("dialout")->gr_gid,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::group_write,
       "which belongs to the group dialout: add the user to it (sudo usermod -aG dialout $USER)"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::chown(device.c_str(), 0, c.group), 0);
    fs::permissions(device, c.perms);
    QProcess ctl;
    ctl.setWorkingDirectory("/");
    ctl.start(setpriv, QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", KVX_CTL_EXE,
                                   "--device", QString::fromStdString(device.string()), "--model",
                                   QString::number(GetParam()), "read"});
    ASSERT_TRUE(ctl.waitForFinished(15000));
    const std::string err = ctl.readAllStandardError().toStdString();
    EXPECT_EQ(ctl.exitCode(), 2) << err;
    EXPECT_NE(err.find("Permission denied on " + device.string() + "; This user may not open " +
                       device.string() + " (port 1), " + c.says),
              std::string::npos)
        << err;
  }
  EXPECT_EQ(CountOf(SimLog(), "accepted"), 0) << SimLog();
#endif
}

// With --folder, kvx-ctl started anywhere reads that station's files: its port links, its
// Publish.Set and its Alarms.Set; a folder that is not there is refused before any port opens.
TEST_P(CtlLinkTest, FolderNamesTheStationWhoseFilesAreRead) {
  TempFolder elsewhere;
  const QString folder = sim.FolderText();
  const auto in_elsewhere = [&](const QStringList& args) {
#ifdef KVX_CTL_EXE
    QProcess ctl;
    ctl.setWorkingDirectory(QString::fromStdString(elsewhere.path.string()));
    ctl.start(KVX_CTL_EXE, args);
    EXPECT_TRUE(ctl.waitForFinished(15000)) << args.join(' ').toStdString();
    return CtlRun{ctl.exitCode(), ctl.readAllStandardOutput().toStdString(),
                  ctl.readAllStandardError().toStdString()};
#else
    (void)args;
    return CtlRun{};
#endif
  };
  const QStringList log = {"log", "--seconds", "1", "--out",
                           QString::fromStdString((elsewhere.path / "run.csv").string())};

  CtlRun read = in_elsewhere(QStringList{"--folder", folder} << Port() << "read");
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.out.find("CH"), std::string::npos) << read.out;

  const struct {
    const char* file;
    const char* text;
    std::string says;
  } cases[] = {
      {"Publish.Set", "BROKER=mqtt://127.0.0.1\n", "Publish.Set: unknown entry \"BROKER"},
      {"Alarms.Set", "CH1_NOFLOW=2\n",
       "cannot use " + (sim.Folder() / "Alarms.Set").string() + ": "},
  };
  for (const auto& c : cases) {
    WriteBytes(sim.Folder() / c.file, c.text);
    CtlRun refused = in_elsewhere(QStringList{"--folder", folder} << Port() << log);
    EXPECT_EQ(refused.status, 2) << c.file;
    EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
    EXPECT_EQ(CountOf(refused.err, "\n"), 1) << refused.err;
    fs::remove(sim.Folder() / c.file);
  }

  CtlRun missing = in_elsewhere(QStringList{"--folder", "bay9"} << Port() << "read");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "kvx-ctl: --folder: the folder bay9 does not exist; make it first (mkdir -p bay9) if a "
            "new station belongs there\n");
  EXPECT_EQ(CountOf(SimLog(), "SAFE"), 0) << SimLog();
}

// A controller that does not answer used to give a table of zeros and rows of zeros with status 0.
TEST_P(CtlLinkTest, SilenceIsToldAndNothingIsSentOnIt) {
  SimProcess silent;
  ASSERT_TRUE(silent.Start(GetParam(), 2, {"--drop-every", "1"})) << silent.failure;
  CtlRun read = CtlIn(silent, Port() << "read");
  EXPECT_EQ(read.status, 2);
  EXPECT_EQ(read.out, "");
  EXPECT_EQ(CountOf(read.err, "\n"), 1) << read.err;
  EXPECT_NE(read.err.find("no reply"), std::string::npos) << read.err;

  // Without the poll's reply the channel's scale is unknown: nothing is sent.
  CtlRun send = CtlIn(silent, Port() << "send"
                                     << "SV_SET"
                                     << "6"
                                     << "2.5");
  EXPECT_EQ(send.status, 2);
  EXPECT_EQ(CountOf(send.err, "\n"), 1) << send.err;
  EXPECT_EQ(silent.LogLinesWith("CTRL_SV_SET").size(), 0u);

  const fs::path out = silent.Folder() / "silent.csv";
  CtlRun log = CtlIn(silent, Port() << "log"
                                    << "--seconds"
                                    << "3"
                                    << "--out" << QString::fromStdString(out));
  EXPECT_EQ(log.status, 2);
  EXPECT_EQ(CountOf(log.err, "no reply"), 4) << log.err;
  for (const char* told : {"sample 0 (0:00:00)", "sample 1 (0:00:01)", "sample 2 (0:00:02)",
                           "3 of 3 samples had no reply"}) {
    EXPECT_NE(log.err.find(told), std::string::npos) << log.err;
  }
  EXPECT_EQ(CountOf(ReadAll(out), "\r\n"), 4);

  // Every second poll unanswered (one present channel, every second reply dropped): the log goes
  // on and says which samples repeat the last values.
  SimProcess patchy;
  ASSERT_TRUE(patchy.Start(GetParam(), 2, {"--channels", "3", "--drop-every", "2"}))
      << patchy.failure;
  CtlRun some = CtlIn(patchy, Port() << "log"
                                     << "--seconds"
                                     << "4"
                                     << "--out"
                                     << "patchy.csv");
  EXPECT_EQ(some.status, 0) << some.err;
  EXPECT_NE(some.err.find("of 4 samples had no reply"), std::string::npos) << some.err;
}

// --out naming a serial device or a folder is refused before the port is opened, so nothing is sent
// and nothing written.
TEST_P(CtlLinkTest, LogRefusesAnOutThatIsNoRegularFile) {
  for (const QString& out : {QString("COM2"), sim.FolderText(), QString("/dev/null")}) {
    CtlRun run = Ctl(Port() << "log"
                            << "--seconds"
                            << "2"
                            << "--out" << out);
    EXPECT_EQ(run.status, 2) << out.toStdString();
    EXPECT_EQ(CountOf(run.err, "\n"), 1) << run.err;
    EXPECT_NE(run.err.find("is not a regular file"), std::string::npos) << run.err;
  }
  EXPECT_EQ(CountOf(SimLog(), "accepted"), 0) << SimLog();
}

TEST_P(CtlLinkTest, FramePrintsTheWorkedFramesWithoutAPort) {
  CtlRun safe = Ctl({"frame", "--model", "0", "SAFE_ON", "1"});
  EXPECT_EQ(safe.status, 0);
  EXPECT_EQ(safe.out, "02 31 53 \n37 02 00 F1 AE 03 \n");
  CtlRun fv = Ctl({"frame", "--model", "1", "CTRL_FV_SET", "1", "100.0"});
  EXPECT_EQ(fv.out, "02 00 E0 \n00 00 03 E8 00 0A 01 03 \n");
  CtlRun flow = Ctl({"frame", "--model", "0", "SV_FLOW_SET", "1", "50.0", "--scale", "10",
                     "--unit-code", "1", "--flow", "ON"});
  EXPECT_EQ(flow.out, "02 31 53 \n34 06 01 F4 00 F1 00 F1 95 03 \n");
  CtlRun too_big = Ctl({"frame", "--model", "1", "SV_SET", "1", "65536"});
  EXPECT_EQ(too_big.status, 2);
  EXPECT_EQ(too_big.out, "");
  // A small negative value used to round to a set value of 0 and go out.
  for (const char* negative : {"-0.4", "-3"}) {
    CtlRun below = Ctl({"frame", "--model", "1", "SV_SET", "1", negative});
    EXPECT_EQ(below.status, 2) << negative;
    EXPECT_EQ(below.out, "") << negative;
  }
  EXPECT_EQ(Ctl({"frame", "--model", "1", "SV_SET", "1", "-0"}).out, "02 00 A0 \n00 00 A0 03 \n");
  EXPECT_EQ(CountOf(SimLog(), "accepted"), 0);
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, CtlLinkTest, ::testing::Values(0, 1));

// A log goes on through a pulled cable, one row a second. Its event file names exactly the seconds
// that got no report: those whose reply the simulator dropped and those while the cable was out,
// between the port's loss and return.
TEST(CtlLogAcrossAPull, TheEventFileNamesEachSecondWithoutAReportAndThePull) {
#ifndef KVX_CTL_EXE
  GTEST_SKIP() << "kvx-ctl is not built";
#else
  SimProcess sim;
  ASSERT_TRUE(sim.Start(1, 2, {"--drop-every", "3"})) << sim.failure;
  const fs::path out = sim.Folder() / "run.csv";
  constexpr int kSeconds = 16;
  QProcess ctl;
  ctl.setWorkingDirectory(sim.FolderText());
  ctl.start(KVX_CTL_EXE, {"--port", "2", "--model", "1", "log", "--seconds",
                          QString::number(kSeconds), "--out", QString::fromStdString(out)});
  ASSERT_TRUE(ctl.waitForStarted(5000));
  QThread::msleep(5500);
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR1);
  QThread::msleep(4000);
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR2);
  ASSERT_TRUE(ctl.waitForFinished(30000));
  const std::string err = ctl.readAllStandardError().toStdString();
  EXPECT_EQ(ctl.exitCode(), 0) << err;
  EXPECT_EQ(CountOf(err, "controller lost at "), 1) << err;
  EXPECT_EQ(CountOf(err, "controller back at "), 1) << err;
  EXPECT_EQ(CountOf(ReadAll(out), "\r\n"), kSeconds + 1) << "one row a second through the pull";

  // The event file: samples without a report, and the pull between samples lost and back.
  std::set<int> no_report;
  int lost = -1, back = -1;
  std::istringstream events(ReadAll(EventFilePath(out)));
  std::string line;
  std::getline(events, line);
  EXPECT_EQ(line, "NUM, Time, Local Time, Event\r");
  while (std::getline(events, line)) {
    const int sample = std::stoi(line.substr(0, line.find(',')));
    if (line.find("no report") != std::string::npos) no_report.insert(sample);
    if (line.find(",port lost") != std::string::npos) lost = sample;
    if (line.find(",port back") != std::string::npos) back = sample;
  }
  ASSERT_GE(lost, 0);
  ASSERT_GT(back, lost);
  std::set<int> want;
  for (int n = lost + 1; n <= back; ++n) want.insert(n);
  // The other samples asked the simulator in turn: those before the pull from sample 0, those after
  // it from the first sample after the return. Its log says which replies it dropped. A pull in
  // the middle of a poll is found after that poll's request went out, so the count before the pull
  // may be one above the samples up to the loss.
  std::vector<std::size_t> requests(2, 0);
  std::size_t side = 0;
  for (const std::string& entry : sim.LogLinesWith("")) {
    if (entry.find("vanished") != std::string::npos) side = 1;
    if (entry.find("REQUEST_ALL_DATA") != std::string::npos) ++requests[side];
    if (entry.find("dropped reply") != std::string::npos) {
      ASSERT_GE(requests[side], 1u);
      want.insert(side == 0 ? static_cast<int>(requests[0]) - 1
                            : back + static_cast<int>(requests[1]));
    }
  }
  EXPECT_GE(requests[0], static_cast<std::size_t>(lost + 1));
  EXPECT_LE(requests[0], static_cast<std::size_t>(lost + 2));
  EXPECT_EQ(requests[1], static_cast<std::size_t>(kSeconds - back - 1))
      << "every sample after the return asked once";
  EXPECT_EQ(no_report, want);
#endif
}

// kvx-ctl writes no journal and takes no lock, but it must not write over the files of a station
// that runs in the folder of its --out: the journal it is appending to, its lock, its settings,
// its port numbers.
TEST(CtlBesideAStation, RefusesAnOutThatARunningStationHolds) {
#ifndef KVX_CTL_EXE
  GTEST_SKIP() << "kvx-ctl is not built";
#else
  TempFolder folder;
  const struct {
    const char* name;
    const char* bytes;
  } files[] = {{"Logging.journal", "KVX-JOURNAL,CH1,2026-12-15 09_30_00\r\n"},
               {"Ports.Set", "COM3=/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0\r\n"}};
  for (const bool held : {true, false}) {
    for (const auto& file : files) {
      SCOPED_TRACE(held ? "a station holds the folder" : "no station does");
      const fs::path journal = folder.path / file.name;
      WriteBytes(journal, file.bytes);
      StationLock lock;
      if (held) lock = LockProgramFolder(folder.path);
      ASSERT_EQ(lock.lock != nullptr, held);
      QProcess ctl;
      ctl.setWorkingDirectory(QString::fromStdString(folder.path.string()));
      ctl.start(KVX_CTL_EXE, {"--port", "9", "--model", "1", "log", "--seconds", "1", "--out",
                              QString::fromStdString(journal.string())});
      ASSERT_TRUE(ctl.waitForFinished(15000));
      EXPECT_EQ(ctl.exitCode(), 2);
      const std::string err = ctl.readAllStandardError().toStdString();
      const std::string refusal = "--out " + journal.string() +
                                  " is a file of the KVX station running in " +
                                  folder.path.string() + " (process " +
                                  std::to_string(QCoreApplication::applicationPid()) + ")";
      EXPECT_EQ(err.find(refusal) != std::string::npos, held) << err;
      EXPECT_EQ(ReadBytes(journal), file.bytes);
    }
  }
#endif
}

}  // namespace

// log --alarms: channel 3's plant is stuck for its first 10 s with the flow on, so no flow starts
// after the 2 s hold and ends 2 s after the plant follows again; each is told on stderr and is an
// event line of the run, with the same text.
TEST(CtlLogWithAlarms, StuckChannelStartsAndEndsNoFlowOnStderrAndInTheEventFile) {
#ifndef KVX_CTL_EXE
  GTEST_SKIP() << "kvx-ctl is not built";
#else
  SimProcess sim;
  ASSERT_TRUE(sim.Start(1, 2, {"--stuck-channel", "3", "--stuck-for", "10"})) << sim.failure;
  const fs::path alarms = sim.Folder() / "Alarms.Set";
  std::ofstream(alarms) << "CH3_NOFLOW=1\r\nCH3_NOFLOW_SECONDS=2\r\n";
  const QStringList port = {"--port", "2", "--model", "1"};
  QProcess send;
  send.setWorkingDirectory(sim.FolderText());
  send.start(KVX_CTL_EXE, QStringList(port) << "send"
                                            << "FLOW_ON"
                                            << "3");
  ASSERT_TRUE(send.waitForFinished(15000));
  ASSERT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();

  const fs::path out = sim.Folder() / "run.csv";
  QProcess ctl;
  ctl.setWorkingDirectory(sim.FolderText());
  ctl.start(KVX_CTL_EXE, QStringList(port)
                             << "log"
                             << "--seconds"
                             << "18"
                             << "--out" << QString::fromStdString(out.string()) << "--alarms"
                             << QString::fromStdString(alarms.string()));
  ASSERT_TRUE(ctl.waitForFinished(40000));
  const std::string err = ctl.readAllStandardError().toStdString();
  EXPECT_EQ(ctl.exitCode(), 0) << err;
  EXPECT_EQ(CountOf(err, "kvx-ctl: alarm start CH3 NO FLOW\n"), 1) << err;
  EXPECT_EQ(CountOf(err, "kvx-ctl: alarm end CH3 NO FLOW\n"), 1) << err;
  EXPECT_LT(err.find("alarm start"), err.find("alarm end")) << err;
  const std::string events = ReadAll(EventFilePath(out));
  EXPECT_EQ(CountOf(events, ",alarm start CH3 NO FLOW\r\n"), 1) << events;
  EXPECT_EQ(CountOf(events, ",alarm end CH3 NO FLOW\r\n"), 1) << events;
  EXPECT_LT(events.find("alarm start"), events.find("alarm end")) << events;

  // A bad rule file is refused before the port is opened: nothing reaches the controller.
  std::ofstream(alarms) << "CH3_NOFLOW=maybe\r\n";
  const size_t frames = sim.LogLinesWith("REQUEST_ALL_DATA").size();
  QProcess refused;
  refused.setWorkingDirectory(sim.FolderText());
  refused.start(KVX_CTL_EXE, QStringList(port)
                                 << "log"
                                 << "--seconds"
                                 << "3"
                                 << "--out"
                                 << QString::fromStdString((sim.Folder() / "no.csv").string())
                                 << "--alarms" << QString::fromStdString(alarms.string()));
  ASSERT_TRUE(refused.waitForFinished(15000));
  EXPECT_EQ(refused.exitCode(), 2);
  EXPECT_NE(refused.readAllStandardError().toStdString().find("bad value \"maybe\" for CH3_NOFLOW"),
            std::string::npos);
  EXPECT_EQ(sim.LogLinesWith("REQUEST_ALL_DATA").size(), frames);
#endif
}
