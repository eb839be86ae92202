/*
 * Builds the text of an all-channel logging file: a fixed header, then rows whose SV and PV pairs
 * must follow the header's column order.
 */
#include "storage/logging_csv.h"

#include "common/number_text.h"
#include "monitor/value_formats.h"

std::string AllChannelCsvHeader() {
  return "NUM, Time, CH1-SV, CH1-PV, CH2-SV, CH2-PV, CH3-SV, CH3-PV, CH4-SV, CH4-PV, CH5-SV, "
         "CH5-PV, CH6-SV, CH6-PV, CH7-SV, CH7-PV, CH8-SV, CH8-PV\r\n";
}

std::string AllChannelCsvRow(int32_t n, const LogSample& sv, const LogSample& pv) {
  std::string row = std::to_string(n) + "," + FormatHMS(n);
  for (std::size_t c = 0; c < sv.size(); ++c)
    row += "," + NumberText(sv[c]) + "," + NumberText(pv[c]);
  return row + "\r\n";
}
