// SPDX-License-Identifier: MIT
// The libusb device library as a program's backend: its four functions, the places it reports
// ("bus B port P.Q", the bus and the hub ports from the root down), its notice (UsbNotice.h),
// which board a failed update never reached (so that no wipe is tried on it), which board's
// EEPROM its own check refused to write as no KV-4810's (the update road checks first, for every
// library), the user's confirmation of a board and the kernel's hot-plug events.
#pragma once

#include "Backend.h"

namespace qorvel_usb {

class UsbBackend : public Backend {
public:
    DeviceLibrary Transfers() const override;
    bool SaysWhereBoardsAre() const override { return true; }
    std::uint32_t Location(std::uint32_t device, std::string& location) const override;
    std::uint32_t VendorId(std::uint32_t device, std::uint32_t& vendorId) const override;
    std::string Notice() const override;
    bool Unreachable(std::uint32_t device) const override;
    std::string Refusal(std::uint32_t device) const override;
    void ConfirmBoard(std::uint32_t device) override;
    std::unique_ptr<BoardEvents> StartEvents() const override;
};

} // namespace qorvel_usb
