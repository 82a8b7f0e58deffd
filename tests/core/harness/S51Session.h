// SPDX-License-Identifier: MIT
// Runs a HEX program on ucsim's s51 (as a subprocess, no terminal) up to a breakpoint and reads
// back its state.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace coretest {

struct S51State {
    std::uint64_t Instructions = 0;
    std::uint64_t Clocks = 0; // s51 counts 12 clocks a machine cycle on the 8052 target
    std::array<std::uint8_t, 256> Iram{};
    std::array<std::uint8_t, 128> Sfr{}; // indexed by address - 0x80
    std::vector<std::uint8_t> Xram;
};

struct S51Run {
    std::filesystem::path S51;
    std::filesystem::path Hex;
    std::uint16_t StopAddress = 0;
    std::uint16_t XramStart = 0;
    std::uint16_t XramLength = 0;
    unsigned TimeoutSeconds = 30;
};

// Runs on the 8052 target (the 8051 plus 256 bytes of internal RAM and timer 2) until PC reaches
// `stopAddress`; throws std::runtime_error if s51 fails, times out or prints no state.
S51State RunS51(const S51Run& run);

} // namespace coretest
