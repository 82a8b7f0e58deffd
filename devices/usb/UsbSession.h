// SPDX-License-Identifier: MIT
// The device library's state over one libusb context: the slot table of connected boards and
// what is held for each slot. QorvelUsb.cpp keeps one per process and serialises calls to it;
// tests may make their own, as long as each is created after any emulated bus it is meant to see.
//
// Two kinds of traffic reach a board. A read outside an update session is a look (the scan's
// probes): it claims interface 0 for that one transfer and waits as ProbeTimeouts allows. A
// write starts an update session on its board, which lasts until the next ConnectedDevices():
// interface 0 stays claimed, every transfer waits the full control timeout, and a quiet period
// the board was in is forgotten, since the user asked for exactly this board to be driven.
// The window's update (firmware load, header write and read-back, its retry and the wipe)
// starts with a write and calls no GetDevices until its closing scan.
//
// An update session holds its board alone: a kernel driver bound to it (usbtest binds the bare
// FX2) is detached for the session and attached again when it ends, so that interface 0 can be
// claimed; a second updater, in this process or another, then gets kStatusBusy and sends
// nothing. Before the first EEPROM write of a session to a board that came up as the bare
// controller, the header is read back and the write refused with kStatusNotKv4810 unless it is
// a KV-4810's or the user confirmed the board (board/EepromGuard.h). The update road makes the
// same check above every library (board/HeaderGuard.h); this one is a second line.
#pragma once

#include "BoardHandle.h"
#include "CallArguments.h"
#include "DeviceStatus.h"
#include "ProbeTimeouts.h"
#include "SlotTable.h"
#include "UsbBoard.h"
#include "UsbDeviceList.h"

#include <libusb.h>

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <set>
#include <span>
#include <string>

namespace qorvel_usb {

// Where a board is plugged in and the vendor ID it came up with.
struct BoardSighting {
    DeviceLocation Location;
    std::uint16_t VendorId = 0;
};

class UsbSession {
public:
    // Notices for the user (no permission, too many boards, no USB) go to `notices`.
    explicit UsbSession(std::ostream& notices);
    ~UsbSession();
    UsbSession(const UsbSession&) = delete;
    UsbSession& operator=(const UsbSession&) = delete;

    // Enumerates the bus, updates the slot table and returns its mask; ends every update
    // session. Without a libusb context, tries to make one first.
    std::uint32_t ConnectedDevices();

    // The status functions below return kStatusNotFound for an index that holds no board
    // since the last ConnectedDevices(), and kStatusNoDevice when its board has gone since.
    std::uint32_t ProductId(std::uint32_t device, std::uint16_t& reported);
    // `received` is the number of bytes the device sent, 0 on failure. A look at a quiet
    // board returns kStatusTimeout at once.
    std::uint32_t VendorRead(std::uint32_t device, const VendorSetup& request, std::span<std::uint8_t> buffer,
                             std::int32_t& received);
    std::uint32_t VendorWrite(std::uint32_t device, const VendorSetup& request, std::span<const std::uint8_t> data);
    // Status as for ProductId(); opens nothing.
    std::uint32_t Place(std::uint32_t device, BoardSighting& place);
    // The user knows the board at `device` to be a KV-4810: its EEPROM is written whatever it
    // holds, for as long as the board keeps its index. kStatusNotFound for an empty index.
    std::uint32_t Confirm(std::uint32_t device);
    // What the EEPROM of `device` held when a write to it was last refused with
    // kStatusNotKv4810; empty when none was.
    std::string Refusal(std::uint32_t device) const;

    // 0 once libusb is initialised, else the libusb error of the last attempt.
    int InitError() const { return initError_; }
    // Present boards whose last open was refused for lack of permission.
    std::uint32_t DeniedCount() const;
    // Whether the last request to `device` failed before reaching the board: no board at the
    // index, not opened, or claimed by another program.
    bool Unreachable(std::uint32_t device) const;

private:
    enum class EepromCheck { Pending, Passed, Refused };

    // What the library holds for one slot.
    struct Link {
        BoardHandle Handle;       // holds interface 0 through an update session
        bool Updating = false;    // a write reached the slot since the last ConnectedDevices()
        bool Denied = false;      // the last open was refused for lack of permission
        bool Unreachable = false; // the last request failed before reaching the board
        bool Confirmed = false;   // the user knows the board to be a KV-4810
        UsbSession::EepromCheck EepromCheck = EepromCheck::Pending; // this update session's verdict
        std::string Refusal; // what the EEPROM held when a write was last refused
    };

    bool Initialised();
    // Calls use(board) for the board at `device` while the device list that holds it lives.
    template <typename Use>
    std::uint32_t WithBoard(std::uint32_t device, Use use) const
    {
        const std::optional<DeviceLocation> location = slots_.LocationOf(device);
        if (!context_ || !location)
            return kStatusNotFound;
        const UsbDeviceList list(context_);
        const std::optional<UsbBoard> board = FindBoard(list.Devices(), *location);
        if (!board)
            return kStatusNoDevice;
        return use(*board);
    }
    std::uint32_t Run(std::uint32_t device, const Transfer& transfer, std::int32_t& transferred);
    std::uint32_t TransferOn(std::uint32_t device, const UsbBoard& board, const Transfer& transfer,
                             std::int32_t& transferred);
    void StartUpdate(std::uint32_t device);
    std::uint32_t CheckEepromWrite(std::uint32_t device);
    std::uint32_t JudgeEepromOf(std::uint32_t device);
    // Opens the board and claims its interface as the link's traffic needs (BoardHandle.h).
    std::uint32_t Reach(Link& link, const UsbBoard& board);
    void EndUpdateSessions();
    void NoticeNoPermission(const UsbBoard& board);

    std::ostream& notices_;
    libusb_context* context_ = nullptr;
    int initError_ = LIBUSB_SUCCESS;
    SlotTable slots_;
    std::array<Link, SlotTable::kSlotCount> links_;
    ProbeTimeouts probeTimeouts_;
    std::set<DeviceLocation> noPermissionNoticed_;
};

// The board's place from the library's one session, under the lock that serialises the library's
// calls (defined beside that session in QorvelUsb.cpp).
std::uint32_t LockedBoardPlace(std::uint32_t device, BoardSighting& place);

} // namespace qorvel_usb
