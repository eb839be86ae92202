// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "channel_view/channel_view_state.h"
#include "channel_view/control_panel.h"

struct Station;

// What the single channel view's window does in its receive tick; the tick's order is the core's.
struct ReceiveTickWindow {
  virtual ~ReceiveTickWindow() = default;
  virtual void ShowLoggingTime(const std::string& text) = 0;
  // The entries a waiting setting request goes out with.
  virtual SettingEntries Entries() = 0;
  // The request went out (or was refused): its entry unlocked, the ">> Set" buttons back.
  virtual void SettingSent(SettingRequest request) = 0;
  virtual void RunnerStep() = 0;
  // The time sequence has a row left to run.
  virtual bool SequenceWaiting() = 0;
  // The window's close has begun (a command's processed events may run it).
  virtual bool Closing() = 0;
  virtual void Data_Refresh() = 0;
  virtual void Draw_Graph(int32_t last) = 0;
  virtual void Draw_Table(int32_t n) = 0;
};

// One receive tick, 500 ms after a poll: parse the reports of the family, take one sample and show
// its time, then either send the waiting setting request or advance the time sequence by one
// second, refresh the status boxes, redraw the graph and the table, and let the monitor mirror the
// table. While the port is lost the tick sends nothing: the request waits and the sequence holds
// its second. A window found closing after a command went out ends the tick there.
void ReceiveTick(Station& station, ChannelViewState& state, ReceiveTickWindow& window);
