// The public single-step vectors: every opcode's registers, memory and cycle count.
#include "marrow/core/cpu6502/cpu6502.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

using namespace marrow::core::cpu6502;
using nlohmann::json;

namespace {

const std::string kDir = std::string(MARROW_TESTDATA_DIR) + "/6502/singlestep";

// A missing file reads as empty text, which the parser rejects with an exception, so absent
// vectors cannot pass unnoticed.
json readJson(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return json::parse(s.str());
}

// The array covers all 65536 addresses, so a 16-bit address cannot run outside it, and it starts
// zeroed.
struct Ram : Bus {
  std::array<std::uint8_t, 65536> mem{};
  std::uint8_t read(std::uint16_t a) override { return mem[a]; }
  void write(std::uint16_t a, std::uint8_t v) override { mem[a] = v; }
};

class Vectors : public ::testing::TestWithParam<int> {};

std::string hex2(int op) {
  char b[3];
  std::snprintf(b, sizeof b, "%02x", op);
  return b;
}

}  // namespace

TEST_P(Vectors, Opcode) {
  static const json table = readJson(kDir + "/opcodes.json");
  const int opcode = GetParam();
  const std::string key = hex2(opcode);
  const json& info = table.at(key);
  const std::string status = info.at("vector_status");
  const json tests = readJson(kDir + "/v1/" + key + ".json");
  ASSERT_FALSE(tests.empty());
  int checked = 0;
  for (const json& t : tests) {
    // Fresh memory and a fresh CPU for each vector keep registers, cycles and writes from leaking
    // into the next one.
    Ram ram;
    Cpu cpu(ram);
    const json& in = t.at("initial");
    for (const json& pair : in.at("ram")) ram.mem[pair[0].get<int>()] = pair[1].get<std::uint8_t>();
    cpu.pc = in.at("pc");
    cpu.s = in.at("s");
    cpu.a = in.at("a");
    cpu.x = in.at("x");
    cpu.y = in.at("y");
    cpu.p = in.at("p");
    const std::string name = t.at("name");
    // BRK and the jamming opcodes stop the core with pc still on the instruction, so the vector's
    // final state is not compared.
    if (opcode == 0x00 || status == "stub-jam") {
      EXPECT_EQ(cpu.step(), Stop::Brk) << name;
      EXPECT_EQ(cpu.pc, in.at("pc").get<int>());
      continue;
    }
    if (opcode == 0x8b) {
      EXPECT_EQ(cpu.step(), Stop::UnknownOpcode) << name;
      continue;
    }
    if (status == "stale-page-cross") {
      // The vectors keep an outdated model of these stores when indexing crosses a page.
      int pc = in.at("pc");
      int lo = ram.mem[(pc + 1) & 0xffff], hi = ram.mem[(pc + 2) & 0xffff];
      // This is worked out before the step, while registers and memory still hold their initial
      // values. With base 0x12F0 and index 0x20 the sum is 0x1310; the exclusive or then has a bit
      // set in the high byte, so a page was crossed and the vector is skipped.
      int base = lo | hi << 8, index = opcode == 0x9c ? cpu.x : cpu.y;
      if (opcode == 0x93) {
        // Here the operand is a zero-page pointer, whose second byte wraps from 0xFF to 0x00.
        base = ram.mem[lo] | ram.mem[(lo + 1) & 0xff] << 8;
      }
      if (((base + index) ^ base) & 0xff00) continue;
    }
    ASSERT_EQ(cpu.step(), Stop::None) << name;
    const json& out = t.at("final");
    EXPECT_EQ(cpu.pc, out.at("pc").get<int>()) << name;
    EXPECT_EQ(cpu.s, out.at("s").get<int>()) << name;
    EXPECT_EQ(cpu.a, out.at("a").get<int>()) << name;
    EXPECT_EQ(cpu.x, out.at("x").get<int>()) << name;
    EXPECT_EQ(cpu.y, out.at("y").get<int>()) << name;
    EXPECT_EQ(cpu.p, out.at("p").get<int>()) << name;
    for (const json& pair : out.at("ram")) EXPECT_EQ(ram.mem[pair[0].get<int>()], pair[1].get<int>()) << name << " @" << pair[0];
    if (status != "stale-cycles") {
      EXPECT_EQ(cpu.cycles, t.at("cycles").size()) << name;
    }
    ++checked;
  }
  // The counter covers only vectors compared in full, so an opcode marked ok must not have skipped
  // one.
  const bool stops = opcode == 0x00 || opcode == 0x8b || status == "stub-jam";
  if (status == "ok" && !stops) {
    EXPECT_EQ(checked, static_cast<int>(tests.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(AllOpcodes, Vectors, ::testing::Range(0, 256),
                         [](const ::testing::TestParamInfo<int>& info) { return "op_" + hex2(info.param); });

// The pointer 0x30FF supplies the low byte 0x34, and the high byte 0x12 comes from 0x3000.
// Carrying into the next page would read 0x99 and give 0x9934.
TEST(Cpu6502, IndirectJumpWrapsInsideItsPage) {
  Ram ram;
  Cpu cpu(ram);
  ram.mem[0x0200] = 0x6c;
  ram.mem[0x0201] = 0xff;
  ram.mem[0x0202] = 0x30;
  ram.mem[0x30ff] = 0x34;
  ram.mem[0x3000] = 0x12;
  ram.mem[0x3100] = 0x99;
  cpu.pc = 0x0200;
  ASSERT_EQ(cpu.step(), Stop::None);
  EXPECT_EQ(cpu.pc, 0x1234);
}
