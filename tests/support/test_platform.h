// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "station/platform.h"

// Thrown by TestPlatform::EndProgram so a test can see the program end without it ending.
struct ProgramEnded {};

// Records what the core asked of the operating system; a fake clock that Sleep advances.
class TestPlatform : public Platform {
 public:
  struct Tone {
    int hz;
    int ms;
    int64_t at_ms;
  };

  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    if (on_message) on_message();
  }
  bool Ask(const std::string& question) override {
    questions.push_back(question);
    if (on_message) on_message();
    return answer;
  }
  void Sleep(int ms) override {
    now_ms += ms;
    sleeps.push_back(ms);
    if (on_sleep) on_sleep();
  }
  void DoEvents() override {
    ++do_events;
    if (on_do_events) on_do_events();
  }
  void Beep(int hz, int ms) override { tones.push_back({hz, ms, now_ms}); }
  LocalTime Now() override;
  std::filesystem::path ProgramFolder() override { return folder; }
  [[noreturn]] void EndProgram() override {
    ended = true;
    throw ProgramEnded{};
  }

  int64_t now_ms = 0;
  // The local time at now_ms == 0; Now() adds the fake clock to it.
  LocalTime start{2026, 12, 15, 9, 30, 0};
  std::filesystem::path folder;
  std::vector<std::string> messages;
  // The questions asked, and the operator's answer to each.
  std::vector<std::string> questions;
  bool answer = true;
  std::vector<int> sleeps;
  std::vector<Tone> tones;
  int do_events = 0;
  std::function<void()> on_do_events;
  // Runs as a wait goes by: where a controller's reply arrives.
  std::function<void()> on_sleep;
  // Runs while a message is up, as timers tick in a message box's own event loop.
  std::function<void()> on_message;
  bool ended = false;
};
