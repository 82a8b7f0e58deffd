// SPDX-License-Identifier: MIT
// The program: one window that lists the KV-4810 boards and rewrites their ID, or, given a
// command, the same work from the command line.
#include "MainUnit.h"
#include "QorvelUsbLocation.h"
#include "RunCommandLine.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before any QApplication: a command needs no display.
    if (const std::optional<int> status =
            RunCommandLine(argc, argv, "kv4810-idupdate", {QorvelUsbLocation, QorvelUsbVendorId}, true))
        return *status;

    QApplication application(argc, argv);
    TForm1 window;
    Form1 = &window;
    window.show();
    return QApplication::exec();
}
