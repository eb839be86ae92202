/*
 * Lays the main window out from its right edge leftwards, writing positions straight into the
 * widgets and reading them back to place their neighbours. The widgets' own sizes and current
 * geometry are thus the working state, and a step moved earlier would read a stale position. Boxes
 * are framed on the form's drawing only once they stand in their final places.
 */
#include "ui_layout/qt_main_layout.h"

#include "app/frm_main.h"
#include "ui_layout/draw_control_frame.h"

namespace {

constexpr int kFrameGrey = 100;

ControlRect PlaceOf(const QWidget* widget) {
  const QRect g = widget->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void Frame(Frm_Main& form, QtPictureBox* box) {
  int r = kFrameGrey, g = kFrameGrey, b = kFrameGrey;
  DrawControlFrame(form.Drawing(), box->Canvas(), box->BackColor(), PlaceOf(box), r, g, b);
}

}  // namespace

void LayoutMainWindow(Frm_Main& form) {
  const int w = form.width();

  form.Label[0]->move(form.Label[0]->x(), 390);
  form.TEXT_BOX[0]->move(form.TEXT_BOX[0]->x(), form.Label[0]->y() - 2);
  form.BT_BOX[0]->move(w - form.BT_BOX[0]->width() - 50, form.TEXT_BOX[0]->y());

  // The row hangs from the button box: with w = 1000 and a box 100 wide, that box starts at 850,
  // and a text box 120 wide lands at 710.
  form.TEXT_BOX[0]->move(form.BT_BOX[0]->x() - form.TEXT_BOX[0]->width() - 20,
                         form.TEXT_BOX[0]->y());
  form.Label[0]->move(form.TEXT_BOX[0]->x() - form.Label[0]->width() - 10, form.Label[0]->y());

  form.Label[1]->move(form.Label[1]->x(), form.Label[0]->y());
  form.TEXT_BOX[1]->move(form.Label[0]->x() - form.TEXT_BOX[1]->width() - 30,
                         form.TEXT_BOX[0]->y());
  form.Label[1]->move(form.TEXT_BOX[1]->x() - form.Label[1]->width() - 10, form.Label[1]->y());

  form.BT_BOX[1]->move(w - form.BT_BOX[1]->width() - 25, 25);
  form.BT_BOX[2]->move(form.BT_BOX[1]->x() - form.BT_BOX[2]->width() - 10, form.BT_BOX[1]->y());

  form.Lab_Ver->move(50, 395);

  // Each button overhangs its box by two pixels all round, so the box clips its border away.
  for (size_t i = 0; i < form.BT.size(); ++i) {
    QtPictureBox* box = form.BT_BOX[i];
    form.BT[i]->setGeometry(-2, -2, box->width() + 4, box->height() + 4);
    Frame(form, box);
  }
  for (size_t i = 0; i < form.Text.size(); ++i) {
    QtPictureBox* box = form.TEXT_BOX[i];
    form.Text[i]->setGeometry(-2, 2, box->width() + 4, box->height() - 4);
    // The box's own visibility flag counts, not its hidden container's.
    if (form.Text[i]->isVisibleTo(box)) Frame(form, box);
  }

  form.Combo1->move(form.BT_BOX[0]->x() - form.Combo1->width() - 10, form.BT_BOX[0]->y() + 2);
  // Puts the combo 50 pixels above the window's top edge; Label[2] follows it to y = -46.
  form.Combo2->move(form.Combo2->x(), -50);
  form.Label[2]->move(form.Label[0]->x(), form.Combo2->y() + 4);
}
