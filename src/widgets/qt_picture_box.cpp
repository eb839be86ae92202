#include "widgets/qt_picture_box.h"

#include <QPainter>

QtPictureBox::QtPictureBox(QWidget* parent) : QWidget(parent) {
  image_ = QImage(1, 1, QImage::Format_RGB32);
  image_.fill(ToQColor(back_));
}

void QtPictureBox::SetBackColor(Rgb back) {
  back_ = back;
  image_.fill(ToQColor(back_));
  update();
}

void QtPictureBox::paintEvent(QPaintEvent*) {
  Fit();
  QPainter p(this);
  p.drawImage(0, 0, image_);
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
