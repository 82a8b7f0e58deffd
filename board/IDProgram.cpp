// SPDX-License-Identifier: MIT
#include "IDProgram.h"

#include "BoardIds.h"
#include "HeaderGuard.h"
#include "HelperFirmwareLoader.h"
#include "QORVEL.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>

namespace {

constexpr std::uint32_t HeaderWord(std::size_t offset)
{
    return IDHeader[offset] | std::uint32_t{IDHeader[offset + 1]} << 8;
}
// IDHeader is spelled out byte by byte; these keep it the boot header of the new identity.
static_assert(IDHeader.size() == BOOT_HEADER_LENGTH);
static_assert(IDHeader[BOOT_MARKER_OFFSET] == BOOT_MARKER_IDS);
static_assert(HeaderWord(BOOT_VID_OFFSET) == board::kNewVendorId);
static_assert(HeaderWord(BOOT_PID_OFFSET) == board::kNewProductId);

// UpdateID's steps; a guard, when there is one, is asked before the header write and told what
// came back.
UpdateResult WriteAndVerify(std::uint32_t device, HeaderGuard* guard)
{
    if (const std::uint32_t status = LoadVendAx(device); status != 0)
        return {UpdateStage::FirmwareLoad, status};
    std::this_thread::sleep_for(kEepromPause);
    if (guard) {
        if (const std::uint32_t status = guard->ClearToWrite(); status != 0)
            return {UpdateStage::HeaderWrite, status};
    }

    const std::uint32_t written =
        GenericVendorWrite(device, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, 0, IDHeader.size(), IDHeader.data());
    std::this_thread::sleep_for(kEepromPause);
    if (written != 0)
        return {UpdateStage::HeaderWrite, written};

    std::array<std::uint8_t, IDHeader.size()> buffer{};
    std::int32_t count = IDHeader.size();
    if (const std::uint32_t status =
            GenericVendorRead(device, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, 0, &count, buffer.data());
        status != 0)
        return {UpdateStage::ReadBack, status};

    // A short (or negative) count leaves fewer bytes than the header holds, which never matches.
    const auto received = static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, buffer.size()));
    if (guard)
        guard->NoteReadBack(std::span(buffer).first(received));
    const bool matches = received == IDHeader.size() && std::equal(IDHeader.begin(), IDHeader.end(), buffer.begin());
    return matches ? kUpdateSucceeded : UpdateResult{UpdateStage::Mismatch, kMismatchCode};
}

} // namespace

UpdateResult UpdateID(std::uint32_t device)
{
    return WriteAndVerify(device, nullptr);
}

UpdateResult UpdateID(std::uint32_t device, HeaderGuard& guard)
{
    return WriteAndVerify(device, &guard);
}

std::uint32_t EraseIDStatus(std::uint32_t device)
{
    const std::uint8_t wiped = BOOT_MARKER_BLANK;
    std::this_thread::sleep_for(kEepromPause);
    const std::uint32_t status = GenericVendorWrite(device, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, 0, 1, &wiped);
    std::this_thread::sleep_for(kEepromPause);
    return status;
}

void EraseID(std::uint32_t device)
{
    EraseIDStatus(device);
}
