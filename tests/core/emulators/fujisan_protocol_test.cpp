/*
 * Checks the text and bytes exchanged with Fujisan: the machine type for a target, request lines,
 * the reading of replies, and the .car wrapper for Atari 5200 images. A request carries an id, and
 * a reply line counts only if it repeats that id, so events and replies to other requests can
 * share the stream. The checksum of an image goes both into the wrapper's header and into its file
 * name.
 */
#include <gtest/gtest.h>

#include "marrow/core/emulators/fujisan_protocol.hpp"

using namespace marrow::core;

TEST(FujisanProtocol, MachineTypeAndExpectedArtifact) {
  // An Atari 5200 target ignores its variant. For atari800 everything after the first dot must be
  // a known variant, so "xe.ntsc" is not "xe" and falls back to xl.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"atari5200", "5200"}, {"Atari5200.xegs", "5200"}, {"atari800.xegs", "xegs"},
      {"atari800.XE", "xe"}, {"atari800.800", "800"},    {"atari800.400", "400"},
      {"atari800", "xl"},    {"atari800.xl", "xl"},      {"atari800.xe.ntsc", "xl"},
  };
  for (const auto& [target, type] : cases) EXPECT_EQ(fujisanMachineType(target), type) << target;
  EXPECT_EQ(fujisanWrongArtifactMessage("atari800", "/p/game.a52"),
            "Fujisan expected an .xex program for atari800, but the build produced /p/game.a52.");
  EXPECT_EQ(fujisanWrongArtifactMessage("atari5200", "/p/game"),
            "Fujisan expected an .a52 cartridge for atari5200, but the build produced /p/game.");
}

TEST(FujisanProtocol, RequestLinesAreCompactWithSortedKeys) {
  EXPECT_EQ(fujisanRequestLine("config.get_machine_type", "marrowstudio-verify"),
            "{\"command\":\"config.get_machine_type\",\"id\":\"marrowstudio-verify\"}\n");
  // The keys come out sorted although path is given before extra, and the newline ends the
  // request. Without parameters, as above, the params member is left out.
  EXPECT_EQ(fujisanRequestLine("media.load_xex", "marrowstudio-run",
                               {{"path", "/p/a \"b\".xex"}, {"extra", 1}}),
            "{\"command\":\"media.load_xex\",\"id\":\"marrowstudio-run\",\"params\":{\"extra\":1,"
            "\"path\":\"/p/a \\\"b\\\".xex\"}}\n");
}

TEST(FujisanProtocol, OnlyAResponseToTheSameIdAnswers) {
  const std::string id = "marrowstudio-run";
  // The last line has the right type and id, and is passed over only because its 0xFF byte is not
  // valid UTF-8. An ignored line gives nullopt, which is different from a failed answer.
  const char* ignored[] = {
      "not json",
      "",
      "[1,2]",
      R"({"type":"event","id":"marrowstudio-run","status":"success"})",
      R"({"type":"response","id":"marrowstudio-machine","status":"success"})",
      R"({"id":"marrowstudio-run","status":"success"})",
      R"({"type":"response","id":7,"status":"success"})",
      "{\"type\":\"response\",\"id\":\"marrowstudio-run\",\"error\":\"\xff\"}",
  };
  for (const char* line : ignored) EXPECT_EQ(fujisanAnswerFor(line, id), std::nullopt) << line;

  auto ok = fujisanAnswerFor(R"({"type":"response","id":"marrowstudio-run","status":"success","result":{"machine_type":"xl"}})", id);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->success);
  EXPECT_EQ(ok->result["machine_type"], "xl");
  ok = fujisanAnswerFor(R"({"type":"response","id":"marrowstudio-run","status":"success"})", id);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->result.is_null());

  auto bad = fujisanAnswerFor(R"({"type":"response","id":"marrowstudio-run","status":"error","error":"bad file"})", id);
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->success);
  EXPECT_EQ(bad->error, "bad file");
  // A missing status counts as failure, and an error that is not a string is replaced by a fixed
  // text.
  bad = fujisanAnswerFor(R"({"type":"response","id":"marrowstudio-run","error":{"code":3}})", id);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->error, "Fujisan returned an unknown loading error");
}

TEST(FujisanProtocol, CartridgeWrapper) {
  // 32768 bytes summing to 4139536 (0x3F2A10): 0xFF bytes, one remainder byte, then zeros.
  std::string image(32768, '\0');
  // The sum takes 16233 bytes of 255, which make 4139415, and one byte of 121.
  std::uint32_t want = 4139536;
  for (std::size_t i = 0; i < image.size() && want; ++i) {
    const std::uint32_t b = want > 255 ? 255 : want;
    image[i] = static_cast<char>(b);
    want -= b;
  }
  // The bytes must be added as unsigned values; as signed char each 0xFF would count as -1.
  EXPECT_EQ(fujisanCartridgeChecksum(image), 4139536u);
  const std::string car = fujisanCarImage(image);
  ASSERT_EQ(car.size(), 16u + 32768u);
  // The checksum stands at offset 8 as four bytes, highest first: 00 3F 2A 10. The length of 16 is
  // passed because the literal would otherwise end at its first zero byte.
  EXPECT_EQ(car.substr(0, 16), std::string("CART\0\0\0\x04\0\x3F\x2A\x10\0\0\0\0", 16));
  EXPECT_EQ(car.substr(16), image);
  // The checksum is padded to eight hex digits, so 0x3F2A10 becomes 003f2a10.
  EXPECT_EQ(fujisanCarFileName("game", 4139536), "game-003f2a10.car");
  EXPECT_EQ(fujisanCarFileName(std::nullopt, 0xFFFFFFFF), "atari5200-ffffffff.car");
  // A name that is not valid UTF-8 is treated like a missing one.
  EXPECT_EQ(fujisanCarFileName("g\xff", 1), "atari5200-00000001.car");
  EXPECT_EQ(fujisanWrongImageSizeMessage("/p/g.a52", 16384),
            "Fujisan needs a typed .car wrapper for this Atari 5200 image; MarrowStudio currently "
            "supports 32 KB .a52 files, but /p/g.a52 is 16384 bytes.");
}
