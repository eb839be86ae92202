// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/frames.h"
#include "station/channel_table.h"

// What one kvx-ctl invocation asks for, checked before any port is opened.
struct CtlRequest {
  enum class Action { Help, Frame, Read, Send, Log, Run, Plot, Watch, Stats, Cut, Export };
  enum class Format { Table, Csv, Json };

  Action action = Action::Help;
  int16_t model = -1;
  int16_t port = 0;    // --port N
  std::string device;  // --device PATH
  std::string folder;  // --folder DIR: the station folder of the files read, else the current one
  int32_t baud = 9600;
  Command command = Command::SAFE_ON;
  int16_t channel = 0;  // 0 to 7 inside; operators type 1 to 8
  CommandArgs args;
  Format format = Format::Table;
  int32_t seconds = 0;
  std::string out;
  std::string program;  // run: a TimerSetting.Set
  std::string ramps;    // run: a Ramps.Set, else the one beside the program when there is one
  std::string alarms;   // log and run: an Alarms.Set
  // run: the channels whose programs run; none given: every channel present at the start.
  // plot: the channels drawn, stats: those in the table; none given: every channel of the file.
  std::optional<std::array<bool, kChannelCount>> channels;
  std::string csv;  // plot, stats and cut: the saved run
  // plot, stats and cut: the samples (seconds) of the range, both included; --from alone runs to
  // the end, --to alone from the start, neither is the whole run.
  std::optional<int32_t> from;
  std::optional<int32_t> to;
  int32_t width = 1200;  // plot: the picture's size
  int32_t height = 600;
  bool size_given = false;
  // plot: the value axes (shared, percent, unit), the time axis (elapsed, sample, local) and the
  // theme (dark, light); empty when not given. The heading's title, the run's file name when not
  // given.
  std::string axis;
  std::string time;
  std::string theme;
  std::optional<std::string> title;
  // log and run: the broker that hears every sample and event, and the station's name there;
  // both override Publish.Set in the current folder.
  std::string publish;
  std::string station_id;
  // watch: the broker to listen to, and the one station to show (all when empty); export: the
  // station whose readings are written.
  std::string broker;
  std::string station;
  // export: the historian's database and the range, ISO 8601 times.
  std::string database;
  std::string from_time, to_time;
};

// The request, or the one-line reason it is refused.
struct CtlParse {
  std::optional<CtlRequest> request;
  std::string error;
};

CtlParse ParseCtlArgs(const std::vector<std::string>& args);

extern const char* const kCtlUsage;
