// SPDX-License-Identifier: MIT
// What the simulator's test programs share beyond the chip's registers (fx2regs.h): the XDATA
// bytes where they leave what they found for the test to read, and the clock they run at.
#ifndef TEST_PROGRAMS_PROGRAM_H
#define TEST_PROGRAMS_PROGRAM_H

#include "fx2regs.h"

#define XREG(address) (*(volatile __xdata unsigned char*)(address))

#define CPUCS_48MHZ (CPUCS_CLKSPD1 | CPUCS_CLKOE)

#endif
