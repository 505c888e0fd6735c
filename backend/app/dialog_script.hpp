// Native dialogs without Qt: what the front end asked for, the answer forms it accepts, and
// the scripted answers that stand in for a person in automated runs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"

namespace marrow::backend {

// Names a file of JSON lines that answers the dialogs instead of showing them. Tests set it;
// unset, dialogs are shown.
inline constexpr const char* kDialogScriptVariable = "MARROW_DIALOG_SCRIPT";

enum class DialogKind { OpenFile, OpenFolder, SaveFile, Message, Ask, Prompt };

// One dialog as the front end described it. Absent texts are empty; absent filters are an
// empty array.
struct DialogRequest {
  DialogKind kind = DialogKind::Message;
  std::string kindName;
  std::string title;
  std::string message;
  std::string defaultPath;
  core::Json filters = core::Json::array();
  bool multiple = false;
  std::string severity = "info";  // info, warning or error
  std::vector<std::string> buttons;  // message: never empty, "OK" when none were given
  std::string defaultValue;         // prompt
};

// nullopt for a kind the shell has no dialog for. Options that are not a JSON object, or
// fields of the wrong type, count as absent: a dialog always shows.
std::optional<DialogRequest> parseDialogRequest(std::string_view kind, std::string_view optionsJson);

// The file dialog's filter list in Qt's form: "Marrow project (*.marrow)" per filter, joined by
// ";;". Empty when there are none, which lets every file through.
std::string nameFilterString(const core::Json& filters);

// The answer the front end receives for a raw answer, following what the real dialog could
// give: open-file answers an array of paths (one unless `multiple`), folder and save answer one
// path, message one of its button labels, ask "Yes" or "No", prompt the text. Anything else,
// and an empty path, is Cancel: null, or "No" for ask.
core::Json settleAnswer(const DialogRequest& request, const core::Json& raw);

// The line appended to the log for a dialog: {"kind","title","message","defaultPath","filters"}.
std::string logLine(const DialogRequest& request);

// Scripted answers, one JSON line per dialog in the order dialogs come. The file is reopened
// for each dialog and read past the lines already used, so lines appended while the studio runs
// are seen. Blank lines are skipped; a line that is not JSON answers Cancel, as does a used-up
// script. Used from the UI thread only.
class DialogScript {
 public:
  explicit DialogScript(std::string path) : path_(std::move(path)) {}

  // From the environment variable; nullopt when it is unset or empty.
  static std::optional<DialogScript> fromEnvironment();

  // Writes the request's log line to `<path>.log`, then takes the next line as its answer.
  core::Json answer(const DialogRequest& request);

  const std::string& path() const { return path_; }
  std::string logPath() const { return path_ + ".log"; }

 private:
  // The next unused non-blank line, or nullopt when there is none yet.
  std::optional<std::string> nextLine();
  void appendLog(const std::string& line);

  std::string path_;
  std::size_t linesUsed_ = 0;
  bool logFailureReported_ = false;
};

}  // namespace marrow::backend
