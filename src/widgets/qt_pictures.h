// SPDX-License-Identifier: MIT
#pragma once

#include <QCursor>
#include <QPixmap>

// Pictures drawn by the project itself, crisp at the sizes the layouts use.
QPixmap LogoPicture();          // Image1 of the monitor
QPixmap PlayPicture(int look);  // IMG_PLAY(0) enabled look, IMG_PLAY(1) disabled look
QPixmap StopPicture(int look);  // IMG_STOP(0) enabled look, IMG_STOP(1) disabled look
QPixmap ResetPicture();         // IMG_BT_RESET
QPixmap MainBackgroundPicture(int width, int height);
QCursor HandCursor();  // every clickable control

// History View pictures.
QPixmap ClockPicture(int look);  // IMG_Clock1 (0, idle) and IMG_Clock2 (1, being edited)
QPixmap LoopMarkPicture();       // IMG_LOOP: the step carries the loop mark
QPixmap WhiteMarkPicture();      // IMG_WHITE: no loop mark

// ---- Single Channel View ----
QPixmap ChannelViewPicture();  // Image1 of the single channel view, 160 x 40
QCursor ChannelViewCursor();   // the single channel view's pointer on clickable controls
