// Remembers the main window's place, size and maximised state in window.json, and reopens the
// window that way. The rules work on a small window interface so they are tested without Qt.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace marrow::backend {

struct WindowState {
  std::int32_t x = 0;  // outer frame, physical pixels
  std::int32_t y = 0;
  std::uint32_t width = 0;  // outer size, logical pixels
  std::uint32_t height = 0;
  bool maximized = false;
  bool operator==(const WindowState&) const = default;
};

constexpr std::uint32_t kMinWindowWidth = 800;
constexpr std::uint32_t kMinWindowHeight = 560;

// Compact JSON with the keys in their fixed order.
std::string serializeWindowState(const WindowState& state);
// Every key present with its type and range, or nothing.
std::optional<WindowState> parseWindowState(const std::string& text);

struct Rect {
  std::int32_t x, y;
  std::uint32_t width, height;
};

// What the rules need of a window. Each query answers nothing when the platform cannot tell.
class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual void setSize(std::uint32_t width, std::uint32_t height) = 0;  // outer, logical
  virtual void setPosition(std::int32_t x, std::int32_t y) = 0;          // outer, physical
  virtual void maximize() = 0;
  virtual std::optional<std::vector<Rect>> monitors() = 0;  // physical pixels
  virtual std::optional<bool> isMaximized() = 0;
  virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> outerSize() = 0;  // physical
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> outerPosition() = 0;
  virtual std::optional<double> scaleFactor() = 0;
};

class WindowMemory {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // `statePath` is where window.json lives, or nothing when the platform has no config folder.
  explicit WindowMemory(std::optional<std::string> statePath, Clock clock = {});

  void restore(WindowHandle& window);
  // `force` for a close request, destruction and loss of focus; moves and resizes are
  // throttled to one write per 0.8 s.
  void remember(WindowHandle& window, bool force);

  std::optional<WindowState> lastState();
  const std::optional<std::string>& statePath() const { return statePath_; }

 private:
  std::optional<std::string> statePath_;
  Clock clock_;
  // Lock order: lastWriteMutex_ before lastStateMutex_.
  std::mutex lastWriteMutex_;
  std::optional<std::chrono::steady_clock::time_point> lastWrite_;
  std::mutex lastStateMutex_;
  std::optional<WindowState> lastState_;
};

// $config/MarrowStudio/window.json, or nothing without a config folder.
std::optional<std::string> windowStatePath();

}  // namespace marrow::backend
