// The SID Music Workshop's calls, through the same door the screen uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "marrow/core/common/api.hpp"
#include "support/api_call.hpp"
#include "marrow/core/sid/import.hpp"
#include "marrow/core/sid/player_export.hpp"
#include "marrow/core/sid/preview.hpp"

using namespace marrow::core;
using namespace marrow::core::sid;
namespace fs = std::filesystem;

namespace {

using marrow::test::call;
using marrow::test::value;
using marrow::test::error;

}  // namespace

TEST(SidCalls, TuneFileRoundTripAndRefusal) {
  const Json demo = value("sidTuneDemo");
  const std::string text = value("sidTuneWrite", {{"tune", demo}}).get<std::string>();
  EXPECT_EQ(text, writeTune(demoTune()));
  EXPECT_EQ(value("sidTuneRead", {{"text", text}}), demo);
  EXPECT_EQ(value("sidTuneBlank")["name"], blankTune().name);
  // The reader's own refusal comes back as the call's error.
  std::string refusal;
  // The wording is taken from readTune() itself, so the test does not have to repeat it. If
  // nothing is thrown, refusal stays empty and the assertion after the block fails.
  try {
    readTune("{\"format\":\"something else\"}");
  } catch (const std::exception& e) {
    refusal = e.what();
  }
  ASSERT_FALSE(refusal.empty());
  EXPECT_EQ(error("sidTuneRead", {{"text", "{\"format\":\"something else\"}"}}), refusal);
}

TEST(SidCalls, IncrementalRenderGivesTheWholeRendersSamplesAndWav) {
  const Json demo = value("sidTuneDemo");
  const auto whole = renderPreview(demoTune(), {std::nullopt, 2.5, 0});
  const Json start = value("sidRenderStart", {{"tune", demo}, {"seconds", 2.5}});
  EXPECT_EQ(start["totalSamples"], whole.size());
  const int id = start["id"];
  std::vector<int> frames;
  int slices = 0;
  // slices also counts the call that finishes: 2.5 s is 110250 samples, taken as 44100, 44100 and
  // 22050.
  for (bool done = false; !done; ++slices) {
    const Json slice = value("sidRenderSlice", {{"id", id}, {"samples", 44100}});
    // from counts samples, while frames holds two values for each, left and right. A slice must
    // begin exactly where the last one ended, or samples would be lost or repeated.
    EXPECT_EQ(slice["from"].get<std::size_t>() * 2, frames.size());
    for (const Json& f : slice["frames"]) frames.push_back(f);
    done = slice["done"];
    EXPECT_DOUBLE_EQ(slice["progress"].get<double>(), static_cast<double>(frames.size()) / 2 / whole.size());
  }
  EXPECT_EQ(slices, 3);
  // 16-bit stereo: both channels the sample, scaled as the WAV writer scales it.
  const auto wav = encodeWav(whole);
  ASSERT_EQ(frames.size() * 2 + 44, wav.size());
  for (std::size_t i = 0; i < frames.size(); ++i)
    ASSERT_EQ(static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8), frames[i]) << i;
  // The finished render stays available under its id after the last slice, until it is replaced or
  // cancelled.
  EXPECT_EQ(value("sidRenderWav", {{"id", id}}).get<std::vector<int>>(), std::vector<int>(wav.begin(), wav.end()));

  // A new render replaces the one in progress; a cancelled one is gone.
  const int second = value("sidRenderStart", {{"tune", demo}, {"pattern", 0}, {"audition", true}})["id"];
  EXPECT_NE(second, id);
  EXPECT_EQ(error("sidRenderSlice", {{"id", id}}), "This SID preview render was cancelled or replaced.");
  value("sidRenderCancel", {{"id", second}});
  EXPECT_EQ(error("sidRenderWav", {{"id", second}}), "This SID preview render was cancelled or replaced.");
  Json empty = demo;
  // The refusal comes from the start call itself, before an id is handed out.
  empty["patternEnabled"] = Json::array();
  EXPECT_EQ(error("sidRenderStart", {{"tune", empty}}), "Add an enabled pattern with rows before playing");
}

// The binary door hands over the same frames as the JSON call, slice by slice.
TEST(SidCalls, BinarySlicesMatchTheJsonSlices) {
  const Json demo = value("sidTuneDemo");
  const int json = value("sidRenderStart", {{"tune", demo}, {"seconds", 1.5}})["id"];
  std::vector<int> expected;
  // This render has to run to its end before the next sidRenderStart, because starting another
  // replaces it.
  for (bool done = false; !done;) {
    const Json slice = value("sidRenderSlice", {{"id", json}, {"samples", 30000}});
    for (const Json& f : slice["frames"]) expected.push_back(f);
    done = slice["done"];
  }
  const int id = value("sidRenderStart", {{"tune", demo}, {"seconds", 1.5}})["id"];
  std::vector<std::int16_t> got;
  // Sample counts passed to the call are per channel, so the buffer needs twice as many 16-bit
  // values.
  std::vector<std::int16_t> buffer(2 * 30000);
  bool done = false;
  int slices = 0;
  while (!done) {
    const long n = sidRenderSliceInto(id, 30000, buffer.data(), 30000, done);
    // A refused render returns -1. Stopping here keeps that from being used as a length in the
    // insert, and a return of 0 from looping forever.
    ASSERT_GT(n, 0);
    got.insert(got.end(), buffer.begin(), buffer.begin() + 2 * n);
    ++slices;
  }
  // 1.5 s is 66150 samples: 30000, 30000 and 6150.
  EXPECT_EQ(slices, 3);
  EXPECT_EQ(std::vector<int>(got.begin(), got.end()), expected);
  // A slice never writes past the room it is given.
  const int small = value("sidRenderStart", {{"tune", demo}, {"seconds", 1.0}})["id"];
  // Space for 100 stereo samples is 200 values; the two extra 7s lie just past it. 5000 samples
  // are asked for, so an overrun would overwrite room[200].
  std::vector<std::int16_t> room(2 * 100 + 2, 7);
  EXPECT_EQ(sidRenderSliceInto(small, 5000, room.data(), 100, done), 100);
  EXPECT_EQ(room[200], 7);
  value("sidRenderCancel", {{"id", small}});
  // The raw call has no error text to return, so a cancelled id shows up as -1.
  EXPECT_EQ(sidRenderSliceInto(small, 100, room.data(), 100, done), -1);
}

TEST(SidCalls, ExportThroughEitherPlayer) {
  const Json demo = value("sidTuneDemo");
  const Json tracker = value("sidExport", {{"tune", demo}, {"player", "tracker"}, {"includeName", "song.mbi"}});
  EXPECT_EQ(tracker["text"], trackerPlayer(demoTune(), "song.mbi"));
  // The memory figure is the same text that memoryFigure() gives for the tune, not a raw byte
  // count.
  EXPECT_EQ(tracker["memory"], memoryFigure(demoTune()));
  EXPECT_FALSE(error("sidExport", {{"tune", demo}, {"player", "exact"}}).empty());  // the demo has no register stream
  // An unknown player name is refused with a message that lists the accepted ones.
  EXPECT_NE(error("sidExport", {{"tune", demo}, {"player", "loud"}}).find("`tracker` or `exact`"), std::string::npos);
}

TEST(SidCalls, ImportFromBytes) {
  const fs::path sng = fs::path(MARROW_TESTDATA_DIR) / "tunes/goattracker/dojo.sng";
  std::ifstream in(sng, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // A file that cannot be opened reads as no bytes at all, so a missing test tune is reported here
  // and not as a puzzling import failure.
  ASSERT_FALSE(bytes.empty());
  const ImportResult direct = importTuneFile("dojo.sng", bytes);
  const Json r = value("sidImport", {{"fileName", "dojo.sng"}, {"bytes", bytes}});
  // Compared as parsed JSON, so spacing in the written tune text does not matter.
  EXPECT_EQ(r["tune"], Json::parse(writeTune(direct.tune)));
  EXPECT_EQ(r["warnings"].get<std::vector<std::string>>(), direct.warnings);
  // The file name's ending picks the reader: three arbitrary bytes called x.mid are refused as
  // MIDI.
  EXPECT_EQ(error("sidImport", {{"fileName", "x.mid"}, {"bytes", std::vector<int>{1, 2, 3}}}), "This is not a Standard MIDI file.");
}
