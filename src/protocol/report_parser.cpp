// SPDX-License-Identifier: MIT
#include "protocol/report_parser.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "common/number_text.h"
#include "common/run_time_error.h"
#include "protocol/frames.h"
#include "station/station.h"

namespace {

constexpr int kReportMinimum = 101;  // fewer waiting bytes stay in the port
constexpr int kRecordsMinimum = 6;
constexpr std::size_t kHeaderSize = 3;
constexpr std::size_t kBlockSize = 22;
constexpr std::size_t kRecordSize = 27;
constexpr std::size_t kLabel1Lines = 200;

// What the parser is about to read, for its error reports.
constexpr std::string_view kStageFirst = "First";
constexpr std::string_view kStageFullScale = "FullScale";
constexpr std::string_view kStageSV = "SV";
constexpr std::string_view kStageScale = "자릿수";
constexpr std::string_view kStagePV = "PV";
constexpr std::string_view kStageSum = "SUM";

// A report cut short is a subscript error, as an index past the end of the bytes read.
uint8_t ByteAt(const Bytes& bytes, std::size_t at) {
  if (at >= bytes.size()) throw SubscriptError();
  return bytes[at];
}

double BigEndian(const Bytes& bytes, std::size_t at, int width) {
  double value = 0;
  for (int i = 0; i < width; ++i) value = value * 256 + ByteAt(bytes, at + i);
  return value;
}

// The numbers of one channel, committed together so that a block cut short never leaves values
// undivided beside a new Scale.
struct Readings {
  double full_scale = 0;
  double sv = 0;
  int16_t scale = 1;
  double pv = 0;
  double sum = 0;
};

void Commit(Station& station, ChannelState& channel, const Readings& r) {
  channel.Scale = r.scale == 0 ? 1 : r.scale;
  channel.FullScale = r.full_scale / channel.Scale;
  channel.SV = r.sv / channel.Scale;
  channel.PV = r.pv / channel.Scale;
  channel.Sum = r.sum;
  station.FlowCommandPending = false;
}

void StoreBlock(Station& station, const Bytes& report, int i, std::string_view& stage) {
  stage = kStageFirst;
  const std::size_t at = kHeaderSize + kBlockSize * i;
  ChannelState& channel = station.Channels[i];
  const uint8_t first = ByteAt(report, at);
  if (first == 0x0B) {
    channel.Present = false;
    return;
  }
  channel.Present = true;
  channel.FlowOn = first == 0x01;
  channel.SafeOn = ByteAt(report, at + 1) == 0x01;
  channel.UnitCode = ByteAt(report, at + 2);
  channel.RelayOn = ByteAt(report, at + 3) == 0x01;

  Readings r;
  stage = kStageFullScale;
  r.full_scale = BigEndian(report, at + 4, 4);
  stage = kStageSV;
  r.sv = BigEndian(report, at + 8, 4);
  stage = kStageScale;
  r.scale = ToInt16(BigEndian(report, at + 12, 2));
  stage = kStagePV;
  r.pv = BigEndian(report, at + 14, 4);
  stage = kStageSum;
  r.sum = BigEndian(report, at + 18, 4);
  Commit(station, channel, r);
}

// 02, a channel byte "1" to "8" and 52: where a record starts.
bool RecordStartsAt(const Bytes& bytes, std::size_t a) {
  return a + 2 < bytes.size() && bytes[a] == 0x02 && bytes[a + 1] >= 0x31 &&
         bytes[a + 1] < 0x31 + kChannelCount && bytes[a + 2] == 0x52;
}

void StoreRecord(Station& station, const Bytes& bytes, std::size_t a, std::string_view& stage) {
  ChannelState& channel = station.Channels[ByteAt(bytes, a + 1) - 0x31];
  channel.Present = true;
  channel.FlowOn = ByteAt(bytes, a + 20) == 0xF1;
  channel.SafeOn = ByteAt(bytes, a + 22) == 0xF1;
  channel.UnitCode = static_cast<int16_t>(ByteAt(bytes, a + 18) - 0xF0);
  channel.RelayOn = ByteAt(bytes, a + 3) == 0x01;

  Readings r;
  stage = kStageFullScale;
  r.full_scale = BigEndian(bytes, a + 13, 2);
  stage = kStageSV;
  r.sv = BigEndian(bytes, a + 15, 2);
  stage = kStageScale;
  r.scale = DivisorOfDecimalCode(ByteAt(bytes, a + 12));
  stage = kStagePV;
  r.pv = BigEndian(bytes, a + 9, 2);
  stage = kStageSum;
  r.sum = BigEndian(bytes, a + 5, 4);
  Commit(station, channel, r);
}

void ShowReceiveCounter(Station& station) {
  station.Lab_Debug = std::to_string(station.ReceiveCounter);
}

}  // namespace

bool AllChannelReportAt(const Bytes& bytes, std::size_t at) {
  return at + kHeaderSize + kChannelCount * kBlockSize <= bytes.size() && bytes[at] == 0x02 &&
         bytes[at + 1] == 0x00 && bytes[at + 2] == 0x55;
}

bool ChannelRecordAt(const Bytes& bytes, std::size_t at) {
  return at + kRecordSize <= bytes.size() && RecordStartsAt(bytes, at);
}

// Label1 only ever grows, so it keeps its newest lines.
void AppendLabel1Line(Station& station, std::string_view line) {
  std::string& text = station.Label1;
  text.append(line).append(kCrLf);
  std::size_t lines = 0;
  for (std::size_t at = text.size(); at > 0;) {
    at = text.rfind(kCrLf, at - 1);
    if (at == std::string::npos) return;
    if (++lines > kLabel1Lines) {
      text.erase(0, at + kCrLf.size());
      return;
    }
  }
}

bool ParseAllChannelReport(Station& station) {
  int i = 0;
  std::string_view stage;
  bool stored = false;
  try {
    if (station.MSComm1.PortOpen()) {
      if (station.MSComm1.InBufferCount() >= kReportMinimum) {
        const Bytes report = station.MSComm1.Input();
        station.ReceiveCounter = 0;
        if (ByteAt(report, 0) == 0x02 && ByteAt(report, 1) == 0x00 && ByteAt(report, 2) == 0x55) {
          for (i = 0; i < kChannelCount; ++i) StoreBlock(station, report, i, stage);
          stored = true;
        }
      }
      // Stops at the top instead of failing on every poll once no report has come for hours.
      if (station.ReceiveCounter < std::numeric_limits<int16_t>::max()) ++station.ReceiveCounter;
    }
  } catch (const RunTimeError& error) {
    AppendLabel1Line(station, "Err:" + std::to_string(error.number) + " / " + error.description +
                                  " / CH:" + std::to_string(i + 1) + " / PG:" + std::string(stage));
    if (error.number == kErrEndProgram) {
      ShowReceiveCounter(station);
      station.platform.EndProgram();
    }
  }
  ShowReceiveCounter(station);
  return stored;
}

bool ParseChannelRecords(Station& station) {
  std::string_view stage;
  bool stored = false;
  try {
    if (station.MSComm1.PortOpen()) {
      if (station.MSComm1.InBufferCount() >= kRecordsMinimum) {
        const Bytes bytes = station.MSComm1.Input();
        station.ReceiveCounter = 0;
        station.Text_Debug = HexDumpRecords(bytes);
        for (ChannelState& channel : station.Channels) channel.Present = false;
        // Records are found where they start, not at multiples of 27 bytes: one stray byte on the
        // line would otherwise cost every record after it.
        for (std::size_t a = 0; a + kRecordSize <= bytes.size();) {
          if (!RecordStartsAt(bytes, a)) {
            ++a;
            continue;
          }
          StoreRecord(station, bytes, a, stage);
          stored = true;
          a += kRecordSize;
        }
      }
    }
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage("[Receive_100_Data_" + std::to_string(error.number) + "] " +
                                 error.description + std::string(kCrLf) +
                                 "i:" + " / PG:" + std::string(stage));
    if (error.number == kErrEndProgram) {
      ShowReceiveCounter(station);
      station.platform.EndProgram();
    }
  }
  ShowReceiveCounter(station);
  return stored;
}
