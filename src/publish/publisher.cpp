// SPDX-License-Identifier: MIT
#include "publish/publisher.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "publish/message_queue.h"
#include "publish/publish_messages.h"
#include "station/log_events.h"
#include "station/station.h"

std::string DroppedMessagesEvent(uint64_t count) {
  return "broker unreachable: " + std::to_string(count) + " oldest messages dropped";
}

void FollowWithPublisher(Station& station, const std::string& station_id, MessageQueue& queue) {
  // The retained set goes out whenever it differs from the last sent: at once, so a set a station
  // left behind when it died is cleared, then on a start or end (told as an event while a run is
  // open, else seen with the report after the alarms moved) and on an acknowledgement.
  auto sent_alarms = std::make_shared<std::string>(ActiveAlarmsJson(station.Alarms));
  queue.Push({AlarmsTopic(station_id), *sent_alarms, true});
  auto send_alarms = [&station, &queue, station_id, sent_alarms] {
    std::string alarms = ActiveAlarmsJson(station.Alarms);
    if (alarms == *sent_alarms) return;
    *sent_alarms = alarms;
    queue.Push({AlarmsTopic(station_id), std::move(alarms), true});
  };
  station.ReportFollowers.push_back([&station, &queue, station_id, send_alarms](bool fresh) {
    const LocalTime now = station.platform.Now();
    if (const uint64_t dropped = queue.TakeDropped(); dropped > 0) {
      const std::string text = DroppedMessagesEvent(dropped);
      if (station.Record.name.empty()) {
        // No event file is open to note it in; the subscribers hear it all the same.
        queue.Push({EventsTopic(station_id), EventJson(LogEvent{0, now, text}), false});
      } else {
        NoteLogEvent(station, text);
      }
    }
    std::optional<int32_t> sample;
    if (!station.Record.name.empty()) sample = std::max(station.Logging.SampleCount - 1, 0);
    for (int c = 0; c < kChannelCount; ++c) {
      const ChannelState& state = station.Channels[c];
      if (!state.Present) continue;
      queue.Push(
          {StateTopic(station_id, c), ChannelStateJson(state, c, now, sample, fresh), false});
    }
    send_alarms();
  });
  station.EventFollowers.push_back([&queue, station_id, send_alarms](const LogEvent& event) {
    queue.Push({EventsTopic(station_id), EventJson(event), false});
    send_alarms();
  });
}
