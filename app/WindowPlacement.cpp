// SPDX-License-Identifier: MIT
#include "WindowPlacement.h"

#include <QRect>
#include <QWidget>

#include <algorithm>

void PlaceSideBySide(QWidget& left, QWidget& right, const QRect& available)
{
    const int pairWidth = left.width() + kWindowGap + right.width();
    const int pairHeight = std::max(left.height(), right.height());
    const int x = available.left() + std::max(0, (available.width() - pairWidth) / 2);
    const int y = available.top() + std::max(0, (available.height() - pairHeight) / 2);
    left.move(x, y);
    right.move(x + left.width() + kWindowGap, y);
}
