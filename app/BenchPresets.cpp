// SPDX-License-Identifier: MIT
#include "BenchPresets.h"

namespace {

using sim::EepromPart;
using sim::FirmwareImage;
namespace presets = sim::presets;

// The old-style board comes with its core held, as from the factory: the program loads the
// helper itself.
constexpr BenchPreset kPresets[] = {
    {"Old-style", [](const FirmwareImage&, const EepromPart& part) { return presets::oldStyle(part); }},
    {"New-style, not yet replugged",
     [](const FirmwareImage& helper, const EepromPart& part) { return presets::newStyleNotReplugged(helper, part); }},
    {"Corrupted (header erased)",
     [](const FirmwareImage& helper, const EepromPart& part) { return presets::corruptErasedHeader(helper, part); }},
    {"Already new", [](const FirmwareImage&, const EepromPart& part) { return presets::alreadyNew(part); }},
    {"Foreign device", [](const FirmwareImage&, const EepromPart&) { return presets::foreignDevice(); }},
};

constexpr EepromPart kParts[] = {sim::k24C02, sim::k24C64};

} // namespace

std::span<const BenchPreset> BenchPresets()
{
    return kPresets;
}

std::span<const sim::EepromPart> BenchEepromParts()
{
    return kParts;
}
