// SPDX-License-Identifier: MIT
// What a device library can tell beyond its status numbers, whose meanings belong to each
// library. It comes with the library's backend (Backend.h); this base knows nothing more than
// the statuses.
#pragma once

#include <cstdint>
#include <string>

class DeviceAdvice {
public:
    virtual ~DeviceAdvice() = default;
    // A message for the user when boards cannot be reached (no permission, no USB); empty when
    // all is well.
    virtual std::string Notice() { return {}; }
    // True when the last request to `device` failed because the board could not be opened.
    virtual bool Unreachable([[maybe_unused]] std::uint32_t device) { return false; }
    // The user knows the board at `device` to be a KV-4810 and asked for exactly this board:
    // the library writes its EEPROM even where it would refuse a board that is not clearly one.
    virtual void ConfirmBoard([[maybe_unused]] std::uint32_t device) {}
    // What the EEPROM of `device` holds, when the library refused to write it as no KV-4810's;
    // empty when it did not refuse.
    virtual std::string Refusal([[maybe_unused]] std::uint32_t device) { return {}; }
};
