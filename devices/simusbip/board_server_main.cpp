// SPDX-License-Identifier: MIT
// kv4810-board-server: simulated KV-4810 boards (and other FX2 devices) on a USB/IP server on
// the loopback address, for `usbip attach -r localhost -b 1-N` or, with --attach, imported
// into this machine's vhci-hcd directly. Commands come one a line on standard input; what
// happens to the boards is said one line each on standard output.
#include "BoardServer.h"
#include "HelperFirmware.h"
#include "ParseUnsigned.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string>

namespace {

// How often boards that left the bus are looked at again, as a host hub polls its ports.
constexpr std::chrono::milliseconds kTrackInterval{20};
constexpr std::uint16_t kUsbipPort = 3240;

void Say(const std::string& line)
{
    std::cout << line << std::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    std::uint16_t port = kUsbipPort;
    bool attach = false;
    for (int at = 1; at < argc; ++at) {
        std::optional<unsigned long> number;
        if (std::strcmp(argv[at], "--attach") == 0) {
            attach = true;
        } else if (std::strcmp(argv[at], "--port") == 0 && at + 1 < argc &&
                   (number = boardserver::ParseUnsigned(argv[++at], std::numeric_limits<std::uint16_t>::max()))) {
            port = static_cast<std::uint16_t>(*number);
        } else {
            std::cerr << "usage: kv4810-board-server [--port N] [--attach]   N: 0 (any free port) to 65535\n"
                      << boardserver::BoardServer::kUsage;
            return 2;
        }
    }
    try {
        boardserver::BoardServer boards(port, attach, rack::HelperFirmware());
        Say("listening on 127.0.0.1:" + std::to_string(boards.Port()));
        // Read unbuffered: lines that arrive together must not wait in a stream's buffer
        // while poll() sees nothing more to read.
        std::string pending;
        for (;;) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (::poll(&input, 1, static_cast<int>(kTrackInterval.count())) > 0) {
                char chunk[512];
                const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
                if (got <= 0)
                    return 0;
                pending.append(chunk, static_cast<std::size_t>(got));
            }
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::string line = pending.substr(0, end);
                if (line == "quit")
                    return 0;
                if (!line.empty())
                    Say(boards.Command(line));
            }
            // A look that fails is said and the next one made: the server stays up.
            try {
                for (const std::string& change : boards.Track())
                    Say(change);
            } catch (const std::exception& error) {
                Say(std::string("error: ") + error.what());
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "kv4810-board-server: " << error.what() << '\n';
        return 1;
    }
}
