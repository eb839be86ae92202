// SPDX-License-Identifier: MIT
#include "storage/alarms_file.h"

#include <array>
#include <cmath>

#include "common/messages.h"
#include "common/number_text.h"
#include "common/run_time_error.h"
#include "storage/file_io.h"
#include "storage/text_items.h"

namespace {

// Turns the alarm rules into KEY=VALUE text and back, and moves that text between the board and
// its file. Loading splits the text into entries and applies each to a copy of the board, which
// reaches the caller only once the whole text has passed. Reading and writing build their keys
// with the same helpers, so a written key is found again. The key names are indexed by rule
// number, so their order must match the rule constants.
constexpr std::array<std::string_view, kAlarmRuleCount> kRuleKeys = {"DEVIATION", "NOFLOW",
                                                                     "UNASKED", "TOTAL"};
constexpr std::string_view kToneKey = "TONE";

std::string LevelKey(int rule) {
  return rule == kTotalAlarm ? "_LIMIT" : "_PERCENT";
}

// Channels count from 0 here and from 1 in the file: channel 0, rule 1 and "_SECONDS" give
// CH1_NOFLOW_SECONDS.
std::string Key(int channel, int rule, std::string_view suffix = {}) {
  return "CH" + std::to_string(channel + 1) + "_" + std::string(kRuleKeys[rule]) +
         std::string(suffix);
}

RunTimeError BadEntry(std::string_view key, std::string_view value) {
  return {kErrTypeMismatch, std::string(kAlarmsFileName) + ": bad value \"" + std::string(value) +
                                "\" for " + std::string(key)};
}

bool Switch(std::string_view key, std::string_view value) {
  if (value == "0") return false;
  if (value == "1") return true;
  throw BadEntry(key, value);
}

double Number(std::string_view key, std::string_view value, double low, double high) {
  double number = 0;
  try {
    number = StrictToNumber(value);
  } catch (const RunTimeError&) {
    // The conversion's own error is replaced by one that names the key and the value.
    throw BadEntry(key, value);
  }
  // Written as a negation so that NaN, which fails both comparisons, is refused too.
  if (!(number >= low && number <= high)) throw BadEntry(key, value);
  return number;
}

void ApplyEntry(AlarmBoard& board, std::string_view key, std::string_view value) {
  if (key == kToneKey) {
    board.Tone = Switch(key, value);
    return;
  }
  for (int c = 0; c < kChannelCount; ++c) {
    for (int r = 0; r < kAlarmRuleCount; ++r) {
      AlarmRule& rule = board.Rules[c][r];
      if (key == Key(c, r)) {
        rule.On = Switch(key, value);
      } else if (key == Key(c, r, LevelKey(r))) {
        // The total's limit is an amount with practically no ceiling; the other levels are
        // percentages from 0 to 100.
        rule.Level = Number(key, value, 0, r == kTotalAlarm ? 1e300 : 100);
      } else if (key == Key(c, r, "_SECONDS")) {
        const double seconds = Number(key, value, 0, kMaxAlarmHoldSeconds);
        // Only whole seconds pass: 5 is taken, 2.5 is refused instead of being cut to 2.
        if (seconds != std::floor(seconds)) throw BadEntry(key, value);
        rule.HoldSeconds = static_cast<int32_t>(seconds);
      } else {
        // No key of this rule matched, so the search goes on; after a match the return below ends
        // it.
        continue;
      }
      return;
    }
  }
  throw RunTimeError{kErrTypeMismatch,
                     std::string(kAlarmsFileName) + ": unknown key " + std::string(key)};
}

void AddLine(std::string& text, const std::string& key, const std::string& value) {
  text.append(key).append("=").append(value).append(kCrLf);
}

}  // namespace

void ApplyAlarmsText(AlarmBoard& board, std::string_view text) {
  // Entries change this copy, so a bad one halfway leaves the caller's board untouched. Keys left
  // out keep the board's present values, and of a repeated key the last one counts.
  AlarmBoard read = board;
  for (std::string_view item : SplitItems(text)) {
    if (item.empty()) continue;
    auto entry = SplitKeyValue(item);
    if (!entry)
      throw RunTimeError{kErrTypeMismatch, std::string(kAlarmsFileName) + ": \"" +
                                               std::string(item) + "\" is no KEY=VALUE"};
    ApplyEntry(read, entry->first, entry->second);
  }
  // Only the settings go back; whatever else the board holds stays as the caller had it.
  board.Rules = read.Rules;
  board.Tone = read.Tone;
}

std::string AlarmsText(const AlarmBoard& board) {
  std::string text;
  AddLine(text, std::string(kToneKey), board.Tone ? "1" : "0");
  for (int c = 0; c < kChannelCount; ++c) {
    for (int r = 0; r < kAlarmRuleCount; ++r) {
      const AlarmRule& rule = board.Rules[c][r];
      AddLine(text, Key(c, r), rule.On ? "1" : "0");
      AddLine(text, Key(c, r, LevelKey(r)), NumberText(rule.Level));
      AddLine(text, Key(c, r, "_SECONDS"), std::to_string(rule.HoldSeconds));
    }
  }
  return text;
}

std::string AlarmsFileText(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kAlarmsFileName;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  return ReadWholeFile(path);
}

std::string LoadAlarmsFile(AlarmBoard& board, const std::filesystem::path& folder,
                           std::string* text_read) {
  try {
    const std::string text = AlarmsFileText(folder);
    // Handed out before parsing, so the caller has the text even when an entry in it is bad.
    if (text_read) *text_read = text;
    ApplyAlarmsText(board, text);
  } catch (const RunTimeError& error) {
    return error.description;
  }
  return {};
}

void SaveAlarmsFile(const AlarmBoard& board, const std::filesystem::path& folder, bool keep_bad) {
  ReplaceFile(folder / kAlarmsFileName, AlarmsText(board),
              keep_bad ? FreeKeptPath(folder, kBadAlarmsFileName) : std::filesystem::path{});
}
