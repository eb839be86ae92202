// SPDX-License-Identifier: MIT
#include "review/qt_painter_canvas.h"

#include <QColor>
#include <QImage>
#include <QPaintEngine>
#include <QPen>
#include <algorithm>

namespace {

QColor ColourOf(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

// Boxes one pixel wide, in the order of their columns, written straight into the pixels: a
// painter fills each of their rows as a span of its own. The rows that neighbouring boxes share
// (a zoomed-out curve is mostly a band of them) are filled row by row, a run of pixels at once.
void FillBoxes(QImage& image, const std::vector<QRect>& boxes, QRgb pixel) {
  const int width = image.width();
  const int height = image.height();
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
  auto column = [&](int x, int top, int bottom) {
    if (x < 0 || x >= width) return;
    for (int y = std::max(top, 0); y <= std::min(bottom, height - 1); ++y) row(y)[x] = pixel;
  };
  constexpr int kLeastShared = 8;
  for (std::size_t i = 0; i < boxes.size();) {
    int top = boxes[i].top();
    int bottom = boxes[i].bottom();
    std::size_t j = i + 1;
    for (; j < boxes.size() && boxes[j].left() == boxes[j - 1].left() + 1; ++j) {
      const int shared_top = std::max(top, boxes[j].top());
      const int shared_bottom = std::min(bottom, boxes[j].bottom());
      if (shared_bottom - shared_top + 1 < kLeastShared ||
          2 * (shared_bottom - shared_top) < bottom - top) {
        break;
      }
      top = shared_top;
      bottom = shared_bottom;
    }
    if (j - i == 1) {
      column(boxes[i].left(), top, bottom);
      i = j;
      continue;
    }
    const int x0 = std::max(boxes[i].left(), 0);
    const int x1 = std::min(boxes[j - 1].left(), width - 1);
    for (int y = std::max(top, 0); x0 <= x1 && y <= std::min(bottom, height - 1); ++y) {
      std::fill(row(y) + x0, row(y) + x1 + 1, pixel);
    }
    for (; i < j; ++i) {
      column(boxes[i].left(), boxes[i].top(), top - 1);
      column(boxes[i].left(), bottom + 1, boxes[i].bottom());
    }
  }
}

}  // namespace

QImage* QtPainterCanvas::PlainImage() const {
  QPaintDevice* device = painter_.device();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  const bool plain = image->format() == QImage::Format_RGB32 && !painter_.hasClipping() &&
                     painter_.transform().isIdentity() &&
                     painter_.compositionMode() == QPainter::CompositionMode_SourceOver &&
                     painter_.opacity() == 1.0;
  return plain ? image : nullptr;
}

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

// One call per colour instead of one per stroke: a zoomed-out curve is thousands of them. On an
// image an upright stroke is filled as the box of its pixels, which takes a fraction of the time
// of stroking it pixel by pixel; vector pictures keep strokes. A stroke of no length is a point,
// as Line draws it.
void QtPainterCanvas::Lines(std::span<const Segment> lines, Rgb colour) {
  const bool raster = painter_.paintEngine()->type() == QPaintEngine::Raster;
  lines_.clear();
  points_.clear();
  boxes_.clear();
  for (const Segment& s : lines) {
    if (raster && s.x1 == s.x2) {
      boxes_.emplace_back(QPoint(s.x1, std::min(s.y1, s.y2)), QPoint(s.x1, std::max(s.y1, s.y2)));
    } else if (s.x1 == s.x2 && s.y1 == s.y2) {
      points_.emplace_back(s.x1, s.y1);
    } else {
      lines_.emplace_back(s.x1, s.y1, s.x2, s.y2);
    }
  }
  if (QImage* image = PlainImage(); image != nullptr && !boxes_.empty()) {
    FillBoxes(*image, boxes_, qRgb(colour.r, colour.g, colour.b));
  } else if (!boxes_.empty()) {
    painter_.setPen(Qt::NoPen);
    pen_.reset();
    painter_.setBrush(ColourOf(colour));
    painter_.drawRects(boxes_.data(), static_cast<int>(boxes_.size()));
    painter_.setBrush(Qt::NoBrush);
  }
  Pen(colour);
  painter_.drawLines(lines_.data(), static_cast<int>(lines_.size()));
  painter_.drawPoints(points_.data(), static_cast<int>(points_.size()));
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
