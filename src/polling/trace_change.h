// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// How a newest-first trace went from `shown` to `text`: new traces in front, the oldest cut off at
// the end, so text == text.substr(0, head) + shown.substr(0, kept). A box that shows the trace
// then edits both ends instead of taking in the whole text again.
struct TraceChange {
  std::size_t head = 0;
  std::size_t kept = 0;
};

// Nothing when `text` keeps nothing of `shown` (a trace that replaced the old one). Neither end of
// the change splits a CR LF pair or a UTF-8 character, so each part converts on its own as the
// whole would.
std::optional<TraceChange> NewestFirstChange(std::string_view shown, std::string_view text);
