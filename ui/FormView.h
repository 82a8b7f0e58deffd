// SPDX-License-Identifier: MIT
// The Qt window as the window rules see it: turns their decisions into TForm1's controls, the
// device buttons it makes and the light bitmaps it shows.
#pragma once

#include "WindowView.h"

#include <QImage>

#include <memory>

class QMessageBox;
class QPushButton;
class TForm1;

// The unit's light bitmaps by the light they show; made after the view, at the form's start-up.
struct UnitLights {
    const std::unique_ptr<QImage>& Blue;
    const std::unique_ptr<QImage>& Green;
    const std::unique_ptr<QImage>& Red;
};

class FormView : public window::WindowView {
public:
    // The view fills `deviceButtons` with the buttons it makes, in list order.
    FormView(TForm1& form, std::vector<QPushButton*>& deviceButtons, UnitLights lights)
        : form_(form), deviceButtons_(deviceButtons), lights_(lights)
    {
    }

    bool ScanRunning() const override;
    void SetScanRunning(bool running) override;
    void RebuildDeviceButtons(const std::vector<window::DeviceButton>& buttons) override;
    std::size_t DeviceButtonCount() const override;
    void SetDeviceButtonBold(std::size_t position, bool bold) override;
    std::uint32_t DeviceOfButton(std::size_t position) const override;
    void FocusUpdateButton() override;
    void SetDetectLabel(std::string_view text) override;
    void SetUpdateEnabled(bool enabled) override;
    void ShowText(std::string_view text) override;
    void ShowLight(window::Light light) override;
    void SetLightName(std::string_view name) override;
    void Repaint() override;
    void DiscardPendingInput() override;
    void ShowNotice(std::string_view notice) override;
    bool AskYesNo(std::string_view caption, std::string_view question) override;

private:
    TForm1& form_;
    std::vector<QPushButton*>& deviceButtons_;
    UnitLights lights_;
    QMessageBox* noticeBox_ = nullptr; // a child of the form, made at the first notice
};
