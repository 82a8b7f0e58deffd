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
    explicit TestBackend(DeviceLibrary given = {}) : transfers(given) {}

    DeviceLibrary Transfers() const override { return transfers; }
    bool SaysWhereBoardsAre() const override { return saysPlaces; }
    // A board without an entry in `locations` is one whose place the library cannot say (1).
    std::uint32_t Location(std::uint32_t device, std::string& text) const override
    {
        if (!saysPlaces)
            return kStatusNotSupported;
        const auto found = locations.find(device);
        if (found == locations.end())
            return kStatusIoError;
        text = found->second;
        return kStatusSuccess;
    }
    std::uint32_t VendorId(std::uint32_t device, std::uint32_t& id) const override
    {
        return vendorId ? vendorId(device, id) : kStatusNotSupported;
    }
    std::string Notice() const override { return notice; }
    bool Unreachable(std::uint32_t device) const override
    {
        asked.push_back(device);
        return unreachable.count(device) != 0;
    }
    void ConfirmBoard(std::uint32_t device) override { confirmed.push_back(device); }

    DeviceLibrary transfers;
    bool saysPlaces = false;                        // false: as the maker's QORVEL.dll, which says nothing of places
    std::map<std::uint32_t, std::string> locations; // by device index
    std::function<std::uint32_t(std::uint32_t device, std::uint32_t& id)> vendorId;
    std::string notice;
    std::set<std::uint32_t> unreachable;
    mutable std::vector<std::uint32_t> asked; // the devices Unreachable was asked about
    std::vector<std::uint32_t> confirmed;     // the devices the user vouched for, in order
};

// Gives a program a TestBackend in `backend`, which lives as long as the program holds it.
inline TestBackend& GiveTestBackend(std::shared_ptr<Backend>& backend)
{
    auto given = std::make_shared<TestBackend>();
    backend = given;
    return *given;
}
