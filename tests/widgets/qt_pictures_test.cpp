// SPDX-License-Identifier: MIT
#include "widgets/qt_pictures.h"

#include <gtest/gtest.h>

#include <QImage>

#include "ui_layout/monitor_layout.h"

// Checks that the pictures and cursors come out in the expected size and are really drawn, without
// comparing them to stored images. Each pixmap is measured and its opaque pixels counted; then the
// two variants of the play and stop buttons, and the two cursors, must differ from each other.
TEST(Pictures, HaveTheirLayoutSizesAndTheTwoLooksDiffer) {
  struct Case {
    const char* name;
    QPixmap picture;
    QSize size;
  };
  // The totalizer pictures are shown unscaled in the places the monitor layout gives them.
  const ControlRect play = LayoutMonitorPanel(kMonitorPanelWidth).IMG_BT_PLAY;
  const QSize button{play.width, play.height};
  const Case cases[] = {
      {"logo", LogoPicture(), {180, 50}},
      {"play 0", PlayPicture(0), button},
      {"play 1", PlayPicture(1), button},
      {"stop 0", StopPicture(0), button},
      {"stop 1", StopPicture(1), button},
      {"reset", ResetPicture(), button},
      {"main", MainBackgroundPicture(794, 422), {794, 422}},
      {"channel view", ChannelViewPicture(), {160, 40}},
  };
  for (const Case& c : cases) {
    // The size is taken in layout units, so a pixmap with a higher pixel ratio still matches.
    EXPECT_EQ(c.picture.deviceIndependentSize().toSize(), c.size) << c.name;
    const QImage image = c.picture.toImage();
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) opaque += image.pixelColor(x, y).alpha() == 255;
    }
    // More than a fiftieth must be fully opaque, for the logo at 180 by 50 more than 180 pixels,
    // which an empty transparent pixmap fails.
    EXPECT_GT(opaque, image.width() * image.height() / 50) << c.name << " is drawn";
  }
  EXPECT_NE(PlayPicture(0).toImage(), PlayPicture(1).toImage());
  EXPECT_NE(StopPicture(0).toImage(), StopPicture(1).toImage());

  const QCursor hand = HandCursor();
  EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
  EXPECT_EQ(hand.hotSpot(), QPoint(9, 1));
  const QCursor view = ChannelViewCursor();
  EXPECT_EQ(view.shape(), Qt::BitmapCursor);
  EXPECT_EQ(view.hotSpot(), QPoint(2, 2));
  EXPECT_NE(view.pixmap().toImage(), hand.pixmap().toImage());
}
