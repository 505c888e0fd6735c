/*
 * Parses JSON text, turning the library's exception into an AssetError that carries the caller's
 * refusal.
 */
#include "marrow/core/assets/asset_json.hpp"

#include "marrow/core/assets/asset_error.hpp"

namespace marrow::core {

Json parseAssetJson(std::string_view text, const char* refusal) {
  try {
    return Json::parse(text);
  } catch (const Json::exception&) {
    throw AssetError(refusal);
  }
}

}  // namespace marrow::core
