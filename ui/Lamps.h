// SPDX-License-Identifier: MIT
// The lamp artwork of the status light, and how a light bitmap is shown.
#pragma once

#include "LampColours.h"
#include "WindowLayout.h"
#include "WindowView.h"

#include <QColor>
#include <QImage>

class QLabel;

inline constexpr int kLampSize = window::WindowLayout().LampSize();

inline const QColor kBlueLamp(kBlueLampColour.Red, kBlueLampColour.Green, kBlueLampColour.Blue);
inline const QColor kGreenLamp(kGreenLampColour.Red, kGreenLampColour.Green, kGreenLampColour.Blue);
inline const QColor kRedLamp(kRedLampColour.Red, kRedLampColour.Green, kRedLampColour.Blue);

// A round lamp of the given colour on a transparent surround, kLampSize square.
QImage DrawLamp(QColor colour);

// The lamp of `light`: its colour, with its symbol inside (LampSymbols.h).
QImage DrawLightLamp(window::Light light);

// Copies an image-list image into a bitmap: the bitmap takes the image's size (new area
// black) and the image is drawn over it at (0, 0).
void CopyLampInto(const QImage& lamp, QImage& bitmap);

// Shows a light bitmap with its corner colour made transparent, so the lamp sits on the
// window's own colour.
void ShowLight(QLabel& image, const QImage& bitmap);
