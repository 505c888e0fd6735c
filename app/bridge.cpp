/*
 * Connects the page to the native side on the UI thread. A command passes from invoke() to the
 * dispatcher with a callback that holds the shared Mailbox, and its outcome returns from there as
 * a queued settled() signal. Dialogs take another path: showDialog() queues a request, and
 * showNextDialog() works through the queue, gets each answer from a script or a Qt dialog and
 * emits dialogSettled(). Theme, zoom and external addresses act at once and send no answer.
 */
#include "bridge.hpp"

#include <QColor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>
#include <mutex>

#include "app/identity.hpp"
#include "marrow/core/common/json_args.hpp"

namespace marrow::shell {

namespace id = backend::identity;
using backend::DialogKind;
using backend::DialogRequest;
using core::Json;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QString dialogTitle(const DialogRequest& r) {
  if (!r.title.empty()) return qs(r.title);
  return QString::fromUtf8(id::kProductName.data(), static_cast<qsizetype>(id::kProductName.size()));
}

// `info` is the icon for every severity but "warning" and "error", so a plain message and a
// question can differ.
QMessageBox::Icon iconFor(const DialogRequest& r, QMessageBox::Icon info) {
  if (r.severity == "warning") return QMessageBox::Warning;
  if (r.severity == "error") return QMessageBox::Critical;
  return info;
}

Json fileDialog(QWidget* parent, const DialogRequest& r) {
  // Given a file path, the dialog opens in its folder with the file name proposed.
  QFileDialog dialog(parent, dialogTitle(r), qs(r.defaultPath), qs(backend::nameFilterString(r.filters)));
  switch (r.kind) {
    case DialogKind::OpenFile:
      dialog.setFileMode(r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
      break;
    case DialogKind::OpenFolder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
      break;
    // Only SaveFile gets here, because runDialog() sends no other kinds than the three file ones.
    // AnyFile allows a name that does not exist yet.
    default:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      break;
  }
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  Json paths = Json::array();
  for (const QString& f : dialog.selectedFiles()) paths.push_back(QDir::toNativeSeparators(f).toStdString());
  // The dialog yields a list for every kind; settleAnswer() turns it into the form that kind
  // answers with, an array for open-file and a single path for folder and save.
  return backend::settleAnswer(r, paths);
}

// Needs at least one button, since front() is called on the list; the request's contract supplies
// "OK" when none were given.
Json messageDialog(QWidget* parent, const DialogRequest& r) {
  QMessageBox box(iconFor(r, QMessageBox::Information), dialogTitle(r), qs(r.message),
                  QMessageBox::NoButton, parent);
  // Messages carry file names, which must never be read as markup.
  box.setTextFormat(Qt::PlainText);
  std::vector<QPushButton*> buttons;
  for (const std::string& label : r.buttons) {
    QPushButton* b = box.addButton(qs(label), QMessageBox::ActionRole);
    // All buttons share ActionRole, so with several of them Qt cannot tell which one Escape means
    // unless it is named here.
    if (label == "Cancel") box.setEscapeButton(b);
    buttons.push_back(b);
  }
  box.setDefaultButton(buttons.front());
  box.exec();
  // Compares pointers, not texts, so the answer is the label exactly as requested. With Save,
  // Discard and Cancel, a click on the second button matches at i = 1 and returns "Discard".
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return r.buttons[i];
  }
  return nullptr;
}

Json askDialog(QWidget* parent, const DialogRequest& r) {
  QMessageBox box(iconFor(r, QMessageBox::Question), dialogTitle(r), qs(r.message),
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  // Anything but Yes counts as "No", so dismissing the box never yields null here.
  return box.exec() == QMessageBox::Yes ? "Yes" : "No";
}

Json promptDialog(QWidget* parent, const DialogRequest& r) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(dialogTitle(r));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(qs(r.message));
  // QInputDialog has no setter for its label's text format, so the label is looked up as a child,
  // once setLabelText() has made sure that it exists.
  if (auto* label = dialog.findChild<QLabel*>()) label->setTextFormat(Qt::PlainText);
  dialog.setTextValue(qs(r.defaultValue));
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  // An accepted empty text answers "", which stays distinct from the null of Cancel.
  return dialog.textValue().toStdString();
}

}  // namespace

// Answers come back on pool threads, possibly after the window is gone: they are posted to
// the bridge only while it still exists.
struct Bridge::Mailbox {
  std::mutex mutex;
  Bridge* bridge = nullptr;

  // Callable from any thread. The lock is held until the call is queued, so the bridge cannot be
  // destroyed between the check and the posting; Qt drops calls still queued for an object that is
  // deleted later.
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

// Waits for a post in progress, then clears the pointer so that later answers are discarded.
// Callbacks still pending keep the Mailbox itself alive.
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
  // The callback captures the mailbox and not `this`, because it may run after the bridge is gone.
  const bool accepted = dispatcher_.dispatch(
      name, argsJson.toStdString(), [mailbox = mailbox_, callId](backend::Outcome outcome) {
        mailbox->post(callId, outcome.ok, QString::fromStdString(outcome.payloadJson));
      });
  // A refused command is answered here through the same queue, so settled() is not emitted inside
  // invoke() on this path either.
  if (!accepted) {
    const std::string message = "Unknown command `" + name + "`: the studio has no such command.";
    mailbox_->post(callId, false, QString::fromStdString(core::Json(message).dump()));
  }
}

void Bridge::showDialog(const QString& callId, const QString& kind, const QString& optionsJson) {
  // A kind without a dialog is queued too, with an empty request, and is answered null in its
  // turn.
  dialogs_.push_back({callId, backend::parseDialogRequest(kind.toStdString(), optionsJson.toStdString())});
  // A loop already scheduled or running will reach the new entry: if B is requested while A is
  // open, B is only queued and shows after A closes.
  if (dialogShowing_) return;
  // The channel call returns first; the dialog's own event loop then runs from the queue.
  dialogShowing_ = true;
  QTimer::singleShot(0, this, &Bridge::showNextDialog);
}

void Bridge::showNextDialog() {
  // A dialog runs a nested event loop in which the bridge can be deleted; `self` then turns null
  // and no member may be touched.
  QPointer<Bridge> self(this);
  while (!dialogs_.empty()) {
    // Taken off the queue before the dialog opens, since showDialog() can append to the deque
    // while it is up.
    PendingDialog next = std::move(dialogs_.front());
    dialogs_.pop_front();
    const Json answer = next.request ? runDialog(*next.request) : Json(nullptr);
    if (!self) return;
    // The replace handler substitutes invalid UTF-8, where the default one would throw.
    emit dialogSettled(next.callId, QString::fromStdString(answer.dump(-1, ' ', false, Json::error_handler_t::replace)));
  }
  dialogShowing_ = false;
}

Json Bridge::runDialog(const DialogRequest& request) {
  // A script takes precedence over all kinds, so no dialog appears in automated runs.
  if (dialogScript_) return dialogScript_->answer(request);
  switch (request.kind) {
    case DialogKind::OpenFile:
    case DialogKind::OpenFolder:
    case DialogKind::SaveFile:
      return fileDialog(window_, request);
    case DialogKind::Message:
      return messageDialog(window_, request);
    case DialogKind::Ask:
      return askDialog(window_, request);
    case DialogKind::Prompt:
      return promptDialog(window_, request);
  }
  return nullptr;
}

void Bridge::setThemeColour(const QString& colour) {
  const QColor c(colour);
  // An unreadable colour changes nothing, which keeps window and page in the same colour.
  if (!c.isValid()) return;
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, c);
  window_->setPalette(palette);
  page_->setBackgroundColor(c);
}

void Bridge::openExternal(const QString& url) {
  const QUrl parsed(url.trimmed(), QUrl::StrictMode);
  if (!parsed.isValid()) return;
  const QString scheme = parsed.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) return;
  if (dialogScript_) return;
  QDesktopServices::openUrl(parsed);
}

void Bridge::setZoomFactor(double factor) {
  // The settings keep the scale between 0.85 and 1.6; anything else is not a scale.
  if (!(factor >= 0.5 && factor <= 2.0)) return;
  page_->setZoomFactor(factor);
}

}  // namespace marrow::shell
