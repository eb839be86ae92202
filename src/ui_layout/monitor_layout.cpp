// SPDX-License-Identifier: MIT
#include "ui_layout/monitor_layout.h"

namespace {

// Design sizes of the controls the layout does not size itself.
constexpr int kLampLabelHeight = 16;
constexpr int kFlowLabelWidth = 35;
constexpr ControlRect kValueLabel{0, 0, 50, 24};  // "PV", "SV"
constexpr ControlRect kFullScaleLabel{0, 0, 120, 15};
constexpr ControlRect kSumLabel{0, 0, 30, 15};
constexpr ControlRect kSumTimeLabel{0, 0, 55, 15};
constexpr ControlRect kUnitLabel{0, 0, 60, 20};
constexpr ControlRect kTotalizerImage{0, 0, kTotalizerImageSize, kTotalizerImageSize};
constexpr ControlRect kChannelLabel{0, 0, 120, 20};
// The second row starts at 416, 36 pixels below the first row's end at 100 + 280 = 380, which
// leaves room for its captions at 391 to 411.
constexpr int kPanelTops[2] = {100, 416};

}  // namespace

// Several controls are derived from ones placed just before, so the order of assignments matters.
// Frame widths follow w, but Label_LED4 stays at a fixed left, so another width needs checking for
// overlap.
MonitorPanelLayout LayoutMonitorPanel(int w) {
  MonitorPanelLayout p;
  int third = w / 3;
  p.Label_LED1 = {0, 25, third, kLampLabelHeight};
  p.Label_LED2 = {third, 25, third, kLampLabelHeight};
  p.Label_LED3 = {2 * third, 25, third, kLampLabelHeight};
  p.Pic_PV = {80, 50, w - 100, kTextPvHeight - 7};
  p.Label_PV = {25, p.Pic_PV.top + 2, kValueLabel.width, kValueLabel.height};
  p.Pic_SV = {80, p.Pic_PV.top + p.Pic_PV.height + 10, w - 100, kTextSvHeight - 7};
  p.Label_SV = {25, p.Pic_SV.top + 2, kValueLabel.width, kValueLabel.height};
  p.Lab_Unit = {22, p.Pic_SV.top + p.Pic_SV.height, kUnitLabel.width, kUnitLabel.height};
  p.Label_LED4 = {186, 148, kFlowLabelWidth, kLampLabelHeight};
  p.Pic_FV = {20, 176, w - 40, kTextFvHeight - 7};
  p.Label_FV = {p.Pic_FV.left + 5, p.Pic_FV.top - 16, kFullScaleLabel.width,
                kFullScaleLabel.height};
  p.Pic_SUM = {20, 231, w - 40, kTextSumHeight - 7};
  p.Label_SUM = {p.Pic_SUM.left + 5, p.Pic_SUM.top - 16, kSumLabel.width, kSumLabel.height};
  p.Label_Sum_Time = {p.Label_SUM.left + p.Label_SUM.width + 40, p.Label_SUM.top,
                      kSumTimeLabel.width, kSumTimeLabel.height};
  // The pictures fill the gap between the two frames: 231 - 18 - 2 = 211, below Pic_FV's end at
  // 206. They are placed right to left; at w = 240 their lefts are 202, 179 and 156, just past
  // Label_Sum_Time's end at 150.
  const int image_top = p.Pic_SUM.top - kTotalizerImage.height - 2;
  p.IMG_BT_RESET = {p.Pic_SUM.left + p.Pic_SUM.width - kTotalizerImage.width, image_top,
                    kTotalizerImage.width, kTotalizerImage.height};
  p.IMG_BT_STOP = {p.IMG_BT_RESET.left - kTotalizerImage.width - 5, image_top,
                   kTotalizerImage.width, kTotalizerImage.height};
  p.IMG_BT_PLAY = {p.IMG_BT_STOP.left - kTotalizerImage.width - 5, image_top, kTotalizerImage.width,
                   kTotalizerImage.height};
  return p;
}

MonitorWindowLayout LayoutMonitorWindow(int window_width, int w) {
  MonitorWindowLayout layout;
  layout.Image1 = {8, 8, 180, 50};
  layout.Label1_Model = {250, 24, 125, 34};
  layout.Label1_Title = {380, 24, 260, 34};
  layout.BTBOX_History = {window_width - 130 - 20, 20, 130, 35};
  layout.Lab_PortStatus = {660, 34, 440, 20};
  for (int i = 0; i < 8; ++i) {
    const int column = i % 4;
    const int left = 105 + column * (w + 40);
    const int top = kPanelTops[i / 4];
    layout.Pic_CH[i] = {left, top, w, kMonitorPanelHeight};
    layout.Label_CH[i] = {left + 5, top - kChannelLabel.height - 5, kChannelLabel.width,
                          kChannelLabel.height};
  }
  return layout;
}

// Only the frame's size is read, since the result is relative to the frame. The 7 added here must
// match the 7 taken off in LayoutMonitorPanel: the PV frame's 36 becomes 43 again.
ControlRect ValueBoxInFrame(const ControlRect& frame) {
  return {-2, 0, frame.width + 4, frame.height + 7};
}

// The box reaches past the panel: with a panel at left 105 and 240 wide it spans 325 to 358,
// beyond the edge at 345, so a child of the panel would be cut off.
ControlRect SetBoxForEdit(const ControlRect& panel, const ControlRect& frame_in_panel) {
  return {panel.left + panel.width - 20, panel.top + frame_in_panel.top + 1, kSetBoxWidth,
          frame_in_panel.height - 1};
}

ControlRect ButtonInBox(const ControlRect& box) {
  return {-2, -2, box.width + 4, box.height + 4};
}

// With a label top of 25 and kLampRadius 6, the lamp spans 9 to 21, clear of the text.
LampPoint UpperLampCentre(const ControlRect& label) {
  return {label.left + label.width / 2, label.top - 10};
}

LampPoint FlowLampCentre(const ControlRect& label) {
  return {label.left - 15, label.top + 7};
}
