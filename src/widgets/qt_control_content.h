// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

// What a label, text box or button shows, set only when it differs: Qt repaints a text box, and a
// picture label, even for the same content, and the windows set their contents on every poll.
template <typename Control>
void ShowText(Control* control, const QString& text) {
  if (control->text() != text) control->setText(text);
}

void ShowPicture(QLabel* label, const QPixmap& picture);
