// The one object the front end sees on the web channel, named `marrow`: commands go in through
// invoke() and come back through settled(); shell facilities that are not commands sit beside.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <memory>
#include <optional>

#include "app/dialog_script.hpp"
#include "app/dispatcher.hpp"

class QWidget;
class QWebEnginePage;

namespace marrow::shell {

class Bridge : public QObject {
  Q_OBJECT
  // JSON text: name, version, description, authors, packageName, identifier.
  Q_PROPERTY(QString identity READ identity CONSTANT)
  // The project manifest named on the command line (an absolute path), or empty.
  Q_PROPERTY(QString launchProject READ launchProject CONSTANT)

 public:
  Bridge(backend::Dispatcher& dispatcher, QWidget* window, QWebEnginePage* page,
         QObject* parent = nullptr);
  ~Bridge() override;

  QString identity() const;
  QString launchProject() const { return launchProject_; }
  // Set once, before the page connects.
  void setLaunchProject(const QString& path) { launchProject_ = path; }

  // Answers through settled(callId, ...) exactly once, also for names outside the table.
  Q_INVOKABLE void invoke(const QString& callId, const QString& command, const QString& argsJson);
  // The colour behind the page and of the window itself, following the theme.
  Q_INVOKABLE void setThemeColour(const QString& colour);
  // Opens an http, https or mailto address with the system's handler; anything else is refused,
  // so a page cannot make the shell open local files or run programs. Automated runs (a dialog
  // script is set) open nothing.
  Q_INVOKABLE void openExternal(const QString& url);
  // The page's zoom: the interface scale, one factor for everything in the window.
  Q_INVOKABLE void setZoomFactor(double factor);
  // Shows a native dialog, modal over the window, after this call has returned; answers
  // through dialogSettled(callId, ...) exactly once. Dialogs come one at a time, in call order.
  Q_INVOKABLE void showDialog(const QString& callId, const QString& kind, const QString& optionsJson);

 signals:
  // ok: payloadJson is the result; otherwise it is the error sentence as a JSON string.
  void settled(const QString& callId, bool ok, const QString& payloadJson);
  // answerJson: null for Cancel, paths, a button label or a prompt's text.
  void dialogSettled(const QString& callId, const QString& answerJson);
  // Files dragged over the window: phase "enter", "over", "drop" or "leave", the paths as a JSON
  // array of {"path", "utf8"}, the pointer in physical pixels (see DropRelay).
  void dragged(const QString& phase, const QString& pathsJson, double x, double y);

 private:
  QString launchProject_;
  struct Mailbox;
  struct PendingDialog {
    QString callId;
    std::optional<backend::DialogRequest> request;  // none: a kind without a dialog
  };
  void showNextDialog();
  core::Json runDialog(const backend::DialogRequest& request);

  backend::Dispatcher& dispatcher_;
  QWidget* window_;
  QWebEnginePage* page_;
  std::shared_ptr<Mailbox> mailbox_;
  std::deque<PendingDialog> dialogs_;
  bool dialogShowing_ = false;
  // Set in automated runs: answers dialogs instead of a person.
  std::optional<backend::DialogScript> dialogScript_ = backend::DialogScript::fromEnvironment();
};

}  // namespace marrow::shell
