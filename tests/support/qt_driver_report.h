// SPDX-License-Identifier: MIT
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

// What the driver preloaded into a station wrote down: one line per event, the epoch time, a tab,
// the event, a tab, its detail.

inline QString Text(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

#ifdef KVX_SOAK_DRIVER
// A station's environment with the driver preloaded, offscreen, reporting to `report`, logging for
// an hour once it logs.
inline QProcessEnvironment DriverEnvironment(const std::filesystem::path& report) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("LD_PRELOAD", KVX_SOAK_DRIVER);
  environment.insert("KVX_SOAK_REPORT", Text(report));
  environment.insert("KVX_SOAK_SECONDS", "3600");
  return environment;
}
#endif

// The details of one event, in order.
inline std::vector<std::string> Events(const std::filesystem::path& report,
                                       const std::string& event) {
  std::vector<std::string> details;
  std::istringstream lines(ReadBytes(report));
  const std::string key = "\t" + event + "\t";
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(key);
    if (at != std::string::npos) details.push_back(line.substr(at + key.size()));
  }
  return details;
}
