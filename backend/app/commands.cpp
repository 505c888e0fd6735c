#include "app/app_state.hpp"
#include "files/file_service.hpp"

namespace marrow::backend {

CommandTable buildCommandTable(AppState& state) {
  CommandTable table;
  files::registerFileCommands(table);
  return table;
}

}  // namespace marrow::backend
