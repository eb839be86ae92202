// SPDX-License-Identifier: MIT
#include "polling/trace_change.h"

#include <algorithm>

namespace {

// Enough of the old trace to find where it starts in the new one without many false starts.
constexpr std::size_t kProbe = 64;

bool SplitsLineOrCharacter(std::string_view text, std::size_t at) {
  if (at == 0 || at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  return (text[at - 1] == '\r' && text[at] == '\n') || (byte & 0xC0) == 0x80;
}

}  // namespace

std::optional<TraceChange> NewestFirstChange(std::string_view shown, std::string_view text) {
  const std::string_view probe = shown.substr(0, std::min(shown.size(), kProbe));
  if (probe.empty()) return std::nullopt;
  for (std::size_t head = text.find(probe); head != std::string_view::npos;
       head = text.find(probe, head + 1)) {
    const std::string_view rest = text.substr(head);
    if (shown.starts_with(rest) && !SplitsLineOrCharacter(text, head) &&
        !SplitsLineOrCharacter(shown, rest.size())) {
      return TraceChange{head, rest.size()};
    }
  }
  return std::nullopt;
}
