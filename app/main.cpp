// SPDX-License-Identifier: MIT
// The program: one window that lists the KV-4810 boards and rewrites their ID.
#include "MainUnit.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TForm1 window;
    Form1 = &window;
    window.show();
    return QApplication::exec();
}
