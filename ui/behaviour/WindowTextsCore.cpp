// SPDX-License-Identifier: MIT
#include "WindowTextsCore.h"

namespace window {

std::string NotWrittenNotice(std::uint32_t device, const std::string& holds, const std::string& program)
{
    return "The board at index " + std::to_string(device) + " was not written: its EEPROM holds " + holds +
           ", which is no KV-4810's header, so it may be another product. If it is a KV-4810, click Update and "
           "answer Yes when asked; " +
           program + " --list gives the command that writes it from the command line.";
}

std::string NotWrittenText(const std::string& holds)
{
    return "The board was not written: its EEPROM holds " + holds +
           ", which is no KV-4810's header, so it may be another FX2 product.";
}

std::string WriteQuestion(const std::string& location, const std::string& holds)
{
    const std::string board = location.empty() ? "The chosen board" : "The board at " + location;
    return board + " was not written: its EEPROM holds " + holds +
           ", which is no KV-4810's header.\n\nOther FX2 products come up with such a header, and another "
           "product must not be written with the KV-4810 identity.\n\nIs it a KV-4810 that should get the new "
           "identity?" +
           (location.empty() ? " Yes writes it only while no other board plugged in reports the same product ID." : "");
}

std::string NotConfirmedText(const std::string& location)
{
    if (location.empty())
        return "The board was not written: another board plugged in reports the same product ID, and the device "
               "library cannot tell which one was meant. Unplug the others, then try again.";
    return "The board was not written: it is no longer at " + location + ".";
}

} // namespace window
