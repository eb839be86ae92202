// SPDX-License-Identifier: MIT
#include "storage/text_items.h"

namespace {

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// Steps over the delimiter at `i` (a comma, or a line end with CR LF taken as one).
std::size_t SkipDelimiter(std::string_view text, std::size_t i) {
  if (i >= text.size()) return i;
  if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') return i + 2;
  return i + 1;
}

std::size_t FindDelimiter(std::string_view text, std::size_t i) {
  while (i < text.size() && text[i] != ',' && !IsLineEnd(text[i])) ++i;
  return i;
}

}  // namespace

std::vector<std::string_view> SplitItems(std::string_view text) {
  std::vector<std::string_view> items;
  // About one item per line of the usual length: one allocation instead of a dozen.
  items.reserve(text.size() / 16 + 1);
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '"') {
      std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) close = text.size();
      items.push_back(text.substr(i + 1, close - i - 1));
      // Whatever stands between the closing quote and the next delimiter belongs to no item.
      i = SkipDelimiter(text,
                        FindDelimiter(text, close + 1 < text.size() ? close + 1 : text.size()));
    } else {
      std::size_t end = FindDelimiter(text, i);
      items.push_back(text.substr(i, end - i));
      i = SkipDelimiter(text, end);
    }
  }
  return items;
}

std::optional<std::pair<std::string_view, std::string_view>> SplitKeyValue(std::string_view item) {
  std::size_t equal = item.find('=');
  if (equal == std::string_view::npos) return std::nullopt;
  return std::pair{item.substr(0, equal), item.substr(equal + 1)};
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    text.remove_prefix(next);
  }
  return lines;
}
