// SPDX-License-Identifier: MIT
#include "polling/trace_change.h"

#include <gtest/gtest.h>

#include <string>

#include "polling/poll_cycle.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// These tests check how a newest-first trace is compared with the text already shown, so that a
// view can be updated by inserting at the front and cutting at the end. A result holds two byte
// counts: head, the new text in front, and kept, how much of the shown text survives from its
// start. No result means that such an edit cannot be made. The first test uses handmade traces,
// the second the text that the real clearing routine produces step by step.
const std::string kHead = "---------- [ClearRCV]\r\n";

std::string Trace(const std::string& dump) {
  return kHead + dump + "\r\n\r\n";
}

TEST(TraceChange, FindsTheNewTracesInFrontAndWhatWasCutAtTheEnd) {
  const std::string older = Trace("02 00 55 \r\n0B 17 ") + Trace("A1 ") + Trace("7F 7F 7F 7F ");
  const std::string newer = Trace("5A ");
  struct Case {
    const char* name;
    std::string shown;
    std::string text;
    std::optional<TraceChange> change;
  };
  const Case cases[] = {
      {"one trace in front", older, newer + older, TraceChange{newer.size(), older.size()}},
      {"in front and the oldest cut", older, newer + older.substr(0, older.size() - 20),
       TraceChange{newer.size(), older.size() - 20}},
      {"only cut", older, older.substr(0, 70), TraceChange{0, 70}},
      {"a trace that replaced the old one", older, Trace("5A "), std::nullopt},
      {"nothing shown yet", "", newer, std::nullopt},
      {"emptied", older, "", std::nullopt},
      // A cut between CR and LF: the box made one LF of the pair, which half of it cannot remove.
      {"cut inside a line end", older, newer + older.substr(0, older.find("\r\n", 64) + 1),
       std::nullopt},
      {"new text ending in CR before an old one starting with LF", "\n" + older, "\r\n" + older,
       std::nullopt},
      {"a cut inside a character", older + "\xC3\xA9", newer + older + "\xC3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TraceChange> change = NewestFirstChange(c.shown, c.text);
    ASSERT_EQ(change.has_value(), c.change.has_value());
    // The assertion above made both sides agree, so an expected value exists whenever the code
    // gets past this line.
    if (!change) continue;
    EXPECT_EQ(change->head, c.change->head);
    EXPECT_EQ(change->kept, c.change->kept);
  }
}

// The trace as the logging poll grows and cuts it: every step is found as an edit of both ends.
TEST(TraceChange, EveryStepOfTheLoggingPollsTraceIsAnEditOfBothEnds) {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  port.SetCommPort(1);
  port.Open();
  station.MODEL_NO = 1;
  int edits = 0;
  for (int second = 0; second < 1500; ++second) {
    // This must be a copy, because the clearing call changes Text_Debug itself.
    const std::string shown = station.Text_Debug;
    // One to eight bytes give traces of differing lengths, so the cuts fall at varied places. In
    // all they make about 63,000 bytes, enough to reach the limit.
    Bytes noise(1 + second % 8, static_cast<uint8_t>(second));
    port.Receive(noise);
    ClearReceiveBufferNewestFirst(station);
    const std::string& text = station.Text_Debug;
    const std::optional<TraceChange> change = NewestFirstChange(shown, text);
    // On the first pass nothing was shown before, so there is no edit to find.
    if (shown.empty()) continue;
    ASSERT_TRUE(change) << "second " << second;
    EXPECT_EQ(text, text.substr(0, change->head) + shown.substr(0, change->kept));
    // Keeping less than the whole shown text means that this step also cut the end. The final
    // check needs at least one such step, or trimming would have gone untested.
    if (change->kept < shown.size()) ++edits;
  }
  EXPECT_GT(edits, 0) << "the trace reached its bound and was cut";
}

}  // namespace
