// Fixed text with named holes, for the parts of generated includes that are the same line for
// line every time (players, loaders, comment blocks): the block reads as the text it writes,
// and only the holes vary.
//
// A hole is written {{name}} (letters, digits and `_`). A hole alone on its line, after any
// indentation, is a block hole: its value's lines are each indented like the hole, and an
// empty value removes the line altogether, so an optional part leaves no blank line behind.
// Any other hole takes its value in place. A template written as a raw string may start with
// a line feed after its opening quote; that first line feed is not part of the text.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace marrow::core::assets {

// A template and its values do not match: a hole without a value, a value without a hole, or
// a malformed hole. Always a fault of the code that fills it, never of the user's data.
class TemplateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

using TemplateValue = std::pair<std::string_view, std::string>;

// Every hole filled once or more from `values`; every value used. Throws TemplateError.
std::string fillTemplate(std::string_view text, std::initializer_list<TemplateValue> values);

// The block of `text` when `present`, else nothing: for a part of a template that is there or
// not as a whole.
inline std::string when(bool present, std::string_view text) {
  if (!present) return {};
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  return std::string(text);
}

}  // namespace marrow::core::assets
