// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QWidget>

#include "widgets/qt_canvas.h"

// A picture box: a container whose drawing persists across repaints and resizes; child controls
// placed in it are clipped to it. The windows redraw their boxes on every poll, mostly with the
// same pixels: a box is repainted only where its drawing differs from what it last showed, once the
// drawing of that turn of the event loop is done.
class QtPictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit QtPictureBox(QWidget* parent = nullptr);

  // Take the canvas afresh after a resize: a hidden box learns its new size only here.
  ::Canvas& Canvas();
  Rgb BackColor() const { return back_; }
  // Like an operator's picture box, a new back colour wipes the drawing.
  void SetBackColor(Rgb back);
  const QImage& Image();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  // The image only grows, so a box shrunk and enlarged again still shows what was drawn.
  void Fit();

 private:
  void Drawn();
  void RepaintWhatChanged();

  Rgb back_{240, 240, 240};
  QImage image_;
  QImage shown_;  // as last asked to be shown; pixels of its own
  bool check_pending_ = false;
  QtCanvas canvas_{&image_, this, [this] { Drawn(); }};
};
