// The Music Workshop's song-model calls into core: the song file and the imports.
#include "marrow/core/common/api.hpp"
#include "marrow/core/music/import.hpp"
#include "marrow/core/music/song.hpp"
#include "marrow/core/music/song_json.hpp"

namespace marrow::core {
namespace {

using namespace music;

// The song as the file holds it, so the screen sees exactly what would be saved.
Json songJson(const Song& s) { return songToJson(s); }

// Takes the song argument from the call's parsed JSON. Anything but an object ends in fail, and
// the dereference after it relies on fail not returning.
Song songOf(const Args& a) {
  const Json* v = a.find("song");
  if (!v || !v->is_object()) a.fail("song", "is not a song");
  return songFromJson(*v);
}

Json envelopeJson(const Envelope& e) { return Json{{"levels", e.levels}, {"rates", e.rates}, {"sustain", e.sustain}}; }

const ApiCall kCalls[] = {
    ApiCall{"musicSongBlank", [](const Args&) -> Json { return songJson(blankSong()); }},
    ApiCall{"musicSongRead", [](const Args& a) -> Json { return songJson(readSong(a.string("text"))); }},
    ApiCall{"musicSongWrite", [](const Args& a) -> Json { return writeSong(songOf(a)); }},
    ApiCall{"musicEnvelopePresets",
            [](const Args&) -> Json {
              Json out = Json::object();
              // The lookup is dereferenced unchecked, so each listed name must resolve to a
              // preset. Starting from an empty object makes an empty list come back as {} and not
              // as null.
              for (const auto& name : envelopePresetNames()) out[name] = envelopeJson(*envelopePreset(name));
              return out;
            }},
    ApiCall{"musicImport",
            [](const Args& a) -> Json {
              ImportResult r = importSongFile(a.string("fileName"), a.bytes("bytes"));
              return Json{{"song", songJson(r.song)}, {"warnings", r.warnings}};
            }},
    ApiCall{"musicImportSample",
            [](const Args& a) -> Json {
              // The import works on the song sent with this call and the whole result goes back,
              // as nothing is kept here between calls. An absent amigaProject counts as false.
              SampleImport r = importSampleInstrument(songOf(a), a.string("fileName"), a.bytes("bytes"),
                                                      a.optionalBoolean("amigaProject").value_or(false));
              return Json{{"song", songJson(r.song)}, {"instrumentId", r.instrumentId}, {"sampleId", r.sampleId}, {"notes", r.notes}};
            }},
};

}  // namespace

// The span points into a static table, so it stays valid after the return.
std::span<const ApiCall> musicCalls() { return kCalls; }

}  // namespace marrow::core
