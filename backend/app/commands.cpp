#include "app/app_state.hpp"
#include "files/file_service.hpp"
#include "files/search.hpp"
#include "toolchain/compiler.hpp"

namespace marrow::backend {

CommandTable buildCommandTable(AppState& state) {
  CommandTable table;
  files::registerFileCommands(table);
  files::registerSearchCommands(table);
  toolchain::registerToolchainCommands(table);
  return table;
}

}  // namespace marrow::backend
