// SPDX-License-Identifier: MIT
#include "CliOnRack.h"

#include "RunCommandLine.h"

#include <algorithm>

void CliOnRack::SetUp()
{
    rack_.RemoveAll();
    rack_.RecordCalls(true);
}

void CliOnRack::TearDown()
{
    rack_.RecordCalls(false);
    rack_.RemoveAll();
}

int CliOnRack::Run(const std::vector<std::string_view>& arguments)
{
    CommandLineContext context{program_, out_, err_, progressLine_, pacing_, outTerminal_, errTerminal_};
    return RunArguments(arguments, context).value_or(-1);
}

std::vector<std::string> CliOnRack::OutLines() const
{
    std::vector<std::string> lines;
    std::istringstream text(out_.str());
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

unsigned CliOnRack::VendorWritesTo(std::uint32_t device) const
{
    return static_cast<unsigned>(
        std::count_if(rack_.Log().begin(), rack_.Log().end(), [device](const rack::CallRecord& r) {
            return r.Call == rack::LibraryCall::VendorWrite && r.Device == device;
        }));
}

std::vector<std::uint8_t> CliOnRack::HeaderOf(unsigned device)
{
    const std::vector<std::uint8_t> eeprom = rack_.Eeprom(device);
    return {eeprom.begin(), eeprom.begin() + 8};
}
