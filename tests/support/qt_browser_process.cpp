// SPDX-License-Identifier: MIT
#include "support/qt_browser_process.h"

#include <unistd.h>

#include <filesystem>

#include "publish/publish_messages.h"
#include "support/qt_broker_process.h"
#include "support/qt_wait_for.h"

namespace {

// Drives a headless Chromium by sending WebDriver requests to chromedriver, each through a curl
// process of its own. Start launches the driver on a free port, polls its status and opens a
// session, whose id forms part of the path in the later calls. Open, Run and RunAsync therefore
// need a successful Start. Call does the exchange for them all and turns a failed request into an
// empty result.
constexpr const char* kChromium = "/usr/bin/chromium";
constexpr const char* kDriver = "/usr/bin/chromedriver";

}  // namespace

std::optional<JsonValue> BrowserProcess::Call(const std::string& method, const std::string& path,
                                              const std::string& body) {
  QProcess curl;
  QStringList args{"-s",
                   "-X",
                   QString::fromStdString(method),
                   "-H",
                   "Content-Type: application/json",
                   QString::fromStdString("http://127.0.0.1:" + std::to_string(port_) + path)};
  if (!body.empty()) args << "-d" << QString::fromStdString(body);
  curl.start("curl", args);
  // Blocks for up to 60 seconds, which also bounds how long a page load or script can hold up the
  // caller.
  if (!curl.waitForFinished(60000)) return std::nullopt;
  std::string refusal;
  const std::optional<JsonValue> reply =
      ReadJson(curl.readAllStandardOutput().toStdString(), refusal);
  // WebDriver wraps its result in "value"; a reply without it, or one that is not JSON, counts as
  // a failed call and leaves `failure` as it was.
  if (!reply || reply->Member("value") == nullptr) return std::nullopt;
  const JsonValue& value = *reply->Member("value");
  // Errors arrive as an object inside "value" with an "error" member, so they are recognised from
  // the body, not the HTTP status.
  if (value.type == JsonValue::Type::Object && value.Member("error") != nullptr) {
    const JsonValue* message = value.Member("message");
    failure = message ? message->text : "a WebDriver error";
    return std::nullopt;
  }
  return value;
}

bool BrowserProcess::Start() {
  if (!std::filesystem::exists(kChromium) || !std::filesystem::exists(kDriver)) {
    failure = "chromium and chromium-driver are not installed";
    return false;
  }
  port_ = FreePort();
  driver_.start(kDriver, {"--port=" + QString::number(port_)});
  // A started process may not be listening yet, so the status request is repeated for up to 10
  // seconds.
  if (!driver_.waitForStarted(5000) ||
      !WaitFor([&] { return Call("GET", "/status", "").has_value(); }, 10000)) {
    failure = "chromedriver did not start";
    return false;
  }
  // Builds the inside of a JSON array: each switch is quoted by JsonString and the commas are
  // added by hand.
  std::string args = JsonString("--headless") + "," + JsonString("--disable-gpu") + "," +
                     JsonString("--no-first-run") + "," +
                     JsonString("--disable-background-networking") + "," +
                     JsonString("--disable-component-update") + "," + JsonString("--disable-sync") +
                     "," + JsonString("--window-size=1280,900") + "," +
                     JsonString("--user-data-dir=" + profile_.path().toStdString());
  // Chromium's sandbox refuses root; anyone else keeps it.
  if (geteuid() == 0) args += "," + JsonString("--no-sandbox");
  const std::optional<JsonValue> session =
      Call("POST", "/session",
           "{\"capabilities\":{\"alwaysMatch\":{\"goog:chromeOptions\":{\"binary\":" +
               JsonString(kChromium) + ",\"args\":[" + args + "]}}}}");
  if (!session || session->Member("sessionId") == nullptr) {
    // Keeps the driver's own message if Call stored one.
    if (failure.empty()) failure = "chromedriver made no session";
    return false;
  }
  session_ = session->Member("sessionId")->text;
  return true;
}

void BrowserProcess::Stop() {
  // The session is deleted while the driver still answers, which closes its Chromium; only then is
  // the driver ended. The id is empty if no session was made.
  if (!session_.empty()) Call("DELETE", "/session/" + session_, "");
  session_.clear();
  if (driver_.state() == QProcess::NotRunning) return;
  driver_.terminate();
  if (!driver_.waitForFinished(5000)) {
    driver_.kill();
    driver_.waitForFinished(5000);
  }
}

bool BrowserProcess::Open(const std::string& url) {
  return Call("POST", "/session/" + session_ + "/url", "{\"url\":" + JsonString(url) + "}")
      .has_value();
}

std::optional<JsonValue> BrowserProcess::Run(const std::string& script) {
  return Call("POST", "/session/" + session_ + "/execute/sync",
              "{\"script\":" + JsonString(script) + ",\"args\":[]}");
}

std::optional<JsonValue> BrowserProcess::RunAsync(const std::string& script) {
  // The driver appends its callback to the script's arguments; with args empty, that callback is
  // arguments[0].
  return Call("POST", "/session/" + session_ + "/execute/async",
              "{\"script\":" + JsonString(script) + ",\"args\":[]}");
}
