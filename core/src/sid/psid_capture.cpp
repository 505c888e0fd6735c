// PSID header, the emulated C64 around the 6502, and the frame-by-frame capture of the SID.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "marrow/core/cpu6502/cpu6502.hpp"
#include "marrow/core/sid/import.hpp"

namespace marrow::core::sid {
namespace {

using cpu6502::Cpu;
using cpu6502::Stop;

// There is no bounds check here; readPsidHeader tests the file size before it reads each group of
// fields.
int be16(const std::vector<std::uint8_t>& f, std::size_t at) { return f[at] << 8 | f[at + 1]; }

// Header strings are Latin-1; the tune keeps them as UTF-8.
std::string text32(const std::vector<std::uint8_t>& f, std::size_t at) {
  std::string s;
  // The field ends at a zero byte, after 32 bytes or at the end of the file, so a full field needs
  // no terminator.
  for (std::size_t i = at; i < at + 32 && i < f.size() && f[i]; ++i) {
    const std::uint8_t c = f[i];
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else {
      // Latin-1 codes from 0x80 up take two UTF-8 bytes: 0xE9 becomes C3 A9.
      s += static_cast<char>(0xc0 | c >> 6);
      s += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::string hex(int v, int digits) {
  char buf[8];
  std::snprintf(buf, sizeof buf, digits == 2 ? "%02X" : "%04X", v);
  return buf;
}

std::string capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
  return s;
}

std::string fixed(double v, int places) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

// The C64 as a PSID player sees it: RAM, the processor port, the raster line, the SID and the
// CIA timer latch.
class Machine : public cpu6502::Bus {
 public:
  std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(65536, 0);
  // Marks each address the program has stored to, which lets isRom tell copied code from memory
  // that was never filled.
  std::vector<bool> written = std::vector<bool>(65536, false);
  // The loaded image, with the end exclusive. Code in this range runs even where a ROM would lie.
  int imageStart = 0, imageEnd = 0;
  // The last value written to each register of the first SID; captureSid copies it once a frame.
  Snapshot sid{};
  // Bit v is set when voice v's gate goes from 0 to 1. It catches a gate closed and reopened
  // within one frame, which the register values alone would not show.
  std::uint8_t gateStarts = 0;
  int timerLatch = 0;
  bool timerWritten = false;
  int chip2 = 0, chip3 = 0;
  bool extraChipWritten = false;
  // Points at the CPU's cycle counter, from which the raster line is derived. It has to be set
  // before the first read of $D011 or $D012.
  std::uint64_t* cycles = nullptr;

  // Follows the processor port: $37 shows the I/O area, while $34 and $30 show RAM there.
  bool ioVisible() const { return (ram[1] & 3) != 0 && (ram[1] & 4); }

  bool isRom(int address) const {
    if (address >= imageStart && address < imageEnd) return false;
    bool basic = address >= 0xa000 && address <= 0xbfff, kernal = address >= 0xe000;
    if (!basic && !kernal) return false;
    // BASIC needs both low port bits and the KERNAL only bit 1. With the ROM switched out, an
    // address nobody wrote still counts as ROM, because there is no code in it to run.
    bool visible = basic ? (ram[1] & 3) == 3 : (ram[1] & 2) != 0;
    return visible || !written[address];
  }

  std::uint8_t read(std::uint16_t a) override {
    // One line lasts 63 cycles and a frame has 312 lines, as on a PAL machine. The line moves on
    // with the cycle count, so a player that waits for the raster gets past its loop.
    if (a == 0xd012 && ioVisible()) return static_cast<std::uint8_t>((*cycles / 63) % 312);
    if (a == 0xd011 && ioVisible()) return static_cast<std::uint8_t>(((*cycles / 63) % 312) >> 1 & 0x80);
    return ram[a];
  }

  void write(std::uint16_t a, std::uint8_t v) override {
    written[a] = true;
    if (a >= 0xd000 && a <= 0xdfff && ioVisible()) {
      auto inChip = [&](int base) { return base && a >= base && a < base + 32; };
      // The extra chips are tested before the first one, since a chip at $D420 lies inside the
      // first chip's mirrored range.
      if (inChip(chip2) || inChip(chip3)) {
        extraChipWritten = true;
        return;
      }
      if (a >= 0xd400 && a <= 0xd7ff) {
        // The chip repeats every 32 bytes, so $D424 is register 4.
        int reg = a & 31;
        if (reg < 25) {
          // The old value must still be in sid here, so the edge test precedes the store.
          // Registers 4, 11 and 18 divided by 7 give voices 0, 1 and 2.
          if ((reg == 4 || reg == 11 || reg == 18) && !(sid[reg] & 1) && (v & 1)) gateStarts |= 1 << (reg / 7);
          sid[reg] = v;
        }
        return;
      }
      // The two halves of the latch arrive as separate writes, so each one replaces only its own
      // byte.
      if (a == 0xdc04) timerLatch = (timerLatch & 0xff00) | v, timerWritten = true;
      if (a == 0xdc05) timerLatch = (timerLatch & 0xff) | v << 8, timerWritten = true;
      ram[a] = v;
      return;
    }
    ram[a] = v;
  }
};

// Returned covers a normal return as well as a jump into ROM at the routine's own stack level.
// Budget means the cycle allowance ran out, and it carries no reason text.
enum class CallEnd { Returned, Stopped, Budget };
struct CallResult {
  CallEnd end = CallEnd::Returned;
  std::string reason;  // unknown-opcode, brk, rom
  std::string detail;
};

// Calls player routines as subroutines on the emulated machine. The machine holds a pointer to
// this object's own CPU counter, so a copied or moved Runner would keep reading the old one.
struct Runner {
  Machine machine;
  Cpu cpu{machine};
  std::vector<int> romCalls;

  Runner() { machine.cycles = &cpu.cycles; }

  CallResult call(int address, std::uint64_t budget) {
    // The stack is reset and a zero return address pushed. RTS adds 1 to what it pulls, so the
    // routine's last return lands on address 1, which ends the loop below.
    cpu.s = 0xfd;
    cpu.pc = static_cast<std::uint16_t>(address);
    machine.write(0x100 | cpu.s, 0);
    --cpu.s;
    machine.write(0x100 | cpu.s, 0);
    --cpu.s;
    const std::uint8_t level = cpu.s;
    const std::uint64_t until = cpu.cycles + budget;
    int skips = 0;
    while (cpu.pc != 1) {
      if (cpu.cycles >= until) return {CallEnd::Budget, "", ""};
      if (machine.isRom(cpu.pc)) {
        // With nothing left on the stack above the call, the routine has jumped to ROM as its
        // exit, the way interrupt handlers finish through the KERNAL. That counts as a return.
        if (cpu.s >= level) return {};
        if (std::find(romCalls.begin(), romCalls.end(), cpu.pc) == romCalls.end()) romCalls.push_back(cpu.pc);
        // A player looping over ROM calls is stopped after 256 of them in one call.
        if (++skips > 256) return {CallEnd::Stopped, "rom", ""};
        // A ROM subroutine is skipped by doing its RTS here: pull the return address, add 1 and
        // charge the 6 cycles, so the budget still runs down.
        std::uint8_t lo = machine.read(0x100 | ++cpu.s);
        std::uint8_t hi = machine.read(0x100 | ++cpu.s);
        cpu.pc = static_cast<std::uint16_t>((lo | hi << 8) + 1);
        cpu.cycles += 6;
        continue;
      }
      Stop stop = cpu.step();
      if (stop != Stop::None) {
        std::string detail = "opcode $" + hex(machine.read(cpu.pc), 2) + " at $" + hex(cpu.pc, 4);
        return {CallEnd::Stopped, stop == Stop::Brk ? "brk" : "unknown-opcode", detail};
      }
    }
    return {};
  }
};

// The sentences start in lower case so they can follow "stopped at frame N: "; the init error
// capitalises them. An empty reason means the budget ran out.
std::string reasonText(const CallResult& r, bool init) {
  if (r.reason == "unknown-opcode")
    return "the player uses a 6502 instruction this importer does not implement yet (" + r.detail + ").";
  if (r.reason == "rom") return "the player calls into the C64's ROM, which a PSID import cannot provide.";
  if (r.reason == "brk") return "the player hit a break instruction with no handler (" + r.detail + ").";
  return init ? "the player's init routine did not finish, so the tune cannot be started."
              : "the player did not return in time, so the tune cannot be read.";
}

// The caller passes 2 to 17, as rates stop at 2000 and are divided by 120, so there is no case for
// "st".
std::string ordinalSuffix(int h) {
  if (h % 10 == 2 && h % 100 != 12) return "nd";
  if (h % 10 == 3 && h % 100 != 13) return "rd";
  return "th";
}

std::uint64_t signature(const Snapshot& s) {
  // Pulse widths (2, 3, 9, 10, 16, 17) and the filter registers 21 to 23 are left out. They often
  // sweep on a cycle of their own, which would hide a repeat of the notes.
  static constexpr int kRegs[16] = {0, 1, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 18, 19, 20, 24};
  std::uint64_t h = 1469598103934665603ull;
  for (int r : kRegs) h = (h ^ s[r]) * 1099511628211ull;
  return h;
}
// Covers every register, for the search that needs an exact repeat of the whole state.
std::uint64_t fullHash(const Snapshot& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (auto b : s) h = (h ^ b) * 1099511628211ull;
  return h;
}

}  // namespace

PsidHeader readPsidHeader(const std::vector<std::uint8_t>& f) {
  // 118 bytes is the version 1 header, so every fixed field up to the released string is in range
  // from here on.
  if (f.size() < 118) throw ImportError("This file is too short to be a .sid file.");
  PsidHeader h;
  h.magic = std::string(f.begin(), f.begin() + 4);
  if (h.magic != "PSID" && h.magic != "RSID") {
    std::string shown;
    for (char c : h.magic) shown += (c >= 32 && c < 127) ? c : '?';
    throw ImportError("Not a .sid file: it starts with \"" + shown + "\", not PSID or RSID.");
  }
  if (h.magic == "RSID")
    throw ImportError(
        "This is an RSID file, and Marrow Studio cannot import those. An RSID tune is a real C64 program that runs "
        "the machine's own KERNAL and BASIC ROM routines, and the studio ships no ROMs to run it with. A PSID file - "
        "the header starts with PSID rather than RSID - carries its own player and imports here.");
  h.version = be16(f, 4);
  if (h.version < 1 || h.version > 4) throw ImportError("Unsupported .sid version " + std::to_string(h.version) + ".");
  const int headerSize = h.version == 1 ? 118 : 124;
  h.dataOffset = be16(f, 6);
  // Versions above 1 read bytes 118 to 123 further down, so the file must reach 124 bytes as well.
  if (h.dataOffset < headerSize || static_cast<std::size_t>(h.dataOffset) > f.size() ||
      (h.version > 1 && f.size() < 124))
    throw ImportError("This .sid file claims its data starts at " + std::to_string(h.dataOffset) +
                      ", which is not inside the file.");
  h.loadAddress = be16(f, 8);
  h.initAddress = be16(f, 10);
  h.playAddress = be16(f, 12);
  // A song count of zero becomes 1, which also keeps the bounds of the clamp below in order.
  h.songs = std::max(1, be16(f, 14));
  h.startSong = std::clamp(be16(f, 16), 1, h.songs);
  // The top byte is widened to unsigned first, so that shifting it into bit 31 is well defined.
  h.speed = static_cast<std::uint32_t>(f[18]) << 24 | f[19] << 16 | f[20] << 8 | f[21];
  h.name = text32(f, 22);
  h.author = text32(f, 54);
  h.released = text32(f, 86);
  if (h.version >= 2) {
    h.flags = be16(f, 118);
    // Bits 2-3 are the video standard: 01 PAL, 10 NTSC, 11 both, 00 unknown.
    static const char* kClocks[4] = {"unknown", "pal", "ntsc", "both"};
    h.clock = kClocks[(h.flags >> 2) & 3];
    int model = (h.flags >> 4) & 3;
    // 1 is the 6581 and 2 the 8580; 0 (unknown) and 3 (both) leave the model at 0.
    h.model = model == 1 ? 6581 : model == 2 ? 8580 : 0;
  }
  // The byte holds the middle digits of the address: 0x42 gives $D420. Zero means no second chip.
  if (h.version >= 3 && f[122]) h.secondChip = 0xd000 + 16 * f[122];
  if (h.version >= 4 && f[123]) h.thirdChip = 0xd000 + 16 * f[123];
  return h;
}

// Loads the image, runs init once, works out the call rate and then records the SID after each
// frame of play calls. Fatal problems throw ImportError; a player that fails later keeps the
// frames recorded so far and adds a warning.
Capture captureSid(const std::vector<std::uint8_t>& file, const CaptureOptions& options) {
  Capture cap;
  cap.header = readPsidHeader(file);
  const PsidHeader& h = cap.header;
  std::size_t at = static_cast<std::size_t>(h.dataOffset);
  int load = h.loadAddress;
  // A zero load address means the data begins with its own two-byte address, normally
  // little-endian. The big-endian reading is used only when the init address falls inside the
  // image that way and not the other.
  if (load == 0) {
    if (file.size() < at + 2) throw ImportError("This .sid file is too short to hold its load address.");
    int le = file[at] | file[at + 1] << 8, be = file[at] << 8 | file[at + 1];
    at += 2;
    const int size = static_cast<int>(file.size() - at);
    auto inside = [&](int base) { return h.initAddress >= base && h.initAddress < base + size; };
    load = (inside(le) || le == be) ? le : inside(be) ? be : le;
  }
  // Measured after the two address bytes are skipped, so it counts only what goes into memory.
  const int size = static_cast<int>(file.size() - at);
  if (size <= 0) throw ImportError("This .sid file has no loadable data.");
  if (h.initAddress == 0)
    throw ImportError("This is a BASIC tune (its init address is zero), so it needs the C64's BASIC interpreter to play "
                      "it; a PSID import cannot provide one.");
  if (h.initAddress < load || h.initAddress >= load + size)
    throw ImportError("This .sid file's init address $" + hex(h.initAddress, 4) + " is outside the " +
                      std::to_string(size) + "-byte image at $" + hex(load, 4) + ".");

  Runner run;
  Machine& m = run.machine;
  // An image that would run past $FFFF is cut at the end of memory.
  const int end = std::min(65536, load + size);
  std::copy(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + (end - load), m.ram.begin() + load);
  m.imageStart = load;
  m.imageEnd = end;
  // Set after the copy, so that an image covering address 1 cannot change the starting memory
  // layout.
  m.ram[1] = 0x37;
  m.chip2 = h.secondChip;
  m.chip3 = h.thirdChip;
  run.cpu.s = 253;
  run.cpu.p = 36;
  // Init expects the zero-based song number in the accumulator.
  run.cpu.a = static_cast<std::uint8_t>(h.startSong - 1);

  cap.ntscHeader = h.clock == "ntsc";
  // A header that says "both" or "unknown" is treated as PAL.
  const double clock = cap.ntscHeader ? kNtscClock : kPalClock;
  const double video = cap.ntscHeader ? 60 : 50;

  // Init has to run before the rate is chosen, because it is the routine that sets the CIA timer.
  CallResult init = run.call(h.initAddress, 2000000);
  if (init.end != CallEnd::Returned) throw ImportError(capitalised(reasonText(init, true)));

  double rate = video;
  // The speed word has one bit for each of the first 32 songs; later songs use the video rate.
  const bool cia = h.startSong <= 32 && (h.speed >> (h.startSong - 1) & 1);
  if (cia) {
    if (!m.timerWritten || m.timerLatch == 0) {
      // A PSID player starts CIA-timed tunes with its default timer of 60 calls a second; the
      // real tunes that rely on it (and sidplayfp) play at that rate, not the video rate.
      rate = 60;
      cap.ciaOrOtherRate = true;
      cap.warnings.push_back("This subtune is driven by a CIA timer but left no timer value behind; the import runs it at "
                             "the 60 calls a second of a PSID player's default timer.");
    } else {
      // The timer counts machine cycles, so a latch of 9828 on a PAL machine is about 100 calls a
      // second.
      double r = clock / m.timerLatch;
      if (r >= 1 && r <= 2000) {
        rate = r;
        if (std::abs(r - video) >= 0.5) {
          cap.ciaOrOtherRate = true;
          cap.warnings.push_back("This subtune is driven by a CIA timer at about " + fixed(r, 0) +
                                 " calls a second rather than the video rate; the import runs the player at its own rate.");
        }
      } else {
        cap.warnings.push_back("This subtune's CIA timer works out to " + fixed(r, 0) +
                               " calls a second, which is not a rate a player could run at; the import assumes the video frame rate.");
      }
    }
  }
  // Keeps the frame rate at 120 or less: 200 calls a second gives 2 calls a frame and 100 frames a
  // second, while 60 stays at 1.
  const int calls = static_cast<int>(std::ceil(rate / 120));
  cap.rate = rate / calls;
  if (calls > 1) {
    cap.ciaOrOtherRate = true;
    cap.warnings.push_back("This subtune's player is called about " + fixed(rate, 0) +
                           " times a second, which is faster than the 120 the import transcribes at; every " +
                           std::to_string(calls) + ordinalSuffix(calls) + " call is captured and the ticks between are lost.");
  }

  const std::uint64_t cyclesPerCall = static_cast<std::uint64_t>(clock / rate);
  const auto started = std::chrono::steady_clock::now();
  const int silenceFrames = static_cast<int>(std::lround(cap.rate * 8));
  int unchanged = 0;
  std::uint64_t callIndex = 0;
  for (int frame = 0; frame < options.maxFrames; ++frame) {
    // The clock is read every 64 frames, which keeps the check cheap.
    if ((frame & 63) == 0 && frame > 0) {
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      if (wall > options.wallSeconds) {
        cap.warnings.push_back("The player is slow: " + std::to_string(frame) +
                               " frames took over 15 seconds, so the import stops there.");
        break;
      }
    }
    // Cleared once a frame rather than once a call, so gate starts from all the calls of a frame
    // are gathered.
    m.gateStarts = 0;
    bool failed = false;
    for (int c = 0; c < calls; ++c) {
      // Each call begins at its scheduled cycle, which places the raster where a steady player
      // would find it. A call that overran is not wound back.
      run.cpu.cycles = std::max(run.cpu.cycles, ++callIndex * cyclesPerCall);
      int play = h.playAddress;
      if (play == 0) {
        // Without a play address the routine is the one in the interrupt vector at $0314. It is
        // read again for each call, since the player may change it.
        play = m.ram[0x314] | m.ram[0x315] << 8;
        if (play == 0)
          throw ImportError("This tune's player installs no interrupt handler, so there is nothing to call each frame.");
        if (m.isRom(play)) throw ImportError("This tune plays through the C64 ROM, which a PSID import cannot provide.");
      }
      CallResult r = run.call(play, 400000);
      if (r.end == CallEnd::Budget) {
        cap.warnings.push_back("The player did not return within its cycle budget at frame " + std::to_string(frame) +
                               "; the import stops there.");
        failed = true;
        break;
      }
      if (r.end == CallEnd::Stopped) {
        cap.warnings.push_back("The player stopped at frame " + std::to_string(frame) + ": " + reasonText(r, false));
        failed = true;
        break;
      }
    }
    // A frame cut short is not recorded.
    if (failed) break;
    const bool gated = (m.sid[4] | m.sid[11] | m.sid[18]) & 1;
    // Silence means no open gate, no gate start and registers identical to the previous frame.
    // Eight seconds of it end the capture.
    if (!cap.frames.empty() && !gated && m.sid == cap.frames.back() && !m.gateStarts) {
      if (++unchanged >= silenceFrames) {
        // The current frame is not stored yet, so unchanged - 1 repeats are in the list. Dropping
        // them leaves the first frame of the silent state.
        cap.frames.resize(cap.frames.size() - (unchanged - 1));
        cap.gateStarts.resize(cap.frames.size());
        cap.warnings.push_back("The tune's music stops " + fixed(cap.frames.size() / cap.rate, 1) +
                               "s in; the capture ends there rather than recording the silence.");
        break;
      }
    } else {
      unchanged = 0;
    }
    cap.frames.push_back(m.sid);
    cap.gateStarts.push_back(m.gateStarts);
  }

  // Gathered apart from the warnings so that the error for an empty capture can quote them.
  std::vector<std::string> extra;
  if (!run.romCalls.empty()) {
    std::string list;
    for (std::size_t i = 0; i < run.romCalls.size() && i < 4; ++i) list += (i ? ", $" : "$") + hex(run.romCalls[i], 4);
    if (run.romCalls.size() > 4) list += ", …";
    extra.push_back("The player calls the C64's ROM (" + list +
                    "); those calls were skipped, which is right for housekeeping but would matter if the tune reads data from the ROM.");
  }
  if (h.secondChip || h.thirdChip || m.extraChipWritten)
    extra.push_back("This tune uses more than one SID chip; only the first chip's registers are imported.");
  if (cap.frames.empty()) {
    std::string msg = "This tune produced no SID output at all.";
    for (std::size_t i = 0; i < extra.size() && i < 3; ++i) msg += " " + extra[i];
    throw ImportError(msg);
  }
  cap.warnings.insert(cap.warnings.end(), extra.begin(), extra.end());

  if (options.findLoop) {
    if (auto loop = findLoop(cap.frames)) {
      cap.loopStart = loop->first;
      cap.loopPeriod = loop->second;
      // Keeps the introduction and one pass of the loop. Both lists are cut together because they
      // share frame numbers.
      cap.frames.resize(static_cast<std::size_t>(loop->first + loop->second));
      cap.gateStarts.resize(cap.frames.size());
    }
  }
  return cap;
}

// Returns the first frame and the length of a repeating section, or nothing. It first looks for a
// repeat that lasts to the end of the capture, then for an earlier state that returns.
std::optional<std::pair<int, int>> findLoop(const std::vector<Snapshot>& frames) {
  const int count = static_cast<int>(frames.size());
  if (count < 256) return std::nullopt;
  std::vector<std::uint64_t> sig(frames.size()), full(frames.size());
  for (int i = 0; i < count; ++i) sig[i] = signature(frames[i]), full[i] = fullHash(frames[i]);
  const int last = count - 1;
  // Periods are tried from the shortest, so a tune that repeats every 200 frames is not reported
  // as 400.
  for (int period = 128; period <= last; ++period) {
    if (sig[last] != sig[last - period]) continue;
    int run = 0;
    while (last - run - period >= 0 && sig[last - run] == sig[last - run - period]) ++run;
    // The run counts frames equal to the one a period earlier, so twice the period means three
    // passes in a row were seen.
    if (run < std::max(256, 2 * period)) continue;
    // With 1000 frames, a period of 200 and a run of 700, the loop starts at 999 - 700 + 1 - 200 =
    // 100.
    int start = last - run + 1 - period;
    if (start > 0.4 * count) continue;
    // A held, unchanging state matches at any period, so it is no evidence of a loop.
    bool constant = true;
    for (int i = start + 1; i < start + period && constant; ++i) constant = sig[i] == sig[start];
    if (constant) continue;
    return std::make_pair(start, period);
  }
  // Failing a clean tail, the first state that comes round again with the same lead-in.
  std::unordered_map<std::uint64_t, std::vector<int>> seen;
  for (int i = 0; i < count; ++i) seen[full[i]].push_back(i);
  long long work = 0;
  // The work limit bounds the search on tunes whose states recur very often.
  for (int i = 128; i < count && work < 50000000; ++i) {
    for (int j : seen[full[i]]) {
      if (j < i + 128) continue;
      // The 128 frames before both places have to match as well. Starting i at 128 keeps these
      // indexes from going negative.
      int k = 1;
      while (k <= 128 && full[i - k] == full[j - k]) ++k;
      work += k;
      if (k <= 128) continue;
      const int period = j - i;
      int gated = 0, equal = 0;
      for (int f = j; f < count; ++f) {
        // Only frames with an open gate count, and 90% of them must match from j to the end.
        if (!((frames[f][4] | frames[f][11] | frames[f][18]) & 1)) continue;
        ++gated;
        if (full[f] == full[f - period]) ++equal;
      }
      work += count - j;
      if (gated > 0 && equal >= 0.9 * gated) return std::make_pair(i, period);
    }
  }
  return std::nullopt;
}

}  // namespace marrow::core::sid
