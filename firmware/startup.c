// SPDX-License-Identifier: MIT
// The start-up code, in place of SDCC's own: this firmware has no XDATA variables and no
// initialised ones, so copying initial values and clearing XDATA (SDCC's start-up modules,
// pulled in by these symbols) would only cost code bytes. What remains is what C needs:
// the stack pointer above the variables, and every variable zero.
void startup(void) __naked
{
    // clang-format off
    __asm
    .area GSINIT0 (CODE)
__sdcc_gsinit_startup::
    mov     sp,#__start__stack - 1
__mcs51_genRAMCLEAR::
__mcs51_genXINIT::
__mcs51_genXRAMCLEAR::
    clr     a
    mov     r0,#0xFF
00001$:
    mov     @r0,a
    djnz    r0,00001$
    .area CSEG (CODE)
    __endasm;
    // clang-format on
}
