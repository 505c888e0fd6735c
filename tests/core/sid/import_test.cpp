// Imports of the real tunes in the shared test data, and the refusals built by hand.
#include "marrow/core/sid/import.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

using namespace marrow::core::sid;
namespace fs = std::filesystem;

namespace {

// Runs the SID, GoatTracker and MIDI importers on real tunes and on files built byte by byte, and
// compares the resulting tune, its warnings or the text of the refusal. A SID file can be followed
// in stages: readPsidHeader reads the header, captureSid plays the tune into one register snapshot
// per frame, and transcribe turns those frames into patterns and patches. The transcription tests
// skip the player and fill a Capture by hand, where frames and gateStarts must grow together, one
// entry per frame.
const fs::path kTunes = fs::path(MARROW_TESTDATA_DIR) / "tunes";

// Binary mode keeps line-end bytes unchanged. A path that cannot be opened gives an empty vector,
// not an error, so a missing tune shows up later as a refusal or a failed check.
std::vector<std::uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An empty result means f was accepted, so comparing with a message also fails when nothing is
// refused. Exceptions of other types pass through and fail the test.
std::string refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

bool has(const std::vector<std::string>& warnings, std::string_view part) {
  for (const auto& w : warnings)
    if (w.find(part) != std::string::npos) return true;
  return false;
}

// Builds a bare header with no data after it. Numbers are big-endian, so bytes 5 and 7 are the low
// bytes of the version and the data offset; the offset equals the header's size, so whatever a
// test appends is the data. Init (bytes 10 and 11), play (12 and 13) and load address stay 0, and
// with load address 0 the first two data bytes supply it, low byte first.
std::vector<std::uint8_t> psid(int version = 2) {
  std::vector<std::uint8_t> f(version == 1 ? 118 : 124, 0);
  std::copy_n("PSID", 4, f.begin());
  f[5] = static_cast<std::uint8_t>(version);
  f[7] = static_cast<std::uint8_t>(f.size());
  return f;
}

}  // namespace

TEST(SidImport, EveryRealPsidImportsAndEveryRsidIsRefused) {
  int psids = 0;
  for (const auto& entry : fs::directory_iterator(kTunes / "sid")) {
    auto bytes = readFile(entry.path());
    const std::string name = entry.path().filename().string();
    if (std::string(bytes.begin(), bytes.begin() + 4) == "RSID") {
      // The length given to substr must match the expected text: 46 characters here, 26 for the
      // BASIC refusal below.
      EXPECT_EQ(refusal([&] { importSid(bytes); }).substr(0, 46), "This is an RSID file, and Marrow Studio cannot") << name;
      continue;
    }
    if (name == "scrollmachine-mus.sid") {  // Sidplayer data with no player code: init 0
      EXPECT_EQ(refusal([&] { importSid(bytes); }).substr(0, 26), "This is a BASIC tune (its ") << name;
      continue;
    }
    ++psids;
    ImportResult r = importSid(bytes);
    EXPECT_FALSE(r.tune.patterns.empty()) << name;
    EXPECT_LE(r.tune.instruments.size(), 32u) << name;
    EXPECT_LE(r.tune.patterns.size(), 64u) << name;
    EXPECT_GT(*r.seconds, 5) << name;
    // What it writes reads back as the same tune.
    EXPECT_EQ(readTune(writeTune(r.tune)), r.tune) << name;
  }
  // The loop passes on however few files it finds, so the count is what notices a tune gone from
  // the folder or one that has slipped into the refused group.
  EXPECT_EQ(psids, 12);
}

TEST(SidImport, HeaderFieldsOfRealFiles) {
  auto ms = readPsidHeader(readFile(kTunes / "sid/Ms_Pacman.sid"));
  EXPECT_EQ(ms.clock, "ntsc");
  EXPECT_EQ(ms.songs, 4);
  auto burger = readPsidHeader(readFile(kTunes / "sid/Burger.sid"));
  EXPECT_EQ(burger.clock, "pal");  // flags $0014: bits 2-3 are 01
  EXPECT_EQ(burger.model, 6581);
  EXPECT_EQ(readPsidHeader(readFile(kTunes / "sid/Airwolf.sid")).clock, "unknown");
  auto hope = readPsidHeader(readFile(kTunes / "sid/Hope_3SID.sid"));
  EXPECT_EQ(hope.secondChip, 0xd420);
  EXPECT_EQ(hope.thirdChip, 0xd440);
  EXPECT_EQ(hope.model, 8580);
  EXPECT_EQ(readPsidHeader(readFile(kTunes / "sid/Masters_of_Time.sid")).startSong, 1);  // 0 is out of range
  EXPECT_EQ(readPsidHeader(readFile(kTunes / "sid/basicram-v1.sid")).version, 1);
}

TEST(SidImport, CaptureOfRealTunes) {
  // Airwolf: a plain VBI tune that loops; its exact stream fits and replays the capture.
  Capture air = captureSid(readFile(kTunes / "sid/Airwolf.sid"));
  EXPECT_DOUBLE_EQ(air.rate, 50);
  ASSERT_TRUE(air.loopPeriod);
  EXPECT_GT(*air.loopPeriod, 128);
  ImportResult r = transcribe(air);
  ASSERT_TRUE(r.tune.stream);
  EXPECT_TRUE(r.tune.loop);
  auto decoded = decodeStream(*fromHex(r.tune.stream->data), r.tune.stream->frames, "mask");
  // The stream holds the loop alone, so it is compared with the capture from loopStart on; the
  // frames before that are not part of it.
  std::vector<Snapshot> loop(air.frames.begin() + *air.loopStart, air.frames.end());
  EXPECT_EQ(decoded, loop);
  EXPECT_TRUE(has(r.warnings, "The tune loops every") || has(r.warnings, "comes round to a"));

  // CIA-timed with no timer of its own: the PSID default of 60 calls a second.
  Capture burger = captureSid(readFile(kTunes / "sid/Burger.sid"), {600, 15, false});
  EXPECT_DOUBLE_EQ(burger.rate, 60);
  EXPECT_EQ(burger.frames.size(), 600u);
  EXPECT_TRUE(has(burger.warnings, "driven by a CIA timer"));

  // A second chip is named; only the first one's registers are taken.
  Capture frog = captureSid(readFile(kTunes / "sid/Phat_Frog_2SID.sid"), {300, 15, false});
  EXPECT_TRUE(has(frog.warnings, "more than one SID chip"));

  // Ms. Pacman stops playing: the capture ends at the silence, not 12000 frames later.
  Capture pac = captureSid(readFile(kTunes / "sid/Ms_Pacman.sid"));
  EXPECT_LT(pac.frames.size(), 12000u);
  EXPECT_TRUE(has(pac.warnings, "The tune's music stops"));
  EXPECT_EQ(transcribe(pac).tune.clock, "ntsc");
}

// Most steps get one stage further than the one before, so the messages also show the order of the
// checks. A case that breaks two rules at once would report the earlier one.
TEST(SidImport, RefusalsInOrder) {
  EXPECT_EQ(refusal([] { readPsidHeader(std::vector<std::uint8_t>(100)); }), "This file is too short to be a .sid file.");
  auto f = psid();
  f[0] = 'X';
  EXPECT_EQ(refusal([&] { readPsidHeader(f); }), "Not a .sid file: it starts with \"XSID\", not PSID or RSID.");
  f = psid();
  f[5] = 7;
  EXPECT_EQ(refusal([&] { readPsidHeader(f); }), "Unsupported .sid version 7.");
  f = psid();
  // The header is 124 bytes long and nothing follows it, so an offset of 200 points past the end.
  f[7] = 200;
  EXPECT_EQ(refusal([&] { readPsidHeader(f); }), "This .sid file claims its data starts at 200, which is not inside the file.");
  f = psid();
  f.push_back(0x00);
  EXPECT_EQ(refusal([&] { captureSid(f); }), "This .sid file is too short to hold its load address.");
  f = psid();
  // The two bytes are the load address $1000, low byte first. That leaves an image of no bytes,
  // until the next push adds one; with init still 0, the file is then taken for a BASIC tune.
  f.insert(f.end(), {0x00, 0x10});
  EXPECT_EQ(refusal([&] { captureSid(f); }), "This .sid file has no loadable data.");
  f.push_back(0x60);
  EXPECT_EQ(refusal([&] { captureSid(f); }).substr(0, 20), "This is a BASIC tune");
  f[11] = 0x20;  // init $0020, image at $1000
  EXPECT_EQ(refusal([&] { captureSid(f); }), "This .sid file's init address $0020 is outside the 1-byte image at $1000.");
  // Header strings are Latin-1.
  auto latin = psid();
  // Byte 22 is the first of the name. Latin-1 $E9 becomes two bytes in UTF-8: $C0 + ($E9 >> 6) =
  // $C3 and $80 + ($E9 & $3F) = $A9.
  latin[22] = 0xe9;
  EXPECT_EQ(readPsidHeader(latin).name, "\xC3\xA9");
}

TEST(SidImport, PlayersThatStopOrNeverReturn) {
  // init: RTS; play at $1001: an endless loop.
  auto f = psid();
  f[10] = 0x10, f[11] = 0x00, f[12] = 0x10, f[13] = 0x01;
  // After the load address, $60 (RTS) lands at $1000 and 4C 01 10 at $1001, a JMP to itself. Init
  // returns at once and play hangs without writing to the SID, so the complaint is about missing
  // output, not about the hang.
  f.insert(f.end(), {0x00, 0x10, 0x60, 0x4c, 0x01, 0x10});
  EXPECT_EQ(refusal([&] { captureSid(f); }).substr(0, 40), "This tune produced no SID output at all.");
  // init never returns.
  f[11] = 0x01;
  EXPECT_EQ(refusal([&] { captureSid(f); }), "The player's init routine did not finish, so the tune cannot be started.");
  // init uses ANE ($8B).
  auto g = psid();
  g[10] = 0x10, g[12] = 0x10;
  g.insert(g.end(), {0x00, 0x10, 0x8b, 0x00});
  EXPECT_EQ(refusal([&] { captureSid(g); }),
            "The player uses a 6502 instruction this importer does not implement yet (opcode $8B at $1000).");
  // play 0 and nothing at $0314.
  auto h = psid();
  h[10] = 0x10;
  // With play address 0 the init routine has to leave an interrupt handler behind; this one is a
  // lone RTS.
  h.insert(h.end(), {0x00, 0x10, 0x60});
  EXPECT_EQ(refusal([&] { captureSid(h); }), "This tune's player installs no interrupt handler, so there is nothing to call each frame.");
}

TEST(GoatTrackerImport, EverySongImports) {
  int songs = 0;
  for (const auto& entry : fs::directory_iterator(kTunes / "goattracker")) {
    if (entry.path().extension() != ".sng") continue;
    ++songs;
    ImportResult r = importGoatTracker(readFile(entry.path()));
    EXPECT_GE(r.tune.patterns.size(), 1u) << entry.path();
    EXPECT_LE(r.tune.patterns.size(), 64u);
    EXPECT_TRUE(r.tune.loop);
    EXPECT_EQ(r.tune.patterns[0].name, "GoatTracker phrase 00");
    EXPECT_EQ(readTune(writeTune(r.tune)), r.tune);
  }
  // Counts the .sng files alone, since other files in the folder are skipped before the count.
  EXPECT_EQ(songs, 14);
  ImportResult consultant = importGoatTracker(readFile(kTunes / "goattracker/consultant.sng"));
  EXPECT_EQ(consultant.tune.name, "The Consultant");
  EXPECT_EQ(consultant.tune.author, "Cadaver");
  ImportResult long_ = importGoatTracker(readFile(kTunes / "goattracker/unleash.sng"));
  EXPECT_TRUE(has(long_.warnings, "clipped to 2,048 rows"));
  EXPECT_EQ(long_.tune.patterns.size(), 64u);
}

TEST(GoatTrackerImport, TransposeAndRefusals) {
  // One subtune; channel 1 plays pattern 0 transposed by $EF (-1), channels 2 and 3 pattern 0.
  std::vector<std::uint8_t> f{'G', 'T', 'S', '5'};
  // The text fields after the four-byte mark are left as zeros, which puts the number of subtunes
  // at offset 100. The cuts and overwrites further down rely on these offsets.
  f.resize(100, 0);
  f.push_back(1);
  // The leading length counts the entries up to and including the $FF marker, but not the restart
  // position after it: 3 for $EF, $00, $FF and 2 for the channels without a transpose.
  for (std::uint8_t c : {0, 1, 2}) {
    if (c == 0) f.insert(f.end(), {3, 0xef, 0x00, 0xff, 0x00});
    else f.insert(f.end(), {2, 0x00, 0xff, 0x00});
  }
  f.push_back(1);  // one instrument
  // The last byte, $41, is the pulse bit $40 plus the gate bit, which is why the patch must come
  // out as pulse. The 16 zeros after it are an empty name.
  f.insert(f.end(), {0x09, 0x00, 0, 0, 0, 0, 0, 2, 0x41});
  f.resize(f.size() + 16, 0);
  // Four tables follow the instruments, and a length of 0 leaves each of them empty.
  for (int t = 0; t < 4; ++t) f.push_back(0);
  f.push_back(1);                                     // one pattern
  // Two rows of four bytes: a note with instrument 1, then the $FF end row.
  f.insert(f.end(), {2, 96 + 48, 1, 0, 0, 0xff, 0, 0, 0});  // C-4 (GoatTracker C-4 is 96 + 48)
  ImportResult r = importGoatTracker(f);
  EXPECT_EQ(r.tune.patterns[0].rows[0][0].note, "B-3");  // 144 - 84 - 1 = 59
  EXPECT_EQ(r.tune.patterns[0].rows[0][1].note, "C-4");
  EXPECT_EQ(r.tune.instruments[0].waveform, "pulse");

  EXPECT_EQ(refusal([] { importGoatTracker({'G', 'T', 'S', '4'}); }), "This is not a GoatTracker v2 SNG file (expected GTS5).");
  // Channel 1 takes offsets 101 to 105 and channel 2 takes 106 to 109, so cutting at 110 drops the
  // list of channel 3 and what follows it.
  std::vector<std::uint8_t> cut(f.begin(), f.begin() + 110);
  EXPECT_EQ(refusal([&] { importGoatTracker(cut); }), "The GoatTracker SNG file is truncated or malformed.");
  auto noSub = std::vector<std::uint8_t>(f.begin(), f.begin() + 101);
  noSub[100] = 0;
  EXPECT_EQ(refusal([&] { importGoatTracker(noSub); }), "The GoatTracker file does not contain a subtune.");
  auto noMarker = f;
  // Offset 104 holds the $FF that ends channel 1's list: 101 is the length, 102 the transpose, 103
  // the pattern.
  noMarker[104] = 0x01;
  EXPECT_EQ(refusal([&] { importGoatTracker(noMarker); }), "GoatTracker channel 1 has no restart marker.");
}

TEST(MidiImport, EveryTestFileImportsOrGetsItsCheck) {
  const std::map<std::string, std::string> refused{
      {"test-empty.mid", "The MIDI file contains no playable notes."},
      {"test-not-a-midi-file.mid", "This is not a Standard MIDI file."}};
  int files = 0;
  for (const char* dir : {"midi/jazz-soft", "midi/tonejs"})
    for (const auto& entry : fs::directory_iterator(kTunes / dir)) {
      if (entry.path().extension() != ".mid") continue;
      // Counted before the refusal check, so the total of 19 includes the files that are refused.
      ++files;
      const std::string name = entry.path().filename().string();
      auto bytes = readFile(entry.path());
      if (refused.count(name)) {
        EXPECT_EQ(refusal([&] { importMidi(bytes, "x"); }), refused.at(name));
        continue;
      }
      ImportResult r = importMidi(bytes, entry.path().stem().string());
      EXPECT_EQ(r.tune.author, "Imported from MIDI");
      EXPECT_FALSE(r.tune.loop);
      EXPECT_EQ(r.tune.masterVolume, 13);
      EXPECT_EQ(r.tune.patterns[0].name, "MIDI phrase 00");
    }
  EXPECT_EQ(files, 19);
  // The C major scale: note 60 to 72, a quarter note (four sixteenths) apart, on voice 2.
  ImportResult scale = importMidi(readFile(kTunes / "midi/jazz-soft/test-c-major-scale.mid"), "scale");
  EXPECT_EQ(scale.tune.name, "scale");
  EXPECT_EQ(scale.tune.patterns[0].rows[0][1].note, "C-4");
  EXPECT_EQ(scale.tune.patterns[0].rows[4][1].note, "D-4");
  EXPECT_EQ(scale.tune.patterns[0].rows[28][1].note, "C-5");
  // Running status after a meta event still hears all eight notes.
  ImportResult running = importMidi(readFile(kTunes / "midi/jazz-soft/test-running-status-metaevent.mid"), "r");
  EXPECT_EQ(running.tune.patterns[0].rows[28][1].note, "C-5");
  // Drums on channel 10 become C-3 with patch 4 on voice 3; 100 bpm from the tempo.
  ImportResult beat = importMidi(readFile(kTunes / "midi/tonejs/beat.mid"), "beat");
  EXPECT_EQ(beat.tune.bpm, 100);
  EXPECT_EQ(beat.tune.patterns[0].rows[0][2].note, "C-3");
  EXPECT_EQ(beat.tune.patterns[0].rows[0][2].instrument, 4);
}

TEST(MidiImport, HeaderChecksAndTheSixtyFourPatternLimit) {
  // Byte 9 is the format and bytes 12 and 13 are the division. Format 3 is refused with the same
  // message as a division that does not count ticks per quarter note.
  std::vector<std::uint8_t> head{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 3, 0, 1, 0, 96};
  EXPECT_EQ(refusal([&] { importMidi(head, ""); }), "Only PPQN-based MIDI files are supported.");
  head[9] = 0;
  // The top bit of the division marks SMPTE timing. The format is already back to 0 here, so the
  // division alone causes this refusal.
  head[12] = 0xe7;  // SMPTE division
  EXPECT_EQ(refusal([&] { importMidi(head, ""); }), "Only PPQN-based MIDI files are supported.");
  head[12] = 0;
  auto bad = head;
  // The unknown MTrx chunk has length 0 and stands before the broken track. The error must come
  // from the track data, which shows that the reader steps over chunks it does not know.
  bad.insert(bad.end(), {'M', 'T', 'r', 'x', 0, 0, 0, 0});
  bad.insert(bad.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 2, 0, 0x40});  // a data byte with no status
  EXPECT_EQ(refusal([&] { importMidi(bad, ""); }), "MIDI track data is malformed.");
  // 3000 sixteenths: one note every 24 ticks at 96 PPQN.
  std::vector<std::uint8_t> track;
  for (int i = 0; i < 3000; ++i) track.insert(track.end(), {static_cast<std::uint8_t>(i ? 24 : 0), 0x90, 60, 100});
  auto f = head;
  // 3000 events of four bytes make 12000 bytes ($2EE0), which fits the two low bytes of the
  // big-endian chunk length. A track above 65535 bytes would need the third byte as well.
  f.insert(f.end(), {'M', 'T', 'r', 'k', 0, 0, static_cast<std::uint8_t>(track.size() >> 8), static_cast<std::uint8_t>(track.size())});
  f.insert(f.end(), track.begin(), track.end());
  ImportResult r = importMidi(f, "long");
  EXPECT_EQ(r.tune.patterns.size(), 64u);
  EXPECT_TRUE(r.limitedTo64Patterns);
}

TEST(SidTranscription, AChordCycledOnOneVoiceIsOneArpeggiatedNote) {
  Capture cap;
  cap.header.clock = "pal";
  const int regs[3] = {frequencyRegister(notePitch(60), false), frequencyRegister(notePitch(64), false),
                       frequencyRegister(notePitch(67), false)};
  for (int f = 0; f < 600; ++f) {
    // A snapshot is the SID's registers in order: 0 and 1 frequency, 2 and 3 pulse width, 4
    // control, 5 attack and decay, 6 sustain and release for voice 1, and 24 the volume. Here $09
    // is attack 0 and decay 9, and $A0 is sustain 10 and release 0.
    Snapshot s{};
    s[24] = 15;
    s[5] = 0x09;
    s[6] = 0xa0;
    const bool gated = f % 60 < 48;  // a 48-frame chord every 60 frames
    s[4] = 0x40 | (gated ? 1 : 0);
    s[2] = 0x00, s[3] = 0x08;
    int reg = regs[(f % 60) % 3];
    s[0] = static_cast<std::uint8_t>(reg), s[1] = static_cast<std::uint8_t>(reg >> 8);
    cap.frames.push_back(s);
    // gateStarts is a bit mask, bit 0 for voice 1. The gate opens at frames 0, 60, 120 and so on,
    // giving 600 / 60 = 10 notes, the number in the warning below.
    cap.gateStarts.push_back(f % 60 == 0 ? 1 : 0);
  }
  ImportResult r = transcribe(cap);
  ASSERT_EQ(r.tune.instruments.size(), 1u);
  EXPECT_EQ(r.tune.instruments[0].arpeggio, (std::vector<int>{0, 4, 7}));
  EXPECT_EQ(r.tune.instruments[0].waveform, "pulse");
  EXPECT_EQ(r.tune.instruments[0].attack, 0);
  EXPECT_EQ(r.tune.instruments[0].decay, 9);
  EXPECT_EQ(r.tune.instruments[0].sustain, 10);
  EXPECT_EQ(r.tune.patterns[0].rows[0][0].note, "C-4");
  EXPECT_TRUE(has(r.warnings, "10 notes cycle through a chord"));
  EXPECT_FALSE(has(r.warnings, "pitch changes inside a held note"));
}

TEST(SidTranscription, AWideSwingIsOneNoteWithAFittedVibrato) {
  Capture cap;
  cap.header.clock = "pal";
  const double base = notePitch(57);
  for (int f = 0; f < 400; ++f) {
    Snapshot s{};
    s[24] = 15;
    s[6] = 0xf0;
    s[4] = 0x20 | (f < 390 ? 1 : 0);
    // Ten steady frames come first, then a swing of five cycles a second, ten frames each. It
    // spans 200 cents from top to bottom, two semitones, yet has to stay one note. The sampled
    // frames miss the peak itself: the largest is sin 72 degrees, about 95 cents, which is within
    // the tolerance below.
    const double cents = f < 10 ? 0 : 100 * std::sin(2 * 3.141592653589793 * 5 * (f - 10) / 50.0);
    const int reg = frequencyRegister(base * std::exp2(cents / 1200), false);
    s[0] = static_cast<std::uint8_t>(reg), s[1] = static_cast<std::uint8_t>(reg >> 8);
    cap.frames.push_back(s);
    cap.gateStarts.push_back(f == 0 ? 1 : 0);
  }
  ImportResult r = transcribe(cap);
  ASSERT_EQ(r.tune.instruments.size(), 1u);
  const Patch& p = r.tune.instruments[0];
  EXPECT_EQ(p.waveform, "sawtooth");
  EXPECT_NEAR(p.vibratoDepth, 100, 10);
  EXPECT_DOUBLE_EQ(p.vibratoSpeed, 5);
  EXPECT_EQ(r.tune.patterns[0].rows[0][0].note, "A-3");
  EXPECT_FALSE(has(r.warnings, "pitch changes inside a held note"));
}

namespace {

// A capture of voice 1 alone: one gated stretch from frame 0 whose pitch is given frame by frame
// (MIDI note numbers), then ten silent frames.
Capture pitchStretch(const std::vector<int>& notesByFrame) {
  Capture cap;
  cap.header.clock = "pal";
  for (std::size_t f = 0; f < notesByFrame.size() + 10; ++f) {
    Snapshot s{};
    s[24] = 15;
    s[6] = 0xf0;
    const bool gated = f < notesByFrame.size();
    // The waveform bit stays set in the silent frames, so the cleared gate bit is what ends the
    // note.
    s[4] = 0x40 | (gated ? 1 : 0);
    s[3] = 0x08;
    const int reg = frequencyRegister(notePitch(gated ? notesByFrame[f] : 60), false);
    s[0] = static_cast<std::uint8_t>(reg), s[1] = static_cast<std::uint8_t>(reg >> 8);
    cap.frames.push_back(s);
    cap.gateStarts.push_back(f == 0 ? 1 : 0);
  }
  return cap;
}

// Counts cells that start a note; empty cells and OFF do not count. The check for a value has to
// come before the comparison that reads it.
int notesOnVoice(const Tune& t, int v) {
  int n = 0;
  for (const auto& p : t.patterns)
    for (const auto& row : p.rows) n += row[v].note && *row[v].note != "OFF";
  return n;
}

}  // namespace

TEST(SidTranscription, FastPitchChunksBecomeOneArpeggiatedNote) {
  auto cycle = [](std::vector<int> chord, int frames, int glitchAt) {
    std::vector<int> out;
    for (int f = 0; f < frames; ++f) out.push_back(chord[static_cast<std::size_t>(f % static_cast<int>(chord.size()))]);
    // The stumble repeats one frame and pushes the rest back by one, so the cycle loses step. With
    // {60, 64, 67} and glitchAt 25, the repeated pitch is entry 25 % 3 = 1, which is 64, and the
    // run grows from 48 to 49 frames.
    if (glitchAt >= 0) {
      const int again = out[static_cast<std::size_t>(glitchAt)];
      out.insert(out.begin() + glitchAt, again);
    }
    return out;
  };
  // arpeggio holds semitones above the lowest pitch in the order they are played, and note is that
  // lowest pitch: 67, 60, 64 gives C-4 with {7, 0, 4}. rate is the number of frames per step, so a
  // pitch held for two frames gives 2.
  struct Case {
    const char* what;
    std::vector<int> frames;
    std::string note;
    std::vector<int> arpeggio;
    int rate;
  } cases[] = {
      {"a short run that lands on its last pitch", {60, 60, 64, 64, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67},
       "C-4", {0, 4, 7}, 2},
      {"a cycle that stumbles once is still one chord", cycle({60, 64, 67}, 48, 25), "C-4", {0, 4, 7}, 1},
      {"a cycle that starts on its top note keeps its order", cycle({67, 60, 64}, 48, -1), "C-4", {7, 0, 4}, 1},
      {"a two-pitch trill", cycle({60, 60, 62, 62}, 40, -1), "C-4", {0, 2}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImportResult r = transcribe(pitchStretch(c.frames));
    ASSERT_EQ(r.tune.instruments.size(), 1u);
    EXPECT_EQ(r.tune.instruments[0].arpeggio, c.arpeggio);
    EXPECT_EQ(r.tune.instruments[0].arpeggioRate, c.rate);
    EXPECT_EQ(notesOnVoice(r.tune, 0), 1);
    EXPECT_EQ(r.tune.patterns[0].rows[0][0].note, c.note);
    EXPECT_TRUE(has(r.warnings, "1 notes cycle through a chord"));
    EXPECT_FALSE(has(r.warnings, "pitch changes inside a held note"));
  }
  // A run wider than an octave is a melody: three notes, no arpeggio.
  ImportResult wide = transcribe(pitchStretch({60, 60, 67, 67, 74, 74, 74, 74, 74, 74, 74, 74}));
  EXPECT_EQ(notesOnVoice(wide.tune, 0), 3);
  for (const auto& p : wide.tune.instruments) EXPECT_EQ(p.arpeggio.size(), 1u) << p.name;
  EXPECT_TRUE(has(wide.warnings, "2 pitch changes inside a held note"));
}

TEST(SidTranscription, VibratoDelayAndStartingPhaseAreMeasured) {
  // expected is the phase in 256ths of a turn: a quarter turn is 64, a half 128, three quarters
  // 192. With a phase other than 0 or a half turn, the pitch jumps away from the note as soon as
  // the delay ends.
  struct Case {
    int delay;
    double phase;  // of the swing's sine when it starts
    int expected;
  } cases[] = {{10, 0, 0},
               {4, std::numbers::pi / 2, 64},
               {0, std::numbers::pi, 128},
               {17, 3 * std::numbers::pi / 2, 192},
               {45, std::numbers::pi / 2, 64}};  // longer than a patch's longest delay
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    Capture cap;
    cap.header.clock = "pal";
    for (int f = 0; f < 300; ++f) {
      Snapshot s{};
      s[24] = 15;
      s[6] = 0xf0;
      s[4] = 0x20 | (f < 290 ? 1 : 0);
      const double cents = f < c.delay ? 0 : 80 * std::sin(2 * std::numbers::pi * 5 * (f - c.delay) / 50.0 + c.phase);
      const int reg = frequencyRegister(notePitch(57) * std::exp2(cents / 1200), false);
      s[0] = static_cast<std::uint8_t>(reg), s[1] = static_cast<std::uint8_t>(reg >> 8);
      cap.frames.push_back(s);
      cap.gateStarts.push_back(f == 0 ? 1 : 0);
    }
    ImportResult r = transcribe(cap);
    ASSERT_EQ(r.tune.instruments.size(), 1u);
    const Patch& p = r.tune.instruments[0];
    EXPECT_EQ(p.vibratoDepth, 80);
    EXPECT_DOUBLE_EQ(p.vibratoSpeed, 5);
    // The delay of 45 is held at 32, yet the phase expected for it stays 64: it is the phase where
    // the swing really starts, not adjusted for the 13 frames cut off.
    EXPECT_EQ(p.vibratoDelay, std::min(32, c.delay));
    EXPECT_EQ(p.vibratoPhase, c.expected);
  }
}

TEST(SidTranscription, APulseSweepSharedByTheTuneIsEveryPatchsMotion) {
  // Two voices, a note every 25 frames, the pulse width a triangle from $200 to $600 over 200
  // frames; the second voice follows it too, or holds $C00.
  auto sweep = [](bool shared) {
    Capture cap;
    cap.header.clock = "pal";
    for (int f = 0; f < 400; ++f) {
      Snapshot s{};
      s[24] = 15;
      const int t = f % 200;
      // Rises from 512 at t = 0 to 512 + 1024 = 1536 ($600) at t = 100 and falls back by t = 200.
      // Half that span, (1536 - 512) / 2, is the depth of 512 expected below.
      const int width = 0x200 + 1024 * (t < 100 ? t : 200 - t) / 100;
      const bool gated = f % 25 < 20;
      for (int v = 0; v < 2; ++v) {
        const int w = v == 1 && !shared ? 0xc00 : width;
        const int reg = frequencyRegister(notePitch(v ? 67 : 60), false);
        // A voice has seven registers, so v * 7 is the first register of voice v.
        s[v * 7] = static_cast<std::uint8_t>(reg), s[v * 7 + 1] = static_cast<std::uint8_t>(reg >> 8);
        s[v * 7 + 2] = static_cast<std::uint8_t>(w), s[v * 7 + 3] = static_cast<std::uint8_t>(w >> 8);
        s[v * 7 + 4] = 0x40 | (gated ? 1 : 0);
        s[v * 7 + 6] = 0xf0;
      }
      cap.frames.push_back(s);
      // 3 sets bits 0 and 1: both voices start a note on the same frame.
      cap.gateStarts.push_back(f % 25 == 0 ? 3 : 0);
    }
    return transcribe(cap).tune;
  };
  // Patches are found by id, because an id need not be the patch's place in the list. The first
  // row must hold a note for voice v, and its id must be among the instruments. The patch is
  // returned as a copy.
  auto patchOn = [](const Tune& t, int v) {
    const int id = t.patterns[0].rows[0][v].instrument;
    return *std::find_if(t.instruments.begin(), t.instruments.end(), [&](const Patch& p) { return p.id == id; });
  };
  const Tune shared = sweep(true);
  for (int v = 0; v < 2; ++v) {
    EXPECT_EQ(patchOn(shared, v).pulseModDepth, 512) << v;
    // The 400 frames hold 16 notes of 20 gated frames, 320 frames or 6.4 seconds at 50 a second,
    // so the expected speed is 4 / 6.4 = 0.625.
    EXPECT_NEAR(patchOn(shared, v).pulseModSpeed, 4 / (320 / 50.0), 0.011) << v;
  }
  // Voices that disagree: each patch keeps the sweep of its own first note.
  const Tune own = sweep(false);
  EXPECT_EQ(patchOn(own, 1).pulseModDepth, 0);
  const Patch& first = patchOn(own, 0);
  EXPECT_GT(first.pulseModDepth, 0);
  // The first note is gated for 20 frames, in which the width goes from 512 to 512 + 1024 * 19 /
  // 100 = 706. A depth taken from that note alone stays far below the 512 of the whole sweep.
  EXPECT_LT(first.pulseModDepth, 512);
}

TEST(SidTranscription, PatchMergingWeighsWaveProgramsAndPulseMotion) {
  // 33 patches: 29 far apart (triangle or sawtooth, each its own gate length), two noise patches
  // a release step apart whose wave programs differ, and two pulse patches two release steps
  // apart of which one sweeps its pulse width. The pulse pair is the closer one.
  struct NoteSpec {
    // laterCtrl replaces ctrl from frame 2 on, which gives the note a wave program; -1 keeps ctrl
    // throughout. In sr the high digit is sustain and the low digit release.
    int ctrl, sr, gate, laterCtrl = -1;
    bool sweeps = false;
  };
  std::vector<NoteSpec> specs;
  // 15 triangle and 14 sawtooth notes plus the four below make 33 patches, one more than a tune
  // can hold, so exactly one merge is needed.
  for (int g = 1; g <= 15; ++g) specs.push_back({0x10, 0xf0, g});
  for (int g = 1; g <= 14; ++g) specs.push_back({0x20, 0xf0, g});
  specs.push_back({0x80, 0xf0, 6});
  specs.push_back({0x80, 0xf1, 6, 0x20});
  specs.push_back({0x40, 0xf0, 5});
  specs.push_back({0x40, 0xf2, 5, -1, true});
  Capture cap;
  cap.header.clock = "pal";
  // The notes share one pitch, so patches can differ only in wave, envelope, gate length and pulse
  // motion.
  const int reg = frequencyRegister(notePitch(60), false);
  for (const auto& n : specs)
    for (int f = 0; f < 64; ++f) {
      Snapshot s{};
      s[24] = 15;
      s[0] = static_cast<std::uint8_t>(reg), s[1] = static_cast<std::uint8_t>(reg >> 8);
      // A sweeping note jumps between $100 and $900 on alternate frames; the others hold $100.
      const int w = n.sweeps && f % 2 ? 0x900 : 0x100;
      s[2] = static_cast<std::uint8_t>(w), s[3] = static_cast<std::uint8_t>(w >> 8);
      s[4] = static_cast<std::uint8_t>((n.laterCtrl >= 0 && f >= 2 ? n.laterCtrl : n.ctrl) | (f < n.gate ? 1 : 0));
      s[6] = static_cast<std::uint8_t>(n.sr);
      cap.frames.push_back(s);
      cap.gateStarts.push_back(f == 0 ? 1 : 0);
    }
  ImportResult r = transcribe(cap);
  ASSERT_EQ(r.tune.instruments.size(), 32u);
  EXPECT_TRUE(has(r.warnings, "The tune used 33 patches and the Workshop holds 32"));
  // One note out of 33 is 3.03 percent, reported as 3%.
  EXPECT_TRUE(has(r.warnings, "and 1 notes (3% of the tune) lost their own patch"));
  int noise = 0, pulse = 0;
  for (const auto& p : r.tune.instruments) {
    noise += p.waveform == "noise";
    if (p.waveform == "pulse") {
      ++pulse;
      EXPECT_EQ(p.release, 0);  // the survivor is the first of the two, used as often
      EXPECT_EQ(p.pulseModDepth, 0);
    }
  }
  // Both noise patches survive although their releases are one step apart, because their wave
  // programs differ. The pulse pair is merged in spite of two release steps and a sweep. Comparing
  // release values alone would pick the wrong pair.
  EXPECT_EQ(noise, 2);
  EXPECT_EQ(pulse, 1);
}
