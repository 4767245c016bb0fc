// Shaders carried by the game package: the shader table built at start-up,
// compilation on the device (GLSL ES texts first, else the desktop GLSL
// ones), the shader in force and the one asked for, uniform and sampler
// lookups by name, the uniform writers with their register packing, the
// engine's reserved uniforms, and the shader built-ins.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/device9.h"

// One SHDR record as the loader hands it over.
struct ShaderSource {
  std::string name;
  uint32_t type = 1;
  // GLSL ES vertex, fragment; GLSL vertex, fragment; HLSL9 vertex,
  // fragment; two further texts.
  std::array<std::optional<std::string>, 8> texts;
  std::vector<std::optional<std::string>> attributes;
};

struct CShader {
  int32_t id = -1;
  std::string name;
  uint32_t type = 1;
  std::array<std::optional<std::string>, 8> texts;
  std::vector<std::optional<std::string>> attributes;
  std::optional<std::string> error;  // none while usable
  bool fragmentError = false;
  platform::gfx::Shader* device = nullptr;
  std::vector<platform::gfx::ShaderConstant> constants;
  int32_t baseTexture = -1, matrices = -1, lightsDirection = -1, lightsPosRange = -1, lightsColour = -1,
          ambientColour = -1, lightingEnabled = -1;
};


void Shader_Load(const std::vector<std::optional<ShaderSource>>& records);
bool Shader_Compile(CShader* shader);
void Shader_FreeAll();
CShader* Shader_Get(int32_t id);
bool Shader_Exists(int32_t id);
int32_t Shader_Find(const char* name);
int32_t Shader_Count();
CShader* Shader_Current();
void Shader_SetPending(CShader* shader);
bool Shader_ChangePending();
void Shader_Apply();
int32_t Shader_GetUniformIndex(const CShader* shader, const char* name);
int32_t Shader_GetSamplerIndex(const CShader* shader, const char* name);
bool Shader_SetUniformBool(int32_t index, int count, const double values[4]);
bool Shader_SetUniformInt(int32_t index, int count, const double values[4]);
bool Shader_SetUniformFloat(int32_t index, int count, const double values[4]);
bool Shader_SetUniformIntArray(int32_t index, int count, const double* values);
bool Shader_SetUniformFloatArray(int32_t index, int count, const float* values);
bool Shader_SetUniformMatrixArray(int32_t index, int count, const float* values);

// The current shader's matrix array (view, projection, world, world-view,
// world-view-projection); nothing without a current shader.
void Shader_SetCurrentMatrices(const float* five);
// The current shader's id, -1 for none; making -1 current ends the shader.
int32_t Shader_CurrentId();
void Shader_MakeCurrent(int32_t id);
void InitShaderFunctions();
