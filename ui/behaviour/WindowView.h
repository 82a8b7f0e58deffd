// SPDX-License-Identifier: MIT
// What a front end does on behalf of the window rules: it owns the controls, the rules decide
// what they show. Implemented once per toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace window {

enum class Light { Blue, Green, Red };

struct DeviceButton {
    std::uint32_t Device;
    std::string Caption; // with an '&' before the accelerator character, e.g. "Old @&3"
    // The board as --list prints it, for its tooltip and assistive tools: index, USB place,
    // class, reported ID and, for a corrupted board, why it counts as one.
    std::string Description;
};

class WindowView {
public:
    virtual ~WindowView() = default;

    virtual bool ScanRunning() const = 0;          // the scan timer is enabled
    virtual void SetScanRunning(bool running) = 0; // starting restarts the period

    // Frees the old device buttons and makes these, in this order.
    virtual void RebuildDeviceButtons(const std::vector<DeviceButton>& buttons) = 0;
    virtual std::size_t DeviceButtonCount() const = 0;
    virtual void SetDeviceButtonBold(std::size_t position, bool bold) = 0;
    virtual std::uint32_t DeviceOfButton(std::size_t position) const = 0; // the button's Tag

    virtual void FocusUpdateButton() = 0;
    virtual void SetDetectLabel(std::string_view text) = 0;
    virtual void SetUpdateEnabled(bool enabled) = 0;
    virtual void ShowText(std::string_view text) = 0; // replaces the whole text; "\r\n" is a line break
    virtual void ShowLight(Light light) = 0;
    // What the light shown means, in words, for those who cannot see its colour.
    virtual void SetLightName(std::string_view name) = 0;
    virtual void Repaint() = 0; // paints the whole window now, before returning

    // Drops clicks and keys that queued up while the window was blocked by an update.
    virtual void DiscardPendingInput() = 0;

    // Asks `question` in a dialog of the toolkit's own with Yes and No, No the default and what
    // Escape answers; true for Yes. Returns once the user answered.
    virtual bool AskYesNo(std::string_view caption, std::string_view question) = 0;

    // Shows a message beside the window without blocking the scan; an empty one withdraws the
    // message shown before.
    virtual void ShowNotice(std::string_view notice) = 0;
};

} // namespace window
