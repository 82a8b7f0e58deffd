// SPDX-License-Identifier: MIT
#include "StartingBench.h"

#include "BoardRack.h"

#include <mutex>

void PlugStartingBoards(rack::BoardRack& bench, const sim::FirmwareImage& helper)
{
    const std::scoped_lock lock(bench.mutex());
    bench.removeAll();
    bench.plug(0, rack::presets::oldStyle());
    bench.plug(2, rack::presets::newStyleNotReplugged(helper));
    bench.plug(5, rack::presets::corruptErasedHeader(helper));
}
