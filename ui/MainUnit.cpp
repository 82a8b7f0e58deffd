// SPDX-License-Identifier: MIT
#include "MainUnit.h"

#include "FormView.h"
#include "Lamps.h"
#include "ScanBoards.h"
#include "WindowLayout.h"
#include "WindowRules.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TForm1* Form1 = nullptr;
std::unique_ptr<QImage> GreenLight;
std::unique_ptr<QImage> BlueLight;
std::unique_ptr<QImage> RedLight;
std::vector<QPushButton*> DeviceButtons;
window::WindowState UnitState;
std::uint32_t& LastOldMask = UnitState.LastOldMask;
std::uint32_t& LastNewMask = UnitState.LastNewMask;
std::uint32_t& LastCorruptMask = UnitState.LastCorruptMask;
std::int32_t& SelectedIndex = UnitState.SelectedIndex;
bool& KeepBlurb = UnitState.KeepBlurb;

namespace {

// Qt takes care of the screen's scale itself: the layout as designed.
constexpr window::WindowLayout kLayout;

QRect ToRect(const window::Bounds& bounds)
{
    return {bounds.Left, bounds.Top, bounds.Width, bounds.Height};
}

template <typename Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

std::unique_ptr<QImage> CreateLightBitmap()
{
    // RGB32 is 32 bits a pixel; filling black plays the part of the black brush.
    auto bitmap = std::make_unique<QImage>(64, 64, QImage::Format_RGB32);
    bitmap->fill(Qt::black);
    return bitmap;
}

TForm1::TForm1(const Program& program)
    : DetectPanel(Named(new QFrame(this), "DetectPanel")),
      DetectLabel(Named(new QLabel(QStringLiteral("<detect state>"), DetectPanel), "DetectLabel")),
      ScanTime(Named(new QTimer(this), "ScanTime")),
      UpdateButton(Named(new QPushButton(QStringLiteral("&Update"), this), "UpdateButton")),
      LightImage(Named(new QLabel(this), "LightImage")),
      BlurbMemo(Named(new QPlainTextEdit(this), "BlurbMemo")),
      DeviceScroll(Named(new QScrollArea(DetectPanel), "DeviceScroll")),
      MainImages{DrawLightLamp(window::Light::Blue), DrawLightLamp(window::Light::Green),
                 DrawLightLamp(window::Light::Red)},
      view_(std::make_unique<FormView>(*this, DeviceButtons, UnitLights{BlueLight, GreenLight, RedLight}))
{
    Form1 = this;
    UnitState.Program = program;
    setWindowTitle(QStringLiteral("Form1"));
    resize(kLayout.ClientWidth(), kLayout.ClientHeight());

    // Made smaller, the window would lay its controls over one another.
    setMinimumSize(kLayout.ClientWidth(), kLayout.ClientHeight());
    DetectPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    LightImage->setAccessibleDescription(QStringLiteral("Status light"));
    BlurbMemo->setAccessibleName(QStringLiteral("Status"));
    DeviceScroll->setAccessibleName(QStringLiteral("Boards"));
    // The device buttons inside are the Tab stops; the box itself would be one with no focus to show.
    DeviceScroll->setFocusPolicy(Qt::NoFocus);
    DetectLabel->setAlignment(Qt::AlignCenter);
    LightImage->setGeometry(ToRect(kLayout.LightImage()));
    UpdateButton->setGeometry(ToRect(kLayout.UpdateButton()));
    BlurbMemo->setReadOnly(true);
    // Read-only, but reachable by the keyboard with a visible cursor, so its Tab stop shows.
    BlurbMemo->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

    auto* deviceList = new QWidget;
    auto* stack = new QVBoxLayout(deviceList);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->setAlignment(Qt::AlignTop);
    DeviceScroll->setWidget(deviceList);
    DeviceScroll->setWidgetResizable(true);
    DeviceScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    setTabOrder(UpdateButton, DeviceScroll);
    setTabOrder(DeviceScroll, BlurbMemo);

    ScanTime->setInterval(kScanPeriod);
    connect(ScanTime, &QTimer::timeout, this, &TForm1::ScanTimeTimer);
    connect(UpdateButton, &QPushButton::clicked, this, &TForm1::UpdateButtonClick);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

TForm1::~TForm1()
{
    // The buttons go with the form; leave no pointer to them behind.
    DeviceButtons.clear();
    UnitState = {};
    GreenLight.reset();
    BlueLight.reset();
    RedLight.reset();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the button that has the focus, as Space does.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button != nullptr && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::resizeEvent(QResizeEvent*)
{
    const window::ResizedBounds resized = kLayout.Resized(width(), height());
    BlurbMemo->setGeometry(ToRect(resized.BlurbMemo));
    DetectPanel->setGeometry(ToRect(resized.DetectPanel));
    DetectLabel->setGeometry(ToRect(resized.DetectLabel));
    DeviceScroll->setGeometry(ToRect(resized.DeviceScroll));
}

void TForm1::FormCreate()
{
    GreenLight = CreateLightBitmap();
    BlueLight = CreateLightBitmap();
    RedLight = CreateLightBitmap();
    CopyLampInto(MainImages[0], *BlueLight);
    CopyLampInto(MainImages[1], *GreenLight);
    CopyLampInto(MainImages[2], *RedLight);
    window::StartScanning(*view_, UnitState);
}

void TForm1::ScanTimeTimer()
{
    window::RunScanCycle(*view_, UnitState);
}

void TForm1::DeviceButtonClick(QObject* sender)
{
    const auto clicked = std::find(DeviceButtons.begin(), DeviceButtons.end(), sender);
    window::SelectDeviceButton(*view_, UnitState, static_cast<std::size_t>(clicked - DeviceButtons.begin()));
}

void TForm1::UpdateButtonClick()
{
    window::RunUpdateCommand(*view_, UnitState);
}
