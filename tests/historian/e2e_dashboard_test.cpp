// SPDX-License-Identifier: MIT
// The dashboard in a real browser: Chromium headless against kvx-historian on a real broker and
// database.
#include <gtest/gtest.h>

#include <QDateTime>

#include "publish/publish_messages.h"
#include "support/qt_broker_process.h"
#include "support/qt_browser_process.h"
#include "support/qt_historian_process.h"
#include "support/qt_wait_for.h"

namespace {

// Drives the historian's dashboard from the broker to the rendered page. A test publishes
// messages, waits until the database holds them, opens the page and then polls its elements until
// the expected text appears, because the page fills in on its own time. The fixture restarts the
// historian with an HTTP port before starting the browser, and the tests read the page through
// scripts run in it. Besides the values shown, they check the live link, the trend drawing, markup
// inside messages and the answer to a POST.
class DashboardTest : public HistorianTest {
 protected:
  void SetUp() override {
    HistorianTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // setup would go on with a half-started fixture.
    if (HasFatalFailure()) return;
    historian.Stop();
    // The port is chosen before the historian starts because both its command line and Url() need
    // the same number.
    port = FreePort();
    ASSERT_TRUE(StartHistorian({"--http", std::to_string(port)})) << historian.Log();
    ASSERT_TRUE(browser.Start()) << browser.failure;
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

  // The texts of the page's elements matching `selector`, joined by "|".
  std::string Texts(const std::string& selector) {
    // The selector is pasted into a single-quoted script string, so it must hold no single quote.
    // No match gives an empty text, while a failed script gives a "(no answer" text, so a check
    // for emptiness cannot pass on a dead browser.
    const auto value = browser.Run("return Array.from(document.querySelectorAll('" + selector +
                                   "')).map(e => e.textContent).join('|');");
    return value ? value->text : "(no answer: " + browser.failure + ")";
  }

  int port = 0;
  BrowserProcess browser;
};

TEST_F(DashboardTest, ShowsStationsAndTheirValuesAndANewStationLive) {
  ASSERT_TRUE(PublishAll(
      broker, {{"kvx/bay4/status", R"({"state":"online","model":"KVX-1000","port":"COM3",)"
                                   R"("version":"3.1.1"})"},
               Reading("bay4", 1, "2026-12-15T16:30:01+01:00", 42.5)}));
  // The reading is in the database before the page is opened, so the first load can already show
  // it.
  ASSERT_TRUE(WaitForNumber(CountOf("bay4"), 1, 10000)) << historian.Log();
  ASSERT_TRUE(browser.Open(Url())) << browser.failure;
  ASSERT_TRUE(WaitFor([&] { return Texts(".station .id") == "bay4"; }, 10000))
      << Texts(".station .id");
  EXPECT_EQ(Texts(".station .state"), "online");
  EXPECT_NE(Texts(".station .meta").find("KVX-1000 · COM3"), std::string::npos);
  EXPECT_EQ(Texts(".station td.pv"), "42.5");
  EXPECT_EQ(Texts(".station td.sv"), "50");
  EXPECT_EQ(Texts(".station td.unit"), "sccm");

  // A station heard for the first time appears without a reload, pushed over the live link.
  ASSERT_TRUE(WaitFor([&] { return Texts("#link") == "live"; }, 5000));
  // Sent only once the link is live: published earlier, bay5 could come with the first load and
  // prove nothing about the push.
  ASSERT_TRUE(PublishAll(broker, {Reading("bay5", 2, "2026-12-15T16:30:02+01:00", 7)}));
  ASSERT_TRUE(WaitFor([&] { return Texts(".station .id") == "bay4|bay5"; }, 5000))
      << Texts(".station .id");

  // The last will turns the station offline on the page.
  ASSERT_TRUE(PublishAll(broker, {{"kvx/bay4/status", R"({"state":"offline"})"}}));
  // The joined text holds the states of both stations with bay4's first, so only its beginning is
  // compared.
  EXPECT_TRUE(WaitFor([&] { return Texts(".station .state").starts_with("offline"); }, 5000));
}

TEST_F(DashboardTest, AClickShowsAStationsTrendOfTheLastHour) {
  // Readings of the last minute, so they fall in the hour the trend shows.
  std::vector<Message> readings;
  // Taken once, so the 60 readings fall on 60 different seconds, from 60 s to 1 s ago. It must be
  // UTC, because the format below writes a fixed Z.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (int s = 60; s > 0; --s) {
    const std::string time = now.addSecs(-s).toString("yyyy-MM-ddTHH:mm:ssZ").toStdString();
    // The values cycle between 10 and 16, so the trend is no flat line: s = 60 gives 14 and s = 1
    // gives 11.
    readings.push_back(Reading("bay 6", 1, time, 10 + s % 7));
  }
  ASSERT_TRUE(PublishAll(broker, readings));
  ASSERT_TRUE(WaitForNumber(CountOf("bay 6"), 60, 10000)) << historian.Log();
  ASSERT_TRUE(browser.Open(Url())) << browser.failure;
  ASSERT_TRUE(WaitFor([&] { return Texts(".station .id") == "bay 6"; }, 10000));
  // click() returns nothing, so the script returns 1 to give the assertion a value.
  ASSERT_TRUE(browser.Run("document.querySelector('.station').click(); return 1;"));
  ASSERT_TRUE(WaitFor([&] { return Texts("#trend-title") == "bay 6 "; }, 5000));
  // The line is drawn: blue pixels (channel 1's colour) stand on the canvas.
  const auto drawn = [&] {
    // The image data has four bytes a pixel: red, green, blue, alpha. A pixel counts when it is
    // not fully transparent and its blue exceeds its red by more than 60, so grey grid lines or
    // text do not count: 128, 128, 128 fails and 40, 90, 200 passes. More than 20 are needed, so a
    // few stray pixels are not taken for a line.
    const auto blue = browser.Run(
        "const c = document.getElementById('trend-canvas');"
        "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
        "let n = 0; for (let i = 0; i < d.length; i += 4) {"
        "  if (d[i + 3] > 0 && d[i + 2] > d[i] + 60) ++n; }"
        "return n;");
    return blue && blue->number > 20;
  };
  EXPECT_TRUE(WaitFor(drawn, 5000));
}

TEST_F(DashboardTest, StationIdsEventsAndAlarmsMadeOfHtmlRunNoScript) {
  // The id becomes one level of the topic, so it must hold no slash; the event's closing tags
  // travel in the payload. The images name sources that should not load, which would fire onerror
  // if they became elements.
  const std::string id = "<img src=x onerror=\"window.pwned='id'\">";
  const std::string event = "<script>window.pwned='event'</script><b onmouseover=x>bold</b>";
  const std::string rule = "<img src=y onerror=\"window.pwned='alarm'\">";
  ASSERT_TRUE(PublishAll(
      broker,
      {Reading(id, 1, "2026-12-15T16:30:01+01:00", 1),
       {"kvx/" + id + "/events",
        "{\"time\":\"2026-12-15T16:30:01+01:00\",\"sample\":1,\"text\":" + JsonString(event) + "}"},
       {"kvx/" + id + "/alarms", "{\"alarms\":[{\"channel\":1,\"rule\":" + JsonString(rule) +
                                     ",\"since\":\"2026-12-15T16:30:01+01:00\","
                                     "\"acknowledged\":false}]}"}}));
  ASSERT_TRUE(WaitForNumber("SELECT count(*) FROM alarms", 1, 10000)) << historian.Log();
  ASSERT_TRUE(browser.Open(Url())) << browser.failure;
  ASSERT_TRUE(WaitFor([&] { return Texts(".station .id") == id; }, 10000)) << Texts(".station .id");
  ASSERT_TRUE(
      WaitFor([&] { return Texts(".station .event").find(event) != std::string::npos; }, 5000))
      << Texts(".station .event");
  EXPECT_NE(Texts(".alarms .unacknowledged").find(rule), std::string::npos);
  // The elements are looked for as well as their effects, because a script tag inserted through
  // innerHTML does not run and the bold text's handler waits for a mouse.
  EXPECT_EQ(Texts(".station img") + Texts(".station script") + Texts(".station b"), "");
  // typeof gives "undefined" while no handler has set the variable, and "string" once one has.
  const auto pwned = browser.Run("return typeof window.pwned;");
  ASSERT_TRUE(pwned);
  EXPECT_EQ(pwned->text, "undefined");
}

TEST_F(DashboardTest, APostFromThePageIsRefused) {
  // The page is opened first so that the relative paths resolve to the historian and the requests
  // come from its own origin.
  ASSERT_TRUE(browser.Open(Url())) << browser.failure;
  for (const char* path : {"/", "/api/stations", "/api/readings"}) {
    // fetch resolves for an error status too, so 405 arrives through the first handler. The second
    // passes on a network failure as text, so the script ends instead of waiting for a call to
    // done.
    const auto status = browser.RunAsync(std::string("const done = arguments[0]; fetch('") + path +
                                         "', {method: 'POST', body: 'x'}).then(r => "
                                         "done(r.status), e => done(String(e)));");
    ASSERT_TRUE(status) << browser.failure;
    EXPECT_EQ(status->number, 405) << path;
  }
}

}  // namespace
