// SPDX-License-Identifier: MIT
#include "support/controller_reports.h"

namespace {

// Builds controller reports byte by byte from channel values, in two fixed layouts with big-endian
// numbers. The all-channel report is a 3-byte header and eight 22-byte blocks, 179 bytes in all,
// while the single-channel record has 27 bytes and carries its divisor as a code.
void PutBigEndian(Bytes& bytes, std::size_t at, uint32_t value, int width) {
  // Fills from the last byte backwards: 4567 at width 4 gives 00 00 11 D7. Bits beyond the width
  // are dropped, so a 2-byte field holds at most 65535.
  for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<uint8_t>(value);
}

uint8_t DecimalCode(uint16_t divisor) {
  switch (divisor) {
    case 1000:
      return 0xF3;
    case 100:
      return 0xF2;
    case 10:
      return 0xF1;
    default:
      return 0xF0;
  }
}

}  // namespace

Bytes AllChannelReportOf(const std::vector<std::optional<ReportedChannel>>& channels) {
  Bytes report{0x02, 0x00, 0x55};
  for (std::size_t i = 0; i < 8; ++i) {
    Bytes block(22, 0);
    // Missing and empty entries both become an absent block; entries past the eighth are ignored.
    if (i < channels.size() && channels[i]) {
      const ReportedChannel& c = *channels[i];
      block[0] = c.flow ? 0x01 : 0x00;
      block[1] = c.safe ? 0x01 : 0x00;
      block[2] = c.unit;
      block[3] = c.relay ? 0x01 : 0x00;
      PutBigEndian(block, 4, c.full_scale, 4);
      PutBigEndian(block, 8, c.sv, 4);
      PutBigEndian(block, 12, c.divisor, 2);
      PutBigEndian(block, 14, c.pv, 4);
      PutBigEndian(block, 18, c.sum, 4);
    } else {
      block[0] = 0x0B;
    }
    report.insert(report.end(), block.begin(), block.end());
  }
  return report;
}

Bytes ChannelRecordOf(int channel, const ReportedChannel& c) {
  Bytes record(27, 0);
  record[0] = 0x02;
  record[1] = static_cast<uint8_t>(0x31 + channel);
  record[2] = 0x52;
  record[3] = c.relay ? 0x01 : 0x00;
  PutBigEndian(record, 5, c.sum, 4);
  PutBigEndian(record, 9, c.pv, 2);
  record[12] = DecimalCode(c.divisor);
  PutBigEndian(record, 13, c.full_scale, 2);
  PutBigEndian(record, 15, c.sv, 2);
  record[18] = static_cast<uint8_t>(0xF0 + c.unit);
  record[20] = c.flow ? 0xF1 : 0xF0;
  record[22] = c.safe ? 0xF1 : 0xF0;
  return record;
}
