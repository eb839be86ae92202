// SPDX-License-Identifier: MIT
// Any bytes as the text of Ramps.Set: the reader must neither crash nor read past its input, a
// text it takes holds only ramps of 0 to 86400 seconds, and what it took must read back the same
// once written. All in memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/run_time_error.h"
#include "storage/ramps_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  RampTable ramps{};
  try {
    ramps = ParseRampsText(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const RunTimeError&) {
    // Refused whole: nothing was taken.
    return 0;
  }
  for (const ChannelRamps& channel : ramps) {
    for (int32_t seconds : channel) {
      if (seconds < 0 || seconds > kMaxRampSeconds) std::abort();
    }
  }
  if (ParseRampsText(RampsText(ramps)) != ramps) std::abort();
  return 0;
}
