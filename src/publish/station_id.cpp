// SPDX-License-Identifier: MIT
#include "publish/station_id.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the UTF-8 character `text` starts with, as MQTT takes it (no control, surrogate
// or non-character code points, no overlong forms), or 0 when it takes none there.
std::size_t CharacterLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    const bool refused = lead < 0x20 || lead == 0x7f || lead == '/' || lead == '+' || lead == '#';
    return refused ? 0 : 1;
  }
  const std::size_t length = lead >= 0xf8   ? 0
                             : lead >= 0xf0 ? 4
                             : lead >= 0xe0 ? 3
                             : lead >= 0xc0 ? 2
                                            : 0;
  if (length == 0 || length > text.size()) return 0;
  uint32_t code = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3f);
  }
  constexpr uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool refused = code < kShortest[length] || code > 0x10ffff ||
                       (code >= 0xd800 && code <= 0xdfff) || code <= 0x9f ||
                       (code >= 0xfdd0 && code <= 0xfdef) || (code & 0xfffe) == 0xfffe;
  return refused ? 0 : length;
}

// FNV-1a of the path's bytes, folded to 32 bits: the same on every platform and at every start.
uint32_t PathHash(const std::filesystem::path& folder) {
  uint64_t hash = 14695981039346656037ull;
  for (const char8_t c : folder.generic_u8string()) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return static_cast<uint32_t>(hash ^ hash >> 32);
}

}  // namespace

std::string TopicSafeText(std::string_view text) {
  std::string safe;
  while (!text.empty()) {
    const std::size_t length = CharacterLength(text);
    safe += length == 0 ? std::string_view("_") : text.substr(0, length);
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return safe;
}

std::string FolderStationId(std::string_view host, std::string_view name,
                            const std::filesystem::path& folder) {
  std::string id = TopicSafeText(host);
  if (name.empty()) return id;
  char hash[16];
  std::snprintf(hash, sizeof hash, "-%08x", static_cast<unsigned>(PathHash(folder)));
  return id + "-" + TopicSafeText(name) + hash;
}
