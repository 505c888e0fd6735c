// marrow-assets: reads files, calls core, writes through the overwrite guard.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "marrow/core/assets/c64_sprite.hpp"
#include "marrow/core/assets/generated_include.hpp"
#include "marrow/core/sid/import.hpp"
#include "marrow/core/sid/player_export.hpp"
#include "marrow/core/sid/preview.hpp"

namespace fs = std::filesystem;
using namespace marrow::core;

namespace {

constexpr const char* kHelp =
    "Usage: marrow-assets <command> ...\n"
    "\n"
    "Commands:\n"
    "  sid import <file.sid|.sng|.mid> [-o <tune.c64music.json>]\n"
    "      Convert a PSID tune, a GoatTracker v2 song or a Standard MIDI file into a SID music\n"
    "      project. Warnings go to standard error, one a line; without -o the project is\n"
    "      written to standard output.\n"
    "  sid render <tune.c64music.json> -o <file.wav> [--pattern <index>] [--seconds <s>]\n"
    "      Render the song, or one pattern, with the preview synthesis to a 16-bit stereo WAV.\n"
    "  sid export <tune.c64music.json> --player tracker|exact [-o <file.mbi>]\n"
    "      Write the tracker player or the exact register player include. An existing file is\n"
    "      replaced only when it is a generated music include.\n"
    "  include <asset file> [-o <file.mbi>]\n"
    "      Write the generated include that the workshop's export writes for a saved asset\n"
    "      (.c64sprite.json). Without -o the include goes to standard output. An existing file\n"
    "      is replaced only when the overwrite guard allows it: a generated include of the same\n"
    "      kind and machine.\n"
    "  --help\n"
    "      Show this help.\n";

struct Failure {
  std::string message;
};

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure{path + ": " + std::error_code(errno, std::generic_category()).message()};
  return {std::istreambuf_iterator<char>(in), {}};
}

std::optional<std::string> readTextIfAny(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces a file whole: a temporary beside it, then a rename.
void writeFile(const std::string& path, const void* data, std::size_t size) {
  fs::path target(path);
  fs::path temp = target;
  temp += ".marrow-tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw Failure{path + ": " + std::error_code(errno, std::generic_category()).message()};
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw Failure{path + ": could not write the file."};
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp);
    throw Failure{path + ": " + ec.message()};
  }
}

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

Args parse(const std::vector<std::string>& argv, std::size_t from, const std::vector<std::string>& valued) {
  Args a;
  for (std::size_t i = from; i < argv.size(); ++i) {
    const std::string& s = argv[i];
    if (s.size() > 1 && s[0] == '-') {
      bool known = false;
      for (const auto& v : valued) known |= v == s;
      if (!known) throw Failure{"Unknown option " + s + ". Run marrow-assets --help for the usage."};
      if (i + 1 >= argv.size()) throw Failure{"The option " + s + " needs a value."};
      a.options[s] = argv[++i];
    } else {
      a.positional.push_back(s);
    }
  }
  return a;
}

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

int sidImport(const Args& a) {
  if (a.positional.size() != 1) throw Failure{"sid import takes one file: marrow-assets sid import <file> [-o <tune.c64music.json>]"};
  const std::string& in = a.positional[0];
  auto bytes = readBytes(in);
  sid::ImportResult r = sid::importTuneFile(baseName(in), bytes);
  for (const auto& w : r.warnings) std::cerr << w << "\n";
  if (r.limitedTo64Patterns) std::cerr << "limited to 64 patterns\n";
  const std::string text = sid::writeTune(r.tune);
  if (auto o = a.options.find("-o"); o != a.options.end()) writeFile(o->second, text.data(), text.size());
  else std::cout << text;
  return 0;
}

sid::Tune loadTune(const std::string& path) {
  auto bytes = readBytes(path);
  return sid::readTune(std::string(bytes.begin(), bytes.end()));
}

int sidRender(const Args& a) {
  if (a.positional.size() != 1 || !a.options.count("-o"))
    throw Failure{"sid render needs a tune and an output: marrow-assets sid render <tune.c64music.json> -o <file.wav>"};
  sid::Tune tune = loadTune(a.positional[0]);
  sid::PreviewOptions opts;
  if (auto p = a.options.find("--pattern"); p != a.options.end()) {
    char* end = nullptr;
    long index = std::strtol(p->second.c_str(), &end, 10);
    if (*end || index < 0 || index >= static_cast<long>(tune.patterns.size()))
      throw Failure{"There is no pattern " + p->second + " in this tune: it has " + std::to_string(tune.patterns.size()) + "."};
    opts.pattern = static_cast<int>(index);
  }
  if (auto s = a.options.find("--seconds"); s != a.options.end()) {
    char* end = nullptr;
    double seconds = std::strtod(s->second.c_str(), &end);
    if (*end || !(seconds > 0)) throw Failure{"--seconds takes a positive number of seconds."};
    opts.seconds = seconds;
  } else if (!opts.pattern) {
    const double songSeconds = sid::songRows(tune).size() * sid::timing(tune).rowSeconds;
    if (sid::previewBufferBytes(songSeconds) > 64.0 * 1024 * 1024) {
      char note[200];
      std::snprintf(note, sizeof note, "Playing the first 2 minutes of %.1f - the rest of the song is not rendered.", songSeconds / 60);
      std::cerr << note << "\n";
      opts.seconds = 120;
    }
  }
  auto samples = sid::renderPreview(tune, opts);
  auto wav = sid::encodeWav(samples);
  writeFile(a.options.at("-o"), wav.data(), wav.size());
  return 0;
}

std::string defaultIncludeName(const std::string& tunePath) {
  std::string stem = baseName(tunePath);
  for (const char* suffix : {".c64music.json", ".marrowmusic.json", ".sng"})
    if (stem.size() > std::string(suffix).size() && stem.ends_with(suffix)) stem.resize(stem.size() - std::string(suffix).size());
  std::string slug;
  for (char c : stem) {
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) slug += l;
    else if (!slug.empty() && slug.back() != '-') slug += '-';
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return (slug.empty() ? "sid-tune" : slug) + ".mbi";
}

int sidExport(const Args& a) {
  auto player = a.options.find("--player");
  if (a.positional.size() != 1 || player == a.options.end() || (player->second != "tracker" && player->second != "exact"))
    throw Failure{"sid export needs a tune and a player: marrow-assets sid export <tune.c64music.json> --player tracker|exact [-o <file.mbi>]"};
  sid::Tune tune = loadTune(a.positional[0]);
  const bool exact = player->second == "exact";
  std::string out = a.options.count("-o") ? a.options.at("-o") : "";
  const std::string includeName = out.empty() ? defaultIncludeName(a.positional[0]) : baseName(out);
  const std::string text = exact ? sid::exactPlayer(tune) : sid::trackerPlayer(tune, includeName);
  if (out.empty()) {
    std::cout << text;
    return 0;
  }
  auto existing = readTextIfAny(out);
  auto state = assets::classify(existing ? std::optional<std::string_view>(*existing) : std::nullopt, "music");
  auto verdict = assets::verdict(state, "music", out);
  if (!verdict.allowed) throw Failure{verdict.message};
  writeFile(out, text.data(), text.size());
  return 0;
}

bool endsWith(const std::string& s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
  return true;
}

struct Generated {
  std::string kind, target, text;
};

// One branch per workshop that can be exported without a window.
Generated generateInclude(const std::string& path) {
  const std::string name = baseName(path);
  for (std::string_view suffix : {".c64sprite.json", ".c64sprite", ".sprite.json", ".sprite"}) {
    if (!endsWith(name, suffix)) continue;
    auto bytes = readBytes(path);
    try {
      auto project = assets::readSpriteProject(std::string(bytes.begin(), bytes.end()));
      return {"sprites", "c64", assets::spriteInclude({{name, std::move(project)}})};
    } catch (const AssetError& e) {
      throw Failure{"Could not load sprite: " + std::string(e.what())};
    }
  }
  throw Failure{name + " is not an asset marrow-assets can export. It knows C64 sprite projects (.c64sprite.json)."};
}

int include(const Args& a) {
  if (a.positional.size() != 1) throw Failure{"include takes one asset file: marrow-assets include <asset file> [-o <file.mbi>]"};
  const Generated g = generateInclude(a.positional[0]);
  auto out = a.options.find("-o");
  if (out == a.options.end()) {
    std::cout << g.text;
    return 0;
  }
  auto existing = readTextIfAny(out->second);
  auto state = assets::classify(existing ? std::optional<std::string_view>(*existing) : std::nullopt, g.kind, g.target);
  auto verdict = assets::verdict(state, g.kind, out->second, g.target);
  if (!verdict.allowed) throw Failure{verdict.message};
  writeFile(out->second, g.text.data(), g.text.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kHelp;
    return args.empty() ? 2 : 0;
  }
  try {
    if (args[0] == "include") return include(parse(args, 1, {"-o"}));
    if (args[0] == "sid" && args.size() >= 2) {
      if (args[1] == "import") return sidImport(parse(args, 2, {"-o"}));
      if (args[1] == "render") return sidRender(parse(args, 2, {"-o", "--pattern", "--seconds"}));
      if (args[1] == "export") return sidExport(parse(args, 2, {"-o", "--player"}));
    }
    std::cerr << "Unknown command. Run marrow-assets --help for the usage.\n";
    return 2;
  } catch (const Failure& f) {
    std::cerr << f.message << "\n";
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
  }
  return 1;
}
