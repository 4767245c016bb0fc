/*
 * Loads, compiles and switches shaders, writes their constants and exposes all this as script
 * built-ins. Shader_Load fills the id table, and Shader_Compile copies each device shader's
 * constant list and looks up the reserved names. Switching has two steps: Shader_SetPending notes
 * the wish, and Shader_Apply flushes the batch, binds the shader and sends the reserved uniforms.
 * Uniform writes go to the current shader, so the built-ins flush and apply any pending change
 * before they write.
 */
#include "runner/gfx/shader.h"

#include "runner/gfx/lights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/id_pool.h"
#include "runner/core/value.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"
#include "runner/gfx/view.h"
#include "runner/gfx/gfx_lifetime.h"

namespace pg = platform::gfx;


namespace {

// Ids follow the package's shader records, empty records taking none.

void ReportShaderError(const CShader* s) {
  // The error text must be set before this is called, as it is read without a test. A registered
  // handler takes the place of the console.
  if (Graphics().device.shaderError)
    Graphics().device.shaderError(s->name.c_str(), s->fragmentError, s->error->c_str());
  else Console_ReportError(s->error->c_str(), true);
}

bool NonEmpty(const std::optional<std::string>& t) { return t && !t->empty(); }

// The entry of the current shader's constant list a write goes to, or null.
const pg::ShaderConstant* Target(int32_t index) {
  // An index of -1, as the lookups give for an unknown name, ends here as null. Writers can
  // therefore be called with the index of a constant the shader lacks and simply do nothing.
  if (index < 0 || !g_GfxGame.currentShader || !g_GfxGame.currentShader->device ||
      static_cast<size_t>(index) >= g_GfxGame.currentShader->constants.size())
    return nullptr;
  return &g_GfxGame.currentShader->constants[static_cast<size_t>(index)];
}

// Sends float registers to the entry's stage (ints and booleans converted by
// the device's own calls).
void SendF(const pg::ShaderConstant& c, const float* data, uint32_t registers) {
  // The write is cut at the end of the register file. The inner min keeps the unsigned subtraction
  // from wrapping when registerIndex lies past the end; the count is then 0 and nothing is sent.
  registers = std::min(registers, pg::kShaderRegisters - std::min(c.registerIndex, pg::kShaderRegisters));
  if (registers && g_GfxProcess.device)
    g_GfxProcess.device->SetShaderConstantF(c.stage, c.registerIndex, data, registers);
}
void SendI(const pg::ShaderConstant& c, const int32_t* data, uint32_t registers) {
  registers = std::min(registers, pg::kShaderRegisters - std::min(c.registerIndex, pg::kShaderRegisters));
  if (registers && g_GfxProcess.device)
    g_GfxProcess.device->SetShaderConstantI(c.stage, c.registerIndex, data, registers);
}

int32_t Trunc(double d) {
  // Casting a double that does not fit is undefined behaviour, so NaN, infinities and values out
  // of range give INT32_MIN. The bounds are those of the truncated result: 2147483647.9 still
  // gives 2147483647, and -1.7 gives -1. As a handle or index, INT32_MIN is negative and gets
  // refused like any other.
  return std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : INT32_MIN;
}

template <class T>
void TransposeBlocks(std::vector<T>& f, uint32_t registers, uint32_t n) {
  // Swaps across the diagonal of each n by n block, where a row takes one register of four values
  // even if n is smaller. For n = 3 the pairs in the first block are 1 and 4, 2 and 8, 6 and 9.
  // Registers left over after the last whole block stay as they are.
  for (uint32_t base = 0; base + n <= registers; base += n)
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t j = i + 1; j < n; ++j) std::swap(f[(base + i) * 4 + j], f[(base + j) * 4 + i]);
}

// Packs `count` values into registers for an array write (see
// Shader_SetUniformFloatArray); returns the register count.
template <class T, class V>
uint32_t Pack(const pg::ShaderConstant& c, int count, const V* values, std::vector<T>* out) {
  // Whole four-value vectors already have the register layout and are copied straight through.
  if (c.columns == 4 && c.rows == 1 && count % 4 == 0) {
    out->assign(static_cast<size_t>(count), T{});
    for (int i = 0; i < count; ++i) (*out)[i] = static_cast<T>(values[i]);
    return std::min(static_cast<uint32_t>(count / 4), c.registerCount);
  }
  // Other shapes start a new register for each row and pad it with zeros. Five values for a
  // constant of 3 columns and 1 row make (5 + 2) / 3 = 2 elements, so two registers: v0 v1 v2 0
  // and v3 v4 0 0.
  const uint32_t perElement = c.columns * c.rows;
  // A register holds four values, so a wider constant cannot be packed; a count of 0 makes the
  // send functions do nothing.
  if (perElement == 0 || c.columns > 4) return 0;
  const uint32_t elements = (static_cast<uint32_t>(count) + perElement - 1) / perElement;
  const uint32_t registers = c.rows * elements;
  out->assign(static_cast<size_t>(registers) * 4, T{});
  for (uint32_t r = 0, v = 0; r < registers; ++r)
    for (uint32_t k = 0; k < c.columns; ++k, ++v)
      if (v < static_cast<uint32_t>(count)) (*out)[r * 4 + k] = static_cast<T>(values[v]);
  return registers;
}

void ApplyReservedUniforms(CShader* s) {
  // The writers work on the current shader, so s must already be that one. Names the shader does
  // not declare have index -1 and their writes are dropped, which is why no index is tested here.
  Shader_SetUniformMatrixArray(s->matrices, 5, &g_GfxProcess.view.keptMatrices[0][0]);
  g_GfxProcess.baseTextureStage = static_cast<uint32_t>(s->baseTexture);
  // The lights as the light table holds them; a light that is off gives no colour.
  const ShaderLightTable& l = g_GfxGame.lights;
  float colours[kLightCount][4];
  // enabled acts as a factor, so a light that is off still fills its place in the array, with
  // zeros, and the others keep their positions.
  for (int i = 0; i < kLightCount; ++i)
    for (int k = 0; k < 4; ++k) colours[i][k] = l.colour[i][k] * l.enabled[i];
  const uint32_t a = l.ambientColour;  // red in the low byte
  // Each byte is scaled to the range 0 to 1: a red byte of 128 becomes about 0.502.
  const float ambient[4] = {(a & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f, ((a >> 16) & 0xFF) / 255.0f,
                            ((a >> 24) & 0xFF) / 255.0f};
  Shader_SetUniformFloatArray(s->ambientColour, 4, ambient);
  // The count is in floats, not lights: 32 floats are eight lights of four.
  Shader_SetUniformFloatArray(s->lightsDirection, 32, &l.direction[0][0]);
  Shader_SetUniformFloatArray(s->lightsColour, 32, &colours[0][0]);
  Shader_SetUniformFloatArray(s->lightsPosRange, 32, &l.posRange[0][0]);
  const double on[4] = {l.lightingEnabled ? 1.0 : 0.0, 0, 0, 0};
  Shader_SetUniformBool(s->lightingEnabled, 1, on);
}

int32_t Lookup(const CShader* s, const char* name, bool sampler) {
  if (!s || !s->device || !name) return -1;
  const std::string plain = name, underscored = "_" + plain;
  // The whole list is searched for the underscored name before the plain one is tried, so
  // "_kw_Matrices" wins over "kw_Matrices" wherever the two stand.
  for (const std::string* wanted : {&underscored, &plain}) {
    for (size_t i = 0; i < s->constants.size(); ++i) {
      if (s->constants[i].name == *wanted)
        return sampler ? static_cast<int32_t>(s->constants[i].registerIndex) : static_cast<int32_t>(i);
    }
  }
  return -1;
}

}  // namespace

// ---- table -------------------------------------------------------------------

void Shader_FreeAll() {
  for (int32_t id = 0; id < g_GfxGame.shaders.Count(); ++id)
    if (CShader* s = g_GfxGame.shaders.Get(id)) delete s->device;
  g_GfxGame.shaders.Reset();
  // Both pointers may refer to a record of the old table and must not outlive it.
  g_GfxGame.currentShader = g_GfxGame.pendingShader = nullptr;
  g_GfxGame.shaderChangePending = false;
  if (g_GfxProcess.device) g_GfxProcess.device->SetShader(nullptr);
  g_GfxProcess.baseTextureStage = 0;
}

void Shader_Load(const std::vector<std::optional<ShaderSource>>& records) {
  Shader_FreeAll();
  for (const auto& r : records) {
    if (!r) continue;
    auto* s = new CShader;
    // The record gets its id before it is compiled and keeps it on failure, so one bad shader does
    // not shift the ids of those after it.
    s->id = g_GfxGame.shaders.Insert(s);
    s->name = r->name;
    s->type = r->type;
    s->texts = r->texts;
    s->attributes = r->attributes;
    // Shader_Compile returns false without an error text when no pair of sources is complete or
    // there is no device. The fixed text given here lets shader_is_compiled and Shader_Apply treat
    // that like any other failure.
    if (!Shader_Compile(s) && !s->error) {
      g_Console.debug->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                              s->name.c_str());
      s->error = "Invalid shader";
    }
  }
}

bool Shader_Compile(CShader* s) {
  // The GLSL ES texts are the originals; the desktop GLSL ones are the fallback.
  int first = -1;
  // Both texts of a pair are needed: if only the first of texts 0 and 1 is filled, the pair at 2
  // and 3 is used, and the two pairs are never mixed.
  if (NonEmpty(s->texts[0]) && NonEmpty(s->texts[1])) first = 0;
  else if (NonEmpty(s->texts[2]) && NonEmpty(s->texts[3])) first = 2;
  if (first < 0 || !g_GfxProcess.device) return false;
  std::vector<const char*> names;
  // An absent attribute is passed as null rather than skipped, so that the ones after it keep
  // their positions.
  for (const auto& a : s->attributes) names.push_back(a ? a->c_str() : nullptr);
  pg::Shader* device = nullptr;
  pg::ShaderMessages messages;
  if (!pg::Succeeded(g_GfxProcess.device->CreateShader(s->texts[first]->c_str(), s->texts[first + 1]->c_str(),
                                                       names.data(), static_cast<uint32_t>(names.size()), &device,
                                                       &messages)) ||
      !device) {
    s->fragmentError = messages.fragment;
    // A failure the compiler says nothing about is kept with a fixed text,
    // shown when the shader is set.
    if (messages.text.empty()) {
      s->error = "D3DXCompile failed - result\n";
      return false;
    }
    s->error = messages.text;
    // A vertex error is only logged here and is reported when the shader is applied; a fragment
    // error is reported at once as well.
    if (!messages.fragment) {
      g_Console.debug->Output("Error in vertex shader \"%s\":\n\n %s\n", s->name.c_str(), messages.text.c_str());
    } else {
      g_Console.debug->Output("Error in fragment shader \"%s\"\n\n %s\n", s->name.c_str(), messages.text.c_str());
      ReportShaderError(s);
    }
    return false;
  }
  s->device = device;
  s->constants.clear();
  for (uint32_t i = 0; i < device->ConstantCount(); ++i) s->constants.push_back(*device->Constant(i));
  // The lookups need s->device and the copied constants, so they come last. Their results are kept
  // so that Shader_Apply does not search by name on every switch.
  s->baseTexture = Shader_GetSamplerIndex(s, "kw_BaseTexture");
  s->matrices = Shader_GetUniformIndex(s, "kw_Matrices");
  s->lightsDirection = Shader_GetUniformIndex(s, "kw_Lights_Direction");
  s->lightsPosRange = Shader_GetUniformIndex(s, "kw_Lights_PosRange");
  s->lightsColour = Shader_GetUniformIndex(s, "kw_Lights_Colour");
  s->ambientColour = Shader_GetUniformIndex(s, "kw_AmbientColour");
  s->lightingEnabled = Shader_GetUniformIndex(s, "kw_LightingEnabled");
  return true;
}

CShader* Shader_Get(int32_t id) { return g_GfxGame.shaders.Get(id); }
bool Shader_Exists(int32_t id) { return Shader_Get(id) != nullptr; }
// The loops over the table use this as the end of the id range and still test each entry for null.
int32_t Shader_Count() { return g_GfxGame.shaders.Count(); }
CShader* Shader_Current() { return g_GfxGame.currentShader; }
bool Shader_ChangePending() { return g_GfxGame.shaderChangePending; }

int32_t Shader_Find(const char* name) {
  if (!name) return -1;
  for (int32_t id = 0; id < g_GfxGame.shaders.Count(); ++id)
    if (const CShader* s = g_GfxGame.shaders.Get(id); s && s->name == name) return id;
  return -1;
}

void Shader_SetPending(CShader* shader) {
  if (shader == g_GfxGame.pendingShader) return;
  g_GfxGame.pendingShader = shader;
  // Going back to the current shader before anything was applied cancels the change: with A
  // current and B pending, setting A makes A pending and clears the flag.
  g_GfxGame.shaderChangePending = g_GfxGame.currentShader != shader;
}

void Shader_Apply() {
  // What is queued belongs to the outgoing shader and its constants, so it is drawn before either
  // changes.
  GraphicsFlush();
  g_GfxGame.currentShader = g_GfxGame.pendingShader;
  g_GfxGame.shaderChangePending = false;
  CShader* s = g_GfxGame.currentShader;
  if (!s) {
    if (g_GfxProcess.device) g_GfxProcess.device->SetShader(nullptr);
    g_GfxProcess.baseTextureStage = 0;
    return;
  }
  // A shader with an error still becomes current, and its text is reported each time it is
  // applied; the device is not given a new shader.
  if (s->error) ReportShaderError(s);
  else if (g_GfxProcess.device) g_GfxProcess.device->SetShader(s->device);
  ApplyReservedUniforms(s);
}

int32_t Shader_GetUniformIndex(const CShader* shader, const char* name) { return Lookup(shader, name, false); }
int32_t Shader_GetSamplerIndex(const CShader* shader, const char* name) { return Lookup(shader, name, true); }

// ---- writers -----------------------------------------------------------------

bool Shader_SetUniformBool(int32_t index, int count, const double values[4]) {
  const pg::ShaderConstant* c = Target(index);
  if (!c) return false;
  int32_t v[4] = {};
  // Values not given stay 0, and a count above four never reads past the array.
  for (int i = 0; i < std::clamp(count, 0, 4); ++i) v[i] = Trunc(values[i]);
  // One register per value, never more than the four given.
  const uint32_t registers = std::min<uint32_t>(std::max<uint32_t>(c->registerCount, 1), 4);
  // The test on registerIndex keeps the subtraction below from wrapping. The function returns true
  // once the constant is found, even if nothing could be sent.
  if (g_GfxProcess.device && c->registerIndex < pg::kShaderRegisters)
    g_GfxProcess.device->SetShaderConstantB(c->stage, c->registerIndex, v,
                                            std::min(registers, pg::kShaderRegisters - c->registerIndex));
  return true;
}

bool Shader_SetUniformInt(int32_t index, int count, const double values[4]) {
  const pg::ShaderConstant* c = Target(index);
  if (!c) return false;
  int32_t v[4] = {};
  for (int i = 0; i < std::clamp(count, 0, 4); ++i) v[i] = Trunc(values[i]);
  // Exactly one register is written whatever the constant's size; a larger constant needs the
  // array form.
  SendI(*c, v, 1);
  return true;
}

bool Shader_SetUniformFloat(int32_t index, int count, const double values[4]) {
  const pg::ShaderConstant* c = Target(index);
  if (!c) return false;
  float v[4] = {};
  for (int i = 0; i < std::clamp(count, 0, 4); ++i) v[i] = static_cast<float>(values[i]);
  SendF(*c, v, 1);
  return true;
}

namespace {

// Packs an array write into registers (square matrices of GLSL ES shaders
// transposed) and sends them, at most the entry's register count.
template <class T, class V>
bool WriteArray(int32_t index, int count, const V* values,
                void (*send)(const pg::ShaderConstant&, const T*, uint32_t)) {
  const pg::ShaderConstant* c = Target(index);
  if (!c || count <= 0) return false;
  std::vector<T> packed;
  const uint32_t registers = Pack(*c, count, values, &packed);
  // Transposing comes before the cut to the constant's size, so it works on whole matrices. 48
  // values for a 4 by 4 constant of 8 registers pack into 12, and the first 8 are sent.
  if (c->rows == c->columns && c->rows > 1 && g_GfxGame.currentShader->type == 1)
    TransposeBlocks(packed, registers, c->rows);
  send(*c, packed.data(), std::min(registers, c->registerCount));
  return true;
}

}  // namespace

bool Shader_SetUniformIntArray(int32_t index, int count, const double* values) {
  if (count <= 0) return false;
  // The values are truncated here, through Trunc, because the plain cast in Pack is undefined for
  // doubles that do not fit.
  std::vector<int32_t> truncated(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) truncated[i] = Trunc(values[i]);
  return WriteArray<int32_t>(index, count, truncated.data(), SendI);
}

bool Shader_SetUniformFloatArray(int32_t index, int count, const float* values) {
  return WriteArray<float>(index, count, values, SendF);
}

bool Shader_SetUniformMatrixArray(int32_t index, int count, const float* values) {
  const pg::ShaderConstant* c = Target(index);
  if (!c || count <= 0) return false;
  // The caller must supply 16 floats for every matrix. They are copied because the transposition
  // works in place and the source, such as the view's kept matrices, has to stay unchanged.
  std::vector<float> m(values, values + 16 * static_cast<size_t>(count));
  if (c->rows == 4 && c->columns == 4 && g_GfxGame.currentShader->type == 1)
    TransposeBlocks(m, 4 * static_cast<uint32_t>(count), 4);
  SendF(*c, m.data(), 4 * static_cast<uint32_t>(count));
  return true;
}

// ---- built-ins ---------------------------------------------------------------

namespace {

// It returns void so that a built-in can report and leave in one statement; the result has been
// set to its failure value by then.
void Report(const char* text) { Console_ReportError(text, false); }

// The shader kind's check: an id naming no shader is reported.
CShader* FindShader(int32_t id) {
  CShader* s = Shader_Get(id);
  if (!s) Report("Illegal shader handle");
  return s;
}

// The test is strict: a number held as an integer or a boolean is refused as a shader id, uniform
// index or single value.
bool IsReal(const RValue& v) { return v.Kind() == KIND_REAL; }
bool IsTextureArg(const RValue& v) {
  const uint32_t k = v.Kind();
  return k == KIND_REAL || k == KIND_PTR || k == KIND_INT32 || k == KIND_INT64;
}
// Reads the real field without looking at the kind, so IsReal must have passed first.
int32_t IntOf(const RValue& v) { return Trunc(v.real); }

// An element of a uniform array as the number it holds: a boolean keeps its
// number, integers their value, and a kind that holds none (a string, an
// array, undefined) reads as 0 rather than as its pointer bits.
double ElementNumber(const RValue& e) {
  switch (e.Kind()) {
    case KIND_REAL:
    case KIND_BOOL: return e.real;
    case KIND_INT32: return e.v32;
    case KIND_INT64: return static_cast<double>(e.v64);
    default: return 0.0;
  }
}

// The values of the first row of an array argument as numbers; false when
// the argument is not an array.
bool FirstRow(const RValue& v, std::vector<double>* out) {
  out->clear();
  if (v.Kind() != KIND_ARRAY || !v.arr) return false;
  // An array without rows is still an array: it gives true and no values, so callers answer with
  // the count error instead of the type error.
  if (v.arr->rowCount < 1 || !v.arr->rows) return true;
  const ArrayRow& row = v.arr->rows[0];
  for (int32_t i = 0; i < row.length; ++i) out->push_back(ElementNumber(row.items[i]));
  return true;
}

// Every uniform write first draws what is batched and puts the asked-for shader in force.
void BeforeUniformWrite() {
  // Queued drawing would otherwise pick up the new value. The pending shader is applied because
  // the index refers to its constant list, not to that of the shader it replaces.
  GraphicsFlush();
  if (g_GfxGame.shaderChangePending) Shader_Apply();
}

BUILTIN_ROUTINE(F_ShaderSet) {
  *result = MakeReal(-1);
  if (argc != 1) return Report("shader_set: Illegal argument count");
  if (!IsReal(args[0])) return Report("Illegal argument type");
  const int32_t id = IntOf(args[0]);
  // An id of -1 means no shader and is taken before the table is asked, so it raises no error. An
  // id that names none leaves the pending shader as it was.
  if (id == -1) Shader_SetPending(nullptr);
  else if (CShader* s = FindShader(id)) Shader_SetPending(s);
  else return;
  if (g_GfxGame.shaderChangePending) Shader_Apply();
}

BUILTIN_ROUTINE(F_ShaderReset) {
  *result = MakeReal(-1);
  if (argc != 0) return Report("shader_set: Illegal argument count");
  // This flushes even when no shader was set, whereas shader_set flushes only when the shader
  // really changes.
  GraphicsFlush();
  Shader_SetPending(nullptr);
  if (g_GfxGame.shaderChangePending) Shader_Apply();
}

void GetIndex(RValue* result, int argc, RValue* args, const char* countText, bool sampler) {
  *result = MakeReal(-1);
  if (argc != 2) return Report(countText);
  if (!IsReal(args[0]) || args[1].Kind() != KIND_STRING) return Report("Illegal argument type");
  const CShader* s = FindShader(IntOf(args[0]));
  if (!s) return;
  // A name the shader lacks gives -1 without an error, and later writes through that index do
  // nothing.
  const char* name = VXGetString(args, 1);
  *result = MakeReal(sampler ? Shader_GetSamplerIndex(s, name) : Shader_GetUniformIndex(s, name));
}

BUILTIN_ROUTINE(F_ShaderGetUniform) {
  GetIndex(result, argc, args, "shader_get_uniform: Illegal argument count", false);
}
BUILTIN_ROUTINE(F_ShaderGetSamplerIndex) {
  GetIndex(result, argc, args, "shader_get_sampler_index: Illegal argument count", true);
}

void SetValues(RValue* result, int argc, RValue* args, const char* countText, bool floats) {
  *result = MakeReal(-1);
  // The uniform index comes first, followed by one to four values.
  if (argc < 2 || argc > 5) return Report(countText);
  for (int i = 0; i < argc; ++i)
    if (!IsReal(args[i])) return Report("Illegal argument type");
  double values[4] = {};
  for (int i = 1; i < argc; ++i) values[i - 1] = args[i].real;
  BeforeUniformWrite();
  if (floats) Shader_SetUniformFloat(IntOf(args[0]), argc - 1, values);
  else Shader_SetUniformInt(IntOf(args[0]), argc - 1, values);
}

BUILTIN_ROUTINE(F_ShaderSetUniformI) {
  SetValues(result, argc, args, "shader_set_uniform_i: Illegal argument count", false);
}
BUILTIN_ROUTINE(F_ShaderSetUniformF) {
  SetValues(result, argc, args, "shader_set_uniform_f: Illegal argument count", true);
}

void SetArray(RValue* result, int argc, RValue* args, bool floats) {
  *result = MakeReal(-1);
  std::vector<double> values;
  if (argc != 2 || !IsReal(args[0]) || !FirstRow(args[1], &values)) return Report("Illegal argument type");
  if (values.empty()) return Report("Illegal array count");
  // All checks are done by now, so a refused call neither flushes nor switches the shader.
  BeforeUniformWrite();
  if (floats) {
    std::vector<float> f(values.begin(), values.end());
    Shader_SetUniformFloatArray(IntOf(args[0]), static_cast<int>(f.size()), f.data());
  } else {
    Shader_SetUniformIntArray(IntOf(args[0]), static_cast<int>(values.size()), values.data());
  }
}

BUILTIN_ROUTINE(F_ShaderSetUniformIArray) { SetArray(result, argc, args, false); }
BUILTIN_ROUTINE(F_ShaderSetUniformFArray) { SetArray(result, argc, args, true); }

BUILTIN_ROUTINE(F_ShaderSetUniformMatrix) {
  *result = MakeReal(-1);
  if (argc != 1 || !IsReal(args[0])) return Report("Illegal argument type");
  BeforeUniformWrite();
  // Takes no matrix from the script: the view's kept world matrix is sent as it stands at the
  // call.
  Shader_SetUniformMatrixArray(IntOf(args[0]), 1, g_GfxProcess.view.keptMatrices[kMatrixWorld]);
}

BUILTIN_ROUTINE(F_ShaderSetUniformMatrixArray) {
  *result = MakeReal(-1);
  if (argc != 2) return Report("shader_set_uniform_matrix: Illegal argument count");
  std::vector<double> values;
  if (!IsReal(args[0]) || !FirstRow(args[1], &values)) return Report("Illegal argument type");
  if (values.size() < 16) return Report("Illegal array count");
  // Only whole matrices are sent: 20 values make one matrix and the last four are dropped.
  const size_t matrices = values.size() / 16;
  std::vector<float> f(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(matrices * 16));
  BeforeUniformWrite();
  Shader_SetUniformMatrixArray(IntOf(args[0]), static_cast<int>(matrices), f.data());
}

BUILTIN_ROUTINE(F_ShaderIsCompiled) {
  *result = MakeReal(0);
  if (argc != 1) return Report("shader_set: Illegal argument count");
  if (!IsReal(args[0])) return Report("Illegal argument type");
  const CShader* s = FindShader(IntOf(args[0]));
  if (!s) return;
  *result = MakeReal(s->error ? 0 : 1);
}

BUILTIN_ROUTINE(F_ShadersAreSupported) {
  *result = MakeReal(0);
  if (argc != 0) return Report("shaders_are_supported: Illegal argument count");
  *result = MakeReal(GR_D3D_ShadersSupported() ? 1 : 0);
}

// A texture argument: a texture id in use, none (any other value below the
// table's size, -1 and every negative number included), or a texture-page
// entry handle. *unchanged is set for a value that names nothing usable (a
// dead handle, or a number beyond the table that is no handle).
TextureRecord* ResolveTexture(intptr_t value, bool* unchanged) {
  *unchanged = false;
  const int32_t id = static_cast<int32_t>(value);
  // A value wider than 32 bits must not pass for the id in its low half: 0x100000005 would
  // otherwise name texture 5.
  if (static_cast<intptr_t>(id) != value) return *unchanged = true, nullptr;
  if (GR_Texture_Exists(id)) return GR_Texture_GetRecord(id);
  // The order matters: ids in use were answered above, so a number below the table's size is now
  // an unused id or negative and means no texture.
  if (id < GR_Texture_Count()) return nullptr;
  TPageEntry* e = GR_TPE_IsHandle(id) ? GR_TPE_FromHandle(id) : nullptr;
  // A live handle is not enough, as the texture its entry points to may be gone.
  if (!e || !GR_Texture_Exists(e->texture)) return *unchanged = true, nullptr;
  return GR_Texture_GetRecord(e->texture);
}

BUILTIN_ROUTINE(F_TextureSetStage) {
  *result = MakeReal(-1);
  if (argc != 2) return Report("texture_set_stage: Illegal argument count");
  if (!IsReal(args[0]) || !IsTextureArg(args[1])) return Report("Illegal argument type");
  const int32_t stage = IntOf(args[0]);
  // Stages 0 to 8 are taken; the device's own stages end at 7, so binding on
  // stage 8 is refused there, but what is batched is drawn all the same.
  if (stage < 0 || stage > 8) return;
  // What is batched is drawn first, also when the texture names nothing usable.
  GraphicsFlush();
  bool unchanged = false;
  TextureRecord* r = ResolveTexture(VXGetPtrOrInt(args, 1), &unchanged);
  // Two kinds of null part here: an unusable value leaves the stage as it is, while a value
  // meaning no texture is passed on as a null record.
  if (unchanged) return;
  GR_TextureRecord_SetStage(static_cast<uint32_t>(stage), r);
}

void TexelSize(RValue* result, int argc, RValue* args, bool width) {
  *result = MakeReal(1);
  if (argc < 1 || !IsTextureArg(args[0])) return;
  bool unchanged = false;
  const TextureRecord* r = ResolveTexture(VXGetPtrOrInt(args, 0), &unchanged);
  // One texel as a fraction of the texture: 256 wide gives 0.00390625. Without a usable texture
  // the answer stays 1, and no error is reported.
  if (r) *result = MakeReal(1.0 / (width ? r->Width() : r->Height()));
}

BUILTIN_ROUTINE(F_TextureGetTexelWidth) { TexelSize(result, argc, args, true); }
BUILTIN_ROUTINE(F_TextureGetTexelHeight) { TexelSize(result, argc, args, false); }

}  // namespace

void Shader_SetCurrentMatrices(const float* five) {
  // Reads 80 floats, five matrices of 16, and neither flushes nor applies a pending shader; that
  // one gets the view's kept matrices in Shader_Apply.
  if (g_GfxGame.currentShader) Shader_SetUniformMatrixArray(g_GfxGame.currentShader->matrices, 5, five);
}
int32_t Shader_CurrentId() { return g_GfxGame.currentShader ? g_GfxGame.currentShader->id : -1; }
void Shader_MakeCurrent(int32_t id) {
  // An id without a shader gives null and so turns shaders off, without the error that shader_set
  // reports.
  Shader_SetPending(Shader_Get(id));
  if (g_GfxGame.shaderChangePending) Shader_Apply();
}

// The single-value setters are registered for any count because they take from two to five
// arguments and check that in SetValues.
void InitShaderFunctions() {
  // Every routine of the group checks the count and the kinds it was given
  // itself and answers with its own error texts, so each takes the raw block
  // and every call, however short (shader_reset is registered with one
  // argument and takes none).
  static const binder::BuiltinEntry kShaderGroup[] = {
      binder::RawChecked("shader_set", F_ShaderSet, 1),
      binder::RawChecked("shader_reset", F_ShaderReset, 1),
      binder::RawChecked("shader_get_uniform", F_ShaderGetUniform, 2),
      binder::RawChecked("shader_get_sampler_index", F_ShaderGetSamplerIndex, 2),
      binder::RawChecked("shader_set_uniform_i", F_ShaderSetUniformI, kAnyArgCount),
      binder::RawChecked("shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2),
      binder::RawChecked("shader_set_uniform_f", F_ShaderSetUniformF, kAnyArgCount),
      binder::RawChecked("shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2),
      binder::RawChecked("shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1),
      binder::RawChecked("shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2),
      binder::RawChecked("shader_is_compiled", F_ShaderIsCompiled, 1),
      binder::RawChecked("shaders_are_supported", F_ShadersAreSupported, 0),
      binder::RawChecked("texture_set_stage", F_TextureSetStage, 2),
      binder::RawChecked("texture_get_texel_width", F_TextureGetTexelWidth, 1),
      binder::RawChecked("texture_get_texel_height", F_TextureGetTexelHeight, 1),
  };
  Builtin_Register(kShaderGroup);
}
