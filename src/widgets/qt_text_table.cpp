// SPDX-License-Identifier: MIT
#include "widgets/qt_text_table.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include "widgets/qt_canvas.h"

QtTextTable::QtTextTable(int rows, int columns, Rgb back, QWidget* parent)
    : QWidget(parent), rows_(rows), columns_(columns), back_(back), cells_(rows * columns) {
  // The back is painted here, so what lies under the table is not painted first; that also lets
  // a move of its rows shift the pixels already shown.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtTextTable::SetCell(int row, int column, const ControlRect& place, const QFont& font,
                          Qt::Alignment align) {
  Cell& cell = At(row, column);
  cell.place = QRect(place.left, place.top, place.width, place.height);
  cell.font = font;
  cell.align = align;
  QRect covered;
  for (const Cell& c : cells_) covered |= c.place;
  setGeometry(covered);
  update();
}

ControlRect QtTextTable::CellPlace(int row, int column) const {
  const QRect& place = At(row, column).place;
  return {place.x(), place.y(), place.width(), place.height()};
}

const QString& QtTextTable::Text(int row, int column) const {
  return At(row, column).text;
}

void QtTextTable::SetText(int row, int column, const QString& text) {
  Cell& cell = At(row, column);
  if (cell.text == text) return;
  cell.text = text;
  Changed();
}

void QtTextTable::Changed() {
  if (check_pending_) return;
  check_pending_ = true;
  QMetaObject::invokeMethod(this, &QtTextTable::RepaintWhatChanged, Qt::QueuedConnection);
}

// The last rows of the table that stand one under the other at one pitch, with the same columns,
// fonts and alignments: the ones a move up by one row can shift. Returns the first of them, or
// the row count when there are none (cells not placed yet).
int QtTextTable::MovingRows() const {
  const int pitch = At(rows_ - 1, 0).place.top() - At(rows_ - 2, 0).place.top();
  if (pitch <= 0) return rows_;
  int first = rows_ - 1;
  while (first > 0) {
    bool same = true;
    for (int c = 0; c < columns_ && same; ++c) {
      const Cell& upper = At(first - 1, c);
      const Cell& lower = At(first, c);
      same = upper.place.translated(0, pitch) == lower.place && upper.font == lower.font &&
             upper.align == lower.align;
    }
    if (!same) break;
    --first;
  }
  return first;
}

// Whether moving rows first.. up by one leaves fewer rows to draw than drawing them in place.
bool QtTextTable::MoveUpShowsMore(int first) const {
  auto row_is = [&](int row, int shown_row) {
    for (int c = 0; c < columns_; ++c) {
      if (At(row, c).text != At(shown_row, c).shown) return false;
    }
    return true;
  };
  int in_place = 0;
  int moved = 0;
  for (int r = first; r < rows_; ++r) {
    in_place += !row_is(r, r);
    moved += r + 1 == rows_ || !row_is(r, r + 1);
  }
  return moved < in_place;
}

// A move shifts pixels that are on screen: only when every row shows what it was last asked to,
// the table is on screen and its rows are of one pitch.
void QtTextTable::RepaintWhatChanged() {
  check_pending_ = false;
  const int first = rows_ >= 3 ? MovingRows() : rows_;
  if (first < rows_ - 1 && isVisible() && unpainted_.isEmpty() && MoveUpShowsMore(first)) {
    const QRect band = InTable(At(first, 0).place | At(rows_ - 1, columns_ - 1).place);
    const int pitch = At(first + 1, 0).place.top() - At(first, 0).place.top();
    QRect moving(0, band.top(), width(), band.height());
    scroll(0, -pitch, moving);
    unpainted_ += QRect(0, moving.bottom() + 1 - pitch, width(), pitch);
    for (int r = first; r + 1 < rows_; ++r) {
      for (int c = 0; c < columns_; ++c) At(r, c).shown = At(r + 1, c).shown;
    }
    for (int c = 0; c < columns_; ++c) At(rows_ - 1, c).shown = At(rows_ - 1, c).text;
  }
  for (Cell& cell : cells_) {
    if (cell.shown == cell.text) continue;
    cell.shown = cell.text;
    const QRect place = InTable(cell.place);
    unpainted_ += place;
    update(place);
  }
}

// As a label paints its text: the style's item text in the cell, clipped to it.
void QtTextTable::paintEvent(QPaintEvent* event) {
  unpainted_ -= event->region();
  QPainter p(this);
  p.fillRect(event->rect(), ToQColor(back_));
  for (const Cell& cell : cells_) {
    const QRect place = InTable(cell.place);
    if (cell.text.isEmpty() || !event->region().intersects(place)) continue;
    p.setClipRect(place);
    p.setFont(cell.font);
    style()->drawItemText(&p, place, cell.align, palette(), isEnabled(), cell.text,
                          foregroundRole());
  }
}
