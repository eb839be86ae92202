// SPDX-License-Identifier: MIT
#include "review/qt_painter_canvas.h"

#include <QColor>
#include <QPen>

namespace {

QColor ColourOf(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

}  // namespace

void QtPainterCanvas::Clear(Rgb back) {
  painter_.fillRect(0, 0, width_, height_, ColourOf(back));
}

void QtPainterCanvas::Pen(Rgb colour) {
  if (pen_ && *pen_ == colour) return;
  painter_.setPen(QPen(ColourOf(colour), 1));
  pen_ = colour;
}

void QtPainterCanvas::Line(int x1, int y1, int x2, int y2, Rgb colour) {
  Pen(colour);
  if (x1 == x2 && y1 == y2) {
    painter_.drawPoint(x1, y1);
    return;
  }
  painter_.drawLine(x1, y1, x2, y2);
}

void QtPainterCanvas::FilledBox(int x1, int y1, int x2, int y2, Rgb colour) {
  painter_.fillRect(
      QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))),
      ColourOf(colour));
}

void QtPainterCanvas::FilledCircle(int x, int y, int radius, Rgb fill, Rgb outline) {
  Pen(outline);
  painter_.setBrush(ColourOf(fill));
  painter_.drawEllipse(QPoint(x, y), radius, radius);
  painter_.setBrush(Qt::NoBrush);
}

void QtPainterCanvas::Pixel(int x, int y, Rgb colour) {
  painter_.fillRect(x, y, 1, 1, ColourOf(colour));
}

// (x, y) is the top left of the text.
void QtPainterCanvas::Text(int x, int y, const std::string& text, Rgb colour) {
  Pen(colour);
  painter_.drawText(QPoint(x, y + painter_.fontMetrics().ascent()), QString::fromStdString(text));
}
