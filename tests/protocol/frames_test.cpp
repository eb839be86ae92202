// SPDX-License-Identifier: MIT
#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/run_time_error.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// Splits on whitespace and reads each piece as base 16 in either letter case, so "0A ff" gives the
// bytes 0A and FF and an empty text gives no bytes. A piece that does not start as a hex number
// makes std::stoi throw, which fails the test that holds the mistyped table entry.
Bytes Hex(const std::string& text) {
  std::istringstream in(text);
  Bytes bytes;
  std::string byte;
  while (in >> byte) bytes.push_back(static_cast<uint8_t>(std::stoi(byte, nullptr, 16)));
  return bytes;
}

// The checksum worked out afresh over indices 1 to n-3, independent of the code under test.
uint8_t Recomputed(int16_t model, const Bytes& frame) {
  // The sum may run past one byte here; the cast on return keeps the low eight bits. For 31 53 37
  // 02 00 F1 the sum is 1AE, so the checksum is AE.
  unsigned s = 0;
  // Model 0 adds and any other model uses XOR, for example 00 ^ D0 ^ 01 = D1. Writing the bound as
  // i + 2 < size() keeps a frame shorter than two bytes from wrapping the unsigned size around.
  // Index 0, the checksum slot and the closing 03 stay out of the result.
  for (std::size_t i = 1; i + 2 < frame.size(); ++i) s = model == 0 ? s + frame[i] : s ^ frame[i];
  return static_cast<uint8_t>(s);
}

// A frame given up to its data; the checksum of its family and ETX are appended.
Bytes Framed(int16_t model, const std::string& head) {
  Bytes frame = Hex(head);
  // Holds the checksum's place, so the frame has its final length before Recomputed derives its
  // loop bound from that length.
  frame.push_back(0);
  frame.push_back(0x03);
  // Recomputed does not read this slot, so the placeholder has no effect on the result. The head
  // "02 07 D0 00" for model 1 becomes 02 07 D0 00 D7 03.
  frame[frame.size() - 2] = Recomputed(model, frame);
  return frame;
}

// GoogleTest builds a new fixture for each test, so no state passes from one test to the next.
// Within a test the table cases share one station and port, which is why the loops clear sent
// frames and messages themselves.
struct Frames : ::testing::Test {
  Frames() { port.Open(); }

  // Sets up what a command reads from the station rather than from its arguments. The unit code is
  // written even when it is left at its default, so a value from an earlier case does not linger.
  // The channel indexes Channels directly and must be a valid one.
  void Prepare(int16_t model, int16_t channel, int16_t scale, int16_t unit_code = 0) {
    station.MODEL_NO = model;
    station.Channels[channel].Scale = scale;
    station.Channels[channel].UnitCode = unit_code;
  }
  // Keeps only the bytes of each recorded send, in order. Comparing the result with a one-element
  // vector therefore checks the content and also that exactly one frame went out.
  std::vector<Bytes> Sent() const {
    std::vector<Bytes> frames;
    for (const auto& s : port.sent) frames.push_back(s.frame);
    return frames;
  }

  // The order of these three members matters: members are initialised in declaration order, the
  // port takes the platform's address, and the station takes both.
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
};

using Send = std::function<void(Station&)>;

// The frames are written out in full, checksum included, so the expectation does not lean on any
// helper's arithmetic. In "200 sv" channel 2 becomes 33 (31 + 2) and 12.5 at scale 10 becomes 125,
// sent as 00 7D. In "1000 fv" the value 100.0 travels as 1000 (03 E8) followed by its divisor 10
// (00 0A).
TEST_F(Frames, WorkedFramesByteForByte) {
  struct Case {
    const char* name;
    int16_t model;
    int16_t channel;
    int16_t scale;
    int16_t unit_code;
    Send send;
    const char* frame;
  } cases[] = {
      {"200 safe on", 0, 0, 1, 0, [](Station& s) { CTRL_SAFE_ON(s, 0); },
       "02 31 53 37 02 00 F1 AE 03"},
      {"200 safe off", 0, 7, 1, 0, [](Station& s) { CTRL_SAFE_OFF(s, 7); },
       "02 38 53 37 02 00 F0 B4 03"},
      {"200 request", 0, 2, 1, 0, [](Station& s) { REQUEST_CH_DATA(s, 2); },
       "02 33 52 30 14 C9 03"},
      {"200 sv", 0, 2, 10, 0, [](Station& s) { CTRL_SV_SET(s, 2, "12.5"); },
       "02 33 53 34 02 00 7D 39 03"},
      {"200 fv", 0, 0, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "100.0"); },
       "02 31 53 32 04 00 F1 03 E8 96 03"},
      {"200 sv flow", 0, 0, 10, 1, [](Station& s) { CTRL_SV_FLOW_SET(s, 0, "50.0", "ON"); },
       "02 31 53 34 06 01 F4 00 F1 00 F1 95 03"},
      {"1000 safe on", 1, 0, 1, 0, [](Station& s) { CTRL_SAFE_ON(s, 0); }, "02 00 D0 01 D1 03"},
      {"1000 sv", 1, 2, 10, 0, [](Station& s) { CTRL_SV_SET(s, 2, "12.5"); },
       "02 02 A0 00 7D DF 03"},
      {"1000 fv", 1, 0, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "100.0"); },
       "02 00 E0 00 00 03 E8 00 0A 01 03"},
      {"1000 unit", 1, 0, 1, 0, [](Station& s) { CTRL_UNIT_SET(s, 0, 1); }, "02 00 E2 01 E3 03"},
      {"1000 request", 1, 0, 1, 0, [](Station& s) { REQUEST_ALL_DATA(s); }, "02 00 4D 4D 03"},
  };
  for (const auto& c : cases) {
    port.sent.clear();
    Prepare(c.model, c.channel, c.scale, c.unit_code);
    c.send(station);
    const Bytes expected = Hex(c.frame);
    // An assertion rather than an expectation: a wrong or missing frame ends the test here, before
    // the trace and checksum checks.
    ASSERT_EQ(Sent(), std::vector<Bytes>{expected}) << c.name;
    EXPECT_EQ(station.Text_Debug2, HexDumpFrame(expected)) << c.name;
    EXPECT_TRUE(platform.messages.empty()) << c.name;
    if (std::string(c.name) != "1000 request") {
      // Checks the table itself: a mistyped byte in a literal frame shows up here, apart from any
      // fault in the code under test.
      EXPECT_EQ(expected[expected.size() - 2], Recomputed(c.model, expected)) << c.name;
      auto checksum = c.model == 0 ? AddCheckSum : XorCheckSum;
      // The function is given the finished frame, with checksum and end byte in place, so a match
      // also shows that neither of those two bytes enters its result.
      EXPECT_EQ(checksum(expected), expected[expected.size() - 2]) << c.name;
    }
  }
}

// Calls the builder with plain arguments and no station, so the bytes can depend only on what is
// passed in. Comparing the optional result with Bytes succeeds only when it holds a frame.
TEST_F(Frames, BuildFrameIsPureAndSharedByBothRequests) {
  CommandArgs args;
  args.value = "12.5";
  args.scale = 10;
  EXPECT_EQ(BuildFrame(1, Command::SV_SET, 2, args), Hex("02 02 A0 00 7D DF 03"));
  // The requests keep their one shape whatever MODEL_NO holds.
  for (int16_t model : {0, 1, 5}) {
    EXPECT_EQ(BuildFrame(model, Command::REQUEST_ALL_DATA, 0), Hex("02 00 4D 4D 03"));
    // The channel request keeps its additive checksum for model 1 as well: 33 + 52 + 30 + 14 = C9,
    // where XOR would give 45.
    EXPECT_EQ(BuildFrame(model, Command::REQUEST_CH_DATA, 2), Hex("02 33 52 30 14 C9 03"));
  }
  // Control commands have a layout for models 0 and 1 only; a model on either side of that range
  // yields no frame instead of a default one.
  EXPECT_EQ(BuildFrame(2, Command::SAFE_ON, 0), std::nullopt);
  EXPECT_EQ(BuildFrame(-1, Command::SV_SET, 0, args), std::nullopt);
}

// Covers the commands that the worked frames leave out. Model 0 cases use channel 1, sent as 32,
// and model 1 cases use channel 7, sent as the plain byte 07, so a mix-up of the two channel
// encodings would show.
TEST_F(Frames, EveryCommandOfBothFamilies) {
  struct Case {
    int16_t model;
    Send send;
    // The frame without its last two bytes; Framed adds the checksum of the case's model and the
    // closing 03.
    const char* head;
  } cases[] = {
      {0, [](Station& s) { CTRL_SUM_PLAY(s, 1); }, "02 32 53 38 02 00 F1"},
      {0, [](Station& s) { CTRL_SUM_STOP(s, 1); }, "02 32 53 38 02 00 F0"},
      {0, [](Station& s) { CTRL_SUM_RESET(s, 1); }, "02 32 53 38 02 00 F2"},
      {0, [](Station& s) { CTRL_FLOW_ON(s, 1); }, "02 32 53 36 02 00 F1"},
      {0, [](Station& s) { CTRL_FLOW_OFF(s, 1); }, "02 32 53 36 02 00 F0"},
      {0, [](Station& s) { CTRL_UNIT_SET(s, 1, 0); }, "02 32 53 35 02 00 F0"},
      {1, [](Station& s) { CTRL_SAFE_OFF(s, 7); }, "02 07 D0 00"},
      {1, [](Station& s) { CTRL_SUM_PLAY(s, 7); }, "02 07 73 01"},
      {1, [](Station& s) { CTRL_SUM_STOP(s, 7); }, "02 07 73 02"},
      {1, [](Station& s) { CTRL_SUM_RESET(s, 7); }, "02 07 73 00"},
      {1, [](Station& s) { CTRL_FLOW_ON(s, 7); }, "02 07 F0 01"},
      {1, [](Station& s) { CTRL_FLOW_OFF(s, 7); }, "02 07 F0 00"},
      {1, [](Station& s) { CTRL_SV_FLOW_SET(s, 7, "1", "OFF"); }, "02 07 F5 00 01 00"},
  };
  for (const auto& c : cases) {
    port.sent.clear();
    // Channel 7 at scale 1 matters only to the flow-set case, whose "1" must arrive as 00 01. The
    // other commands here carry no scaled value.
    Prepare(c.model, 7, 1);
    c.send(station);
    EXPECT_EQ(Sent(), std::vector<Bytes>{Framed(c.model, c.head)}) << c.head;
  }
}

// Pins the value rules at their edges. Scales 10, 100 and 1000 multiply, while 5 leaves "12" as
// 0C. Halves go to the even neighbour: 0.25 at scale 10 is 2.5 and becomes 2, 0.75 is 7.5 and
// becomes 8. The fv commands drop the decimal point and send the digits with a marker of the
// decimals: "2.50" for model 1 is 250 (00 FA) with divisor 100 (00 64). Four decimals get the same
// marker as none.
TEST_F(Frames, ValueScalingDecimalsFlowAndUnitBytes) {
  struct Case {
    const char* name;
    int16_t model;
    int16_t scale;
    // Model 0 sends the unit in the flow frame as F0 plus this code, so 2 gives F2 and -240 gives
    // 00, the lowest value that still fits a byte.
    int16_t unit_code;
    Send send;
    const char* head;
  } cases[] = {
      {"scale 5 sends unscaled", 0, 5, 0, [](Station& s) { CTRL_SV_SET(s, 0, "12"); },
       "02 31 53 34 02 00 0C"},
      {"scale 100", 0, 100, 0, [](Station& s) { CTRL_SV_SET(s, 0, "1.23"); },
       "02 31 53 34 02 00 7B"},
      {"scale 1000", 1, 1000, 0, [](Station& s) { CTRL_SV_SET(s, 0, "1.5"); }, "02 00 A0 05 DC"},
      {"0.25 halves to even", 0, 10, 0, [](Station& s) { CTRL_SV_SET(s, 0, "0.25"); },
       "02 31 53 34 02 00 02"},
      {"0.75 halves to even", 0, 10, 0, [](Station& s) { CTRL_SV_SET(s, 0, "0.75"); },
       "02 31 53 34 02 00 08"},
      {"text to number rule", 1, 1, 0, [](Station& s) { CTRL_SV_SET(s, 0, " 1 2kg"); },
       "02 00 A0 00 0C"},
      {"no number is 0", 1, 10, 0, [](Station& s) { CTRL_SV_SET(s, 0, "abc"); }, "02 00 A0 00 00"},
      {"top of range", 0, 1, 0, [](Station& s) { CTRL_SV_SET(s, 0, "65535"); },
       "02 31 53 34 02 FF FF"},
      {"fv no point", 0, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "100"); },
       "02 31 53 32 04 00 00 00 64"},
      {"fv point last", 0, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "100."); },
       "02 31 53 32 04 00 F0 00 64"},
      {"fv three decimals", 0, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "1.000"); },
       "02 31 53 32 04 00 F3 03 E8"},
      {"fv four decimals", 0, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "1.2345"); },
       "02 31 53 32 04 00 00 30 39"},
      {"fv 1000 no point", 1, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "100"); },
       "02 00 E0 00 00 00 64 00 01"},
      {"fv 1000 point last", 1, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "100."); },
       "02 00 E0 00 00 00 64 00 01"},
      {"fv 1000 two decimals", 1, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "2.50"); },
       "02 00 E0 00 00 00 FA 00 64"},
      {"fv 1000 three decimals", 1, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "16777.215"); },
       "02 00 E0 00 FF FF FF 03 E8"},
      {"fv 1000 four decimals", 1, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "1.2345"); },
       "02 00 E0 00 00 30 39 00 01"},
      {"fv ignores the channel's scale", 1, 1000, 0, [](Station& s) { CTRL_FV_SET(s, 0, "5"); },
       "02 00 E0 00 00 00 05 00 01"},
      {"1000 flow on lower case", 1, 1, 0, [](Station& s) { CTRL_SV_FLOW_SET(s, 0, "1", "on"); },
       "02 00 F5 00 01 02"},
      {"1000 flow ON", 1, 1, 0, [](Station& s) { CTRL_SV_FLOW_SET(s, 0, "1", "ON"); },
       "02 00 F5 00 01 01"},
      {"200 flow on lower case", 0, 1, 0, [](Station& s) { CTRL_SV_FLOW_SET(s, 0, "1", "on"); },
       "02 31 53 34 06 00 01 00 F0 00 F0"},
      {"200 flow OFF", 0, 1, 2, [](Station& s) { CTRL_SV_FLOW_SET(s, 0, "1", "OFF"); },
       "02 31 53 34 06 00 01 00 F2 00 F0"},
      {"200 unit byte of -240", 0, 1, -240, [](Station& s) { CTRL_SV_FLOW_SET(s, 0, "1", "ON"); },
       "02 31 53 34 06 00 01 00 00 00 F1"},
      {"200 unit 1", 0, 1, 0, [](Station& s) { CTRL_UNIT_SET(s, 0, 1); }, "02 31 53 35 02 00 F1"},
      {"200 unit 7", 0, 1, 0, [](Station& s) { CTRL_UNIT_SET(s, 0, 7); }, "02 31 53 35 02 00 F2"},
      {"200 unit -1", 0, 1, 0, [](Station& s) { CTRL_UNIT_SET(s, 0, -1); }, "02 31 53 35 02 00 F2"},
      {"1000 unit 7", 1, 1, 0, [](Station& s) { CTRL_UNIT_SET(s, 0, 7); }, "02 00 E2 07"},
  };
  for (const auto& c : cases) {
    port.sent.clear();
    // Cleared for each case so that an unexpected message is reported under the name of the case
    // that caused it.
    platform.messages.clear();
    Prepare(c.model, 0, c.scale, c.unit_code);
    c.send(station);
    EXPECT_EQ(Sent(), std::vector<Bytes>{Framed(c.model, c.head)}) << c.name;
    EXPECT_TRUE(platform.messages.empty()) << c.name;
  }
}

// Each value sits just past a limit or on the wrong side of zero. 6553.6 passes as text but is
// 65536 after scaling by 10; "655.36" is 65536 once its point is dropped; 16777216 needs a fourth
// byte; unit code 16 makes F0 + 16 = 256. A bad channel gives error 9 in the commands that carry a
// value, but CTRL_SAFE_ON with channel -1 gives error 6.
TEST_F(Frames, ValuesThatDoNotFitAreRefusedAndNothingIsSent) {
  struct Case {
    int16_t model;
    int16_t scale;
    int16_t unit_code;
    Send send;
    const char* message;
  } cases[] = {
      {0, 1, 0, [](Station& s) { CTRL_SV_SET(s, 0, "-1"); }, "CTRL_SV_SET [ERR:6] \r\nOverflow"},
      {1, 1, 0, [](Station& s) { CTRL_SV_SET(s, 0, "65536"); }, "CTRL_SV_SET [ERR:6] \r\nOverflow"},
      {1, 10, 0, [](Station& s) { CTRL_SV_SET(s, 0, "6553.6"); },
       "CTRL_SV_SET [ERR:6] \r\nOverflow"},
      {1, 1, 0, [](Station& s) { CTRL_SV_SET(s, 0, "1e999"); }, "CTRL_SV_SET [ERR:6] \r\nOverflow"},
      {0, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "65536"); }, "CTRL_FV_SET [ERR:6] \r\nOverflow"},
      {0, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "655.36"); },
       "CTRL_FV_SET [ERR:6] \r\nOverflow"},
      {1, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "16777216"); },
       "CTRL_FV_SET [ERR:6] \r\nOverflow"},
      {1, 1, 0, [](Station& s) { CTRL_FV_SET(s, 0, "-0.5"); }, "CTRL_FV_SET [ERR:6] \r\nOverflow"},
      {0, 1, 0, [](Station& s) { CTRL_SV_FLOW_SET(s, 0, "70000", "ON"); },
       "CTRL_SV_FLOW_SET [ERR:6] \r\nOverflow"},
      {0, 1, 16, [](Station& s) { CTRL_SV_FLOW_SET(s, 0, "1", "ON"); },
       "CTRL_SV_FLOW_SET [ERR:6] \r\nOverflow"},
      {1, 1, 0, [](Station& s) { CTRL_UNIT_SET(s, 0, 256); }, "CTRL_UNIT_SET [ERR:6] \r\nOverflow"},
      {1, 1, 0, [](Station& s) { CTRL_SV_SET(s, 8, "1"); },
       "CTRL_SV_SET [ERR:9] \r\nSubscript out of range"},
      {0, 1, 0, [](Station& s) { CTRL_SV_FLOW_SET(s, -1, "1", "ON"); },
       "CTRL_SV_FLOW_SET [ERR:9] \r\nSubscript out of range"},
      {1, 1, 0, [](Station& s) { CTRL_SAFE_ON(s, -1); }, "CTRL_SAFE_ON [ERR:6] \r\nOverflow"},
  };
  for (const auto& c : cases) {
    platform.messages.clear();
    // A marker text: if it survives the call, the refused command did not touch the trace.
    station.Text_Debug2 = "previous";
    // Prepares channel 0 even for the cases that pass channel 8 or -1, because Prepare itself
    // needs a valid index.
    Prepare(c.model, 0, c.scale, c.unit_code);
    c.send(station);
    // The sent list is not cleared in this loop, so a frame from any case would keep failing this
    // check in the cases after it.
    EXPECT_TRUE(port.sent.empty()) << c.message;
    EXPECT_EQ(platform.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(station.Text_Debug2, "previous") << c.message;
  }
}

// Two steps are told apart here: reading the text as a number comes before the port check, and
// fitting the number into the frame comes after it. So "1e999" reports an overflow on a closed
// port, whereas "70000" reports the closed port.
TEST_F(Frames, OnlyAValueThatCannotBeReadAtAllComesBeforeThePortCheck) {
  port.SetPortOpen(false);
  CTRL_SV_SET(station, 0, "1e999");
  EXPECT_EQ(platform.messages, std::vector<std::string>{"CTRL_SV_SET [ERR:6] \r\nOverflow"});
}

// The control command turns the port's error into a message with its own name and the error
// number, and returns normally; an exception leaving it would fail this test.
TEST_F(Frames, OutputFailureIsTrappedByTheCommand) {
  port.fail_output_with = 8020;
  CTRL_FLOW_ON(station, 3);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(platform.messages,
            std::vector<std::string>{"CTRL_FLOW_ON [ERR:8020] \r\nWrite failure"});
}

// Unlike the control commands, the two requests do not catch a failed write. The caller has to
// handle the RunTimeError, and no message is shown on its behalf.
TEST_F(Frames, RequestsLetOutputFailuresReachTheCaller) {
  port.fail_output_with = 8020;
  EXPECT_THROW(REQUEST_ALL_DATA(station), RunTimeError);
  // Set again so that the second request meets a failure whether or not the fake port keeps the
  // setting after its first use.
  port.fail_output_with = 8020;
  EXPECT_THROW(REQUEST_CH_DATA(station, 0), RunTimeError);
  EXPECT_TRUE(platform.messages.empty());
}

// Each command must show exactly one message and leave the trace, the beep and event processing
// alone. REQUEST_CH_DATA reports itself under the name REQUEST_ALL_DATA, so the last two cases
// expect the same text.
TEST_F(Frames, ClosedPortRefusesEveryCommandAndKeepsTheTrace) {
  struct Case {
    Send send;
    const char* message;
  } cases[] = {
      {[](Station& s) { CTRL_SAFE_ON(s, 0); }, "[CTRL_SAFE_ON] Port Closed"},
      {[](Station& s) { CTRL_SAFE_OFF(s, 0); }, "[CTRL_SAFE_OFF] Port Closed"},
      {[](Station& s) { CTRL_SUM_PLAY(s, 0); }, "[CTRL_SUM_PLAY] Port Closed"},
      {[](Station& s) { CTRL_SUM_STOP(s, 0); }, "[CTRL_SUM_STOP] Port Closed"},
      {[](Station& s) { CTRL_SUM_RESET(s, 0); }, "[CTRL_SUM_RESET] Port Closed"},
      {[](Station& s) { CTRL_FLOW_ON(s, 0); }, "[CTRL_FLOW_ON] Port Closed"},
      {[](Station& s) { CTRL_FLOW_OFF(s, 0); }, "[CTRL_FLOW_OFF] Port Closed"},
      {[](Station& s) { CTRL_SV_SET(s, 0, "1"); }, "[CTRL_SV_SET] Port Closed"},
      {[](Station& s) { CTRL_FV_SET(s, 0, "1"); }, "[CTRL_FV_SET] Port Closed"},
      {[](Station& s) { CTRL_SV_FLOW_SET(s, 0, "1", "ON"); }, "[CTRL_SV_FLOW_SET] Port Closed"},
      {[](Station& s) { CTRL_UNIT_SET(s, 0, 1); }, "[CTRL_UNIT_SET] Port Closed"},
      // Values the frame could not hold: the port is asked first.
      {[](Station& s) { CTRL_SV_SET(s, 0, "-5"); }, "[CTRL_SV_SET] Port Closed"},
      {[](Station& s) { CTRL_SV_SET(s, 0, "70000"); }, "[CTRL_SV_SET] Port Closed"},
      {[](Station& s) { CTRL_FV_SET(s, 0, "99999999"); }, "[CTRL_FV_SET] Port Closed"},
      {[](Station& s) { CTRL_SV_FLOW_SET(s, 0, "-1", "ON"); }, "[CTRL_SV_FLOW_SET] Port Closed"},
      {[](Station& s) { REQUEST_ALL_DATA(s); }, "[REQUEST_ALL_DATA] Port Closed"},
      {[](Station& s) { REQUEST_CH_DATA(s, 0); }, "[REQUEST_ALL_DATA] Port Closed"},
  };
  port.SetPortOpen(false);
  int beeps = 0;
  station.ArmBeepTimer = [&] { ++beeps; };
  // Both known models run through the whole table, since the refusal must not depend on the
  // family. The beep, event and sent counters are left to accumulate and are checked once at the
  // end.
  for (int16_t model : {0, 1}) {
    station.MODEL_NO = model;
    for (const auto& c : cases) {
      platform.messages.clear();
      station.Text_Debug2 = "previous";
      c.send(station);
      EXPECT_EQ(platform.messages, std::vector<std::string>{c.message});
      EXPECT_EQ(station.Text_Debug2, "previous") << c.message;
    }
  }
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(platform.do_events, 0);
}

// A model without frames is reported by its number, in a different form from the numbered errors,
// and the trace keeps its old text. Messages are not cleared between the two calls, so the final
// comparison also fixes their order.
TEST_F(Frames, UnknownModelSendsNothingAndSaysWhy) {
  station.MODEL_NO = 5;
  station.Text_Debug2 = "previous";
  CTRL_SV_SET(station, 0, "1");
  CTRL_SAFE_OFF(station, 3);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(station.Text_Debug2, "previous");
  EXPECT_EQ(platform.messages, (std::vector<std::string>{"[CTRL_SV_SET] Unknown MODEL_NO 5",
                                                         "[CTRL_SAFE_OFF] Unknown MODEL_NO 5"}));
}

TEST_F(Frames, SvFlowSetBeepsAfterSendingBetweenEventPasses) {
  std::vector<std::string> steps;
  // Notes how many frames had gone out at each event pass, which places the passes before or after
  // the send.
  platform.on_do_events = [&] {
    steps.push_back("events after " + std::to_string(port.sent.size()));
  };
  station.ArmBeepTimer = [&] { steps.push_back("beep"); };
  station.MODEL_NO = 1;
  CTRL_SV_FLOW_SET(station, 0, "1", "ON");
  // The count is 1 in both passes, so the frame leaves first, then events run, the beep is armed,
  // and events run again.
  EXPECT_EQ(steps, (std::vector<std::string>{"events after 1", "beep", "events after 1"}));

  steps.clear();
  // The plain value command neither beeps nor processes events; that sequence belongs to the flow
  // variant.
  CTRL_SV_SET(station, 0, "1");
  EXPECT_TRUE(steps.empty());
}

TEST_F(Frames, RequestsProcessEventsBetweenTraceAndOutput) {
  std::vector<std::string> steps;
  platform.on_do_events = [&] {
    // Captures the trace and the send count at the moment events run. A handler running at this
    // point already sees the new trace, although the frame has not gone out yet.
    steps.push_back(station.Text_Debug2 + "/" + std::to_string(port.sent.size()));
  };
  REQUEST_ALL_DATA(station);
  REQUEST_CH_DATA(station, 0);
  // The first entry ends in /0 because its own frame is still unsent; the second ends in /1, which
  // counts the first request's frame and not its own.
  EXPECT_EQ(steps,
            (std::vector<std::string>{"02 00 4D \r\n4D 03 /0", "02 31 52 \r\n30 14 C7 03 /1"}));
}

TEST(HexDump, FrameBreaksAfterTheHeaderAndEachChannelBlock) {
  // Each byte takes three characters, two digits and a space, and the first break follows the
  // third byte. The break is written as soon as the third byte is, even if nothing comes after it,
  // as the three-byte case below shows.
  EXPECT_EQ(HexDumpFrame(Hex("02 31 53 37 02 00 F1 AE 03")), "02 31 53 \r\n37 02 00 F1 AE 03 ");
  EXPECT_EQ(HexDumpFrame({}), "");
  EXPECT_EQ(HexDumpFrame(Hex("0A ff")), "0A FF ");
  EXPECT_EQ(HexDumpFrame(Hex("02 00 55")), "02 00 55 \r\n");

  // 179 bytes are a header of 3 and eight blocks of 22 (3 + 8 * 22). Each byte holds its own
  // index, so the text shows where a line begins and ends; the last index, 178, prints as B2.
  Bytes report(179);
  for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<uint8_t>(i);
  const std::string text = HexDumpFrame(report);
  std::vector<std::string> lines;
  // Collects only the pieces that end in a break and steps over its two characters each time. Text
  // after the last break would not be collected, so the check at the end that the dump closes with
  // a break is needed as well.
  for (std::size_t at = 0, next; (next = text.find("\r\n", at)) != std::string::npos;
       at = next + 2) {
    lines.push_back(text.substr(at, next - at));
  }
  // Must stop the test on failure, because the lines below index up to lines[8].
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "00 01 02 ");
  EXPECT_EQ(lines[1].substr(0, 3), "03 ");
  for (std::size_t m = 1; m <= 8; ++m) EXPECT_EQ(lines[m].size(), 22u * 3) << m;
  EXPECT_EQ(lines[8].substr(lines[8].size() - 3), "B2 ");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// Breaks fall after every 27 bytes, with no separate header line. 60 bytes give two full lines and
// 6 left over without a break, while exactly 27 end in one.
TEST(HexDump, RecordsBreakAfterEachWholeRecord) {
  EXPECT_EQ(HexDumpRecords(Hex("02 31")), "02 31 ");
  Bytes bytes(60, 0xAB);
  const std::string line = [] {
    std::string s;
    for (int i = 0; i < 27; ++i) s += "AB ";
    return s;
  }();
  EXPECT_EQ(HexDumpRecords(bytes), line + "\r\n" + line + "\r\nAB AB AB AB AB AB ");
  EXPECT_EQ(HexDumpRecords(Bytes(27, 0xAB)), line + "\r\n");
}

// The control commands take a CTRL_ prefix and the requests do not. REQUEST_CH_DATA has its own
// name here, although its closed-port message uses that of REQUEST_ALL_DATA.
TEST(CommandName, NamesEveryCommand) {
  EXPECT_EQ(CommandName(Command::SAFE_ON), "CTRL_SAFE_ON");
  EXPECT_EQ(CommandName(Command::UNIT_SET), "CTRL_UNIT_SET");
  EXPECT_EQ(CommandName(Command::REQUEST_CH_DATA), "REQUEST_CH_DATA");
  EXPECT_EQ(CommandName(Command::REQUEST_ALL_DATA), "REQUEST_ALL_DATA");
}

}  // namespace

// The send itself shows nothing: what happened comes back with the box's text, and a frame that
// went out is told to the followers before any pending event runs.
TEST_F(Frames, SendControlCommandReturnsWhatHappenedAndShowsNothing) {
  // The table separates two kinds of failure: PortFailed for a closed port or a failed write, and
  // Refused for a value or model that gives no frame. The message has the same wording that the
  // CTRL_ functions show.
  struct Case {
    const char* name;
    int16_t model;
    bool open;
    int fail_output_with;
    Command command;
    std::string value;
    SendResult::Outcome outcome;
    std::string message;
  } cases[] = {
      {"sent", 1, true, 0, Command::SV_FLOW_SET, "1", SendResult::Sent, ""},
      {"closed", 1, false, 0, Command::SAFE_ON, "", SendResult::PortFailed,
       "[CTRL_SAFE_ON] Port Closed"},
      {"write failed", 0, true, 8020, Command::FLOW_ON, "", SendResult::PortFailed,
       "CTRL_FLOW_ON [ERR:8020] \r\nWrite failure"},
      {"too large", 1, true, 0, Command::SV_SET, "65536", SendResult::Refused,
       "CTRL_SV_SET [ERR:6] \r\nOverflow"},
      {"no model", 5, true, 0, Command::UNIT_SET, "", SendResult::Refused,
       "[CTRL_UNIT_SET] Unknown MODEL_NO 5"},
  };
  station.Record.name = "CH1";
  std::vector<std::string> told;
  station.EventFollowers.push_back([&](const LogEvent& event) {
    // Records how many event passes had run when the follower was called. With the counter reset
    // for each case, "events=0" proves that the follower heard of the frame before any pending
    // event.
    told.push_back(event.text + " events=" + std::to_string(platform.do_events));
  });
  for (const auto& c : cases) {
    told.clear();
    platform.do_events = 0;
    station.MODEL_NO = c.model;
    // The port is opened or closed afresh in each case, because the "closed" case would otherwise
    // leave it shut for those that follow.
    if (c.open) {
      port.Open();
    } else {
      port.SetPortOpen(false);
    }
    port.fail_output_with = c.fail_output_with;
    CommandArgs args;
    args.value = c.value;
    args.flow = "ON";
    const SendResult result = SendControlCommand(station, c.command, 0, args);
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    EXPECT_EQ(result.message, c.message) << c.name;
    EXPECT_TRUE(platform.messages.empty()) << c.name;
    // Followers hear of a command only when its frame went out. The text joins the command's name,
    // the record name set above, the value and the flow word.
    const std::vector<std::string> expected_told =
        c.outcome == SendResult::Sent
            ? std::vector<std::string>{"CTRL_SV_FLOW_SET CH1 1 ON events=0"}
            : std::vector<std::string>{};
    EXPECT_EQ(told, expected_told) << c.name;
  }
}
