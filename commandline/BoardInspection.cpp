// SPDX-License-Identifier: MIT
#include "BoardInspection.h"

#include "DeviceStatus.h"
#include "HeaderGuard.h"
#include "HelperFirmwareLoader.h"
#include "IDProgram.h"
#include "fx2_boot.h"

#include <algorithm>
#include <thread>

namespace {

std::string HexByte(std::uint8_t byte)
{
    return HexDigits(byte, 2);
}

std::uint16_t WordAt(const std::vector<std::uint8_t>& header, std::size_t offset)
{
    return static_cast<std::uint16_t>(header[offset] | header[offset + 1] << 8);
}

std::string MarkerMeaning(std::uint8_t marker)
{
    switch (marker) {
    case BOOT_MARKER_IDS: return "the controller takes its IDs from it";
    case BOOT_MARKER_FIRMWARE: return "the controller takes its IDs and loads firmware from the EEPROM";
    default: return "no boot marker: the controller comes up as the bare 04b4:8613";
    }
}

bool HoldsNewHeader(const std::vector<std::uint8_t>& header)
{
    return std::ranges::equal(header, IDHeader);
}

BoardInspection::Update WouldDo(const ListedBoard& board, const HeaderGuard& guard)
{
    if (guard.Refused())
        return BoardInspection::Update::Refuses;
    // An update without --force leaves a new-style board as it is; it only needs its replug.
    if (HoldsNewHeader(guard.Before()) || board.Finding.Class == BoardClass::New)
        return BoardInspection::Update::NothingToDo;
    return BoardInspection::Update::Writes;
}

} // namespace

BoardInspection InspectBoard(const ListedBoard& board, const Backend& backend)
{
    BoardInspection inspection;
    if (board.Finding.Class == BoardClass::Updated || LacksPermission(board.Finding)) {
        inspection.What = BoardInspection::Outcome::NothingSent;
        inspection.WouldDo = BoardInspection::Update::NothingToDo;
        return inspection;
    }
    if (const std::uint32_t status = LoadVendAx(board.Device); status != kStatusSuccess) {
        inspection.Status = status;
        inspection.LoadFailed = true;
        return inspection;
    }
    // The helper gets the time to start that the update road gives it.
    std::this_thread::sleep_for(kEepromPause);
    // Judged as the update road judges it, by the vendor the board reports where the library says.
    HeaderGuard guard(board.Device, [&backend](std::uint32_t device, std::uint32_t& vendorId) {
        return backend.VendorId(device, vendorId);
    });
    // Anything but a verdict means the board could not be asked (it is gone).
    if (const std::uint32_t status = guard.ClearToWrite(); status != kStatusSuccess && status != kStatusNotKv4810) {
        inspection.Status = status;
        return inspection;
    }
    inspection.Header = guard.Before();
    // A header that could not be read, or not whole, is one an update does not write: the guard
    // refuses it, and the inspection says so in its words.
    inspection.ReadStatus = guard.BeforeStatus();
    inspection.What = BoardInspection::Outcome::Inspected;
    inspection.WouldDo = WouldDo(board, guard);
    inspection.Holds = guard.Holds();
    return inspection;
}

std::optional<BootHeaderFields> HeaderFields(const std::vector<std::uint8_t>& header)
{
    if (header.size() < BOOT_HEADER_LENGTH)
        return std::nullopt;
    return BootHeaderFields{header[BOOT_MARKER_OFFSET], WordAt(header, BOOT_VID_OFFSET),
                            WordAt(header, BOOT_PID_OFFSET), WordAt(header, BOOT_DID_OFFSET),
                            header[BOOT_CONFIG_OFFSET]};
}

std::string HeaderDescription(const std::vector<std::uint8_t>& header, std::uint32_t readStatus)
{
    if (readStatus != kStatusSuccess)
        return "could not be read (status " + std::to_string(readStatus) + ")";
    std::string bytes;
    for (const std::uint8_t byte : header) {
        if (!bytes.empty())
            bytes += ' ';
        bytes += HexByte(byte);
    }
    if (header.size() < BOOT_HEADER_LENGTH) {
        if (bytes.empty())
            bytes = "no byte";
        return bytes + " (" + std::to_string(header.size()) + " of " + std::to_string(BOOT_HEADER_LENGTH) +
               " bytes arrived)";
    }
    const BootHeaderFields fields = *HeaderFields(header);
    return bytes + ": marker " + HexByte(fields.Marker) + " (" + MarkerMeaning(fields.Marker) + "), vendor " +
           HexDigits(fields.VendorId, 4) + ", product " + HexDigits(fields.ProductId, 4) + ", device " +
           HexDigits(fields.DeviceId, 4) + ", configuration " + HexByte(fields.Configuration);
}
