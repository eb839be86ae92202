// SPDX-License-Identifier: MIT
#include "review/qt_plot_export.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QSvgRenderer>

#include "review/saved_run.h"
#include "trend/trend_drawing.h"

namespace {

QColor Colour(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

// A million samples of 5 with one spike to 100 and one dip to -3, saved by the station's writer
// and drawn 1000 pixels wide: each of them still gets its pixel column.
TEST(PlotExport, ASpikeOfOneSampleInAMillionShowsAtItsPixel) {
  SavedRun saved;
  saved.Take(
      1'000'000, [](int32_t, int) { return 5.0; },
      [](int32_t n, int) { return n == 123'456   ? 100.0
                                  : n == 876'543 ? 0.0
                                                 : 5.0; });
  std::optional<RunData> run = ReadRunFile(saved.Save("CH1"));
  ASSERT_TRUE(run);

  PlotView view;
  view.width = 80 + 1000 + 20;  // a plot area of 1000 columns from x 80
  view.height = 268;            // from y 28 (value 100), under the legend, to y 228 (value 0)
  view.sv_shown = false;
  view.left = 0;
  view.per_pixel = 1000;
  view.low = 0;
  view.high = 100;
  const QImage image = PlotImage(*run, RunEvents{}, view);
  const QColor pv = Colour(ChannelColours()[0]);
  const QColor back(0, 0, 0);
  auto at = [&](int x, int y) { return image.pixelColor(x, y); };

  // Sample 123456 lies in column 123: a stroke from value 5 (y 218) up to 100 (y 28).
  for (int y : {28, 78, 168, 217}) EXPECT_EQ(at(80 + 123, y), pv) << y;
  EXPECT_EQ(at(80 + 122, 78), back);
  EXPECT_EQ(at(80 + 124, 78), back);
  // The dip to 0 in column 876 reaches the bottom; the flat run stays at y 218 elsewhere.
  EXPECT_EQ(at(80 + 876, 227), pv);
  EXPECT_EQ(at(80 + 875, 223), back);
  for (int x : {0, 500, 999}) EXPECT_EQ(at(80 + x, 218), pv) << x;
}

TEST(PlotExport, PngSvgAndPdfFilesOpen) {
  SavedRun saved;
  OpenLoggingRun(saved.station, "ALL");
  saved.Take(
      120, [](int32_t n, int c) { return n < 60 ? 10.0 * c : 0.0; },
      [](int32_t n, int c) { return n < 60 ? 10.0 * c - 0.5 : 0.0; });
  NoteLogEvent(saved.station, "CTRL_FLOW_OFF CH2");
  NoteLogEvent(saved.station, kNoReportEvent);
  std::optional<std::filesystem::path> csv = KeepUnsavedRun(saved.station).file;
  ASSERT_TRUE(csv);
  std::optional<RunData> run = ReadRunFile(*csv);
  ASSERT_TRUE(run);
  const RunEvents events = ReadRunEvents(*csv, 119);
  PlotView view;
  view.width = 900;
  view.height = 450;
  FitAll(view, *run);

  const std::filesystem::path png = saved.folder.path / "run.PNG";
  ASSERT_EQ(WritePlotFile(png, *run, events, view), "");
  QImage image(QString::fromStdString(png.string()));
  EXPECT_EQ(image.size(), QSize(900, 450));
  // The file holds the picture's every pixel.
  const QImage drawn = PlotImage(*run, events, view);
  EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), drawn);

  const std::filesystem::path svg = saved.folder.path / "run.svg";
  ASSERT_EQ(WritePlotFile(svg, *run, events, view), "");
  QSvgRenderer renderer(QString::fromStdString(svg.string()));
  EXPECT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 900, 450));

  const std::filesystem::path pdf = saved.folder.path / "run.pdf";
  ASSERT_EQ(WritePlotFile(pdf, *run, events, view), "");
  const QString bytes = QString::fromLatin1(ReadBytes(pdf));
  EXPECT_TRUE(bytes.startsWith("%PDF-"));
  EXPECT_EQ(bytes.count(QRegularExpression("/Type\\s*/Page[^s]")), 1);

  EXPECT_NE(WritePlotFile(saved.folder.path / "run.gif", *run, events, view), "");
  EXPECT_NE(WritePlotFile(saved.folder.path / "none" / "run.png", *run, events, view), "");
  EXPECT_NE(WritePlotFile(saved.folder.path / "none" / "run.svg", *run, events, view), "");
}

}  // namespace
