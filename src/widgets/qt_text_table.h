// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <vector>

#include "station/rgb.h"
#include "ui_layout/draw_control_frame.h"

// A grid of texts painted by one widget where a grid of labels would stand, with the pixels the
// labels gave: each text in its cell's font and alignment, in the palette's text colour, clipped to
// its cell, on a plain back. Setting a text repaints only its cell, once the settings of that turn
// of the event loop are done. A table whose rows all move up by one (a full table taking a new row
// each second) has its picture moved up a row and only the rows that still differ drawn.
class QtTextTable : public QWidget {
  Q_OBJECT
 public:
  QtTextTable(int rows, int columns, Rgb back, QWidget* parent);

  // A cell's place in the parent, as its label's would be; the table covers all its cells.
  void SetCell(int row, int column, const ControlRect& place, const QFont& font,
               Qt::Alignment align);
  ControlRect CellPlace(int row, int column) const;
  const QString& Text(int row, int column) const;
  void SetText(int row, int column, const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Cell {
    QRect place;  // in the parent
    QFont font;
    Qt::Alignment align;
    QString text;
    QString shown;  // as last asked to be painted
  };

  Cell& At(int row, int column) { return cells_[row * columns_ + column]; }
  const Cell& At(int row, int column) const { return cells_[row * columns_ + column]; }
  QRect InTable(const QRect& place) const { return place.translated(-pos()); }
  void Changed();
  void RepaintWhatChanged();
  int MovingRows() const;
  bool MoveUpShowsMore(int first) const;

  int rows_;
  int columns_;
  Rgb back_;
  std::vector<Cell> cells_;
  bool check_pending_ = false;
  QRegion unpainted_;  // asked to be painted and not painted yet
};
