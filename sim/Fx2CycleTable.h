// SPDX-License-Identifier: MIT
// Machine cycles (4 clocks each) per opcode on the FX2's core, which times instructions like the
// Dallas DS80C320: mostly one cycle per instruction byte, with extra cycles for jumps, calls,
// returns, MOVC, INC DPTR, MUL and DIV. The counts follow the DS80C320 family's published
// instruction timing; the ones libfx2 relies on in its cycle-exact delay code (NOP 1, MOV A,Rn 1,
// MOV A,direct 2, PUSH 2, JC/JNC/JZ 3, JB 4, AJMP/ACALL 3, LJMP/LCALL 4, RET 4, MOVC 3,
// DJNZ direct 4) agree with it. MOVX entries hold the unstretched 2 cycles; the core adds the
// CKCON stretch. 0xA5 is undefined and never executed.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

inline constexpr std::array<std::uint8_t, 256> kFx2Cycles = {
    // x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    1, 3, 4, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 0x: NOP AJMP LJMP RR INC
    4, 3, 4, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 1x: JBC ACALL LCALL RRC DEC
    4, 3, 4, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 2x: JB AJMP RET RL ADD
    4, 3, 4, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 3x: JNB ACALL RETI RLC ADDC
    3, 3, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 4x: JC AJMP ORL
    3, 3, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 5x: JNC ACALL ANL
    3, 3, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 6x: JZ AJMP XRL
    3, 3, 2, 3, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 7x: JNZ ACALL ORL C JMP @A+DPTR MOV #
    3, 3, 2, 3, 5, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 8x: SJMP AJMP ANL C MOVC DIV MOV dir
    3, 3, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 9x: MOV DPTR ACALL MOV bit MOVC SUBB
    2, 3, 2, 3, 5, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // Ax: ORL C/ AJMP MOV C INC DPTR MUL - MOV
    2, 3, 2, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, // Bx: ANL C/ ACALL CPL CJNE
    2, 3, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // Cx: PUSH AJMP CLR SWAP XCH
    2, 3, 2, 1, 1, 4, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3, // Dx: POP ACALL SETB DA DJNZ XCHD
    2, 3, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // Ex: MOVX AJMP MOVX CLR A MOV A
    2, 3, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // Fx: MOVX ACALL MOVX CPL A MOV
};

// The hardware call that enters an interrupt is timed like LCALL (an inference: the FX2
// manual's interrupt latency figure was not available).
inline constexpr unsigned kInterruptEntryCycles = 4;

} // namespace sim
