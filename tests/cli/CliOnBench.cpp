// SPDX-License-Identifier: MIT
#include "CliOnBench.h"

#include "RunCommandLine.h"

#include <algorithm>

void CliOnBench::SetUp()
{
    bench.removeAll();
    bench.clearLog();
}

void CliOnBench::TearDown()
{
    bench.removeAll();
}

int CliOnBench::run(const std::vector<std::string_view>& arguments)
{
    CommandLineContext context{program, out, err, progressLine, pacing};
    return RunArguments(arguments, context).value_or(-1);
}

std::vector<std::string> CliOnBench::outLines() const
{
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

unsigned CliOnBench::vendorWritesTo(std::uint32_t device) const
{
    return static_cast<unsigned>(
        std::count_if(bench.log().begin(), bench.log().end(), [device](const rack::CallRecord& r) {
            return r.call == rack::LibraryCall::VendorWrite && r.device == device;
        }));
}

std::vector<std::uint8_t> CliOnBench::headerOf(unsigned device)
{
    const std::vector<std::uint8_t> eeprom = bench.eeprom(device);
    return {eeprom.begin(), eeprom.begin() + 8};
}
