// Turns a capture of SID registers into notes, patches and patterns, and keeps the registers
// themselves as an exact stream when they fit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "marrow/core/sid/import.hpp"

namespace marrow::core::sid {
namespace {

std::string fixed(double v, int places) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 1, 2, 4, 9 gives 3. An empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each voice owns seven consecutive registers, low frequency byte first, so voice 2 starts at
// index 14; bytes 0x34 and 0x12 read as 0x1234.
int freqOf(const Snapshot& s, int v) { return s[v * 7] | s[v * 7 + 1] << 8; }
// In the control register bit 0 is the gate, bit 1 sync, bit 2 ring modulation, and the high four
// bits select the waveform.
int ctrlOf(const Snapshot& s, int v) { return s[v * 7 + 4]; }

// The pitch of a frequency register as a fractional MIDI note number.
double semitoneOf(int reg, bool ntsc) { return 69 + 12 * std::log2(reg * clockHz(ntsc) / 16777216.0 / 440.0); }
// Signed distance to the nearest semitone: 60.3 gives 30 and 60.7 gives -30.
double centsOff(double semis) { return (semis - std::round(semis)) * 100; }

struct Note {
  int voice = 0;
  int start = 0;
  int close = -1;  // frame the gate closed, -1 when held to the end
  int end = 0;     // last frame of the note (exclusive)
  int reg = 0;
  int row = 0;
  int number = 60;
  int patch = 0;
  std::vector<int> arpeggio;  // offsets from the root when the note cycles through a chord
  int arpeggioRate = 1;
  bool swings = false;  // a vibrato-like swing: its pitch changes do not start notes
  bool split = false;   // starts inside a gated stretch, not at a gate start
  bool slide = false;   // split off by a held pitch change
  int vibDepth = 0, vibSpeed2 = 0, vibDelay = 0, vibPhase = 0;  // speed in half hertz
};

// Notes whose keys compare equal share one patch, so a field that should keep patches apart must
// also be listed in `tie`; left out there, two different patches would fall together in the map.
struct PatchKey {
  int wave, ad, sr, filter, ring, sync, gate, pulse;
  std::vector<int> arpeggio;
  int arpeggioRate;
  int vibDepth, vibSpeed2, vibDelay, vibPhase;
  auto tie() const {
    return std::tie(wave, ad, sr, filter, ring, sync, gate, pulse, arpeggio, arpeggioRate, vibDepth, vibSpeed2, vibDelay, vibPhase);
  }
  bool operator<(const PatchKey& o) const { return tie() < o.tie(); }
};

// What a patch gains from its first note beyond its key: the wave program and a pulse motion.
struct PatchExtras {
  std::vector<WaveStep> program;
  // While false, the patch built later keeps its default pulse motion.
  bool pulseSet = false;
  int pulseDepth = 0;
  double pulseSpeed = 2;
};

// A symmetric cost for merging two patches, where lower means more alike. Envelope steps are cheap
// (attack 2 against 5 costs 12), while waveform, arpeggio and gate differences cost hundreds, so
// the merge gives up envelope detail before it changes a patch's character.
int distance(const PatchKey& a, const PatchExtras& ax, const PatchKey& b, const PatchExtras& bx) {
  int d = 0;
  d += std::abs(ax.pulseDepth - bx.pulseDepth) / 128;
  if (ax.program != bx.program) {
    const int steps = static_cast<int>(ax.program.size()) - static_cast<int>(bx.program.size());
    d += 240 + 120 * std::abs(steps);
  }
  if ((a.wave & 0xf0) != (b.wave & 0xf0)) d += 250 + 650;
  d += 4 * std::abs((a.ad >> 4) - (b.ad >> 4)) + 2 * std::abs((a.ad & 15) - (b.ad & 15));
  d += 2 * std::abs((a.sr >> 4) - (b.sr >> 4)) + std::abs((a.sr & 15) - (b.sr & 15));
  if (a.gate != b.gate) d += 320 + std::abs(a.gate - b.gate);
  // A gate of 32 stands for a note held for a row or longer, so crossing that line costs extra: 32
  // against 8 adds 320 + 24 + 600 = 944.
  if ((a.gate == 32) != (b.gate == 32)) d += 600;
  if (((a.wave & 0xf0) == 0) != ((b.wave & 0xf0) == 0)) d += 600;
  d += std::abs(a.pulse - b.pulse) / 256;
  d += a.filter != b.filter ? 20 : 0;
  d += a.ring != b.ring ? 60 : 0;
  d += a.sync != b.sync ? 30 : 0;
  if (a.arpeggio != b.arpeggio) d += 900;
  // Vibrato on one side only costs a flat 300; otherwise the difference in depth counts.
  d += (a.vibDepth > 0) != (b.vibDepth > 0) ? 300 : std::abs(a.vibDepth - b.vibDepth);
  d += std::abs(a.vibPhase - b.vibPhase) / 64;
  // The sizes are unsigned, so the smaller is taken from the larger. No chord against three steps
  // costs 900 + 180 = 1080.
  d += 60 * static_cast<int>(a.arpeggio.size() > b.arpeggio.size() ? a.arpeggio.size() - b.arpeggio.size() : b.arpeggio.size() - a.arpeggio.size());
  return d;
}

}  // namespace

// The steps build on each other, so their order matters: onsets give the row grid, the clock gives
// the note numbers, and the filter mode must be known before patch keys are made. Once the notes
// are sorted, a dropped note is marked in `keep` and not erased, because later tables refer to
// notes by index.
ImportResult transcribe(const Capture& cap) {
  ImportResult out;
  out.warnings = cap.warnings;
  const auto& frames = cap.frames;
  const int count = static_cast<int>(frames.size());
  out.seconds = count / cap.rate;

  // 1. Onsets: gate starts and held pitch changes of at least 50 cents.
  std::vector<Note> notes;
  // These counters feed the warnings at the end; the merging of neighbouring chunks takes back
  // what it undoes.
  int slides = 0, chordNotes = 0, chordChanges = 0;
  // Fast cycling pitches in a gated stretch are one note whose patch arpeggiates: that is how the
  // SID plays a chord on one voice. A chunk is either a cycle of at most four pitches, each held
  // the same 1-4 frames, for at least two rounds (it ends where the cycle breaks, and the rest of
  // the stretch is transcribed afresh), or a whole stretch that is one short run of 3-8 pitches
  // within an octave. Returns the frame the chunk ends, or -1 when it is no arpeggio.
  auto detectArpeggio = [&](int v, int start, Note& note) {
    std::vector<std::pair<int, int>> runs;  // semitones from the first pitch, frames held
    std::vector<int> runRegs;               // each run's register
    int root = 0, stretchEnd = count;
    for (int f = start; f < count; ++f) {
      // The stretch ends when the gate closes or starts again. The first frame is exempt from the
      // second test, since its own gate start is what opened the chunk.
      if (!(ctrlOf(frames[f], v) & 1) || (f > start && ((cap.gateStarts[f] >> v) & 1))) {
        stretchEnd = f;
        break;
      }
      const int reg = freqOf(frames[f], v);
      // A register below 200 is treated as no pitch throughout the transcription, which also keeps
      // zero out of the logarithms.
      if (reg < 200) {
        stretchEnd = f;
        break;
      }
      if (!root) root = reg;
      // Pitches are compared in whole semitones from the first one, so 1000 followed by 1500 is a
      // step of 7, and a wobble that rounds to the same semitone just lengthens the run.
      const int rel = static_cast<int>(std::lround(12 * std::log2(static_cast<double>(reg) / root)));
      if (!runs.empty() && runs.back().first == rel) ++runs.back().second;
      else if (runs.size() == 64) {
        // Stopping at 64 runs also ends the stretch here, so frames beyond this point are not
        // claimed by the chunk.
        stretchEnd = f;
        break;
      } else {
        runs.push_back({rel, 1});
        runRegs.push_back(reg);
      }
    }
    if (runs.size() < 3 || runs[0].second > 4) return -1;
    const int hold = runs[0].second;
    // The note is the chord's lowest pitch and the offsets keep the order the chunk plays them
    // from its first frame, so a chunk that starts mid-cycle is the same chord.
    auto accept = [&](std::vector<int> offsets, int changes, int end) {
      const auto lowest = std::min_element(offsets.begin(), offsets.end());
      // `offsets` was filled from the first run onward, so a position in it is also a position in
      // `runRegs`. Offsets 0, 3, -4 take the register of the third run and become 4, 7, 0.
      note.reg = runRegs[static_cast<std::size_t>(lowest - offsets.begin())];
      const int shift = *lowest;
      for (int& o : offsets) o -= shift;
      note.arpeggio = std::move(offsets);
      note.arpeggioRate = hold;
      ++chordNotes;
      chordChanges += changes;
      return end;
    };
    std::size_t bestRuns = 0, bestPeriod = 0;
    // For each cycle length, counts the leading runs that repeat the first `period` pitches. A run
    // with the right pitch but another length is still counted, then ends the cycle. Pitches 0 4 7
    // 0 4 7 fail for period 2 at the third run and give six runs for period 3, which is the two
    // rounds it needs. On equal counts the shorter period stays.
    for (std::size_t period = 2; period <= 4; ++period) {
      std::size_t k = 0;
      for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].first != runs[i % period].first) break;
        k = i + 1;
        if (runs[i].second != hold) break;
      }
      if (k >= std::max<std::size_t>(4, 2 * period) && k > bestRuns) bestRuns = k, bestPeriod = period;
    }
    if (bestPeriod) {
      std::vector<int> offsets;
      for (std::size_t i = 0; i < bestPeriod; ++i) offsets.push_back(runs[i].first);
      auto [lo, hi] = std::minmax_element(offsets.begin(), offsets.end());
      // A cycle spanning more than two octaves is refused outright and is not tried as a short
      // run.
      if (*hi - *lo > 24) return -1;
      int end = start;
      for (std::size_t i = 0; i < bestRuns; ++i) end += runs[i].second;
      if (bestRuns == runs.size()) end = stretchEnd;
      return accept(offsets, static_cast<int>(bestRuns) - 1, end);
    }
    // A short run: every step but the last held the same few frames, no pitch twice.
    if (runs.size() > 8) return -1;
    std::vector<int> offsets;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      // The last step may be held for any time, so a quick run-up that rests on its final pitch
      // still qualifies.
      if (i + 1 < runs.size() && runs[i].second != hold) return -1;
      if (std::find(offsets.begin(), offsets.end(), runs[i].first) != offsets.end()) return -1;
      offsets.push_back(runs[i].first);
    }
    auto [lo, hi] = std::minmax_element(offsets.begin(), offsets.end());
    if (*hi - *lo > 12) return -1;
    return accept(offsets, static_cast<int>(runs.size()) - 1, stretchEnd);
  };
  // A held note whose pitch swings 20-120 cents with at least two reversals is one note; a
  // vibrato fitted by least squares is kept when it follows the pitch clearly better than
  // holding the note does.
  auto detectVibrato = [&](int v, int start, Note& note) {
    std::vector<double> cents;
    const int root = note.reg;
    if (root < 200) return;
    // At most 512 frames are examined; a longer stretch is judged by its opening.
    for (int f = start; f < count && cents.size() < 512; ++f) {
      if (!(ctrlOf(frames[f], v) & 1) || (f > start && ((cap.gateStarts[f] >> v) & 1))) break;
      const int reg = freqOf(frames[f], v);
      if (reg < 200) break;
      cents.push_back(1200 * std::log2(static_cast<double>(reg) / root));
    }
    if (cents.size() < 8) return;
    auto [lo, hi] = std::minmax_element(cents.begin(), cents.end());
    // The limits apply to half the full range, so a pitch moving between -40 and +60 cents counts
    // as a swing of 50.
    if ((*hi - *lo) / 2 < 20 || (*hi - *lo) / 2 > 120) return;
    int reversals = 0, lastSign = 0;
    for (std::size_t i = 1; i < cents.size(); ++i) {
      const double d = cents[i] - cents[i - 1];
      const int sign = d > 0 ? 1 : d < 0 ? -1 : 0;
      // Flat frames keep the last direction, so a plateau is no reversal: 0, 10, 10, 5 has one.
      if (sign && lastSign && sign != lastSign) ++reversals;
      if (sign) lastSign = sign;
    }
    if (reversals < 2) return;
    // Set before the fit is tried, because the frame loop must ignore this note's pitch changes
    // even when no vibrato is kept.
    note.swings = true;
    const double centre = (*hi + *lo) / 2;
    // `cents` was measured from the original register, so the centre is converted back from
    // `root`.
    note.reg = static_cast<int>(std::lround(root * std::exp2(centre / 1200)));
    // The swing starts after a delay: the last frame still at the opening pitch (a sine that
    // starts from the middle) or the first one off it (a swing that starts elsewhere), whichever
    // fits. Before it the model holds the note; from it on, d(t) = A sin(wt) + B cos(wt).
    int firstChange = 1;
    while (firstChange < static_cast<int>(cents.size()) && cents[firstChange] == cents[0]) ++firstChange;
    // The huge starting error lets the first solvable fit win, and a speed of 0 afterwards means
    // none was found.
    struct Fit {
      double error = 1e300, a = 0, b = 0, speed = 0;
      int delay = 0;
    } best;
    for (int delay : {firstChange - 1, firstChange}) {
      if (delay < 0 || static_cast<int>(cents.size()) - delay < 8) continue;
      // The error of the frames before the delay, where the model stays at the centre; it is the
      // same for each speed, so it is summed once.
      double flat = 0;
      for (int i = 0; i < delay; ++i) flat += (cents[i] - centre) * (cents[i] - centre);
      // Tries 0.5 to 15 Hz in half-hertz steps.
      for (int half = 1; half <= 30; ++half) {
        // Radians per frame: 5 Hz at 50 frames a second is about 0.63.
        const double w = 2 * std::numbers::pi * half / 2.0 / cap.rate;
        // Sums for the two normal equations of a least-squares fit in A and B. They are solved
        // directly with the determinant, and a speed whose sine and cosine columns are nearly
        // dependent is skipped because the division would blow up.
        double ss = 0, cc = 0, sc = 0, sd = 0, cd = 0;
        for (std::size_t i = delay; i < cents.size(); ++i) {
          const double t = static_cast<double>(i - delay);
          const double sn = std::sin(w * t), cs = std::cos(w * t), d = cents[i] - centre;
          ss += sn * sn, cc += cs * cs, sc += sn * cs, sd += sn * d, cd += cs * d;
        }
        const double det = ss * cc - sc * sc;
        if (std::abs(det) < 1e-9) continue;
        const double A = (sd * cc - cd * sc) / det, B = (cd * ss - sd * sc) / det;
        double error = flat;
        for (std::size_t i = delay; i < cents.size(); ++i) {
          const double t = static_cast<double>(i - delay);
          const double e = cents[i] - centre - A * std::sin(w * t) - B * std::cos(w * t);
          error += e * e;
        }
        // A swing that starts from the middle fits both delays; the earlier one is its start, so
        // the later must beat it by more than a cent a frame.
        const double margin = delay == best.delay ? 0 : static_cast<double>(cents.size());
        if (error < best.error - margin) best = {error, A, B, half / 2.0, delay};
      }
    }
    if (best.speed == 0) return;
    const double amplitude = std::hypot(best.a, best.b);
    // Rounded to tens of cents and capped at 100: a swing of 47 becomes 50, and one under 5
    // becomes 0 and is dropped. The coarse steps also let similar notes share a patch key.
    const int depth = std::min(100, static_cast<int>(std::lround(amplitude / 10)) * 10);
    if (depth <= 0) return;
    const double w = 2 * std::numbers::pi * best.speed / cap.rate;
    // Counts the frames within 60 cents of the fitted swing and of the plain centre. The vibrato
    // stays only when it covers at least 5% more frames, and always more than holding the note
    // does.
    int fitted = 0, held = 0;
    for (std::size_t i = 0; i < cents.size(); ++i) {
      const double t = static_cast<double>(i) - best.delay;
      const double model = t < 0 ? centre : centre + best.a * std::sin(w * t) + best.b * std::cos(w * t);
      fitted += std::abs(cents[i] - model) <= 60;
      held += std::abs(cents[i] - centre) <= 60;
    }
    if (fitted < held * 1.05 || fitted <= held) return;
    // d = R sin(wt + phase); the players start their sine table at a quarter turn.
    const double phase = std::atan2(best.b, best.a);
    note.vibDepth = depth;
    // Kept as a whole number of half hertz, so patch keys compare exactly; 5.5 Hz is stored as 11.
    note.vibSpeed2 = static_cast<int>(std::lround(best.speed * 2));
    note.vibDelay = std::min(32, best.delay);  // the longest delay a patch holds
    // Rounds the phase to a quarter turn of 64 units and wraps it into 0 to 192. A phase of minus
    // a quarter turn rounds to -1, wraps to 3 and is stored as 192.
    note.vibPhase = (static_cast<int>(std::lround(phase / (2 * std::numbers::pi) * 4)) % 4 + 4) % 4 * 64;
  };
  // Transcribes a chunk starting at frame f: an arpeggio (returns where it ends) or a held note,
  // perhaps with a vibrato (it then runs to the end of its stretch).
  auto startChunk = [&](int v, int f, Note& note) {
    const int end = detectArpeggio(v, f, note);
    if (end < 0) detectVibrato(v, f, note);
    return end;
  };
  // Notes are appended voice by voice and in time order. The merging step below relies on that
  // adjacency, which is why sorting by start frame waits until after it.
  for (int v = 0; v < 3; ++v) {
    // An index and not a reference, because appending to `notes` may move its elements.
    std::optional<std::size_t> openIndex;
    int chunkEnd = -1;  // frames before it belong to the open arpeggio chunk
    // Ends the open note at `f` and starts another under the same gate. `slide` is false when the
    // new note merely follows a finished arpeggio chunk, so that case is not counted as a lost
    // pitch change.
    auto split = [&](int f, int reg, bool slide) {
      notes[*openIndex].end = f;
      notes.push_back({v, f, -1, count, reg});
      notes.back().split = true;
      notes.back().slide = slide;
      slides += slide;
      openIndex = notes.size() - 1;
      chunkEnd = startChunk(v, f, notes.back());
    };
    for (int f = 0; f < count; ++f) {
      const bool gate = ctrlOf(frames[f], v) & 1;
      const bool wasGated = f > 0 && (ctrlOf(frames[f - 1], v) & 1);
      // The recorded gate starts are needed beside the comparison of frames: a gate closed and
      // reopened between two snapshots looks open in both.
      const bool started = ((cap.gateStarts[f] >> v) & 1) || (gate && !wasGated);
      const int reg = freqOf(frames[f], v);
      if (openIndex && (!gate || started)) {
        Note& n = notes[*openIndex];
        n.end = f;
        // A restart ends the note without closing the gate, so `close` stays -1 and no OFF is
        // written for it later.
        if (!gate) n.close = f;
        openIndex.reset();
        chunkEnd = -1;
      }
      if (started && gate) {
        notes.push_back({v, f, -1, count, reg});
        openIndex = notes.size() - 1;
        chunkEnd = startChunk(v, f, notes.back());
        continue;
      }
      // Inside an arpeggio chunk or a swinging note, pitch changes belong to the note and must not
      // split it.
      if (!openIndex || reg < 200 || notes[*openIndex].swings || f < chunkEnd) continue;
      if (f == chunkEnd) {
        split(f, reg, false);
        continue;
      }
      Note& n = notes[*openIndex];
      // A gate can open before a usable frequency is written; the note then takes the first pitch
      // that appears.
      if (n.reg < 200) {
        n.reg = reg;
        continue;
      }
      const double diff = std::abs(1200 * std::log2(static_cast<double>(reg) / n.reg));
      // The new pitch must also hold in the next frame with the gate open, so a glide that moves
      // in each frame does not shatter into one note per frame.
      if (diff >= 50 && f + 1 < count && freqOf(frames[f + 1], v) == reg && (ctrlOf(frames[f + 1], v) & 1)) split(f, reg, true);
    }
  }
  auto sameChord = [](const Note& a, const Note& b) {
    if (a.arpeggio.size() != b.arpeggio.size() || (!a.arpeggio.empty() && a.arpeggioRate != b.arpeggioRate)) return false;
    // b plays a's cycle from another step
    const long n = static_cast<long>(a.arpeggio.size());
    // Tests each rotation. With a = 0 4 7 and b = 4 7 0, turn 2 matches b's last step to a's first
    // and b's first two to a's remainder. The lower bound of 1 makes two notes without arpeggio
    // compare equal.
    for (long turn = 0; turn < std::max(1L, n); ++turn)
      if (std::equal(b.arpeggio.begin() + turn, b.arpeggio.end(), a.arpeggio.begin()) &&
          std::equal(b.arpeggio.begin(), b.arpeggio.begin() + turn, a.arpeggio.begin() + (n - turn)))
        return true;
    return false;
  };
  // Neighbouring chunks of one gated stretch within 25 cents and with the same arpeggio are one note.
  for (std::size_t i = 0; i + 1 < notes.size();) {
    Note& a = notes[i];
    const Note& b = notes[i + 1];
    const bool near = a.reg >= 200 && b.reg >= 200 && std::abs(1200 * std::log2(static_cast<double>(b.reg) / a.reg)) <= 25;
    if (b.split && b.voice == a.voice && a.end == b.start && near && sameChord(a, b)) {
      // Everything needed from `b` is read before the erase, which shifts the elements and leaves
      // `b` naming another note.
      a.end = b.end;
      a.close = b.close;
      slides -= b.slide;
      chordNotes -= !b.arpeggio.empty();
      notes.erase(notes.begin() + static_cast<long>(i) + 1);
    } else {
      ++i;
    }
  }
  // Notes that never reached a usable pitch go only now, so that they still stand between their
  // neighbours during merging.
  std::erase_if(notes, [](const Note& n) { return n.reg < 200; });
  if (notes.empty()) throw ImportError("This tune produced no SID output to transcribe.");
  // The onset list that follows drops repeated frames by looking at the previous entry, so equal
  // starts must be adjacent.
  std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.start < b.start || (a.start == b.start && a.voice < b.voice); });

  // 2. Frames per row.
  std::vector<int> onsetFrames;
  for (const auto& n : notes)
    if (onsetFrames.empty() || onsetFrames.back() != n.start) onsetFrames.push_back(n.start);
  // Returns the share of onsets that fall on the most common remainder modulo `n`, and stores that
  // remainder in `phase`. Onsets 2, 8, 14, 21 with n = 6 leave 2, 2, 2, 3: phase 2, share 0.75. A
  // tie goes to the smaller remainder.
  auto phaseShare = [&](int n, int& phase) {
    std::map<int, int> phases;
    for (int f : onsetFrames) ++phases[f % n];
    int best = 0;
    for (auto [p, c] : phases)
      if (c > best) best = c, phase = p;
    return static_cast<double>(best) / onsetFrames.size();
  };
  int perRow = 1, phase = 0;
  // Searches downward so the coarsest grid wins: spacings of 6 and 12 settle on 6 before 3 or 2
  // are tried. Five percent of stray onsets are tolerated, and if nothing fits, a row is one
  // frame.
  for (int n = 16; n >= 2; --n) {
    int multiples = 0, intervals = 0;
    for (std::size_t i = 1; i < onsetFrames.size(); ++i, ++intervals)
      if ((onsetFrames[i] - onsetFrames[i - 1]) % n == 0) ++multiples;
    int p = 0;
    double share = phaseShare(n, p);
    if ((intervals == 0 || multiples >= 0.95 * intervals) && share >= 0.95) {
      perRow = n;
      phase = p;
      break;
    }
  }
  auto rowsNeeded = [&](int n, int p) { return (onsetFrames.back() - p) / n + 2; };
  // When the natural grid needs too many rows, picks a coarser one that fits. The 0.02 margin
  // favours finer grids unless a coarser one lines up clearly better.
  if (rowsNeeded(perRow, phase) > 2048) {
    int best = perRow;
    double bestShare = -1;
    for (int n = perRow + 1; n <= 16; ++n) {
      int p = 0;
      double share = phaseShare(n, p);
      if (rowsNeeded(n, p) <= 2048 && share > bestShare + 0.02) best = n, bestShare = share, phase = p;
    }
    // No grid up to 16 fits the limit, so the coarsest is used and its phase is still computed;
    // rows beyond the limit are cut later.
    if (best == perRow) best = 16, phaseShare(16, phase);
    perRow = best;
    out.warnings.push_back("This player moves notes faster than the Workshop's 2048 rows can hold at their own spacing, so "
                           "the import uses " + std::to_string(perRow) + " frames per row and notes closer together than that share a row.");
  }

  // 3. Clock by the pitch table.
  auto medianOff = [&](bool ntsc) {
    std::vector<double> offs;
    for (const auto& n : notes) offs.push_back(std::abs(centsOff(semitoneOf(n.reg, ntsc))));
    return median(offs);
  };
  const double palOff = medianOff(false), ntscOff = medianOff(true);
  // A tie goes to NTSC, and the header has no say; it only decides whether to warn.
  const bool ntsc = ntscOff <= palOff;
  const std::string clockName = ntsc ? "NTSC" : "PAL";
  if ((cap.header.clock == "pal" && ntsc) || (cap.header.clock == "ntsc" && !ntsc))
    out.warnings.push_back("The header says " + std::string(ntsc ? "PAL" : "NTSC") + ", but the tune's frequency table is " +
                           clockName + ": its notes sit " + fixed(ntsc ? palOff : ntscOff, 0) +
                           " cents away from every semitone the other way. The import uses " + clockName + ".");

  // 4. Tempo.
  const double m = (cap.ciaOrOtherRate || std::abs(cap.rate - (ntsc ? 60 : 50)) >= 0.5) ? cap.rate : (ntsc ? 60 : 50);
  std::vector<double> spacing;
  for (std::size_t i = 1; i < onsetFrames.size(); ++i) spacing.push_back(onsetFrames[i] - onsetFrames[i - 1]);
  const double L = spacing.empty() ? perRow : std::max(1.0, median(spacing));
  // With 50 calls a second and a median onset spacing of one row, this is 2.5 * 50 = 125; a wider
  // spacing lowers it in proportion.
  const double g = 2.5 * m * perRow / L;
  // The project file keeps whole beats per minute.
  const double bpm = std::round(std::clamp(g, 30.0, 300.0));
  // Scaled by the same ratio as `bpm`, so the rounding or clamping of the tempo is carried into
  // the row length. With g = 125 and six frames per row, the result is 6.
  const int speed = static_cast<int>(std::clamp(std::round(perRow * bpm / g), 1.0, 16.0));
  if (std::abs(bpm - g) / g > 0.05)
    out.warnings.push_back("The tune is played " + fixed(m, 0) + " times a second, which is outside the tempo the Workshop "
                           "can hold; the import runs at " + fixed(bpm / 2.5, 0) + " a second instead, so it plays slightly " +
                           (bpm < g ? "slow" : "fast") + ".");

  // 5. Detune and note numbers.
  std::vector<double> offsets;
  for (const auto& n : notes) offsets.push_back(centsOff(semitoneOf(n.reg, ntsc)));
  double detune = 0;
  {
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    // Fewer than four notes say too little about a tuning, so detune stays 0.
    if (sorted.size() >= 4) {
      // The spread is taken over the middle half of the notes, so a few bent ones do not hide a
      // tuning the rest agree on. With eight notes it compares sorted entries 2 and 6.
      double lo = sorted[sorted.size() / 4], hi = sorted[(sorted.size() * 3) / 4];
      if (hi - lo <= 25) {
        double d = median(offsets);
        // An offset under 10 cents is left alone and not reported.
        if (std::abs(d) >= 10) {
          detune = std::round(d);
          out.tune.tuningCents = detune;
          out.warnings.push_back("The tune's own pitch table sits about " + fixed(std::abs(detune), 0) + " cents " +
                                 (detune > 0 ? "sharp" : "flat") + " of equal temperament, and every note agrees on it. The notes "
                                 "are rounded to semitones, and the tuning is kept as the tune's own (Detune " + fixed(detune, 0) +
                                 " cents) so it plays where the tune did.");
        }
      } else {
        out.warnings.push_back("This tune's tuning is its own: its notes sit between " + fixed(sorted.front(), 0) + " and " +
                               fixed(sorted.back(), 0) + " cents from the nearest semitone, which is how it was written. Each note "
                               "was rounded to its nearest semitone.");
      }
    }
  }
  int farOff = 0;
  double worst = 0;
  for (auto& n : notes) {
    // The tune's own tuning is removed before rounding: with a detune of 30, a pitch of 60.3
    // becomes 60 and counts as exactly in tune.
    double semis = semitoneOf(n.reg, ntsc) - detune / 100;
    n.number = static_cast<int>(std::clamp(std::round(semis), 0.0, 127.0));
    double off = std::abs(semis - std::round(semis)) * 100;
    if (off > 45) ++farOff, worst = std::max(worst, off);
  }
  if (farOff)
    out.warnings.push_back(std::to_string(farOff) + " notes were more than a quarter-tone from the nearest note and were "
                           "rounded to it (worst " + fixed(worst, 0) + " cents).");

  // 6. Rows, one note per voice and row.
  int shared = 0;
  // Maps a voice and row to the index of the note that holds the cell.
  std::map<std::pair<int, int>, std::size_t> cellOwner;
  std::vector<bool> keep(notes.size(), true);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    Note& n = notes[i];
    // Rounds to the nearest row: start 20 with phase 2 and six frames per row is row 3. A note
    // before the phase could round to -1, hence the lower bound of 0.
    n.row = std::max(0, static_cast<int>(std::lround(static_cast<double>(n.start - phase) / perRow)));
    auto [it, fresh] = cellOwner.emplace(std::make_pair(n.voice, n.row), i);
    if (!fresh) {
      ++shared;
      Note& other = notes[it->second];
      // The note that sounds longer takes the cell; on equal lengths the one already there stays.
      if (n.end - n.start > other.end - other.start) {
        keep[it->second] = false;
        it->second = i;
      } else {
        keep[i] = false;
      }
    }
  }
  if (shared)
    out.warnings.push_back(std::to_string(shared) + " notes shared a row with another on the same voice and could not be kept; "
                           "the earlier one is the one written down.");

  // 8 (first half). The tune's filter, needed for routing.
  std::map<int, int> volumes, modes;
  std::vector<double> cutoffs, resonances;
  bool routedWithoutMode = false;
  for (const auto& s : frames) {
    // Gathers the three gate bits into bits 0 to 2, the same positions register 23 uses for filter
    // routing, so the two can be masked together.
    const int gates = (s[4] & 1) | (s[11] & 1) << 1 | (s[18] & 1) << 2;
    if (gates) ++volumes[s[24] & 15];
    // Only frames where a sounding voice passes through the filter are sampled, so settings left
    // in the registers while it is idle do not skew the medians.
    if (gates & s[23] & 7) {
      if (s[24] & 0x70) ++modes[s[24] & 0x70];
      else routedWithoutMode = true;
      // The cutoff has 11 bits, the low three in register 21: values 5 and 100 give 805.
      cutoffs.push_back((s[21] & 7) | s[22] << 3);
      resonances.push_back(s[23] >> 4);
    }
  }
  // Returns `def` for an empty map; on equal counts the smallest key wins, since the map is
  // ordered.
  auto mostCommon = [](const std::map<int, int>& m, int def) {
    int best = def, bestCount = -1;
    for (auto [k, c] : m)
      if (c > bestCount) best = k, bestCount = c;
    return best;
  };
  // Stays 0 when no filtered voice ever had a mode, and that turns off filter routing in the patch
  // keys below.
  const int mode = mostCommon(modes, 0);
  Tune& t = out.tune;
  t.filter.mode = filterModeName(mode);
  t.filter.cutoff = cutoffs.empty() ? 1180 : static_cast<int>(median(cutoffs));
  t.filter.resonance = resonances.empty() ? 0 : static_cast<int>(median(resonances));
  t.masterVolume = volumes.empty() ? 15 : mostCommon(volumes, 15);
  if (routedWithoutMode)
    out.warnings.push_back("The tune routes a voice into the filter without selecting a filter mode, which the chip plays as "
                           "silence - the filter outputs nothing and a routed voice is not mixed anywhere else. The import leaves "
                           "those voices unfiltered, so they sound.");
  if (modes.size() > 1) {
    std::string others;
    for (auto [k, c] : modes)
      if (k != mode) others += (others.empty() ? "" : ", ") + filterModeName(k);
    out.warnings.push_back("The tune changes its filter mode as it plays (it also uses " + others + "); the import keeps " +
                           filterModeName(mode) + " for the whole tune, which is the mode it holds while a voice is filtered.");
  }

  // 7. A patch per note; equal keys share one.
  std::vector<PatchExtras> extras;
  int waveMismatch = 0, pulseNotes = 0;
  // A pulse sweep shared by the whole tune: the gated pulse voices of a frame agree within 64,
  // and with the frame before, on at least three quarters of the gated frames, and the shared
  // width moves over at least 128 and crosses its middle at least twice. Every pulse patch then
  // takes it as its pulse motion.
  std::optional<PatchExtras> tuneSweep;
  {
    std::vector<double> widths;
    int gatedFrames = 0, agreeing = 0;
    for (const auto& s : frames) {
      int lo = 4096, hi = -1, sum = 0, n = 0;
      for (int v = 0; v < 3; ++v) {
        // Takes voices with both the gate and the pulse waveform on; the width of any other voice
        // is not heard.
        if ((s[v * 7 + 4] & 0x41) != 0x41) continue;
        const int w = s[v * 7 + 2] | (s[v * 7 + 3] & 15) << 8;
        lo = std::min(lo, w), hi = std::max(hi, w), sum += w, ++n;
      }
      if (!n) continue;
      ++gatedFrames;
      const double w = static_cast<double>(sum) / n;
      // The previous width is that of the last frame with a gated pulse voice, which may lie
      // several frames back across a rest.
      if (hi - lo <= 64 && (widths.empty() || std::abs(w - widths.back()) <= 64)) ++agreeing;
      widths.push_back(w);
    }
    if (gatedFrames && agreeing >= 0.75 * gatedFrames) {
      auto [lo, hi] = std::minmax_element(widths.begin(), widths.end());
      const double mid = (*hi + *lo) / 2;
      int crossings = 0;
      for (std::size_t i = 1; i < widths.size(); ++i) crossings += (widths[i - 1] < mid) != (widths[i] < mid);
      if (*hi - *lo >= 128 && crossings >= 2) {
        PatchExtras sweep;
        sweep.pulseSet = true;
        sweep.pulseDepth = std::min(2047, static_cast<int>((*hi - *lo) / 2));
        // The speed counts crossings of the middle per second: 8 crossings in 200 frames at 50 a
        // second give 2.
        sweep.pulseSpeed = std::clamp(crossings / (widths.size() / cap.rate), 0.02, 20.0);
        tuneSweep = sweep;
      }
    }
  }
  // Maps each key to its index, which `keys`, `uses` and `extras` share; the three vectors must
  // grow together.
  std::map<PatchKey, int> keyIndex;
  std::vector<PatchKey> keys;
  std::vector<int> uses;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (!keep[i]) continue;
    Note& n = notes[i];
    int ctrl = ctrlOf(frames[n.start], n.voice);
    // A note that opens with no waveform takes the first one it reaches, so its patch is named and
    // keyed by what is heard.
    if (!(ctrl & 0xf0))
      for (int f = n.start; f < n.end; ++f)
        if (ctrlOf(frames[f], n.voice) & 0xf0) {
          ctrl = ctrlOf(frames[f], n.voice);
          break;
        }
    std::vector<double> pulses;
    for (int f = n.start; f < n.end; ++f)
      pulses.push_back(((frames[f][n.voice * 7 + 2]) | (frames[f][n.voice * 7 + 3] & 15) << 8));
    const Snapshot& s = frames[n.start];
    int gateFrames = n.close < 0 ? 32 : n.close - n.start;
    // A gate that lasts a row or longer is stored as 32, leaving its end to the OFF written into
    // the rows. With six frames per row, closing after 4 frames keeps 4 and closing after 9 gives
    // 32.
    if (n.close < 0 || gateFrames >= perRow) gateFrames = 32;
    // The mask drops the gate and test bits, which would otherwise split equal sounds into
    // separate patches. Filter routing is forced off when the tune has no mode.
    PatchKey key{ctrl & 0xf6, s[n.voice * 7 + 5], s[n.voice * 7 + 6],
                 mode != 0 && ((s[23] >> n.voice) & 1), (ctrl >> 2) & 1, (ctrl >> 1) & 1,
                 std::clamp(gateFrames, 1, 32), std::clamp(static_cast<int>(median(pulses)), 1, 4094),
                 n.arpeggio, n.arpeggio.empty() ? 1 : n.arpeggioRate, n.vibDepth, n.vibSpeed2, n.vibDelay, n.vibPhase};
    auto [it, fresh] = keyIndex.emplace(key, static_cast<int>(keys.size()));
    if (fresh) keys.push_back(key), uses.push_back(0), extras.emplace_back();
    n.patch = it->second;
    ++uses[n.patch];

    // The waveform's changes while the note sounds become the patch's wave program; the first
    // note of a patch decides it.
    std::vector<WaveStep> program;
    int lastWave = ctrlOf(frames[n.start], n.voice) & 0xf0;
    for (int f = n.start + 1; f < n.end && f - n.start <= 255 && program.size() < 16; ++f) {
      const int wave = ctrlOf(frames[f], n.voice) & 0xf0;
      if (wave != lastWave) program.push_back({f - n.start, waveformName(wave)}), lastWave = wave;
    }
    // The patch's own waveform is the first audible one, so the program needs this opening step to
    // keep the initial silence.
    if ((ctrlOf(frames[n.start], n.voice) & 0xf0) == 0 && program.empty() == false) program.insert(program.begin(), {0, "silent"});
    PatchExtras& extra = extras[n.patch];
    if (fresh) extra.program = program;
    else if (program != extra.program) ++waveMismatch;
    // A pulse width that sweeps inside the note becomes a pulse motion.
    if (fresh && tuneSweep && (ctrl & 0x40)) {
      extra.pulseSet = true;
      extra.pulseDepth = tuneSweep->pulseDepth;
      extra.pulseSpeed = tuneSweep->pulseSpeed;
    }
    auto [lo, hi] = std::minmax_element(pulses.begin(), pulses.end());
    if (!pulses.empty() && *hi - *lo >= 32) {
      ++pulseNotes;
      // Not limited to the first note: if that one held a steady width, a later note on the same
      // patch can still supply the motion.
      if (!extra.pulseSet) {
        const double mid = (*hi + *lo) / 2;
        int crossings = 0;
        for (std::size_t i = 1; i < pulses.size(); ++i) crossings += (pulses[i - 1] < mid) != (pulses[i] < mid);
        extra.pulseSet = true;
        extra.pulseDepth = std::min(2047, static_cast<int>((*hi - *lo) / 2));
        extra.pulseSpeed = std::clamp(crossings / (pulses.size() / cap.rate), 0.02, 20.0);
      }
    }
  }
  // 10. More than 32 patches: merge the closest pairs.
  std::vector<int> alias(keys.size());
  // An entry that points to itself marks a patch that is still alive.
  for (std::size_t i = 0; i < alias.size(); ++i) alias[i] = static_cast<int>(i);
  int alive = static_cast<int>(keys.size());
  const int patchesUsed = alive;
  int movedNotes = 0;
  while (alive > 32) {
    int bi = -1, bj = -1, bd = 1 << 30;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (alias[i] != static_cast<int>(i)) continue;
      for (std::size_t j = i + 1; j < keys.size(); ++j) {
        if (alias[j] != static_cast<int>(j)) continue;
        int d = distance(keys[i], extras[i], keys[j], extras[j]);
        if (d < bd) bd = d, bi = static_cast<int>(i), bj = static_cast<int>(j);
      }
    }
    auto silent = [&](int k) { return (keys[k].wave & 0xf0) == 0; };
    // A sounding patch outlives a silent one however often each is used. Otherwise the more used
    // one stays, and the lower index wins a tie.
    bool keepI = silent(bi) != silent(bj) ? !silent(bi) : uses[bi] >= uses[bj];
    int survivor = keepI ? bi : bj, gone = keepI ? bj : bi;
    movedNotes += uses[gone];
    uses[survivor] += uses[gone];
    // Redirects earlier casualties too, so `alias` leads straight to a living patch and one lookup
    // is enough when rows are written.
    for (auto& a : alias)
      if (a == gone) a = survivor;
    --alive;
  }
  if (patchesUsed > 32) {
    int total = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) total += keep[i];
    out.warnings.push_back("The tune used " + std::to_string(patchesUsed) + " patches and the Workshop holds 32; the most alike "
                           "were merged until 32 were left, and " + std::to_string(movedNotes) + " notes (" +
                           fixed(100.0 * movedNotes / std::max(1, total), 0) + "% of the tune) lost their own patch to one that is close.");
  }
  // Maps a surviving key index to its instrument id; ids start at 1 and skip merged keys, so the
  // two numberings differ.
  std::map<int, int> patchId;
  std::map<std::string, int> perWave;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (alias[i] != static_cast<int>(i)) continue;
    const PatchKey& k = keys[i];
    Patch p;
    p.id = static_cast<int>(t.instruments.size()) + 1;
    p.waveform = waveformName(k.wave & 0xf0);
    std::string label = p.waveform;
    // The cast to unsigned char is needed because `toupper` is undefined for negative values.
    label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    p.name = label + " " + std::to_string(++perWave[label]);
    p.attack = k.ad >> 4, p.decay = k.ad & 15, p.sustain = k.sr >> 4, p.release = k.sr & 15;
    p.filter = k.filter, p.ringMod = k.ring, p.sync = k.sync;
    p.gateTicks = k.gate;
    p.pulseWidth = k.pulse;
    p.vibratoDepth = k.vibDepth;
    if (k.vibDepth > 0) {
      p.vibratoSpeed = std::clamp(k.vibSpeed2 / 2.0, 0.5, 15.0);
      p.vibratoDelay = k.vibDelay;
      p.vibratoPhase = k.vibPhase;
    }
    p.waveTable = extras[i].program;
    if (p.waveform == "silent" && !p.waveTable.empty() && p.waveTable.front().tick == 0) p.waveTable.front().waveform = "silent";
    if (extras[i].pulseSet) {
      p.pulseModDepth = extras[i].pulseDepth;
      p.pulseModSpeed = std::round(extras[i].pulseSpeed * 100) / 100;
    }
    if (!k.arpeggio.empty()) {
      p.arpeggio.clear();
      for (std::size_t a = 0; a < k.arpeggio.size() && a < 8; ++a) p.arpeggio.push_back(std::clamp(k.arpeggio[a], -24, 24));
      p.arpeggioRate = std::clamp(k.arpeggioRate, 1, 16);
    }
    p.hardRestart = true;
    t.instruments.push_back(p);
    patchId[static_cast<int>(i)] = p.id;
  }

  // 11. Rows and patterns.
  int lastRow = 0;
  for (std::size_t i = 0; i < notes.size(); ++i)
    if (keep[i]) lastRow = std::max(lastRow, notes[i].row);
  // Leaves one row after the last note for its OFF: a last note on row 10 gives rows 0 to 11.
  const int rowCount = std::min(2048, lastRow + 2);
  std::vector<Row> rows(rowCount);
  std::array<bool, 3> used{};
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (!keep[i] || notes[i].row >= rowCount) continue;
    const Note& n = notes[i];
    rows[n.row][n.voice] = {noteName(n.number), patchId[alias[n.patch]], ""};
    used[n.voice] = true;
  }
  // A second pass, run once the notes are placed, so an OFF can see and yield to any note in its
  // row.
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (!keep[i] || notes[i].close < 0) continue;
    const Note& n = notes[i];
    // Rounds up, so a note is not cut before its gate closed: a close at frame 21 with phase 2 and
    // six frames per row lands on row 4. It is at least one row after the note, so the note's own
    // cell survives.
    int r = std::max(n.row + 1, static_cast<int>(std::ceil(static_cast<double>(n.close - phase) / perRow)));
    for (; r < rowCount; ++r) {
      if (rows[r][n.voice].note) break;
      rows[r][n.voice] = {"OFF", rows[n.row][n.voice].instrument, ""};
      break;
    }
  }
  // Filter sweeps between rows as F effects on voice 1.
  int lastCutoff = -1;
  for (int r = 0; r < rowCount; ++r) {
    // Reads the registers at the frame where the row begins; rows past the capture reuse its last
    // frame.
    int f = std::clamp(phase + r * perRow, 0, count - 1);
    int cutoff = (frames[f][21] & 7) | frames[f][22] << 3;
    // The effect carries the cutoff divided by 8, so smaller moves between neighbouring rows are
    // not written. A cutoff of 805 becomes F64.
    if (lastCutoff >= 0 && std::abs(cutoff - lastCutoff) >= 8 && mode != 0) {
      char fx[4];
      std::snprintf(fx, sizeof fx, "F%02X", (cutoff / 8) & 0xff);
      rows[r][0].effect = fx;
    }
    lastCutoff = cutoff;
  }
  // Drops empty rows from the end but keeps at least one, so a pattern is still made.
  while (rows.size() > 1) {
    const Row& back = rows.back();
    if (back[0].note || back[1].note || back[2].note || !back[0].effect.empty()) break;
    rows.pop_back();
  }
  for (std::size_t at = 0; at < rows.size() && t.patterns.size() < 64; at += 32) {
    Pattern p;
    p.rows.assign(rows.begin() + static_cast<long>(at), rows.begin() + static_cast<long>(std::min(rows.size(), at + 32)));
    // Pads the last pattern with blank rows to the fixed length, which also lets it match an
    // earlier one.
    p.rows.resize(32);
    // A repeated block adds only an entry to the order, pointing at the pattern already stored.
    auto same = std::find_if(t.patterns.begin(), t.patterns.end(), [&](const Pattern& q) { return q.rows == p.rows; });
    if (same != t.patterns.end()) {
      t.order.push_back(same->id);
      continue;
    }
    p.id = static_cast<int>(t.patterns.size());
    char name[16];
    std::snprintf(name, sizeof name, "Pattern %02d", p.id);
    p.name = name;
    t.order.push_back(p.id);
    t.patterns.push_back(std::move(p));
  }
  for (const auto& p : t.patterns) t.patternEnabled.push_back(p.id);

  // 12. Remaining notes about the capture.
  if (chordNotes)
    out.warnings.push_back(std::to_string(chordNotes) + " notes cycle through a chord faster than the ear separates it (" +
                           std::to_string(chordChanges) + " pitch changes); each is one note whose patch arpeggiates, which is how "
                           "the SID plays a chord on one voice.");
  if (pulseNotes)
    out.warnings.push_back(std::to_string(pulseNotes) + " pulse-width changes inside a held note: the patch keeps the middle of "
                           "the range it swept and a pulse-motion depth, which is an approximation rather than the sweep itself.");
  if (waveMismatch)
    out.warnings.push_back(std::to_string(waveMismatch) + " notes changed waveform differently from the first note on the same "
                           "patch; the first one's wave program was kept.");
  if (slides)
    out.warnings.push_back(std::to_string(slides) + " pitch changes inside a held note (a slide or a bend) are not represented.");
  if (!cap.loopStart && count >= 12000)
    out.warnings.push_back("The tune is longer than the " + fixed(count / cap.rate, 0) + "s that could be captured; the import stops there.");
  if (cap.loopStart) {
    double start = *cap.loopStart / cap.rate, period = *cap.loopPeriod / cap.rate;
    if (start >= 0.5)
      out.warnings.push_back("The tune " + fixed(start, 1) + "s in comes round to a " + fixed(period, 1) +
                             "s section; the import is one play-through, introduction included.");
    else
      out.warnings.push_back("The tune loops every " + fixed(period, 1) + " seconds; the import contains one loop.");
  } else {
    out.warnings.push_back("No clean loop was found, so the import is a fixed slice of the tune rather than a repeating arrangement.");
  }

  // 13. The tune itself and its exact stream.
  t.name = cap.header.name.empty() ? "Imported SID" : cap.header.name;
  t.author = cap.header.author;
  // Any header value other than 8580, including an unknown one, becomes 6581.
  t.model = cap.header.model == 8580 ? 8580 : 6581;
  t.clock = ntsc ? "ntsc" : "pal";
  t.bpm = bpm;
  t.speed = speed;
  t.loop = cap.loopStart.has_value();
  for (int v = 0; v < 3; ++v) t.voiceEnabled[v] = used[v];
  // Unlike the patterns, the stream leaves out the introduction: it begins at the loop start, so
  // below its loop starts at 0 and spans all its frames.
  std::vector<Snapshot> streamFrames(frames.begin() + (cap.loopStart ? *cap.loopStart : 0), frames.end());
  auto data = encodeStream(streamFrames);
  // The limit applies to the encoded bytes; the hex text stored in the project takes more room.
  if (data.size() <= 16384) {
    RegisterStream s;
    s.data = toHex(data);
    s.frames = static_cast<int>(streamFrames.size());
    s.rateHz = std::round(cap.rate * 1000) / 1000;
    if (cap.loopStart) {
      s.loopStart = 0;
      s.loopFrames = s.frames;
    }
    t.stream = s;
  } else {
    out.warnings.push_back("The tune's own register writes are about " + fixed(data.size() / 1024.0, 0) + " KB of table, past the "
                           "16 KB the project will carry, so only the transcription was kept - there is no exact replay to export from this one.");
  }
  return out;
}

ImportResult importSid(const std::vector<std::uint8_t>& file, const CaptureOptions& options) {
  return transcribe(captureSid(file, options));
}

}  // namespace marrow::core::sid
