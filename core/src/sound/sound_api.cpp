// The Sound Editor's calls into core: the sound file, steps and presets, the hardware values
// the screen shows, the generated sequence and the SFX player export. The preview's WAV travels
// through its own binary door (soundRenderWavInto).
#include <cstring>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/common/api.hpp"
#include "marrow/core/sound/preview.hpp"
#include "marrow/core/sound/sfx_player.hpp"
#include "marrow/core/sound/sound.hpp"

namespace marrow::core {
namespace {

using namespace sound;

// Goes through the text that writeSound produces, so the JSON a caller receives has the same shape
// as a written sound file and can be handed back to readSound.
Json soundJson(const Sound& s) { return Json::parse(writeSound(s)); }

// An absent family is a valid answer (nullopt) and leaves the choice to the caller, while an
// unknown id is an error. The dereference at the end relies on a.fail not returning.
std::optional<Family> familyArg(const Args& a) {
  const auto id = a.optionalString("family");
  if (!id) return std::nullopt;
  auto f = familyFromId(*id);
  if (!f) a.fail("family", "is not c64, nes, atari7800 or amiga");
  return f;
}

// Turns the value back into text so that readSound stays the single parser for sounds, whether
// they arrive as a file or as an argument. Anything but a JSON object is refused before that.
Sound soundOf(const Json& v, std::optional<Family> family) {
  if (!v.is_object()) throw AssetError("Invalid sound project file.");
  return readSound(v.dump(), family);
}

Sound soundArg(const Args& a) {
  const Json* v = a.find("sound");
  if (!v) a.fail("sound", "is missing");
  return soundOf(*v, familyArg(a));
}

// Accepts only a non-negative JSON integer: 3 passes, while -1, 2.0 and "3" fail. The upper bound
// is not checked here, because the step list is not known at this point.
std::size_t indexArg(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_number_unsigned()) a.fail(key, "is not an index");
  return v->get<std::size_t>();
}

// What the screen shows beside each step: its frames and the chip's own numbers for it.
Json stepFacts(const Sound& s) {
  Json steps = Json::array();
  for (std::size_t i = 0; i < s.steps.size(); ++i) {
    const Step& st = s.steps[i];
    Json f{{"label", stepLabel(s, i)}, {"frames", stepFrames(s, st)}};
    // The keys depend on the family, so a reader of these facts has to look at the sound's family
    // first. The C64 and Amiga numbers also depend on the sound's own NTSC setting, so the same
    // pitch can give different values.
    switch (s.family) {
      case Family::C64:
        f["startRegister"] = sidRegister(st.startHz, s.sid.ntsc());
        f["endRegister"] = sidRegister(st.endHz, s.sid.ntsc());
        break;
      case Family::Amiga: {
        const int p1 = amigaPeriod(st.startHz, s.amiga.ntsc()), p2 = amigaPeriod(st.endHz, s.amiga.ntsc());
        f["startPeriod"] = p1;
        f["endPeriod"] = p2;
        // The level is worked out from the master volume together with the step's own, so a change
        // to the master alters the facts of the steps too.
        f["level"] = amigaLevel(s.amiga.masterVolume, st.volume);
        break;
      }
      case Family::Nes:
        f["timer"] = nesTimerOrPeriod(st);
        break;
      case Family::Atari7800:
        f["note"] = atariNote(st.startHz);
        break;
    }
    steps.push_back(f);
  }
  return steps;
}

// All parts are computed from the same Sound in one go, so the step facts, total length and
// sequence match the sound returned beside them.
Json editorJson(const Sound& s) {
  return Json{{"sound", soundJson(s)},
              {"steps", stepFacts(s)},
              {"totalSeconds", totalSeconds(s)},
              {"sequence", generatedSequence(s)}};
}

// The calls keep no sound between them: an editing call parses the caller's sound, changes that
// local copy and returns the result, which the caller must send with its next request.
const ApiCall kCalls[] = {
    ApiCall{"soundFamilyForTarget", [](const Args& a) -> Json { return familyId(familyForTarget(a.string("target"))); }},
    ApiCall{"soundFamilyInfo",
            [](const Args& a) -> Json {
              // Without a family argument the answer describes the NES, the same default that
              // soundBlank uses.
              const Family f = familyArg(a).value_or(Family::Nes);
              return Json{{"family", familyId(f)},          {"suffix", fileSuffix(f)},
                          {"hardware", hardwareName(f)},    {"chip", previewChipName(f)},
                          {"header", editorHeader(f)},      {"line", editorLine(f)}};
            }},
    ApiCall{"soundBlank",
            [](const Args& a) -> Json {
              return soundJson(blankSound(familyArg(a).value_or(Family::Nes), a.optionalString("name").value_or("New SFX")));
            }},
    ApiCall{"soundRead", [](const Args& a) -> Json { return soundJson(readSound(a.string("text"), familyArg(a))); }},
    ApiCall{"soundWrite", [](const Args& a) -> Json { return writeSound(soundArg(a)); }},
    ApiCall{"soundEditor", [](const Args& a) -> Json { return editorJson(soundArg(a)); }},
    ApiCall{"soundSelectStep",
            [](const Args& a) -> Json {
              Sound s = soundArg(a);
              selectStep(s, indexArg(a, "index"));
              return soundJson(s);
            }},
    ApiCall{"soundAddStep",
            [](const Args& a) -> Json {
              Sound s = soundArg(a);
              // The new step's position comes from addStep and is returned, so the caller need not
              // work out where it was inserted.
              const std::size_t at = addStep(s, indexArg(a, "index"));
              return Json{{"sound", soundJson(s)}, {"index", at}};
            }},
    ApiCall{"soundRemoveStep",
            [](const Args& a) -> Json {
              Sound s = soundArg(a);
              // The index is read before the removal because it is needed again afterwards.
              // Removing index 3 of four steps leaves three, and min(3, 2) moves the selection to
              // the new last step; removing index 1 keeps 1, now the following step.
              const std::size_t index = indexArg(a, "index");
              const bool removed = removeStep(s, index);
              return Json{{"sound", soundJson(s)}, {"removed", removed}, {"index", std::min(index, s.steps.size() - 1)}};
            }},
    ApiCall{"soundPresets",
            [](const Args&) -> Json {
              // Starting from an explicit array makes an empty preset list come out as [] and not
              // as null.
              Json out = Json::array();
              for (const auto& p : presets()) out.push_back(Json{{"id", p.id}, {"label", p.label}, {"hint", p.hint}, {"patch", p.patchName}});
              return out;
            }},
    ApiCall{"soundApplyPreset",
            [](const Args& a) -> Json {
              Sound s = soundArg(a);
              applyPreset(s, a.string("id"));
              return soundJson(s);
            }},
    ApiCall{"soundIsFile",
            [](const Args& a) -> Json {
              const std::string name = a.string("fileName");
              auto f = familyFromFileName(name);
              // The family is JSON null when the name gives none, in which case editable is false
              // as well.
              return Json{{"sound", isSoundFileName(name)}, {"editable", f.has_value()}, {"family", f ? Json(familyId(*f)) : Json()}};
            }},
    ApiCall{"soundExport",
            [](const Args& a) -> Json {
              const Json* list = a.find("sounds");
              if (!list || !list->is_array()) a.fail("sounds", "is not a list of sounds");
              std::vector<Sound> sounds;
              // No family is imposed, so each sound is read on its own terms and one list may mix
              // them. A single entry that cannot be read throws and ends the whole export.
              for (const Json& v : *list) sounds.push_back(soundOf(v, std::nullopt));
              return sfxPlayer(sounds);
            }},
};

}  // namespace

std::span<const ApiCall> soundCalls() { return kCalls; }

// Takes the sound as text and returns raw bytes, bypassing the call table. Errors leave as
// exceptions; marrow_sound_render_wav catches them and hands the message to its caller.
std::vector<std::uint8_t> soundRenderWav(std::string_view soundJsonText) {
  return renderSoundWav(readSound(soundJsonText));
}

}  // namespace marrow::core
