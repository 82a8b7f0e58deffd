// SPDX-License-Identifier: MIT
// The road of an update through the window, tables of boards that each backend's window tests
// run (the simulated device library in tests/e2e, libusb over emulated usbfs in tests/usbfs): the
// window lists the board, a click on Update rewrites its EEPROM through our helper firmware, and
// after a replug the board comes up with the new identity and leaves the list; or, for a board
// whose EEPROM holds no KV-4810 header, whatever it reports, the click writes nothing and the
// window says what the EEPROM holds.
#pragma once

#include "Backend.h"
#include "BoardPresets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

class WindowUnderTest;

struct UpdateRoadCase {
    const char* Name;
    std::function<rack::BoardRecipe(const sim::FirmwareImage& helper)> Make;
    const char* ShownAs; // the class its device button shows: "Old", "New" or "???"
};

inline void PrintTo(const UpdateRoadCase& c, std::ostream* out)
{
    *out << c.Name;
}

inline std::string UpdateRoadCaseName(const testing::TestParamInfo<UpdateRoadCase>& info)
{
    return info.param.Name;
}

std::span<const UpdateRoadCase> UpdateRoadCases();

struct RefusedRoadCase {
    const char* Name;
    std::function<rack::BoardRecipe(const sim::FirmwareImage& helper)> Make;
    const char* ShownAs;
    const char* Holds; // what the window says the EEPROM holds
};

inline void PrintTo(const RefusedRoadCase& c, std::ostream* out)
{
    *out << c.Name;
}

inline std::string RefusedRoadCaseName(const testing::TestParamInfo<RefusedRoadCase>& info)
{
    return info.param.Name;
}

std::span<const RefusedRoadCase> RefusedRoadCases();

// Where a backend holds the board of one case.
class RoadBoard {
public:
    virtual ~RoadBoard() = default;
    virtual void Plug(const rack::BoardRecipe& recipe) = 0;
    virtual void Replug() = 0;
    virtual std::vector<std::uint8_t> Eeprom() = 0;
    virtual sim::UsbIds Ids() = 0;
    // The index the device library lists it at.
    virtual unsigned ListedAt() const = 0;
    // The device library's backend, for the window's program (the test program has installed
    // its transfers already).
    virtual std::shared_ptr<Backend> BoardBackend() const = 0;
};

// Plugs the case's board, opens the window, clicks Update and replugs the board, checking the
// window and the board at each step.
void RunUpdateRoadCase(const UpdateRoadCase& c, RoadBoard& board, WindowUnderTest& window);

// Plugs the case's board, opens the window, clicks Update, and checks that nothing was written
// and that the window says so, and why.
void RunRefusedRoadCase(const RefusedRoadCase& c, RoadBoard& board, WindowUnderTest& window);
