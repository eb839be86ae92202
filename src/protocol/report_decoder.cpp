// SPDX-License-Identifier: MIT
#include "protocol/report_decoder.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "common/number_text.h"
#include "common/run_time_error.h"
#include "protocol/frames.h"

namespace {

constexpr std::size_t kHeaderSize = 3;
constexpr std::size_t kBlockSize = 22;
constexpr std::size_t kRecordSize = 27;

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

void Commit(DecodedReport& decoded, ChannelState& channel, const Readings& r) {
  channel.Scale = r.scale == 0 ? 1 : r.scale;
  channel.FullScale = r.full_scale / channel.Scale;
  channel.SV = r.sv / channel.Scale;
  channel.PV = r.pv / channel.Scale;
  channel.Sum = r.sum;
  decoded.present_stored = true;
}

void DecodeBlock(DecodedReport& decoded, const Bytes& report, int i, std::string_view& stage) {
  stage = kStageFirst;
  const std::size_t at = kHeaderSize + kBlockSize * i;
  ChannelState& channel = decoded.channels[i];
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
  Commit(decoded, channel, r);
}

bool HeaderAt(const Bytes& bytes, std::size_t at) {
  return at + kHeaderSize <= bytes.size() && bytes[at] == 0x02 && bytes[at + 1] == 0x00 &&
         bytes[at + 2] == 0x55;
}

// 02, a channel byte "1" to "8" and 52, with the whole record among the bytes.
bool RecordAt(const Bytes& bytes, std::size_t a) {
  return a + kRecordSize <= bytes.size() && bytes[a] == 0x02 && bytes[a + 1] >= 0x31 &&
         bytes[a + 1] < 0x31 + kChannelCount && bytes[a + 2] == 0x52;
}

void DecodeRecord(DecodedReport& decoded, const Bytes& bytes, std::size_t a) {
  ChannelState& channel = decoded.channels[bytes[a + 1] - 0x31];
  channel.Present = true;
  channel.FlowOn = bytes[a + 20] == 0xF1;
  channel.SafeOn = bytes[a + 22] == 0xF1;
  channel.UnitCode = static_cast<int16_t>(bytes[a + 18] - 0xF0);
  channel.RelayOn = bytes[a + 3] == 0x01;

  Readings r;
  r.full_scale = BigEndian(bytes, a + 13, 2);
  r.sv = BigEndian(bytes, a + 15, 2);
  r.scale = DivisorOfDecimalCode(bytes[a + 12]);
  r.pv = BigEndian(bytes, a + 9, 2);
  r.sum = BigEndian(bytes, a + 5, 4);
  Commit(decoded, channel, r);
}

}  // namespace

DecodedReport DecodeAllChannelReport(const Bytes& report, const ChannelTable& before) {
  DecodedReport decoded;
  decoded.channels = before;
  if (!HeaderAt(report, 0)) return decoded;
  int i = 0;
  std::string_view stage;
  try {
    for (i = 0; i < kChannelCount; ++i) DecodeBlock(decoded, report, i, stage);
    decoded.stored = true;
  } catch (const RunTimeError& error) {
    decoded.error = DecodeError{error.number, error.description, i, stage};
  }
  return decoded;
}

DecodedReport DecodeChannelRecords(const Bytes& bytes, const ChannelTable& before) {
  DecodedReport decoded;
  decoded.channels = before;
  for (ChannelState& channel : decoded.channels) channel.Present = false;
  std::vector<std::size_t> aligned;
  for (std::size_t a = 0; a + kRecordSize <= bytes.size(); a += kRecordSize) {
    if (RecordAt(bytes, a)) aligned.push_back(a);
  }
  std::vector<std::size_t> starts;
  // Stray bytes before the first record shift the others off the 27-byte grid, so they are looked
  // for wherever they start; a record found so must not overlap one on the grid, as bytes inside a
  // record (its SUM or PV) can read like a record's start.
  if (!aligned.empty() && aligned.front() == 0) {
    starts = std::move(aligned);
  } else {
    auto next = aligned.begin();
    for (std::size_t a = 0; a + kRecordSize <= bytes.size();) {
      if (next != aligned.end() && a + kRecordSize > *next) {
        starts.push_back(*next);
        a = *next++ + kRecordSize;
      } else if (RecordAt(bytes, a)) {
        starts.push_back(a);
        a += kRecordSize;
      } else {
        ++a;
      }
    }
  }
  for (std::size_t a : starts) DecodeRecord(decoded, bytes, a);
  decoded.stored = !starts.empty();
  return decoded;
}

bool HoldsAllChannelReport(const Bytes& bytes) {
  for (std::size_t at = 0; at + kHeaderSize + kChannelCount * kBlockSize <= bytes.size(); ++at) {
    if (HeaderAt(bytes, at)) return true;
  }
  return false;
}
