// SPDX-License-Identifier: MIT
#include "WindowProbe.h"

#include "MainUnit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

std::ostream& operator<<(std::ostream& os, Light light)
{
    constexpr const char* kNames[] = {"none", "red", "green", "blue"};
    return os << kNames[static_cast<int>(light)];
}

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

Light ShownLight(const TForm1& form)
{
    const QImage shown = form.LightImage->pixmap().toImage();
    if (shown.isNull())
        return Light::None;
    const QPoint centre(shown.width() / 2, shown.height() / 2);
    const QRgb pixel = shown.pixel(centre);
    for (auto [light, bitmap] : {std::pair{Light::Red, RedLight.get()}, std::pair{Light::Green, GreenLight.get()},
                                 std::pair{Light::Blue, BlueLight.get()}})
        if (bitmap && bitmap->pixel(centre) == pixel)
            return light;
    return Light::None;
}

QStringList DeviceCaptions()
{
    QStringList captions;
    for (const QPushButton* button : DeviceButtons)
        captions << button->text();
    return captions;
}

QuestionAnswerer::QuestionAnswerer(Answer answer) : answer_(answer)
{
    QCoreApplication::instance()->installEventFilter(this);
}

QuestionAnswerer::~QuestionAnswerer()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool QuestionAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (event->type() != QEvent::Show || box == nullptr || box->objectName() != QStringLiteral("QuestionBox"))
        return false;
    const QAbstractButton* no = box->button(QMessageBox::No);
    Asked.push_back({box->windowTitle(), box->text(), box->defaultButton() == no && box->escapeButton() == no});
    // Once the box runs its own event loop, as the user's input would come.
    QTimer::singleShot(0, box, [box, answer = answer_] {
        switch (answer) {
        case Answer::Yes: box->button(QMessageBox::Yes)->click(); break;
        case Answer::No: box->button(QMessageBox::No)->click(); break;
        case Answer::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
        case Answer::Enter: QTest::keyClick(box, Qt::Key_Return); break;
        }
    });
    return false;
}
