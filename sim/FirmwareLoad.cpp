// SPDX-License-Identifier: MIT
#include "FirmwareLoad.h"

#include "Fx2Registers.h"
#include "fx2_boot.h"
#include "usb_ch9.h"

namespace sim {

namespace {

constexpr std::uint8_t kVendorOut = USB_TYPE_VENDOR | USB_RECIP_DEVICE;

ControlResult writeRam(Board& board, std::uint16_t address, std::vector<std::uint8_t> bytes)
{
    const SetupPacket setup{kVendorOut, FX2_REQ_RAM, address, 0, static_cast<std::uint16_t>(bytes.size())};
    return board.control(setup, bytes);
}

} // namespace

ControlResult loadFirmware(Board& board, const FirmwareImage& image)
{
    ControlResult result = writeRam(board, fx2::reg::CPUCS, {fx2::reg::CPUCS_8051RES});
    for (const FirmwareChunk& chunk : image) {
        if (result.status != TransferStatus::Ok)
            return result;
        result = writeRam(board, chunk.address, chunk.bytes);
    }
    if (result.status != TransferStatus::Ok)
        return result;
    return writeRam(board, fx2::reg::CPUCS, {0x00});
}

} // namespace sim
