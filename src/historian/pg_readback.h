// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "historian/pg_connection.h"

// What the dashboard and kvx-ctl export read back. Every value from outside goes as a parameter.

// One channel's readings from `from` to `to` (UTC seconds, both included) as JSON:
// {"station":…,"channel":N,"rollup":false,"points":[[t,pv,sv],…]}, or past a day the per-minute
// rollups {"rollup":true,"points":[[t,mean,min,max],…]}. Raises PgFailure.
std::string ReadingsJson(PgConnection& db, const std::string& station, int channel, int64_t from,
                         int64_t to);

// A second of a station's run: SV and PV of each channel that reported (index 0 to 7).
struct ExportSecond {
  int64_t time = 0;
  std::array<std::optional<double>, 8> sv, pv;
};
struct ExportEvent {
  int64_t time = 0;
  std::string text;
};
// The seconds from `from` to `to` that hold readings, in order; the station's events of the range,
// led by the run description it last gave before `from`. Raises PgFailure.
std::vector<ExportSecond> ExportSeconds(PgConnection& db, const std::string& station, int64_t from,
                                        int64_t to);
std::vector<ExportEvent> ExportEvents(PgConnection& db, const std::string& station, int64_t from,
                                      int64_t to);
