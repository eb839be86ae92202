// SPDX-License-Identifier: MIT
#include "reports.h"

#include <gtest/gtest.h>

#include "hex_bytes.h"

namespace {

// Channel 3 of the demo in a state whose report bytes are exact: flow off, so PV is a true 0.
Plant KnownPlant() {
  Plant plant = DemoPlant(1);
  SimChannel& ch = plant.channels[2];
  ch.safe_on = true;
  ch.relay_on = true;
  ch.unit = 1;
  ch.full_scale = 0x01F4;
  ch.sv = 0xC8;
  // Reports drop the fraction: 1234.7 goes out as 04 D2, which is 1234.
  ch.sum = 1234.7;
  return plant;
}

TEST(Reports, AllChannelReportHasTheControllersLayout) {
  Plant plant = KnownPlant();
  const Bytes report = AllChannelReport(plant);
  // Three header bytes and eight blocks of 22 make 179, so channel index n, counted from 0, starts
  // at byte 3 + 22 * n.
  ASSERT_EQ(report.size(), 179u);
  EXPECT_EQ(Bytes(report.begin(), report.begin() + 3), HexBytes("02 00 55"));
  // Demo channels 4 and 7 are absent: 0B and nothing else.
  for (int absent : {3, 6}) {
    const auto block = report.begin() + 3 + 22 * absent;
    EXPECT_EQ(Bytes(block, block + 22), HexBytes("0B 00 00 00 00 00 00 00 00 00 00 "
                                                 "00 00 00 00 00 00 00 00 00 00 00"));
  }
  const auto block = report.begin() + 3 + 22 * 2;
  // Numbers are big-endian: within the block, full scale 500 fills bytes 4 to 7, SV 200 bytes 8 to
  // 11, and the sum bytes 18 to 21.
  EXPECT_EQ(Bytes(block, block + 22), HexBytes("00 01 01 01 00 00 01 F4 00 00 00 C8 "
                                               "00 01 00 00 00 00 00 00 04 D2"));
  // Channel 1 flows: flag 01, divisor 10, PV near 500.
  const auto first = report.begin() + 3;
  EXPECT_EQ(first[0], 0x01);
  EXPECT_EQ(Bytes(first + 12, first + 14), HexBytes("00 0A"));
  const int pv = first[16] << 8 | first[17];
  EXPECT_NEAR(pv, 500, 3);
}

TEST(Reports, ChannelRecordHasTheControllersLayout) {
  Plant plant = KnownPlant();
  // Index 2 is sent as the digit 3 (33). The byte before the closing 03 is the low byte of the sum
  // of bytes 1 to 24: 0x6DB leaves DB.
  EXPECT_EQ(ChannelRecord(plant, 2),
            HexBytes("02 33 52 01 00 00 00 04 D2 00 00 00 F0 01 F4 00 C8 00 F1 00 F0 00 F1 "
                     "00 00 DB 03"));
  const Bytes first = ChannelRecord(plant, 0);
  EXPECT_EQ(first[1], 0x31);
  EXPECT_EQ(first[12], 0xF1);
  EXPECT_EQ(first[20], 0xF1);
}

TEST(Reports, ValuesWiderThanTheirBytesReadAsTheLargest) {
  Plant plant = KnownPlant();
  // 70000 needs more than the record's two bytes and 5e9 more than its four. Wrapped instead of
  // clamped, 70000 would read as a believable 4464.
  plant.channels[2].full_scale = 70000;
  plant.channels[2].sum = 5e9;
  const Bytes record = ChannelRecord(plant, 2);
  EXPECT_EQ(Bytes(record.begin() + 13, record.begin() + 15), HexBytes("FF FF"));
  EXPECT_EQ(Bytes(record.begin() + 5, record.begin() + 9), HexBytes("FF FF FF FF"));
  const Bytes report = AllChannelReport(plant);
  // Byte 47 is 3 + 22 * 2, channel 3's block. Full scale has four bytes here, so 70000 (0x11170)
  // goes out whole.
  EXPECT_EQ(Bytes(report.begin() + 47 + 4, report.begin() + 47 + 8), HexBytes("00 01 11 70"));
}

}  // namespace
