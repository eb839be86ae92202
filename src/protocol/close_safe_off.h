// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

struct Station;

// A close's SAFE OFF to each channel `wanted` takes, in order, `between` run after each frame (the
// caller's pause). A controller lost meanwhile gets the rest once it is back within the close; the
// channels it never got are told in one box, not in a box each, since they may stay in SAFE. The
// station's safe sequence starts with the first frame, so nothing else goes out meanwhile; the
// caller ends it once the port is closed.
void SendCloseSafeOffs(Station& station, const std::function<bool(int16_t)>& wanted,
                       const std::function<void()>& between);
