// SPDX-License-Identifier: MIT
// The program: one window that lists the KV-4810 boards and rewrites their ID, or, given a
// command, the same work from the command line.
#include "MainUnit.h"
#include "QorvelUsbLocation.h"
#include "RunCommandLine.h"
#include "UpdateLog.h"
#include "WindowUpdateLog.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    const BoardPlaces places{QorvelUsbLocation, QorvelUsbVendorId};
    // Before any QApplication: a command needs no display.
    if (const std::optional<int> status = RunCommandLine(argc, argv, "kv4810-idupdate", places, true))
        return *status;

    UpdateLog log(UpdateLog::DefaultPath(), std::cerr);
    const WindowUpdateLog windowLog(log, places);
    QApplication application(argc, argv);
    TForm1 window;
    Form1 = &window;
    window.show();
    return QApplication::exec();
}
