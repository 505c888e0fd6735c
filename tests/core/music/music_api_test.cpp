// The Music Workshop's song-model calls, through the same door the screen uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "marrow/core/common/api.hpp"
#include "support/api_call.hpp"
#include "marrow/core/music/import.hpp"

using namespace marrow::core;
using namespace marrow::core::music;
namespace fs = std::filesystem;

namespace {

using marrow::test::call;
using marrow::test::value;
using marrow::test::error;

// Each byte is cast to uint8_t before it goes into the array, because char may be signed and byte
// 0xFF would then travel as -1 instead of 255. A file that cannot be opened reads as an empty
// array, so a wrong path shows up later as a refused import.
Json bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  Json out = Json::array();
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) out.push_back(static_cast<std::uint8_t>(*it));
  return out;
}

}  // namespace

TEST(MusicCalls, SongFileRoundTripAndRefusal) {
  const Json blank = value("musicSongBlank");
  const std::string text = value("musicSongWrite", {{"song", blank}}).get<std::string>();
  EXPECT_EQ(text, writeSong(blankSong()));
  EXPECT_EQ(value("musicSongRead", {{"text", text}}), blank);
  // The text is valid JSON with the wrong format, so the refusal comes from checking its contents
  // and not from a parse failure.
  EXPECT_EQ(error("musicSongRead", {{"text", "{\"format\":\"x\"}"}}), "Invalid Music Workshop project file.");
  const Json presets = value("musicEnvelopePresets");
  EXPECT_EQ(presets["swell"]["sustain"], 2);
  EXPECT_EQ(presets["pluck"]["rates"], Json({0, 10, 25, 45}));
}

TEST(MusicCalls, ImportsAnswerTheSongAndItsWarnings) {
  const fs::path mod = fs::path(MARROW_TESTDATA_DIR) / "music/mod/circuslinux/hiscore.mod";
  const Json r = value("musicImport", {{"fileName", "hiscore.mod"}, {"bytes", bytesOf(mod)}});
  EXPECT_EQ(r["song"]["format"], "marrowstudio-music");
  EXPECT_EQ(r["song"]["amigaSamples"].size(), 5u);
  EXPECT_GE(r["warnings"].size(), 4u);
  // Three bytes cannot hold a module. The expected text has two parts, the call's own prefix and
  // then the importer's reason.
  EXPECT_EQ(error("musicImport", {{"fileName", "x.mod"}, {"bytes", Json::array({1, 2, 3})}}),
            "Could not convert ProTracker module: This file is too short to be a ProTracker module.");

  const fs::path wav = fs::path(MARROW_TESTDATA_DIR) / "music/samples/speech-u8-mono-8363.wav";
  const Json s = value("musicImportSample",
                       {{"song", value("musicSongBlank")}, {"fileName", "speech.wav"}, {"bytes", bytesOf(wav)}, {"amigaProject", true}});
  // The bank starts empty, so the sample gets id 1. The blank song already holds instruments 1 to
  // 4, so the new one gets id 5 and sits at index 4, with its sample field naming the new sample's
  // id.
  EXPECT_EQ(s["sampleId"], 1);
  EXPECT_EQ(s["instrumentId"], 5);
  EXPECT_EQ(s["song"]["amigaSamples"][0]["lengthBytes"], 14639);
  EXPECT_EQ(s["song"]["instruments"][4]["sample"], 1);
  // The same song and bytes are refused once amigaProject is left out, so a missing flag counts as
  // false.
  EXPECT_EQ(error("musicImportSample", {{"song", value("musicSongBlank")}, {"fileName", "speech.wav"}, {"bytes", bytesOf(wav)}}),
            "Could not import speech.wav: this project is not an Amiga project.");
}
