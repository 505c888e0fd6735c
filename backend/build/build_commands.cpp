// The build area's commands: building a saved source and checking the editor's text.
#include "build/build_service.hpp"
#include "build/source_check.hpp"

namespace marrow::backend::build {

void registerBuildCommands(CommandTable& table) {
  table.add("build_source", [](const Args& a) { return buildResultJson(buildSource(readBuildRequest(a))); });
  table.add("check_source", [](const Args& a) { return checkResultJson(checkSource(readCheckRequest(a))); });
}

}  // namespace marrow::backend::build
