/*
 * Checks the source text that the tracker and exact players are exported as, and the byte costs
 * quoted for them. The tests start from the small tune that plain() builds, change the parts under
 * test, export, and then look for literal fragments with contains() or pick out one table's line
 * with lineStarting(). Tabs and line breaks are part of many fragments, so a change of layout
 * fails here just as a change of values does.
 */
#include "marrow/core/sid/player_export.hpp"

#include <gtest/gtest.h>

#include "marrow/core/assets/generated_include.hpp"

using namespace marrow::core::sid;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Looks for start only after a line break, so the very first line of the text is not found. If the
// line found has no break after it, end is npos, the count becomes huge and substr stops at the
// end of the text. A missing line gives an empty string.
std::string lineStarting(const std::string& text, const std::string& start) {
  std::size_t at = text.find("\n" + start);
  if (at == std::string::npos) return "";
  std::size_t end = text.find('\n', at + 1);
  return text.substr(at + 1, end - at - 1);
}

Tune plain() {
  Tune t = blankTune();
  t.name = "Plain Tune";
  t.patterns[0].rows[0][0] = {"C-4", 1, ""};
  t.patterns[0].rows[4][0] = {"OFF", 1, ""};
  return t;
}

}  // namespace

TEST(SidTrackerPlayer, PlainTuneHasNoOptionalParts) {
  std::string text = trackerPlayer(plain(), "tune.mbi");
  auto marker = marrow::core::assets::readMarker(text);
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->kind, "music");
  EXPECT_EQ(marker->name, "Plain Tune");
  EXPECT_EQ(marker->target, "c64");
  EXPECT_TRUE(contains(text, "\n' @INCLUDE \"tune.mbi\"\n"));
  EXPECT_TRUE(contains(text, "\nCONST SIDM_ROWS AS U16 = 32\nCONST SIDM_SPEED AS U8 = 6\nCONST SIDM_LOOP AS U8 = 1\n"));
  for (const char* absent : {"SIDM_EFFECTS", "SIDM_ARP", "SIDM_WAVE_FIRST", "SIDM_VIB", "SIDM_FX", "SIDM_SKIP", "OFFSET_I", "WAVE_STEP"})
    EXPECT_FALSE(contains(text, absent)) << absent;
  // Notes: C-4 is 60, OFF 254, empty 255; voice 2 starts at index 32.
  std::string notes = lineStarting(text, "CONST SIDM_NOTES(95) AS U8 = ");
  // The bound in the declaration is the last index: 32 rows times 3 voices is 96 cells, hence 95.
  EXPECT_EQ(notes.substr(0, 43), "CONST SIDM_NOTES(95) AS U8 = 60, 255, 255, ");
  EXPECT_TRUE(contains(notes, ", 254, "));
  EXPECT_TRUE(contains(text, "\tIF SIDM_TICK_COUNT >= SIDM_GATE_TICKS[INST] THEN SID.GATE_OFF VOICE\n"));
  EXPECT_TRUE(contains(text, "\n\t\t\t\tIF VOICE = 1 THEN FILTER_VOICES = FILTER_VOICES | 2\n"));
  EXPECT_EQ(text.back(), '\n');
  // PAL A-4 = 7493; the per-patch tables have 33 entries.
  std::string freqs = lineStarting(text, "CONST SIDM_FREQUENCIES(127) AS U16 = ");
  EXPECT_TRUE(contains(freqs, ", 7493, "));
  EXPECT_FALSE(lineStarting(text, "CONST SIDM_WAVE(32) AS U8 = 64, 64").empty());
}

TEST(SidTrackerPlayer, EveryFeatureAddsItsTablesAndLines) {
  Tune t = plain();
  Patch& p = t.instruments[0];
  p.arpeggio = {0, 4, 7};
  p.arpeggioRate = 2;
  // Out of order and with tick 2 given twice, so the sort and the rule for duplicate ticks both
  // show below: three steps come out as two.
  p.waveTable = {{2, "noise"}, {0, "pulse"}, {2, "triangle"}};
  p.vibratoDepth = 30;
  p.vibratoSpeed = 5;
  p.sync = true;
  t.patterns[0].rows[1][1] = {"C-5", 1, "A47"};
  std::string text = trackerPlayer(t);
  EXPECT_TRUE(contains(text, "' @INCLUDE \"sid-player.mbi\""));
  // Offsets repeated min(rate, 16 / count) = 2 times, stored + 24, per id 0-32.
  EXPECT_EQ(lineStarting(text, "CONST SIDM_ARP(197) AS U8 = ").substr(0, 46), "CONST SIDM_ARP(197) AS U8 = 24, 24, 28, 28, 31");
  EXPECT_FALSE(lineStarting(text, "CONST SIDM_ARP_LENGTH(32) AS U8 = 6, 6").empty());
  // Steps sorted, the later step on tick 2 wins; waves carry the sync bit.
  EXPECT_FALSE(lineStarting(text, "CONST SIDM_WAVE_STEP_TICK(65) AS U8 = 0, 2, 0, 2").empty());
  // Pulse is 64 and triangle 16; with the sync bit, 2, they become 66 and 18.
  EXPECT_FALSE(lineStarting(text, "CONST SIDM_WAVE_STEP_WAVE(65) AS U8 = 66, 18,").empty());
  // Amplitude round(30 * 256 / 1731) = 4; step round(5 * 256 / 50) = 26.
  EXPECT_FALSE(lineStarting(text, "CONST SIDM_VIB_AMP(32) AS U8 = 4, 4").empty());
  EXPECT_FALSE(lineStarting(text, "CONST SIDM_VIB_STEP(32) AS U8 = 26").empty());
  EXPECT_FALSE(lineStarting(text, "CONST SIDM_VIB_MAG(31) AS U8 = 0, 12, 24").empty());
  EXPECT_FALSE(lineStarting(text, "CONST SIDM_EFFECTS(95) AS U8 = ").empty());
  EXPECT_TRUE(contains(text, "\t\t\t\tIF SIDM_PHASE = 1 THEN OFFSET_I = I8(PARAM / 16)\n"));
  EXPECT_TRUE(contains(text, "SIDM_WAVE_INDEX[2] AS U8\n"));
  PlayerCost cost = trackerPlayerCost(t);
  // A pattern cell costs four bytes here against two in SidMemoryFigure. Of the other terms, 256
  // is 128 two-byte frequencies, 198 the arpeggio table and 2 * 66 the two wave step tables.
  EXPECT_EQ(cost.tables, 32 * 3 * 4 + 256 + 3 + 363 + 66 + 33 + 198 + 33 + 33 + 2 * 66 + 132 + 64);
  EXPECT_EQ(cost.player, 2120 + 200 + 187 + 783);
}

TEST(SidTrackerPlayer, NoRowsIsRefused) {
  Tune t = plain();
  // Pattern 0 still holds its notes, but with no pattern enabled there are no rows to export.
  t.patternEnabled.clear();
  EXPECT_THROW(trackerPlayer(t), ExportError);
}

TEST(SidTrackerPlayer, VoiceStealGuard) {
  Tune t = plain();
  t.voiceStealGuard = VoiceStealGuard{"SFX_BUSY", "SFX_VOICE", {"", "", "SFX_BUSY"}, 1};
  std::string text = trackerPlayer(t);
  EXPECT_TRUE(contains(text, "' SHARED VOICES: this tune and SFX_BUSY share the SID.\n"
                             "' A voice is skipped while SFX_BUSY is set and SFX_VOICE names it.\n"
                             "' Compile the include that declares SFX_BUSY and SFX_VOICE BEFORE this one.\n"));
  EXPECT_TRUE(contains(text, "\nDIM SIDM_SKIP[2] AS U1\n"));
  // The flag is cleared before the test, so a voice is released as soon as the guard no longer
  // names it. With VOICE + 1, the player's voice 2 answers to SFX_VOICE = 3. The block has to
  // occur at least twice, hence the second search from first + 1.
  const std::string skip = "\t\tELSE\n\t\t\tSIDM_SKIP[VOICE] = 0\n\t\t\tIF SFX_BUSY <> 0 AND VOICE + 1 = SFX_VOICE THEN SIDM_SKIP[VOICE] = 1\n";
  std::size_t first = text.find(skip);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find(skip, first + 1), std::string::npos);
  EXPECT_TRUE(contains(text, "IF SIDM_FILTERED[SIDM_INST[VOICE]] AND SIDM_SKIP[VOICE] = 0 THEN FILTER_VOICES = FILTER_VOICES | 4\n"));
  EXPECT_EQ(trackerPlayerCost(t).player, 2120 + 638);
}

TEST(SidExactPlayer, ReplaysTheStreamWithLongWaits) {
  std::vector<Snapshot> frames(400);
  // Only register 0 changes, at frames 0, 50 and 350.
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i][0] = i < 50 ? 1 : i < 350 ? 2 : 3;  // a 300-frame hold
  Tune t = plain();
  t.name = "My tune!";
  t.stream = RegisterStream{toHex(encodeStream(frames, {"pairs", {true, true, true}, 1})), 400, 50, 0, std::nullopt, std::nullopt, "pairs"};
  std::string text = exactPlayer(t);
  EXPECT_FALSE(marrow::core::assets::readMarker(text));
  EXPECT_TRUE(contains(text, "' My_tune_: 400 frames (8.0s at 50 a second),\n' 3 register writes' worth of changes, 27 writes replayed,\n"));
  // The 44 bytes are three records: 4 mask bytes, 25 values and a wait make 30; 4 + 1 + 3 with the
  // escaped wait make 8; 4 + 1 + 1 make 6. The escape reads 43 + 1 * 256 = 299.
  EXPECT_TRUE(contains(text, "CONST SIDEX_FRAMES AS U16 = 400\nCONST SIDEX_LENGTH AS U16 = 44\n"));
  // mask record of 25, wait 49; then mask, one value, escape 255 and 299 low byte first.
  EXPECT_TRUE(contains(text, ", 49, 1, 0, 0, 0, 2, 255, 43, 1, 1, 0, 0, 0, 3, 0\n"));
  EXPECT_TRUE(contains(text, "' Past the last record the tune simply holds what it left: the frames between\n"));
  EXPECT_EQ(exactIncludeName("song.mbi"), "song-exact.mbi");
  EXPECT_EQ(exactPlayerCost(t), static_cast<int>(t.stream->data.size() / 2) + 566);
  EXPECT_THROW(exactPlayer(plain()), ExportError);
}

TEST(SidMemoryFigure, Formatting) {
  EXPECT_EQ(formatBytes(1023), "1023 B");
  EXPECT_EQ(formatBytes(2048 + 512), "2.5 KB");
  Tune t = plain();
  // 192 + 256 + 3 + 363 = 814, which stays in bytes, while the total of 2934 is shown in KB.
  int tables = 32 * 3 * 2 + 256 + 3 + 363;
  EXPECT_EQ(memoryFigure(t), formatBytes(tables + 2120) + " (" + formatBytes(tables) + " of tables, 2.1 KB of player)");
}
