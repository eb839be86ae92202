// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

struct Station;

// Reads and drops whatever waits at the port, leaving its trace in Text_Debug, so the next read
// starts with the reply.
void ClearReceiveBuffer(Station& station);

// The logging windows' form of the same: the dropped bytes' trace goes in front of Text_Debug,
// newest first, with a blank line after it; only the newest 32 KiB of traces are kept.
void ClearReceiveBufferNewestFirst(Station& station);

// Which requests a logging window's poll sends: the family's own (eight KVX-200 requests 50 ms
// apart, or one all-channel request), or always the all-channel request.
enum class LoggingRequests { OfFamily, AllChannel };

// A logging window's poll tick: at most one poll per wall-clock second. With the port open it drops
// waiting bytes, sends the requests and records the second in `last_poll_second`; with the port
// closed by the operator nothing happens and the second is not recorded, so the next tick tries
// again. A lost port (its device gone) keeps the second: nothing is sent, but the answer is read
// and the sample taken as if the reply had not come; so too while the main window's safe sequence
// runs. True when the answer is to be read. Port errors propagate.
bool LoggingPoll(Station& station, int16_t& last_poll_second, LoggingRequests requests);

// The poll of the monitor and kvx-ctl: clears the receive buffer and sends the family's requests
// (the eight KVX-200 requests 50 ms apart, or the one all-channel request). Returns the delay
// before the answer is read: 300 (KVX-200), 500 (KVX-1000), or 0 when nothing was sent (port
// closed, unknown family). Port errors propagate.
int SendFamilyRequests(Station& station);

// Reads the family's reply waiting at the port into the channel table with the reader of the
// current family; true when a reply was stored. Whichever window or command polled.
bool ReadFamilyReport(Station& station);

// Sends SAFE ON to the first channel that the latest report and the one before it both show
// present and out of SAFE (at most one per call), so over successive refreshes every channel is
// brought into SAFE; nothing while the port is lost or closed, or the safe sequence runs.
void SendSafeOnToFirstUnsafeChannel(Station& station);
