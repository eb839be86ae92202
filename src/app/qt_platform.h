// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/message_folding.h"
#include "station/platform.h"

// The operating-system services on Qt: message boxes (one at a time, see MessageFolding), a
// blocking sleep of the UI thread, event processing, tones, the local clock and the program folder.
class QtPlatform : public Platform {
 public:
  void ShowMessage(const std::string& text) override;
  bool Ask(const std::string& question) override;
  void Sleep(int ms) override;
  void DoEvents() override;
  void Beep(int hz, int ms) override;
  LocalTime Now() override;
  std::filesystem::path ProgramFolder() override;
  [[noreturn]] void EndProgram() override;

  // A station started with --folder keeps its files there, and its boxes carry the folder's name.
  void SetProgramFolder(std::filesystem::path folder, std::string station_name);

  // Takes the trace line of a message folded under an open box; main points it at Label1.
  std::function<void(const std::string&)> trace = [](const std::string&) {};
  // The title of its boxes, before a station's name: the station's "KVX", or another program's.
  std::string box_title = "KVX";

 private:
  QString BoxTitle() const;

  std::optional<std::filesystem::path> folder_;
  std::string station_name_;
  MessageFolding folding_;
};
