// The coarse calls through which the front end uses core (via core.wasm), by name with JSON
// arguments. Every area of core contributes a table of calls; api.cpp joins them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core {

namespace language {
class Session;
}

struct ApiCall {
  std::string_view name;
  Json (*run)(const Args& args);
  // A call whose answer is large may write its JSON text itself instead (then `run` is unused).
  std::string (*runText)(const Args& args) = nullptr;
};

// Each area's table.
std::span<const ApiCall> machineCalls();
std::span<const ApiCall> dialogFolderCalls();
std::span<const ApiCall> projectCalls();
std::span<const ApiCall> documentCalls();
std::span<const ApiCall> helpCalls();
std::span<const ApiCall> settingsCalls();
std::span<const ApiCall> buildCalls();
std::span<const ApiCall> languageCalls();
std::span<const ApiCall> assetCalls();
std::span<const ApiCall> sidCalls();
std::span<const ApiCall> musicCalls();
std::span<const ApiCall> importCalls();
std::span<const ApiCall> soundCalls();
std::span<const ApiCall> machineSpriteCalls();
std::span<const ApiCall> tilemapCalls();
std::span<const ApiCall> graphicsCalls();
std::span<const ApiCall> charsetCalls();
std::span<const ApiCall> musicPlayerCalls();

// The WAV of finished preview mix `mixId` (started by `musicMixStart`, stepped by
// `musicMixStep`), and the mix let go either way. Empty when there is no such mix or it is not
// finished.
std::vector<std::uint8_t> takeMusicMixWav(int mixId);

// The next slice of the SID preview render `renderId` (started by the `sidRenderStart` call), as
// 16-bit stereo frames written into `out` (room for `capacity` frames, two values each): the
// samples of a long render are too many to travel as JSON. Answers the frames written, or -1
// when the render was cancelled or replaced; `done` tells whether the whole preview is rendered.
long sidRenderSliceInto(int renderId, std::size_t samples, std::int16_t* out, std::size_t capacity, bool& done);

// A Sound Editor preview as WAV bytes, from the sound's file JSON; throws AssetError for a file
// the sound reader refuses.
std::vector<std::uint8_t> soundRenderWav(std::string_view soundJson);

// Runs the named call. Answers {"ok":true,"value":...} or {"ok":false,"error":"..."}: errors
// never escape as exceptions, so the WebAssembly side needs no exception support.
std::string callApi(std::string_view name, std::string_view argsJson);

// The same envelope around any body, for doors other than the call tables; `run` answers the
// value's JSON text.
std::string runCall(std::string_view name, std::string_view argsJson,
                    const std::function<std::string(const Args&)>& run);

// A value's JSON text as the envelope writes it.
std::string dumpValue(const Json& value);

// The language calls against a session the caller owns: a source may be given by its id alone
// when the session already holds its text, and `languageForget` {ids} lets texts go. Any other
// name is answered as callApi answers it.
std::string callLanguage(language::Session& session, std::string_view name,
                         std::string_view argsJson);

}  // namespace marrow::core
