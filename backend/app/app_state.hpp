// The state shared by every command and hook for the life of the process, and the full
// command table built over it.
#pragma once

#include "app/command_table.hpp"
#include "app/keeping.hpp"
#include "app/stored_keys.hpp"
#include "app/window_memory.hpp"
#include "emulators/run.hpp"

namespace marrow::backend {

struct AppState {
  WindowMemory windowMemory{windowStatePath()};
  emulators::EmulatorProcess emulatorProcess;
  KeptFiles kept{keptFolder()};
  StoredKeys storedKeys{storedKeysPath()};
};

// Every command the front end can call, each area registering its own.
CommandTable buildCommandTable(AppState& state);

}  // namespace marrow::backend
