// SPDX-License-Identifier: MIT
#include "review/qt_painter_canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

namespace {

QImage Drawn(const std::vector<Segment>& strokes, bool at_once) {
  QImage image(40, 30, QImage::Format_RGB32);
  QPainter painter(&image);
  QtPainterCanvas canvas(painter, 40, 30);
  canvas.Clear({0, 0, 0});
  if (at_once) {
    canvas.Lines(strokes, {255, 0, 0});
  } else {
    for (const Segment& s : strokes) canvas.Line(s.x1, s.y1, s.x2, s.y2, {255, 0, 0});
  }
  return image;
}

// Strokes drawn together land on the pixels they take one by one, upright ones filled as boxes
// included, whichever way they run and up to the picture's edges.
TEST(PainterCanvas, StrokesAtOnceTakeTheirOwnPixels) {
  const std::vector<std::vector<Segment>> cases = {
      {{5, 3, 5, 20}},
      {{5, 20, 5, 3}},
      {{7, 9, 7, 9}},
      {{0, 0, 0, 29}, {39, 29, 39, 0}},
      {{3, 4, 4, 25}, {4, 25, 4, 10}, {4, 10, 5, 2}, {5, 2, 5, 2}},
      {{10, 12, 30, 12}, {10, 5, 30, 17}, {12, 28, 13, 27}},
      {{2, -5, 2, 35}},
      {{-1, 3, -1, 9}, {40, 0, 40, 5}, {39, 31, 39, 40}, {6, 29, 6, 29}},
      // A band of neighbouring columns with ragged ends, one short column and a gap in it, the
      // band running off the picture on three sides.
      {{10, 2, 10, 25},
       {11, 4, 11, 27},
       {12, 3, 12, 22},
       {13, 12, 13, 13},
       {14, 1, 14, 26},
       {15, 0, 15, 20},
       {17, 5, 17, 24},
       {18, 6, 18, 23}},
      {{36, -8, 36, 40}, {37, -3, 37, 35}, {38, -9, 38, 31}, {39, -2, 39, 38}, {40, -5, 40, 39}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Drawn(cases[i], true), Drawn(cases[i], false)) << i;
  }
}

}  // namespace
