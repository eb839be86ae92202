// SPDX-License-Identifier: MIT
#include "publish/publish_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "publish/broker_url.h"
#include "station/station.h"
#include "support/channel_state_builder.h"
#include "support/time_zone.h"

namespace {

// Pins the exact texts exchanged with the broker: the JSON of states, events and station status,
// the topics they go out on, the session stamped onto a status and read back from one, and the
// broker URL a user may give. Whole JSON texts are compared where possible, so member order and
// number format count as much as the values. Tests whose messages carry a time fix the zone to UTC
// first, because the offset in the time follows the zone of the process. No state passes from one
// test to the next.
TEST(PublishMessages, StateCarriesTheReportAsTheCsvWritesItsNumbers) {
  const ScopedTimeZone zone("UTC0");
  ChannelState s =
      ChannelStateBuilder().Flow().Safe(false).Unit(1).FullScale(5).SV(1.25).PV(1.248).Sum(1.5e20);
  const LocalTime t{2026, 3, 4, 5, 6, 7};
  // The channel argument counts from 0 and the message from 1, so 5 is written as channel 6.
  EXPECT_EQ(ChannelStateJson(s, 5, t, 41, true),
            R"({"time":"2026-03-04T05:06:07+00:00","sample":41,"channel":6,"sv":1.25,"pv":1.248,)"
            R"("fs":5,"unit":"slpm","flow":true,"sum":1.5E+20,"safe":false,"fresh":true})");
  // Not logging: no sample; the values of a second without a report are repeated.
  s.UnitCode = 9;
  // Without a sample number the member is left out, not written as null. Unit code 9 has no name
  // here and gives an empty text.
  EXPECT_EQ(ChannelStateJson(s, 0, t, std::nullopt, false),
            R"({"time":"2026-03-04T05:06:07+00:00","channel":1,"sv":1.25,"pv":1.248,)"
            R"("fs":5,"unit":"","flow":true,"sum":1.5E+20,"safe":false,"fresh":false})");
}

TEST(PublishMessages, EventTextsAreEscaped) {
  const ScopedTimeZone zone("UTC0");
  const LogEvent event{7, {2026, 1, 2, 3, 4, 5}, "sent \"SV\" \\ 1\r\n\x01"};
  EXPECT_EQ(
      EventJson(event),
      R"({"time":"2026-01-02T03:04:05+00:00","sample":7,"text":"sent \"SV\" \\ 1\u000d\u000a\u0001"})");
}

TEST(PublishMessages, TopicsAndStationIds) {
  EXPECT_EQ(StateTopic("lab-1", 0), "kvx/lab-1/ch1/state");
  EXPECT_EQ(StateTopic("lab-1", 7), "kvx/lab-1/ch8/state");
  EXPECT_EQ(EventsTopic("lab-1"), "kvx/lab-1/events");
  EXPECT_EQ(StatusTopic("lab-1"), "kvx/lab-1/status");
  // A slash would add a topic level, and + and # are MQTT wildcards. The check answers with a
  // refusal text, so an empty answer means the ID is accepted.
  for (const char* bad : {"", "a/b", "line+", "#", "tab\there"}) {
    EXPECT_FALSE(StationIdRefusal(bad).empty()) << bad;
  }
  EXPECT_TRUE(StationIdRefusal("fab2.bay-4_station 7").empty());
  EXPECT_EQ(OfflineJson(), R"({"state":"offline"})");
  const std::string online = OnlineJson(1, "/dev/ttyUSB0");
  EXPECT_TRUE(online.starts_with(R"({"state":"online","model":"KVX-1000","port":"/dev/ttyUSB0",)"))
      << online;
  EXPECT_EQ(WithSession(OfflineJson(), "00c0ffee00c0ffee", 12),
            R"({"state":"offline","session":"00c0ffee00c0ffee","connection":12})");
  const std::string stamped = WithSession(online, "0123abcd0123abcd", 1);
  // The stamp goes in where the closing brace stood: everything before that brace must be
  // unchanged, followed by a comma.
  EXPECT_TRUE(stamped.starts_with(online.substr(0, online.size() - 1) + ",")) << stamped;
  EXPECT_EQ(FlatJsonMember(stamped, "session"), "0123abcd0123abcd");
  EXPECT_EQ(FlatJsonMember(stamped, "connection"), "1");
}

// A station's status topic takes anything anyone allowed on it publishes; the client reads only
// the session there, and nothing but a member's text comes of garbage.
TEST(PublishMessages, FlatMembersReadFromAnyPayload) {
  // A member name inside another member's string must not match, an unclosed string gives nothing,
  // and a name with no value after it gives an empty text. The last payload passes its length of
  // 17, since the string would otherwise end at the NUL.
  const struct {
    std::string payload;
    std::optional<std::string> session;
  } kCases[] = {
      {R"({"state":"online","session":"ab12"})", "ab12"},
      {R"({"session":7,"state":"offline"})", "7"},
      {R"({"state":"online"})", std::nullopt},
      {R"({"port":"\"session\":x","state":"online"})", std::nullopt},
      {"", std::nullopt},
      {"\"session\":", ""},
      {"{\"session\":\"unclosed", std::nullopt},
      {std::string("{\"session\":\"a\0b\"}", 17), std::string("a\0b", 3)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FlatJsonMember(c.payload, "session"), c.session) << c.payload;
  }
}

TEST(BrokerUrl, ParsesHostAndPortAndRefusesTheRest) {
  struct Case {
    const char* url;
    bool ok;
    bool tls;
    const char* host;
    int port;
  };
  // Without a port the scheme decides: 8883 for mqtts, 1883 for mqtt. IPv6 addresses need
  // brackets, which are stripped from the host. A lone trailing slash passes, a path does not.
  const Case cases[] = {
      {"mqtt://127.0.0.1:1884", true, false, "127.0.0.1", 1884},
      {"mqtts://broker.lab", true, true, "broker.lab", 8883},
      {"mqtt://broker.lab/", true, false, "broker.lab", 1883},
      {"mqtt://[::1]:1885", true, false, "::1", 1885},
      {"http://broker.lab", false, false, "", 0},
      {"mqtt://", false, false, "", 0},
      {"mqtt://host:0", false, false, "", 0},
      {"mqtt://host:70000", false, false, "", 0},
      {"mqtt://host:12x", false, false, "", 0},
      {"mqtt://user@host:1883", false, false, "", 0},
      {"mqtt://user:pw@host", false, false, "", 0},
      {"mqtt://host:1883/kvx", false, false, "", 0},
      {"mqtt://host?x=1", false, false, "", 0},
      {"mqtt://broker-1.lab_a:1883", true, false, "broker-1.lab_a", 1883},
      {"mqtt://[fe80::1%eth0]:1883", true, false, "fe80::1%eth0", 1883},
      // A host no name or address can be: it went to the resolver, and a line break in it split
      // every status line that named the broker.
      {"mqtt://h\nx:1883", false, false, "", 0},
      {"mqtt://h\tx", false, false, "", 0},
      {"mqtt://[secret", false, false, "", 0},
      {"mqtt://[::1", false, false, "", 0},
      {"mqtt://::1", false, false, "", 0},
      {"mqtt://h;x", false, false, "", 0},
      {"mqtt://[h]:1883", false, false, "", 0},
      {"mqtt://[fe80::1%e\n]:1883", false, false, "", 0},
  };
  for (const Case& c : cases) {
    std::string refusal;
    const auto broker = ParseBrokerUrl(c.url, refusal);
    ASSERT_EQ(broker.has_value(), c.ok) << c.url;
    EXPECT_EQ(refusal.empty(), c.ok) << c.url;
    // Refused rows stop here, so their empty host and port 0 are never compared.
    if (!broker) continue;
    EXPECT_EQ(broker->tls, c.tls) << c.url;
    EXPECT_EQ(broker->host, c.host) << c.url;
    EXPECT_EQ(broker->port, c.port) << c.url;
  }
}

}  // namespace
