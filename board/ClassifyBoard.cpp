// SPDX-License-Identifier: MIT
#include "ClassifyBoard.h"

#include "BoardIds.h"
#include "DeviceStatus.h"
#include "QORVEL.h"

namespace {

using namespace board;

// A failed vendor read marks the board corrupted; the library is then asked about the
// device once more, as its maker's tools do, and that answer is not used.
BoardFinding ProbeFailed(std::uint32_t device, BoardFinding finding, std::uint32_t status)
{
    std::uint32_t productId = 0;
    std::uint32_t count = 0;
    QueryDeviceInfo(device, &productId, &count, nullptr, nullptr, nullptr);
    finding.Class = BoardClass::Corrupt;
    finding.Reason = CorruptReason::ProbeFailed;
    finding.ProbeStatus = status;
    return finding;
}

} // namespace

BoardFinding ClassifyBoard(std::uint32_t device)
{
    BoardFinding finding;
    std::uint32_t productId = 0;
    if (QueryDeviceInfo(device, &productId, nullptr, nullptr, nullptr, nullptr) != 0)
        return finding;
    finding.ReportedProductId = productId;
    if (productId == kNewProductId) {
        finding.Class = BoardClass::Updated;
        return finding;
    }
    if (productId != kOldProductId && productId != FX2_DEFAULT_PRODUCT_ID)
        return finding;

    std::uint8_t controllerByte = 0;
    std::int32_t length = 1;
    if (const std::uint32_t status =
            GenericVendorRead(device, FX2_REQ_RAM, fx2::reg::USBCS, 0, &length, &controllerByte);
        status != 0)
        return ProbeFailed(device, finding, status);
    // A read that delivered no byte says nothing of the board: taking the zero the buffer started
    // with would make any board old-style, due for an update.
    if (length < 1)
        return ProbeFailed(device, finding, kStatusShortRead);
    if ((controllerByte & HELPER_USBCS_EEPROM_BIT) == 0) {
        finding.Class = BoardClass::Old;
        return finding;
    }

    // The two EEPROM bytes replace the low half of the reported ID, low byte first; bytes that
    // a short read did not transfer keep the reported ID's.
    std::uint8_t eepromId[2] = {static_cast<std::uint8_t>(productId & 0xFF),
                                static_cast<std::uint8_t>((productId >> 8) & 0xFF)};
    length = 2;
    if (const std::uint32_t status =
            GenericVendorRead(device, HELPER_REQ_EEPROM, kEepromProductIdAddress, 0, &length, eepromId);
        status != 0)
        return ProbeFailed(device, finding, status);
    productId = (productId & 0xFFFF0000u) | eepromId[0] | (std::uint32_t{eepromId[1]} << 8);
    finding.EepromProductId = productId;

    if (productId == kOldProductId) {
        finding.Class = BoardClass::Old;
    } else if (productId == kNewProductId) {
        finding.Class = BoardClass::New;
    } else {
        finding.Class = BoardClass::Corrupt;
        finding.Reason = CorruptReason::UnknownEepromId;
    }
    return finding;
}

BoardSurvey SurveyBoards()
{
    BoardSurvey survey;
    survey.Present = GetDevices();
    for (std::uint32_t n = 0; n < kDeviceCount; ++n) {
        if ((survey.Present & (std::uint32_t{1} << n)) != 0)
            survey.Findings[n] = ClassifyBoard(n);
    }
    return survey;
}
