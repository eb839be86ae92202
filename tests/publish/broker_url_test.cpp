// SPDX-License-Identifier: MIT
#include "publish/broker_url.h"

#include <gtest/gtest.h>

namespace {

// A refusal printed back the path or query of the URL it was given, where a password may stand,
// and a line break in it split the line.
TEST(BrokerUrlRefusal, ShowsNeitherPathNorQueryNorUserAndStaysOneLine) {
  const struct Case {
    const char* url;
    const char* shown;   // the URL as the refusal shows it
    const char* secret;  // never in the refusal
  } cases[] = {
      {"mqtt://h:1883?password=hunter2", "\"mqtt://h:1883\"", "hunter2"},
      {"mqtt://h:1883/secret", "\"mqtt://h:1883\"", "secret"},
      {"mqtt://h:1883#secret", "\"mqtt://h:1883\"", "secret"},
      {"mqtts://h/a/secret?x", "\"mqtts://h\"", "secret"},
      {"http://h:1883/secret", "\"http://h:1883\"", "secret"},
      {"ftp://user:secret@h/x", "\"ftp://h\"", "secret"},
      {"h:1883/secret", "\"h:1883\"", "secret"},
      {"mqtt:/?password=secret://h", "\"mqtt:\"", "secret"},
      {"mqtt://h:99999/secret", "\"mqtt://h:99999\"", "secret"},
      {"mqtt://h:1883/\nsecret", "\"mqtt://h:1883\"", "secret"},
      {"mqtt://h\n:x", "\"mqtt://h\\n:x\"", "\n"},
  };
  for (const Case& c : cases) {
    std::string refusal;
    EXPECT_FALSE(ParseBrokerUrl(c.url, refusal)) << c.url;
    EXPECT_NE(refusal.find(c.shown), std::string::npos) << c.url << " -> " << refusal;
    EXPECT_EQ(refusal.find(c.secret), std::string::npos) << c.url << " -> " << refusal;
  }
}

}  // namespace
