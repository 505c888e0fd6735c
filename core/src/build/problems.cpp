/*
 * Turns compiler output into Diagnostic records and prepares lists of them for display.
 * checkProblems runs the usual path: parseCompilerOutput reads the text line by line, a failed run
 * with nothing readable gets one general entry, and fixDiagnosticPaths then ties each entry to a
 * file. mergeProblems and sortProblems compare filePath as plain text, so their lists should have
 * had their paths fixed first. The JSON functions at the end carry the records to and from the
 * interface.
 */
#include "marrow/core/build/problems.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>

#include "marrow/core/build/build_rules.hpp"
#include "marrow/core/project/project_paths.hpp"
#include "marrow/core/project/text.hpp"

namespace marrow::core::build {
namespace {

using project::splitLines;
using project::trim;

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads digits at `at`; none when there are none. Large numbers saturate.
std::optional<long> digitsAt(std::string_view s, std::size_t& at) {
  // `at` moves past the digits that were read, and stays where it was when there are none, so
  // callers can go on from it after a success.
  const std::size_t start = at;
  long value = 0;
  while (at < s.size() && isDigit(s[at])) {
    value = std::min(value * 10 + (s[at] - '0'), 1'000'000'000L);
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

// Removes " (post 12:3)": the compiler's note of where the optimiser moved the line.
// Each run of white space is looked at once, as a whole, so a line of a million spaces stays
// linear: this runs on the window's thread in core.wasm.
std::string withoutPostNotes(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    if (!isSpace(line[i])) {
      out += line[i++];
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && isSpace(line[j])) ++j;
    // "a.mbs:4:1 (post 9:1): error: x" becomes "a.mbs:4:1: error: x", which colonForm can then
    // match. The white space before the note goes with it; otherwise a space would stand between
    // the column and its colon.
    if (line.substr(j).starts_with("(post ")) {
      std::size_t k = j + 6;
      if (digitsAt(line, k) && k < line.size() && line[k] == ':' && (++k, digitsAt(line, k)) &&
          k < line.size() && line[k] == ')') {
        i = k + 1;
        continue;
      }
    }
    // Not a note: the run is copied whole and skipped in one step, which is what keeps the scan
    // linear.
    out.append(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// `file` and `rest` are views into the line that was parsed, so that string must outlive the
// record.
struct Located {
  std::string_view file;
  long line;
  long column;
  std::string_view rest;
};

// "file:12:5: rest", the first place the pattern fits (the file may be empty).
std::optional<Located> colonForm(std::string_view s) {
  // Trying each colon in turn gets past a drive letter: in "C:\a.mbs:12:5: x" the first colon has
  // no digits after it, so the match starts at the second and the file is "C:\a.mbs".
  for (std::size_t c = s.find(':'); c != std::string_view::npos; c = s.find(':', c + 1)) {
    std::size_t at = c + 1;
    const auto line = digitsAt(s, at);
    if (!line || at >= s.size() || s[at] != ':') continue;
    ++at;
    const auto column = digitsAt(s, at);
    if (!column || at >= s.size() || s[at] != ':') continue;
    return Located{s.substr(0, c), *line, *column, s.substr(at + 1)};
  }
  return std::nullopt;
}

// "file:3,7: rest" or "file:3,7[3,9]: rest", with a non-empty file.
std::optional<Located> commaForm(std::string_view s) {
  // Starting at index 1 is what guarantees a non-empty file.
  for (std::size_t c = s.find(':', 1); c != std::string_view::npos; c = s.find(':', c + 1)) {
    std::size_t at = c + 1;
    const auto line = digitsAt(s, at);
    if (!line || at >= s.size() || s[at] != ',') continue;
    ++at;
    const auto column = digitsAt(s, at);
    if (!column) continue;
    if (at < s.size() && s[at] == '[') {
      // The range is tried with a separate position, and `at` moves on only when all of "[3,9]"
      // fits. If it does not, `at` still points to the bracket and the colon test below rejects
      // this place.
      std::size_t k = at + 1;
      if (digitsAt(s, k) && k < s.size() && s[k] == ',' && (++k, digitsAt(s, k)) && k < s.size() &&
          s[k] == ']') {
        at = k + 1;
      }
    }
    if (at >= s.size() || s[at] != ':') continue;
    return Located{s.substr(0, c), *line, *column, s.substr(at + 1)};
  }
  return std::nullopt;
}

// The message without its severity word; "warning" gives a warning, anything else an error.
std::pair<std::string, std::string> messageOf(std::string_view rest) {
  std::string text = trim(rest);
  std::string severity = "error";
  // Used for matching only; the message keeps its own case. "Warning: unused x" gives "unused x"
  // as a warning, while "errors found" has no colon after the word and stays whole, as an error.
  const std::string lowered = project::lowerCase(text);
  for (std::string_view word : {"warning", "error", "note", "hint"}) {
    if (!lowered.starts_with(word)) continue;
    std::size_t at = word.size();
    while (at < text.size() && isSpace(text[at])) ++at;
    if (at < text.size() && text[at] == ':') {
      if (word == "warning") severity = "warning";
      text = trim(std::string_view(text).substr(at + 1));
    }
    break;
  }
  return {text, severity};
}

// The last non-empty piece of the text split at ": ", trimmed.
std::string lastPiece(std::string_view text) {
  // The file part of a match can carry a label in front of the name: "error: main.mbs" gives
  // "main.mbs".
  std::string last;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(": ", from);
    const std::string piece =
        trim(text.substr(from, at == std::string_view::npos ? at : at - from));
    if (!piece.empty()) last = piece;
    if (at == std::string_view::npos) break;
    from = at + 2;
  }
  return last;
}

bool hasCheckSegment(std::string_view path) {
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t end = path.find_first_of("/\\", from);
    if (end == std::string_view::npos) end = path.size();
    // Any segment may match, so a file inside a check folder is recognised as well as a check file
    // itself.
    if (path.substr(from, end - from).starts_with(kCheckPrefix)) return true;
    from = end + 1;
  }
  return false;
}

// `relative` joined to `folder`, "." and ".." applied lexically so the path matches the one
// the editor holds for an open include.
std::string resolveAgainst(std::string folder, std::string_view relative, char sep) {
  std::string out = std::move(folder);
  const auto append = [&out, sep](std::string_view segment) {
    if (!out.empty() && out.back() != '/' && out.back() != '\\') out += sep;
    out += segment;
  };
  std::size_t from = 0;
  // Folder "/p/src" with "../lib/a.mbs" first drops "src" to give "/p", then adds the two segments
  // for "/p/lib/a.mbs".
  while (from <= relative.size()) {
    std::size_t end = relative.find_first_of("/\\", from);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view segment = relative.substr(from, end - from);
    if (segment == "..") {
      const std::size_t cut = out.find_last_of("/\\");
      const std::string_view last =
          cut == std::string::npos ? std::string_view(out) : std::string_view(out).substr(cut + 1);
      // There is no folder left to go up from, so the ".." is kept; dropping it would make the
      // path point to another place.
      if (out.empty() || last == "..") {
        append("..");
      } else if (!last.empty() && !last.ends_with(':')) {  // a root or a drive stays
        // When the one separator left is the leading one, it is kept, so going up from "/p" gives
        // "/" and not an empty, relative path.
        out.erase(cut == std::string::npos ? 0 : (cut == 0 ? 1 : cut));
      }
    } else if (!segment.empty() && segment != ".") {
      append(segment);
    }
    from = end + 1;
  }
  return out;
}

}  // namespace

std::vector<Diagnostic> parseCompilerOutput(std::string_view output) {
  std::vector<Diagnostic> out;
  for (std::string_view raw : splitLines(output)) {
    const std::string line = withoutPostNotes(raw);
    // The comma form is tried only when the colon form fits nowhere in the line.
    std::optional<Located> found = colonForm(line);
    if (!found) found = commaForm(line);
    Diagnostic d;
    if (found) {
      auto [message, severity] = messageOf(found->rest);
      if (message.empty()) continue;
      const std::string file = lastPiece(found->file);
      // Without a file name the path stays unset, and fixDiagnosticPaths later gives such an entry
      // the path of the source.
      if (!file.empty()) d.filePath = file;
      // Editors count from 1; a 0 from the compiler still marks the first line or column.
      d.lineNumber = std::max(found->line, 1L);
      d.startColumn = std::max(found->column, 1L);
      // The compiler output gives a start but no end that is kept, so the mark is one column wide.
      d.endColumn = d.startColumn + 1;
      d.message = std::move(message);
      d.severity = std::move(severity);
    } else {
      // "file.mbs: message", the form of errors that have no position.
      std::size_t colon = raw.find(':', 1);
      // A colon counts only with white space after it, which passes over the one in "C:\a.mbs:
      // message".
      while (colon != std::string_view::npos &&
             (colon + 1 >= raw.size() || !isSpace(raw[colon + 1]))) {
        colon = raw.find(':', colon + 1);
      }
      if (colon == std::string_view::npos) continue;
      std::string_view rest = raw.substr(colon + 1);
      const std::string file = trim(raw.substr(0, colon));
      // The text before the colon has to be a source file's name; otherwise status lines that
      // happen to contain a colon would turn into problems.
      if (!project::isSourceFile(file) || trim(rest).empty()) continue;
      auto [message, severity] = messageOf(rest);
      if (message.empty()) continue;
      d.filePath = file;
      d.message = std::move(message);
      d.severity = std::move(severity);
    }
    out.push_back(std::move(d));
  }
  return out;
}

void fixDiagnosticPaths(std::vector<Diagnostic>& diagnostics, std::string_view sourcePath,
                        std::string_view temporarySourcePath) {
  const std::size_t cut = sourcePath.find_last_of("/\\");
  // For a source directly under the root, such as "/main.mbs", the slash itself is kept as the
  // folder, so includes still resolve to absolute paths.
  const std::string folder(cut == std::string_view::npos
                               ? std::string_view{}
                               : sourcePath.substr(0, cut == 0 ? 1 : cut));
  const char sep = project::pathSeparator(sourcePath);
  for (Diagnostic& d : diagnostics) {
    const std::string path = d.filePath.value_or("");
    // The compiler may have read a temporary copy, which the editor does not have open, so its
    // problems are moved to the real source. Entries with no path go there too.
    if (path.empty() || (!temporarySourcePath.empty() && path == temporarySourcePath) ||
        hasCheckSegment(path)) {
      d.filePath = std::string(sourcePath);
    } else if (!project::isAbsolutePath(path)) {
      d.filePath = resolveAgainst(folder, path, sep);
    }
    // The path is set by now in each case: the branches above assign it, and an absolute path was
    // there from the start.
    d.fileName = project::fileName(*d.filePath);
  }
}

std::vector<Diagnostic> checkProblems(std::string_view stdoutText, std::string_view stderrText,
                                      bool success, std::string_view sourcePath,
                                      std::string_view temporarySourcePath) {
  std::string joined(stdoutText);
  // Keeps the last line of stdout from running into the first line of stderr, where neither would
  // parse properly.
  joined += '\n';
  joined += stderrText;
  std::vector<Diagnostic> out = parseCompilerOutput(joined);
  // A failed check must not look like a clean one. The entry has no path, so it has to be added
  // before fixDiagnosticPaths, which assigns the source.
  if (!success && out.empty()) {
    Diagnostic d;
    d.message = kRejectedMessage;
    out.push_back(std::move(d));
  }
  fixDiagnosticPaths(out, sourcePath, temporarySourcePath);
  return out;
}

std::vector<Diagnostic> mergeProblems(const std::vector<Diagnostic>& live,
                                      const std::vector<Diagnostic>& compiler) {
  std::set<std::pair<std::string, long>> marked;
  for (const Diagnostic& d : compiler) marked.emplace(d.filePath.value_or(""), d.lineNumber);
  std::vector<Diagnostic> out;
  for (const Diagnostic& d : live) {
    if (!marked.contains({d.filePath.value_or(""), d.lineNumber})) out.push_back(d);
  }
  out.insert(out.end(), compiler.begin(), compiler.end());
  return out;
}

void sortProblems(std::vector<Diagnostic>& diagnostics) {
  // Problems at the same position keep the order they came in. A missing path or name compares as
  // empty text and so sorts first.
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) {
                     const auto key = [](const Diagnostic& d) {
                       return std::tuple(d.filePath.value_or(""), d.fileName.value_or(""),
                                         d.lineNumber, d.startColumn);
                     };
                     return key(a) < key(b);
                   });
}

Json toJson(const Diagnostic& d) {
  Json out = Json::object();
  out["lineNumber"] = d.lineNumber;
  out["startColumn"] = d.startColumn;
  out["endColumn"] = d.endColumn;
  out["message"] = d.message;
  out["severity"] = d.severity;
  // Absent fields are left out rather than written as null; diagnosticsFromJson reads them as
  // optional.
  if (d.filePath) out["filePath"] = *d.filePath;
  if (d.fileName) out["fileName"] = *d.fileName;
  return out;
}

Json toJson(const std::vector<Diagnostic>& diagnostics) {
  Json out = Json::array();
  for (const Diagnostic& d : diagnostics) out.push_back(toJson(d));
  return out;
}

std::vector<Diagnostic> diagnosticsFromJson(const Json& list, std::string_view what) {
  if (!list.is_array())
    throw std::invalid_argument(std::string(what) + " must be a list of problems");
  std::vector<Diagnostic> out;
  for (const Json& item : list) {
    const Args a(item, what);
    Diagnostic d;
    const auto number = [&](const char* key) {
      const Json* v = a.find(key);
      if (!v || !v->is_number()) a.fail(key, "expected a number for");
      // Interface numbers may arrive as floating point, so they are read as double and the
      // fraction is cut off: 3.9 becomes 3.
      return static_cast<long>(v->get<double>());
    };
    d.lineNumber = number("lineNumber");
    d.startColumn = number("startColumn");
    d.endColumn = number("endColumn");
    d.message = a.string("message");
    d.severity = a.string("severity");
    d.filePath = a.optionalString("filePath");
    d.fileName = a.optionalString("fileName");
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace marrow::core::build
