// SPDX-License-Identifier: MIT
#include "polling/poll_cycle.h"

#include <gtest/gtest.h>

#include "monitor/activity_check.h"
#include "polling/program_hold.h"
#include "station/station.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// These tests drive the polling layer through a station wired to a fake serial port and a fake
// clock, and judge it by the frames that reach the port, the text left in the trace and the
// channels filled in. A test picks the controller family with MODEL_NO, optionally queues received
// bytes, calls one polling function and checks the outcome. Monitor polling replaces the trace and
// returns a delay, while logging polling puts new traces in front and uses the caller's last
// second to limit itself. The port must be open for a request to go out.
struct PollFixture : ::testing::Test {
  // The order of these members matters: the port is given the platform's address and the station
  // is given both, so each must be constructed after what it uses and destroyed before it.
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};

  void SetUp() override {
    port.SetCommPort(1);
    port.Open();
  }
};

// Builds the expected request on its own rather than through the frame builder. The address byte
// starts at 0x31 for channel 0, and the checksum adds the bytes between the first one and itself:
// channel 2 gives 0x33 + 0x52 + 0x30 + 0x14 = 0xC9.
Bytes ChannelRequest(int channel) {
  const uint8_t a = static_cast<uint8_t>(0x31 + channel);
  return {0x02, a, 0x52, 0x30, 0x14, static_cast<uint8_t>((a + 0x52 + 0x30 + 0x14) % 256), 0x03};
}

TEST_F(PollFixture, EachFamilySendsItsRequestsAndNamesTheReadDelay) {
  struct Case {
    int16_t model;
    bool open;
    std::vector<Bytes> frames;
    std::vector<int64_t> at_ms;
    int delay;
  };
  std::vector<Bytes> eight;
  std::vector<int64_t> spaced;
  for (int ch = 0; ch < 8; ++ch) {
    eight.push_back(ChannelRequest(ch));
    spaced.push_back(ch * 50);
  }
  const Case cases[] = {
      {0, true, eight, spaced, 300}, {1, true, {{0x02, 0x00, 0x4D, 0x4D, 0x03}}, {0}, 500},
      {2, true, {}, {}, 0},          {1, false, {}, {}, 0},
      {0, false, {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << " open " << c.open);
    platform.now_ms = 0;
    port.sent.clear();
    port.SetPortOpen(c.open);
    station.MODEL_NO = c.model;
    EXPECT_EQ(SendFamilyRequests(station), c.delay);
    ASSERT_EQ(port.sent.size(), c.frames.size());
    for (size_t k = 0; k < c.frames.size(); ++k) {
      EXPECT_EQ(port.sent[k].frame, c.frames[k]);
      EXPECT_EQ(port.sent[k].at_ms, c.at_ms[k]);
    }
    EXPECT_TRUE(platform.messages.empty());
  }
}

TEST_F(PollFixture, BytesWaitingBeforeThePollAreTracedAndDropped) {
  station.MODEL_NO = 1;
  station.Text_Debug = "earlier";
  port.Receive({0x02, 0x00, 0x55, 0x0B});
  SendFamilyRequests(station);
  EXPECT_EQ(station.Text_Debug, "---------- [ClearRCV]\r\n02 00 55 \r\n0B ");
  EXPECT_TRUE(port.waiting.empty());
  ASSERT_EQ(port.sent.size(), 1u);

  // Nothing waiting: the trace of the last clearing stays.
  SendFamilyRequests(station);
  EXPECT_EQ(station.Text_Debug, "---------- [ClearRCV]\r\n02 00 55 \r\n0B ");
}

TEST_F(PollFixture, TheParserFollowsTheFamily) {
  station.MODEL_NO = 1;
  const ReportedChannel flowing{.flow = true, .full_scale = 100, .sv = 50, .divisor = 10, .pv = 42};
  port.Receive(AllChannelReportOf({flowing, std::nullopt, flowing}));
  ReadFamilyReport(station);
  EXPECT_TRUE(station.Channels[0].Present);
  EXPECT_TRUE(station.Channels[2].Present);
  EXPECT_FALSE(station.Channels[1].Present);
  EXPECT_DOUBLE_EQ(station.Channels[2].PV, 4.2);
  EXPECT_DOUBLE_EQ(station.Channels[2].FullScale, 10);

  station.MODEL_NO = 0;
  port.Receive(ChannelRecordOf(5, {.full_scale = 200, .sv = 100, .divisor = 1}));
  ReadFamilyReport(station);
  EXPECT_TRUE(station.Channels[5].Present);
  EXPECT_FALSE(station.Channels[0].Present);
  EXPECT_DOUBLE_EQ(station.Channels[5].SV, 100);

  // An unknown family reads nothing.
  station.MODEL_NO = 3;
  port.Receive(ChannelRecordOf(1, {}));
  ReadFamilyReport(station);
  EXPECT_EQ(port.waiting.size(), 27u);
  EXPECT_FALSE(station.Channels[1].Present);
}

TEST_F(PollFixture, SafeKeepingBringsOneChannelPerCallIntoSafe) {
  station.MODEL_NO = 1;
  station.Channels[1] = {.Present = true, .SafeOn = false};
  station.Channels[3] = {.Present = true, .SafeOn = false};
  station.Channels[0] = {.Present = false, .SafeOn = false};
  station.Channels[2] = {.Present = true, .SafeOn = true};
  // The report before said the same.
  station.PreviousReport = station.Channels;

  SendSafeOnToFirstUnsafeChannel(station);
  ASSERT_EQ(port.sent.size(), 1u);
  EXPECT_EQ(port.sent[0].frame, (Bytes{0x02, 0x01, 0xD0, 0x01, 0xD0, 0x03}));

  station.Channels[1].SafeOn = true;
  SendSafeOnToFirstUnsafeChannel(station);
  ASSERT_EQ(port.sent.size(), 2u);
  EXPECT_EQ(port.sent[1].frame, (Bytes{0x02, 0x03, 0xD0, 0x01, 0xD2, 0x03}));

  station.Channels[3].SafeOn = true;
  SendSafeOnToFirstUnsafeChannel(station);
  EXPECT_EQ(port.sent.size(), 2u);

  // A lost port takes no command and raises no box; the next report after its return tells again.
  station.Channels[3].SafeOn = false;
  station.PreviousReport[3].SafeOn = false;
  station.PortLost = true;
  port.SetPortOpen(false);
  SendSafeOnToFirstUnsafeChannel(station);
  EXPECT_EQ(port.sent.size(), 2u);
  EXPECT_TRUE(platform.messages.empty());
}

// The adapter closes the port on a hang-up at once; the watch sees it only at its next look. In
// between, and after the operator closed it, the senders that act by themselves ask the port and
// try nothing: no frame, no "Port Closed" box, and a waiting program holds. So too while the main
// window's safe sequence runs on an open port, or waits for the controller: its frames go alone,
// and a logging second is sampled without a poll.
TEST_F(PollFixture, NoCommandIsTriedOnAPortKnownClosed) {
  struct Case {
    const char* name;
    bool wanted;  // the operator opened it and has not closed it
    bool lost;    // the watch has seen it go
    bool open;
    bool safe_sequence;
  };
  const Case cases[] = {{"hang-up not yet watched", true, false, false, false},
                        {"lost", true, true, false, false},
                        {"closed by the operator", false, false, false, false},
                        {"between the safe sequence's frames", true, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    station.MODEL_NO = 1;
    station.Channels[2] = {.Present = true, .SafeOn = false};
    station.PreviousReport = station.Channels;
    station.PortWanted = c.wanted;
    station.PortLost = c.lost;
    station.SafeSequence = c.safe_sequence;
    port.SetPortOpen(c.open);
    SendSafeOnToFirstUnsafeChannel(station);
    bool held = false;
    EXPECT_FALSE(ProgramMayTalk(station, held, true, true));
    EXPECT_TRUE(held);
    int16_t last = 59;
    EXPECT_EQ(LoggingPoll(station, last, LoggingRequests::OfFamily), c.wanted);
    EXPECT_EQ(last, c.wanted ? 0 : 59);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
  }
}

TEST_F(PollFixture, ClicksWhileAnotherWindowIsInControlOnlyBeep) {
  station.MonitorActive = true;
  EXPECT_TRUE(MonitorAcceptsClick(station));
  EXPECT_TRUE(platform.tones.empty());
  station.MonitorActive = false;
  EXPECT_FALSE(MonitorAcceptsClick(station));
  ASSERT_EQ(platform.tones.size(), 1u);
  EXPECT_EQ(platform.tones[0].hz, 6000);
  EXPECT_EQ(platform.tones[0].ms, 200);
}

}  // namespace

TEST_F(PollFixture, LoggingPollAtMostOncePerSecondAndOnlyWithThePortOpen) {
  struct Case {
    const char* name;
    int16_t model;
    LoggingRequests requests;
    bool open;
    int16_t last;
    bool polled;
    size_t frames;
    int16_t last_after;
  };
  // The fake clock starts at 09:30:00, so the second is 0.
  const Case cases[] = {
      {"KVX-200 family", 0, LoggingRequests::OfFamily, true, 59, true, 8, 0},
      {"KVX-1000 family", 1, LoggingRequests::OfFamily, true, 59, true, 1, 0},
      {"all channels whatever the family", 0, LoggingRequests::AllChannel, true, 59, true, 1, 0},
      {"unknown family: nothing sent, second kept", 5, LoggingRequests::OfFamily, true, 59, false,
       0, 0},
      {"same second", 1, LoggingRequests::OfFamily, true, 0, false, 0, 0},
      {"port closed: second not recorded", 1, LoggingRequests::OfFamily, false, 59, false, 0, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the clock and the recorded second must start afresh: eight spaced requests move the
    // time on, and LoggingPoll writes to the variable it is given.
    platform.now_ms = 0;
    port.sent.clear();
    port.SetPortOpen(c.open);
    station.MODEL_NO = c.model;
    int16_t last = c.last;
    EXPECT_EQ(LoggingPoll(station, last, c.requests), c.polled);
    EXPECT_EQ(port.sent.size(), c.frames);
    EXPECT_EQ(last, c.last_after);
  }
}

TEST_F(PollFixture, LoggingPollPutsTheDroppedBytesTraceInFront) {
  station.Text_Debug = "older";
  port.Receive({0x02, 0x00, 0x55});
  station.MODEL_NO = 1;
  int16_t last = 59;
  ASSERT_TRUE(LoggingPoll(station, last, LoggingRequests::OfFamily));
  // The dump of three bytes already ends in a line break of its own, and two more close the trace,
  // hence three in a row before the older text.
  EXPECT_EQ(station.Text_Debug, "---------- [ClearRCV]\r\n02 00 55 \r\n\r\n\r\nolder");
}

// Stray bytes every second of a day-long log must not grow the trace without end; what is kept is
// the newest traces, whole.
TEST_F(PollFixture, TheNewestFirstTraceKeepsOnlyTheNewestWholeTraces) {
  station.MODEL_NO = 1;
  int16_t last = 0;
  for (int second = 0; second < 3000; ++second) {
    platform.now_ms = second * 1000;
    // No clock second equals -1, so each pass counts as a new second and polls.
    last = -1;
    port.Receive({0x02, static_cast<uint8_t>(second), 0x55});
    ASSERT_TRUE(LoggingPoll(station, last, LoggingRequests::OfFamily));
  }
  // Each trace here is 38 bytes long, so 3000 of them would take 114,000 bytes. The lower limit
  // makes sure that trimming does not throw away much more than it must.
  EXPECT_LE(station.Text_Debug.size(), 32u * 1024);
  EXPECT_GT(station.Text_Debug.size(), 30u * 1024);
  // The newest trace is in front: second 2999 modulo 256 is 183, or 0xB7.
  EXPECT_EQ(station.Text_Debug.rfind("---------- [ClearRCV]\r\n02 B7 55 \r\n\r\n\r\n", 0), 0u);
  EXPECT_TRUE(station.Text_Debug.ends_with(" \r\n\r\n\r\n"));
}

// While the controller is lost, each second is still read and sampled (with the last values), so
// the sample numbers stay the seconds since the start; a port the operator closed takes none.
TEST_F(PollFixture, ALostPortKeepsItsSecondsWithoutSending) {
  station.MODEL_NO = 1;
  station.PortWanted = true;
  port.SetPortOpen(false);
  int16_t last = 59;
  EXPECT_TRUE(LoggingPoll(station, last, LoggingRequests::OfFamily));
  EXPECT_EQ(last, 0);
  EXPECT_TRUE(station.PortLost);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_FALSE(ReadFamilyReport(station));

  station.PortWanted = false;
  last = 59;
  EXPECT_FALSE(LoggingPoll(station, last, LoggingRequests::OfFamily));
  EXPECT_EQ(last, 59);
}
