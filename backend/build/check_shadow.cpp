#include "build/check_shadow.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <filesystem>

#include "marrow/core/build/build_rules.hpp"
#include "platform/fs.hpp"
#include "platform/user_folders.hpp"

namespace marrow::backend::build {
namespace {

constexpr std::string_view kAreaPrefix = "check-staging-";

// A staging folder left by a studio that is no longer running.
bool abandonedArea(std::string_view name) {
  if (!name.starts_with(kAreaPrefix)) return false;
  const std::string_view digits = name.substr(kAreaPrefix.size());
  long pid = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // The whole rest of the name must be a positive number, so "check-staging-12x" is left alone,
  // and so is this process's own area.
  if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0 || pid == ::getpid())
    return false;
  // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH proves it gone;
  // EPERM means it runs under another user, and its area stays.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The entry's own type (a link is not followed); DT_UNKNOWN when even a stat cannot tell.
unsigned char entryType(int dirFd, const dirent& e) {
  if (e.d_type != DT_UNKNOWN) return e.d_type;
  struct stat st {};
  if (::fstatat(dirFd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  return S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
}

// The root needs its own case so that "/" and "a" give "/a", not "//a". repairShadow() compares
// link texts exactly, so making and checking a link must both go through here.
std::string linkTarget(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool makeEntry(int fd, const std::string& folder, const ShadowEntry& e) {
  // Products land in empty stand-ins, never in the project's own output folders.
  if (e.standIn) return ::mkdirat(fd, e.name.c_str(), 0777) == 0;
  return ::symlinkat(linkTarget(folder, e.name).c_str(), fd, e.name.c_str()) == 0;
}

// Removes one entry of a shadow without following it.
void removeEntry(int fd, const std::string& shadow, const std::string& name, bool folder) {
  if (folder) {
    removeCheckShadow(platform::joinPath(shadow, name));
  } else {
    ::unlinkat(fd, name.c_str(), 0);
  }
}

// Binary search, valid only because planShadow() sorts the entries by name. The result points into
// the plan's own vector, which repairShadow() relies on to compute an index.
const ShadowEntry* findEntry(const ShadowPlan& plan, std::string_view name) {
  const auto it =
      std::lower_bound(plan.entries.begin(), plan.entries.end(), name,
                       [](const ShadowEntry& e, std::string_view n) { return e.name < n; });
  return it != plan.entries.end() && it->name == name ? &*it : nullptr;
}

// Turns a sound shadow of `from` into one of `to` (the same folder) by changing only the
// entries that differ.
bool amendShadow(const std::string& shadow, const ShadowPlan& from, const ShadowPlan& to) {
  if (from.folder != to.folder) return false;
  const int fd = ::open(shadow.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (const ShadowEntry& e : from.entries) {
    const ShadowEntry* wanted = findEntry(to, e.name);
    if (!wanted || *wanted != e) removeEntry(fd, shadow, e.name, e.standIn);
  }
  for (const ShadowEntry& e : to.entries) {
    const ShadowEntry* had = findEntry(from, e.name);
    if ((!had || *had != e) && !makeEntry(fd, to.folder, e)) ok = false;
  }
  ::close(fd);
  return ok;
}

// Puts a shadow that a compiler has used back into the state `plan` asks for: whatever the
// compiler added goes, stand-ins are made anew and empty, and every link must still be the
// one made for it. False when the shadow cannot be trusted again.
bool repairShadow(const std::string& shadow, const ShadowPlan& plan, unsigned mode) {
  const int fd = ::open(shadow.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat self {};
  // A changed permission mode counts as damage. Once fdopendir() succeeds the stream owns fd, so
  // closedir() closes it; only the failure path closes it directly.
  DIR* dir = ::fstat(fd, &self) == 0 && (self.st_mode & 07777) == mode ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    ::close(fd);
    return false;
  }
  std::vector<bool> present(plan.entries.size(), false);
  std::vector<std::pair<std::string, bool>> removals;  // name, is a real folder
  std::string target;
  char buf[PATH_MAX];
  bool listed = true;
  for (;;) {
    // readdir() returns null both at the end and on failure, so errno is cleared first to tell the
    // two apart.
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (!e) {
      listed = errno == 0;
      break;
    }
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    const unsigned char type = entryType(fd, *e);
    const ShadowEntry* wanted = findEntry(plan, name);
    if (wanted && !wanted->standIn && type == DT_LNK) {
      target = linkTarget(plan.folder, wanted->name);
      const ssize_t n = ::readlinkat(fd, e->d_name, buf, sizeof buf);
      // readlinkat() does not terminate the text, so its returned length bounds the comparison.
      if (n >= 0 && std::string_view(buf, static_cast<std::size_t>(n)) == target) {
        // The pointer's distance from the start of the entries is the entry's index, which marks
        // it as needing no rebuild.
        present[static_cast<std::size_t>(wanted - plan.entries.data())] = true;
        continue;
      }
    }
    // Stand-ins are always made anew, so none keeps a product or another mode.
    removals.emplace_back(std::string(name), type == DT_DIR);
  }
  // Nothing is changed until the listing is complete, so the folder is not altered while being
  // read and a partial listing is not acted on. Removals again come first, to free names for the
  // entries made anew.
  if (listed) {
    for (const auto& [name, folder] : removals) removeEntry(fd, shadow, name, folder);
    for (std::size_t i = 0; i < plan.entries.size() && listed; ++i) {
      if (!present[i] && !makeEntry(fd, plan.folder, plan.entries[i])) listed = false;
    }
  }
  ::closedir(dir);
  return listed;
}

}  // namespace

std::optional<ShadowPlan> planShadow(const std::string& folder, std::string_view copyName) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat self {};
  DIR* dir = ::fstat(fd, &self) == 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    ::close(fd);
    return std::nullopt;
  }
  ShadowPlan plan;
  plan.folder = folder;
  plan.device = self.st_dev;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (!e) break;
    const std::string_view name(e->d_name);
    // The copy's name is left out so the checked text can be written there as a real file. A link
    // of that name would carry the write into the project's own source.
    if (name == "." || name == ".." || name == copyName || name.starts_with(core::kCheckPrefix))
      continue;
    // An entry whose type cannot be read is linked like a file.
    const unsigned char type = entryType(fd, *e);
    plan.entries.push_back({std::string(name), type == DT_DIR && core::isOutputFolderName(name)});
  }
  const bool listed = errno == 0;
  ::closedir(dir);
  if (!listed) return std::nullopt;
  // Besides serving findEntry(), the order makes two plans of an unchanged folder compare equal
  // however the file system lists it.
  std::sort(plan.entries.begin(), plan.entries.end(),
            [](const ShadowEntry& a, const ShadowEntry& b) { return a.name < b.name; });
  return plan;
}

bool makeShadow(const ShadowPlan& plan, const std::string& at) {
  if (::mkdir(at.c_str(), 0777) != 0) return false;
  const int fd = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (const ShadowEntry& e : plan.entries) {
    if (!(ok = makeEntry(fd, plan.folder, e))) break;
  }
  ::close(fd);
  return ok;
}

void removeCheckShadow(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  // Names are collected first so that subfolders are entered only after this stream is closed,
  // which keeps deep nesting from holding a descriptor per level.
  std::vector<std::string> folders;
  std::vector<std::string> others;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    (entryType(fd, *e) == DT_DIR ? folders : others).emplace_back(name);
  }
  // Links are removed as entries of their own, never followed.
  for (const auto& name : others) ::unlinkat(fd, name.c_str(), 0);
  ::closedir(dir);
  for (const auto& name : folders) removeCheckShadow(platform::joinPath(folder, name));
  ::rmdir(folder.c_str());
}

ShadowStage::ShadowStage(std::optional<std::string> parent) {
  if (!parent) return;
  std::error_code ec;
  std::filesystem::create_directories(*parent, ec);
  const std::string area =
      platform::joinPath(*parent, std::string(kAreaPrefix) + std::to_string(::getpid()));
  // A folder of this name belonged to an earlier studio with the same process id.
  removeCheckShadow(area);
  struct stat st {};
  // On failure area_ stays empty, which makes usable() false and sends each later check down the
  // direct path.
  if (::mkdir(area.c_str(), 0700) != 0 || ::lstat(area.c_str(), &st) != 0) return;
  area_ = area;
  areaDevice_ = st.st_dev;
  if (DIR* dir = ::opendir(parent->c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      // Abandoned areas are only queued here; the worker deletes them, so construction does not
      // wait for it.
      if (abandonedArea(e->d_name)) trash_.push_back(platform::joinPath(*parent, e->d_name));
    }
    ::closedir(dir);
  }
  if (!trash_.empty()) startWorker();
}

ShadowStage::~ShadowStage() { close(); }

namespace {
// Set only once forProcess() has run, so closeForProcess() can tell that no stage exists without
// creating one.
std::atomic<ShadowStage*> processStage{nullptr};
}  // namespace

ShadowStage& ShadowStage::forProcess() {
  static ShadowStage stage([] {
    const auto cache = platform::cacheFolder();
    return cache ? std::optional(platform::joinPath(*cache, "MarrowStudio")) : std::nullopt;
  }());
  processStage = &stage;
  return stage;
}

void ShadowStage::closeForProcess() {
  if (ShadowStage* stage = processStage.load()) stage->close();
}

// A rename cannot cross file systems, so the folder must be on the area's device and that device
// must not have refused a rename before.
bool ShadowStage::usable(const ShadowPlan& plan) const {
  return area_ && !stopping_ && plan.device == areaDevice_ &&
         !refusedDevices_.contains(plan.device);
}

std::size_t ShadowStage::readyFor(const std::string& folder) const {
  return static_cast<std::size_t>(std::count_if(
      ready_.begin(), ready_.end(), [&](const Kept& k) { return k.plan.folder == folder; }));
}

// Covers the stages in which a shadow is expected but not yet in ready_: queued for repair, in the
// worker's hands, or requested as a spare. place() and prepared() wait on this, so a stage left
// out would end their wait too early.
bool ShadowStage::returning(const std::string& folder) const {
  return std::any_of(used_.begin(), used_.end(),
                     [&](const Kept& k) { return k.plan.folder == folder; }) ||
         (busy_ && busy_->folder == folder) || (fresh_ && fresh_->folder == folder);
}

// The counter only grows, so paths within one area do not repeat. The caller must know that area_
// is set.
std::string ShadowStage::nextPath() {
  return platform::joinPath(*area_, std::to_string(++counter_));
}

void ShadowStage::startWorker() {
  if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  changed_.notify_all();
}

// Once stopping, the path is deleted at once, since the worker may already have ended and would
// not empty the queue.
void ShadowStage::discard(std::string path) {
  if (stopping_) {
    removeCheckShadow(path);
    return;
  }
  trash_.push_back(std::move(path));
  startWorker();
}

void ShadowStage::keep(Kept shadow) {
  // The folder is compared again because another one may have been checked while the worker had
  // this shadow unlocked.
  if (!stopping_ && shadow.plan.folder == folder_ && readyFor(folder_) < kShadowsPerFolder) {
    ready_.push_back(std::move(shadow));
  } else {
    discard(std::move(shadow.path));
  }
  changed_.notify_all();
}

bool ShadowStage::place(const ShadowPlan& plan, const std::string& at) {
  std::unique_lock lock(mutex_);
  if (folder_ != plan.folder) {
    // Shadows are kept for the folder checked last only.
    folder_ = plan.folder;
    for (Kept& k : ready_) discard(std::move(k.path));
    ready_.clear();
  }
  // A shadow of this folder on its way back is ready in a moment, sooner than a new one.
  changed_.wait(lock, [&] { return readyFor(plan.folder) > 0 || !returning(plan.folder); });
  if (usable(plan) && readyFor(plan.folder) > 0) {
    // An identical plan is preferred because it needs no amending; otherwise any shadow of the
    // same folder will do.
    auto pick =
        std::find_if(ready_.begin(), ready_.end(), [&](const Kept& k) { return k.plan == plan; });
    if (pick == ready_.end()) {
      pick = std::find_if(ready_.begin(), ready_.end(),
                          [&](const Kept& k) { return k.plan.folder == plan.folder; });
    }
    const Kept kept = std::move(*pick);
    // Taken out of ready_ before the lock is released, so two overlapping checks cannot move the
    // same shadow.
    ready_.erase(pick);
    // With a second shadow in turn, the next check need not wait for this one's return.
    if (readyFor(plan.folder) == 0 && !returning(plan.folder)) {
      fresh_ = plan;
      startWorker();
    }
    lock.unlock();
    const bool ready = kept.plan == plan || amendShadow(kept.path, kept.plan, plan);
    if (ready && ::rename(kept.path.c_str(), at.c_str()) == 0) return true;
    // Saved at once, because taking the lock could change errno.
    const int error = errno;
    lock.lock();
    // Two mounts can share a device number and still refuse a rename between them. Remembering the
    // device spares later checks the failed attempt.
    if (ready && error == EXDEV) refusedDevices_.insert(plan.device);
    discard(kept.path);
  }
  // Both ways of reaching this point hold the lock; the shadow is then made without it.
  lock.unlock();
  if (!makeShadow(plan, at)) return false;
  struct stat st {};
  if (::lstat(at.c_str(), &st) == 0) {
    lock.lock();
    // The process's umask shapes the mode, so it is measured rather than assumed: 0777 under umask
    // 022 gives 0755. Until it is known, the worker discards used shadows instead of repairing
    // them.
    shadowMode_ = st.st_mode & 07777;
  }
  return true;
}

void ShadowStage::dispose(const std::string& at, const ShadowPlan& plan) {
  std::unique_lock lock(mutex_);
  if (usable(plan)) {
    // The path is reserved under the lock and the rename done outside it. If the rename fails, the
    // shadow is deleted where it stands.
    const std::string away = nextPath();
    lock.unlock();
    if (::rename(at.c_str(), away.c_str()) == 0) {
      lock.lock();
      used_.push_back(Kept{plan, away});
      startWorker();
      return;
    }
  } else {
    lock.unlock();
  }
  removeCheckShadow(at);
}

bool ShadowStage::prepared(const ShadowPlan& plan) {
  std::unique_lock lock(mutex_);
  // Waits for the worker to finish with this folder, so the answer does not depend on how far a
  // repair has come.
  changed_.wait(lock, [&] { return !returning(plan.folder); });
  return usable(plan) &&
         std::any_of(ready_.begin(), ready_.end(), [&](const Kept& k) { return k.plan == plan; });
}

void ShadowStage::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !used_.empty() || fresh_ || !trash_.empty(); });
    if (stopping_) {
      // Stopping turns pending repairs into deletions and drops the spare, so the loop only has
      // trash left to drain before it returns.
      for (Kept& k : used_) trash_.push_back(std::move(k.path));
      used_.clear();
      fresh_.reset();
    }
    // Shadows for the next checks come first; deleting old ones can wait.
    if (!used_.empty()) {
      Kept used = std::move(used_.front());
      used_.pop_front();
      // Keeps returning() true while the lock is released; without it a waiting place() would see
      // the shadow in no queue and build its own.
      busy_ = used.plan;
      const std::optional<unsigned> mode = shadowMode_;
      lock.unlock();
      const bool sound = mode && repairShadow(used.path, used.plan, *mode);
      lock.lock();
      busy_.reset();
      if (sound) {
        keep(std::move(used));
      } else {
        discard(std::move(used.path));
        // A failed repair must also wake place(), which may be waiting for this shadow and now has
        // to make one.
        changed_.notify_all();
      }
    } else if (fresh_) {
      Kept made{std::move(*fresh_), nextPath()};
      fresh_.reset();
      busy_ = made.plan;
      lock.unlock();
      const bool sound = makeShadow(made.plan, made.path);
      lock.lock();
      busy_.reset();
      if (sound) {
        keep(std::move(made));
      } else {
        discard(std::move(made.path));
        changed_.notify_all();
      }
    } else if (!trash_.empty()) {
      const std::string path = std::move(trash_.front());
      trash_.pop_front();
      lock.unlock();
      // Deleted without the lock, so a check can start meanwhile.
      removeCheckShadow(path);
      lock.lock();
    } else {
      return;  // stopping, and nothing left to delete
    }
  }
}

void ShadowStage::close() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
  // The thread is moved out and joined with the lock released, because the worker needs the lock
  // to see stopping_ and finish. A second close() finds no thread and empty queues.
  std::thread worker = std::move(worker_);
  lock.unlock();
  if (worker.joinable()) worker.join();
  lock.lock();
  for (Kept& k : ready_) removeCheckShadow(k.path);
  ready_.clear();
  for (Kept& k : used_) removeCheckShadow(k.path);
  used_.clear();
  for (const std::string& path : trash_) removeCheckShadow(path);
  trash_.clear();
  if (area_) removeCheckShadow(*area_);
  // With no area, usable() stays false, so later place() and dispose() calls work on the spot.
  area_.reset();
}

}  // namespace marrow::backend::build
