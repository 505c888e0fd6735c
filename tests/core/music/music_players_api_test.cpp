// The Music Workshop's player and mix calls, through the same door the screen uses.
#include <gtest/gtest.h>

#include "marrow/core/common/api.hpp"
#include "support/api_call.hpp"
#include "marrow/core/music/song.hpp"

using namespace marrow::core;

namespace {

using marrow::test::call;
using marrow::test::value;

// Notes stand in the first three lanes of row 0, and the fourth lane stays enabled but empty. The
// three-byte sample has an odd length on purpose, so the exported bank has to be padded. The song
// goes through its writer, so the calls get the JSON that a saved file would hold.
Json songJson() {
  music::Song s = music::blankSong();
  s.name = "Api Song";
  s.patterns[0].rows[0][0].note = "C-4";
  s.patterns[0].rows[0][1].note = "E-4";
  s.patterns[0].rows[0][2].note = "G-4";
  s.amigaSamples = {music::makeSample(1, "one", {1, 2, 3})};
  return Json::parse(music::writeSong(s));
}

}  // namespace

TEST(MusicPlayerApi, ExportsTheChosenPlayerWithItsBank) {
  const Json out = value("musicPlayerExport", {{"song", songJson()}, {"previewTarget", "amiga"}, {"projectTarget", "amiga"}});
  EXPECT_EQ(out["kind"], "amigaDma");
  EXPECT_EQ(out["includeName"], "api-song-player.mbi");
  EXPECT_EQ(out["bankFile"], "src/api-song-samples.bin");
  // The three sample bytes come back with one zero added, which makes the length even.
  EXPECT_EQ(music::decodeBase64(out["bank"].get<std::string>()), (std::vector<std::uint8_t>{1, 2, 3, 0}));
  const Json portable = value("musicPlayerExport", {{"song", songJson()}, {"previewTarget", "portable"}, {"projectTarget", "nes"}});
  EXPECT_EQ(portable["kind"], "portable");
  // The portable player carries no sample bank, so its file name is an empty string even though
  // the song has a sample.
  EXPECT_EQ(portable["bankFile"], "");
  // This goes through call and not value, because the test needs the whole answer with its ok flag
  // and error text.
  const Json bad = call("musicPlayerExport", {{"song", {{"format", "nope"}}}, {"previewTarget", "amiga"}});
  EXPECT_FALSE(bad["ok"].get<bool>());
  EXPECT_NE(bad["error"].get<std::string>().find("Invalid Music Workshop project file."), std::string::npos);
}

// The count is of enabled lanes and not of lanes with notes: the song has notes in three lanes,
// yet the message says 4. When the target has enough voices the answer is null, not an empty
// string.
TEST(MusicPlayerApi, WarnsWhenLanesOutnumberVoices) {
  EXPECT_EQ(value("musicVoiceWarning", {{"song", songJson()}, {"target", "coco"}}),
            "4 lanes are enabled, and the TRS-80 Color Computer plays 1 voice at once, so some notes will not be "
            "heard where the lanes overlap.");
  EXPECT_TRUE(value("musicVoiceWarning", {{"song", songJson()}, {"target", "amiga"}}).is_null());
}

TEST(MusicPlayerApi, AMixIsSteppedToItsWavAndACancelledOneIsGone) {
  const Json start = value("musicMixStart", {{"song", songJson()}});
  // The blank song plays one pattern of 32 rows once, which gives the 32 in the status.
  EXPECT_EQ(start["status"], "Mixing 32 rows…");
  const int id = start["id"].get<int>();
  // The step is declared outside the loop and assigned in its condition, so the answer that ended
  // the loop can still be checked below. The limit of ten steps turns a mix that never finishes
  // into a failed check instead of a hang.
  Json step;
  for (int i = 0; i < 10 && !(step = value("musicMixStep", {{"id", id}, {"voices", 1}}))["done"].get<bool>(); ++i) {
  }
  EXPECT_TRUE(step["done"].get<bool>());
  EXPECT_EQ(step["status"], "Mixing 32 rows… 100%");
  const auto wav = takeMusicMixWav(id);
  // A plain WAV header takes 44 bytes, so anything longer holds sound data as well. It is an
  // ASSERT because the next check reads the first four bytes.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_TRUE(takeMusicMixWav(id).empty());  // taken once

  const int other = value("musicMixStart", {{"song", songJson()}})["id"].get<int>();
  value("musicMixCancel", {{"id", other}});
  // Cancelling drops the job, so its id is refused from then on instead of answering with a
  // finished or empty mix.
  EXPECT_FALSE(call("musicMixStep", {{"id", other}})["ok"].get<bool>());
}
