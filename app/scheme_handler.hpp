// Serves the built front end from the executable's resources under marrow://app/.
#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace marrow::shell {

inline constexpr char kScheme[] = "marrow";
inline constexpr char kEntryUrl[] = "marrow://app/index.html";

// Must run before the QApplication exists.
void registerAppScheme();

class SchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace marrow::shell
