// SPDX-License-Identifier: MIT
#include "storage/main_settings_file.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "common/number_text.h"
#include "protocol/report_parser.h"
#include "station/station.h"
#include "storage/file_io.h"
#include "storage/text_items.h"

namespace {

// Loads and saves the station's persistent settings as KEY=VALUE lines under one section line. One
// table of member pointers drives both directions, so reading and writing agree on each integer
// key and its width. Loading splits the text into items and hands each pair to ApplySetting;
// saving builds the whole text before the file is replaced. A failed load sets
// MainSettingLoadFailed, which the next save reads and, once it succeeds, clears.
constexpr std::string_view kFileName = "MainSetting.Set";
// Where a file that failed to load is kept.
constexpr std::string_view kBadFileName = "MainSetting.Set.bad";
constexpr std::string_view kSection = "[SETTING VALUE]";
constexpr std::string_view kTotalFlowKey = "TOTALFLOW_CHECK";

// The integer settings in the order the file holds them; exactly one of the two members is set.
struct IntegerSetting {
  std::string_view key;
  int16_t Station::*narrow;
  int32_t Station::*wide;
};

constexpr IntegerSetting kIntegerSettings[] = {
    {"MODEL_NO", &Station::MODEL_NO, nullptr},           {"COM_PORT", &Station::COM_PORT, nullptr},
    {"REPEATNO", &Station::REPEATNO, nullptr},           {"REPEATMO", &Station::REPEATMO, nullptr},
    {"COM_BAUD_RATE", nullptr, &Station::COM_BAUD_RATE}, {"VIEW_X", &Station::VIEW_X, nullptr},
};

void AddLine(std::string& text, std::string_view key, const std::string& value) {
  text.append(key).append("=").append(value).append(kCrLf);
}

// A key that matches neither the table nor a TOTALFLOW_CHECK element is ignored without an error.
// Keys compare exactly, so a blank before the "=" makes a key unknown.
void ApplySetting(Station& station, std::string_view key, std::string_view value) {
  for (const IntegerSetting& setting : kIntegerSettings) {
    if (key != setting.key) continue;
    if (setting.narrow) {
      station.*setting.narrow = StrictToInt16(value);
    } else {
      station.*setting.wide = StrictToInt32(value);
    }
    return;
  }
  // The name and exactly one digit: "TOTALFLOW_CHECK3" sets element 3, while "TOTALFLOW_CHECK8"
  // and "TOTALFLOW_CHECK12" match nothing.
  if (key.size() == kTotalFlowKey.size() + 1 && key.starts_with(kTotalFlowKey) &&
      key.back() >= '0' && key.back() <= '7') {
    station.TOTALFLOW_CHECK[key.back() - '0'] = TextToNumber(value);
  }
}

std::filesystem::path SettingsPath(Station& station) {
  return station.platform.ProgramFolder() / kFileName;
}

}  // namespace

void ApplyMainSettingText(Station& station, std::string_view text) {
  std::vector<std::string_view> items = SplitItems(text);
  // Only a text without a single character gives no items; a lone line end already gives one empty
  // item.
  if (items.empty()) throw InputPastEndError();
  bool in_section = false;
  for (std::string_view item : items) {
    // The first five characters, "[SETT", decide. Entries before that line are passed over, and
    // the flag is not cleared again, so entries after a later section line still apply.
    if (item.substr(0, 5) == kSection.substr(0, 5)) in_section = true;
    auto entry = SplitKeyValue(item);
    if (entry && in_section) ApplySetting(station, entry->first, entry->second);
  }
}

std::string MainSettingText(const Station& station) {
  std::string text(kSection);
  text += kCrLf;
  for (const IntegerSetting& setting : kIntegerSettings) {
    AddLine(text, setting.key,
            std::to_string(setting.narrow ? station.*setting.narrow : station.*setting.wide));
  }
  for (std::size_t i = 0; i < station.TOTALFLOW_CHECK.size(); ++i) {
    AddLine(text, std::string(kTotalFlowKey) + std::to_string(i),
            NumberText(station.TOTALFLOW_CHECK[i]));
  }
  return text;
}

void LoadMainSettingFile(Station& station) {
  std::filesystem::path path = SettingsPath(station);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  try {
    ApplyMainSettingText(station, ReadWholeFile(path));
  } catch (const RunTimeError& error) {
    // The entries after the bad one were not read; the next save would write defaults over them.
    station.MainSettingLoadFailed = true;
    AppendLabel1Line(station, std::string(kFileName) + " " + ShortErrMessage(error) + ": kept as " +
                                  std::string(kBadFileName) + " before it is written again");
    station.platform.ShowMessage(ShortErrMessage(error));
  }
}

void SaveMainSettingFile(Station& station) {
  std::filesystem::path path = SettingsPath(station);
  std::filesystem::path keep;
  if (station.MainSettingLoadFailed) keep = path.parent_path() / kBadFileName;
  try {
    ReplaceFile(path, MainSettingText(station), keep);
    // Reached only when ReplaceFile did not throw: after a failed save the flag stays set, and the
    // next save passes the name for the bad file again.
    station.MainSettingLoadFailed = false;
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(error.description);
  }
}
