/*
 * Follows a dialog from request to scripted answer. Option JSON is parsed into a DialogRequest, a
 * raw JSON answer is settled into a form that fits that request, and DialogScript takes such
 * answers from a file, one line per dialog, while logging the requests beside it. Malformed
 * options or answers lead to defaults or a cancel rather than an error. The script tests depend on
 * call order, since an answer uses up a line of the file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/dialog_script.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend;
using marrow::core::Json;
using marrow::test::TempDir;

namespace {

// A kind that does not parse is recorded as a failure, and the test then goes on with a default
// request instead of reading an empty optional.
DialogRequest request(std::string_view kind, std::string_view options = "{}") {
  auto r = parseDialogRequest(kind, options);
  EXPECT_TRUE(r.has_value()) << kind;
  return r.value_or(DialogRequest{});
}

void append(const std::string& path, std::string_view text) {
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the next answer is asked for. Binary mode keeps line ends exactly as written.
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

std::vector<std::string> lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  // A final line end adds no empty entry, so the size equals the number of logged dialogs. A file
  // that cannot be opened gives an empty list.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(DialogRequest, ReadsEachKindsOptionsAndToleratesBadOnes) {
  const DialogRequest open = request(
      "openFile",
      R"({"title":"Open project","defaultPath":"/p","multiple":true,"filters":[{"name":"Marrow project","extensions":["marrow"]}]})");
  EXPECT_EQ(open.kind, DialogKind::OpenFile);
  EXPECT_EQ(open.title, "Open project");
  EXPECT_EQ(open.defaultPath, "/p");
  EXPECT_TRUE(open.multiple);
  // Filters stay in their JSON form here; nameFilterString turns them into text separately.
  EXPECT_EQ(open.filters, Json::parse(R"([{"name":"Marrow project","extensions":["marrow"]}])"));

  const DialogRequest message = request("message", R"({"message":"Saved.","kind":"warning"})");
  EXPECT_EQ(message.buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(message.severity, "warning");
  EXPECT_EQ(request("message", R"({"buttons":["Cancel","Delete"]})").buttons,
            (std::vector<std::string>{"Cancel", "Delete"}));

  // Not an object, or fields of the wrong type: the dialog still shows, without them.
  for (const char* bad : {"", "[1]", "{broken", R"({"title":7,"filters":"marrow","multiple":"yes","kind":"loud"})"}) {
    // The first three inputs give no object at all. The last is a valid object in which each field
    // is unusable by itself: a number as title, strings for filters and multiple, and a severity
    // that is not recognised and falls back to "info".
    const DialogRequest r = request("openFile", bad);
    EXPECT_EQ(r.title, "") << bad;
    EXPECT_EQ(r.filters, Json::array()) << bad;
    EXPECT_FALSE(r.multiple) << bad;
    EXPECT_EQ(r.severity, "info") << bad;
  }
  // Unlike bad options, an unknown kind is refused outright.
  EXPECT_FALSE(parseDialogRequest("colourPicker", "{}").has_value());
}

TEST(DialogRequest, FiltersInQtsFormOnlyAsGiven) {
  // Extensions may come bare, with a dot or with "*.", and end up with exactly one "*." in front.
  // In the last row "A;;B" loses its separators and becomes AB, "x;;y" becomes *.xy, "has space"
  // is dropped, and the entry that is not an object is skipped.
  const struct {
    const char* filters;
    const char* expected;
  } cases[] = {
      {R"([])", ""},
      {R"([{"name":"Marrow project","extensions":["marrow"]}])", "Marrow project (*.marrow)"},
      {R"([{"name":"Marrow files","extensions":["marrow","mbs"]},{"name":"Marrow asset","extensions":["c64sprite.json",".bin","*.json"]}])",
       "Marrow files (*.marrow *.mbs);;Marrow asset (*.c64sprite.json *.bin *.json)"},
      // An empty list or a wildcard lets everything through; separators cannot leak in.
      {R"([{"name":"All","extensions":[]},{"name":"Any","extensions":["*"]}])", "All (*);;Any (*)"},
      {R"([{"name":"A;;B","extensions":["x;;y","has space"]},"junk"])", "AB (*.xy)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nameFilterString(Json::parse(c.filters)), c.expected) << c.filters;
  }
}

TEST(DialogRequest, AnswersTakeOnlyFormsTheRealDialogCouldGive) {
  const DialogRequest one = request("openFile");
  const DialogRequest many = request("openFile", R"({"multiple":true})");
  const DialogRequest save = request("saveFile");
  const DialogRequest message = request("message", R"({"buttons":["Cancel","Delete"]})");
  const DialogRequest ask = request("ask");
  const DialogRequest prompt = request("prompt");
  // The settled form depends on the kind: openFile yields a list, cut to its first path unless
  // multiple is set, while saveFile yields a bare string even from a list. An empty string cancels
  // a file dialog but is a valid prompt answer. A message accepts only its own button labels, so
  // "OK" is null when the buttons are Cancel and Delete. For ask, anything but the exact "Yes"
  // becomes "No", never null.
  const struct {
    const DialogRequest& request;
    const char* raw;
    const char* expected;
  } cases[] = {
      {one, R"("/a/b.mbs")", R"(["/a/b.mbs"])"},
      {one, R"(["/a","/b"])", R"(["/a"])"},
      {many, R"(["/a","","/b"])", R"(["/a","/b"])"},
      {many, R"([])", "null"},
      {one, R"("")", "null"},
      {one, "42", "null"},
      {save, R"("/p/x.mbs")", R"("/p/x.mbs")"},
      {save, R"(["/p/x.mbs"])", R"("/p/x.mbs")"},
      {save, "null", "null"},
      {message, R"("Delete")", R"("Delete")"},
      {message, R"("OK")", "null"},
      {ask, R"("Yes")", R"("Yes")"},
      {ask, R"("yes")", R"("No")"},
      {ask, "null", R"("No")"},
      {prompt, R"("")", R"("")"},
      {prompt, R"("New name")", R"("New name")"},
      {prompt, "true", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settleAnswer(c.request, Json::parse(c.raw)).dump(), c.expected)
        << c.request.kindName << " " << c.raw;
  }
}

TEST(DialogScript, AnswersLinesInOrderSeesAppendedOnesAndLogsEachDialog) {
  TempDir dir;
  // Two answers for the four dialogs below. The blank line between them uses up no dialog, and the
  // carriage return after "Delete" does not spoil that line.
  const std::string path = dir.write("script.jsonl", "[\"/p/game.marrow\"]\n\n\"Delete\"\r\n");
  DialogScript script(path);

  EXPECT_EQ(script.answer(request("openFile", R"({"title":"Open project","defaultPath":"/p","filters":[{"name":"Marrow project","extensions":["marrow"]}]})")),
            Json::parse(R"(["/p/game.marrow"])"));
  EXPECT_EQ(script.answer(request("message", R"({"title":"Delete file?","message":"Gone.","buttons":["Cancel","Delete"]})")),
            "Delete");
  // Used up: Cancel, which for a question is No.
  EXPECT_EQ(script.answer(request("saveFile")), nullptr);
  EXPECT_EQ(script.answer(request("ask", R"({"message":"Move it?"})")), "No");

  // Lines appended while the studio runs answer the next dialogs; a line that is not JSON
  // cancels its dialog without shifting the ones after it.
  append(path, "\"Yes\"\nnot json\n\"Renamed\"\n\"/p/last.mbs\"");
  // The two dialogs cancelled at the end of the script did not use up lines in advance: the first
  // appended line answers the first dialog after it.
  EXPECT_EQ(script.answer(request("ask")), "Yes");
  // This dialog meets the line that is not JSON. The result is a cancel, not the default value
  // "Old".
  EXPECT_EQ(script.answer(request("prompt", R"({"defaultValue":"Old"})")), nullptr);
  EXPECT_EQ(script.answer(request("prompt")), "Renamed");
  // The last line counts even without its line end.
  EXPECT_EQ(script.answer(request("openFolder")), "/p/last.mbs");
  // The unterminated last line is not handed out a second time.
  EXPECT_EQ(script.answer(request("openFolder")), nullptr);

  const std::vector<std::string> log = lines(path + ".log");
  // Four dialogs before the append and five after it, with the cancelled ones logged too.
  ASSERT_EQ(log.size(), 9u);
  EXPECT_EQ(log[0],
            R"({"kind":"openFile","title":"Open project","message":"","defaultPath":"/p","filters":[{"name":"Marrow project","extensions":["marrow"]}]})");
  // Buttons were given for this message but are not part of the log line.
  EXPECT_EQ(log[1], R"({"kind":"message","title":"Delete file?","message":"Gone.","defaultPath":"","filters":[]})");
  EXPECT_EQ(log[3], R"({"kind":"ask","title":"","message":"Move it?","defaultPath":"","filters":[]})");
  EXPECT_EQ(log[8], R"({"kind":"openFolder","title":"","message":"","defaultPath":"","filters":[]})");
}

TEST(DialogScript, AMissingScriptCancelsAndTheVariableIsReadOnlyWhenSet) {
  TempDir dir;
  DialogScript script(dir / "absent.jsonl");
  EXPECT_EQ(script.answer(request("prompt", R"({"title":"Name"})")), nullptr);
  // The log is written next to where the script would be, even though the script does not exist.
  EXPECT_EQ(lines(dir / "absent.jsonl.log").size(), 1u);

  ::unsetenv(kDialogScriptVariable);
  EXPECT_FALSE(DialogScript::fromEnvironment().has_value());
  ::setenv(kDialogScriptVariable, "", 1);
  EXPECT_FALSE(DialogScript::fromEnvironment().has_value());
  ::setenv(kDialogScriptVariable, (dir / "s.jsonl").c_str(), 1);
  // The variable is removed right after this, so later tests do not see it; the script object
  // keeps the path it was built with.
  const auto fromEnv = DialogScript::fromEnvironment();
  ::unsetenv(kDialogScriptVariable);
  ASSERT_TRUE(fromEnv.has_value());
  EXPECT_EQ(fromEnv->logPath(), dir / "s.jsonl.log");
}

}  // namespace
