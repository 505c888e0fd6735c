// Start-up: the back end's state and command table, the one window on the front end, and the
// event loop. Failures end the process with one sentence, never a stack dump.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app_state.hpp"
#include "app/dispatcher.hpp"
#include "app/identity.hpp"
#include "build/check_shadow.hpp"
#include "bridge.hpp"
#include "scheme_handler.hpp"
#include "shell_window.hpp"

namespace {

using namespace marrow;

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char b = 1;
  (void)!::write(signalPipe[1], &b, 1);
}

bool hasDisplay() {
#if defined(__linux__)
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* v = std::getenv(var); v && *v) return true;
  }
  // Qt's offscreen and other display-less platforms are chosen on purpose.
  if (const char* p = std::getenv("QT_QPA_PLATFORM"); p && *p) return true;
  return false;
#else
  return true;
#endif
}

// qwebchannel.js comes with Qt; it is injected rather than served so that the front end's
// files stay free of Qt's.
QWebEngineScript channelScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  file.open(QIODevice::ReadOnly);
  QWebEngineScript script;
  script.setName(QStringLiteral("qwebchannel"));
  script.setSourceCode(QString::fromUtf8(file.readAll()));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

// The stored keys the back end kept, there before the front end's first script reads any.
QWebEngineScript storedKeysScript(const backend::StoredKeys& stored) {
  QWebEngineScript script;
  script.setName(QStringLiteral("marrow-stored-keys"));
  script.setSourceCode(QString::fromStdString(stored.pageScript()));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

int run(int argc, char** argv) {
  shell::registerAppScheme();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(backend::identity::kProductName.data()));
  QApplication::setApplicationVersion(QString::fromUtf8(backend::identity::kVersion.data()));
  QApplication::setDesktopFileName(QString::fromUtf8(backend::identity::kApplicationId.data()));

  backend::AppState state;
  const backend::CommandTable table = backend::buildCommandTable(state);
  // Never destroyed: at exit a build may still hold a worker, and the process must not wait
  // for it (see the _Exit below).
  auto* pool = new backend::TaskPool();
  backend::Dispatcher dispatcher(table, *pool);

  auto window = std::make_unique<shell::ShellWindow>(state.windowMemory);
  // A named profile keeps the front end's local storage on disk between runs.
  auto* profile = new QWebEngineProfile(QStringLiteral("MarrowStudio"), window.get());
  profile->installUrlSchemeHandler(shell::kScheme, new shell::SchemeHandler(profile));
  auto* page = new QWebEnginePage(profile, window->view());
  window->view()->setPage(page);
  page->scripts().insert(channelScript());
  page->scripts().insert(storedKeysScript(state.storedKeys));
  auto* channel = new QWebChannel(page);
  auto* bridge = new shell::Bridge(dispatcher, window.get(), page, channel);
  channel->registerObject(QStringLiteral("marrow"), bridge);
  page->setWebChannel(channel);
  bridge->setThemeColour(QStringLiteral("#151511"));

  // SIGTERM and SIGINT close the window like the user would, so its geometry is kept.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, [&window] {
      char b;
      (void)!::read(signalPipe[0], &b, 1);
      if (window) window->close();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
  }

  window->restoreGeometryFromMemory();
  window->showRestored();
  page->load(QUrl(QString::fromLatin1(shell::kEntryUrl)));

  const int status = app.exec();
  // The page goes before its profile, so the profile can write its storage to disk.
  delete page;
  window.reset();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (!hasDisplay()) {
    std::fprintf(stderr,
                 "MarrowStudio needs a display and none was found (DISPLAY is not set): run it "
                 "from a desktop session, or under a virtual display with `xvfb-run -a make run`.\n");
    return 1;
  }
  // Chromium's sandbox refuses to run as root; the studio is then already unconfined.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  int status;
  try {
    status = run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error while running MarrowStudio: %s\n", e.what());
    return 1;
  }
  // Removes the shadows kept for quick checks from the user's cache folder.
  backend::build::ShadowStage::closeForProcess();
  std::fflush(nullptr);
  // Skips joining the command pool: a build still running must not hold the process open.
  std::_Exit(status);
}
