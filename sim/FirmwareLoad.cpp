// SPDX-License-Identifier: MIT
#include "FirmwareLoad.h"

#include "Fx2Registers.h"
#include "helper_protocol.h"

namespace sim {

namespace {

constexpr std::uint8_t kVendorOut = HELPER_REQTYPE_VENDOR_OUT;
constexpr std::uint8_t kFirmwareLoadRequest = HELPER_REQ_RAM;

ControlResult writeRam(Board& board, std::uint16_t address, std::vector<std::uint8_t> bytes)
{
    const SetupPacket setup{kVendorOut, kFirmwareLoadRequest, address, 0, static_cast<std::uint16_t>(bytes.size())};
    return board.control(setup, bytes);
}

} // namespace

ControlResult loadFirmware(Board& board, const FirmwareImage& image)
{
    ControlResult result = writeRam(board, reg::CPUCS, {reg::CPUCS_8051RES});
    for (const FirmwareChunk& chunk : image) {
        if (result.status != TransferStatus::Ok)
            return result;
        result = writeRam(board, chunk.address, chunk.bytes);
    }
    if (result.status != TransferStatus::Ok)
        return result;
    return writeRam(board, reg::CPUCS, {0x00});
}

} // namespace sim
