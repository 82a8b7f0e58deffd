/* SPDX-License-Identifier: MIT */
/* PSW after ADD, ADDC, SUBB and DA A over a grid of operands, both carry states and both AC states. */
#include "finish.h"

__xdata unsigned char addFlags[16][16][2][2];
__xdata unsigned char subbFlags[16][16][2][2];
__xdata unsigned char decimal[256][2][2][2];

static unsigned char operandA, operandB, psw;
static unsigned char resultA, resultPsw;

static void runAddc(void) __naked
{
    // clang-format off
    __asm
    mov psw, _psw
    mov a, _operandA
    addc a, _operandB
    mov _resultA, a
    mov _resultPsw, psw
    mov psw, #0
    ret
    __endasm;
    // clang-format on
}

static void runSubb(void) __naked
{
    // clang-format off
    __asm
    mov psw, _psw
    mov a, _operandA
    subb a, _operandB
    mov _resultA, a
    mov _resultPsw, psw
    mov psw, #0
    ret
    __endasm;
    // clang-format on
}

static void runDa(void) __naked
{
    // clang-format off
    __asm
    mov psw, _psw
    mov a, _operandA
    da a
    mov _resultA, a
    mov _resultPsw, psw
    mov psw, #0
    ret
    __endasm;
    // clang-format on
}

void main(void)
{
    unsigned int a;
    unsigned char b, c, ac;
    for (a = 0; a < 16; a++) {
        for (b = 0; b < 16; b++) {
            for (c = 0; c < 2; c++) {
                operandA = (unsigned char)(a * 17 + 3);
                operandB = (unsigned char)(b * 16 + b);
                psw = c ? 0x80 : 0x00;
                runAddc();
                addFlags[a][b][c][0] = resultA;
                addFlags[a][b][c][1] = resultPsw;
                runSubb();
                subbFlags[a][b][c][0] = resultA;
                subbFlags[a][b][c][1] = resultPsw;
            }
        }
    }
    for (a = 0; a < 256; a++) {
        for (c = 0; c < 2; c++) {
            for (ac = 0; ac < 2; ac++) {
                operandA = (unsigned char)a;
                psw = (c ? 0x80 : 0) | (ac ? 0x40 : 0);
                runDa();
                decimal[a][c][ac][0] = resultA;
                decimal[a][c][ac][1] = resultPsw;
            }
        }
    }
    finish();
}
