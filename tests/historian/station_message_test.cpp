// SPDX-License-Identifier: MIT
#include "historian/station_message.h"

#include <gtest/gtest.h>

#include "historian/json_reader.h"
#include "historian/local_clock.h"
#include "station/calendar.h"
#include "support/time_zone.h"

namespace {

// The historian's own clock for tests: one hour east of UTC.
const LocalToUtc kPlusOne = [](const LocalTime& t) {
  // The one-element list means that each local time has exactly one instant on this clock, with no
  // skipped or repeated hour: 16:30:01 local becomes 15:30:01 UTC.
  return std::vector{CalendarSeconds(t) - 3600};
};

constexpr int64_t k153001 = 1797348601;  // 2026-12-15 15:30:01 UTC

// Each row pairs a text with the UTC second it must give, or with nothing if it must be refused. A
// given offset is taken off the written time, so 10:30:01-05:00 is 15:30:01 UTC whatever the
// historian's clock says. Fractions are cut, not rounded: 15:30:01.987 stays at second 01. A point
// without digits, a one-digit offset hour, text after the offset and a date alone are refused.
TEST(MessageTime, ReadsWithAndWithoutOffset) {
  const struct {
    const char* text;
    // Empty for a text that must be refused; offset_given is then not compared.
    std::optional<int64_t> utc;
    bool offset_given;
  } kCases[] = {
      {"2026-12-15T16:30:01+01:00", k153001, true},
      {"2026-12-15T10:30:01-05:00", k153001, true},
      {"2026-12-15T15:30:01Z", k153001, true},
      {"2026-12-15 16:30:01+01:00", k153001, true},
      {"2026-12-15T16:30:01", k153001, false},  // the historian's local time
      {"2026-12-31T23:59:59+00:00", 1798761599, true},
      {"2026-12-15T15:30:01.987Z", k153001, true},  // a browser's toISOString()
      {"2026-12-15T16:30:01.5+01:00", k153001, true},
      {"2026-12-15T15:30:01.Z", std::nullopt, false},
      {"2028-02-29T00:00:00Z", 1835395200, true},
      {"2026-02-29T00:00:00Z", std::nullopt, false},
      {"2026-12-15T24:00:00Z", std::nullopt, false},
      {"2026-12-15T16:30:01+1:00", std::nullopt, false},
      {"2026-12-15T16:30:01+01:00x", std::nullopt, false},
      {"2026-12-15", std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const auto& c : kCases) {
    std::string refusal;
    const auto instant = ReadMessageTime(c.text, kPlusOne, refusal);
    // Both sides must agree on whether the text is readable before the values are compared, and
    // the refusal text explains a mismatch.
    ASSERT_EQ(instant.has_value(), c.utc.has_value()) << c.text << ": " << refusal;
    if (!instant) continue;
    EXPECT_EQ(instant->utc, *c.utc) << c.text;
    EXPECT_EQ(instant->offset_given, c.offset_given) << c.text;
  }
  EXPECT_EQ(UtcText(k153001), "2026-12-15 15:30:01+00");
}

TEST(MessageTime, ALocalTimeAcrossTheClockChangesIsTheOneTheStationMeant) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows reads no summer-time rules from TZ";
#endif
  // Central European time: UTC+1 in winter and UTC+2 in summer, changing on the last Sundays of
  // March and October. In 2026 these are 29 March, when 02:00 jumps to 03:00, and 25 October, when
  // 03:00 falls back to 02:00.
  const ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  auto utc = [](const char* text) {
    std::string refusal;
    // The result is dereferenced unchecked, so this helper may be given readable texts only. Its
    // callers write a Z, which makes the answer independent of kPlusOne.
    return ReadMessageTime(text, kPlusOne, refusal)->utc;
  };
  const struct {
    const char* text;
    // The UTC second at which the message arrived, which decides between the two instants of the
    // repeated hour. Heard at 00:30:02Z, 02:30:00 means 00:30:00Z; heard at 01:30:02Z, it means
    // 01:30:00Z; with no arrival time it is refused as ambiguous.
    std::optional<int64_t> heard;
    std::optional<int64_t> utc;  // none: refused
  } kCases[] = {
      {"2026-03-29T01:59:59", std::nullopt, utc("2026-03-29T00:59:59Z")},
      {"2026-03-29T02:30:00", std::nullopt, std::nullopt},  // the clock skips it
      {"2026-03-29T03:00:00", std::nullopt, utc("2026-03-29T01:00:00Z")},
      {"2026-07-01T12:00:00", std::nullopt, utc("2026-07-01T10:00:00Z")},
      {"2026-12-15T16:30:01", std::nullopt, k153001},
      // The clock shows 02:30 twice: first in summer time, an hour later in winter time.
      {"2026-10-25T02:30:00", utc("2026-10-25T00:30:02Z"), utc("2026-10-25T00:30:00Z")},
      {"2026-10-25T02:30:00", utc("2026-10-25T01:30:02Z"), utc("2026-10-25T01:30:00Z")},
      {"2026-10-25T02:30:00", std::nullopt, std::nullopt},
  };
  for (const auto& c : kCases) {
    std::string refusal;
    // LocalToUtcHere follows the time zone set above, so the zone object must live until the last
    // row is read.
    const auto instant = ReadMessageTime(c.text, LocalToUtcHere, refusal, c.heard);
    ASSERT_EQ(instant.has_value(), c.utc.has_value()) << c.text << ": " << refusal;
    if (instant) {
      EXPECT_EQ(instant->utc, *c.utc) << c.text;
    }
  }
  // A station's readings of the repeated hour are two rows, not one taken for the other's copy.
  const auto second = ReadStationMessage(
      "kvx/b/ch1/state",
      R"({"time":"2026-10-25T02:30:00","channel":1,"sv":50,"pv":1,"fs":100,"unit":"sccm",)"
      R"("flow":true,"sum":0,"safe":false,"fresh":true})",
      (utc("2026-10-25T01:30:00Z") + 1) * 1000, LocalToUtcHere);
  // ReadStationMessage takes the arrival in milliseconds, hence the factor of 1000, while
  // ReadMessageTime above takes seconds. Heard one second after the second 02:30:00, the reading
  // belongs to winter time.
  ASSERT_TRUE(second.message) << second.refusal;
  EXPECT_EQ(std::get<ReadingRow>(*second.message).time, utc("2026-10-25T01:30:00Z"));
}

// The topic selects which row type the message holds, and std::get throws if it is another one.
// Each message is therefore asserted to be present first, with its refusal as the explanation.
TEST(StationMessage, ReadsEachTopic) {
  const auto reading = ReadStationMessage(
      "kvx/bay 4/ch3/state",
      R"({"time":"2026-12-15T16:30:01+01:00","sample":12,"channel":3,"sv":50,"pv":null,)"
      R"("fs":100,"unit":"sccm","flow":true,"sum":1.5e3,"safe":false,"fresh":false})",
      0, kPlusOne);
  ASSERT_TRUE(reading.message) << reading.refusal;
  const auto& r = std::get<ReadingRow>(*reading.message);
  // The station ID is the topic's second part, taken with its space.
  EXPECT_EQ(r.station, "bay 4");
  EXPECT_EQ(r.channel, 3);
  EXPECT_EQ(r.time, k153001);
  EXPECT_EQ(r.sample, 12);
  EXPECT_EQ(r.sv, 50);
  // A null value stays absent, so a missing measurement can't be mistaken for a flow of 0.
  EXPECT_FALSE(r.pv.has_value());
  EXPECT_EQ(r.sum, 1500);
  EXPECT_TRUE(r.flow);
  EXPECT_FALSE(r.fresh);
  EXPECT_FALSE(reading.offset_missing);

  const auto alarms = ReadStationMessage(
      "kvx/bay4/alarms",
      R"({"alarms":[{"channel":3,"rule":"NO FLOW","since":"2026-12-15T16:30:01","acknowledged":true}]})",
      5000, kPlusOne);
  ASSERT_TRUE(alarms.message) << alarms.refusal;
  const auto& a = std::get<AlarmsRow>(*alarms.message);
  ASSERT_EQ(a.alarms.size(), 1u);
  EXPECT_EQ(a.alarms[0].since, k153001);
  EXPECT_TRUE(a.alarms[0].acknowledged);
  // The alarm's time came without an offset and was read by the historian's clock, 16:30:01 giving
  // 15:30:01 UTC; the flag lets the caller tell this from a time that stated its offset.
  EXPECT_TRUE(alarms.offset_missing);

  const auto offline = ReadStationMessage("kvx/bay4/status", R"({"state":"offline"})", 5, kPlusOne);
  // The state alone is enough for an offline message; model, port and version may be left out.
  ASSERT_TRUE(offline.message);
  EXPECT_FALSE(std::get<StatusRow>(*offline.message).online);

  // A station's status carries the session its client drew, which the historian leaves aside.
  const auto online = ReadStationMessage(
      "kvx/bay4/status",
      R"({"state":"online","model":"KVX-200","port":"COM3","version":"3.1.1","session":"00c0ffee00c0ffee","connection":3})",
      6, kPlusOne);
  ASSERT_TRUE(online.message) << online.refusal;
  const auto& status = std::get<StatusRow>(*online.message);
  EXPECT_TRUE(status.online);
  EXPECT_EQ(status.model, "KVX-200");
  EXPECT_EQ(status.version, "3.1.1");
  const auto will = ReadStationMessage(
      "kvx/bay4/status", R"({"state":"offline","session":"00c0ffee00c0ffee","connection":3})", 7,
      kPlusOne);
  ASSERT_TRUE(will.message) << will.refusal;
  EXPECT_FALSE(std::get<StatusRow>(*will.message).online);
}

TEST(StationMessage, RefusesWhatNoStationSends) {
  // A payload that is fine in itself, so a row that uses it can be refused for its topic alone.
  const std::string good_event = R"({"time":"2026-12-15T16:30:01Z","sample":1,"text":"x"})";
  const struct {
    // The refusal is a fragment that must occur in the reported text, not the whole of it.
    std::string topic, payload, refusal;
  } kCases[] = {
      {"kvx/bay4/ch0/state", "{}", "an unknown topic"},
      {"kvx/bay4/ch10/state", "{}", "an unknown topic"},
      {"kvx/bay4", "{}", "an unknown topic"},
      {"kvx//events", good_event, "an unknown topic"},
      {"kvx/bay4/events/more", good_event, "an unknown topic"},
      {"kvx/" + std::string(201, 's') + "/events", good_event, "a station ID longer than 200"},
      {"kvx/\xff/events", good_event, "no UTF-8"},
      {"kvx/bay4/events", std::string(kLargestPayload + 1, ' '), "a payload of 65537 bytes"},
      {"kvx/bay4/events", "{\"time\":", "no JSON"},
      {"kvx/bay4/events", R"({"time":"2026-12-15T16:30:01Z","sample":1,"text":"x"} x)",
       "text after the JSON value"},
      {"kvx/bay4/events", R"({"time":"2026-12-15T16:30:01Z","sample":-1,"text":"x"})",
       "\"sample\" is no whole number"},
      {"kvx/bay4/events", R"({"time":"2026-12-15T16:30:01Z","sample":1.5,"text":"x"})",
       "\"sample\" is no whole number"},
      {"kvx/bay4/events", R"({"time":"2026-12-15T16:30:01Z","sample":1})",
       "\"text\" is not a string"},
      {"kvx/bay4/events", R"({"time":"2026-12-15T16:30:01Z","sample":1,"text":"\ud800"})",
       "a lone surrogate"},
      {"kvx/bay4/events", R"({"time":"2026-12-15T16:30:01Z","sample":1,"text":"\u0000"})",
       "a NUL in a string"},
      {"kvx/bay4/events", "{\"time\":\"2026-12-15T16:30:01Z\",\"sample\":1,\"text\":\"\xc0\x80\"}",
       "no UTF-8"},
      {"kvx/bay4/ch1/state", R"({"time":"2026-12-15T16:30:01Z","channel":1,"sv":1e999})",
       "out of range"},
      {"kvx/bay4/status", R"({"state":"maybe"})", "neither online nor offline"},
      {"kvx/bay4/alarms", R"({"alarms":[1]})", "an alarm is no object"},
      {"kvx/bay4/alarms", "[[[[[[[[[[[[]]]]]]]]]]]]", "nested too deep"},
  };
  for (const auto& c : kCases) {
    const auto read = ReadStationMessage(c.topic, c.payload, 0, kPlusOne);
    // The payload is cut to 80 characters because one row's payload is a byte over
    // kLargestPayload.
    EXPECT_FALSE(read.message) << c.topic << " " << c.payload.substr(0, 80);
    EXPECT_NE(read.refusal.find(c.refusal), std::string::npos)
        << c.topic << ": " << read.refusal << " (expected " << c.refusal << ")";
  }
}

// A line break becomes \x0a so that one message can't look like two log lines, and a backslash
// becomes \x5c so that an escape can't be confused with text that contained the same characters.
// Valid UTF-8 passes unchanged, single bad bytes are escaped, and text of 300 characters is cut to
// 200 with an ellipsis.
TEST(StationMessage, LogSafeKeepsTextAndEscapesTheRest) {
  const struct {
    std::string in, out;
  } kCases[] = {
      {"kvx/bay4/ch1/state", "kvx/bay4/ch1/state"},
      {"kvx/é/events", "kvx/é/events"},
      {"a\nforged line", "a\\x0aforged line"},
      {"back\\slash", "back\\x5cslash"},
      {"\xff\xfe", "\\xff\\xfe"},
      {std::string(300, 'a'), std::string(200, 'a') + "…"},
  };
  for (const auto& c : kCases) EXPECT_EQ(LogSafe(c.in), c.out);
}

TEST(JsonReader, KeepsEscapedTextWhole) {
  std::string refusal;
  const auto json = ReadJson(R"({"t":"<b>\"x\"\u00e9\ud83d\ude00\n"})", refusal);
  ASSERT_TRUE(json) << refusal;
  EXPECT_EQ(json->Member("t")->text, "<b>\"x\"é\xf0\x9f\x98\x80\n");
}

}  // namespace
