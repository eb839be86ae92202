// SPDX-License-Identifier: MIT
#include "polling/program_hold.h"

#include "protocol/port_watch.h"
#include "station/log_events.h"
#include "station/station.h"

// Decides whether a tick may send. The caller's `held` pairs the notes: a long hold is noted once,
// and an unasked tick leaves the resume note pending.
bool ProgramMayTalk(Station& station, bool& held, bool waiting, bool asked) {
  if (station.SafeSequence || !PortTakesCommands(station)) {
    if (!held && waiting) {
      held = true;
      NoteLogEvent(station, "program held");
    }
    return false;
  }
  if (!asked) return false;
  if (held) {
    held = false;
    NoteLogEvent(station, "program resumed");
  }
  return true;
}
