/*
 * Shows the web view in a top-level window and keeps that window's geometry in step with the
 * window memory. The memory works through QtWindowHandle, which reports sizes and positions in
 * device pixels while Qt uses logical ones. Order matters: geometry is restored before the first
 * show, and nothing is remembered until shown_ is set, so start-up events cannot overwrite what
 * was stored.
 */
#include "shell_window.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>
#include <cmath>

namespace marrow::shell {
namespace {

// Stays above zero, since setPosition() divides by it.
double ratio(const QWidget& w) { return w.devicePixelRatioF() > 0 ? w.devicePixelRatioF() : 1.0; }

}  // namespace

void QtWindowHandle::setSize(std::uint32_t width, std::uint32_t height) {
  // The remembered size is the outer one; before the first show the frame is unknown, so the
  // frame's share is taken off once the window has one.
  const QSize frame = window_.frameGeometry().size() - window_.geometry().size();
  // Width and height count as logical pixels here, while setPosition() takes device pixels. With a
  // frame 30 taller than the content, asking for 1000 by 730 resizes the content to 1000 by 700.
  window_.resize(static_cast<int>(width) - frame.width(), static_cast<int>(height) - frame.height());
  if (!window_.isVisible()) pendingOuterSize = std::pair{width, height};
}

void QtWindowHandle::setPosition(std::int32_t x, std::int32_t y) {
  const double r = ratio(window_);
  // At a ratio of 1.5, x = 300 moves the window to 200.
  window_.move(static_cast<int>(std::lround(x / r)), static_cast<int>(std::lround(y / r)));
}

// Adds the flag to the current state, so other state flags stay set.
void QtWindowHandle::maximize() { window_.setWindowState(window_.windowState() | Qt::WindowMaximized); }

std::optional<std::vector<backend::Rect>> QtWindowHandle::monitors() {
  std::vector<backend::Rect> out;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    // Each screen is scaled by its own ratio: 1280 wide at 1.5 is reported as 1920.
    const double r = screen->devicePixelRatio();
    out.push_back({static_cast<std::int32_t>(std::lround(g.x() * r)),
                   static_cast<std::int32_t>(std::lround(g.y() * r)),
                   static_cast<std::uint32_t>(std::lround(g.width() * r)),
                   static_cast<std::uint32_t>(std::lround(g.height() * r))});
  }
  return out;
}

std::optional<bool> QtWindowHandle::isMaximized() { return window_.isMaximized(); }

std::optional<std::pair<std::uint32_t, std::uint32_t>> QtWindowHandle::outerSize() {
  const QSize s = window_.frameGeometry().size();
  if (s.isEmpty()) return std::nullopt;
  const double r = ratio(window_);
  return std::pair{static_cast<std::uint32_t>(std::lround(s.width() * r)),
                   static_cast<std::uint32_t>(std::lround(s.height() * r))};
}

std::optional<std::pair<std::int32_t, std::int32_t>> QtWindowHandle::outerPosition() {
  const QPoint p = window_.frameGeometry().topLeft();
  const double r = ratio(window_);
  return std::pair{static_cast<std::int32_t>(std::lround(p.x() * r)),
                   static_cast<std::int32_t>(std::lround(p.y() * r))};
}

std::optional<double> QtWindowHandle::scaleFactor() { return ratio(window_); }

ShellWindow::ShellWindow(backend::WindowMemory& memory, QWidget* parent)
    : QWidget(parent), memory_(memory), view_(new QWebEngineView(this)) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QStringLiteral("MarrowStudio"));
  setMinimumSize(800, 560);
  resize(1280, 800);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

ShellWindow::~ShellWindow() {
  // The window's destruction is one of the moments its geometry is kept.
  if (shown_) memory_.remember(handle_, true);
}

void ShellWindow::restoreGeometryFromMemory() { memory_.restore(handle_); }

void ShellWindow::showRestored() {
  show();
  shown_ = true;
  if (handle_.pendingOuterSize) {
    // Runs from the event loop, when the frame may be known. The size is copied out before the
    // reset, and a maximised or frameless window keeps the size it has.
    QTimer::singleShot(0, this, [this] {
      const auto [w, h] = *handle_.pendingOuterSize;
      handle_.pendingOuterSize.reset();
      if (!isMaximized() && frameGeometry().size() != geometry().size()) handle_.setSize(w, h);
    });
  }
}

bool ShellWindow::event(QEvent* e) {
  const bool handled = QWidget::event(e);
  if (!shown_) return handled;
  switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
      // Moves and resizes come in streams and pass false; closing and losing focus pass true, as
      // the destructor does.
      memory_.remember(handle_, false);
      break;
    case QEvent::Close:
    case QEvent::WindowDeactivate:
      memory_.remember(handle_, true);
      break;
    default:
      break;
  }
  return handled;
}

}  // namespace marrow::shell
