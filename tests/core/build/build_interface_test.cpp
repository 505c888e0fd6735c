// The interface side of building: stored options and their badge, verified preview targets,
// the request records and the reports of a build result.
#include "marrow/core/build/build_interface.hpp"

#include <gtest/gtest.h>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;
using namespace marrow::core::build;

// Bad stored data must not break the build page. A missing, unparsable or non-object record gives
// the full defaults, while a bad value inside a good record falls back alone and leaves its
// neighbours as stored.
TEST(BuildInterface, StoredOptionsKeepOnlyRecognisedValues) {
  EXPECT_EQ(readCompilerOptions(std::nullopt), defaultCompilerOptions());
  EXPECT_EQ(readCompilerOptions("{oops"), defaultCompilerOptions());
  EXPECT_EQ(readCompilerOptions("[]"), defaultCompilerOptions());
  // Three values are refused here: "fast" is not a known optimize setting, arrayBase is the number
  // 1 where the string "1" is expected, and timings is a string where a boolean is expected. The
  // absent showWarnings is filled in, so the result holds all seven keys.
  const Json read = readCompilerOptions(
      R"({"optimize":"fast","arrayBase":1,"region":"REGION_PAL","debug":true,"timings":"yes","sizeReport":true})");
  EXPECT_EQ(read, Json({{"optimize", "default"},
                        {"arrayBase", "0"},
                        {"region", "REGION_PAL"},
                        {"debug", true},
                        {"showWarnings", false},
                        {"timings", false},
                        {"sizeReport", true}}));
  // The badge counts differences from the defaults, not keys present: region, debug and sizeReport
  // differ, which makes 3.
  EXPECT_EQ(changedOptionCount(read), 3);
  EXPECT_EQ(changedOptionCount(defaultCompilerOptions()), 0);

  // Every option is moved off its default here, which gives the highest badge count and makes each
  // one appear in the command.
  const Json all = {{"optimize", "size"}, {"arrayBase", "1"},     {"region", "REGION_NTSC"},
                    {"debug", true},      {"showWarnings", true}, {"timings", true},
                    {"sizeReport", true}};
  EXPECT_EQ(changedOptionCount(all), 7);
  EXPECT_EQ(previewBuildCommand("/p/src/main.mbs", "nes", "cart", all),
            "marrowbasic build /p/src/main.mbs --set target=nes --set output-type=cart "
            "--set optimize=size --set array-base=1 --set region=REGION_NTSC --debug "
            "--show-warnings --timings --size-report");
  // An empty target is previewed as c64. A missing output type and missing options add no flags,
  // so the command stays short.
  EXPECT_EQ(previewBuildCommand("main.mbs", "", std::nullopt, Json::object()),
            "marrowbasic build main.mbs --set target=c64");
}

TEST(BuildInterface, VerifiedTargetsChangeOnlyForPreviewFamilies) {
  // Elements that are not strings are dropped one by one, and the remaining names keep their
  // order.
  EXPECT_EQ(readVerifiedTargets(R"(["msx", 3, null, "sms"])"),
            (std::vector<std::string>{"msx", "sms"}));
  EXPECT_TRUE(readVerifiedTargets(R"({"msx":true})").empty());
  EXPECT_TRUE(readVerifiedTargets("not json").empty());

  std::vector<std::string> verified;
  // The return value says whether the list changed. "MSX.pal" is reduced to its lower-case family
  // "msx" before it is stored, so adding plain "msx" afterwards finds it already there and returns
  // false.
  EXPECT_TRUE(updateVerifiedTargets(verified, "MSX.pal", true));
  EXPECT_EQ(verified, std::vector<std::string>{"msx"});
  EXPECT_FALSE(updateVerifiedTargets(verified, "msx", true));
  EXPECT_FALSE(updateVerifiedTargets(verified, "c64", true));  // not a preview family
  EXPECT_EQ(verified, std::vector<std::string>{"msx"});
  EXPECT_TRUE(updateVerifiedTargets(verified, "msx", false));
  EXPECT_TRUE(verified.empty());
  // Demoting a family that is not in the list is no change, so it returns false.
  EXPECT_FALSE(updateVerifiedTargets(verified, "msx", false));
}

TEST(BuildInterface, PreviewTargetFailureIsRecognised) {
  // The name may stand bare or in single or double quotes, and other text may come before or after
  // the phrase.
  for (const char* err : {"KeyError: TILE_BACKEND has no default", "'TILE_BACKEND' has no default",
                          "x \"TILE_BACKEND\" has no default value"}) {
    EXPECT_TRUE(isPreviewTargetFailure(err)) << err;
  }
  // Near misses must stay ordinary errors: another wording, two backticks after the name, and the
  // name in lower case.
  for (const char* err : {"TILE_BACKEND has a default", "TILE_BACKEND`` has no default",
                          "tile_backend has no default"}) {
    EXPECT_FALSE(isPreviewTargetFailure(err)) << err;
  }
  // The first 52 characters end just after "yet, s", so the test fixes the family name and the
  // opening and leaves the rest of the wording free to change.
  EXPECT_EQ(previewTargetMessage("MSX.pal").substr(0, 52),
            "marrowBASIC does not implement the msx target yet, s");
}

TEST(BuildInterface, OutputTypeFromTheActiveSource) {
  // Option lines match in either case and with extra blanks or tabs. In the first row D64 comes
  // before prg, so the first declaration wins and is lower-cased. OUTPUT_TYPES is a different word
  // and a bare OUTPUT_TYPE has no value, so neither counts. Without a declaration the coco family,
  // variant suffix included, falls back to cart and c64 has no type, while the dsk row shows that
  // a declaration beats the fallback.
  const struct {
    const char* text;
    const char* target;
    std::optional<std::string> type;
  } cases[] = {
      {"' game\n@option   Output_Type   D64\n@OPTION OUTPUT_TYPE prg", "c64", "d64"},
      {"  @OPTION OUTPUT_TYPE\tTAP ' tape", "zxspectrum", "tap"},
      {"@OPTION OUTPUT_TYPES prg\n@OPTION OUTPUT_TYPE", "c64", std::nullopt},
      {"PRINT 1", "coco.ntsc", "cart"},
      {"@OPTION OUTPUT_TYPE dsk", "coco", "dsk"},
      {"PRINT 1", "c64", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(outputTypeFor(c.text, c.target), c.type) << c.text;
}

TEST(BuildInterface, RequestRecords) {
  // The empty assemblerPath and the padded paths are there on purpose: the records below treat the
  // first differently and trim the others.
  const Json settings = {{"compilerPath", "/opt/mb/marrowbasic"},
                         {"assemblerPath", ""},
                         {"nasmPath", "/usr/bin/nasm"},
                         {"mameRomsPath", "  /roms "},
                         {"emulatorPaths", {"/emus"}},
                         {"emulatorSelections", {{"nes", " /mesen "}}},
                         {"keepAssembly", true}};
  const Json mirroring = "vertical";
  // A build record leaves out the empty assemblerPath, takes its output type from the source text
  // in lower case, and expands the partial options to all seven keys.
  EXPECT_EQ(buildRequest("/p/src/main.mbs", "nes", settings, "@OPTION OUTPUT_TYPE NES", &mirroring,
                         {{"debug", true}}),
            Json({{"sourcePath", "/p/src/main.mbs"},
                  {"target", "nes"},
                  {"compilerPath", "/opt/mb/marrowbasic"},
                  {"nasmPath", "/usr/bin/nasm"},
                  {"outputType", "nes"},
                  {"nesMirroring", "vertical"},
                  {"keepAssembly", true},
                  {"compilerOptions",
                   {{"optimize", "default"},
                    {"arrayBase", "0"},
                    {"region", ""},
                    {"debug", true},
                    {"showWarnings", false},
                    {"timings", false},
                    {"sizeReport", false}}}}));
  // A check record carries the text itself and, unlike the build record, keeps assemblerPath even
  // when it is empty.
  EXPECT_EQ(checkRequest("/p/a.mbs", "PRINT", settings, "c64"),
            Json({{"sourcePath", "/p/a.mbs"},
                  {"content", "PRINT"},
                  {"compilerPath", "/opt/mb/marrowbasic"},
                  {"assemblerPath", ""},
                  {"nasmPath", "/usr/bin/nasm"},
                  {"target", "c64"}}));
  // The family's chosen emulator wins; without one, a single detected emulator is used.
  EXPECT_EQ(runRequest("/p/build/nes/a.nes", "nes", settings, {"/x", "/y"}),
            Json({{"artifactPath", "/p/build/nes/a.nes"},
                  {"emulatorPaths", {"/emus"}},
                  {"emulatorPath", "/mesen"},
                  {"mameRomsPath", "/roms"},
                  {"target", "nes"}}));
  EXPECT_EQ(runRequest("/a.prg", "c64", Json::object(), {"/x64sc"}),
            Json({{"artifactPath", "/a.prg"}, {"emulatorPath", "/x64sc"}, {"target", "c64"}}));
  // With two detected emulators and no selection the choice is ambiguous, so emulatorPath is left
  // out.
  EXPECT_EQ(runRequest("/a.prg", "c64", Json::object(), {"/x64sc", "/x64"}),
            Json({{"artifactPath", "/a.prg"}, {"target", "c64"}}));
}

TEST(BuildInterface, ReportsOfABuildResult) {
  // Joining kind and text into one string lets a single comparison check the wording, the kind and
  // the order of the entries.
  const auto texts = [](const BuildReport& r) {
    std::vector<std::string> out;
    for (const auto& [kind, text] : r.entries) out.push_back(kind + " " + text);
    return out;
  };
  // An MSX build that succeeds is promoted; a later metadata failure demotes it again.
  const Json built = {{"success", true},
                      {"command", "marrowbasic build a.mbs"},
                      {"stdout", "  done \n"},
                      {"stderr", "note"},
                      {"artifactPath", "/p/build/msx/a.rom"},
                      {"assemblyPath", "/p/assembly/a.asm"}};
  // Entries come in the order command, trimmed stdout, stderr, promotion, artifact, assembly. On a
  // successful build stderr is reported as info, not as an error.
  const BuildReport first = buildReport(built, std::nullopt, "msx", {});
  EXPECT_EQ(texts(first),
            (std::vector<std::string>{
                "command marrowbasic build a.mbs", "info done", "info note",
                "success MSX builds with this compiler, so it is no longer a preview target.",
                "success Built /p/build/msx/a.rom", "info Assembly saved to /p/assembly/a.asm"}));
  EXPECT_EQ(first.verified, std::vector<std::string>{"msx"});
  EXPECT_TRUE(first.verifiedChanged);

  const Json failed = {{"success", false},
                       {"command", ""},
                       {"stdout", ""},
                       {"stderr", "KeyError: 'TILE_BACKEND' has no default"},
                       {"artifactPath", nullptr}};
  // The list from the first report is passed in, so there is an msx entry to remove. The
  // recognised stderr is replaced by the preview message, and the empty command and stdout add no
  // entries.
  const BuildReport second = buildReport(failed, std::nullopt, "msx", first.verified);
  ASSERT_EQ(second.entries.size(), 1u);
  EXPECT_EQ(second.entries[0].first, "error");
  EXPECT_EQ(second.entries[0].second, previewTargetMessage("msx"));
  EXPECT_TRUE(second.verified.empty());
  EXPECT_TRUE(second.verifiedChanged);

  // c64 is not a preview family, so success leaves the list alone. Without an artifactPath the
  // general completion text is used.
  const BuildReport plain = buildReport({{"success", true}}, std::nullopt, "c64", {});
  EXPECT_EQ(texts(plain), std::vector<std::string>{"success Build completed."});
  EXPECT_FALSE(plain.verifiedChanged);
  EXPECT_EQ(texts(buildReport(Json::object(), "no compiler", "c64", {})),
            std::vector<std::string>{"error Build failed: no compiler"});
}

TEST(BuildInterface, CallsAnswerRecords) {
  // The check on "ok" is an EXPECT because gtest's ASSERT macros return without a value and cannot
  // be used in a lambda that returns one.
  const auto value = [](std::string_view name, const Json& args) {
    const Json out = Json::parse(callApi(name, args.dump()));
    EXPECT_TRUE(out["ok"].get<bool>()) << name << ": " << out.dump();
    return out["value"];
  };
  EXPECT_EQ(value("compilerOptionsBadge", {{"options", {{"timings", true}}}}), 1);
  EXPECT_EQ(value("verifiedTargetsUpdate",
                  {{"verified", Json::array()}, {"target", "sms"}, {"built", true}}),
            Json({{"verified", {"sms"}}, {"changed", true}}));
  // Across the call interface each entry is an object with kind and text, not the pair used in
  // C++.
  EXPECT_EQ(value("buildReport", {{"result", {{"success", true}}},
                                  {"target", "c64"},
                                  {"verified", Json::array()}})["entries"],
            Json::array({{{"kind", "success"}, {"text", "Build completed."}}}));
  // An absent output type is answered as JSON null.
  EXPECT_EQ(value("outputTypeFor", {{"text", "PRINT"}, {"target", "c64"}}), nullptr);
}
