// SPDX-License-Identifier: MIT
#include "CliOnRack.h"

#include "RunCommandLine.h"

#include <algorithm>

void CliOnRack::SetUp()
{
    rack.removeAll();
    rack.recordCalls(true);
}

void CliOnRack::TearDown()
{
    rack.recordCalls(false);
    rack.removeAll();
}

int CliOnRack::run(const std::vector<std::string_view>& arguments)
{
    CommandLineContext context{program, out, err, progressLine, pacing, outTerminal, errTerminal};
    return RunArguments(arguments, context).value_or(-1);
}

std::vector<std::string> CliOnRack::outLines() const
{
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

unsigned CliOnRack::vendorWritesTo(std::uint32_t device) const
{
    return static_cast<unsigned>(
        std::count_if(rack.log().begin(), rack.log().end(), [device](const rack::CallRecord& r) {
            return r.call == rack::LibraryCall::VendorWrite && r.device == device;
        }));
}

std::vector<std::uint8_t> CliOnRack::headerOf(unsigned device)
{
    const std::vector<std::uint8_t> eeprom = rack.eeprom(device);
    return {eeprom.begin(), eeprom.begin() + 8};
}
