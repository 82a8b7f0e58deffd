// SPDX-License-Identifier: MIT
// Mnemonics of the MCS-51 opcodes, for the instruction trace the simulator gives when it refuses
// a program. Operands are named by kind (dir, #data, rel, bit), registers by number.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

std::string Mnemonic8051(std::uint8_t opcode);

} // namespace sim
