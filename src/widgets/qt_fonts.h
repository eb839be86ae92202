// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

// The face the windows' controls are designed in, at a size in points.
QFont Tahoma(double points, bool bold = false);

// `font`, made smaller (down to `smallest` points) until `text` fits in `room` pixels: where Tahoma
// is missing a wider face stands in.
QFont FittingFont(QFont font, const QString& text, int room, double smallest = 8);
