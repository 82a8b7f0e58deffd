// SPDX-License-Identifier: MIT
// The demo: the program's own window over simulated boards, with a rack window beside it
// to plug, unplug and replug boards and to make requests fail; given a command, the program's
// command line over the same boards.
#include "ApplicationIcon.h"
#include "BoardClock.h"
#include "HelperFirmware.h"
#include "MainUnit.h"
#include "RackWindow.h"
#include "RunCommandLine.h"
#include "SimBackend.h"
#include "SimDevices.h"
#include "StartingRack.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QShortcut>

#include <iostream>

int main(int argc, char* argv[])
{
    // Before the window exists: it scans as it opens.
    const std::unique_ptr<rack::SimulatedRack> starting = StartingRack(std::cerr);
    // Simulated updates stay out of the user's update log.
    const Program program = BuildProgram(
        {.Name = "kv4810-idupdate-demo", .Backend = std::make_shared<qorvel_sim::SimBackend>(starting->Library())});
    rack::BoardRack& rack = rack::TheRack();
    const sim::FirmwareImage helper = rack::HelperFirmware();
    // The boards run in real time, as boards on a bus do, whether or not the program asks.
    const rack::BoardClock clock(rack);
    if (const std::optional<int> status = RunCommandLine(argc, argv, program))
        return *status;

    QApplication application(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());

    TForm1 window(program);
    // A child of the program's window, so that closing that window ends the demo.
    auto* rackWindow = new RackWindow(rack, helper, &window);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        PlaceSideBySide(window, *rackWindow, screen->availableGeometry());

    auto* quit = new QShortcut(QKeySequence::Quit, &window);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, &application, &QApplication::quit);

    window.show();
    rackWindow->show();
    return QApplication::exec();
}
