// SPDX-License-Identifier: MIT
#pragma once

#include "plant.h"

inline constexpr size_t kAllChannelReportSize = 179;
inline constexpr size_t kChannelBlockSize = 22;
inline constexpr size_t kChannelRecordSize = 27;

// KVX-1000 answer to REQUEST_ALL_DATA: 02 00 55 and eight 22-byte blocks; an absent channel's block
// is 0B followed by zeros.
Bytes AllChannelReport(Plant& plant);
// KVX-200 answer to REQUEST_CH_DATA of a present channel: one 27-byte record, AddCheckSum over
// bytes 1 to 24 at 25 and ETX at 26.
Bytes ChannelRecord(Plant& plant, int channel);
