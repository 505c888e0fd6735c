/*
 * Reads checked C++ values out of JSON for the tile-map formats and turns cells and numbers back
 * into JSON or text. The readers build on one another: intIn and intList pass each value to intOf,
 * while intList and idGrid first fetch their array through arrayOf. A missing key, a wrong type or
 * a value out of range gives nullopt or a null pointer, with no partial result. Cells are held as
 * indices, with -1 for an empty one.
 */
#include "tilemap_json.hpp"

#include <algorithm>
#include <cstdio>

namespace marrow::core::graphics {

std::optional<Json> parseJson(std::string_view text) {
  // The false argument turns parse exceptions off, so malformed text comes back as a discarded
  // value instead of a throw.
  Json d = Json::parse(text, nullptr, false);
  if (d.is_discarded()) return std::nullopt;
  return d;
}

std::optional<std::string> stringOf(const Json& o, const char* key) {
  if (!o.is_object()) return std::nullopt;
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> nonEmptyString(const Json& o, const char* key) {
  auto s = stringOf(o, key);
  if (!s || s->empty()) return std::nullopt;
  return s;
}

std::optional<int> intOf(const Json& v, int lo, int hi) {
  std::int64_t n;
  if (v.is_number_integer()) n = v.get<std::int64_t>();
  else if (v.is_number_float()) {
    // 2.0 is as good as 2 in a hand-edited file; 2.5 is not a count.
    const double f = v.get<double>();
    // The range is tested before the cast because converting a double that int64 cannot hold is
    // undefined. With 0..10, 2.0 passes, while 2.5 fails because casting it gives 2.
    if (!(f >= lo && f <= hi) || f != static_cast<double>(static_cast<std::int64_t>(f))) return std::nullopt;
    n = static_cast<std::int64_t>(f);
  } else return std::nullopt;
  if (n < lo || n > hi) return std::nullopt;
  return static_cast<int>(n);
}

std::optional<int> intIn(const Json& o, const char* key, int lo, int hi) {
  if (!o.is_object()) return std::nullopt;
  auto it = o.find(key);
  if (it == o.end()) return std::nullopt;
  return intOf(*it, lo, hi);
}

// The pointer leads into o itself, so it is good only while o lives and is not changed.
const Json* objectOf(const Json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it != o.end() && it->is_object() ? &*it : nullptr;
}

const Json* arrayOf(const Json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it != o.end() && it->is_array() ? &*it : nullptr;
}

std::optional<std::vector<int>> intList(const Json& o, const char* key, int lo, int hi, std::size_t count) {
  const Json* a = arrayOf(o, key);
  if (!a || a->size() != count) return std::nullopt;
  std::vector<int> out;
  out.reserve(count);
  for (const Json& v : *a) {
    auto n = intOf(v, lo, hi);
    if (!n) return std::nullopt;
    out.push_back(*n);
  }
  return out;
}

// One unknown id or non-string cell refuses the whole grid. For a 2 by 1 map with "grass" at index
// 0, the cells "grass", null become 0, -1.
std::optional<CellGrid> idGrid(const Json& o, int width, int height, const std::map<std::string, int>& index) {
  const Json* a = arrayOf(o, "cells");
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (!a || a->size() != count) return std::nullopt;
  CellGrid grid{width, height, {}};
  grid.cells.reserve(count);
  for (const Json& v : *a) {
    if (v.is_null()) {
      grid.cells.push_back(-1);
      continue;
    }
    if (!v.is_string()) return std::nullopt;
    auto it = index.find(v.get_ref<const std::string&>());
    if (it == index.end()) return std::nullopt;
    grid.cells.push_back(it->second);
  }
  return grid;
}

Json idCells(const CellGrid& grid, const std::vector<std::string>& ids) {
  Json cells = Json::array();
  // Negative cells become null; the rest index ids directly, so ids must be the list the grid was
  // numbered by.
  for (int c : grid.cells) cells.push_back(c < 0 ? Json(nullptr) : Json(ids[static_cast<std::size_t>(c)]));
  return cells;
}

std::string uniqueId(const std::string& base, const std::vector<std::string>& taken) {
  auto used = [&](const std::string& id) { return std::find(taken.begin(), taken.end(), id) != taken.end(); };
  std::string id = base;
  // With "a" and "a-2" already taken, k goes on to 3 and "a-3" is returned.
  for (int k = 2; used(id); ++k) id = base + "-" + std::to_string(k);
  return id;
}

std::string decimalList(const std::vector<int>& values) {
  std::string out;
  out.reserve(values.size() * 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(values[i]);
  }
  return out;
}

std::string hexByte(int value) {
  char b[8];
  // The mask keeps the low eight bits, so 256 prints as "$00" and -1 as "$FF".
  std::snprintf(b, sizeof b, "$%02X", value & 0xFF);
  return b;
}

std::string hexList(const std::vector<int>& values) {
  std::string out;
  out.reserve(values.size() * 5);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    out += hexByte(values[i]);
  }
  return out;
}

}  // namespace marrow::core::graphics
