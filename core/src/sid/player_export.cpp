/*
 * Turns a tune into source text for a player that drives the SID, in two forms, and estimates the
 * memory each one takes. For the tracker form, rows and instruments are flattened into integer
 * columns, printed as constants and joined to template code for the features the tune uses. For
 * the exact form, a stored register stream is decoded, encoded again and embedded beside a small
 * replay routine. The sentinels, index widths and scales chosen while building tables are read
 * back by the template code, so both sides have to change together. The cost functions repeat the
 * table layout as plain arithmetic.
 */
#include "marrow/core/sid/player_export.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <vector>

#include "marrow/core/assets/generated_include.hpp"
#include "marrow/core/assets/text_template.hpp"

namespace marrow::core::sid {
namespace {

// Holds the columns in the order the player indexes them. Row columns are indexed by voice and
// row, instrument columns by instrument id 0 to 32, and the step columns through a first index and
// a length or count.
struct Tables {
  int rows = 0;
  // Each flag decides whether a feature's tables, variables and code are emitted. The columns for
  // arpeggio, waves and vibrato stay empty while their flag is false, whereas fx and params are
  // filled either way and just not printed.
  bool effects = false, arpeggio = false, waves = false, vibrato = false;
  std::vector<int> notes, instruments, fx, params, freqs;
  std::array<int, 3> voiceEnabled{};
  std::vector<int> wave, attack, decay, sustain, release, pulse, gate, pulseDepth, filtered;
  std::vector<int> arpFirst, arpLength, arp;
  std::vector<int> waveFirst, waveCount, stepTick, stepWave;
  std::vector<int> vibAmp, vibStep, vibDelay, vibPhase0, vibMag, vibDown;
};

// Row data is laid out one whole voice after another, so voice v, row r sits at v * rows + r. With
// 64 rows, voice 2 starts at entry 128. The player depends on this when it adds SIDM_ROWS to INDEX
// for the next voice.
Tables buildTables(const Tune& t) {
  Tables tb;
  const auto rows = songRows(t);
  tb.rows = static_cast<int>(rows.size());
  for (int v = 0; v < 3; ++v)
    for (const Row& r : rows) {
      const Cell& c = r[v];
      // 255 tells the player that the row starts no note, and 254 closes the gate. A note name
      // that cannot be parsed keeps 255 and so acts like an empty cell.
      int note = 255;
      if (c.note) {
        auto n = noteNumber(*c.note);
        if (n) note = *n == kNoteOff ? 254 : *n;
      }
      tb.notes.push_back(note);
      tb.instruments.push_back(c.instrument);
      Effect e = parseEffect(c.effect);
      tb.fx.push_back(e.code());
      // A cell without an effect stores parameter 0, whatever the parsed effect holds, so unused
      // cells look alike in the table.
      tb.params.push_back(e.code() ? e.param() : 0);
      if (e.code()) tb.effects = true;
    }
  const double tuning = t.tuningCents.value_or(0);
  // The player looks pitches up by note number after checking for 0 to 127, so the table needs all
  // 128 entries. The clamp keeps each one within an unsigned 16-bit value and above zero, even at
  // the ends of the range.
  for (int n = 0; n < 128; ++n)
    tb.freqs.push_back(std::clamp(frequencyRegister(notePitch(n, tuning), t.ntsc()), 1, 65535));
  for (int v = 0; v < 3; ++v) tb.voiceEnabled[v] = t.voiceEnabled[v] ? 1 : 0;

  // The instrument with the lowest id stands in for ids the tune does not define. The fallback is
  // static because the pointers gathered below outlive the statement that picks it, and it serves
  // a tune with no instruments at all.
  const Patch* lowest = nullptr;
  for (const auto& p : t.instruments)
    if (!lowest || p.id < lowest->id) lowest = &p;
  static const Patch fallback;
  if (!lowest) lowest = &fallback;
  std::vector<const Patch*> byId(33, lowest);
  for (int id = 1; id <= 32; ++id)
    for (const auto& p : t.instruments)
      if (p.id == id) {
        byId[id] = &p;
        break;
      }
  const double refresh = refreshRate(t.ntsc());
  for (const Patch* p : byId) {
    // The value is asked for with false and the player adds GATE when it starts a note, so the
    // same entry serves as the base for both gate states.
    tb.wave.push_back(p->controlValue(false));
    tb.attack.push_back(p->attack);
    tb.decay.push_back(p->decay);
    tb.sustain.push_back(p->sustain);
    tb.release.push_back(p->release);
    tb.pulse.push_back(p->pulseWidth);
    tb.gate.push_back(machineGateTicks(t, *p));
    tb.pulseDepth.push_back(p->pulseModDepth);
    tb.filtered.push_back(p->filter ? 1 : 0);
  }
  // The flags look at the tune's own instruments, but once one is set the columns are built for
  // all 33 ids. An instrument without the feature then gets a neutral entry rather than a gap that
  // would shift the later ones.
  for (const auto& p : t.instruments) {
    if (p.arpeggio.size() > 1) tb.arpeggio = true;
    if (!p.waveTable.empty()) tb.waves = true;
    if (p.vibratoDepth > 0.5 && p.vibratoSpeed > 0) tb.vibrato = true;
  }
  if (tb.arpeggio)
    for (const Patch* p : byId) {
      // At most eight offsets are kept, and an empty list becomes a single 0 so that the
      // instrument still has one entry to point at.
      std::vector<int> offsets(p->arpeggio.begin(), p->arpeggio.begin() + std::min<std::size_t>(8, p->arpeggio.size()));
      if (offsets.empty()) offsets = {0};
      const int rate = std::clamp(static_cast<int>(std::lround(p->arpeggioRate)), 1, 16);
      // The player moves one table entry per tick, so a slower arpeggio is made by repeating each
      // offset. The division holds an instrument to 16 entries: three offsets at rate 4 give 12
      // entries, while at rate 6 they are cut to 5 repeats and give 15.
      const int repeat = offsets.size() == 1 ? 1 : std::max(1, std::min(rate, static_cast<int>(16 / offsets.size())));
      tb.arpFirst.push_back(static_cast<int>(tb.arp.size()));
      // Offsets are stored with 24 added because the column is unsigned. An offset of -12 becomes
      // 12, and kArpStep reads that as 24 - 12 = 12 semitones down. The clamp keeps the stored
      // value between 0 and 48.
      for (int o : offsets)
        for (int i = 0; i < repeat; ++i) tb.arp.push_back(std::clamp(o, -24, 24) + 24);
      tb.arpLength.push_back(static_cast<int>(tb.arp.size()) - tb.arpFirst.back());
    }
  if (tb.waves)
    for (const Patch* p : byId) {
      // The map sorts the steps by tick, which the player needs since it waits on one step at a
      // time. Steps that land on the same tick after clamping collapse into one, and the last of
      // them is kept.
      std::map<int, std::string> steps;
      for (const auto& s : p->waveTable) steps[std::clamp(s.tick, 0, 255)] = s.waveform;
      tb.waveFirst.push_back(static_cast<int>(tb.stepTick.size()));
      int count = 0;
      for (const auto& [tick, wave] : steps) {
        // Step indexes are held in bytes on the player's side, so the shared list stops at 255
        // entries and an instrument at 16. When the list is full, a later entry gets a count of 0,
        // which gives it an end equal to its start and no steps to run.
        if (count >= 16 || tb.stepTick.size() >= 255) break;
        tb.stepTick.push_back(tick);
        // Sync adds 2 and ring modulation adds 4 to the waveform bits, since each step replaces
        // the whole control value. The gate bit is left for the player to add.
        tb.stepWave.push_back(waveformBits(wave).value_or(0) + (p->sync ? 2 : 0) + (p->ringMod ? 4 : 0));
        ++count;
      }
      tb.waveCount.push_back(count);
    }
  if (tb.vibrato) {
    for (const Patch* p : byId) {
      const bool on = p->vibratoDepth > 0.5 && p->vibratoSpeed > 0;
      // Depth in cents becomes a fraction of the frequency in 256ths, using 1200 / ln 2, about
      // 1731, as the small-angle factor. A depth of 50 gives 50 * 256 / 1731 = 7.4, stored as 7,
      // so the peak shift is 7/256 or about 2.7 percent. An active vibrato is held at 1 or more
      // because 0 means off to the player.
      tb.vibAmp.push_back(on ? std::clamp(static_cast<int>(std::lround(p->vibratoDepth * 256 / 1731)), 1, 255) : 0);
      // The phase counts 256 units to a cycle and moves once per frame. A speed of 5 at a refresh
      // of 50 gives 25.6, stored as 26.
      tb.vibStep.push_back(on ? std::clamp(static_cast<int>(std::lround(p->vibratoSpeed * 256 / refresh)), 1, 255) : 0);
      tb.vibDelay.push_back(on ? std::clamp(static_cast<int>(std::lround(p->vibratoDelay)), 0, 255) : 0);
      // The mask leaves 0, 64, 128 or 192, so a note starts its vibrato at a quarter of the cycle.
      tb.vibPhase0.push_back(p->vibratoPhase & 192);
    }
    // The sine is split into a size from 0 to 64 and a direction flag because the player works in
    // unsigned numbers. Its 32 entries match the player's phase shifted right by 3, so changing
    // the length means changing that shift too.
    for (int i = 0; i < 32; ++i) {
      double s = std::sin(2 * std::numbers::pi * i / 32);
      tb.vibMag.push_back(static_cast<int>(std::lround(std::abs(s) * 64)));
      tb.vibDown.push_back(s < 0 ? 1 : 0);
    }
  }
  return tb;
}

std::string table(const std::string& name, const std::string& type, const std::vector<int>& values) {
  // The number in brackets is the last index, not the length: three values are declared as (2).
  // Callers must pass at least one value, otherwise the declaration would read (-1).
  std::string line = "CONST " + name + "(" + std::to_string(static_cast<int>(values.size()) - 1) + ") AS " + type + " = ";
  for (std::size_t i = 0; i < values.size(); ++i) line += (i ? ", " : "") + std::to_string(values[i]);
  return line;
}

std::string voiceExpression(int offset) {
  // The sign is written out by hand so that an offset of -1 gives VOICE - 1 rather than VOICE +
  // -1.
  if (offset == 0) return "VOICE";
  return offset > 0 ? "VOICE + " + std::to_string(offset) : "VOICE - " + std::to_string(-offset);
}

// The lines that decide, at the top of each voice's turn, whether the external user of the SID
// holds that voice.
std::string guardSkipLines(const VoiceStealGuard& g) {
  std::string out;
  for (const auto& condition : g.skips) {
    if (condition.empty()) continue;
    out += "SIDM_SKIP[VOICE] = 0\n";
    if (g.voiceVariable.empty())
      out += "IF " + condition + " <> 0 THEN SIDM_SKIP[VOICE] = 1\n";
    else
      out += "IF " + condition + " <> 0 AND " + voiceExpression(g.voiceVariableOffset) + " = " + g.voiceVariable +
             " THEN SIDM_SKIP[VOICE] = 1\n";
  }
  // With no condition to test, the output is still one reset line, so SIDM_SKIP has a defined
  // value when the filter routing reads it.
  return out.empty() ? "SIDM_SKIP[VOICE] = 0\n" : out;
}

std::string fixed(double v, int places) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

// --- the tracker player, block by block ------------------------------------------------------

constexpr const char* kTrackerPlayer = R"(
{{marker}}
' Generated by MarrowStudio SID Music Workshop
' {{title}}
' MAIN.MBS QUICK START
' Place this .mbi beside main.mbs in the project's src folder.
' If you put it somewhere else, change the @INCLUDE path accordingly.
{{sharedVoices}}
'
' @INCLUDE "{{include}}"
'
' PROC MAIN
'	SIDM_INIT
'	WHILE 1 = 1
'		FRAME_WAIT
'		SIDM_TICK
'	ENDWHILE
' ENDPROC
'
' Call SIDM_INIT once, then SIDM_TICK exactly once per video frame.
' The example above keeps the song running while your game loop does its work.

{{tables}}

SIDM_ROW AS U16
SIDM_TICK_COUNT AS U8
SIDM_PHASE AS U8
SIDM_PLAYING AS U8
SIDM_NOTE[2] AS U8
SIDM_INST[2] AS U8
{{effectState}}
{{arpState}}
{{waveState}}
{{vibratoState}}

{{skipState}}
PROC SIDM_INIT
	SID.ALL_OFF
	SID.MASTER_VOLUME {{volume}}
	SID.FILTER {{cutoff}}, {{resonance}}, 0, {{mode}}
	SIDM_ROW = 0
	SIDM_TICK_COUNT = 0
	SIDM_PHASE = 0
	SIDM_PLAYING = 1
ENDPROC

PROC SIDM_START_ROW
	VOICE AS U8
	INDEX AS U16
	NOTE AS U8
	INST AS U8
	FILTER_VOICES AS U8
	FILTER_CUTOFF AS U16
	FILTER_VOICES = 0
	FILTER_CUTOFF = {{cutoff}}
	INDEX = SIDM_ROW
	FOR VOICE = 0 TO 2
		IF SIDM_VOICE_ENABLED[VOICE] = 0 THEN
			SID.GATE_OFF VOICE
		ELSE
			{{skip}}
			NOTE = SIDM_NOTES[INDEX]
			INST = SIDM_INSTRUMENTS[INDEX]
			IF NOTE <> 255 THEN SIDM_INST[VOICE] = INST
			INST = SIDM_INST[VOICE]
			{{effectRead}}
			IF SIDM_FILTERED[INST] THEN
				{{filterRouting}}
			ENDIF
			{{cutoffEffect}}
			IF NOTE = 254 THEN
				SID.GATE_OFF VOICE
				{{waveRelease}}
			ELSE
				IF NOTE <> 255 THEN
					SIDM_NOTE[VOICE] = NOTE
					{{waveStart}}
					{{arpStart}}
					{{vibratoStart}}
					SID.GATE_OFF VOICE
					SID.ADSR VOICE, SIDM_ATTACK[INST], SIDM_DECAY[INST], SIDM_SUSTAIN[INST], SIDM_RELEASE[INST]
					SID.PULSE_WIDTH VOICE, SIDM_PULSE[INST]
					SID.FREQ VOICE, SIDM_FREQUENCIES[NOTE]
					SID.CTRL VOICE, U8(SIDM_WAVE[INST] + GATE)
					{{waveGateOn}}
				ENDIF
			ENDIF
		ENDIF
		INDEX = U16(INDEX + SIDM_ROWS)
	NEXT
	SID.FILTER FILTER_CUTOFF, {{resonance}}, FILTER_VOICES, {{mode}}
ENDPROC

PROC SIDM_MODULATE
	VOICE AS U8
	INST AS U8
	{{effectLocal}}
	DEPTH AS U16
	{{effectLocals}}
	{{arpLocals}}
	{{vibratoLocal}}
	NOTE_I AS I16
	FREQ AS U16
	DELTA AS U16
	PW AS U16
	{{waveLocal}}
	FOR VOICE = 0 TO 2
		IF SIDM_VOICE_ENABLED[VOICE] = 0 THEN
			SID.GATE_OFF VOICE
		ELSE
			{{skip}}
			{{pitch}}
			IF NOTE_I >= 0 AND NOTE_I <= 127 THEN
				FREQ = SIDM_FREQUENCIES[U8(NOTE_I)]
				{{slides}}
				{{vibrato}}
				SID.FREQ VOICE, FREQ
			ENDIF
			PW = SIDM_PULSE[INST]
			DEPTH = SIDM_PULSE_DEPTH[INST]
			IF DEPTH > 0 THEN
				IF (SIDM_TICK_COUNT & 2) THEN
					IF PW > DEPTH THEN PW = U16(PW - DEPTH)
				ELSE
					IF PW <= 4095 - DEPTH THEN PW = U16(PW + DEPTH) ELSE PW = 4095
				ENDIF
				SID.PULSE_WIDTH VOICE, PW
			ENDIF
			{{gate}}
		ENDIF
	NEXT
ENDPROC

PROC SIDM_TICK
	IF SIDM_PLAYING = 0 THEN
		RETURN
	ENDIF
	IF SIDM_TICK_COUNT = 0 THEN
		SIDM_START_ROW
	ENDIF
	SIDM_MODULATE
	SIDM_TICK_COUNT = U8(SIDM_TICK_COUNT + 1)
	SIDM_PHASE = U8(SIDM_PHASE + 1)
	IF SIDM_PHASE >= 3 THEN SIDM_PHASE = 0
	IF SIDM_TICK_COUNT >= SIDM_SPEED THEN
		SIDM_TICK_COUNT = 0
		SIDM_PHASE = 0
		SIDM_ROW = U16(SIDM_ROW + 1)
		IF SIDM_ROW >= SIDM_ROWS THEN
			IF SIDM_LOOP THEN
				SIDM_ROW = 0
			ELSE
				SIDM_PLAYING = 0
				SID.ALL_OFF
			ENDIF
		ENDIF
	ENDIF
ENDPROC
)";

// Header text used when a guard is present. The two optional phrases are filled with nothing when
// the guard names no voice variable.
constexpr const char* kSharedVoices = R"(
' SHARED VOICES: this tune and {{busy}} share the SID.
' A voice is skipped while {{busy}} is set{{namedVoice}}.
' Compile the include that declares {{busy}}{{voiceVariable}} BEFORE this one.
)";

// The pitch of the row's note, moved by an arpeggio effect or the instrument's arpeggio.
constexpr const char* kEffectPitch = R"(
FX = SIDM_FX[VOICE]
INST = SIDM_INST[VOICE]
OFFSET_I = 0
IF FX = 1 THEN
	PARAM = SIDM_PARAM[VOICE]
	IF SIDM_PHASE = 1 THEN OFFSET_I = I8(PARAM / 16)
	IF SIDM_PHASE = 2 THEN OFFSET_I = I8(PARAM & 15)
	NOTE_I = I16(SIDM_NOTE[VOICE]) + I16(OFFSET_I)
ELSE
	{{arpStep}}
ENDIF
)";

// Used when the tune has no effects. INST has to be set here because the pulse and gate code later
// in SIDM_MODULATE reads it as well.
constexpr const char* kPlainPitch = R"(
INST = SIDM_INST[VOICE]
{{arpStep}}
)";

// Reads one entry per tick and wraps at the instrument's length. The two branches undo the offset
// of 24 without forming a negative byte: 31 moves the note up 7 and 12 moves it down 12.
constexpr const char* kArpStep = R"(
ARP_LENGTH = SIDM_ARP_LENGTH[INST]
NOTE_I = I16(SIDM_NOTE[VOICE])
IF ARP_LENGTH > 1 THEN
	ARP_RAW = SIDM_ARP[U16(SIDM_ARP_FIRST[INST] + SIDM_ARP_STEP[VOICE])]
	IF ARP_RAW >= 24 THEN
		NOTE_I = NOTE_I + I16(ARP_RAW - 24)
	ELSE
		NOTE_I = NOTE_I - I16(24 - ARP_RAW)
	ENDIF
	IF U8(SIDM_ARP_STEP[VOICE] + 1) >= ARP_LENGTH THEN
		SIDM_ARP_STEP[VOICE] = 0
	ELSE
		SIDM_ARP_STEP[VOICE] = U8(SIDM_ARP_STEP[VOICE] + 1)
	ENDIF
ENDIF
)";

// FREQ is loaded afresh from the note table on each tick, so effects 3 and 4 multiply the
// parameter by the tick count instead of adding to an earlier result. A parameter of 16 on tick 3
// shifts by 48, and tick 0 shifts by nothing. Upward moves stop at 65535, and a downward move that
// would reach zero is left out. Effect 2 alternates by tick and uses the high four bits: 53 gives
// 3 * 4 = 12.
constexpr const char* kSlides = R"(
IF FX = 2 THEN
	DELTA = U16(SIDM_PARAM[VOICE] / 16) * 4
	IF (SIDM_TICK_COUNT & 1) THEN
		IF FREQ <= 65535 - DELTA THEN FREQ = U16(FREQ + DELTA) ELSE FREQ = 65535
	ELSE
		IF FREQ > DELTA THEN FREQ = U16(FREQ - DELTA)
	ENDIF
ENDIF
IF FX = 3 THEN
	DELTA = U16(SIDM_PARAM[VOICE]) * U16(SIDM_TICK_COUNT)
	IF FREQ <= 65535 - DELTA THEN FREQ = U16(FREQ + DELTA) ELSE FREQ = 65535
ENDIF
IF FX = 4 THEN
	DELTA = U16(SIDM_PARAM[VOICE]) * U16(SIDM_TICK_COUNT)
	IF FREQ > DELTA THEN FREQ = U16(FREQ - DELTA)
ENDIF
)";

// Size times amplitude is at most 64 * 255 = 16320 and fits 16 bits, but multiplying by FREQ needs
// 32. Dividing by 16384 undoes both scales, 64 for the sine and 256 for the depth. The phase also
// moves during the delay, so the delay hides the vibrato without holding it at its starting point.
constexpr const char* kVibrato = R"(
IF SIDM_VIB_AMP[INST] > 0 THEN
	IF SIDM_VIB_AGE[VOICE] >= SIDM_VIB_DELAY[INST] THEN
		VIB_STEP = SIDM_VIB_PHASE[VOICE] >> 3
		DELTA = U16(U32(FREQ) * U32(U16(SIDM_VIB_MAG[VIB_STEP]) * U16(SIDM_VIB_AMP[INST])) / 16384)
		IF DELTA > 0 THEN
			IF SIDM_VIB_DOWN[VIB_STEP] = 1 THEN
				IF FREQ > DELTA THEN FREQ = U16(FREQ - DELTA)
			ELSE
				IF FREQ <= 65535 - DELTA THEN FREQ = U16(FREQ + DELTA) ELSE FREQ = 65535
			ENDIF
		ENDIF
	ENDIF
	SIDM_VIB_PHASE[VOICE] = U8(SIDM_VIB_PHASE[VOICE] + SIDM_VIB_STEP[INST])
	SIDM_VIB_AGE[VOICE] = U8(SIDM_VIB_AGE[VOICE] + 1)
ENDIF
)";

// The gate closes after the instrument's gate time; a wave table steps on while it runs.
constexpr const char* kWaveGate = R"(
WAVE_STEP = SIDM_WAVE_INDEX[VOICE]
IF WAVE_STEP < SIDM_WAVE_END[VOICE] THEN
	IF SIDM_WAVE_TICK[VOICE] >= SIDM_WAVE_STEP_TICK[WAVE_STEP] THEN
		IF SIDM_GATE_ON[VOICE] = 1 THEN
			SID.CTRL VOICE, U8(SIDM_WAVE_STEP_WAVE[WAVE_STEP] + GATE)
		ELSE
			SID.CTRL VOICE, SIDM_WAVE_STEP_WAVE[WAVE_STEP]
		ENDIF
		SIDM_WAVE_INDEX[VOICE] = U8(WAVE_STEP + 1)
	ENDIF
ENDIF
SIDM_WAVE_TICK[VOICE] = U8(SIDM_WAVE_TICK[VOICE] + 1)
IF SIDM_TICK_COUNT >= SIDM_GATE_TICKS[INST] THEN
	SID.GATE_OFF VOICE
	SIDM_GATE_ON[VOICE] = 0
ENDIF
)";

// A record is a four-byte register mask, low byte first, one value per set bit in register order,
// and then a wait. The wait is the number of idle ticks before the next record; 255 means that a
// 16-bit count follows, low byte first. exactPlayer walks the same layout when it counts records,
// so the two must agree.
constexpr const char* kExactPlayer = R"(
' Generated by MarrowStudio SID Music Workshop - exact register player
' {{name}}: {{frames}} frames ({{seconds}}s at {{rate}} a second),
' {{records}} register writes' worth of changes, {{writes}} writes replayed,
' {{kilobytes}} KB of table.
'
' PROC MAIN
'   SIDEX_INIT
'   WHILE 1 = 1
'     FRAME_WAIT
'     SIDEX_TICK
'   ENDWHILE
' ENDPROC
'
' Call SIDEX_INIT once, then SIDEX_TICK exactly once per frame at the rate named above.

CONST SIDEX_FRAMES AS U16 = {{frameLimit}}
CONST SIDEX_LENGTH AS U16 = {{length}}
{{data}}

SIDEX_AT AS U16
SIDEX_WAIT AS U16
SIDEX_FRAME AS U16
SIDEX_REG AS U8
SIDEX_AT_BYTE AS U16

PROC SIDEX_INIT
	SIDEX_AT = 0
	SIDEX_WAIT = 0
	SIDEX_FRAME = 0
ENDPROC

PROC SIDEX_TICK
	IF SIDEX_WAIT > 0 THEN
		SIDEX_WAIT = U16(SIDEX_WAIT - 1)
	ELSE
		IF SIDEX_AT >= SIDEX_LENGTH THEN
			' Past the last record the tune simply holds what it left: the frames between
			' its final change and the loop point are silence, and reading on would take
			' the next table's bytes for register values.
			SIDEX_FRAME = U16(SIDEX_FRAME + 1)
			IF SIDEX_FRAME >= SIDEX_FRAMES THEN
				SIDEX_AT = 0
				SIDEX_WAIT = 0
				SIDEX_FRAME = 0
			ENDIF
			RETURN
		ENDIF
		SIDEX_AT_BYTE = U16(SIDEX_AT + 4)
		FOR SIDEX_REG = 0 TO 24
			IF (SIDEX_DATA[U16(SIDEX_AT + SIDEX_REG / 8)] >> (SIDEX_REG & 7)) & 1 THEN
				POKE U16(54272 + SIDEX_REG), SIDEX_DATA[SIDEX_AT_BYTE]
				SIDEX_AT_BYTE = U16(SIDEX_AT_BYTE + 1)
			ENDIF
		NEXT
		SIDEX_WAIT = U16(SIDEX_DATA[SIDEX_AT_BYTE])
		SIDEX_AT_BYTE = U16(SIDEX_AT_BYTE + 1)
		IF SIDEX_WAIT = 255 THEN
			SIDEX_WAIT = U16(SIDEX_DATA[SIDEX_AT_BYTE]) + U16(SIDEX_DATA[U16(SIDEX_AT_BYTE + 1)]) * 256
			SIDEX_AT_BYTE = U16(SIDEX_AT_BYTE + 2)
		ENDIF
		SIDEX_AT = SIDEX_AT_BYTE
	ENDIF
	SIDEX_FRAME = U16(SIDEX_FRAME + 1)
	IF SIDEX_FRAME >= SIDEX_FRAMES THEN
		SIDEX_AT = 0
		SIDEX_WAIT = 0
		SIDEX_FRAME = 0
	ENDIF
ENDPROC
)";

}  // namespace

std::string trackerPlayer(const Tune& t, std::string_view includeName) {
  using assets::fillTemplate;
  using assets::when;
  const Tables tb = buildTables(t);
  // Empty tables would declare arrays of -1 entries.
  if (tb.rows == 0) throw ExportError("Add an enabled pattern with rows before exporting the player.");
  const Timing tm = timing(t);
  const auto& guard = t.voiceStealGuard;
  // A mode without a known value becomes 0, so the generated filter calls still receive a number.
  const int mode = filterModeValue(t.filter.mode).value_or(0);

  // The template supplies the line break after the marker, so the last character of the marker
  // text is dropped before it is filled in. The text must not be empty at this point.
  std::string marker = assets::writeMarker("music", t.name, "c64");
  marker.pop_back();
  const std::string sharedVoices =
      guard ? fillTemplate(kSharedVoices,
                           {{"busy", guard->busy},
                            {"namedVoice", guard->voiceVariable.empty() ? "" : " and " + guard->voiceVariable + " names it"},
                            {"voiceVariable", guard->voiceVariable.empty() ? "" : " and " + guard->voiceVariable}})
            : "";

  std::string tables;
  auto add = [&](const std::string& name, const std::string& type, const std::vector<int>& values) {
    tables += table(name, type, values) + "\n";
  };
  tables += "CONST SIDM_ROWS AS U16 = " + std::to_string(tb.rows) + "\n";
  tables += "CONST SIDM_SPEED AS U8 = " + std::to_string(tm.hardwareSpeed) + "\n";
  tables += "CONST SIDM_LOOP AS U8 = " + std::string(t.loop ? "1" : "0") + "\n";
  add("SIDM_NOTES", "U8", tb.notes);
  add("SIDM_INSTRUMENTS", "U8", tb.instruments);
  // These two tables are read by code emitted under the same flag. Printing them for a tune
  // without effects would spend two bytes per voice and row on nothing.
  if (tb.effects) {
    add("SIDM_EFFECTS", "U8", tb.fx);
    add("SIDM_EFFECT_PARAMS", "U8", tb.params);
  }
  add("SIDM_FREQUENCIES", "U16", tb.freqs);
  // The braces hold two iterators, so this builds a three-entry vector from the array rather than
  // a list of two numbers.
  add("SIDM_VOICE_ENABLED", "U8", {tb.voiceEnabled.begin(), tb.voiceEnabled.end()});
  add("SIDM_WAVE", "U8", tb.wave);
  add("SIDM_ATTACK", "U8", tb.attack);
  add("SIDM_DECAY", "U8", tb.decay);
  add("SIDM_SUSTAIN", "U8", tb.sustain);
  add("SIDM_RELEASE", "U8", tb.release);
  add("SIDM_PULSE", "U16", tb.pulse);
  add("SIDM_GATE_TICKS", "U8", tb.gate);
  add("SIDM_PULSE_DEPTH", "U16", tb.pulseDepth);
  add("SIDM_FILTERED", "U8", tb.filtered);
  // First indexes need 16 bits because 33 instruments with up to 16 entries can reach 528. The
  // lengths and the shifted offsets fit in a byte.
  if (tb.arpeggio) {
    add("SIDM_ARP_FIRST", "U16", tb.arpFirst);
    add("SIDM_ARP_LENGTH", "U8", tb.arpLength);
    add("SIDM_ARP", "U8", tb.arp);
  }
  // Bytes are enough for the first indexes and counts because buildTables stops the step list at
  // 255 entries.
  if (tb.waves) {
    add("SIDM_WAVE_FIRST", "U8", tb.waveFirst);
    add("SIDM_WAVE_COUNT", "U8", tb.waveCount);
    add("SIDM_WAVE_STEP_TICK", "U8", tb.stepTick);
    add("SIDM_WAVE_STEP_WAVE", "U8", tb.stepWave);
  }
  if (tb.vibrato) {
    add("SIDM_VIB_AMP", "U8", tb.vibAmp);
    add("SIDM_VIB_STEP", "U8", tb.vibStep);
    add("SIDM_VIB_DELAY", "U8", tb.vibDelay);
    add("SIDM_VIB_PHASE0", "U8", tb.vibPhase0);
    add("SIDM_VIB_MAG", "U8", tb.vibMag);
    add("SIDM_VIB_DOWN", "U8", tb.vibDown);
  }

  std::string filterRouting;
  for (int v = 0; v < 3; ++v) {
    // The filter takes a bit per voice, so v = 0, 1, 2 give 1, 2 and 4.
    const std::string bit = std::to_string(1 << v);
    filterRouting += guard ? "IF SIDM_FILTERED[SIDM_INST[VOICE]] AND SIDM_SKIP[VOICE] = 0 THEN FILTER_VOICES = FILTER_VOICES | " + bit + "\n"
                           : "IF VOICE = " + std::to_string(v) + " THEN FILTER_VOICES = FILTER_VOICES | " + bit + "\n";
  }
  // Without arpeggios NOTE_I must still be set, as the range check after the pitch code reads it.
  // The step is filled into the pitch block first, and the finished block then goes into the main
  // template.
  const std::string arpStep = tb.arpeggio ? fillTemplate(kArpStep, {}) : "NOTE_I = I16(SIDM_NOTE[VOICE])\n";
  const std::string pitch = fillTemplate(tb.effects ? kEffectPitch : kPlainPitch, {{"arpStep", arpStep}});

  // Each feature appears in several slots: its variables, its locals, its start code and its
  // per-tick code. They must all hang on the same flag, or the player would use names it does not
  // declare.
  std::string text = fillTemplate(
      kTrackerPlayer,
      {
          {"marker", marker},
          {"title", t.name + (t.author.empty() ? "" : " — " + t.author)},
          {"sharedVoices", sharedVoices},
          {"include", std::string(includeName.empty() ? "sid-player.mbi" : includeName)},
          {"tables", tables},
          {"effectState", when(tb.effects, "SIDM_FX[2] AS U8\nSIDM_PARAM[2] AS U8\n")},
          {"arpState", when(tb.arpeggio, "SIDM_ARP_STEP[2] AS U8\n")},
          {"waveState", when(tb.waves, "SIDM_WAVE_INDEX[2] AS U8\nSIDM_WAVE_END[2] AS U8\nSIDM_WAVE_TICK[2] AS U8\nSIDM_GATE_ON[2] AS U8\n")},
          {"vibratoState", when(tb.vibrato, "SIDM_VIB_PHASE[2] AS U8\nSIDM_VIB_AGE[2] AS U8\n")},
          {"skipState", when(guard.has_value(), "DIM SIDM_SKIP[2] AS U1\n")},
          {"volume", std::to_string(t.masterVolume)},
          {"cutoff", std::to_string(t.filter.cutoff)},
          {"resonance", std::to_string(t.filter.resonance)},
          {"mode", std::to_string(mode)},
          {"skip", guard ? guardSkipLines(*guard) : ""},
          {"effectRead", when(tb.effects, "SIDM_FX[VOICE] = SIDM_EFFECTS[INDEX]\nSIDM_PARAM[VOICE] = SIDM_EFFECT_PARAMS[INDEX]\n")},
          {"filterRouting", filterRouting},
          {"cutoffEffect", when(tb.effects, "IF SIDM_FX[VOICE] = 5 THEN FILTER_CUTOFF = U16(SIDM_PARAM[VOICE]) * 8\n")},
          {"waveRelease", when(tb.waves, "SIDM_GATE_ON[VOICE] = 0\nSIDM_WAVE_INDEX[VOICE] = SIDM_WAVE_END[VOICE]\n")},
          {"waveStart",
           when(tb.waves,
                "SIDM_WAVE_TICK[VOICE] = 0\nSIDM_WAVE_INDEX[VOICE] = SIDM_WAVE_FIRST[INST]\n"
                "SIDM_WAVE_END[VOICE] = SIDM_WAVE_FIRST[INST] + SIDM_WAVE_COUNT[INST]\n")},
          {"arpStart", when(tb.arpeggio, "SIDM_ARP_STEP[VOICE] = 0\n")},
          {"vibratoStart", when(tb.vibrato, "SIDM_VIB_PHASE[VOICE] = SIDM_VIB_PHASE0[INST]\nSIDM_VIB_AGE[VOICE] = 0\n")},
          {"waveGateOn", when(tb.waves, "SIDM_GATE_ON[VOICE] = 1\n")},
          {"effectLocal", when(tb.effects, "FX AS U8\n")},
          {"effectLocals", when(tb.effects, "OFFSET_I AS I8\nPARAM AS U8\n")},
          {"arpLocals", when(tb.arpeggio, "ARP_LENGTH AS U8\nARP_RAW AS U8\n")},
          {"vibratoLocal", when(tb.vibrato, "VIB_STEP AS U8\n")},
          {"waveLocal", when(tb.waves, "WAVE_STEP AS U8\n")},
          {"pitch", pitch},
          {"slides", tb.effects ? fillTemplate(kSlides, {}) : ""},
          {"vibrato", tb.vibrato ? fillTemplate(kVibrato, {}) : ""},
          {"gate", tb.waves ? fillTemplate(kWaveGate, {}) : "IF SIDM_TICK_COUNT >= SIDM_GATE_TICKS[INST] THEN SID.GATE_OFF VOICE\n"},
      });

  if (guard) {
    // The guard rewrites two loops and three routing lines; a player that no longer has them
    // exactly cannot take it.
    std::size_t loops = 0;
    // The search string includes the tab and the line break, so a change to the template's loop
    // header or its indentation will make this count fail.
    for (std::size_t at = 0; (at = text.find("\tFOR VOICE = 0 TO 2\n", at)) != std::string::npos; ++at) ++loops;
    if (loops != 2)
      throw ExportError("Expected 2 voice loops in the SID player, found " + std::to_string(loops) + ".");
    // These lines are spelled out a second time and must match the text built in filterRouting
    // above. Editing one place alone makes each guarded export throw here.
    for (int v = 0; v < 3; ++v) {
      std::string line = "IF SIDM_FILTERED[SIDM_INST[VOICE]] AND SIDM_SKIP[VOICE] = 0 THEN FILTER_VOICES = FILTER_VOICES | " +
                         std::to_string(1 << v);
      if (text.find(line) == std::string::npos)
        throw ExportError("The SID player no longer contains the filter routing \"" + line +
                          "\"; the external-voice guard cannot be applied.");
    }
  }
  return text;
}

// Derives a second name so that the exact player does not take the tracker player's file name.
// Song.MBI becomes Song-exact.mbi, and an empty name becomes sid-player-exact.mbi.
std::string exactIncludeName(std::string_view includeName) {
  std::string name(includeName.empty() ? "sid-player.mbi" : includeName);
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".mbi") name.resize(name.size() - 4);
  }
  return name + "-exact.mbi";
}

// Fails with ExportError when there is no stream, when its hex text does not parse or when
// decoding throws, so callers have one error type to handle for a bad stream.
std::string exactPlayer(const Tune& t) {
  if (!t.stream) throw ExportError("This tune carries no exact register stream to export.");
  const RegisterStream& s = *t.stream;
  auto bytes = fromHex(s.data);
  if (!bytes) throw ExportError("This tune's exact register stream is damaged.");
  std::vector<Snapshot> frames;
  try {
    frames = decodeStream(*bytes, s.frames, s.encoding);
  } catch (const TuneError& e) {
    throw ExportError(e.what());
  }
  // Frames before the loop point are dropped, so the exported table starts at the loop and
  // restarts from its own beginning. The minimum keeps the erase within the list when the loop
  // point lies past the end.
  if (s.loopStart) frames.erase(frames.begin(), frames.begin() + std::min<long>(*s.loopStart, static_cast<long>(frames.size())));
  const auto data = encodeStream(frames);
  int records = 0, writes = 0;
  // Steps through whole records to count them for the header. A mask of 5 has two bits set, so the
  // record takes 4 + 2 bytes and then 1 for a short wait, 7 in all, or 9 when the wait byte is
  // 255.
  for (std::size_t at = 0; at < data.size();) {
    // The top byte is widened before the shift because a value of 128 or more would otherwise move
    // into the sign bit of an int.
    std::uint32_t mask = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
    int n = std::popcount(mask);
    at += 4 + static_cast<std::size_t>(n);
    at += data[at] == 255 ? 3 : 1;
    ++records;
    writes += n;
  }
  std::string name;
  // The name lands on a comment line of the generated source. Replacing other characters with
  // underscores stops a line break in the name from ending that comment early.
  for (char c : t.name) name += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
  const int frameCount = static_cast<int>(frames.size());
  // The header reports the real frame count, while the limit the player compares against is capped
  // at 65535 because it is declared as U16.
  return assets::fillTemplate(kExactPlayer, {
                                                {"name", name},
                                                {"frames", std::to_string(frameCount)},
                                                {"seconds", fixed(frameCount / s.rateHz, 1)},
                                                {"rate", fixed(s.rateHz, 0)},
                                                {"records", std::to_string(records)},
                                                {"writes", std::to_string(writes)},
                                                {"kilobytes", fixed(data.size() / 1024.0, 1)},
                                                {"frameLimit", std::to_string(std::min(frameCount, 65535))},
                                                {"length", std::to_string(data.size())},
                                                {"data", table("SIDEX_DATA", "U8", std::vector<int>(data.begin(), data.end())) + "\n"},
                                            });
}

PlayerCost trackerPlayerCost(const Tune& t) {
  const Tables tb = buildTables(t);
  PlayerCost c;
  // Two bytes per voice and row cover note and instrument, and effects add two more. The fixed
  // part is 128 two-byte frequencies, 3 voice flags and 33 instruments at 11 bytes, seven byte
  // columns and two wide ones. A song of 64 rows without effects takes 384 + 622 = 1006 bytes.
  c.tables = tb.rows * 3 * (tb.effects ? 4 : 2) + 256 + 3 + 363;
  c.player = 2120;
  // The terms follow the declared types: 33 two-byte first indexes, 33 lengths and one byte per
  // arpeggio entry. A change of type or column in trackerPlayer has to be repeated here.
  if (tb.arpeggio) c.tables += 66 + 33 + static_cast<int>(tb.arp.size()), c.player += 200;
  if (tb.waves) c.tables += 33 + 33 + 2 * static_cast<int>(tb.stepTick.size()), c.player += 187;
  // Four columns of 33 bytes make 132, and the two 32-entry sine columns make 64.
  if (tb.vibrato) c.tables += 132 + 64, c.player += 783;
  if (t.voiceStealGuard) c.player += 638;
  // Past 256 entries a byte can no longer index the table, and a fixed amount is added to the
  // player size. With three entries per row, 85 rows stay below the limit at 255 and 86 rows pass
  // it at 258.
  if (tb.notes.size() > 256 || tb.arp.size() > 256) c.player += 130;
  return c;
}

// Two hex digits make one byte, hence the halving. The stored stream is measured as it is, before
// any cut at the loop point, so the exported table can differ in size.
int exactPlayerCost(const Tune& t) { return t.stream ? static_cast<int>(t.stream->data.size() / 2) + 566 : 0; }

std::string formatBytes(int bytes) {
  // The limit is exclusive: 1023 prints as 1023 B, 1024 as 1.0 KB and 1536 as 1.5 KB.
  if (bytes < 1024) return std::to_string(bytes) + " B";
  return fixed(bytes / 1024.0, 1) + " KB";
}

std::string memoryFigure(const Tune& t) {
  // The total and its two parts are rounded separately, so the printed parts may differ from the
  // printed total by a tenth.
  PlayerCost c = trackerPlayerCost(t);
  return formatBytes(c.total()) + " (" + formatBytes(c.tables) + " of tables, " + formatBytes(c.player) + " of player)";
}

}  // namespace marrow::core::sid
