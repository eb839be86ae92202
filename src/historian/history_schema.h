// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The historian's tables, made and brought up to date by the historian itself. Step n takes the
// schema from version n to n + 1; the version stands in history_schema.
const std::vector<std::string_view>& SchemaSteps();

// Readings are partitioned by UTC day: "readings_d20261215" holds 2026-12-15 00:00 to 24:00 UTC.
// `day` counts days since 1970-01-01.
std::string PartitionName(int64_t day);
std::string PartitionDdl(int64_t day);
// The day of a partition's name, none for any other name.
std::optional<int64_t> PartitionDay(std::string_view name);

// The per-minute rollup of the minute starting at $1, made again from the raw readings.
extern const char* const kRollupMinuteSql;
