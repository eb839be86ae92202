// SPDX-License-Identifier: MIT
#include "ctl/ctl_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "common/number_text.h"
#include "values/value_formats.h"

namespace {

// Row fills its cells in this order and Json picks them out by position, so a column added or
// moved here must change in both.
constexpr std::array<const char*, 10> kColumns = {"CH",   "PRESENT", "PV",   "SV",   "FS",
                                                  "UNIT", "SUM",     "FLOW", "SAFE", "RELAY"};

std::vector<std::string> Row(int index, const ChannelState& c) {
  std::vector<std::string> row{std::to_string(index + 1), c.Present ? "yes" : "absent"};
  if (!c.Present) {
    // An absent channel still gets all ten cells, the last eight empty, so its CSV line has as
    // many commas as the others.
    row.resize(kColumns.size(), "");
    return row;
  }
  std::string unit = UnitLabel(c.UnitCode);
  // Cuts the label's first and last byte; a label shorter than two bytes stays whole.
  if (unit.size() >= 2) unit = unit.substr(1, unit.size() - 2);
  row.insert(row.end(),
             {FormatScaled(c.PV, c.Scale), FormatScaled(c.SV, c.Scale),
              FormatScaled(c.FullScale, c.Scale), unit, NumberText(c.Sum), c.FlowOn ? "ON" : "OFF",
              c.SafeOn ? "ON" : "OFF", c.RelayOn ? "ON" : "OFF"});
  return row;
}

std::string Json(const ChannelTable& table) {
  std::string text = "[\n";
  for (int i = 0; i < kChannelCount; ++i) {
    const ChannelState& c = table[i];
    auto row = Row(i, c);
    text += "  {\"channel\": " + row[0] + ", \"present\": " + (c.Present ? "true" : "false");
    if (c.Present) {
      // The scaled values go out as quoted text, exactly as the table shows them, while the sum
      // goes out bare as a number. The switches are read from the channel because the row holds
      // them as ON and OFF.
      text += ", \"pv\": \"" + row[2] + "\", \"sv\": \"" + row[3] + "\", \"fs\": \"" + row[4] +
              "\", \"unit\": \"" + row[5] + "\", \"sum\": " + row[6] +
              ", \"flow\": " + (c.FlowOn ? "true" : "false") +
              ", \"safe\": " + (c.SafeOn ? "true" : "false") +
              ", \"relay\": " + (c.RelayOn ? "true" : "false");
    }
    // JSON allows no comma after the last element.
    text += i + 1 < kChannelCount ? "},\n" : "}\n";
  }
  return text + "]\n";
}

// The characters a UTF-8 text shows: its bytes less those that continue a character.
std::size_t Shown(const std::string& text) {
  // Continuation bytes have the form 10xxxxxx. "°C" is C2 B0 43: B0 is skipped, so the count is 2.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::string ChannelTableText(const ChannelTable& table, CtlRequest::Format format) {
  if (format == CtlRequest::Format::Json) return Json(table);
  std::vector<std::vector<std::string>> rows{{kColumns.begin(), kColumns.end()}};
  for (int i = 0; i < kChannelCount; ++i) rows.push_back(Row(i, table[i]));
  return RowsText(rows, format == CtlRequest::Format::Csv);
}

std::string RowsText(const std::vector<std::vector<std::string>>& rows, bool csv) {
  std::string text;
  if (csv) {
    for (const auto& row : rows) {
      for (std::size_t k = 0; k < row.size(); ++k) text += (k ? "," : "") + row[k];
      text += "\n";
    }
    return text;
  }
  std::vector<std::size_t> width;
  for (const auto& row : rows) {
    // Rows may differ in length; a column first met here starts at width 0.
    width.resize(std::max(width.size(), row.size()));
    for (std::size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], Shown(row[k]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t k = 0; k < row.size(); ++k) {
      // The first pass made each width at least its cell's count, so the unsigned subtraction
      // cannot wrap. Under PRESENT, 7 wide, "yes" gets 4 + 2 spaces.
      line += row[k] + std::string(width[k] - Shown(row[k]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}
