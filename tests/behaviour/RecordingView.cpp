// SPDX-License-Identifier: MIT
#include "RecordingView.h"

#include <utility>

namespace window {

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
    os << '"' << shown.text << "\" under ";
    return shown.light ? os << *shown.light : os << "no light";
}

void RecordingView::SetScanRunning(bool running)
{
    scanRunning = running;
    log.push_back(running ? "scan on" : "scan off");
}

void RecordingView::RebuildDeviceButtons(const std::vector<DeviceButton>& made)
{
    buttons = made;
    bold.assign(made.size(), false);
    log.push_back("rebuild");
}

void RecordingView::Repaint()
{
    lastPaint_ = shown;
    log.push_back("repaint");
}

bool RecordingView::AskYesNo(std::string_view caption, std::string_view question)
{
    log.push_back("ask");
    const std::size_t asked = questions.size();
    questions.push_back(std::string(caption) + ": " + std::string(question));
    return asked < answers.size() && answers[asked];
}

std::vector<std::size_t> RecordingView::boldPositions() const
{
    std::vector<std::size_t> positions;
    for (std::size_t j = 0; j < bold.size(); ++j)
        if (bold[j])
            positions.push_back(j);
    return positions;
}

std::vector<std::string> RecordingView::captions() const
{
    std::vector<std::string> result;
    for (const DeviceButton& button : buttons)
        result.push_back(button.Caption);
    return result;
}

std::optional<Shown> RecordingView::takeLastPaint()
{
    return std::exchange(lastPaint_, std::nullopt);
}

} // namespace window
