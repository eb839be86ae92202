// SPDX-License-Identifier: MIT
#include "storage/ramps_file.h"

#include <array>

#include "common/messages.h"
#include "common/run_time_error.h"
#include "station/station.h"
#include "storage/file_io.h"
#include "storage/text_items.h"

namespace {

// Turns the ramp seconds of each channel's steps into text lines and back, and keeps the station's
// table in step with the file on disk. A load stores the raw text in RampsFileSeen and notes a
// refusal in RampsFileRefused; a save checks the disk against both to decide whether the present
// file must be kept aside before it is replaced. A load therefore belongs before the first save.
// The two Told functions wrap these steps for the program folder and turn their results and errors
// into messages.
constexpr std::size_t kMaxSecondsDigits = 5;

// The number of `text` when it is digits only, without a leading zero, from `low` to `high`.
std::optional<int32_t> Whole(std::string_view text, int32_t low, int32_t high) {
  // Five digits are enough for 86400 and hold the value below to 99999 at most, so the
  // multiplication cannot overflow. A lone "0" passes here and is left to the range test, which
  // refuses it for channels and steps.
  if (text.empty() || text.size() > kMaxSecondsDigits || (text.size() > 1 && text[0] == '0')) {
    return std::nullopt;
  }
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

struct RampKey {
  int channel = 0;
  int step = 0;
};

// "CH3_STEP12" as channel 2, step 11.
std::optional<RampKey> ReadKey(std::string_view key) {
  constexpr std::string_view kChannel = "CH";
  constexpr std::string_view kStep = "_STEP";
  if (!key.starts_with(kChannel)) return std::nullopt;
  key.remove_prefix(kChannel.size());
  // The split is at the first "_STEP"; a second one, as in "CH1_STEP2_STEP3", stays in the step
  // part and fails the digit test in Whole.
  const std::size_t at = key.find(kStep);
  if (at == std::string_view::npos) return std::nullopt;
  const auto channel = Whole(key.substr(0, at), 1, kChannelCount);
  const auto step = Whole(key.substr(at + kStep.size()), 1, kStepCount);
  if (!channel || !step) return std::nullopt;
  return RampKey{*channel - 1, *step - 1};
}

RunTimeError BadLine(std::size_t number, std::string_view line, std::string_view why) {
  return {kErrTypeMismatch, std::string(kRampsFileName) + " line " + std::to_string(number) +
                                ": \"" + std::string(line) + "\" " + std::string(why)};
}

bool AnyRamp(const RampTable& ramps) {
  for (const ChannelRamps& channel : ramps) {
    for (int32_t seconds : channel) {
      if (seconds > 0) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<int32_t> ReadRampSeconds(std::string_view text) {
  return Whole(text, 0, kMaxRampSeconds);
}

RampTable ParseRampsText(std::string_view text) {
  RampTable ramps{};
  // Zero is both a valid value and the default, so the ramps alone cannot show that a step was
  // given; with this table a second "CH1_STEP1=0" is still refused.
  std::array<std::array<bool, kStepCount>, kChannelCount> given{};
  std::size_t number = 0;
  for (std::string_view line : SplitLines(text)) {
    // Blank lines count too, so an error gives the line's number as an editor shows it.
    ++number;
    if (line.empty()) continue;
    const auto entry = SplitKeyValue(line);
    if (!entry) throw BadLine(number, line, "is no CHn_STEPm=SECONDS");
    const auto key = ReadKey(entry->first);
    if (!key) throw BadLine(number, line, "names no step (CH1 to CH8, STEP1 to STEP20)");
    const auto seconds = ReadRampSeconds(entry->second);
    if (!seconds) throw BadLine(number, line, "has no whole number of seconds from 0 to 86400");
    if (given[key->channel][key->step]) throw BadLine(number, line, "gives its step a second time");
    given[key->channel][key->step] = true;
    ramps[key->channel][key->step] = *seconds;
  }
  return ramps;
}

std::string RampsText(const RampTable& ramps) {
  std::string text;
  for (int c = 0; c < kChannelCount; ++c) {
    for (int s = 0; s < kStepCount; ++s) {
      // A step at 0 gets no line, and parsing reads a missing line as 0 again.
      if (ramps[c][s] <= 0) continue;
      text += "CH" + std::to_string(c + 1) + "_STEP" + std::to_string(s + 1) + "=" +
              std::to_string(ramps[c][s]);
      text += kCrLf;
    }
  }
  return text;
}

std::string LoadRampsFile(Station& station, const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kRampsFileName;
  // Both are reset before the file is looked for. After a load that found no file, one with any
  // content that turns up later differs from the empty text, so the save keeps it aside.
  station.RampsFileRefused = false;
  station.RampsFileSeen.clear();
  try {
    std::error_code ec;
    // As with the program files, no file leaves the steps as they are.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return {};
    station.RampsFileSeen = ReadWholeFile(path);
    // The parser throws before it returns a table, so the station never holds the ramps of half a
    // file; the handler below then clears those it had.
    station.Ramps = ParseRampsText(station.RampsFileSeen);
  } catch (const RunTimeError& error) {
    station.Ramps = {};
    station.RampsFileRefused = true;
    const std::string& why = error.description;
    // The parser's errors name the file already; a read error names the path.
    return why.starts_with(kRampsFileName) ? why : path.string() + ": " + why;
  }
  return {};
}

std::string SaveRampsFile(Station& station, const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kRampsFileName;
  std::error_code ec;
  // The link itself is examined, not its target, so a link that leads nowhere still counts as
  // present.
  const bool present = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  // A present file is rewritten even when no ramp is left; otherwise the old ramps would come back
  // at the next load.
  if (!present && !AnyRamp(station.Ramps)) return {};
  if (const std::string refusal = LinkRefusal(path); !refusal.empty()) {
    throw RunTimeError{kErrPathFileAccess, refusal};
  }
  std::filesystem::path keep_as;
  // The refusal is tested first, so a file that could not be read at loading is kept aside without
  // a second read that could throw.
  if (present && (station.RampsFileRefused || ReadWholeFile(path) != station.RampsFileSeen)) {
    keep_as = FreeKeptPath(folder, kBadRampsFileName);
  }
  const std::string text = RampsText(station.Ramps);
  ReplaceFile(path, text, keep_as);
  // Updated only once the replacement has succeeded: if it throws, the next save still compares
  // with the old text and still knows of a refusal.
  station.RampsFileSeen = text;
  station.RampsFileRefused = false;
  if (keep_as.empty()) return {};
  return path.string() +
         " did not read or was changed on disk since the station read it: kept as " +
         keep_as.string();
}

void LoadRampsFileTold(Station& station) {
  const std::string refusal = LoadRampsFile(station, station.platform.ProgramFolder());
  if (refusal.empty()) return;
  station.platform.ShowMessage(refusal +
                               "\r\nNo step ramps until it is mended; the next save keeps it as " +
                               std::string(kBadRampsFileName) + ".");
}

void SaveRampsFileTold(Station& station) {
  const std::filesystem::path folder = station.platform.ProgramFolder();
  try {
    const std::string kept = SaveRampsFile(station, folder);
    if (!kept.empty()) station.platform.ShowMessage(kept);
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage((folder / kRampsFileName).string() + ": " + error.description);
  }
}
