// The `.marrow` project manifest: validation, the normalised form a project is opened in, key
// path edits, new and default manifests, the target list and the Atari 7800 colour table.
//
// The front end never edits the manifest object itself (a JavaScript object moves integer-like
// keys to the front), so every change goes through here and comes back as canonical text:
// keys in the order read, added keys appended, two-space indentation, one trailing newline.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core::project {

// A manifest that cannot be opened; the message is the user's sentence.
class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kInvalidManifest = "Invalid Marrow project manifest.";

// Parses and validates; throws ManifestError with the newer-version or the invalid message.
Json parseManifest(std::string_view text);
// Parses any JSON object (for edits of a manifest already held); throws ManifestError.
Json parseManifestObject(std::string_view text);

// Two-space indentation, UTF-8 kept as it is, one trailing newline. Integral numbers written
// with a fraction (1.0) come out as JavaScript writes them (1).
std::string manifestText(const Json& manifest);

struct ManifestUpdate {
  Json manifest;
  std::string text;  // canonical
  bool changed = false;
};

// Validates and normalises: `targets` made the project targets, absent `charsets`, `tilemaps`
// and `shapes` appended, and an "Untitled" name replaced by the manifest file's base name.
ManifestUpdate readManifest(std::string_view text, std::string_view manifestPath);

struct ManifestEdit {
  std::vector<std::string> path;
  std::optional<Json> value;  // set when present
  bool remove = false;
  bool ifAbsent = false;
};
ManifestUpdate editManifest(std::string_view text, const std::vector<ManifestEdit>& edits);

// `targets` when it holds `target`, else `target` followed by `targets`.
std::vector<std::string> projectTargets(const std::string& target,
                                        const std::vector<std::string>& targets);
ManifestUpdate activateTarget(std::string_view text, const std::string& target);

Json defaultManifest();
Json newManifest(const std::string& name, const std::string& target, const std::string& folder,
                 bool empty);

using ColourTable = std::array<std::array<int, 4>, 8>;
const ColourTable& atari7800DefaultTable();
// The project's table: `atari7800ColourRam`, else the older `atari7800Palettes` converted,
// else none.
std::optional<ColourTable> readAtari7800Table(const Json& manifest);
// Stores `atari7800ColourRam` and drops `atari7800Palettes`.
ManifestUpdate writeAtari7800Table(std::string_view text, const ColourTable& table);
// Reads a table of exactly 8 rows of 4 integers 0 to 255; none for anything else.
std::optional<ColourTable> colourTableOf(const Json& value);

}  // namespace marrow::core::project
