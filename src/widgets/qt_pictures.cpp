// SPDX-License-Identifier: MIT
#include "widgets/qt_pictures.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <cmath>
#include <functional>
#include <numbers>

#include "ui_layout/monitor_layout.h"

namespace {

// Paints the windows' pictures and cursors in code, with coordinates in logical pixels. Most
// pictures hand Draw a lambda; Draw prepares a transparent pixmap at the screen's ratio, opens the
// painter and runs the lambda on it. The button pictures first lay a shared face, then their
// symbol on top, with look 0 choosing the enabled colours and other values the grey ones. Nothing
// is kept between calls, so each call paints its picture afresh.
constexpr int kButton = kTotalizerImageSize;

// With no primary screen the ratio falls back to 1, so Draw still gets a usable size.
qreal ScreenRatio() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

// Pictures are drawn at the screen's pixel ratio so they stay sharp on dense screens.
QPixmap Draw(int width, int height, const std::function<void(QPainter&)>& paint) {
  const qreal ratio = ScreenRatio();
  // The pixmap is sized in device pixels, rounded to whole ones: at ratio 1.25 a 25 x 37 picture
  // becomes 31 x 46.
  QPixmap pixmap(QSize(width, height) * ratio);
  // This has to come before the painter is opened: the painter takes its scale from the pixmap
  // then, which lets the paint functions work in logical pixels.
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap's content is undefined, so whatever a picture leaves unpainted must be cleared
  // here.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paint(p);
  return pixmap;
}

// The rounded face every totalizer button shares; a disabled look is flat grey.
void ButtonFace(QPainter& p, QColor top, QColor bottom) {
  // The half-pixel inset centres the one-pixel outline on pixel centres, so at ratio 1 its
  // straight edges stay sharp and inside the picture.
  const QRectF face(0.5, 0.5, kButton - 1, kButton - 1);
  QLinearGradient fill(0, 0, 0, kButton);
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  p.setPen(QPen(bottom.darker(140), 1));
  p.setBrush(fill);
  p.drawRoundedRect(face, 4, 4);
}

void EnabledOrDisabledFace(QPainter& p, int look, QColor colour) {
  if (look == 0) {
    ButtonFace(p, colour.lighter(135), colour);
  } else {
    ButtonFace(p, QColor(236, 236, 236), QColor(200, 200, 200));
  }
}

// White stands out on the coloured face, while the mid grey stays just visible on the paler
// disabled one.
QColor SymbolColour(int look) {
  return look == 0 ? Qt::white : QColor(160, 160, 160);
}

// The name "KVX" in bold italic with a line of small print under it, as the logos show it.
void NameAndTag(QPainter& p, const QRectF& name_at, int name_pixels, const QRectF& tag_at,
                int tag_pixels, const char* tag) {
  QFont name("Tahoma");
  name.setPixelSize(name_pixels);
  name.setBold(true);
  name.setItalic(true);
  p.setFont(name);
  p.setPen(QColor(20, 50, 120));
  p.drawText(name_at, Qt::AlignLeft | Qt::AlignVCenter, "KVX");
  QFont small("Tahoma");
  small.setPixelSize(tag_pixels);
  p.setFont(small);
  p.setPen(QColor(90, 100, 120));
  p.drawText(tag_at, Qt::AlignLeft | Qt::AlignVCenter, tag);
}

}  // namespace

QPixmap LogoPicture() {
  return Draw(180, 50, [](QPainter& p) {
    // Three flow lines sweeping into the name.
    for (int i = 0; i < 3; ++i) {
      QPainterPath wave;
      // The three lines sit 9 apart, at y 16, 25 and 34, and their green rises from 120 to 160 and
      // 200.
      const qreal y = 16 + i * 9;
      wave.moveTo(4, y + 4);
      wave.cubicTo(18, y - 6, 30, y + 10, 46, y);
      p.setPen(QPen(QColor(0, 120 + i * 40, 200), 3, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      p.drawPath(wave);
    }
    // The text starts at x 52, clear of the flow lines, which end at 46 plus their round caps.
    NameAndTag(p, QRectF(52, 0, 128, 36), 30, QRectF(52, 34, 128, 14), 10, "Mass Flow Controller");
  });
}

QPixmap PlayPicture(int look) {
  return Draw(kButton, kButton, [look](QPainter& p) {
    EnabledOrDisabledFace(p, look, QColor(30, 160, 60));
    QPainterPath triangle;
    // These points are fixed around (9, 9) and do not follow kButton. If the button size changes,
    // the symbols here, in StopPicture and in ResetPicture have to be moved by hand.
    triangle.moveTo(6.5, 4.5);
    triangle.lineTo(13.5, 9);
    triangle.lineTo(6.5, 13.5);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(SymbolColour(look));
    p.drawPath(triangle);
  });
}

QPixmap StopPicture(int look) {
  return Draw(kButton, kButton, [look](QPainter& p) {
    EnabledOrDisabledFace(p, look, QColor(200, 40, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(SymbolColour(look));
    p.drawRoundedRect(QRectF(5, 5, 8, 8), 1, 1);
  });
}

QPixmap ResetPicture() {
  return Draw(kButton, kButton, [](QPainter& p) {
    ButtonFace(p, QColor(110, 150, 230), QColor(40, 80, 170));
    // A circular arrow: most of a ring with a head at its open end.
    const QRectF ring(4, 4, 10, 10);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
    // ring runs from 60 to 350 degrees, leaving a gap of 70 at the upper right; its start, near
    // (11.5, 4.7), lies under the arrow head.
    p.drawArc(ring, 60 * 16, 290 * 16);
    QPainterPath head;
    head.moveTo(11.2, 2.6);
    head.lineTo(14.6, 6.4);
    head.lineTo(9.6, 7.0);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(head);
  });
}

// A light panel that the dark blue labels read well on, with a soft band behind the title.
QPixmap MainBackgroundPicture(int width, int height) {
  // Unlike the pictures made by Draw, this one has one device pixel per unit and needs no
  // clearing, because the gradient covers all of it.
  QPixmap pixmap(width, height);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(250, 251, 253));
  sky.setColorAt(1, QColor(214, 222, 236));
  p.fillRect(pixmap.rect(), sky);

  QLinearGradient band(0, 0, width, 0);
  // Both ends keep the middle's colour at zero alpha, so the band fades out sideways without
  // changing hue.
  band.setColorAt(0, QColor(52, 77, 135, 0));
  band.setColorAt(0.5, QColor(52, 77, 135, 40));
  band.setColorAt(1, QColor(52, 77, 135, 0));
  // The band is 68 high and centred: at height 400 it covers y 166 to 234.
  p.fillRect(QRectF(0, height * 0.5 - 34, width, 68), band);

  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 4; ++i) {
    QPainterPath wave;
    // The first wave follows the height and the others step down by 14: at height 400 they start
    // at 112, 126, 140 and 154. Each begins and ends 10 outside the picture, so no line end shows.
    const qreal y = height * 0.28 + i * 14;
    wave.moveTo(-10, y);
    wave.cubicTo(width * 0.3, y - 40, width * 0.6, y + 50, width + 10, y - 10);
    p.setPen(QPen(QColor(52, 77, 135, 28 + i * 8), 2));
    p.drawPath(wave);
  }
  p.setPen(QPen(QColor(52, 77, 135, 90), 1));
  // With a whole-number height, the half pixel puts the line in the middle of one pixel row
  // instead of smearing it over two.
  p.drawLine(QPointF(40, height - 52.5), QPointF(width - 40, height - 52.5));
  return pixmap;
}

QCursor HandCursor() {
  const QPixmap hand = Draw(32, 32, [](QPainter& p) {
    QPainterPath path;
    // Pointing index finger, then the folded fingers and the thumb, outlined in black.
    path.moveTo(8, 3);
    path.cubicTo(8, 1, 11, 1, 11, 3);
    path.lineTo(11, 12);
    path.cubicTo(11, 10, 14, 10, 14, 12);
    path.lineTo(14, 13);
    path.cubicTo(14, 11, 17, 11, 17, 13);
    path.lineTo(17, 14);
    path.cubicTo(17, 12, 20, 12, 20, 14);
    path.lineTo(20, 21);
    path.cubicTo(20, 25, 18, 28, 16, 29);
    path.lineTo(9, 29);
    path.cubicTo(7, 27, 3, 21, 2, 18);
    path.cubicTo(1, 15.5, 4, 15, 5.5, 17);
    path.lineTo(8, 20);
    path.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.setPen(QPen(Qt::black, 0.9));
    // The creases start at x 11, 14 and 17, where the outlines of neighbouring fingers meet.
    p.drawLine(QPointF(11, 12), QPointF(11, 18));
    p.drawLine(QPointF(14, 13), QPointF(14, 18));
    p.drawLine(QPointF(17, 14), QPointF(17, 18));
  });
  // The hot spot is at the tip of the index finger, which spans x 8 to 11 and peaks at y 1.5.
  return QCursor(hand, 9, 1);
}

// ---- History View pictures ----

namespace {

constexpr int kClockWidth = 25;
constexpr int kClockHeight = 37;
constexpr int kMarkWidth = 25;
constexpr int kMarkHeight = 16;

}  // namespace

// A wall clock; the clock of the channel being edited glows orange with a pencil across it.
QPixmap ClockPicture(int look) {
  return Draw(kClockWidth, kClockHeight, [look](QPainter& p) {
    const QPointF centre(12.5, 18.5);
    // Moving the gradient's centre up and to the left gives the face an off-centre highlight.
    QRadialGradient face(centre - QPointF(3, 3), 12);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, look == 0 ? QColor(205, 215, 235) : QColor(255, 200, 120));
    p.setPen(QPen(look == 0 ? QColor(40, 70, 130) : QColor(200, 90, 0), 2));
    p.setBrush(face);
    // With half its pen the circle reaches 11.5 from the centre, so it fits the width of 25 and
    // ends at y 30, leaving room below for the pencil.
    p.drawEllipse(centre, 10.5, 10.5);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    // k counts hours, so steps of 3 mark twelve, three, six and nine. Angles run clockwise from
    // the top and y grows downwards, hence the minus: k = 3 gives a quarter turn and the direction
    // (1, 0), to the right.
    for (int k = 0; k < 12; k += 3) {
      const qreal angle = k * std::numbers::pi / 6;
      const QPointF dir(std::sin(angle), -std::cos(angle));
      p.drawLine(centre + dir * 7.5, centre + dir * 9);
    }
    p.setPen(QPen(QColor(30, 30, 30), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(0, -7));
    p.drawLine(centre, centre + QPointF(5, 2));
    if (look == 1) {
      p.setPen(QPen(QColor(120, 60, 0), 1));
      p.setBrush(QColor(250, 210, 60));
      // The pencil slants under the face, with its point at the lower left on the picture's bottom
      // edge.
      QPainterPath pencil;
      pencil.moveTo(21, 27);
      pencil.lineTo(24, 30);
      pencil.lineTo(15, 37);
      pencil.lineTo(12, 37);
      pencil.lineTo(12, 34);
      pencil.closeSubpath();
      p.drawPath(pencil);
    }
  });
}

// Two arrows chasing round a flat loop: the program starts over here.
QPixmap LoopMarkPicture() {
  return Draw(kMarkWidth, kMarkHeight, [](QPainter& p) {
    // The same white rectangle as in WhiteMarkPicture, so the two marks differ only by the loop.
    p.fillRect(QRectF(0, 0, kMarkWidth, kMarkHeight), Qt::white);
    const QColor green(0, 120, 50);
    QPainterPath loop;
    // A corner radius of half the height of 9 turns both ends into half circles.
    loop.addRoundedRect(QRectF(5.5, 3.5, 14, 9), 4.5, 4.5);
    p.setPen(QPen(green, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(loop);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    // The heads are centred on the loop's top edge, y 3.5, and bottom edge, y 12.5. One points
    // right and the other left, so the loop reads clockwise.
    p.drawPolygon(QPolygonF{{10, 1}, {14, 3.5}, {10, 6}});
    p.drawPolygon(QPolygonF{{15, 10}, {11, 12.5}, {15, 15}});
  });
}

QPixmap WhiteMarkPicture() {
  return Draw(kMarkWidth, kMarkHeight,
              [](QPainter& p) { p.fillRect(QRectF(0, 0, kMarkWidth, kMarkHeight), Qt::white); });
}

// ---- Single Channel View ----

// A small trend over the name: the view's subject, one channel followed over time.
QPixmap ChannelViewPicture() {
  return Draw(160, 40, [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(39, 69, 101));
    p.drawRoundedRect(QRectF(0.5, 0.5, 38, 38), 5, 5);
    p.setPen(QPen(QColor(80, 100, 120), 1));
    // Grid lines at y 12, 20 and 28, drawn before the trend so that it lies over them.
    for (int k = 1; k < 4; ++k) p.drawLine(QPointF(4, 4 + k * 8), QPointF(35, 4 + k * 8));
    QPainterPath trend;
    // Smaller y is higher: the trend rests at 31, jumps to 14, then settles between them at 22.
    trend.moveTo(4, 31);
    trend.lineTo(12, 31);
    trend.lineTo(14, 14);
    trend.lineTo(24, 14);
    trend.lineTo(26, 22);
    trend.lineTo(35, 22);
    p.setPen(QPen(QColor(250, 250, 80), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The panel's brush is still set; without this the open path would be filled and hide parts of
    // the grid.
    p.setBrush(Qt::NoBrush);
    p.drawPath(trend);
    NameAndTag(p, QRectF(46, 0, 114, 26), 22, QRectF(46, 26, 114, 12), 9, "Single Channel");
  });
}

// An arrow with a small set-point mark at its tail, so the view's clickable controls are told
// apart from the monitor's hand.
QCursor ChannelViewCursor() {
  const QPixmap arrow = Draw(32, 32, [](QPainter& p) {
    QPainterPath path;
    path.moveTo(2, 2);
    path.lineTo(2, 22);
    path.lineTo(7, 17);
    path.lineTo(11, 26);
    path.lineTo(14.5, 24.5);
    path.lineTo(10.5, 15.5);
    path.lineTo(17, 15.5);
    path.closeSubpath();
    p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(20, 50, 120));
    p.drawPath(path);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor(60, 200, 100));
    p.drawEllipse(QPointF(22, 24), 4.5, 4.5);
  });
  // The hot spot is the arrow's tip, where its path starts.
  return QCursor(arrow, 2, 2);
}
