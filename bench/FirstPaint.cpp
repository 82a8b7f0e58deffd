// SPDX-License-Identifier: MIT
// The program's window built as app/main.cpp builds it (TForm1 over the libusb device
// library's backend, without the update log it never writes here), which prints the monotonic
// time of its first paint event, and the CPU time it used until then, and quits. The product
// keeps no switch, variable or file that could make it report this, hence this twin; the
// process harness takes the time before it starts this program.
#include "MainUnit.h"
#include "Sampling.h"
#include "UsbBackend.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace {

class FirstPaintWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            std::printf("first_paint_monotonic_ms: %.3f\nfirst_paint_cpu_ms: %.3f\n", bench::WallMs(),
                        bench::ProcessCpuMs());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char* argv[])
{
    const Program program =
        BuildProgram({.Name = "kv4810-idupdate", .Backend = std::make_shared<qorvel_usb::UsbBackend>()});
    QApplication application(argc, argv);
    FirstPaintWatch watch;
    application.installEventFilter(&watch);
    TForm1 window(program);
    window.show();
    return QApplication::exec();
}
