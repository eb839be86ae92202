// SPDX-License-Identifier: MIT
#include "storage/program_files.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "common/number_text.h"
#include "station/station.h"
#include "storage/file_io.h"
#include "storage/text_items.h"

namespace {

// One line per field and step; the single file stops before LO.
struct StepField {
  // What follows the closing bracket of a key: "HH" in "TimerCH3(12)HH=5".
  std::string_view suffix;
  std::string (*write)(const SequenceStep& step);
  // Converts before it assigns, so a value that raises an error leaves the step's field as it was.
  void (*read)(SequenceStep& step, std::string_view value);
};

// Takes "True" and "False" in exactly this spelling, then a number, where anything but zero is
// true. The writer itself puts only 1 or 0.
bool ReadBoolean(std::string_view value) {
  if (value == "True") return true;
  if (value == "False") return false;
  return StrictToNumber(value) != 0;
}

// The order is the order of the lines in the file, and LO must stay last: kSingleFile takes the
// first five entries and drops it by position. Reading goes by suffix and does not depend on the
// order.
constexpr StepField kStepFields[] = {
    {"HH", [](const SequenceStep& s) { return std::to_string(s.HH); },
     [](SequenceStep& s, std::string_view v) { s.HH = StrictToInt16(v); }},
    {"MM", [](const SequenceStep& s) { return std::to_string(s.MM); },
     [](SequenceStep& s, std::string_view v) { s.MM = StrictToInt16(v); }},
    {"SS", [](const SequenceStep& s) { return std::to_string(s.SS); },
     [](SequenceStep& s, std::string_view v) { s.SS = StrictToInt16(v); }},
    {"SV", [](const SequenceStep& s) { return NumberText(s.SV); },
     [](SequenceStep& s, std::string_view v) { s.SV = StrictToNumber(v); }},
    {"FL", [](const SequenceStep& s) { return s.FL; },
     [](SequenceStep& s, std::string_view v) { s.FL = std::string(v); }},
    {"LO", [](const SequenceStep& s) { return std::string(s.LO ? "1" : "0"); },
     [](SequenceStep& s, std::string_view v) { s.LO = ReadBoolean(v); }},
};

struct ProgramFile {
  std::string_view name;
  // The fields a save writes. Reading does not consult it: ApplyProgramFileText accepts every
  // suffix of kStepFields from either file.
  std::span<const StepField> written;
  std::string (*save_message)(const RunTimeError& error);
  std::string (*load_message)(const RunTimeError& error);
};

const ProgramFile kTimerSetFile{
    "TimerSetting.Set", kStepFields,
    [](const RunTimeError& e) { return ErrMessage("SaveTimerSetFile", e); },
    [](const RunTimeError& e) { return ErrMessage("LoadTimerSetFile", e); }};
// Since LO is not written here, loading this file as written leaves each step's loop mark as it
// stands in the store.
const ProgramFile kSingleFile{"TimerSetting_Single.Set", std::span(kStepFields).first(5),
                              [](const RunTimeError& e) { return e.description; }, ShortErrMessage};

// Channel 3, step 12 and an HH of 5 give "TimerCH3(12)HH=5". StepOfKey takes this form apart
// again, so the two must change together.
void AppendStepLines(std::string& text, int channel, int g, const SequenceStep& step,
                     std::span<const StepField> fields) {
  const std::string key = "TimerCH" + std::to_string(channel) + "(" + std::to_string(g) + ")";
  for (const StepField& field : fields) {
    text.append(key).append(field.suffix).append("=");
    text.append(field.write(step)).append(kCrLf);
  }
}

// Each step's key repeats the channel of its section line; the reader wants both to agree before
// it applies an entry.
std::string ProgramText(const ProgramTable& programs, std::span<const StepField> fields) {
  std::string text;
  for (std::size_t n = 0; n < programs.size(); ++n) {
    text.append("[Channel-").append(std::to_string(n)).append("]").append(kCrLf);
    for (std::size_t g = 0; g < programs[n].size(); ++g) {
      AppendStepLines(text, static_cast<int>(n), static_cast<int>(g), programs[n][g], fields);
    }
  }
  return text;
}

// The step g of a key "TimerCH<channel>(<g>)<suffix>", g written as the writer writes it; `key` is
// left holding the suffix. None for any other key.
std::optional<int> StepOfKey(std::string_view& key, int channel) {
  constexpr std::string_view kPrefix = "TimerCH";
  // The two characters beyond the prefix are the channel digit and "(". The size test comes first,
  // as it makes both index reads below valid. A key of another channel than the section's is
  // refused here.
  if (key.size() < kPrefix.size() + 2 || !key.starts_with(kPrefix) ||
      key[kPrefix.size()] != '0' + channel || key[kPrefix.size() + 1] != '(') {
    return std::nullopt;
  }
  // With channel 3, "TimerCH3(12)HH" becomes "12)HH": close is 2, the digits are "12", and the
  // suffix left at the end is "HH". From here on a refusal leaves the key shortened, so callers
  // pass a view they can spare.
  key.remove_prefix(kPrefix.size() + 2);
  std::size_t close = key.find(')');
  if (close == std::string_view::npos || close == 0) return std::nullopt;
  std::string_view digits = key.substr(0, close);
  // Only the writer's own digits: no sign, no leading zero.
  if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  int step = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), step);
  // Digits too many for an int come back as an error in ec. The upper bound keeps the result
  // usable as an index into a channel's steps.
  if (ec != std::errc{} || end != digits.data() + digits.size() || step < 0 || step >= kStepCount) {
    return std::nullopt;
  }
  key.remove_prefix(close + 1);
  return step;
}

// "[Channel-" and a digit 0 to 7 select a channel; whatever follows is ignored.
std::optional<int> ChannelOfSection(std::string_view item) {
  constexpr std::string_view kSection = "[Channel-";
  if (item.size() < kSection.size() + 1 || !item.starts_with(kSection)) return std::nullopt;
  // Only one digit is looked at, so "[Channel-12]" selects channel 1.
  char digit = item[kSection.size()];
  if (digit < '0' || digit > '7') return std::nullopt;
  return digit - '0';
}

// The text is built in full before ReplaceFile is called. Both program files are written from the
// same station.Programs; they differ in name, fields and messages.
void Save(Station& station, const ProgramFile& file) {
  try {
    ReplaceFile(station.platform.ProgramFolder() / file.name,
                ProgramText(station.Programs, file.written));
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(file.save_message(error));
  }
}

void Load(Station& station, const ProgramFile& file) {
  std::filesystem::path path = station.platform.ProgramFolder() / file.name;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  try {
    // Works directly on the station's store, not on a copy, so what was read before an error
    // remains in use after the message.
    ApplyProgramFileText(station.Programs, ReadWholeFile(path));
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(file.load_message(error));
  }
}

}  // namespace

void SaveTimerSetFile(Station& station) {
  Save(station, kTimerSetFile);
}
void LoadTimerSetFile(Station& station) {
  Load(station, kTimerSetFile);
}
void SaveTimerSetSingleFile(Station& station) {
  Save(station, kSingleFile);
}
void LoadTimerSetSingleFile(Station& station) {
  Load(station, kSingleFile);
}

// A section line selects the channel, a key selects the step and the suffix selects the field.
// Steps and fields the text does not name keep their values, and a repeated key leaves its last
// value.
void ApplyProgramFileText(ProgramTable& programs, std::string_view text) {
  std::vector<std::string_view> items = SplitItems(text);
  if (items.empty()) throw InputPastEndError();
  std::optional<int> channel;
  for (std::string_view item : items) {
    // An item that is no valid section line leaves the selected channel in force; until the first
    // valid one, entries are skipped.
    if (auto selected = ChannelOfSection(item)) channel = selected;
    auto entry = SplitKeyValue(item);
    if (!entry || !channel) continue;
    // A copy of the view, because StepOfKey cuts it down to the suffix that is compared below.
    std::string_view key = entry->first;
    std::optional<int> step = StepOfKey(key, *channel);
    if (!step) continue;
    // A suffix that matches no field falls through without an error, unlike a value that cannot be
    // converted.
    for (const StepField& field : kStepFields) {
      if (key == field.suffix) {
        field.read(programs[*channel][*step], entry->second);
        break;
      }
    }
  }
}

std::string ProgramFileText(const ProgramTable& programs, bool loop_marks) {
  return ProgramText(programs, loop_marks ? kTimerSetFile.written : kSingleFile.written);
}

// Gives the same lines as the whole file holds for this step, since ProgramText builds them with
// the same helper.
std::string ProgramStepLines(int channel, int step, const SequenceStep& values, bool loop_marks) {
  std::string text;
  AppendStepLines(text, channel, step, values,
                  loop_marks ? kTimerSetFile.written : kSingleFile.written);
  return text;
}
