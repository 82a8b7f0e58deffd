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
    int Run(const std::vector<std::string_view>& arguments);
    // What the command printed on standard output, line by line.
    std::vector<std::string> OutLines() const;
    // How many vendor writes reached the board at `device`.
    unsigned VendorWritesTo(std::uint32_t device) const;
    std::vector<std::uint8_t> HeaderOf(unsigned device);

    rack::BoardRack& rack_ = rack::TheRack();
    const sim::FirmwareImage helper_ = rack::HelperFirmware();
    std::ostringstream out_;
    std::ostringstream err_;
    bool progressLine_ = false;
    WatchPacing* pacing_ = nullptr;
    bool outTerminal_ = false;
    bool errTerminal_ = false;
    // Not built: the test program's own library stays installed. No log, no lock and no hot-plug
    // events, as with the maker's QORVEL.dll; places as the simulator reports them (a plain
    // Backend: none, as with that DLL).
    Program program_{.Name = "kv4810-idupdate", .Backend = std::make_shared<RackWithoutEvents>()};
};
