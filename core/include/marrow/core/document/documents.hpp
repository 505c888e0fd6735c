// Rules of the open documents and their tabs: names of new files, languages and icons, model
// URIs, the wordings of the switch guard and the watchers, the code size and the tab bar.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core::document {

// "untitled.mbs", else the first free "untitled-2.mbs", "untitled-3.mbs", ... (names compare
// case-insensitively). `extension` is given without its dot.
std::string untitledName(const std::vector<std::string>& names, std::string_view extension = "mbs");

std::string documentLanguage(std::string_view path);  // "vasm", "marrowbasic" or "plaintext"
bool isTextFile(std::string_view path);
std::string tabIcon(std::string_view name);  // "ASM", "MI", "MB" or "TXT"

// JavaScript's encodeURIComponent over the UTF-8 bytes of `text`.
std::string encodeUriComponent(std::string_view text);
std::string modelUri(std::string_view id, std::string_view name);
std::string documentId(std::string_view path);
std::string tabTooltip(std::string_view label, bool external, bool dirty);

struct SwitchGuardTexts {
  std::string summary;
  std::string button;
};
SwitchGuardTexts switchGuardTexts(std::size_t total, std::size_t ticked);
std::string projectFilesChangedMessage(std::size_t added, std::size_t removed);
std::string reloadMenuLabel(std::size_t n);
std::string reloadQuestion(std::size_t n, std::size_t m);
std::optional<std::string> unsavedNotLoadedMessage(const std::vector<std::string>& names);

inline constexpr int kDefaultCodeSize = 14;
// Rounded and clamped to 10..32; 14 for anything that is not a finite number above 0. A
// numeric string counts as its number, since the stored value comes back as text.
int codeSize(const Json& value);
int codeLineHeight(double size);

struct TabScrollbar {
  bool overflow = false;
  double thumb = 0;
  double offset = 0;
};
TabScrollbar tabScrollbar(double track, double visible, double content, double scroll);

// The run of tabs a long strip draws: those within `overscan` pixels of the visible span
// [scroll, scroll + visible), as the half-open index range [first, end), with the widths of the
// tabs left out before and after it (the strip keeps their room so its scrolling is unchanged).
struct TabWindow {
  std::size_t first = 0;
  std::size_t end = 0;
  double before = 0;
  double after = 0;
};
TabWindow tabWindow(const std::vector<double>& widths, double scroll, double visible, double overscan);
// The scroll position that shows tab `index` whole: unchanged when it already shows, else the
// least move that brings it in (its start first when it is wider than the strip).
double tabScrollTo(const std::vector<double>& widths, std::size_t index, double scroll, double visible);

}  // namespace marrow::core::document
