// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "station/channel_table.h"
#include "station/serial_port.h"

// The decoders of the controller's replies: bytes in, channel states out. They neither read the
// port nor trace; the readers in report_parser.h do that and commit what comes out.

// Where a decode stopped: the run-time error, the channel being read (0 to 7) and the quantity it
// was about to read ("First", "FullScale", "SV", "자릿수", "PV" or "SUM").
struct DecodeError {
  int number = 0;
  std::string description;
  int channel = 0;
  std::string_view stage;
};

struct DecodedReport {
  // The table as the reply leaves it: what it does not say keeps its value from `before`.
  ChannelTable channels{};
  // A whole all-channel report, or at least one channel record.
  bool stored = false;
  // A present channel's numbers were stored, which answers a pending flow command.
  bool present_stored = false;
  std::optional<DecodeError> error;
};

// KVX-1000: the report at the start of `report` (header 02 00 55, then eight 22-byte blocks).
// Without the header nothing is stored. A report cut short or a divisor past 16 bits stops the
// decode: the channels before keep their new values, the one being read its flags only.
DecodedReport DecodeAllChannelReport(const Bytes& report, const ChannelTable& before);

// KVX-200: the whole 27-byte records (02, "1" to "8", 52) at offsets 27·k; when none starts at 0,
// those found at any offset that overlap no record at 27·k. The later of two records of a channel
// wins and channels without a record are absent. Records are read only when whole, so this decode
// never fails.
DecodedReport DecodeChannelRecords(const Bytes& bytes, const ChannelTable& before);

// Whether a whole all-channel report starts anywhere among `bytes`, told by its shape alone.
bool HoldsAllChannelReport(const Bytes& bytes);
