/*
 * Holds the rules for open documents and their tabs: free names, kinds by extension, identifiers,
 * the wording of prompts and the geometry of the tab strip. The functions compute from their
 * arguments and keep no state between calls, so the caller passes in names, counts and widths and
 * acts on the result. tabWindow and tabScrollTo both place a tab by summing the widths to its
 * left, so they have to be given the same list to agree.
 */
#include "marrow/core/document/documents.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "marrow/core/project/project_paths.hpp"
#include "marrow/core/project/text.hpp"

namespace marrow::core::document {
namespace {

using project::endsWithIgnoreCase;
using project::fileName;
using project::isSourceFile;
using project::lowerCase;

// Only 1 takes the singular, so 0 gives "0 files". Fits words whose plural just adds an s.
std::string counted(std::size_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// JavaScript's Math.round: halves go up.
double jsRound(double value) { return std::floor(value + 0.5); }

// Accepts a number, or a string that is nothing but one after trimming: "16" passes, while "16px"
// fails because strtod stops before the end. strtod also reads inf and nan, which codeSize has to
// filter out.
std::optional<double> numberOf(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  const std::string text = project::trim(value.get<std::string>());
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return d;
}

}  // namespace

std::string untitledName(const std::vector<std::string>& names, std::string_view extension) {
  std::vector<std::string> taken;
  taken.reserve(names.size());
  // Both sides are compared in lower case, so Untitled.mbs blocks untitled.mbs.
  for (const auto& n : names) taken.push_back(lowerCase(n));
  const auto isTaken = [&](const std::string& candidate) {
    return std::find(taken.begin(), taken.end(), lowerCase(candidate)) != taken.end();
  };
  const std::string ext(extension);
  std::string candidate = "untitled." + ext;
  // Numbering starts at 2 and reuses gaps: with untitled.mbs and untitled-3.mbs taken, the result
  // is untitled-2.mbs. The loop ends because the list of names is finite.
  for (std::size_t n = 2; isTaken(candidate); ++n) {
    candidate = "untitled-" + std::to_string(n) + "." + ext;
  }
  return candidate;
}

std::string documentLanguage(std::string_view path) {
  // Tested before isSourceFile, so .asm gives vasm whatever that function says about it.
  if (endsWithIgnoreCase(path, ".asm")) return "vasm";
  if (isSourceFile(path)) return "marrowbasic";
  return "plaintext";
}

bool isTextFile(std::string_view path) {
  static constexpr std::array<std::string_view, 21> kExtensions{
      ".asm",      ".cfg", ".csv", ".h", ".hpp", ".inc",  ".ini", ".json", ".lst",  ".log", ".map",
      ".markdown", ".md",  ".rst", ".s", ".sym", ".toml", ".txt", ".xml",  ".yaml", ".yml"};
  if (isSourceFile(path)) return true;
  return std::any_of(kExtensions.begin(), kExtensions.end(),
                     [&](std::string_view ext) { return endsWithIgnoreCase(path, ext); });
}

std::string tabIcon(std::string_view name) {
  if (endsWithIgnoreCase(name, ".asm")) return "ASM";
  if (endsWithIgnoreCase(name, ".mbi")) return "MI";
  // The two specific extensions are tested first, which leaves MB for the remaining source files.
  if (isSourceFile(name)) return "MB";
  return "TXT";
}

std::string encodeUriComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Unsigned, because a negative char would make the shift below index outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    // The same set that JavaScript's encodeURIComponent leaves alone. Other characters are escaped
    // byte by byte, so a UTF-8 é becomes %C3%A9.
    const bool keep =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string modelUri(std::string_view id, std::string_view name) {
  // Encoding turns a slash inside the id or name into %2F, so neither can add a path segment.
  return "marrowstudio://source/" + encodeUriComponent(id) + "/" + encodeUriComponent(name);
}

std::string documentId(std::string_view path) {
  // Both slash styles of one path give the same id, but letter case is kept, so two spellings that
  // differ in case get different ids.
  return "file:" + project::replaceAll(std::string(path), '\\', '/');
}

std::string tabTooltip(std::string_view label, bool external, bool dirty) {
  std::string out(label);
  if (external || dirty) {
    out += " \u2014 ";
    if (external) out += "changed on disk";
    if (external && dirty) out += ", ";
    if (dirty) out += "unsaved changes";
  }
  return out;
}

SwitchGuardTexts switchGuardTexts(std::size_t total, std::size_t ticked) {
  SwitchGuardTexts out;
  // Handled first, so the unsigned subtraction in the last branch can't wrap around.
  if (ticked >= total) {
    out.summary = "All " + counted(total, "changed file") + " will be saved.";
  } else if (ticked == 0) {
    out.summary = total == 1 ? "No files will be saved; the change is discarded."
                             : "No files will be saved; every change is discarded.";
  } else {
    // With 5 changed files and 2 ticked, the summary counts 3 files to discard and the button
    // offers to save 2.
    const std::size_t discarded = total - ticked;
    out.summary = counted(discarded, "file") + " will be discarded.";
  }
  out.button =
      ticked == 0 ? "Discard and continue" : "Save " + counted(ticked, "file") + " and continue";
  return out;
}

std::string projectFilesChangedMessage(std::size_t added, std::size_t removed) {
  std::vector<std::string> parts;
  if (added > 0) parts.push_back("detected " + counted(added, "new file"));
  if (removed > 0) parts.push_back(counted(removed, "file") + " removed");
  if (parts.empty()) return "Project files changed on disk.";
  std::string out = "Project files changed on disk \u2014 ";
  // 2 added and 1 removed read "detected 2 new files; 1 file removed" after the dash.
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "; " : "") + parts[i];
  return out;
}

std::string reloadMenuLabel(std::size_t n) { return "Reload " + counted(n, "changed file"); }

std::string reloadQuestion(std::size_t n, std::size_t m) {
  return "Reload " + counted(n, "changed file") + " and discard unsaved edits in " +
         std::to_string(m) + " of them?";
}

std::optional<std::string> unsavedNotLoadedMessage(const std::vector<std::string>& names) {
  if (names.empty()) return std::nullopt;
  if (names.size() == 1)
    return names[0] + " has unsaved edits, so the version on disk was not loaded.";
  return std::to_string(names.size()) +
         " open files have unsaved edits, so the versions on disk were not loaded.";
}

int codeSize(const Json& value) {
  const auto n = numberOf(value);
  // isfinite is needed because NaN would pass the comparison with 0. A positive size outside the
  // range is clamped instead of replaced: 0.4 gives 10 and 100 gives 32.
  if (!n || !std::isfinite(*n) || *n <= 0) return kDefaultCodeSize;
  return static_cast<int>(std::clamp(jsRound(*n), 10.0, 32.0));
}

// Scales in proportion from a height of 23 at size 14; size 16 gives 26.29, rounded to 26.
int codeLineHeight(double size) { return static_cast<int>(jsRound(23.0 * size / 14.0)); }

TabScrollbar tabScrollbar(double track, double visible, double content, double scroll) {
  TabScrollbar out;
  // Past this test content is above both 0 and visible, so neither division below has a zero
  // divisor.
  out.overflow = content > visible && content > 0;
  if (!out.overflow) {
    out.thumb = std::max(0.0, track);
    return out;
  }
  // At least 24 long, yet not longer than the track. With track 200, visible 200 and content 800
  // the thumb is 50 and room is 150; scroll 300 out of 600 then gives offset 75.
  out.thumb = std::min(track, std::max(24.0, track * visible / content));
  const double room = std::max(0.0, track - out.thumb);
  out.offset = std::clamp(scroll / (content - visible) * room, 0.0, room);
  return out;
}

TabWindow tabWindow(const std::vector<double>& widths, double scroll, double visible, double overscan) {
  TabWindow out;
  // Ten tabs of 100 with scroll 250, visible 300 and overscan 50 cover 200 to 600: first is 2, end
  // is 6, before is 200 and after is 400.
  const double from = scroll - overscan, to = scroll + visible + overscan;
  double at = 0;
  std::size_t i = 0;
  // A tab whose right edge only touches from is skipped. The loops share i and at, so each one
  // carries on where the last stopped and their order matters.
  for (; i < widths.size() && at + widths[i] <= from; ++i) at += widths[i];
  out.first = i;
  out.before = at;
  for (; i < widths.size() && at < to; ++i) at += widths[i];
  out.end = i;
  for (; i < widths.size(); ++i) out.after += widths[i];
  return out;
}

// Scrolls no further than needed to show the tab, and not at all when it is already in full view.
double tabScrollTo(const std::vector<double>& widths, std::size_t index, double scroll, double visible) {
  if (index >= widths.size()) return scroll;
  double start = 0;
  for (std::size_t i = 0; i < index; ++i) start += widths[i];
  const double end = start + widths[index];
  // A tab wider than the view can't fit, so its left edge is lined up instead.
  if (start < scroll || end - start > visible) return start;
  // Lines up the right edges: for the fifth tab of 100 each, visible 300 and scroll 0 give 500 -
  // 300 = 200.
  if (end > scroll + visible) return end - visible;
  return scroll;
}

}  // namespace marrow::core::document
