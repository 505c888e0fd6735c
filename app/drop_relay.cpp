/*
 * Watches the whole application's events, takes drags that carry local files before the widget
 * under the pointer gets them, and reports them through dragged(). When a script is named, a timer
 * polls it and replay() sends each step as a Qt event, which passes through the same eventFilter()
 * as a real drag. Both sources therefore share one path for coordinates and JSON.
 */
#include "drop_relay.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdlib>

namespace marrow::shell {
namespace {

// One local file is enough to claim the drag; pathsJson() then leaves out the other URLs.
bool hasLocalFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return true;
  return false;
}

}  // namespace

DropRelay::DropRelay(QWidget* window, QObject* parent) : QObject(parent), window_(window) {
  // Installed on the application, so drags are seen whichever child widget they are delivered to.
  qApp->installEventFilter(this);
  if (const char* script = std::getenv("MARROW_DROP_SCRIPT"); script && *script) {
    script_ = QFile::decodeName(script);
    poll_ = new QTimer(this);
    poll_->setInterval(50);
    connect(poll_, &QTimer::timeout, this, &DropRelay::readScript);
    poll_->start();
  }
}

DropRelay::~DropRelay() { qApp->removeEventFilter(this); }

QString DropRelay::pathsJson(const QMimeData& data) {
  QJsonArray out;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    // Percent-decoding to raw bytes first lets the decoder detect invalid UTF-8. "/a%20b" gives
    // "/a b" with utf8 true, while "/a%FF" gives a replacement character and utf8 false.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString path = utf8.decode(bytes);
    out.append(QJsonObject{{"path", path}, {"utf8", !utf8.hasError()}});
  }
  return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

bool DropRelay::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop && type != QEvent::DragLeave)
    return false;
  // The filter also sees objects that are not widgets and widgets of other windows, so the type is
  // checked before the cast.
  if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // A leave event carries no MIME data, so it is reported for text drags too and can arrive
  // without an "enter". The widget still receives it.
  if (type == QEvent::DragLeave) {
    emit dragged(QStringLiteral("leave"), QStringLiteral("[]"), 0, 0);
    return false;
  }
  auto* drop = static_cast<QDropEvent*>(event);
  if (!hasLocalFiles(drop->mimeData())) return false;
  // Physical pixels of the window's content, as the page measures them times its pixel ratio.
  const QPointF at = widget->mapTo(window_, drop->position().toPoint());
  // At a ratio of 1.5, the logical point (10, 20) is reported as (15, 30).
  const double ratio = window_->devicePixelRatioF();
  const QString phase = type == QEvent::DragEnter ? QStringLiteral("enter")
                        : type == QEvent::DragMove ? QStringLiteral("over")
                                                   : QStringLiteral("drop");
  // Unless enter and move are accepted, Qt delivers no drop. Copy tells the source to keep its
  // files.
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  emit dragged(phase, pathsJson(*drop->mimeData()), at.x() * ratio, at.y() * ratio);
  return true;
}

void DropRelay::readScript() {
  QFile file(script_);
  // A file that cannot be opened or has not grown is simply tried again at the next tick.
  if (!file.open(QIODevice::ReadOnly) || file.size() <= consumed_) return;
  file.seek(consumed_);
  while (true) {
    const qint64 before = file.pos();
    const QByteArray line = file.readLine();
    if (line.isEmpty() || !line.endsWith('\n')) {
      consumed_ = before;  // a line still being written is read next time
      return;
    }
    // Advanced before parsing, so a malformed line is skipped once and not retried. After a full
    // 40-byte line and 10 bytes of the next, consumed_ stays at 40.
    consumed_ = file.pos();
    const QJsonObject step = QJsonDocument::fromJson(line).object();
    if (step.isEmpty()) continue;
    QStringList uris;
    for (const auto& u : step.value("uris").toArray()) uris << u.toString();
    replay(step.value("phase").toString(), uris, step.value("x").toDouble(), step.value("y").toDouble());
  }
}

void DropRelay::replay(const QString& phase, const QStringList& uris, double x, double y) {
  const QPoint at(static_cast<int>(x), static_cast<int>(y));
  QWidget* target = window_->childAt(at);
  if (!target) target = window_;
  // Events carry positions local to their target; eventFilter() maps them back to the window.
  const QPoint local = target->mapFrom(window_, at);
  if (phase == QLatin1String("leave")) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    return;
  }
  // The data set on "enter" serves the following steps, whose own URIs are ignored; a step without
  // data builds it from its own.
  if (phase == QLatin1String("enter") || !scripted_) {
    scripted_ = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& u : uris) urls << QUrl::fromEncoded(u.toUtf8());
    scripted_->setUrls(urls);
  }
  if (phase == QLatin1String("enter")) {
    QDragEnterEvent enter(local, Qt::CopyAction, scripted_.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
  } else if (phase == QLatin1String("over")) {
    QDragMoveEvent move(local, Qt::CopyAction, scripted_.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
  } else if (phase == QLatin1String("drop")) {
    QDropEvent drop(QPointF(local), Qt::CopyAction, scripted_.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Released only after delivery, because the event holds a plain pointer to it.
    scripted_.reset();
  }
}

}  // namespace marrow::shell
