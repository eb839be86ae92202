// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "ctl/ctl_args.h"
#include "station/channel_table.h"

// The channel table as a script reads it: an aligned table, CSV or JSON. Channels are numbered 1 to
// 8; PV, SV and FS stand in the channel's picture, SUM as received.
std::string ChannelTableText(const ChannelTable& table, CtlRequest::Format format);

// Rows of cells, the first the heading: in columns aligned by the characters they show (a "³" is
// one), or as CSV.
std::string RowsText(const std::vector<std::vector<std::string>>& rows, bool csv);
