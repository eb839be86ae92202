// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "review/run_plot.h"

class QRubberBand;

// The picture of one saved run that moves like a plot viewer: the wheel zooms the time about the
// pointer and Ctrl + wheel the values, a left drag pans, a Shift + left drag selects a range, a
// Ctrl + left drag moves the run laid over it, a right drag zooms to the rubber band, arrows pan
// (left, right) and zoom (up, down), Home fits all. The cursor follows the pointer; a click sets
// the first measuring cursor, the next click the second, a third starts a new pair.
class RunPlotWidget : public QWidget {
  Q_OBJECT

 public:
  RunPlotWidget(const RunData& run, const RunEvents& events, QWidget* parent = nullptr);

  PlotView view;
  const RunData& run;
  const RunEvents& events;
  // A second run laid over this one, its events, and the seconds it starts after this one.
  const RunData* overlay = nullptr;
  const RunEvents* overlay_events = nullptr;
  double overlay_offset = 0;

  // Told after the view, the cursor or the selection changed.
  std::function<void()> on_change = [] {};

  // The overlay as the picture draws it, none without one.
  std::optional<PlotOverlay> Overlay() const;

  void FitAll();
  // Draws the picture again after a change made to `view` from outside.
  void Redraw();
  // Esc: a drag in progress ends where it started; without one the selection and the measuring
  // cursors go. False when there was nothing to end.
  bool EndDragOrSelection();
  // The run grew or was read again from `old_samples` samples: a view that showed the newest end
  // moves with it, one the operator took elsewhere stays; what lies past the run's end goes.
  void FollowNewestEnd(std::size_t old_samples);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class Drag { None, Pan, Select, Zoom, Overlay };
  void MoveCursor(QPoint at);
  void SetMeasure(QPoint at);
  int64_t SampleUnder(double x) const;

  QImage image_;
  Drag drag_ = Drag::None;
  QPoint drag_from_;
  QPoint drag_last_;
  bool dragged_ = false;
  // What a drag started from, for Esc.
  PlotView view_before_;
  double offset_before_ = 0;
  QRubberBand* band_ = nullptr;
};
