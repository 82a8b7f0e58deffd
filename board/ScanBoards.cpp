// SPDX-License-Identifier: MIT
#include "ScanBoards.h"

#include "BoardIds.h"
#include "QORVEL.h"

namespace {

using namespace board;

enum class BoardClass { None, Old, New, Corrupt };

// A failed vendor read marks the board corrupted; the library is then asked about the
// device once more, as its maker's tools do, and that answer is not used.
BoardClass probeFailed(std::uint32_t device, std::uint32_t& productId)
{
    std::uint32_t count = 0;
    QueryDeviceInfo(device, &productId, &count, nullptr, nullptr, nullptr);
    return BoardClass::Corrupt;
}

BoardClass classify(std::uint32_t device)
{
    std::uint32_t productId = 0;
    if (QueryDeviceInfo(device, &productId, nullptr, nullptr, nullptr, nullptr) != 0)
        return BoardClass::None;
    if (productId != kOldProductId && productId != kDefaultProductId)
        return BoardClass::None;

    std::uint8_t controllerByte = 0;
    std::int32_t length = 1;
    if (GenericVendorRead(device, kFirmwareLoadRequest, kUsbcsAddress, 0, &length, &controllerByte) != 0)
        return probeFailed(device, productId);
    if ((controllerByte & kControllerByteEepromBit) == 0)
        return BoardClass::Old;

    // The two EEPROM bytes replace the low half of the reported ID, low byte first; bytes that
    // a short read did not transfer keep the reported ID's.
    std::uint8_t eepromId[2] = {static_cast<std::uint8_t>(productId & 0xFF),
                                static_cast<std::uint8_t>((productId >> 8) & 0xFF)};
    length = 2;
    if (GenericVendorRead(device, kEepromRequest, kEepromProductIdAddress, 0, &length, eepromId) != 0)
        return probeFailed(device, productId);
    productId = (productId & 0xFFFF0000u) | eepromId[0] | (std::uint32_t{eepromId[1]} << 8);

    if (productId == kOldProductId)
        return BoardClass::Old;
    if (productId == kNewProductId)
        return BoardClass::New;
    return BoardClass::Corrupt;
}

} // namespace

BoardMasks ScanBoards()
{
    BoardMasks masks{0, 0, 0};
    const std::uint32_t present = GetDevices();
    for (std::uint32_t n = 0; n < 32; ++n) {
        const std::uint32_t bit = std::uint32_t{1} << n;
        if ((present & bit) == 0)
            continue;
        switch (classify(n)) {
        case BoardClass::Old: masks.OldMask |= bit; break;
        case BoardClass::New: masks.NewMask |= bit; break;
        case BoardClass::Corrupt: masks.CorruptMask |= bit; break;
        case BoardClass::None: break;
        }
    }
    return masks;
}
