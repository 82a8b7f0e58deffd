// SPDX-License-Identifier: MIT
// A device library for fuzzing: every answer of the four functions of QORVEL.h (device
// masks, statuses, product IDs, reported lengths, bytes read) is taken from a byte stream,
// so devices appear and vanish and answer anything at all. A call that breaks the library's
// calling rules aborts, so the fuzzer reports it.
#pragma once

#include "Backend.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzz {

class AnswerStream {
public:
    void Reset(std::span<const std::uint8_t> bytes) { bytes_ = bytes; }
    bool Exhausted() const { return bytes_.empty(); }
    // 0 once the stream is used up: then every call succeeds and reads zeros.
    std::uint8_t Byte();
    std::uint32_t Word();

private:
    std::span<const std::uint8_t> bytes_;
};

// The stream the library answers from.
AnswerStream& Answers();

// The four functions.
DeviceLibrary Library();

// The library as the fuzzed program's backend: its four functions and nothing more.
class FuzzBackend : public Backend {
public:
    DeviceLibrary Transfers() const override { return Library(); }
};

} // namespace fuzz
