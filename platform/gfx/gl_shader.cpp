/*
 * Turns a pair of GLSL texts into a linked program whose uniforms are filled from numbered
 * registers, and points vertex attributes at a buffer from an element list. Build compiles and
 * links, then walks the active uniforms to make two lists: m_constants, which tells callers which
 * register belongs to which name, and m_bindings, which Use follows at each draw to copy registers
 * into uniforms. Build has to succeed before Use is called, since Use relies on the program and on
 * the vm_ locations that Build stored.
 */
#include "platform/gfx/gl_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "platform/gfx/shader_common.h"

namespace platform::gfx {

namespace {

constexpr GLuint kMaxLocations = 16;

// Names a GLSL text declares as uniforms (to tell which stage a uniform of the
// linked program belongs to).
std::set<std::string> DeclaredNames(const std::string& text) {
  // The register and sampler counters are dropped on return. Build numbers the registers itself,
  // from the uniforms that are still active in the linked program.
  uint32_t reg = 0, sampler = 0;
  std::set<std::string> names;
  for (const ShaderConstant& c : DeclaredUniforms(text, STAGE_VERTEX, &reg, &sampler)) names.insert(c.name);
  return names;
}

// The GLSL type name of an active uniform's type; empty for types we do not list.
const char* TypeName(GLenum type) {
  switch (type) {
    case GL_FLOAT: return "float";
    case GL_FLOAT_VEC2: return "vec2";
    case GL_FLOAT_VEC3: return "vec3";
    case GL_FLOAT_VEC4: return "vec4";
    case GL_INT: return "int";
    case GL_INT_VEC2: return "ivec2";
    case GL_INT_VEC3: return "ivec3";
    case GL_INT_VEC4: return "ivec4";
    case GL_BOOL: return "bool";
    case GL_BOOL_VEC2: return "bvec2";
    case GL_BOOL_VEC3: return "bvec3";
    case GL_BOOL_VEC4: return "bvec4";
    case GL_FLOAT_MAT2: return "mat2";
    case GL_FLOAT_MAT3: return "mat3";
    case GL_FLOAT_MAT4: return "mat4";
    case GL_SAMPLER_2D: return "sampler2D";
    default: return "";
  }
}

}  // namespace

// Deleting needs a living context, so the flag is read first. A program that outlives its context
// makes no GL call here.
GLShaderProgram::~GLShaderProgram() {
  if (m_program && *m_alive) m_gl->DeleteProgram(m_program);
}

// Returns a shader object that the caller must delete, or 0 after a failure, when the object is
// already deleted and *messages, if given, holds the log and the stage.
GLuint GLShaderProgram::Compile(GLenum kind, const std::string& text, ShaderMessages* messages, bool fragment) {
  GLuint sh = m_gl->CreateShader(kind);
  const char* src = text.c_str();
  m_gl->ShaderSource(sh, 1, &src, nullptr);
  m_gl->CompileShader(sh);
  GLint ok = 0;
  m_gl->GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  // A stage that compiles is taken whatever its info log says: the warnings
  // of this compiler are not those of the compiler the package's texts were
  // written against, and refusing a working shader for them would lose it.
  if (ok) return sh;
  GLint length = 0;
  m_gl->GetShaderiv(sh, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the closing zero and can be 0, so at least one byte is allocated.
  // The resize below cuts at the first zero: a length of 6 for "error" leaves 5 characters.
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  m_gl->GetShaderInfoLog(sh, static_cast<GLsizei>(log.size()), nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  // A compiler that fails without a word leaves the messages empty, so that
  // the caller keeps its fixed text for that case instead of a made-up one.
  if (messages) *messages = {log, fragment};
  m_gl->DeleteShader(sh);
  return 0;
}

// A null text counts as an empty one. A failure at either compile or at the link deletes the GL
// objects made so far and leaves m_program at 0, so the destructor has nothing to delete. Call it
// once per object, because the constants and bindings are appended to and not cleared first.
bool GLShaderProgram::Build(const char* vertex, const char* fragment, const char* const* attributes,
                            uint32_t attributeCount, ShaderMessages* messages) {
  const std::string vsText = vertex ? vertex : "", fsText = fragment ? fragment : "";
  GLuint vs = Compile(GL_VERTEX_SHADER, WrapVertexText(vsText), messages, false);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, WrapFragmentText(fsText), messages, true);
  if (!fs) {
    m_gl->DeleteShader(vs);
    return false;
  }
  m_program = m_gl->CreateProgram();
  m_gl->AttachShader(m_program, vs);
  m_gl->AttachShader(m_program, fs);
  // A bound location takes effect at the next link, so this loop must stay ahead of LinkProgram.
  // Names without a fixed location are left for the linker to place.
  for (uint32_t i = 0; i < attributeCount; ++i) {
    int location = VertexAttributeLocationOfName(attributes[i]);
    if (attributes[i] && location >= 0)
      m_gl->BindAttribLocation(m_program, static_cast<GLuint>(location), attributes[i]);
  }
  m_gl->LinkProgram(m_program);
  // While attached, the shaders are only marked for deletion; GL frees them together with the
  // program.
  m_gl->DeleteShader(vs);
  m_gl->DeleteShader(fs);
  GLint ok = 0;
  m_gl->GetProgramiv(m_program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    m_gl->GetProgramInfoLog(m_program, sizeof log, nullptr, log);
    // A link failure shows in the fragment stage, where the two stages meet.
    if (messages) *messages = {log, true};
    m_gl->DeleteProgram(m_program);
    m_program = 0;
    return false;
  }

  const std::set<std::string> inVertex = DeclaredNames(vsText), inFragment = DeclaredNames(fsText);
  GLint count = 0;
  m_gl->GetProgramiv(m_program, GL_ACTIVE_UNIFORMS, &count);
  struct Active {
    std::string name;
    GLenum type;
    GLint size, location;
  };
  std::vector<Active> active;
  for (GLint i = 0; i < count; ++i) {
    char name[1024] = {};
    GLint size = 0;
    GLenum type = 0;
    m_gl->GetActiveUniform(m_program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    std::string n = name;
    // GL reports an array under its first element: "lights[0]" has 9 characters and is cut to
    // "lights", so that it can match the name in the texts. The location is still asked for with
    // the reported name.
    if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
    // The vm_ uniforms are set by Use itself and the gl_ ones belong to GLSL, so neither is listed
    // or takes up registers.
    if (n.rfind("vm_", 0) == 0 || n.rfind("gl_", 0) == 0) continue;
    active.push_back({n, type, size, m_gl->GetUniformLocation(m_program, name)});
  }
  // Uniform1i writes to the current program, so this must come before the sampler units are
  // assigned below. They are set once here; Use does not touch them.
  m_gl->UseProgram(m_program);
  uint32_t nextRegister[2] = {0, 0}, nextSampler = 0;
  // The vertex stage must come first: a uniform that both stages declare is bound by whichever
  // stage meets it first.
  for (uint32_t stage : {STAGE_VERTEX, STAGE_PIXEL}) {
    for (const Active& a : active) {
      const bool declaredHere = (stage == STAGE_VERTEX ? inVertex : inFragment).contains(a.name);
      const bool declaredAnywhere = inVertex.contains(a.name) || inFragment.contains(a.name);
      // A uniform found in neither text is listed under the vertex stage rather than lost. One
      // that both texts declare is listed twice, once for each stage.
      if (!declaredHere && (declaredAnywhere || stage != STAGE_VERTEX)) continue;
      ShaderConstant c;
      c.name = a.name;
      c.stage = stage;
      if (!DescribeUniformType(TypeName(a.type), static_cast<uint32_t>(std::max(a.size, 1)), &c)) continue;
      const bool sampler = c.type == CT_SAMPLER2D;
      if (sampler) {
        // A sampler keeps its first stage's unit; the other stage names the same unit.
        auto same = std::find_if(m_constants.begin(), m_constants.end(),
                                 [&](const ShaderConstant& o) { return o.name == c.name; });
        c.registerIndex = same != m_constants.end() ? same->registerIndex : nextSampler++;
        if (same == m_constants.end()) m_gl->Uniform1i(a.location, static_cast<GLint>(c.registerIndex));
      } else {
        // Each stage numbers its registers from 0 in the order of the active uniforms: a first
        // constant of 4 registers and a second of 1 start at 0 and 4. A constant that runs past
        // kShaderRegisters stays listed but gets no binding.
        uint32_t& next = nextRegister[stage == STAGE_VERTEX ? 1 : 0];
        c.registerIndex = next;
        next += c.registerCount;
        // A uniform of both stages takes its value from the vertex stage's registers.
        const bool bound = std::any_of(m_bindings.begin(), m_bindings.end(),
                                       [&](const Binding& b) { return b.location == a.location; });
        if (!bound && c.registerIndex + c.registerCount <= kShaderRegisters)
          m_bindings.push_back({a.location, c.type, c.rows, c.columns, stage, c.registerIndex, c.elements});
      }
      m_constants.push_back(c);
    }
  }
  // A location is -1 when the linker dropped the uniform. GL ignores writes to -1, so Use needs no
  // test.
  m_pixelShift = m_gl->GetUniformLocation(m_program, "vm_pixelShift");
  m_alphaFunc = m_gl->GetUniformLocation(m_program, "vm_alphaFunc");
  m_alphaRef = m_gl->GetUniformLocation(m_program, "vm_alphaRef");
  return true;
}

void GLShaderProgram::Use(const ShaderRegisterFile& vertexRegisters, const ShaderRegisterFile& pixelRegisters,
                          float shiftX, float shiftY, int alphaFunc, int alphaRef) const {
  auto& gl = *m_gl;
  gl.UseProgram(m_program);
  gl.Uniform2f(m_pixelShift, shiftX, shiftY);
  gl.Uniform1i(m_alphaFunc, alphaFunc);
  gl.Uniform1i(m_alphaRef, alphaRef);
  std::vector<float> f;
  std::vector<GLint> iv;
  for (const Binding& b : m_bindings) {
    const ShaderRegisterFile& file = b.stage == STAGE_VERTEX ? vertexRegisters : pixelRegisters;
    const uint32_t rows = b.rows, columns = b.columns;
    f.clear();
    iv.clear();
    // Each element takes `rows` registers; each register gives `columns` components.
    for (uint32_t e = 0; e < b.elements; ++e)
      for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
          // With reg 5 and 3 rows, row 1 of element 2 is read from register 5 + 2 * 3 + 1 = 12.
          const float v = file[b.reg + e * rows + r][c];
          f.push_back(v);
          // Integers drop their fraction, so 2.9 gives 2 and -2.9 gives -2. A bool is tested
          // against zero instead, since truncation would turn 0.5 into false.
          iv.push_back(b.type == CT_BOOL ? (v != 0.0f) : static_cast<GLint>(std::trunc(v)));
        }
    const GLsizei n = static_cast<GLsizei>(b.elements);
    if (rows > 1) {
      // A register is a row of the matrix.
      if (rows == 2) gl.UniformMatrix2fv(b.location, n, GL_TRUE, f.data());
      else if (rows == 3) gl.UniformMatrix3fv(b.location, n, GL_TRUE, f.data());
      else gl.UniformMatrix4fv(b.location, n, GL_TRUE, f.data());
    } else if (b.type == CT_FLOAT) {
      if (columns == 1) gl.Uniform1fv(b.location, n, f.data());
      else if (columns == 2) gl.Uniform2fv(b.location, n, f.data());
      else if (columns == 3) gl.Uniform3fv(b.location, n, f.data());
      else gl.Uniform4fv(b.location, n, f.data());
    } else {
      if (columns == 1) gl.Uniform1iv(b.location, n, iv.data());
      else if (columns == 2) gl.Uniform2iv(b.location, n, iv.data());
      else if (columns == 3) gl.Uniform3iv(b.location, n, iv.data());
      else gl.Uniform4iv(b.location, n, iv.data());
    }
  }
}

// `base` is a byte offset into the buffer bound to GL_ARRAY_BUFFER, so the caller binds that
// buffer before the call.
uint32_t SetupDeclarationAttributes(gl::Api& gl, const ElementListDeclaration& declaration, uintptr_t base,
                                    uint32_t stride) {
  uint32_t enabled = 0;
  for (const VertexElement& e : declaration.elements) {
    const int location = VertexAttributeLocation(e.usage, e.usageIndex);
    // The first usable element for a location wins; later ones with the same usage are passed
    // over.
    if (location < 0 || (enabled & (1u << location))) continue;
    const void* at = reinterpret_cast<const void*>(base + e.offset);
    switch (e.type) {
      case DECLTYPE_FLOAT1:
      case DECLTYPE_FLOAT2:
      case DECLTYPE_FLOAT3:
      // The four float types are numbered from 0, so type + 1 is the component count: FLOAT3 gives
      // 3.
      case DECLTYPE_FLOAT4: gl.VertexAttribPointer(location, e.type + 1, GL_FLOAT, GL_FALSE, stride, at); break;
      // The colour's bytes lie blue first. GL_BGRA puts them back in red, green, blue, alpha
      // order, and normalising turns 255 into 1.0.
      case DECLTYPE_D3DCOLOR: gl.VertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at); break;
      case DECLTYPE_UBYTE4: gl.VertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, at); break;
      // A type without a case leaves its location off, so the loop below gives it the default.
      default: continue;
    }
    gl.EnableVertexAttribArray(location);
    enabled |= 1u << location;
  }
  // Arrays left on by an earlier draw would still read through their old pointers, so each unused
  // location is switched off.
  for (GLuint location = 0; location < kMaxLocations; ++location) {
    if (enabled & (1u << location)) continue;
    gl.DisableVertexAttribArray(location);
    // A vertex without a colour is white; every other missing input is (0, 0, 0, 1).
    if (location == 1) gl.VertexAttrib4f(location, 1.0f, 1.0f, 1.0f, 1.0f);
    else gl.VertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
  }
  return enabled;
}

}  // namespace platform::gfx
