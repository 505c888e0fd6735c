// core.wasm calls of the help viewer: the page tree, heading ids and where a link leads.
#include <array>

#include "marrow/core/common/api.hpp"
#include "marrow/core/help/markdown.hpp"

namespace marrow::core {
namespace {

constexpr std::array kCalls{
    ApiCall{"helpParse", [](const Args& a) { return help::parseMarkdown(a.string("text")); }},
    ApiCall{"helpHeadingId", [](const Args& a) { return Json(help::headingId(a.string("text"))); }},
    ApiCall{"helpLink",
            [](const Args& a) {
              return help::resolveHelpLink(a.string("href"), a.string("pagePath"));
            }},
};

}  // namespace

std::span<const ApiCall> helpCalls() { return kCalls; }

}  // namespace marrow::core
