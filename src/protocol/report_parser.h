// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

struct Station;

// KVX-1000: reads the all-channel report waiting at the port into the channel table. True when a
// whole report was stored.
bool ParseAllChannelReport(Station& station);
// KVX-200: reads the 27-byte single-channel records waiting at the port into the channel table,
// wherever they start among the bytes read. True when at least one record was stored.
bool ParseChannelRecords(Station& station);

// Appends one line to the main window's hidden trace label Label1, which keeps its newest 200
// lines: parse errors, and other traces of what no box shows.
void AppendLabel1Line(Station& station, std::string_view line);
