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
// Qt's angle for one usual wheel step; finer wheels send fractions of it, and 60 counts as half a
// notch.
constexpr int kNotch = 120;
// A press and release closer than this is a click, not a drag.
constexpr int kClickReach = 3;

}  // namespace

// The run and its events are held by reference and must outlive the widget.
RunPlotWidget::RunPlotWidget(const RunData& run_data, const RunEvents& run_events, QWidget* parent)
    : QWidget(parent), run(run_data), events(run_events) {
  // Without tracking, moves arrive only while a button is held, and the cursor would not follow
  // the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(400, 250);
  view.width = width();
  view.height = height();
  ::FitAll(view, run, &events);
}

std::optional<PlotOverlay> RunPlotWidget::Overlay() const {
  if (overlay == nullptr || overlay_events == nullptr) return std::nullopt;
  return PlotOverlay{*overlay, *overlay_events, overlay_offset};
}

void RunPlotWidget::FitAll() {
  ::FitAll(view, run, &events);
  Redraw();
}

// The one place the picture is made: paintEvent only copies `image_`, so a changed view stays
// unseen until this runs. `on_change` comes last, when view and image agree.
void RunPlotWidget::Redraw() {
  view.width = std::max(width(), 1);
  view.height = std::max(height(), 1);
  // Held in a local so the pointer passed to both calls below stays valid.
  const std::optional<PlotOverlay> laid_over = Overlay();
  FitLegend(view, run, events, laid_over ? &*laid_over : nullptr);
  image_ = PlotImage(run, events, view, laid_over ? &*laid_over : nullptr);
  update();
  on_change();
}

// Undoes one thing per call. A drag goes back to the view and offset saved at the press, which
// also brings back the selection from before it; only a later call clears that selection and the
// measuring cursors.
bool RunPlotWidget::EndDragOrSelection() {
  if (drag_ != Drag::None) {
    if (band_ != nullptr) band_->hide();
    view = view_before_;
    overlay_offset = offset_before_;
    drag_ = Drag::None;
  } else if (view.selection || view.measure[0] || view.measure[1]) {
    view.selection.reset();
    view.measure = {};
  } else {
    return false;
  }
  Redraw();
  return true;
}

void RunPlotWidget::FollowNewestEnd(std::size_t old_samples) {
  // Read before the view changes: the test is whether the right edge reached the old last sample,
  // 999 for 1000 old samples.
  const double right = SampleAtX(view, PlotAreaOf(view).right);
  const double samples = static_cast<double>(run.Samples());
  const int64_t last = static_cast<int64_t>(run.Samples()) - 1;
  if (view.left <= 0 && right >= static_cast<double>(old_samples) - 1) {
    // The whole run was in view: it stays so, on the scale it is drawn with.
    ::FitAll(view, run, &events);
  } else if (right >= static_cast<double>(old_samples) - 1) {
    // Puts the new end at the right edge on the same scale: 1200 samples, 600 pixels and 0.5
    // samples per pixel give left = 1200 - 300 = 900.
    view.left = std::max(0.0, samples - PlotAreaOf(view).Width() * view.per_pixel);
  }
  // Dropping comes before trimming, so first never passes last. With 499 the last sample, 400..600
  // becomes 400..499, while 500..600 goes.
  if (view.selection && view.selection->first > last) view.selection.reset();
  if (view.selection) view.selection->last = std::min(view.selection->last, last);
  for (auto& m : view.measure) {
    if (m && *m > last) m.reset();
  }
  Redraw();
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
  // 600 pixels at 2 samples each show 1200; at 800 pixels the scale becomes 1.5. `shown` therefore
  // has to be taken before the width changes.
  view.per_pixel = shown / PlotAreaOf(view).Width();
  Redraw();
}

void RunPlotWidget::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / static_cast<double>(kNotch);
  if (notches == 0) return;
  // One notch forward gives 0.8, two give 0.64, one back gives 1.25.
  const double factor = std::pow(kNotchZoom, notches);
  if (event->modifiers() & Qt::ControlModifier) {
    // The value under the pointer stays under it, on the right axis of per unit too.
    const PlotArea area = PlotAreaOf(view);
    const double share = (area.bottom - event->position().y()) / (area.bottom - area.top);
    for (auto [low, high] :
         {std::pair{&view.low, &view.high}, std::pair{&view.right_low, &view.right_high}}) {
      // With 0..100 and the pointer a quarter of the way up, `at` is 25; factor 0.8 gives 5..85,
      // where 25 is still a quarter up.
      const double at = *low + share * (*high - *low);
      *low = at - (at - *low) * factor;
      *high = at + (*high - at) * factor;
    }
  } else {
    ZoomAbout(view, event->position().x(), factor);
  }
  Redraw();
  event->accept();
}

void RunPlotWidget::mousePressEvent(QMouseEvent* event) {
  drag_from_ = drag_last_ = event->pos();
  dragged_ = false;
  // Saved on every press, for Esc and for the click that mouseReleaseEvent tells from a pan.
  view_before_ = view;
  offset_before_ = overlay_offset;
  if (event->button() == Qt::RightButton) {
    drag_ = Drag::Zoom;
    // Made at the first zoom and reused; as a child of the widget it is deleted by Qt.
    if (band_ == nullptr) band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(drag_from_, QSize()));
    band_->show();
  } else if (event->button() == Qt::LeftButton) {
    if (event->modifiers() & Qt::ShiftModifier) {
      drag_ = Drag::Select;
    } else if ((event->modifiers() & Qt::ControlModifier) && overlay != nullptr) {
      drag_ = Drag::Overlay;
    } else {
      drag_ = Drag::Pan;
    }
  }
}

void RunPlotWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->pos();
  // Stays set for the rest of the drag, so coming back to the starting point doesn't turn it into
  // a click.
  if (drag_ != Drag::None && (at - drag_from_).manhattanLength() >= kClickReach) dragged_ = true;
  if (drag_ == Drag::Pan) {
    PanBy(view, at.x() - drag_last_.x());
  } else if (drag_ == Drag::Overlay) {
    // Measured from the press, not the last move, so rounding doesn't add up: at 0.4 samples per
    // pixel, single-pixel steps would each round to 0, while five pixels from the start give 2.
    overlay_offset = offset_before_ + std::round((at.x() - drag_from_.x()) * view.per_pixel);
  } else if (drag_ == Drag::Select) {
    const double a = std::floor(SampleAtX(view, drag_from_.x()));
    const double b = std::floor(SampleAtX(view, at.x()));
    const double last = static_cast<double>(run.Samples()) - 1;
    // Works for a drag either way, from 50 to 20 giving 20..50, and cuts off what lies outside the
    // run.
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
  // After Esc has ended a drag, the button's release must neither zoom nor set a measuring cursor.
  if (drag_ == Drag::None) return;
  if (drag_ == Drag::Zoom) {
    band_->hide();
    const QRect box = QRect(drag_from_, event->pos()).normalized();
    // A click without a drag zooms nowhere.
    if (box.width() > kClickReach) {
      double low = view.low;
      double high = view.high;
      // A flat box zooms the time only and keeps the value range.
      if (box.height() > kClickReach) {
        low = ValueAtY(view, box.bottom());
        high = ValueAtY(view, box.top());
      }
      ZoomTo(view, SampleAtX(view, box.left()), SampleAtX(view, box.right()), low, high);
    }
  } else if (drag_ == Drag::Pan && !dragged_) {
    // A click may have panned by a pixel or two; the view is put back first so the measure uses
    // the scale that was pressed on.
    view = view_before_;
    SetMeasure(event->pos());
  }
  drag_ = Drag::None;
  MoveCursor(event->pos());
}

void RunPlotWidget::keyPressEvent(QKeyEvent* event) {
  const double centre = (PlotAreaOf(view).left + PlotAreaOf(view).right) / 2.0;
  const double step = PlotAreaOf(view).Width() / 10.0;
  switch (event->key()) {
    case Qt::Key_Left:
      // PanBy takes pointer movement, so Left acts like dragging the picture right by a tenth of
      // the plot.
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

int64_t RunPlotWidget::SampleUnder(double x) const {
  const double last = static_cast<double>(run.Samples()) - 1;
  // The inner max keeps the bounds in order for an empty run, where `last` is -1 and the result is
  // 0.
  return static_cast<int64_t>(std::clamp(std::round(SampleAtX(view, x)), 0.0, std::max(last, 0.0)));
}

void RunPlotWidget::SetMeasure(QPoint at) {
  const int64_t n = SampleUnder(at.x());
  // Clicks at 100, 250 and 400 give 100 alone, then 100 with 250, then 400 alone.
  if (!view.measure[0] || view.measure[1]) {
    view.measure = {n, std::nullopt};
  } else {
    view.measure[1] = n;
  }
}

void RunPlotWidget::MoveCursor(QPoint at) {
  view.cursor = static_cast<double>(SampleUnder(at.x()));
  // Every event noted in the second under the pointer, not only the first; the overlay's too.
  QStringList texts;
  // Finds one mark near the pointer, then collects every command that shares its sample.
  auto take = [&](const RunEvents& marks, const PlotView& on, const QString& prefix) {
    const CommandMark* mark = CommandMarkNear(marks, on, at.x(), 4);
    if (mark == nullptr) return;
    for (const CommandMark& m : marks.commands) {
      if (m.sample == mark->sample) texts << prefix + QString::fromStdString(m.text);
    }
  };
  if (at.y() > PlotAreaOf(view).bottom - 24) {
    take(events, view, "");
    if (overlay != nullptr && overlay_events != nullptr) {
      // The overlay's marks are looked up in the shifted view, where they are drawn, and carry its
      // file name to tell the runs apart.
      take(*overlay_events, Shifted(view, overlay_offset),
           QString::fromStdString(overlay->path.filename().string()) + ": ");
    }
  }
  if (texts.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(mapToGlobal(at), texts.join('\n'), this);
  }
  Redraw();
}
