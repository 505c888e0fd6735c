// The reference for the start-up benchmark: the least a Qt web view can do, a window that loads
// a blank page. Prints the wall-clock time (milliseconds since the epoch) when the page has
// loaded and painted, then quits.
#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  // The same concession the studio makes: Chromium's sandbox refuses to run as root.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  QWebEngineView view;
  view.resize(1280, 800);
  QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) {
    // One event-loop turn later the first frame of the page has been handed to the window.
    QTimer::singleShot(0, [&] {
      std::printf("%lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
      std::fflush(stdout);
      app.quit();
    });
  });
  view.setHtml("<!doctype html><html><body></body></html>");
  view.show();
  return app.exec();
}
