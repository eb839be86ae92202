#pragma once

#include <QWidget>

#include "ui_layout/canvas.h"

// Back and fore colours of labels and text boxes, kept the same whether the control is enabled or
// not, as the operator's controls did.
void SetBackColor(QWidget* control, Rgb colour);
Rgb BackColor(const QWidget* control);
void SetForeColor(QWidget* control, Rgb colour);
Rgb ForeColor(const QWidget* control);
