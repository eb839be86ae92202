// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <ostream>

struct Station;

enum class PollResult { Reply, NoReply, PortClosed };

// One poll as the Channel Monitor makes it: clear the receive buffer, send the family's requests,
// wait the read window, parse. Reply when the controller's answer was stored in the channel table,
// NoReply when nothing usable came. Raises RunTimeError on port failures.
PollResult PollForReply(Station& station);

// One poll of a timed run, which goes on through a pulled cable: the loss of the controller's port
// and its return are told on `err` once each, and while it is lost the poll has no reply. The
// adapter opens the device again by itself when it is back.
bool PollForSample(Station& station, std::ostream& err);

// The samples of a timed run that got no reply. Their rows repeat the values of the last reply, so
// the operator is told which ones they are.
struct MissedReplies {
  int32_t samples = 0;
  int32_t missed = 0;
};

// Counts sample n; one line on `err` when it had no reply: its number and its time since the start.
void NoteReply(MissedReplies& missed, int32_t n, bool replied, std::ostream& err);

// One summary line on `err` when any sample had no reply.
void ReportMissedReplies(const MissedReplies& missed, std::ostream& err);
