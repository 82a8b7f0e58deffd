// SPDX-License-Identifier: MIT
// The program: one window that lists the KV-4810 boards and rewrites their ID.
#include "MainUnit.h"
#include "UsbDeviceAdvice.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Before the window, whose first scan may already have something to say.
    UsbDeviceAdvice advice;
    window::SetDeviceAdvice(&advice);
    TForm1 window;
    Form1 = &window;
    window.show();
    return QApplication::exec();
}
