// SPDX-License-Identifier: MIT
#include "widgets/qt_picture_box.h"

#include <QPaintEvent>
#include <QPainter>
#include <cstring>

QtPictureBox::QtPictureBox(QWidget* parent) : QWidget(parent) {
  // The image covers the whole box, so what lies under it need not be painted first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_ = QImage(1, 1, QImage::Format_RGB32);
  image_.fill(ToQColor(back_));
}

void QtPictureBox::SetBackColor(Rgb back) {
  back_ = back;
  FillImage(image_, back_);
  Drawn();
}

// Only the part the paint covers is drawn: a control that repaints in front of the box asks for
// its own small area, and the whole image drawn each time costs as much as the box.
void QtPictureBox::paintEvent(QPaintEvent* event) {
  Fit();
  QPainter p(this);
  const QRect area = event->rect() & image_.rect();
  p.drawImage(area.topLeft(), image_, area);
}

void QtPictureBox::Drawn() {
  if (check_pending_) return;
  check_pending_ = true;
  QMetaObject::invokeMethod(this, &QtPictureBox::RepaintWhatChanged, Qt::QueuedConnection);
}

// Compares with what was last asked to be shown: the lines that differ, and within them the
// columns that differ, are repainted as one rectangle (a graph that grows by a column each second
// repaints that column, not its whole width). Every paint draws the image as it is then, so a later
// drawing is shown by that paint or asks for its own.
void QtPictureBox::RepaintWhatChanged() {
  check_pending_ = false;
  if (shown_.size() != image_.size() || shown_.bytesPerLine() != image_.bytesPerLine()) {
    update();
    shown_ = image_.copy();
    return;
  }
  const qsizetype line = image_.bytesPerLine();
  auto same = [&](int y) {
    return std::memcmp(shown_.constScanLine(y), image_.constScanLine(y), line) == 0;
  };
  int top = 0;
  int bottom = image_.height() - 1;
  while (top <= bottom && same(top)) ++top;
  if (top > bottom) return;
  while (same(bottom)) --bottom;
  // Each changed line is scanned only as far in as the widest change found so far.
  int left = image_.width() - 1;
  int right = 0;
  for (int y = top; y <= bottom; ++y) {
    if (same(y)) continue;
    const auto* was = reinterpret_cast<const QRgb*>(shown_.constScanLine(y));
    const auto* now = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
    // Most changed lines change inside the columns already found: their two ends are compared
    // whole before any pixel is looked at.
    const int width = image_.width();
    if (std::memcmp(was, now, static_cast<std::size_t>(left) * 4) != 0) {
      int x = 0;
      while (x < left && was[x] == now[x]) ++x;
      left = x;
    }
    if (std::memcmp(was + right + 1, now + right + 1,
                    static_cast<std::size_t>(width - 1 - right) * 4) != 0) {
      int x = width - 1;
      while (x > right && was[x] == now[x]) --x;
      right = x;
    }
  }
  const QRect changed(left, top, right - left + 1, bottom - top + 1);
  update(changed);
  // Only what changed is copied: a copy sharing the image's pixels would make the next drawing
  // copy all of them first.
  for (int y = top; y <= bottom; ++y) {
    std::memcpy(shown_.scanLine(y) + left * 4, image_.constScanLine(y) + left * 4,
                static_cast<std::size_t>(changed.width()) * 4);
  }
}

::Canvas& QtPictureBox::Canvas() {
  Fit();
  return canvas_;
}

const QImage& QtPictureBox::Image() {
  Fit();
  return image_;
}

void QtPictureBox::Fit() {
  const QSize want = size().expandedTo(image_.size());
  if (want == image_.size()) return;
  QImage grown(want, QImage::Format_RGB32);
  grown.fill(ToQColor(back_));
  QPainter p(&grown);
  p.drawImage(0, 0, image_);
  p.end();
  image_ = grown;
}

void QtPictureBox::resizeEvent(QResizeEvent* event) {
  Fit();
  QWidget::resizeEvent(event);
}
