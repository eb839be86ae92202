// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui_layout/canvas.h"

// Back and fore colours of labels, text boxes and buttons. A back colour holds whether the control
// is enabled or not; a disabled control's text keeps the style's greyed look.
void SetBackColor(QWidget* control, Rgb colour);
Rgb BackColor(const QWidget* control);
void SetForeColor(QWidget* control, Rgb colour);
Rgb ForeColor(const QWidget* control);
