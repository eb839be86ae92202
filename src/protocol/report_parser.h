#pragma once

struct Station;

// KVX-1000: reads the all-channel report waiting at the port into the channel table.
void ParseAllChannelReport(Station& station);
// KVX-200: reads the 27-byte single-channel records waiting at the port into the channel table.
void ParseChannelRecords(Station& station);
