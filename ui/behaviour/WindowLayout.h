// SPDX-License-Identifier: MIT
// The main window's layout as designed, in pixels at 96 dots per inch, and the rule that keeps
// it in shape when the window is resized. A front end on a denser screen takes it at the
// screen's DPI and gets every position and size scaled; at 96 DPI it is the designed layout.
#pragma once

#include <algorithm>

namespace window {

inline constexpr int kDesignDpi = 96;

// A component's place relative to its parent's client area.
struct Bounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Where the resize rule puts the components that follow the window's size.
struct ResizedBounds {
    Bounds BlurbMemo;    // in the window
    Bounds DetectPanel;  // in the window
    Bounds DetectLabel;  // in DetectPanel
    Bounds DeviceScroll; // in DetectPanel
};

namespace design {

inline constexpr int kClientWidth = 385;
inline constexpr int kClientHeight = 193;
inline constexpr Bounds kLightImage{152, 32, 66, 66};
inline constexpr Bounds kUpdateButton{40, 56, 81, 25};
inline constexpr int kPanelWidth = 129;
inline constexpr int kMemoHeight = 64;
inline constexpr Bounds kDetectLabel{8, 8, kPanelWidth - 16, 17};
inline constexpr Bounds kDeviceScroll{8, 24, 113, 97};
// Below the scroll box, the panel keeps this much of its height.
inline constexpr int kBelowScroll = kClientHeight - kMemoHeight - (kDeviceScroll.Top + kDeviceScroll.Height);
inline constexpr int kDeviceButtonHeight = 24;

} // namespace design

class WindowLayout {
public:
    explicit constexpr WindowLayout(int dpi = kDesignDpi) : dpi_(dpi) {}

    constexpr int Dpi() const { return dpi_; }
    // A length of the design, in pixels at this layout's DPI (rounded to the nearest).
    constexpr int Scaled(int designPixels) const { return (designPixels * dpi_ + kDesignDpi / 2) / kDesignDpi; }

    constexpr int ClientWidth() const { return Scaled(design::kClientWidth); }
    constexpr int ClientHeight() const { return Scaled(design::kClientHeight); }
    constexpr Bounds LightImage() const { return Scaled(design::kLightImage); }
    constexpr Bounds UpdateButton() const { return Scaled(design::kUpdateButton); }
    constexpr int LampSize() const { return Scaled(design::kLightImage.Width); }
    // Each device button's height, and the scroll box's step for one button.
    constexpr int DeviceButtonHeight() const { return Scaled(design::kDeviceButtonHeight); }

    // The memo keeps the bottom, the panel the right edge above it; the scroll box follows the
    // panel's height; the light and the Update button stay where they are.
    constexpr ResizedBounds Resized(int clientWidth, int clientHeight) const
    {
        const int memoHeight = Scaled(design::kMemoHeight);
        const int panelWidth = Scaled(design::kPanelWidth);
        const int panelHeight = std::max(0, clientHeight - memoHeight);
        const Bounds scroll = Scaled(design::kDeviceScroll);
        return {{0, panelHeight, clientWidth, memoHeight},
                {clientWidth - panelWidth, 0, panelWidth, panelHeight},
                Scaled(design::kDetectLabel),
                {scroll.Left, scroll.Top, scroll.Width,
                 std::max(0, panelHeight - scroll.Top - Scaled(design::kBelowScroll))}};
    }

private:
    constexpr Bounds Scaled(const Bounds& designed) const
    {
        return {Scaled(designed.Left), Scaled(designed.Top), Scaled(designed.Width), Scaled(designed.Height)};
    }

    int dpi_;
};

} // namespace window
