/* SPDX-License-Identifier: MIT */
/* Parks the CPU on the label where both simulators stop and compare. */
#ifndef FINISH_H
#define FINISH_H

static void finish(void) __naked
{
    // clang-format off
    __asm
end_of_program::
    sjmp end_of_program
    __endasm;
    // clang-format on
}

#endif
