// SPDX-License-Identifier: MIT
#include "StartingRack.h"

#include "BoardRack.h"

#include <mutex>

void PlugStartingBoards(rack::BoardRack& rack, const sim::FirmwareImage& helper)
{
    const std::scoped_lock lock(rack.mutex());
    rack.removeAll();
    rack.plug(0, rack::presets::oldStyle());
    rack.plug(2, rack::presets::newStyleNotReplugged(helper));
    rack.plug(5, rack::presets::corruptUnreadEeprom());
}
