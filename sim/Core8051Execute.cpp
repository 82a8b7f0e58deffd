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

std::uint16_t relativeTarget(std::uint16_t pc, std::uint8_t rel)
{
    return static_cast<std::uint16_t>(pc + static_cast<std::int8_t>(rel));
}

} // namespace

void Core8051::setArithmeticFlags(bool cy, bool ac, bool ov)
{
    std::uint8_t& psw = sfrAt(fx2::sfr::PSW);
    psw = static_cast<std::uint8_t>((psw & ~kArithmeticFlags) | (cy ? fx2::sfr::PSW_CY : 0) |
                                    (ac ? fx2::sfr::PSW_AC : 0) | (ov ? fx2::sfr::PSW_OV : 0));
}

void Core8051::add(std::uint8_t operand, bool carryIn)
{
    const unsigned a = acc();
    const unsigned sum = a + operand + carryIn;
    const bool ac = (a & 0x0F) + (operand & 0x0F) + carryIn > 0x0F;
    const bool ov = (~(a ^ operand) & (a ^ sum) & 0x80) != 0;
    acc() = static_cast<std::uint8_t>(sum);
    setArithmeticFlags(sum > 0xFF, ac, ov);
}

void Core8051::subtractWithBorrow(std::uint8_t operand)
{
    const unsigned a = acc();
    const unsigned borrow = carry();
    const unsigned difference = a - operand - borrow;
    const bool ac = (a & 0x0F) < (operand & 0x0F) + borrow;
    const bool ov = ((a ^ operand) & (a ^ difference) & 0x80) != 0;
    acc() = static_cast<std::uint8_t>(difference);
    setArithmeticFlags(a < operand + borrow, ac, ov);
}

// DA only ever sets CY, never clears it; AC and OV are left alone.
void Core8051::decimalAdjust()
{
    unsigned value = acc();
    bool cy = carry();
    if ((value & 0x0F) > 9 || (sfrAt(fx2::sfr::PSW) & fx2::sfr::PSW_AC)) {
        value += 0x06;
        cy = cy || value > 0xFF;
    }
    if (cy || (value & 0xF0) > 0x90) {
        value += 0x60;
        cy = cy || value > 0xFF;
    }
    acc() = static_cast<std::uint8_t>(value);
    setCarry(cy);
}

void Core8051::multiply()
{
    const unsigned product = acc() * sfrAt(fx2::sfr::B);
    acc() = static_cast<std::uint8_t>(product);
    sfrAt(fx2::sfr::B) = static_cast<std::uint8_t>(product >> 8);
    setArithmeticFlags(false, sfrAt(fx2::sfr::PSW) & fx2::sfr::PSW_AC, product > 0xFF);
}

// Dividing by zero sets OV and leaves A and B as they were (the 8051 calls them undefined).
void Core8051::divide()
{
    const std::uint8_t divisor = sfrAt(fx2::sfr::B);
    const bool ac = sfrAt(fx2::sfr::PSW) & fx2::sfr::PSW_AC;
    if (divisor == 0) {
        setArithmeticFlags(false, ac, true);
        return;
    }
    const std::uint8_t dividend = acc();
    acc() = static_cast<std::uint8_t>(dividend / divisor);
    sfrAt(fx2::sfr::B) = static_cast<std::uint8_t>(dividend % divisor);
    setArithmeticFlags(false, ac, false);
}

void Core8051::jumpIf(bool condition, std::uint8_t rel)
{
    if (condition) {
        pc_ = relativeTarget(pc_, rel);
    }
}

void Core8051::compareAndJump(std::uint8_t left, std::uint8_t right, std::uint8_t rel)
{
    setCarry(left < right);
    jumpIf(left != right, rel);
}

void Core8051::call(std::uint16_t target)
{
    push(static_cast<std::uint8_t>(pc_));
    push(static_cast<std::uint8_t>(pc_ >> 8));
    pc_ = target;
}

void Core8051::returnFromCall()
{
    const std::uint8_t high = pop();
    const std::uint8_t low = pop();
    pc_ = static_cast<std::uint16_t>(high << 8 | low);
}

[[gnu::always_inline]] inline unsigned Core8051::execute()
{
    opcodePc_ = pc_;
    const std::uint8_t op = fetch();
    trace_[traced_++ % kTraceLength] = {opcodePc_, op};
    unsigned cycles = kFx2Cycles[op];
    // clang-format off
    switch (op) {
    case 0x00: // NOP
        break;
    case 0x01: case 0x21: case 0x41: case 0x61: case 0x81: case 0xA1: case 0xC1: case 0xE1: { // AJMP addr11
        const std::uint8_t low = fetch();
        pc_ = static_cast<std::uint16_t>((pc_ & 0xF800) | (op & 0xE0) << 3 | low);
        break;
    }
    case 0x11: case 0x31: case 0x51: case 0x71: case 0x91: case 0xB1: case 0xD1: case 0xF1: { // ACALL addr11
        const std::uint8_t low = fetch();
        call(static_cast<std::uint16_t>((pc_ & 0xF800) | (op & 0xE0) << 3 | low));
        break;
    }
    case 0x02: { // LJMP addr16
        const std::uint8_t high = fetch();
        pc_ = static_cast<std::uint16_t>(high << 8 | fetch());
        break;
    }
    case 0x12: { // LCALL addr16
        const std::uint8_t high = fetch();
        const std::uint8_t low = fetch();
        call(static_cast<std::uint16_t>(high << 8 | low));
        break;
    }
    case 0x03: // RR A
        acc() = static_cast<std::uint8_t>(acc() >> 1 | acc() << 7);
        break;
    case 0x13: { // RRC A
        const bool out = acc() & 0x01;
        acc() = static_cast<std::uint8_t>(acc() >> 1 | (carry() ? 0x80 : 0));
        setCarry(out);
        break;
    }
    case 0x23: // RL A
        acc() = static_cast<std::uint8_t>(acc() << 1 | acc() >> 7);
        break;
    case 0x33: { // RLC A
        const bool out = acc() & 0x80;
        acc() = static_cast<std::uint8_t>(acc() << 1 | (carry() ? 0x01 : 0));
        setCarry(out);
        break;
    }
    case 0x04: // INC A
        ++acc();
        break;
    case 0x05: { // INC direct
        const std::uint8_t address = fetch();
        writeDirect(address, static_cast<std::uint8_t>(readDirect(address) + 1));
        break;
    }
    case 0x06: case 0x07: // INC @Ri
        ++indirect(op & 1);
        break;
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F: // INC Rn
        ++reg(op & 7);
        break;
    case 0x10: { // JBC bit, rel
        const std::uint8_t bit = fetch();
        const std::uint8_t rel = fetch();
        if (readBit(bit)) {
            writeBit(bit, false);
            pc_ = relativeTarget(pc_, rel);
        }
        break;
    }
    case 0x14: // DEC A
        --acc();
        break;
    case 0x15: { // DEC direct
        const std::uint8_t address = fetch();
        writeDirect(address, static_cast<std::uint8_t>(readDirect(address) - 1));
        break;
    }
    case 0x16: case 0x17: // DEC @Ri
        --indirect(op & 1);
        break;
    case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D: case 0x1E: case 0x1F: // DEC Rn
        --reg(op & 7);
        break;
    case 0x20: { // JB bit, rel
        const std::uint8_t bit = fetch();
        const std::uint8_t rel = fetch();
        jumpIf(readBit(bit), rel);
        break;
    }
    case 0x30: { // JNB bit, rel
        const std::uint8_t bit = fetch();
        const std::uint8_t rel = fetch();
        jumpIf(!readBit(bit), rel);
        break;
    }
    case 0x22: // RET
        returnFromCall();
        break;
    case 0x32: // RETI
        returnFromCall();
        returnFromInterrupt();
        break;
    case 0x24: // ADD A, #data
        add(fetch(), false);
        break;
    case 0x25: // ADD A, direct
        add(readDirect(fetch()), false);
        break;
    case 0x26: case 0x27: // ADD A, @Ri
        add(indirect(op & 1), false);
        break;
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E: case 0x2F: // ADD A, Rn
        add(reg(op & 7), false);
        break;
    case 0x34: // ADDC A, #data
        add(fetch(), carry());
        break;
    case 0x35: // ADDC A, direct
        add(readDirect(fetch()), carry());
        break;
    case 0x36: case 0x37: // ADDC A, @Ri
        add(indirect(op & 1), carry());
        break;
    case 0x38: case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F: // ADDC A, Rn
        add(reg(op & 7), carry());
        break;
    case 0x40: { // JC rel
        const std::uint8_t rel = fetch();
        jumpIf(carry(), rel);
        break;
    }
    case 0x50: { // JNC rel
        const std::uint8_t rel = fetch();
        jumpIf(!carry(), rel);
        break;
    }
    case 0x60: { // JZ rel
        const std::uint8_t rel = fetch();
        jumpIf(acc() == 0, rel);
        break;
    }
    case 0x70: { // JNZ rel
        const std::uint8_t rel = fetch();
        jumpIf(acc() != 0, rel);
        break;
    }
    case 0x80: { // SJMP rel
        const std::uint8_t rel = fetch();
        pc_ = relativeTarget(pc_, rel);
        break;
    }
    case 0x42: { // ORL direct, A
        const std::uint8_t address = fetch();
        writeDirect(address, readDirect(address) | acc());
        break;
    }
    case 0x43: { // ORL direct, #data
        const std::uint8_t address = fetch();
        const std::uint8_t data = fetch();
        writeDirect(address, readDirect(address) | data);
        break;
    }
    case 0x44: // ORL A, #data
        acc() |= fetch();
        break;
    case 0x45: // ORL A, direct
        acc() |= readDirect(fetch());
        break;
    case 0x46: case 0x47: // ORL A, @Ri
        acc() |= indirect(op & 1);
        break;
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F: // ORL A, Rn
        acc() |= reg(op & 7);
        break;
    case 0x52: { // ANL direct, A
        const std::uint8_t address = fetch();
        writeDirect(address, readDirect(address) & acc());
        break;
    }
    case 0x53: { // ANL direct, #data
        const std::uint8_t address = fetch();
        const std::uint8_t data = fetch();
        writeDirect(address, readDirect(address) & data);
        break;
    }
    case 0x54: // ANL A, #data
        acc() &= fetch();
        break;
    case 0x55: // ANL A, direct
        acc() &= readDirect(fetch());
        break;
    case 0x56: case 0x57: // ANL A, @Ri
        acc() &= indirect(op & 1);
        break;
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F: // ANL A, Rn
        acc() &= reg(op & 7);
        break;
    case 0x62: { // XRL direct, A
        const std::uint8_t address = fetch();
        writeDirect(address, readDirect(address) ^ acc());
        break;
    }
    case 0x63: { // XRL direct, #data
        const std::uint8_t address = fetch();
        const std::uint8_t data = fetch();
        writeDirect(address, readDirect(address) ^ data);
        break;
    }
    case 0x64: // XRL A, #data
        acc() ^= fetch();
        break;
    case 0x65: // XRL A, direct
        acc() ^= readDirect(fetch());
        break;
    case 0x66: case 0x67: // XRL A, @Ri
        acc() ^= indirect(op & 1);
        break;
    case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F: // XRL A, Rn
        acc() ^= reg(op & 7);
        break;
    case 0x72: // ORL C, bit
        setCarry(readBit(fetch()) || carry());
        break;
    case 0xA0: // ORL C, /bit
        setCarry(!readBit(fetch()) || carry());
        break;
    case 0x82: // ANL C, bit
        setCarry(readBit(fetch()) && carry());
        break;
    case 0xB0: // ANL C, /bit
        setCarry(!readBit(fetch()) && carry());
        break;
    case 0x73: // JMP @A+DPTR
        pc_ = static_cast<std::uint16_t>(acc() + dptr());
        break;
    case 0x74: // MOV A, #data
        acc() = fetch();
        break;
    case 0x75: { // MOV direct, #data
        const std::uint8_t address = fetch();
        writeDirect(address, fetch());
        break;
    }
    case 0x76: case 0x77: // MOV @Ri, #data
        indirect(op & 1) = fetch();
        break;
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F: // MOV Rn, #data
        reg(op & 7) = fetch();
        break;
    case 0x83: // MOVC A, @A+PC
        acc() = readCode(static_cast<std::uint16_t>(acc() + pc_));
        break;
    case 0x84: // DIV AB
        divide();
        break;
    case 0x85: { // MOV direct, direct (source byte first)
        const std::uint8_t source = fetch();
        const std::uint8_t destination = fetch();
        writeDirect(destination, readDirect(source));
        break;
    }
    case 0x86: case 0x87: // MOV direct, @Ri
        writeDirect(fetch(), indirect(op & 1));
        break;
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F: // MOV direct, Rn
        writeDirect(fetch(), reg(op & 7));
        break;
    case 0x90: { // MOV DPTR, #data16
        const std::uint8_t high = fetch();
        setDptr(static_cast<std::uint16_t>(high << 8 | fetch()));
        break;
    }
    case 0x92: // MOV bit, C
        writeBit(fetch(), carry());
        break;
    case 0x93: // MOVC A, @A+DPTR
        acc() = readCode(static_cast<std::uint16_t>(acc() + dptr()));
        break;
    case 0x94: // SUBB A, #data
        subtractWithBorrow(fetch());
        break;
    case 0x95: // SUBB A, direct
        subtractWithBorrow(readDirect(fetch()));
        break;
    case 0x96: case 0x97: // SUBB A, @Ri
        subtractWithBorrow(indirect(op & 1));
        break;
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F: // SUBB A, Rn
        subtractWithBorrow(reg(op & 7));
        break;
    case 0xA2: // MOV C, bit
        setCarry(readBit(fetch()));
        break;
    case 0xA3: // INC DPTR
        setDptr(static_cast<std::uint16_t>(dptr() + 1));
        break;
    case 0xA4: // MUL AB
        multiply();
        break;
    case 0xA5:
        throwUndefinedOpcode(op);
    case 0xA6: case 0xA7: // MOV @Ri, direct
        indirect(op & 1) = readDirect(fetch());
        break;
    case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF: // MOV Rn, direct
        reg(op & 7) = readDirect(fetch());
        break;
    case 0xB2: { // CPL bit
        const std::uint8_t bit = fetch();
        writeBit(bit, !readBit(bit));
        break;
    }
    case 0xB3: // CPL C
        setCarry(!carry());
        break;
    case 0xB4: { // CJNE A, #data, rel
        const std::uint8_t data = fetch();
        compareAndJump(acc(), data, fetch());
        break;
    }
    case 0xB5: { // CJNE A, direct, rel
        const std::uint8_t value = readDirect(fetch());
        compareAndJump(acc(), value, fetch());
        break;
    }
    case 0xB6: case 0xB7: { // CJNE @Ri, #data, rel
        const std::uint8_t data = fetch();
        compareAndJump(indirect(op & 1), data, fetch());
        break;
    }
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF: { // CJNE Rn, #data, rel
        const std::uint8_t data = fetch();
        compareAndJump(reg(op & 7), data, fetch());
        break;
    }
    case 0xC0: // PUSH direct
        push(readDirect(fetch()));
        break;
    case 0xD0: { // POP direct
        const std::uint8_t address = fetch();
        writeDirect(address, pop());
        break;
    }
    case 0xC2: // CLR bit
        writeBit(fetch(), false);
        break;
    case 0xC3: // CLR C
        setCarry(false);
        break;
    case 0xC4: // SWAP A
        acc() = static_cast<std::uint8_t>(acc() << 4 | acc() >> 4);
        break;
    case 0xC5: { // XCH A, direct
        const std::uint8_t address = fetch();
        const std::uint8_t value = readDirect(address);
        writeDirect(address, acc());
        acc() = value;
        break;
    }
    case 0xC6: case 0xC7: // XCH A, @Ri
        std::swap(acc(), indirect(op & 1));
        break;
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF: // XCH A, Rn
        std::swap(acc(), reg(op & 7));
        break;
    case 0xD2: // SETB bit
        writeBit(fetch(), true);
        break;
    case 0xD3: // SETB C
        setCarry(true);
        break;
    case 0xD4: // DA A
        decimalAdjust();
        break;
    case 0xD5: { // DJNZ direct, rel
        const std::uint8_t address = fetch();
        const auto value = static_cast<std::uint8_t>(readDirect(address) - 1);
        writeDirect(address, value);
        jumpIf(value != 0, fetch());
        break;
    }
    case 0xD6: case 0xD7: { // XCHD A, @Ri
        std::uint8_t& cell = indirect(op & 1);
        const std::uint8_t low = cell & 0x0F;
        cell = static_cast<std::uint8_t>((cell & 0xF0) | (acc() & 0x0F));
        acc() = static_cast<std::uint8_t>((acc() & 0xF0) | low);
        break;
    }
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: { // DJNZ Rn, rel
        const std::uint8_t rel = fetch();
        jumpIf(--reg(op & 7) != 0, rel);
        break;
    }
    case 0xE0: // MOVX A, @DPTR
        acc() = readXdata(dptr());
        cycles += movxStretch();
        break;
    case 0xE2: case 0xE3: // MOVX A, @Ri
        acc() = readXdata(static_cast<std::uint16_t>(sfrAt(fx2::sfr::MPAGE) << 8 | reg(op & 1)));
        cycles += movxStretch();
        break;
    case 0xE4: // CLR A
        acc() = 0;
        break;
    case 0xE5: // MOV A, direct
        acc() = readDirect(fetch());
        break;
    case 0xE6: case 0xE7: // MOV A, @Ri
        acc() = indirect(op & 1);
        break;
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xEC: case 0xED: case 0xEE: case 0xEF: // MOV A, Rn
        acc() = reg(op & 7);
        break;
    case 0xF0: // MOVX @DPTR, A
        writeXdata(dptr(), acc());
        cycles += movxStretch();
        break;
    case 0xF2: case 0xF3: // MOVX @Ri, A
        writeXdata(static_cast<std::uint16_t>(sfrAt(fx2::sfr::MPAGE) << 8 | reg(op & 1)), acc());
        cycles += movxStretch();
        break;
    case 0xF4: // CPL A
        acc() = static_cast<std::uint8_t>(~acc());
        break;
    case 0xF5: // MOV direct, A
        writeDirect(fetch(), acc());
        break;
    case 0xF6: case 0xF7: // MOV @Ri, A
        indirect(op & 1) = acc();
        break;
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: case 0xFE: case 0xFF: // MOV Rn, A
        reg(op & 7) = acc();
        break;
    }
    // clang-format on
    return cycles;
}

unsigned Core8051::step()
{
    if (interruptBlocked_) {
        interruptBlocked_ = false;
    } else if (sfrAt(fx2::sfr::IE) & fx2::sfr::IE_EA) {
        if (const unsigned entry = enterPendingInterrupt()) {
            account(entry);
            return entry;
        }
    }
    const unsigned used = autovectorPending_ ? executeAutovectored() : execute();
    ++instructions_;
    account(used);
    return used;
}

std::uint64_t Core8051::run(std::uint64_t cycles)
{
    const std::uint64_t start = cycles_;
    runTarget_ = start + cycles;
    try {
        while (cycles_ < runTarget_) {
            step();
        }
    } catch (const Unmodelled& refusal) {
        rethrowWithTrace(refusal);
    }
    return cycles_ - start;
}

// The vector instruction runs with the autovector byte patched in; the RAM is restored even if
// the instruction throws.
unsigned Core8051::executeAutovectored()
{
    autovectorPending_ = false;
    struct Restore {
        std::uint8_t& cell;
        std::uint8_t saved;
        ~Restore() { cell = saved; }
    } restore{ram_[autovectorAddress_], ram_[autovectorAddress_]};
    restore.cell = autovectorValue_;
    return execute();
}

} // namespace sim
