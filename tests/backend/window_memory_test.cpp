/*
 * Exercises how a window's geometry is saved to a small JSON file, read back and applied to a
 * window. A fake window supplies the answers and records the calls made on it, a temporary folder
 * holds the file, and a hand-set clock drives the write throttle, so no real window or waiting is
 * needed. The restore tests write the file first and then look at the fake; the remember tests set
 * the fake's answers and then read the file.
 */
#include <gtest/gtest.h>

#include "app/window_memory.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend;
using marrow::test::TempDir;
using namespace std::chrono_literals;

namespace {

// A window whose answers the test sets, recording what the rules did to it.
struct FakeWindow : WindowHandle {
  // Stays empty until setSize is called, so has_value() tells a size that was left alone from one
  // that was applied.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> sizeSet;
  std::optional<std::pair<std::int32_t, std::int32_t>> positionSet;
  bool maximizedSet = false;
  // The answers are optionals because a window may be unable to give them; nullopt plays that
  // case. The defaults describe an ordinary window on one screen, so a test changes only the
  // answer it is about.
  std::optional<std::vector<Rect>> screens = std::vector<Rect>{{0, 0, 1920, 1080}};
  std::optional<bool> maximized = false;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> outer = std::pair{1280u, 800u};
  std::optional<std::pair<std::int32_t, std::int32_t>> position = std::pair{100, 50};
  std::optional<double> scale = 1.0;

  void setSize(std::uint32_t w, std::uint32_t h) override { sizeSet = {w, h}; }
  void setPosition(std::int32_t x, std::int32_t y) override { positionSet = {x, y}; }
  void maximize() override { maximizedSet = true; }
  std::optional<std::vector<Rect>> monitors() override { return screens; }
  std::optional<bool> isMaximized() override { return maximized; }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> outerSize() override { return outer; }
  std::optional<std::pair<std::int32_t, std::int32_t>> outerPosition() override { return position; }
  std::optional<double> scaleFactor() override { return scale; }
};

// Member order matters: path is built from dir and memory from path, in order of declaration. The
// clock lambda captures this, so a copied fixture would still read the first one's now.
struct Fixture {
  TempDir dir;
  std::string path = dir / "MarrowStudio/window.json";
  std::chrono::steady_clock::time_point now{};
  WindowMemory memory{path, [this] { return now; }};
  FakeWindow window;
};

}  // namespace

TEST(WindowMemory, FileFormat) {
  // Output has a fixed key order, while input may come in any: the next string lists the keys in
  // reverse. Negative coordinates are valid.
  EXPECT_EQ(serializeWindowState({120, 64, 1280, 800, false}),
            R"({"x":120,"y":64,"width":1280,"height":800,"maximized":false})");
  EXPECT_EQ(parseWindowState(R"({"maximized":true,"height":600,"width":900,"y":-5,"x":-1200})"),
            (WindowState{-1200, -5, 900, 600, true}));
  // One bad field refuses the whole state instead of being filled in. The last x, 3000000000, does
  // not fit the signed 32-bit range, which ends at 2147483647.
  for (const char* bad :
       {"", "not json", "[]", R"({"x":1,"y":2,"width":900,"height":600})",
        R"({"x":1,"y":2,"width":-900,"height":600,"maximized":false})",
        R"({"x":1.5,"y":2,"width":900,"height":600,"maximized":false})",
        R"({"x":1,"y":2,"width":900,"height":600,"maximized":"no"})",
        R"({"x":3000000000,"y":2,"width":900,"height":600,"maximized":false})"}) {
    EXPECT_FALSE(parseWindowState(bad)) << bad;
  }
}

TEST(WindowMemory, RestoreAppliesUsableStateOnly) {
  struct Case {
    const char* name;
    const char* file;  // null: no file
    bool sized, placed, maximized, recorded;
  };
  // A size below 800 by 560 drops everything, so 559 fails by one. A bad position costs only the
  // position: x 2500 lies past the 1920 wide screen, yet size and maximised state are still
  // applied.
  const Case cases[] = {
      {"no file", nullptr, false, false, false, false},
      {"corrupt", "{\"x\":1", false, false, false, false},
      {"too narrow", R"({"x":10,"y":10,"width":640,"height":600,"maximized":false})", false, false, false, false},
      {"too short", R"({"x":10,"y":10,"width":900,"height":559,"maximized":false})", false, false, false, false},
      {"on screen", R"({"x":10,"y":10,"width":900,"height":600,"maximized":false})", true, true, false, true},
      {"in the slack left of a monitor", R"({"x":-64,"y":-32,"width":900,"height":600,"maximized":false})", true, true, false, true},
      {"gone monitor", R"({"x":2500,"y":10,"width":900,"height":600,"maximized":true})", true, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    if (c.file) f.dir.write("MarrowStudio/window.json", c.file);
    f.memory.restore(f.window);
    EXPECT_EQ(f.window.sizeSet.has_value(), c.sized);
    EXPECT_EQ(f.window.positionSet.has_value(), c.placed);
    EXPECT_EQ(f.window.maximizedSet, c.maximized);
    EXPECT_EQ(f.memory.lastState().has_value(), c.recorded);
    if (c.sized) {
      EXPECT_EQ(*f.window.sizeSet, (std::pair{900u, 600u}));
    }
  }
}

TEST(WindowMemory, RestorePlacesWhenMonitorsAreUnknown) {
  Fixture f;
  f.dir.write("MarrowStudio/window.json",
              R"({"x":5000,"y":5000,"width":900,"height":600,"maximized":false})");
  // Without a monitor list there is nothing to judge 5000, 5000 against, so the stored position is
  // used.
  f.window.screens = std::nullopt;
  f.memory.restore(f.window);
  EXPECT_EQ(f.window.positionSet, (std::pair{5000, 5000}));
}

TEST(WindowMemory, RememberThrottlesMovesButNotForcedWrites) {
  Fixture f;
  f.memory.remember(f.window, false);
  EXPECT_EQ(f.dir.read("MarrowStudio/window.json"),
            R"({"x":100,"y":50,"width":1280,"height":800,"maximized":false})");

  f.window.position = std::pair{300, 200};
  f.now += 500ms;
  f.memory.remember(f.window, false);  // within 0.8 s: dropped
  EXPECT_NE(f.dir.read("MarrowStudio/window.json").find(R"("x":100)"), std::string::npos);
  // Now 900 ms after the written call but only 400 ms after the dropped one, so this passes only
  // if a dropped call leaves the interval running.
  f.now += 400ms;
  f.memory.remember(f.window, false);
  EXPECT_NE(f.dir.read("MarrowStudio/window.json").find(R"("x":300)"), std::string::npos);

  f.window.position = std::pair{-40, 10};
  f.now += 1ms;
  f.memory.remember(f.window, true);  // focus loss, close: always written
  EXPECT_NE(f.dir.read("MarrowStudio/window.json").find(R"("x":-40)"), std::string::npos);
}

TEST(WindowMemory, RememberScalesAndClampsSizes) {
  struct Case {
    std::uint32_t w, h;
    double scale;
    std::uint32_t ew, eh;
  };
  // Outer size is divided by the scale, rounded, then raised to at least 800 by 560, each side on
  // its own.
  const Case cases[] = {
      {2560, 1600, 2.0, 1280, 800},  // Retina
      {1000, 700, 1.0, 1000, 700},
      {1001, 1121, 2.0, 800, 561},   // 500.5 rounds to 501, then raised to 800; 560.5 -> 561
      {300, 200, 1.0, 800, 560},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.window.outer = std::pair{c.w, c.h};
    f.window.scale = c.scale;
    f.memory.remember(f.window, true);
    const auto state = parseWindowState(f.dir.read("MarrowStudio/window.json"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->width, c.ew) << c.w;
    EXPECT_EQ(state->height, c.eh) << c.h;
  }
}

TEST(WindowMemory, MaximisedKeepsNormalGeometry) {
  Fixture f;
  f.window.maximized = true;
  f.memory.remember(f.window, true);  // first run, no normal geometry yet: nothing written
  EXPECT_FALSE(f.memory.lastState());
  EXPECT_EQ(f.dir.read("MarrowStudio/window.json"), "");

  f.window.maximized = false;
  f.memory.remember(f.window, true);
  f.window.maximized = true;
  // The maximised window reports the full screen, but the file must keep the earlier 1280 by 800
  // at 100, 50 and change only the flag.
  f.window.outer = std::pair{1920u, 1080u};
  f.window.position = std::pair{0, 0};
  f.memory.remember(f.window, true);
  EXPECT_EQ(f.dir.read("MarrowStudio/window.json"),
            R"({"x":100,"y":50,"width":1280,"height":800,"maximized":true})");
}

TEST(WindowMemory, UnreadableWindowOrFolderWritesNothing) {
  Fixture f;
  // Each missing answer is tried with the others present, so either one alone must stop the write.
  f.window.maximized = std::nullopt;
  f.memory.remember(f.window, true);
  f.window.maximized = false;
  f.window.outer = std::nullopt;
  f.memory.remember(f.window, true);
  EXPECT_EQ(f.dir.read("MarrowStudio/window.json"), "");

  // A file where the folder should be: the write is skipped, the state still kept.
  TempDir dir;
  dir.write("MarrowStudio", "not a folder");
  WindowMemory memory(dir / "MarrowStudio/window.json");
  FakeWindow window;
  memory.remember(window, true);
  EXPECT_EQ(dir.read("MarrowStudio"), "not a folder");
  EXPECT_TRUE(memory.lastState());

  // With no path there is nothing to read or write, but the state is still kept in memory.
  WindowMemory noPath(std::nullopt);
  noPath.restore(window);
  noPath.remember(window, true);
  EXPECT_TRUE(noPath.lastState());
}
