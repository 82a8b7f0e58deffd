// SPDX-License-Identifier: MIT
// The product's rack of simulated boards behind the USB/IP server: boards are plugged, unplugged
// and given faults by text commands, and each board on the bus is offered at bus id 1-N for
// rack index N-1. With `attach`, each offered board is also imported into the running kernel's
// vhci-hcd at port N-1 (root only), so a replugged board comes back where it was.
#pragma once

#include "BoardRack.h"
#include "FirmwareLoad.h"
#include "RackBoard.h"
#include "UsbipServer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace boardserver {

class BoardServer {
public:
    // Throws std::system_error when the port cannot be had.
    BoardServer(std::uint16_t port, bool attach, sim::FirmwareImage helper);

    std::uint16_t port() const { return server_.port(); }
    // Runs one command (see kUsage); returns "ok" or "error: " and why.
    std::string command(const std::string& line);
    // Offers the boards that came onto the bus, withdraws those that left it (the kernel sees
    // them unplugged), and says what changed, one line each.
    std::vector<std::string> track();

    static const char* const kUsage;

private:
    std::string plug(unsigned index, const std::string& kind, const std::string& part);
    // A power cycle, which ends the faults set on the board.
    void replug(unsigned index);
    std::string offer(unsigned index);

    rack::BoardRack rack_;
    std::array<TransferFaults, rack::BoardRack::kSlots> faults_;
    std::array<bool, rack::BoardRack::kSlots> offered_{};
    usbip::Server server_;
    bool attach_;
    sim::FirmwareImage helper_;
};

} // namespace boardserver
