// SPDX-License-Identifier: MIT
#include "widgets/qt_fonts.h"

#include <QFontMetrics>

QFont Tahoma(double points, bool bold) {
  QFont font("Tahoma");
  // Where Tahoma is missing, a sans face stands in, even inside a fixed-pitch graph.
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QFont FittingFont(QFont font, const QString& text, int room, double smallest) {
  while (font.pointSizeF() > smallest && QFontMetrics(font).horizontalAdvance(text) > room) {
    font.setPointSizeF(font.pointSizeF() - 0.25);
  }
  return font;
}
