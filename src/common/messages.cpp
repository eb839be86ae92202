// SPDX-License-Identifier: MIT
#include "common/messages.h"

// Builds message and title texts by joining strings, with ErrMessage the one that spans two lines.
std::string ErrMessage(std::string_view procedure, const RunTimeError& error) {
  std::string text(procedure);
  text += " [ERR:" + std::to_string(error.number) + "] ";
  text += kCrLf;
  text += error.description;
  return text;
}

std::string ShortErrMessage(const RunTimeError& error) {
  return "ERR:" + std::to_string(error.number) + "/" + error.description;
}

std::string WindowTitle(std::string_view base, std::string_view station_name) {
  std::string title(base);
  // The dash is added only along with a station name, so an empty name leaves the base title as it
  // is.
  if (!station_name.empty()) title.append(" \u2014 ").append(station_name);
  return title;
}

std::string PortClosedMessage(std::string_view command) {
  return "[" + std::string(command) + "] Port Closed";
}

std::string ShortTrapMessage(std::string_view procedure, const RunTimeError& error) {
  // Unlike ErrMessage, this has no "ERR:" mark and no line break: "Poll", 6 and "Overflow" give
  // "Poll [6] Overflow".
  return std::string(procedure) + " [" + std::to_string(error.number) + "] " + error.description;
}
