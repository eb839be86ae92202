// SPDX-License-Identifier: MIT
#include "ctl/cli_platform.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ctl/told_line.h"
#include "station/system_clock.h"

// Serves a run without windows: a message is kept whole in `shown` and told as one line on err_,
// Sleep blocks the calling thread, and EndProgram flushes err_ before it leaves the process with
// status 2.
void CliPlatform::ShowMessage(const std::string& text) {
  shown.push_back(text);
  // One line per message: the message box's line break becomes a blank.
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      line += ' ';
    } else if (c != '\r') {
      line += c;
    }
  }
  TellLine(err_, line);
}

void CliPlatform::Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalTime CliPlatform::Now() {
  return SystemLocalTime();
}

std::filesystem::path CliPlatform::ProgramFolder() {
  return folder_.empty() ? std::filesystem::current_path() : folder_;
}

void CliPlatform::EndProgram() {
  err_.flush();
  std::exit(2);
}
