// SPDX-License-Identifier: MIT
#include "UpdateRoad.h"

#include "Backend.h"
#include "DeviceStatus.h"
#include "HeaderGuard.h"
#include "Program.h"
#include "UpdateLog.h"

#include <algorithm>

namespace {

// Only a header write can leave a mixed header behind. An attempt that failed loading the
// helper sent nothing to the EEPROM, so its header is as it was, and wiping it would destroy
// an identity that may well be valid.
bool ReachedHeaderWrite(const UpdateResult& attempt)
{
    return !attempt.FailedAt(UpdateStage::FirmwareLoad);
}

std::optional<std::uint32_t> WipeAfter(std::uint32_t device, const Backend& backend, const UpdateResult& first,
                                       const UpdateResult& second, const HeaderGuard& guard)
{
    if (backend.Unreachable(device) || !(ReachedHeaderWrite(first) || ReachedHeaderWrite(second)) || !guard.SameBoard())
        return std::nullopt;
    return EraseIDStatus(device);
}

RoadOutcome UpdateWithRetry(std::uint32_t device, const Backend& backend, UpdateProgress& progress, HeaderGuard& guard)
{
    const UpdateResult first = UpdateID(device, guard);
    if (first.Succeeded())
        return {first};
    if (RefusedAsNoKv4810(first)) {
        progress.GaveUp(first);
        return {first};
    }
    progress.Retrying(first);
    const UpdateResult second = UpdateID(device, guard);
    if (second.Succeeded())
        return {second};
    progress.GaveUp(second);
    if (RefusedAsNoKv4810(second))
        return {second};
    return {second, WipeAfter(device, backend, first, second, guard)};
}

std::string RefusalOf(std::uint32_t device, const Backend& backend, const UpdateResult& result,
                      const HeaderGuard& guard)
{
    if (!RefusedAsNoKv4810(result))
        return {};
    if (std::string holds = guard.Holds(); !holds.empty())
        return holds;
    // A device library's own check refused what the road's guard let through.
    std::string holds = backend.Refusal(device);
    return holds.empty() ? "what the device library would not overwrite" : holds;
}

} // namespace

// A refusal is final, whoever made it: the road's guard, or a device library's own check.
bool RefusedAsNoKv4810(const UpdateResult& attempt)
{
    return attempt.FailedAt(UpdateStage::HeaderWrite) && attempt.Code == kStatusNotKv4810;
}

std::string HeaderHex(const std::vector<std::uint8_t>& header)
{
    if (header.empty())
        return "-";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : header) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

bool RoadOutcome::HeaderUnchanged() const
{
    return !HeaderAfter.empty() && HeaderAfter == HeaderBefore &&
           !std::equal(IDHeader.begin(), IDHeader.end(), HeaderAfter.begin(), HeaderAfter.end());
}

RoadOutcome RunUpdateRoad(std::uint32_t device, const Program& program, const LoggedBoard& board,
                          UpdateProgress& progress, Confirmation confirmation)
{
    Backend& backend = *program.Backend;
    HeaderGuard guard(
        device, [&backend](std::uint32_t index, std::uint32_t& vendorId) { return backend.VendorId(index, vendorId); });
    if (confirmation == Confirmation::Given) {
        guard.Confirm();
        backend.ConfirmBoard(device);
    }
    // A program killed in the middle of the road still leaves what the board held.
    if (program.Log)
        guard.BeforeFirstWrite([&] { program.Log->Begun(board, guard.Before()); });
    RoadOutcome outcome = UpdateWithRetry(device, backend, progress, guard);
    outcome.Refusal = RefusalOf(device, backend, outcome.Result, guard);
    outcome.HeaderBefore = guard.Before();
    outcome.HeaderAfter = guard.After();
    if (program.Log)
        program.Log->Append(board, outcome);
    return outcome;
}
