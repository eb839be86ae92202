// SPDX-License-Identifier: MIT
#pragma once

// The dashboard's one page: every station live over the WebSocket /live, a station's trends from
// /api/readings. Whatever came from a broker is put in as text (textContent), never as markup.
extern const char* const kDashboardPage;
