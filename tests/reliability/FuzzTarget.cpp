// SPDX-License-Identifier: MIT
// Fuzz target: the window's scan cycle, ScanBoards, UpdateID, EraseID and the window's
// commands, in an order and against device answers that both come from the input. Any
// crash, sanitizer report, broken library rule or broken window invariant is a finding.
#include "FuzzDevices.h"
#include "WindowInvariants.h"

#include "IDProgram.h"
#include "MainUnit.h"
#include "ScanBoards.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

enum class Step : std::uint8_t { Scan, ScanCycle, Update, Erase, ClickDevice, ClickUpdate, Count };
constexpr std::uint32_t kIndices = 32;

// The window asks whether a board it refused is a KV-4810; the input answers, as a user would,
// once the question box is up.
class QuestionAnswerer : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && event->type() == QEvent::Show && box->objectName() == QLatin1String("QuestionBox")) {
            const int answer = fuzz::Answers().Byte() % 2 != 0 ? QMessageBox::Yes : QMessageBox::No;
            QMetaObject::invokeMethod(
                box, [box, answer] { box->done(answer); }, Qt::QueuedConnection);
        }
        return false;
    }
};

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "kv4810_fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication application(argc, argv);
    static QuestionAnswerer answerer;
    application.installEventFilter(&answerer);
}

void RequireInvariants(const TForm1& form)
{
    const std::string violation = WindowInvariantViolation(form);
    if (violation.empty())
        return;
    std::fprintf(stderr, "window invariant broken: %s\n", violation.c_str());
    std::abort();
}

void ClickDevice(TForm1& form, std::uint8_t choice)
{
    if (DeviceButtons.empty())
        return;
    QPushButton* button = DeviceButtons[choice % DeviceButtons.size()];
    form.DeviceButtonClick(button);
}

void RunStep(TForm1& form, Step step)
{
    fuzz::AnswerStream& answers = fuzz::Answers();
    switch (step) {
    case Step::Scan: ScanBoards(); break;
    case Step::ScanCycle:
        form.ScanTimeTimer();
        RequireInvariants(form);
        break;
    case Step::Update: UpdateID(answers.Byte() % kIndices); break;
    case Step::Erase: EraseID(answers.Byte() % kIndices); break;
    case Step::ClickDevice: ClickDevice(form, answers.Byte()); break;
    case Step::ClickUpdate:
        form.UpdateButtonClick();
        RequireInvariants(form);
        break;
    case Step::Count: break;
    }
}

} // namespace

// The product pauses for the EEPROM's write cycle; the fuzz library has none, and the pauses
// would cut the executions a second to a few. The link wraps only our own code's calls.
extern "C" int __wrap_nanosleep(const timespec*, timespec*)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EnsureApplication();
    const Program program = BuildProgram({.Backend = std::make_shared<fuzz::FuzzBackend>()});
    fuzz::Answers().Reset({data, size});
    TForm1 form(program);
    RequireInvariants(form);
    while (!fuzz::Answers().Exhausted())
        RunStep(form, static_cast<Step>(fuzz::Answers().Byte() % static_cast<std::uint8_t>(Step::Count)));
    return 0;
}
