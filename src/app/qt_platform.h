#pragma once

#include <filesystem>
#include <optional>

#include "station/platform.h"

// The operating-system services on Qt: message boxes, a blocking sleep of the UI thread, event
// processing, tones, the local clock and the program folder.
class QtPlatform : public Platform {
 public:
  void ShowMessage(const std::string& text) override;
  void Sleep(int ms) override;
  void DoEvents() override;
  void Beep(int hz, int ms) override;
  LocalTime Now() override;
  std::filesystem::path ProgramFolder() override;
  [[noreturn]] void EndProgram() override;

 private:
  std::optional<std::filesystem::path> folder_;
};
