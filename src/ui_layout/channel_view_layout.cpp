// SPDX-License-Identifier: MIT
#include "ui_layout/channel_view_layout.h"

#include <algorithm>

namespace design = channel_view_design;

namespace {

// Computes the rectangles of the single channel view in one pass, without touching any control.
// The client size is first raised to the minimum; the title strip then takes the top, the buttons
// the bottom right, and the lists the height between. The control panel and the graph get the
// width the lists leave. Most steps read rectangles or edges set earlier in the pass, so their
// order has to be kept.
constexpr int kTitleAreaHeight = 40;
constexpr int kListTop = kTitleAreaHeight + 35;
constexpr int kEdge = 15;       // from the client's edges
constexpr int kTitleGap = 2;    // a panel's title above it
constexpr int kButtonGap = 10;  // between neighbouring buttons and lists
constexpr int kPagingGap = 5;

// Works on a copy, so a design rectangle keeps its own place and lends just its size.
ControlRect Moved(ControlRect r, int left, int top) {
  r.left = left;
  r.top = top;
  return r;
}

// A panel's title: 2 pixels above it, `inset` in from its left.
ControlRect TitleOf(const ControlRect& panel, int inset, int width) {
  return {panel.left + inset, panel.top - kTitleGap - design::kTitleHeight, width,
          design::kTitleHeight};
}

int Right(const ControlRect& r) {
  return r.left + r.width;
}

}  // namespace

ControlRect BoxInFrame(const ControlRect& frame) {
  return {0, 0, frame.width, frame.height};
}

ControlRect RowBoxInFrame(const ControlRect& frame) {
  return {0, 1, frame.width, frame.height - 2};
}

// Strictly wider: 1466 pixels are 21990 twips and still narrow, 1467 are 22005 and wide.
bool ChannelViewIsWide(int width) {
  return width * kTwipsPerPixel > kChannelViewWideTwips;
}

ChannelViewLayout LayoutChannelView(int width, int height, int start_time_width) {
  ChannelViewLayout l;
  // Everything below uses w and h, never the raw arguments, so a smaller client gets the layout of
  // the minimum size.
  const int w = std::max(width, kChannelViewMinWidth);
  const int h = std::max(height, kChannelViewMinHeight);
  l.width = w;
  l.height = h;
  l.wide = ChannelViewIsWide(w);
  l.BG = {0, 0, w, h};

  l.PicBG_Title = {0, 0, w, kTitleAreaHeight};
  l.Lab_Title = design::Lab_Title;
  l.Lab_StartTime = {design::kStartTimeLeft, design::kTitleLabelTop, start_time_width,
                     design::kTitleLabelHeight};
  l.Lab_LoggingTime = {Right(l.Lab_StartTime) + 100, design::kTitleLabelTop,
                       design::kLoggingTimeWidth, design::kTitleLabelHeight};
  int left = w - kEdge;
  // Runs from the right edge leftward, so index 0 is the rightmost button: at w = 1286 the lefts
  // are 1121 and 961.
  for (ControlRect& box : l.LOGGING_BTBOX) {
    left -= design::kLoggingButtonWidth;
    box = {left, 8, design::kLoggingButtonWidth, design::kLoggingButtonHeight};
    left -= kButtonGap;
  }

  const int buttons_top = h - kEdge - design::kBottomButtonHeight;
  left = w - kEdge;
  // Also right to left: at w = 1286 the lefts are 1136, 991 and 846, which makes BTBOX.back() the
  // leftmost button.
  for (ControlRect& box : l.BTBOX) {
    left -= design::kBottomButtonWidth;
    box = {left, buttons_top, design::kBottomButtonWidth, design::kBottomButtonHeight};
    left -= kButtonGap;
  }
  l.Image1 = Moved(design::Image1, 10, h - 10 - design::Image1.height);
  l.Lab_PortStatus = {Right(l.Image1) + 20, buttons_top + 8, 320, 20};
  const int journal_left = Right(l.Lab_PortStatus) + kButtonGap;
  // Fills what is left before the leftmost bottom button, so BTBOX must be placed by now. At the
  // minimum width it runs from 520 for 846 - 10 - 520 = 316 pixels.
  l.Lab_JournalStatus = {journal_left, buttons_top + 8,
                         l.BTBOX.back().left - kButtonGap - journal_left, 20};

  const int lists_bottom = buttons_top - kEdge;
  l.PicBG_Data = {w - kEdge - design::kListWidth, kListTop, design::kListWidth,
                  lists_bottom - kListTop};
  l.Lab_Data = TitleOf(l.PicBG_Data, 10, design::kListTitleWidth);
  // In the narrow layout both lists share one rectangle; in the wide one the timer list moves left
  // by its width plus a gap, 290 pixels.
  l.PicBG_Timer = l.PicBG_Data;
  if (l.wide) l.PicBG_Timer.left -= kButtonGap + design::kListWidth;
  l.Lab_Time = TitleOf(l.PicBG_Timer, 10, design::kListTitleWidth);
  // Centres the pair of tabs over the data list, (280 - 240) / 2 = 20 pixels in, with their bottom
  // edge on the list's top.
  const int tabs_left = l.PicBG_Data.left + (design::kListWidth - 2 * design::kTabWidth) / 2;
  for (int k = 0; k < 2; ++k) {
    l.Tab_BTBOX[k] = {tabs_left + k * design::kTabWidth, kListTop - design::kTabHeight,
                      design::kTabWidth, design::kTabHeight};
  }

  // Counts the gap between the panel and the lists as well, and when wide the one between the two
  // lists: 580 or 290 pixels. At w = 1286 the panel is 1286 - 290 - 30 = 966 wide and ends 10
  // pixels before the list.
  const int lists_width = l.wide ? 2 * design::kListWidth + 20 : design::kListWidth + kButtonGap;
  const int panel_width = w - lists_width - 2 * kEdge;
  l.Pic_Panel = {kEdge, kListTop, panel_width, design::kPanelHeight};
  l.Lab_Panel = TitleOf(l.Pic_Panel, 10, design::kListTitleWidth);
  // Four equal gaps surround the three sub-panels: (966 - 290 - 300 - 240) / 4 = 34, giving lefts
  // 34, 358 and 692. A remainder of the division widens the last gap.
  const int gap =
      (panel_width - design::Pic_Status.width - design::Pic_Setting.width - design::Pic_Sum.width) /
      4;
  l.Pic_Status = Moved(design::Pic_Status, gap, design::Pic_Status.top);
  l.Pic_Setting = Moved(design::Pic_Setting, Right(l.Pic_Status) + gap, design::Pic_Setting.top);
  l.Pic_Sum = Moved(design::Pic_Sum, Right(l.Pic_Setting) + gap, design::Pic_Sum.top);
  l.Lab_Status = TitleOf(l.Pic_Status, 5, design::kSubPanelTitleWidth);
  l.Lab_Setting = TitleOf(l.Pic_Setting, 5, design::kSubPanelTitleWidth);
  l.Lab_Sum = TitleOf(l.Pic_Sum, 5, design::kSubPanelTitleWidth);

  const int graph_top = kListTop + design::kPanelHeight + 35;
  l.BB = {kEdge, graph_top, panel_width, lists_bottom - graph_top};
  l.Lab_Graph = TitleOf(l.BB, 10, design::kGraphTitleWidth);
  l.Check2 = Moved(design::Check2, Right(l.Lab_Graph) + 50, l.Lab_Graph.top);
  left = Right(l.BB);
  // Counts down so that index 3 ends flush with the graph's right edge while the array still reads
  // left to right.
  for (int k = 3; k >= 0; --k) {
    left -= design::kPagingWidth;
    l.BTBOX_BB[k] = {left, graph_top - kPagingGap - design::kPagingHeight, design::kPagingWidth,
                     design::kPagingHeight};
    left -= kPagingGap;
  }

  for (int i = 0; i < kStepCount; ++i) {
    SequenceRowLayout& row = l.rows[i];
    row.Lab_NUM =
        Moved(design::Lab_NUM, design::Lab_NUM.left, design::Lab_NUM.top + design::kRowPitch * i);
    // The boxes sit 2 pixels above their number label, so the label's top alone sets a row's
    // height: row 3 has its label at 145 and its boxes at 143.
    const int top = row.Lab_NUM.top - 2;
    row.BOX_HH = Moved(design::BOX_HH, design::BOX_HH.left, top);
    row.BOX_MM = Moved(design::BOX_MM, design::BOX_MM.left, top);
    row.BOX_SS = Moved(design::BOX_SS, design::BOX_SS.left, top);
    row.BOX_SV = Moved(design::BOX_SV, design::BOX_SV.left, top);
    row.BOX_FLOW = Moved(design::BOX_FLOW, design::BOX_FLOW.left, top);
    // Top and height come from BOX_SV, so the buttons stay level with the row whatever their own
    // design values say.
    row.BT_ON_BOX = {design::BT_ON_BOX.left, row.BOX_SV.top, design::BT_ON_BOX.width,
                     row.BOX_SV.height};
    row.BT_OFF_BOX = {design::BT_OFF_BOX.left, row.BOX_SV.top, design::BT_OFF_BOX.width,
                      row.BOX_SV.height};
  }

  // Inclusive, because index 0 is the heading and kLogTableRows rows follow it. The pitch equals
  // the label height, so rows touch without overlapping.
  for (int i = 0; i <= kLogTableRows; ++i) {
    const int down = design::kTableRowPitch * i;
    TableRowLayout& row = l.table[i];
    row.Lab_Data_No =
        Moved(design::Lab_Data_No, design::Lab_Data_No.left, design::Lab_Data_No.top + down);
    row.Lab_Data_Time =
        Moved(design::Lab_Data_Time, design::Lab_Data_Time.left, design::Lab_Data_Time.top + down);
    row.Lab_Data_SV =
        Moved(design::Lab_Data_SV, design::Lab_Data_SV.left, design::Lab_Data_SV.top + down);
    row.Lab_Data_PV =
        Moved(design::Lab_Data_PV, design::Lab_Data_PV.left, design::Lab_Data_PV.top + down);
  }
  return l;
}
