/* SPDX-License-Identifier: MIT */
/* MUL AB and DIV AB over a grid of operands, with the PSW after each (division by zero: PSW only). */
#include "finish.h"

__xdata unsigned char mulResults[16][16][3];
__xdata unsigned char divResults[16][16][3];

static unsigned char left, right, outA, outB, outPsw;

static void mulAB(void) __naked
{
    // clang-format off
    __asm
    mov a, _left
    mov b, _right
    setb c
    mul ab
    mov _outA, a
    mov _outB, b
    mov _outPsw, psw
    ret
    __endasm;
    // clang-format on
}

static void divAB(void) __naked
{
    // clang-format off
    __asm
    mov a, _left
    mov b, _right
    setb c
    div ab
    mov _outA, a
    mov _outB, b
    mov _outPsw, psw
    ret
    __endasm;
    // clang-format on
}

void main(void)
{
    unsigned char i, j;
    for (i = 0; i < 16; i++) {
        for (j = 0; j < 16; j++) {
            left = (unsigned char)(i * 17 + i / 4);
            right = (unsigned char)(j * 15 + j / 5);
            mulAB();
            mulResults[i][j][0] = outA;
            mulResults[i][j][1] = outB;
            mulResults[i][j][2] = outPsw;
            divAB();
            divResults[i][j][0] = right ? outA : 0;
            divResults[i][j][1] = right ? outB : 0;
            divResults[i][j][2] = outPsw & 0x84;
        }
    }
    finish();
}
