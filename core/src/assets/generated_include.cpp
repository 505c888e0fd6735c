#include "marrow/core/assets/generated_include.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace marrow::core::assets {
namespace {

struct KindRow {
  std::string_view id;
  std::string_view display;
};
constexpr std::array<KindRow, 6> kKinds{{{"charset", "charset"},
                                         {"tilemap", "tile map"},
                                         {"sprites", "sprite set"},
                                         {"shapes", "portable shapes"},
                                         {"sfx", "sound effects"},
                                         {"music", "music"}}};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool isWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

bool isAssetKind(std::string_view kind) {
  for (const auto& k : kKinds)
    if (k.id == kind) return true;
  return false;
}

std::string kindDisplayName(std::string_view kind) {
  for (const auto& k : kKinds)
    if (k.id == kind) return std::string(k.display);
  return std::string(kind);
}

std::string writeMarker(std::string_view kind, std::string_view name, std::string_view target) {
  bool quote = false;
  for (char c : name)
    if (isBlank(c) || c == '\'' || c == '"') quote = true;
  std::string shown;
  if (quote) {
    shown = "\"";
    for (char c : name) shown += c == '"' ? '\'' : c;
    shown += '"';
  } else {
    shown = name;
  }
  return "' @marrow-asset kind=" + std::string(kind) + " name=" + shown + " target=" + std::string(target) +
         "\n";
}

std::optional<Marker> readMarker(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view head = text->substr(0, 600);
  std::size_t start = 0;
  for (int lineNo = 0; lineNo < 12 && start <= head.size(); ++lineNo) {
    std::size_t end = head.find('\n', start);
    std::string_view line = head.substr(start, end == std::string_view::npos ? head.size() - start : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    line.remove_prefix(i);
    constexpr std::string_view kTag = "' @marrow-asset";
    if (line.substr(0, kTag.size()) == kTag) {
      std::map<std::string, std::string> pairs;
      std::string_view rest = line.substr(kTag.size());
      std::size_t p = 0;
      while (p < rest.size()) {
        if (!isWord(rest[p])) {
          ++p;
          continue;
        }
        std::size_t k = p;
        while (p < rest.size() && isWord(rest[p])) ++p;
        if (p >= rest.size() || rest[p] != '=') continue;
        std::string key(rest.substr(k, p - k));
        ++p;
        std::string value;
        if (p < rest.size() && rest[p] == '"' && rest.find('"', p + 1) != std::string_view::npos) {
          std::size_t close = rest.find('"', p + 1);
          value = std::string(rest.substr(p, close - p + 1));
          p = close + 1;
        } else {
          std::size_t v = p;
          while (p < rest.size() && !isBlank(rest[p])) ++p;
          value = std::string(rest.substr(v, p - v));
        }
        if (value.size() > 1 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.empty()) continue;
        pairs[key] = value;
      }
      auto kind = pairs.find("kind");
      if (kind == pairs.end() || !isAssetKind(kind->second)) return std::nullopt;
      return Marker{kind->second, pairs.count("name") ? pairs["name"] : "", pairs.count("target") ? pairs["target"] : ""};
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

OverwriteState classify(std::optional<std::string_view> existing, std::string_view kind,
                        std::optional<std::string_view> target) {
  if (!existing) return OverwriteState::New;
  auto marker = readMarker(existing);
  if (!marker) return OverwriteState::Unmarked;
  if (marker->kind != kind) return OverwriteState::Mismatch;
  if (target && !target->empty() && !marker->target.empty() && marker->target != *target)
    return OverwriteState::TargetMismatch;
  return OverwriteState::Safe;
}

Verdict verdict(OverwriteState state, std::string_view kind, std::string_view path,
                std::optional<std::string_view> target) {
  const std::string p(path), k = kindDisplayName(kind);
  switch (state) {
    case OverwriteState::New:
      return {true, ""};
    case OverwriteState::Safe:
      return {true, "Replace the generated " + k + " include " + p + "?"};
    case OverwriteState::Mismatch:
      return {false, p + " is a generated " + k +
                         " include's file, but it holds other generated output. Choose a different name."};
    case OverwriteState::TargetMismatch: {
      std::string clause = target && !target->empty() ? ", and this export is for " + std::string(*target) : "";
      return {false, p + " is a generated " + k + " include for a different machine" + clause +
                         ". Choose a different name."};
    }
    case OverwriteState::Unmarked:
      break;
  }
  return {false, p + " is not generated output - it looks like hand-written source. Refusing to overwrite it. "
                     "Choose a different name."};
}

std::string symbolBase(std::string_view base, std::string_view fallback, std::string_view digitGuard) {
  std::string out;
  bool pendingSep = false;
  for (char c : base) {
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128) {
      if (pendingSep && !out.empty()) out += '_';
      pendingSep = false;
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
      pendingSep = true;
    }
  }
  if (out.empty()) return std::string(fallback);
  if (std::isdigit(static_cast<unsigned char>(out[0]))) out = std::string(digitGuard) + out;
  return out;
}

namespace {
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && lower(s.substr(s.size() - suffix.size())) == lower(suffix);
}
std::string lastSegment(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}
}  // namespace

std::vector<std::string> includeCandidates(const std::vector<std::string>& projectFiles) {
  std::vector<std::string> out;
  for (std::string path : projectFiles) {
    std::replace(path.begin(), path.end(), '\\', '/');
    if (lower(path.substr(0, 4)) == "src/" && endsWithNoCase(lastSegment(path), ".mbi")) out.push_back(path);
  }
  return out;
}

std::vector<std::string> includesOfKind(const std::vector<ReadInclude>& files, std::string_view kind) {
  std::vector<std::string> out;
  for (const auto& f : files) {
    if (!f.text) continue;
    auto marker = readMarker(std::string_view(*f.text));
    std::string path = f.path;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (marker && marker->kind == kind) out.push_back(lastSegment(path));
  }
  // Case-blind first, so "b" follows "A" as a person reading the list expects.
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    const std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  return out;
}

std::optional<std::string> includeName(std::string_view typed, IncludeNameRule rule) {
  std::string name;
  if (rule == IncludeNameRule::Traversal) {
    std::string_view t = trim(typed);
    if (t.empty() || t.find('\\') != std::string_view::npos) return std::nullopt;
    std::size_t start = 0;
    while (true) {
      std::size_t end = t.find('/', start);
      std::string_view seg = t.substr(start, end == std::string_view::npos ? t.size() - start : end - start);
      if (seg.empty() || seg == "." || seg == "..") return std::nullopt;
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    name = std::string(t);
  } else {
    if (trim(typed).empty() || typed.find('/') != std::string_view::npos || typed.find('\\') != std::string_view::npos)
      return std::nullopt;
    name = std::string(typed);
  }
  if (!endsWithNoCase(name, ".mbi")) name += ".mbi";
  return name;
}

std::optional<std::string> assetFileName(std::string_view typed, std::string_view suffix) {
  if (typed.find('/') != std::string_view::npos || typed.find('\\') != std::string_view::npos) return std::nullopt;
  std::string name(typed);
  if (!endsWithNoCase(name, suffix)) name += suffix;
  return name;
}

}  // namespace marrow::core::assets
