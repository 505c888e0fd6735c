/*
 * Checks how several sources work together: which files an include reaches, which definitions a
 * name finds and where a procedure is called. Each test builds a `Workspace` from a list of
 * records and a map of placeholder values, then asks it by source index, which follows the order
 * of the list after records with the same key are merged. Edges are definite when the placeholder
 * values give the path, and possible when a placeholder could match it. Definitions and usages
 * rest on that graph, so the include tests explain the results of the later ones.
 */
#include <gtest/gtest.h>

#include "marrow/core/document/documents.hpp"
#include "marrow/core/language/workspace.hpp"

using namespace marrow::core;
using namespace marrow::core::language;

namespace {

// A project file as the front end hands it over: id, model URI, absolute and relative paths.
SourceRecord file(const std::string& relative, std::string content) {
  SourceRecord s;
  s.path = "/p/" + relative;
  s.relativePath = relative;
  s.id = document::documentId(*s.path);
  // Without a slash `rfind` gives `npos`, and adding 1 wraps to 0, so the whole string becomes the
  // name. The id and the name have to be set before the model URI, which is built from both.
  s.name = relative.substr(relative.rfind('/') + 1);
  s.modelPath = document::modelUri(s.id, s.name);
  s.content = std::move(content);
  return s;
}

std::vector<std::string> keysOf(const Workspace& ws, const std::vector<std::size_t>& list) {
  std::vector<std::string> out;
  for (const std::size_t i : list) out.push_back(ws.key(i));
  return out;
}

// Comparison lets whole lists be checked at once, and the stream operator below makes a failed
// check print readable places.
struct Hit {
  std::string file;
  int line, column;
  std::string container;
  bool operator==(const Hit&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Hit& h) {
  return os << h.file << ":" << h.line << ":" << h.column << " in " << h.container;
}

std::vector<Hit> hitsOf(const std::vector<UsageInfo>& usages) {
  std::vector<Hit> out;
  for (const UsageInfo& u : usages) {
    out.push_back({u.place.documentName, u.place.lineNumber, u.place.startColumn,
                   u.containerName.value_or("top level")});
  }
  return out;
}

}  // namespace

TEST(IncludeGraph, PlaceholdersGiveDefiniteAndPossibleEdges) {
  // The indices are 0 for main.mbs, 1 for c64.mbi, 2 for nes.mbi and 3 for deep.mbi. `target` is
  // c64, so the edge to 1 is definite and the one to 2 merely possible.
  const Workspace ws(
      {file("src/main.mbs", "@INCLUDE \"hw/{target}.mbi\"\nPROC MAIN\n"),
       file("src/hw/c64.mbi", "PROC INIT\n"), file("src/hw/nes.mbi", "PROC INIT\nPROC NES_ONLY\n"),
       file("src/hw/sub/deep.mbi", "PROC NES_ONLY\n")},
      {{"target", "c64"}});
  EXPECT_EQ(keysOf(ws, ws.reachable(0, false)),
            (std::vector<std::string>{"/p/src/main.mbs", "/p/src/hw/c64.mbi"}));
  // A placeholder stands for exactly one path segment.
  EXPECT_EQ(
      keysOf(ws, ws.reachable(0, true)),
      (std::vector<std::string>{"/p/src/main.mbs", "/p/src/hw/c64.mbi", "/p/src/hw/nes.mbi"}));

  // nes.mbi defines `INIT` too, but a definite definition hides the possible ones. The lookup
  // ignores case.
  const auto init = ws.procedureDefinitions(0, "init");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].place.documentName, "c64.mbi");
  // Nothing definite: the possible definition sources answer.
  const auto nesOnly = ws.procedureDefinitions(0, "NES_ONLY");
  // deep.mbi also declares `NES_ONLY`, yet it lies two segments below `hw`, so the placeholder
  // cannot reach it.
  ASSERT_EQ(nesOnly.size(), 1u);
  EXPECT_EQ(nesOnly[0].place.relativePath, "src/hw/nes.mbi");
  EXPECT_TRUE(ws.procedureDefinitions(0, "MISSING").empty());
}

TEST(IncludeGraph, ResolvesAgainstEachIdentityAndMergesSourcesByKey) {
  SourceRecord unsaved = file("src/main.mbs",
                              "INCLUDE lib/util.mbi\n@INCLUDE \"../shared/gfx.mbi\"\n"
                              "@INCLUDE \"/abs/api.mbi\"\n@INCLUDE \"src/cycle.mbi\"\n");
  // The copy has to be taken before `path.reset()` below, or neither record would carry the path
  // that the merge is expected to supply.
  SourceRecord onDisk = unsaved;
  onDisk.content = "@INCLUDE \"never.mbi\"\n";
  unsaved.path.reset();  // the open document lacks the path; the disk copy supplies it
  SourceRecord absolute;
  absolute.id = "file:/ABS/api.mbi";
  absolute.name = "api.mbi";
  absolute.path = "/abs/API.mbi";
  absolute.content = "CONST LIMIT = 3\n";
  const Workspace ws({unsaved, file("src/lib/Util.MBI", ""), file("shared/gfx.mbi", ""), absolute,
                      file("src/cycle.mbi", "@INCLUDE \"main.mbs\"\n"), onDisk},
                     {});
  // Six records make five sources, as the two for main.mbs share a key. The first one keeps its
  // place and its content, which is why `never.mbi` is missing from the edges below.
  ASSERT_EQ(ws.size(), 5u);
  EXPECT_EQ(ws.source(0).path, "/p/src/main.mbs");
  // The four includes resolve in different ways: from the folder of the including file, through
  // `..`, as an absolute path, and from the project root for `src/cycle.mbi`. Keys are lower case,
  // so `Util.MBI` is found as well.
  EXPECT_EQ(keysOf(ws, ws.edges(0, false)),
            (std::vector<std::string>{"/p/src/lib/util.mbi", "/p/shared/gfx.mbi", "/abs/api.mbi",
                                      "/p/src/cycle.mbi"}));
  // Cycles are walked once.
  EXPECT_EQ(ws.reachable(4, false).size(), 5u);
  EXPECT_EQ(ws.symbolDefinitions(0, "limit").at(0).place.documentName, "api.mbi");
}

TEST(Usages, EveryCallWithItsContainerAndNeverADeclaration) {
  const Workspace ws({file("src/main.mbs",
                           "@INCLUDE \"hw/{target}.mbi\"\n"
                           "MOVE                 ' top level call\n"
                           "PROC MOVE(dx)\n"
                           "  x = x + dx\n"
                           "ENDPROC\n"
                           "PROC GAME\n"
                           "  MOVE(1): PRINT \"MOVE\"; move(2) ' MOVE in a comment\n"
                           "  REM MOVE remembered\n"
                           "  PRINT \"a\\\"b\", MOVE_FAST, $MOVE, MOVE\n"
                           "  /* MOVE */ CALL Move\n"
                           "ENDPROC\n"),
                      file("src/hw/nes.mbi", "PROC MOVE(dx)\nPROC NES\n  MOVE 3\n"),
                      file("src/other.mbs", "MOVE 4\n")},
                     {{"target", "c64"}});
  const std::vector<Hit> expected = {
      {"main.mbs", 2, 1, "top level"}, {"main.mbs", 7, 3, "GAME"},   {"main.mbs", 7, 26, "GAME"},
      {"main.mbs", 9, 35, "GAME"},     {"main.mbs", 10, 19, "GAME"},
  };
  EXPECT_EQ(hitsOf(ws.procedureUsages(0, "MOVE")), expected);
  // main.mbs may include nes.mbi, so its calls count for the MOVE declared there as well;
  // other.mbs includes neither.
  const auto fromNes = hitsOf(ws.procedureUsages(1, "move"));
  // The file asked from comes first with its own call, followed by the five from main.mbs, which
  // makes six.
  EXPECT_EQ(fromNes.front(), (Hit{"nes.mbi", 3, 3, "NES"}));
  EXPECT_EQ(fromNes.size(), 6u);
}
