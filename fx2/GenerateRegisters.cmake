# SPDX-License-Identifier: MIT
# Turns the register table into the two headers that use it. Run as a script, so that a cross
# build needs no compiler for the build machine:
#   cmake -DTABLE=<registers.txt> -DSDCC_HEADER=<fx2regs.h> -DCXX_HEADER=<Fx2Registers.h>
#         -P GenerateRegisters.cmake
# The row format is described at the head of registers.txt. A header is rewritten only when its
# text changes, so that a table edit rebuilds only what the change reaches.
cmake_minimum_required(VERSION 3.25)

foreach(required TABLE SDCC_HEADER CXX_HEADER)
    if(NOT ${required})
        message(FATAL_ERROR "GenerateRegisters.cmake needs -D${required}=...")
    endif()
endforeach()

set(row_text "")
macro(fail why)
    string(REPLACE "<semicolon>" [[;]] shown_row "${row_text}")
    string(REPLACE "<open>" "[" shown_row "${shown_row}")
    string(REPLACE "<close>" "]" shown_row "${shown_row}")
    message(FATAL_ERROR "${TABLE}: \"${shown_row}\": ${why}")
endmacro()

# Sets `out` to `value` as 0x followed by `digits` upper-case hex digits.
function(hex_text out value digits)
    math(EXPR text "${value}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${text}" 2 -1 text)
    string(TOUPPER "${text}" text)
    string(LENGTH "${text}" length)
    while(length LESS digits)
        string(PREPEND text "0")
        math(EXPR length "${length} + 1")
    endwhile()
    set(${out} "0x${text}" PARENT_SCOPE)
endfunction()

# Sets `out` to the number written as 0x... in `text`, failing unless it lies in [low, high].
macro(parse_address out text low high)
    if(NOT "${text}" MATCHES "^0x[0-9A-Fa-f]+$")
        fail("address \"${text}\" is not 0x followed by hex digits")
    endif()
    math(EXPR ${out} "${text}")
    math(EXPR lowest "${low}")
    math(EXPR highest "${high}")
    if(${out} LESS lowest OR ${out} GREATER highest)
        fail("address ${text} is outside the space of this kind of row")
    endif()
endmacro()

set(known_names "")
macro(claim_name name)
    if(NOT "${name}" MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        fail("\"${name}\" is not a C identifier")
    endif()
    if("${name}" IN_LIST known_names)
        fail("${name} is defined twice")
    endif()
    list(APPEND known_names "${name}")
endmacro()

# The C++ header keeps registers in XDATA (and their bits) in fx2::reg and the core's special
# function registers (and theirs) in fx2::sfr: the two kinds of address are of different widths.
set(sdcc_text "")
set(cxx_reg_text "")
set(cxx_sfr_text "")
macro(emit_mask register name mask)
    claim_name(${register}_${name})
    hex_text(mask_text ${mask} 2)
    string(APPEND sdcc_text "#define ${register}_${name} ${mask_text}\n")
    string(APPEND cxx_${space_of_${register}}_text "inline constexpr std::uint8_t ${register}_${name} = ${mask_text};\n")
endmacro()

# The eight bit cells of a register row, b7 first; remembers each named bit's mask.
macro(emit_bits register cells)
    set(cell_list ${cells})
    list(LENGTH cell_list cell_count)
    if(NOT cell_count EQUAL 8)
        fail("${cell_count} bit cells, where a register has 8 (b7 first, '-' for none)")
    endif()
    set(bit 7)
    foreach(cell IN LISTS cell_list)
        if(NOT cell STREQUAL "-")
            math(EXPR mask "1 << ${bit}")
            emit_mask(${register} ${cell} ${mask})
            set(bit_mask_${register}_${cell} ${mask})
        endif()
        math(EXPR bit "${bit} - 1")
    endforeach()
endmacro()

# A register row: its declaration on each side, then its bits (the row's remaining fields).
# `space` is reg or sfr, the C++ namespace the register and its bits go to.
macro(emit_register name space sdcc_declaration cxx_declaration)
    claim_name(${name})
    set(register_${name} TRUE)
    set(space_of_${name} ${space})
    string(APPEND sdcc_text "\n${sdcc_declaration};\n")
    string(APPEND cxx_${space}_text "\n${cxx_declaration};\n")
    emit_bits(${name} "${rest}")
endmacro()

# The mask of named bits of an already defined register, for field and alias rows.
macro(mask_of_bits out register bits)
    if(NOT DEFINED register_${register})
        fail("${register} is not a register defined above this row")
    endif()
    set(${out} 0)
    foreach(bit_name IN ITEMS ${bits})
        if(NOT DEFINED bit_mask_${register}_${bit_name})
            fail("${register} has no bit named ${bit_name}")
        endif()
        math(EXPR ${out} "${${out}} | ${bit_mask_${register}_${bit_name}}")
    endforeach()
endmacro()

# CMake lists split at ';' and group at '[' ']': stand-ins keep comments that use them intact.
file(READ "${TABLE}" table)
string(REPLACE ";" "<semicolon>" table "${table}")
string(REPLACE "[" "<open>" table "${table}")
string(REPLACE "]" "<close>" table "${table}")
string(REPLACE "\n" ";" rows "${table}")

foreach(row IN LISTS rows)
    string(REGEX REPLACE "#.*$" "" row_text "${row}")
    string(STRIP "${row_text}" row_text)
    if(row_text STREQUAL "")
        continue()
    endif()
    if(row_text MATCHES "<semicolon>|<open>|<close>")
        fail("';', '[' and ']' belong in comments only")
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${row_text}")
    list(LENGTH fields field_count)
    if(field_count LESS 3)
        fail("too few fields")
    endif()
    list(GET fields 0 kind)
    list(GET fields 1 where)
    list(GET fields 2 name)
    list(SUBLIST fields 3 -1 rest)

    if(kind STREQUAL "xdata")
        parse_address(address "${where}" 0 0xFFFF)
        hex_text(address_text ${address} 4)
        emit_register(${name} reg "__xdata __at(${address_text}) volatile uint8_t ${name}"
                      "inline constexpr std::uint16_t ${name} = ${address_text}")
    elseif(kind STREQUAL "sfr")
        parse_address(address "${where}" 0x80 0xFF)
        hex_text(address_text ${address} 2)
        emit_register(${name} sfr "__sfr __at(${address_text}) ${name}"
                      "inline constexpr std::uint8_t ${name} = ${address_text}")
    elseif(kind STREQUAL "buffer")
        if(NOT field_count EQUAL 4)
            fail("a buffer row is: buffer ADDRESS NAME SIZE")
        endif()
        parse_address(first "${where}" 0 0xFFFF)
        if(NOT rest MATCHES "^[1-9][0-9]*$")
            fail("size \"${rest}\" is not a positive decimal number")
        endif()
        math(EXPR last "${first} + ${rest} - 1")
        if(last GREATER 65535)
            fail("the buffer runs past 0xFFFF")
        endif()
        foreach(suffix FIRST LAST SIZE)
            claim_name(${name}_${suffix})
        endforeach()
        claim_name(${name})
        hex_text(first_text ${first} 4)
        hex_text(last_text ${last} 4)
        string(APPEND sdcc_text "\n__xdata __at(${first_text}) volatile uint8_t ${name}[${rest}];\n"
                                "#define ${name}_SIZE ${rest}\n")
        string(APPEND cxx_reg_text "\ninline constexpr std::uint16_t ${name}_FIRST = ${first_text};\n"
                               "inline constexpr std::uint16_t ${name}_LAST = ${last_text};\n"
                               "inline constexpr std::uint16_t ${name}_SIZE = ${rest};\n")
    elseif(kind STREQUAL "field")
        if(field_count LESS 5)
            fail("a field row is: field REGISTER NAME BIT BIT...")
        endif()
        mask_of_bits(mask ${where} "${rest}")
        emit_mask(${where} ${name} ${mask})
    elseif(kind STREQUAL "alias")
        if(NOT field_count EQUAL 4)
            fail("an alias row is: alias REGISTER NAME BIT")
        endif()
        mask_of_bits(mask ${where} "${rest}")
        emit_mask(${where} ${name} ${mask})
    else()
        fail("unknown kind of row \"${kind}\" (xdata, sfr, buffer, field or alias)")
    endif()
endforeach()

set(note "Generated from fx2/registers.txt by fx2/GenerateRegisters.cmake. Do not edit: change the table.")

# Writes `text` to `path` unless the file already holds exactly that.
function(write_if_changed path text)
    set(scratch "${path}.new")
    file(WRITE "${scratch}" "${text}")
    file(COPY_FILE "${scratch}" "${path}" ONLY_IF_DIFFERENT)
    file(REMOVE "${scratch}")
endfunction()

write_if_changed("${SDCC_HEADER}" "/* SPDX-License-Identifier: MIT */
/* ${note} */
/* The FX2 registers for the helper firmware (SDCC), in the reference manual's names; each bit
 * is a mask named REGISTER_BIT. */
#ifndef FX2REGS_H
#define FX2REGS_H

#include <stdint.h>
${sdcc_text}
#endif
")

write_if_changed("${CXX_HEADER}" "// SPDX-License-Identifier: MIT
// ${note}
// The FX2 registers in the reference manual's names: addresses in XDATA in fx2::reg, the 8051
// core's special function registers in fx2::sfr, bit masks named REGISTER_BIT beside their
// register.
#pragma once

#include <cstdint>

namespace fx2::reg {
${cxx_reg_text}
} // namespace fx2::reg

namespace fx2::sfr {
${cxx_sfr_text}
} // namespace fx2::sfr
")
