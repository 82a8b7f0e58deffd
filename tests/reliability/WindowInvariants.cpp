// SPDX-License-Identifier: MIT
#include "WindowInvariants.h"

#include "MainUnit.h"

#include <QPushButton>

#include <algorithm>

namespace {

QString ExpectedCaption(std::uint32_t device)
{
    const std::uint32_t bit = std::uint32_t{1} << device;
    const char* prefix = (LastOldMask & bit) ? "Old @" : (LastNewMask & bit) ? "New @" : "??? @";
    return QString::fromLatin1(prefix) + (device < 10 ? QStringLiteral("&") : QString()) + QString::number(device);
}

std::string ListViolation(const TForm1& form)
{
    QList<QPushButton*> children;
    for (QPushButton* child : form.findChildren<QPushButton*>())
        if (child->property(kDeviceTag).isValid())
            children << child;
    if (children.size() != static_cast<qsizetype>(DeviceButtons.size()))
        return "the form holds " + std::to_string(children.size()) + " device buttons, the list " +
               std::to_string(DeviceButtons.size());
    for (QPushButton* button : DeviceButtons)
        if (!children.contains(button))
            return "a listed device button is not a live child of the form";

    const std::uint32_t present = LastOldMask | LastNewMask | LastCorruptMask;
    std::size_t position = 0;
    for (std::uint32_t device = 0; device < 32; ++device) {
        if ((present & (std::uint32_t{1} << device)) == 0)
            continue;
        if (position == DeviceButtons.size())
            return "device " + std::to_string(device) + " has no button";
        const QPushButton* button = DeviceButtons[position++];
        if (button->property(kDeviceTag).toUInt() != device || button->text() != ExpectedCaption(device))
            return "button " + std::to_string(position - 1) + " is \"" + button->text().toStdString() +
                   "\", not device " + std::to_string(device);
    }
    return position == DeviceButtons.size() ? std::string() : "more buttons than devices";
}

std::string SelectionViolation(const TForm1& form)
{
    const auto count = static_cast<std::int32_t>(DeviceButtons.size());
    if ((SelectedIndex == -1) != (count == 0))
        return "selection " + std::to_string(SelectedIndex) + " with " + std::to_string(count) + " buttons";
    if (SelectedIndex < -1 || SelectedIndex >= count)
        return "selection " + std::to_string(SelectedIndex) + " out of range";
    for (std::int32_t j = 0; j < count; ++j)
        if (DeviceButtons[j]->font().bold() != (j == SelectedIndex))
            return "button " + std::to_string(j) + " bold does not match the selection";
    if (form.UpdateButton->isEnabled() != (SelectedIndex != -1))
        return "Update enabled does not match the selection";
    return {};
}

} // namespace

std::string WindowInvariantViolation(const TForm1& form)
{
    if (std::string list = ListViolation(form); !list.empty())
        return list;
    return SelectionViolation(form);
}
