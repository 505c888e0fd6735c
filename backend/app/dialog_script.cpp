/*
 * Turns the page's loose JSON into a checked DialogRequest, and can answer such requests from a
 * file of prepared lines. parseDialogRequest() ignores options of the wrong type, so later code
 * can use the fields as they are. DialogScript::answer() logs the request, takes the next line and
 * passes it through settleAnswer(), which the real file dialogs use too, so the page gets paths in
 * the same shape either way.
 */
#include "app/dialog_script.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace marrow::backend {

using core::Json;

namespace {

std::optional<DialogKind> kindNamed(std::string_view kind) {
  if (kind == "openFile") return DialogKind::OpenFile;
  if (kind == "openFolder") return DialogKind::OpenFolder;
  if (kind == "saveFile") return DialogKind::SaveFile;
  if (kind == "message") return DialogKind::Message;
  if (kind == "ask") return DialogKind::Ask;
  if (kind == "prompt") return DialogKind::Prompt;
  return std::nullopt;
}

std::string text(const Json& options, const char* key) {
  const auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Qt splits the filter list at ";;" and patterns at spaces, so neither may come from a name or
// an extension.
std::string withoutSemicolons(std::string s) {
  std::erase(s, ';');
  return s;
}

std::string pattern(std::string ext) {
  // Accepts *.txt, .txt and txt, which all become *.txt; *.* loses its first two characters and
  // becomes *.
  if (ext.starts_with("*.")) ext.erase(0, 2);
  else if (ext.starts_with(".")) ext.erase(0, 1);
  if (ext.empty() || ext == "*") return "*";
  return "*." + ext;
}

bool isBlank(const std::string& line) {
  // The script is read in binary, so a line from a CRLF file still ends in a carriage return.
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

// Non-empty path strings from a string or an array of them.
std::vector<std::string> pathsIn(const Json& raw) {
  std::vector<std::string> paths;
  const auto take = [&paths](const Json& v) {
    if (v.is_string() && !v.get_ref<const std::string&>().empty()) paths.push_back(v.get<std::string>());
  };
  if (raw.is_array()) {
    for (const Json& v : raw) take(v);
  } else {
    take(raw);
  }
  return paths;
}

}  // namespace

std::optional<DialogRequest> parseDialogRequest(std::string_view kind, std::string_view optionsJson) {
  const auto k = kindNamed(kind);
  if (!k) return std::nullopt;
  // Parses without exceptions: bad JSON gives a discarded value, which is no object and is
  // replaced by an empty one.
  Json options = Json::parse(optionsJson, nullptr, false);
  if (!options.is_object()) options = Json::object();

  DialogRequest r;
  r.kind = *k;
  r.kindName = std::string(kind);
  r.title = text(options, "title");
  r.message = text(options, "message");
  r.defaultPath = text(options, "defaultPath");
  if (const auto it = options.find("filters"); it != options.end() && it->is_array()) r.filters = *it;
  if (const auto it = options.find("multiple"); it != options.end() && it->is_boolean()) r.multiple = it->get<bool>();
  if (const std::string severity = text(options, "kind"); severity == "warning" || severity == "error") {
    r.severity = severity;
  }
  if (r.kind == DialogKind::Message) {
    if (const auto it = options.find("buttons"); it != options.end() && it->is_array()) {
      for (const Json& b : *it) {
        if (b.is_string() && !b.get_ref<const std::string&>().empty()) r.buttons.push_back(b.get<std::string>());
      }
    }
    if (r.buttons.empty()) r.buttons.push_back("OK");
  }
  r.defaultValue = text(options, "defaultValue");
  return r;
}

// Two entries, "C source" with c and h and "All" with *, give "C source (*.c *.h);;All (*)"; an
// entry without a name is shown by its patterns.
std::string nameFilterString(const Json& filters) {
  std::string out;
  if (!filters.is_array()) return out;
  for (const Json& f : filters) {
    if (!f.is_object()) continue;
    std::string patterns;
    if (const auto it = f.find("extensions"); it != f.end() && it->is_array()) {
      for (const Json& e : *it) {
        if (!e.is_string()) continue;
        std::string ext = withoutSemicolons(e.get<std::string>());
        if (ext.find_first_of(" \t") != std::string::npos) continue;
        if (!patterns.empty()) patterns += ' ';
        patterns += pattern(std::move(ext));
      }
    }
    // Reached with no usable extension, for instance when all of them held spaces; the filter then
    // matches any file.
    if (patterns.empty()) patterns = "*";
    std::string name = withoutSemicolons(text(f, "name"));
    if (!out.empty()) out += ";;";
    out += name.empty() ? patterns : name + " (" + patterns + ")";
  }
  return out;
}

Json settleAnswer(const DialogRequest& request, const Json& raw) {
  switch (request.kind) {
    case DialogKind::OpenFile: {
      std::vector<std::string> paths = pathsIn(raw);
      if (paths.empty()) return nullptr;
      // Still an array: ["a", "b"] becomes ["a"] when one file was asked for.
      if (!request.multiple) paths.resize(1);
      return paths;
    }
    case DialogKind::OpenFolder:
    case DialogKind::SaveFile: {
      const std::vector<std::string> paths = pathsIn(raw);
      return paths.empty() ? Json(nullptr) : Json(paths.front());
    }
    case DialogKind::Message:
      for (const std::string& b : request.buttons) {
        if (raw.is_string() && raw.get_ref<const std::string&>() == b) return b;
      }
      return nullptr;
    case DialogKind::Ask:
      // This kind has no null answer: a missing or odd value is No.
      return raw.is_string() && raw.get_ref<const std::string&>() == "Yes" ? "Yes" : "No";
    case DialogKind::Prompt:
      return raw.is_string() ? raw : Json(nullptr);
  }
  return nullptr;
}

std::string logLine(const DialogRequest& request) {
  Json line = Json::object();
  line["kind"] = request.kindName;
  line["title"] = request.title;
  line["message"] = request.message;
  line["defaultPath"] = request.defaultPath;
  line["filters"] = request.filters;
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<DialogScript> DialogScript::fromEnvironment() {
  const char* path = std::getenv(kDialogScriptVariable);
  // Without a script path the optional stays empty and Bridge shows real dialogs.
  if (!path || !*path) return std::nullopt;
  return DialogScript(path);
}

Json DialogScript::answer(const DialogRequest& request) {
  // Logged before the answer is looked up, so the request is written even when the script has run
  // out.
  appendLog(logLine(request));
  const std::optional<std::string> line = nextLine();
  if (!line) return settleAnswer(request, nullptr);
  const Json raw = Json::parse(*line, nullptr, false);
  // A line that is not JSON is treated like null, as if the dialog had been cancelled.
  return settleAnswer(request, raw.is_discarded() ? Json(nullptr) : raw);
}

// Opens the file afresh on each call and skips the lines already used, blank ones included. With
// "Yes", a blank line and null in a new script, the first call leaves linesUsed_ at 1 and the
// second at 3.
std::optional<std::string> DialogScript::nextLine() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  for (std::size_t i = 0; i < linesUsed_; ++i) {
    if (!std::getline(in, line)) return std::nullopt;
  }
  while (std::getline(in, line)) {
    ++linesUsed_;
    if (!isBlank(line)) return line;
  }
  return std::nullopt;
}

void DialogScript::appendLog(const std::string& line) {
  std::ofstream out(logPath(), std::ios::binary | std::ios::app);
  out << line << '\n';
  // Flushing first brings write errors into the stream state before it is tested; a failure is
  // reported once and does not stop the answer.
  out.flush();
  if (!out && !logFailureReported_) {
    logFailureReported_ = true;
    std::fprintf(stderr, "MarrowStudio: could not write the dialog log %s\n", logPath().c_str());
  }
}

}  // namespace marrow::backend
