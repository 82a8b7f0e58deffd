// SPDX-License-Identifier: MIT
#include "FirmwareLoad.h"

#include "Fx2Registers.h"
#include "fx2_boot.h"
#include "usb_ch9.h"

namespace sim {

namespace {

constexpr std::uint8_t kVendorOut = USB_TYPE_VENDOR | USB_RECIP_DEVICE;

ControlResult WriteRam(Board& board, std::uint16_t address, std::vector<std::uint8_t> bytes)
{
    const SetupPacket setup{kVendorOut, FX2_REQ_RAM, address, 0, static_cast<std::uint16_t>(bytes.size())};
    return board.Control(setup, bytes);
}

} // namespace

ControlResult LoadFirmware(Board& board, const FirmwareImage& image)
{
    ControlResult result = WriteRam(board, fx2::reg::CPUCS, {fx2::reg::CPUCS_8051RES});
    for (const FirmwareChunk& chunk : image) {
        if (result.Status != TransferStatus::Ok)
            return result;
        result = WriteRam(board, chunk.Address, chunk.Bytes);
    }
    if (result.Status != TransferStatus::Ok)
        return result;
    return WriteRam(board, fx2::reg::CPUCS, {0x00});
}

} // namespace sim
