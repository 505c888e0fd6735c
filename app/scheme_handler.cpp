/*
 * Answers the web view's requests for the app's own scheme from files compiled into the
 * executable. registerAppScheme() declares the scheme to the web engine at start-up; afterwards
 * requestStarted() checks host and method, maps the path to a resource and replies with its bytes
 * and a type found by suffix.
 */
#include "scheme_handler.hpp"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "app/content_policy.hpp"

namespace marrow::shell {
namespace {

QByteArray mimeType(const QString& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html;charset=utf-8"}, {".js", "text/javascript;charset=utf-8"},
      {".mjs", "text/javascript;charset=utf-8"}, {".css", "text/css;charset=utf-8"},
      {".json", "application/json"},        {".wasm", "application/wasm"},
      {".svg", "image/svg+xml"},            {".png", "image/png"},
      {".ico", "image/x-icon"},             {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},                 {".md", "text/markdown;charset=utf-8"},
      {".txt", "text/plain;charset=utf-8"},
  };
  for (const auto& [suffix, type] : kTypes) {
    if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return type;
  }
  // A suffix missing from the table is sent as plain bytes.
  return "application/octet-stream";
}

}  // namespace

void registerAppScheme() {
  QWebEngineUrlScheme scheme(kScheme);
  // Host syntax gives the URL a host without port or user part, which requestStarted() compares
  // with "app".
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() != QLatin1String("app") || job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  QString path = url.path();
  if (path.isEmpty() || path == QLatin1String("/")) path = QStringLiteral("/index.html");
  // Resource paths have no "..": a cleaned path stays under the front end's prefix.
  if (path.contains(QLatin1String(".."))) {
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
  // The path starts with a slash, so /index.html reads :/frontend/index.html.
  QFile file(QStringLiteral(":/frontend") + path);
  if (!file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QByteArray body = file.readAll();
  if (path.endsWith(QLatin1String(".html"))) {
    body = QByteArray::fromStdString(backend::withContentSecurityPolicy(body.toStdString()));
  }
  // The reply is read after this method returns, so the buffer lives on the heap and the job, as
  // its parent, deletes it.
  auto* buffer = new QBuffer(job);
  buffer->setData(body);
  buffer->open(QIODevice::ReadOnly);
  job->reply(mimeType(path), buffer);
}

}  // namespace marrow::shell
