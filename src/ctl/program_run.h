// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "ctl/reply_poll.h"
#include "ctl/sample_log.h"
#include "history_view/program_schedule.h"
#include "station/channel_table.h"
#include "station/program_table.h"

struct Station;

// The programs of a TimerSetting.Set of any name, read by the station's own reader into
// `programs`. A file it cannot read or content it refuses raises the run-time error.
void ReadProgramFile(ProgramTable& programs, const std::filesystem::path& file);

// The ramps file of a program file: `ramps_file` when given, else the Ramps.Set beside
// `program_file`.
std::filesystem::path RampsFileOf(const std::filesystem::path& program_file,
                                  const std::filesystem::path& ramps_file);

// The ramps of RampsFileOf (none when the default is not there). A file that does not read raises
// its run-time error, naming it.
RampTable ReadRampsFor(const std::filesystem::path& program_file,
                       const std::filesystem::path& ramps_file);

// The checks of a program's steps, the scheduled steps (a time above 0:00:00) of the `selected`
// channels, each refusal naming the first step at fault: "CH1 step 3 (0:00:06, SV 100000): ...".
// Empty when every step can go.
//
// Before the port is opened: an SV below 0, or a flow text no window holds (FlowTextRefusal).
std::string ProgramTextRefusal(const ProgramTable& programs,
                               const std::array<bool, kChannelCount>& selected);
// After the first poll and before anything is sent: a step of a channel the table shows absent,
// or one SetValueRefusal refuses at the channel as polled.
std::string ProgramRefusal(const Station& station, const ProgramTable& programs,
                           const std::array<bool, kChannelCount>& selected);

// Why a step's flow text cannot go: the windows hold "ON", "OFF" or nothing, and a frame reads only
// "ON" as on, so "on" would turn the flow off. Empty when it can.
std::string FlowTextRefusal(std::string_view flow);

// The line printed for a step sent at `sample`: what its frame carries, the set value rounded to
// the channel's scale and the flow as the family reads it ("0:00:30 CH2 SV_FLOW_SET 10 OFF"; no
// flow for the KVX-1000's "unchanged").
std::string StepLine(const Station& station, int32_t sample, const ProgramEvent& event);

// `run`: logs one sample per second as `log` does and runs the programs of the `selected` channels
// with their ramps on those seconds as the History View does, sending after each sample the one
// event or ramp command due and printing a line for it on `out` once its frame went out (a ramp's
// marked "ramp"). While the port is lost the programs hold; program time counts only the samples
// that could talk to the controller. `poll` refreshes the channel table for each sample and says
// whether the controller replied; samples without a reply are told on `err`.
MissedReplies RunPrograms(Station& station, const ProgramTable& programs,
                          const std::array<bool, kChannelCount>& selected, int32_t seconds,
                          RunFiles& files, const std::atomic<bool>& stop,
                          const std::function<bool()>& poll, std::ostream& out, std::ostream& err,
                          const RampTable& ramps = RampTable{});
