// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "history_view/flow_request.h"
#include "history_view/program_schedule.h"
#include "station/platform.h"

struct Station;
struct HistoryViewState;

// The history view's all-channel logging: one sample of every channel per logged second.

// A logging start: the stamp of this run, its journal, and the schedule of the channels selected
// now with their steps' ramps. What the operator is to be told of journals left by earlier runs,
// empty when nothing.
std::string StartAllChannelLogging(Station& station, HistoryViewState& state);

// What a receive tick did besides taking the sample.
struct AllChannelTickResult {
  std::string status;  // the status line under the graph
  bool flow_served = false;
  std::optional<ProgramEvent> event;  // the program event sent
};

// The receive tick after a logging request: the report read into the channel table, one sample,
// the status line, then the pending Flow request's command or else at most one program event or
// ramp command, and the run into the journal. While the port is lost the tick sends nothing and
// program time stands still. A window found closing after a command went out ends the tick there.
AllChannelTickResult AllChannelReceiveTick(Station& station, ProgramSchedule& schedule,
                                           FlowRequest& flow,
                                           const std::function<bool()>& window_closing);

// A logging stop's save: the "ALL" file and the message that tells where it went. When that file
// cannot be written, the samples are kept as a recovered file and the message names it; it never
// says "Save Complete" then. The buffer is left for the caller to empty.
std::string SaveAllChannelLog(Station& station);
