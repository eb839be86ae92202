// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "station/station.h"
#include "storage/logging_journal.h"
#include "storage/program_files.h"
#include "support/fake_serial_port.h"
#include "support/qt_ctl_process.h"
#include "support/qt_sim_process.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

namespace fs = std::filesystem;

// kvx-ctl's own lines on stderr; Qt may say something of the machine before them.
std::string Ours(const std::string& err) {
  return err.substr(std::min(err.find("kvx-ctl: "), err.size()));
}

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// kvx-ctl against kvx-sim's demo plant linked as COM2 in the simulator's folder: channel 1 has the
// full scale 100.0 (decimal scale 10) with its flow on, channel 3 500 (scale 1) with its flow off,
// channel 4 is absent. Every refusal here is one line, exit 2, and the simulator's frame log shows
// that nothing reached it.
class CtlStrictLinkTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
#ifndef KVX_CTL_EXE
    GTEST_SKIP() << "kvx-ctl is not built";
#endif
    ASSERT_TRUE(sim.Start(GetParam(), 2)) << sim.failure;
  }

  CtlRun Ctl(const QStringList& args, int timeout_ms = 15000) {
    return RunCtl(sim.FolderText(), args, timeout_ms);
  }

  CtlRun OnPort(const QStringList& args, int timeout_ms = 15000) {
    return Ctl(QStringList{"--port", "2", "--model", QString::number(GetParam())} + args,
               timeout_ms);
  }

  // The program `steps` of one channel as TimerSetting.Set in the simulator's folder.
  void SaveProgram(int channel, const std::vector<SequenceStep>& steps) {
    TestPlatform platform;
    platform.folder = sim.Folder();
    FakeSerialPort port{&platform};
    Station station{port, platform};
    for (std::size_t s = 0; s < steps.size(); ++s) station.Programs[channel][s] = steps[s];
    SaveTimerSetFile(station);
  }

  void ExpectRefusedInOneLine(const CtlRun& run, const std::string& told) {
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
    EXPECT_EQ(Lines(Ours(run.err)), 1) << run.err;
    EXPECT_EQ(run.out, "");
  }

  SimProcess sim;
};

// `send SV_SET 1 150` on a full scale of 100.0 went out as 1500, 6553.5 as 65535, and any full
// scale the frame's bytes held; a negative value was told as "Overflow" after a poll.
TEST_P(CtlStrictLinkTest, SendRefusesWhatTheWindowsWouldHoldBack) {
  const struct Case {
    QStringList args;
    const char* told;
    bool polled;  // refused after the poll, else before the port is opened
  } cases[] = {
      {{"SV_SET", "1", "150"},
       "CTRL_SV_SET 150 on channel 1: above the channel's full scale 100.0",
       true},
      {{"SV_SET", "1", "6553.5"}, "above the channel's full scale 100.0", true},
      {{"SV_FLOW_SET", "1", "100.1", "--flow", "ON"}, "above the channel's full scale 100.0", true},
      {{"SV_SET", "3", "500.6"}, "above the channel's full scale 500.", true},
      {{"FV_SET", "3", "16777215"}, "FV_SET takes a full scale of at most 5000", false},
      {{"FV_SET", "3", "5000.1"}, "at most 5000", false},
      {{"FV_SET", "1", "60.0"}, "its flow is on", true},
      {{"SV_SET", "1", "-5"}, "VALUE must not be below 0, not \"-5\"", false},
      {{"SV_FLOW_SET", "1", "-0.01", "--flow", "ON"}, "must not be below 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const std::size_t polls = sim.LogLinesWith("REQUEST").size();
    const CtlRun run = OnPort(QStringList{"send"} + c.args);
    ExpectRefusedInOneLine(run, c.told);
    EXPECT_EQ(run.err.find("Overflow"), std::string::npos) << run.err;
    EXPECT_TRUE(sim.LogLinesWith("CTRL_").empty());
    if (!c.polled) {
      EXPECT_EQ(sim.LogLinesWith("REQUEST").size(), polls);
    }
  }
  // What the windows would send goes: an SV of the full scale itself, one the scale rounds onto it,
  // a full scale of 5000 while the flow is off.
  for (const QStringList& args :
       {QStringList{"SV_SET", "1", "100"}, {"SV_SET", "1", "100.04"}, {"FV_SET", "3", "5000"}}) {
    const CtlRun run = OnPort(QStringList{"send"} + args);
    EXPECT_EQ(run.status, 0) << args.join(' ').toStdString() << ": " << run.err;
  }
  EXPECT_EQ(sim.LogLinesWith("CTRL_").size(), 3u);
  EXPECT_EQ(sim.LogLinesWith("CTRL_SV_SET CH1 value 1000").size(), 2u);
}

// A step with SV 6553.5 went out as 65535, and FL=on turned a KVX-200's flow off (a KVX-1000 left
// it as it was) while the printed line said "on". The whole program is refused before anything is
// sent: what no controller could take before the port is opened, what the poll's channel would
// hold back before the first step.
TEST_P(CtlStrictLinkTest, AProgramStepTheWindowsWouldHoldBackIsRefusedBeforeAnythingIsSent) {
  const struct Case {
    int channel;  // index
    SequenceStep step;
    const char* told;
    bool polled;
  } cases[] = {
      {0,
       {.SS = 1, .SV = 6553.5, .FL = "ON"},
       "CH1 step 1 (0:00:01, SV 6553.5): above the channel's full scale 100.0",
       true},
      {2, {.SS = 3, .SV = 501, .FL = "OFF"}, "CH3 step 1 (0:00:03, SV 501): above", true},
      {2, {.SS = 1, .SV = -2, .FL = "ON"}, "CH3 step 1 (0:00:01, SV -2): below 0", false},
      {1,
       {.SS = 10, .SV = 5, .FL = "on"},
       "CH2 step 1 (0:00:10, SV 5): flow \"on\" is none of",
       false},
      {1, {.SS = 10, .SV = 5, .FL = "Off"}, "flow \"Off\"", false},
      {1, {.SS = 10, .SV = 5, .FL = "ON=X"}, "flow \"ON=X\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    SaveProgram(c.channel, {c.step});
    const std::size_t polls = sim.LogLinesWith("REQUEST").size();
    const CtlRun run = OnPort(
        {"run", "--program", "TimerSetting.Set", "--seconds", "5", "--out", "run.csv"}, 20000);
    ExpectRefusedInOneLine(run, c.told);
    EXPECT_NE(run.err.find("; nothing sent"), std::string::npos) << run.err;
    EXPECT_TRUE(sim.LogLinesWith("CTRL_").empty());
    if (!c.polled) {
      EXPECT_EQ(sim.LogLinesWith("REQUEST").size(), polls);
    }
    EXPECT_FALSE(fs::exists(sim.Folder() / "run.csv"));
  }
}

// Each printed line is what its frame carried: the flow as the family reads the step's text (an
// empty one is OFF to a KVX-200 and "unchanged" to a KVX-1000) and the SV rounded at the channel's
// scale; and the step's event in the event file names the same second as its line.
TEST_P(CtlStrictLinkTest, EachPrintedStepIsWhatItsFrameCarriedInTheSecondOfItsEvent) {
  SaveProgram(2, {{.SS = 1, .SV = 60.4, .FL = ""},
                  {.SS = 2, .SV = 70, .FL = "ON"},
                  {.SS = 3, .SV = 0, .FL = "OFF"}});
  const CtlRun run = OnPort({"run", "--program", "TimerSetting.Set", "--channels", "3", "--seconds",
                             "5", "--out", "run.csv"},
                            20000);
  ASSERT_EQ(run.status, 0) << run.err;
  const bool kvx200 = GetParam() == 0;
  EXPECT_EQ(run.out, std::string("0:00:01 CH3 SV_FLOW_SET 60") + (kvx200 ? " OFF" : "") +
                         "\n0:00:02 CH3 SV_FLOW_SET 70 ON\n0:00:03 CH3 SV_FLOW_SET 0 OFF\n");
  std::vector<std::string> carried;
  for (const std::string& line : sim.LogLinesWith("CTRL_SV_FLOW_SET")) {
    carried.push_back(
        line.substr(line.find("value"), line.find("  accepted") - line.find("value")));
  }
  EXPECT_EQ(carried,
            (std::vector<std::string>{kvx200 ? "value 60 flow OFF" : "value 60 flow unchanged",
                                      "value 70 flow ON", "value 0 flow OFF"}));

  // "NUM, Time, Local Time, Event": the command's line holds the second its printed line names.
  std::vector<std::string> marked;
  const std::string events = ReadBytes(EventFilePath(sim.Folder() / "run.csv"));
  for (std::size_t at = events.find("CTRL_SV_FLOW_SET"); at != std::string::npos;
       at = events.find("CTRL_SV_FLOW_SET", at + 1)) {
    const std::size_t start = events.rfind("\r\n", at) + 2;
    const std::size_t time = events.find(',', start) + 1;
    marked.push_back(events.substr(time, events.find(',', time) - time));
  }
  EXPECT_EQ(marked, (std::vector<std::string>{"0:00:01", "0:00:02", "0:00:03"})) << events;
}

// `log --out S/Alarms.Set` turned the alarm rules into a CSV, and a recovered run was replaced
// without a word. Every file a station keeps is refused under any name before anything is opened,
// and before the port is.
TEST_P(CtlStrictLinkTest, LogRefusesEveryFileAStationKeepsUnderAnyName) {
  const fs::path folder = sim.Folder();
  const char* kept[] = {
      "MainSetting.Set",
      "TimerSetting.Set",
      "TimerSetting_Single.Set",
      "Alarms.Set",
      "alarms.set",
      "Publish.Set",
      "Ports.Set",
      "Ramps.Set",
      "Logging.journal",
      "Logging [CH3]2026-12-15 09_30_00.journal",
      "kvx-station.lock",
      "MainSetting.Set.bad",
      "Alarms.Set.bad.2",
      "Logging.journal 2.bad",
      "[CH1]2026-12-15 09_30_00 recovered.CSV",
      "[ALL]2026-12-15 09_30_00 recovered 2.CSV",
      "[CH3]2026-12-15 09_30_00.CSV",  // a run it saved
  };
  std::vector<fs::path> outs;
  for (const char* name : kept) outs.push_back(folder / name);
  // A hard link is the same file under a name of no station's.
  WriteBytes(folder / "Alarms.Set", "CH3_NOFLOW=1\r\n");
  fs::create_hard_link(folder / "Alarms.Set", folder / "rules.csv");
  outs.push_back(folder / "rules.csv");
  // The event file of a recovered run, reached through the CSV name beside it.
  WriteBytes(folder / "[CH2]2026-12-15 09_30_00 recovered.LOG", "NUM, Time, Local Time, Event\r\n");
  outs.push_back(folder / "[CH2]2026-12-15 09_30_00 recovered.csv");
  const auto held = [](const fs::path& file) {
    return fs::exists(file) ? ReadBytes(file) : std::string("none");
  };
  for (const fs::path& out : outs) {
    SCOPED_TRACE(out.filename().string());
    if (!fs::exists(out)) WriteBytes(out, "a station's own\r\n");
    const std::string before = ReadBytes(out);
    const std::string events_before = held(EventFilePath(out));
    const CtlRun run = OnPort({"log", "--seconds", "1", "--out", QString::fromStdString(out)});
    ExpectRefusedInOneLine(run, "choose");
    EXPECT_EQ(ReadBytes(out), before);
    EXPECT_EQ(held(EventFilePath(out)), events_before);
  }
  EXPECT_EQ(ReadBytes(folder / "Alarms.Set"), "CH3_NOFLOW=1\r\n");
  EXPECT_TRUE(sim.LogLinesWith("REQUEST").empty());
  EXPECT_TRUE(sim.LogLinesWith("CTRL_").empty());
  // A file of its own still takes the log.
  for (const char* unreadable : {"Publish.Set", "Ports.Set"}) fs::remove(folder / unreadable);
  EXPECT_EQ(OnPort({"log", "--seconds", "1", "--out", "run.csv"}).status, 0);
}

// A refusal echoed what it was given: a broker URL's path or query (where a password may be), a
// newline that made two lines, the raw bytes of a bad Ports.Set with the station's own warning.
TEST_P(CtlStrictLinkTest, RefusalsAreOneLineAndShowNoSecretAndNoRawByte) {
  ASSERT_EQ(::mkfifo((sim.Folder() / "ca.fifo").c_str(), 0600), 0);
  const struct Case {
    QStringList args;
    const char* told;
    const char* never;  // not in the refusal
  } cases[] = {
      {{"log", "--seconds", "1", "--out", "a.csv", "--publish", "mqtt://h:1883?password=hunter2"},
       "has a path or query",
       "hunter2"},
      {{"log", "--seconds", "1", "--out", "a.csv", "--publish", "mqtt://h:1883/s3cret"},
       "\"mqtt://h:1883\"",
       "s3cret"},
      {{"log", "--seconds", "1", "--out", "a.csv", "--publish", "http://h/s3cret?pw=1"},
       "must start with mqtt://",
       "s3cret"},
      {{"send", "SV_SET", "1", "5\n6"}, "not \"5\\n6\"", "\n6"},
      {{"send", "FLOW_ON", "1\r\n2"}, "channel must be 1 to 8, not \"1\\r\\n2\"", "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CtlRun run = OnPort(c.args);
    ExpectRefusedInOneLine(run, c.told);
    EXPECT_EQ(run.err.find(c.never), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(sim.Folder() / "a.csv"));

  // A CA file that is a FIFO hung the log at its open.
  WriteBytes(sim.Folder() / "Publish.Set", "BROKER_URL=mqtts://127.0.0.1:8883\r\nCA_FILE=" +
                                               (sim.Folder() / "ca.fifo").string() + "\r\n");
  ExpectRefusedInOneLine(OnPort({"log", "--seconds", "1", "--out", "a.csv"}, 10000),
                         "ca.fifo is not a regular file");
  fs::remove(sim.Folder() / "Publish.Set");

  // A Ports.Set that does not read: with no link to name the port, its fault in one line with its
  // bytes escaped, not the station's warning, and no port guessed; beside the simulator's link it
  // has no say, and nothing of it is told.
  WriteBytes(sim.Folder() / "Ports.Set", "COM3=\x1b[31m/dev/x\r\n");
  const CtlRun unlinked =
      Ctl({"--port", "5", "--model", QString::number(GetParam()), "send", "FLOW_ON", "1"});
  ExpectRefusedInOneLine(unlinked, "Ports.Set, line 1");
  EXPECT_EQ(unlinked.err.find("this run only"), std::string::npos) << unlinked.err;
  EXPECT_EQ(unlinked.err.find('\x1b'), std::string::npos) << unlinked.err;
  EXPECT_NE(unlinked.err.find("\\x1b"), std::string::npos) << unlinked.err;
  EXPECT_TRUE(sim.LogLinesWith("REQUEST").empty());
  EXPECT_TRUE(sim.LogLinesWith("CTRL_").empty());
  const CtlRun linked = OnPort({"read"});
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_EQ(Ours(linked.err), "");
}

// `plot --channels 4` on a run whose channel 4 was absent wrote a blank picture and exited 0: as
// the run's description says, and in an older file without one by a column of zeros.
TEST_P(CtlStrictLinkTest, PlotRefusesAChannelTheRunHadAbsent) {
  const fs::path csv = sim.Folder() / "run.csv";
  ASSERT_EQ(OnPort({"log", "--seconds", "3", "--out", QString::fromStdString(csv)}).status, 0);
  const QString png = QString::fromStdString((sim.Folder() / "four.png").string());
  for (const bool described : {true, false}) {
    SCOPED_TRACE(described ? "described" : "an older file");
    if (!described) fs::remove(EventFilePath(csv));
    const CtlRun run =
        Ctl({"plot", QString::fromStdString(csv), "--out", png, "--channels", "3,4"});
    ExpectRefusedInOneLine(run, "--channels: channel 4 was absent throughout run.csv");
    EXPECT_FALSE(fs::exists(png.toStdString()));
    EXPECT_EQ(Ctl({"plot", QString::fromStdString(csv), "--out", png, "--channels", "3"}).status,
              0);
    fs::remove(png.toStdString());
  }
}

// A title of "]]><!--" made an SVG that was no XML; one with a control character is refused.
TEST_P(CtlStrictLinkTest, PlotTitlesMakeWellFormedSvg) {
  if (GetParam() != 1) GTEST_SKIP() << "one family is enough for a picture";
  const fs::path csv = sim.Folder() / "run.csv";
  ASSERT_EQ(OnPort({"log", "--seconds", "2", "--out", QString::fromStdString(csv)}).status, 0);
  const fs::path svg = sim.Folder() / "run.svg";
  for (const char* title : {"]]><!--", "<b>&amp; \"x\" 'y'</b>", "-->"}) {
    SCOPED_TRACE(title);
    const CtlRun run = Ctl({"plot", QString::fromStdString(csv), "--out",
                            QString::fromStdString(svg), "--title", title});
    ASSERT_EQ(run.status, 0) << run.err;
    QFile file(QString::fromStdString(svg.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString read_title;
    while (!xml.atEnd()) {
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"title") {
        read_title = xml.readElementText();
      }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(read_title.toStdString(), title);
  }
  fs::remove(svg);
  for (const char* title : {"a\x01z", "two\nlines", "\x1b[31mred"}) {
    const CtlRun run = Ctl({"plot", QString::fromStdString(csv), "--out",
                            QString::fromStdString(svg), "--title", title});
    ExpectRefusedInOneLine(run, "--title takes printable text");
    EXPECT_FALSE(fs::exists(svg));
  }
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, CtlStrictLinkTest, ::testing::Values(0, 1));

}  // namespace
