// SPDX-License-Identifier: MIT
// Where the demo puts its two windows: side by side, so neither hides the other.
#pragma once

class QRect;
class QWidget;

// Room left between the windows, enough for the frames a window manager adds.
inline constexpr int kWindowGap = 24;

// Centres the pair on `available`, `left` then `right` with their tops aligned. On a screen
// too small for both, `right` may reach past its edge rather than cover `left`.
void PlaceSideBySide(QWidget& left, QWidget& right, const QRect& available);
