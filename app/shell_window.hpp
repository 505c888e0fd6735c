// The main window (label `main`): a web view filling it, the window memory's hooks, and the
// adapter that lets the memory's rules read and move a real window.
#pragma once

#include <QWidget>
#include <optional>

#include "app/window_memory.hpp"

class QWebEngineView;

namespace marrow::shell {

class QtWindowHandle : public backend::WindowHandle {
 public:
  explicit QtWindowHandle(QWidget& window) : window_(window) {}
  void setSize(std::uint32_t width, std::uint32_t height) override;
  void setPosition(std::int32_t x, std::int32_t y) override;
  void maximize() override;
  std::optional<std::vector<backend::Rect>> monitors() override;
  std::optional<bool> isMaximized() override;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> outerSize() override;
  std::optional<std::pair<std::int32_t, std::int32_t>> outerPosition() override;
  std::optional<double> scaleFactor() override;

  // The outer size asked for before the window had a frame; applied once the frame is known.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> pendingOuterSize;

 private:
  QWidget& window_;
};

class ShellWindow : public QWidget {
  Q_OBJECT
 public:
  ShellWindow(backend::WindowMemory& memory, QWidget* parent = nullptr);
  ~ShellWindow() override;

  QWebEngineView* view() const { return view_; }
  // The setup hook: applies the remembered geometry. Call once, before show().
  void restoreGeometryFromMemory();
  void showRestored();

 protected:
  bool event(QEvent* event) override;

 private:
  backend::WindowMemory& memory_;
  QtWindowHandle handle_{*this};
  QWebEngineView* view_;
  bool shown_ = false;
};

}  // namespace marrow::shell
