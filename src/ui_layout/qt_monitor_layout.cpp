/*
 * Computes the window and panel rectangles once, moves the form's widgets to them, then draws
 * frames and lamps into the picture boxes behind them. One panel layout serves every channel
 * because its coordinates are relative to the panel. Placing comes before drawing, since a frame
 * is drawn with the same rectangle its box was given and a canvas takes its size from its box.
 */
#include "ui_layout/qt_monitor_layout.h"

#include <QFontMetrics>

#include "app/station.h"
#include "monitor/frm_channel_monitor.h"
#include "monitor/panel_lamps.h"
#include "ui_layout/monitor_layout.h"
#include "ui_layout/qt_control_colours.h"

namespace {

constexpr Rgb kWindowBack{255, 255, 255};
constexpr Rgb kPanelFrame{100, 100, 100};
constexpr Rgb kValueFrame{255, 255, 255};

void Place(QWidget* control, const ControlRect& at) {
  control->setGeometry(at.left, at.top, at.width, at.height);
}

void Frame(QtPictureBox* container, QtPictureBox* child, const ControlRect& at, Rgb colour) {
  int r = colour.r, g = colour.g, b = colour.b;
  DrawControlFrame(container->Canvas(), child->Canvas(), child->BackColor(), at, r, g, b);
}

// The model name must end before the title starts; where Tahoma is missing a wider face stands in,
// so the name's font shrinks until it fits.
void FitText(QLabel* label) {
  QFont font = label->font();
  // The metrics are rebuilt for each quarter-point step because they describe the font they were
  // made from. Shrinking stops at 8 points even if the text is still too wide, and a later pass
  // starts from the reduced size, so the font never grows back here.
  while (font.pointSizeF() > 8 &&
         QFontMetrics(font).horizontalAdvance(label->text()) > label->width()) {
    font.setPointSizeF(font.pointSizeF() - 0.25);
  }
  label->setFont(font);
}

}  // namespace

void LayoutChannelMonitor(Frm_Channel_Monitor& form) {
  const Station& station = form.station;
  const bool upper_lamps = station.MODEL_NO == 1;
  const MonitorWindowLayout window = LayoutMonitorWindow(form.width(), kMonitorPanelWidth);
  const MonitorPanelLayout panel = LayoutMonitorPanel(kMonitorPanelWidth);

  form.Surface->setGeometry(0, 0, form.width(), form.height());
  form.Surface->lower();
  // Clearing must precede the frames below, which are drawn on this same surface and would be
  // wiped.
  form.Surface->Canvas().Clear(kWindowBack);

  Place(form.Image1, window.Image1);
  Place(form.Label1[0], window.Label1_Model);
  Place(form.Label1[1], window.Label1_Title);
  // Needs the label's final width, so it follows Place.
  FitText(form.Label1[0]);
  Place(form.BTBOX[1], window.BTBOX_History);
  // Only BTBOX[1] was placed above; BTBOX[2] keeps the position it already has, and its button and
  // frame follow that.
  for (int k = 1; k <= 2; ++k) {
    const QRect box = form.BTBOX[k]->geometry();
    Place(form.BT[k], ButtonInBox({box.left(), box.top(), box.width(), box.height()}));
    if (!form.BTBOX[k]->isHidden()) {
      Frame(form.Surface, form.BTBOX[k], {box.left(), box.top(), box.width(), box.height()},
            kPanelFrame);
    }
  }

  // kChannelCount must not exceed 8, the number of panel and caption rectangles in the window
  // layout.
  for (int i = 0; i < kChannelCount; ++i) {
    Place(form.Pic_CH[i], window.Pic_CH[i]);
    Place(form.Label_CH[i], window.Label_CH[i]);
    form.Label_CH[i]->setText(QString("Channel - %1").arg(i + 1));

    Place(form.Label_LED1[i], panel.Label_LED1);
    Place(form.Label_LED2[i], panel.Label_LED2);
    Place(form.Label_LED3[i], panel.Label_LED3);
    Place(form.Label_LED4[i], panel.Label_LED4);
    Place(form.Pic_PV[i], panel.Pic_PV);
    Place(form.Label_PV[i], panel.Label_PV);
    Place(form.Pic_SV[i], panel.Pic_SV);
    Place(form.Label_SV[i], panel.Label_SV);
    Place(form.Lab_Unit[i], panel.Lab_Unit);
    Place(form.Pic_FV[i], panel.Pic_FV);
    Place(form.Label_FV[i], panel.Label_FV);
    Place(form.Pic_SUM[i], panel.Pic_SUM);
    Place(form.Label_SUM[i], panel.Label_SUM);
    Place(form.Label_Sum_Time[i], panel.Label_Sum_Time);
    Place(form.IMG_BT_RESET[i], panel.IMG_BT_RESET);
    Place(form.IMG_BT_STOP[i], panel.IMG_BT_STOP);
    Place(form.IMG_BT_PLAY[i], panel.IMG_BT_PLAY);
    // These rectangles are relative to the value frames, not to the panel: Text_PV gets {-2, 0,
    // 144, 43} inside its frame of 140 by 36.
    Place(form.Text_PV[i], ValueBoxInFrame(panel.Pic_PV));
    Place(form.Text_SV[i], ValueBoxInFrame(panel.Pic_SV));
    Place(form.Text_FV[i], ValueBoxInFrame(panel.Pic_FV));
    Place(form.Text_SUM[i], ValueBoxInFrame(panel.Pic_SUM));

    form.Label_LED1[i]->setText("REMOTE");
    form.Label_LED2[i]->setText("RELAY");
    form.Label_LED3[i]->setText("SAFE");
    form.Label_LED4[i]->setText("FLOW");
    SetForeColor(form.Label_LED4[i], {0, 0, 0});
    SetForeColor(form.Lab_Unit[i], {200, 50, 50});

    Frame(form.Surface, form.Pic_CH[i], window.Pic_CH[i], kPanelFrame);
    for (QLabel* label : {form.Label_LED1[i], form.Label_LED2[i], form.Label_LED3[i]}) {
      label->setVisible(upper_lamps);
    }
    ::Canvas& lamps = form.Pic_CH[i]->Canvas();
    DrawPanelLamps(lamps, LampLook::Layout, station.MODEL_NO, station.Channels[i], panel);
    // Value frames go on the panel's own canvas, so they take panel coordinates, while the panel's
    // frame above goes on the surface in window coordinates.
    Frame(form.Pic_CH[i], form.Pic_PV[i], panel.Pic_PV, kValueFrame);
    Frame(form.Pic_CH[i], form.Pic_SV[i], panel.Pic_SV, kValueFrame);
    Frame(form.Pic_CH[i], form.Pic_FV[i], panel.Pic_FV, kValueFrame);
    Frame(form.Pic_CH[i], form.Pic_SUM[i], panel.Pic_SUM, kValueFrame);
  }
}
