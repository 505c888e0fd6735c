// The help pages' markdown tree, heading ids and links.
#include "marrow/core/help/markdown.hpp"

#include <gtest/gtest.h>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;
using namespace marrow::core::help;

namespace {

Json text(const std::string& t) { return {{"type", "text"}, {"text", t}}; }
// A braced list of nodes becomes a JSON array, while a list of name and value pairs becomes an
// object; the expected trees below depend on that difference.
Json node(const std::string& type, Json children) {
  return {{"type", type}, {"children", std::move(children)}};
}

}  // namespace

TEST(HelpMarkdown, BlocksInOrderWithCrlfAndBlankLines) {
  const Json blocks = parseMarkdown(
      "# Title ##\r\n\r\nFirst line\r\n  second line\r\n## Next\n"
      "```basic\nPRINT \"# not a heading\"\n\n  - kept\n```\n"
      "* * *\n- one\n* two\n+ three\n1. first\n2. second\n"
      "> quoted\n>more\nplain\n---\n");
  // The count is asserted first because indexing a const array past its end is undefined. Ten also
  // proves the grouping: the three bullet marks share one list, and "* * *" is a rule rather than
  // a list item.
  ASSERT_EQ(blocks.size(), 10u) << blocks.dump();
  // The closing "##" is dropped from both the text and the id.
  EXPECT_EQ(blocks[0], Json({{"type", "heading"},
                             {"level", 1},
                             {"id", "help-heading-title"},
                             {"children", {text("Title")}}}));
  // The line break and the second line's indent shrink to one space.
  EXPECT_EQ(blocks[1], node("paragraph", {text("First line second line")}));
  EXPECT_EQ(blocks[2]["level"], 2);
  // Inside a fence the "#" line, the blank line and the indented dash stay as written; only the
  // newline before the closing fence is left out.
  EXPECT_EQ(blocks[3], Json({{"type", "code"},
                             {"language", "basic"},
                             {"text", "PRINT \"# not a heading\"\n\n  - kept"}}));
  EXPECT_EQ(blocks[4], Json({{"type", "rule"}}));
  // An unordered list still carries start, set to 1.
  EXPECT_EQ(blocks[5], Json({{"type", "list"},
                             {"ordered", false},
                             {"start", 1},
                             {"items", {{text("one")}, {text("two")}, {text("three")}}}}));
  EXPECT_EQ(blocks[6]["ordered"], true);
  EXPECT_EQ(blocks[6]["items"], Json({{text("first")}, {text("second")}}));
  // A paragraph does not swallow a following quote, and a quote ends at the first plain line.
  EXPECT_EQ(blocks[7], node("quote", {text("quoted more")}));
  EXPECT_EQ(blocks[8], node("paragraph", {text("plain")}));
  EXPECT_EQ(blocks[9], Json({{"type", "rule"}}));
}

TEST(HelpMarkdown, BlocksThatEndEarlyOrNeverClose) {
  // A list switches kind: two lists. An unclosed fence runs to the end.
  const Json blocks = parseMarkdown("- a\n3. b\n4. c\nnot a list\n```\ncode\n# still code");
  ASSERT_EQ(blocks.size(), 4u) << blocks.dump();
  // The number of the first item, 3, becomes the start of the list.
  EXPECT_EQ(blocks[1]["start"], 3);
  // A plain line straight after an item ends the list instead of joining that item.
  EXPECT_EQ(blocks[2], node("paragraph", {text("not a list")}));
  EXPECT_EQ(blocks[3]["text"], "code\n# still code");
  // "#word" and a lone "#" are not headings; "####### x" has too many marks.
  for (const char* line : {"#word", "#", "####### seven"}) {
    EXPECT_EQ(parseMarkdown(line)[0]["type"], "paragraph") << line;
  }
  // A closing run counts only when it stands apart.
  EXPECT_EQ(parseMarkdown("### C# ###")[0]["children"], Json({text("C#")}));
  EXPECT_EQ(parseMarkdown("### Notes##")[0]["children"], Json({text("Notes##")}));
}

TEST(HelpMarkdown, TablesFillMissingCellsAndNeedASeparator) {
  const Json blocks = parseMarkdown(
      "| Name | Kind | Note |\n|:--- | :---: | ---: |\n| `PRINT` | statement |\n|a|b|c|d|\n\n"
      "a | b\n-- | --\n");
  // The blank line closes the table, so the second group of lines is judged on its own and becomes
  // a paragraph.
  ASSERT_EQ(blocks.size(), 2u) << blocks.dump();
  const Json& table = blocks[0];
  EXPECT_EQ(table["type"], "table");
  // The place of the colons sets the alignment: leading is left, both ends is center, trailing is
  // right.
  EXPECT_EQ(table["align"], Json({"left", "center", "right"}));
  EXPECT_EQ(table["header"], Json({{text("Name")}, {text("Kind")}, {text("Note")}}));
  ASSERT_EQ(table["rows"].size(), 2u);
  // The row has two cells under three headers, so the third is filled with an empty array of
  // inline nodes.
  EXPECT_EQ(table["rows"][0],
            Json({{{{"type", "code"}, {"text", "PRINT"}}}, {text("statement")}, Json::array()}));
  EXPECT_EQ(table["rows"][1].size(), 3u);  // cells past the header's columns are dropped
  // Two dashes do not make a separator.
  EXPECT_EQ(blocks[1], node("paragraph", {text("a | b -- | --")}));
}

TEST(HelpMarkdown, InlineMarksNestAndPrecedence) {
  const Json link = {{"type", "link"},
                     {"href", "../ref/print.md"},
                     {"children", {text("see "), node("strong", {text("PRINT")})}}};
  // The quoted title after the target is left out of the link, and marks inside the label are
  // still parsed.
  EXPECT_EQ(parseInline("Use [see **PRINT**](../ref/print.md \"Print\") now"),
            Json({text("Use "), link, text(" now")}));
  // Backticks win over stars, so "*b*" stays literal inside the code span, yet a code span may
  // itself sit inside emphasis.
  EXPECT_EQ(parseInline("`a *b*` *c `d`* __e__ _f_"),
            Json({{{"type", "code"}, {"text", "a *b*"}},
                  text(" "),
                  node("emphasis", {text("c "), {{"type", "code"}, {"text", "d"}}}),
                  text(" "),
                  node("strong", {text("e")}),
                  text(" "),
                  node("emphasis", {text("f")})}));
  // The single star must not close on either star of a "**" pair, or the emphasis would end before
  // the strong text.
  EXPECT_EQ(parseInline("*a **b** c*"),
            Json({node("emphasis", {text("a "), node("strong", {text("b")}), text(" c")})}));
  // Literal text: arithmetic, snake-case names, unclosed marks, an empty link target.
  for (const char* literal :
       {"2 * 3 * 4", "TILE_BACKEND and OUTPUT_TYPE", "`open", "**open", "[x]()", "[x] (y)"}) {
    // Each string must come back as one text node, so a mark that opens nothing has to merge with
    // the text around it.
    EXPECT_EQ(parseInline(literal), Json({text(literal)})) << literal;
  }
}

TEST(HelpMarkdown, ImagesKeepTheirAltTextAndTarget) {
  // The alt text is a plain string, not a list of child nodes, so marks within it are kept as
  // typed.
  const auto image = [](const std::string& alt, const std::string& src) {
    return Json{{"type", "image"}, {"alt", alt}, {"src", src}};
  };
  EXPECT_EQ(parseInline("![The *window*](images/window.png \"Title\")"),
            Json({image("The *window*", "images/window.png")}));
  // Brackets in the alt text are matched in pairs, so the first "]" does not end it, and the angle
  // brackets round the target are removed.
  EXPECT_EQ(parseInline("See ![a [b] c](<x.png>) and [link](p.md)"),
            Json({text("See "),
                  image("a [b] c", "x.png"),
                  text(" and "),
                  {{"type", "link"}, {"href", "p.md"}, {"children", {text("link")}}}}));
  // A linked picture is a link around an image.
  EXPECT_EQ(
      parseInline("[![shot](s.png)](big.png)"),
      Json({{{"type", "link"}, {"href", "big.png"}, {"children", {image("shot", "s.png")}}}}));
  // Without a target it is no image: the "!" stays text and the rest reads as it would.
  for (const char* literal : {"Wow!", "![x]()", "!", "![x] (y.png)"}) {
    EXPECT_EQ(parseInline(literal), Json({text(literal)})) << literal;
  }
  // An image alone on its line still sits in a paragraph, not in a block of its own.
  EXPECT_EQ(parseMarkdown("![Alone](a.png)\n"),
            Json({{{"type", "paragraph"}, {"children", {image("Alone", "a.png")}}}}));
}

TEST(HelpMarkdown, HeadingIdsAndDuplicates) {
  const struct {
    const char* heading;
    const char* id;
  } cases[] = {
      {"Troubleshooting", "help-heading-troubleshooting"},
      {"  `PRINT` *and* __INPUT__ ", "help-heading-print-and-input"},
      {"Build, check & run (⌘R)", "help-heading-build-check-run-r"},
      {"snake_case ~x~", "help-heading-snakecase-x"},
      {"***", "help-heading-section"},
      {"Über", "help-heading-ber"},
  };
  // Letters are lowered and each gap between words becomes one hyphen, even where a dropped "&"
  // leaves two spaces. Underscores vanish without a hyphen, so snake_case gives snakecase.
  // Non-ASCII characters are dropped, turning "Über" into "ber", and a heading with nothing left
  // falls back to "section".
  for (const auto& c : cases) EXPECT_EQ(headingId(c.heading), c.id) << c.heading;

  const Json blocks = parseMarkdown("# Build\n## Build\n### build!\n# Run");
  EXPECT_EQ(blocks[0]["id"], "help-heading-build");
  EXPECT_EQ(blocks[1]["id"], "help-heading-build-2");
  // Repeats are matched on the finished id, not on the heading text: "build!" also reduces to
  // build, so it is the third.
  EXPECT_EQ(blocks[2]["id"], "help-heading-build-3");
  EXPECT_EQ(blocks[3]["id"], "help-heading-run");
}

TEST(HelpMarkdown, LinksResolveAgainstThePage) {
  // The file cases start from the page's folder. For "./a//b/../my%20file.md" on /docs/index.md,
  // the dot and the empty part vanish, ".." cancels b, and %20 is decoded, giving /docs/a/my
  // file.md. Extra ".." parts stop at the root, and a page path with backslashes gives a result
  // with backslashes. The fragment stays encoded while the id is made from its decoded text. "%zz"
  // is not hex and stays, but %e9 decodes to a lone byte that is not valid UTF-8, so U+FFFD
  // replaces it.
  const struct {
    const char* href;
    const char* page;
    Json expected;
  } cases[] = {
      {"#troubleshooting",
       "Marrow Studio Guide.md",
       {{"kind", "anchor"}, {"id", "help-heading-troubleshooting"}}},
      {"#Build%20and%20run", "x.md", {{"kind", "anchor"}, {"id", "help-heading-build-and-run"}}},
      {"HTTPS://example.org/a", "x.md", {{"kind", "external"}, {"url", "HTTPS://example.org/a"}}},
      {"mailto:a@b.c", "x.md", {{"kind", "external"}, {"url", "mailto:a@b.c"}}},
      {"../ref/print.md",
       "/opt/marrowbasic/docs/guide/index.md",
       {{"kind", "file"},
        {"path", "/opt/marrowbasic/docs/ref/print.md"},
        {"fragment", nullptr},
        {"id", nullptr}}},
      {"./a//b/../my%20file.md#See%20Also",
       "/docs/index.md",
       {{"kind", "file"},
        {"path", "/docs/a/my file.md"},
        {"fragment", "See%20Also"},
        {"id", "help-heading-see-also"}}},
      {"../../../../up.md",
       "/docs/index.md",
       {{"kind", "file"}, {"path", "/up.md"}, {"fragment", nullptr}, {"id", nullptr}}},
      {"../ref/print.md",
       "C:\\mb\\docs\\index.md",
       {{"kind", "file"},
        {"path", "C:\\mb\\ref\\print.md"},
        {"fragment", nullptr},
        {"id", nullptr}}},
      {"other.md",
       "Tilemap Editor Guide.md",
       {{"kind", "file"}, {"path", "other.md"}, {"fragment", nullptr}, {"id", nullptr}}},
      {"bad%zz%e9.md",
       "/d/x.md",
       {{"kind", "file"},
        {"path", "/d/bad%zz\xEF\xBF\xBD.md"},
        {"fragment", nullptr},
        {"id", nullptr}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveHelpLink(c.href, c.page), c.expected) << c.href << " on " << c.page;
  }
}

TEST(HelpMarkdown, CallsAnswerTheTree) {
  const Json out = Json::parse(callApi("helpParse", R"({"text":"# A\n# A"})"));
  // Stops here on a failed call, since reading a missing key of a const object is undefined.
  ASSERT_TRUE(out["ok"].get<bool>()) << out.dump();
  EXPECT_EQ(out["value"][1]["id"], "help-heading-a-2");
  const Json link = Json::parse(callApi("helpLink", R"({"href":"b.md#x","pagePath":"/d/a.md"})"));
  EXPECT_EQ(link["value"]["path"], "/d/b.md");
  // A call without its text argument is answered with ok set to false rather than an exception.
  EXPECT_FALSE(Json::parse(callApi("helpParse", "{}"))["ok"].get<bool>());
}
