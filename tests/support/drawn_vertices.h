// What reached the recording device, read back as vertices: position and
// colour, whatever the vertex layout.
#pragma once

#include <algorithm>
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

// The box round some vertices.
struct DrawnBox {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};
inline DrawnBox BoxOf(const std::vector<Corner>& corners) {
  DrawnBox b;
  for (const Corner& c : corners) {
    b.left = std::min(b.left, c.x);
    b.right = std::max(b.right, c.x);
    b.top = std::min(b.top, c.y);
    b.bottom = std::max(b.bottom, c.y);
  }
  return b;
}

// A frame drawn into the back buffer, as the debug overlay draws: the text
// (textured, not from a render target) and each untextured draw; textures
// that are render targets (the application surface drawn to the window) are
// left out.
struct OverlayDraws {
  std::vector<Corner> text;
  std::vector<std::vector<Corner>> untextured;
};
inline OverlayDraws OverlayDrawsOf(const std::vector<platform::gfx::DrawRecord>& draws) {
  OverlayDraws f;
  std::vector<platform::gfx::DrawRecord> text;
  for (const platform::gfx::DrawRecord& d : draws) {
    if (!d.textures[0]) f.untextured.push_back(DrawnCorners({d}));
    else if (!(d.textures[0]->Usage() & platform::gfx::USAGE_RENDERTARGET)) text.push_back(d);
  }
  f.text = DrawnCorners(text);
  return f;
}
