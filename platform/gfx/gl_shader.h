// User shaders and vertex declarations on OpenGL: programs linked from the
// user's texts (wrapped so the pixel-centre shift and the alpha test still
// apply), their uniforms listed as register-numbered constants, and the
// upload of the device's register files into those uniforms at draw time.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device9.h"
#include "platform/gfx/gl_api.h"
#include "platform/gfx/shader_common.h"

namespace platform::gfx {

class GLShaderProgram final : public Shader {
 public:
  // `keep` holds the context's shared state alive; `alive` tells whether the
  // context still exists.
  GLShaderProgram(std::shared_ptr<void> keep, gl::Api* gl, const bool* alive)
      : m_keep(std::move(keep)), m_gl(gl), m_alive(alive) {}
  ~GLShaderProgram() override;
  uint32_t ConstantCount() const override { return static_cast<uint32_t>(m_constants.size()); }
  const ShaderConstant* Constant(uint32_t index) const override {
    return index < m_constants.size() ? &m_constants[index] : nullptr;
  }

  // Compiles, links and lists the constants; false with *messages on failure.
  bool Build(const char* vertex, const char* fragment, const char* const* attributes, uint32_t attributeCount,
             ShaderMessages* messages);
  // Makes the program current and gives its uniforms the registers' values.
  // pixelShift is in clip units; alphaFunc 8 (always) when the test is off.
  void Use(const ShaderRegisterFile& vertexRegisters, const ShaderRegisterFile& pixelRegisters, float shiftX,
           float shiftY, int alphaFunc, int alphaRef) const;

 private:
  struct Binding {
    GLint location;
    uint32_t type;  // CT_FLOAT, CT_INT or CT_BOOL
    uint32_t rows, columns, stage, reg, elements;
  };
  GLuint Compile(GLenum kind, const std::string& text, ShaderMessages* messages, bool fragment);

  std::shared_ptr<void> m_keep;
  gl::Api* m_gl;
  const bool* m_alive;
  GLuint m_program = 0;
  std::vector<ShaderConstant> m_constants;
  std::vector<Binding> m_bindings;
  GLint m_pixelShift = -1, m_alphaFunc = -1, m_alphaRef = -1;
};

// Points the vertex attributes at a buffer laid out by a declaration: each
// element at the location its usage gives; locations the declaration lacks
// get the fixed defaults (colour white). Returns the mask of enabled locations.
uint32_t SetupDeclarationAttributes(gl::Api& gl, const ElementListDeclaration& declaration, uintptr_t base,
                                    uint32_t stride);

}  // namespace platform::gfx
