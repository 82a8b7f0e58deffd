// SPDX-License-Identifier: MIT
// The Win32 window as the window rules see it: turns their decisions into the native
// controls of the main window.
#pragma once

#include "LightBitmaps.h"
#include "WindowView.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace win32ui {

// The main window's controls, made by the main window.
struct Controls {
    HWND Window = nullptr;
    HWND DetectLabel = nullptr;
    HWND DeviceScroll = nullptr;
    HWND UpdateButton = nullptr;
    HWND LightImage = nullptr;
    HWND BlurbMemo = nullptr;
};

class Win32View : public window::WindowView {
public:
    Win32View(const Controls& controls, HFONT font, HFONT boldFont)
        : controls_(controls), font_(font), boldFont_(boldFont)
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

    // The fonts for another DPI: the device buttons and the notice take them at once, each
    // button keeping its style.
    void SetFonts(HFONT font, HFONT boldFont);

    // The light LightImage shows; none before the first scan.
    std::optional<window::Light> Light() const { return light_; }

    static constexpr UINT_PTR kScanTimerId = 1;

private:
    void AddToolTip(HWND button, std::string_view text);
    // Sizes the notice window to `text`, at the DPI of the main window's screen.
    void FitNotice(const std::wstring& text);

    Controls controls_;
    HFONT font_;
    HFONT boldFont_;
    bool scanRunning_ = false;
    std::vector<HWND> deviceButtons_; // in list order
    std::optional<window::Light> light_;
    HWND noticeWindow_ = nullptr;
    HWND toolTips_ = nullptr; // each device button's description, made with the first buttons
};

// Text from the rules (UTF-8) as Windows takes it.
std::wstring Wide(std::string_view text);

} // namespace win32ui
