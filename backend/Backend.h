// SPDX-License-Identifier: MIT
// A device library as the program sees it, in one value: its four transfers, where it says boards
// are, what it says beyond its statuses, its one command (the user's confirmation of a board) and
// its hot-plug events. Each device library implements it once (UsbBackend.h, SimBackend.h, the
// maker's DLL's in QorvelDll.h); a program is built from one (Program.h). This base is a library
// that offers nothing: no boards, no places, nothing to tell, no events.
#pragma once

#include "BoardEvents.h"
#include "BoardPlace.h"
#include "DeviceLibrary.h"
#include "DeviceStatus.h"

#include <cstdint>
#include <memory>
#include <string>

class Backend {
public:
    virtual ~Backend() = default;

    // The four transfers, as the table QORVEL.h's functions call once it is installed.
    virtual DeviceLibrary Transfers() const { return {}; }

    // True when the library can say where its boards are plugged in (Location).
    virtual bool SaysWhereBoardsAre() const { return false; }
    // Where the board at `device` is plugged in ("bus 1 port 2.4"), into `location`: 0, or a
    // status when it cannot say (4 or 5 for a board that has gone, as while a board leaves).
    virtual std::uint32_t Location([[maybe_unused]] std::uint32_t device, [[maybe_unused]] std::string& location) const
    {
        return kStatusNotSupported;
    }
    // The USB vendor ID the board at `device` came up with, into `vendorId`; the statuses are
    // Location's.
    virtual std::uint32_t VendorId([[maybe_unused]] std::uint32_t device,
                                   [[maybe_unused]] std::uint32_t& vendorId) const
    {
        return kStatusNotSupported;
    }
    // Both, as the window and the command line name a board.
    BoardPlace PlaceOf(std::uint32_t device) const;

    // A message for the user when boards cannot be reached (no permission, no USB); empty when
    // all is well.
    virtual std::string Notice() const { return {}; }
    // True when the last request to `device` failed because the board could not be opened.
    virtual bool Unreachable([[maybe_unused]] std::uint32_t device) const { return false; }
    // What the EEPROM of `device` holds, when the library refused to write it as no KV-4810's;
    // empty when it did not refuse.
    virtual std::string Refusal([[maybe_unused]] std::uint32_t device) const { return {}; }

    // The user knows the board at `device` to be a KV-4810 and asked for exactly this board: the
    // library writes its EEPROM from now on even where it would refuse a board that is not
    // clearly one.
    virtual void ConfirmBoard([[maybe_unused]] std::uint32_t device) {}

    // Starts listening to the library's hot-plug events, for as long as the returned object
    // lives; null when it has none or cannot start them.
    virtual std::unique_ptr<BoardEvents> StartEvents() const { return nullptr; }
};

// Makes the backend's four transfers the ones QORVEL.h's functions call, for the whole process.
// The table stays process-wide, not handed down, because board/'s routines (ScanBoards, UpdateID,
// EraseID, LoadVendAx) reach the boards through those four functions by name, as the window's
// code calls them. Building a program does it (Program.h); tests that swap a library for one
// test do it through this function alone.
void InstallBackend(const Backend& backend) noexcept;
