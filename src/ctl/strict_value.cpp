// SPDX-License-Identifier: MIT
#include "ctl/strict_value.h"

#include "common/number_text.h"
#include "common/run_time_error.h"
#include "values/edit_limits.h"
#include "values/value_formats.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Steps over digits from `i`; their count.
std::size_t SkipDigits(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i - start;
}

}  // namespace

bool IsStrictNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = SkipDigits(text, i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += SkipDigits(text, i);
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (SkipDigits(text, i) == 0) return false;
  }
  return i == text.size();
}

std::string ValueRefusal(Command command, std::string_view text) {
  const std::string shown = "\"" + std::string(text) + "\"";
  if (!IsStrictNumber(text)) return "VALUE must be one number, not " + shown;
  if (IsBelowZero(text)) return "VALUE must not be below 0, not " + shown;
  if (command != Command::FV_SET) return "";
  // A full scale's decimals are the digits written after its "."; an exponent would move them.
  if (text.find_first_of("eE") != std::string_view::npos) {
    return "FV_SET takes its VALUE without an exponent, not " + shown;
  }
  // Decimals past the third have no code: the frame would carry every digit as a whole number.
  const std::size_t point = text.rfind('.');
  if (point != std::string_view::npos && text.size() - point > 4) {
    return "FV_SET takes at most 3 decimals, not " + shown;
  }
  // The windows' own limit on a typed full scale.
  if (LimitFullScaleText(std::string(text))) {
    return "FV_SET takes a full scale of at most 5000, as the windows do, not " + shown;
  }
  return "";
}

std::string SetValueRefusal(int16_t model, const ChannelState& channel, std::string_view value) {
  if (IsBelowZero(value)) return "below 0";
  CommandArgs args;
  args.value = std::string(value);
  args.scale = channel.Scale;
  args.unit_code = channel.UnitCode;
  // Compared as the frame carries both, so a value the scale rounds onto the full scale may go.
  const double full_scale = RoundHalfEven(channel.FullScale * SetValueMultiplier(channel.Scale));
  try {
    if (DeviceSetValue(args) > full_scale) {
      return "above the channel's full scale " + FormatScaled(channel.FullScale, channel.Scale);
    }
    if (!BuildFrame(model, Command::SV_SET, 0, args))
      return "no frame of model " + std::to_string(model);
  } catch (const RunTimeError& e) {
    return e.description;
  }
  return "";
}

bool IsBelowZero(std::string_view text) {
  return text.starts_with('-') && TextToNumber(text) != 0;
}
