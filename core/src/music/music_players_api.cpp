// The Music Workshop's player and preview calls into core: the Target API tab's include, the
// Mix tab's voice warning, and preview mixes done a step at a time in the workshops' worker.
#include <map>
#include <memory>

#include "marrow/core/common/api.hpp"
#include "marrow/core/music/mixer.hpp"
#include "marrow/core/music/players.hpp"
#include "marrow/core/music/song.hpp"
#include "marrow/core/music/wave_designer.hpp"
#include "marrow/core/sid/preview.hpp"

namespace marrow::core {
namespace {

// The object is written back to text so that it passes through readSong, the same reader that
// musicSongRead uses for a song's text.
music::Song songOf(const Args& a) {
  const Json* v = a.find("song");
  if (!v || !v->is_object()) a.fail("song", "is not a song");
  return music::readSong(v->dump());
}

// The mixes in progress, by id. A new mix replaces none of the others: the screen cancels the
// one it no longer wants, so an abandoned mix does not keep its buffer.
struct Mixes {
  // Ids only count up, so a late step or cancel for an old mix cannot reach a newer one.
  int nextId = 1;
  std::map<int, std::unique_ptr<music::play::MixJob>> jobs;
};
// One table shared by the start, step and cancel calls and by takeMusicMixWav. It has no lock, so
// these must not run at the same time.
Mixes& mixes() {
  static Mixes m;
  return m;
}

// The reference stays valid until the job is erased by a cancel or by takeMusicMixWav.
music::play::MixJob& jobOf(const Args& a) {
  const Json* v = a.find("id");
  if (!v || !v->is_number_integer()) a.fail("id", "is not a mix id");
  auto it = mixes().jobs.find(v->get<int>());
  if (it == mixes().jobs.end()) a.fail("id", "names no mix in progress");
  return *it->second;
}

const ApiCall kCalls[] = {
    ApiCall{"musicPlayerExport",
            [](const Args& a) -> Json {
              const music::Song song = songOf(a);
              // An absent projectTarget becomes empty, which the portable player reads as c64; an
              // empty compilerVersion holds no number and so brings no version warning.
              const auto out = music::exportPlayer(song, a.string("previewTarget"), a.optionalString("projectTarget").value_or(""),
                                                   a.optionalString("compilerVersion").value_or(""));
              // The bank travels as Base64 because JSON has no raw bytes; it is empty for a player
              // without samples.
              return Json{{"kind", out.kind},
                          {"text", out.text},
                          {"includeName", music::play::defaultIncludeName(song.name)},
                          {"bankFile", out.bankFile},
                          {"bank", music::encodeBase64(out.bank.data(), out.bank.size())}};
            }},
    ApiCall{"musicVoiceWarning",
            [](const Args& a) -> Json {
              const auto w = music::play::voiceWarning(music::playView(songOf(a)), a.string("target"));
              return w ? Json(*w) : Json(nullptr);
            }},
    ApiCall{"musicWaveShapes",
            [](const Args&) -> Json {
              Json out = Json::object();
              for (auto name : music::waveShapeNames()) out[std::string(name)] = *music::waveShapeHarmonics(name);
              return out;
            }},
    // A designed single cycle as a sample entry's fields: its Base64 bytes and length.
    ApiCall{"musicDesignWave",
            [](const Args& a) -> Json {
              const Json* h = a.find("harmonics");
              // The count is checked before the loop, which indexes eight entries without a
              // further test.
              if (!h || !h->is_array() || h->size() != 8) a.fail("harmonics", "is not eight amplitudes");
              music::Harmonics harmonics{};
              for (std::size_t i = 0; i < 8; ++i) {
                if (!(*h)[i].is_number()) a.fail("harmonics", "is not eight amplitudes");
                harmonics[i] = (*h)[i].get<double>();
              }
              const Json* n = a.find("length");
              // A missing or non-integer length is passed on as 0, so it is judged by designWave
              // like a wrong number.
              const auto bytes = music::designWave(harmonics, n && n->is_number_integer() ? n->get<int>() : 0);
              if (!bytes) a.fail("length", "is not 16, 32 or 64");
              std::vector<std::uint8_t> raw(bytes->begin(), bytes->end());
              return Json{{"data", music::encodeBase64(raw.data(), raw.size())}, {"lengthBytes", raw.size()}, {"bytes", *bytes}};
            }},
    ApiCall{"musicMixStart",
            [](const Args& a) -> Json {
              // `seconds`: only the song's opening, which the screen plays while the rest is mixed.
              const Json* cut = a.find("seconds");
              // Without a number here the mix may run up to kMaxMixSeconds.
              const double seconds = cut && cut->is_number() ? cut->get<double>() : music::play::kMaxMixSeconds;
              // The job is built before an id is taken, so a song that fails to read leaves the
              // table unchanged.
              auto job = std::make_unique<music::play::MixJob>(music::playView(songOf(a)), seconds);
              const int id = mixes().nextId++;
              // Read before the move below, which leaves job null.
              const int rows = job->rows();
              mixes().jobs[id] = std::move(job);
              return Json{{"id", id}, {"rows", rows}, {"status", music::play::mixStatus(rows)}};
            }},
    ApiCall{"musicMixStep",
            [](const Args& a) -> Json {
              auto& job = jobOf(a);
              const Json* n = a.find("voices");
              // Clamped to at least 1 while still signed: a negative count cast to size_t would
              // become huge.
              const auto voices = n && n->is_number_integer() ? std::max<std::int64_t>(1, n->get<std::int64_t>()) : 64;
              const bool done = job.step(static_cast<std::size_t>(voices));
              const int percent = static_cast<int>(job.progress() * 100);
              return Json{{"done", done}, {"progress", job.progress()}, {"status", music::play::mixStatus(job.rows(), percent)}};
            }},
    ApiCall{"musicMixCancel",
            [](const Args& a) -> Json {
              const Json* v = a.find("id");
              // Erasing an unknown id does nothing, so a cancel may be repeated or come after the
              // mix was taken.
              if (v && v->is_number_integer()) mixes().jobs.erase(v->get<int>());
              return nullptr;
            }},
};

}  // namespace

std::span<const ApiCall> musicPlayerCalls() { return kCalls; }

// Hands a mix over once: the job is erased whether it was finished or not, and an unfinished or
// unknown one gives an empty result. Passing 0 to step is used here only to learn whether the mix
// is done.
std::vector<std::uint8_t> takeMusicMixWav(int mixId) {
  auto it = mixes().jobs.find(mixId);
  if (it == mixes().jobs.end()) return {};
  std::vector<std::uint8_t> wav;
  if (it->second->step(0)) wav = sid::encodeWav(it->second->samples(), music::play::kMixRate);
  mixes().jobs.erase(it);
  return wav;
}

}  // namespace marrow::core
