/*
 * Checks the small rules behind open documents: names, ids and URIs, the wording of prompts, and
 * the arithmetic of the code font and the tab strip. The functions are called with plain values
 * and judged by what they return, so no document or window is set up. For the tab strip, one
 * function sizes the scrollbar, one picks the tabs to draw and one finds the scroll position that
 * shows a given tab; all three measure in the same pixels.
 */
#include <gtest/gtest.h>

#include "marrow/core/document/documents.hpp"

using namespace marrow::core;
using namespace marrow::core::document;

// The lowest free name wins, with the bare name as the first and numbering from 2. Names in use
// are compared without regard to case, and only with the same extension in view, which is mbs
// unless another is passed.
TEST(Documents, UntitledNames) {
  EXPECT_EQ(untitledName({}), "untitled.mbs");
  EXPECT_EQ(untitledName({"untitled.mbs", "untitled-2.mbs"}), "untitled-3.mbs");
  EXPECT_EQ(untitledName({"UNTITLED.MBS"}), "untitled-2.mbs");
  EXPECT_EQ(untitledName({"untitled-2.mbs"}), "untitled.mbs");
  EXPECT_EQ(untitledName({"untitled.mbi", "Untitled-2.MBI"}, "mbi"), "untitled-3.mbi");
}

TEST(Documents, LanguagesIconsAndTextFiles) {
  struct Case {
    const char* path;
    const char* language;
    const char* icon;
    bool text;
  };
  // Extensions are matched without regard to case. The language cannot tell text from binary:
  // cfg.YML and image.png are both plaintext, yet only the first is a text file. A name without an
  // extension, such as Makefile, does not count as text.
  const Case cases[] = {
      {"/p/src/main.mbs", "marrowbasic", "MB", true},
      {"C:\\p\\src\\INC.MBI", "marrowbasic", "MI", true},
      {"old.bas", "marrowbasic", "MB", true},
      {"build/x.ASM", "vasm", "ASM", true},
      {"notes.markdown", "plaintext", "TXT", true},
      {"a.s", "plaintext", "TXT", true},
      {"cfg.YML", "plaintext", "TXT", true},
      {"sprites/a.c64sprite", "plaintext", "TXT", false},
      {"image.png", "plaintext", "TXT", false},
      {"Makefile", "plaintext", "TXT", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(documentLanguage(c.path), c.language) << c.path;
    EXPECT_EQ(tabIcon(c.path), c.icon) << c.path;
    EXPECT_EQ(isTextFile(c.path), c.text) << c.path;
  }
}

TEST(Documents, IdsUrisAndTooltips) {
  // Backslashes become slashes, so one Windows file written either way gets one id.
  EXPECT_EQ(documentId("C:\\p\\src\\a.mbs"), "file:C:/p/src/a.mbs");
  // encodeURIComponent keeps A-Z a-z 0-9 - _ . ! ~ * ' ( ) and encodes UTF-8 bytes otherwise.
  EXPECT_EQ(encodeUriComponent("aZ9-_.!~*'()"), "aZ9-_.!~*'()");
  EXPECT_EQ(encodeUriComponent("a b/c:d?e#f&g=h+i%j"), "a%20b%2Fc%3Ad%3Fe%23f%26g%3Dh%2Bi%25j");
  // Encoding goes byte by byte, so the two-byte é gives two escapes and the four-byte emoji gives
  // four.
  EXPECT_EQ(encodeUriComponent("\u00e9\U0001F680"), "%C3%A9%F0%9F%9A%80");
  // The whole id is encoded into a single path segment, its own slashes becoming %2F, and the
  // plain file name follows as the last segment.
  EXPECT_EQ(modelUri("file:/p/My Game/main.mbs", "main.mbs"),
            "marrowstudio://source/file%3A%2Fp%2FMy%20Game%2Fmain.mbs/main.mbs");

  EXPECT_EQ(tabTooltip("/p/a.mbs", false, false), "/p/a.mbs");
  EXPECT_EQ(tabTooltip("/p/a.mbs", true, false), "/p/a.mbs \u2014 changed on disk");
  EXPECT_EQ(tabTooltip("a.mbs", false, true), "a.mbs \u2014 unsaved changes");
  EXPECT_EQ(tabTooltip("a.mbs", true, true), "a.mbs \u2014 changed on disk, unsaved changes");
}

TEST(Documents, SwitchGuardWordings) {
  struct Case {
    std::size_t total;
    std::size_t ticked;
    const char* summary;
    const char* button;
  };
  // The summary counts what is lost and the button what is saved: with 3 changed and 2 ticked, 3 -
  // 2 = 1 file is discarded and 2 are saved. All ticked and none ticked have wordings of their
  // own.
  const Case cases[] = {
      {1, 1, "All 1 changed file will be saved.", "Save 1 file and continue"},
      {3, 3, "All 3 changed files will be saved.", "Save 3 files and continue"},
      {1, 0, "No files will be saved; the change is discarded.", "Discard and continue"},
      {2, 0, "No files will be saved; every change is discarded.", "Discard and continue"},
      {3, 2, "1 file will be discarded.", "Save 2 files and continue"},
      {4, 1, "3 files will be discarded.", "Save 1 file and continue"},
  };
  for (const auto& c : cases) {
    const auto texts = switchGuardTexts(c.total, c.ticked);
    EXPECT_EQ(texts.summary, c.summary);
    EXPECT_EQ(texts.button, c.button);
  }
}

TEST(Documents, WatcherWordings) {
  // A count of zero drops its part of the sentence, and with both at zero the dash goes too.
  EXPECT_EQ(projectFilesChangedMessage(0, 0), "Project files changed on disk.");
  EXPECT_EQ(projectFilesChangedMessage(1, 0),
            "Project files changed on disk \u2014 detected 1 new file");
  EXPECT_EQ(projectFilesChangedMessage(0, 2),
            "Project files changed on disk \u2014 2 files removed");
  EXPECT_EQ(projectFilesChangedMessage(3, 1),
            "Project files changed on disk \u2014 detected 3 new files; 1 file removed");
  EXPECT_EQ(reloadMenuLabel(1), "Reload 1 changed file");
  EXPECT_EQ(reloadMenuLabel(2), "Reload 2 changed files");
  EXPECT_EQ(reloadQuestion(1, 1), "Reload 1 changed file and discard unsaved edits in 1 of them?");
  EXPECT_EQ(reloadQuestion(3, 2), "Reload 3 changed files and discard unsaved edits in 2 of them?");
  // An empty list gives no message at all; a single file is named, while several are only counted.
  EXPECT_EQ(unsavedNotLoadedMessage({}), std::nullopt);
  EXPECT_EQ(unsavedNotLoadedMessage({"a.mbs"}),
            "a.mbs has unsaved edits, so the version on disk was not loaded.");
  EXPECT_EQ(unsavedNotLoadedMessage({"a.mbs", "b.mbs"}),
            "2 open files have unsaved edits, so the versions on disk were not loaded.");
}

TEST(Documents, CodeSize) {
  // Sizes are rounded and held to 10 to 32, and 14 stands in for anything that is not a positive
  // finite number. The sign is judged before rounding: 0.2 is positive and so becomes 10, although
  // it would round to 0 and then look like a missing size. Strings are read as numbers, with
  // blanks around them ignored.
  const std::vector<std::pair<Json, int>> cases{
      {Json(14), 14},     {Json(16.5), 17},    {Json(15.49), 15},      {Json(9.5), 10},
      {Json(3), 10},      {Json(0.2), 10},     {Json(40), 32},         {Json(0), 14},
      {Json(-5), 14},     {Json(nullptr), 14}, {Json("18"), 18},       {Json(" 20 "), 20},
      {Json("big"), 14},  {Json(""), 14},      {Json("Infinity"), 14}, {Json(true), 14},
      {Json::array(), 14}};
  for (const auto& [value, size] : cases) EXPECT_EQ(codeSize(value), size) << value.dump();
  // The height is the size times 23/14, rounded to the nearest whole number.
  EXPECT_EQ(codeLineHeight(14), 23);
  EXPECT_EQ(codeLineHeight(10), 16);  // 16.43
  EXPECT_EQ(codeLineHeight(32), 53);  // 52.57
  EXPECT_EQ(codeLineHeight(20), 33);  // 32.86
}

TEST(Documents, TabScrollbar) {
  // The arguments are track, visible width, content width and scroll position. The thumb takes the
  // visible share of the track, 200 * 400 / 800 = 100.
  auto bar = tabScrollbar(200, 400, 800, 0);
  EXPECT_TRUE(bar.overflow);
  EXPECT_DOUBLE_EQ(bar.thumb, 100);
  EXPECT_DOUBLE_EQ(bar.offset, 0);
  bar = tabScrollbar(200, 400, 800, 400);
  EXPECT_DOUBLE_EQ(bar.offset, 100);  // scrolled to the end: thumb at the end of the track
  // Half of the scroll range of 800 - 400 moves the thumb through half of its free track of 200 -
  // 100, hence 50.
  bar = tabScrollbar(200, 400, 800, 200);
  EXPECT_DOUBLE_EQ(bar.offset, 50);
  bar = tabScrollbar(200, 100, 10000, 0);
  EXPECT_DOUBLE_EQ(bar.thumb, 24);  // never thinner than 24
  // The thumb fills the track, so there is no room to move and the offset stays 0 even at the end
  // of the scroll range.
  bar = tabScrollbar(20, 100, 10000, 9900);
  EXPECT_DOUBLE_EQ(bar.thumb, 20);  // but never wider than the track
  EXPECT_DOUBLE_EQ(bar.offset, 0);
  bar = tabScrollbar(200, 400, 400, 0);
  EXPECT_FALSE(bar.overflow);
  EXPECT_DOUBLE_EQ(bar.offset, 0);
}

TEST(Documents, TabWindowDrawsOnlyTheTabsNearTheVisibleSpan) {
  // The drawn tabs are first up to but not including end, and before and after are the widths left
  // out on each side. The three parts must add up to 1,000, or the strip would change length while
  // scrolling: 400 + 3 * 100 + 300 for the span 450 to 650.
  const std::vector<double> widths(10, 100);  // a strip of 1,000 px
  struct Case {
    double scroll, visible, overscan;
    std::size_t first, end;
    double before, after;
  } cases[] = {
      {0, 250, 0, 0, 3, 0, 700},       // the third tab is half in view, so it is drawn
      {0, 250, 100, 0, 4, 0, 600},     // overscan past the end of the span
      {450, 200, 0, 4, 7, 400, 300},   // starting inside a tab
      {400, 200, 0, 4, 6, 400, 400},   // a tab ending exactly at the span's start is left out
      {900, 300, 300, 6, 10, 600, 0},  // at the end
      {0, 2000, 0, 0, 10, 0, 0},       // everything fits
  };
  for (const auto& c : cases) {
    const auto w = tabWindow(widths, c.scroll, c.visible, c.overscan);
    EXPECT_EQ(w.first, c.first) << c.scroll;
    EXPECT_EQ(w.end, c.end) << c.scroll;
    EXPECT_DOUBLE_EQ(w.before, c.before) << c.scroll;
    EXPECT_DOUBLE_EQ(w.after, c.after) << c.scroll;
  }
  const auto none = tabWindow({}, 0, 300, 100);
  EXPECT_EQ(none.first, 0u);
  EXPECT_EQ(none.end, 0u);
}

TEST(Documents, TabScrollToMovesTheLeastThatShowsTheTab) {
  // The tabs start at 0, 100, 150 and 450 and the strip ends at 550, so showing the end of the
  // last tab in a view of 200 needs 550 - 200 = 350.
  const std::vector<double> widths{100, 50, 300, 100};
  EXPECT_DOUBLE_EQ(tabScrollTo(widths, 1, 0, 200), 0);      // already whole in view
  EXPECT_DOUBLE_EQ(tabScrollTo(widths, 0, 120, 200), 0);    // left of the view: its start
  EXPECT_DOUBLE_EQ(tabScrollTo(widths, 3, 0, 200), 350);    // right of the view: its end at the edge
  EXPECT_DOUBLE_EQ(tabScrollTo(widths, 2, 0, 200), 150);    // wider than the strip: its start
  EXPECT_DOUBLE_EQ(tabScrollTo(widths, 9, 42, 200), 42);    // no such tab
}
