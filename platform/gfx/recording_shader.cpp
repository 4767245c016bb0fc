// Vertex declarations and shaders of the recording device.
#include <string>

#include "platform/gfx/recording.h"
#include "platform/gfx/shader_common.h"

namespace platform::gfx {

namespace {

// The first line holding "#error", or empty.
std::string ErrorLine(const std::string& text) {
  // This is a plain search, so "#error" inside a comment or an inactive #if branch counts too.
  // Text before it on the line is left out: "  #error bad\nmore" gives "#error bad".
  size_t at = text.find("#error");
  // An empty stage must fail as well, so it gets a message of its own; CreateShader takes the
  // empty string as success.
  if (at == std::string::npos) return text.empty() ? "empty text" : std::string();
  size_t end = text.find('\n', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

Result RecordingDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) {
  Log("CreateVertexDeclaration");
  // The call is logged before this check, so a refused one is recorded too.
  if (!elements || !out) return kErrInvalidCall;
  *out = new ElementListDeclaration(elements);
  return kOk;
}

Result RecordingDevice::SetVertexDeclaration(VertexDeclaration* declaration) {
  ++m_frameStats.stateChanges;
  Log("SetVertexDeclaration");
  m_declaration = declaration;
  // A declaration displaces m_fvf, while null leaves its value as it was.
  if (declaration) m_fvf = 0;
  return kOk;
}

// Stands in for a compiler by looking for markers in the text. The vertex stage is tested first,
// so if both are bad only its message is reported. Once out is known to be valid, *out is null
// after a failure.
Result RecordingDevice::CreateShader(const char* vertex, const char* fragment, const char* const* attributes,
                                     uint32_t attributeCount, Shader** out, ShaderMessages* messages) {
  Log("CreateShader");
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  const std::string vs = vertex ? vertex : "", fs = fragment ? fragment : "";
  for (bool fragmentStage : {false, true}) {
    // A compiler that fails and says nothing.
    if ((fragmentStage ? fs : vs).find("#fail-silently") != std::string::npos) {
      if (messages) *messages = {std::string(), fragmentStage};
      return kErrInvalidCall;
    }
    std::string error = ErrorLine(fragmentStage ? fs : vs);
    if (error.empty()) continue;
    if (messages) *messages = {error, fragmentStage};
    return kErrInvalidCall;
  }
  auto* s = new RecordingShader;
  s->vertex = vs;
  s->fragment = fs;
  // A null name is kept as an empty entry, so that later names keep their index.
  for (uint32_t i = 0; i < attributeCount; ++i) s->attributes.emplace_back(attributes[i] ? attributes[i] : "");
  // Value registers start at 0 in each stage, but samplers share one counter: with one sampler2D
  // in each text, the vertex stage gets 0 and the fragment stage 1.
  uint32_t vertexRegister = 0, pixelRegister = 0, sampler = 0;
  s->constants = DeclaredUniforms(vs, STAGE_VERTEX, &vertexRegister, &sampler);
  for (ShaderConstant& c : DeclaredUniforms(fs, STAGE_PIXEL, &pixelRegister, &sampler)) s->constants.push_back(c);
  *out = s;
  return kOk;
}

Result RecordingDevice::SetShader(Shader* shader) {
  ++m_frameStats.stateChanges;
  Log(shader ? "SetShader" : "SetShader none");
  m_shader = shader;
  return kOk;
}

// The count and the log entry come before the range check in m_registers, so a refused upload
// shows in both.
Result RecordingDevice::SetShaderConstantF(uint32_t stage, uint32_t reg, const float* data, uint32_t count) {
  ++m_frameStats.stateChanges;
  Log("SetShaderConstantF %u %u %u", stage, reg, count);
  return m_registers.SetF(stage, reg, data, count);
}

Result RecordingDevice::SetShaderConstantI(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count) {
  ++m_frameStats.stateChanges;
  Log("SetShaderConstantI %u %u %u", stage, reg, count);
  return m_registers.SetI(stage, reg, data, count);
}

Result RecordingDevice::SetShaderConstantB(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count) {
  ++m_frameStats.stateChanges;
  Log("SetShaderConstantB %u %u %u", stage, reg, count);
  return m_registers.SetB(stage, reg, data, count);
}

}  // namespace platform::gfx
