// SPDX-License-Identifier: MIT
// Runs the command line in-process against the simulated device library's bench, with what it
// prints captured.
#pragma once

#include "BoardEvents.h"
#include "BoardPlaces.h"
#include "HelperFirmware.h"
#include "SimDevices.h"
#include "SimLocation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

class UpdateLog;
class UpdaterLock;
class WatchPacing;

class CliOnBench : public testing::Test {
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

    rack::BoardRack& bench = rack::theRack();
    const sim::FirmwareImage helper = rack::HelperFirmware();
    std::ostringstream out;
    std::ostringstream err;
    bool progressLine = false;
    BoardPlaces places{QorvelSimLocation, QorvelSimVendorId};  // {nullptr, nullptr}: as with the maker's DLL
    UpdateLog* log = nullptr;
    WatchPacing* pacing = nullptr;
    UpdaterLock* lock = nullptr;
    StartBoardEvents events;  // none, as with the maker's QORVEL.dll
};
