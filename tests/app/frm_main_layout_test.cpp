// SPDX-License-Identifier: MIT
#include "app/frm_main.h"

#include <gtest/gtest.h>

#include "app/frm_main.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// Reads one pixel and drops its alpha, so that it compares with a plain Rgb in EXPECT_EQ.
Rgb At(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return {c.red(), c.green(), c.blue()};
}

class MainLayoutTest : public ::testing::Test {
 protected:
  // Each object refers to one declared before it, so the order of these members is the order of
  // construction, and the form is the first to go at the end.
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  Frm_Main form{station};
};

TEST_F(MainLayoutTest, ControlsSitWhereTheLayoutPutsThem) {
  form.Form_Resize();
  const int w = form.width();
  ASSERT_EQ(w, kMainWidth);

  struct Place {
    const char* name;
    QWidget* widget;
    QPoint at;
  };
  // Label(0) ends 10 pixels before TEXT_BOX(0): that box starts at w - 247 and the label's right
  // end is w - 257. With a label 40 wide, its left is w - 297 and TEXT_BOX(1) starts at w - 392.
  const int label0_left = w - 128 - 50 - 49 - 20 - form.Label[0]->width() - 10;
  const Place places[] = {
      {"BT_BOX(0)", form.BT_BOX[0], {w - 178, 388}},
      {"TEXT_BOX(0)", form.TEXT_BOX[0], {w - 178 - 69, 388}},
      {"Label(0)", form.Label[0], {label0_left, 390}},
      {"TEXT_BOX(1)", form.TEXT_BOX[1], {label0_left - 95, 388}},
      {"Label(1)", form.Label[1], {label0_left - 95 - 10 - form.Label[1]->width(), 390}},
      {"BT_BOX(1)", form.BT_BOX[1], {w - 101, 25}},
      {"BT_BOX(2)", form.BT_BOX[2], {w - 187, 25}},
      {"Lab_Ver", form.Lab_Ver, {50, 395}},
      {"Combo1", form.Combo1, {w - 178 - 75, 390}},
      {"Combo2", form.Combo2, {form.Combo2->x(), -50}},
      {"Label(2)", form.Label[2], {label0_left, -46}},
      {"Label_Name", form.Label_Name, {16, 224}},
  };
  for (const Place& p : places) EXPECT_EQ(p.widget->pos(), p.at) << p.name;

  for (int i = 0; i < 3; ++i) {
    // The button overhangs its box by 2 pixels on each side, and Qt clips a child to its parent,
    // so the button's rim does not show. A box 100 wide holds a button 104 wide.
    EXPECT_EQ(form.BT[i]->geometry(),
              QRect(-2, -2, form.BT_BOX[i]->width() + 4, form.BT_BOX[i]->height() + 4));
  }
  EXPECT_EQ(form.Text[0]->geometry(), QRect(-2, 2, 53, 20));
  EXPECT_EQ(form.Text[1]->geometry(), QRect(-2, 2, 69, 20));
  EXPECT_LT(form.Combo2->y() + form.Combo2->height(), 0) << "the model list is out of sight";
  EXPECT_LT(form.Label[2]->y() + form.Label[2]->height(), 0);

  // The port's device line ends with the button and overlaps nothing that shows.
  const QRect device = form.Lab_Device->geometry();
  EXPECT_EQ(device.right(), form.BT_BOX[0]->geometry().right());
  for (QWidget* shown : std::initializer_list<QWidget*>{
           form.BT_BOX[0], form.BT_BOX[1], form.BT_BOX[2], form.Combo1, form.Label[0], form.Lab_Ver,
           form.Label_Name, form.Lab_Status}) {
    // The shown widget is grown by one pixel on each side, to keep the line off a frame drawn
    // round it as well.
    EXPECT_FALSE(device.intersects(shown->geometry().adjusted(-1, -1, 1, 1)))
        << shown->metaObject()->className() << " at " << shown->x() << "," << shown->y();
  }
}

TEST_F(MainLayoutTest, FramesAreDrawnRoundButtonBoxesAndTheHiddenTextBoxes) {
  form.Form_Resize();
  const QImage& surface = form.Surface();
  const Rgb grey{100, 100, 100};
  const QtPictureBox* boxes[] = {form.BT_BOX[0], form.BT_BOX[1], form.BT_BOX[2], form.TEXT_BOX[0],
                                 form.TEXT_BOX[1]};
  for (const QtPictureBox* box : boxes) {
    const QRect g = box->geometry();
    // QRect's right and bottom are the last pixels inside, so one step more lands on the frame: a
    // box 100 wide at x 10 has right 109 and its frame at 110.
    EXPECT_EQ(At(surface, g.left(), g.top() - 1), grey);
    EXPECT_EQ(At(surface, g.right(), g.bottom() + 1), grey);
    EXPECT_EQ(At(surface, g.left() - 1, g.bottom()), grey);
    EXPECT_EQ(At(surface, g.right() + 1, g.top()), grey);
  }
  EXPECT_EQ(At(form.BT_BOX[0]->Image(), 127, 23), Rgb(140, 140, 140));
}

}  // namespace
