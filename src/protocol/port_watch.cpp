// SPDX-License-Identifier: MIT
#include "protocol/port_watch.h"

#include <cstdio>

#include "station/log_events.h"
#include "station/station.h"

// Turns successive looks at the port into single lost and back changes, remembered in the
// station's PortLost and PortLostAt, from which the command gate and the status text are answered.
std::string ClockText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

PortChange WatchPort(Station& station) {
  const bool open = station.MSComm1.PortOpen();
  if (!station.PortWanted) {
    station.PortLost = false;
    return PortChange::None;
  }
  // Already lost and still closed, or not lost and still open: a long outage is thus counted and
  // logged once, and PortLostAt keeps its first moment.
  if (station.PortLost == !open) return PortChange::None;
  station.PortLost = !open;
  if (station.PortLost) {
    station.PortLostAt = station.platform.Now();
    ++station.PortLosses;
    NoteLogEvent(station, "port lost");
    return PortChange::Lost;
  }
  NoteLogEvent(station, "port back");
  return PortChange::Back;
}

bool PortTakesCommands(Station& station) {
  return !station.PortLost && station.MSComm1.PortOpen();
}

std::string PortLostText(const Station& station) {
  if (!station.PortLost) return "";
  return "Controller lost since " + ClockText(station.PortLostAt);
}
