/*
 * Turns VM bytecode into a text listing and maps bytecode offsets back to source text. For a
 * listing, VM_ListCode steps through a buffer, and VM_ListInstruction decodes and prints one
 * instruction and returns the offset of the next. For source lookup, DebugInfo_FindLineEntry picks
 * the table pair covering a code offset; such a pair gives Code_FindLineDirective its line number
 * and name, and DebugInfo_GetSourceLine the text of the line. The only mutable state kept between
 * calls is that last function's static buffer.
 */
#include "runner/vm/listing.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/vm.h"

using namespace vm;

// Matches the whole opcode byte, flag bits included, so 0x45 is "pop" but 0x05 is "popv". Both
// call encodings share one name; VM_ListInstruction tells them apart by the byte.
const char* VM_OpcodeName(uint8_t opcodeByte) {
  switch (opcodeByte) {
    case 0xC0: return "push";
    case 0x80: return "pushv";
    case 0xC1: return "push.l";
    case 0xC2: return "push.g";
    case 0xC3: return "push.b";
    case 0x84: return "push.i";
    case 0x45: return "pop";
    case 0x05: return "popv";
    case 0x86: return "dup";
    case 0x07: return "conv";
    case 0x08: return "mul";
    case 0x09: return "div";
    case 0x0A: return "rem";
    case 0x0B: return "mod";
    case 0x0C: return "add";
    case 0x0D: return "sub";
    case 0x0E: return "and";
    case 0x0F: return "or";
    case 0x10: return "xor";
    case 0x11: return "neg";
    case 0x12: return "not";
    case 0x13: return "shl";
    case 0x14: return "shr";
    case 0x15: return "set";
    case 0xB6: return "b";
    case 0xB7: return "bt";
    case 0xB8: return "bf";
    case 0xD9:
    case 0x99: return "call";
    case 0xBA: return "pushenv";
    case 0xBB: return "popenv";
    case 0x9C: return "ret";
    case 0x9D: return "exit";
    case 0x9E: return "popz";
    case 0xFF: return "break";
    default: return "unknown";
  }
}

const char* VM_TypeSuffix(uint8_t type) {
  static const char* const suffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                           "",   "",   "",   "",   "",   "",   "",   ".e"};
  // The mask keeps the index inside the 16 entries; types 8 to 14 yield an empty suffix.
  return suffixes[type & 0xF];
}

std::string VM_Mnemonic(uint32_t word) {
  const uint8_t op = OpcodeByte(word);
  std::string text = VM_OpcodeName(op);
  // Bit 7 of the opcode byte marks one-type instructions, bit 5 the branch
  // form (no types).
  const bool oneType = (op & 0x80) != 0;
  // This test must come before any suffix is added: 0xB6 has bit 5 set and stays plain "b", while
  // 0x07 has neither bit and gets two suffixes, as in "conv.i.v".
  if (op & 0x20) return text;
  text += VM_TypeSuffix(FirstType(word));
  if (!oneType) text += VM_TypeSuffix(SecondType(word));
  return text;
}

namespace {

void PadTo(std::string& line, size_t column) {
  if (line.size() < column) line.append(column - line.size(), ' ');
}

void AppendF(std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& line, const char* format, ...) {
  // Each call adds at most 511 characters, since vsnprintf cuts longer text to fit; a long string
  // operand is therefore shortened in the listing.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  line += buffer;
}

}  // namespace

// Returns the offset to continue from. Unusable input, or fewer than four bytes left, returns
// size, which ends a caller's loop without printing anything.
int32_t VM_ListInstruction(const char* codeName, const uint8_t* code, int32_t size, int32_t offset,
                           tagIConsole* console) {
  if (!code || offset < 0 || size - offset < 4) return size;
  const uint32_t word = Load<uint32_t>(code + offset);
  int32_t next = offset + static_cast<int32_t>(InstructionLength(word));
  const bool truncated = next > size;
  // An instruction running past the end still has its remaining bytes dumped, but its operand is
  // not decoded, because those loads would read beyond size.
  if (truncated) next = size;

  std::string line;
  AppendF(line, "%08x : ", static_cast<uint32_t>(offset));
  for (int32_t i = offset; i < next; ++i) AppendF(line, "%02x", code[i]);
  // The offset prefix takes 11 characters and a 12-byte instruction 24 hex digits, 35 in all, so
  // column 36 still leaves a space before the mnemonic.
  PadTo(line, 36);
  const uint8_t op = OpcodeByte(word);
  line += VM_Mnemonic(word);
  // The operand column counts each type suffix as two characters, whatever
  // its length: a ".ds" suffix sets the operand one column further on.
  size_t counted = line.size();
  if (!(op & 0x20)) {
    counted = counted + 2 - std::strlen(VM_TypeSuffix(FirstType(word)));
    if (!(op & 0x80)) counted = counted + 2 - std::strlen(VM_TypeSuffix(SecondType(word)));
  }
  if (counted < 46) line.append(46 - counted, ' ');
  if ((word & kBitOperand) && !truncated) {
    const uint8_t* operand = code + offset + 4;
    switch (FirstType(word)) {
      case kTypeDouble: AppendF(line, "%f", Load<double>(operand)); break;
      case kTypeFloat: AppendF(line, "%f", static_cast<double>(Load<float>(operand))); break;
      case kTypeInt32: {
        const int32_t v = Load<int32_t>(operand);
        // Only the 0xD9 call form treats its operand as a function table index, and only below
        // kScriptIdBase; other values print as plain numbers.
        const RFunction* f = (op == 0xD9 && v >= 0 && v < kScriptIdBase) ? Function_Entry(v) : nullptr;
        if (f) {
          AppendF(line, "%s", f->name);
        } else {
          AppendF(line, "%d", v);
        }
        break;
      }
      case kTypeInt64: AppendF(line, "%" PRId64, Load<int64_t>(operand)); break;
      case kTypeBool: line += Load<int32_t>(operand) == 1 ? "true" : "false"; break;
      case kTypeVar: {
        const uint32_t ref = Load<uint32_t>(operand);
        // The variable's selector is the signed immediate of the instruction word, usable only
        // when the reference has this flag. The id comes from the reference's low-level mask,
        // kRefIdMask.
        if (!(ref & kRefSelectorInWord)) {
          line += "$unknown$";
        } else {
          const int32_t selector = SignedImmediate(word) + ((ref & kRefInstanceId) ? kGameVariableIdBase : 0);
          AppendF(line, "$%s$", Code_Variable_GetName(codeName, selector, static_cast<int32_t>(ref & kRefIdMask)));
        }
        break;
      }
      case kTypeString: {
        // The lookup service is optional: without it, or when it finds no text, the operand prints
        // as an empty quoted string.
        const auto lookup = VM_Services().packageString;
        const char* text = lookup ? lookup(Load<int32_t>(operand)) : nullptr;
        AppendF(line, "\"%s\"", text ? text : "");
        break;
      }
      case kTypeDebugString: {
        const char* text = VM_DebugString(Load<int32_t>(operand));
        AppendF(line, "\"%s\"", text ? text : "");
        break;
      }
      case kTypeImmediate: AppendF(line, "%d", SignedImmediate(word)); break;
      default: break;
    }
  } else if (!(word & kBitOperand) && (word & kBitBranchForm)) {
    // Branch counts are in 4-byte words relative to the branch itself: a count of 3 at offset 0x10
    // prints 0x0000001c.
    AppendF(line, "0x%08x", static_cast<uint32_t>(offset + BranchCount(word) * 4));
  }
  line += "\n";
  // The line goes through "%s" because operand text may itself contain percent signs. With no
  // console the next offset is still computed.
  if (console) console->Output("%s", line.c_str());
  return next;
}

void VM_ListCode(const char* codeName, const VMBuffer* code, tagIConsole* console) {
  if (!code) return;
  for (int32_t offset = 0; offset < code->Size();) {
    offset = VM_ListInstruction(codeName, code->Data(), code->Size(), offset, console);
  }
}

// ---------------------------------------------------------------------------
// Source lines

const uint8_t* DebugInfo_FindLineEntry(const VMBuffer* lineTable, int32_t codeOffset) {
  // Pairs are 8 bytes, code offset first and source position second, and must be sorted by offset
  // because the scan stops at the first larger one. With offsets 0, 8 and 20, code offset 12 gives
  // the pair for 8; an offset before the first pair gives null. The result points into the table's
  // own data, so it must not outlive it.
  if (!lineTable) return nullptr;
  const int32_t pairs = lineTable->Size() / 8;
  const uint8_t* found = nullptr;
  for (int32_t i = 0; i < pairs; ++i) {
    const uint8_t* pair = lineTable->Data() + 8 * i;
    if (Load<int32_t>(pair) > codeOffset) break;
    found = pair;
  }
  return found;
}

// Walks back from the pair's position, counting newlines until one is followed by a directive or
// the text begins. Returns -1 without a usable position. A name stored through the last parameter
// is allocated with malloc and belongs to the caller, who must free it.
int32_t Code_FindLineDirective(const uint8_t* pair, const char* source, char** name) {
  // Cleared first, so every early return, and a failed allocation, leaves the caller with null.
  if (name) *name = nullptr;
  if (!pair) return -1;
  if (!source) source = "";
  const int64_t length = static_cast<int64_t>(std::strlen(source));
  int64_t pos = Load<int32_t>(pair + 4);
  if (pos > length) pos = length - 1;
  if (pos < 0) return -1;
  if (pos == 0) return 1;
  static constexpr char kDirective[] = "#line ";
  int32_t count = 0;
  for (int64_t i = pos;;) {
    if (source[i] == '\n') {
      const char* after = source + i + 1;
      if (std::strncmp(after, kDirective, sizeof kDirective - 1) == 0) {
        const char* p = after + sizeof kDirective - 1;
        const char* nameStart = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
        if (name) {
          const size_t n = static_cast<size_t>(p - nameStart);
          *name = static_cast<char*>(std::malloc(n + 1));
          if (*name) {
            std::memcpy(*name, nameStart, n);
            (*name)[n] = '\0';
          }
        }
        while (*p == ' ' || *p == '\t') ++p;
        const int32_t first = static_cast<int32_t>(std::strtol(p, nullptr, 10));
        // The count includes the newline ending the directive itself, hence the minus one. In
        // "x\n#line foo 10\na\nb", starting at b counts two newlines before the match, giving 10 +
        // 2 - 1 = 11.
        return first + count - 1;
      }
      ++count;
    }
    if (i == 0) return count + 1;
    // Steps back a whole UTF-8 character, skipping continuation bytes (10xxxxxx).
    --i;
    while (i > 0 && (static_cast<unsigned char>(source[i]) & 0xC0) == 0x80) --i;
  }
}

namespace {

// Length in bytes of the UTF-8 character starting with byte c (1 for a stray byte).
int CharLength(unsigned char c) {
  // Tested from the highest lead byte down: 0xE2 fails the first test and gives 3. The result is
  // at least 1, so scans always advance.
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

// The text is returned in a static buffer that the next call overwrites, so callers must copy what
// they want to keep.
const char* DebugInfo_GetSourceLine(const uint8_t* pair, const char* source) {
  static char buffer[256];
  if (!pair) return "<unknown source line>";
  if (!source) source = "";
  const size_t bytes = std::strlen(source);
  // Character offsets of the text, bounded by its end.
  int64_t characters = 0;
  // Clamping the step to the bytes left keeps a character cut off at the end from carrying the
  // scan past the terminator.
  for (size_t i = 0; i < bytes; i += std::min<size_t>(CharLength(source[i]), bytes - i)) ++characters;
  int64_t pos = Load<int32_t>(pair + 4);
  if (pos > characters) pos = characters - 1;
  size_t lineStart = 0;
  size_t i = 0;
  for (int64_t walked = 0; walked < pos && i < bytes; ++walked) {
    const size_t step = std::min<size_t>(CharLength(source[i]), bytes - i);
    // In "ab\ncd" with position 4, the walk passes the newline at index 2 and sets the line start
    // to 3, so "cd" is returned.
    if (source[i] == '\n') lineStart = i + 1;
    i += step;
  }
  size_t out = 0;
  for (size_t k = lineStart; k < bytes && source[k] != '\r' && source[k] != '\n';) {
    const size_t step = std::min<size_t>(CharLength(source[k]), bytes - k);
    // Stops before a character that would not fit whole, leaving one byte for the terminator: with
    // 254 bytes stored, a 3-byte character is dropped rather than split.
    if (out + step > sizeof buffer - 1) break;
    std::memcpy(buffer + out, source + k, step);
    out += step;
    k += step;
  }
  buffer[out] = '\0';
  return buffer;
}
