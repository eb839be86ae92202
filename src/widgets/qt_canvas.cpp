// SPDX-License-Identifier: MIT
#include "widgets/qt_canvas.h"

QColor ToQColor(Rgb colour) {
  return QColor(colour.r, colour.g, colour.b);
}

void FillImage(QImage& image, Rgb colour) {
  if (!image.isDetached()) image = QImage(image.size(), image.format());
  image.fill(ToQColor(colour));
}

QtCanvas::Batch::Batch(Canvas& canvas, const QRect& clip)
    : canvas_(dynamic_cast<QtCanvas*>(&canvas)) {
  if (canvas_ != nullptr && !canvas_->batching_) {
    canvas_->batching_ = true;
    canvas_->clip_ = clip;
  } else {
    canvas_ = nullptr;  // another canvas, or a batch already open
  }
}

QtCanvas::Batch::~Batch() {
  if (canvas_ == nullptr) return;
  canvas_->batch_.reset();
  canvas_->batching_ = false;
  canvas_->clip_ = QRect();
  canvas_->Changed();
}

QPainter& QtCanvas::BatchPainter() {
  if (!batch_) {
    batch_ = std::make_unique<QPainter>(image_);
    if (!clip_.isEmpty()) batch_->setClipRect(clip_);
  }
  return *batch_;
}

// Each primitive sets every painter state it uses, so one painter serves a whole batch.
template <typename Draw>
void QtCanvas::Paint(Draw draw) {
  if (batching_) {
    draw(BatchPainter());
    return;
  }
  QPainter p(image_);
  draw(p);
  p.end();
  Changed();
}

void QtCanvas::Changed() {
  if (changed_) {
    changed_();
  } else if (owner_ != nullptr) {
    owner_->update();
  }
}

void QtCanvas::Clear(Rgb back) {
  // A clipped batch keeps the pixels outside its clip.
  if (batch_ || !clip_.isEmpty()) {
    BatchPainter().fillRect(image_->rect(), ToQColor(back));
    return;
  }
  FillImage(*image_, back);
  if (!batching_) Changed();
}

// One-pixel lines, boxes and pixels stay unsmoothed so frames and grids land on exact pixels.
void QtCanvas::Line(int x1, int y1, int x2, int y2, Rgb colour) {
  Paint([&](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(ToQColor(colour), 1));
    p.drawLine(x1, y1, x2, y2);
  });
}

void QtCanvas::FilledBox(int x1, int y1, int x2, int y2, Rgb colour) {
  Paint([&](QPainter& p) {
    p.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized(), ToQColor(colour));
  });
}

void QtCanvas::FilledCircle(int x, int y, int radius, Rgb fill, Rgb outline) {
  Paint([&](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(ToQColor(outline), 1));
    p.setBrush(ToQColor(fill));
    p.drawEllipse(QPointF(x + 0.5, y + 0.5), radius, radius);
  });
}

void QtCanvas::Pixel(int x, int y, Rgb colour) {
  if (!image_->rect().contains(x, y)) return;
  if (batching_) {
    Paint([&](QPainter& p) { p.fillRect(x, y, 1, 1, ToQColor(colour)); });
    return;
  }
  image_->setPixelColor(x, y, ToQColor(colour));
  Changed();
}

// (x, y) is the top left of the text, as a picture box prints it.
void QtCanvas::Text(int x, int y, const std::string& text, Rgb colour) {
  Paint([&](QPainter& p) {
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (owner_ != nullptr) p.setFont(owner_->font());
    p.setPen(ToQColor(colour));
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), QString::fromStdString(text));
  });
}
