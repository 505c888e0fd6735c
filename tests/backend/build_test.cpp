#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/error_of.hpp"
#include "backend/toolchain_env.hpp"
#include "build/build_service.hpp"

namespace marrow::backend::build {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// A project with a working stand-in compiler, a VASM 2 build and src/main.mbs.
class BuildTest : public ::testing::Test {
 protected:
  // Must stay the first member: the initialisers of source and vasm below call it, and members are
  // initialised in declaration order.
  test::ToolchainEnv env;
  std::string source = env.file("game/src/main.mbs", "PRINT 1\n");
  std::string vasm = env.vasm("vasm/vasm6502_oldstyle", "vasm 2.0f");

  // Adds the record path to every configuration. A test that needs a second compiler passes
  // another `rel`, so that the two do not share a path.
  std::string compiler(Json config, const std::string& rel = "mb/marrowbasic") {
    config["record"] = env.path("record.json");
    return env.compiler(rel, config);
  }
  BuildRequest request(const std::string& compilerPath) {
    BuildRequest r;
    r.sourcePath = source;
    r.compilerPath = compilerPath;
    // Names the folder, not the program; the build has to find vasm6502_oldstyle in it, and the
    // recorded arguments hold that full path.
    r.assemblerPath = env.path("vasm");
    return r;
  }
  Json record() {
    std::ifstream in(env.path("record.json"));
    // Null stands for "no record written", which the rejection tests compare against.
    return in ? Json::parse(in) : Json(nullptr);
  }
  std::string src(const std::string& rel) { return env.path("game/src/" + rel); }
};

std::string errorOf(const std::function<void()>& fn) { return marrow::test::errorOf<CommandError>(fn); }

TEST_F(BuildTest, MovesTheFreshProductAndAnswersIt) {
  // {stem} becomes the source name without its extension, so this run leaves main.prg and
  // notes.txt beside main.mbs.
  const std::string mb = compiler({{"products", {{{"path", "{stem}.prg"}}, {{"path", "notes.txt"}}}},
                                   {"stdout", "compiled {source}\n"}, {"stderr", "warn\n"}});
  const BuildResult r = buildSource(request(mb));
  EXPECT_TRUE(r.success);
  // Neither the request nor the source names a target, so the product goes to the c64 folder.
  EXPECT_EQ(r.artifactPath, src("build/c64/main.prg"));
  EXPECT_FALSE(fs::exists(src("main.prg")));
  EXPECT_TRUE(fs::exists(src("notes.txt")));  // text files stay beside the source
  EXPECT_EQ(r.stdoutText, "compiled " + source + "\n");
  EXPECT_EQ(r.stderrText, "warn\n");
  EXPECT_EQ(r.assemblyPath, std::nullopt);
  EXPECT_EQ(r.command, mb + " build " + source + " --assembler " + vasm);
  // The compiler runs in the source's own folder, whatever the folder of the test process.
  EXPECT_EQ(record()["cwd"], env.path("game/src"));
  EXPECT_EQ(record()["args"], Json({"build", source, "--assembler", vasm}));
}

TEST_F(BuildTest, ArtifactSearchByNameDepthAndFolder) {
  struct Case {
    std::vector<std::string> products;
    std::optional<std::string> artifact;
  };
  // Paths are relative to game/src. Main.PRG matches the stem main despite its case and is moved,
  // while demo.prg does not match. Products already in out, dist or assets/build are answered
  // where they lie, but not one in assets/extra or four folders below out. main_v2.crt shows that
  // a longer name starting with the stem can match; .asm and .txt files are no artifacts.
  const std::vector<Case> cases = {
      {{"Main.PRG"}, "build/c64/Main.PRG"},
      {{"demo.prg"}, std::nullopt},
      {{"out/deep/er/x/main.prg"}, std::nullopt},
      {{"out/main.prg"}, "out/main.prg"},
      {{"assets/build/main.prg"}, "assets/build/main.prg"},
      {{"assets/extra/main.prg"}, std::nullopt},
      {{"dist/nested/main_v2.crt"}, "dist/nested/main_v2.crt"},
      {{"main.asm", "cart/main.txt"}, std::nullopt},
  };
  for (const auto& c : cases) {
    test::ToolchainEnv fresh;  // each case in its own project
    Json products = Json::array();
    for (const auto& p : c.products) products.push_back({{"path", p}});
    // Points the fixture's source at the fresh project, because request() copies that member into
    // the request.
    BuildTest::source = fresh.file("game/src/main.mbs", "PRINT 1\n");
    BuildRequest r = request(fresh.compiler("mb/marrowbasic", {{"products", products}}));
    // Replaces the assembler folder that request() took from the fixture's project. This time the
    // program itself is given, which is accepted as well as a folder.
    r.assemblerPath = fresh.vasm("vasm/vasm6502_oldstyle", "vasm 2.0");
    const BuildResult result = buildSource(r);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.artifactPath, c.artifact ? std::optional(fresh.path("game/src/" + *c.artifact)) : std::nullopt)
        << c.products.front();
  }
}

TEST_F(BuildTest, StaleProductsAreNeverAnsweredOrMoved) {
  env.file("game/src/main.prg", "old");
  // Dates the old file an hour before the build, so it cannot pass for something this run made.
  fs::last_write_time(src("main.prg"), fs::file_time_type::clock::now() - std::chrono::hours(1));
  // Written during this run but dated 3600 seconds back: freshness is judged by modification time,
  // so this file is not answered either.
  const std::string mb = compiler({{"products", {{{"path", "out/main.prg"}, {"age", 3600}}}}});
  const BuildResult r = buildSource(request(mb));
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.artifactPath, std::nullopt);
  EXPECT_TRUE(fs::exists(src("main.prg")));
  // The output folder is not created when there is nothing to move into it.
  EXPECT_FALSE(fs::exists(src("build")));
}

TEST_F(BuildTest, RelocationReplacesOldCopiesAndLeavesLinksAlone) {
  // Occupies the destination, so the move has to replace an existing file instead of failing or
  // keeping the old content.
  env.file("game/src/build/c64/main.prg", "previous build");
  // Has a product's extension but is a link to the source; moving it would take away something the
  // user placed there.
  fs::create_symlink(src("main.mbs"), src("link.prg"));
  const std::string mb = compiler({{"products", {{{"path", "{stem}.prg"}, {"text", "new"}}, {{"path", "README"}}}}});
  const BuildResult r = buildSource(request(mb));
  EXPECT_EQ(r.artifactPath, src("build/c64/main.prg"));
  EXPECT_EQ(env.dir().read("game/src/build/c64/main.prg"), "new");
  EXPECT_TRUE(fs::exists(src("build/c64/README")));  // files without an extension are products too
  EXPECT_TRUE(fs::is_symlink(src("link.prg")));
  BuildRequest other = request(mb);
  // The folder name comes from the trimmed target up to its first dot: " atari5200.ntsc " gives
  // atari5200.
  other.target = " atari5200.ntsc ";
  EXPECT_EQ(buildSource(other).artifactPath, src("build/atari5200/main.prg"));
}

TEST_F(BuildTest, ArgumentsInTheContractOrder) {
  const std::string mb = compiler(Json::object());
  BuildRequest r = request(mb);
  r.target = "c64";
  r.outputType = "prg";
  r.keepAssembly = true;
  toolchain::contract::BuildOptions o;
  o.optimize = "speed";
  o.arrayBase = "1";
  o.region = "REGION_PAL";
  // The four flags become bare switches, unlike the options above, which are passed as --set
  // key=value pairs.
  o.debug = o.showWarnings = o.timings = o.sizeReport = true;
  r.compilerOptions = o;
  const BuildResult result = buildSource(r);
  const std::string asmPath = src("assembly/main.asm");
  EXPECT_EQ(record()["args"],
            Json({"build", source, "--assembler", vasm, "--set", "target=c64", "--set", "output-type=prg", "--set",
                  "optimize=speed", "--set", "array-base=1", "--set", "region=REGION_PAL", "--debug",
                  "--show-warnings", "--timings", "--size-report", "--emit-asm", asmPath}));
  EXPECT_EQ(result.assemblyPath, asmPath);
  EXPECT_TRUE(fs::exists(asmPath));

  // Defaults and blanks add no arguments: "default", "0", an empty region, a target of spaces and
  // an empty output type all leave the bare command, and resetting the options clears the four
  // flags too.
  o = {};
  o.optimize = "default";
  o.arrayBase = "0";
  o.region = "";
  r = request(mb);
  r.target = "  ";
  r.outputType = "";
  r.compilerOptions = o;
  buildSource(r);
  EXPECT_EQ(record()["args"], Json({"build", source, "--assembler", vasm}));
}

TEST_F(BuildTest, UnsupportedOptionsRejectBeforeTheCompilerStarts) {
  const std::string mb = compiler(Json::object());
  struct Case {
    std::string optimize, arrayBase, region, message;
  };
  // Each row has one bad value. Matching is exact, so "Size" is refused for its capital and "pal"
  // is refused although REGION_PAL is a valid region.
  for (const auto& c : std::vector<Case>{{"fast", "", "", "Unsupported optimization option: fast"},
                                         {"", "2", "", "Unsupported array base: 2"},
                                         {"", "", "pal", "Unsupported video region: pal"},
                                         {"Size", "", "", "Unsupported optimization option: Size"}}) {
    BuildRequest r = request(mb);
    // Asks for assembly output so that the last check means something: the assembly folder must
    // not appear when the options are refused.
    r.keepAssembly = true;
    r.compilerOptions = toolchain::contract::BuildOptions{c.optimize, c.arrayBase, c.region};
    EXPECT_EQ(errorOf([&] { buildSource(r); }), c.message);
  }
  EXPECT_EQ(record(), Json(nullptr));
  EXPECT_FALSE(fs::exists(src("assembly")));
}

TEST_F(BuildTest, AFailedBuildKeepsItsFilesWhereTheyAre) {
  // The compiler fails with code 3 but still writes main.prg, so a product exists that must not be
  // answered or moved.
  const std::string mb = compiler({{"exitCode", 3}, {"stderr", "{source}:4:2: error: bad\n"},
                                   {"products", {{{"path", "{stem}.prg"}}}}});
  BuildRequest r = request(mb);
  r.keepAssembly = true;
  const BuildResult result = buildSource(r);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.artifactPath, std::nullopt);
  // The assembly path is answered even for a failed build, unlike the artifact path.
  EXPECT_EQ(result.assemblyPath, src("assembly/main.asm"));
  EXPECT_EQ(result.stderrText, source + ":4:2: error: bad\n");
  EXPECT_TRUE(fs::exists(src("main.prg")));
  EXPECT_FALSE(fs::exists(src("build")));
}

TEST_F(BuildTest, NesMirroring) {
  // An iNES header whose flag byte 6 has every bit set, so a cleared bit shows up as clearly as a
  // kept one. The padding to 40 bytes lets the size check notice lost or added data.
  std::vector<int> ines = {'N', 'E', 'S', 0x1A, 2, 1, 0xFF, 0x12};
  ines.resize(40, 0x55);
  const std::string mb = compiler({{"products", {{{"path", "{stem}.nes"}, {"bytes", ines}}}}});
  BuildRequest r = request(mb);
  r.target = "NES.ntsc";
  r.nesMirroring = "horizontal";
  BuildResult result = buildSource(r);
  ASSERT_EQ(result.artifactPath, src("build/NES/main.nes"));
  std::string bytes = env.dir().read("game/src/build/NES/main.nes");
  ASSERT_EQ(bytes.size(), 40u);
  // Horizontal mirroring clears bit 0 (mirroring) and bit 3 (four-screen) and keeps the rest: 0xFF
  // without 0x09 is 0xF6. Byte 7 is untouched.
  EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 0xF6);
  EXPECT_EQ(static_cast<unsigned char>(bytes[7]), 0x12);
  r.nesMirroring = "four-screen";
  buildSource(r);
  // The compiler writes 0xFF afresh in each build. Four-screen keeps bit 3 set and clears bit 0,
  // which gives 0xFE.
  EXPECT_EQ(static_cast<unsigned char>(env.dir().read("game/src/build/NES/main.nes")[6]), 0xFE);
  r.nesMirroring = "diagonal";
  EXPECT_EQ(errorOf([&] { buildSource(r); }), "Unsupported NES mirroring mode: diagonal");

  // Ten bytes with the right magic but less than the 16-byte header. The literal is split because
  // a hex escape would otherwise swallow the digits that follow it.
  const std::string tiny = compiler({{"products", {{{"path", "{stem}.nes"}, {"text", "NES\x1A" "123456"}}}}}, "mb2/marrowbasic");
  r = request(tiny);
  r.target = "nes";
  r.nesMirroring = "vertical";
  // The message names the path under build/nes, so the header is examined after the product has
  // been moved.
  EXPECT_EQ(errorOf([&] { buildSource(r); }),
            "Built artifact is not a valid iNES cartridge: " + src("build/nes/main.nes"));
}

TEST_F(BuildTest, AppleTwoPrefersTheDiskImage) {
  // The request has no target, so it has to be read from the source: an indented option line is
  // found below a remark.
  env.file("game/src/main.mbs", "REM game\n  @OPTION TARGET APPLE2\n");
  // The program is dated a second ahead, so the search alone would always answer it; only the
  // Apple II rule can prefer the disk image.
  const std::string mb =
      compiler({{"products", {{{"path", "{stem}.bin"}, {"age", -1}}, {{"path", "dsk/{stem}.dsk"}}}}});
  EXPECT_EQ(buildSource(request(mb)).artifactPath, src("dsk/main.dsk"));
  env.file("game/src/main.mbs", "PRINT 1\n");
  // Without the option line the same two products give the other answer: the newer main.bin wins
  // and is moved.
  EXPECT_EQ(buildSource(request(mb)).artifactPath, src("build/c64/main.bin"));
}

TEST_F(BuildTest, CommandQuotesPiecesWithSpaces) {
  const std::string mb = compiler(Json::object(), "my tools/marrowbasic");
  BuildRequest r = request(mb);
  r.outputType = "a b";
  // Quotes go around each whole argument that contains a space, so "output-type=a b" is quoted as
  // one piece and --set stays outside.
  EXPECT_EQ(buildSource(r).command,
            "\"" + mb + "\" build " + source + " --assembler " + vasm + " --set \"output-type=a b\"");
}

TEST_F(BuildTest, RejectionsAndTheirMessages) {
  BuildRequest r = request("");
  EXPECT_EQ(errorOf([&] { buildSource(r); }), "marrowBASIC was not found. Configure it in Toolchain settings.");
  const std::string mb = compiler(Json::object());
  r = request(mb);
  r.sourcePath = env.path("game/src/missing.mbs");
  EXPECT_EQ(errorOf([&] { buildSource(r); }), "Source file does not exist: " + env.path("game/src/missing.mbs"));
  // This path exists but is no file, and it gets the same message as a missing one.
  r.sourcePath = "/";
  EXPECT_EQ(errorOf([&] { buildSource(r); }), "Source file does not exist: /");
  r = request(mb);
  // The vasm folder holds only the 6502 assembler, so a target that needs the Z80 one is refused
  // by the name of the missing program.
  r.target = "zxspectrum";
  EXPECT_EQ(errorOf([&] { buildSource(r); }),
            "vasmz80_oldstyle was not found. The zxspectrum target assembles with it; install VASM 2.x or choose it "
            "in Toolchain settings.");
  // The compiler is present when it is looked up and gone when it is launched, so the system's own
  // error text has to reach the message.
  const std::string vanishing = env.compiler("gone/marrowbasic", {{"vanishAfterProbe", true}});
  EXPECT_EQ(errorOf([&] { buildSource(request(vanishing)); }),
            "Could not start " + vanishing + ": No such file or directory (os error 2)");
}

TEST_F(BuildTest, LinkLoopsInTheProjectDoNotTrapTheWalks) {
  // Leads from game/src back to game, which contains src again; a walk that followed it would
  // never end. The link in out below leads to the same place from one level deeper.
  fs::create_symlink("..", src("up"));
  fs::create_directories(src("out"));
  fs::create_symlink("../..", src("out/again"));
  const std::string mb = compiler({{"products", {{{"path", "out/{stem}.prg"}}}}});
  EXPECT_EQ(buildSource(request(mb)).artifactPath, src("out/main.prg"));
}

// Builds a rows by cols matrix holding one value, the pixel layout of the glyphs and sprite frames
// below.
Json grid(std::size_t rows, std::size_t cols, int value) {
  Json g = Json::array();
  for (std::size_t r = 0; r < rows; ++r) g.push_back(Json(std::vector<int>(cols, value)));
  return g;
}

TEST_F(BuildTest, ExampleAssetInclude) {
  Json glyphs = Json::array();
  // Only glyph 0x41 is solid, so ALIEN_GLYPH_B has to come from that index. Each row of eight ones
  // packs into one byte, $FF.
  for (int i = 0; i < 0x43; ++i) glyphs.push_back(grid(8, 8, i == 0x41 ? 1 : 0));
  env.file("game/charsets/aliens.c64charset.json", Json{{"glyphs", glyphs}}.dump());
  Json sprite = grid(21, 24, 0);
  // A single pixel in the top left corner shows the bit order: the leftmost pixel is the highest
  // bit, so PLAYER_SHAPE starts with $80.
  sprite[0][0] = 1;
  env.file("game/sprites/player.c64sprite.json", Json{{"frames", {sprite}}}.dump());
  // Multicolor rows have 12 pixels of two bits each, 24 bits as in a plain row. Four pixels of
  // value 3 pack to $FF.
  env.file("game/sprites/bullet.c64sprite.json", Json{{"mode", "multicolor"}, {"frames", {grid(21, 12, 3)}}}.dump());
  const std::string mb = compiler(Json::object());
  const std::string include = env.path("game/generated/space-invaders-3-assets.mbi");

  buildSource(request(mb));  // the bomb is missing: not the example project
  EXPECT_FALSE(fs::exists(include));

  // Completes the set of four assets, after which the same build writes the include file.
  env.file("game/sprites/bomb.c64sprite.json", Json{{"frames", {grid(21, 24, 0)}}}.dump());
  buildSource(request(mb));
  const std::string text = env.dir().read("game/generated/space-invaders-3-assets.mbi");
  EXPECT_TRUE(text.starts_with("' Generated by Marrow Studio from the editable C64 asset projects.\n"
                               "DIM ALIEN_GLYPH_A[7] AS U8 = $00, $00, $00, $00, $00, $00, $00, $00\n"
                               "DIM ALIEN_GLYPH_B[7] AS U8 = $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF\n"))
      << text;
  EXPECT_NE(text.find("DIM PLAYER_SHAPE[SPRITE_DATA_BYTES - 1] AS U8 = $80, $00, $00, $00"), std::string::npos);
  EXPECT_NE(text.find("DIM BULLET_SHAPE[SPRITE_DATA_BYTES - 1] AS U8 = $FF, $FF"), std::string::npos);

  env.file("game/sprites/bomb.c64sprite.json", "{not json");
  // The two builds above left a record; without removing it the null check below could not show
  // that this build stopped early.
  fs::remove(env.path("record.json"));
  // Compares only the start, since the rest of the message is the JSON parser's own wording.
  EXPECT_TRUE(errorOf([&] { buildSource(request(mb)); })
                  .starts_with("Could not parse " + env.path("game/sprites/bomb.c64sprite.json") + ": "));
  EXPECT_EQ(record(), Json(nullptr));  // the compiler never started
}

TEST_F(BuildTest, CommandNamesTheMissingKey) {
  CommandTable table;
  registerBuildCommands(table);
  // Through the command layer a missing key comes back as a failed outcome with a JSON payload,
  // not as an exception.
  const Outcome out = runCommand(*table.find("build_source"), R"({"request":{"target":"c64"}})");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.payloadJson.find("missing field `sourcePath`"), std::string::npos) << out.payloadJson;
  const std::string mb = compiler({{"products", {{{"path", "{stem}.prg"}}}}});
  const Json args = {{"request", {{"sourcePath", source}, {"compilerPath", mb}, {"assemblerPath", env.path("vasm")},
                                  {"target", nullptr}, {"compilerOptions", nullptr}}}};
  const Outcome ok = runCommand(*table.find("build_source"), args.dump());
  ASSERT_TRUE(ok.ok) << ok.payloadJson;
  // Also fixes the JSON form: assemblyPath follows artifactPath and is written as null when there
  // is none, not dropped.
  EXPECT_NE(ok.payloadJson.find(R"("artifactPath":")" + src("build/c64/main.prg") + R"(","assemblyPath":null})"),
            std::string::npos)
      << ok.payloadJson;
}

}  // namespace
}  // namespace marrow::backend::build
