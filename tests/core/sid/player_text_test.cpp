// The players' text, whole, for tunes that reach every optional part: the player is kept as
// templates, and a change to one must be a change of the output someone meant. The expected
// files are the players as they were written line by line before the templates; when a player
// is changed on purpose, MARROW_WRITE_PLAYER_TEXT=1 writes them anew for review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "marrow/core/sid/import.hpp"
#include "marrow/core/sid/player_export.hpp"

using namespace marrow::core::sid;
namespace fs = std::filesystem;

namespace {

const fs::path kExpected = fs::path(__FILE__).parent_path() / "player_text";

std::vector<std::uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

Tune plain() {
  Tune t = blankTune();
  t.name = "Plain Tune";
  t.author = "Someone";
  t.patterns[0].rows[0][0] = {"C-4", 1, ""};
  t.patterns[0].rows[4][0] = {"OFF", 1, ""};
  return t;
}

Tune everything() {
  Tune t = plain();
  Patch& p = t.instruments[0];
  p.arpeggio = {0, 4, 7};
  p.arpeggioRate = 2;
  p.waveTable = {{2, "noise"}, {0, "pulse"}, {2, "triangle"}};
  p.vibratoDepth = 30;
  p.vibratoSpeed = 5;
  p.sync = true;
  p.filter = true;
  t.patterns[0].rows[1][1] = {"C-5", 1, "A47"};
  t.patterns[0].rows[2][2] = {"E-5", 1, "147"};
  return t;
}

struct Case {
  const char* file;
  std::function<std::string()> text;
};

}  // namespace

TEST(SidPlayerText, IsExactlyTheEstablishedText) {
  const fs::path tunes = fs::path(MARROW_TESTDATA_DIR) / "tunes";
  const Case cases[] = {
      {"plain.mbi", [] { return trackerPlayer(plain(), "tune.mbi"); }},
      {"everything.mbi", [] { return trackerPlayer(everything()); }},
      {"guard-voice.mbi",
       [] {
         Tune t = everything();
         t.voiceStealGuard = VoiceStealGuard{"SFX_BUSY", "SFX_VOICE", {"SFX_BUSY", "", "SFX_LOUD"}, -1};
         return trackerPlayer(t, "song.mbi");
       }},
      {"guard-busy.mbi",
       [] {
         Tune t = plain();
         t.voiceStealGuard = VoiceStealGuard{"SFX_BUSY", "", {"", "", ""}, 0};
         return trackerPlayer(t);
       }},
      {"dojo.mbi", [&] { return trackerPlayer(importGoatTracker(readBytes(tunes / "goattracker/dojo.sng")).tune, "dojo.mbi"); }},
      {"airwolf-exact.mbi",
       [&] { return exactPlayer(importSid(readBytes(tunes / "sid/Airwolf.sid"), {.maxFrames = 600, .wallSeconds = 60}).tune); }},
  };
  const bool write = std::getenv("MARROW_WRITE_PLAYER_TEXT") != nullptr;
  for (const auto& c : cases) {
    const std::string text = c.text();
    const fs::path file = kExpected / c.file;
    if (write) {
      std::ofstream(file, std::ios::binary) << text;
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << c.file;
  }
}
