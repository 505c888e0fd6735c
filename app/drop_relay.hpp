// Files dragged onto the window. The web view alone sees a dropped file without its path, so
// the shell takes file drags before the page does and reports them, with their paths and the
// pointer in physical pixels, as `dragged(phase, pathsJson, x, y)`; drags of anything else
// (text, links) go to the page as before.
//
// MARROW_DROP_SCRIPT names a file of JSON lines for automated runs:
//   {"phase": "enter" | "over" | "drop" | "leave", "uris": ["file:///…"], "x": 10, "y": 20}
// Each new line becomes a real Qt drag event at that point of the window (logical pixels),
// carrying the URIs as a file manager's drag would, and takes the same road a person's drag
// takes. The file may grow while the studio runs.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QMimeData;
class QTimer;
class QWidget;

namespace marrow::shell {

class DropRelay : public QObject {
  Q_OBJECT
 public:
  DropRelay(QWidget* window, QObject* parent = nullptr);
  ~DropRelay() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

  // Paths of the local files among the URIs as a JSON array of {"path", "utf8"}: a path whose
  // bytes are not UTF-8 is shown with replacement characters and marked, since no command can
  // name it.
  static QString pathsJson(const QMimeData& data);

 signals:
  void dragged(const QString& phase, const QString& pathsJson, double x, double y);

 private:
  void readScript();
  void replay(const QString& phase, const QStringList& uris, double x, double y);

  QWidget* window_;
  QString script_;
  qint64 consumed_ = 0;
  QTimer* poll_ = nullptr;
  std::unique_ptr<QMimeData> scripted_;
};

}  // namespace marrow::shell
