// SPDX-License-Identifier: MIT
#include "MainUnit.h"

#include "Lamps.h"
#include "ScanBoards.h"
#include "WindowTexts.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

TForm1* Form1 = nullptr;
std::unique_ptr<QImage> GreenLight;
std::unique_ptr<QImage> BlueLight;
std::unique_ptr<QImage> RedLight;
std::uint32_t LastOldMask = 0;
std::uint32_t LastNewMask = 0;
std::uint32_t LastCorruptMask = 0;
std::vector<QPushButton*> DeviceButtons;
std::int32_t SelectedIndex = -1;
bool KeepBlurb = false;

namespace {

using namespace std::chrono_literals;

constexpr auto kScanPeriod = 1000ms;
constexpr QSize kClientSize(385, 193);
constexpr int kPanelWidth = 129;
constexpr int kMemoHeight = 64;
constexpr int kDeviceButtonHeight = 24;
constexpr int kDesignedScrollWidth = 113;

template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void setBold(QPushButton* button, bool bold)
{
    QFont font = button->font();
    font.setBold(bold);
    button->setFont(font);
}

// Caption of a device button: class prefix and device index, the single digits with an
// Alt+digit accelerator.
QString deviceCaption(const char* prefix, std::uint32_t device)
{
    const QString number = QString::number(device);
    return QString::fromLatin1(prefix) + (device < 10 ? QStringLiteral("&") + number : number);
}

// Frees the old device buttons and makes one per board, in ascending device index; selects
// the first old-style board, else the first board.
void rebuildDeviceButtons(TForm1& form, const BoardMasks& masks)
{
    for (QPushButton* button : DeviceButtons)
        delete button;
    DeviceButtons.clear();

    const std::uint32_t present = masks.OldMask | masks.NewMask | masks.CorruptMask;
    SelectedIndex = -1;
    for (std::uint32_t n = 0; n < 32; ++n) {
        const std::uint32_t bit = std::uint32_t{1} << n;
        if ((present & bit) == 0)
            continue;
        const char* prefix = "??? @";
        if (masks.OldMask & bit) {
            prefix = "Old @";
            if (SelectedIndex == -1)
                SelectedIndex = static_cast<std::int32_t>(DeviceButtons.size());
        } else if (masks.NewMask & bit) {
            prefix = "New @";
        }
        auto* button = new QPushButton(deviceCaption(prefix, n));
        button->setProperty(kDeviceTag, n);
        button->setFixedHeight(kDeviceButtonHeight);
        QObject::connect(button, &QPushButton::clicked, &form, [&form, button] { form.DeviceButtonClick(button); });
        form.DeviceScroll->widget()->layout()->addWidget(button);
        DeviceButtons.push_back(button);
    }
    if (SelectedIndex == -1 && (masks.NewMask != 0 || masks.CorruptMask != 0))
        SelectedIndex = 0;
}

struct Status {
    const char* label;
    const QImage* light;
    const char* text;
};

Status statusFor(const BoardMasks& masks)
{
    if ((masks.OldMask | masks.NewMask | masks.CorruptMask) == 0)
        return {"None Detected", RedLight.get(), kNoBoardText};
    if (masks.CorruptMask != 0)
        return {"Detected", GreenLight.get(), kCorruptBoardText};
    if (masks.OldMask != 0)
        return {"Detected", GreenLight.get(), kOldBoardText};
    return {"Detected", GreenLight.get(), kNewBoardsOnlyText};
}

} // namespace

std::unique_ptr<QImage> CreateLightBitmap()
{
    // RGB32 is 32 bits a pixel; filling black plays the part of the black brush.
    auto bitmap = std::make_unique<QImage>(64, 64, QImage::Format_RGB32);
    bitmap->fill(Qt::black);
    return bitmap;
}

TForm1::TForm1()
    : DetectPanel(named(new QFrame(this), "DetectPanel")),
      DetectLabel(named(new QLabel(QStringLiteral("<detect state>"), DetectPanel), "DetectLabel")),
      ScanTime(named(new QTimer(this), "ScanTime")),
      UpdateButton(named(new QPushButton(QStringLiteral("&Update"), this), "UpdateButton")),
      LightImage(named(new QLabel(this), "LightImage")),
      BlurbMemo(named(new QPlainTextEdit(this), "BlurbMemo")),
      DeviceScroll(named(new QScrollArea(DetectPanel), "DeviceScroll")),
      MainImages{DrawLamp(kBlueLamp), DrawLamp(kGreenLamp), DrawLamp(kRedLamp)}
{
    setWindowTitle(QStringLiteral("Form1"));
    resize(kClientSize);

    DetectPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    DetectLabel->setAlignment(Qt::AlignCenter);
    LightImage->setGeometry(152, 32, kLampSize, kLampSize);
    UpdateButton->setGeometry(40, 56, 81, 25);
    BlurbMemo->setReadOnly(true);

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
    SelectedIndex = -1;
    KeepBlurb = false;
    LastOldMask = LastNewMask = LastCorruptMask = 0;
    GreenLight.reset();
    BlueLight.reset();
    RedLight.reset();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::resizeEvent(QResizeEvent*)
{
    // The memo keeps the bottom, the panel the right edge above it; the scroll box follows
    // the panel's height; the light and the Update button stay where they are.
    const int panelHeight = std::max(0, height() - kMemoHeight);
    BlurbMemo->setGeometry(0, panelHeight, width(), kMemoHeight);
    DetectPanel->setGeometry(width() - kPanelWidth, 0, kPanelWidth, panelHeight);
    DetectLabel->setGeometry(8, 8, kPanelWidth - 16, 17);
    DeviceScroll->setGeometry(8, 24, kDesignedScrollWidth, std::max(0, panelHeight - 32));
}

void TForm1::FormCreate()
{
    LastOldMask = LastNewMask = LastCorruptMask = 1;
    GreenLight = CreateLightBitmap();
    BlueLight = CreateLightBitmap();
    RedLight = CreateLightBitmap();
    CopyLampInto(MainImages[0], *BlueLight);
    CopyLampInto(MainImages[1], *GreenLight);
    CopyLampInto(MainImages[2], *RedLight);
    ScanTime->start();
    ScanTimeTimer();
}

void TForm1::ScanTimeTimer()
{
    if (!ScanTime->isActive())
        return;
    const BoardMasks masks = ScanBoards();
    if (masks.NewMask == LastNewMask && masks.OldMask == LastOldMask && masks.CorruptMask == LastCorruptMask)
        return;

    rebuildDeviceButtons(*this, masks);
    const Status status = statusFor(masks);
    DetectLabel->setText(QString::fromLatin1(status.label));
    for (std::size_t j = 0; j < DeviceButtons.size(); ++j)
        setBold(DeviceButtons[j], static_cast<std::int32_t>(j) == SelectedIndex);
    UpdateButton->setEnabled(SelectedIndex != -1);

    if (KeepBlurb) {
        KeepBlurb = false;
    } else {
        ShowText(*BlurbMemo, QString::fromUtf8(status.text));
        ShowLight(*LightImage, *status.light);
    }
    LastNewMask = masks.NewMask;
    LastOldMask = masks.OldMask;
    LastCorruptMask = masks.CorruptMask;
}

void TForm1::DeviceButtonClick(QObject* sender)
{
    for (std::size_t j = 0; j < DeviceButtons.size(); ++j) {
        const bool clicked = DeviceButtons[j] == sender;
        if (clicked)
            SelectedIndex = static_cast<std::int32_t>(j);
        setBold(DeviceButtons[j], clicked);
    }
    UpdateButton->setFocus();
}
