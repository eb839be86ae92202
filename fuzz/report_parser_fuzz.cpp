// SPDX-License-Identifier: MIT
// Feeds arbitrary received bytes to both report decoders.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "protocol/report_decoder.h"

namespace {

// Aborts in every build, unlike assert, so the fuzzer records the failing input as a crash.
void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckTable(const ChannelTable& channels) {
  for (const ChannelState& channel : channels) {
    // Absent channels are exempt: their scale may be zero and their numbers need not be finite.
    if (!channel.Present) continue;
    Check(channel.Scale != 0);
    Check(std::isfinite(channel.FullScale) && std::isfinite(channel.SV) &&
          std::isfinite(channel.PV) && std::isfinite(channel.Sum));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes bytes(data, data + size);
  // As the monitor's load leaves the table before the first poll.
  ChannelTable before{};
  for (ChannelState& channel : before) channel.Scale = 1;

  const DecodedReport report = DecodeAllChannelReport(bytes, before);
  CheckTable(report.channels);
  // Stored and error exclude each other, but a report with neither passes.
  Check(!(report.stored && report.error));
  if (report.error) Check(report.error->channel >= 0 && report.error->channel < kChannelCount);

  // The same bytes go through the second decoder, which starts from the table the first one
  // returned rather than from `before`.
  const DecodedReport records = DecodeChannelRecords(bytes, report.channels);
  CheckTable(records.channels);
  Check(!records.error);
  Check(records.stored == records.present_stored);
  return 0;
}
