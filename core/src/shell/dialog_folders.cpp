/*
 * Works out which folder or file path a file dialog should start from, purely on the text of the
 * paths and without touching the disk. Both slash styles are accepted. The save default builds on
 * the other two steps: the remembered folder is normalised, the suggestion is split into parent
 * and name, and the two are then combined. A table of named calls exposes these functions with
 * JSON results.
 */
#include "marrow/core/shell/dialog_folders.hpp"

#include <array>

#include "marrow/core/common/api.hpp"

namespace marrow::core {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

bool isBareDrive(std::string_view s) {
  return s.size() == 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// Uses a backslash only when the folder has backslashes and no forward slash, so "C:\a" stays in
// its own style while "C:/" gets no second separator.
std::string join(std::string_view folder, std::string_view name) {
  const bool backslashes =
      folder.find('\\') != std::string_view::npos && folder.find('/') == std::string_view::npos;
  std::string out(folder);
  if (out.empty() || !isSeparator(out.back())) out += backslashes ? '\\' : '/';
  out += name;
  return out;
}

// Gives paths one form for comparison. A lone "/" survives, but "C:\" becomes "C:".
std::string slashed(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// True for the same folder or one below it, with case taken into account. The root is handled
// apart because it already ends in the slash that the last test looks for.
bool liesInside(std::string_view folder, std::string_view parent) {
  const std::string f = slashed(folder);
  const std::string p = slashed(parent);
  if (f == p) return true;
  if (p == "/") return !f.empty() && f.front() == '/';
  // Checking for a slash right after the prefix keeps "/home/ab" from counting as inside
  // "/home/a".
  return f.size() > p.size() && f.compare(0, p.size(), p) == 0 && f[p.size()] == '/';
}

}  // namespace

std::string normaliseDialogFolder(std::string_view folder) {
  std::string_view s = trim(folder);
  if (s.empty()) return {};
  std::size_t end = s.size();
  while (end > 1 && isSeparator(s[end - 1])) --end;
  std::string_view kept = s.substr(0, end);
  if (kept.size() == 1 && isSeparator(kept[0])) return std::string(kept);
  // Stripping separators turns "C:\" into "C:", which on Windows means the drive's current folder,
  // so a slash is put back to name its root.
  if (isBareDrive(kept)) return std::string(kept) + "/";
  return std::string(kept);
}

// Cuts at the last separator but keeps the one that makes a root: "/a" gives "/", "C:\a" gives
// "C:\", "C:/a/b" gives "C:/a". A trailing separator is not skipped, so "/a/b/" gives "/a/b".
std::optional<std::string> dialogParent(std::string_view path) {
  const std::size_t at = path.find_last_of("/\\");
  if (at == std::string_view::npos) return std::nullopt;
  if (at == 0) return std::string(path.substr(0, 1));
  if (at == 2 && isBareDrive(path.substr(0, 2))) return std::string(path.substr(0, 3));
  return std::string(path.substr(0, at));
}

std::string saveDialogDefault(std::optional<std::string_view> remembered,
                              std::optional<std::string_view> suggestion) {
  const std::string folder = remembered ? normaliseDialogFolder(*remembered) : std::string();
  if (!suggestion || suggestion->empty()) return folder;
  const std::size_t at = suggestion->find_last_of("/\\");
  if (at == std::string_view::npos) return folder.empty() ? std::string(*suggestion) : join(folder, *suggestion);
  const std::string_view name = suggestion->substr(at + 1);
  const auto suggestedFolder = dialogParent(*suggestion);
  // The remembered folder wins only when it is the suggested folder or lies below it. With
  // "/p/out/tune.sid" suggested, "/p/out/final" gives "/p/out/final/tune.sid", while "/other"
  // leaves the suggestion as it was.
  if (!folder.empty() && suggestedFolder && liesInside(folder, *suggestedFolder)) return join(folder, name);
  return std::string(*suggestion);
}

namespace {

// The view returned points into holder, so holder must outlive every use of it.
std::optional<std::string_view> optionalText(const Args& args, std::string_view key,
                                             std::optional<std::string>& holder) {
  holder = args.optionalString(key);
  if (!holder) return std::nullopt;
  return std::string_view(*holder);
}

constexpr std::array kCalls{
    ApiCall{"normaliseDialogFolder",
            [](const Args& args) { return Json(normaliseDialogFolder(args.string("folder"))); }},
    ApiCall{"dialogParent",
            [](const Args& args) {
              const auto parent = dialogParent(args.string("path"));
              return parent ? Json(*parent) : Json(nullptr);
            }},
    ApiCall{"saveDialogDefault",
            [](const Args& args) {
              // Each argument needs its own holder, alive until the call returns, as both views
              // are in use at once.
              std::optional<std::string> remembered, suggestion;
              return Json(saveDialogDefault(optionalText(args, "remembered", remembered),
                                            optionalText(args, "suggestion", suggestion)));
            }},
};

}  // namespace

std::span<const ApiCall> dialogFolderCalls() { return kCalls; }

}  // namespace marrow::core
