// SPDX-License-Identifier: MIT
#include "ui_layout/channel_view_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

// Pins the pixel geometry of the channel view for a given window size. The tests take the widths
// on both sides of the switch between the narrow and wide arrangement, the smallest size the
// layout accepts, and the spacing inside the panels. Many checks tie one control's edge to its
// neighbour's, so moving one control alone breaks them. Rectangles are equal when left, top, width
// and height all match.
static bool operator==(const ControlRect& a, const ControlRect& b) {
  return std::tie(a.left, a.top, a.width, a.height) == std::tie(b.left, b.top, b.width, b.height);
}

// Lets googletest print the four numbers of a rectangle when a comparison fails. It stands outside
// the unnamed namespace, where argument-dependent lookup can find it.
static std::ostream& operator<<(std::ostream& out, const ControlRect& r) {
  return out << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}

namespace {

// The first pixel past the rectangle, so two controls touch when one's right equals the other's
// left.
int Right(const ControlRect& r) {
  return r.left + r.width;
}

int Bottom(const ControlRect& r) {
  return r.top + r.height;
}

// At 15 twips to a pixel, 22000 twips are 1466.67 pixels: 1466 is still narrow and 1467 is the
// first wide width.
TEST(ChannelViewLayout, WideOnlyPast22000Twips) {
  const struct {
    int width;
    bool wide;
  } cases[] = {{1286, false}, {1466, false}, {1467, true}, {1920, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(ChannelViewIsWide(c.width), c.wide) << c.width;
    EXPECT_EQ(LayoutChannelView(c.width, 800, 250).wide, c.wide) << c.width;
  }
}

TEST(ChannelViewLayout, NeverSmallerThan19290By11220Twips) {
  // 900 by 500 is raised to 19290 / 15 = 1286 by 11220 / 15 = 748, and the controls are placed as
  // for that size.
  const ChannelViewLayout l = LayoutChannelView(900, 500, 250);
  EXPECT_EQ(l.width, 1286);
  EXPECT_EQ(l.height, 748);
  EXPECT_EQ(l.BG, (ControlRect{0, 0, 1286, 748}));
  EXPECT_EQ(LayoutChannelView(1286, 748, 250).BTBOX[0], l.BTBOX[0]);
}

TEST(ChannelViewLayout, NarrowModeStacksTheListsBesideTheControlPanel) {
  // The widest window that is still narrow.
  const ChannelViewLayout l = LayoutChannelView(1466, 800, 250);
  EXPECT_EQ(l.PicBG_Title, (ControlRect{0, 0, 1466, 40}));
  EXPECT_EQ(l.Lab_Title.left, 30);
  EXPECT_EQ(l.Lab_Title.top, 8);
  EXPECT_EQ(l.Lab_StartTime, (ControlRect{300, 10, 250, 20}));
  EXPECT_EQ(l.Lab_LoggingTime.left, 650);
  EXPECT_EQ(l.Lab_LoggingTime.top, 10);
  EXPECT_EQ(l.LOGGING_BTBOX[0], (ControlRect{1466 - 15 - 150, 8, 150, 25}));
  EXPECT_EQ(l.LOGGING_BTBOX[1], (ControlRect{1466 - 15 - 310, 8, 150, 25}));
  EXPECT_EQ(l.BTBOX[0], (ControlRect{1466 - 150, 800 - 50, 135, 35}));
  EXPECT_EQ(l.BTBOX[1], (ControlRect{1466 - 295, 750, 135, 35}));
  EXPECT_EQ(l.BTBOX[2], (ControlRect{1466 - 440, 750, 135, 35}));
  EXPECT_EQ(l.Image1.left, 10);
  EXPECT_EQ(Bottom(l.Image1), 790);

  // Left is 1171 and right 1451, which leaves 15 pixels to the window's edge; the height of 660
  // ends it at 735, 15 above the buttons at 750.
  EXPECT_EQ(l.PicBG_Data, (ControlRect{1466 - 295, 75, 280, 800 - 65 - 75}));
  // In narrow mode both panels take the same rectangle, so they cannot be seen side by side.
  EXPECT_EQ(l.PicBG_Timer, l.PicBG_Data);
  EXPECT_EQ(l.Lab_Data.left, l.PicBG_Data.left + 10);
  EXPECT_EQ(Bottom(l.Lab_Data), 73);
  EXPECT_EQ(l.Tab_BTBOX[0].top, 50);
  EXPECT_EQ(Bottom(l.Tab_BTBOX[0]), 75);
  EXPECT_EQ(l.Tab_BTBOX[1].left, Right(l.Tab_BTBOX[0]));
  // Equal margins left and right: the pair of tabs is centred over the panel.
  EXPECT_EQ(l.Tab_BTBOX[0].left - l.PicBG_Data.left, Right(l.PicBG_Data) - Right(l.Tab_BTBOX[1]));

  EXPECT_EQ(l.Pic_Panel, (ControlRect{15, 75, 1466 - 320, 120}));
  // Ends at 735 like the data panel, and its right edge at 1161 leaves 10 pixels before that
  // panel.
  EXPECT_EQ(l.BB, (ControlRect{15, 230, 1466 - 320, 800 - 65 - 230}));
  EXPECT_EQ(Bottom(l.Lab_Graph), 228);
  EXPECT_EQ(l.Check2.left, Right(l.Lab_Graph) + 50);
  EXPECT_EQ(l.Check2.top, l.Lab_Graph.top);
  EXPECT_EQ(Right(l.BTBOX_BB[3]), Right(l.BB));
  EXPECT_EQ(Bottom(l.BTBOX_BB[3]), 225);
  // The buttons are chained 5 pixels apart, with the last one flush with the graph's right edge.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Right(l.BTBOX_BB[k]) + 5, l.BTBOX_BB[k + 1].left);
}

TEST(ChannelViewLayout, WideModePutsTheTimeSequenceBesideTheTable) {
  // One pixel wider than the narrow case. The time sequence now has its own place from 882 to
  // 1162, 10 pixels before the table at 1172, and the graph gives up 290 pixels for it.
  const ChannelViewLayout l = LayoutChannelView(1467, 800, 250);
  EXPECT_EQ(l.PicBG_Data.left, 1467 - 295);
  EXPECT_EQ(l.PicBG_Timer, (ControlRect{1467 - 295 - 290, 75, 280, 660}));
  EXPECT_EQ(l.Pic_Panel.width, 1467 - 610);
  EXPECT_EQ(l.BB.width, 1467 - 610);
  EXPECT_EQ(Right(l.Pic_Panel) + 10, l.PicBG_Timer.left);
}

TEST(ChannelViewLayout, SubPanelsShareTheControlPanelsWidthInEqualGaps) {
  for (int width : {1286, 1466, 1467, 1920}) {
    SCOPED_TRACE(width);
    const ChannelViewLayout l = LayoutChannelView(width, 800, 250);
    // Three panels, 290, 300 and 240 wide, leave four gaps. Width 1467 is the tightest: 857 - 830
    // = 27, and 27 / 4 gives 6 in whole pixels, while 1286 still gives 34.
    const int gap = (l.Pic_Panel.width - 290 - 300 - 240) / 4;
    EXPECT_GT(gap, 0);
    EXPECT_EQ(l.Pic_Status.left, gap);
    EXPECT_EQ(l.Pic_Setting.left, Right(l.Pic_Status) + gap);
    EXPECT_EQ(l.Pic_Sum.left, Right(l.Pic_Setting) + gap);
    for (const ControlRect& sub : {l.Pic_Status, l.Pic_Setting, l.Pic_Sum}) EXPECT_EQ(sub.top, 22);
    EXPECT_EQ(l.Lab_Setting.left, l.Pic_Setting.left + 5);
    EXPECT_EQ(Bottom(l.Lab_Setting), 20);
  }
}

TEST(ChannelViewLayout, SequenceRowsAndTableRowsFollowTheirFirstRow) {
  // The smallest window has the shortest panels, so rows that fit here also fit in a taller one.
  const ChannelViewLayout l = LayoutChannelView(1286, 748, 250);
  for (int i = 0; i < 20; ++i) {
    const SequenceRowLayout& row = l.rows[i];
    EXPECT_EQ(row.Lab_NUM.top, 70 + 25 * i);
    for (const ControlRect& box : {row.BOX_HH, row.BOX_MM, row.BOX_SS, row.BOX_SV, row.BOX_FLOW}) {
      EXPECT_EQ(box.top, row.Lab_NUM.top - 2);
      EXPECT_EQ(box.height, 16);
    }
    EXPECT_EQ(row.BOX_HH.left, l.rows[0].BOX_HH.left);
    EXPECT_EQ(row.BOX_HH.width, 28);
    EXPECT_EQ(row.BOX_MM.width, 25);
    EXPECT_EQ(row.BOX_SS.width, 25);
    EXPECT_EQ(row.BOX_SV.width, 38);
    EXPECT_EQ(row.BOX_FLOW.width, 25);
    EXPECT_EQ(row.BT_ON_BOX.top, row.BOX_SV.top);
    EXPECT_EQ(row.BT_OFF_BOX.height, row.BOX_SV.height);
  }
  // Row tops count from the panel's own top, so they are held against its height: the last box
  // ends at 70 + 25 * 19 - 2 + 16 = 559.
  EXPECT_LE(Bottom(l.rows[19].BOX_SV), l.PicBG_Timer.height);

  // Entry 0 is the heading, so the data rows start at 1 and row 30 lies 540 pixels below it.
  const TableRowLayout& heading = l.table[0];
  for (int i = 1; i <= 30; ++i) {
    const TableRowLayout& row = l.table[i];
    EXPECT_EQ(row.Lab_Data_No,
              (ControlRect{heading.Lab_Data_No.left, heading.Lab_Data_No.top + 18 * i,
                           heading.Lab_Data_No.width, heading.Lab_Data_No.height}));
    EXPECT_EQ(row.Lab_Data_PV.top, heading.Lab_Data_PV.top + 18 * i);
    EXPECT_EQ(row.Lab_Data_Time.width, heading.Lab_Data_Time.width);
    EXPECT_EQ(row.Lab_Data_SV.height, heading.Lab_Data_SV.height);
  }
  EXPECT_LE(Bottom(l.table[30].Lab_Data_No), l.PicBG_Data.height);
}

}  // namespace
