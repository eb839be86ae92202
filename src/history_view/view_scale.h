// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The six tops of the history graph's value scale, one per scale button.
inline constexpr int kScaleButtonCount = 6;

// VIEW_X of scale button k: 5000, 2500, 1000, 500, 100, 50 for k = 0 to 5.
int16_t ViewXOfScaleButton(int k);

// The button that shows `view_x` as selected. Any value other than the six becomes 5000, the
// top of button 0.
int SelectScaleButton(int16_t& view_x);
