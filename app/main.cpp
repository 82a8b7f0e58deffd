// SPDX-License-Identifier: MIT
// The program: one window that lists the KV-4810 boards and rewrites their ID, or, given a
// command, the same work from the command line.
#include "ApplicationIcon.h"
#include "InstanceLock.h"
#include "MainUnit.h"
#include "RunCommandLine.h"
#include "SingleInstance.h"
#include "UpdateLog.h"
#include "UsbBackend.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <iostream>

namespace {
constexpr int kAnswerTimeoutMs = 2000;
}

int main(int argc, char* argv[])
{
    UpdateLog log(UpdateLog::DefaultPath(), std::cerr);
    // No updater lock: libusb claims a board's interface, which keeps two programs from driving
    // one board at once.
    const Program program =
        BuildProgram({.Name = "kv4810-idupdate", .Backend = std::make_shared<qorvel_usb::UsbBackend>(), .Log = &log});
    // Before any QApplication: a command needs no display. A command takes no instance lock, so
    // boards can be listed while the window is open.
    if (const std::optional<int> status = RunCommandLine(argc, argv, program))
        return *status;

    QApplication application(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    QApplication::setDesktopFileName(QStringLiteral(KV4810_APP_ID));
    InstanceLock instance(QString::fromLatin1(window::kInstanceName));
    if (!instance.IsFirst()) {
        std::fprintf(stderr, "%s\n", window::kAlreadyRunningText);
        // Raised, the first copy's window says it all; otherwise say it here, where a user who
        // started the program from the desktop can see it.
        if (!instance.AskFirstToShow(kAnswerTimeoutMs))
            QMessageBox::information(nullptr, QStringLiteral("Form1"),
                                     QString::fromLatin1(window::kAlreadyRunningText));
        return 0;
    }
    TForm1 form(program);
    instance.RaiseWhenAsked(form);
    form.show();
    return QApplication::exec();
}
