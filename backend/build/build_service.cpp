/*
 * Runs the compiler on a saved source and works out which files it produced. buildSource finds the
 * tools, refreshes the example's generated include, notes the time, runs the compiler, then moves
 * the products and looks for the newest artifact. A file counts as belonging to this build when
 * its modification time is not before the noted start, so that time must be taken before the
 * compiler runs. A missing tool or a compiler that cannot start throws CommandError; a compiler
 * that ran and failed comes back as a normal result with its output.
 */
#include "build/build_service.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "marrow/core/build/build_rules.hpp"
#include "marrow/core/graphics/c64_packing.hpp"
#include "marrow/core/machines/machines.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"
#include "marrow/core/common/utf8.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "toolchain/assemblers.hpp"
#include "toolchain/compiler.hpp"

namespace marrow::backend::build {
namespace {

using platform::OsError;

// An equal time counts as after, since a file written in the same clock tick as the start carries
// the same stamp. For a start of 100 s and 500 ns, 100 s 500 ns passes and 100 s 499 ns does not.
bool atOrAfter(const timespec& t, const timespec& start) {
  return t.tv_sec > start.tv_sec || (t.tv_sec == start.tv_sec && t.tv_nsec >= start.tv_nsec);
}

bool laterThan(const timespec& a, const timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Nothing when the file is gone or cannot be examined. Links are followed by default, so a link
// has the time of its target.
std::optional<timespec> modified(const std::string& path, bool followLinks = true) {
  struct stat st {};
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return std::nullopt;
  return st.st_mtim;
}

// A bare file name has an empty parent path; "." lets it be listed and joined like any other
// folder.
std::string folderOfSource(const std::string& source) {
  const std::string folder = platform::parentPath(source);
  return folder.empty() ? std::string(".") : folder;
}

// A name's extension as text; one that is not UTF-8 counts as empty.
std::string extensionOf(std::string_view name) {
  const auto ext = core::fileExtension(name);
  return ext && core::isValidUtf8(*ext) ? std::string(*ext) : std::string();
}

// Empty when the name is not UTF-8, so callers that build a file name from it supply a word of
// their own.
std::string stemOf(std::string_view name) {
  const std::string_view stem = core::fileStem(name);
  return core::isValidUtf8(stem) ? std::string(stem) : std::string();
}

struct Entry {
  std::string name;
  unsigned char type;  // DT_* as the folder reports it; DT_UNKNOWN when it does not
};

// Reads the whole folder and closes it before returning, so the recursion in collectArtifacts does
// not hold a folder open at each level. One that cannot be opened throws: collectArtifacts skips
// it, relocateBuildProducts passes the error on.
std::vector<Entry> listEntries(const std::string& folder) {
  std::vector<Entry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) throw OsError(errno);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") entries.push_back({std::string(name), e->d_type});
  }
  ::closedir(dir);
  return entries;
}

struct Collected {
  std::string path;
  timespec modified;
};

// Walks down from the source's folder and adds matching regular files to `found`. From the top
// every subfolder is entered; one level down only output folders are, and once inside an output
// folder everything below is, up to depth 3. `stem` must already be lower case, because only the
// entry's side is lowered here. It is compared as a prefix, so "game" also matches a file called
// "Game2" if its extension is that of an artifact.
void collectArtifacts(const std::string& folder, int depth, bool insideOutput, const std::string& stem,
                      std::vector<std::string>& found) {
  if (depth > 3) return;
  std::vector<Entry> entries;
  try {
    entries = listEntries(folder);
  } catch (const OsError&) {
    return;
  }
  for (const Entry& e : entries) {
    // Names decide first, so a folder of many sources costs no stat per entry.
    const bool wantedFile =
        core::isArtifactExtension(extensionOf(e.name)) && core::asciiLower(stemOf(e.name)).starts_with(stem);
    const bool enterable = core::isOutputFolderName(e.name) || depth == 0 || insideOutput;
    if (!wantedFile && !enterable) continue;
    const std::string path = platform::joinPath(folder, e.name);
    bool isDir = e.type == DT_DIR, isReg = e.type == DT_REG;
    // The type from the listing saves a stat for ordinary entries. A link is judged by what it
    // points to, and a dangling one is skipped.
    if (e.type == DT_LNK || e.type == DT_UNKNOWN) {
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0) continue;
      isDir = S_ISDIR(st.st_mode);
      isReg = S_ISREG(st.st_mode);
    }
    if (isDir) {
      // The depth limit also ends a walk that a link leads round in circles.
      if (core::isOutputFolderName(e.name)) {
        collectArtifacts(path, depth + 1, true, stem, found);
      } else if (depth == 0 || insideOutput) {
        // Both arms amount to depth + 1, as outside an output folder this branch is reached only
        // at depth 0.
        collectArtifacts(path, insideOutput ? depth + 1 : 1, insideOutput, stem, found);
      }
    } else if (isReg && wantedFile) {
      found.push_back(path);
    }
  }
}

// `glyph` matters only for a charset. Read and format errors both become CommandError, so callers
// have one type to expect.
std::vector<std::uint8_t> readProject(const std::string& path, bool sprite, std::size_t glyph = 0) {
  std::string text;
  try {
    text = platform::readFile(path);
  } catch (const std::exception& e) {
    throw CommandError("Could not read " + path + ": " + e.what());
  }
  try {
    return sprite ? core::spriteProjectBytes(path, text) : core::charsetGlyphBytes(path, text, glyph);
  } catch (const core::AssetError& e) {
    throw CommandError(e.what());
  }
}

// Absent switches become false, while absent texts stay unset and so remain distinct from empty
// ones. The values themselves are checked later, by buildArguments.
toolchain::contract::BuildOptions readOptions(const Args& o) {
  toolchain::contract::BuildOptions options;
  options.optimize = o.optionalString("optimize");
  options.arrayBase = o.optionalString("arrayBase");
  options.region = o.optionalString("region");
  options.debug = o.optionalBoolean("debug").value_or(false);
  options.showWarnings = o.optionalBoolean("showWarnings").value_or(false);
  options.timings = o.optionalBoolean("timings").value_or(false);
  options.sizeReport = o.optionalBoolean("sizeReport").value_or(false);
  return options;
}

// Paths may hold bytes that are not UTF-8, which a JSON dump rejects by default, so they are
// converted first. An absent path becomes null, not an empty string.
Json optionalText(const std::optional<std::string>& text) {
  return text ? Json(core::toLossyUtf8(*text)) : Json(nullptr);
}

}  // namespace

// With the precise clock, a start read as 10.004 s could be followed by a file stamped 10.000 s,
// and that new file would look older than the build.
timespec buildClock() {
  timespec now{};
#ifdef CLOCK_REALTIME_COARSE
  // The kernel stamps files from its coarse clock, which may lag the precise one by a tick.
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
  ::clock_gettime(CLOCK_REALTIME, &now);
#endif
  return now;
}

BuildRequest readBuildRequest(const Args& args) {
  const Args r = args.object("request");
  BuildRequest req;
  req.sourcePath = r.string("sourcePath");
  req.target = r.optionalString("target");
  req.compilerPath = r.optionalString("compilerPath");
  req.assemblerPath = r.optionalString("assemblerPath");
  req.nasmPath = r.optionalString("nasmPath");
  req.outputType = r.optionalString("outputType");
  req.nesMirroring = r.optionalString("nesMirroring");
  req.keepAssembly = r.optionalBoolean("keepAssembly").value_or(false);
  // Read only when present, so a request without compiler options keeps the defaults.
  if (r.find("compilerOptions")) req.compilerOptions = readOptions(r.object("compilerOptions"));
  return req;
}

// Moves the fresh regular files beside the source into build/ and the target's product folder, and
// returns their new paths. A rename keeps the modification time, so findRecentArtifact still
// recognises them afterwards. The first failed move throws, and files moved before it stay moved.
std::vector<std::string> relocateBuildProducts(const std::string& source, const std::string& target,
                                               const timespec& started) {
  const std::string folder = folderOfSource(source);
  const std::string destination = platform::joinPath(platform::joinPath(folder, "build"), core::productFolderName(target));
  std::vector<std::string> moved;
  // Listed first and moved afterwards: a folder changing under readdir may skip entries.
  for (const Entry& entry : listEntries(folder)) {
    const std::string& name = entry.name;
    if (name.front() == '.' || core::isNeverMovedExtension(extensionOf(name))) continue;
    if (entry.type != DT_REG && entry.type != DT_UNKNOWN) continue;  // links and folders stay
    const std::string path = platform::joinPath(folder, name);
    struct stat st {};
    // Checked again with lstat, because the listing may not know the type and the file may have
    // changed since; a link is not followed.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!atOrAfter(st.st_mtim, started)) continue;
    // Made only once there is a file to move, so a build without products leaves no empty folder
    // behind.
    platform::createDirectories(destination);
    // Any older product of this name is removed first. That result is ignored, as often there is
    // none, and a real obstacle shows up in the rename.
    const std::string next = platform::joinPath(destination, name);
    ::unlink(next.c_str());
    if (::rename(path.c_str(), next.c_str()) != 0) throw OsError(errno);
    moved.push_back(next);
  }
  return moved;
}

// Picks the newest file whose name starts with the source's stem and which is no older than
// `started`. The search begins in the source's own folder, so it covers products moved into build/
// as well as those left in place. A source path without a folder finds nothing.
std::optional<std::string> findRecentArtifact(const std::string& source, const timespec& started) {
  const std::string folder = platform::parentPath(source);
  const std::string name = platform::fileName(source);
  if (folder.empty() || name.empty()) return std::nullopt;
  const std::string stem = core::asciiLower(core::toLossyUtf8(core::fileStem(name)));
  std::vector<std::string> found;
  collectArtifacts(folder, 0, false, stem, found);
  std::optional<Collected> best;
  for (const std::string& path : found) {
    const auto time = modified(path);
    if (!time || !atOrAfter(*time, started)) continue;
    // Replaces the best unless that is strictly later, so on a tie the last one found wins: of
    // times 5, 7 and 7 the third is kept.
    if (!best || !laterThan(best->modified, *time)) best = Collected{path, *time};
  }
  return best ? std::optional<std::string>(best->path) : std::nullopt;
}

// An unreadable source, or one that is not UTF-8, counts as not targeting the Apple II.
bool sourceTargetsApple2(const std::string& source) {
  try {
    const std::string text = platform::readFile(source);
    return core::isValidUtf8(text) && core::declaresApple2(text);
  } catch (const std::exception&) {
    return false;
  }
}

// Patches the mirroring mode into a finished cartridge. The mode is checked before the file is
// read and the image before it is changed, so a refusal leaves the artifact untouched; the atomic
// write does the same for a failure while saving.
void setNesMirroring(const std::string& artifact, const std::string& mode) {
  const auto value = core::nesMirroringValue(mode);
  if (!value) throw CommandError("Unsupported NES mirroring mode: " + mode);
  std::string image;
  try {
    image = platform::readFile(artifact);
  } catch (const std::exception& e) {
    throw CommandError("Could not read NES cartridge " + artifact + ": " + e.what());
  }
  if (!core::isInesImage(image)) throw CommandError("Built artifact is not a valid iNES cartridge: " + artifact);
  core::applyNesMirroring(image, *value);
  try {
    platform::writeFileAtomic(artifact, image);
  } catch (const std::exception& e) {
    throw CommandError("Could not update NES mirroring in " + artifact + ": " + e.what());
  }
}

// Rebuilds the include from the example's sprite and charset projects, and does nothing unless all
// four files exist. For a source in demo/src the project is demo; otherwise it is the source's own
// folder. Errors stop the build before the compiler starts, so it does not go on with an outdated
// include.
void refreshExampleAssetInclude(const std::string& source) {
  const std::string sourceFolder = folderOfSource(source);
  const std::string project = platform::fileName(sourceFolder) == "src" ? folderOfSource(sourceFolder) : sourceFolder;
  const auto in = [&](std::string_view rel) { return platform::joinPath(project, rel); };
  const std::string player = in("sprites/player.c64sprite.json");
  const std::string bullet = in("sprites/bullet.c64sprite.json");
  const std::string bomb = in("sprites/bomb.c64sprite.json");
  const std::string aliens = in("charsets/aliens.c64charset.json");
  for (const std::string* p : {&player, &bullet, &bomb, &aliens}) {
    if (!toolchain::isRegularFile(*p)) return;  // not the example project
  }
  // All assets are read before anything is written, so a broken project file leaves the previous
  // include in place.
  core::ExampleAssets assets;
  assets.alienGlyphA = readProject(aliens, false, 0x40);
  assets.alienGlyphB = readProject(aliens, false, 0x41);
  assets.explosionGlyph = readProject(aliens, false, 0x42);
  assets.player = readProject(player, true);
  assets.bullet = readProject(bullet, true);
  assets.bomb = readProject(bomb, true);

  const std::string generated = in("generated");
  try {
    platform::createDirectories(generated);
  } catch (const std::exception& e) {
    throw CommandError("Could not create " + generated + ": " + e.what());
  }
  const std::string include = platform::joinPath(generated, "space-invaders-3-assets.mbi");
  try {
    platform::writeFileAtomic(include, core::exampleAssetInclude(assets));
  } catch (const std::exception& e) {
    throw CommandError("Could not write " + include + ": " + e.what());
  }
}

BuildResult buildSource(const BuildRequest& req) {
  toolchain::ToolProber prober;
  const auto compiler = toolchain::resolveCompiler(prober, req.compilerPath.value_or(""));
  if (!compiler) throw CommandError("marrowBASIC was not found. Configure it in Toolchain settings.");
  if (const auto helper = toolchain::quarantinedCompilerHelper(*compiler)) {
    const std::string name = platform::fileName(*helper);
    throw CommandError("macOS has quarantined " +
                       (name.empty() || !core::isValidUtf8(name) ? std::string("a compiler helper") : name) +
                       ". Review the compiler download, then allow this helper in Terminal with: xattr -d "
                       "com.apple.quarantine \"" + *helper + "\"");
  }
  const std::string trimmedTarget(core::trimAscii(req.target.value_or("")));
  // The c64 default serves the choice of assembler and the product folder. The compiler is given
  // req.target as it came, so an unset target stays unset there.
  const std::string effectiveTarget = trimmedTarget.empty() ? "c64" : trimmedTarget;
  const auto assembler = toolchain::resolveTargetAssembler(prober, effectiveTarget, req.assemblerPath.value_or(""),
                                                           req.nasmPath.value_or(""), compiler);
  // The variant holds either an error or a path; since an error throws here, the std::get of a
  // string further down cannot fail.
  if (const auto* error = std::get_if<toolchain::AssemblerError>(&assembler)) throw CommandError(error->message);
  if (!toolchain::isRegularFile(req.sourcePath)) throw CommandError("Source file does not exist: " + req.sourcePath);

  refreshExampleAssetInclude(req.sourcePath);
  // Taken after the include is written and before the compiler starts. Read any later, a quick
  // build's products could seem older than the build and be overlooked.
  const timespec started = buildClock();

  const std::string folder = folderOfSource(req.sourcePath);
  toolchain::contract::BuildInvocation inv;
  inv.source = req.sourcePath;
  inv.assembler = std::get<std::string>(assembler);
  inv.target = req.target;
  inv.outputType = req.outputType;
  inv.options = req.compilerOptions;
  std::optional<std::string> assemblyPath;
  if (req.keepAssembly) {
    // A source demo.bas gives assembly/demo.asm; without a usable stem the name is program.asm.
    const std::string stem = stemOf(platform::fileName(req.sourcePath));
    assemblyPath = platform::joinPath(folder, "assembly/" + (stem.empty() ? std::string("program") : stem) + ".asm");
    inv.emitAsm = assemblyPath;
  }
  // Checks every option value before anything is created or started.
  const std::vector<std::string> args = toolchain::contract::buildArguments(inv);
  if (req.keepAssembly) {
    const std::string assemblyFolder = platform::joinPath(folder, "assembly");
    try {
      platform::createDirectories(assemblyFolder);
    } catch (const std::exception& e) {
      throw CommandError("Could not create assembly output folder " + assemblyFolder + ": " + e.what());
    }
  }

  platform::ProcessSpec invocation;
  invocation.program = *compiler;
  invocation.args = args;
  // The compiler runs in the source's folder, the same one that relocateBuildProducts and
  // findRecentArtifact search.
  invocation.workingDir = folder;
  platform::ProcessOutput out;
  try {
    out = platform::runProcess(invocation);  // a build takes as long as the compiler needs
  } catch (const std::exception& e) {
    throw CommandError("Could not start " + *compiler + ": " + e.what());
  }

  BuildResult result;
  result.success = out.status.success();
  result.command = toolchain::contract::displayCommand(*compiler, args);
  result.stdoutText = core::toLossyUtf8(out.out);
  result.stderrText = core::toLossyUtf8(out.err);
  // This is the path that was asked for, set even when the compile failed; nothing here checks
  // that the file exists.
  result.assemblyPath = assemblyPath;
  // A failed compile ends here with its messages: no files are moved and artifactPath stays empty.
  if (!result.success) return result;

  try {
    // Moving comes before the search, so that artifactPath names the file's final place.
    relocateBuildProducts(req.sourcePath, effectiveTarget, started);
  } catch (const std::exception&) {
    // Products that could not be moved are still found where the compiler left them.
  }
  result.artifactPath = findRecentArtifact(req.sourcePath, started);
  // For Apple II sources a disk image, dsk/demo.dsk for demo.bas, takes precedence over the
  // artifact found above. It must be as new as this build, so a disk left from an earlier one is
  // not reported.
  if (sourceTargetsApple2(req.sourcePath)) {
    const std::string stem = stemOf(platform::fileName(req.sourcePath));
    const std::string disk = platform::joinPath(folder, "dsk/" + (stem.empty() ? std::string("main") : stem) + ".dsk");
    const auto time = modified(disk);
    if (toolchain::isRegularFile(disk) && time && atOrAfter(*time, started)) result.artifactPath = disk;
  }
  // Applies only when the request itself names a NES target and a mode. A failure here throws
  // although the compile succeeded, so the caller gets an error and no result.
  if (req.target && core::targetFamily(*req.target) == "nes" && result.artifactPath && req.nesMirroring) {
    setNesMirroring(*result.artifactPath, *req.nesMirroring);
  }
  return result;
}

// The two output texts were already made valid UTF-8 in buildSource; the paths are converted here.
Json buildResultJson(const BuildResult& r) {
  Json out = Json::object();
  out["success"] = r.success;
  out["command"] = r.command;
  out["stdout"] = r.stdoutText;
  out["stderr"] = r.stderrText;
  out["artifactPath"] = optionalText(r.artifactPath);
  out["assemblyPath"] = optionalText(r.assemblyPath);
  return out;
}

}  // namespace marrow::backend::build
