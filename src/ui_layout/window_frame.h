// SPDX-License-Identifier: MIT
#pragma once

// What the desktop adds round a window's inner area: a 3-pixel border on each side and a 26-pixel
// caption. Window sizes are given outside, frame included.
inline constexpr int kWindowFrameWidth = 6;
inline constexpr int kWindowFrameHeight = 29;
