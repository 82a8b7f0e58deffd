// SPDX-License-Identifier: MIT
#include "ApplicationIcon.h"

#include <QDir>

QIcon ApplicationIcon()
{
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString& name : icons.entryList({QStringLiteral("kv4810-idupdate-*.png")}, QDir::Files))
        icon.addFile(icons.filePath(name));
    return icon;
}
