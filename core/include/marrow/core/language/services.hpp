// The editor's language requests answered as data: completion items with snippets and sort
// keys, signature help, definitions, usages, go-to-definition-or-usages with its chooser, and
// the procedure picker. The front end hands the answers to the code editor's providers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "marrow/core/language/source.hpp"
#include "marrow/core/language/workspace.hpp"

namespace marrow::core::language {

// One request: the current document (with unsaved text), the other open documents, the
// project's source files that are not open, the compiler's API sources, and the cursor.
// Requests are taken by value: their texts move into the analysis instead of being copied.
// With a session, the analyses of texts it holds unchanged are reused instead of made again.
struct Request {
  SourceRecord current;
  std::vector<SourceRecord> open;
  std::vector<SourceRecord> project;
  std::vector<SourceRecord> api;
  IncludeValues includeValues;
  int lineNumber = 1;
  int column = 1;
  Session* session = nullptr;
};

struct Range {
  int startLineNumber = 1, startColumn = 1, endLineNumber = 1, endColumn = 1;
};

struct CompletionItem {
  std::string label;
  std::string kind;  // file, value, snippet, function, constant, reference, variable,
                     // property, keyword
  std::optional<std::string> detail;
  std::optional<std::string> documentation;
  std::string insertText;
  bool snippet = false;
  std::string sortText;
  Range range;
};
std::vector<CompletionItem> complete(Request request);

struct Signature {
  std::string label;
  std::string documentation;
  std::vector<std::string> parameters;
};
struct SignatureHelp {
  std::vector<Signature> signatures;
  int activeSignature = 0;
  int activeParameter = 0;
};
std::optional<SignatureHelp> signatureHelp(Request request);

// The word under the cursor (`[a-z_$][\w$]*`), with its range.
struct Word {
  std::string text;
  Range range;
};
std::optional<Word> wordAt(std::string_view text, int lineNumber, int column);

// The definition provider: procedure definitions over the current, open and project sources;
// else exported API procedures; else symbol definitions; else exported API symbols.
struct Definitions {
  std::vector<ProcedureInfo> procedures;
  std::vector<SymbolInfo> symbols;
};
Definitions definitions(Request request);

// The reference provider: when the word has procedure definitions, its usages over the
// definition sources of the current document.
std::vector<UsageInfo> references(Request request);

// F12: usages when the cursor's line declares a procedure of the current document, else
// definitions of the word, with project files named by the document's includes read first.
struct ChooserEntry {
  std::string label;
  std::string detail;
  std::string tooltip;
};
struct GoTo {
  std::string mode;  // "usages" or "definitions"
  std::vector<Place> places;
  std::vector<std::optional<std::string>> containers;  // usages only
  std::string title;
  std::string accessibleName;
  std::vector<ChooserEntry> entries;
};
GoTo goTo(Request request);

// The project files in the order go-to-definition reads them.
std::vector<SourceRecord> orderProjectSources(const std::vector<IncludeText>& includes,
                                              std::vector<SourceRecord> project);

struct ChooserPlacement {
  int left = 0, top = 0, height = 0;
};
// At the pointer (6 pixels right of and below it) or at 100, 100 without one; kept 8 pixels
// inside the window, 260 pixels wide for the horizontal limit.
ChooserPlacement chooserPlacement(std::optional<int> x, std::optional<int> y, int count,
                                  int windowWidth, int windowHeight);

// The procedure picker's list: by name (case-insensitive, base letters), then by line.
std::vector<ProcedureInfo> pickerProcedures(std::vector<ProcedureInfo> procedures);

}  // namespace marrow::core::language
