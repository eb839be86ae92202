// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

struct LocalTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const LocalTime&) const = default;
};

// The operating-system services the core needs; the Qt platform and the test platform answer them.
struct Platform {
  virtual ~Platform() = default;
  virtual void ShowMessage(const std::string& text) = 0;  // modal box with an OK button
  virtual void Sleep(int ms) = 0;                         // blocking wait
  virtual void DoEvents() = 0;                            // process pending window events
  virtual void Beep(int hz, int ms) = 0;                  // a tone
  virtual LocalTime Now() = 0;                            // local date and time
  virtual std::filesystem::path ProgramFolder() = 0;      // settings, program files and DATA
  [[noreturn]] virtual void EndProgram() = 0;
  // Modal box with Yes (the default) and No; true for Yes. Without such a box the question is shown
  // and answered No, so that nothing changes without an operator's yes.
  virtual bool Ask(const std::string& question) {
    ShowMessage(question);
    return false;
  }
};
