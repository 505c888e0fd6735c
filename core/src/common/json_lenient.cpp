/*
 * Reads fields out of loosely shaped JSON without failing on a wrong type: field gives null for a
 * non-object, an absent key or a null value, and the typed readers turn that into nullopt or the
 * caller's fallback.
 */
#include "marrow/core/common/json_lenient.hpp"

#include <algorithm>
#include <cmath>

namespace marrow::core::lenient {

const Json* field(const Json& j, std::string_view key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}

bool finiteNumber(const Json* v) { return v && v->is_number() && std::isfinite(v->get<double>()); }

std::optional<double> numberAt(const Json& j, std::string_view key) {
  const Json* v = field(j, key);
  if (!finiteNumber(v)) return std::nullopt;
  return v->get<double>();
}

int roundedIn(const Json& j, std::string_view key, int lo, int hi, int fallback) {
  auto v = numberAt(j, key);
  if (!v) return fallback;
  // Clamped while still a double, since casting an out-of-range double to int is undefined. With
  // bounds 0 and 15, 1e12 gives 15 and 2.5 rounds to 3.
  return static_cast<int>(std::clamp(std::round(*v), static_cast<double>(lo), static_cast<double>(hi)));
}

// The fallback is returned as given, without being clamped to lo and hi.
double realIn(const Json& j, std::string_view key, double lo, double hi, double fallback) {
  auto v = numberAt(j, key);
  return v ? std::clamp(*v, lo, hi) : fallback;
}

std::string stringOr(const Json& j, std::string_view key, const std::string& fallback) {
  const Json* v = field(j, key);
  return v && v->is_string() ? v->get<std::string>() : fallback;
}

bool boolOr(const Json& j, std::string_view key, bool fallback) {
  const Json* v = field(j, key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

}  // namespace marrow::core::lenient
