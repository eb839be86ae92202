#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>

#include "ui_layout/canvas.h"

QColor ToQColor(Rgb colour);

// Paints the canvas primitives into an image that outlives repaints; the owner, when given, is
// asked to repaint after each primitive and lends its font to the text.
class QtCanvas : public Canvas {
 public:
  explicit QtCanvas(QImage* image, QWidget* owner = nullptr) : image_(image), owner_(owner) {}

  void Clear(Rgb back) override;
  void Line(int x1, int y1, int x2, int y2, Rgb colour) override;
  void FilledBox(int x1, int y1, int x2, int y2, Rgb colour) override;
  void FilledCircle(int x, int y, int radius, Rgb fill, Rgb outline) override;
  void Pixel(int x, int y, Rgb colour) override;
  void Text(int x, int y, const std::string& text, Rgb colour) override;

 private:
  void Changed();

  QImage* image_;
  QWidget* owner_;
};
