// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "ctl/reply_poll.h"
#include "ctl/sample_log.h"
#include "station/channel_table.h"
#include "station/program_table.h"

struct Station;

// The programs of a TimerSetting.Set of any name, read by the station's own reader into
// `programs`. A file it cannot read or content it refuses raises the run-time error.
void ReadProgramFile(ProgramTable& programs, const std::filesystem::path& file);

// The ramps of a program file: `ramps_file` when given, else the Ramps.Set beside `program_file`
// (none when there is none). A file that does not read raises its run-time error, naming it.
RampTable ReadRampsFor(const std::filesystem::path& program_file,
                       const std::filesystem::path& ramps_file);

// The first step of the `selected` channels with a ramp and a time above 0 whose SV passes its
// channel's full scale in the table ("CH2 step 1 (0:00:05, SV 150): ramps past the full scale
// 100"); empty when none does.
std::string RampRefusal(const Station& station, const ProgramTable& programs,
                        const RampTable& ramps, const std::array<bool, kChannelCount>& selected);

// The first step of the `selected` channels' programs that no frame can carry at the channel's
// scale in the table ("CH1 step 3 (0:00:06, SV 100000): Overflow"), a negative SV, or a step of a
// channel the table shows absent; empty when every step can go.
std::string ProgramRefusal(const Station& station, const ProgramTable& programs,
                           const std::array<bool, kChannelCount>& selected);

// `run`: logs one sample per second as `log` does and runs the programs of the `selected` channels
// with their ramps on those seconds as the History View does, sending after each sample the one
// event or ramp command due and printing a line for it on `out` once its frame went out. While the
// port is lost the programs hold; program time counts only the samples that could talk to the
// controller. `poll` refreshes the channel table for each sample and says whether the controller
// replied; samples without a reply are told on `err`.
MissedReplies RunPrograms(Station& station, const ProgramTable& programs,
                          const std::array<bool, kChannelCount>& selected, int32_t seconds,
                          RunFiles& files, const std::atomic<bool>& stop,
                          const std::function<bool()>& poll, std::ostream& out, std::ostream& err,
                          const RampTable& ramps = RampTable{});
