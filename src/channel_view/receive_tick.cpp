// SPDX-License-Identifier: MIT
#include "channel_view/receive_tick.h"

#include "channel_view/logging_table.h"
#include "polling/logged_second.h"
#include "polling/poll_cycle.h"
#include "polling/program_hold.h"
#include "protocol/port_watch.h"
#include "station/station.h"
#include "storage/logging_journal.h"

// Orders one tick so that the port and its reports are handled first, then at most one command
// step, and last the redraws and the journal, which work on the state those steps left.
void ReceiveTick(Station& station, ChannelViewState& state, ReceiveTickWindow& window) {
  const bool asked = WatchPort(station) != PortChange::Back;
  const bool replied = ReadFamilyReport(station);
  TakeLoggedSecond(station, replied,
                   [&](int32_t sample) { window.ShowLoggingTime(LoggingTimeText(sample)); });
  const SettingRequest request = PendingSetting(state);
  const bool waiting = request != SettingRequest::None || window.SequenceWaiting();
  if (ProgramMayTalk(station, state.ProgramHeld, waiting, asked)) {
    // A waiting setting takes the place of RunnerStep, so the sequence does not count down on that
    // tick.
    if (request != SettingRequest::None) {
      SendSetting(station, state, request, window.Entries());
      window.SettingSent(request);
    } else {
      window.RunnerStep();
    }
    if (window.Closing()) return;
  }
  window.Data_Refresh();
  // The graph gets the last sample's number, the table the count itself: with 40 samples they get
  // 39 and 40.
  window.Draw_Graph(station.Logging.SampleCount - 1);
  window.Draw_Table(station.Logging.SampleCount);
  JournalLoggingRun(station);
  station.ArmMonitorRefresh();
}
