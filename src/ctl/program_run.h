#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "station/channel_table.h"
#include "station/program_table.h"

struct Station;

// The programs of a TimerSetting.Set of any name, read by the station's own reader. A file that
// cannot be read raises its run-time error; content the reader refuses gives nothing, and its
// message on one line in `refusal`.
std::optional<ProgramTable> ReadProgramFile(Station& station, const std::filesystem::path& file,
                                            std::string& refusal);

// `run`: logs one sample per second as `log` does and runs the programs of the `selected` channels
// on those seconds as the History View does, sending after each sample the one event due and
// printing a line for it on `out`. `poll` refreshes the channel table for each sample.
void RunPrograms(Station& station, const ProgramTable& programs,
                 const std::array<bool, kChannelCount>& selected, int32_t seconds,
                 const std::filesystem::path& path, const std::atomic<bool>& stop,
                 const std::function<void()>& poll, std::ostream& out);
