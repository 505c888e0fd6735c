/*
 * Builds the command table by letting each area register its own commands; the last three are also
 * handed their member of the shared state, which has to outlive the table.
 */
#include "app/app_state.hpp"
#include "files/file_service.hpp"
#include "files/search.hpp"
#include "toolchain/compiler.hpp"
#include "build/build_service.hpp"

namespace marrow::backend {

CommandTable buildCommandTable(AppState& state) {
  CommandTable table;
  files::registerFileCommands(table);
  files::registerSearchCommands(table);
  toolchain::registerToolchainCommands(table);
  build::registerBuildCommands(table);
  emulators::registerEmulatorCommands(table, state.emulatorProcess);
  registerKeepingCommands(table, state.kept);
  registerStoredKeysCommands(table, state.storedKeys);
  return table;
}

}  // namespace marrow::backend
