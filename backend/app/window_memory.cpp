/*
 * Saves the window's geometry as it changes and applies it again at the start. restore reads the
 * file, checks it and drives the window; remember asks the window for its geometry, writes the
 * file and updates lastState_. That last state links the two: while the window is maximised,
 * remember takes the normal bounds from it, so restore should run first to fill it. Problems with
 * the file are swallowed, since a lost position must not stop the window.
 */
#include "app/window_memory.hpp"

#include <cmath>
#include <limits>

#include "marrow/core/common/json_args.hpp"
#include "platform/fs.hpp"
#include "platform/user_folders.hpp"

namespace marrow::backend {
namespace {

using core::Json;

constexpr auto kThrottle = std::chrono::milliseconds(800);

// The JSON library stores non-negative parsed integers as unsigned and negative ones as signed, so
// each kind is compared in its own type. For a 32-bit unsigned field, -1 takes the signed path and
// falls below 0; 4294967296 takes the unsigned path and exceeds the maximum. Both give nothing, as
// does 1.5.
template <typename T>
std::optional<T> integerField(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(v);
  }
  const auto v = it->get<std::int64_t>();
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
    return std::nullopt;
  }
  return static_cast<T>(v);
}

// 1500 physical pixels at scale 1.5 give 1000. The clamps come before the cast because converting
// an out-of-range double to an integer is undefined; the negated test also catches NaN.
std::uint32_t logicalSize(std::uint32_t physical, double scale, std::uint32_t minimum) {
  double v = std::round(static_cast<double>(physical) / scale);  // halves away from zero
  if (!(v >= 0)) v = 0;
  if (v > 4294967295.0) v = 4294967295.0;
  return std::max(static_cast<std::uint32_t>(v), minimum);
}

}  // namespace

std::string serializeWindowState(const WindowState& s) {
  Json out = Json::object();
  out["x"] = s.x;
  out["y"] = s.y;
  out["width"] = s.width;
  out["height"] = s.height;
  out["maximized"] = s.maximized;
  return out.dump();
}

std::optional<WindowState> parseWindowState(const std::string& text) {
  const Json obj = Json::parse(text, nullptr, false);
  if (!obj.is_object()) return std::nullopt;
  const auto x = integerField<std::int32_t>(obj, "x");
  const auto y = integerField<std::int32_t>(obj, "y");
  const auto w = integerField<std::uint32_t>(obj, "width");
  const auto h = integerField<std::uint32_t>(obj, "height");
  const auto m = obj.find("maximized");
  if (!x || !y || !w || !h || m == obj.end() || !m->is_boolean()) return std::nullopt;
  return WindowState{*x, *y, *w, *h, m->get<bool>()};
}

std::optional<std::string> windowStatePath() {
  const auto config = platform::configFolder();
  if (!config) return std::nullopt;
  return platform::joinPath(platform::joinPath(*config, "MarrowStudio"), "window.json");
}

// An empty clock selects the steady clock, which does not jump when the system time is changed.
WindowMemory::WindowMemory(std::optional<std::string> statePath, Clock clock)
    : statePath_(std::move(statePath)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

std::optional<WindowState> WindowMemory::lastState() {
  std::lock_guard lock(lastStateMutex_);
  return lastState_;
}

void WindowMemory::restore(WindowHandle& window) {
  std::optional<WindowState> state;
  if (statePath_) {
    try {
      state = parseWindowState(platform::readFile(*statePath_));
    } catch (const std::exception&) {
    }
  }
  // A size below the minimum discards the whole state, its position and maximised flag included.
  if (state && (state->width < kMinWindowWidth || state->height < kMinWindowHeight)) {
    state.reset();
  }
  if (state) {
    window.setSize(state->width, state->height);
    // If the monitors are unknown, the saved position is trusted.
    const auto monitors = window.monitors().value_or(std::vector<Rect>{});
    bool onScreen = monitors.empty();
    for (const Rect& m : monitors) {
      // The accepted area is the monitor shifted by the margin, not widened: on one at x 0 and
      // 1920 wide, x may be -64 to 1855. The 64-bit sums cannot overflow near the ends of the
      // 32-bit range.
      const std::int64_t left = std::int64_t{m.x} - 64, top = std::int64_t{m.y} - 32;
      if (left <= state->x && state->x < left + m.width && top <= state->y &&
          state->y < top + m.height) {
        onScreen = true;
      }
    }
    // Off every monitor, only the position is dropped; size and maximising still apply.
    if (onScreen) window.setPosition(state->x, state->y);
    if (state->maximized) window.maximize();
  }
  std::lock_guard lock(lastStateMutex_);
  lastState_ = state;
}

void WindowMemory::remember(WindowHandle& window, bool force) {
  std::lock_guard writeLock(lastWriteMutex_);
  const auto now = clock_();
  if (!force && lastWrite_ && now - *lastWrite_ < kThrottle) return;
  lastWrite_ = now;

  const std::optional<WindowState> last = lastState();
  const auto maximized = window.isMaximized();
  if (!maximized) return;
  WindowState next;
  // A maximised window reports its enlarged bounds, which would overwrite the size to return to,
  // so only the flag changes. With no earlier state there are no normal bounds to save.
  if (*maximized) {
    if (!last) return;
    next = *last;
    next.maximized = true;
  } else {
    const auto size = window.outerSize();
    const auto position = window.outerPosition();
    if (!size || !position) return;
    double scale = window.scaleFactor().value_or(1.0);
    if (!(scale > 0)) scale = 1.0;
    next.width = logicalSize(size->first, scale, kMinWindowWidth);
    next.height = logicalSize(size->second, scale, kMinWindowHeight);
    next.x = position->first;
    next.y = position->second;
    next.maximized = false;
  }

  if (statePath_) {
    try {
      platform::createDirectories(platform::parentPath(*statePath_));
      platform::writeFileAtomic(*statePath_, serializeWindowState(next));
    } catch (const std::exception&) {
      // A failed write keeps the previous file; the next event tries again.
    }
  }
  // Updated even when the write failed or there is no path, so a later maximise still finds the
  // latest normal bounds.
  std::lock_guard stateLock(lastStateMutex_);
  lastState_ = next;
}

}  // namespace marrow::backend
