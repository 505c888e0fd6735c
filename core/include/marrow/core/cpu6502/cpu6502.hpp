// An NMOS 6502 (6510 core) stepped one instruction at a time: decimal mode, the indirect-jump
// page wrap and the undocumented opcodes. BRK, the JAM opcodes and ANE ($8B), whose result
// differs from chip to chip, stop it instead of running.
#pragma once

#include <cstdint>

namespace marrow::core::cpu6502 {

class Bus {
 public:
  virtual ~Bus() = default;
  virtual std::uint8_t read(std::uint16_t address) = 0;
  virtual void write(std::uint16_t address, std::uint8_t value) = 0;
};

enum Flag : std::uint8_t { C = 1, Z = 2, I = 4, D = 8, B = 16, U = 32, V = 64, N = 128 };

enum class Stop { None, Brk, UnknownOpcode };

class Cpu {
 public:
  explicit Cpu(Bus& bus) : bus_(bus) {}

  std::uint16_t pc = 0;
  std::uint8_t a = 0, x = 0, y = 0, s = 0xfd, p = 0x24;
  std::uint64_t cycles = 0;

  // Runs one instruction and adds its cycles. On a stop nothing runs and pc stays on the opcode.
  Stop step();

 private:
  std::uint8_t rd(std::uint16_t a) { return bus_.read(a); }
  void wr(std::uint16_t a, std::uint8_t v) { bus_.write(a, v); }
  void push(std::uint8_t v) { wr(0x100 | s--, v); }
  std::uint8_t pull() { return rd(0x100 | ++s); }
  void nz(std::uint8_t v) { p = static_cast<std::uint8_t>((p & ~(N | Z)) | (v & N) | (v ? 0 : Z)); }
  void setFlag(std::uint8_t f, bool on) { p = static_cast<std::uint8_t>(on ? (p | f) : (p & ~f)); }
  void adc(std::uint8_t v);
  void sbc(std::uint8_t v);
  void compare(std::uint8_t reg, std::uint8_t v);

  Bus& bus_;
};

}  // namespace marrow::core::cpu6502
