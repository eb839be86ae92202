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
// painter fills each of their rows as a span of its own. Sixteen neighbouring columns go row by
// row, each row's sixteen pixels at once (each kept or painted as its box says): a zoomed-out
// curve is mostly a band of such columns, and going down each column alone touches a new cache
// line at every pixel.
void FillBoxes(QImage& image, const std::vector<QRect>& boxes, QRgb pixel) {
  constexpr int kLanes = 16;
  const int width = image.width();
  const int height = image.height();
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
  for (std::size_t i = 0; i < boxes.size();) {
    const int x0 = boxes[i].left();
    int tops[kLanes];
    int bottoms[kLanes];
    std::fill(tops, tops + kLanes, height);
    std::fill(bottoms, bottoms + kLanes, -1);
    int low = height;
    int high = -1;
    std::size_t j = i;
    for (; j < boxes.size(); ++j) {
      const int x = boxes[j].left();
      if (x >= x0 + kLanes || (j > i && x <= boxes[j - 1].left())) break;
      tops[x - x0] = std::max(boxes[j].top(), 0);
      bottoms[x - x0] = std::min(boxes[j].bottom(), height - 1);
      low = std::min(low, tops[x - x0]);
      high = std::max(high, bottoms[x - x0]);
    }
    if (x0 < 0 || x0 + kLanes > width) {
      for (int k = 0; k < kLanes; ++k) {
        if (x0 + k < 0 || x0 + k >= width) continue;
        for (int y = tops[k]; y <= bottoms[k]; ++y) row(y)[x0 + k] = pixel;
      }
    } else {
      for (int y = low; y <= high; ++y) {
        QRgb* line = row(y) + x0;
        for (int k = 0; k < kLanes; ++k) {
          line[k] = y >= tops[k] && y <= bottoms[k] ? pixel : line[k];
        }
      }
    }
    i = j;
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
