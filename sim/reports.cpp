// SPDX-License-Identifier: MIT
#include "reports.h"

#include <algorithm>
#include <cmath>

namespace {

// Fields wider than their bytes read as the largest value the bytes hold.
void PutBigEndian(Bytes& bytes, size_t at, size_t width, double value) {
  const double limit = std::ldexp(1.0, int(8 * width)) - 1;
  // Clamping precedes the cast, since converting a double outside the integer's range is
  // undefined. Fractions are dropped: 75.9 is sent as 75.
  uint64_t v = uint64_t(std::clamp(std::floor(value), 0.0, limit));
  // Fills from the last byte backwards: 500 in two bytes is 01 F4, with F4 written first.
  for (size_t i = width; i-- > 0; v >>= 8) bytes[at + i] = uint8_t(v & 0xFF);
}

uint8_t Flag(bool on, uint8_t yes, uint8_t no) {
  return on ? yes : no;
}

}  // namespace

Bytes AllChannelReport(Plant& plant) {
  Bytes report(kAllChannelReportSize, 0);
  report[0] = 0x02;
  report[1] = 0x00;
  report[2] = 0x55;
  for (int i = 0; i < 8; ++i) {
    const size_t at = 3 + kChannelBlockSize * i;
    const SimChannel& ch = plant.channels[i];
    if (!ch.present) {
      // An absent channel keeps its block, so later channels stay at their fixed offsets; the rest
      // of it remains zero.
      report[at] = 0x0B;
      continue;
    }
    report[at] = Flag(ch.flow_on, 0x01, 0x00);
    report[at + 1] = Flag(ch.safe_on, 0x01, 0x00);
    report[at + 2] = ch.unit;
    report[at + 3] = Flag(ch.relay_on, 0x01, 0x00);
    PutBigEndian(report, at + 4, 4, ch.full_scale);
    PutBigEndian(report, at + 8, 4, ch.sv);
    PutBigEndian(report, at + 12, 2, ch.divisor);
    PutBigEndian(report, at + 14, 4, ReportedPV(plant, i));
    PutBigEndian(report, at + 18, 4, ch.sum);
  }
  return report;
}

// `channel` is 0 to 7; at() throws beyond that. Presence is not checked here, so the caller
// decides whether an absent channel answers.
Bytes ChannelRecord(Plant& plant, int channel) {
  const SimChannel& ch = plant.channels.at(channel);
  Bytes record(kChannelRecordSize, 0);
  record[0] = 0x02;
  record[1] = uint8_t(0x31 + channel);
  record[2] = 0x52;
  record[3] = Flag(ch.relay_on, 0x01, 0x00);
  PutBigEndian(record, 5, 4, ch.sum);
  // Two bytes here against four in AllChannelReport, so PV, full scale and SV above 65535 are sent
  // as 65535.
  PutBigEndian(record, 9, 2, ReportedPV(plant, channel));
  record[12] = ch.decimal_code;
  PutBigEndian(record, 13, 2, ch.full_scale);
  PutBigEndian(record, 15, 2, ch.sv);
  record[18] = uint8_t(0xF0 + ch.unit);
  record[20] = Flag(ch.flow_on, 0xF1, 0xF0);
  record[22] = Flag(ch.safe_on, 0xF1, 0xF0);
  record[26] = 0x03;
  // Must come last: AddCheckSum is given the whole record, so every other byte has to be in place.
  record[25] = AddCheckSum(record);
  return record;
}
