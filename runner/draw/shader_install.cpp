#include "runner/draw/shader_install.h"

#include "runner/data/buffer_builtins.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/vertex_format.h"
#include "runner/package/package.h"
#include "runner/shell/program.h"
#include "runner/shell/startup.h"

namespace {

void RegisterShadersGroup() {
  InitShaderFunctions();
  InitVertexFormatFunctions();
}

void RegisterBuffersGroup() {
  InitBufferFunctions();
  InitVertexFunctions();
}

}  // namespace

void Shaders_Install(ProgramInterface& program) {
  program.SetGroup(KscGroup::Shaders, RegisterShadersGroup);
  program.SetGroup(KscGroup::Buffers, RegisterBuffersGroup);
  program.SetStep(RunnerHook::FreeVertexFormats, [] {
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    Shader_FreeAll();
  });
}

void Shader_LoadGame(const package::Game& game) {
  std::vector<std::optional<ShaderSource>> records;
  for (const auto& s : game.shaders) {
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
