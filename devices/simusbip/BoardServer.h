// SPDX-License-Identifier: MIT
// The product's rack of simulated boards behind the USB/IP server: boards are plugged, unplugged
// and given faults by text commands, and each board on the bus is offered at bus id 1-N for
// rack index N-1. With `attach`, each offered board is also imported into the running kernel's
// vhci-hcd at its N-th high-speed port across the controllers (root only), so a replugged board
// comes back where it was. The boards run in real time (BoardClock), whether or not the host
// talks to them.
#pragma once

#include "BoardClock.h"
#include "BoardRack.h"
#include "FirmwareLoad.h"
#include "RackBoard.h"
#include "UsbipServer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace boardserver {

class BoardServer {
public:
    // Throws std::system_error when the port cannot be had.
    BoardServer(std::uint16_t port, bool attach, sim::FirmwareImage helper);

    std::uint16_t Port() const { return server_.Port(); }
    // Runs one command (see kUsage); returns "ok" or "error: " and why.
    std::string Command(const std::string& line);
    // Offers the boards that came onto the bus, withdraws those that left it (the kernel sees
    // them unplugged), and says what changed, one line each.
    std::vector<std::string> Track();

    static const char* const kUsage;

    // For inspection; lock its Mutex() while another thread may serve the boards.
    rack::BoardRack& Rack() { return rack_; }

private:
    std::string Run(const std::string& verb, unsigned index, const std::vector<std::string>& arguments);
    std::string Plug(unsigned index, const std::string& kind, const std::string& part);
    // A power cycle, which ends the faults set on the board.
    void Replug(unsigned index);
    std::string Offer(unsigned index);

    rack::BoardRack rack_;
    std::array<TransferFaults, rack::BoardRack::kSlots> faults_;
    std::array<bool, rack::BoardRack::kSlots> offered_{};
    // Which connection of a board is offered: the server's commands to its slot, and the
    // board's own connections to the host since it was made.
    struct Connection {
        unsigned Commands = 0;
        std::uint64_t Board = 0;
        bool operator==(const Connection&) const = default;
    };
    std::array<unsigned, rack::BoardRack::kSlots> generation_{};
    // The connection last offered, or whose offer failed.
    std::array<std::optional<Connection>, rack::BoardRack::kSlots> attempted_{};
    usbip::Server server_;
    bool attach_;
    sim::FirmwareImage helper_;
    // Last, so that it stops before anything it runs goes.
    rack::BoardClock clock_{rack_};
};

} // namespace boardserver
