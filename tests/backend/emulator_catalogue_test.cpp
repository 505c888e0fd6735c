#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "emulators/catalogue.hpp"
#include "support/as_nobody.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend::emulators;
using marrow::test::TempDir;

namespace {

// Lets a test write a name list inline. The vector lives until the end of the full expression,
// which covers the call it is passed to.
std::vector<std::string_view> names(std::initializer_list<std::string_view> n) { return n; }

// {family: [label=path, ...]} with the temporary folder cut from the paths, for compact checks.
std::string summary(const EmulatorScanResult& r, const std::string& root) {
  std::string out;
  for (const auto& s : r.scans) {
    out += s.family + ":";
    for (const auto& e : s.emulators) {
      // Checked here because the summary text leaves the id out, so a scan compared through it
      // would not notice a wrong one.
      EXPECT_EQ(e.id, e.path);
      // A path outside the root stays whole, so a hit from another search root can still be
      // recognised.
      std::string p = e.path.starts_with(root) ? e.path.substr(root.size()) : e.path;
      out += " " + e.label + "=" + p;
    }
    out += "\n";
  }
  return out;
}

}  // namespace

TEST(EmulatorCatalogue, TableRowsFamiliesAndHints) {
  // Fatal on mismatch, because the checks below index rows up to 46.
  ASSERT_EQ(EMULATOR_ADAPTERS.size(), 47u);
  std::vector<std::string_view> families;
  for (const auto& row : EMULATOR_ADAPTERS) {
    // Keeps each family once, at its first appearance, so the comparison fixes the order of the 24
    // families as well as the set.
    if (std::find(families.begin(), families.end(), row.family) == families.end()) {
      families.push_back(row.family);
    }
  }
  const std::vector<std::string_view> expected = {
      "c64",       "c128",     "plus4",        "vic20",        "amiga",     "atari800",
      "atari5200", "atarist",  "atari2600",    "atari7800",    "apple2",    "coco",
      "zxspectrum", "amstradcpc", "msx",       "colecovision", "sms",       "gamegear",
      "gameboy",   "zx81",     "aquarius",     "astrocade",    "nes",       "snes"};
  EXPECT_EQ(families, expected);

  // Rows are picked by position, so a row inserted earlier in the table shifts these indices.
  EXPECT_EQ(EMULATOR_ADAPTERS[7].label, "Atari 8-bit");
  EXPECT_EQ(EMULATOR_ADAPTERS[11].label, "Atari 7800 (A7800 / EMU7800)");
  EXPECT_EQ(EMULATOR_ADAPTERS[25].kind, EmulatorKind::RetroVirtualMachine);
  // The last row adds another adapter to a family that already appeared further up, so the rows of
  // one family need not be adjacent.
  EXPECT_EQ(EMULATOR_ADAPTERS[46].family, "atari2600");
  EXPECT_EQ(EMULATOR_ADAPTERS[46].kind, EmulatorKind::BizHawk);

  int mame = 0;
  for (const auto& row : EMULATOR_ADAPTERS) mame += row.kind == EmulatorKind::Mame;
  EXPECT_EQ(mame, 11);  // coco and the ten rows after XRoar

  EXPECT_TRUE(emulatorAdaptersFor("mega65").empty());
  EXPECT_TRUE(emulatorAdaptersFor("NES").empty());  // callers pass the family, lower case
  const auto hints = [](std::string_view family) {
    std::string out;
    // Names within one adapter are joined by " or ", and adapters by ", or ". For nes that gives
    // four names from the first adapter, then ares, then EmuHawk.
    for (const auto& a : emulatorAdaptersFor(family)) out += (out.empty() ? "" : ", or ") + adapterSearchHint(a);
    return out;
  };
  EXPECT_EQ(hints("nes"), "mesen or fceux or nestopia or tetanes, or ares, or EmuHawk");
  EXPECT_EQ(hints("c64"), "x64sc or x64");
  EXPECT_EQ(hints("amiga"), "winuae or winuae64, or fs-uae or fsuae, or amiberry");
  EXPECT_EQ(hints("zxspectrum"), "mame or mame64, or Retro Virtual Machine");
}

TEST(EmulatorCatalogue, BundleCandidatesAndBundleExecutables) {
  TempDir t;
  t.write("apps/Stella.app/Contents/MacOS/Stella", "");
  t.write("apps/x64sc.app/Contents/MacOS/x64sc", "");
  t.write("vice/VICE.app/Contents/MacOS/VICE", "");
  t.write("vice/x128.app/Contents/MacOS/x128", "");
  t.write("apps/Retro Virtual Machine*.app/Contents/MacOS/Retro Virtual Machine*", "");
  // Puts a folder where the executable would be, to show that existing under the right name is not
  // enough.
  std::filesystem::create_directories(t / "apps/fceux.app/Contents/MacOS/fceux");  // a folder

  // The first argument may be a folder that holds bundles, as here, or a bundle itself, as in the
  // next check.
  EXPECT_EQ(appBundleCandidate(t / "apps", "Stella"), t / "apps/Stella.app/Contents/MacOS/Stella");
  EXPECT_EQ(appBundleCandidate(t / "apps/x64sc.app", "x64sc"), t / "apps/x64sc.app/Contents/MacOS/x64sc");
  // The bundle exists but has no x64 inside; the similar name x64sc is not accepted in its place.
  EXPECT_EQ(appBundleCandidate(t / "apps/x64sc.app", "x64"), std::nullopt);
  EXPECT_EQ(appBundleCandidate(t / "apps", "fceux"), std::nullopt);
  // From inside VICE.app, its sibling bundles.
  EXPECT_EQ(appBundleCandidate(t / "vice/VICE.app", "x128"), t / "vice/x128.app/Contents/MacOS/x128");
  // The sibling lookup does not work in reverse: VICE.app stands beside x128.app, yet it is not
  // found from there.
  EXPECT_EQ(appBundleCandidate(t / "vice/x128.app", "VICE"), std::nullopt);
  // A "*" is a literal character here.
  EXPECT_EQ(appBundleCandidate(t / "apps", "Retro Virtual Machine*"),
            t / "apps/Retro Virtual Machine*.app/Contents/MacOS/Retro Virtual Machine*");
  EXPECT_EQ(appBundleCandidate(t / "missing", "Stella"), std::nullopt);

  EXPECT_TRUE(isAppBundleExecutable("/Applications/Stella.app/Contents/MacOS/Stella"));
  // The bundle suffix and both folder names match in any letter case.
  EXPECT_TRUE(isAppBundleExecutable("/x/FOO.APP/contents/macos/bar"));
  EXPECT_FALSE(isAppBundleExecutable("/x/Foo/Contents/MacOS/bar"));
  EXPECT_FALSE(isAppBundleExecutable("/x/Foo.app/Resources/MacOS/bar"));
  // The two folders alone do not count; a folder ending in .app has to stand before them.
  EXPECT_FALSE(isAppBundleExecutable("Contents/MacOS/bar"));
  EXPECT_FALSE(isAppBundleExecutable("/usr/bin/stella"));
}

TEST(EmulatorCatalogue, NormalisingTurnsAnExecutableInABundleIntoTheBundlesPreferredOne) {
  TempDir t;
  t.write("x64sc.app/Contents/MacOS/x64sc", "");
  t.write("x64sc.app/Contents/Resources/bin/x64", "");
  t.write("plain/x64", "");
  t.write("Other.app/Contents/MacOS/x64", "");
  // The order is a preference: x64sc is tried before x64.
  constexpr std::string_view vice[] = {"x64sc", "x64"};
  // The path given is the x64 in Resources, but the same bundle has an x64sc in its MacOS folder,
  // and that name ranks first.
  EXPECT_EQ(normalizeEmulatorPath(t / "x64sc.app/Contents/Resources/bin/x64", vice),
            t / "x64sc.app/Contents/MacOS/x64sc");
  EXPECT_EQ(normalizeEmulatorPath(t / "plain/x64", vice), t / "plain/x64");
  // The bundle's own executable is found through the second candidate form.
  EXPECT_EQ(normalizeEmulatorPath(t / "Other.app/Contents/MacOS/x64", vice),
            t / "Other.app/Contents/MacOS/x64");
  // The file exists, but its name is not in the list, so it is rejected.
  EXPECT_EQ(normalizeEmulatorPath(t / "plain/x64", names({"stella"})), std::nullopt);
  EXPECT_EQ(normalizeEmulatorPath(t / "plain/missing", vice), std::nullopt);
  EXPECT_EQ(normalizeEmulatorPath(t / "plain", names({"plain"})), std::nullopt);  // a folder
}

TEST(EmulatorCatalogue, SearchRoots) {
  TempDir t;
  const std::string exe = t.write("emus/fceux", "");
  std::filesystem::create_directories(t / "folder");
  // An empty list selects these built-in folders, in this order.
  EXPECT_EQ(emulatorSearchRoots({}),
            (std::vector<std::string>{"/Volumes/Data2/Emulators", "/Applications", "/opt/homebrew/bin",
                                      "/usr/local/bin"}));
  // A list holding only blanks is not the same as an empty one: the blanks are dropped and the
  // built-in folders are not used instead.
  EXPECT_TRUE(emulatorSearchRoots({"", "  ", "\t"}).empty());
  // A file contributes itself and then its parent folder, so the later emus entry is a duplicate.
  // The trailing slash makes no new entry, and folder/missing adds nothing beyond folder. For
  // nothing/missing the parent does not exist either, and it is kept as given. The leading space
  // is not trimmed, so the last entry counts as a different path.
  EXPECT_EQ(emulatorSearchRoots({exe, t / "folder", t / "folder/", t / "folder/missing",
                                 t / "nothing/missing", t / "emus", " " + t / "folder"}),
            (std::vector<std::string>{exe, t / "emus", t / "folder", t / "nothing/missing",
                                      " " + t / "folder"}));
}

TEST(EmulatorCatalogue, FindEmulatorTriesDirectCandidatesThenSortedListingThenSubFolders) {
  TempDir t;
  // The order of these names decides between direct candidates.
  constexpr std::string_view nes[] = {"mesen", "fceux", "nestopia", "tetanes"};
  // Direct candidates beat a listing, in the order of the names.
  t.write("a/bin/nestopia", "");
  t.write("a/fceux.exe", "");
  t.write("a/aaa/mesen", "");
  // mesen is first in the list but lies in a sub-folder that only a listing reaches. Of the other
  // two, fceux comes before nestopia, so fceux.exe wins over bin/nestopia.
  EXPECT_EQ(findEmulator(t / "a", nes), t / "a/fceux.exe");
  // Listing: regular files in sorted order, then sub-folders in sorted order.
  t.write("b/zz/mesen", "");
  t.write("b/TetaNES", "");
  t.write("b/Fceux", "");
  // Listed names match in any letter case. Fceux sorts before TetaNES, and zz/mesen would be
  // reached only after the files in b itself.
  EXPECT_EQ(findEmulator(t / "b", nes), t / "b/Fceux");
  t.write("c/y/deep/nestopia", "");
  t.write("c/x/deeper/still/fceux", "");
  // Folder x is searched to the bottom before y is opened, so a hit three folders down in x beats
  // one two folders down in y.
  EXPECT_EQ(findEmulator(t / "c", nes), t / "c/x/deeper/still/fceux");
  // Depth: the root and four levels below it are searched.
  t.write("d/1/2/3/4/5/fceux", "");
  // The file lies in folder 5, which is five levels below the root and so is not listed.
  EXPECT_EQ(findEmulator(t / "d", nes), std::nullopt);
  t.write("d/1/2/3/4/nestopia", "");
  EXPECT_EQ(findEmulator(t / "d", nes), t / "d/1/2/3/4/nestopia");
  // A symbolic link is found as a direct candidate, never while listing.
  t.write("real/fceux", "");
  std::filesystem::create_directories(t / "e");
  std::filesystem::create_symlink(t / "real/fceux", t / "e/fceux");
  EXPECT_EQ(findEmulator(t / "e", nes), t / "e/fceux");
  std::filesystem::create_directories(t / "f");
  std::filesystem::create_symlink(t / "real/fceux", t / "f/FCEUX");  // no direct candidate
  EXPECT_EQ(findEmulator(t / "f", nes), std::nullopt);
  // A file given directly is normalised; a folder named like an emulator is not a hit.
  std::filesystem::create_directories(t / "g/fceux");
  EXPECT_EQ(findEmulator(t / "g", nes), std::nullopt);
  EXPECT_EQ(findEmulator(t / "real/fceux", nes), t / "real/fceux");
  EXPECT_EQ(findEmulator(t / "missing", nes), std::nullopt);
}

TEST(EmulatorCatalogue, ScanListsEachFamilyOnceSortedAndLabelled) {
  TempDir t;
  // Has no trailing slash, so the paths in the summary keep their leading one.
  const std::string r = t.path() + "/root";
  t.write("root/Stella.app/Contents/MacOS/Stella", "");         // bundle in a root
  t.write("root/tools/mame", "");                                // every MAME family
  t.write("root/vice/x64sc", "");                                // two VICE builds: one entry
  t.write("root/vice/x64", "");
  t.write("root/vice/VICE.app/Contents/MacOS/x128", "");          // candidate form 2
  t.write("root/1/2/3/fceux", "");
  t.write("root/1/2/3/4/nestopia", "");                          // in the deepest folder listed
  t.write("root/1/2/3/4/5/mesen", "");                           // one level too deep
  t.write("root/Retro Virtual Machine 2.app/Contents/MacOS/Retro Virtual Machine 2", "");
  t.write("root/\xff-odd/hatari", "");                           // non-UTF-8 folder name
  t.write("root/misc/fceux\xff", "");                            // non-UTF-8 file name
  std::filesystem::create_directories(t / "root/misc/xplus4");   // a folder named like one
  std::filesystem::create_symlink(t / "root/tools/mame", t / "root/misc/mame64");  // a link
  // Lies outside the root and is passed as a file, so its hit shows up with the full path.
  const std::string lone = t.write("elsewhere/bin/xvic", "");

  const auto result = scanEmulators({r, lone});
  EXPECT_FALSE(result.cancelled);
  const std::string mame = " MAME=/tools/mame\n";
  const std::string rvm = " Retro Virtual Machine 2=/Retro Virtual Machine 2.app/Contents/MacOS/Retro Virtual Machine 2";
  // Families follow the table order and appear only with a hit, so plus4 is absent: its only match
  // is a folder. Both x64 and x64sc are VICE, and the single c64 entry is x64. Within a family the
  // entries stand in path order, as with 4/nestopia before fceux, not in label order. The byte ff
  // in a folder name is shown as the UTF-8 replacement character, while in fceux\xff it keeps the
  // name from matching.
  EXPECT_EQ(summary(result, r),
            "c64: VICE=/vice/x64\n"
            "c128: VICE=/vice/VICE.app/Contents/MacOS/x128\n"
            "vic20: VICE=" + t.path() + "/elsewhere/bin/xvic\n"
            "atarist: Hatari=/\xef\xbf\xbd-odd/hatari\n"
            "atari2600: Stella=/Stella.app/Contents/MacOS/Stella\n"
            "coco:" + mame +
            "zxspectrum:" + rvm + " MAME=/tools/mame\n"
            "amstradcpc:" + rvm + " MAME=/tools/mame\n"
            "msx:" + rvm + " MAME=/tools/mame\n"
            "colecovision:" + rvm + " MAME=/tools/mame\n"
            "sms:" + rvm + " MAME=/tools/mame\n"
            "gamegear:" + mame + "gameboy:" + mame + "zx81:" + mame + "aquarius:" + mame +
            "astrocade:" + mame +
            "nes: Nestopia UE=/1/2/3/4/nestopia FCEUX=/1/2/3/fceux\n");

  const auto json = toJson(result);
  EXPECT_EQ(json.begin().key(), "scans");
  // Comparing the dumped text also fixes the order of the keys, with id equal to path.
  EXPECT_EQ(json["scans"][0].dump(), "{\"family\":\"c64\",\"emulators\":[{\"id\":\"" + r +
                                         "/vice/x64\",\"label\":\"VICE\",\"path\":\"" + r + "/vice/x64\"}]}");
  EXPECT_EQ(json["cancelled"], false);
}

TEST(EmulatorCatalogue, ScanWithoutRootsOrWithMissingOnesFindsNothing) {
  // Blank roots do not bring in the built-in folders, so emulators installed on the test machine
  // cannot show up here.
  EXPECT_TRUE(scanEmulators({"", "   "}).scans.empty());
  TempDir t;
  EXPECT_TRUE(scanEmulators({t / "missing/deeper", t / "also-missing"}).scans.empty());
}

TEST(EmulatorCatalogue, WalkStopsWhenCancelledAndKeepsWhatItFound) {
  TempDir t;
  // One hit per folder, so the number of hits measures how far a walk got.
  for (int i = 0; i < 50; ++i) t.write("root/d" + std::to_string(i) + "/fceux", "");
  std::vector<FoundEmulator> all;
  walkSupportedEmulators(t / "root", 0, all, [] { return false; });
  ASSERT_EQ(all.size(), 50u);

  int polls = 0;
  std::vector<FoundEmulator> some;
  // Polls 1 to 40 answer false and the 41st answers true, which falls between the first and the
  // last of the fifty hits.
  walkSupportedEmulators(t / "root", 0, some, [&] { return ++polls > 40; });
  EXPECT_GT(some.size(), 0u);
  EXPECT_LT(some.size(), 50u);
  EXPECT_EQ(polls, 41);  // no poll after the one that answered true

  std::vector<FoundEmulator> none;
  walkSupportedEmulators(t / "root", 0, none, [] { return true; });
  EXPECT_TRUE(none.empty());
  // The second argument is the depth the walk starts from. Depth 5 is already past the four levels
  // allowed below a root, so nothing is found even without a cancel.
  walkSupportedEmulators(t / "root", 5, none, [] { return false; });
  EXPECT_TRUE(none.empty());
}

TEST(EmulatorCatalogue, ScanClearsAnEarlierCancelAndReportsOneThatArrivesDuringIt) {
  TempDir t;
  t.write("root/hatari", "");
  std::atomic<bool> flag{true};  // a cancel that came while no scan ran
  auto result = scanEmulators({t / "root"}, flag);
  EXPECT_FALSE(result.cancelled);
  ASSERT_EQ(result.scans.size(), 1u);

  // A cancel during the scan: a wide tree, the flag set from another thread once the scan
  // is under way. The result says so and holds at most what was found before the stop.
  for (int i = 0; i < 2000; ++i) t.write("wide/d" + std::to_string(i) + "/e/hatari", "");
  // The flag is raised before the canceller starts, so it cannot mistake the first scan's
  // cleared flag for this scan's.
  flag.store(true);
  std::thread canceller([&] {
    while (flag.load()) std::this_thread::yield();  // wait for the scan to clear it
    flag.store(true);
  });
  result = scanEmulators({t / "wide"}, flag);
  canceller.join();
  EXPECT_TRUE(result.cancelled);
}

// The temporary folder is opened to 0755 so that the unprivileged run can enter it, while a-locked
// loses all its permission bits. It sorts before b-open, so the walk has to get past the failure
// before it reaches its only hit.
TEST(EmulatorCatalogue, FoldersThatCannotBeListedAreSkipped) {
  TempDir t;
  t.write("root/a-locked/fceux", "");
  t.write("root/b-open/nestopia", "");
  ::chmod(t.path().c_str(), 0755);
  ::chmod((t / "root/a-locked").c_str(), 0);
  // Root reads every folder, so the walk runs unprivileged.
  const auto walk = [&] {
    std::vector<FoundEmulator> found;
    walkSupportedEmulators(t / "root", 0, found, [] { return false; });
    const bool scanOk = found.size() == 1 && found[0].path == t / "root/b-open/nestopia";
    // fceux is preferred here, so findEmulator would answer with the locked one if it could see
    // it.
    constexpr std::string_view nes[] = {"fceux", "nestopia"};
    return scanOk && findEmulator(t / "root", nes) == t / "root/b-open/nestopia";
  };
  // The verdict leaves the unprivileged run as text, and the expectation is made here in the test
  // itself.
  EXPECT_EQ(marrow::test::runUnprivileged([&] { return std::string(walk() ? "ok" : "wrong"); }), "ok");
}
