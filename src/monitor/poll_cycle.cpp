/*
 * Drops stale input, sends the requests that fit MODEL_NO and parses the reply. The monitor path
 * hands back a delay in milliseconds that must pass before the parse step, which picks its parser
 * from the same MODEL_NO. The logging path runs at most once per clock second and tells its caller
 * whether there is an answer to read. The SAFE step works from the channel table, not from the
 * port.
 */
#include "monitor/poll_cycle.h"

#include "protocol/frames.h"
#include "protocol/port_watch.h"
#include "protocol/report_parser.h"
#include "station/station.h"

namespace {
constexpr int kRequestSpacingMs = 50;
constexpr int kChannelRecordsDelayMs = 300;
constexpr int kAllChannelReportDelayMs = 500;
}  // namespace

void ClearReceiveBuffer(Station& station) {
  if (station.MSComm1.InBufferCount() <= 0) return;
  Bytes dropped = station.MSComm1.Input();
  station.Text_Debug = "---------- [ClearRCV]\r\n" + HexDumpFrame(dropped);
}

void ClearReceiveBufferNewestFirst(Station& station) {
  if (station.MSComm1.InBufferCount() <= 0) return;
  Bytes dropped = station.MSComm1.Input();
  station.Text_Debug =
      "---------- [ClearRCV]\r\n" + HexDumpFrame(dropped) + "\r\n\r\n" + station.Text_Debug;
}

bool LoggingPoll(Station& station, int16_t& last_poll_second, LoggingRequests requests) {
  const auto second = static_cast<int16_t>(station.platform.Now().second);
  if (second == last_poll_second) return false;
  WatchPort(station);
  // A closed port cannot be asked for its waiting bytes; asking would raise an error every tick.
  if (!station.MSComm1.PortOpen()) {
    // A lost controller keeps its seconds: the answer is read all the same and the sample repeats
    // the last values, so sample n stays n seconds after the start.
    if (!station.PortLost) return false;
    // Using up the second here holds a lost port to one true result per second as well.
    last_poll_second = second;
    return true;
  }
  ClearReceiveBufferNewestFirst(station);
  bool sent = true;
  // AllChannel overrides the family, so model 0 then gets one request instead of eight.
  if (requests == LoggingRequests::AllChannel || station.MODEL_NO == 1) {
    REQUEST_ALL_DATA(station);
  } else if (station.MODEL_NO == 0) {
    for (int16_t channel = 0; channel < kChannelCount; ++channel) {
      REQUEST_CH_DATA(station, channel);
      station.platform.Sleep(kRequestSpacingMs);
    }
  } else {
    sent = false;
  }
  // Stored only after the sends, so a request that throws leaves the second open for another try.
  last_poll_second = second;
  return sent;
}

int MonitorPoll(Station& station) {
  if (!station.MSComm1.PortOpen()) return 0;
  ClearReceiveBuffer(station);
  switch (station.MODEL_NO) {
    case 0:
      for (int16_t channel = 0; channel < kChannelCount; ++channel) {
        REQUEST_CH_DATA(station, channel);
        // The eight pauses block for 400 ms in total, and the returned delay comes on top of that.
        station.platform.Sleep(kRequestSpacingMs);
      }
      return kChannelRecordsDelayMs;
    case 1:
      REQUEST_ALL_DATA(station);
      return kAllChannelReportDelayMs;
    default:
      return 0;
  }
}

bool MonitorParse(Station& station) {
  switch (station.MODEL_NO) {
    case 0:
      return ParseChannelRecords(station);
    case 1:
      return ParseAllChannelReport(station);
    default:
      return false;
  }
}

// The lowest index wins: with 2 and 5 out of SAFE, 2 is returned until the table shows it SafeOn,
// then 5.
std::optional<int16_t> ChannelLeavingSafe(const ChannelTable& channels) {
  for (int16_t i = 0; i < kChannelCount; ++i) {
    if (channels[i].Present && !channels[i].SafeOn) return i;
  }
  return std::nullopt;
}

void KeepChannelsSafe(Station& station) {
  if (auto channel = ChannelLeavingSafe(station.Channels)) CTRL_SAFE_ON(station, *channel);
}
