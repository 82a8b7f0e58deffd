// SPDX-License-Identifier: MIT
#include "Mnemonics8051.h"

#include <array>

namespace sim {

namespace {

// One row of the opcode map (one high nibble): columns 0-5 by name, then the @Ri form
// (columns 6-7) and the Rn form (columns 8-F), where '?' stands for the register number.
struct OpcodeRow {
    std::array<const char*, 6> First;
    const char* Indirect;
    const char* RegisterForm;
};

constexpr std::array<OpcodeRow, 16> kRows{{
    {{"NOP", "AJMP addr11", "LJMP addr16", "RR A", "INC A", "INC dir"}, "INC @R?", "INC R?"},
    {{"JBC bit,rel", "ACALL addr11", "LCALL addr16", "RRC A", "DEC A", "DEC dir"}, "DEC @R?", "DEC R?"},
    {{"JB bit,rel", "AJMP addr11", "RET", "RL A", "ADD A,#data", "ADD A,dir"}, "ADD A,@R?", "ADD A,R?"},
    {{"JNB bit,rel", "ACALL addr11", "RETI", "RLC A", "ADDC A,#data", "ADDC A,dir"}, "ADDC A,@R?", "ADDC A,R?"},
    {{"JC rel", "AJMP addr11", "ORL dir,A", "ORL dir,#data", "ORL A,#data", "ORL A,dir"}, "ORL A,@R?", "ORL A,R?"},
    {{"JNC rel", "ACALL addr11", "ANL dir,A", "ANL dir,#data", "ANL A,#data", "ANL A,dir"}, "ANL A,@R?", "ANL A,R?"},
    {{"JZ rel", "AJMP addr11", "XRL dir,A", "XRL dir,#data", "XRL A,#data", "XRL A,dir"}, "XRL A,@R?", "XRL A,R?"},
    {{"JNZ rel", "ACALL addr11", "ORL C,bit", "JMP @A+DPTR", "MOV A,#data", "MOV dir,#data"},
     "MOV @R?,#data",
     "MOV R?,#data"},
    {{"SJMP rel", "AJMP addr11", "ANL C,bit", "MOVC A,@A+PC", "DIV AB", "MOV dir,dir"}, "MOV dir,@R?", "MOV dir,R?"},
    {{"MOV DPTR,#data16", "ACALL addr11", "MOV bit,C", "MOVC A,@A+DPTR", "SUBB A,#data", "SUBB A,dir"},
     "SUBB A,@R?",
     "SUBB A,R?"},
    {{"ORL C,/bit", "AJMP addr11", "MOV C,bit", "INC DPTR", "MUL AB", "(undefined)"}, "MOV @R?,dir", "MOV R?,dir"},
    {{"ANL C,/bit", "ACALL addr11", "CPL bit", "CPL C", "CJNE A,#data,rel", "CJNE A,dir,rel"},
     "CJNE @R?,#data,rel",
     "CJNE R?,#data,rel"},
    {{"PUSH dir", "AJMP addr11", "CLR bit", "CLR C", "SWAP A", "XCH A,dir"}, "XCH A,@R?", "XCH A,R?"},
    {{"POP dir", "ACALL addr11", "SETB bit", "SETB C", "DA A", "DJNZ dir,rel"}, "XCHD A,@R?", "DJNZ R?,rel"},
    {{"MOVX A,@DPTR", "AJMP addr11", "MOVX A,@R0", "MOVX A,@R1", "CLR A", "MOV A,dir"}, "MOV A,@R?", "MOV A,R?"},
    {{"MOVX @DPTR,A", "ACALL addr11", "MOVX @R0,A", "MOVX @R1,A", "CPL A", "MOV dir,A"}, "MOV @R?,A", "MOV R?,A"},
}};

} // namespace

std::string Mnemonic8051(std::uint8_t opcode)
{
    const OpcodeRow& row = kRows[opcode >> 4];
    const unsigned column = opcode & 0x0F;
    if (column < row.First.size())
        return row.First[column];
    std::string text = column < 8 ? row.Indirect : row.RegisterForm;
    text[text.find('?')] = static_cast<char>('0' + (column < 8 ? column - 6 : column - 8));
    return text;
}

} // namespace sim
