// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "station/alarm_board.h"
#include "station/channel_table.h"
#include "station/logging_buffer.h"
#include "station/platform.h"
#include "station/program_table.h"
#include "station/rgb.h"
#include "station/serial_port.h"

// One event of a logging run, for the run's event file: a second without a report, a port lost or
// back, a command sent. `sample` is the latest sample taken when it happened.
struct LogEvent {
  int32_t sample = 0;
  LocalTime time;
  std::string text;
};

// What a logging run keeps beside its samples so that none is lost to a crash or a close: its file
// name ("ALL", "CH1" to "CH8"; empty while no run is open), its events, and how much of both has
// reached the journal on disk.
struct LoggingRecord {
  std::string name;
  std::vector<LogEvent> events;
  // What the journal on disk holds (nothing while it is not written), and what the last save holds.
  bool journal_written = false;
  int32_t journaled_samples = 0;
  std::size_t journaled_events = 0;
  int32_t saved_samples = 0;
  std::size_t saved_events = 0;
  // The journal cannot be written since `failing_since`, for `failure`; the trace and the event
  // file said so once. `failure_told`: the operator has had the box of this run.
  bool journal_failing = false;
  LocalTime failing_since;
  std::string failure;
  bool failure_told = false;
  // The run's description as its event file last told it: the run line once, and per channel the
  // last line noted (empty before the channel's first).
  bool run_info_noted = false;
  std::array<std::string, 8> channel_info;
};

// After each port open: whether the controller answers in the family MODEL_NO names
// (polling/family_check.h). `unanswered` counts the polls without a report since `silent_since`;
// `probed`: the other family was asked once.
struct FamilyCheck {
  enum class Stage { Off, Listening, Probing, Asking, Silent, Declined };
  Stage stage = Stage::Off;
  int unanswered = 0;
  LocalTime silent_since;
  bool probed = false;
};

// The station's shared stores, created once in main() and passed to every procedure. Windows keep a
// reference; nothing here is global, so each test starts from a fresh Station.
struct Station {
  Station(SerialPort& port, Platform& platform) : MSComm1(port), platform(platform) {}

  SerialPort& MSComm1;
  Platform& platform;

  // Settings (MainSetting.Set).
  int16_t MODEL_NO = 0;
  int16_t COM_PORT = 0;
  int32_t COM_BAUD_RATE = 0;
  int16_t REPEATNO = 0;
  int16_t REPEATMO = 0;
  int16_t VIEW_X = 0;
  std::array<double, 8> TOTALFLOW_CHECK{};
  // MainSetting.Set stopped at a bad entry; the next save keeps it as MainSetting.Set.bad first.
  bool MainSettingLoadFailed = false;

  // The port as the operator left it: opened and not closed since (PortWanted); its device gone
  // meanwhile (PortLost, since PortLostAt; PortLosses counts them), until the adapter has opened
  // it again.
  bool PortWanted = false;
  bool PortLost = false;
  LocalTime PortLostAt;
  int PortLosses = 0;
  FamilyCheck Family;
  // The main window's SAFE ON or SAFE OFF sequence is under way, or waits for the lost controller:
  // no poll, no SAFE keeping and no program step goes out between its frames.
  bool SafeSequence = false;
  // The device kvx-ctl was pointed at in place of a port number; empty in the station.
  std::string PortDevice;

  // The controller's latest report and the flags shared by the windows.
  ChannelTable Channels{};
  // The table as the report before the latest left it: SAFE keeping and the run's description act
  // on what two reports in a row agree on, so one garbled reply moves neither.
  ChannelTable PreviousReport{};
  bool FlowCommandPending = false;
  bool MonitorActive = false;
  int16_t ViewChannel = 1;

  LoggingBuffer Logging;
  LoggingRecord Record;
  ProgramTable Programs{};
  // The trend colour of each channel, filled by both trend windows and used by both graphs.
  std::array<Rgb, 8> ChannelColorTable{};
  int16_t ReceiveCounter = 0;

  // The main window's hidden trace controls.
  std::string Text_Debug;
  std::string Text_Debug2;
  std::string Label1;
  std::string Lab_Debug;

  // Arms the main window's one-shot beep timer; the shell installs it, tests may observe it.
  std::function<void()> ArmBeepTimer = [] {};

  // The Channel Monitor's side of the hand-over to the working windows, installed by the monitor:
  // its poll and totalizer timers (Timer1, Timer2, Timer_SUM) on or off, and its one-shot refresh
  // from the channel table (Timer3, 1 ms), armed only while it is visible.
  std::function<void(bool)> SetMonitorTimersEnabled = [](bool) {};
  std::function<void()> ArmMonitorRefresh = [] {};
  // Asks the operator whether to switch to the family that answered the check and does it; the
  // main window installs it, as it owns the opening it repeats.
  std::function<void(int16_t model)> OfferModel = [](int16_t) {};

  // Followers beyond the windows (alarms, publishing), told through TellReport and TellEvent.
  std::vector<std::function<void(bool fresh)>> ReportFollowers;
  std::vector<std::function<void(const LogEvent&)>> EventFollowers;

  // The main window's status line: the publisher's state and the alarms' count, each empty while
  // it has nothing to say.
  std::string PublishStatus;
  std::string AlarmStatus;

  // The folder's name of a station started with --folder, empty for the default folder: every
  // window title, the tray and the default station id carry it.
  std::string StationName;

  // The alarm rules and where each channel's alarms stand (Alarms.Set; moved on by the alarms'
  // report follower).
  AlarmBoard Alarms;
};
