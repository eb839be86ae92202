// SPDX-License-Identifier: MIT
#include "widgets/qt_picture_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <functional>

#include "ui_layout/draw_control_frame.h"

namespace {

// Turns a pixel into an Rgb so that a test can compare it directly with the colour it passed to
// the canvas.
Rgb At(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return {c.red(), c.green(), c.blue()};
}

// A box that keeps the region of every paint it receives.
class RecordingBox : public QtPictureBox {
 public:
  // The regions of successive paints are united until a test resets the member; the event is then
  // passed on so that the box still paints itself as usual.
  void paintEvent(QPaintEvent* event) override {
    painted += event->region();
    QtPictureBox::paintEvent(event);
  }
  QRegion painted;
};

}  // namespace

TEST(QtPictureBox, DrawingLandsOnExactPixelsAndSurvivesResizing) {
  QtPictureBox box;
  box.SetBackColor({10, 20, 30});
  box.resize(40, 30);
  box.Canvas().Line(2, 5, 12, 5, {255, 0, 0});
  box.Canvas().FilledBox(20, 20, 22, 21, {0, 255, 0});
  box.Canvas().Pixel(39, 29, {1, 2, 3});
  box.Canvas().Pixel(400, 400, {1, 2, 3});  // outside: ignored, no crash

  // Shrinking comes first on purpose: the pixel at 39,29 lies outside 10 by 10, so it is found
  // again later only if the image keeps what a smaller box hides.
  box.resize(10, 10);
  box.resize(60, 50);
  const QImage& image = box.Image();
  EXPECT_EQ(At(image, 2, 5), Rgb(255, 0, 0));
  EXPECT_EQ(At(image, 12, 5), Rgb(255, 0, 0)) << "both ends of a line are drawn";
  EXPECT_EQ(At(image, 13, 5), Rgb(10, 20, 30));
  EXPECT_EQ(At(image, 2, 4), Rgb(10, 20, 30)) << "a one-pixel line stays one pixel";
  EXPECT_EQ(At(image, 22, 21), Rgb(0, 255, 0));
  EXPECT_EQ(At(image, 23, 21), Rgb(10, 20, 30));
  EXPECT_EQ(At(image, 39, 29), Rgb(1, 2, 3));
  EXPECT_EQ(At(image, 59, 49), Rgb(10, 20, 30)) << "the new area takes the back colour";

  // Setting the back colour also wipes the drawing: the red line's pixel takes the new colour.
  box.SetBackColor({200, 200, 200});
  EXPECT_EQ(At(box.Image(), 2, 5), Rgb(200, 200, 200));
}

TEST(QtPictureBox, FrameAroundAChildIsDrawnOnTheContainer) {
  QtPictureBox window;
  window.SetBackColor({255, 255, 255});
  window.resize(100, 60);
  QtPictureBox child(&window);
  child.setGeometry(10, 20, 30, 12);
  int r = 100, g = 100, b = 100;
  // The child covers columns 10 to 39 and rows 20 to 31 of the window, so the outer frame runs one
  // pixel beyond it, on rows 19 and 32 and column 9. The checks on the child use its own
  // coordinates, where 29,11 is the bottom right corner.
  DrawControlFrame(window.Canvas(), child.Canvas(), {218, 213, 184}, {10, 20, 30, 12}, r, g, b);

  EXPECT_EQ(At(window.Image(), 10, 19), Rgb(100, 100, 100));
  EXPECT_EQ(At(window.Image(), 39, 32), Rgb(100, 100, 100));
  EXPECT_EQ(At(window.Image(), 9, 31), Rgb(100, 100, 100));
  EXPECT_EQ(At(window.Image(), 9, 19), Rgb(255, 255, 255)) << "the corners outside stay open";
  EXPECT_EQ(At(child.Image(), 29, 11), Rgb(140, 140, 140));
  EXPECT_EQ(At(child.Image(), 1, 1), Rgb(218, 213, 184));
}

// The windows redraw their boxes on every poll: only pixels that changed since the box last showed
// its drawing may cost a repaint, and a change must never be left off the screen.
TEST(QtPictureBox, RepaintsOnlyTheLinesAndColumnsThatChanged) {
  RecordingBox box;
  box.resize(100, 60);
  // Each call wipes the whole box before drawing the lamp, so even an identical picture passes
  // through a blank state that must not count as a change.
  auto draw = [&](Rgb lamp) {
    box.SetBackColor({230, 230, 230});
    box.Canvas().FilledBox(10, 30, 19, 39, lamp);
  };
  // The first picture is drawn and shown before any case runs, so the paint caused by the window's
  // appearance is not counted and green is the starting point for the comparisons.
  draw({0, 255, 0});
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QApplication::processEvents();

  struct Case {
    const char* what;
    std::function<void()> drawing;
    QRect repainted;  // empty: no repaint at all
  };
  // The order matters: the cases share one box, and each starts from the picture the one before it
  // left.
  const Case cases[] = {
      {"the same drawing again",
       [&] {
         draw({0, 255, 0});
       },
       {}},
      {"a lamp changes colour",
       [&] {
         draw({255, 0, 0});
       },
       {10, 30, 10, 10}},
      {"changed and changed back before the event loop turns",
       [&] {
         draw({0, 0, 255});
         draw({255, 0, 0});
       },
       {}},
      {"one pixel",
       [&] {
         box.Canvas().Pixel(99, 59, {1, 2, 3});
       },
       {99, 59, 1, 1}},
      {"two changes far apart",
       [&] {
         // The expected rectangle encloses both pixels: columns 3 to 60 make 58 and rows 5 to 40
         // make 36.
         box.Canvas().Pixel(3, 5, {1, 2, 3});
         box.Canvas().Pixel(60, 40, {1, 2, 3});
       },
       {3, 5, 58, 36}},
      {"a new back colour",
       [&] {
         box.SetBackColor({0, 0, 0});
       },
       {0, 0, 100, 60}},
  };
  for (const Case& c : cases) {
    box.painted = QRegion();
    c.drawing();
    // The second round delivers a paint that was requested only while the first one ran.
    QApplication::processEvents();
    QApplication::processEvents();
    if (c.repainted.isEmpty()) {
      EXPECT_TRUE(box.painted.isEmpty()) << c.what << ": " << box.painted.boundingRect().y();
    } else {
      EXPECT_EQ(box.painted.boundingRect(), c.repainted) << c.what;
    }
  }
}
