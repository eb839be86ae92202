// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "ctl/ctl_args.h"
#include "station/channel_table.h"

// The channel table as a script reads it: an aligned table, CSV or JSON. Channels are numbered 1 to
// 8; PV, SV and FS stand in the channel's picture, SUM as received.
std::string ChannelTableText(const ChannelTable& table, CtlRequest::Format format);
