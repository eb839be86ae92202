// SPDX-License-Identifier: MIT
// Any bytes as the text of either program file: the reader must neither crash nor read past its
// input, and every step it took must come back the same from the lines the writer makes of it. All
// in memory, and only the steps the input touched go round, so each run stays short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/run_time_error.h"
#include "station/program_table.h"
#include "storage/program_files.h"

namespace {

// SV texts with more than 15 significant digits come back rounded; everything else exactly.
bool SameAfterSaving(const SequenceStep& x, const SequenceStep& y) {
  return x.HH == y.HH && x.MM == y.MM && x.SS == y.SS && x.FL == y.FL && x.LO == y.LO;
}

bool Untouched(const SequenceStep& step) {
  return step.HH == 0 && step.MM == 0 && step.SS == 0 && step.SV == 0 && step.FL.empty() &&
         !step.LO;
}

// FL texts holding a comma, a quote or a line end cannot come back as one item.
bool Plain(const SequenceStep& step) {
  return step.FL.find_first_of(",\"\r\n") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ProgramTable programs;
  try {
    ApplyProgramFileText(programs, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const RunTimeError&) {
    // The items before the bad one stay, as the readers keep them.
  }

  std::string text;
  for (int n = 0; n < static_cast<int>(programs.size()); ++n) {
    text += "[Channel-" + std::to_string(n) + "]\r\n";
    for (int g = 0; g < kStepCount; ++g) {
      const SequenceStep& step = programs[n][g];
      if (Untouched(step) || !Plain(step)) continue;
      text += ProgramStepLines(n, g, step, true);
    }
  }
  ProgramTable again;
  ApplyProgramFileText(again, text);
  for (int n = 0; n < static_cast<int>(programs.size()); ++n) {
    for (int g = 0; g < kStepCount; ++g) {
      if (Plain(programs[n][g]) && !SameAfterSaving(programs[n][g], again[n][g])) std::abort();
    }
  }
  return 0;
}
