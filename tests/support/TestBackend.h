// SPDX-License-Identifier: MIT
// A backend whose every part a test sets by hand: its transfers (none unless given), its places
// (none unless it says them), its notice and which boards it never reached, and a record of what
// the program asked and told it.
#pragma once

#include "Backend.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TestBackend : public Backend {
public:
    explicit TestBackend(DeviceLibrary given = {}) : GivenTransfers(given) {}

    DeviceLibrary Transfers() const override { return GivenTransfers; }
    bool SaysWhereBoardsAre() const override { return SaysPlaces; }
    // A board without an entry in `locations` is one whose place the library cannot say (1).
    std::uint32_t Location(std::uint32_t device, std::string& text) const override
    {
        if (!SaysPlaces)
            return kStatusNotSupported;
        const auto found = Locations.find(device);
        if (found == Locations.end())
            return kStatusIoError;
        text = found->second;
        return kStatusSuccess;
    }
    std::uint32_t VendorId(std::uint32_t device, std::uint32_t& id) const override
    {
        return VendorIdAnswer ? VendorIdAnswer(device, id) : kStatusNotSupported;
    }
    std::string Notice() const override { return NoticeText; }
    bool Unreachable(std::uint32_t device) const override
    {
        Asked.push_back(device);
        return UnreachableDevices.count(device) != 0;
    }
    void ConfirmBoard(std::uint32_t device) override { Confirmed.push_back(device); }

    DeviceLibrary GivenTransfers;
    bool SaysPlaces = false;                        // false: as the maker's QORVEL.dll, which says nothing of places
    std::map<std::uint32_t, std::string> Locations; // by device index
    std::function<std::uint32_t(std::uint32_t device, std::uint32_t& id)> VendorIdAnswer;
    std::string NoticeText;
    std::set<std::uint32_t> UnreachableDevices;
    mutable std::vector<std::uint32_t> Asked; // the devices Unreachable was asked about
    std::vector<std::uint32_t> Confirmed;     // the devices the user vouched for, in order
};

// Gives a program a TestBackend in `backend`, which lives as long as the program holds it.
inline TestBackend& GiveTestBackend(std::shared_ptr<Backend>& backend)
{
    auto given = std::make_shared<TestBackend>();
    backend = given;
    return *given;
}
