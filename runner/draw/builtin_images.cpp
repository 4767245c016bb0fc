#include "runner/draw/builtin_images.h"

#include "runner/gfx/texture.h"

// Linked in by tools/builtin_textures.
extern "C" const uint8_t velmorant_builtin_textures[], velmorant_builtin_textures_end[];
extern "C" const uint8_t velmorant_builtin_font_boxes[], velmorant_builtin_font_boxes_end[];

void Draw_RegisterBuiltinTextures() {
  // Every entry is PNG data, which loading reads and never rewrites (only a
  // raw block is converted in place), so the read-only bytes serve as they
  // are.
  GR_BuiltinTextures_Register(const_cast<uint8_t*>(velmorant_builtin_textures),
                              static_cast<uint32_t>(velmorant_builtin_textures_end - velmorant_builtin_textures));
}

const uint8_t* Draw_BuiltinFontBoxes() { return velmorant_builtin_font_boxes; }
