// FamiTracker's binary modules, as FamiTracker 0.2 to 0.4.6 save them: a signature, a version,
// then named blocks up to END. Every block is read to its exact end, so a block that does not
// add up is refused rather than guessed at.
#include <algorithm>
#include <cstring>

#include "famitracker_song.hpp"

namespace marrow::core::music {
namespace {

using namespace famitracker;

// Counts and indexes read from the file are checked against these limits before use.
constexpr int kFtMaxInstruments = 64;
constexpr int kMaxFrames = 128;
constexpr int kFtMaxPatterns = 128;
constexpr int kMaxChannels = 28;
constexpr int kMaxTracks = 64;

// Throws with a common prefix, which the prebuilt errors for FRAMES and PATTERNS spell out
// themselves.
[[noreturn]] void refuse(const std::string& why) { throw ImportError("Could not convert FamiTracker module: " + why); }

// The effect letters in the order FamiTracker numbers its effects from 1.
constexpr const char kEffectLetters[] = "FBDCE3?HI047PGZ12VYQRASXW";

// A forward-only reader over one block. It does not own the bytes, so the file buffer must outlive
// it. Reads go through need(), which throws rather than pass the block's end.
class Block {
 public:
  Block(const std::uint8_t* data, std::size_t size, std::string name) : d_(data), n_(size), name_(std::move(name)) {}
  bool done() const { return at_ >= n_; }
  // Cannot wrap below zero, because need() keeps at_ from passing n_.
  std::size_t left() const { return n_ - at_; }
  int u8() {
    need(1);
    return d_[at_++];
  }
  int s8() { return static_cast<std::int8_t>(u8()); }
  // Little-endian and assembled byte by byte, so host byte order and alignment do not matter: 2C
  // 01 00 00 gives 300. The top byte is widened to unsigned first, so its shift cannot overflow a
  // signed int.
  std::int32_t i32() {
    need(4);
    std::uint32_t v = static_cast<std::uint32_t>(d_[at_]) | d_[at_ + 1] << 8 | d_[at_ + 2] << 16 | static_cast<std::uint32_t>(d_[at_ + 3]) << 24;
    at_ += 4;
    return static_cast<std::int32_t>(v);
  }
  // Consumes the full n bytes even when a zero cuts the string short, which keeps the next field
  // aligned.
  std::string text(std::size_t n) {
    need(n);
    std::string s(reinterpret_cast<const char*>(d_ + at_), n);
    at_ += n;
    if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
    return s;
  }
  // Keeps at most 256 characters but reads on to the terminator. Without one, u8() fails at the
  // block's end.
  std::string zeroTerminated() {
    std::string s;
    while (true) {
      const int c = u8();
      if (!c) return s;
      if (s.size() < 256) s += static_cast<char>(c);
    }
  }
  void skip(std::size_t n) {
    need(n);
    at_ += n;
  }
  // Leftover bytes mean the fields were not laid out as assumed, so the block is refused.
  void expectEnd() const {
    if (at_ != n_) fail();
  }
  [[noreturn]] void fail() const { refuse("The FamiTracker module's " + name_ + " block did not read cleanly."); }

 private:
  // Comparing with the remaining length avoids the overflow that at_ + n could have.
  void need(std::size_t n) const {
    if (n > n_ - at_) fail();
  }
  const std::uint8_t* d_;
  std::size_t n_, at_ = 0;
  std::string name_;
};

}  // namespace

// Checks the signature and version, then fills a Module block by block and passes it to convert.
// Block order matters: HEADER needs the channel count from PARAMS, FRAMES needs HEADER's track
// count and names, and PATTERNS needs the tracks made by FRAMES.
ImportResult importFamiTrackerModule(const std::vector<std::uint8_t>& f, std::string_view stem) {
  const std::string plain = "FamiTracker Module", dn = "Dn-FamiTracker Module";
  auto startsWith = [&](const std::string& s) { return f.size() >= s.size() && std::memcmp(f.data(), s.data(), s.size()) == 0; };
  const bool isDn = startsWith(dn);
  if (!isDn && !startsWith(plain))
    refuse("This is not a FamiTracker module: it does not begin with FamiTracker's signature. In FamiTracker, use File → Export Text and import that instead.");
  std::size_t at = (isDn ? dn : plain).size();
  if (f.size() < at + 4) refuse("The FamiTracker module is truncated or malformed.");
  const std::uint32_t version = f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<std::uint32_t>(f[at + 3]) << 24;
  at += 4;
  if (version < 0x0200) refuse("This FamiTracker module is older than version 0.2.0, which this importer does not read.");
  // A Dn-FamiTracker file within the version range is read like a plain one; the signature only
  // changes the message here.
  if (version > 0x0440) {
    if (isDn) refuse("This is a Dn-FamiTracker module, which saves a newer format than this importer reads. Re-save it in FamiTracker 0.4.6, or use File → Export Text.");
    refuse("This FamiTracker module was saved by FamiTracker 0.5.0 beta or later, whose format this importer does not read. Re-save the module in FamiTracker 0.4.6, or use File → Export Text.");
  }

  Module m;
  // Zero marks that PARAMS has not been read; FRAMES refuses to go on in that state.
  m.channels = 0;
  bool sawParams = false, sawEnd = false, anyPattern = false;
  std::vector<std::vector<int>> effectColumns;  // per channel, per track
  int trackCount = 1;
  std::vector<std::string> trackNames;
  while (at < f.size()) {
    // Tested before the header length, because END may be the last three bytes of the file.
    // Anything after it is ignored.
    if (f.size() - at >= 3 && std::memcmp(&f[at], "END", 3) == 0) {
      sawEnd = true;
      break;
    }
    // A block header is 16 bytes of name, 4 of version and 4 of size.
    if (f.size() - at < 24) refuse("The FamiTracker module is truncated or malformed.");
    std::string name(reinterpret_cast<const char*>(&f[at]), 16);
    if (auto z = name.find('\0'); z != std::string::npos) name.resize(z);
    const std::uint32_t blockVersion = f[at + 16] | f[at + 17] << 8 | f[at + 18] << 16 | static_cast<std::uint32_t>(f[at + 19]) << 24;
    const std::uint32_t size = f[at + 20] | f[at + 21] << 8 | f[at + 22] << 16 | static_cast<std::uint32_t>(f[at + 23]) << 24;
    at += 24;
    // The name appears in error messages, so unprintable bytes are replaced.
    for (char& c : name)
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    if (size > f.size() - at) refuse("The FamiTracker module's " + name + " block claims to be larger than the file.");
    Block b(&f[at], size, name);
    // Moves past the block before it is parsed, so unrecognised blocks are skipped whole.
    at += size;

    if (name == "PARAMS") {
      sawParams = true;
      // Fields come and go with the block version. Version 1 is four integers, 16 bytes; version 6
      // is one byte and seven integers, 29 bytes. A wrong branch shows up at expectEnd.
      if (blockVersion == 1) {
        b.i32();  // the song speed of the oldest modules
      } else {
        m.expansion = b.u8();
      }
      m.channels = b.i32();
      if (m.channels < 0 || m.channels > kMaxChannels) b.fail();
      b.i32();  // machine
      b.i32();  // engine speed
      if (blockVersion > 2) b.i32();  // vibrato style
      if (blockVersion > 3) b.i32(), b.i32();  // row highlights
      if (blockVersion == 5 && (m.expansion & 16)) b.i32();  // N163 channels
      if (blockVersion >= 6) b.i32();  // speed split point
      b.expectEnd();
      if (m.channels == 0) refuse("The FamiTracker module declares no channels, so there is no music in it.");
    } else if (name == "INFO") {
      m.title = b.text(32);
      m.author = b.text(32);
      b.text(32);
      b.expectEnd();
    } else if (name == "HEADER") {
      if (!sawParams) b.fail();
      if (blockVersion >= 2) {
        // Stored as one less than the real count, so a byte of 0 means one track.
        trackCount = b.u8() + 1;
        if (trackCount > kMaxTracks) b.fail();
      }
      if (blockVersion >= 3)
        for (int t = 0; t < trackCount; ++t) trackNames.push_back(b.zeroTerminated());
      effectColumns.assign(static_cast<std::size_t>(m.channels), std::vector<int>(static_cast<std::size_t>(trackCount), 0));
      for (int ch = 0; ch < m.channels; ++ch) {
        b.u8();  // channel type
        for (int t = 0; t < (blockVersion >= 2 ? trackCount : 1); ++t) {
          const int columns = b.u8();
          // Counts the effect columns beyond the first: 0 means one and 3 means four. PATTERNS
          // adds the one back.
          if (columns > 3) b.fail();
          effectColumns[static_cast<std::size_t>(ch)][static_cast<std::size_t>(t)] = columns;
        }
      }
      b.expectEnd();
    } else if (name == "INSTRUMENTS") {
      const std::int32_t count = b.i32();
      if (count < 0 || count > kFtMaxInstruments) refuse("The FamiTracker module declares an impossible number of instruments.");
      for (int i = 0; i < count; ++i) {
        const std::int32_t index = b.i32();
        if (index < 0 || index >= kFtMaxInstruments) refuse("The FamiTracker module declares an impossible number of instruments.");
        const int type = b.u8();
        // Refuses the whole import, since another type's record would have a different layout and
        // the next instrument could not be located.
        if (type != 1) refuse("This FamiTracker module uses an instrument type (" + std::to_string(type) + ") that this importer does not read.");
        famitracker::Instrument in;
        const std::int32_t sequences = b.i32();
        if (sequences < 0 || sequences > 5) b.fail();
        for (int s = 0; s < sequences; ++s) {
          const int enabled = b.u8();
          const int seqIndex = b.u8();
          // A disabled macro is stored as -1, which convert treats as absent.
          in.macros[static_cast<std::size_t>(s)] = enabled ? seqIndex : -1;
        }
        // Version 1 has 72 entries of two bytes, 144 in all; version 6 has 96 entries of three,
        // 288 in all. They are read to stay aligned, and only sample use is remembered.
        const int octaves = blockVersion == 1 ? 6 : 8;
        for (int k = 0; k < octaves * 12; ++k) {
          if (b.u8() > 0) in.usesDpcm = true;
          b.u8();  // pitch
          if (blockVersion > 5) b.u8();  // delta
        }
        const std::int32_t nameLength = b.i32();
        if (nameLength < 0 || nameLength > 256) b.fail();
        in.name = b.text(static_cast<std::size_t>(nameLength));
        m.instruments[index] = in;
      }
      b.expectEnd();
    } else if (name == "SEQUENCES") {
      const std::int32_t count = b.i32();
      if (count < 0 || count > 128 * 5) b.fail();
      std::vector<std::pair<int, int>> keys;
      for (int i = 0; i < count; ++i) {
        const std::int32_t index = b.i32();
        const std::int32_t type = b.i32();
        if (index < 0 || index >= 128 || type < 0 || type >= 5) b.fail();
        const int length = b.u8();
        b.i32();  // loop point
        if (blockVersion == 4) b.i32(), b.i32();  // release point, settings
        Macro macro;
        // Signed, because arpeggio and pitch steps can be negative.
        for (int k = 0; k < length; ++k) macro.values.push_back(b.s8());
        m.macros[{type, index}] = std::move(macro);
        keys.emplace_back(type, index);
      }
      // Version 5 stores a pair for all 640 possible slots, later versions only for the sequences
      // listed. The values are read just to reach the block's end.
      if (blockVersion == 5) {
        for (int i = 0; i < 128 * 5; ++i) b.i32(), b.i32();
      } else if (blockVersion >= 6) {
        for (int i = 0; i < count; ++i) b.i32(), b.i32();
      }
      b.expectEnd();
    } else if (name == "FRAMES") {
      const ImportError badOrder("Could not convert FamiTracker module: The FamiTracker module's order list is malformed.");
      if (m.channels == 0) throw badOrder;
      for (int t = 0; t < (blockVersion == 1 ? 1 : trackCount); ++t) {
        famitracker::Track track;
        if (t < static_cast<int>(trackNames.size())) track.name = trackNames[static_cast<std::size_t>(t)];
        int frames;
        // Replaces the reader's general message with the one about the order list.
        try {
          frames = b.i32();
          if (blockVersion == 1) {
            track.rows = 64;
          } else {
            track.speed = b.i32();
            if (blockVersion >= 3) track.tempo = b.i32();
            track.rows = b.i32();
          }
        } catch (const ImportError&) {
          throw badOrder;
        }
        // Rejects zero frames and zero rows, so each accepted track has something to play.
        if (frames < 1 || frames > kMaxFrames || track.rows < 1 || track.rows > 256 || track.speed < 0 || track.tempo < 0) throw badOrder;
        for (int fr = 0; fr < frames; ++fr) {
          std::vector<int> frame;
          for (int ch = 0; ch < m.channels; ++ch) {
            // Checked ahead of u8() so that a short block reports a malformed order list.
            if (b.done()) throw badOrder;
            const int p = b.u8();
            if (p >= kFtMaxPatterns) throw badOrder;
            frame.push_back(p);
          }
          track.frames.push_back(std::move(frame));
        }
        m.tracks.push_back(std::move(track));
      }
      if (!b.done()) throw badOrder;
    } else if (name == "PATTERNS") {
      if (blockVersion > 5) refuse("This FamiTracker module's pattern data was saved in a newer format than this importer reads.");
      const ImportError malformed("Could not convert FamiTracker module: The FamiTracker module's pattern data is malformed.");
      if (m.tracks.empty()) throw malformed;
      try {
        while (!b.done()) {
          const int t = blockVersion > 1 ? b.i32() : 0;
          const int ch = b.i32();
          const int p = b.i32();
          const int items = b.i32();
          // Has to come before t and ch are used as vector indexes below.
          if (t < 0 || t >= static_cast<int>(m.tracks.size()) || ch < 0 || ch >= m.channels || p < 0 || p >= kFtMaxPatterns || items < 0 ||
              items > 256)
            throw malformed;
          famitracker::Track& track = m.tracks[static_cast<std::size_t>(t)];
          // Must equal the number of effect pairs stored per row, or every later read drifts. A
          // header value of 2 means three pairs, six bytes. Without header data one column is
          // assumed.
          const int columns = version == 0x0200 ? 1
                              : effectColumns.size() > static_cast<std::size_t>(ch)
                                  ? effectColumns[static_cast<std::size_t>(ch)][static_cast<std::size_t>(std::min<int>(t, trackCount - 1))] + 1
                                  : 1;
          for (int i = 0; i < items; ++i) {
            const int row = (version == 0x0200 || blockVersion >= 6) ? b.u8() : b.i32();
            if (row < 0 || row >= 256) throw malformed;
            famitracker::Cell cell;
            cell.note = b.u8();
            cell.octave = b.u8();
            const int instrument = b.u8();
            const int volume = b.u8();
            if (cell.note > 14 || cell.octave > 8) throw malformed;
            // Out-of-range instrument and volume values become -1; convert then keeps the
            // channel's current instrument and sets no volume.
            cell.instrument = instrument < kFtMaxInstruments ? instrument : -1;
            cell.volume = volume < 16 ? volume : -1;
            for (int e = 0; e < columns; ++e) {
              const int effect = b.u8();
              const int param = b.u8();
              // Effect numbers start at 1, so 3 selects 'D'. The -1 leaves out the terminating
              // zero; numbers past the table become '?', which convert warns about.
              if (effect > 0 && effect <= static_cast<int>(sizeof kEffectLetters - 1))
                cell.effects.emplace_back(kEffectLetters[effect - 1], param);
              else if (effect > 0)
                cell.effects.emplace_back('?', param);
            }
            // convert uses the first track only, so cells of the others are read for position and
            // dropped.
            if (t == 0) track.patterns[{ch, p}][row] = std::move(cell);
            anyPattern = true;
          }
        }
      } catch (const ImportError& e) {
        // Recognises the reader's failure by its wording, so this text must stay in step with
        // Block::fail. Other import errors pass through unchanged.
        if (std::string(e.what()).find("did not read cleanly") != std::string::npos) throw malformed;
        throw;
      }
    } else if (name == "DPCM SAMPLES") {
      // Sample contents are skipped; convert needs just the count for its warning.
      const int count = b.u8();
      for (int i = 0; i < count; ++i) {
        b.u8();  // index
        const std::int32_t nameLength = b.i32();
        if (nameLength < 0 || nameLength > 256) b.fail();
        b.skip(static_cast<std::size_t>(nameLength));
        const std::int32_t bytes = b.i32();
        if (bytes < 0 || static_cast<std::size_t>(bytes) > b.left()) b.fail();
        b.skip(static_cast<std::size_t>(bytes));
      }
      b.expectEnd();
      m.dpcmSamples = count;
    }
    // Other blocks (comments, expansion sequences) carry nothing the four lanes can use.
  }
  // Requiring END catches a file cut off exactly between two blocks, which the size checks would
  // not notice.
  if (!sawEnd || !sawParams) refuse("The FamiTracker module is truncated or malformed.");
  if (m.tracks.empty()) refuse("The FamiTracker module's order list is malformed.");
  if (!anyPattern) refuse("The FamiTracker module contains no pattern data to import.");
  // Built in any case; convert shows it only when there is more than one track.
  const std::string songs = "This module contains " + std::to_string(m.tracks.size()) + " songs; only the first was imported.";
  return famitracker::convert(m, stem, songs);
}

}  // namespace marrow::core::music
