// SPDX-License-Identifier: MIT
#include "WindowTextsCore.h"

namespace window {

std::string NotWrittenNotice(std::uint32_t device, const std::string& holds)
{
    return "The board at index " + std::to_string(device) +
           " was not written: it came up as a bare FX2 controller and its EEPROM holds " + holds +
           ", so it may be another product. To write a board known to be a KV-4810 whatever its EEPROM holds, "
           "run kv4810-idupdate --list: it gives the command for each such board.";
}

} // namespace window
