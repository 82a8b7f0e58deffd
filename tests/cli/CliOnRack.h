// SPDX-License-Identifier: MIT
// Runs the command line in-process against the simulated device library's rack, with what it
// prints captured.
#pragma once

#include "HelperFirmware.h"
#include "Program.h"
#include "SimBackend.h"
#include "SimDevices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

class WatchPacing;

// The simulator's backend without its hot-plug events, as the maker's QORVEL.dll has none: --watch
// polls.
class RackWithoutEvents : public qorvel_sim::SimBackend {
public:
    using SimBackend::SimBackend;
    std::unique_ptr<BoardEvents> StartEvents() const override { return nullptr; }
};

class CliOnRack : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The exit status; -1 when the arguments ask for the window.
    int run(const std::vector<std::string_view>& arguments);
    // What the command printed on standard output, line by line.
    std::vector<std::string> outLines() const;
    // How many vendor writes reached the board at `device`.
    unsigned vendorWritesTo(std::uint32_t device) const;
    std::vector<std::uint8_t> headerOf(unsigned device);

    rack::BoardRack& rack = rack::theRack();
    const sim::FirmwareImage helper = rack::HelperFirmware();
    std::ostringstream out;
    std::ostringstream err;
    bool progressLine = false;
    WatchPacing* pacing = nullptr;
    bool outTerminal = false;
    bool errTerminal = false;
    // Not built: the test program's own library stays installed. No log, no lock and no hot-plug
    // events, as with the maker's QORVEL.dll; places as the simulator reports them (a plain
    // Backend: none, as with that DLL).
    Program program{.Name = "kv4810-idupdate", .Backend = std::make_shared<RackWithoutEvents>()};
};
