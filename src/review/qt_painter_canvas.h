// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <optional>
#include <vector>

#include "ui_layout/canvas.h"

// The canvas primitives through a painter that is already active on any paint device: an image,
// an SVG generator, a PDF page or a widget. Strokes are one pixel wide and not smoothed, so the
// picture has the same pixels on every device.
class QtPainterCanvas : public Canvas {
 public:
  QtPainterCanvas(QPainter& painter, int width, int height)
      : painter_(painter), width_(width), height_(height) {}

  void Clear(Rgb back) override;
  void Line(int x1, int y1, int x2, int y2, Rgb colour) override;
  void Lines(std::span<const Segment> lines, Rgb colour) override;
  void FilledBox(int x1, int y1, int x2, int y2, Rgb colour) override;
  void FilledCircle(int x, int y, int radius, Rgb fill, Rgb outline) override;
  void Pixel(int x, int y, Rgb colour) override;
  void Text(int x, int y, const std::string& text, Rgb colour) override;

 private:
  void Pen(Rgb colour);
  // The image the painter paints on, when its pixels may be written directly: RGB32, no clip,
  // no transform, painted over opaquely.
  QImage* PlainImage() const;

  QPainter& painter_;
  // A pen is set only when its colour changes: a curve is thousands of strokes of one colour.
  std::optional<Rgb> pen_;
  // Reused from curve to curve.
  std::vector<QLine> lines_;
  std::vector<QPoint> points_;
  std::vector<QRect> boxes_;
  int width_;
  int height_;
};
