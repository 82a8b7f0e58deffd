// SPDX-License-Identifier: MIT
#include "HeaderGuard.h"

#include "DeviceStatus.h"
#include "IDProgram.h"
#include "QORVEL.h"
#include "fx2_boot.h"
#include "helper_protocol.h"

#include <algorithm>
#include <array>

namespace {

std::uint32_t ReportedProductId(std::uint32_t device, std::uint32_t& productId)
{
    return QueryDeviceInfo(device, &productId, nullptr, nullptr, nullptr, nullptr);
}

// The header as the helper reads it; empty when the read failed.
std::vector<std::uint8_t> ReadHeader(std::uint32_t device, std::uint32_t& status)
{
    std::array<std::uint8_t, BOOT_HEADER_LENGTH> header{};
    std::int32_t count = header.size();
    status = GenericVendorRead(device, HELPER_REQ_EEPROM, BOOT_HEADER_ADDR, 0, &count, header.data());
    if (status != kStatusSuccess)
        return {};
    return {header.begin(), header.begin() + std::clamp<std::int32_t>(count, 0, header.size())};
}

// Whether our writes can have turned `before` into `now`: each byte as it was or as the new header
// has it, the first also cleared (the helper clears it first and writes it last). Anything else
// is another board's EEPROM. Headers that were not read whole tell nothing.
bool CouldBecome(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& now)
{
    if (before.size() != IDHeader.size() || now.size() != IDHeader.size())
        return true;
    for (std::size_t n = 0; n < now.size(); ++n) {
        const bool cleared = n == BOOT_MARKER_OFFSET && now[n] == BOOT_MARKER_BLANK;
        if (now[n] != before[n] && now[n] != IDHeader[n] && !cleared)
            return false;
    }
    return true;
}

} // namespace

std::uint32_t HeaderGuard::ClearToWrite()
{
    refused_ = false;
    std::uint32_t productId = 0;
    if (const std::uint32_t status = ReportedProductId(device_, productId); status != kStatusSuccess)
        return status;
    std::uint32_t status = kStatusSuccess;
    std::vector<std::uint8_t> header = ReadHeader(device_, status);
    if (status == kStatusNoDevice)
        return status;
    if (found_ && !SameBoard(productId, header))
        ForgetBoard();
    if (!found_) {
        board::EepromVerdict verdict = board::JudgeEeprom({status, header}, ReportedIdentity(productId));
        found_ = Finding{productId, std::move(header), status, std::move(verdict)};
    }
    if (!confirmed_ && !found_->Verdict.Kv4810) {
        refused_ = true;
        return kStatusNotKv4810;
    }
    if (!found_->Recorded && beforeFirstWrite_)
        beforeFirstWrite_();
    found_->Recorded = true;
    return kStatusSuccess;
}

board::ReportedIdentity HeaderGuard::ReportedIdentity(std::uint32_t productId) const
{
    std::uint32_t vendorId = 0;
    if (!vendorId_ || vendorId_(device_, vendorId) != kStatusSuccess)
        return {productId, std::nullopt};
    return {productId, vendorId};
}

// What the guard knew belongs to the board it was learnt from, the user's word included.
void HeaderGuard::ForgetBoard()
{
    confirmed_ = false;
    found_.reset();
    after_.clear();
}

bool HeaderGuard::SameBoard() const
{
    std::uint32_t productId = 0;
    if (!found_ || ReportedProductId(device_, productId) != kStatusSuccess)
        return false;
    std::uint32_t status = kStatusSuccess;
    return SameBoard(productId, ReadHeader(device_, status));
}

bool HeaderGuard::SameBoard(std::uint32_t productId, const std::vector<std::uint8_t>& header) const
{
    return productId == found_->ProductId && CouldBecome(found_->Header, header);
}
