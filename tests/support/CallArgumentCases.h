// SPDX-License-Identifier: MIT
// Calls of board/QORVEL.h's functions with malformed arguments, as one table that the tests of
// every device library run, so that all of them are seen to answer alike. Each case is one call
// to device index 0, where the test has put an old-style board, or to an index no board can hold;
// a few well-formed calls show that the board is there to be reached.
#pragma once

#include "fx2_boot.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include <gtest/gtest.h>

// QueryDeviceInfo, GenericVendorRead, GenericVendorWrite.
enum class CalledFunction { Query, Read, Write };

struct CallArgumentCase {
    const char* Name;
    CalledFunction Function;
    std::uint32_t Expected; // the status the call returns
    std::uint32_t Device = 0;
    // QueryDeviceInfo
    bool ProductId = true;              // a place for the product ID is given
    std::optional<std::uint32_t> Count; // what *count holds; nothing: count is null
    // GenericVendorRead and GenericVendorWrite; reads look at USBCS, writes hold the core in reset
    std::uint32_t Request = FX2_REQ_RAM;
    std::optional<std::uint32_t> Value; // nothing: USBCS for a read, CPUCS for a write
    std::uint32_t Index = 0;
    std::optional<std::int64_t> Length = 1; // nothing: the read's length pointer is null
    bool Data = true;                       // a buffer (read) or data (write) is given
};

inline void PrintTo(const CallArgumentCase& c, std::ostream* out)
{
    *out << c.Name;
}

std::span<const CallArgumentCase> CallArgumentCases();

// Makes the case's call and checks its status and what it wrote: a refused call leaves every
// output as it was, except that a read reports 0 bytes received when no board holds the index.
void RunCallArgumentCase(const CallArgumentCase& c);

inline std::string CallArgumentCaseName(const testing::TestParamInfo<CallArgumentCase>& info)
{
    return info.param.Name;
}
