// SPDX-License-Identifier: MIT
#include "history_view/all_channel_logging.h"

#include "common/messages.h"
#include "history_view/history_view_state.h"
#include "history_view/program_ramps.h"
#include "polling/logged_second.h"
#include "polling/program_hold.h"
#include "protocol/frames.h"
#include "protocol/port_watch.h"
#include "protocol/report_parser.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "values/value_formats.h"

namespace {

// Starts, ticks and saves the all-channel logging run, whose file is named by this word. A tick
// takes the report and the sample first, then gives a single turn to the pending Flow request or
// the program, and journals the run last. The run's data stay in the Station between calls, and
// the schedule built at the start is what later ticks work through.
constexpr std::string_view kAll = "ALL";

}  // namespace

std::string StartAllChannelLogging(Station& station, HistoryViewState& state) {
  station.Logging.StartStamp = StartStampText(station.platform.Now());
  std::string told = OpenLoggingRun(station, std::string(kAll));
  Build_Program_Schedule(state.Schedule, station.Programs, state.ChannelSelected, station.Ramps);
  return told;
}

AllChannelTickResult AllChannelReceiveTick(Station& station, ProgramSchedule& schedule,
                                           FlowRequest& flow,
                                           const std::function<bool()>& window_closing) {
  const bool asked = WatchPort(station) != PortChange::Back;
  const bool replied = ParseAllChannelReport(station);
  const int32_t n = TakeLoggedSecond(station, replied);
  AllChannelTickResult tick;
  tick.status = "[Start Date-Time / " + station.Logging.StartStamp + "]      [Now Time / " +
                FormatHMS(n) + "]";
  const bool waiting = flow.FlowRequestPending || ProgramsWaiting(schedule);
  if (ProgramMayTalk(station, schedule.ProgramHeld, waiting, asked)) {
    // The clock also moves on a tick whose turn goes to the Flow request, so serving a click does
    // not hold program time back.
    ++schedule.ProgramClock;
    if (flow.FlowRequestPending) {
      // A request the port did not take waits for the next tick, as a program event does.
      if (SendFlowCommand(station, flow) == SendResult::Sent) {
        flow.FlowRequestPending = false;
        tick.flow_served = true;
      }
    } else {
      tick.event = RunProgramSecond(station, schedule, schedule.ProgramClock).event;
    }
    // The window closed while the command was sent: its run is no longer this tick's to keep.
    if (window_closing()) return tick;
  }
  // Reached as well on ticks that may send nothing, so the sample just taken is journalled while
  // the program is held.
  JournalLoggingRun(station);
  return tick;
}

std::string SaveAllChannelLog(Station& station) {
  std::string name(kAll);
  const bool saved = SaveDataLoggingFile(station, name);
  const std::filesystem::path path = DataLoggingFilePath(station, name);
  std::string message = path.string() + "\r\n\r\n";
  if (saved) {
    LoggingRunSaved(station, path);
    return message + "Save Complete";
  }
  message += "Save Failed";
  // Tried only after the normal save failed. The message then names the recovered file, or adds
  // the text explaining the outcome, or stays as it is when there is neither.
  const KeptRun kept = KeepUnsavedRun(station);
  if (kept.file) return message + "\r\nThe samples were saved to\r\n" + kept.file->string();
  return kept.text.empty() ? message : message + "\r\n" + kept.text;
}
