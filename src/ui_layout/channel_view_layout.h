// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "station/program_table.h"
#include "ui_layout/draw_control_frame.h"

// Where the Single Channel View's controls go, in pixels. Window-level places are in the client
// area; the others are in their container, named beside each.

inline constexpr int kChannelViewMinWidth = 1286;    // 19290 twips
inline constexpr int kChannelViewMinHeight = 748;    // 11220 twips
inline constexpr int kChannelViewWideTwips = 22000;  // wider than this shows both lists
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kLogTableRows = 30;

// Design places that the layout pass does not move, in their containers.
namespace channel_view_design {
inline constexpr ControlRect Lab_Title{30, 8, 240, 26};  // title area
inline constexpr int kStartTimeLeft = 300;
inline constexpr int kTitleLabelTop = 10;
inline constexpr int kTitleLabelHeight = 20;
inline constexpr int kLoggingTimeWidth = 220;
inline constexpr int kLoggingButtonWidth = 150;
inline constexpr int kLoggingButtonHeight = 25;
inline constexpr int kBottomButtonWidth = 135;
inline constexpr int kBottomButtonHeight = 35;
inline constexpr ControlRect Image1{0, 0, 160, 40};
inline constexpr int kListWidth = 280;  // PicBG_Data and PicBG_Timer
inline constexpr int kPanelHeight = 120;
inline constexpr int kTabWidth = 120;
inline constexpr int kTabHeight = 25;
inline constexpr int kTitleHeight = 16;  // the panels' titles
inline constexpr int kListTitleWidth = 120;
inline constexpr int kGraphTitleWidth = 45;
inline constexpr ControlRect Check2{0, 0, 110, 16};
inline constexpr int kPagingWidth = 36;
inline constexpr int kPagingHeight = 20;

// Sub-panels of the control panel, and their titles' widths.
inline constexpr ControlRect Pic_Status{0, 22, 290, 90};
inline constexpr ControlRect Pic_Setting{0, 22, 300, 90};
inline constexpr ControlRect Pic_Sum{0, 22, 240, 90};
inline constexpr int kSubPanelTitleWidth = 220;

// Pic_Status: titles and frames of the six status boxes, three to a row.
inline constexpr std::array<ControlRect, 6> Lab_Title_Status{{{8, 6, 88, 14},
                                                              {102, 6, 88, 14},
                                                              {196, 6, 88, 14},
                                                              {8, 48, 88, 14},
                                                              {102, 48, 88, 14},
                                                              {196, 48, 88, 14}}};
inline constexpr std::array<ControlRect, 6> Pic_Text_Status{{{8, 20, 88, 22},
                                                             {102, 20, 88, 22},
                                                             {196, 20, 88, 22},
                                                             {8, 62, 88, 22},
                                                             {102, 62, 88, 22},
                                                             {196, 62, 88, 22}}};

// Pic_Setting: a caption, an entry and a ">> Set" button to each row; the flow selector beside
// the set value.
inline constexpr std::array<ControlRect, 3> Lab_Setting{
    {{6, 12, 112, 14}, {6, 40, 112, 14}, {6, 68, 112, 14}}};
inline constexpr std::array<ControlRect, 2> Pic_Text_Setting{{{120, 8, 64, 22}, {120, 36, 64, 22}}};
inline constexpr ControlRect ONOFF_BTBOX{190, 8, 42, 22};
inline constexpr ControlRect BG_COMBO{120, 64, 112, 22};
inline constexpr std::array<ControlRect, 3> SET_BTBOX{
    {{238, 8, 56, 22}, {238, 36, 56, 22}, {238, 64, 56, 22}}};

// Pic_Sum: the check value, "Auto Stop", the run time and the three totalizer pictures.
inline constexpr ControlRect Lab_Sum_Check{6, 6, 110, 14};
inline constexpr std::array<ControlRect, 2> Pic_Text_Sum{{{6, 20, 110, 22}, {6, 62, 110, 22}}};
inline constexpr ControlRect Check1{126, 22, 100, 18};
inline constexpr ControlRect Lab_Sum_Control{126, 46, 110, 14};
inline constexpr ControlRect IMG_BT_PLAY{126, 64, 18, 18};
inline constexpr ControlRect IMG_BT_STOP{150, 64, 18, 18};
inline constexpr ControlRect IMG_BT_RESET{174, 64, 18, 18};

// PicBG_Timer: the program buttons, the repeat count, the column captions and row 0.
inline constexpr ControlRect BTBOX_SAVE{8, 10, 56, 24};
inline constexpr ControlRect BTBOX_CLEAR{70, 10, 56, 24};
inline constexpr ControlRect BTBOX_REPEAT{148, 10, 66, 24};
inline constexpr ControlRect BOX_REPEAT{222, 12, 32, 20};
inline constexpr int kColumnTitleTop = 48;
inline constexpr ControlRect Lab_NUM{4, 70, 24, 14};
inline constexpr ControlRect BOX_HH{32, 68, 28, 16};
inline constexpr ControlRect BOX_MM{64, 68, 25, 16};
inline constexpr ControlRect BOX_SS{93, 68, 25, 16};
inline constexpr ControlRect BOX_SV{122, 68, 38, 16};
inline constexpr ControlRect BOX_FLOW{164, 68, 25, 16};
inline constexpr ControlRect BT_ON_BOX{194, 68, 36, 16};
inline constexpr ControlRect BT_OFF_BOX{234, 68, 36, 16};
inline constexpr int kRowPitch = 25;
// "Ramps…", under the last row, where the shortest panel still has room.
inline constexpr ControlRect BTBOX_RAMPS{8, 572, 72, 24};

// PicBG_Data: the four column headings.
inline constexpr ControlRect Lab_Data_No{8, 42, 46, 18};
inline constexpr ControlRect Lab_Data_Time{56, 42, 76, 18};
inline constexpr ControlRect Lab_Data_SV{134, 42, 68, 18};
inline constexpr ControlRect Lab_Data_PV{204, 42, 68, 18};
inline constexpr int kTableRowPitch = 18;
}  // namespace channel_view_design

// A text box inside its frame: the frame's whole inside.
ControlRect BoxInFrame(const ControlRect& frame);
// A sequence row's box, as wide as its frame and 14 high inside it, 16 high.
ControlRect RowBoxInFrame(const ControlRect& frame);

// One sequence row's places in PicBG_Timer.
struct SequenceRowLayout {
  ControlRect Lab_NUM, BOX_HH, BOX_MM, BOX_SS, BOX_SV, BOX_FLOW, BT_ON_BOX, BT_OFF_BOX;
};

// One table row's labels in PicBG_Data; index 0 is the heading.
struct TableRowLayout {
  ControlRect Lab_Data_No, Lab_Data_Time, Lab_Data_SV, Lab_Data_PV;
};

struct ChannelViewLayout {
  int width = 0;  // the client size the places are for, at least the minimum
  int height = 0;
  bool wide = false;

  ControlRect BG;
  ControlRect PicBG_Title, Lab_Title, Lab_StartTime, Lab_LoggingTime;
  ControlRect Lab_PortStatus;     // right of Image1, on the bottom buttons' line
  ControlRect Lab_JournalStatus;  // right of Lab_PortStatus, up to the bottom buttons
  std::array<ControlRect, 2> LOGGING_BTBOX;
  std::array<ControlRect, 3> BTBOX;  // "Close", "Save Data", "Monitor Down"
  ControlRect Image1;
  ControlRect PicBG_Data, Lab_Data, PicBG_Timer, Lab_Time;
  std::array<ControlRect, 2> Tab_BTBOX;
  ControlRect Pic_Panel, Lab_Panel;
  ControlRect Pic_Status, Pic_Setting, Pic_Sum;  // in Pic_Panel
  ControlRect Lab_Status, Lab_Setting, Lab_Sum;  // their titles, in Pic_Panel
  ControlRect BB, Lab_Graph, Check2;
  std::array<ControlRect, 4> BTBOX_BB;  // "<<", "<", ">", ">>"
  std::array<SequenceRowLayout, kStepCount> rows;
  std::array<TableRowLayout, kLogTableRows + 1> table;
};

// Whether a client this wide shows the time sequence and the table side by side.
bool ChannelViewIsWide(int width);

// The places for a client of width x height (held to the minimum size); `start_time_width` is the
// width of the start stamp's text, which the logging time follows.
ChannelViewLayout LayoutChannelView(int width, int height, int start_time_width);
