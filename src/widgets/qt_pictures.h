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

// ---- Single Channel View ----
QPixmap ChannelViewPicture();  // Image1 of the single channel view, 160 x 40
QCursor ChannelViewCursor();   // the single channel view's pointer on clickable controls
