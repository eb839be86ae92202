// SPDX-License-Identifier: MIT
#include "ui_layout/main_layout.h"

namespace {

// Places the main window's controls from their current sizes and the window's inner width, leaving
// the input unchanged. Positions chain leftward from the right edge, so a control's neighbour on
// the right must be placed first. Several controls therefore get their top early and their final
// left later.
ControlRect At(ControlRect r, int left, int top) {
  r.left = left;
  r.top = top;
  return r;
}

}  // namespace

MainWindowLayout LayoutMainWindow(const MainLayoutInput& in) {
  MainWindowLayout out;
  const int w = in.inner_width;

  out.Label[0] = At(in.Label[0], in.Label[0].left, 390);
  out.TEXT_BOX[0] = At(in.TEXT_BOX[0], in.TEXT_BOX[0].left, out.Label[0].top - 2);
  out.BT_BOX[0] = At(in.BT_BOX[0], w - in.BT_BOX[0].width - 50, out.TEXT_BOX[0].top);

  out.TEXT_BOX[0].left = out.BT_BOX[0].left - out.TEXT_BOX[0].width - 20;
  out.Label[0].left = out.TEXT_BOX[0].left - out.Label[0].width - 10;

  out.Label[1] = At(in.Label[1], in.Label[1].left, out.Label[0].top);
  out.TEXT_BOX[1] =
      At(in.TEXT_BOX[1], out.Label[0].left - in.TEXT_BOX[1].width - 30, out.TEXT_BOX[0].top);
  out.Label[1].left = out.TEXT_BOX[1].left - out.Label[1].width - 10;

  out.BT_BOX[1] = At(in.BT_BOX[1], w - in.BT_BOX[1].width - 25, 25);
  out.BT_BOX[2] = At(in.BT_BOX[2], out.BT_BOX[1].left - in.BT_BOX[2].width - 10, out.BT_BOX[1].top);

  out.Lab_Ver = {50, 395, 65, 17};

  for (int i = 0; i < 3; ++i) {
    out.BT[i] = {-2, -2, out.BT_BOX[i].width + 4, out.BT_BOX[i].height + 4};
  }
  for (int i = 0; i < 2; ++i) {
    out.Text[i] = {-2, 2, out.TEXT_BOX[i].width + 4, out.TEXT_BOX[i].height - 4};
  }

  out.Combo1 = At(in.Combo1, out.BT_BOX[0].left - in.Combo1.width - 10, out.BT_BOX[0].top + 2);
  out.Combo2 = At(in.Combo2, in.Combo2.left, -50);
  out.Label[2] = At(in.Label[2], out.Label[0].left, out.Combo2.top + 4);

  constexpr int kDeviceLeft = 16;
  out.Lab_Device = {kDeviceLeft, out.Label[0].top - 24,
                    out.BT_BOX[0].left + out.BT_BOX[0].width - kDeviceLeft, 17};
  return out;
}
