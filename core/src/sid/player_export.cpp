/*
 * Writes a tune out as source text for a C64 program, in two forms, and estimates the memory each
 * takes. The tracker form flattens song rows and instruments into constant tables, then emits
 * procedures that read them once per frame. The exact form decodes a recorded register stream,
 * encodes it again and emits a small replay loop. The cost functions rely on fixed sizes, so a
 * change to the emitted code or tables has to be carried over to them. An empty song, or a missing
 * or damaged stream, raises ExportError.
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

namespace marrow::core::sid {
namespace {

// Text that declares or reads an optional table must sit behind the same flag, or the generated
// program would use a name it never declares. Per-instrument vectors that are filled have 33
// entries, indexed by instrument number with slot 0 included.
struct Tables {
  int rows = 0;
  bool effects = false, arpeggio = false, waves = false, vibrato = false;
  std::vector<int> notes, instruments, fx, params, freqs;
  std::array<int, 3> voiceEnabled{};
  std::vector<int> wave, attack, decay, sustain, release, pulse, gate, pulseDepth, filtered;
  std::vector<int> arpFirst, arpLength, arp;
  std::vector<int> waveFirst, waveCount, stepTick, stepWave;
  std::vector<int> vibAmp, vibStep, vibDelay, vibPhase0, vibMag, vibDown;
};

// Cells are stored voice by voice, so voice 2 at row 5 of a 64-row song sits at 2 * 64 + 5 = 133.
// The emitted row code relies on this when it adds SIDM_ROWS to reach the next voice.
Tables buildTables(const Tune& t) {
  Tables tb;
  const auto rows = songRows(t);
  tb.rows = static_cast<int>(rows.size());
  for (int v = 0; v < 3; ++v)
    for (const Row& r : rows) {
      const Cell& c = r[v];
      // 255 means no new note and 254 means note off. Text that noteNumber cannot parse stays 255,
      // so it acts like a cell without a note.
      int note = 255;
      if (c.note) {
        auto n = noteNumber(*c.note);
        if (n) note = *n == kNoteOff ? 254 : *n;
      }
      tb.notes.push_back(note);
      tb.instruments.push_back(c.instrument);
      Effect e = parseEffect(c.effect);
      tb.fx.push_back(e.code());
      tb.params.push_back(e.code() ? e.param() : 0);
      if (e.code()) tb.effects = true;
    }
  const double tuning = t.tuningCents.value_or(0);
  for (int n = 0; n < 128; ++n)
    tb.freqs.push_back(std::clamp(frequencyRegister(notePitch(n, tuning), t.ntsc()), 1, 65535));
  for (int v = 0; v < 3; ++v) tb.voiceEnabled[v] = t.voiceEnabled[v] ? 1 : 0;

  const Patch* lowest = nullptr;
  for (const auto& p : t.instruments)
    if (!lowest || p.id < lowest->id) lowest = &p;
  static const Patch fallback;
  if (!lowest) lowest = &fallback;
  // Every slot starts out as the lowest-numbered instrument, so a cell naming slot 0 or an unused
  // number still finds data. Without any instruments a default Patch takes that place. For
  // duplicate ids the first instrument wins, and ids above 32 get no slot of their own.
  std::vector<const Patch*> byId(33, lowest);
  for (int id = 1; id <= 32; ++id)
    for (const auto& p : t.instruments)
      if (p.id == id) {
        byId[id] = &p;
        break;
      }
  const double refresh = refreshRate(t.ntsc());
  for (const Patch* p : byId) {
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
  // One matching instrument is enough to emit a feature's tables for all 33 slots, whether or not
  // a note uses it.
  for (const auto& p : t.instruments) {
    if (p.arpeggio.size() > 1) tb.arpeggio = true;
    if (!p.waveTable.empty()) tb.waves = true;
    if (p.vibratoDepth > 0.5 && p.vibratoSpeed > 0) tb.vibrato = true;
  }
  if (tb.arpeggio)
    for (const Patch* p : byId) {
      std::vector<int> offsets(p->arpeggio.begin(), p->arpeggio.begin() + std::min<std::size_t>(8, p->arpeggio.size()));
      if (offsets.empty()) offsets = {0};
      const int rate = std::clamp(static_cast<int>(std::lround(p->arpeggioRate)), 1, 16);
      // Repeating an offset holds it for several ticks, within 16 entries per slot. For 0, 4, 7 at
      // rate 6 the limit is 16 / 3 = 5, so the slot takes 15 entries.
      const int repeat = offsets.size() == 1 ? 1 : std::max(1, std::min(rate, static_cast<int>(16 / offsets.size())));
      tb.arpFirst.push_back(static_cast<int>(tb.arp.size()));
      // The bias of 24 lets the unsigned table hold -24 to 24 as 0 to 48; the player takes it off
      // again.
      for (int o : offsets)
        for (int i = 0; i < repeat; ++i) tb.arp.push_back(std::clamp(o, -24, 24) + 24);
      tb.arpLength.push_back(static_cast<int>(tb.arp.size()) - tb.arpFirst.back());
    }
  if (tb.waves)
    for (const Patch* p : byId) {
      // The map sorts steps by tick and lets a later step replace an earlier one on the same tick.
      // Ticks above 255 all land on 255, where the last one survives.
      std::map<int, std::string> steps;
      for (const auto& s : p->waveTable) steps[std::clamp(s.tick, 0, 255)] = s.waveform;
      tb.waveFirst.push_back(static_cast<int>(tb.stepTick.size()));
      int count = 0;
      for (const auto& [tick, wave] : steps) {
        // The total stops at 255 because the player keeps step positions in U8 variables. Slots
        // are filled in order, so once the budget is spent the higher ones get a count of 0 and
        // keep their base waveform.
        if (count >= 16 || tb.stepTick.size() >= 255) break;
        tb.stepTick.push_back(tick);
        // Sync is bit 1 and ring modulation bit 2 of the SID control register. The gate, bit 0, is
        // added by the player while a note is held.
        tb.stepWave.push_back(waveformBits(wave).value_or(0) + (p->sync ? 2 : 0) + (p->ringMod ? 4 : 0));
        ++count;
      }
      tb.waveCount.push_back(count);
    }
  if (tb.vibrato) {
    for (const Patch* p : byId) {
      const bool on = p->vibratoDepth > 0.5 && p->vibratoSpeed > 0;
      // Depth 50 gives 50 * 256 / 1731 = 7.4, stored as 7. The floor of 1 keeps a shallow vibrato
      // from rounding away to nothing.
      tb.vibAmp.push_back(on ? std::clamp(static_cast<int>(std::lround(p->vibratoDepth * 256 / 1731)), 1, 255) : 0);
      // A full cycle is 256 phase units. Speed 5 at a refresh of 50 gives 25.6, stored as 26, so a
      // cycle takes about ten ticks.
      tb.vibStep.push_back(on ? std::clamp(static_cast<int>(std::lround(p->vibratoSpeed * 256 / refresh)), 1, 255) : 0);
      tb.vibDelay.push_back(on ? std::clamp(static_cast<int>(std::lround(p->vibratoDelay)), 0, 255) : 0);
      tb.vibPhase0.push_back(p->vibratoPhase & 192);
    }
    // The sine is split into size and direction because the tables are unsigned. Entry 8 is 64
    // upwards, entry 24 is 64 downwards, and entries 0 and 16 are 0.
    for (int i = 0; i < 32; ++i) {
      double s = std::sin(2 * std::numbers::pi * i / 32);
      tb.vibMag.push_back(static_cast<int>(std::lround(std::abs(s) * 64)));
      tb.vibDown.push_back(s < 0 ? 1 : 0);
    }
  }
  return tb;
}

// The number in brackets is the highest index, not the length, so 33 values are declared with 32.
std::string table(const std::string& name, const std::string& type, const std::vector<int>& values) {
  std::string line = "CONST " + name + "(" + std::to_string(static_cast<int>(values.size()) - 1) + ") AS " + type + " = ";
  for (std::size_t i = 0; i < values.size(); ++i) line += (i ? ", " : "") + std::to_string(values[i]);
  return line;
}

class Lines {
 public:
  void add(int level, const std::string& text) { text_ += std::string(static_cast<std::size_t>(level), '\t') + text + "\n"; }
  void blank() { text_ += "\n"; }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

std::string voiceExpression(int offset) {
  if (offset == 0) return "VOICE";
  return offset > 0 ? "VOICE + " + std::to_string(offset) : "VOICE - " + std::to_string(-offset);
}

void guardSkipLines(Lines& l, const VoiceStealGuard& g) {
  bool any = false;
  for (const auto& condition : g.skips) {
    if (condition.empty()) continue;
    any = true;
    l.add(3, "SIDM_SKIP[VOICE] = 0");
    if (g.voiceVariable.empty())
      l.add(3, "IF " + condition + " <> 0 THEN SIDM_SKIP[VOICE] = 1");
    else
      l.add(3, "IF " + condition + " <> 0 AND " + voiceExpression(g.voiceVariableOffset) + " = " + g.voiceVariable +
                   " THEN SIDM_SKIP[VOICE] = 1");
  }
  // With no usable condition the flag is still cleared, because the filter routing tests it.
  if (!any) l.add(3, "SIDM_SKIP[VOICE] = 0");
}

std::string fixed(double v, int places) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

}  // namespace

// Emits usage notes, tables, variables and then four procedures. SIDM_TICK runs SIDM_START_ROW on
// the first tick of a row and SIDM_MODULATE on each tick while the song plays. The sections are
// joined only as text, so names and types have to be kept in step by hand.
std::string trackerPlayer(const Tune& t, std::string_view includeName) {
  const Tables tb = buildTables(t);
  // Empty tables would declare arrays of -1 entries.
  if (tb.rows == 0) throw ExportError("Add an enabled pattern with rows before exporting the player.");
  const Timing tm = timing(t);
  const auto& guard = t.voiceStealGuard;
  const int mode = filterModeValue(t.filter.mode).value_or(0);
  const std::string cutoff = std::to_string(t.filter.cutoff), resonance = std::to_string(t.filter.resonance);
  Lines l;
  std::string marker = assets::writeMarker("music", t.name, "c64");
  // Lines::add puts its own newline after the text, so the marker's last character is dropped
  // first.
  marker.pop_back();
  l.add(0, marker);
  l.add(0, "' Generated by MarrowStudio SID Music Workshop");
  l.add(0, "' " + t.name + (t.author.empty() ? "" : " — " + t.author));
  l.add(0, "' MAIN.MBS QUICK START");
  l.add(0, "' Place this .mbi beside main.mbs in the project's src folder.");
  l.add(0, "' If you put it somewhere else, change the @INCLUDE path accordingly.");
  if (guard) {
    l.add(0, "' SHARED VOICES: this tune and " + guard->busy + " share the SID.");
    if (guard->voiceVariable.empty()) l.add(0, "' A voice is skipped while " + guard->busy + " is set.");
    else l.add(0, "' A voice is skipped while " + guard->busy + " is set and " + guard->voiceVariable + " names it.");
    l.add(0, "' Compile the include that declares " + guard->busy +
                 (guard->voiceVariable.empty() ? "" : " and " + guard->voiceVariable) + " BEFORE this one.");
  }
  l.add(0, "'");
  l.add(0, "' @INCLUDE \"" + std::string(includeName.empty() ? "sid-player.mbi" : includeName) + "\"");
  l.add(0, "'");
  l.add(0, "' PROC MAIN");
  l.add(0, "'\tSIDM_INIT");
  l.add(0, "'\tWHILE 1 = 1");
  l.add(0, "'\t\tFRAME_WAIT");
  l.add(0, "'\t\tSIDM_TICK");
  l.add(0, "'\tENDWHILE");
  l.add(0, "' ENDPROC");
  l.add(0, "'");
  l.add(0, "' Call SIDM_INIT once, then SIDM_TICK exactly once per video frame.");
  l.add(0, "' The example above keeps the song running while your game loop does its work.");
  l.blank();

  l.add(0, "CONST SIDM_ROWS AS U16 = " + std::to_string(tb.rows));
  l.add(0, "CONST SIDM_SPEED AS U8 = " + std::to_string(tm.hardwareSpeed));
  l.add(0, "CONST SIDM_LOOP AS U8 = " + std::string(t.loop ? "1" : "0"));
  l.add(0, table("SIDM_NOTES", "U8", tb.notes));
  l.add(0, table("SIDM_INSTRUMENTS", "U8", tb.instruments));
  if (tb.effects) {
    l.add(0, table("SIDM_EFFECTS", "U8", tb.fx));
    l.add(0, table("SIDM_EFFECT_PARAMS", "U8", tb.params));
  }
  l.add(0, table("SIDM_FREQUENCIES", "U16", tb.freqs));
  l.add(0, table("SIDM_VOICE_ENABLED", "U8", {tb.voiceEnabled.begin(), tb.voiceEnabled.end()}));
  l.add(0, table("SIDM_WAVE", "U8", tb.wave));
  l.add(0, table("SIDM_ATTACK", "U8", tb.attack));
  l.add(0, table("SIDM_DECAY", "U8", tb.decay));
  l.add(0, table("SIDM_SUSTAIN", "U8", tb.sustain));
  l.add(0, table("SIDM_RELEASE", "U8", tb.release));
  l.add(0, table("SIDM_PULSE", "U16", tb.pulse));
  l.add(0, table("SIDM_GATE_TICKS", "U8", tb.gate));
  l.add(0, table("SIDM_PULSE_DEPTH", "U16", tb.pulseDepth));
  l.add(0, table("SIDM_FILTERED", "U8", tb.filtered));
  if (tb.arpeggio) {
    l.add(0, table("SIDM_ARP_FIRST", "U16", tb.arpFirst));
    l.add(0, table("SIDM_ARP_LENGTH", "U8", tb.arpLength));
    l.add(0, table("SIDM_ARP", "U8", tb.arp));
  }
  if (tb.waves) {
    l.add(0, table("SIDM_WAVE_FIRST", "U8", tb.waveFirst));
    l.add(0, table("SIDM_WAVE_COUNT", "U8", tb.waveCount));
    l.add(0, table("SIDM_WAVE_STEP_TICK", "U8", tb.stepTick));
    l.add(0, table("SIDM_WAVE_STEP_WAVE", "U8", tb.stepWave));
  }
  if (tb.vibrato) {
    l.add(0, table("SIDM_VIB_AMP", "U8", tb.vibAmp));
    l.add(0, table("SIDM_VIB_STEP", "U8", tb.vibStep));
    l.add(0, table("SIDM_VIB_DELAY", "U8", tb.vibDelay));
    l.add(0, table("SIDM_VIB_PHASE0", "U8", tb.vibPhase0));
    l.add(0, table("SIDM_VIB_MAG", "U8", tb.vibMag));
    l.add(0, table("SIDM_VIB_DOWN", "U8", tb.vibDown));
  }
  l.blank();
  l.add(0, "SIDM_ROW AS U16");
  l.add(0, "SIDM_TICK_COUNT AS U8");
  l.add(0, "SIDM_PHASE AS U8");
  l.add(0, "SIDM_PLAYING AS U8");
  l.add(0, "SIDM_NOTE[2] AS U8");
  l.add(0, "SIDM_INST[2] AS U8");
  if (tb.effects) l.add(0, "SIDM_FX[2] AS U8"), l.add(0, "SIDM_PARAM[2] AS U8");
  if (tb.arpeggio) l.add(0, "SIDM_ARP_STEP[2] AS U8");
  if (tb.waves) {
    l.add(0, "SIDM_WAVE_INDEX[2] AS U8");
    l.add(0, "SIDM_WAVE_END[2] AS U8");
    l.add(0, "SIDM_WAVE_TICK[2] AS U8");
    l.add(0, "SIDM_GATE_ON[2] AS U8");
  }
  if (tb.vibrato) l.add(0, "SIDM_VIB_PHASE[2] AS U8"), l.add(0, "SIDM_VIB_AGE[2] AS U8");
  l.blank();
  if (guard) l.add(0, "DIM SIDM_SKIP[2] AS U1");

  l.add(0, "PROC SIDM_INIT");
  l.add(1, "SID.ALL_OFF");
  l.add(1, "SID.MASTER_VOLUME " + std::to_string(t.masterVolume));
  l.add(1, "SID.FILTER " + cutoff + ", " + resonance + ", 0, " + std::to_string(mode));
  l.add(1, "SIDM_ROW = 0");
  l.add(1, "SIDM_TICK_COUNT = 0");
  l.add(1, "SIDM_PHASE = 0");
  l.add(1, "SIDM_PLAYING = 1");
  l.add(0, "ENDPROC");
  l.blank();

  l.add(0, "PROC SIDM_START_ROW");
  for (const char* d : {"VOICE AS U8", "INDEX AS U16", "NOTE AS U8", "INST AS U8", "FILTER_VOICES AS U8", "FILTER_CUTOFF AS U16",
                        "FILTER_VOICES = 0"})
    l.add(1, d);
  // The cutoff and voice mask start afresh on each row, so effect 5 lasts one row. If several
  // voices use it, the last in the loop wins.
  l.add(1, "FILTER_CUTOFF = " + cutoff);
  l.add(1, "INDEX = SIDM_ROW");
  l.add(1, "FOR VOICE = 0 TO 2");
  l.add(2, "IF SIDM_VOICE_ENABLED[VOICE] = 0 THEN");
  l.add(3, "SID.GATE_OFF VOICE");
  l.add(2, "ELSE");
  if (guard) guardSkipLines(l, *guard);
  l.add(3, "NOTE = SIDM_NOTES[INDEX]");
  l.add(3, "INST = SIDM_INSTRUMENTS[INDEX]");
  // A cell without a note leaves the voice's instrument alone, and its own instrument number is
  // ignored. The line after reads the current one back, so the code below can use INST either way.
  l.add(3, "IF NOTE <> 255 THEN SIDM_INST[VOICE] = INST");
  l.add(3, "INST = SIDM_INST[VOICE]");
  if (tb.effects) {
    l.add(3, "SIDM_FX[VOICE] = SIDM_EFFECTS[INDEX]");
    l.add(3, "SIDM_PARAM[VOICE] = SIDM_EFFECT_PARAMS[INDEX]");
  }
  l.add(3, "IF SIDM_FILTERED[INST] THEN");
  for (int v = 0; v < 3; ++v) {
    const std::string bit = std::to_string(1 << v);
    if (guard) l.add(4, "IF SIDM_FILTERED[SIDM_INST[VOICE]] AND SIDM_SKIP[VOICE] = 0 THEN FILTER_VOICES = FILTER_VOICES | " + bit);
    else l.add(4, "IF VOICE = " + std::to_string(v) + " THEN FILTER_VOICES = FILTER_VOICES | " + bit);
  }
  l.add(3, "ENDIF");
  if (tb.effects) l.add(3, "IF SIDM_FX[VOICE] = 5 THEN FILTER_CUTOFF = U16(SIDM_PARAM[VOICE]) * 8");
  l.add(3, "IF NOTE = 254 THEN");
  l.add(4, "SID.GATE_OFF VOICE");
  if (tb.waves) {
    l.add(4, "SIDM_GATE_ON[VOICE] = 0");
    // Moving the index to the end stops leftover wave steps from writing the control register
    // after a note off.
    l.add(4, "SIDM_WAVE_INDEX[VOICE] = SIDM_WAVE_END[VOICE]");
  }
  l.add(3, "ELSE");
  l.add(4, "IF NOTE <> 255 THEN");
  l.add(5, "SIDM_NOTE[VOICE] = NOTE");
  if (tb.waves) {
    l.add(5, "SIDM_WAVE_TICK[VOICE] = 0");
    l.add(5, "SIDM_WAVE_INDEX[VOICE] = SIDM_WAVE_FIRST[INST]");
    l.add(5, "SIDM_WAVE_END[VOICE] = SIDM_WAVE_FIRST[INST] + SIDM_WAVE_COUNT[INST]");
  }
  if (tb.arpeggio) l.add(5, "SIDM_ARP_STEP[VOICE] = 0");
  if (tb.vibrato) {
    l.add(5, "SIDM_VIB_PHASE[VOICE] = SIDM_VIB_PHASE0[INST]");
    l.add(5, "SIDM_VIB_AGE[VOICE] = 0");
  }
  // The SID starts an attack when the gate goes from off to on, so the gate is closed here and
  // opened by the control write. Without this, a note following one that is still held would not
  // restart its envelope. Envelope, pulse width and frequency are set in between, ready for the
  // opening.
  l.add(5, "SID.GATE_OFF VOICE");
  l.add(5, "SID.ADSR VOICE, SIDM_ATTACK[INST], SIDM_DECAY[INST], SIDM_SUSTAIN[INST], SIDM_RELEASE[INST]");
  l.add(5, "SID.PULSE_WIDTH VOICE, SIDM_PULSE[INST]");
  l.add(5, "SID.FREQ VOICE, SIDM_FREQUENCIES[NOTE]");
  l.add(5, "SID.CTRL VOICE, U8(SIDM_WAVE[INST] + GATE)");
  if (tb.waves) l.add(5, "SIDM_GATE_ON[VOICE] = 1");
  l.add(4, "ENDIF");
  l.add(3, "ENDIF");
  l.add(2, "ENDIF");
  // This stays outside the IF so that disabled voices advance the index too; otherwise the next
  // voice would read the wrong part of the table.
  l.add(2, "INDEX = U16(INDEX + SIDM_ROWS)");
  l.add(1, "NEXT");
  l.add(1, "SID.FILTER FILTER_CUTOFF, " + resonance + ", FILTER_VOICES, " + std::to_string(mode));
  l.add(0, "ENDPROC");
  l.blank();

  // Pitch and pulse width are worked out from the stored note and the tables on each tick, not
  // from the previous result, so changes do not pile up. What must carry over, such as arpeggio
  // step or vibrato phase, lives in the per-voice arrays.
  l.add(0, "PROC SIDM_MODULATE");
  l.add(1, "VOICE AS U8");
  l.add(1, "INST AS U8");
  if (tb.effects) l.add(1, "FX AS U8");
  l.add(1, "DEPTH AS U16");
  if (tb.effects) l.add(1, "OFFSET_I AS I8"), l.add(1, "PARAM AS U8");
  if (tb.arpeggio) l.add(1, "ARP_LENGTH AS U8"), l.add(1, "ARP_RAW AS U8");
  if (tb.vibrato) l.add(1, "VIB_STEP AS U8");
  l.add(1, "NOTE_I AS I16");
  l.add(1, "FREQ AS U16");
  l.add(1, "DELTA AS U16");
  l.add(1, "PW AS U16");
  if (tb.waves) l.add(1, "WAVE_STEP AS U8");
  l.add(1, "FOR VOICE = 0 TO 2");
  l.add(2, "IF SIDM_VOICE_ENABLED[VOICE] = 0 THEN");
  l.add(3, "SID.GATE_OFF VOICE");
  l.add(2, "ELSE");
  if (guard) guardSkipLines(l, *guard);
  // Emits the instrument arpeggio at a chosen indent, as it sits one level deeper when effects
  // exist. INST must be set before it. An ARP_RAW of 31 means 7 notes up and 12 means 12 down;
  // there are two branches because ARP_RAW is unsigned.
  auto arpStep = [&](int level) {
    if (!tb.arpeggio) {
      l.add(level, "NOTE_I = I16(SIDM_NOTE[VOICE])");
      return;
    }
    l.add(level, "ARP_LENGTH = SIDM_ARP_LENGTH[INST]");
    l.add(level, "NOTE_I = I16(SIDM_NOTE[VOICE])");
    l.add(level, "IF ARP_LENGTH > 1 THEN");
    l.add(level + 1, "ARP_RAW = SIDM_ARP[U16(SIDM_ARP_FIRST[INST] + SIDM_ARP_STEP[VOICE])]");
    l.add(level + 1, "IF ARP_RAW >= 24 THEN");
    l.add(level + 2, "NOTE_I = NOTE_I + I16(ARP_RAW - 24)");
    l.add(level + 1, "ELSE");
    l.add(level + 2, "NOTE_I = NOTE_I - I16(24 - ARP_RAW)");
    l.add(level + 1, "ENDIF");
    l.add(level + 1, "IF U8(SIDM_ARP_STEP[VOICE] + 1) >= ARP_LENGTH THEN");
    l.add(level + 2, "SIDM_ARP_STEP[VOICE] = 0");
    l.add(level + 1, "ELSE");
    l.add(level + 2, "SIDM_ARP_STEP[VOICE] = U8(SIDM_ARP_STEP[VOICE] + 1)");
    l.add(level + 1, "ENDIF");
    l.add(level, "ENDIF");
  };
  if (tb.effects) {
    l.add(3, "FX = SIDM_FX[VOICE]");
    l.add(3, "INST = SIDM_INST[VOICE]");
    l.add(3, "OFFSET_I = 0");
    // Effect 1 takes the place of the instrument arpeggio, whose step stands still meanwhile.
    // Parameter 71, which is 4 * 16 + 7, plays the note itself, then 4 up, then 7 up as SIDM_PHASE
    // runs through 0, 1 and 2.
    l.add(3, "IF FX = 1 THEN");
    l.add(4, "PARAM = SIDM_PARAM[VOICE]");
    l.add(4, "IF SIDM_PHASE = 1 THEN OFFSET_I = I8(PARAM / 16)");
    l.add(4, "IF SIDM_PHASE = 2 THEN OFFSET_I = I8(PARAM & 15)");
    l.add(4, "NOTE_I = I16(SIDM_NOTE[VOICE]) + I16(OFFSET_I)");
    l.add(3, "ELSE");
    arpStep(4);
    l.add(3, "ENDIF");
  } else {
    l.add(3, "INST = SIDM_INST[VOICE]");
    arpStep(3);
  }
  // Both tests come before the arithmetic so U16 cannot wrap. Going up stops at 65535; going down,
  // a step that would reach 0 or less is skipped.
  const std::string up = "IF FREQ <= 65535 - DELTA THEN FREQ = U16(FREQ + DELTA) ELSE FREQ = 65535";
  const std::string down = "IF FREQ > DELTA THEN FREQ = U16(FREQ - DELTA)";
  // Arpeggio offsets can push a note outside the 128-entry table. The frequency write is then
  // skipped and the voice stays at its last pitch.
  l.add(3, "IF NOTE_I >= 0 AND NOTE_I <= 127 THEN");
  l.add(4, "FREQ = SIDM_FREQUENCIES[U8(NOTE_I)]");
  if (tb.effects) {
    l.add(4, "IF FX = 2 THEN");
    l.add(5, "DELTA = U16(SIDM_PARAM[VOICE] / 16) * 4");
    l.add(5, "IF (SIDM_TICK_COUNT & 1) THEN");
    l.add(6, up);
    l.add(5, "ELSE");
    l.add(6, down);
    l.add(5, "ENDIF");
    l.add(4, "ENDIF");
    l.add(4, "IF FX = 3 THEN");
    // The slide grows within the row: parameter 16 gives 0, 16, 32, 48 on ticks 0 to 3. Even 255 *
    // 255 = 65025 fits U16.
    l.add(5, "DELTA = U16(SIDM_PARAM[VOICE]) * U16(SIDM_TICK_COUNT)");
    l.add(5, up);
    l.add(4, "ENDIF");
    l.add(4, "IF FX = 4 THEN");
    l.add(5, "DELTA = U16(SIDM_PARAM[VOICE]) * U16(SIDM_TICK_COUNT)");
    l.add(5, down);
    l.add(4, "ENDIF");
  }
  if (tb.vibrato) {
    l.add(4, "IF SIDM_VIB_AMP[INST] > 0 THEN");
    l.add(5, "IF SIDM_VIB_AGE[VOICE] >= SIDM_VIB_DELAY[INST] THEN");
    l.add(6, "VIB_STEP = SIDM_VIB_PHASE[VOICE] >> 3");
    // The divisor is 64 * 256, the scales of the two tables. Frequency 4000 at peak magnitude 64
    // with amplitude 7 gives 4000 * 448 / 16384 = 109. The product needs U32, as it would overflow
    // U16.
    l.add(6, "DELTA = U16(U32(FREQ) * U32(U16(SIDM_VIB_MAG[VIB_STEP]) * U16(SIDM_VIB_AMP[INST])) / 16384)");
    l.add(6, "IF DELTA > 0 THEN");
    l.add(7, "IF SIDM_VIB_DOWN[VIB_STEP] = 1 THEN");
    l.add(8, down);
    l.add(7, "ELSE");
    l.add(8, up);
    l.add(7, "ENDIF");
    l.add(6, "ENDIF");
    l.add(5, "ENDIF");
    // The phase also advances during the delay, so the delay affects where in its cycle the
    // vibrato is first heard.
    l.add(5, "SIDM_VIB_PHASE[VOICE] = U8(SIDM_VIB_PHASE[VOICE] + SIDM_VIB_STEP[INST])");
    l.add(5, "SIDM_VIB_AGE[VOICE] = U8(SIDM_VIB_AGE[VOICE] + 1)");
    l.add(4, "ENDIF");
  }
  l.add(4, "SID.FREQ VOICE, FREQ");
  l.add(3, "ENDIF");
  l.add(3, "PW = SIDM_PULSE[INST]");
  l.add(3, "DEPTH = SIDM_PULSE_DEPTH[INST]");
  l.add(3, "IF DEPTH > 0 THEN");
  // Ticks 0 and 1 of every four widen the pulse and ticks 2 and 3 narrow it. 4095 is the largest
  // width the SID's 12-bit register holds.
  l.add(4, "IF (SIDM_TICK_COUNT & 2) THEN");
  l.add(5, "IF PW > DEPTH THEN PW = U16(PW - DEPTH)");
  l.add(4, "ELSE");
  l.add(5, "IF PW <= 4095 - DEPTH THEN PW = U16(PW + DEPTH) ELSE PW = 4095");
  l.add(4, "ENDIF");
  l.add(4, "SID.PULSE_WIDTH VOICE, PW");
  l.add(3, "ENDIF");
  if (tb.waves) {
    l.add(3, "WAVE_STEP = SIDM_WAVE_INDEX[VOICE]");
    l.add(3, "IF WAVE_STEP < SIDM_WAVE_END[VOICE] THEN");
    l.add(4, "IF SIDM_WAVE_TICK[VOICE] >= SIDM_WAVE_STEP_TICK[WAVE_STEP] THEN");
    // Each control write sets the gate bit as well, so adding GATE after the release would start
    // the note again. SIDM_GATE_ON remembers which form to write.
    l.add(5, "IF SIDM_GATE_ON[VOICE] = 1 THEN");
    l.add(6, "SID.CTRL VOICE, U8(SIDM_WAVE_STEP_WAVE[WAVE_STEP] + GATE)");
    l.add(5, "ELSE");
    l.add(6, "SID.CTRL VOICE, SIDM_WAVE_STEP_WAVE[WAVE_STEP]");
    l.add(5, "ENDIF");
    l.add(5, "SIDM_WAVE_INDEX[VOICE] = U8(WAVE_STEP + 1)");
    l.add(4, "ENDIF");
    l.add(3, "ENDIF");
    l.add(3, "SIDM_WAVE_TICK[VOICE] = U8(SIDM_WAVE_TICK[VOICE] + 1)");
    // The count runs from the start of the row: 4 gate ticks at speed 6 release the voice on ticks
    // 4 and 5. It follows the wave step so that the release comes last.
    l.add(3, "IF SIDM_TICK_COUNT >= SIDM_GATE_TICKS[INST] THEN");
    l.add(4, "SID.GATE_OFF VOICE");
    l.add(4, "SIDM_GATE_ON[VOICE] = 0");
    l.add(3, "ENDIF");
  } else {
    l.add(3, "IF SIDM_TICK_COUNT >= SIDM_GATE_TICKS[INST] THEN SID.GATE_OFF VOICE");
  }
  l.add(2, "ENDIF");
  l.add(1, "NEXT");
  l.add(0, "ENDPROC");
  l.blank();

  l.add(0, "PROC SIDM_TICK");
  l.add(1, "IF SIDM_PLAYING = 0 THEN");
  l.add(2, "RETURN");
  l.add(1, "ENDIF");
  // The row is loaded before modulation in the same tick, so a new note is modulated from its
  // first frame.
  l.add(1, "IF SIDM_TICK_COUNT = 0 THEN");
  l.add(2, "SIDM_START_ROW");
  l.add(1, "ENDIF");
  l.add(1, "SIDM_MODULATE");
  l.add(1, "SIDM_TICK_COUNT = U8(SIDM_TICK_COUNT + 1)");
  l.add(1, "SIDM_PHASE = U8(SIDM_PHASE + 1)");
  l.add(1, "IF SIDM_PHASE >= 3 THEN SIDM_PHASE = 0");
  // At speed 6 the ticks run from 0 to 5 before the row advances. After the last row of a song
  // that does not loop, SIDM_PLAYING is 0 and later ticks return at once until SIDM_INIT is
  // called.
  l.add(1, "IF SIDM_TICK_COUNT >= SIDM_SPEED THEN");
  l.add(2, "SIDM_TICK_COUNT = 0");
  l.add(2, "SIDM_PHASE = 0");
  l.add(2, "SIDM_ROW = U16(SIDM_ROW + 1)");
  l.add(2, "IF SIDM_ROW >= SIDM_ROWS THEN");
  l.add(3, "IF SIDM_LOOP THEN");
  l.add(4, "SIDM_ROW = 0");
  l.add(3, "ELSE");
  l.add(4, "SIDM_PLAYING = 0");
  l.add(4, "SID.ALL_OFF");
  l.add(3, "ENDIF");
  l.add(2, "ENDIF");
  l.add(1, "ENDIF");
  l.add(0, "ENDPROC");

  std::string text = std::move(l.text());
  if (guard) {
    // The guard rewrites two loops and three routing lines; a player that no longer has them
    // exactly cannot take it.
    std::size_t loops = 0;
    for (std::size_t at = 0; (at = text.find("\tFOR VOICE = 0 TO 2\n", at)) != std::string::npos; ++at) ++loops;
    if (loops != 2)
      throw ExportError("Expected 2 voice loops in the SID player, found " + std::to_string(loops) + ".");
    for (int v = 0; v < 3; ++v) {
      // This text must match the guarded routing line emitted in SIDM_START_ROW letter for letter;
      // changing just one of them makes guarded exports throw.
      std::string line = "IF SIDM_FILTERED[SIDM_INST[VOICE]] AND SIDM_SKIP[VOICE] = 0 THEN FILTER_VOICES = FILTER_VOICES | " +
                         std::to_string(1 << v);
      if (text.find(line) == std::string::npos)
        throw ExportError("The SID player no longer contains the filter routing \"" + line +
                          "\"; the external-voice guard cannot be applied.");
    }
  }
  return text;
}

// The extension is compared in lower case, so Song.MBI becomes Song-exact.mbi. An empty name gives
// sid-player-exact.mbi.
std::string exactIncludeName(std::string_view includeName) {
  std::string name(includeName.empty() ? "sid-player.mbi" : includeName);
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".mbi") name.resize(name.size() - 4);
  }
  return name + "-exact.mbi";
}

std::string exactPlayer(const Tune& t) {
  if (!t.stream) throw ExportError("This tune carries no exact register stream to export.");
  const RegisterStream& s = *t.stream;
  auto bytes = fromHex(s.data);
  if (!bytes) throw ExportError("This tune's exact register stream is damaged.");
  std::vector<Snapshot> frames;
  try {
    frames = decodeStream(*bytes, s.frames, s.encoding);
  } catch (const TuneError& e) {
    // Decoder errors are turned into ExportError, so a caller handles a damaged stream the same
    // way in both places.
    throw ExportError(e.what());
  }
  // Frames before the loop point are dropped, so the player can repeat by going back to its first
  // record. With 3000 frames and a loop start of 500, 2500 remain. They are encoded again because
  // the records have to describe the shortened sequence.
  if (s.loopStart) frames.erase(frames.begin(), frames.begin() + std::min<long>(*s.loopStart, static_cast<long>(frames.size())));
  const auto data = encodeStream(frames);
  int records = 0, writes = 0;
  for (std::size_t at = 0; at < data.size();) {
    // A record is a four-byte mask, lowest byte first, one value per set bit, then the wait. A
    // wait of 255 or more is stored as 255 and two more bytes: 300 becomes 255, 44, 1. This walk
    // and SIDEX_TICK must both follow the layout encodeStream writes.
    std::uint32_t mask = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
    int n = std::popcount(mask);
    at += 4 + static_cast<std::size_t>(n);
    at += data[at] == 255 ? 3 : 1;
    ++records;
    writes += n;
  }
  std::string name;
  for (char c : t.name) name += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
  const int frameCount = static_cast<int>(frames.size());
  Lines l;
  l.add(0, "' Generated by MarrowStudio SID Music Workshop - exact register player");
  l.add(0, "' " + name + ": " + std::to_string(frameCount) + " frames (" + fixed(frameCount / s.rateHz, 1) + "s at " +
               fixed(s.rateHz, 0) + " a second),");
  l.add(0, "' " + std::to_string(records) + " register writes' worth of changes, " + std::to_string(writes) + " writes replayed,");
  l.add(0, "' " + fixed(data.size() / 1024.0, 1) + " KB of table.");
  for (const char* c : {"'", "' PROC MAIN", "'   SIDEX_INIT", "'   WHILE 1 = 1", "'     FRAME_WAIT", "'     SIDEX_TICK",
                        "'   ENDWHILE", "' ENDPROC", "'"})
    l.add(0, c);
  l.add(0, "' Call SIDEX_INIT once, then SIDEX_TICK exactly once per frame at the rate named above.");
  l.blank();
  // The cap keeps the constant within U16, the type of the SIDEX_FRAME counter compared with it.
  l.add(0, "CONST SIDEX_FRAMES AS U16 = " + std::to_string(std::min(frameCount, 65535)));
  l.add(0, "CONST SIDEX_LENGTH AS U16 = " + std::to_string(data.size()));
  l.add(0, table("SIDEX_DATA", "U8", std::vector<int>(data.begin(), data.end())));
  l.blank();
  l.add(0, "SIDEX_AT AS U16");
  l.add(0, "SIDEX_WAIT AS U16");
  l.add(0, "SIDEX_FRAME AS U16");
  l.add(0, "SIDEX_REG AS U8");
  l.add(0, "SIDEX_AT_BYTE AS U16");
  l.blank();
  l.add(0, "PROC SIDEX_INIT");
  l.add(1, "SIDEX_AT = 0");
  l.add(1, "SIDEX_WAIT = 0");
  l.add(1, "SIDEX_FRAME = 0");
  l.add(0, "ENDPROC");
  l.blank();
  l.add(0, "PROC SIDEX_TICK");
  l.add(1, "IF SIDEX_WAIT > 0 THEN");
  l.add(2, "SIDEX_WAIT = U16(SIDEX_WAIT - 1)");
  l.add(1, "ELSE");
  l.add(2, "IF SIDEX_AT >= SIDEX_LENGTH THEN");
  l.add(3, "' Past the last record the tune simply holds what it left: the frames between");
  l.add(3, "' its final change and the loop point are silence, and reading on would take");
  l.add(3, "' the next table's bytes for register values.");
  l.add(3, "SIDEX_FRAME = U16(SIDEX_FRAME + 1)");
  l.add(3, "IF SIDEX_FRAME >= SIDEX_FRAMES THEN");
  l.add(4, "SIDEX_AT = 0");
  l.add(4, "SIDEX_WAIT = 0");
  l.add(4, "SIDEX_FRAME = 0");
  l.add(3, "ENDIF");
  l.add(3, "RETURN");
  l.add(2, "ENDIF");
  l.add(2, "SIDEX_AT_BYTE = U16(SIDEX_AT + 4)");
  l.add(2, "FOR SIDEX_REG = 0 TO 24");
  // Register 10 is tested in mask byte 1, bit 2. Values exist only for set bits, so the read
  // position moves on inside the IF. 54272 is the SID's base address on the C64.
  l.add(3, "IF (SIDEX_DATA[U16(SIDEX_AT + SIDEX_REG / 8)] >> (SIDEX_REG & 7)) & 1 THEN");
  l.add(4, "POKE U16(54272 + SIDEX_REG), SIDEX_DATA[SIDEX_AT_BYTE]");
  l.add(4, "SIDEX_AT_BYTE = U16(SIDEX_AT_BYTE + 1)");
  l.add(3, "ENDIF");
  l.add(2, "NEXT");
  // The wait counts the idle ticks after this one: a wait of 2 means the next record is read on
  // the third tick from now.
  l.add(2, "SIDEX_WAIT = U16(SIDEX_DATA[SIDEX_AT_BYTE])");
  l.add(2, "SIDEX_AT_BYTE = U16(SIDEX_AT_BYTE + 1)");
  l.add(2, "IF SIDEX_WAIT = 255 THEN");
  l.add(3, "SIDEX_WAIT = U16(SIDEX_DATA[SIDEX_AT_BYTE]) + U16(SIDEX_DATA[U16(SIDEX_AT_BYTE + 1)]) * 256");
  l.add(3, "SIDEX_AT_BYTE = U16(SIDEX_AT_BYTE + 2)");
  l.add(2, "ENDIF");
  l.add(2, "SIDEX_AT = SIDEX_AT_BYTE");
  l.add(1, "ENDIF");
  l.add(1, "SIDEX_FRAME = U16(SIDEX_FRAME + 1)");
  l.add(1, "IF SIDEX_FRAME >= SIDEX_FRAMES THEN");
  l.add(2, "SIDEX_AT = 0");
  l.add(2, "SIDEX_WAIT = 0");
  l.add(2, "SIDEX_FRAME = 0");
  l.add(1, "ENDIF");
  l.add(0, "ENDPROC");
  return l.text();
}

// The fixed 363 is 33 slots of 11 bytes: seven U8 tables and two U16 ones. The 256 is the 128 U16
// frequencies, so 64 rows without effects or optional features come to 384 + 256 + 3 + 363 = 1006
// bytes of tables.
PlayerCost trackerPlayerCost(const Tune& t) {
  const Tables tb = buildTables(t);
  PlayerCost c;
  c.tables = tb.rows * 3 * (tb.effects ? 4 : 2) + 256 + 3 + 363;
  c.player = 2120;
  if (tb.arpeggio) c.tables += 66 + 33 + static_cast<int>(tb.arp.size()), c.player += 200;
  if (tb.waves) c.tables += 33 + 33 + 2 * static_cast<int>(tb.stepTick.size()), c.player += 187;
  if (tb.vibrato) c.tables += 132 + 64, c.player += 783;
  if (t.voiceStealGuard) c.player += 638;
  // Three voices of 86 rows make 258 cells, the first length past 256. The extra is added once,
  // even if both tables are long.
  if (tb.notes.size() > 256 || tb.arp.size() > 256) c.player += 130;
  return c;
}

// The stream is held as hex text, two characters per byte. This measures the stored stream, not
// the one exactPlayer encodes again, so it is an estimate.
int exactPlayerCost(const Tune& t) { return t.stream ? static_cast<int>(t.stream->data.size() / 2) + 566 : 0; }

std::string formatBytes(int bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  return fixed(bytes / 1024.0, 1) + " KB";
}

std::string memoryFigure(const Tune& t) {
  PlayerCost c = trackerPlayerCost(t);
  return formatBytes(c.total()) + " (" + formatBytes(c.tables) + " of tables, " + formatBytes(c.player) + " of player)";
}

}  // namespace marrow::core::sid
