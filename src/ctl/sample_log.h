#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

struct Station;

// Takes one sample of every channel per wall-clock second into an all-channel logging CSV file,
// each row on disk before the next poll, until `seconds` samples are taken or `stop` is set. `poll`
// refreshes the channel table for sample n.
void LogSamples(Station& station, int32_t seconds, const std::filesystem::path& path,
                const std::atomic<bool>& stop, const std::function<void()>& poll);
