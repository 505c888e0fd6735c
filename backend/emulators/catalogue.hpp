// The emulator catalogue and discovery: which emulator programs can run each target family's
// builds (the 47 adapters), how an emulator executable is recognised on disk (by name, inside
// a macOS application bundle, in a bounded recursive search) and the scan that lists every
// installed emulator per family. Run, the toolchain report and the scan all work from this one
// table and these primitives. Nothing here starts a program, and nothing here fails: folders
// that cannot be read, entries whose type cannot be read and missing roots are skipped.
//
// Paths are byte strings in the platform's form; they become UTF-8 only where they leave the
// back end (the scan's records), with invalid sequences replaced by U+FFFD.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/emulators/emulator_names.hpp"
#include "marrow/core/common/json_args.hpp"

namespace marrow::backend::emulators {

using core::EmulatorKind;

// One row of the catalogue. Immutable and cheap to copy: every field points into the table.
struct EmulatorAdapter {
  std::string_view family;  // lower case, as core::emulatorTargetFamily yields it
  std::string_view label;
  // Executable names in order of preference; "name*" matches every name starting with "name".
  std::span<const std::string_view> names;
  EmulatorKind kind;
};

// The 47 rows. Their order is the order Run tries adapters in, the order of families in a scan
// and the order in which a folder is tested for application bundles.
extern const std::array<EmulatorAdapter, 47> EMULATOR_ADAPTERS;

// Set by cancel_emulator_scan, cleared when a scan starts, polled by the running scan.
extern std::atomic<bool> EMULATOR_SEARCH_CANCELLED;

// "An existing file" and "an existing folder" as discovery and Run mean them: symbolic links
// followed, a file being a regular file.
bool isExistingFile(const std::string& path);
bool isExistingFolder(const std::string& path);

// The catalogue rows serving a family, in catalogue order; empty for mega65, dos16 and every
// other family without an emulator.
std::vector<EmulatorAdapter> emulatorAdaptersFor(std::string_view family);

// "mesen or fceux or nestopia or tetanes": the row's names without a trailing "*".
std::string adapterSearchHint(const EmulatorAdapter& adapter);

// The path's file name matches one of the names (core::executableFileNameMatches). A folder
// named "x64sc.app" does not match x64sc.
bool executableNameMatches(std::string_view path, std::span<const std::string_view> names);

// The executable of an application bundle for `name` at `folder`, the first existing file of:
// folder/<name>.app/Contents/MacOS/<name>; folder/Contents/MacOS/<name> when the folder itself
// is a bundle (extension "app"); and, for a folder named "vice.app", the sibling bundle
// parent/<name>.app/Contents/MacOS/<name>. Names ending in "*" are used literally.
std::optional<std::string> appBundleCandidate(const std::string& folder, std::string_view name);

// The path sits at <something>.app/Contents/MacOS/<file> (compared ignoring ASCII case).
bool isAppBundleExecutable(std::string_view path);

// A found executable as Run and the scan record it: nothing when the path is not an existing
// file or its name fits none of `names`; inside an application bundle, the bundle's preferred
// executable (the first of `names` the nearest bundle holds); otherwise the path itself.
std::optional<std::string> normalizeEmulatorPath(const std::string& path,
                                                 std::span<const std::string_view> names);

// The folders to search: the configured entries (an executable adds itself and its folder,
// a missing entry its existing parent), without duplicates; the four default places when the
// list is empty. Blank entries are skipped, so a list of blanks gives no roots at all.
std::vector<std::string> emulatorSearchRoots(const std::vector<std::string>& configured);
extern const std::array<std::string_view, 4> DEFAULT_EMULATOR_ROOTS;

// Run's search for one emulator: the file itself (normalised) when `path` is a file; else the
// cheap direct candidates for each name in turn (bundle, <name>, <name>.exe, bin/<name>,
// bin/<name>.exe, links followed); else the folder's matching regular files and then its
// sub-folders, both in sorted order, down to `maxDepth` (callers pass 0 and 4). Links met
// while listing are not followed. Not cancellable.
std::optional<std::string> findEmulator(const std::string& path,
                                        std::span<const std::string_view> names, int depth = 0,
                                        int maxDepth = 4);

struct FoundEmulator {
  EmulatorAdapter adapter;
  std::string path;
};

// Records the file for every row whose names it matches, normalised with that row's names:
// one "mame" is recorded for all twelve MAME families.
void pushMatchingEmulator(const std::string& file, std::vector<FoundEmulator>& found);

// The scan's walk: lists the folder in the file system's order (no sorting), records matching
// regular files and, for each sub-folder, the application bundles it holds for every row, then
// walks that sub-folder one level deeper. Folders deeper than 4 are not listed. Symbolic links
// are ignored. `cancelled` is polled before each folder and each entry; once it answers true
// the walk returns what it found.
void walkSupportedEmulators(const std::string& folder, int depth, std::vector<FoundEmulator>& found,
                            const std::function<bool()>& cancelled);

// The roots of `emulatorPaths`, each an executable (recorded as it is) or a folder (walked from
// depth 0), stopping after a root when `cancelled` answers true. The scan and the toolchain
// report's emulator entry both collect this way.
std::vector<FoundEmulator> collectEmulators(const std::vector<std::string>& emulatorPaths,
                                            const std::function<bool()>& cancelled);

struct DetectedEmulator {
  std::string id;  // the executable's path, unique within its family
  std::string label;
  std::string path;
};

struct EmulatorScan {
  std::string family;
  std::vector<DetectedEmulator> emulators;  // never empty
};

struct EmulatorScanResult {
  std::vector<EmulatorScan> scans;  // families in catalogue order, those with nothing left out
  bool cancelled = false;
};

// Groups what was found by family: per family bundle executables first, then by path; each
// path once, each label once (the first in that order keeps it).
std::vector<EmulatorScan> detectedEmulators(const std::vector<FoundEmulator>& found);

// The scan_emulators command: clears `cancelFlag`, collects while it stays clear and answers
// what was found, with `cancelled` the flag's value at the end.
EmulatorScanResult scanEmulators(const std::vector<std::string>& emulatorPaths,
                                 std::atomic<bool>& cancelFlag = EMULATOR_SEARCH_CANCELLED);

core::Json toJson(const EmulatorScanResult& result);

}  // namespace marrow::backend::emulators
