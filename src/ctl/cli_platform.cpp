// SPDX-License-Identifier: MIT
#include "ctl/cli_platform.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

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
  err_ << "kvx-ctl: " << line << "\n";
}

void CliPlatform::Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalTime CliPlatform::Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::filesystem::path CliPlatform::ProgramFolder() {
  return std::filesystem::current_path();
}

void CliPlatform::EndProgram() {
  err_.flush();
  std::exit(2);
}
