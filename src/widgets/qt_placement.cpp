// SPDX-License-Identifier: MIT
#include "widgets/qt_placement.h"

// Converts between a widget's geometry, relative to its parent, and the layout's ControlRect, and
// frames a picture box using its own canvas and back colour.
ControlRect PlaceOf(const QWidget* control) {
  const QRect g = control->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void Place(QWidget* control, const ControlRect& at) {
  control->setGeometry(at.left, at.top, at.width, at.height);
}

void Frame(Canvas& container, QtPictureBox* child, const ControlRect& at, Rgb colour) {
  int r = colour.r, g = colour.g, b = colour.b;
  DrawControlFrame(container, child->Canvas(), child->BackColor(), at, r, g, b);
}
