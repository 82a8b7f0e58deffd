// SPDX-License-Identifier: MIT
// The program: one window that lists the KV-4810 boards and rewrites their ID, or, given a
// command, the same work from the command line.
#include "DeviceLibrary.h"
#include "HotplugEvents.h"
#include "InstanceLock.h"
#include "MainUnit.h"
#include "QorvelUsb.h"
#include "QorvelUsbLocation.h"
#include "RunCommandLine.h"
#include "SingleInstance.h"
#include "UpdateLog.h"
#include "UsbDeviceAdvice.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <iostream>

namespace {
constexpr int kAnswerTimeoutMs = 2000;
}

int main(int argc, char* argv[])
{
    InstallDeviceLibrary(qorvel_usb::Library());
    const BoardPlaces places{QorvelUsbLocation, QorvelUsbVendorId};
    // Before a command or the window's first scan: both may already have something to say, and
    // an update skips the wipe of a board the library never reached.
    UsbDeviceAdvice advice;
    SetDeviceAdvice(&advice);
    // Before any QApplication: a command needs no display. A command takes no instance lock, so
    // boards can be listed while the window is open; the device library keeps two programs from
    // driving one board at once.
    if (const std::optional<int> status =
            RunCommandLine(argc, argv, "kv4810-idupdate", places, true, nullptr, qorvel_usb::StartBoardEvents))
        return *status;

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
    UpdateLog log(UpdateLog::DefaultPath(), std::cerr);
    TForm1 form;
    Form1 = &form;
    UnitState.Log = &log;
    UnitState.Places = places;
    instance.RaiseWhenAsked(form);
    form.show();
    return QApplication::exec();
}
