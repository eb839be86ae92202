// SPDX-License-Identifier: MIT
#include "history_view/view_scale.h"

#include <array>

namespace {
// Maps scale buttons to scale tops and back; an unlisted value falls to entry 0, so the search
// starts at 1.
constexpr std::array<int16_t, kScaleButtonCount> kViewX{5000, 2500, 1000, 500, 100, 50};
}  // namespace

int16_t ViewXOfScaleButton(int k) {
  return kViewX.at(static_cast<std::size_t>(k));
}

int SelectScaleButton(int16_t& view_x) {
  for (int k = 1; k < kScaleButtonCount; ++k) {
    if (kViewX[k] == view_x) return k;
  }
  view_x = kViewX[0];
  return 0;
}
