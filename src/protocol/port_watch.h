// SPDX-License-Identifier: MIT
#pragma once

#include <string>

struct Station;

enum class PortChange { None, Lost, Back };

// Asks the port whether it is open; the adapter opens a device that came back by itself. A port the
// operator opened (Station::PortWanted) that answers closed is lost from then on, until it answers
// open again. Each change is noted in the logging run's events.
PortChange WatchPort(Station& station);

// Whether a command may be tried now, by a sender that acts by itself (SAFE keeping, programs,
// waiting requests): the watch has not found the port lost, and the port answers open. The adapter
// closes it at a hang-up at once, before the next watch has seen it go.
bool PortTakesCommands(Station& station);

struct LocalTime;

// "09:41:07".
std::string ClockText(const LocalTime& time);

// "Controller lost since 09:41:07" while the port is lost, else empty.
std::string PortLostText(const Station& station);
