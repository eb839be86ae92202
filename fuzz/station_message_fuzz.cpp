// SPDX-License-Identifier: MIT
// Any bytes as a spool record and as a broker message: the readers must neither crash nor read
// past their input, and what they read must be text the database and the browser take as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "historian/json_reader.h"
#include "historian/spool_records.h"
#include "historian/station_message.h"
#include "station/calendar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SpooledMessage spooled;
  std::size_t used = 0;
  if (TakeSpoolRecord(bytes, spooled, used) == SpoolTake::Whole && used > size) std::abort();
  // The first line is the topic, the rest the payload.
  const std::size_t line = bytes.find('\n');
  const std::string_view topic = bytes.substr(0, line);
  const std::string_view payload = line == std::string_view::npos ? "" : bytes.substr(line + 1);
  const LocalToUtc local = [](const LocalTime& t) -> std::vector<int64_t> {
    return {CalendarSeconds(t)};
  };
  const ReadMessage read = ReadStationMessage(topic, payload, 0, local);
  if (read.message) {
    if (const auto* event = std::get_if<EventRow>(&*read.message)) {
      if (!IsCleanUtf8(event->text) || !IsCleanUtf8(event->station)) std::abort();
    }
  }
  return 0;
}
