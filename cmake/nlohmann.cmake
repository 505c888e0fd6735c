# nlohmann-json is header-only. It is included from a folder that holds nothing else, so that
# the Emscripten build never sees the host's /usr/include.
if(NOT TARGET marrow_json)
  find_path(MARROW_NLOHMANN_HEADER nlohmann/json.hpp
            PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  if(NOT MARROW_NLOHMANN_HEADER)
    message(FATAL_ERROR "nlohmann/json.hpp not found: run scripts/install-deps")
  endif()
  set(_marrow_json_dir ${CMAKE_BINARY_DIR}/nlohmann-only)
  file(MAKE_DIRECTORY ${_marrow_json_dir})
  file(CREATE_LINK ${MARROW_NLOHMANN_HEADER}/nlohmann ${_marrow_json_dir}/nlohmann SYMBOLIC)
  add_library(marrow_json INTERFACE)
  target_include_directories(marrow_json SYSTEM INTERFACE ${_marrow_json_dir})
endif()
