/*
 * Converts the editable song into the flat PlaySong that both the player texts and the preview
 * mixer work from, so they share one reading of the song. Defaults are settled here, once, before
 * either sees the data. The order of samples matters: the exported bank and its tables refer to
 * samples by position.
 */
#include <algorithm>

#include "marrow/core/music/players.hpp"

namespace marrow::core::music {

play::PlaySong playView(const Song& song) {
  play::PlaySong v;
  v.name = song.name;
  v.bpm = song.bpm;
  v.speed = song.speed;
  v.rowsPerBeat = song.rowsPerBeat;
  v.loop = song.loop;
  for (int lane = 0; lane < kLanes; ++lane) v.enabled[static_cast<std::size_t>(lane)] = song.tracks[static_cast<std::size_t>(lane)].enabled;
  for (const auto& in : song.instruments) {
    play::PlayInstrument p;
    p.id = in.id;
    p.name = in.name;
    p.waveform = in.waveform;
    p.duty = in.duty;
    p.attack = in.attack, p.decay = in.decay, p.sustain = in.sustain, p.release = in.release, p.gate = in.gate;
    // An empty arpeggio becomes the single step 0, so readers can count on at least one step.
    p.arpeggio = in.arpeggio.empty() ? std::vector<int>{0} : in.arpeggio;
    p.arpeggioRate = static_cast<int>(in.arpeggioRate);
    p.vibratoDepth = in.vibratoDepth, p.vibratoSpeed = in.vibratoSpeed, p.vibratoDelay = in.vibratoDelay;
    p.sample = in.sample;
    // An envelope that does nothing is left unset.
    if (in.envelope && !in.envelope->isNone())
      p.envelope = play::PlayEnvelope{in.envelope->levels, in.envelope->rates, in.envelope->sustain};
    v.instruments.push_back(std::move(p));
  }
  for (const Row& row : songRows(song)) {
    std::array<play::PlayCell, 4> cells;
    for (std::size_t lane = 0; lane < 4; ++lane) cells[lane] = {row[lane].note, row[lane].instrument, row[lane].period, row[lane].volume};
    v.rows.push_back(std::move(cells));
  }
  // Pointers are sorted so the song keeps its own order and no sample is copied for it. The stable
  // sort keeps samples with equal ids in song order.
  std::vector<const AmigaSample*> sorted;
  for (const auto& s : song.amigaSamples) sorted.push_back(&s);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->id < b->id; });
  for (const AmigaSample* s : sorted) {
    play::PlaySample p;
    p.id = s->id;
    p.name = s->name;
    p.data = sampleBytes(*s);
    p.loopStartBytes = s->loopStartBytes, p.loopLengthBytes = s->loopLengthBytes;
    p.volume = s->volume, p.finetune = s->finetune;
    p.homePeriod = s->homePeriod;
    p.designed = s->designed;
    v.samples.push_back(std::move(p));
  }
  return v;
}

play::PlayerExport exportPlayer(const Song& song, std::string_view previewTarget, std::string_view projectTarget,
                                std::string_view compilerVersion) {
  return play::exportPlayer(playView(song), previewTarget, projectTarget, compilerVersion);
}

}  // namespace marrow::core::music
