/*
 * Reads GLSL as plain text, without evaluating preprocessor conditions, to number its uniforms:
 * comments are stripped, each declaration is split into words, and every name of a known type is
 * sized and given the next free registers. Uploaded values are then kept by stage and register, as
 * four floats whatever type they arrive in. Attribute names map to fixed locations through their
 * usage and index. The wrapping functions rename a shader's main and append a new one that calls
 * it, then shifts the position or tests alpha.
 */
#include "platform/gfx/shader_common.h"

#include <cctype>
#include <cstring>

namespace platform::gfx {

namespace {

struct UsageName {
  const char* name;
  uint32_t usage;
};
// Names are in lower case because the lookup lowers its input first. An entry may still have no
// location: "depth" and "positiont" end in -1.
constexpr UsageName kUsageNames[] = {
    {"position", DECLUSAGE_POSITION},   {"colour", DECLUSAGE_COLOR},      {"color", DECLUSAGE_COLOR},
    {"normal", DECLUSAGE_NORMAL},       {"texcoord", DECLUSAGE_TEXCOORD}, {"blendweight", DECLUSAGE_BLENDWEIGHT},
    {"tangent", DECLUSAGE_TANGENT},     {"binormal", DECLUSAGE_BINORMAL}, {"fog", DECLUSAGE_FOG},
    {"depth", DECLUSAGE_DEPTH},         {"sample", DECLUSAGE_SAMPLE},     {"tessfactor", DECLUSAGE_TESSFACTOR},
    {"positiont", DECLUSAGE_POSITIONT},
};

// Removes // and /* */ comments, keeping line breaks.
std::string StripComments(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      // The loop's own step passes over the line break it stopped at, so the break is written
      // here.
      if (i < s.size()) out += '\n';
    } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i += 2;
      while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
        if (s[i] == '\n') out += '\n';
        ++i;
      }
      ++i;
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Where to put text right after the #version line (0 without one).
size_t AfterVersion(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t first = text.find_first_not_of(" \t\r", at);
    if (first != std::string::npos && first < end && text.compare(first, 8, "#version") == 0)
      return end < text.size() ? end + 1 : end;
    at = end + 1;
  }
  return 0;
}

// GLSL wants #version ahead of other code, so the define goes just after it. It covers the whole
// user text, which is why the wrappers must #undef main before adding theirs.
std::string Rename(const std::string& text) {
  std::string out = text;
  size_t at = AfterVersion(out);
  std::string define = "#define main vm_user_main\n";
  // Needed when the text ends with the #version line and has no line break; the define would
  // otherwise join that line.
  if (at > 0 && out[at - 1] != '\n') define = "\n" + define;
  out.insert(at, define);
  return out;
}

}  // namespace

// The locations fill 0 to 15 with no two pairs sharing one, so a new usage cannot take a number in
// that range without a clash. -1 means the pair has no location.
int VertexAttributeLocation(uint32_t usage, uint32_t usageIndex) {
  switch (usage) {
    case DECLUSAGE_POSITION: return usageIndex == 0 ? 0 : -1;
    case DECLUSAGE_COLOR: return usageIndex == 0 ? 1 : usageIndex == 1 ? 11 : -1;
    case DECLUSAGE_TEXCOORD:
      return usageIndex == 0 ? 2 : usageIndex <= 7 ? 3 + static_cast<int>(usageIndex) : -1;  // 1..7 -> 4..10
    case DECLUSAGE_NORMAL: return usageIndex == 0 ? 3 : -1;
    case DECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? 12 : -1;
    case DECLUSAGE_TANGENT: return usageIndex == 0 ? 13 : -1;
    case DECLUSAGE_BINORMAL: return usageIndex == 0 ? 14 : -1;
    case DECLUSAGE_FOG: return usageIndex == 0 ? 15 : -1;
    default: return -1;
  }
}

// Case and one leading prefix are ignored: "in_TexCoord3" becomes "texcoord" with index 3, which
// is location 6.
int VertexAttributeLocationOfName(const char* name) {
  if (!name) return -1;
  std::string n;
  for (const char* p = name; *p; ++p) n += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  for (const char* prefix : {"attr_", "in_", "a_"}) {
    if (n.rfind(prefix, 0) == 0) {
      n.erase(0, std::strlen(prefix));
      break;
    }
  }
  uint32_t index = 0;
  // Only the last digit is the index. "texcoord12" leaves "texcoord1", which matches no name and
  // gives -1.
  if (!n.empty() && std::isdigit(static_cast<unsigned char>(n.back()))) {
    index = static_cast<uint32_t>(n.back() - '0');
    n.pop_back();
  }
  for (const UsageName& u : kUsageNames)
    if (n == u.name) return VertexAttributeLocation(u.usage, index);
  return -1;
}

// Writes to c only when the type is known; name, stage and register index are left to the caller.
bool DescribeUniformType(const std::string& type, uint32_t elements, ShaderConstant* c) {
  struct Shape {
    const char* name;
    uint32_t type, rows, columns;
  };
  static const Shape kShapes[] = {
      {"float", CT_FLOAT, 1, 1}, {"vec2", CT_FLOAT, 1, 2}, {"vec3", CT_FLOAT, 1, 3}, {"vec4", CT_FLOAT, 1, 4},
      {"int", CT_INT, 1, 1},     {"ivec2", CT_INT, 1, 2},  {"ivec3", CT_INT, 1, 3},  {"ivec4", CT_INT, 1, 4},
      {"bool", CT_BOOL, 1, 1},   {"bvec2", CT_BOOL, 1, 2}, {"bvec3", CT_BOOL, 1, 3}, {"bvec4", CT_BOOL, 1, 4},
      {"mat2", CT_FLOAT, 2, 2},  {"mat3", CT_FLOAT, 3, 3}, {"mat4", CT_FLOAT, 4, 4}, {"sampler2D", CT_SAMPLER2D, 1, 1},
  };
  for (const Shape& s : kShapes) {
    if (type != s.name) continue;
    c->type = s.type;
    c->rows = s.rows;
    c->columns = s.columns;
    c->elements = elements;
    if (s.type == CT_SAMPLER2D) {
      c->cls = CC_OBJECT;
      c->registerCount = 1;
      c->bytes = 4;
    } else {
      c->cls = s.rows > 1 ? CC_MATRIX_COLUMNS : s.columns > 1 ? CC_VECTOR : CC_SCALAR;
      // A row takes a whole register even if it fills only part of it, while bytes count the
      // components alone: mat3 with 2 elements has 6 registers and 72 bytes.
      c->registerCount = s.rows * elements;
      c->bytes = 4 * s.rows * s.columns * elements;
    }
    return true;
  }
  return false;
}

// Both counters are read and advanced, so a caller can carry one on into the next stage or start
// it afresh.
std::vector<ShaderConstant> DeclaredUniforms(const std::string& text, uint32_t stage, uint32_t* firstRegister,
                                             uint32_t* firstSampler) {
  std::vector<ShaderConstant> out;
  const std::string s = StripComments(text);
  size_t at = 0;
  while ((at = s.find("uniform", at)) != std::string::npos) {
    // Accepts "uniform" only as a whole word, not as part of a name such as "uniforms".
    const bool starts = at == 0 || !IdentChar(s[at - 1]);
    at += 7;
    if (!starts || (at < s.size() && IdentChar(s[at]))) continue;
    size_t end = s.find(';', at);
    if (end == std::string::npos) break;
    // "[precision] type name[N], name2 ..."
    std::string decl = s.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> words;
    std::string word;
    // The added space flushes the last word. A comma becomes a word of its own, so "a,b" splits
    // without spaces.
    for (char ch : decl + " ") {
      if (IdentChar(ch) || ch == '[' || ch == ']' || ch == ',') {
        if (ch == ',') {
          if (!word.empty()) words.push_back(word);
          words.emplace_back(",");
          word.clear();
        } else {
          word += ch;
        }
      } else if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    }
    size_t w = 0;
    while (w < words.size() && (words[w] == "lowp" || words[w] == "mediump" || words[w] == "highp")) ++w;
    if (w >= words.size()) continue;
    const std::string type = words[w++];
    // Every word left is a name of the same type: "vec4 a[2], b" from register 0 puts a at 0 and b
    // at 2.
    for (; w < words.size(); ++w) {
      if (words[w] == ",") continue;
      std::string name = words[w];
      uint32_t elements = 1;
      size_t bracket = name.find('[');
      if (bracket != std::string::npos) {
        elements = static_cast<uint32_t>(std::strtoul(name.c_str() + bracket + 1, nullptr, 10));
        name.resize(bracket);
        if (elements == 0) elements = 1;
      }
      ShaderConstant c;
      c.name = name;
      c.stage = stage;
      // An unknown type takes no register, so the names after it are numbered as if it were
      // absent.
      if (!DescribeUniformType(type, elements, &c)) continue;
      uint32_t* next = c.type == CT_SAMPLER2D ? firstSampler : firstRegister;
      c.registerIndex = *next;
      *next += c.registerCount;
      out.push_back(c);
    }
  }
  return out;
}

Result ShaderRegisterFiles::SetF(uint32_t stage, uint32_t reg, const float* data, uint32_t count) {
  // Subtracting after reg is known to be in range avoids the wrap that reg + count could have. A
  // count of 0 passes and writes nothing.
  if (!data || reg >= kShaderRegisters || count > kShaderRegisters - reg) return kErrInvalidCall;
  auto& file = m_files[stage == STAGE_VERTEX ? 1 : 0];
  for (uint32_t i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c) file[reg + i][c] = data[4 * i + c];
  return kOk;
}

// Integers go into the same file as floats, so a register holds whatever was written to it last,
// by any of the three setters.
Result ShaderRegisterFiles::SetI(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count) {
  if (!data || reg >= kShaderRegisters || count > kShaderRegisters - reg) return kErrInvalidCall;
  auto& file = m_files[stage == STAGE_VERTEX ? 1 : 0];
  for (uint32_t i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c) file[reg + i][c] = static_cast<float>(data[4 * i + c]);
  return kOk;
}

// Reads one integer per register, not four as SetI does; the other three components become 0.
Result ShaderRegisterFiles::SetB(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count) {
  if (!data || reg >= kShaderRegisters || count > kShaderRegisters - reg) return kErrInvalidCall;
  auto& file = m_files[stage == STAGE_VERTEX ? 1 : 0];
  for (uint32_t i = 0; i < count; ++i) file[reg + i] = {data[i] != 0 ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
  return kOk;
}

// The shift is multiplied by w to survive the perspective divide: with w = 2, a shift of 0.01 adds
// 0.02, which divides back to 0.01.
std::string WrapVertexText(const std::string& text) {
  return Rename(text) +
         "\n#undef main\n"
         "uniform vec2 vm_pixelShift;\n"
         "void main() {\n"
         "  vm_user_main();\n"
         "  gl_Position.xy += vm_pixelShift * gl_Position.w;\n"
         "}\n";
}

// Text that names gl_FragColor only in comments is returned unchanged, without an alpha test.
// Otherwise alpha is rounded to 0..255 before comparing, so 0.5 becomes 128. A vm_alphaFunc
// outside 2 to 8 discards every fragment, including the 0 a uniform holds after linking, so it
// must be set before drawing.
std::string WrapFragmentText(const std::string& text) {
  if (StripComments(text).find("gl_FragColor") == std::string::npos) return text;
  return Rename(text) +
         "\n#undef main\n"
         "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
         "uniform int vm_alphaFunc;\n"
         "uniform int vm_alphaRef;\n"
         "void main() {\n"
         "  vm_user_main();\n"
         "  int a = int(floor(gl_FragColor.a * 255.0 + 0.5));\n"
         "  bool pass = vm_alphaFunc == 8 || (vm_alphaFunc == 2 && a < vm_alphaRef) ||\n"
         "              (vm_alphaFunc == 3 && a == vm_alphaRef) || (vm_alphaFunc == 4 && a <= vm_alphaRef) ||\n"
         "              (vm_alphaFunc == 5 && a > vm_alphaRef) || (vm_alphaFunc == 6 && a != vm_alphaRef) ||\n"
         "              (vm_alphaFunc == 7 && a >= vm_alphaRef);\n"
         "  if (!pass) discard;\n"
         "}\n";
}

}  // namespace platform::gfx
