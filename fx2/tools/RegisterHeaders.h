// SPDX-License-Identifier: MIT
// Turns the register table (fx2/registers.txt; its row format is described at its head) into the
// text of the two headers that use it: fx2regs.h for the helper firmware (SDCC) and
// Fx2Registers.h for the simulator and the host code.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace fx2_tools {

struct RegisterHeaders {
    std::string Sdcc;
    std::string Cxx;
};

// A row the table may not hold; what() quotes the row (without its comment) and says why.
class RowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws RowError on the first faulty row: an unknown kind of row, a wrong number of fields or
// bit cells, an address that is not 0x followed by hex digits or lies outside its kind's space,
// a buffer of no size or running past 0xFFFF, a name that is not a C identifier or is defined
// twice, a field or alias of a register or bit not defined above it, or ';', '[' or ']' outside
// a comment.
RegisterHeaders GenerateRegisterHeaders(std::string_view table);

} // namespace fx2_tools
