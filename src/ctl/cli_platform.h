// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "station/platform.h"

// The platform of a command-line run: messages go to stderr and are kept so the run can fail with
// them, waits really wait, and there is no window to process or tone to sound.
class CliPlatform : public Platform {
 public:
  // Without a folder, the current one.
  CliPlatform(std::ostream& err, std::filesystem::path folder)
      : err_(err), folder_(std::move(folder)) {}

  void ShowMessage(const std::string& text) override;
  void Sleep(int ms) override;
  void DoEvents() override {}
  void Beep(int, int) override {}
  LocalTime Now() override;
  std::filesystem::path ProgramFolder() override;
  [[noreturn]] void EndProgram() override;

  std::vector<std::string> shown;

 private:
  std::ostream& err_;
  std::filesystem::path folder_;
};
