// SPDX-License-Identifier: MIT
#include "WindowTexts.h"

#include "IDProgram.h"

#include <QPlainTextEdit>

void ShowText(QPlainTextEdit& memo, const QString& text)
{
    memo.setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString UpdateFailureText(const UpdateResult& result)
{
    QString what;
    if (result.Stage == kStageMismatch && result.Code == kMismatchCode)
        what = QStringLiteral("ID mismatch on readback");
    else if (result.Stage == kStageFirmwareLoad)
        what = QStringLiteral("Error %1 on Vend_Ax").arg(result.Code);
    else if (result.Stage == kStageHeaderWrite)
        what = QStringLiteral("Error %1 on write").arg(result.Code);
    else
        what = QStringLiteral("Error %1 on readback").arg(result.Code);
    return what + QString::fromLatin1(kRetryGuidance);
}
