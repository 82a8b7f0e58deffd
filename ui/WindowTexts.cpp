// SPDX-License-Identifier: MIT
#include "WindowTexts.h"

#include <QPlainTextEdit>

void ShowText(QPlainTextEdit& memo, const QString& text)
{
    memo.setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
