// SPDX-License-Identifier: MIT
// Build-time tool: writes the program's icon, the green lamp of its window, as a PNG.
#include "Lamps.h"

#include <QImage>
#include <QString>

#include <cstdio>

namespace {
constexpr int kIconSize = 64;
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ICON.png\n", argv[0]);
        return 2;
    }
    const QImage icon =
        DrawLamp(kGreenLamp).scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
