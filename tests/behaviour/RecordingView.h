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
    std::string text;
    std::optional<Light> light;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& shown);

class RecordingView : public WindowView {
public:
    bool ScanRunning() const override { return scanRunning; }
    void SetScanRunning(bool running) override;
    void RebuildDeviceButtons(const std::vector<DeviceButton>& made) override;
    std::size_t DeviceButtonCount() const override { return buttons.size(); }
    void SetDeviceButtonBold(std::size_t position, bool bold) override { this->bold.at(position) = bold; }
    std::uint32_t DeviceOfButton(std::size_t position) const override { return buttons.at(position).Device; }
    void FocusUpdateButton() override { updateFocused = true; }
    void SetDetectLabel(std::string_view text) override { label = text; }
    void SetUpdateEnabled(bool enabled) override { updateEnabled = enabled; }
    void ShowText(std::string_view text) override { shown.text = text; }
    void ShowLight(Light light) override { shown.light = light; }
    void SetLightName(std::string_view name) override { lightName = name; }
    void Repaint() override;
    void DiscardPendingInput() override { log.push_back("discard input"); }
    void ShowNotice(std::string_view notice) override { notices.emplace_back(notice); }
    // Answers with the next of `answers`, No once they run out.
    bool AskYesNo(std::string_view caption, std::string_view question) override;

    // The positions of the bold buttons.
    std::vector<std::size_t> boldPositions() const;
    std::vector<std::string> captions() const;
    // What the last repaint since the previous call showed; nothing when none came.
    std::optional<Shown> takeLastPaint();

    bool scanRunning = true;
    std::vector<DeviceButton> buttons;
    std::vector<bool> bold;
    bool updateFocused = false;
    std::string label;
    bool updateEnabled = false;
    Shown shown;
    std::string lightName;
    std::vector<std::string> notices;
    std::vector<std::string> questions; // "caption: question", as asked
    std::vector<bool> answers;          // true for Yes, in the order of the questions
    std::vector<std::string> log;       // scan start and stop, rebuilds, repaints, input discarded

private:
    std::optional<Shown> lastPaint_;
};

} // namespace window
