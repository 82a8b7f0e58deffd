// SPDX-License-Identifier: MIT
#include "BenchPresets.h"

namespace {

using rack::BoardRack;
using sim::EepromPart;
using sim::FirmwareImage;
namespace presets = rack::presets;

// The old-style board comes with its core held, as from the factory: the program loads the
// helper itself.
constexpr BenchPreset kPresets[] = {
    {"Old-style",
     [](BoardRack& bench, unsigned index, const FirmwareImage&, const EepromPart& part) {
         bench.plug(index, presets::oldStyle(part));
     }},
    {"New-style, not yet replugged",
     [](BoardRack& bench, unsigned index, const FirmwareImage& helper, const EepromPart& part) {
         bench.plug(index, presets::newStyleNotReplugged(helper, part));
     }},
    {"Corrupted (header erased)",
     [](BoardRack& bench, unsigned index, const FirmwareImage& helper, const EepromPart& part) {
         bench.plug(index, presets::corruptErasedHeader(helper, part));
     }},
    {"Already new",
     [](BoardRack& bench, unsigned index, const FirmwareImage&, const EepromPart& part) {
         bench.plug(index, presets::alreadyNew(part));
     }},
    {"Foreign device",
     [](BoardRack& bench, unsigned index, const FirmwareImage&, const EepromPart&) {
         bench.plug(index, presets::foreignDevice());
     }},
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
