// SPDX-License-Identifier: MIT
// The program: one window that lists the KV-4810 boards and rewrites their ID.
#include "InstanceLock.h"
#include "MainUnit.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {
constexpr int kAnswerTimeoutMs = 2000;
}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    InstanceLock instance(QString::fromLatin1(window::kInstanceName));
    if (!instance.IsFirst()) {
        std::fprintf(stderr, "%s\n", window::kAlreadyRunningText);
        // Raised, the first copy's window says it all; otherwise say it here, where a user who
        // started the program from the desktop can see it.
        if (!instance.AskFirstToShow(kAnswerTimeoutMs))
            QMessageBox::information(nullptr, QStringLiteral("Form1"), QString::fromLatin1(window::kAlreadyRunningText));
        return 0;
    }
    TForm1 form;
    Form1 = &form;
    instance.RaiseWhenAsked(form);
    form.show();
    return QApplication::exec();
}
