#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/platform.h"
#include "monitor/channel_table.h"
#include "protocol/serial_port.h"
#include "storage/logging_buffer.h"
#include "storage/program_table.h"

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

  // The controller's latest report and the flags shared by the windows.
  ChannelTable Channels{};
  bool FlowCommandPending = false;
  bool MonitorActive = false;
  int16_t ViewChannel = 1;

  LoggingBuffer Logging;
  ProgramTable Programs{};
  int16_t ReceiveCounter = 0;

  // The main window's hidden trace controls.
  std::string Text_Debug;
  std::string Text_Debug2;
  std::string Label1;
  std::string Lab_Debug;

  // Arms the main window's one-shot beep timer; the shell installs it, tests may observe it.
  std::function<void()> ArmBeepTimer = [] {};
};
