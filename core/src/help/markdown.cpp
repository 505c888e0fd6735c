/*
 * Turns Markdown text into a JSON list of blocks and works out where a link on a help page leads.
 * parseMarkdown splits the text into lines, lets each block kind try the current line in a fixed
 * order, and hands the text inside a block to InlineParser, which calls itself for nested marks.
 * Headings and link fragments both get their ids from headingId, which is what makes an anchor
 * find its heading. Input that fits no rule is kept as plain text or a paragraph, so parsing has
 * no error result.
 */
#include "marrow/core/help/markdown.hpp"

#include <map>
#include <vector>

#include "marrow/core/project/project_paths.hpp"
#include "marrow/core/project/text.hpp"
#include "marrow/core/common/utf8.hpp"

namespace marrow::core::help {
namespace {

using project::lowerCase;
using project::trim;

// The range from tab to carriage return also covers line feed, vertical tab and form feed. Bytes
// of multi-byte UTF-8 characters fall outside both tests, so trimming cannot cut into one.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trimStart(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trimEnd(std::string_view s) {
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool isBlank(std::string_view s) { return trimStart(s).empty(); }

// A carriage return is dropped only right before a line feed; elsewhere it stays in the line. The
// last line is pushed even when empty, so "a\n" gives "a" and "" and the result has at least one
// entry.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has an unspecified value, so it is cleared before the next line is
      // gathered.
      line.clear();
    } else {
      line += text[i];
    }
  }
  lines.push_back(std::move(line));
  return lines;
}

bool isFence(std::string_view line) { return trimStart(line).starts_with("```"); }

struct Heading {
  int level;
  std::string text;
};

// "## Title ##" gives level 2 and "Title". Seven or more signs, a missing space after them
// ("#tag") or nothing after them means the line is not a heading.
std::optional<Heading> headingOf(std::string_view line) {
  std::string_view s = trimStart(line);
  int level = 0;
  while (level < static_cast<int>(s.size()) && s[level] == '#') ++level;
  // The length test stands before s[level], which would otherwise read past the end of a line made
  // of "#" alone.
  if (level < 1 || level > 6 || level >= static_cast<int>(s.size()) || !isSpace(s[level])) {
    return std::nullopt;
  }
  std::string_view text = trimEnd(trimStart(s.substr(level)));
  if (text.empty()) return std::nullopt;
  // A closing run of "#" counts only when it stands apart, so "C#" keeps its sign.
  std::size_t hashes = text.size();
  while (hashes > 0 && text[hashes - 1] == '#') --hashes;
  // Text that is nothing but signs, as in "# ##", is all closing run: the line stays a heading,
  // with empty text.
  if (hashes == 0) {
    text = {};
  } else if (hashes < text.size() && isSpace(text[hashes - 1])) {
    text = trimEnd(text.substr(0, hashes));
  }
  return Heading{level, std::string(text)};
}

// Spaces between the marks are allowed but the marks must be alike: "- - -" has three and is a
// rule, while "-*-" is not.
bool isRule(std::string_view line) {
  const std::string_view s = trimStart(trimEnd(line));
  if (s.empty() || (s[0] != '-' && s[0] != '*' && s[0] != '_')) return false;
  int marks = 0;
  for (char c : s) {
    if (c == s[0]) {
      ++marks;
    } else if (!isSpace(c)) {
      return false;
    }
  }
  return marks >= 3;
}

// text is a view into the line that was read, so that line must outlive the item. start stays 0
// for a bullet.
struct ListItem {
  bool ordered;
  long start;
  std::string_view text;
};

std::optional<ListItem> listItemOf(std::string_view line) {
  const std::string_view s = trimStart(line);
  std::size_t at = 0;
  bool ordered = false;
  long number = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '*' || s[0] == '+')) {
    at = 1;
  } else {
    while (at < s.size() && isDigit(s[at])) {
      if (number < 1'000'000'000) number = number * 10 + (s[at] - '0');
      ++at;
    }
    if (at == 0 || at >= s.size() || s[at] != '.') return std::nullopt;
    ++at;
    ordered = true;
  }
  // White space must follow the marker, which keeps "3.14", "-5" and "**bold**" from being read as
  // list items.
  if (at >= s.size() || !isSpace(s[at])) return std::nullopt;
  const std::string_view text = trimEnd(trimStart(s.substr(at)));
  if (text.empty()) return std::nullopt;
  return ListItem{ordered, number, text};
}

bool isQuote(std::string_view line) { return trimStart(line).starts_with('>'); }

// One bar is taken off each end before splitting, so "| a | b |" gives "a" and "b", not empty
// outer cells. An empty cell inside is kept: "a||b" gives three.
std::vector<std::string> cellsOf(std::string_view line) {
  std::string t = trim(line);
  // s looks into t, so the trimmed copy needs a name that lives as long as the loop.
  std::string_view s = t;
  if (s.starts_with('|')) s.remove_prefix(1);
  if (s.ends_with('|')) s.remove_suffix(1);
  std::vector<std::string> cells;
  std::size_t from = 0;
  while (true) {
    const std::size_t bar = s.find('|', from);
    cells.push_back(trim(s.substr(from, bar == std::string_view::npos ? bar : bar - from)));
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
  return cells;
}

// The cell's alignment when it is a separator cell ("---", ":--", "--:", ":-:"), else none.
std::optional<Json> separatorAlign(std::string_view cell) {
  std::string s;
  for (char c : cell) {
    if (!isSpace(c)) s += c;
  }
  const bool left = s.starts_with(':');
  // The size test keeps a lone ":" from counting as both ends, which would take two characters off
  // a view of one.
  const bool right = s.size() > 1 && s.ends_with(':');
  std::string_view dashes = s;
  if (left) dashes.remove_prefix(1);
  if (right) dashes.remove_suffix(1);
  // Three dashes must be left once the colons are off: ":---:" leaves "---" and is centred, "--"
  // is refused.
  if (dashes.size() < 3) return std::nullopt;
  for (char c : dashes) {
    if (c != '-') return std::nullopt;
  }
  if (left && right) return Json("center");
  if (left) return Json("left");
  if (right) return Json("right");
  // A separator cell without colons gives a JSON null, which is not the same as nullopt: null is a
  // valid cell with no alignment.
  return Json(nullptr);
}

// One cell that is not a separator refuses the whole row, and the caller then does not read a
// table.
std::optional<Json> separatorRow(std::string_view line) {
  Json aligns = Json::array();
  for (const std::string& cell : cellsOf(line)) {
    auto align = separatorAlign(cell);
    if (!align) return std::nullopt;
    aligns.push_back(*align);
  }
  return aligns;
}

// Tells parseMarkdown where a running paragraph must stop, even without a blank line between the
// two blocks.
bool startsOtherBlock(std::string_view line) {
  return headingOf(line) || isFence(line) || listItemOf(line) || isQuote(line) || isRule(line);
}

// ---- inline ------------------------------------------------------------------------------

class InlineParser {
 public:
  // Only a view is kept, so the text must outlive the parser. The nodes copy what they need into
  // strings of their own.
  explicit InlineParser(std::string_view s) : s_(s) {}

  // Characters that start no node gather in text, which is flushed before a node is added so that
  // the children keep their reading order. A parser that returns a node has set next past it, so
  // the loop moves forward.
  Json run() {
    Json out = Json::array();
    std::string text;
    const auto flush = [&] {
      if (text.empty()) return;
      Json node = Json::object();
      node["type"] = "text";
      node["text"] = text;
      out.push_back(std::move(node));
      text.clear();
    };
    std::size_t pos = 0;
    while (pos < s_.size()) {
      std::size_t next = pos;
      if (std::optional<Json> node = at(pos, next)) {
        flush();
        out.push_back(std::move(*node));
        pos = next;
      } else {
        text += s_[pos++];
      }
    }
    flush();
    return out;
  }

 private:
  std::optional<Json> at(std::size_t pos, std::size_t& next) const {
    const char c = s_[pos];
    if (c == '`') return code(pos, next);
    if (c == '!' && pos + 1 < s_.size() && s_[pos + 1] == '[') return image(pos, next);
    if (c == '[') return link(pos, next);
    if (c == '*' || c == '_') {
      if (pos + 1 < s_.size() && s_[pos + 1] == c) {
        // A double mark that finds no strong end falls through to emphasis: "**a*" becomes
        // emphasis around "*a".
        if (auto node = delimited(pos, 2, "strong", next)) return node;
      }
      return delimited(pos, 1, "emphasis", next);
    }
    return std::nullopt;
  }

  std::optional<Json> code(std::size_t pos, std::size_t& next) const {
    const std::size_t close = s_.find('`', pos + 1);
    // An empty pair of backticks is not code. What lies between the backticks is copied unparsed,
    // so marks inside it stay visible.
    if (close == std::string_view::npos || close == pos + 1) return std::nullopt;
    Json node = Json::object();
    node["type"] = "code";
    node["text"] = std::string(s_.substr(pos + 1, close - pos - 1));
    next = close + 1;
    return node;
  }

  // The "]" that closes the "[" at `pos`, counting nested pairs; npos when none does.
  std::size_t closingBracket(std::size_t pos) const {
    int depth = 0;
    for (std::size_t i = pos; i < s_.size(); ++i) {
      if (s_[i] == '[') ++depth;
      // Depth starts at 0 and the "[" at pos raises it to 1, so in "[a [b] c](x)" the first "]"
      // only brings it back to 1 and the second one closes.
      if (s_[i] == ']' && --depth == 0) return i;
    }
    return std::string_view::npos;
  }

  std::optional<Json> link(std::size_t pos, std::size_t& next) const {
    const std::size_t close = closingBracket(pos);
    // An empty label, or a "]" without "(" right after it, is no link; the "[" then becomes plain
    // text. The bounds test must come before the read at close + 1.
    if (close == std::string_view::npos || close == pos + 1 || close + 1 >= s_.size() ||
        s_[close + 1] != '(') {
      return std::nullopt;
    }
    const std::size_t end = s_.find(')', close + 2);
    if (end == std::string_view::npos) return std::nullopt;
    // A title after the target ("page.md \"Title\"") is not part of the address.
    std::string_view target = trimStart(s_.substr(close + 2, end - close - 2));
    std::size_t cut = 0;
    while (cut < target.size() && !isSpace(target[cut])) ++cut;
    target = target.substr(0, cut);
    // Angle brackets around the target are taken off, so "<page.md>" leads to "page.md".
    if (target.starts_with('<') && target.ends_with('>') && target.size() >= 2) {
      target = target.substr(1, target.size() - 2);
    }
    if (target.empty()) return std::nullopt;
    Json node = Json::object();
    node["type"] = "link";
    node["href"] = std::string(target);
    // The label is parsed again for marks. It is shorter than the text around it, so the recursion
    // ends.
    node["children"] = InlineParser(s_.substr(pos + 1, close - pos - 1)).run();
    next = end + 1;
    return node;
  }

  // "![alt](picture.png)": the link's shape after a "!". The alt text is shown as it is
  // written, marks and all, because it stands in for the picture rather than being read as
  // page text.
  std::optional<Json> image(std::size_t pos, std::size_t& next) const {
    // link does the checking and sets next; its parsed children are dropped. Since it succeeded,
    // the closingBracket call below finds the same bracket and cannot give npos.
    std::optional<Json> asLink = link(pos + 1, next);
    if (!asLink) return std::nullopt;
    const std::size_t close = closingBracket(pos + 1);
    Json node = Json::object();
    node["type"] = "image";
    node["alt"] = std::string(s_.substr(pos + 2, close - pos - 2));
    node["src"] = (*asLink)["href"];
    return node;
  }

  // `*`/`_` runs of `width` around text that neither starts nor ends with white space, so
  // "2 * 3 * 4" stays arithmetic; `_` only at word edges, so UPPER_SNAKE names stay whole.
  std::optional<Json> delimited(std::size_t pos, std::size_t width, const char* type,
                                std::size_t& next) const {
    const char mark = s_[pos];
    const bool underscore = mark == '_';
    // A "_" right after a letter or digit does not open, so the one in "a_b" is plain text.
    if (underscore && pos > 0 && isAlnum(s_[pos - 1])) return std::nullopt;
    const std::size_t from = pos + width;
    if (from >= s_.size() || isSpace(s_[from])) return std::nullopt;
    // The search starts one past the first character, so the content is never empty and s_[at - 1]
    // below stays inside it.
    std::size_t k = from + 1;
    while (k + width <= s_.size()) {
      if (s_[k] != mark) {
        ++k;
        continue;
      }
      std::size_t run = k;
      while (run < s_.size() && s_[run] == mark) ++run;
      // A single mark does not close on a double run: that belongs to a nested strong.
      const bool fits = width == 1 ? run - k == 1 : run - k >= 2;
      const std::size_t at = k;
      // k moves on before the tests, so each continue makes progress. A single mark passes the
      // whole run, a double one steps by one mark.
      k = width == 1 ? run : k + 1;
      // A mark after white space does not close. In "*a *b*" the second star is passed over and
      // the last one closes, giving emphasis around "a *b".
      if (!fits || isSpace(s_[at - 1])) continue;
      // A "_" followed by a letter or digit does not close: "_a_b_" is emphasis around "a_b".
      if (underscore && at + width < s_.size() && isAlnum(s_[at + width])) continue;
      k = at;
      Json node = Json::object();
      node["type"] = type;
      node["children"] = InlineParser(s_.substr(from, k - from)).run();
      next = k + width;
      return node;
    }
    return std::nullopt;
  }

  std::string_view s_;
};

Json paragraphLike(const char* type, const std::string& text) {
  Json node = Json::object();
  node["type"] = type;
  node["children"] = InlineParser(text).run();
  return node;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

Json parseInline(std::string_view text) { return InlineParser(text).run(); }

// Inline marks are dropped first so that they leave no dash, and every other run of characters
// outside a-z and 0-9 becomes one dash. "What's *New*?" gives "help-heading-what-s-new"; the "?"
// only sets dash, which is written when a later letter or digit follows. A heading with none of
// these characters ends in "section".
std::string headingId(std::string_view headingText) {
  std::string kept;
  for (char c : headingText) {
    if (c != '`' && c != '*' && c != '_' && c != '~') kept += c;
  }
  const std::string lowered = trim(lowerCase(kept));
  std::string id;
  bool dash = false;
  for (char c : lowered) {
    if ((c >= 'a' && c <= 'z') || isDigit(c)) {
      if (dash && !id.empty()) id += '-';
      dash = false;
      id += c;
    } else {
      dash = true;
    }
  }
  return "help-heading-" + (id.empty() ? std::string("section") : id);
}

Json parseMarkdown(std::string_view text) {
  const std::vector<std::string> lines = splitLines(text);
  Json blocks = Json::array();
  // Counts ids before any suffix is added: the first "Setup" keeps "help-heading-setup" and the
  // second gets "help-heading-setup-2".
  std::map<std::string, int> seenIds;
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string& line = lines[i];
    if (isBlank(line)) {
      ++i;
      continue;
    }
    // Fences are tested before the other kinds, so lines inside one are taken as they are and "#
    // x" in a code sample is no heading.
    if (isFence(line)) {
      Json node = Json::object();
      node["type"] = "code";
      node["language"] = trim(trimStart(line).substr(3));
      std::string body;
      std::size_t j = i + 1;
      for (; j < lines.size() && !isFence(lines[j]); ++j) {
        // The line break goes between lines, so the text has none at its end. Without a closing
        // fence the block runs to the end of the text.
        if (j > i + 1) body += '\n';
        body += lines[j];
      }
      node["text"] = body;
      blocks.push_back(std::move(node));
      i = j + 1;
      continue;
    }
    if (const auto heading = headingOf(line)) {
      std::string id = headingId(heading->text);
      const int seen = ++seenIds[id];
      if (seen > 1) id += "-" + std::to_string(seen);
      Json node = Json::object();
      node["type"] = "heading";
      node["level"] = heading->level;
      node["id"] = id;
      node["children"] = InlineParser(heading->text).run();
      blocks.push_back(std::move(node));
      ++i;
      continue;
    }
    // A table needs a bar in this line and a separator row below it; without both, the line goes
    // on to the later tests.
    if (line.find('|') != std::string::npos && i + 1 < lines.size()) {
      if (auto aligns = separatorRow(lines[i + 1])) {
        const std::vector<std::string> titles = cellsOf(line);
        Json header = Json::array();
        for (const std::string& title : titles) header.push_back(InlineParser(title).run());
        Json rows = Json::array();
        std::size_t j = i + 2;
        for (; j < lines.size() && !isBlank(lines[j]) && lines[j].find('|') != std::string::npos;
             ++j) {
          const std::vector<std::string> cells = cellsOf(lines[j]);
          Json row = Json::array();
          // Each row is fitted to the header: missing cells become empty arrays and surplus ones
          // are dropped.
          for (std::size_t c = 0; c < titles.size(); ++c) {
            row.push_back(c < cells.size() ? InlineParser(cells[c]).run() : Json::array());
          }
          rows.push_back(std::move(row));
        }
        // The alignments are fitted in the same way. Three titles over a two-cell separator row
        // get null as the third alignment.
        aligns->get_ref<Json::array_t&>().resize(titles.size(), nullptr);
        Json node = Json::object();
        node["type"] = "table";
        node["align"] = std::move(*aligns);
        node["header"] = std::move(header);
        node["rows"] = std::move(rows);
        blocks.push_back(std::move(node));
        i = j;
        continue;
      }
    }
    // Must stay ahead of the list test, because "- - -" would also pass as a bullet with the text
    // "- -".
    if (isRule(line)) {
      Json node = Json::object();
      node["type"] = "rule";
      blocks.push_back(std::move(node));
      ++i;
      continue;
    }
    if (const auto first = listItemOf(line)) {
      Json items = Json::array();
      std::size_t j = i;
      for (; j < lines.size(); ++j) {
        const auto item = listItemOf(lines[j]);
        // A blank line, other text or a change between bullets and numbers ends the list.
        // Indentation is trimmed by listItemOf, so indented items join the same flat list.
        if (!item || item->ordered != first->ordered) break;
        items.push_back(InlineParser(item->text).run());
      }
      Json node = Json::object();
      node["type"] = "list";
      node["ordered"] = first->ordered;
      node["start"] = first->ordered ? first->start : 1;
      node["items"] = std::move(items);
      blocks.push_back(std::move(node));
      i = j;
      continue;
    }
    if (isQuote(line)) {
      std::string joined;
      std::size_t j = i;
      for (; j < lines.size() && isQuote(lines[j]); ++j) {
        // isQuote has already found the ">" at the front, so taking off one character is within
        // bounds.
        std::string_view rest = trimStart(lines[j]).substr(1);
        if (rest.starts_with(' ')) rest.remove_prefix(1);
        if (j > i) joined += ' ';
        joined += rest;
      }
      blocks.push_back(paragraphLike("quote", trim(joined)));
      i = j;
      continue;
    }
    // No other kind took this line, so it is used without a test and i moves on by at least one.
    std::string joined = trim(line);
    std::size_t j = i + 1;
    for (; j < lines.size() && !isBlank(lines[j]) && !startsOtherBlock(lines[j]); ++j) {
      joined += ' ';
      joined += trim(lines[j]);
    }
    blocks.push_back(paragraphLike("paragraph", joined));
    i = j;
  }
  return blocks;
}

// Only "%" with two hex digits after it is decoded: "%41" is 4 * 16 + 1 = 65, "A", while "100%"
// stays as it is. The UTF-8 conversion runs over the whole result because one character may be
// spread over several escapes, as in "%C3%A9".
std::string percentDecode(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return toLossyUtf8(bytes);
}

Json resolveHelpLink(std::string_view href, std::string_view pagePath) {
  Json out = Json::object();
  const std::string trimmed = trim(href);
  const std::string_view link = trimmed;
  if (link.empty()) {
    out["kind"] = "none";
    return out;
  }
  if (link.starts_with('#')) {
    out["kind"] = "anchor";
    // Built the same way as the ids in parseMarkdown, so "#setup-2" leads to the second "Setup"
    // heading.
    out["id"] = headingId(percentDecode(link.substr(1)));
    return out;
  }
  // The lowered copy serves the scheme test alone; the url keeps the case it was written in.
  const std::string lowered = lowerCase(link);
  if (lowered.starts_with("http:") || lowered.starts_with("https:") ||
      lowered.starts_with("mailto:")) {
    out["kind"] = "external";
    out["url"] = trimmed;
    return out;
  }
  const std::size_t hash = link.find('#');
  // The link is split at "#" before decoding, so a "%23" in a file name becomes "#" without
  // starting a fragment.
  const std::string relative = percentDecode(link.substr(0, hash));
  const std::string_view fragment =
      hash == std::string_view::npos ? std::string_view{} : link.substr(hash + 1);

  // The page's folder keeps its root ("/", "\\" or "\\\\server") so ".." cannot climb past it.
  const std::size_t lastSep = pagePath.find_last_of("/\\");
  const std::string_view folder =
      lastSep == std::string_view::npos ? std::string_view{} : pagePath.substr(0, lastSep + 1);
  std::size_t rootLength = 0;
  // At most two leading separators count as the root. They are held apart from the segments and
  // put back in front at the end.
  while (rootLength < folder.size() && rootLength < 2 && isSeparator(folder[rootLength])) {
    ++rootLength;
  }
  std::vector<std::string> segments;
  // Adds the parts of a path to segments, dropping empty ones and ".". On "/docs/a.md" the link
  // "../../x.md" removes "docs", finds nothing more to remove and gives "/x.md".
  const auto walk = [&segments](std::string_view path) {
    std::size_t from = 0;
    while (from <= path.size()) {
      std::size_t end = from;
      while (end < path.size() && !isSeparator(path[end])) ++end;
      const std::string_view segment = path.substr(from, end - from);
      if (segment == "..") {
        // A drive such as "C:" in first place is kept, so ".." stops there as it does at a root.
        if (!segments.empty() && !(segments.size() == 1 && segments[0].ends_with(':'))) {
          segments.pop_back();
        }
      } else if (!segment.empty() && segment != ".") {
        segments.emplace_back(segment);
      }
      from = end + 1;
    }
  };
  walk(folder.substr(rootLength));
  walk(relative);
  // The page's own path decides the separator, whichever one the link was written with.
  const char sep = project::pathSeparator(pagePath);
  std::string path(folder.substr(0, rootLength));
  for (std::size_t k = 0; k < segments.size(); ++k) {
    if (k > 0) path += sep;
    path += segments[k];
  }
  out["kind"] = "file";
  out["path"] = path;
  if (fragment.empty()) {
    out["fragment"] = nullptr;
    out["id"] = nullptr;
  } else {
    out["fragment"] = std::string(fragment);
    out["id"] = headingId(percentDecode(fragment));
  }
  return out;
}

}  // namespace marrow::core::help
