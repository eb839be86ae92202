// SPDX-License-Identifier: MIT
#include "review/qt_run_plot_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "review/qt_plot_export.h"

namespace {

// One notch of the wheel shows 20 % fewer (or 25 % more) samples.
constexpr double kNotchZoom = 0.8;
constexpr int kNotch = 120;

}  // namespace

RunPlotWidget::RunPlotWidget(const RunData& run_data, const RunEvents& run_events, QWidget* parent)
    : QWidget(parent), run(run_data), events(run_events) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(400, 250);
  view.width = width();
  view.height = height();
  ::FitAll(view, run, &events);
}

void RunPlotWidget::FitAll() {
  ::FitAll(view, run, &events);
  Redraw();
}

void RunPlotWidget::Redraw() {
  view.width = std::max(width(), 1);
  view.height = std::max(height(), 1);
  image_ = PlotImage(run, events, view, overlay);
  update();
  on_change();
}

void RunPlotWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

void RunPlotWidget::resizeEvent(QResizeEvent*) {
  // The samples across the plot area stay; a wider window shows them wider.
  const double shown = view.per_pixel * PlotAreaOf(view).Width();
  view.width = width();
  view.height = height();
  view.per_pixel = shown / PlotAreaOf(view).Width();
  Redraw();
}

void RunPlotWidget::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / static_cast<double>(kNotch);
  if (notches == 0) return;
  ZoomAbout(view, event->position().x(), std::pow(kNotchZoom, notches));
  Redraw();
  event->accept();
}

void RunPlotWidget::mousePressEvent(QMouseEvent* event) {
  drag_from_ = drag_last_ = event->pos();
  if (event->button() == Qt::RightButton) {
    drag_ = Drag::Zoom;
    if (band_ == nullptr) band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(drag_from_, QSize()));
    band_->show();
  } else if (event->button() == Qt::LeftButton) {
    drag_ = (event->modifiers() & Qt::ShiftModifier) ? Drag::Select : Drag::Pan;
  }
}

void RunPlotWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->pos();
  if (drag_ == Drag::Pan) {
    PanBy(view, at.x() - drag_last_.x());
  } else if (drag_ == Drag::Select) {
    const double a = std::floor(SampleAtX(view, drag_from_.x()));
    const double b = std::floor(SampleAtX(view, at.x()));
    const double last = static_cast<double>(run.Samples()) - 1;
    const double first = std::clamp(std::min(a, b), 0.0, last);
    view.selection = SampleSpan{static_cast<int64_t>(first),
                                static_cast<int64_t>(std::clamp(std::max(a, b), first, last))};
  } else if (drag_ == Drag::Zoom) {
    band_->setGeometry(QRect(drag_from_, at).normalized());
  }
  drag_last_ = at;
  MoveCursor(at);
}

void RunPlotWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::Zoom) {
    band_->hide();
    const QRect box = QRect(drag_from_, event->pos()).normalized();
    // A click without a drag zooms nowhere.
    if (box.width() > 3) {
      double low = view.low;
      double high = view.high;
      if (box.height() > 3) {
        low = ValueAtY(view, box.bottom());
        high = ValueAtY(view, box.top());
      }
      ZoomTo(view, SampleAtX(view, box.left()), SampleAtX(view, box.right()), low, high);
    }
  }
  drag_ = Drag::None;
  MoveCursor(event->pos());
}

void RunPlotWidget::keyPressEvent(QKeyEvent* event) {
  const double centre = (PlotAreaOf(view).left + PlotAreaOf(view).right) / 2.0;
  const double step = PlotAreaOf(view).Width() / 10.0;
  switch (event->key()) {
    case Qt::Key_Left:
      PanBy(view, step);
      break;
    case Qt::Key_Right:
      PanBy(view, -step);
      break;
    case Qt::Key_Up:
      ZoomAbout(view, centre, kNotchZoom);
      break;
    case Qt::Key_Down:
      ZoomAbout(view, centre, 1 / kNotchZoom);
      break;
    case Qt::Key_Home:
      ::FitAll(view, run, &events);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  Redraw();
}

void RunPlotWidget::MoveCursor(QPoint at) {
  const double last = static_cast<double>(run.Samples()) - 1;
  view.cursor = std::clamp(std::round(SampleAtX(view, at.x())), 0.0, std::max(last, 0.0));
  if (const CommandMark* mark = CommandMarkNear(events, view, at.x(), 4);
      mark != nullptr && at.y() > PlotAreaOf(view).bottom - 24) {
    QToolTip::showText(mapToGlobal(at), QString::fromStdString(mark->text), this);
  } else {
    QToolTip::hideText();
  }
  Redraw();
}
