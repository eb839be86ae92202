// SPDX-License-Identifier: MIT
#include "widgets/qt_control_colours.h"

#include <QAbstractButton>
#include <QLineEdit>

#include "widgets/qt_canvas.h"

namespace {

// A text box paints its back from Base and its text from Text; a button its back from Button; a
// label uses Window and WindowText.
bool IsTextBox(const QWidget* control) {
  return qobject_cast<const QLineEdit*>(control) != nullptr;
}

QPalette::ColorRole BackRole(const QWidget* control) {
  if (IsTextBox(control)) return QPalette::Base;
  if (qobject_cast<const QAbstractButton*>(control) != nullptr) return QPalette::Button;
  return QPalette::Window;
}

// `with_disabled`: the colour holds for a disabled control too; otherwise a disabled control keeps
// the style's greyed look.
void SetRole(QWidget* control, QPalette::ColorRole role, Rgb colour, bool with_disabled) {
  QPalette palette = control->palette();
  const QColor wanted = ToQColor(colour);
  // Refreshes repaint the same colours every poll; an unchanged palette costs a restyle for
  // nothing.
  if (control->testAttribute(Qt::WA_SetPalette) &&
      palette.color(QPalette::Active, role) == wanted &&
      palette.color(QPalette::Inactive, role) == wanted &&
      (!with_disabled || palette.color(QPalette::Disabled, role) == wanted)) {
    return;
  }
  palette.setColor(QPalette::Active, role, wanted);
  palette.setColor(QPalette::Inactive, role, wanted);
  if (with_disabled) palette.setColor(QPalette::Disabled, role, wanted);
  control->setPalette(palette);
}

Rgb Role(const QWidget* control, QPalette::ColorRole role) {
  const QColor c = control->palette().color(QPalette::Active, role);
  return {c.red(), c.green(), c.blue()};
}

}  // namespace

void SetBackColor(QWidget* control, Rgb colour) {
  if (!IsTextBox(control)) control->setAutoFillBackground(true);
  SetRole(control, BackRole(control), colour, true);
}

Rgb BackColor(const QWidget* control) {
  return Role(control, BackRole(control));
}

void SetForeColor(QWidget* control, Rgb colour) {
  SetRole(control, IsTextBox(control) ? QPalette::Text : QPalette::WindowText, colour, false);
}

Rgb ForeColor(const QWidget* control) {
  return Role(control, IsTextBox(control) ? QPalette::Text : QPalette::WindowText);
}
