// SPDX-License-Identifier: MIT
#include "RecordingView.h"

#include <utility>

namespace window {

// Stands in for the real window in tests: calls from the rules change plain public fields, and
// some also leave an entry in the log. Repaint copies the shown text and light aside, so a test
// can tell what was painted from what was merely set. The stream operators make failed comparisons
// readable.
std::ostream& operator<<(std::ostream& os, Light light)
{
    switch (light) {
    case Light::Blue: return os << "blue";
    case Light::Green: return os << "green";
    case Light::Red: return os << "red";
    }
    return os << "light " << static_cast<int>(light);
}

std::ostream& operator<<(std::ostream& os, const Shown& shown)
{
    os << '"' << shown.Text << "\" under ";
    return shown.Light ? os << *shown.Light : os << "no light";
}

void RecordingView::SetScanRunning(bool running)
{
    Scanning = running;
    Log.push_back(running ? "scan on" : "scan off");
}

void RecordingView::RebuildDeviceButtons(const std::vector<DeviceButton>& made)
{
    Buttons = made;
    Bold.assign(made.size(), false);
    Log.push_back("rebuild");
}

void RecordingView::Repaint()
{
    lastPaint_ = Showing;
    Log.push_back("repaint");
}

bool RecordingView::AskYesNo(std::string_view caption, std::string_view question)
{
    Log.push_back("ask");
    const std::size_t asked = Questions.size();
    Questions.push_back(std::string(caption) + ": " + std::string(question));
    return asked < Answers.size() && Answers[asked];
}

std::vector<std::size_t> RecordingView::BoldPositions() const
{
    std::vector<std::size_t> positions;
    for (std::size_t j = 0; j < Bold.size(); ++j)
        if (Bold[j])
            positions.push_back(j);
    return positions;
}

std::vector<std::string> RecordingView::Captions() const
{
    std::vector<std::string> result;
    for (const DeviceButton& button : Buttons)
        result.push_back(button.Caption);
    return result;
}

std::optional<Shown> RecordingView::TakeLastPaint()
{
    return std::exchange(lastPaint_, std::nullopt);
}

} // namespace window
