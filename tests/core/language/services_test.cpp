/*
 * Checks the editor services through their C++ types, without the JSON layer: completion,
 * signature help, definitions, go-to, and the order and placement of the choosers. A test writes
 * its source with a `|` at the cursor, `at` turns that into a request, and `file` builds further
 * records to put in `open`, `project` or `api`. Which of these lists a record stands in, and
 * whether the current text includes it, decides what it may contribute. Lines and columns count
 * from 1 and end columns are exclusive. Expected lists fix the order of results as well as their
 * content.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "marrow/core/document/documents.hpp"
#include "marrow/core/language/services.hpp"

using namespace marrow::core;
using namespace marrow::core::language;

namespace {

// Takes the id and model path from the document helpers instead of spelling them out, so records
// carry the same form of identity as those helpers produce. The id is derived from the path and
// the model path from the id and name, so those must be set first.
SourceRecord file(const std::string& relative, std::string content) {
  SourceRecord s;
  s.path = "/p/" + relative;
  s.relativePath = relative;
  s.id = document::documentId(*s.path);
  s.name = relative.substr(relative.rfind('/') + 1);
  s.modelPath = document::modelUri(s.id, s.name);
  s.content = std::move(content);
  return s;
}

// The cursor goes where `|` stands in `text` (removed from it).
Request at(std::string text) {
  Request r;
  // The text must contain a bar: with none, `bar` is npos and the `erase` below throws. Only the
  // first bar marks the cursor; a later one stays in the source.
  const std::size_t bar = text.find('|');
  const std::string before = text.substr(0, bar);
  r.lineNumber = static_cast<int>(std::count(before.begin(), before.end(), '\n')) + 1;
  // On the first line `rfind` gives npos and adding 1 wraps to 0, so the same sum works there: in
  // "  @|" the bar is at offset 3 and the column is 4.
  r.column = static_cast<int>(bar - (before.rfind('\n') + 1)) + 1;  // ASCII only
  // Line and column are worked out before this, and removing the bar does not shift them, since it
  // stands after everything they count.
  text.erase(bar, 1);
  r.current = file("src/main.mbs", std::move(text));
  // Every request made here resolves {target} to c64 unless a test sets other values.
  r.includeValues = {{"target", "c64"}};
  return r;
}

std::vector<std::string> labels(const std::vector<CompletionItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.label);
  return out;
}

// Matches the exact case and returns a pointer into `items`, so the list must be a named variable
// that outlives the result. Null means the label was not offered, which the tests for hidden names
// rely on.
const CompletionItem* find(const std::vector<CompletionItem>& items, std::string_view label) {
  for (const auto& i : items) {
    if (i.label == label) return &i;
  }
  return nullptr;
}

}  // namespace

TEST(Completion, DirectivesAfterAnAtAndOptionValuesAfterASpace) {
  auto items = complete(at("  @|"));
  EXPECT_EQ(labels(items), (std::vector<std::string>{"@BANK", "@ENDBANK", "@INCLUDE", "@OPTION",
                                                     "@REQUIRES", "@REWRITE", "@REWRITE_EXPR"}));
  // The range begins at the @ itself, after the two spaces, because the inserted label brings its
  // own @.
  EXPECT_EQ(items[0].range.startColumn, 3);
  EXPECT_EQ(items[0].kind, "property");
  EXPECT_EQ(items[0].detail, "Compiler directive");
  items = complete(at("@opt|"));
  // The list is not narrowed by what was typed: "@opt" still gets the seven directives, and the
  // range to be replaced covers the typed part.
  EXPECT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].range.startColumn, 1);
  EXPECT_EQ(items[0].range.endColumn, 5);

  items = complete(at("@OPTION TARGET |"));
  ASSERT_EQ(items.size(), 14u);
  EXPECT_EQ(items.front().label, "c64");
  EXPECT_EQ(items.back().label, "winx64");
  EXPECT_EQ(items[0].kind, "value");
  EXPECT_EQ(items[0].detail, "TARGET value");
  // "@OPTION TARGET " is 15 characters long, so the value starts at column 16.
  EXPECT_EQ(items[0].range.startColumn, 16);
  items = complete(at("@option output_type c|"));
  // Option names are matched whatever their case and shown in capitals. The typed "c" does not
  // filter either, since prg and d64 are still there.
  EXPECT_EQ(labels(items), (std::vector<std::string>{"prg", "crt", "d64", "cart-easy-flash"}));
  EXPECT_EQ(items[0].detail, "OUTPUT_TYPE value");
  EXPECT_EQ(items[0].range.startColumn, 21);

  // Any other text ending with a space gets nothing.
  EXPECT_TRUE(complete(at("PRINT |")).empty());
  // Once a value stands there, the directive takes no second one.
  EXPECT_TRUE(complete(at("@OPTION TARGET c64 |")).empty());
}

TEST(Completion, GeneralListInItsOrderWithSnippetsProceduresAndSymbols) {
  Request r = at("@INCLUDE \"lib.mbi\"\nCONST SPEED = 2\nPROC DRAW(x AS U8) AS U8\n  DR|\n");
  // An open document offers its procedures without being included. Its `draw` differs from the
  // DRAW of the current text only in case and adds no second item.
  r.open.push_back(file("src/tools.mbs", "PROC TOOL\nCONST HIDDEN = 1\nPROC draw\n"));
  // This file is named by the @INCLUDE, so its symbols are offered along with its procedure;
  // far.mbi below is not included and gives nothing.
  r.project.push_back(file("src/lib.mbi", "FUNCTION LIB_F(a)\nDIM grid(3) AS U8\nfoo:\n"));
  r.project.push_back(file("src/far.mbi", "PROC FAR_AWAY\n"));
  // Of an API source only the declarations marked @EXPORT are offered, which is why each kind
  // appears here once with the mark and once without.
  SourceRecord api = file("api/c64.mbi",
                          "@EXPORT PROC API_P(a, b)\nPROC API_PRIVATE\n"
                          "@EXPORT CONST API_C = 1\nCONST API_HIDDEN = 2\n");
  api.modelPath = "marrowstudio://compiler-api/x/c64.mbi";
  r.api.push_back(api);
  const auto items = complete(r);

  const std::vector<std::string> expectedHead = {"PROC \u2026 ENDPROC",
                                                 "IF \u2026 ENDIF",
                                                 "FOR \u2026 NEXT",
                                                 "WHILE \u2026 ENDWHILE",
                                                 "REPEAT \u2026 UNTIL",
                                                 "SELECT CASE \u2026 ENDSELECT",
                                                 "DRAW",
                                                 "TOOL",
                                                 "LIB_F",
                                                 "API_P",
                                                 "SPEED",
                                                 "grid",
                                                 "foo",
                                                 "API_C",
                                                 "@BANK"};
  const auto got = labels(items);
  ASSERT_GE(got.size(), expectedHead.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + expectedHead.size()), expectedHead);
  // The whole list is sorted by its keys in that order.
  EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                             [](const auto& a, const auto& b) { return a.sortText < b.sortText; }));
  // The first character of a sort key is the group, so snippets (0) come before built-ins (3) and
  // those before ENDPROC (4).
  EXPECT_EQ(items[0].sortText.front(), '0');
  EXPECT_EQ(find(items, "PRINT")->sortText.front(), '3');
  EXPECT_EQ(find(items, "ENDPROC")->sortText.front(), '4');
  // Control keywords and END repeat words of the keyword list and are offered once.
  EXPECT_EQ(items.size(), 6u + 8u + 7u + 62u + 45u + 6u + 3u);

  const auto* snippet = find(items, "FOR \u2026 NEXT");
  EXPECT_TRUE(snippet->snippet);
  // Both places numbered 1 are linked, so renaming the loop variable also changes the NEXT line;
  // ${0} is where the cursor ends up.
  EXPECT_EQ(snippet->insertText, "FOR ${1:I} = ${2:0} TO ${3:10}\n\t${0}\nNEXT ${1:I}");
  EXPECT_EQ(find(items, "SELECT CASE \u2026 ENDSELECT")->insertText,
            "SELECT CASE ${1:value}\n\tCASE ${2:0}\n\t\t${0}\nENDSELECT");
  const auto* draw = find(items, "DRAW");
  EXPECT_EQ(draw->kind, "function");
  EXPECT_EQ(draw->detail, "PROC DRAW(x AS U8) AS U8");
  EXPECT_EQ(draw->documentation, "Defined in main.mbs");
  EXPECT_EQ(draw->range.startColumn, 3);
  EXPECT_EQ(draw->range.endColumn, 5);
  EXPECT_EQ(find(items, "SPEED")->kind, "constant");
  EXPECT_EQ(find(items, "SPEED")->detail, "CONST in main.mbs");
  EXPECT_EQ(find(items, "grid")->detail, "DIM \u00b7 U8 in lib.mbi");
  EXPECT_EQ(find(items, "grid")->kind, "variable");
  EXPECT_EQ(find(items, "foo")->kind, "reference");
  EXPECT_EQ(find(items, "PRINT")->detail, "marrowBASIC built-in");
  EXPECT_EQ(find(items, "HIDDEN"), nullptr);  // symbols of other open documents are not offered
  EXPECT_EQ(find(items, "API_PRIVATE"), nullptr);
  EXPECT_EQ(find(items, "API_HIDDEN"), nullptr);
  EXPECT_EQ(find(items, "FAR_AWAY"), nullptr);
}

TEST(Completion, IncludePathsRelativeToTheCurrentFile) {
  Request r = at("@INCLUDE \"|\"");
  // The same file is both open and in the project, and is still listed once.
  r.open.push_back(file("src/hw/c64.mbi", ""));
  r.open.push_back(r.current);  // the current document is never offered
  r.project.push_back(file("lib/Shared.mbi", ""));
  // Only .mbi files are offered as includes, so this .mbs stays out of the list.
  r.project.push_back(file("src/game.mbs", ""));
  r.project.push_back(file("src/hw/c64.mbi", ""));
  SourceRecord elsewhere = file("x.mbi", "");
  // A path on another root cannot be written relative to /p/src, so this one is offered as plain
  // x.mbi.
  elsewhere.path = "D:/other/x.mbi";
  r.project.push_back(elsewhere);
  auto items = complete(r);
  ASSERT_EQ(labels(items), (std::vector<std::string>{"../lib/Shared.mbi", "hw/c64.mbi", "x.mbi"}));
  EXPECT_EQ(items[1].kind, "file");
  EXPECT_EQ(items[1].detail, "Project .mbi include");
  EXPECT_EQ(items[1].documentation, "Insert @INCLUDE \"hw/c64.mbi\"");
  // The inserted text carries both quotes because the range replaces both.
  EXPECT_EQ(items[1].insertText, "\"hw/c64.mbi\"");
  // From the opening quote over the quote the editor closed.
  EXPECT_EQ(items[1].range.startColumn, 10);
  EXPECT_EQ(items[1].range.endColumn, 12);
  items = complete(at("  @include h|"));
  EXPECT_TRUE(items.empty());  // no .mbi files around, but still the include context
}

TEST(SignatureHelp, InnermostOpenCallAndActiveParameter) {
  Request r = at("PROC PLOT(x, y, colour)\nPROC DRAW(a)\nPLOT(1, DRAW(2), (3, 4)|");
  auto help = signatureHelp(r);
  ASSERT_TRUE(help);
  ASSERT_EQ(help->signatures.size(), 1u);
  EXPECT_EQ(help->signatures[0].label, "PROC PLOT(x, y, colour)");
  EXPECT_EQ(help->signatures[0].documentation, "Defined in main.mbs");
  EXPECT_EQ(help->signatures[0].parameters, (std::vector<std::string>{"x", "y", "colour"}));
  // Two commas belong to PLOT itself, giving index 2. The comma inside (3, 4) is in a nested pair
  // and is not counted, and DRAW(2) is already closed.
  EXPECT_EQ(help->activeParameter, 2);

  // A space before the parenthesis still makes it a call. Two commas would give index 2, but DRAW
  // has a single parameter.
  help = signatureHelp(at("PROC DRAW(a)\nDRAW (1, 2, 3|"));
  ASSERT_TRUE(help);
  EXPECT_EQ(help->activeParameter, 0);  // limited to its last parameter

  // The parenthesis inside the block comment opens nothing, so API_F remains the innermost call
  // and its one comma gives index 1.
  r = at("x = API_F(1, /* ( */ |");
  SourceRecord api = file("api.mbi", "@EXPORT FUNCTION API_F(a, b) AS U8\n");
  r.api = {api, api};  // once per signature text
  help = signatureHelp(r);
  ASSERT_TRUE(help);
  EXPECT_EQ(help->signatures.size(), 1u);
  EXPECT_EQ(help->activeParameter, 1);

  // A built-in and an undeclared name both give no help at all, not help with an empty list.
  EXPECT_FALSE(signatureHelp(at("PRINT (1|")));
  EXPECT_FALSE(signatureHelp(at("UNKNOWN(1|")));
}

TEST(Navigation, DefinitionFallsBackFromProceduresToApiToSymbols) {
  Request r = at("CONST MAX = 3\nPRINT MA|X, API_P, MOVE\n");
  r.project.push_back(file("src/lib.mbi", "PROC MOVE\n"));
  r.api.push_back(file("api.mbi", "@EXPORT PROC API_P\n@EXPORT CONST MAX = 9\n"));
  Definitions d = definitions(r);
  EXPECT_TRUE(d.procedures.empty());
  // The API exports a MAX too, but the CONST in the current text is the single answer.
  ASSERT_EQ(d.symbols.size(), 1u);
  EXPECT_EQ(d.symbols[0].place.documentName, "main.mbs");
  // Column 15 falls inside API_P, which spans columns 12 to 16 of the same line.
  r.column = 15;
  d = definitions(r);
  ASSERT_EQ(d.procedures.size(), 1u);
  EXPECT_EQ(d.procedures[0].place.documentName, "api.mbi");
  // A project file the document does not include defines nothing for it.
  r.column = 21;
  EXPECT_TRUE(definitions(r).procedures.empty());
}

TEST(Navigation, GoToListsUsagesFromADeclarationAndDefinitionsElsewhere) {
  Request r = at("@INCLUDE \"util.mbi\"\nPROC MO|VE\nENDPROC\nPROC GAME\n  MOVE\nENDPROC\nMOVE\n");
  r.project.push_back(file("src/game/main.mbs", "@INCLUDE \"../main.mbs\"\nMOVE\n"));
  r.project.push_back(file("src/util.mbi", "PROC HELP\n"));
  GoTo g = goTo(r);
  EXPECT_EQ(g.mode, "usages");
  EXPECT_EQ(g.title, "Choose usage");
  EXPECT_EQ(g.accessibleName, "Choose procedure usage");
  ASSERT_EQ(g.entries.size(), 3u);
  EXPECT_EQ(g.entries[0].detail, "GAME \u00b7 line 5");
  EXPECT_EQ(g.entries[1].detail, "GAME \u00b7 line 7");  // the last procedure above
  // Two files share the name: project-relative paths tell them apart.
  EXPECT_EQ(g.entries[0].label, "src/main.mbs");
  EXPECT_EQ(g.entries[1].label, "src/main.mbs");
  EXPECT_EQ(g.entries[2].label, "src/game/main.mbs");
  // No procedure stands above this use in its own file, so it is given as top level.
  EXPECT_EQ(g.entries[2].detail, "top level \u00b7 line 2");
  EXPECT_EQ(g.entries[2].tooltip, "/p/src/game/main.mbs");
  // Several results in one file share no name with another file.
  Request oneFile = r;
  // Removes src/game/main.mbs and leaves util.mbi, so the remaining usages share one file and the
  // short name is enough.
  oneFile.project.erase(oneFile.project.begin());
  g = goTo(oneFile);
  ASSERT_EQ(g.entries.size(), 2u);
  EXPECT_EQ(g.entries[0].label, "main.mbs");
  EXPECT_EQ(g.entries[1].label, "main.mbs");

  // Now the cursor is on the call inside GAME, and the same request answers with definitions
  // instead.
  r.lineNumber = 5;
  r.column = 4;
  r.project.push_back(file("src/zz/util.mbi", "PROC MOVE\n"));
  g = goTo(r);
  EXPECT_EQ(g.mode, "definitions");
  EXPECT_EQ(g.title, "Choose definition");
  // The added src/zz/util.mbi also declares MOVE, but the include "util.mbi" means the one beside
  // main.mbs. Sharing a file name is not enough to be a definition.
  ASSERT_EQ(g.places.size(), 1u);
  EXPECT_EQ(g.entries[0].label, "main.mbs");
  EXPECT_EQ(g.entries[0].detail, "line 2");

  // Files named by the document's includes are read first.
  const auto ordered =
      orderProjectSources({{"lib/util.mbi", 1, 1, 1}, {"hw/{target}.mbi", 2, 1, 1}},
                          {file("a.mbi", ""), file("x/util.mbi", ""), file("src/lib/util.mbi", ""),
                           file("hw/c64.mbi", "")});
  std::vector<std::string> order;
  for (const auto& s : ordered) order.push_back(*s.relativePath);
  // A file matching the whole include path comes first, then one sharing just its file name. The
  // others keep their given order; the include with a placeholder does not move hw/c64.mbi
  // forward.
  EXPECT_EQ(order,
            (std::vector<std::string>{"src/lib/util.mbi", "x/util.mbi", "a.mbi", "hw/c64.mbi"}));
}

TEST(Navigation, ChooserPlacementAndPickerOrder) {
  auto p = chooserPlacement(std::nullopt, std::nullopt, 3, 1280, 800);
  EXPECT_EQ(p.left, 100);
  EXPECT_EQ(p.top, 100);
  // Two entries give 116 in the API test and three give 150, so a row adds 34.
  EXPECT_EQ(p.height, 150);
  p = chooserPlacement(1200, 700, 20, 1280, 800);
  // At 34 a row, twenty entries would need far more than 360, so the height is capped.
  EXPECT_EQ(p.height, 360);
  // Opened at 1200, 700 the box would leave the window, so it is moved back until 8 pixels remain:
  // left 1012, top 432.
  EXPECT_EQ(p.left, 1280 - 260 - 8);
  EXPECT_EQ(p.top, 800 - 360 - 8);
  p = chooserPlacement(-50, -50, 1, 1280, 800);
  // The same margin of 8 holds at the left and top edges.
  EXPECT_EQ(p.left, 8);
  EXPECT_EQ(p.top, 8);

  const Analysis a = analyse(file("m.mbs",
                                  "PROC beta\nPROC Alpha\nPROC _init\nPROC alpha\n"
                                  "PROC $x\nPROC a2\n"));
  std::vector<std::pair<std::string, int>> picked;
  for (const auto& proc : pickerProcedures(a.procedures)) {
    picked.emplace_back(proc.name, proc.place.lineNumber);
  }
  // This is not byte order, which would put $ before _ and capitals before small letters. Names
  // differing only in case are both kept, and the line numbers show which is which.
  EXPECT_EQ(picked,
            (std::vector<std::pair<std::string, int>>{
                {"_init", 3}, {"$x", 5}, {"a2", 6}, {"Alpha", 2}, {"alpha", 4}, {"beta", 1}}));
}
