// The toolchain's commands: the API include files and help document of the compiler's
// installation, and the toolchain report.
#include "marrow/core/common/utf8.hpp"
#include "toolchain/compiler.hpp"
#include "toolchain/tool_report.hpp"

namespace marrow::backend::toolchain {

void registerToolchainCommands(CommandTable& table) {
  table.add("list_marrow_basic_api_files", [](const Args& a) {
    const std::string compilerPath = a.string("compilerPath");
    const std::string target = a.string("target");
    Json out = Json::array();
    for (const auto& path : listMarrowBasicApiFiles(compilerPath, target)) out.push_back(core::toLossyUtf8(path));
    return out;
  });
  table.add("open_marrow_basic_help", [](const Args& a) {
    return Json(core::toLossyUtf8(marrowBasicHelpDocument(a.string("compilerPath"))));
  });
  table.add("check_tools", [](const Args& a) {
    return toolChecksJson(checkTools(readToolSettings(a)));
  });
}

}  // namespace marrow::backend::toolchain
