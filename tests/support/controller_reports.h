// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "station/serial_port.h"

// What the controller reports about one channel, in device integers.
struct ReportedChannel {
  bool flow = false;
  bool safe = true;
  uint8_t unit = 1;
  bool relay = false;
  uint32_t full_scale = 1000;
  uint32_t sv = 250;
  uint16_t divisor = 10;  // KVX-200: 1, 10, 100 or 1000
  uint32_t pv = 123;
  uint32_t sum = 4567;
};

// The KVX-1000 all-channel report; channels without a value are marked absent.
Bytes AllChannelReportOf(const std::vector<std::optional<ReportedChannel>>& channels);
// The KVX-200 record of channel index `channel`.
Bytes ChannelRecordOf(int channel, const ReportedChannel& reported);
