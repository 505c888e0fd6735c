// The language session: texts held between requests with their analyses, reused while a text
// is unchanged, and answers through it equal to answers from every text sent whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marrow/core/common/api.hpp"
#include "marrow/core/language/session.hpp"

using namespace marrow::core;
using namespace marrow::core::language;

namespace {

SourceRecord record(const std::string& relative, std::string content) {
  SourceRecord s;
  s.path = "/p/" + relative;
  s.relativePath = relative;
  s.id = "file:" + *s.path;
  s.name = relative.substr(relative.rfind('/') + 1);
  s.modelPath = "marrowstudio://source/" + relative;
  s.content = std::move(content);
  return s;
}

Json sourceJson(const SourceRecord& s) {
  return {{"id", s.id},           {"name", s.name},
          {"content", s.content}, {"modelPath", s.modelPath},
          {"path", *s.path},      {"relativePath", *s.relativePath}};
}

TEST(LanguageSession, ReusesAnAnalysisUntilTheTextChanges) {
  Session session;
  const SourceRecord main = record("src/main.mbs", "PROC A\nENDPROC\n");
  session.put(main);
  const auto first = session.analysisOf(main);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->procedures.size(), 1u);
  EXPECT_EQ(session.analysisOf(main), first);
  session.put(main);  // sent again unchanged
  EXPECT_EQ(session.analysisOf(*session.find(main.id)), first);
  EXPECT_EQ(session.analysesMade(), 1u);

  SourceRecord changed = main;
  changed.content += "PROC B\n";
  EXPECT_EQ(session.analysisOf(changed), nullptr);  // not the text held
  session.put(changed);
  const auto second = session.analysisOf(changed);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->procedures.size(), 2u);
  EXPECT_EQ(session.analysesMade(), 2u);
  EXPECT_EQ(first->procedures.size(), 1u);  // a holder of the old analysis keeps it whole

  SourceRecord renamed = changed;
  renamed.name = "game.mbs";
  session.put(renamed);
  const auto third = session.analysisOf(renamed);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->procedures[0].place.documentName, "game.mbs");
  EXPECT_EQ(session.analysesMade(), 3u);
}

TEST(LanguageSession, ForgetsARemovedText) {
  Session session;
  const SourceRecord lib = record("src/lib.mbi", "CONST X = 1\n");
  session.put(lib);
  ASSERT_NE(session.analysisOf(lib), nullptr);
  EXPECT_TRUE(session.forget(lib.id));
  EXPECT_FALSE(session.forget(lib.id));
  EXPECT_EQ(session.find(lib.id), nullptr);
  EXPECT_EQ(session.analysisOf(lib), nullptr);
  EXPECT_EQ(session.size(), 0u);
  EXPECT_NE(analysisFor(lib, &session), nullptr);  // still answerable, made afresh

  session.put(lib);
  const Json forgot = Json::parse(
      callLanguage(session, "languageForget", R"({"ids":["file:/p/src/lib.mbi","x"]})"));
  EXPECT_EQ(forgot["value"], 1);
  const Json stale = Json::parse(
      callLanguage(session, "languageAnalyse", R"({"source":{"id":"file:/p/src/lib.mbi"}})"));
  EXPECT_FALSE(stale["ok"].get<bool>());
  EXPECT_NE(stale["error"].get<std::string>().find("no text is held"), std::string::npos);
}

TEST(LanguageSession, SplicesInUtf16UnitsOnCharacterBoundaries) {
  Session session;
  session.put(record("a.mbs", "x\xC3\xA9y\xF0\x9F\x98\x80z"));  // x é y 😀 z: 6 UTF-16 units
  const std::string id = "file:/p/a.mbs";
  EXPECT_TRUE(session.splice(id, 2, 3, "Y"));  // y -> Y
  EXPECT_EQ(session.find(id)->content, "x\xC3\xA9Y\xF0\x9F\x98\x80z");
  EXPECT_FALSE(session.splice(id, 4, 5, "?"));  // inside the pair
  EXPECT_FALSE(session.splice(id, 0, 7, ""));   // beyond the end
  EXPECT_FALSE(session.splice(id, 3, 2, ""));   // backwards
  EXPECT_FALSE(session.splice("other", 0, 0, ""));
  EXPECT_EQ(session.find(id)->content, "x\xC3\xA9Y\xF0\x9F\x98\x80z");
  EXPECT_TRUE(session.splice(id, 3, 5, ""));  // the whole pair
  EXPECT_TRUE(session.splice(id, 4, 4, "!"));
  EXPECT_EQ(session.find(id)->content, "x\xC3\xA9Yz!");
}

// A project and a table of edits of its main source: after each, every call through a session
// that was sent only the edit answers exactly as the stateless door given every text whole.
struct Edit {
  std::size_t start, end;
  std::string text;
};

std::size_t utf16Length(const std::string& s) {
  std::size_t n = 0;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

std::string applyBytes(std::string text, const Edit& e) {
  return text.replace(e.start, e.end - e.start, e.text);
}

TEST(LanguageSession, AnswersEqualTheStatelessDoorOverATableOfEdits) {
  std::string main =
      "@INCLUDE \"lib/util.mbi\"\n@INCLUDE \"hw/{target}.mbi\"\nCONST SPEED = 2\n"
      "PROC Move(dx AS U8)\n  Move(1)\n  Helper(2)\nENDPROC\n' padding\nMo\n";
  const std::vector<SourceRecord> project{
      record("src/lib/util.mbi", "@EXPORT PROC Helper(a)\nENDPROC\nDIM grid(3) AS U8\n"),
      record("src/hw/c64.mbi", "PROC HwInit\nCONST BORDER = $D020\n  Move(3)\n"),
      record("src/other.mbs", "@INCLUDE \"main.mbs\"\nMove(4)\n")};
  const SourceRecord api = record("api/core.mbi", "@EXPORT PROC Cls\n@EXPORT CONST MAX = 9\n");
  // Byte offsets of the text as it is when the edit comes; sent as UTF-16 units.
  const std::vector<Edit> edits{
      {main.size() - 1, main.size() - 1, "ve"},  // typing at the end
      {0, 0, "PROC First\nENDPROC\n"},           // a procedure above everything
      {0, 19, ""},                               // and taken away again
      {56, 56, "/* "},                           // a block comment swallowing the rest
      {56, 59, ""},                              // closed again by removing it
      {35, 36, "x"},                             // an include renamed
      {35, 36, "w"},
      {2, 2, "\r\n"},  // a CRLF line break mid-directive
      {2, 4, ""},
      {main.size() + 2, main.size() + 2, "' caf\xC3\xA9 \xF0\x9F\x98\x80 \"quote\\\" \x01\n"},
      {main.size() + 10, main.size() + 14, "\xC3\xA8"},  // the pair in the line just added
  };
  Session session;
  auto both = [&](const std::string& name, const Json& whole, const Json& byId) {
    const std::string expected = callApi(name, whole.dump());
    ASSERT_NE(expected.find("\"ok\":true"), std::string::npos) << name << expected;
    EXPECT_EQ(callLanguage(session, name, byId.dump()), expected) << name;
  };
  auto requestJson = [&](const Json& current, bool ids, int line, int column) {
    Json list = Json::array();
    for (const SourceRecord& s : project) list.push_back(ids ? Json{{"id", s.id}} : sourceJson(s));
    return Json{{"current", current},
                {"project", list},
                {"api", Json::array({ids ? Json{{"id", api.id}} : sourceJson(api)})},
                {"includeValues", {{"target", "c64"}}},
                {"lineNumber", line},
                {"column", column}};
  };
  // The first request brings every text whole.
  SourceRecord current = record("src/main.mbs", main);
  both("languageComplete", requestJson(sourceJson(current), false, 9, 3),
       requestJson(sourceJson(current), false, 9, 3));
  const std::vector<std::pair<int, int>> cursors{{4, 7}, {5, 3}, {6, 4}, {9, 2}, {1, 12}};
  for (std::size_t k = 0; k < edits.size(); ++k) {
    const Edit& e = edits[k];
    const std::size_t unitsBefore = utf16Length(main.substr(0, e.start));
    const std::size_t unitsSpan = utf16Length(main.substr(e.start, e.end - e.start));
    main = applyBytes(main, e);
    current.content = main;
    SCOPED_TRACE("edit " + std::to_string(k));
    const Json edit{
        {"id", current.id},
        {"edit", {{"start", unitsBefore}, {"end", unitsBefore + unitsSpan}, {"text", e.text}}}};
    // The edit travels once; the other calls name the text by id.
    both("languageAnalyse", {{"source", sourceJson(current)}}, {{"source", edit}});
    const Json id{{"id", current.id}};
    both("languageProcedurePicker", {{"source", sourceJson(current)}}, {{"source", id}});
    for (const auto& [line, column] : cursors) {
      for (const char* call : {"languageComplete", "languageSignature", "languageDefinition",
                               "languageUsages", "languageGoTo"}) {
        both(call, requestJson(sourceJson(current), false, line, column),
             requestJson(id, true, line, column));
      }
    }
    Json graphWhole = Json::array({sourceJson(current)}), graphIds = Json::array({id});
    for (const SourceRecord& s : project) {
      graphWhole.push_back(sourceJson(s));
      graphIds.push_back({{"id", s.id}});
    }
    both("languageIncludeGraph", {{"sources", graphWhole}, {"includeValues", {{"target", "c64"}}}},
         {{"sources", graphIds}, {"includeValues", {{"target", "c64"}}}});
  }
  // Only the edited text was analysed again: one analysis per edit, plus the first ones.
  EXPECT_EQ(session.analysesMade(), 1 + project.size() + 1 + edits.size());
}

TEST(LanguageSession, WrittenAnswersReadAsTheirValuesDumped) {
  // Quotes, backslashes, control characters and non-ASCII in names, types and documents: the
  // text written directly is what dumping its parsed value writes.
  Session session;
  SourceRecord odd = record("src/\xC3\xA9t\xC3\xA9 \"q\".mbs",
                            "CONST A\\B = 1\nDIM x AS \"T\"\x01\nPROC P(a\tb, \xC3\xBC\x7F)\nP\n");
  for (const bool withSession : {false, true}) {
    const std::string analysed =
        withSession
            ? callLanguage(session, "languageAnalyse", Json{{"source", sourceJson(odd)}}.dump())
            : callApi("languageAnalyse", Json{{"source", sourceJson(odd)}}.dump());
    EXPECT_EQ(dumpValue(Json::parse(analysed)), analysed);
    const Json request{{"current", sourceJson(odd)}, {"lineNumber", 4}, {"column", 2}};
    const std::string completed = callApi("languageComplete", request.dump());
    EXPECT_EQ(dumpValue(Json::parse(completed)), completed);
    EXPECT_NE(completed.find("Defined in \xC3\xA9t\xC3\xA9 \\\"q\\\".mbs"), std::string::npos);
  }
}

}  // namespace
