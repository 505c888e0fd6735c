// The Emscripten surface of core: a call name and JSON arguments in, a JSON envelope out.
#include <cstdlib>
#include <cstring>
#include <emscripten/emscripten.h>

#include "marrow/core/api.hpp"

extern "C" {

// Returns a malloc'ed NUL-terminated string the caller frees with marrow_core_free.
EMSCRIPTEN_KEEPALIVE char* marrow_core_call(const char* name, const char* argsJson) {
  const std::string out = marrow::core::callApi(name ? name : "", argsJson ? argsJson : "");
  char* buffer = static_cast<char*>(std::malloc(out.size() + 1));
  if (!buffer) return nullptr;
  std::memcpy(buffer, out.c_str(), out.size() + 1);
  return buffer;
}

EMSCRIPTEN_KEEPALIVE void marrow_core_free(char* p) { std::free(p); }
}
