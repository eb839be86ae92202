// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// The number at the start of a typed text, 0 when there is none. A magnitude beyond a double is
// over any limit, so the limit replaces it rather than let an unreadable number reach the
// controller.
double TypedNumber(const std::string& text);

// The limits applied at every key release of an SV or FS edit. Each returns the text that replaces
// the typed one, or nothing when the typed text may stay.

// An SV above the full scale shown beside it becomes that full scale's text.
std::optional<std::string> LimitSetValueText(const std::string& typed,
                                             const std::string& full_scale);
// A full scale above 5000 becomes "5000.".
std::optional<std::string> LimitFullScaleText(const std::string& typed);
