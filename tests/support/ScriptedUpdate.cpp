// SPDX-License-Identifier: MIT
#include "ScriptedUpdate.h"

#include <algorithm>
#include <memory>

namespace scripted {

namespace {
bool isCpucsWrite(const Call& call, std::uint8_t value)
{
    return call.op == Op::VendorWrite && call.request == FX2_REQ_RAM && call.value == fx2::reg::CPUCS &&
           call.data == std::vector<std::uint8_t>{value};
}
} // namespace

bool isHold(const Call& call)
{
    return isCpucsWrite(call, fx2::reg::CPUCS_8051RES);
}

bool isRelease(const Call& call)
{
    return isCpucsWrite(call, 0);
}

bool isHeaderWrite(const Call& call)
{
    return call.op == Op::VendorWrite && call.request == HELPER_REQ_EEPROM && call.data.size() == BOOT_HEADER_LENGTH;
}

bool isWipe(const Call& call)
{
    return call.op == Op::VendorWrite && call.request == HELPER_REQ_EEPROM && call.data.size() == 1;
}

bool isReadBack(const Call& call)
{
    return call.op == Op::VendorRead && call.request == HELPER_REQ_EEPROM && call.length == BOOT_HEADER_LENGTH;
}

std::size_t countCalls(bool (*match)(const Call&))
{
    const auto& calls = ScriptedDevices::instance().calls();
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), match));
}

testing::AssertionResult wipedOnceAtTheEnd(std::uint32_t device)
{
    const auto calls = ScriptedDevices::instance().callsTo(device);
    const auto wipes = std::count_if(calls.begin(), calls.end(), isWipe);
    const auto lastWrite =
        std::find_if(calls.rbegin(), calls.rend(), [](const Call& call) { return call.op == Op::VendorWrite; });
    if (wipes != 1)
        return testing::AssertionFailure() << wipes << " wipes sent";
    if (!isWipe(*lastWrite))
        return testing::AssertionFailure() << "a write came after the wipe";
    return testing::AssertionSuccess();
}

testing::AssertionResult wipedAsTheRoadShould(std::uint32_t device, bool wiped)
{
    if (wiped)
        return wipedOnceAtTheEnd(device);
    const auto calls = ScriptedDevices::instance().callsTo(device);
    if (const auto wipes = std::count_if(calls.begin(), calls.end(), isWipe); wipes != 0)
        return testing::AssertionFailure() << wipes << " wipes sent where none should be";
    return testing::AssertionSuccess();
}

std::function<std::optional<Reply>(const Call&, std::size_t)> failAttempts(std::vector<std::optional<Fault>> attempts,
                                                                           std::function<void(const Call&)> atMoment)
{
    struct Progress {
        std::size_t attempt = 0;
        bool headerWritten = false; // in this attempt
        bool faulted = false;       // this attempt's fault was given
    };
    auto progress = std::make_shared<Progress>();
    return [progress, attempts = std::move(attempts),
            atMoment = std::move(atMoment)](const Call& call, std::size_t) -> std::optional<Reply> {
        if (isHold(call))
            *progress = {progress->attempt + 1, false, false};
        if (atMoment && (isHold(call) || isWipe(call)))
            atMoment(call);
        // The road's look at the header before it writes is no read-back.
        const bool readBeforeWrite = isReadBack(call) && !progress->headerWritten;
        progress->headerWritten = progress->headerWritten || isHeaderWrite(call);
        const std::size_t i = progress->attempt - 1;
        if (progress->attempt == 0 || i >= attempts.size() || !attempts[i] || progress->faulted ||
            !attempts[i]->at(call) || readBeforeWrite)
            return std::nullopt;
        progress->faulted = true;
        return attempts[i]->reply;
    };
}

} // namespace scripted
