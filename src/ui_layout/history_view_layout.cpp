// SPDX-License-Identifier: MIT
#include "ui_layout/history_view_layout.h"

namespace {

// Design sizes of the controls the layout does not size itself.
constexpr int kBoxWidths[3] = {178, 130, 129};
constexpr int kButtonBoxHeight = 35;
constexpr int kButtonBoxTop = 18;
constexpr ControlRect kCheck2{0, 0, 89, 17};
constexpr int kLabel2Height = 18;
constexpr ControlRect kLabel3{0, 5, 300, 15};
constexpr ControlRect kClockIcon{0, 0, 25, 37};
constexpr int kChannelBoxWidth = 60;
constexpr int kFlowBoxWidth = 40;
constexpr int kScaleBoxHeight = 26;

// `above` is an exclusive limit on the window's inner width.
struct GraphSize {
  int above;
  int width;
  int height;
};
// Must stay in descending order, since the first limit exceeded wins; with 1260 first, a
// 2000-pixel window would get the smallest graph.
constexpr GraphSize kGraphSizes[] = {{1900, 1800, 920}, {1580, 1400, 760}, {1260, 1000, 600}};

// Panel columns (left, width) and row geometry.
constexpr ControlRect kPanel{8, 10, 316, 480};
constexpr int kRowBoxHeight = 16;
constexpr int kRowPitch = 21;
constexpr int kFirstRowLabelTop = 52;
constexpr int kRowLabelHeight = 13;
constexpr int kTitleTop = 33;
constexpr int kTitleHeight = 13;
constexpr int kTextHeight = 13;

}  // namespace

HistoryWindowLayout LayoutHistoryWindow(int inner_width, const ControlRect& bb) {
  HistoryWindowLayout w;
  // Placed from the right edge in the order 1, 0, 2, each using the left of the one before. At an
  // inner width of 1286 the lefts are 1136, 948 and 809.
  w.BTBOX[1] = {inner_width - kBoxWidths[1] - 20, kButtonBoxTop, kBoxWidths[1], kButtonBoxHeight};
  w.BTBOX[0] = {w.BTBOX[1].left - kBoxWidths[0] - 10, kButtonBoxTop, kBoxWidths[0],
                kButtonBoxHeight};
  w.BTBOX[2] = {w.BTBOX[0].left - kBoxWidths[2] - 10, kButtonBoxTop, kBoxWidths[2],
                kButtonBoxHeight};

  // Starts with the caller's size, which survives when no limit is exceeded. The left edge has to
  // wait until the width is final.
  w.BB = {0, 70, bb.width, bb.height};
  for (const GraphSize& size : kGraphSizes) {
    if (inner_width > size.above) {
      w.BB.width = size.width;
      w.BB.height = size.height;
      break;
    }
  }
  // Shifts the centred graph right by 75 pixels to make room for the channel controls, which start
  // 140 pixels before it. For 1286 and a 1000-pixel graph, left is (1286 + 150 - 1000) / 2 = 218,
  // and the channel boxes start at 78.
  w.BB.left = (inner_width + 150 - w.BB.width) / 2;

  w.Check2 = {w.BB.left + 400, w.BB.top - kCheck2.height - 2, kCheck2.width, kCheck2.height};
  w.Label2 = {w.BB.left, w.BB.top + w.BB.height + 10, w.BB.width, kLabel2Height};
  w.Label3 = {w.BB.left, kLabel3.top, kLabel3.width, kLabel3.height};
  w.Lab_PortStatus = {w.Label3.left + w.Label3.width + 10, 2, 400, 20};
  w.Lab_JournalStatus = {w.Label2.left, w.Label2.top + w.Label2.height + 4, w.Label2.width, 20};

  for (int i = 0; i < 8; ++i) {
    // Each row chains left to right from this box: 60 + 5 + 40 + 5 + 25 = 135 pixels, which leaves
    // 5 before the graph.
    w.BTBOX_CH[i] = {w.BB.left - 140, 45 * i + w.BB.top + 15, kChannelBoxWidth, kButtonBoxHeight};
    w.BTBOX_FLOW[i] = {w.BTBOX_CH[i].left + kChannelBoxWidth + 5, w.BTBOX_CH[i].top, kFlowBoxWidth,
                       kButtonBoxHeight};
    w.IMG_Time_Set[i] = {w.BTBOX_FLOW[i].left + kFlowBoxWidth + 5, w.BTBOX_CH[i].top - 1,
                         kClockIcon.width, kClockIcon.height};
  }
  const int scale_left = w.BTBOX_CH[0].left;
  // The scale boxes span from the channel column to 10 pixels before the graph, which is 130
  // pixels.
  const int scale_width = w.BB.left - scale_left - 10;
  // Begins 20 pixels under the last channel box, so it needs the loop above: 400 + 35 + 20 = 455,
  // then 31 pixels down for each further box.
  int top = w.BTBOX_CH[7].top + w.BTBOX_CH[7].height + 20;
  for (ControlRect& box : w.BTBOX_X) {
    box = {scale_left, top, scale_width, kScaleBoxHeight};
    top += kScaleBoxHeight + 5;
  }
  return w;
}

TimerSetPanelLayout LayoutTimerSetPanel() {
  TimerSetPanelLayout p;
  p.Timer_Set_BG = kPanel;
  p.Lab_Setting = {8, 8, 150, 20};
  p.Lab_HH = {32, kTitleTop, 36, kTitleHeight};
  p.Lab_MM = {72, kTitleTop, 30, kTitleHeight};
  p.Lab_SS = {104, kTitleTop, 30, kTitleHeight};
  p.Lab_SV = {136, kTitleTop, 35, kTitleHeight};
  p.Lab_Flow = {173, kTitleTop, 33, kTitleHeight};
  p.Lab_Loop = {268, kTitleTop, 33, kTitleHeight};
  p.BT_SAVE_BOX = {160, 8, 49, 21};
  p.BT_CLOSE_BOX = {216, 8, 49, 21};
  p.BT_RAMPS_BOX = {269, 8, 44, 21};
  for (int r = 0; r < kHistoryRows; ++r) {
    const int label_top = kRowPitch * r + kFirstRowLabelTop;
    const int top = label_top - 2;
    p.Lab_NUM[r] = {5, label_top, 20, kRowLabelHeight};
    p.BOX_HH[r] = {32, top, 33, kRowBoxHeight};
    p.BOX_MM[r] = {72, top, 25, kRowBoxHeight};
    p.BOX_SS[r] = {104, top, 25, kRowBoxHeight};
    p.BOX_SV[r] = {136, top, 35, kRowBoxHeight};
    p.BOX_FLOW[r] = {177, top, 25, kRowBoxHeight};
    p.BT_ON_BOX[r] = {208, top, 25, kRowBoxHeight};
    p.BT_OFF_BOX[r] = {240, top, 25, kRowBoxHeight};
    p.BOX_LOOP[r] = {272, top, 25, kRowBoxHeight};
  }
  return p;
}

ControlRect TextInBox(const ControlRect& box) {
  const int width = box.width - 2;
  // The place is relative to the box. The extra pixel makes up for the halved odd remainder: a 33
  // x 16 box gives left 1, top (16 - 13) / 2 + 1 = 2 and width 31.
  return {(box.width - width) / 2, (box.height - kTextHeight) / 2 + 1, width, kTextHeight};
}
