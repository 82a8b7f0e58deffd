// SPDX-License-Identifier: MIT
// The device libraries' functions have C linkage and may be called from C, so no exception may
// leave them: their bodies run behind these barriers, which turn one into a result.
#pragma once

#include "DeviceStatus.h"

#include <cstdint>
#include <new>

// The status `call` returns; kStatusNoMemory when it throws std::bad_alloc, kStatusOther when it
// throws anything else.
template <typename Call>
std::uint32_t StatusOf(Call&& call) noexcept
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return kStatusNoMemory;
    } catch (...) {
        return kStatusOther;
    }
}

// What `call` returns, or `fallback` when it throws (for results that are no status).
template <typename Result, typename Call>
Result ResultOr(Result fallback, Call&& call) noexcept
{
    try {
        return call();
    } catch (...) {
        return fallback;
    }
}
