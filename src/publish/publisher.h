// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

struct Station;
class MessageQueue;

// The event that says how many of the oldest messages the queue dropped while the broker was away.
std::string DroppedMessagesEvent(uint64_t count);

// Hooks the publisher to the station's one report and event hook: after each report, one state
// message per present channel; each event of the event file as it is noted; the retained set of
// active alarms whenever it changes. Messages go to `queue`,
// from which the client thread sends them; nothing here waits on the network. Drops the queue had
// to make are told as an event with the next report.
void FollowWithPublisher(Station& station, const std::string& station_id, MessageQueue& queue);
