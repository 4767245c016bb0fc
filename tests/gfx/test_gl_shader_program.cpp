// What a GL program build hands back when a stage fails, driven through a
// table of stand-in GL entry points (no context needed): the compiler's or
// linker's own log, or nothing at all when it gave none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gfx/gl_shader.h"

namespace pg = platform::gfx;

namespace {

// What the stand-in compiler and linker do.
struct FakeGl {
  bool vertexCompiles = true, fragmentCompiles = true, links = true;
  std::string log;  // the info log of whatever failed
  GLenum lastKind = 0;
};
FakeGl g_fake;

GLuint APIENTRY CreateShader(GLenum kind) {
  g_fake.lastKind = kind;
  return kind == GL_VERTEX_SHADER ? 1 : 2;
}
void APIENTRY ShaderSource(GLuint, GLsizei, const GLchar* const*, const GLint*) {}
void APIENTRY CompileShader(GLuint) {}
void APIENTRY GetShaderiv(GLuint shader, GLenum what, GLint* out) {
  const bool ok = shader == 1 ? g_fake.vertexCompiles : g_fake.fragmentCompiles;
  if (what == GL_COMPILE_STATUS) *out = ok ? GL_TRUE : GL_FALSE;
  else if (what == GL_INFO_LOG_LENGTH) *out = g_fake.log.empty() ? 0 : static_cast<GLint>(g_fake.log.size() + 1);
}
void CopyLog(GLsizei size, GLchar* out) {
  if (size <= 0) return;
  const size_t n = std::min(g_fake.log.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, g_fake.log.data(), n);
  out[n] = '\0';
}
void APIENTRY GetShaderInfoLog(GLuint, GLsizei size, GLsizei*, GLchar* out) { CopyLog(size, out); }
void APIENTRY DeleteShader(GLuint) {}
GLuint APIENTRY CreateProgram() { return 3; }
void APIENTRY AttachShader(GLuint, GLuint) {}
void APIENTRY LinkProgram(GLuint) {}
void APIENTRY GetProgramiv(GLuint, GLenum what, GLint* out) {
  if (what == GL_LINK_STATUS) *out = g_fake.links ? GL_TRUE : GL_FALSE;
}
void APIENTRY GetProgramInfoLog(GLuint, GLsizei size, GLsizei*, GLchar* out) { CopyLog(size, out); }
void APIENTRY DeleteProgram(GLuint) {}

pg::gl::Api FakeApi() {
  pg::gl::Api api;
  api.CreateShader = CreateShader;
  api.ShaderSource = ShaderSource;
  api.CompileShader = CompileShader;
  api.GetShaderiv = GetShaderiv;
  api.GetShaderInfoLog = GetShaderInfoLog;
  api.DeleteShader = DeleteShader;
  api.CreateProgram = CreateProgram;
  api.AttachShader = AttachShader;
  api.LinkProgram = LinkProgram;
  api.GetProgramiv = GetProgramiv;
  api.GetProgramInfoLog = GetProgramInfoLog;
  api.DeleteProgram = DeleteProgram;
  return api;
}

// A failing stage gives the log it has, and no text at all when it has none
// (the caller then keeps its own fixed text); the flag names the failing
// stage, a link failure counting as the fragment stage's.
TEST(GlShaderProgram, AFailureHandsBackTheLogItHadAndNothingElse) {
  const struct {
    const char* what;
    bool vertex, fragment, links;
    const char* log;
    bool fragmentFlag;
  } cases[] = {
      {"vertex, with a log", false, true, true, "0:1(1): error: syntax", false},
      {"vertex, silent", false, true, true, "", false},
      {"fragment, with a log", true, false, true, "0:2(5): error: undeclared", true},
      {"fragment, silent", true, false, true, "", true},
      {"link, with a log", true, true, false, "error: varying mismatch", true},
      {"link, silent", true, true, false, "", true},
  };
  pg::gl::Api api = FakeApi();
  const bool alive = true;
  for (const auto& c : cases) {
    g_fake = FakeGl{c.vertex, c.fragment, c.links, c.log, 0};
    pg::GLShaderProgram program(nullptr, &api, &alive);
    pg::ShaderMessages messages{"left over", !c.fragmentFlag};
    EXPECT_FALSE(program.Build("void main() {}\n", "void main() {}\n", nullptr, 0, &messages)) << c.what;
    EXPECT_EQ(messages.text, c.log) << c.what;
    EXPECT_EQ(messages.fragment, c.fragmentFlag) << c.what;
  }
}

}  // namespace
