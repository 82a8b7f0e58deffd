// SPDX-License-Identifier: MIT
// The lamp artwork of the status light, and how a light bitmap is shown.
#pragma once

#include <QColor>
#include <QImage>

class QLabel;

inline constexpr int kLampSize = 66;

// The colours of the three lamps: update running, boards found or update done, none or failed.
inline const QColor kBlueLamp(40, 90, 255);
inline const QColor kGreenLamp(30, 200, 60);
inline const QColor kRedLamp(230, 40, 30);

// A round lamp of the given colour on a transparent surround, kLampSize square.
QImage DrawLamp(QColor colour);

// Copies an image-list image into a bitmap: the bitmap takes the image's size (new area
// black) and the image is drawn over it at (0, 0).
void CopyLampInto(const QImage& lamp, QImage& bitmap);

// Shows a light bitmap with its corner colour made transparent, so the lamp sits on the
// window's own colour.
void ShowLight(QLabel& image, const QImage& bitmap);
