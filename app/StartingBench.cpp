// SPDX-License-Identifier: MIT
#include "StartingBench.h"

#include "BoardRack.h"

#include <mutex>

void PlugStartingBoards(sim::BoardRack& bench, const sim::FirmwareImage& helper)
{
    const std::scoped_lock lock(bench.mutex());
    bench.removeAll();
    bench.plug(0, sim::presets::oldStyle());
    bench.plug(2, sim::presets::newStyleNotReplugged(helper));
    bench.plug(5, sim::presets::corruptErasedHeader(helper));
}
