// Selects a command by name on the UI thread and runs it on the task pool.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/command_table.hpp"
#include "app/task_pool.hpp"

namespace marrow::backend {

class Dispatcher {
 public:
  Dispatcher(const CommandTable& table, TaskPool& pool) : table_(table), pool_(pool) {}

  // Declines (answers false, runs nothing) a name outside the table. Otherwise returns at once;
  // `done` is called on a pool thread with the outcome.
  bool dispatch(std::string_view name, std::string argsJson, std::function<void(Outcome)> done);

 private:
  const CommandTable& table_;
  TaskPool& pool_;
};

}  // namespace marrow::backend
