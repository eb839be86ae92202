// SPDX-License-Identifier: MIT
#include "review/qt_plot_export.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "review/qt_painter_canvas.h"

namespace {

void Paint(QPainter& painter, const RunData& run, const RunEvents& events, const PlotView& view,
           const PlotOverlay* overlay) {
  QtPainterCanvas canvas(painter, view.width, view.height);
  DrawRunPlot(canvas, run, events, view, overlay);
}

QString DocumentTitle(const RunData& run, const PlotView& view) {
  return QString::fromStdString(view.title.empty() ? run.path.filename().string() : view.title);
}

QString Extension(const std::filesystem::path& path) {
  return QString::fromStdString(path.extension().string()).toLower();
}

}  // namespace

bool IsPdfPath(const std::filesystem::path& path) {
  return Extension(path) == ".pdf";
}

QImage PlotImage(const RunData& run, const RunEvents& events, const PlotView& view,
                 const PlotOverlay* overlay) {
  QImage image(view.width, view.height, QImage::Format_RGB32);
  QPainter painter(&image);
  Paint(painter, run, events, view, overlay);
  return image;
}

std::string WritePlotFile(const std::filesystem::path& path, const RunData& run,
                          const RunEvents& events, const PlotView& view,
                          const PlotOverlay* overlay) {
  const QString file = QString::fromStdString(path.string());
  const QString extension = Extension(path);
  if (extension == ".png") {
    if (!PlotImage(run, events, view, overlay).save(file, "PNG")) {
      return path.string() + ": the PNG could not be written";
    }
    return "";
  }
  if (extension == ".svg") {
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(view.width, view.height));
    svg.setViewBox(QRect(0, 0, view.width, view.height));
    // The generator writes the title into its XML as it is.
    svg.setTitle(DocumentTitle(run, view).toHtmlEscaped());
    QPainter painter;
    if (!painter.begin(&svg)) return path.string() + ": the SVG could not be written";
    Paint(painter, run, events, view, overlay);
    painter.end();
    return QFile::exists(file) ? "" : path.string() + ": the SVG could not be written";
  }
  if (extension == ".pdf") {
    QPdfWriter pdf(file);
    pdf.setResolution(72);
    pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(view.width, view.height), QPageSize::Point),
                                  QPageLayout::Portrait, QMarginsF()));
    pdf.setTitle(DocumentTitle(run, view));
    QPainter painter;
    if (!painter.begin(&pdf)) return path.string() + ": the PDF could not be written";
    Paint(painter, run, events, view, overlay);
    painter.end();
    return "";
  }
  return path.string() + ": the picture is written as .png, .svg or .pdf";
}
