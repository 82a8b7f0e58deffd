// SPDX-License-Identifier: MIT
// The MCS-51 instruction set, one case per opcode (or per opcode family), in opcode order so that
// it can be read against the instruction-set table line by line; and the step loop around it,
// kept in the same file so that the switch inlines into it.
#include "Core8051.h"

#include "Core8051Access.h"
#include "Fx2CycleTable.h"
#include "Fx2Registers.h"

#include <utility>

namespace sim {

namespace {

constexpr std::uint8_t kArithmeticFlags = fx2::sfr::PSW_CY | fx2::sfr::PSW_AC | fx2::sfr::PSW_OV;

std::uint16_t RelativeTarget(std::uint16_t pc, std::uint8_t rel)
{
    return static_cast<std::uint16_t>(pc + static_cast<std::int8_t>(rel));
}

} // namespace

void Core8051::SetArithmeticFlags(bool cy, bool ac, bool ov)
{
    std::uint8_t& psw = SfrAt(fx2::sfr::PSW);
    psw = static_cast<std::uint8_t>((psw & ~kArithmeticFlags) | (cy ? fx2::sfr::PSW_CY : 0) |
                                    (ac ? fx2::sfr::PSW_AC : 0) | (ov ? fx2::sfr::PSW_OV : 0));
}

void Core8051::Add(std::uint8_t operand, bool carryIn)
{
    const unsigned a = Acc();
    const unsigned sum = a + operand + carryIn;
    const bool ac = (a & 0x0F) + (operand & 0x0F) + carryIn > 0x0F;
    const bool ov = (~(a ^ operand) & (a ^ sum) & 0x80) != 0;
    Acc() = static_cast<std::uint8_t>(sum);
    SetArithmeticFlags(sum > 0xFF, ac, ov);
}

void Core8051::SubtractWithBorrow(std::uint8_t operand)
{
    const unsigned a = Acc();
    const unsigned borrow = Carry();
    const unsigned difference = a - operand - borrow;
    const bool ac = (a & 0x0F) < (operand & 0x0F) + borrow;
    const bool ov = ((a ^ operand) & (a ^ difference) & 0x80) != 0;
    Acc() = static_cast<std::uint8_t>(difference);
    SetArithmeticFlags(a < operand + borrow, ac, ov);
}

// DA only ever sets CY, never clears it; AC and OV are left alone.
void Core8051::DecimalAdjust()
{
    unsigned value = Acc();
    bool cy = Carry();
    if ((value & 0x0F) > 9 || (SfrAt(fx2::sfr::PSW) & fx2::sfr::PSW_AC)) {
        value += 0x06;
        cy = cy || value > 0xFF;
    }
    if (cy || (value & 0xF0) > 0x90) {
        value += 0x60;
        cy = cy || value > 0xFF;
    }
    Acc() = static_cast<std::uint8_t>(value);
    SetCarry(cy);
}

void Core8051::Multiply()
{
    const unsigned product = Acc() * SfrAt(fx2::sfr::B);
    Acc() = static_cast<std::uint8_t>(product);
    SfrAt(fx2::sfr::B) = static_cast<std::uint8_t>(product >> 8);
    SetArithmeticFlags(false, SfrAt(fx2::sfr::PSW) & fx2::sfr::PSW_AC, product > 0xFF);
}

// Dividing by zero sets OV and leaves A and B as they were (the 8051 calls them undefined).
void Core8051::Divide()
{
    const std::uint8_t divisor = SfrAt(fx2::sfr::B);
    const bool ac = SfrAt(fx2::sfr::PSW) & fx2::sfr::PSW_AC;
    if (divisor == 0) {
        SetArithmeticFlags(false, ac, true);
        return;
    }
    const std::uint8_t dividend = Acc();
    Acc() = static_cast<std::uint8_t>(dividend / divisor);
    SfrAt(fx2::sfr::B) = static_cast<std::uint8_t>(dividend % divisor);
    SetArithmeticFlags(false, ac, false);
}

void Core8051::JumpIf(bool condition, std::uint8_t rel)
{
    if (condition) {
        pc_ = RelativeTarget(pc_, rel);
    }
}

void Core8051::CompareAndJump(std::uint8_t left, std::uint8_t right, std::uint8_t rel)
{
    SetCarry(left < right);
    JumpIf(left != right, rel);
}

void Core8051::Call(std::uint16_t target)
{
    Push(static_cast<std::uint8_t>(pc_));
    Push(static_cast<std::uint8_t>(pc_ >> 8));
    pc_ = target;
}

void Core8051::ReturnFromCall()
{
    const std::uint8_t high = Pop();
    const std::uint8_t low = Pop();
    pc_ = static_cast<std::uint16_t>(high << 8 | low);
}

[[gnu::always_inline]] inline unsigned Core8051::Execute()
{
    opcodePc_ = pc_;
    const std::uint8_t op = Fetch();
    trace_[traced_++ % kTraceLength] = {opcodePc_, op};
    unsigned cycles = kFx2Cycles[op];
    // clang-format off
    switch (op) {
    case 0x00: // NOP
        break;
    case 0x01: case 0x21: case 0x41: case 0x61: case 0x81: case 0xA1: case 0xC1: case 0xE1: { // AJMP addr11
        const std::uint8_t low = Fetch();
        pc_ = static_cast<std::uint16_t>((pc_ & 0xF800) | (op & 0xE0) << 3 | low);
        break;
    }
    case 0x11: case 0x31: case 0x51: case 0x71: case 0x91: case 0xB1: case 0xD1: case 0xF1: { // ACALL addr11
        const std::uint8_t low = Fetch();
        Call(static_cast<std::uint16_t>((pc_ & 0xF800) | (op & 0xE0) << 3 | low));
        break;
    }
    case 0x02: { // LJMP addr16
        const std::uint8_t high = Fetch();
        pc_ = static_cast<std::uint16_t>(high << 8 | Fetch());
        break;
    }
    case 0x12: { // LCALL addr16
        const std::uint8_t high = Fetch();
        const std::uint8_t low = Fetch();
        Call(static_cast<std::uint16_t>(high << 8 | low));
        break;
    }
    case 0x03: // RR A
        Acc() = static_cast<std::uint8_t>(Acc() >> 1 | Acc() << 7);
        break;
    case 0x13: { // RRC A
        const bool out = Acc() & 0x01;
        Acc() = static_cast<std::uint8_t>(Acc() >> 1 | (Carry() ? 0x80 : 0));
        SetCarry(out);
        break;
    }
    case 0x23: // RL A
        Acc() = static_cast<std::uint8_t>(Acc() << 1 | Acc() >> 7);
        break;
    case 0x33: { // RLC A
        const bool out = Acc() & 0x80;
        Acc() = static_cast<std::uint8_t>(Acc() << 1 | (Carry() ? 0x01 : 0));
        SetCarry(out);
        break;
    }
    case 0x04: // INC A
        ++Acc();
        break;
    case 0x05: { // INC direct
        const std::uint8_t address = Fetch();
        WriteDirect(address, static_cast<std::uint8_t>(ReadDirect(address) + 1));
        break;
    }
    case 0x06: case 0x07: // INC @Ri
        ++Indirect(op & 1);
        break;
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F: // INC Rn
        ++Reg(op & 7);
        break;
    case 0x10: { // JBC bit, rel
        const std::uint8_t bit = Fetch();
        const std::uint8_t rel = Fetch();
        if (ReadBit(bit)) {
            WriteBit(bit, false);
            pc_ = RelativeTarget(pc_, rel);
        }
        break;
    }
    case 0x14: // DEC A
        --Acc();
        break;
    case 0x15: { // DEC direct
        const std::uint8_t address = Fetch();
        WriteDirect(address, static_cast<std::uint8_t>(ReadDirect(address) - 1));
        break;
    }
    case 0x16: case 0x17: // DEC @Ri
        --Indirect(op & 1);
        break;
    case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D: case 0x1E: case 0x1F: // DEC Rn
        --Reg(op & 7);
        break;
    case 0x20: { // JB bit, rel
        const std::uint8_t bit = Fetch();
        const std::uint8_t rel = Fetch();
        JumpIf(ReadBit(bit), rel);
        break;
    }
    case 0x30: { // JNB bit, rel
        const std::uint8_t bit = Fetch();
        const std::uint8_t rel = Fetch();
        JumpIf(!ReadBit(bit), rel);
        break;
    }
    case 0x22: // RET
        ReturnFromCall();
        break;
    case 0x32: // RETI
        ReturnFromCall();
        ReturnFromInterrupt();
        break;
    case 0x24: // ADD A, #data
        Add(Fetch(), false);
        break;
    case 0x25: // ADD A, direct
        Add(ReadDirect(Fetch()), false);
        break;
    case 0x26: case 0x27: // ADD A, @Ri
        Add(Indirect(op & 1), false);
        break;
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E: case 0x2F: // ADD A, Rn
        Add(Reg(op & 7), false);
        break;
    case 0x34: // ADDC A, #data
        Add(Fetch(), Carry());
        break;
    case 0x35: // ADDC A, direct
        Add(ReadDirect(Fetch()), Carry());
        break;
    case 0x36: case 0x37: // ADDC A, @Ri
        Add(Indirect(op & 1), Carry());
        break;
    case 0x38: case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F: // ADDC A, Rn
        Add(Reg(op & 7), Carry());
        break;
    case 0x40: { // JC rel
        const std::uint8_t rel = Fetch();
        JumpIf(Carry(), rel);
        break;
    }
    case 0x50: { // JNC rel
        const std::uint8_t rel = Fetch();
        JumpIf(!Carry(), rel);
        break;
    }
    case 0x60: { // JZ rel
        const std::uint8_t rel = Fetch();
        JumpIf(Acc() == 0, rel);
        break;
    }
    case 0x70: { // JNZ rel
        const std::uint8_t rel = Fetch();
        JumpIf(Acc() != 0, rel);
        break;
    }
    case 0x80: { // SJMP rel
        const std::uint8_t rel = Fetch();
        pc_ = RelativeTarget(pc_, rel);
        break;
    }
    case 0x42: { // ORL direct, A
        const std::uint8_t address = Fetch();
        WriteDirect(address, ReadDirect(address) | Acc());
        break;
    }
    case 0x43: { // ORL direct, #data
        const std::uint8_t address = Fetch();
        const std::uint8_t data = Fetch();
        WriteDirect(address, ReadDirect(address) | data);
        break;
    }
    case 0x44: // ORL A, #data
        Acc() |= Fetch();
        break;
    case 0x45: // ORL A, direct
        Acc() |= ReadDirect(Fetch());
        break;
    case 0x46: case 0x47: // ORL A, @Ri
        Acc() |= Indirect(op & 1);
        break;
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F: // ORL A, Rn
        Acc() |= Reg(op & 7);
        break;
    case 0x52: { // ANL direct, A
        const std::uint8_t address = Fetch();
        WriteDirect(address, ReadDirect(address) & Acc());
        break;
    }
    case 0x53: { // ANL direct, #data
        const std::uint8_t address = Fetch();
        const std::uint8_t data = Fetch();
        WriteDirect(address, ReadDirect(address) & data);
        break;
    }
    case 0x54: // ANL A, #data
        Acc() &= Fetch();
        break;
    case 0x55: // ANL A, direct
        Acc() &= ReadDirect(Fetch());
        break;
    case 0x56: case 0x57: // ANL A, @Ri
        Acc() &= Indirect(op & 1);
        break;
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F: // ANL A, Rn
        Acc() &= Reg(op & 7);
        break;
    case 0x62: { // XRL direct, A
        const std::uint8_t address = Fetch();
        WriteDirect(address, ReadDirect(address) ^ Acc());
        break;
    }
    case 0x63: { // XRL direct, #data
        const std::uint8_t address = Fetch();
        const std::uint8_t data = Fetch();
        WriteDirect(address, ReadDirect(address) ^ data);
        break;
    }
    case 0x64: // XRL A, #data
        Acc() ^= Fetch();
        break;
    case 0x65: // XRL A, direct
        Acc() ^= ReadDirect(Fetch());
        break;
    case 0x66: case 0x67: // XRL A, @Ri
        Acc() ^= Indirect(op & 1);
        break;
    case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F: // XRL A, Rn
        Acc() ^= Reg(op & 7);
        break;
    case 0x72: // ORL C, bit
        SetCarry(ReadBit(Fetch()) || Carry());
        break;
    case 0xA0: // ORL C, /bit
        SetCarry(!ReadBit(Fetch()) || Carry());
        break;
    case 0x82: // ANL C, bit
        SetCarry(ReadBit(Fetch()) && Carry());
        break;
    case 0xB0: // ANL C, /bit
        SetCarry(!ReadBit(Fetch()) && Carry());
        break;
    case 0x73: // JMP @A+DPTR
        pc_ = static_cast<std::uint16_t>(Acc() + Dptr());
        break;
    case 0x74: // MOV A, #data
        Acc() = Fetch();
        break;
    case 0x75: { // MOV direct, #data
        const std::uint8_t address = Fetch();
        WriteDirect(address, Fetch());
        break;
    }
    case 0x76: case 0x77: // MOV @Ri, #data
        Indirect(op & 1) = Fetch();
        break;
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F: // MOV Rn, #data
        Reg(op & 7) = Fetch();
        break;
    case 0x83: // MOVC A, @A+PC
        Acc() = ReadCode(static_cast<std::uint16_t>(Acc() + pc_));
        break;
    case 0x84: // DIV AB
        Divide();
        break;
    case 0x85: { // MOV direct, direct (source byte first)
        const std::uint8_t source = Fetch();
        const std::uint8_t destination = Fetch();
        WriteDirect(destination, ReadDirect(source));
        break;
    }
    case 0x86: case 0x87: // MOV direct, @Ri
        WriteDirect(Fetch(), Indirect(op & 1));
        break;
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F: // MOV direct, Rn
        WriteDirect(Fetch(), Reg(op & 7));
        break;
    case 0x90: { // MOV DPTR, #data16
        const std::uint8_t high = Fetch();
        SetDptr(static_cast<std::uint16_t>(high << 8 | Fetch()));
        break;
    }
    case 0x92: // MOV bit, C
        WriteBit(Fetch(), Carry());
        break;
    case 0x93: // MOVC A, @A+DPTR
        Acc() = ReadCode(static_cast<std::uint16_t>(Acc() + Dptr()));
        break;
    case 0x94: // SUBB A, #data
        SubtractWithBorrow(Fetch());
        break;
    case 0x95: // SUBB A, direct
        SubtractWithBorrow(ReadDirect(Fetch()));
        break;
    case 0x96: case 0x97: // SUBB A, @Ri
        SubtractWithBorrow(Indirect(op & 1));
        break;
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F: // SUBB A, Rn
        SubtractWithBorrow(Reg(op & 7));
        break;
    case 0xA2: // MOV C, bit
        SetCarry(ReadBit(Fetch()));
        break;
    case 0xA3: // INC DPTR
        SetDptr(static_cast<std::uint16_t>(Dptr() + 1));
        break;
    case 0xA4: // MUL AB
        Multiply();
        break;
    case 0xA5:
        ThrowUndefinedOpcode(op);
    case 0xA6: case 0xA7: // MOV @Ri, direct
        Indirect(op & 1) = ReadDirect(Fetch());
        break;
    case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF: // MOV Rn, direct
        Reg(op & 7) = ReadDirect(Fetch());
        break;
    case 0xB2: { // CPL bit
        const std::uint8_t bit = Fetch();
        WriteBit(bit, !ReadBit(bit));
        break;
    }
    case 0xB3: // CPL C
        SetCarry(!Carry());
        break;
    case 0xB4: { // CJNE A, #data, rel
        const std::uint8_t data = Fetch();
        CompareAndJump(Acc(), data, Fetch());
        break;
    }
    case 0xB5: { // CJNE A, direct, rel
        const std::uint8_t value = ReadDirect(Fetch());
        CompareAndJump(Acc(), value, Fetch());
        break;
    }
    case 0xB6: case 0xB7: { // CJNE @Ri, #data, rel
        const std::uint8_t data = Fetch();
        CompareAndJump(Indirect(op & 1), data, Fetch());
        break;
    }
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF: { // CJNE Rn, #data, rel
        const std::uint8_t data = Fetch();
        CompareAndJump(Reg(op & 7), data, Fetch());
        break;
    }
    case 0xC0: // PUSH direct
        Push(ReadDirect(Fetch()));
        break;
    case 0xD0: { // POP direct
        const std::uint8_t address = Fetch();
        WriteDirect(address, Pop());
        break;
    }
    case 0xC2: // CLR bit
        WriteBit(Fetch(), false);
        break;
    case 0xC3: // CLR C
        SetCarry(false);
        break;
    case 0xC4: // SWAP A
        Acc() = static_cast<std::uint8_t>(Acc() << 4 | Acc() >> 4);
        break;
    case 0xC5: { // XCH A, direct
        const std::uint8_t address = Fetch();
        const std::uint8_t value = ReadDirect(address);
        WriteDirect(address, Acc());
        Acc() = value;
        break;
    }
    case 0xC6: case 0xC7: // XCH A, @Ri
        std::swap(Acc(), Indirect(op & 1));
        break;
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF: // XCH A, Rn
        std::swap(Acc(), Reg(op & 7));
        break;
    case 0xD2: // SETB bit
        WriteBit(Fetch(), true);
        break;
    case 0xD3: // SETB C
        SetCarry(true);
        break;
    case 0xD4: // DA A
        DecimalAdjust();
        break;
    case 0xD5: { // DJNZ direct, rel
        const std::uint8_t address = Fetch();
        const auto value = static_cast<std::uint8_t>(ReadDirect(address) - 1);
        WriteDirect(address, value);
        JumpIf(value != 0, Fetch());
        break;
    }
    case 0xD6: case 0xD7: { // XCHD A, @Ri
        std::uint8_t& cell = Indirect(op & 1);
        const std::uint8_t low = cell & 0x0F;
        cell = static_cast<std::uint8_t>((cell & 0xF0) | (Acc() & 0x0F));
        Acc() = static_cast<std::uint8_t>((Acc() & 0xF0) | low);
        break;
    }
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: { // DJNZ Rn, rel
        const std::uint8_t rel = Fetch();
        JumpIf(--Reg(op & 7) != 0, rel);
        break;
    }
    case 0xE0: // MOVX A, @DPTR
        Acc() = ReadXdata(Dptr());
        cycles += MovxStretch();
        break;
    case 0xE2: case 0xE3: // MOVX A, @Ri
        Acc() = ReadXdata(static_cast<std::uint16_t>(SfrAt(fx2::sfr::MPAGE) << 8 | Reg(op & 1)));
        cycles += MovxStretch();
        break;
    case 0xE4: // CLR A
        Acc() = 0;
        break;
    case 0xE5: // MOV A, direct
        Acc() = ReadDirect(Fetch());
        break;
    case 0xE6: case 0xE7: // MOV A, @Ri
        Acc() = Indirect(op & 1);
        break;
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xEC: case 0xED: case 0xEE: case 0xEF: // MOV A, Rn
        Acc() = Reg(op & 7);
        break;
    case 0xF0: // MOVX @DPTR, A
        WriteXdata(Dptr(), Acc());
        cycles += MovxStretch();
        break;
    case 0xF2: case 0xF3: // MOVX @Ri, A
        WriteXdata(static_cast<std::uint16_t>(SfrAt(fx2::sfr::MPAGE) << 8 | Reg(op & 1)), Acc());
        cycles += MovxStretch();
        break;
    case 0xF4: // CPL A
        Acc() = static_cast<std::uint8_t>(~Acc());
        break;
    case 0xF5: // MOV direct, A
        WriteDirect(Fetch(), Acc());
        break;
    case 0xF6: case 0xF7: // MOV @Ri, A
        Indirect(op & 1) = Acc();
        break;
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: case 0xFE: case 0xFF: // MOV Rn, A
        Reg(op & 7) = Acc();
        break;
    }
    // clang-format on
    return cycles;
}

unsigned Core8051::Step()
{
    if (interruptBlocked_) {
        interruptBlocked_ = false;
    } else if (SfrAt(fx2::sfr::IE) & fx2::sfr::IE_EA) {
        if (const unsigned entry = EnterPendingInterrupt()) {
            Account(entry);
            return entry;
        }
    }
    const unsigned used = autovectorPending_ ? ExecuteAutovectored() : Execute();
    ++instructions_;
    Account(used);
    return used;
}

std::uint64_t Core8051::Run(std::uint64_t cycles)
{
    const std::uint64_t start = cycles_;
    runTarget_ = start + cycles;
    try {
        while (cycles_ < runTarget_) {
            Step();
        }
    } catch (const Unmodelled& refusal) {
        RethrowWithTrace(refusal);
    }
    return cycles_ - start;
}

// The vector instruction runs with the autovector byte patched in; the RAM is restored even if
// the instruction throws.
unsigned Core8051::ExecuteAutovectored()
{
    autovectorPending_ = false;
    struct Restore {
        std::uint8_t& Cell;
        std::uint8_t Saved;
        ~Restore() { Cell = Saved; }
    } restore{ram_[autovectorAddress_], ram_[autovectorAddress_]};
    restore.Cell = autovectorValue_;
    return Execute();
}

} // namespace sim
