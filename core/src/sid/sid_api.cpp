// The SID Music Workshop's calls into core: the tune file, incremental preview renders, player
// export and tune import.
#include <memory>
#include <mutex>

#include "marrow/core/common/api.hpp"
#include "marrow/core/sid/import.hpp"
#include "marrow/core/sid/player_export.hpp"
#include "marrow/core/sid/preview.hpp"
#include "marrow/core/sid/tune.hpp"

namespace marrow::core {
namespace {

using namespace sid;

// The tune as the file holds it: written by the file's own rules, so the screen sees exactly
// what would be saved.
Json tuneJson(const Tune& t) { return Json::parse(writeTune(t)); }

// A missing tune and a value of another type, such as the tune's text, both end in `fail`, which
// must not return because the next line dereferences `v`.
Tune tuneOf(const Args& a) {
  const Json* v = a.find("tune");
  if (!v || !v->is_object()) a.fail("tune", "is not a tune");
  return readTuneJson(*v);
}

// A missing key gives an empty optional, so each caller picks its own default; a value of the
// wrong type is an error and does not fall back to that default.
std::optional<double> numberOf(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v) return std::nullopt;
  if (!v->is_number()) a.fail(key, "is not a number");
  return v->get<double>();
}

// The two scales fit the uneven range of 16-bit samples: -1.0 becomes -32768 and 1.0 becomes
// 32767, while 0.5 truncates to 16383. The clamp comes first because a louder sample would not fit
// the cast.
std::int16_t pcm(float f) {
  const double s = std::clamp(static_cast<double>(f), -1.0, 1.0);
  return static_cast<std::int16_t>(s < 0 ? s * 32768 : s * 32767);
}

// One render at a time: a new play or audition replaces the render in progress, as a stop
// cancels it.
struct Render {
  // Started renders count from 1, so 0 stands for no render.
  int id = 0;
  std::unique_ptr<PreviewRenderer> renderer;
};
// Guards `current` and `lastRenderId`, and is held for a whole slice, so a start or cancel waits
// until the slice in progress has returned.
std::mutex renderLock;
Render current;
// Cancelling does not reset this, so an id left over from an earlier render cannot match a newer
// one.
int lastRenderId = 0;

// The caller must hold `renderLock` and keep it while using the reference, since a start or a
// cancel destroys the renderer behind it.
PreviewRenderer& renderOf(const Args& a) {
  const Json* v = a.find("id");
  if (!v || !v->is_number_integer()) a.fail("id", "is not a render id");
  if (!current.renderer || current.id != v->get<int>()) throw std::runtime_error("This SID preview render was cancelled or replaced.");
  return *current.renderer;
}

const ApiCall kCalls[] = {
    ApiCall{"sidTuneBlank", [](const Args&) -> Json { return tuneJson(blankTune()); }},
    ApiCall{"sidTuneDemo", [](const Args&) -> Json { return tuneJson(demoTune()); }},
    ApiCall{"sidTuneRead", [](const Args& a) -> Json { return tuneJson(readTune(a.string("text"))); }},
    ApiCall{"sidTuneWrite", [](const Args& a) -> Json { return writeTune(tuneOf(a)); }},
    ApiCall{"sidRenderStart",
            [](const Args& a) -> Json {
              PreviewOptions options;
              if (auto p = numberOf(a, "pattern")) options.pattern = static_cast<int>(*p);
              options.seconds = numberOf(a, "seconds");
              options.fallbackHz = a.optionalBoolean("audition").value_or(false) ? 130.81 : 0;
              // The renderer is built before the lock is taken, so a tune that fails to read
              // leaves the render in progress untouched.
              auto renderer = std::make_unique<PreviewRenderer>(tuneOf(a), options);
              std::lock_guard lock(renderLock);
              current = {++lastRenderId, std::move(renderer)};
              // The total is read through `current` because the local pointer is empty after the
              // move.
              const std::size_t total = current.renderer->totalSamples();
              return Json{{"id", current.id},
                          {"totalSamples", total},
                          {"seconds", static_cast<double>(total) / kPreviewRate},
                          {"bufferBytes", previewBufferBytes(static_cast<double>(total) / kPreviewRate)}};
            }},
    ApiCall{"sidPreviewPlan",
            [](const Args& a) -> Json {
              const PreviewPlan p = previewPlan(numberOf(a, "seconds").value_or(0));
              Json out{{"bytes", p.bytes}, {"long", p.isLong}};
              if (p.isLong)
                out.update({{"dialogText", p.dialogText},
                            {"explanation", p.explanation},
                            {"longStatus", p.longStatus},
                            {"cappedStatus", p.cappedStatus},
                            {"cappedSeconds", kCappedPreviewSeconds}});
              return out;
            }},
    ApiCall{"sidRenderStatus",
            [](const Args& a) -> Json {
              std::optional<int> percent;
              // An absent percent stays empty, which is distinct from 0; the clamp keeps the cast
              // in range.
              if (auto p = numberOf(a, "percent")) percent = static_cast<int>(std::clamp(*p, 0.0, 100.0));
              return renderStatus(numberOf(a, "seconds").value_or(0), percent);
            }},
    ApiCall{"sidRenderSlice",
            [](const Args& a) -> Json {
              std::lock_guard lock(renderLock);
              PreviewRenderer& r = renderOf(a);
              std::size_t samples = kSliceSamples;
              // Clamping before the cast keeps a negative or huge number from becoming a wild
              // unsigned count: 0 asks for one sample, and ten slices is the ceiling.
              if (auto n = numberOf(a, "samples")) samples = static_cast<std::size_t>(std::clamp(*n, 1.0, 10.0 * kSliceSamples));
              // The renderer keeps the samples of earlier slices, so the size before rendering
              // marks where the new ones begin.
              const std::size_t from = r.samples().size();
              const bool done = r.renderSlice(samples);
              Json frames = Json::array();
              for (std::size_t i = from; i < r.samples().size(); ++i) {
                const int v = pcm(r.samples()[i]);
                // The mono sample is pushed twice to make interleaved stereo: samples a, b go out
                // as a, a, b, b.
                frames.push_back(v);
                frames.push_back(v);
              }
              return Json{{"from", from},
                          {"rendered", r.samples().size()},
                          {"totalSamples", r.totalSamples()},
                          {"progress", r.progress()},
                          {"done", done},
                          {"frames", std::move(frames)}};
            }},
    ApiCall{"sidRenderWav",
            [](const Args& a) -> Json {
              std::lock_guard lock(renderLock);
              // Encodes whatever has been rendered so far; the call does not check that the render
              // is done.
              const auto wav = encodeWav(renderOf(a).samples());
              return std::vector<int>(wav.begin(), wav.end());
            }},
    ApiCall{"sidRenderCancel",
            [](const Args& a) -> Json {
              std::lock_guard lock(renderLock);
              const Json* v = a.find("id");
              // A cancel carrying an old id does nothing and reports no error, so a late one
              // cannot stop the render that replaced it.
              if (v && v->is_number_integer() && v->get<int>() == current.id) current = {};
              return nullptr;
            }},
    ApiCall{"sidExport",
            [](const Args& a) -> Json {
              const Tune tune = tuneOf(a);
              const std::string player = a.string("player");
              const std::string includeName = a.optionalString("includeName").value_or("");
              if (player == "tracker")
                return Json{{"text", trackerPlayer(tune, includeName)}, {"memory", memoryFigure(tune)}};
              if (player == "exact")
                return Json{{"text", exactPlayer(tune)},
                            {"includeName", exactIncludeName(includeName.empty() ? "sid-player.mbi" : includeName)},
                            {"bytes", exactPlayerCost(tune)}};
              a.fail("player", "is not `tracker` or `exact`");
            }},
    ApiCall{"sidImport",
            [](const Args& a) -> Json {
              ImportResult r = importTuneFile(a.string("fileName"), a.bytes("bytes"));
              Json out{{"tune", tuneJson(r.tune)}, {"warnings", r.warnings}, {"limitedTo64Patterns", r.limitedTo64Patterns}};
              // The key is left out when the import has no duration, so a reader must allow for
              // its absence.
              if (r.seconds) out["seconds"] = *r.seconds;
              return out;
            }},
};

}  // namespace

std::span<const ApiCall> sidCalls() { return kCalls; }

// Writes interleaved stereo straight into the caller's buffer, which needs room for 2 * `capacity`
// values. Returns the number of sample pairs written, or -1 for a render that is no longer
// current, in which case `done` is left as it was.
long sidRenderSliceInto(int renderId, std::size_t samples, std::int16_t* out, std::size_t capacity, bool& done) {
  std::lock_guard lock(renderLock);
  if (!current.renderer || current.id != renderId) return -1;
  PreviewRenderer& r = *current.renderer;
  const std::size_t from = r.samples().size();
  done = r.renderSlice(std::min(samples, capacity));
  // Bounds the copy by `capacity` again, so the writes stay inside `out` whatever number of
  // samples the slice added.
  const std::size_t to = std::min(r.samples().size(), from + capacity);
  for (std::size_t i = from; i < to; ++i) {
    const std::int16_t v = pcm(r.samples()[i]);
    out[2 * (i - from)] = v;
    out[2 * (i - from) + 1] = v;
  }
  return static_cast<long>(to - from);
}

}  // namespace marrow::core
