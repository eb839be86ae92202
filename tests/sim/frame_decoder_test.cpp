// SPDX-License-Identifier: MIT
#include "frame_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "hex_bytes.h"

namespace {

// Feeds single, joined, noisy and randomly cut byte streams to FrameDecoder and compares the
// events that come out: accepted frames with their decoded command, rejected frames and garbage
// with a reason. Model 0 and model 1 stand for two frame families with different layouts. A
// decoder keeps unfinished bytes in pending between calls, so the tests of chunks, later feeds and
// silence hold on to one decoder, while DecodeAll takes a fresh one for each stream.
std::vector<DecodeEvent> Feed(FrameDecoder& decoder, const Bytes& bytes) {
  std::vector<DecodeEvent> events;
  FeedDecoder(decoder, bytes.data(), bytes.size(), events);
  return events;
}

// Plays the part of silence on the line: what the decoder still holds is given up and comes back
// as events, since no more bytes will complete it.
std::vector<DecodeEvent> Expire(FrameDecoder& decoder) {
  std::vector<DecodeEvent> events;
  ExpireDecoder(decoder, events);
  return events;
}

// An unfinished tail yields no event here; it stays in the local decoder and is lost with it.
std::vector<DecodeEvent> DecodeAll(int model, const Bytes& stream) {
  FrameDecoder decoder{model, {}};
  return Feed(decoder, stream);
}

DeviceCommand Cmd(Command command, int channel) {
  DeviceCommand c;
  c.command = command;
  c.channel = channel;
  return c;
}

// Sets flow and unit as well, so those not given go back to 0 whatever the command held before.
DeviceCommand WithValue(DeviceCommand c, uint16_t value, uint8_t flow = 0, uint8_t unit = 0) {
  c.value = value;
  c.flow = flow;
  c.unit = unit;
  return c;
}

// Each family sends only one half of the scale: model 0 the code F1, model 1 the divisor 10. The
// decoder has to fill in the other, so both FV_SET rows expect 1000 with F1 and 10.
DeviceCommand WithFullScale(DeviceCommand c, uint32_t fs, uint8_t code, uint16_t divisor) {
  c.full_scale = fs;
  c.decimal_code = code;
  c.divisor = divisor;
  return c;
}

DeviceCommand WithUnit(DeviceCommand c, uint8_t unit) {
  c.unit = unit;
  return c;
}

struct AcceptCase {
  int model;
  const char* frame;
  DeviceCommand expected;
};

// Each frame is fed alone and must give one accepted event with its own bytes. Model 0 sends
// channels as 31 to 38 for index 0 to 7, so 38 is 7; model 1 sends the index itself, so 02 is 2.
TEST(FrameDecoder, AcceptsEveryCommandOfBothFamilies) {
  const AcceptCase cases[] = {
      {0, "02 31 53 37 02 00 F1 AE 03", Cmd(Command::SAFE_ON, 0)},
      {0, "02 38 53 37 02 00 F0 B4 03", Cmd(Command::SAFE_OFF, 7)},
      {0, "02 33 53 38 02 00 F1 B1 03", Cmd(Command::SUM_PLAY, 2)},
      {0, "02 33 53 38 02 00 F0 B0 03", Cmd(Command::SUM_STOP, 2)},
      {0, "02 33 53 38 02 00 F2 B2 03", Cmd(Command::SUM_RESET, 2)},
      {0, "02 33 53 36 02 00 F1 AF 03", Cmd(Command::FLOW_ON, 2)},
      {0, "02 33 53 36 02 00 F0 AE 03", Cmd(Command::FLOW_OFF, 2)},
      {0, "02 33 53 34 02 00 7D 39 03", WithValue(Cmd(Command::SV_SET, 2), 125)},
      {0, "02 31 53 32 04 00 F1 03 E8 96 03",
       WithFullScale(Cmd(Command::FV_SET, 0), 1000, 0xF1, 10)},
      {0, "02 31 53 34 06 01 F4 00 F1 00 F1 95 03",
       WithValue(Cmd(Command::SV_FLOW_SET, 0), 500, 1, 0xF1)},
      {0, "02 33 53 35 02 00 F1 AE 03", WithUnit(Cmd(Command::UNIT_SET, 2), 1)},
      {0, "02 33 52 30 14 C9 03", Cmd(Command::REQUEST_CH_DATA, 2)},
      {1, "02 00 D0 01 D1 03", Cmd(Command::SAFE_ON, 0)},
      {1, "02 02 D0 00 D2 03", Cmd(Command::SAFE_OFF, 2)},
      {1, "02 02 73 01 70 03", Cmd(Command::SUM_PLAY, 2)},
      {1, "02 02 73 02 73 03", Cmd(Command::SUM_STOP, 2)},
      {1, "02 02 73 00 71 03", Cmd(Command::SUM_RESET, 2)},
      {1, "02 02 F0 01 F3 03", Cmd(Command::FLOW_ON, 2)},
      {1, "02 02 F0 00 F2 03", Cmd(Command::FLOW_OFF, 2)},
      {1, "02 02 A0 00 7D DF 03", WithValue(Cmd(Command::SV_SET, 2), 125)},
      {1, "02 02 F5 00 FA 01 0C 03", WithValue(Cmd(Command::SV_FLOW_SET, 2), 250, 1)},
      {1, "02 02 F5 00 FA 02 0F 03", WithValue(Cmd(Command::SV_FLOW_SET, 2), 250, 2)},
      {1, "02 00 E0 00 00 03 E8 00 0A 01 03",
       WithFullScale(Cmd(Command::FV_SET, 0), 1000, 0xF1, 10)},
      {1, "02 00 E2 01 E3 03", WithUnit(Cmd(Command::UNIT_SET, 0), 1)},
      {1, "02 00 4D 4D 03", Cmd(Command::REQUEST_ALL_DATA, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    const auto events = DecodeAll(c.model, HexBytes(c.frame));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DecodeKind::Accepted) << ReasonText(events[0].reason);
    EXPECT_EQ(events[0].bytes, HexBytes(c.frame));
    EXPECT_EQ(events[0].command, c.expected) << DescribeCommand(events[0].command);
  }
}

struct RejectCase {
  int model;
  const char* frame;
  const char* reason;  // a part of the logged reason
};

// The check byte covers what lies between STX and itself. Model 0 adds and keeps the low eight
// bits: 31+53+37+02+00+F1 is 1AE, so AE. Model 1 takes the XOR: 00, D0 and 01 give D1. Apart from
// the two checksum rows, the frames here carry a correct check byte, so that another rule has to
// refuse them. A new row needs the same care.
TEST(FrameDecoder, RejectsBadFramesWithTheirReason) {
  const RejectCase cases[] = {
      {0, "02 31 53 37 02 00 F1 AF 03", "checksum AF, expected AE"},
      {1, "02 00 D0 01 D0 03", "checksum D0, expected D1"},
      {0, "02 33 53 37 03 00 F1 00 B1 03", "data count 3 does not fit quantity 37"},
      {0, "02 31 53 37 02 00 F1 AE 04", "no ETX at byte 8"},
      {1, "02 00 D0 01 D1 04", "no ETX at byte 5"},
      {0, "02 00 4D 4D 03", "frame of the KVX-1000 family"},
      {0, "02 00 D0 01 D1 03", "frame of the KVX-1000 family"},
      {1, "02 33 52 30 14 C9 03", "frame of the KVX-200 family"},
      {1, "02 31 53 37 02 00 F1 AE 03", "frame of the KVX-200 family"},
      {0, "02 33 53 37 02 00 F5 B4 03", "unknown data for quantity 37"},
      {1, "02 02 E2 05 E5 03", "unknown data for command code E2"},
      {1, "02 02 E0 00 00 27 10 00 07 D2 03", "unknown data for command code E0"},
      {1, "02 08 D0 01 D9 03", "channel byte 08"},
      {1, "02 00 99 01 98 03", "unknown command code 99"},
      {0, "41 42 43", "no STX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    const auto events = DecodeAll(c.model, HexBytes(c.frame));
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events[0].kind, DecodeKind::Accepted);
    const std::string reason = ReasonText(events[0].reason);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    // Giving up a frame can free its later bytes for another try, so the whole list is checked and
    // not just the first event.
    for (const auto& e : events) EXPECT_NE(e.kind, DecodeKind::Accepted) << HexLine(e.bytes);
  }
}

// Accepted frames and rejected frames, without the garbage runs whose cut points depend on
// chunking.
std::vector<std::pair<DecodeKind, Bytes>> Frames(const std::vector<DecodeEvent>& events) {
  std::vector<std::pair<DecodeKind, Bytes>> frames;
  for (const auto& e : events)
    if (e.kind != DecodeKind::Garbage) frames.emplace_back(e.kind, e.bytes);
  return frames;
}

// The generator comes by reference so that its state runs on: repeated calls cut the same stream
// at new places, while a fixed seed still repeats the whole series.
std::vector<DecodeEvent> DecodeInChunks(int model, const Bytes& stream, std::mt19937& random,
                                        size_t max_chunk) {
  FrameDecoder decoder{model, {}};
  std::vector<DecodeEvent> events;
  std::uniform_int_distribution<size_t> chunk(1, max_chunk);
  for (size_t at = 0; at < stream.size();) {
    // A chunk has at least one byte, so the loop advances, and the last one is shortened to what
    // is left, so it never reads past the stream.
    const size_t n = std::min(chunk(random), stream.size() - at);
    FeedDecoder(decoder, stream.data() + at, n, events);
    at += n;
  }
  return events;
}

struct StreamCase {
  int model;
  const char* stream;
  std::vector<const char*> accepted;
};

TEST(FrameDecoder, SplitJoinedAndNoisyStreamsGiveTheSameFrames) {
  // In the model 1 stream, 02 00 A0 opens a seven-byte SV_SET that reaches over the next STX and
  // ends on 4D instead of 03. The decoder must go back to the bytes behind the refused STX, or the
  // request 02 00 4D 4D 03 inside it would be lost.
  const StreamCase cases[] = {
      // Joined frames, garbage between, a false STX whose frame would swallow the real one.
      {1,
       "02 00 4D 4D 03 02 02 A0 00 7D DF 03 FF 00 41 02 02 02 F0 01 F3 03 "
       "02 00 A0 02 00 4D 4D 03 02 00 E2 01 E3 03",
       {"02 00 4D 4D 03", "02 02 A0 00 7D DF 03", "02 02 F0 01 F3 03", "02 00 4D 4D 03",
        "02 00 E2 01 E3 03"}},
      // KVX-200: a frame broken off by a new one, a corrupted frame, the other family's request.
      {0,
       "02 31 53 02 33 52 30 14 C9 03 02 31 53 37 02 00 F1 00 03 55 02 00 4D 4D 03 "
       "02 31 53 34 06 01 F4 00 F1 00 F1 95 03 02 38 53 37 02 00 F0 B4 03",
       {"02 33 52 30 14 C9 03", "02 31 53 34 06 01 F4 00 F1 00 F1 95 03",
        "02 38 53 37 02 00 F0 B4 03"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stream);
    const Bytes stream = HexBytes(c.stream);
    // Decoding in one piece is the reference: its accepted frames are held against the table
    // first, then the chunked runs are held against it, rejected frames included.
    const auto whole = DecodeAll(c.model, stream);
    std::vector<Bytes> accepted;
    for (const auto& e : whole)
      if (e.kind == DecodeKind::Accepted) accepted.push_back(e.bytes);
    std::vector<Bytes> expected;
    for (const char* f : c.accepted) expected.push_back(HexBytes(f));
    EXPECT_EQ(accepted, expected);

    std::mt19937 random(7);
    // Chunks of at most 1 feed byte by byte, which splits frames at every place they can be split;
    // the larger sizes get new cuts in each of the 20 rounds.
    for (size_t max_chunk : {size_t(1), size_t(2), size_t(5), size_t(13)}) {
      for (int round = 0; round < 20; ++round) {
        EXPECT_EQ(Frames(DecodeInChunks(c.model, stream, random, max_chunk)), Frames(whole))
            << "chunks up to " << max_chunk;
      }
    }
  }
}

// A noisy line brings many an STX that starts nothing; each is one piece of garbage with the bytes
// after it and the reason it starts no frame.
TEST(FrameDecoder, AnStxThatStartsNoFrameIsGarbageWithTheBytesAfterIt) {
  const auto events = DecodeAll(0, HexBytes("41 02 39 53 37 02 00 F1 AE 03 02 31 53 37"));
  // The 02 in the middle of the broken frame counts as a new STX, which is why its tail is a piece
  // of its own. The closing 02 31 53 37 may still become a frame, so it stays pending and gives no
  // fourth event.
  ASSERT_EQ(events.size(), 3u);
  const std::pair<const char*, const char*> want[] = {
      {"41", "no STX"},
      {"02 39 53 37", "channel byte 39 is not 31 to 38"},
      {"02 00 F1 AE 03", "channel byte 00 is not 31 to 38"},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].kind, DecodeKind::Garbage) << i;
    EXPECT_EQ(HexLine(events[i].bytes), want[i].first) << i;
    EXPECT_EQ(ReasonText(events[i].reason), want[i].second) << i;
  }
}

TEST(FrameDecoder, KeepsAnUnfinishedFrameForTheNextFeed) {
  FrameDecoder decoder{1, {}};
  const Bytes head = HexBytes("02 00 4D");
  EXPECT_TRUE(Feed(decoder, head).empty());
  const auto events = Feed(decoder, HexBytes("4D 03"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, DecodeKind::Accepted);
  // Bytes of an accepted frame must leave pending, or the next feed would read them again.
  EXPECT_TRUE(decoder.pending.empty());
}

TEST(FrameDecoder, FramesAmongRandomNoiseAreFoundAndNothingFalseIsAccepted) {
  const char* frames[2][3] = {
      {"02 33 52 30 14 C9 03", "02 31 53 34 06 01 F4 00 F1 00 F1 95 03",
       "02 38 53 37 02 00 F0 B4 03"},
      {"02 00 4D 4D 03", "02 00 E0 00 00 03 E8 00 0A 01 03", "02 02 A0 00 7D DF 03"}};
  // The seed makes the noise repeatable with one standard library, but not across them: the
  // standard fixes the numbers of mt19937, not how a distribution maps them.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int model : {0, 1}) {
    Bytes stream;
    int sent = 0;
    for (int k = 0; k < 3000; ++k) {
      // Noise rich in STX and ETX, so that false starts are common.
      for (int n = byte(random) % 12; n > 0; --n)
        stream.push_back(byte(random) < 64 ? uint8_t(2 + byte(random) % 2) : uint8_t(byte(random)));
      const Bytes frame = HexBytes(frames[model][k % 3]);
      stream.insert(stream.end(), frame.begin(), frame.end());
      ++sent;
    }
    int found = 0;
    for (const auto& e : DecodeInChunks(model, stream, random, 40)) {
      if (e.kind != DecodeKind::Accepted) continue;
      ++found;
      EXPECT_TRUE(e.bytes == HexBytes(frames[model][0]) || e.bytes == HexBytes(frames[model][1]) ||
                  e.bytes == HexBytes(frames[model][2]))
          << HexLine(e.bytes);
    }
    // Noise whose false frame ends exactly on a real frame's ETX may take that frame with it, as on
    // a real line; anything more means resynchronisation is broken.
    EXPECT_LE(found, sent);
    // 3000 frames go out per model, so at least 2970 must be found. Multiplying before dividing
    // keeps the integer arithmetic from rounding the share down to 0.
    EXPECT_GE(found, sent * 99 / 100);
  }
}

TEST(FrameDecoder, SilenceGivesUpAnUnfinishedFrameAndFreesWhatFollowedIt) {
  FrameDecoder decoder{1, {}};
  // An FV_SET cut after three bytes swallows the data request that follows it.
  const Bytes stream = HexBytes("02 00 E0 02 00 4D 4D 03");
  // A model 1 FV_SET is 11 bytes long and only 8 are here, so the decoder has to wait and report
  // nothing yet.
  EXPECT_TRUE(Feed(decoder, stream).empty());
  const auto events = Expire(decoder);
  // The swallowed request must come out of the same Expire call, without another byte being fed.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, DecodeKind::Rejected);
  EXPECT_EQ(ReasonText(events[0].reason), "unfinished frame, then silence");
  EXPECT_EQ(events[1].kind, DecodeKind::Garbage);
  EXPECT_EQ(events[2].kind, DecodeKind::Accepted);
  EXPECT_EQ(events[2].command.command, Command::REQUEST_ALL_DATA);
  EXPECT_TRUE(decoder.pending.empty());

  // The same decoder is used again after giving up. With no second start behind it, the cut frame
  // ends in a rejection and garbage, and nothing is accepted.
  Feed(decoder, HexBytes("02 31 53 37"));
  const auto lone = Expire(decoder);
  ASSERT_EQ(lone.size(), 2u);
  EXPECT_EQ(lone[0].kind, DecodeKind::Rejected);
  EXPECT_EQ(lone[1].kind, DecodeKind::Garbage);
}

}  // namespace
