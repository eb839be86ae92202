// SPDX-License-Identifier: MIT
// Feeds arbitrary received bytes to both report parsers.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "protocol/report_parser.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Holds after either parser, whatever the bytes were. Channels not marked present are skipped, so
// their values are not judged.
void CheckTable(const Station& station) {
  for (const ChannelState& channel : station.Channels) {
    if (!channel.Present) continue;
    Check(channel.Scale != 0);
    Check(std::isfinite(channel.FullScale) && std::isfinite(channel.SV) &&
          std::isfinite(channel.PV) && std::isfinite(channel.Sum));
  }
  std::size_t lines = 0;
  // Stepping by two passes the line end just found, so "a\r\nb\r\n" counts as 2 and the search
  // moves on.
  for (std::size_t at = 0; (at = station.Label1.find("\r\n", at)) != std::string::npos; at += 2) {
    ++lines;
  }
  Check(lines <= 200);
  Check(station.ReceiveCounter >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TestPlatform platform;
  FakeSerialPort port(&platform);
  port.Open();
  Station station(port, platform);
  // As the monitor's load leaves it before the first poll.
  for (ChannelState& channel : station.Channels) channel.Scale = 1;

  port.waiting.assign(data, data + size);
  ParseAllChannelReport(station);
  CheckTable(station);

  // The second parser gets the same bytes again, on the station as the first parser left it, so
  // leftovers from one report format are met by the other.
  port.waiting.assign(data, data + size);
  ParseChannelRecords(station);
  CheckTable(station);
  Check(station.Lab_Debug == std::to_string(station.ReceiveCounter));
  return 0;
}
