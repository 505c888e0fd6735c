// The call tables are searched in order, so a name used twice would silently hide a call.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;

TEST(ApiTables, EveryCallNameIsUnique) {
  const std::array tables{machineCalls(), dialogFolderCalls(), projectCalls(), documentCalls(),
                          helpCalls(),    settingsCalls(),     buildCalls(),   languageCalls(), assetCalls(), sidCalls(),
                          machineSpriteCalls(), graphicsCalls(), charsetCalls(), tilemapCalls()};
  std::set<std::string_view> names;
  for (const auto& table : tables) {
    for (const ApiCall& call : table) EXPECT_TRUE(names.insert(call.name).second) << call.name;
  }
}
