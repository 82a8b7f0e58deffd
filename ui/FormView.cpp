// SPDX-License-Identifier: MIT
#include "FormView.h"

#include "Lamps.h"
#include "MainUnit.h"
#include "WindowLayout.h"
#include "WindowTexts.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace {

QString FromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Swallows the user's input while installed.
class InputSink : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel: return true;
        default: return false;
        }
    }
};

} // namespace

bool FormView::ScanRunning() const
{
    return form_.ScanTime->isActive();
}

void FormView::SetScanRunning(bool running)
{
    if (running)
        form_.ScanTime->start();
    else
        form_.ScanTime->stop();
}

void FormView::RebuildDeviceButtons(const std::vector<window::DeviceButton>& buttons)
{
    for (QPushButton* button : deviceButtons_)
        delete button;
    deviceButtons_.clear();
    for (const window::DeviceButton& made : buttons) {
        auto* button = new QPushButton(FromView(made.Caption));
        button->setProperty(kDeviceTag, made.Device);
        button->setToolTip(FromView(made.Description));
        button->setAccessibleDescription(FromView(made.Description));
        button->setFixedHeight(window::WindowLayout().DeviceButtonHeight());
        QObject::connect(button, &QPushButton::clicked, &form_, [this, button] { form_.DeviceButtonClick(button); });
        form_.DeviceScroll->widget()->layout()->addWidget(button);
        deviceButtons_.push_back(button);
    }
}

std::size_t FormView::DeviceButtonCount() const
{
    return deviceButtons_.size();
}

void FormView::SetDeviceButtonBold(std::size_t position, bool bold)
{
    QPushButton* button = deviceButtons_.at(position);
    QFont font = button->font();
    font.setBold(bold);
    button->setFont(font);
}

std::uint32_t FormView::DeviceOfButton(std::size_t position) const
{
    return deviceButtons_.at(position)->property(kDeviceTag).toUInt();
}

void FormView::FocusUpdateButton()
{
    form_.UpdateButton->setFocus();
}

void FormView::SetDetectLabel(std::string_view text)
{
    form_.DetectLabel->setText(FromView(text));
}

void FormView::SetUpdateEnabled(bool enabled)
{
    form_.UpdateButton->setEnabled(enabled);
}

void FormView::ShowText(std::string_view text)
{
    const QString before = form_.BlurbMemo->toPlainText();
    ::ShowText(*form_.BlurbMemo, FromView(text));
    // A screen reader reads the memo's new text out as it would a user's edit.
    QAccessibleTextUpdateEvent changed(form_.BlurbMemo, 0, before, form_.BlurbMemo->toPlainText());
    QAccessible::updateAccessibility(&changed);
}

void FormView::ShowLight(window::Light light)
{
    switch (light) {
    case window::Light::Blue: ::ShowLight(*form_.LightImage, *lights_.Blue); break;
    case window::Light::Green: ::ShowLight(*form_.LightImage, *lights_.Green); break;
    case window::Light::Red: ::ShowLight(*form_.LightImage, *lights_.Red); break;
    }
}

void FormView::SetLightName(std::string_view name)
{
    // Setting it tells assistive tools that the name changed.
    form_.LightImage->setAccessibleName(FromView(name));
    form_.LightImage->setToolTip(FromView(name));
}

void FormView::Repaint()
{
    form_.repaint();
}

void FormView::DiscardPendingInput()
{
    // The window system delivers what the user did while the update blocked only now; passing
    // it through the sink once takes it off the queue.
    InputSink sink;
    QCoreApplication::instance()->installEventFilter(&sink);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&sink);
}

void FormView::ShowNotice(std::string_view notice)
{
    if (notice.empty()) {
        if (noticeBox_ != nullptr)
            noticeBox_->hide();
        return;
    }
    // Not modal: the scan goes on while the user reads it.
    if (noticeBox_ == nullptr) {
        noticeBox_ = new QMessageBox(QMessageBox::Warning, form_.windowTitle(), QString(), QMessageBox::Ok, &form_);
        noticeBox_->setObjectName(QStringLiteral("NoticeBox"));
        noticeBox_->setWindowModality(Qt::NonModal);
    }
    noticeBox_->setText(FromView(notice));
    noticeBox_->show();
}

bool FormView::AskYesNo(std::string_view caption, std::string_view question)
{
    QMessageBox box(QMessageBox::Question, FromView(caption), FromView(question), QMessageBox::Yes | QMessageBox::No,
                    &form_);
    box.setObjectName(QStringLiteral("QuestionBox"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
