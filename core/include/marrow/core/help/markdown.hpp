// The help viewer's markdown: pages are parsed here into a tree of blocks and inline runs that
// the front end renders, and the viewer's links are resolved here too.
//
// Blocks: {"type":"code","language","text"}, {"type":"heading","level","id","children"},
// {"type":"table","header":[cell],"rows":[[cell]]} (a cell is a list of inlines),
// {"type":"rule"}, {"type":"list","ordered","start","items":[[inline]]},
// {"type":"quote","children"}, {"type":"paragraph","children"}.
// Inlines: {"type":"text","text"}, {"type":"code","text"}, {"type":"link","href","children"},
// {"type":"strong","children"}, {"type":"emphasis","children"}, {"type":"image","alt","src"}
// (src as written; the viewer resolves it like a link).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core::help {

Json parseMarkdown(std::string_view text);
Json parseInline(std::string_view text);

// "help-heading-" and the heading text reduced to a-z, 0-9 and single "-" ("section" when
// nothing is left). Duplicates are numbered by parseMarkdown, not here.
std::string headingId(std::string_view headingText);

// Decodes %XX escapes; a "%" that does not start a valid escape stays as it is, and bytes that
// do not form UTF-8 become U+FFFD.
std::string percentDecode(std::string_view text);

// What following a link on the page at `pagePath` does:
// {"kind":"anchor","id"} | {"kind":"external","url"} |
// {"kind":"file","path","fragment","id"} (fragment and id null without a "#fragment").
Json resolveHelpLink(std::string_view href, std::string_view pagePath);

}  // namespace marrow::core::help
