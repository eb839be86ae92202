// SPDX-License-Identifier: MIT
#include "polling/poll_cycle.h"

#include <string>
#include <string_view>

#include "protocol/frames.h"
#include "protocol/port_watch.h"
#include "protocol/report_parser.h"
#include "station/station.h"

namespace {
constexpr int kRequestSpacingMs = 50;
constexpr int kChannelRecordsDelayMs = 300;
constexpr int kAllChannelReportDelayMs = 500;
// The newest-first trace is only ever prepended to; a day of stray bytes would grow it (and the
// box that shows it each tick) without end. The newest traces are the ones worth reading.
constexpr std::size_t kNewestFirstTraceKeep = 32 * 1024;
constexpr std::string_view kClearTraceHead = "---------- [ClearRCV]\r\n";
}  // namespace

void ClearReceiveBuffer(Station& station) {
  if (station.MSComm1.InBufferCount() <= 0) return;
  Bytes dropped = station.MSComm1.Input();
  station.Text_Debug = std::string(kClearTraceHead) + HexDumpFrame(dropped);
}

void ClearReceiveBufferNewestFirst(Station& station) {
  if (station.MSComm1.InBufferCount() <= 0) return;
  Bytes dropped = station.MSComm1.Input();
  station.Text_Debug =
      std::string(kClearTraceHead) + HexDumpFrame(dropped) + "\r\n\r\n" + station.Text_Debug;
  if (station.Text_Debug.size() <= kNewestFirstTraceKeep) return;
  // Cut where the first trace that does not fit starts, so no trace is left half shown.
  const std::size_t cut = station.Text_Debug.rfind(kClearTraceHead, kNewestFirstTraceKeep);
  station.Text_Debug.resize(cut == 0 || cut == std::string::npos ? kNewestFirstTraceKeep : cut);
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
    last_poll_second = second;
    return true;
  }
  // The safe sequence's frames go out alone; the second is sampled with the last values, as while
  // the controller is lost.
  if (station.SafeSequence) {
    last_poll_second = second;
    return true;
  }
  ClearReceiveBufferNewestFirst(station);
  bool sent = true;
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
  last_poll_second = second;
  return sent;
}

int SendFamilyRequests(Station& station) {
  if (!station.MSComm1.PortOpen()) return 0;
  ClearReceiveBuffer(station);
  switch (station.MODEL_NO) {
    case 0:
      for (int16_t channel = 0; channel < kChannelCount; ++channel) {
        REQUEST_CH_DATA(station, channel);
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

bool ReadFamilyReport(Station& station) {
  switch (station.MODEL_NO) {
    case 0:
      return ParseChannelRecords(station);
    case 1:
      return ParseAllChannelReport(station);
    default:
      return false;
  }
}

void SendSafeOnToFirstUnsafeChannel(Station& station) {
  // A closed port takes no command; the report after its return says again who is not in SAFE.
  if (station.SafeSequence || !PortTakesCommands(station)) return;
  // One garbled reply must not put a channel back into SAFE: two reports in a row must agree.
  auto leaving = [](const ChannelState& c) { return c.Present && !c.SafeOn; };
  for (int16_t i = 0; i < kChannelCount; ++i) {
    if (leaving(station.Channels[i]) && leaving(station.PreviousReport[i])) {
      CTRL_SAFE_ON(station, i);
      return;
    }
  }
}
