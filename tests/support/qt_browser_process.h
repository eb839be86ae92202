// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "historian/json_reader.h"

// Chromium headless driven through chromedriver (WebDriver over HTTP on 127.0.0.1), with a fresh
// profile of its own; both ended when this goes.
class BrowserProcess {
 public:
  BrowserProcess() = default;
  BrowserProcess(const BrowserProcess&) = delete;
  BrowserProcess& operator=(const BrowserProcess&) = delete;
  ~BrowserProcess() { Stop(); }

  // False with `failure` when Chromium or its driver is missing or does not start.
  bool Start();
  void Stop();
  bool Open(const std::string& url);
  // The value `script` returns in the page (a function body), none when the call failed.
  std::optional<JsonValue> Run(const std::string& script);
  // The same for a script that ends by calling arguments[0] with its value.
  std::optional<JsonValue> RunAsync(const std::string& script);

  std::string failure;

 private:
  std::optional<JsonValue> Call(const std::string& method, const std::string& path,
                                const std::string& body);

  QTemporaryDir profile_;
  QProcess driver_;
  int port_ = 0;
  std::string session_;
};
