// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

struct Station;

// The readers: each reads what waits at the port, decodes it (report_decoder.h), commits it to the
// channel table and keeps the receive counter and the traces.

// KVX-1000: reads the all-channel report waiting at the port into the channel table; a decode that
// stops leaves its line in Label1. True when a whole report was stored.
bool ParseAllChannelReport(Station& station);
// KVX-200: reads the 27-byte single-channel records waiting at the port into the channel table, as
// DecodeChannelRecords finds them, leaving their dump in Text_Debug; a port error shows a box. True
// when at least one record was stored.
//
// Both keep the table the report before left in Station::PreviousReport.
bool ParseChannelRecords(Station& station);

// Appends one line to the main window's hidden trace label Label1, which keeps its newest 200
// lines: parse errors, and other traces of what no box shows.
void AppendLabel1Line(Station& station, std::string_view line);
