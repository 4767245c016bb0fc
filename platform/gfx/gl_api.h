// OpenGL entry points, loaded at run time from the context's own
// get-proc-address so that nothing depends on which library exports them.
#pragma once

#include <GL/glcorearb.h>

namespace platform::gfx::gl {

// The single list of OpenGL functions the program loads. It is expanded twice with a different X:
// in Api to declare the pointers, and in Api::Load to fetch them. An entry is the pointer type
// from glcorearb.h and the function's name without "gl". To use another function, add it here and
// both places follow. Each entry is required: if one has no address, Load fails and
// CreateGLInterface returns null. The order decides only the members' order and which absent name
// is reported first. Each line but the last needs its trailing backslash, and a // comment inside
// would swallow the entries after it.
#define VM_GL_FUNCTIONS(X)                                                             \
  X(PFNGLGETSTRINGPROC, GetString)                                                     \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                 \
  X(PFNGLGETERRORPROC, GetError)                                                       \
  X(PFNGLENABLEPROC, Enable)                                                           \
  X(PFNGLDISABLEPROC, Disable)                                                         \
  X(PFNGLBLENDFUNCPROC, BlendFunc)                                                     \
  X(PFNGLBLENDCOLORPROC, BlendColor)                                                   \
  X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                             \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                     \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                                     \
  X(PFNGLCOLORMASKPROC, ColorMask)                                                     \
  X(PFNGLCULLFACEPROC, CullFace)                                                       \
  X(PFNGLFRONTFACEPROC, FrontFace)                                                     \
  X(PFNGLPOLYGONMODEPROC, PolygonMode)                                                 \
  X(PFNGLSTENCILFUNCPROC, StencilFunc)                                                 \
  X(PFNGLSTENCILOPPROC, StencilOp)                                                     \
  X(PFNGLSTENCILMASKPROC, StencilMask)                                                 \
  X(PFNGLVIEWPORTPROC, Viewport)                                                       \
  X(PFNGLDEPTHRANGEPROC, DepthRange)                                                   \
  X(PFNGLSCISSORPROC, Scissor)                                                         \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                                   \
  X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                   \
  X(PFNGLCLEARSTENCILPROC, ClearStencil)                                               \
  X(PFNGLCLEARPROC, Clear)                                                             \
  X(PFNGLCLIPCONTROLPROC, ClipControl)                                                 \
  X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                                         \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                 \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                                   \
  X(PFNGLGETTEXIMAGEPROC, GetTexImage)                                                 \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                                 \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                           \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                                 \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                   \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                             \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                             \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                             \
  X(PFNGLGENSAMPLERSPROC, GenSamplers)                                                 \
  X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                           \
  X(PFNGLBINDSAMPLERPROC, BindSampler)                                                 \
  X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                     \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                         \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                   \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                         \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                               \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                         \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                           \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                       \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                 \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                       \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                 \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample)           \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                         \
  X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, GetFramebufferAttachmentParameteriv) \
  X(PFNGLDRAWBUFFERPROC, DrawBuffer)                                                   \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                                                   \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                                   \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                             \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                                   \
  X(PFNGLBUFFERDATAPROC, BufferData)                                                   \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                             \
  X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                                           \
  X(PFNGLFLUSHMAPPEDBUFFERRANGEPROC, FlushMappedBufferRange)                           \
  X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                                                 \
  X(PFNGLGENQUERIESPROC, GenQueries)                                                   \
  X(PFNGLDELETEQUERIESPROC, DeleteQueries)                                             \
  X(PFNGLBEGINQUERYPROC, BeginQuery)                                                   \
  X(PFNGLENDQUERYPROC, EndQuery)                                                       \
  X(PFNGLGETQUERYOBJECTUI64VPROC, GetQueryObjectui64v)                                 \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                         \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                         \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                   \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                 \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                         \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                       \
  X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                           \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                   \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                                               \
  X(PFNGLCREATESHADERPROC, CreateShader)                                               \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                               \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                             \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                 \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                       \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                             \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                               \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                   \
  X(PFNGLBINDFRAGDATALOCATIONINDEXEDPROC, BindFragDataLocationIndexed)                 \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                 \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                               \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                     \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                                   \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                               \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                             \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                   \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                                     \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                                     \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                                     \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                                     \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                       \
  X(PFNGLUNIFORMMATRIX2FVPROC, UniformMatrix2fv)                                       \
  X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                                       \
  X(PFNGLUNIFORM1FVPROC, Uniform1fv)                                                   \
  X(PFNGLUNIFORM2FVPROC, Uniform2fv)                                                   \
  X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                                   \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                                   \
  X(PFNGLUNIFORM1IVPROC, Uniform1iv)                                                   \
  X(PFNGLUNIFORM2IVPROC, Uniform2iv)                                                   \
  X(PFNGLUNIFORM3IVPROC, Uniform3iv)                                                   \
  X(PFNGLUNIFORM4IVPROC, Uniform4iv)                                                   \
  X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform)                                       \
  X(PFNGLFINISHPROC, Finish)                                                           \
  X(PFNGLFLUSHPROC, Flush)                                                             \
  X(PFNGLFENCESYNCPROC, FenceSync)                                                     \
  X(PFNGLWAITSYNCPROC, WaitSync)                                                       \
  X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                                           \
  X(PFNGLDELETESYNCPROC, DeleteSync)

// A table of function pointers called as gl.BindTexture(...). One table sits in the state that the
// interface, its device and their textures and buffers share, and the device keeps a reference to
// it, so it has to outlive them all. The upload jobs on the worker thread call through the same
// table, so it is to be left unchanged once loaded. The pointers act on whichever context is
// current on the calling thread; the table itself selects none.
struct Api {
// Turns X(PFNGLENABLEPROC, Enable) into `PFNGLENABLEPROC Enable = nullptr;`. The semicolon belongs
// to this macro because the list has none between its entries. Starting at null means that a table
// whose loading stopped early holds null, not a stray address, in the entries not reached.
#define VM_GL_DECLARE(type, name) type name = nullptr;
  // Expands to one member for each entry of the list. Only the helper macro is undefined
  // afterwards; the list has to stay defined, since Load expands it again in its own source file.
  VM_GL_FUNCTIONS(VM_GL_DECLARE)
#undef VM_GL_DECLARE

  // Loads every entry point; false (with the first missing name) when one is absent.
  using GetProc = void* (*)(const char* name);
  // Call it with the context current, as CreateGLInterface does, and before any other use of the
  // table. `getProc` is a plain function pointer and cannot carry a context, so CreateGLInterface
  // passes a lambda without captures that finds the context through a thread_local pointer.
  // `missing` may be null; otherwise it is written only on failure and points to a string literal
  // such as "glClipControl", which needs no freeing. After a failure the entries before the absent
  // one are set and the rest untouched, so the table as a whole is not usable. The caller then
  // drops it.
  bool Load(GetProc getProc, const char** missing);
};

}  // namespace platform::gfx::gl
