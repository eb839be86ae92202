// SPDX-License-Identifier: MIT
#include "protocol/report_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/run_time_error.h"
#include "protocol/frames.h"
#include "station/station.h"
#include "support/channel_state_builder.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"
#include "values/value_formats.h"

namespace {

// Puts byte strings into a fake serial port, runs ParseAllChannelReport or ParseChannelRecords on
// a Station, and checks what is left behind: channel states, return value, error text, counter and
// bytes still waiting. The input is built from Block and Record, whose defaults form a valid
// report, so a test names only the fields it cares about. Channels start out as kOld, which makes
// a value the parser did not touch easy to tell from one it stored. The fixture opens the port
// first, because a closed port is not read.
void PutBigEndian(Bytes& bytes, std::size_t at, uint32_t value, int width) {
  for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<uint8_t>(value);
}

// One 22-byte block of the all-channel report.
struct Block {
  // 1 is on and 0 is off; 0x0B in this byte marks the whole channel absent.
  uint8_t flow = 0x01;
  uint8_t safe = 0x00;
  uint8_t unit = 0x01;
  // Only 1 reads as on: the "largest values" case sends 2 and expects the relay off.
  uint8_t relay = 0x01;
  uint32_t full_scale = 12345;
  uint32_t sv = 5000;
  // Divides full_scale, sv and pv but not sum: with 10, 12345 is stored as 1234.5 and 5000 as 500.
  // 0 counts as 1.
  uint16_t divisor = 10;
  uint32_t pv = 4990;
  uint32_t sum = 123456789;
};

// Three header bytes and 22 per block, so eight blocks make 179 bytes and block i starts at 3 + 22
// * i. `absent` lists block indexes counted from 0.
Bytes AllChannelReport(const std::vector<Block>& blocks, const std::vector<int>& absent = {}) {
  Bytes report{0x02, 0x00, 0x55};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Bytes block(22);
    const Block& b = blocks[i];
    block[0] = b.flow;
    block[1] = b.safe;
    block[2] = b.unit;
    block[3] = b.relay;
    PutBigEndian(block, 4, b.full_scale, 4);
    PutBigEndian(block, 8, b.sv, 4);
    PutBigEndian(block, 12, b.divisor, 2);
    PutBigEndian(block, 14, b.pv, 4);
    PutBigEndian(block, 18, b.sum, 4);
    for (int a : absent) {
      // Only the first byte changes. The block's other fields stay filled in, so a parser that
      // stored them for an absent channel would be caught by the comparison with Absent(kOld).
      if (a == static_cast<int>(i)) block[0] = 0x0B;
    }
    report.insert(report.end(), block.begin(), block.end());
  }
  return report;
}

// One 27-byte KVX-200 record.
struct Record {
  // An ASCII digit from '1' to '8', stored at index 0 to 7.
  uint8_t channel = '1';
  uint8_t relay = 0x00;
  uint32_t sum = 777;
  uint16_t pv = 1234;
  // Picks the divisor for pv, full_scale and sv: 0xF3 is 1000, 0xF2 is 100, 0xF1 is 10, and the
  // other codes tested give 1. The default pv 1234 thus becomes 12.34.
  uint8_t code = 0xF2;
  uint16_t full_scale = 10000;
  uint16_t sv = 2500;
  // Stored less 0xF0, so 0xF1 becomes unit code 1.
  uint8_t unit = 0xF1;
  // 0xF1 is on and 0xF0 is off, as for `safe`; `relay` uses plain 1 and 0.
  uint8_t flow = 0xF1;
  uint8_t safe = 0xF0;
};

Bytes Records(const std::vector<Record>& records) {
  Bytes bytes;
  for (const Record& r : records) {
    // Bytes not set below keep 0xEE, so a field read from the wrong offset gives a visibly wrong
    // value instead of a harmless zero.
    Bytes rec(27, 0xEE);
    rec[0] = 0x02;
    rec[1] = r.channel;
    rec[2] = 0x52;
    rec[3] = r.relay;
    PutBigEndian(rec, 5, r.sum, 4);
    PutBigEndian(rec, 9, r.pv, 2);
    rec[12] = r.code;
    PutBigEndian(rec, 13, r.full_scale, 2);
    PutBigEndian(rec, 15, r.sv, 2);
    rec[18] = r.unit;
    rec[20] = r.flow;
    rec[22] = r.safe;
    bytes.insert(bytes.end(), rec.begin(), rec.end());
  }
  return bytes;
}

// Values a channel had from an earlier report, to see what a parse keeps.
const ChannelState kOld =
    ChannelStateBuilder().Unit(2).FullScale(111).SV(22).Scale(1000).PV(3.5).Sum(44);

// Compares every field with checks that do not stop the test, so one run shows all differences;
// `channel` is only printed with them.
void ExpectState(const ChannelState& got, const ChannelState& want, int channel) {
  EXPECT_EQ(got.Present, want.Present) << channel;
  EXPECT_EQ(got.FlowOn, want.FlowOn) << channel;
  EXPECT_EQ(got.SafeOn, want.SafeOn) << channel;
  EXPECT_EQ(got.UnitCode, want.UnitCode) << channel;
  EXPECT_EQ(got.RelayOn, want.RelayOn) << channel;
  EXPECT_DOUBLE_EQ(got.FullScale, want.FullScale) << channel;
  EXPECT_DOUBLE_EQ(got.SV, want.SV) << channel;
  EXPECT_EQ(got.Scale, want.Scale) << channel;
  EXPECT_DOUBLE_EQ(got.PV, want.PV) << channel;
  EXPECT_DOUBLE_EQ(got.Sum, want.Sum) << channel;
}

// Going absent clears Present alone. The last known numbers and flags stay, and the tests expect
// exactly that.
ChannelState Absent(ChannelState state) {
  state.Present = false;
  return state;
}

// The default Block as stored.
const ChannelState kBlockStored =
    ChannelStateBuilder().Flow().Unit(1).Relay().FullScale(1234.5).SV(500).Scale(10).PV(499).Sum(
        123456789);

struct Parser : ::testing::Test {
  Parser() {
    port.Open();
    station.Channels.fill(kOld);
    // Set beforehand so that a test can see whether a reply cleared it.
    station.FlowCommandPending = true;
  }

  // Declared in order of use: the port takes the platform and the station takes both, and members
  // are built in this order.
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
};

TEST_F(Parser, AllChannelReportStoresPresentBlocksAndMarksAbsentOnes) {
  port.Receive(AllChannelReport(std::vector<Block>(8), {4, 5, 6, 7}));
  ParseAllChannelReport(station);
  for (int i = 0; i < 4; ++i) ExpectState(station.Channels[i], kBlockStored, i);
  for (int i = 4; i < 8; ++i) ExpectState(station.Channels[i], Absent(kOld), i);
  EXPECT_TRUE(port.waiting.empty());
  EXPECT_FALSE(station.FlowCommandPending);
  // Taking the bytes starts the counter again from 0 and finishing the parse adds one. The
  // wrong-header test shows the same from 9, which also ends at 1.
  EXPECT_EQ(station.ReceiveCounter, 1);
  EXPECT_EQ(station.Lab_Debug, "1");
  EXPECT_EQ(station.Label1, "");
}

TEST_F(Parser, AllChannelBlockFields) {
  struct Case {
    const char* name;
    Block block;
    ChannelState want;
  } cases[] = {
      {"divisor 0 stores 1",
       {.divisor = 0},
       ChannelStateBuilder().Flow().Unit(1).Relay().FullScale(12345).SV(5000).Scale(1).PV(4990).Sum(
           123456789)},
      {"divisor 10", {.full_scale = 0x3039, .divisor = 10}, kBlockStored},
      {"divisor 5",
       {.full_scale = 12, .sv = 5, .divisor = 5, .pv = 7, .sum = 3},
       ChannelStateBuilder().Flow().Unit(1).Relay().FullScale(2.4).SV(1).Scale(5).PV(1.4).Sum(3)},
      {"largest values",
       {.flow = 0,
        .safe = 1,
        .unit = 0xFF,
        .relay = 2,
        .full_scale = 0xFFFFFFFF,
        .sv = 0,
        .divisor = 32767,
        .pv = 32767,
        .sum = 0xFFFFFFFF},
       ChannelStateBuilder()
           .Safe()
           .Unit(255)
           .FullScale(4294967295.0 / 32767)
           .SV(0)
           .Scale(32767)
           .PV(1)
           .Sum(4294967295.0)},
  };
  // Divisor 5 gives 12 / 5 = 2.4, 5 / 5 = 1 and 7 / 5 = 1.4, with the sum left at 3. In the
  // largest case 0xFFFFFFFF must be read as unsigned, and 32767 is the highest divisor that does
  // not overflow.
  for (const auto& c : cases) {
    station.Channels.fill(kOld);
    port.Receive(AllChannelReport(std::vector<Block>(8, c.block)));
    ParseAllChannelReport(station);
    SCOPED_TRACE(c.name);
    // The last block is the strictest one to check: it starts at byte 157, so a wrong stride in
    // any earlier block would shift it.
    ExpectState(station.Channels[7], c.want, 7);
    EXPECT_EQ(station.Label1, "");
  }
}

// With 100 bytes the parser waits for the rest: it takes nothing, changes no channel and only
// counts the call, from 4 to 5. The shortest length taken in these tests is 113.
TEST_F(Parser, TooFewBytesStayInThePort) {
  station.ReceiveCounter = 4;
  port.Receive(Bytes(100, 0x02));
  ParseAllChannelReport(station);
  EXPECT_EQ(port.waiting.size(), 100u);
  EXPECT_EQ(station.Lab_Debug, "5");
  for (int i = 0; i < 8; ++i) ExpectState(station.Channels[i], kOld, i);
  EXPECT_TRUE(station.FlowCommandPending);
}

TEST_F(Parser, WrongHeaderDropsTheBytesAndStoresNothing) {
  // Each header is wrong in just one of its three bytes, so all three have to be checked.
  for (Bytes header : {Bytes{0x02, 0x01, 0x55}, Bytes{0x03, 0x00, 0x55}, Bytes{0x02, 0x00, 0x54}}) {
    station.ReceiveCounter = 9;
    Bytes report = AllChannelReport(std::vector<Block>(8));
    std::copy(header.begin(), header.end(), report.begin());
    port.Receive(report);
    ParseAllChannelReport(station);
    EXPECT_TRUE(port.waiting.empty());
    EXPECT_EQ(station.Lab_Debug, "1");
    for (int i = 0; i < 8; ++i) ExpectState(station.Channels[i], kOld, i);
  }
}

TEST_F(Parser, ShortReportStopsAtTheBlockItCannotRead) {
  Bytes report = AllChannelReport(std::vector<Block>(8));
  // Block 5 starts at 3 + 5 * 22 = 113, so 120 bytes leave it seven: four flags and three of the
  // four FullScale bytes.
  report.resize(120);
  station.ReceiveCounter = 3;
  port.Receive(report);
  ParseAllChannelReport(station);
  for (int i = 0; i < 5; ++i) ExpectState(station.Channels[i], kBlockStored, i);
  // Index 5 gets its flags; its numbers keep their last values rather than a half-read set.
  ChannelState flags_only = kOld;
  // The flags are stored before the numbers are read, so they are new here although the block
  // fails.
  flags_only.FlowOn = true;
  flags_only.UnitCode = 1;
  flags_only.RelayOn = true;
  ExpectState(station.Channels[5], flags_only, 5);
  ExpectState(station.Channels[6], kOld, 6);
  ExpectState(station.Channels[7], kOld, 7);
  // The error line counts channels from 1, so index 5 is shown as CH:6.
  EXPECT_EQ(station.Label1, "Err:9 / Subscript out of range / CH:6 / PG:FullScale\r\n");
  // The error skips the final count, so the counter stays at the 0 it was reset to rather than
  // reaching 1.
  EXPECT_EQ(station.ReceiveCounter, 0);
  EXPECT_EQ(station.Lab_Debug, "0");
}

TEST_F(Parser, ErrorLineNamesTheStageReached) {
  struct Case {
    // Lengths up to 130 end in block 5, which starts at 113: 124 leaves 11 bytes, one short of the
    // end of SV at offsets 8 to 11. 178 ends in block 7, which starts at 157, one byte short of
    // the end of SUM.
    std::size_t length;
    const char* line;
  } cases[] = {
      {113, "Err:9 / Subscript out of range / CH:6 / PG:First\r\n"},
      {115, "Err:9 / Subscript out of range / CH:6 / PG:First\r\n"},
      {124, "Err:9 / Subscript out of range / CH:6 / PG:SV\r\n"},
      {126, "Err:9 / Subscript out of range / CH:6 / PG:자릿수\r\n"},
      {130, "Err:9 / Subscript out of range / CH:6 / PG:PV\r\n"},
      {178, "Err:9 / Subscript out of range / CH:8 / PG:SUM\r\n"},
  };
  for (const auto& c : cases) {
    // Error lines are appended to Label1, so it has to be emptied for each case to compare a
    // single line.
    station.Label1.clear();
    station.Channels.fill(kOld);
    Bytes report = AllChannelReport(std::vector<Block>(8));
    report.resize(c.length);
    port.Receive(report);
    ParseAllChannelReport(station);
    EXPECT_EQ(station.Label1, c.line) << c.length;
    // Nothing of a half-read block's numbers is stored.
    const int cut = c.length == 178 ? 7 : 5;
    EXPECT_DOUBLE_EQ(station.Channels[cut].FullScale, kOld.FullScale) << c.length;
    EXPECT_EQ(station.Channels[cut].Scale, kOld.Scale) << c.length;
  }
}

// Found by fuzzing: a report that ends inside a block's present value, after blocks with a zero
// divisor. No present channel may be left with Scale 0 or with undivided numbers.
TEST_F(Parser, ReportEndingInsideABlockKeepsEveryPresentChannelUsable) {
  std::ifstream file(KVX_FIXTURES "/protocol/fixtures/report_cut_in_pv.bin", std::ios::binary);
  const Bytes report{std::istreambuf_iterator<char>(file), {}};
  // A fixture that cannot be opened reads as no bytes, and this stops the test there. 130 bytes
  // end one short of block 5's PV, at 113 + 17.
  ASSERT_EQ(report.size(), 130u);
  // Replaces kOld's 1000, so that index 5, whose numbers are not stored, must still show this 1 at
  // the end.
  for (ChannelState& channel : station.Channels) channel.Scale = 1;
  port.Receive(report);
  ParseAllChannelReport(station);
  EXPECT_EQ(station.Label1, "Err:9 / Subscript out of range / CH:6 / PG:PV\r\n");
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(station.Channels[i].Present) << i;
    EXPECT_NE(station.Channels[i].Scale, 0) << i;
  }
  // Divisor 0 is stored as 1, which keeps later divisions by Scale valid.
  EXPECT_EQ(station.Channels[4].Scale, 1);
  EXPECT_DOUBLE_EQ(station.Channels[5].FullScale, kOld.FullScale);
  EXPECT_EQ(station.Channels[5].Scale, 1);
}

TEST_F(Parser, DivisorAboveSixteenBitsIsAnOverflow) {
  std::vector<Block> blocks(8);
  // One above the signed 16-bit maximum of 32767.
  blocks[2].divisor = 32768;
  port.Receive(AllChannelReport(blocks));
  ParseAllChannelReport(station);
  EXPECT_EQ(station.Label1, "Err:6 / Overflow / CH:3 / PG:자릿수\r\n");
  ExpectState(station.Channels[1], kBlockStored, 1);
  // FullScale and SV come before the divisor in the block and were already read, but a block's
  // numbers are stored together or not at all.
  EXPECT_DOUBLE_EQ(station.Channels[2].FullScale, kOld.FullScale);
  EXPECT_DOUBLE_EQ(station.Channels[2].SV, kOld.SV);
  ExpectState(station.Channels[3], kOld, 3);
}

TEST_F(Parser, Label1KeepsItsNewestTwoHundredLines) {
  // Fills Label1 to its limit, so the one error line added below makes 201 and pushes out "old 0".
  for (int n = 0; n < 200; ++n) station.Label1 += "old " + std::to_string(n) + "\r\n";
  Bytes report = AllChannelReport(std::vector<Block>(8));
  report.resize(120);
  port.Receive(report);
  ParseAllChannelReport(station);
  const std::string& text = station.Label1;
  std::size_t lines = 0;
  // Counts line ends; the step of 2 moves past the one just found, as the search would otherwise
  // find it again.
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 200u);
  EXPECT_EQ(text.substr(0, 7), "old 1\r\n");
  const std::string newest = "Err:9 / Subscript out of range / CH:6 / PG:FullScale\r\n";
  EXPECT_EQ(text.substr(text.size() - newest.size()), newest);
}

TEST_F(Parser, ReceiveCounterStopsAtItsTop) {
  // The port is empty, so each call only counts. The first reaches 32767, the second must stay
  // there, and the empty Label1 shows that no overflow was reported.
  station.ReceiveCounter = 32766;
  ParseAllChannelReport(station);
  EXPECT_EQ(station.Lab_Debug, "32767");
  ParseAllChannelReport(station);
  EXPECT_EQ(station.ReceiveCounter, 32767);
  EXPECT_EQ(station.Lab_Debug, "32767");
  EXPECT_EQ(station.Label1, "");
}

TEST_F(Parser, ClosedPortReadsNothingAndCountsNothing) {
  port.SetPortOpen(false);
  station.ReceiveCounter = 7;
  ParseAllChannelReport(station);
  ParseChannelRecords(station);
  EXPECT_EQ(station.ReceiveCounter, 7);
  // The unchanged counter is still written out to Lab_Debug.
  EXPECT_EQ(station.Lab_Debug, "7");
  // ParseChannelRecords marks channels without a record absent once it has taken bytes, so this
  // also shows that it stopped before that.
  EXPECT_TRUE(station.Channels[0].Present);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(station.Label1, "");
}

// A port that fails the way a pulled cable ends the program.
struct FailingPort : FakeSerialPort {
  // Throws from the question of how many bytes wait, before any byte is read, so neither parser
  // has reached a channel or a stage.
  int InBufferCount() override { throw RunTimeError{kErrEndProgram, "Port gone"}; }
};

TEST(ParserEnd, Error8021EndsTheProgramAfterReporting) {
  TestPlatform platform;
  FailingPort port;
  port.Open();
  Station station{port, platform};
  station.ReceiveCounter = 2;
  // The exception leaves the parser only after the error is written. ParseAllChannelReport writes
  // it to Label1, while ParseChannelRecords below sends it to the platform as a message.
  EXPECT_THROW(ParseAllChannelReport(station), ProgramEnded);
  EXPECT_EQ(station.Label1, "Err:8021 / Port gone / CH:1 / PG:\r\n");
  // The failure came before the counter was reset or raised.
  EXPECT_EQ(station.Lab_Debug, "2");
  EXPECT_THROW(ParseChannelRecords(station), ProgramEnded);
  EXPECT_EQ(platform.messages,
            std::vector<std::string>{"[Receive_100_Data_8021] Port gone\r\ni: / PG:"});
}

TEST_F(Parser, RecordsOfThreeChannels) {
  const Bytes bytes = Records({{.channel = '1'},
                               {.channel = '3', .relay = 1, .code = 0xF1},
                               {.channel = '8', .code = 0xF3, .flow = 0xF0, .safe = 0xF1}});
  port.Receive(bytes);
  station.ReceiveCounter = 5;
  ParseChannelRecords(station);
  // The same raw numbers under three codes: full scale 10000 becomes 100 with 0xF2, 1000 with 0xF1
  // and 10 with 0xF3.
  ExpectState(
      station.Channels[0],
      ChannelStateBuilder().Flow().Unit(1).FullScale(100).SV(25).Scale(100).PV(12.34).Sum(777), 0);
  ExpectState(
      station.Channels[2],
      ChannelStateBuilder().Flow().Unit(1).Relay().FullScale(1000).SV(250).Scale(10).PV(123.4).Sum(
          777),
      2);
  ExpectState(
      station.Channels[7],
      ChannelStateBuilder().Safe().Unit(1).FullScale(10).SV(2.5).Scale(1000).PV(1.234).Sum(777), 7);
  // A channel without a record in the reply becomes absent but keeps its earlier values.
  for (int i : {1, 3, 4, 5, 6}) ExpectState(station.Channels[i], Absent(kOld), i);
  EXPECT_FALSE(station.FlowCommandPending);
  EXPECT_EQ(station.Text_Debug, HexDumpRecords(bytes));
  // Unlike the all-channel parser, this one leaves the counter at 0 after a reply, with nothing
  // added.
  EXPECT_EQ(station.ReceiveCounter, 0);
  EXPECT_EQ(station.Lab_Debug, "0");
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(Parser, RecordFieldCodes) {
  struct Case {
    Record record;
    int16_t scale;
    // Signed, because the unit byte less 0xF0 can fall below zero: 0x00 gives -240 and 0xFF gives
    // 15.
    int16_t unit_code;
  } cases[] = {
      {{.code = 0xF3}, 1000, 1}, {{.code = 0xF2}, 100, 1},  {{.code = 0xF1}, 10, 1},
      {{.code = 0xF0}, 1, 1},    {{.code = 0x00}, 1, 1},    {{.unit = 0x00}, 100, -240},
      {{.unit = 0xF2}, 100, 2},  {{.unit = 0xFF}, 100, 15},
  };
  for (const auto& c : cases) {
    port.Receive(Records({c.record}));
    ParseChannelRecords(station);
    EXPECT_EQ(station.Channels[0].Scale, c.scale);
    EXPECT_EQ(station.Channels[0].UnitCode, c.unit_code);
    EXPECT_DOUBLE_EQ(station.Channels[0].PV, 1234.0 / c.scale);
  }
  EXPECT_EQ(UnitLabel(station.Channels[0].UnitCode), "");
}

TEST_F(Parser, RecordsSkippedRepeatedAndCutShort) {
  Bytes bytes = Records({{.channel = '2', .pv = 1}, {.channel = '4'}, {.channel = '2', .pv = 2}});
  // Records are 27 bytes long, so index 27 is the first byte of the second one. Channel 4 is lost,
  // yet the third record is still found at 54.
  bytes[27] = 0x03;  // the second record's first byte does not match
  // Starts like a record of channel 5 but has only four bytes, so it is dropped and channel 5
  // stays absent.
  bytes.insert(bytes.end(), {0x02, 0x35, 0x52, 0x00});
  port.Receive(bytes);
  ParseChannelRecords(station);
  EXPECT_TRUE(station.Channels[1].Present);
  // Channel 2 was sent twice and the later record wins: 2 / 100 = 0.02.
  EXPECT_DOUBLE_EQ(station.Channels[1].PV, 0.02);
  for (int i : {0, 2, 3, 4, 5, 6, 7}) EXPECT_FALSE(station.Channels[i].Present) << i;
  EXPECT_TRUE(port.waiting.empty());

  bytes = Records({{.channel = '5'}});
  // The third byte must be 0x52 as well; a right first byte and channel are not enough.
  bytes[2] = 0x53;
  port.Receive(bytes);
  ParseChannelRecords(station);
  EXPECT_FALSE(station.Channels[4].Present);
}

// A channel byte outside "1" to "8" does not start a record: it is noise, and the records around it
// are stored without a message.
TEST_F(Parser, BadChannelByteIsNoRecord) {
  port.Receive(Records({{.channel = '1'}, {.channel = '3'}, {.channel = '9'}, {.channel = '5'}}));
  EXPECT_TRUE(ParseChannelRecords(station));
  EXPECT_TRUE(platform.messages.empty());
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(station.Channels[i].Present, i == 0 || i == 2 || i == 4) << i;
  EXPECT_EQ(station.Lab_Debug, "0");

  port.Receive(Records({{.channel = '0'}}));
  // No record was found, yet the channels stored just before are now absent: taking bytes is
  // enough to clear them.
  EXPECT_FALSE(ParseChannelRecords(station));
  EXPECT_TRUE(platform.messages.empty());
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(station.Channels[i].Present) << i;
}

// Records are read at 27·k. Only when none starts at 0 (stray bytes before the first shifted the
// grid) are they looked for at any offset, and then never across a record on the grid: bytes inside
// a record can read 02 3x 52 and would make a false one. A channel byte outside "1" to "8" is none.
TEST_F(Parser, RecordsAreReadOnTheirGridAndSearchedOnlyWhenTheFirstIsOff) {
  const Bytes one = Records({{.channel = '1', .pv = 11}});
  const Bytes three = Records({{.channel = '3', .pv = 33}});
  const Bytes eight = Records({{.channel = '8', .pv = 88}});
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Bytes a_start = {0x02, 0x31, 0x52};
  // A first record cut at its start, whose SUM bytes read like a record of channel 5.
  Bytes false_start = Records({{.channel = '1', .sum = 0x02355200}});
  // With no record at 0 the search goes through every offset and meets 02 35 52 at 5, where SUM
  // starts. A record from there would run to byte 31, across the real one at 27, so it is refused.
  false_start[0] = 0x03;
  const std::vector<int> all_three = {0, 2, 7};
  const struct Case {
    const char* line;
    Bytes bytes;
    // With a record at 0 there is no search, so a stray byte after it hides the following records,
    // which no longer start at 27 and 54. The same byte in front of the first is harmless: the
    // search finds them at 1, 28 and 55.
    std::vector<int> present;
  } cases[] = {
      {"clean", join({one, three, eight}), all_three},
      {"one byte before the first", join({{0x00}, one, three, eight}), all_three},
      {"noise and a short tail", join({{0x41, 0x02, 0x39, 0x52}, one, three, eight, a_start}),
       all_three},
      {"a SUM that reads like a record, before two on the grid",
       join({false_start, three, eight}),
       {2, 7}},
      {"one byte between records", join({one, {0xFF}, three, eight}), {0}},
      {"an STX alone between records", join({one, {0x02}, three, {0x02, 0x02}, eight}), {0}},
      {"half a record start between records", join({one, {0x02, 0x31}, three, eight}), {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    station.Channels.fill(kOld);
    port.Receive(c.bytes);
    EXPECT_TRUE(ParseChannelRecords(station));
    for (int i = 0; i < 8; ++i) {
      const bool present = std::find(c.present.begin(), c.present.end(), i) != c.present.end();
      EXPECT_EQ(station.Channels[i].Present, present) << i;
    }
    // The raw pv values 11, 33 and 88 divided by 100; the zeros belong to channels that no case
    // expects.
    const double pvs[8] = {0.11, 0, 0.33, 0, 0, 0, 0, 0.88};
    for (int i : c.present) EXPECT_DOUBLE_EQ(station.Channels[i].PV, pvs[i]) << i;
    EXPECT_TRUE(port.waiting.empty());
    EXPECT_TRUE(platform.messages.empty());
  }
}

// What a command-line poll tells a reply from silence or garbage by.
TEST_F(Parser, ParsersSayWhetherAReplyWasStored) {
  Bytes short_report = AllChannelReport(std::vector<Block>(8));
  short_report.resize(120);
  Bytes wrong_header = AllChannelReport(std::vector<Block>(8));
  wrong_header[1] = 0x01;
  const struct Case {
    const char* what;
    bool all_channels;
    Bytes bytes;
    bool stored;
  } cases[] = {
      {"whole report", true, AllChannelReport(std::vector<Block>(8), {4, 5, 6, 7}), true},
      {"report cut short", true, short_report, false},
      {"wrong header", true, wrong_header, false},
      {"nothing", true, {}, false},
      {"one record", false, Records({{.channel = '6'}}), true},
      {"noise only", false, Bytes(40, 0x02), false},
      {"nothing", false, {}, false},
  };
  for (const Case& c : cases) {
    // Assigned rather than received, so each case sees its own bytes alone.
    port.waiting = c.bytes;
    const bool stored =
        c.all_channels ? ParseAllChannelReport(station) : ParseChannelRecords(station);
    EXPECT_EQ(stored, c.stored) << c.what;
  }
  // A complete record is waiting, so only the closed port can make this call return false.
  port.SetPortOpen(false);
  port.Receive(Records({{.channel = '6'}}));
  EXPECT_FALSE(ParseChannelRecords(station));
}

TEST_F(Parser, RecordsNeedMoreThanFiveBytes) {
  station.ReceiveCounter = 3;
  // Five bytes are left waiting, and neither the channels nor the counter change.
  port.Receive(Bytes(5, 0x02));
  ParseChannelRecords(station);
  EXPECT_EQ(port.waiting.size(), 5u);
  EXPECT_TRUE(station.Channels[0].Present);
  EXPECT_EQ(station.Lab_Debug, "3");

  // With the five still waiting this makes 26, one short of a record. They are taken and dropped,
  // and every channel goes absent.
  port.Receive(Bytes(21, 0x02));
  ParseChannelRecords(station);
  EXPECT_TRUE(port.waiting.empty());
  for (int i = 0; i < 8; ++i) ExpectState(station.Channels[i], Absent(kOld), i);
  EXPECT_EQ(station.Lab_Debug, "0");
  EXPECT_TRUE(platform.messages.empty());
}

}  // namespace
