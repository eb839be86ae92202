// SPDX-License-Identifier: MIT
#pragma once

struct Station;

// The first step of every monitor click: while another window is in control the click only beeps.
// True when the click may go on.
bool MonitorAcceptsClick(Station& station);
