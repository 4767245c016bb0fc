// What reached the recording device, read back as vertices: position and
// colour, whatever the vertex layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/recording.h"

// A vertex as drawn: position and colour (0xAARRGGBB).
struct Corner {
  float x, y;
  uint32_t colour;
};

// Every vertex of these draws, in the order their primitives take them.
inline std::vector<Corner> DrawnCorners(const std::vector<platform::gfx::DrawRecord>& draws) {
  std::vector<Corner> out;
  for (const platform::gfx::DrawRecord& d : draws) {
    const std::vector<uint8_t> bytes = platform::gfx::DrawnVertices(d);
    for (size_t at = 0; d.stride >= 16 && at + d.stride <= bytes.size(); at += d.stride) {
      Corner c;
      std::memcpy(&c.x, &bytes[at], 4);
      std::memcpy(&c.y, &bytes[at + 4], 4);
      std::memcpy(&c.colour, &bytes[at + 12], 4);
      out.push_back(c);
    }
  }
  return out;
}
