// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui_layout/canvas.h"

QColor ToQColor(Rgb colour);

// Fills the whole image. An image that shares its pixels (with the copy a picture box keeps of
// what it last showed) takes new pixels of its own instead of copying the old ones only to cover
// them.
void FillImage(QImage& image, Rgb colour);

// Paints the canvas primitives into an image that outlives repaints; the owner, when given, is
// asked to repaint after each primitive (or `changed` is called instead) and lends its font to the
// text.
class QtCanvas : public Canvas {
 public:
  explicit QtCanvas(QImage* image, QWidget* owner = nullptr, std::function<void()> changed = {})
      : image_(image), owner_(owner), changed_(std::move(changed)) {}

  // While a Batch lives, every primitive on its canvas goes through one painter instead of one
  // painter each: a graph of thousands of strokes draws several times faster. The painter opens at
  // the first primitive after a whole-image Clear, so a drawing that starts afresh does not copy
  // the pixels it covers. Nothing may show, resize or recolour the image meanwhile. A canvas of
  // another kind is left as it is. With a `clip`, the batch changes only the pixels inside it (a
  // Clear fills just the clip), each as the same drawing without a clip would leave it.
  class Batch {
   public:
    explicit Batch(Canvas& canvas, const QRect& clip = QRect());
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    QtCanvas* canvas_;
  };

  void Clear(Rgb back) override;
  void Line(int x1, int y1, int x2, int y2, Rgb colour) override;
  void FilledBox(int x1, int y1, int x2, int y2, Rgb colour) override;
  void FilledCircle(int x, int y, int radius, Rgb fill, Rgb outline) override;
  void Pixel(int x, int y, Rgb colour) override;
  void Text(int x, int y, const std::string& text, Rgb colour) override;

 private:
  template <typename Draw>
  void Paint(Draw draw);
  void Changed();
  QPainter& BatchPainter();

  QImage* image_;
  QWidget* owner_;
  std::function<void()> changed_;
  bool batching_ = false;
  QRect clip_;                       // of the open batch; empty: none
  std::unique_ptr<QPainter> batch_;  // opened by the first primitive that needs it
};
