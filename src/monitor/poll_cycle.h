#pragma once

#include <cstdint>
#include <optional>

#include "station/channel_table.h"

struct Station;

// Reads and drops whatever waits at the port, leaving its trace in Text_Debug, so the next read
// starts with the reply.
void ClearReceiveBuffer(Station& station);

// One poll as the monitor makes it: clear the receive buffer and send the family's requests (the
// eight KVX-200 requests 50 ms apart). Returns the delay before the answer is read: 300 (KVX-200),
// 500 (KVX-1000), or 0 when nothing was sent (port closed, unknown family). Port errors propagate.
int MonitorPoll(Station& station);

// Reads the answer of MonitorPoll with the parser of the current family.
void MonitorParse(Station& station);

// The first present channel that is not in SAFE.
std::optional<int16_t> ChannelLeavingSafe(const ChannelTable& channels);

// Brings at most one present channel into SAFE per call.
void KeepChannelsSafe(Station& station);
