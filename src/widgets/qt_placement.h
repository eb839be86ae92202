// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui_layout/draw_control_frame.h"
#include "widgets/qt_picture_box.h"

// The windows' layout passes: computed places applied to controls, and frames drawn round them.
ControlRect PlaceOf(const QWidget* control);
void Place(QWidget* control, const ControlRect& at);
// DrawControlFrame round `child` at `at` on `container`'s drawing.
void Frame(Canvas& container, QtPictureBox* child, const ControlRect& at, Rgb colour);
