#include "ui_layout/qt_control_colours.h"

#include <QLineEdit>

#include "ui_layout/qt_canvas.h"

namespace {

// A text box paints its back from Base and its text from Text; a label uses Window and WindowText.
bool IsTextBox(const QWidget* control) {
  return qobject_cast<const QLineEdit*>(control) != nullptr;
}

void SetRole(QWidget* control, QPalette::ColorRole role, Rgb colour) {
  QPalette palette = control->palette();
  // Refreshes repaint the same colours every poll; an unchanged palette costs a restyle for
  // nothing.
  if (palette.color(QPalette::Active, role) == ToQColor(colour) &&
      palette.color(QPalette::Disabled, role) == ToQColor(colour) &&
      control->testAttribute(Qt::WA_SetPalette)) {
    return;
  }
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, role, ToQColor(colour));
  }
  control->setPalette(palette);
}

Rgb Role(const QWidget* control, QPalette::ColorRole role) {
  const QColor c = control->palette().color(QPalette::Active, role);
  return {c.red(), c.green(), c.blue()};
}

}  // namespace

void SetBackColor(QWidget* control, Rgb colour) {
  if (!IsTextBox(control)) control->setAutoFillBackground(true);
  SetRole(control, IsTextBox(control) ? QPalette::Base : QPalette::Window, colour);
}

Rgb BackColor(const QWidget* control) {
  return Role(control, IsTextBox(control) ? QPalette::Base : QPalette::Window);
}

void SetForeColor(QWidget* control, Rgb colour) {
  SetRole(control, IsTextBox(control) ? QPalette::Text : QPalette::WindowText, colour);
}

Rgb ForeColor(const QWidget* control) {
  return Role(control, IsTextBox(control) ? QPalette::Text : QPalette::WindowText);
}
