// SPDX-License-Identifier: MIT
#include "WindowTextsCore.h"

namespace window {

std::string NotWrittenNotice(std::uint32_t device, const std::string& holds)
{
    return "The board at index " + std::to_string(device) + " was not written: its EEPROM holds " + holds +
           ", which is no KV-4810's header, so it may be another product. To write a board known to be a KV-4810 "
           "whatever its EEPROM holds, name it by its place: kv4810-idupdate --update --at LOCATION --force "
           "(kv4810-idupdate --list shows each board's place).";
}

} // namespace window
