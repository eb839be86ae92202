#include "history_view/all_channel_logging.h"

#include "common/messages.h"
#include "history_view/history_view_state.h"
#include "monitor/value_formats.h"
#include "protocol/report_parser.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/file_io.h"
#include "storage/logging_store.h"

namespace {

constexpr std::string_view kAll = "ALL";
// Rows go to the recovery file in parts of about this size.
constexpr std::size_t kRecoveryPart = 1 << 20;

void WriteRecoveryFile(Station& station, const std::filesystem::path& path) {
  const LoggingBuffer& log = station.Logging;
  std::size_t n = 0;
  ReplaceFile(path, [&](std::string& part) {
    if (n == 0) part += DataLoggingHeader(kAll);
    while (n < log.PvSamples.size() && part.size() < kRecoveryPart) {
      part += DataLoggingRow(log, kAll, n++);
    }
    return n < log.PvSamples.size();
  });
}

}  // namespace

void StartAllChannelLogging(Station& station, HistoryViewState& state) {
  station.Logging.StartStamp = StartStampText(station.platform.Now());
  Build_Program_Schedule(state.Schedule, station.Programs, state.ChannelSelected);
}

ReceiveTick AllChannelReceiveTick(Station& station, ProgramSchedule& schedule, FlowRequest& flow) {
  ParseAllChannelReport(station);
  AppendSample(station);
  LoggingBuffer& log = station.Logging;
  const int32_t n = log.SampleCount;
  ReceiveTick tick;
  tick.status = "[Start Date-Time / " + log.StartStamp + "]      [Now Time / " + FormatHMS(n) + "]";
  log.SampleCount = n + 1;
  if (flow.FlowRequestPending) {
    SendFlowCommand(station, flow);
    flow.FlowRequestPending = false;
    tick.flow_served = true;
  } else {
    tick.event = Run_Program_Step(station, schedule, log.SampleCount);
  }
  return tick;
}

std::filesystem::path RecoveryFilePath(Station& station) {
  std::filesystem::path path =
      station.platform.ProgramFolder() /
      ("[" + std::string(kAll) + "]" + station.Logging.StartStamp + ".CSV");
  return path.make_preferred();
}

std::string SaveAllChannelLog(Station& station) {
  std::string name(kAll);
  const bool saved = SaveDataLoggingFile(station, name);
  std::string message = DataLoggingFilePath(station, name).string() + "\r\n\r\n";
  if (saved) return message + "Save Complete";
  message += "Save Failed";
  const std::filesystem::path recovery = RecoveryFilePath(station);
  try {
    WriteRecoveryFile(station, recovery);
    return message + "\r\nThe samples were saved to\r\n" + recovery.string();
  } catch (const RunTimeError& error) {
    return message + "\r\nThe samples could not be saved: " + error.description;
  }
}
