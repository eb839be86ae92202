// SPDX-License-Identifier: MIT
#include "channel_view/receive_tick.h"

#include "channel_view/logging_table.h"
#include "polling/poll_cycle.h"
#include "polling/program_hold.h"
#include "protocol/port_watch.h"
#include "station/followers.h"
#include "station/log_events.h"
#include "station/station.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "storage/run_metadata.h"

void ReceiveTick(Station& station, ChannelViewState& state, ReceiveTickWindow& window) {
  const bool asked = WatchPort(station) != PortChange::Back;
  const bool replied = ReadFamilyReport(station);
  AppendSample(station);
  LoggingBuffer& log = station.Logging;
  window.ShowLoggingTime(LoggingTimeText(log.SampleCount));
  ++log.SampleCount;
  if (!replied) NoteLogEvent(station, kNoReportEvent);
  NoteChannelChanges(station);
  TellReport(station, replied);
  const SettingRequest request = PendingSetting(state);
  const bool waiting = request != SettingRequest::None || window.SequenceWaiting();
  if (ProgramMayTalk(station, state.ProgramHeld, waiting, asked)) {
    if (request != SettingRequest::None) {
      SendSetting(station, state, request, window.Entries());
      window.SettingSent(request);
    } else {
      window.RunnerStep();
    }
    if (window.Closing()) return;
  }
  window.Data_Refresh();
  window.Draw_Graph(log.SampleCount - 1);
  window.Draw_Table(log.SampleCount);
  JournalLoggingRun(station);
  station.ArmMonitorRefresh();
}
