// SPDX-License-Identifier: MIT
// A window view with no toolkit: it keeps what the rules made it show, and logs the calls that
// order matters for.
#pragma once

#include "WindowRules.h"
#include "WindowView.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace window {

std::ostream& operator<<(std::ostream& os, Light light);

// The memo's text under the light.
struct Shown {
    std::string Text;
    std::optional<window::Light> Light;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& shown);

class RecordingView : public WindowView {
public:
    bool ScanRunning() const override { return Scanning; }
    void SetScanRunning(bool running) override;
    void RebuildDeviceButtons(const std::vector<DeviceButton>& made) override;
    std::size_t DeviceButtonCount() const override { return Buttons.size(); }
    void SetDeviceButtonBold(std::size_t position, bool bold) override { this->Bold.at(position) = bold; }
    std::uint32_t DeviceOfButton(std::size_t position) const override { return Buttons.at(position).Device; }
    void FocusUpdateButton() override { UpdateFocused = true; }
    void SetDetectLabel(std::string_view text) override { Label = text; }
    void SetUpdateEnabled(bool enabled) override { UpdateEnabled = enabled; }
    void ShowText(std::string_view text) override { Showing.Text = text; }
    void ShowLight(Light light) override { Showing.Light = light; }
    void SetLightName(std::string_view name) override { LightName = name; }
    void Repaint() override;
    void DiscardPendingInput() override { Log.push_back("discard input"); }
    void ShowNotice(std::string_view notice) override { Notices.emplace_back(notice); }
    // Answers with the next of `answers`, No once they run out.
    bool AskYesNo(std::string_view caption, std::string_view question) override;

    // The positions of the bold buttons.
    std::vector<std::size_t> BoldPositions() const;
    std::vector<std::string> Captions() const;
    // What the last repaint since the previous call showed; nothing when none came.
    std::optional<Shown> TakeLastPaint();

    bool Scanning = true;
    std::vector<DeviceButton> Buttons;
    std::vector<bool> Bold;
    bool UpdateFocused = false;
    std::string Label;
    bool UpdateEnabled = false;
    Shown Showing;
    std::string LightName;
    std::vector<std::string> Notices;
    std::vector<std::string> Questions; // "caption: question", as asked
    std::vector<bool> Answers;          // true for Yes, in the order of the questions
    std::vector<std::string> Log;       // scan start and stop, rebuilds, repaints, input discarded

private:
    std::optional<Shown> lastPaint_;
};

} // namespace window
