// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

#include "review/run_plot.h"

class QRubberBand;

// The picture of one saved run that moves like a plot viewer: the wheel zooms about the pointer,
// a left drag pans, a Shift + left drag selects a range, a right drag zooms to the rubber band,
// arrows pan (left, right) and zoom (up, down), Home fits all. The cursor follows the pointer.
class RunPlotWidget : public QWidget {
  Q_OBJECT

 public:
  RunPlotWidget(const RunData& run, const RunEvents& events, QWidget* parent = nullptr);

  PlotView view;
  const RunData& run;
  const RunEvents& events;
  const RunData* overlay = nullptr;

  // Told after the view, the cursor or the selection changed.
  std::function<void()> on_change = [] {};

  void FitAll();
  // Draws the picture again after a change made to `view` from outside.
  void Redraw();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class Drag { None, Pan, Select, Zoom };
  void MoveCursor(QPoint at);

  QImage image_;
  Drag drag_ = Drag::None;
  QPoint drag_from_;
  QPoint drag_last_;
  QRubberBand* band_ = nullptr;
};
