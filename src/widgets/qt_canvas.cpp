#include "widgets/qt_canvas.h"

#include <QPainter>

QColor ToQColor(Rgb colour) {
  return QColor(colour.r, colour.g, colour.b);
}

void QtCanvas::Changed() {
  if (owner_ != nullptr) owner_->update();
}

void QtCanvas::Clear(Rgb back) {
  image_->fill(ToQColor(back));
  Changed();
}

// One-pixel lines, boxes and pixels stay unsmoothed so frames and grids land on exact pixels.
void QtCanvas::Line(int x1, int y1, int x2, int y2, Rgb colour) {
  QPainter p(image_);
  p.setPen(QPen(ToQColor(colour), 1));
  p.drawLine(x1, y1, x2, y2);
  Changed();
}

void QtCanvas::FilledBox(int x1, int y1, int x2, int y2, Rgb colour) {
  QPainter p(image_);
  p.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized(), ToQColor(colour));
  Changed();
}

void QtCanvas::FilledCircle(int x, int y, int radius, Rgb fill, Rgb outline) {
  QPainter p(image_);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ToQColor(outline), 1));
  p.setBrush(ToQColor(fill));
  p.drawEllipse(QPointF(x + 0.5, y + 0.5), radius, radius);
  Changed();
}

void QtCanvas::Pixel(int x, int y, Rgb colour) {
  if (image_->rect().contains(x, y)) {
    image_->setPixelColor(x, y, ToQColor(colour));
    Changed();
  }
}

// (x, y) is the top left of the text, as a picture box prints it.
void QtCanvas::Text(int x, int y, const std::string& text, Rgb colour) {
  QPainter p(image_);
  p.setRenderHint(QPainter::TextAntialiasing);
  if (owner_ != nullptr) p.setFont(owner_->font());
  p.setPen(ToQColor(colour));
  p.drawText(QPoint(x, y + p.fontMetrics().ascent()), QString::fromStdString(text));
  Changed();
}
