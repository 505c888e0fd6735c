/*
 * Holds the table that ties target families to emulator programs and searches the disk for those
 * programs in two ways. findEmulator looks for one adapter's names and stops at the first hit,
 * while collectEmulators turns the configured entries into roots and gathers matches for the whole
 * table. Both share the file name matching and the bundle layout test in bundleCandidate. The scan
 * can record one file several times, through its root, its bundle and the walk, and
 * detectedEmulators later sorts, merges and labels the records. Apart from the read-only table and
 * the name index built from it, the shared state is the cancel flag.
 */
#include "emulators/catalogue.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <unordered_set>

#include "marrow/core/common/utf8.hpp"
#include "platform/fs.hpp"

namespace marrow::backend::emulators {
namespace {

using core::asciiLower;
using core::equalsIgnoreAsciiCase;
using K = EmulatorKind;

// Order matters within each array: normalizeEmulatorPath and findEmulator try names from the
// front, so "x64sc" wins over "x64" when one folder holds both. The spelling is also used as it
// stands to build candidate paths, so its case matters on a case-sensitive file system.
constexpr std::string_view kVice64[] = {"x64sc", "x64"};
constexpr std::string_view kVice128[] = {"x128"};
constexpr std::string_view kVicePlus4[] = {"xplus4"};
constexpr std::string_view kViceVic20[] = {"xvic"};
constexpr std::string_view kWinUae[] = {"winuae", "winuae64"};
constexpr std::string_view kFsUae[] = {"fs-uae", "fsuae"};
constexpr std::string_view kAmiberry[] = {"amiberry"};
constexpr std::string_view kAtari800[] = {"atari800", "Fujisan"};
constexpr std::string_view kHatari[] = {"hatari"};
constexpr std::string_view kStella[] = {"stella"};
constexpr std::string_view kAtari7800[] = {"a7800", "EMU7800"};
// The star works as a prefix pattern for file names met in a listing. Path candidates take it
// literally, so a program known by such a name is found by listing the folder that holds it.
constexpr std::string_view kApple2[] = {"linapple*", "applewin", "microM8"};
constexpr std::string_view kMame[] = {"mame", "mame64"};
constexpr std::string_view kXRoar[] = {"xroar"};
constexpr std::string_view kRetroVirtualMachine[] = {"Retro Virtual Machine*"};
constexpr std::string_view kNes[] = {"mesen", "fceux", "nestopia", "tetanes"};
constexpr std::string_view kAres[] = {"ares"};
constexpr std::string_view kBizHawk[] = {"EmuHawk"};

constexpr std::string_view kRvm = "Retro Virtual Machine";

}  // namespace

// Constant initialisation makes the table usable from other static initialisers, and its views
// point at literals and arrays that live as long as the program. The size is part of the type: an
// added row needs the 47 raised here and in the header, and a removed one would leave an empty row
// at the end unless it is lowered. Rows of one family need not be adjacent.
constinit const std::array<EmulatorAdapter, 47> EMULATOR_ADAPTERS{{
    {"c64", "VICE C64", kVice64, K::Vice},
    {"c128", "VICE C128", kVice128, K::Vice},
    {"plus4", "VICE Plus/4", kVicePlus4, K::Vice},
    {"vic20", "VICE VIC-20", kViceVic20, K::Vice},
    {"amiga", "WinUAE", kWinUae, K::WinUae},
    {"amiga", "FS-UAE", kFsUae, K::FsUae},
    {"amiga", "Amiberry", kAmiberry, K::Amiberry},
    {"atari800", "Atari 8-bit", kAtari800, K::Atari800},
    {"atari5200", "Atari 5200", kAtari800, K::Atari800},
    {"atarist", "Hatari", kHatari, K::Standard},
    {"atari2600", "Atari 2600", kStella, K::Standard},
    {"atari7800", "Atari 7800 (A7800 / EMU7800)", kAtari7800, K::Standard},
    {"apple2", "Apple II (LinApple / AppleWin / microM8)", kApple2, K::Standard},
    {"coco", "MAME", kMame, K::Mame},
    {"coco", "XRoar", kXRoar, K::XRoar},
    {"zxspectrum", "MAME", kMame, K::Mame},
    {"amstradcpc", "MAME", kMame, K::Mame},
    {"msx", "MAME", kMame, K::Mame},
    {"colecovision", "MAME", kMame, K::Mame},
    {"sms", "MAME", kMame, K::Mame},
    {"gamegear", "MAME", kMame, K::Mame},
    {"gameboy", "MAME", kMame, K::Mame},
    {"zx81", "MAME", kMame, K::Mame},
    {"aquarius", "MAME", kMame, K::Mame},
    {"astrocade", "MAME", kMame, K::Mame},
    {"zxspectrum", kRvm, kRetroVirtualMachine, K::RetroVirtualMachine},
    {"amstradcpc", kRvm, kRetroVirtualMachine, K::RetroVirtualMachine},
    {"msx", kRvm, kRetroVirtualMachine, K::RetroVirtualMachine},
    {"colecovision", kRvm, kRetroVirtualMachine, K::RetroVirtualMachine},
    {"sms", kRvm, kRetroVirtualMachine, K::RetroVirtualMachine},
    {"nes", "NES", kNes, K::Standard},
    {"nes", "ares", kAres, K::Ares},
    {"snes", "ares", kAres, K::Ares},
    {"gameboy", "ares", kAres, K::Ares},
    {"gamegear", "ares", kAres, K::Ares},
    {"sms", "ares", kAres, K::Ares},
    {"colecovision", "ares", kAres, K::Ares},
    {"msx", "ares", kAres, K::Ares},
    {"atari2600", "ares", kAres, K::Ares},
    {"nes", "BizHawk", kBizHawk, K::BizHawk},
    {"snes", "BizHawk", kBizHawk, K::BizHawk},
    {"gameboy", "BizHawk", kBizHawk, K::BizHawk},
    {"gamegear", "BizHawk", kBizHawk, K::BizHawk},
    {"sms", "BizHawk", kBizHawk, K::BizHawk},
    {"colecovision", "BizHawk", kBizHawk, K::BizHawk},
    {"msx", "BizHawk", kBizHawk, K::BizHawk},
    {"atari2600", "BizHawk", kBizHawk, K::BizHawk},
}};

constinit std::atomic<bool> EMULATOR_SEARCH_CANCELLED{false};

// emulatorSearchRoots hands these out without checking that they exist; a missing one drops out
// when walkSupportedEmulators fails to open it.
const std::array<std::string_view, 4> DEFAULT_EMULATOR_ROOTS{
    "/Volumes/Data2/Emulators", "/Applications", "/opt/homebrew/bin", "/usr/local/bin"};

namespace {

bool isFile(const std::string& path) { return isExistingFile(path); }
bool isFolder(const std::string& path) { return isExistingFolder(path); }

// Adds a slash only where one is needed: "/" and "a" give "/a", "/x/" and "a" give "/x/a", and an
// empty folder gives the bare name rather than a path from the root.
std::string join(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + name.size() + 1);
  out.append(folder);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// The path without its last component, as path libraries read it: none for "/" and "", and
// the empty path for a bare name.
std::optional<std::string_view> parentOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Ends the loops that climb with this function: the parent of "/a" is "/", and "/" has none.
  if (path.empty() || path == "/") return std::nullopt;
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string_view{};
  // Skips a run of slashes, so "/a//b" gives "/a". When the run reaches the start the parent is
  // the root, which is kept as one slash instead of an empty path. The result is a view into the
  // argument, so the argument must outlive it.
  std::size_t cut = slash;
  while (cut > 0 && path[cut - 1] == '/') --cut;
  return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

bool hasAppExtension(std::string_view path) {
  const auto name = core::pathFileName(path);
  if (!name) return false;
  const auto ext = core::fileExtension(*name);
  return ext && equalsIgnoreAsciiCase(*ext, "app");
}

// Two spellings of one place ("/a//b/", "/a/./b") count as the same root.
std::string comparablePath(std::string_view path) {
  // The comparison is purely textual: ".." stays in place and links are not resolved, so "/a/../b"
  // and "/b" remain different roots.
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  bool first = true;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(i, end - i);
    // A leading "." of a relative path is kept, every other one says nothing.
    if (!part.empty() && (part != "." || (first && out.empty()))) {
      if (!out.empty() && out.back() != '/') out.push_back('/');
      out.append(part);
    }
    // For a relative path this turns false after the first component, so "./a" keeps its dot while
    // "a/./b" becomes "a/b". For an absolute path the flag has no effect on dots, because the
    // output already holds "/".
    first = first && part.empty() && out == "/";
    if (end == path.size()) break;
    i = end + 1;
  }
  return out;
}

// --- the scan's walk -------------------------------------------------------------------------

enum class EntryType : unsigned char { File, Folder, Other };

struct Entry {
  std::string name;
  EntryType type;
};

// A folder's entries with their own types (links are not followed). Takes the descriptor.
// False when the folder cannot be listed.
bool listFolder(int fd, std::vector<Entry>& out) {
  // On success the stream owns the descriptor and closedir closes it; on failure it still belongs
  // to this function. Either way the caller must not use or close it afterwards, which is why the
  // walk duplicates it first.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  out.clear();
  while (const dirent* e = ::readdir(dir)) {
    const char* n = e->d_name;
    // Drops "." and "..", which would send the walk round in circles or upwards; other hidden
    // names stay.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    EntryType type;
    switch (e->d_type) {
      case DT_REG: type = EntryType::File; break;
      case DT_DIR: type = EntryType::Folder; break;
      // Some file systems do not report a type in the listing, so it is looked up here without
      // following a link. When that fails, the continue leaves the switch and moves on to the next
      // entry.
      case DT_UNKNOWN: {
        struct stat st {};
        if (::fstatat(::dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // unreadable
        type = S_ISREG(st.st_mode) ? EntryType::File
               : S_ISDIR(st.st_mode) ? EntryType::Folder
                                     : EntryType::Other;
        break;
      }
      // Symbolic links land here along with sockets and devices, so the walk neither matches nor
      // enters them.
      default: type = EntryType::Other;
    }
    // The name is copied because the next readdir may reuse the buffer it points into.
    out.push_back({n, type});
  }
  ::closedir(dir);
  return true;
}

// What a folder's listing says about the bundles that can exist in it: application bundle
// candidates can only exist below an entry named "<name>.app" or "Contents" (in any case, for
// file systems that ignore case), so the walk tests candidates only where such entries exist
// instead of trying every catalogue name in every folder.
struct BundleHints {
  bool known = false;  // false: the folder could not be listed; every candidate is tested
  bool hasContents = false;
  std::vector<std::string> apps;  // lower-cased names ending in ".app"

  static BundleHints of(const std::vector<Entry>& entries) {
    BundleHints h;
    h.known = true;
    // Entry types are ignored on purpose of the test that follows: isFile follows links, so a
    // linked "x.app" must still count as a hint.
    for (const Entry& e : entries) {
      const auto& n = e.name;
      if (n.size() == 8 && equalsIgnoreAsciiCase(n, "contents")) h.hasContents = true;
      // The size check keeps a bare ".app" out and makes the index arithmetic valid.
      if (n.size() > 4 && n[n.size() - 4] == '.' && equalsIgnoreAsciiCase(n.substr(n.size() - 3), "app")) {
        h.apps.push_back(asciiLower(n));
      }
    }
    return h;
  }

  // False means the candidate cannot exist and no file test is made; true merely allows the test.
  // For "x64sc" a listing with "X64SC.app" answers true, since both sides are lower-cased.
  bool mayHoldApp(std::string_view name) const {
    if (!known) return true;
    if (apps.empty()) return false;
    const std::string wanted = asciiLower(name) + ".app";
    return std::find(apps.begin(), apps.end(), wanted) != apps.end();
  }
  bool mayHoldContents() const { return !known || hasContents; }
};

// Tries the bundle inside the folder, then the folder as the bundle, then the sibling bundle. Each
// hint applies to the folder whose listing it came from: `inFolder` to `folder`, `inParent` to its
// parent. Swapping them would silently suppress candidates that exist.
std::optional<std::string> bundleCandidate(const std::string& folder, std::string_view name,
                                           const BundleHints& inFolder,
                                           const BundleHints& inParent) {
  const std::string app = std::string(name) + ".app";
  if (inFolder.mayHoldApp(name)) {
    std::string c = join(join(join(join(folder, app), "Contents"), "MacOS"), name);
    if (isFile(c)) return c;
  }
  if (hasAppExtension(folder) && inFolder.mayHoldContents()) {
    std::string c = join(join(join(folder, "Contents"), "MacOS"), name);
    if (isFile(c)) return c;
  }
  const auto own = core::pathFileName(folder);
  // Covers a "vice.app" standing beside the program bundles: for /E/vice.app and "x64sc" the file
  // tested is /E/x64sc.app/Contents/MacOS/x64sc.
  if (own && equalsIgnoreAsciiCase(*own, "vice.app")) {
    const auto parent = parentOf(folder);
    if (parent && inParent.mayHoldApp(name)) {
      std::string c = join(join(join(join(*parent, app), "Contents"), "MacOS"), name);
      if (isFile(c)) return c;
    }
  }
  return std::nullopt;
}

// The lower-cased names every catalogue row answers to, so that the walk can pass over the
// great majority of files with one lookup.
struct NameIndex {
  std::unordered_set<std::string> exact;
  std::vector<std::string> prefixes;

  NameIndex() {
    for (const auto& row : EMULATOR_ADAPTERS) {
      for (const auto name : row.names) {
        std::string n = asciiLower(name);
        if (!n.empty() && n.back() == '*') {
          // The star is cut off and the rest kept as a prefix once, however many rows share the
          // pattern.
          n.pop_back();
          if (std::find(prefixes.begin(), prefixes.end(), n) == prefixes.end()) prefixes.push_back(n);
        } else {
          exact.insert(n);
        }
      }
    }
  }

  // A miss here is final for the walk, so this must accept whatever the full match in
  // pushMatchingEmulator could accept. A false hit costs just that slower check.
  bool mayMatch(std::string_view fileName) const {
    if (fileName.empty()) return false;
    std::string key = asciiLower(fileName);
    // Lets "WinUAE.exe" find the entry "winuae": the key becomes "winuae.exe", then loses its last
    // four characters.
    if (key.size() > 3 && key.ends_with(".exe")) key.resize(key.size() - 4);
    if (exact.count(key)) return true;
    for (const auto& p : prefixes) {
      if (key.starts_with(p)) return true;
    }
    return false;
  }
};

// Built on first use, which C++ makes safe when several threads arrive together, and read-only
// from then on.
const NameIndex& nameIndex() {
  static const NameIndex index;
  return index;
}

constexpr int kWalkMaxDepth = 4;

// Recursion of entries and folderEntry over open descriptors. Each level keeps its folder open
// while its children are visited, so sub-folders are opened relative to it. The two references are
// not owned and must outlive the walk.
class Walk {
 public:
  Walk(std::vector<FoundEmulator>& found, const std::function<bool()>& cancelled)
      : found_(found), cancelled_(cancelled) {}

  // `entries` is the listing of `folder` (open as `fd`, which this call closes), at `depth`.
  void entries(const std::string& folder, int fd, const std::vector<Entry>& list, int depth) {
    const BundleHints hints = BundleHints::of(list);
    for (const Entry& e : list) {
      // Breaks rather than returns, so that the descriptor is still closed below.
      if (cancelled_()) break;
      if (e.type == EntryType::File) {
        if (nameIndex().mayMatch(e.name)) pushMatchingEmulator(join(folder, e.name), found_);
      } else if (e.type == EntryType::Folder) {
        folderEntry(folder, fd, e.name, hints, depth);
      }
    }
    ::close(fd);
  }

 private:
  void folderEntry(const std::string& parent, int parentFd, const std::string& name,
                   const BundleHints& parentHints, int parentDepth) {
    const std::string path = join(parent, name);
    std::vector<Entry> list;
    // The listing said this is a real folder; O_NOFOLLOW makes the open fail if a link has taken
    // its place since then.
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int keptFd = -1;
    BundleHints hints;
    if (fd >= 0) {
      // Duplicated before listing because listFolder consumes `fd`, while the descent needs an
      // open descriptor for its own openat calls.
      const int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (listFolder(fd, list)) {
        hints = BundleHints::of(list);
        keptFd = dup;
      } else if (dup >= 0) {
        ::close(dup);
      }
    }
    // Runs even when the folder could not be opened or listed: the hints are then unknown, and
    // each candidate is tested by its full path. For /Applications/x64sc.app the listing shows
    // "Contents", so Contents/MacOS/x64sc inside it is tested and recorded with its row.
    for (const auto& row : EMULATOR_ADAPTERS) {
      for (const auto n : row.names) {
        if (auto c = bundleCandidate(path, n, hints, parentHints)) found_.push_back({row, std::move(*c)});
      }
    }
    const int depth = parentDepth + 1;
    if (keptFd < 0) return;
    // The check comes after the bundle tests, so a folder at depth 5 is still read for its hints
    // and tested for bundles, but its entries are not visited.
    if (depth > kWalkMaxDepth || cancelled_()) {
      ::close(keptFd);
      return;
    }
    entries(path, keptFd, list, depth);
  }

  std::vector<FoundEmulator>& found_;
  const std::function<bool()>& cancelled_;
};

}  // namespace

// A failed stat of whatever cause, such as a dangling link or a folder that may not be searched,
// counts as no file.
bool isExistingFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isExistingFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<EmulatorAdapter> emulatorAdaptersFor(std::string_view family) {
  std::vector<EmulatorAdapter> out;
  for (const auto& row : EMULATOR_ADAPTERS) {
    if (row.family == family) out.push_back(row);
  }
  return out;
}

std::string adapterSearchHint(const EmulatorAdapter& adapter) {
  std::string out;
  for (std::string_view name : adapter.names) {
    if (!out.empty()) out += " or ";
    if (name.ends_with('*')) name.remove_suffix(1);
    out += name;
  }
  return out;
}

bool executableNameMatches(std::string_view path, std::span<const std::string_view> names) {
  const auto name = core::pathFileName(path);
  return name && core::executableFileNameMatches(*name, names);
}

std::optional<std::string> appBundleCandidate(const std::string& folder, std::string_view name) {
  return bundleCandidate(folder, name, BundleHints{}, BundleHints{});
}

// Climbs three levels and compares each: for /A/x.app/Contents/MacOS/x these are "MacOS",
// "Contents" and the "app" extension. A path too short to climb gives false. The text alone is
// examined, so the file need not exist.
bool isAppBundleExecutable(std::string_view path) {
  const auto parent = parentOf(path);
  if (!parent) return false;
  const auto grand = parentOf(*parent);
  if (!grand) return false;
  const auto great = parentOf(*grand);
  if (!great) return false;
  const auto parentName = core::pathFileName(*parent);
  const auto grandName = core::pathFileName(*grand);
  return parentName && equalsIgnoreAsciiCase(*parentName, "MacOS") && grandName &&
         equalsIgnoreAsciiCase(*grandName, "Contents") && hasAppExtension(*great);
}

std::optional<std::string> normalizeEmulatorPath(const std::string& path,
                                                 std::span<const std::string_view> names) {
  if (!isFile(path)) return std::nullopt;
  const bool matches = std::any_of(names.begin(), names.end(), [&](std::string_view n) {
    return executableNameMatches(path, std::span(&n, 1));
  });
  if (!matches) return std::nullopt;
  // Climbs from the file towards the root, so the nearest bundle is asked first; an outer one gets
  // its turn if the nearer holds none of the names. With names "x64sc" and "x64", a path ending in
  // V.app/Contents/MacOS/x64 becomes the "x64sc" beside it when that exists. The empty check ends
  // the climb for relative paths.
  for (auto ancestor = parentOf(path); ancestor && !ancestor->empty(); ancestor = parentOf(*ancestor)) {
    if (!hasAppExtension(*ancestor)) continue;
    for (const auto n : names) {
      if (auto c = appBundleCandidate(std::string(*ancestor), n)) return c;
    }
  }
  return path;
}

std::vector<std::string> emulatorSearchRoots(const std::vector<std::string>& configured) {
  std::vector<std::string> roots;
  if (configured.empty()) {
    for (const auto r : DEFAULT_EMULATOR_ROOTS) roots.emplace_back(r);
    return roots;
  }
  for (const std::string& entry : configured) {
    if (core::trimAscii(entry).empty()) continue;
    // The executable goes in before its folder, so it is recorded first; the walk of the folder
    // may meet it again, which detectedEmulators resolves.
    if (isFile(entry)) {
      roots.push_back(entry);
      if (const auto parent = parentOf(entry); parent && !parent->empty()) roots.emplace_back(*parent);
    } else if (isFolder(entry)) {
      roots.push_back(entry);
    } else {
      const auto parent = parentOf(entry);
      if (parent && !parent->empty() && isFolder(std::string(*parent))) {
        roots.emplace_back(*parent);
      } else {
        // With no existing parent the entry is kept as written; searching it finds nothing unless
        // it appears in the meantime.
        roots.push_back(entry);
      }
    }
  }
  std::vector<std::string> unique;
  std::vector<std::string> seen;
  for (auto& r : roots) {
    // Keys decide equality, but the spelling that came first is the one returned, in the order of
    // the configuration.
    std::string key = comparablePath(r);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(std::move(key));
    unique.push_back(std::move(r));
  }
  return unique;
}

std::optional<std::string> findEmulator(const std::string& path,
                                        std::span<const std::string_view> names, int depth,
                                        int maxDepth) {
  // A file decides the search at once: if its name does not fit, the answer is nothing and its
  // folder is not tried.
  if (isFile(path)) return normalizeEmulatorPath(path, names);
  if (depth > maxDepth) return std::nullopt;
  // Preference goes by name before place: for "mesen" the bundle, the folder and its "bin" are all
  // tried before "fceux" is looked at. These tests happen ahead of the listing, so a well-placed
  // program is found without reading the folder.
  for (const auto name : names) {
    if (auto c = appBundleCandidate(path, name)) return c;
    const std::string n(name);
    for (const std::string& c : {join(path, n), join(path, n + ".exe"), join(join(path, "bin"), n),
                                 join(join(path, "bin"), n + ".exe")}) {
      if (isFile(c)) return c;
    }
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<Entry> list;
  // listFolder has taken the descriptor, so there is nothing to close on either path.
  if (!listFolder(fd, list)) return std::nullopt;
  // Sorting by bytes makes the answer independent of the order the file system lists in. Among
  // files matched here that order decides, not the order of `names`.
  std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (const Entry& e : list) {
    if (e.type == EntryType::File && core::executableFileNameMatches(e.name, names)) {
      return join(path, e.name);
    }
  }
  // Sub-folders come after the files of this level and are searched depth first, so a hit deep in
  // "a" wins over a shallow one in "b".
  for (const Entry& e : list) {
    if (e.type != EntryType::Folder) continue;
    if (auto hit = findEmulator(join(path, e.name), names, depth + 1, maxDepth)) return hit;
  }
  return std::nullopt;
}

void pushMatchingEmulator(const std::string& file, std::vector<FoundEmulator>& found) {
  for (const auto& row : EMULATOR_ADAPTERS) {
    if (!executableNameMatches(file, row.names)) continue;
    // Normalising uses this row's own names, so the same file can be recorded with different paths
    // for different rows.
    if (auto path = normalizeEmulatorPath(file, row.names)) found.push_back({row, std::move(*path)});
  }
}

void walkSupportedEmulators(const std::string& folder, int depth, std::vector<FoundEmulator>& found,
                            const std::function<bool()>& cancelled) {
  if (depth > kWalkMaxDepth || cancelled()) return;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Must come before listFolder, which closes `fd`.
  const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  std::vector<Entry> list;
  // listFolder stands first so that it runs and consumes `fd` even when the duplication failed;
  // with the operands swapped, `fd` would stay open in that case.
  if (!listFolder(fd, list) || kept < 0) {
    if (kept >= 0) ::close(kept);
    return;
  }
  // The root's entries are visited, but the bundle tests start with its sub-folders. A root that
  // is itself a bundle is covered by walking down through Contents and MacOS to the file.
  Walk(found, cancelled).entries(folder, kept, list, depth);
}

std::vector<FoundEmulator> collectEmulators(const std::vector<std::string>& emulatorPaths,
                                            const std::function<bool()>& cancelled) {
  std::vector<FoundEmulator> found;
  for (const std::string& root : emulatorSearchRoots(emulatorPaths)) {
    // An executable root does not go through the walk, so it is recorded even if cancellation has
    // already been asked for; the check below then ends the loop.
    if (isFile(root)) {
      pushMatchingEmulator(root, found);
    } else {
      walkSupportedEmulators(root, 0, found, cancelled);
    }
    if (cancelled()) break;
  }
  return found;
}

std::vector<EmulatorScan> detectedEmulators(const std::vector<FoundEmulator>& found) {
  std::vector<EmulatorScan> scans;
  std::vector<std::string_view> families;
  // Takes each family at its first row, which gives the scan its order.
  for (const auto& row : EMULATOR_ADAPTERS) {
    if (std::find(families.begin(), families.end(), row.family) == families.end()) {
      families.push_back(row.family);
    }
  }
  for (const std::string_view family : families) {
    struct Candidate {
      bool notBundle;
      std::string text;  // lossy
      // Points into `found`, which must stay unchanged while the candidates are in use.
      const std::string* raw;
    };
    std::vector<Candidate> paths;
    for (const auto& f : found) {
      if (f.adapter.family != family) continue;
      paths.push_back({!isAppBundleExecutable(f.path), core::toLossyUtf8(f.path), &f.path});
    }
    // False sorts before true, so bundle executables lead, and the text orders the rest.
    std::stable_sort(paths.begin(), paths.end(), [](const Candidate& a, const Candidate& b) {
      return std::tie(a.notBundle, a.text) < std::tie(b.notBundle, b.text);
    });
    // Compares the raw bytes, since two different paths can look alike once invalid sequences have
    // been replaced.
    paths.erase(std::unique(paths.begin(), paths.end(),
                            [](const Candidate& a, const Candidate& b) { return *a.raw == *b.raw; }),
                paths.end());
    EmulatorScan scan{std::string(family), {}};
    for (const auto& c : paths) {
      std::string label = core::detectedEmulatorLabel(family, core::pathFileName(*c.raw));
      // The label comes from the family and the file name, so copies in different places share
      // one. With x64sc in a bundle and in /usr/local/bin, the bundle copy sorts first and is the
      // one listed.
      const bool seen = std::any_of(scan.emulators.begin(), scan.emulators.end(),
                                    [&](const DetectedEmulator& d) { return d.label == label; });
      if (seen) continue;
      scan.emulators.push_back({c.text, std::move(label), c.text});
    }
    if (!scan.emulators.empty()) scans.push_back(std::move(scan));
  }
  return scans;
}

EmulatorScanResult scanEmulators(const std::vector<std::string>& emulatorPaths,
                                 std::atomic<bool>& cancelFlag) {
  // Cleared before anything is polled, so a cancellation left over from an earlier scan does not
  // stop this one.
  cancelFlag.exchange(false);
  const std::function<bool()> cancelled = [&] { return cancelFlag.load(); };
  EmulatorScanResult result;
  result.scans = detectedEmulators(collectEmulators(emulatorPaths, cancelled));
  // Read after grouping, which is not interrupted: a request that arrives once collection has
  // finished is still reported, although the list is complete.
  result.cancelled = cancelFlag.load();
  return result;
}

core::Json toJson(const EmulatorScanResult& result) {
  // Starting from an explicit array makes a scan without results an empty list rather than null.
  core::Json scans = core::Json::array();
  for (const auto& scan : result.scans) {
    core::Json emulators = core::Json::array();
    for (const auto& e : scan.emulators) {
      emulators.push_back({{"id", e.id}, {"label", e.label}, {"path", e.path}});
    }
    scans.push_back({{"family", scan.family}, {"emulators", std::move(emulators)}});
  }
  return {{"scans", std::move(scans)}, {"cancelled", result.cancelled}};
}

}  // namespace marrow::backend::emulators
