// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/qt_platform.h"

// The real platform with its real clock, in the simulator's folder; messages and tones are kept
// for the test instead of waiting for an operator.
class RecordingPlatform : public QtPlatform {
 public:
  explicit RecordingPlatform(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void Beep(int, int) override {}
  std::filesystem::path ProgramFolder() override { return folder_; }

  std::vector<std::string> messages;

 private:
  std::filesystem::path folder_;
};
