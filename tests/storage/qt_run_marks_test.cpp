// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "ctl/program_run.h"
#include "ctl/sample_log.h"
#include "history_view/frm_history_view.h"
#include "history_view/history_view_state.h"
#include "protocol/report_parser.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_journal.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "values/value_formats.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 3;

struct Rig {
  Rig() {
    platform.folder = folder.path;
    fs::create_directories(folder.path / "DATA" / "2026");
    station.MODEL_NO = 1;
    station.COM_PORT = 1;
    port.SetCommPort(1);
    port.Open();
    station.SetMonitorTimersEnabled = [](bool) {};
    station.ArmMonitorRefresh = [] {};
    // The monitor's last poll before the run starts.
    port.Receive(Report());
    ParseAllChannelReport(station);
  }

  // Three channels in slpm; from sample 1 on, channel 2's full scale is 500 instead of 1000, which
  // the description tells once its second report agrees, as of sample 1.
  Bytes Report() const {
    const ReportedChannel channel{.flow = true, .sv = 50, .divisor = 1, .pv = 40};
    ReportedChannel changed = channel;
    if (station.Logging.SampleCount >= 1) changed.full_scale = 500;
    return AllChannelReportOf({channel, changed, channel});
  }

  // kvx-ctl's poll: the report of this second parsed into the table.
  std::function<bool()> Poll() {
    return [this] {
      port.Receive(Report());
      return ParseAllChannelReport(station);
    };
  }

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  QWidget monitor;
  // What the publisher would hear, and the frames out when the operator asked to stop.
  std::vector<std::string> heard;
  std::size_t sent_at_stop = 0;
};

// How an operator ends a window's run: the stop and its save, or closing the window while it logs,
// which keeps the samples in a recovered file.
enum class End { StopAndSave, CloseWhileLogging };

fs::path RecoveredFile(Rig& rig, const std::string& name) {
  return rig.folder.path / "DATA" / "2026" /
         ("[" + name + "]" + rig.station.Logging.StartStamp + " recovered.CSV");
}

// Start and kSeconds logged seconds as each writer's operator does it, then the end; the CSV the
// run went to.
fs::path ChannelViewRun(Rig& rig, End end) {
  rig.station.MonitorActive = false;
  rig.station.ViewChannel = 3;
  ChannelViewState state;
  Frm_Channel_View view(rig.station, state, rig.monitor);
  view.show();
  QTest::mouseClick(view.BT_LOGGING[0], Qt::LeftButton);
  view.Timer_Logging.SetEnabled(false);
  for (int s = 0; s < kSeconds; ++s) {
    rig.platform.now_ms = (rig.platform.now_ms / 1000 + 1) * 1000;
    view.Timer_Logging_Timer();
    rig.platform.now_ms += 500;
    rig.port.Receive(rig.Report());
    view.Timer_Receive_Timer();
  }
  rig.sent_at_stop = rig.port.sent.size();
  if (end == End::CloseWhileLogging) {
    const fs::path kept = RecoveredFile(rig, "CH3");
    view.close();
    return kept;
  }
  QTest::mouseClick(view.BT_LOGGING[0], Qt::LeftButton);
  QTest::mouseClick(view.BT[1], Qt::LeftButton);
  std::string name = "CH3";
  return DataLoggingFilePath(rig.station, name);
}

fs::path HistoryViewRun(Rig& rig, End end) {
  HistoryViewState state;
  Frm_History_View form(rig.station, state, rig.monitor);
  form.show();
  rig.port.Receive(rig.Report());
  form.Timer_Flow_Timer();
  form.Timer_Flow_Timer();
  QTest::mouseClick(form.BT[0], Qt::LeftButton);
  for (int s = 0; s < kSeconds; ++s) {
    rig.platform.now_ms += 1000;
    form.Timer_Logging_Timer();
    rig.port.Receive(rig.Report());
    form.Timer_Receive_Timer();
  }
  rig.sent_at_stop = rig.port.sent.size();
  if (end == End::CloseWhileLogging) {
    const fs::path kept = RecoveredFile(rig, "ALL");
    form.close();
    return kept;
  }
  const fs::path csv =
      rig.folder.path / "DATA" / "2026" / ("[ALL]" + rig.station.Logging.StartStamp + ".CSV");
  // The stop saves.
  QTest::mouseClick(form.BT[0], Qt::LeftButton);
  return csv;
}

fs::path CtlLogRun(Rig& rig) {
  RunFiles files;
  OpenRunFiles(files, rig.folder.path / "run.csv");
  const std::atomic<bool> stop = false;
  std::ostringstream err;
  LogSamples(rig.station, kSeconds, files, stop, rig.Poll(), err);
  return files.csv;
}

// A step in the second sample: its command lies between the start and the stop.
fs::path CtlProgramRun(Rig& rig) {
  ProgramTable programs{};
  programs[0][0] = {.SS = 1, .SV = 10, .FL = "ON"};
  std::array<bool, kChannelCount> selected{};
  selected[0] = true;
  RunFiles files;
  OpenRunFiles(files, rig.folder.path / "program run.csv");
  const std::atomic<bool> stop = false;
  std::ostringstream out;
  std::ostringstream err;
  RunPrograms(rig.station, programs, selected, kSeconds, files, stop, rig.Poll(), out, err);
  return files.csv;
}

std::vector<std::string> EventTexts(const fs::path& csv) {
  std::istringstream in(ReadBytes(EventFilePath(csv)));
  std::vector<std::string> texts;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.ends_with('\r')) line.pop_back();
    texts.push_back(line);
  }
  return texts;
}

bool IsDescription(const std::string& line) {
  const std::string text = line.substr(line.find(',', line.find(',', line.find(',') + 1) + 1) + 1);
  return text.starts_with("run ") || text.starts_with("channel ");
}

// The run's description out of `events` ("sample,text" each), the rest left in `events`.
std::vector<std::string> TakeDescription(std::vector<std::string>& events) {
  std::vector<std::string> description;
  std::erase_if(events, [&](const std::string& line) {
    if (!IsDescription(line)) return false;
    const std::size_t time = line.find(',', line.find(',') + 1);
    description.push_back(line.substr(0, line.find(',')) + "," +
                          line.substr(line.find(',', time + 1) + 1));
    return true;
  });
  return description;
}

// Every writer's event file, and so the broker, tells where the run started, where it stopped and
// which file holds it, and describes the run: the controller and its port, each present channel
// with its unit, full scale and decimal scale, and a change of them during the run. The stop and
// the save send nothing to the controller.
TEST(RunMarks, EveryWriterNotesItsStartStopSaveAndDescription) {
  const struct Case {
    const char* name;
    std::function<fs::path(Rig&)> run;
    std::optional<std::string> between;  // an event expected between start and stop
  } cases[] = {
      {"Single Channel View", [](Rig& rig) { return ChannelViewRun(rig, End::StopAndSave); },
       std::nullopt},
      {"History View", [](Rig& rig) { return HistoryViewRun(rig, End::StopAndSave); },
       std::nullopt},
      {"kvx-ctl log", CtlLogRun, std::nullopt},
      {"kvx-ctl run", CtlProgramRun, "CTRL_SV_FLOW_SET CH1 10 ON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.station.EventFollowers.push_back(
        [&rig](const LogEvent& event) { rig.heard.push_back(event.text); });
    const fs::path csv = c.run(rig);
    ASSERT_TRUE(fs::exists(csv));
    const std::vector<std::string> all = EventTexts(csv);
    std::vector<std::string> events = all;
    EXPECT_EQ(TakeDescription(events),
              (std::vector<std::string>{
                  "0,run model=KVX-1000 version=" + StationVersion() + " port=COM1",
                  "0,channel CH1 unit=slpm full_scale=1000 decimal_scale=1",
                  "0,channel CH2 unit=slpm full_scale=1000 decimal_scale=1",
                  "0,channel CH3 unit=slpm full_scale=1000 decimal_scale=1",
                  "1,channel CH2 unit=slpm full_scale=500 decimal_scale=1",
              }));
    EXPECT_TRUE(IsDescription(all[1])) << "the description follows the start";
    const std::string last =
        std::to_string(kSeconds - 1) + ",0:00:0" + std::to_string(kSeconds - 1) + ",";
    ASSERT_GE(events.size(), 3u);
    EXPECT_TRUE(events.front().starts_with("0,0:00:00,")) << events.front();
    EXPECT_TRUE(events.front().ends_with(",logging start")) << events.front();
    EXPECT_TRUE(events[events.size() - 2].starts_with(last)) << events[events.size() - 2];
    EXPECT_TRUE(events[events.size() - 2].ends_with(",logging stop"));
    EXPECT_TRUE(events.back().starts_with(last)) << events.back();
    EXPECT_TRUE(events.back().ends_with(",saved " + csv.filename().string())) << events.back();
    if (c.between) {
      ASSERT_EQ(events.size(), 4u);
      EXPECT_NE(events[1].find(*c.between), std::string::npos) << events[1];
    } else {
      EXPECT_EQ(events.size(), 3u);
    }
    ASSERT_EQ(rig.heard.size(), all.size());
    for (std::size_t e = 0; e < all.size(); ++e) EXPECT_TRUE(all[e].ends_with(rig.heard[e]));
    if (rig.sent_at_stop != 0) {
      EXPECT_EQ(rig.port.sent.size(), rig.sent_at_stop);
    }
    EXPECT_FALSE(fs::exists(JournalPath(rig.station)));
  }
}

// A window closed while it logs ends its run too: the recovered run's event file, and the broker,
// hear the stop after the last second, and the close sends nothing to the controller.
TEST(RunMarks, AWindowClosedWhileLoggingNotesTheStopOfItsRecoveredRun) {
  for (const auto& run : {ChannelViewRun, HistoryViewRun}) {
    Rig rig;
    rig.station.EventFollowers.push_back(
        [&rig](const LogEvent& event) { rig.heard.push_back(event.text); });
    const fs::path kept = run(rig, End::CloseWhileLogging);
    SCOPED_TRACE(kept.filename().string());
    ASSERT_TRUE(fs::exists(kept));
    std::vector<std::string> events = EventTexts(kept);
    EXPECT_EQ(TakeDescription(events).size(), 5u);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events.front().ends_with(",logging start")) << events.front();
    const std::string last =
        std::to_string(kSeconds - 1) + ",0:00:0" + std::to_string(kSeconds - 1) + ",";
    EXPECT_TRUE(events.back().starts_with(last)) << events.back();
    EXPECT_TRUE(events.back().ends_with(",logging stop")) << events.back();
    std::erase_if(rig.heard, [](const std::string& text) {
      return text.starts_with("run ") || text.starts_with("channel ");
    });
    EXPECT_EQ(rig.heard, (std::vector<std::string>{"logging start", "logging stop"}));
    EXPECT_EQ(rig.port.sent.size(), rig.sent_at_stop);
  }
}

}  // namespace
