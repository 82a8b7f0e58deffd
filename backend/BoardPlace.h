// SPDX-License-Identifier: MIT
// Where the device library in use says a board is plugged in, and the vendor ID it reports
// (Backend::PlaceOf). Kept out of board/, which knows only the four functions. The maker's
// QORVEL.dll says neither: every place is unknown.
#pragma once

#include <cstdint>
#include <string>

struct BoardPlace {
    std::string Location;       // "bus 1 port 2.4"; empty when the library cannot say
    std::uint32_t VendorId = 0; // 0 when the library cannot say
    // The library says the board at the index has gone (status 4 or 5), as it does while a board
    // leaves: the kernel drops its place before libusb drops it from the list.
    bool Gone = false;
};
