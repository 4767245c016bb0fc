/*
 * Passes group registration and teardown on to the buffer, shader and vertex modules, and copies
 * the package's shader records into the form Shader_Load takes.
 */
#include "runner/draw/shader_install.h"

#include "runner/data/buffer_builtins.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/vertex_format.h"
#include "runner/package/package.h"

void Shaders_RegisterGroup() {
  InitShaderFunctions();
  InitVertexFormatFunctions();
}

void Buffers_RegisterGroup() {
  InitBufferFunctions();
  InitVertexFunctions();
}

void Shaders_FreeAll() {
  VertexBuffer_FreeAll();
  VertexFormat_FreeAll();
  Shader_FreeAll();
}

void Shader_LoadGame(const package::Game& game) {
  std::vector<std::optional<ShaderSource>> records;
  for (const auto& s : game.shaders) {
    // An absent shader still adds an empty entry, so positions match the package: with {A, none,
    // C}, C stays at 2.
    std::optional<ShaderSource>& r = records.emplace_back();
    if (!s) continue;
    r.emplace();
    r->name = s->name;
    r->type = s->type;
    r->texts = s->texts;
    r->attributes = s->attributes;
  }
  Shader_Load(records);
}
