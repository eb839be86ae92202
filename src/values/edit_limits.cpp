// SPDX-License-Identifier: MIT
#include "values/edit_limits.h"

#include <limits>

#include "common/number_text.h"
#include "common/run_time_error.h"

double TypedNumber(const std::string& text) {
  try {
    return TextToNumber(text);
  } catch (const RunTimeError&) {
    return std::numeric_limits<double>::infinity();
  }
}

std::optional<std::string> LimitSetValueText(const std::string& typed,
                                             const std::string& full_scale) {
  // The comparison is strict, so a value equal to the full scale stays, as does one when both
  // texts overflow to infinity.
  if (TypedNumber(typed) > TypedNumber(full_scale)) return full_scale;
  return std::nullopt;
}

std::optional<std::string> LimitFullScaleText(const std::string& typed) {
  // Exactly 5000 keeps its typed text; 5000.5 is replaced.
  if (TypedNumber(typed) > 5000) return std::string("5000.");
  return std::nullopt;
}
