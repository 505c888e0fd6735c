// The Tools menu's workshop entries: which machines of the project each editor can work for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marrow::core::shell {

struct WorkshopOption {
  std::string family;
  std::string workshop;      // "C64 Sprite Workshop"
  std::string machineLabel;  // "Commodore 64"
  std::string variant;       // "c64"
  std::string machine;       // the target the workshop works for
};

struct WorkshopEntry {
  std::string kind;  // "sprites", "charset", "tilemap", "sound", "sidMusic"
  std::string label;
  std::string tooltip;
  std::vector<WorkshopOption> options;
  // The label a single option shows: the machine is named when it is not the active one's.
  std::string itemLabel;
};

struct ToolsMenu {
  std::vector<WorkshopEntry> entries;
  bool musicDisabled = false;
  bool amigaNote = false;
  bool greyedNote = false;
};

ToolsMenu toolsMenu(std::string_view activeTarget, const std::vector<std::string>& targets,
                    bool amigaEditors);

}  // namespace marrow::core::shell
