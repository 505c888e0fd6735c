// The machines a project can target: ids, display labels, the preview families the compiler
// does not build yet, and the support level each target shows.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marrow::core {

struct Machine {
  std::string_view id;
  std::string_view label;
};

// All 37 machines, sorted by label as people read them ("Atari 8-bit" before "Atari 2600").
std::span<const Machine> machines();

// A target's family: lower-cased and cut before its first "." ("C64.ntsc" -> "c64").
std::string targetFamily(std::string_view target);

bool isPreviewFamily(std::string_view family);
std::span<const std::string_view> previewFamilies();

// The label of the target's family, or the target id itself when the family is unknown.
std::string targetLabel(std::string_view target);

enum class SupportLevel { Supported, Preview, New };

struct LevelInfo {
  SupportLevel level;
  std::string_view name;     // "supported", "preview", "new"
  std::string_view badge;    // empty for supported
  std::string_view tooltip;
};

// `verifiedFamilies` holds the preview families that have built successfully here.
LevelInfo targetLevel(std::string_view target, std::span<const std::string> verifiedFamilies);

// The label as plain selection lists show it: "{label} — not yet supported" for a preview
// target, "{label} — newly working" for a new one, the label alone otherwise.
std::string labelWithLevel(std::string_view target, std::span<const std::string> verifiedFamilies);

// The Explorer's target card: which emulators Run hands the target's programs to.
std::string_view adapterText(std::string_view target);

}  // namespace marrow::core
