/*
 * Emulates a 6502 processor one instruction at a time. step reads the opcode at pc, looks up its
 * operation, addressing mode and base cycle count, works out the operand address, and only then
 * carries out the operation. The registers, the flags in p and the cycle counter belong to Cpu and
 * carry over from one step to the next; memory is reached through rd and wr. adc, sbc and compare
 * hold the arithmetic that several operations share, including the undocumented ones that combine
 * two steps.
 */
#include "marrow/core/cpu6502/cpu6502.hpp"

namespace marrow::core::cpu6502 {
namespace {

// ACC makes load and store in step work on register a instead of memory. IMP has no operand at
// all.
enum Mode : std::uint8_t { IMP, ACC, IMM, ZP, ZPX, ZPY, ABS, ABX, ABY, IZX, IZY, REL, IND };
enum Op : std::uint8_t {
  ADC, ALR, ANC, AND, ANE, ARR, ASL, BCC, BCS, BEQ, BIT, BMI, BNE, BPL, BRK, BVC, BVS, CLC, CLD, CLI, CLV,
  CMP, CPX, CPY, DCP, DEC, DEX, DEY, EOR, INC, INX, INY, ISC, JAM, JMP, JSR, LAS, LAX, LDA, LDX, LDY, LSR,
  LXA, NOP, ORA, PHA, PHP, PLA, PLP, RLA, ROL, ROR, RRA, RTI, RTS, SAX, SBC, SBX, SEC, SED, SEI, SHA, SHX,
  SHY, SLO, SRE, STA, STX, STY, TAS, TAX, TAY, TSX, TXA, TXS, TYA
};

// Indexed by the opcode, 16 to a row, so the high nibble picks the row and the low nibble the
// column. Some operations appear under undocumented opcodes as well, such as SBC at 0xEB.
constexpr Op kOps[256] = {
    BRK, ORA, JAM, SLO, NOP, ORA, ASL, SLO, PHP, ORA, ASL, ANC, NOP, ORA, ASL, SLO,
    BPL, ORA, JAM, SLO, NOP, ORA, ASL, SLO, CLC, ORA, NOP, SLO, NOP, ORA, ASL, SLO,
    JSR, AND, JAM, RLA, BIT, AND, ROL, RLA, PLP, AND, ROL, ANC, BIT, AND, ROL, RLA,
    BMI, AND, JAM, RLA, NOP, AND, ROL, RLA, SEC, AND, NOP, RLA, NOP, AND, ROL, RLA,
    RTI, EOR, JAM, SRE, NOP, EOR, LSR, SRE, PHA, EOR, LSR, ALR, JMP, EOR, LSR, SRE,
    BVC, EOR, JAM, SRE, NOP, EOR, LSR, SRE, CLI, EOR, NOP, SRE, NOP, EOR, LSR, SRE,
    RTS, ADC, JAM, RRA, NOP, ADC, ROR, RRA, PLA, ADC, ROR, ARR, JMP, ADC, ROR, RRA,
    BVS, ADC, JAM, RRA, NOP, ADC, ROR, RRA, SEI, ADC, NOP, RRA, NOP, ADC, ROR, RRA,
    NOP, STA, NOP, SAX, STY, STA, STX, SAX, DEY, NOP, TXA, ANE, STY, STA, STX, SAX,
    BCC, STA, JAM, SHA, STY, STA, STX, SAX, TYA, STA, TXS, TAS, SHY, STA, SHX, SHA,
    LDY, LDA, LDX, LAX, LDY, LDA, LDX, LAX, TAY, LDA, TAX, LXA, LDY, LDA, LDX, LAX,
    BCS, LDA, JAM, LAX, LDY, LDA, LDX, LAX, CLV, LDA, TSX, LAS, LDY, LDA, LDX, LAX,
    CPY, CMP, NOP, DCP, CPY, CMP, DEC, DCP, INY, CMP, DEX, SBX, CPY, CMP, DEC, DCP,
    BNE, CMP, JAM, DCP, NOP, CMP, DEC, DCP, CLD, CMP, NOP, DCP, NOP, CMP, DEC, DCP,
    CPX, SBC, NOP, ISC, CPX, SBC, INC, ISC, INX, SBC, NOP, SBC, CPX, SBC, INC, ISC,
    BEQ, SBC, JAM, ISC, NOP, SBC, INC, ISC, SED, SBC, NOP, ISC, NOP, SBC, INC, ISC,
};

// Rows repeat in pairs: the even rows share one shape, the odd rows (branches) another; the
// exceptions are patched in modeOf().
constexpr Mode kEven[16] = {IMP, IZX, IMP, IZX, ZP, ZP, ZP, ZP, IMP, IMM, ACC, IMM, ABS, ABS, ABS, ABS};
constexpr Mode kOdd[16] = {REL, IZY, IMP, IZY, ZPX, ZPX, ZPX, ZPX, IMP, ABY, IMP, ABY, ABX, ABX, ABX, ABX};

// The exceptions must be tested before the shared shapes. 0xA2 is row 10, column 2 and becomes IMM
// instead of IMP; 0xB6 is row 11, column 6 and becomes ZPY instead of ZPX.
constexpr Mode modeOf(int op) {
  int row = op >> 4, col = op & 15;
  if (op == 0x20) return ABS;
  if (op == 0x6c) return IND;
  if (row >= 8 && row % 2 == 0) {  // $8x, $Ax, $Cx, $Ex: immediates in the first column and $x2
    if (col == 0 || col == 2) return IMM;
    // The shared shape has ACC in this column, but here it holds TXA, TAX, DEX and NOP, which have
    // no operand.
    if (col == 10) return IMP;
  }
  if (row == 9 || row == 11) {  // the X-register stores and loads index by Y
    if (col == 6 || col == 7) return ZPY;
    if (col == 14 || col == 15) return ABY;
  }
  return row % 2 == 0 ? kEven[col] : kOdd[col];
}

// Base counts by opcode. step adds the cycles that depend on the run: taken branches and reads
// that cross a page.
constexpr std::uint8_t kCycles[256] = {
    7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
    6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, 2, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, 2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4,
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
};

// Names the operations that pay one more cycle when indexing crosses a page. Stores and
// read-modify-write operations are left out because their table counts are fixed.
bool readsOperand(Op op) {
  switch (op) {
    case ORA: case AND: case EOR: case ADC: case SBC: case CMP: case LDA: case LDX: case LDY:
    case LAX: case LAS: case NOP:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Cpu::adc(std::uint8_t v) {
  // Carry serves directly as the number 0 or 1, which relies on C being bit 0 of p.
  const int c = p & C;
  // Decimal mode adds digit by digit: 0x19 + 0x28 gives a low sum of 17, corrected to 23, which
  // carries into the high digit, so the result is 0x47.
  if (p & D) {
    int lo = (a & 0x0f) + (v & 0x0f) + c;
    if (lo > 9) lo += 6;
    int hi = (a >> 4) + (v >> 4) + (lo > 0x0f ? 1 : 0);
    // In decimal mode Z comes from the plain binary sum, while N and V come from the high digit
    // before its correction. These lines must therefore stay ahead of the `hi > 9` step and of the
    // write to a.
    setFlag(Z, ((a + v + c) & 0xff) == 0);
    setFlag(N, hi & 8);
    setFlag(V, (((hi << 4) ^ a) & 0x80) && !((a ^ v) & 0x80));
    if (hi > 9) hi += 6;
    setFlag(C, hi > 15);
    a = static_cast<std::uint8_t>((hi << 4) | (lo & 0x0f));
  } else {
    int sum = a + v + c;
    setFlag(C, sum > 0xff);
    // Overflow means both operands have the same sign and the sum has the other: 0x50 + 0x50 =
    // 0xA0 sets V but not C. The old value of a is needed, so a is written afterwards.
    setFlag(V, (~(a ^ v) & (a ^ sum)) & 0x80);
    a = static_cast<std::uint8_t>(sum);
    nz(a);
  }
}

void Cpu::sbc(std::uint8_t v) {
  const int borrow = (p & C) ? 0 : 1;
  int diff = a - v - borrow;
  // All flags come from the binary difference, in decimal mode too; only the value left in a
  // differs. C set means that no borrow was needed.
  setFlag(C, diff >= 0);
  setFlag(V, ((a ^ v) & (a ^ diff)) & 0x80);
  nz(static_cast<std::uint8_t>(diff));
  if (p & D) {
    int lo = (a & 0x0f) - (v & 0x0f) - borrow;
    int hi = (a >> 4) - (v >> 4);
    // Bit 4 is set exactly when the digit difference is negative. For 0x42 - 0x15 the low digit is
    // -3, corrected to -9, whose low nibble is 7; the high digit drops to 2, giving 0x27.
    if (lo & 0x10) {
      lo -= 6;
      --hi;
    }
    if (hi & 0x10) hi -= 6;
    a = static_cast<std::uint8_t>((hi << 4) | (lo & 0x0f));
  } else {
    a = static_cast<std::uint8_t>(diff);
  }
}

void Cpu::compare(std::uint8_t reg, std::uint8_t v) {
  // Both values are unsigned here. The register itself and V stay unchanged.
  setFlag(C, reg >= v);
  nz(static_cast<std::uint8_t>(reg - v));
}

Stop Cpu::step() {
  const std::uint8_t opcode = rd(pc);
  const Op op = kOps[opcode];
  // These stops come before pc, the cycle count or any register changes, so pc still points at the
  // opcode that caused the stop.
  if (op == BRK || op == JAM) return Stop::Brk;
  if (op == ANE) return Stop::UnknownOpcode;
  const Mode mode = modeOf(opcode);
  pc = static_cast<std::uint16_t>(pc + 1);
  std::uint64_t spent = kCycles[opcode];

  std::uint16_t addr = 0;
  std::uint16_t base = 0;  // before indexing, for the SH* stores
  bool crossed = false;
  auto fetch = [&]() { std::uint8_t v = rd(pc); pc = static_cast<std::uint16_t>(pc + 1); return v; };
  switch (mode) {
    case IMP: case ACC: break;
    case IMM: addr = pc; pc = static_cast<std::uint16_t>(pc + 1); break;
    case ZP: addr = fetch(); break;
    // The cast keeps the sum in page zero: 0xF0 + 0x20 addresses 0x10.
    case ZPX: addr = static_cast<std::uint8_t>(fetch() + x); break;
    case ZPY: addr = static_cast<std::uint8_t>(fetch() + y); break;
    // The low byte is read in its own statement because C++ does not fix the order in which the
    // two sides of `|` are evaluated.
    case ABS: { std::uint8_t lo = fetch(); addr = static_cast<std::uint16_t>(lo | fetch() << 8); break; }
    case ABX: case ABY: {
      std::uint8_t lo = fetch();
      base = static_cast<std::uint16_t>(lo | fetch() << 8);
      addr = static_cast<std::uint16_t>(base + (mode == ABX ? x : y));
      // A page is crossed when the high byte changes: 0x20F0 + 0x20 = 0x2110 does so.
      crossed = (base ^ addr) & 0xff00;
      break;
    }
    case IZX: {
      std::uint8_t zp = static_cast<std::uint8_t>(fetch() + x);
      // The second pointer byte wraps within page zero as well, so a pointer at 0xFF takes its
      // high byte from 0x00.
      addr = static_cast<std::uint16_t>(rd(zp) | rd(static_cast<std::uint8_t>(zp + 1)) << 8);
      break;
    }
    case IZY: {
      std::uint8_t zp = fetch();
      base = static_cast<std::uint16_t>(rd(zp) | rd(static_cast<std::uint8_t>(zp + 1)) << 8);
      addr = static_cast<std::uint16_t>(base + y);
      crossed = (base ^ addr) & 0xff00;
      break;
    }
    // addr points at the offset byte and pc is already past it, so branches count from the next
    // instruction.
    case REL: addr = pc; pc = static_cast<std::uint16_t>(pc + 1); break;
    case IND: {
      std::uint8_t lo = fetch();
      std::uint16_t ptr = static_cast<std::uint16_t>(lo | fetch() << 8);
      // The processor does not carry into the high byte of the pointer: with ptr 0x10FF the high
      // byte of the target is read from 0x1000.
      std::uint16_t hiAddr = static_cast<std::uint16_t>((ptr & 0xff00) | ((ptr + 1) & 0xff));
      addr = static_cast<std::uint16_t>(rd(ptr) | rd(hiAddr) << 8);
      break;
    }
  }
  if (crossed && readsOperand(op)) ++spent;

  auto load = [&]() -> std::uint8_t { return mode == ACC ? a : rd(addr); };
  auto store = [&](std::uint8_t v) {
    if (mode == ACC) a = v;
    else wr(addr, v);
  };
  auto branch = [&](bool take) {
    std::int8_t off = static_cast<std::int8_t>(rd(addr));
    if (!take) return;
    std::uint16_t target = static_cast<std::uint16_t>(pc + off);
    // A taken branch costs one extra cycle, or two when the target lies in another page than the
    // next instruction: from 0x10F0, an offset of 0x20 leads to 0x1110 and costs two.
    spent += ((target ^ pc) & 0xff00) ? 2 : 1;
    pc = target;
  };
  auto asl = [&](std::uint8_t v) { setFlag(C, v & 0x80); v = static_cast<std::uint8_t>(v << 1); nz(v); return v; };
  auto lsr = [&](std::uint8_t v) { setFlag(C, v & 1); v = static_cast<std::uint8_t>(v >> 1); nz(v); return v; };
  auto rol = [&](std::uint8_t v) {
    // The old carry must be saved first, since the next line replaces it with the bit shifted out.
    int c = p & C;
    setFlag(C, v & 0x80);
    v = static_cast<std::uint8_t>((v << 1) | c);
    nz(v);
    return v;
  };
  auto ror = [&](std::uint8_t v) {
    int c = p & C;
    setFlag(C, v & 1);
    v = static_cast<std::uint8_t>((v >> 1) | (c << 7));
    nz(v);
    return v;
  };
  // The SH* stores AND the value with the base address's high byte plus one; when indexing
  // crosses a page, that value also replaces the high byte of the address written.
  auto unstableStore = [&](std::uint8_t reg) {
    // With base 0x12F0, index 0x20 and reg 0x0F, v is 0x0F & 0x13 = 0x03, and as the page is
    // crossed it is written to 0x0310.
    std::uint8_t v = static_cast<std::uint8_t>(reg & ((base >> 8) + 1));
    std::uint16_t target = crossed ? static_cast<std::uint16_t>((v << 8) | (addr & 0xff)) : addr;
    wr(target, v);
  };

  switch (op) {
    case ADC: adc(load()); break;
    case SBC: sbc(load()); break;
    case AND: a &= load(); nz(a); break;
    case ORA: a |= load(); nz(a); break;
    case EOR: a ^= load(); nz(a); break;
    case CMP: compare(a, load()); break;
    case CPX: compare(x, load()); break;
    case CPY: compare(y, load()); break;
    case BIT: {
      std::uint8_t v = load();
      // Z tests the AND with a, but N and V are copied from bits 7 and 6 of the operand itself. a
      // is not changed.
      setFlag(Z, (a & v) == 0);
      p = static_cast<std::uint8_t>((p & ~(N | V)) | (v & (N | V)));
      break;
    }
    case LDA: a = load(); nz(a); break;
    case LDX: x = load(); nz(x); break;
    case LDY: y = load(); nz(y); break;
    case LAX: a = x = load(); nz(a); break;
    case STA: wr(addr, a); break;
    case STX: wr(addr, x); break;
    case STY: wr(addr, y); break;
    case SAX: wr(addr, a & x); break;
    case ASL: store(asl(load())); break;
    case LSR: store(lsr(load())); break;
    case ROL: store(rol(load())); break;
    case ROR: store(ror(load())); break;
    case INC: { std::uint8_t v = static_cast<std::uint8_t>(load() + 1); nz(v); store(v); break; }
    case DEC: { std::uint8_t v = static_cast<std::uint8_t>(load() - 1); nz(v); store(v); break; }
    case SLO: { std::uint8_t v = asl(load()); store(v); a |= v; nz(a); break; }
    case RLA: { std::uint8_t v = rol(load()); store(v); a &= v; nz(a); break; }
    case SRE: { std::uint8_t v = lsr(load()); store(v); a ^= v; nz(a); break; }
    // The bit that ror shifts out is left in C and becomes the carry of the addition, so the order
    // matters.
    case RRA: { std::uint8_t v = ror(load()); store(v); adc(v); break; }
    case DCP: { std::uint8_t v = static_cast<std::uint8_t>(load() - 1); store(v); compare(a, v); break; }
    case ISC: { std::uint8_t v = static_cast<std::uint8_t>(load() + 1); store(v); sbc(v); break; }
    // C ends up equal to N, as both take bit 7 of the result.
    case ANC: a &= load(); nz(a); setFlag(C, a & 0x80); break;
    case ALR: a &= load(); a = lsr(a); break;
    case ARR: {
      std::uint8_t t = a & load();
      int c = p & C;
      if (!(p & D)) {
        a = static_cast<std::uint8_t>((t >> 1) | (c << 7));
        nz(a);
        // After the rotation C is taken from bit 6 of the result, and V from bit 6 XOR bit 5, not
        // from the bit shifted out.
        setFlag(C, a & 0x40);
        setFlag(V, ((a >> 6) ^ (a >> 5)) & 1);
      } else {
        a = static_cast<std::uint8_t>((t >> 1) | (c << 7));
        // Decimal mode sets N, Z and V from the rotated value before the digits are corrected, so
        // these lines must come first.
        setFlag(N, c);
        setFlag(Z, a == 0);
        setFlag(V, (t ^ a) & 0x40);
        // Both corrections are decided by `t`, the value before rotation. With t = 0x66 and carry
        // clear, a is 0x33, the low digit becomes 9, adding 0x60 gives 0x99, and C is set.
        if ((t & 0x0f) + (t & 0x01) > 5) a = static_cast<std::uint8_t>((a & 0xf0) | ((a + 6) & 0x0f));
        bool carry = (t & 0xf0) + (t & 0x10) > 0x50;
        if (carry) a = static_cast<std::uint8_t>(a + 0x60);
        setFlag(C, carry);
      }
      break;
    }
    case SBX: {
      std::uint8_t ax = a & x, v = load();
      // Works like a compare: the incoming carry and decimal mode play no part, and a keeps its
      // value.
      setFlag(C, ax >= v);
      x = static_cast<std::uint8_t>(ax - v);
      nz(x);
      break;
    }
    // The constant 0xEE forces all bits but 0 and 4 to one, so those two alone depend on the old
    // value of a.
    case LXA: a = x = static_cast<std::uint8_t>((a | 0xee) & load()); nz(a); break;
    case LAS: a = x = s = static_cast<std::uint8_t>(load() & s); nz(a); break;
    case SHA: unstableStore(a & x); break;
    case SHX: unstableStore(x); break;
    case SHY: unstableStore(y); break;
    case TAS: s = a & x; unstableStore(a & x); break;
    // NOP forms with an operand still perform the read, though the value is dropped.
    case NOP: if (mode != IMP) (void)load(); break;
    case BPL: branch(!(p & N)); break;
    case BMI: branch(p & N); break;
    case BVC: branch(!(p & V)); break;
    case BVS: branch(p & V); break;
    case BCC: branch(!(p & C)); break;
    case BCS: branch(p & C); break;
    case BNE: branch(!(p & Z)); break;
    case BEQ: branch(p & Z); break;
    case JMP: pc = addr; break;
    case JSR: {
      // The address pushed is that of the last byte of JSR, high byte first. A JSR at 0x8000
      // pushes 0x8002, and RTS adds 1 to resume at 0x8003.
      std::uint16_t ret = static_cast<std::uint16_t>(pc - 1);
      push(static_cast<std::uint8_t>(ret >> 8));
      push(static_cast<std::uint8_t>(ret));
      pc = addr;
      break;
    }
    case RTS: { std::uint8_t lo = pull(); pc = static_cast<std::uint16_t>((lo | pull() << 8) + 1); break; }
    case RTI: {
      // Flags come off the stack first, then the address. Unlike RTS, nothing is added to the
      // address.
      p = static_cast<std::uint8_t>((pull() & ~B) | U);
      std::uint8_t lo = pull();
      pc = static_cast<std::uint16_t>(lo | pull() << 8);
      break;
    }
    case PHA: push(a); break;
    // The pushed copy has B and U set; PLP and RTI drop B again and keep U set, so B does not
    // enter p through a pull.
    case PHP: push(p | B | U); break;
    case PLA: a = pull(); nz(a); break;
    case PLP: p = static_cast<std::uint8_t>((pull() & ~B) | U); break;
    case CLC: p &= ~C; break;
    case SEC: p |= C; break;
    case CLI: p &= ~I; break;
    case SEI: p |= I; break;
    case CLV: p &= ~V; break;
    case CLD: p &= ~D; break;
    case SED: p |= D; break;
    case TAX: x = a; nz(x); break;
    case TAY: y = a; nz(y); break;
    case TXA: a = x; nz(a); break;
    case TYA: a = y; nz(a); break;
    case TSX: x = s; nz(x); break;
    // Unlike the other transfers, this one leaves the flags alone.
    case TXS: s = x; break;
    case INX: ++x; nz(x); break;
    case INY: ++y; nz(y); break;
    case DEX: --x; nz(x); break;
    case DEY: --y; nz(y); break;
    // These have already returned at the top of step; they are listed so that the switch names
    // every Op.
    case BRK: case JAM: case ANE: break;
  }
  cycles += spent;
  return Stop::None;
}

}  // namespace marrow::core::cpu6502
