// The four machine sprite workshops seen through one door: a sprite travels as its file's JSON
// object and a picture import is answered by the machine's own conversion. Used by core.wasm's
// binary picture door, the calls table and the benchmarks.
#pragma once

#include <cstdint>
#include <string_view>

#include "marrow/core/graphics/cell_frames.hpp"

namespace marrow::core::graphics {

// `machine` is "nes", "atari8", "atari7800" or "apple2"; `sprite` the asset as its file holds it
// (it decides the frame's shape and colours). Throws AssetError for a picture that cannot be
// read or a sprite its reader refuses, ArgumentError for an unknown machine.
CellFrame machinePictureToFrame(std::string_view machine, const Json& sprite, const std::uint8_t* rgba,
                                std::size_t size, std::size_t width, std::size_t height);

}  // namespace marrow::core::graphics
