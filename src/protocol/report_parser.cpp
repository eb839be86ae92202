// SPDX-License-Identifier: MIT
#include "protocol/report_parser.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "common/run_time_error.h"
#include "protocol/frames.h"
#include "protocol/report_decoder.h"
#include "station/station.h"

namespace {

// Moves waiting controller bytes from the port into the station's channel table. Each of the two
// parsers runs a reader that checks the port, takes the bytes, decodes them against the current
// table and commits the result. The reader hands a stop back as a DecodeError instead of throwing,
// and the parser words it, to Label1 for the all-channel report and in a message box for the
// records. Both then refresh the shown receive counter.
constexpr int kReportMinimum = 101;  // fewer waiting bytes stay in the port
constexpr int kRecordsMinimum = 6;
constexpr std::size_t kLabel1Lines = 200;

void ShowReceiveCounter(Station& station) {
  station.Lab_Debug = std::to_string(station.ReceiveCounter);
}

void CommitDecoded(Station& station, const DecodedReport& decoded) {
  // Must come before the next line overwrites the table, or the previous report would equal the
  // new one.
  station.PreviousReport = station.Channels;
  station.Channels = decoded.channels;
  // A reply that finds every channel absent leaves the flow command pending.
  if (decoded.present_stored) station.FlowCommandPending = false;
}

// A port error stops the reader before its first channel, as a decode error would there.
DecodeError PortStop(const RunTimeError& error) {
  // Channel 0 comes out as CH:1 in the Label1 line, and PG stays empty because no stage was
  // reached.
  return {error.number, error.description, 0, {}};
}

// Empty means no error, not that a report came: too few bytes or a missing header also end so, and
// only `stored` tells them apart.
std::optional<DecodeError> ReadAllChannelReport(Station& station, bool& stored) {
  try {
    if (!station.MSComm1.PortOpen()) return std::nullopt;
    if (station.MSComm1.InBufferCount() >= kReportMinimum) {
      const Bytes report = station.MSComm1.Input();
      station.ReceiveCounter = 0;
      const DecodedReport decoded = DecodeAllChannelReport(report, station.Channels);
      // Bytes without the header said nothing, and leave the table and the report before alone.
      if (decoded.stored || decoded.error) CommitDecoded(station, decoded);
      // Returns before the increment below, so the counter stays 0 and `stored` false, though the
      // channels decoded before the stop are already committed.
      if (decoded.error) return decoded.error;
      stored = decoded.stored;
    }
    // Stops at the top instead of failing on every poll once no report has come for hours.
    if (station.ReceiveCounter < std::numeric_limits<int16_t>::max()) ++station.ReceiveCounter;
  } catch (const RunTimeError& error) {
    return PortStop(error);
  }
  return std::nullopt;
}

std::optional<DecodeError> ReadChannelRecords(Station& station, bool& stored) {
  try {
    if (!station.MSComm1.PortOpen() || station.MSComm1.InBufferCount() < kRecordsMinimum) {
      return std::nullopt;
    }
    const Bytes bytes = station.MSComm1.Input();
    station.ReceiveCounter = 0;
    station.Text_Debug = HexDumpRecords(bytes);
    const DecodedReport decoded = DecodeChannelRecords(bytes, station.Channels);
    // Committed even when no record was found, which marks every channel absent.
    CommitDecoded(station, decoded);
    stored = decoded.stored;
  } catch (const RunTimeError& error) {
    return PortStop(error);
  }
  return std::nullopt;
}

// Called once the error has been reported; it shows the counter itself because the parser's own
// refresh comes only after this call.
void EndProgramOn8021(Station& station, const DecodeError& error) {
  if (error.number != kErrEndProgram) return;
  ShowReceiveCounter(station);
  station.platform.EndProgram();
}

}  // namespace

// Label1 only ever grows, so it keeps its newest lines.
void AppendLabel1Line(Station& station, std::string_view line) {
  std::string& text = station.Label1;
  text.append(line).append(kCrLf);
  std::size_t lines = 0;
  for (std::size_t at = text.size(); at > 0;) {
    at = text.rfind(kCrLf, at - 1);
    if (at == std::string::npos) return;
    // Counts line ends from the back, the one just appended being the first. The 201st closes the
    // newest line to drop, so erasing through it leaves exactly 200.
    if (++lines > kLabel1Lines) {
      text.erase(0, at + kCrLf.size());
      return;
    }
  }
}

bool ParseAllChannelReport(Station& station) {
  bool stored = false;
  if (const std::optional<DecodeError> error = ReadAllChannelReport(station, stored)) {
    AppendLabel1Line(station, "Err:" + std::to_string(error->number) + " / " + error->description +
                                  " / CH:" + std::to_string(error->channel + 1) +
                                  " / PG:" + std::string(error->stage));
    EndProgramOn8021(station, *error);
  }
  ShowReceiveCounter(station);
  return stored;
}

bool ParseChannelRecords(Station& station) {
  bool stored = false;
  if (const std::optional<DecodeError> error = ReadChannelRecords(station, stored)) {
    station.platform.ShowMessage("[Receive_100_Data_" + std::to_string(error->number) + "] " +
                                 error->description + std::string(kCrLf) +
                                 "i:" + " / PG:" + std::string(error->stage));
    EndProgramOn8021(station, *error);
  }
  ShowReceiveCounter(station);
  return stored;
}
