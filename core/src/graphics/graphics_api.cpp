// The grid calls of core.wasm: every pixel workshop's screen reaches the same tools here.
#include <stdexcept>

#include "marrow/core/common/api.hpp"
#include "marrow/core/graphics/grid.hpp"

namespace marrow::core {
namespace {

using namespace graphics;

std::size_t indexArg(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_number_unsigned()) a.fail(key, "is not an index");
  return v->get<std::size_t>();
}

// A missing key takes the fallback, but a key that is present and wrong fails. The range test
// precedes the cast, which would turn 256 into 0.
std::uint8_t valueArg(const Args& a, std::string_view key, std::uint8_t fallback) {
  const Json* v = a.find(key);
  if (!v) return fallback;
  if (!v->is_number_unsigned() || v->get<std::uint64_t>() > 255) a.fail(key, "is not a cell value 0 to 255");
  return static_cast<std::uint8_t>(v->get<unsigned>());
}

Grid gridArg(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_array()) a.fail(key, "is not a grid of rows");
  GridRows rows;
  // Both steps can throw: the conversion when a row is not an array, `fromRows` when widths differ
  // or there are no cells. Either way the caller gets one failure that names the key.
  try {
    rows = v->get<GridRows>();
    return Grid::fromRows(rows);
  } catch (const std::exception&) {
    a.fail(key, "is not a grid of equal rows of cell values 0 to 255");
  }
}

GridToolCall callArg(const Args& a) {
  GridToolCall call;
  const std::string name = a.string("tool");
  auto tool = gridToolNamed(name);
  if (!tool) a.fail("tool", "is not a grid tool");
  call.tool = *tool;
  switch (call.tool) {
    case GridTool::Draw:
    case GridTool::Erase:
    case GridTool::Fill:
      call.at = {indexArg(a, "row"), indexArg(a, "col")};
      // Giving either end coordinate asks for a line and makes both required, since `indexArg`
      // fails on the missing one. Fill starts from one point, so an end point sent with it is
      // ignored.
      if (call.tool != GridTool::Fill && (a.find("toRow") || a.find("toCol")))
        call.to = GridPoint{indexArg(a, "toRow"), indexArg(a, "toCol")};
      break;
    case GridTool::Shift: {
      auto direction = shiftDirectionNamed(a.string("direction"));
      if (!direction) a.fail("direction", "is not `up`, `down`, `left` or `right`");
      call.direction = *direction;
      break;
    }
    default: break;
  }
  // With the defaults, drawing writes 0 and invert swaps 0 and 1, which suits a grid of single
  // bits.
  call.value = valueArg(a, "value", 0);
  call.maxValue = valueArg(a, "maxValue", 1);
  return call;
}

const ApiCall kCalls[] = {
    // One tool on a grid: the grid after it, and whether anything changed.
    ApiCall{"gridApply",
            [](const Args& a) -> Json {
              // Parsed in its own statement, so a bad grid is reported before a bad tool.
              // `applyTool` then edits this copy in place, and the changed cells go back in the
              // answer.
              Grid grid = gridArg(a, "cells");
              const bool changed = applyTool(grid, callArg(a));
              return Json{{"cells", grid.rows()}, {"changed", changed}};
            }},
};

}  // namespace

std::span<const ApiCall> graphicsCalls() { return kCalls; }

}  // namespace marrow::core
