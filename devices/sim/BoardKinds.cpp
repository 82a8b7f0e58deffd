// SPDX-License-Identifier: MIT
#include "BoardKinds.h"

#include <algorithm>

namespace rack {

namespace {

using sim::EepromPart;
using sim::FirmwareImage;

// The old-style board comes with its core held, as from the factory: the program loads the
// helper itself.
constexpr BoardKind kKinds[] = {
    {"old", "Old-style", [](const FirmwareImage&, const EepromPart& part) { return presets::OldStyle(part); }},
    {"new", "New-style, not yet replugged",
     [](const FirmwareImage& helper, const EepromPart& part) { return presets::NewStyleNotReplugged(helper, part); }},
    {"corrupt", "Corrupted (EEPROM unread)",
     [](const FirmwareImage&, const EepromPart& part) { return presets::CorruptUnreadEeprom(part); }},
    {"corrupt-erased", "Corrupted (header erased)",
     [](const FirmwareImage& helper, const EepromPart& part) { return presets::CorruptErasedHeader(helper, part); }},
    {"corrupt-silent", "Corrupted (EEPROM silent)",
     [](const FirmwareImage& helper, const EepromPart& part) { return presets::CorruptSilentEeprom(helper, part); }},
    {"corrupt-zero", "Bare controller, header of zeros",
     [](const FirmwareImage& helper, const EepromPart& part) { return presets::CorruptZeroFirstByte(helper, part); }},
    {"corrupt-wiped", "Corrupted (header wiped)",
     [](const FirmwareImage&, const EepromPart& part) { return presets::CorruptWipedHeader(part); }},
    {"corrupt-other", "Corrupted (other IDs)",
     [](const FirmwareImage& helper, const EepromPart& part) {
         return presets::CorruptOtherIds(helper, 0x1234, part);
     }},
    {"already-new", "Already new",
     [](const FirmwareImage&, const EepromPart& part) { return presets::AlreadyNew(part); }},
    {"foreign", "Foreign device", [](const FirmwareImage&, const EepromPart&) { return presets::ForeignDevice(); }},
    {"bare-blank", "Other product, bare, blank EEPROM",
     [](const FirmwareImage&, const EepromPart& part) { return presets::BareBlankEeprom(part); }},
    {"bare-foreign", "Other product, bare, own header",
     [](const FirmwareImage&, const EepromPart& part) { return presets::BareForeignHeader(0x0925, 0x3881, part); }},
    {"bare-no-eeprom", "Other product, bare, no EEPROM",
     [](const FirmwareImage&, const EepromPart&) { return presets::BareNoEeprom(); }},
    {"other-c2", "Other product reporting 0x5107, firmware boot",
     [](const FirmwareImage&, const EepromPart& part) { return presets::OtherFirmwareBoot(0x1209, part); }},
};

constexpr EepromPart kParts[] = {sim::k24C02, sim::k24C64};

} // namespace

std::span<const BoardKind> BoardKinds()
{
    return kKinds;
}

const BoardKind* FindBoardKind(std::string_view key)
{
    const auto found = std::ranges::find(kKinds, key, &BoardKind::Key);
    return found == std::end(kKinds) ? nullptr : found;
}

std::span<const sim::EepromPart> EepromParts()
{
    return kParts;
}

} // namespace rack
