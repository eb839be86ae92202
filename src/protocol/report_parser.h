// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

#include "station/serial_port.h"

struct Station;

// KVX-1000: reads the all-channel report waiting at the port into the channel table. True when a
// whole report was stored.
bool ParseAllChannelReport(Station& station);
// KVX-200: reads the 27-byte single-channel records waiting at the port into the channel table,
// wherever they start among the bytes read. True when at least one record was stored.
bool ParseChannelRecords(Station& station);

// Whether a whole all-channel report (header 02 00 55) or a whole single-channel record (02, "1"
// to "8", 52) starts at `at`: how a reply of each family is told apart without storing it.
bool AllChannelReportAt(const Bytes& bytes, std::size_t at);
bool ChannelRecordAt(const Bytes& bytes, std::size_t at);

// Appends one line to the main window's hidden trace label Label1, which keeps its newest 200
// lines: parse errors, and other traces of what no box shows.
void AppendLabel1Line(Station& station, std::string_view line);
