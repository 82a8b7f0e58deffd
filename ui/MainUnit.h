// SPDX-License-Identifier: MIT
// The main window: the list of boards found, a status light, a guidance text and the
// Update command. The window state that the scan cycle and the Update command share lives
// at namespace scope below, as the unit state of this window; only this unit touches it.
#pragma once

#include "WindowState.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class FormView;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Becomes Form1, the window of `program` (kept in the unit state for the rules), and runs
    // FormCreate.
    explicit TForm1(const Program& program);
    ~TForm1() override;

    // Start-up: forces the first scan to rebuild, makes the light bitmaps, starts the timer
    // and scans at once so the window never shows an empty state.
    void FormCreate();
    // One scan cycle; rebuilds the list and the status only when the class masks changed.
    void ScanTimeTimer();
    // Selects the board of the device button `sender`.
    void DeviceButtonClick(QObject* sender);
    // Rewrites the ID of the selected board, retrying once.
    void UpdateButtonClick();

    // Designed components, named as in the form.
    QFrame* DetectPanel;
    QLabel* DetectLabel;
    QTimer* ScanTime;
    QPushButton* UpdateButton;
    QLabel* LightImage;
    QPlainTextEdit* BlurbMemo;
    QScrollArea* DeviceScroll;
    std::array<QImage, 3> MainImages; // blue, green and red lamp

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<FormView> view_; // how the shared window rules reach these controls
};

// Name of the device button property that holds the board's device index.
inline constexpr char kDeviceTag[] = "Tag";

extern TForm1* Form1;
extern std::unique_ptr<QImage> GreenLight;
extern std::unique_ptr<QImage> BlueLight;
extern std::unique_ptr<QImage> RedLight;
extern std::vector<QPushButton*> DeviceButtons; // in ascending device index
// What the window rules keep between the handlers, as one value; the names after it are its
// parts, kept by their own names for the handlers' callers.
extern window::WindowState UnitState;
extern std::uint32_t& LastOldMask;
extern std::uint32_t& LastNewMask;
extern std::uint32_t& LastCorruptMask;
extern std::int32_t& SelectedIndex; // position in DeviceButtons, -1 for none
extern bool& KeepBlurb;

// A 64 x 64, 32-bit, all-black bitmap; the caller owns it.
std::unique_ptr<QImage> CreateLightBitmap();
