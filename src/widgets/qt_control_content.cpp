// SPDX-License-Identifier: MIT
#include "widgets/qt_control_content.h"

// The keys compare identity, not pixels, so equal pictures loaded separately still differ.
void ShowPicture(QLabel* label, const QPixmap& picture) {
  if (label->pixmap().cacheKey() != picture.cacheKey()) label->setPixmap(picture);
}
