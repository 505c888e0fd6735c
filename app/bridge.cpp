#include "bridge.hpp"

#include <QColor>
#include <QMetaObject>
#include <QPalette>
#include <QWebEnginePage>
#include <QWidget>
#include <mutex>

#include "app/identity.hpp"
#include "marrow/core/json_args.hpp"

namespace marrow::shell {

namespace id = backend::identity;

// Answers come back on pool threads, possibly after the window is gone: they are posted to
// the bridge only while it still exists.
struct Bridge::Mailbox {
  std::mutex mutex;
  Bridge* bridge = nullptr;

  void post(QString callId, bool ok, QString payload) {
    std::lock_guard lock(mutex);
    if (!bridge) return;
    Bridge* target = bridge;
    QMetaObject::invokeMethod(
        target, [target, callId, ok, payload] { emit target->settled(callId, ok, payload); },
        Qt::QueuedConnection);
  }
};

Bridge::Bridge(backend::Dispatcher& dispatcher, QWidget* window, QWebEnginePage* page,
               QObject* parent)
    : QObject(parent),
      dispatcher_(dispatcher),
      window_(window),
      page_(page),
      mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->bridge = this;
}

Bridge::~Bridge() {
  std::lock_guard lock(mailbox_->mutex);
  mailbox_->bridge = nullptr;
}

QString Bridge::identity() const {
  core::Json info = core::Json::object();
  info["name"] = id::kProductName;
  info["version"] = id::kVersion;
  info["description"] = id::kDescription;
  info["authors"] = id::kAuthors;
  info["packageName"] = id::kPackageName;
  info["identifier"] = id::kApplicationId;
  return QString::fromStdString(info.dump());
}

void Bridge::invoke(const QString& callId, const QString& command, const QString& argsJson) {
  const std::string name = command.toStdString();
  const bool accepted = dispatcher_.dispatch(
      name, argsJson.toStdString(), [mailbox = mailbox_, callId](backend::Outcome outcome) {
        mailbox->post(callId, outcome.ok, QString::fromStdString(outcome.payloadJson));
      });
  if (!accepted) {
    const std::string message = "Unknown command `" + name + "`: the studio has no such command.";
    mailbox_->post(callId, false, QString::fromStdString(core::Json(message).dump()));
  }
}

void Bridge::setThemeColour(const QString& colour) {
  const QColor c(colour);
  if (!c.isValid()) return;
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, c);
  window_->setPalette(palette);
  page_->setBackgroundColor(c);
}

}  // namespace marrow::shell
