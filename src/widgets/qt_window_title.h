// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

#include "station/station.h"

// Sets the window's title to `base` with the station's name (see WindowTitle).
void SetStationTitle(QWidget* window, const Station& station, const QString& base);
