// The shadow folder a check compiles in: a folder of links mirroring the source's folder, with
// empty stand-ins for the output folders, so includes resolve as in a real build while no
// product lands in the project.
//
// Making and deleting hundreds of links costs more than a quick compiler run, and a check
// follows every pause in typing. So a ShadowStage keeps shadows in a private folder outside the
// project, on the same file system: a check renames one into place, after adding or removing
// the entries that changed. When the check ends the shadow is renamed out again at once and,
// in the background, put back into the state its folder's listing asks for: stray products
// removed, stand-ins made anew, every link read back. The project only ever holds a shadow
// while its compiler runs, exactly as when the shadow is made on the spot.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace marrow::backend::build {

struct ShadowEntry {
  std::string name;
  bool standIn = false;  // an output folder, recreated empty instead of linked
  bool operator==(const ShadowEntry&) const = default;
};

// What a shadow of `folder` (canonical) holds, entries sorted by name.
struct ShadowPlan {
  std::string folder;
  dev_t device = 0;
  std::vector<ShadowEntry> entries;
  bool operator==(const ShadowPlan&) const = default;
};

// Lists `folder` for a shadow, leaving out `copyName` and names with the check prefix; nullopt
// when the folder or one of its entries cannot be listed.
std::optional<ShadowPlan> planShadow(const std::string& folder, std::string_view copyName);

// Creates the shadow at `at`, which must not exist; false when anything fails (the caller
// removes what was made).
bool makeShadow(const ShadowPlan& plan, const std::string& at);

// Deletes a shadow folder: real folders in it with their contents, links and files as single
// entries, so nothing a link points at is touched. Failures are ignored.
void removeCheckShadow(const std::string& folder);

class ShadowStage {
 public:
  // Prepares shadows in "check-staging-<pid>" below `parent`, and clears the folders there of
  // studios that are no longer running. Without a parent, or when it cannot be made, every
  // shadow is made and removed on the spot.
  explicit ShadowStage(std::optional<std::string> parent);
  ~ShadowStage();
  ShadowStage(const ShadowStage&) = delete;
  ShadowStage& operator=(const ShadowStage&) = delete;

  // Puts a shadow of `plan` at `at` (which must not exist): the kept one, amended, when it
  // mirrors the same folder, else one made there. False when making it failed.
  bool place(const ShadowPlan& plan, const std::string& at);
  // Takes the shadow of `plan` at `at` out of its folder, to be kept for the next check of that
  // folder (or deleted) in the background.
  void dispose(const std::string& at, const ShadowPlan& plan);
  // Whether the next place() of `plan` finds its shadow ready to move (waits for the kept
  // shadow of that folder to come back).
  bool prepared(const ShadowPlan& plan);
  // Finishes pending deletions and removes the private folder; from then on shadows are made
  // and removed on the spot.
  void close();

  // The studio's own, below its cache folder.
  static ShadowStage& forProcess();
  // Closes the studio's own when a check has made it; for the end of the process, which does
  // not run destructors.
  static void closeForProcess();

 private:
  struct Kept {
    ShadowPlan plan;
    std::string path;
  };
  // Two shadows take turns, so one is ready while the last check's is still being put right.
  static constexpr std::size_t kShadowsPerFolder = 2;

  // All with the lock held.
  bool usable(const ShadowPlan& plan) const;
  std::size_t readyFor(const std::string& folder) const;
  bool returning(const std::string& folder) const;
  void keep(Kept shadow);
  void discard(std::string path);
  void startWorker();
  std::string nextPath();

  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> area_;
  dev_t areaDevice_ = 0;
  std::optional<unsigned> shadowMode_;  // of the shadows made here, for checking used ones
  std::set<dev_t> refusedDevices_;      // renames into the area failed across mounts
  std::string folder_;                  // the folder checked last, the one shadows are kept for
  std::vector<Kept> ready_;             // ready to move into place
  std::deque<Kept> used_;               // back from a check, waiting to be put right
  std::optional<ShadowPlan> fresh_;     // a second shadow to make for the next checks
  std::optional<ShadowPlan> busy_;      // the plan of the one being put right or made now
  std::deque<std::string> trash_;
  unsigned long counter_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace marrow::backend::build
