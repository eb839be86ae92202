// SPDX-License-Identifier: MIT
#include "review/qt_plot_export.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cstdint>
#include <string_view>

#include "common/crc32.h"
#include "review/qt_painter_canvas.h"

namespace {

// Draws a run's plot into an image, or writes it as a PNG, SVG or PDF file. Every format goes
// through Paint, which wraps an active QPainter in a QtPainterCanvas and hands it to DrawRunPlot.
// SVG and PDF are painted straight onto their Qt device, while a PNG is first painted by PlotImage
// and then encoded here, chunk by chunk, with rows deflated by qCompress. WritePlotFile picks the
// branch from the lower-cased extension and reports failure as text.
void AppendBigEndian(QByteArray& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.append(static_cast<char>(value >> shift));
}

// The length counts the data alone, but the checksum covers the type as well, so the two are
// joined before Crc32 runs. `type` must have four characters. IEND, with no data, gets length 0
// and a checksum of its type.
void AppendChunk(QByteArray& png, const char* type, const QByteArray& data) {
  AppendBigEndian(png, static_cast<uint32_t>(data.size()));
  const QByteArray typed = QByteArray(type, 4) + data;
  png += typed;
  AppendBigEndian(png, Crc32(std::string_view(typed.constData(), typed.size())));
}

// The picture as an 8-bit RGB PNG. Each row is filtered by the row above ("up": the plot's flat
// background and its grid become runs of zeros) and deflated at the fastest level: choosing a
// filter per row and compressing harder took three times as long for a file a third smaller.
QByteArray PngOf(const QImage& picture) {
  // RGB32 holds four bytes per pixel, which the casts of the scan lines to QRgb rely on.
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  const int width = image.width();
  const int height = image.height();
  QByteArray rows;
  // One filter byte and three colour bytes per pixel: 400 x 250 takes 250 * 1201 = 300250 bytes.
  // The factors are widened first so the product can't overflow an int, and the loop fills exactly
  // this size.
  rows.resize(static_cast<qsizetype>(height) * (1 + 3 * static_cast<qsizetype>(width)));
  char* out = rows.data();
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const auto* above = y > 0 ? reinterpret_cast<const QRgb*>(image.constScanLine(y - 1)) : nullptr;
    *out++ = 2;  // up
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = line[x];
      // Above the first row PNG assumes zeros, so that row keeps its own values. Differences wrap
      // modulo 256: 10 under 250 is stored as 16, and a reader gets 16 + 250 = 266, again 10.
      const QRgb up = above ? above[x] : 0;
      *out++ = static_cast<char>(qRed(pixel) - qRed(up));
      *out++ = static_cast<char>(qGreen(pixel) - qGreen(up));
      *out++ = static_cast<char>(qBlue(pixel) - qBlue(up));
    }
  }
  QByteArray header;
  AppendBigEndian(header, static_cast<uint32_t>(width));
  AppendBigEndian(header, static_cast<uint32_t>(height));
  header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no interlace
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(png, "IHDR", header);
  // qCompress puts the length before the zlib stream the PNG holds.
  AppendChunk(png, "IDAT", qCompress(rows, 1).mid(4));
  AppendChunk(png, "IEND", {});
  return png;
}

void Paint(QPainter& painter, const RunData& run, const RunEvents& events, const PlotView& view,
           const PlotOverlay* overlay) {
  QtPainterCanvas canvas(painter, view.width, view.height);
  DrawRunPlot(canvas, run, events, view, overlay);
}

QString DocumentTitle(const RunData& run, const PlotView& view) {
  return QString::fromStdString(view.title.empty() ? run.path.filename().string() : view.title);
}

// Keeps the dot, and is empty for a name without an extension, which WritePlotFile then refuses.
QString Extension(const std::filesystem::path& path) {
  return QString::fromStdString(path.extension().string()).toLower();
}

}  // namespace

bool IsPdfPath(const std::filesystem::path& path) {
  return Extension(path) == ".pdf";
}

QImage PlotImage(const RunData& run, const RunEvents& events, const PlotView& view,
                 const PlotOverlay* overlay) {
  // The format QtPainterCanvas::PlainImage asks for before pixels may be written directly.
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
    const QByteArray png = PngOf(PlotImage(run, events, view, overlay));
    QFile out(file);
    // A short write counts as a failure, and flush brings out errors still hidden in QFile's
    // buffer.
    if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size() || !out.flush()) {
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
    // Ended by hand so the generator finishes the document before the file is looked for.
    painter.end();
    return QFile::exists(file) ? "" : path.string() + ": the SVG could not be written";
  }
  if (extension == ".pdf") {
    QPdfWriter pdf(file);
    // At 72 dots per inch one painter unit is one point, so the plot's coordinates fit the page
    // without scaling.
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
