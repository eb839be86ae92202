// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "common/run_time_error.h"

inline constexpr std::string_view kCrLf = "\r\n";

// "<name> [ERR:<n>] " CR LF "<description>": the message of a procedure's error trap.
std::string ErrMessage(std::string_view procedure, const RunTimeError& error);

// "ERR:<n>/<description>": the shorter form some file readers show.
std::string ShortErrMessage(const RunTimeError& error);

// A window's title: `base`, and for a station started on a folder of its own, " — " and the
// folder's name, so that the windows of two stations side by side tell which is which.
std::string WindowTitle(std::string_view base, std::string_view station_name);

// "[<command>] Port Closed": a command refused because the port is closed.
std::string PortClosedMessage(std::string_view command);

// "<name> [<n>] <description>": the one-line form of the single channel view's refresh and poll.
std::string ShortTrapMessage(std::string_view procedure, const RunTimeError& error);
