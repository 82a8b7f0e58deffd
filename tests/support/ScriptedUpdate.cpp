// SPDX-License-Identifier: MIT
#include "ScriptedUpdate.h"

#include <algorithm>
#include <memory>

namespace scripted {

namespace {
bool IsCpucsWrite(const Call& call, std::uint8_t value)
{
    return call.Op == Op::VendorWrite && call.Request == FX2_REQ_RAM && call.Value == fx2::reg::CPUCS &&
           call.Data == std::vector<std::uint8_t>{value};
}
} // namespace

bool IsHold(const Call& call)
{
    return IsCpucsWrite(call, fx2::reg::CPUCS_8051RES);
}

bool IsRelease(const Call& call)
{
    return IsCpucsWrite(call, 0);
}

bool IsHeaderWrite(const Call& call)
{
    return call.Op == Op::VendorWrite && call.Request == HELPER_REQ_EEPROM && call.Data.size() == BOOT_HEADER_LENGTH;
}

bool IsWipe(const Call& call)
{
    return call.Op == Op::VendorWrite && call.Request == HELPER_REQ_EEPROM && call.Data.size() == 1;
}

bool IsReadBack(const Call& call)
{
    return call.Op == Op::VendorRead && call.Request == HELPER_REQ_EEPROM && call.Length == BOOT_HEADER_LENGTH;
}

std::size_t CountCalls(bool (*match)(const Call&))
{
    const auto& calls = ScriptedDevices::Instance().Calls();
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), match));
}

testing::AssertionResult WipedOnceAtTheEnd(std::uint32_t device)
{
    const auto calls = ScriptedDevices::Instance().CallsTo(device);
    const auto wipes = std::count_if(calls.begin(), calls.end(), IsWipe);
    const auto lastWrite =
        std::find_if(calls.rbegin(), calls.rend(), [](const Call& call) { return call.Op == Op::VendorWrite; });
    if (wipes != 1)
        return testing::AssertionFailure() << wipes << " wipes sent";
    if (!IsWipe(*lastWrite))
        return testing::AssertionFailure() << "a write came after the wipe";
    return testing::AssertionSuccess();
}

testing::AssertionResult WipedAsTheRoadShould(std::uint32_t device, bool wiped)
{
    if (wiped)
        return WipedOnceAtTheEnd(device);
    const auto calls = ScriptedDevices::Instance().CallsTo(device);
    if (const auto wipes = std::count_if(calls.begin(), calls.end(), IsWipe); wipes != 0)
        return testing::AssertionFailure() << wipes << " wipes sent where none should be";
    return testing::AssertionSuccess();
}

std::function<std::optional<Reply>(const Call&, std::size_t)> FailAttempts(std::vector<std::optional<Fault>> attempts,
                                                                           std::function<void(const Call&)> atMoment)
{
    struct Progress {
        std::size_t Attempt = 0;
        bool HeaderWritten = false; // in this attempt
        bool Faulted = false;       // this attempt's fault was given
    };
    auto progress = std::make_shared<Progress>();
    return [progress, attempts = std::move(attempts),
            atMoment = std::move(atMoment)](const Call& call, std::size_t) -> std::optional<Reply> {
        if (IsHold(call))
            *progress = {progress->Attempt + 1, false, false};
        if (atMoment && (IsHold(call) || IsWipe(call)))
            atMoment(call);
        // The road's look at the header before it writes is no read-back.
        const bool readBeforeWrite = IsReadBack(call) && !progress->HeaderWritten;
        progress->HeaderWritten = progress->HeaderWritten || IsHeaderWrite(call);
        const std::size_t i = progress->Attempt - 1;
        if (progress->Attempt == 0 || i >= attempts.size() || !attempts[i] || progress->Faulted ||
            !attempts[i]->At(call) || readBeforeWrite)
            return std::nullopt;
        progress->Faulted = true;
        return attempts[i]->Reply;
    };
}

} // namespace scripted
