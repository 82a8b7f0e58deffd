// SPDX-License-Identifier: MIT
// The Qt window as the window rules see it: turns their decisions into TForm1's controls and
// the unit state of MainUnit.h.
#pragma once

#include "WindowView.h"

class QMessageBox;
class TForm1;

class FormView : public window::WindowView {
public:
    explicit FormView(TForm1& form) : form_(form) {}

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
    void Repaint() override;
    void DiscardPendingInput() override;
    void ShowNotice(std::string_view notice) override;

private:
    TForm1& form_;
    QMessageBox* noticeBox_ = nullptr;  // a child of the form, made at the first notice
};
