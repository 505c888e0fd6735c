/*
 * Looks up a command on the calling thread and runs it on the pool.
 */
#include "app/dispatcher.hpp"

namespace marrow::backend {

bool Dispatcher::dispatch(std::string_view name, std::string argsJson,
                          std::function<void(Outcome)> done) {
  const Command* command = table_.find(name);
  if (!command) return false;
  // The task holds a pointer into table_, so the table must outlive queued tasks.
  pool_.post([command, args = std::move(argsJson), done = std::move(done)] {
    done(runCommand(*command, args));
  });
  return true;
}

}  // namespace marrow::backend
