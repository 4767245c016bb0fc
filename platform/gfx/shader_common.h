// Pieces of shader support shared by the device implementations: the
// uniform declarations of a GLSL text (what the recording device reports as
// constants) and the wrapping the OpenGL device gives a user's program so
// that the pixel-centre shift and the alpha test still apply to it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/gfx/device9.h"

namespace platform::gfx {

// A declaration as both devices keep it: its elements without the end marker.
class ElementListDeclaration final : public VertexDeclaration {
 public:
  explicit ElementListDeclaration(const VertexElement* elements) {
    for (const VertexElement* e = elements; e->stream != 0xFF; ++e) this->elements.push_back(*e);
  }
  std::vector<VertexElement> elements;
};

// The constant registers of the two stages, as the devices keep them.
using ShaderRegisterFile = std::array<std::array<float, 4>, kShaderRegisters>;
class ShaderRegisterFiles {
 public:
  const ShaderRegisterFile& Stage(uint32_t stage) const { return m_files[stage == STAGE_VERTEX ? 1 : 0]; }
  // Four values a register; integers are kept as floats.
  Result SetF(uint32_t stage, uint32_t reg, const float* data, uint32_t count);
  Result SetI(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count);
  // One value a register, in its first component (1 or 0).
  Result SetB(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count);

 private:
  std::array<ShaderRegisterFile, 2> m_files{};  // pixel, vertex
};

// The uniforms a GLSL text declares, in order (comments skipped), as
// constants of the given stage with registers counted from `firstRegister`
// (samplers from `firstSampler`; both advance). A type the table does not
// know is skipped.
std::vector<ShaderConstant> DeclaredUniforms(const std::string& text, uint32_t stage, uint32_t* firstRegister,
                                             uint32_t* firstSampler);

// Fills shape fields (class, type, rows, columns, bytes, register count) of a
// constant from its GLSL type name; false for a type without registers.
bool DescribeUniformType(const std::string& type, uint32_t elements, ShaderConstant* c);

// The user's vertex text with its main renamed and a main of ours that runs
// it and then moves gl_Position by `vm_pixelShift` (clip units per w).
std::string WrapVertexText(const std::string& text);
// The user's fragment text with an alpha test after its main (vm_alphaFunc,
// vm_alphaRef as the device's compare values); only texts that write
// gl_FragColor can be wrapped, others come back unchanged.
std::string WrapFragmentText(const std::string& text);

}  // namespace platform::gfx
