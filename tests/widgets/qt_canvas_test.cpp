// SPDX-License-Identifier: MIT
#include "widgets/qt_canvas.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/recording_canvas.h"

namespace {

// Every primitive, a circle (smoothed) and text between the unsmoothed lines and pixels.
void DrawAll(Canvas& canvas) {
  canvas.Clear({22, 49, 99});
  canvas.Line(2, 5, 60, 5, {255, 0, 0});
  canvas.FilledCircle(20, 20, 6, {0, 255, 0}, {0, 0, 0});
  canvas.Line(3, 40, 70, 33, {250, 250, 80});
  canvas.Text(30, 10, "0:02:20", {200, 200, 200});
  canvas.Line(5, 2, 5, 45, {80, 190, 255});
  canvas.FilledBox(50, 40, 60, 45, {1, 2, 3});
  canvas.Pixel(79, 49, {9, 9, 9});
  canvas.Pixel(800, 800, {9, 9, 9});
}

TEST(QtCanvas, ABatchPaintsTheSamePixelsAsOnePainterPerPrimitive) {
  QImage one(80, 50, QImage::Format_RGB32);
  QImage batched(80, 50, QImage::Format_RGB32);
  QtCanvas single_canvas(&one);
  QtCanvas batch_canvas(&batched);
  DrawAll(single_canvas);
  {
    const QtCanvas::Batch batch(batch_canvas);
    const QtCanvas::Batch nested(batch_canvas);  // an inner batch leaves the outer one open
    DrawAll(batch_canvas);
  }
  EXPECT_EQ(one, batched);

  // A canvas of another kind is drawn on as before.
  RecordingCanvas recording;
  {
    const QtCanvas::Batch batch(recording);
    DrawAll(recording);
  }
  EXPECT_EQ(recording.calls.size(), 9u);
}

// A graph that took one more sample is drawn again within a clip: inside it the pixels must be the
// whole drawing's, outside it the old picture's, also where the drawing starts with a Clear and the
// old picture is shared with the copy a picture box keeps.
TEST(QtCanvas, AClippedBatchChangesOnlyItsClipAndThereAsTheWholeDrawing) {
  QImage whole(80, 50, QImage::Format_RGB32);
  QtCanvas whole_canvas(&whole);
  DrawAll(whole_canvas);
  QImage image(80, 50, QImage::Format_RGB32);
  image.fill(QColor(7, 7, 7));
  const QImage shown = image;
  QtCanvas canvas(&image);
  const QRect clip(20, 0, 30, 50);
  {
    const QtCanvas::Batch batch(canvas, clip);
    DrawAll(canvas);
  }
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 80; ++x) {
      const QColor want = clip.contains(x, y) ? whole.pixelColor(x, y) : QColor(7, 7, 7);
      ASSERT_EQ(image.pixelColor(x, y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(shown.pixelColor(30, 10), QColor(7, 7, 7));

  // The next batch without a clip draws everywhere again.
  {
    const QtCanvas::Batch batch(canvas);
    DrawAll(canvas);
  }
  EXPECT_EQ(image, whole);
}

// A picture box keeps a shared copy of what it last showed and compares the next drawing with it:
// a drawing that starts with a Clear, batched or not, must leave that copy as it was.
TEST(QtCanvas, ADrawingOnASharedImageLeavesTheCopyAsItWas) {
  QImage expected(80, 50, QImage::Format_RGB32);
  QtCanvas expected_canvas(&expected);
  DrawAll(expected_canvas);
  for (bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "batched" : "one painter per primitive");
    QImage image(80, 50, QImage::Format_RGB32);
    image.fill(QColor(7, 7, 7));
    const QImage shown = image;
    QtCanvas canvas(&image);
    {
      std::optional<QtCanvas::Batch> batch;
      if (batched) batch.emplace(canvas);
      DrawAll(canvas);
    }
    EXPECT_EQ(image, expected);
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(7, 7, 7));
    EXPECT_EQ(shown.pixelColor(79, 49), QColor(7, 7, 7));
  }
}

}  // namespace
