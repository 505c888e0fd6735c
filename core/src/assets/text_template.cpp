/*
 * Expands {{name}} holes in a template, line by line, from a list of names and values. A line
 * holding nothing but indentation and one hole takes the value as a block, indented to match; on
 * other lines values go in unchanged. Holes and values must match both ways: a hole without a
 * value and a value without a hole both throw TemplateError.
 */
#include "marrow/core/assets/text_template.hpp"

#include <algorithm>
#include <vector>

namespace marrow::core::assets {
namespace {

bool nameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The value's lines, each after `indent`; blank lines stay blank rather than gaining spaces.
void appendIndented(std::string& out, std::string_view indent, std::string_view value) {
  // "a\nb" and "a\nb\n" both come out as two full lines. An empty value adds nothing, not even a
  // newline, so the hole's whole line disappears.
  while (!value.empty()) {
    const std::size_t end = value.find('\n');
    const std::string_view line = value.substr(0, end);
    if (!line.empty()) out.append(indent).append(line);
    out += '\n';
    if (end == std::string_view::npos) break;
    value.remove_prefix(end + 1);
  }
}

}  // namespace

std::string fillTemplate(std::string_view text, std::initializer_list<TemplateValue> values) {
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  // Runs parallel to `values`. valueOf marks the first entry with a matching name, so a name
  // listed twice leaves its second entry unmarked and the check at the end throws.
  std::vector<bool> used(values.size(), false);
  auto valueOf = [&](std::string_view name) -> const std::string& {
    std::size_t i = 0;
    for (const auto& [key, value] : values) {
      if (key == name) {
        used[i] = true;
        return value;
      }
      ++i;
    }
    throw TemplateError("the template hole {{" + std::string(name) + "}} has no value");
  };

  std::string out;
  out.reserve(text.size());
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    const bool lastLine = lineEnd == std::string_view::npos;
    if (lastLine) lineEnd = text.size();
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);

    // A block hole: indentation, one hole, nothing else.
    const std::size_t indentEnd = line.find_first_not_of(" \t");
    const std::string_view rest = indentEnd == std::string_view::npos ? std::string_view{} : line.substr(indentEnd);
    // The size test sends "{{}}" to the inline path, which rejects it as malformed. "{{a}} {{b}}"
    // fails the name test and is filled inline too.
    if (rest.size() > 4 && rest.starts_with("{{") && rest.ends_with("}}") &&
        std::all_of(rest.begin() + 2, rest.end() - 2, nameChar)) {
      const std::string& value = valueOf(rest.substr(2, rest.size() - 4));
      appendIndented(out, line.substr(0, indentEnd), value);
      // A template without a final newline must not gain one from appendIndented. An empty value
      // added nothing, so popping here would eat the previous line's newline.
      if (lastLine && !value.empty() && value.back() != '\n') out.pop_back();
      lineStart = lineEnd + 1;
      continue;
    }

    for (std::size_t at = 0; at < line.size();) {
      const std::size_t open = line.find("{{", at);
      if (open == std::string_view::npos) {
        out.append(line.substr(at));
        break;
      }
      out.append(line.substr(at, open - at));
      const std::size_t close = line.find("}}", open + 2);
      const std::string_view name = close == std::string_view::npos ? std::string_view{} : line.substr(open + 2, close - open - 2);
      if (name.empty() || !std::all_of(name.begin(), name.end(), nameChar))
        throw TemplateError("the template has a malformed hole near \"" + std::string(line.substr(open, 24)) + "\"");
      out.append(valueOf(name));
      // Scanning goes on in the template, not in the output, so braces inside a value are not
      // taken for holes.
      at = close + 2;
    }
    if (!lastLine) out += '\n';
    lineStart = lineEnd + 1;
  }

  std::size_t i = 0;
  for (const auto& [key, value] : values) {
    if (!used[i++]) throw TemplateError("the template has no hole {{" + std::string(key) + "}}");
  }
  return out;
}

}  // namespace marrow::core::assets
