// SPDX-License-Identifier: MIT
// The demo: the program's own window over simulated boards, with a bench window beside it
// to plug, unplug and replug boards and to make requests fail; given a command, the program's
// command line over the same boards.
#include "BenchWindow.h"
#include "HelperFirmware.h"
#include "MainUnit.h"
#include "RunCommandLine.h"
#include "SimBackend.h"
#include "SimDevices.h"
#include "StartingBench.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QShortcut>

int main(int argc, char* argv[])
{
    // Simulated updates stay out of the user's update log.
    const Program program = BuildProgram({.Name = "kv4810-idupdate-demo", .Devices = qorvel_sim::SimBackend()});
    rack::BoardRack& bench = rack::theRack();
    const sim::FirmwareImage helper = rack::HelperFirmware();
    // Before the window exists: it scans as it opens.
    PlugStartingBoards(bench, helper);
    if (const std::optional<int> status = RunCommandLine(argc, argv, program))
        return *status;

    QApplication application(argc, argv);

    TForm1 window(program);
    // A child of the program's window, so that closing that window ends the demo.
    auto* benchWindow = new BenchWindow(bench, helper, &window);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        PlaceSideBySide(window, *benchWindow, screen->availableGeometry());

    auto* quit = new QShortcut(QKeySequence::Quit, &window);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, &application, &QApplication::quit);

    window.show();
    benchWindow->show();
    return QApplication::exec();
}
