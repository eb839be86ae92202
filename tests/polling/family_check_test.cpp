// SPDX-License-Identifier: MIT
#include "polling/family_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "station/followers.h"
#include "station/station.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

const Bytes kAllRequest{0x02, 0x00, 0x4D, 0x4D, 0x03};

Bytes ChannelRequest(int channel) {
  const uint8_t a = static_cast<uint8_t>(0x31 + channel);
  return {0x02, a, 0x52, 0x30, 0x14, static_cast<uint8_t>((a + 0x52 + 0x30 + 0x14) % 256), 0x03};
}

std::vector<Bytes> FamilyRequests(int16_t model) {
  if (model == 1) return {kAllRequest};
  std::vector<Bytes> eight;
  for (int ch = 0; ch < 8; ++ch) eight.push_back(ChannelRequest(ch));
  return eight;
}

// What a controller of `model` answers to its own family's requests, channels 1 and 3 present.
Bytes ReplyOf(int16_t model) {
  if (model == 1) return AllChannelReportOf({ReportedChannel{}, std::nullopt, ReportedChannel{}});
  Bytes records = ChannelRecordOf(0, {});
  const Bytes third = ChannelRecordOf(2, {});
  records.insert(records.end(), third.begin(), third.end());
  return records;
}

struct FamilyCheckFixture : ::testing::Test {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};

  void SetUp() override {
    port.SetCommPort(3);
    port.Open();
    station.COM_PORT = 3;
    station.PortWanted = true;
    FollowFamilyCheck(station);
  }

  // One monitor poll and its read, as Timer1 and Timer2 run them; the controller of `answering`
  // (nullopt: none) answers the requests of its own family. Returns the poll's read delay.
  int Poll(std::optional<int16_t> answering, FamilyRead* read = nullptr) {
    const size_t before = port.sent.size();
    const int delay = FamilyCheckedPoll(station);
    bool asked_in_its_family = false;
    for (size_t k = before; k < port.sent.size(); ++k) {
      if (answering && port.sent[k].frame == FamilyRequests(*answering).front()) {
        asked_in_its_family = true;
      }
    }
    if (asked_in_its_family) port.Receive(ReplyOf(*answering));
    if (delay == 0) return 0;
    const FamilyRead got = FamilyCheckedParse(station);
    if (got.report) TellReport(station, true);
    if (read) *read = got;
    return delay;
  }

  std::vector<Bytes> SentSince(size_t from) const {
    std::vector<Bytes> frames;
    for (size_t k = from; k < port.sent.size(); ++k) frames.push_back(port.sent[k].frame);
    return frames;
  }
};

// Two polls without a report, then once the other family's read requests: the answer names the
// family and nothing of it is stored; a controller of the chosen family is never asked otherwise.
TEST_F(FamilyCheckFixture, TheOtherFamilyIsAskedOnceAfterTwoUnansweredPolls) {
  struct Case {
    int16_t model;
    std::optional<int16_t> controller;
    std::vector<int> delays;       // of four polls
    std::optional<int16_t> found;  // the family the probe heard
    std::string status;
  };
  const Case cases[] = {
      {0, 1, {300, 300, 1200}, 1, ""},
      {1, 0, {500, 500, 1200}, 0, ""},
      {0,
       std::nullopt,
       {300, 300, 1200, 300},
       std::nullopt,
       "No answer from the controller on COM3 since 09:30:00"},
      {1,
       std::nullopt,
       {500, 500, 1200, 500},
       std::nullopt,
       "No answer from the controller on COM3 since 09:30:00"},
      {0, 0, {300, 300, 300, 300}, std::nullopt, ""},
      {1, 1, {500, 500, 500, 500}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "station " << c.model << " controller " << (c.controller ? *c.controller : -1));
    station.MODEL_NO = c.model;
    station.Channels = {};
    port.sent.clear();
    platform.now_ms = 0;
    StartFamilyCheck(station);
    std::vector<int> delays;
    FamilyRead read;
    for (size_t k = 0; k < c.delays.size(); ++k) {
      FamilyRead last;
      delays.push_back(Poll(c.controller, &last));
      if (last.other_family) read = last;
      if (read.other_family) break;
    }
    EXPECT_EQ(delays, c.delays);
    EXPECT_EQ(read.other_family, c.found);
    EXPECT_EQ(FamilyStatusText(station), c.status);

    // The frames: the chosen family's requests, and where it came to that the other's, once.
    std::vector<Bytes> expected;
    for (int delay : c.delays) {
      const bool probe = delay == 1200;
      for (const Bytes& f : FamilyRequests(probe ? 1 - c.model : c.model)) expected.push_back(f);
    }
    EXPECT_EQ(SentSince(0), expected);
    if (c.found) {
      EXPECT_FALSE(station.Channels[0].Present) << "the other family's reply is not stored";
      EXPECT_EQ(FamilySwitchQuestion(station, *c.found),
                "The controller on COM3 answers as a " + FamilyName(*c.found) +
                    "; the station is set for the " + FamilyName(c.model) + ". Switch to the " +
                    FamilyName(*c.found) + "?");
    }
  }
}

// While the operator is asked nothing goes out; a yes listens to the new family without asking
// again, a no keeps the model and says so; the first report of the chosen family ends it all.
TEST_F(FamilyCheckFixture, TheAnswerDecidesWhatFollows) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    station.MODEL_NO = 0;
    StartFamilyCheck(station);
    FamilyRead read;
    for (int k = 0; k < 3; ++k) Poll(int16_t{1}, &read);
    ASSERT_EQ(read.other_family, std::optional<int16_t>(1));
    port.sent.clear();
    EXPECT_EQ(FamilyCheckedPoll(station), 0) << "no poll under the box";
    EXPECT_TRUE(port.sent.empty());

    if (yes) {
      station.MODEL_NO = 1;
      EndFamilyCheck(station, true);
      // Gone silent meanwhile: its own family's polls only, then the status.
      platform.now_ms = 60'000;
      EXPECT_EQ(Poll(std::nullopt), 500);
      EXPECT_EQ(Poll(std::nullopt), 500);
      EXPECT_EQ(Poll(std::nullopt), 500);
      EXPECT_EQ(SentSince(0), (std::vector<Bytes>{kAllRequest, kAllRequest, kAllRequest}));
      EXPECT_EQ(FamilyStatusText(station), "No answer from the controller on COM3 since 09:31:00");
      Poll(int16_t{1});
    } else {
      EndFamilyCheck(station, false);
      EXPECT_EQ(FamilyStatusText(station),
                "COM3 answers as a KVX-1000; the station stays a KVX-200");
      EXPECT_EQ(Poll(int16_t{1}), 300);
      EXPECT_EQ(SentSince(0), FamilyRequests(0)) << "the model kept, its requests go on";
      EXPECT_NE(FamilyStatusText(station), "");
      station.PortWanted = false;
      EXPECT_EQ(FamilyStatusText(station), "") << "a closed port has nothing to say";
      station.PortWanted = true;
      // The controller was changed for one of the chosen family.
      Poll(int16_t{0});
    }
    EXPECT_EQ(FamilyStatusText(station), "");
    EXPECT_EQ(Poll(std::nullopt), yes ? 500 : 300) << "no probe after the first report";
  }
}

// An edit or another window can stop the probe's read; the next poll is the chosen family's.
TEST_F(FamilyCheckFixture, AProbeWithoutItsReadEndsSilent) {
  StartFamilyCheck(station);
  Poll(std::nullopt);
  Poll(std::nullopt);
  ASSERT_EQ(FamilyCheckedPoll(station), 1200);
  port.sent.clear();
  EXPECT_EQ(FamilyCheckedPoll(station), 300);
  EXPECT_EQ(SentSince(0), FamilyRequests(0));
  EXPECT_EQ(FamilyStatusText(station), "No answer from the controller on COM3 since 09:30:00");
}

// A read error from the adapter while the probe's answer is read is trapped as the readers trap
// theirs: a trace line, no box, no answer heard; only 8021 ends the program. It used to leave the
// event loop and end the program whatever its number.
TEST_F(FamilyCheckFixture, AReadErrorUnderTheProbeIsTraced) {
  for (int number : {8019, 8021}) {
    SCOPED_TRACE(number);
    StartFamilyCheck(station);
    Poll(std::nullopt);
    Poll(std::nullopt);
    ASSERT_EQ(FamilyCheckedPoll(station), 1200);
    port.Receive(ReplyOf(1));
    port.fail_input_with = number;
    if (number == 8021) {
      EXPECT_THROW(FamilyCheckedParse(station), ProgramEnded);
    } else {
      const FamilyRead read = FamilyCheckedParse(station);
      EXPECT_FALSE(read.report);
      EXPECT_FALSE(read.other_family);
      EXPECT_EQ(station.Family.stage, FamilyCheck::Stage::Silent);
    }
    EXPECT_TRUE(
        station.Label1.ends_with("ReadProbe [" + std::to_string(number) + "] Read failure\r\n"))
        << station.Label1;
    EXPECT_TRUE(platform.messages.empty());
    port.waiting.clear();
  }
}

TEST(FamilyReply, IsToldApartByItsShape) {
  const Bytes report = ReplyOf(1);
  const Bytes records = ReplyOf(0);
  Bytes late_report{0x55};
  late_report.insert(late_report.end(), report.begin(), report.end());
  const struct {
    Bytes bytes;
    bool kvx200, kvx1000;
  } cases[] = {
      {{}, false, false},
      {report, false, true},
      {late_report, false, true},
      {Bytes(report.begin(), report.end() - 1), false, false},
      {records, true, false},
      {Bytes(records.begin(), records.begin() + 26), false, false},
      {Bytes(records.begin() + 1, records.end()), true, false},
      {kAllRequest, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(IsReplyOfFamily(c.bytes, 0), c.kvx200);
    EXPECT_EQ(IsReplyOfFamily(c.bytes, 1), c.kvx1000);
  }
}

}  // namespace
