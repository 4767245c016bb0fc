#include "runner/vm/verifier.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/listing.h"

using namespace vm;

namespace {

__attribute__((format(printf, 3, 4))) bool Fail(std::string* error, int32_t offset, const char* format, ...) {
  if (error) {
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *error = "bytecode offset " + std::to_string(offset) + ": " + text;
  }
  return false;
}

bool Within(int64_t value, int32_t count) { return count < 0 || (value >= 0 && value < count); }

bool IsBranch(uint32_t word) {
  switch (HandlerOf(word)) {
    case kOpBranch:
    case kOpBranchTrue:
    case kOpBranchFalse:
    case kOpPushEnv:
    case kOpPopEnv:
      return (word & kBitBranchForm) && !(word & kBitOperand);
    default:
      return false;
  }
}

}  // namespace

bool VM_VerifyCode(const uint8_t* code, int32_t size, int32_t entryOffset, const VMVerifyLimits& limits,
                   std::string* error) {
  if (size < 0 || (size % 4) != 0) return Fail(error, 0, "the code length %d is not a whole number of words", size);
  if (size > 0 && !code) return Fail(error, 0, "no code bytes for %d bytes", size);
  if (entryOffset < 0 || entryOffset > size || (entryOffset % 4) != 0) {
    return Fail(error, 0, "the entry offset %d is not an instruction", entryOffset);
  }
  // Instruction starts (in words), then branch targets checked against them.
  std::vector<uint8_t> starts(static_cast<size_t>(size / 4) + 1, 0);
  std::vector<std::pair<int32_t, int64_t>> branches;
  int32_t pc = 0;
  while (pc < size) {
    starts[static_cast<size_t>(pc / 4)] = 1;
    const uint32_t word = Load<uint32_t>(code + pc);
    const uint8_t op = OpcodeByte(word);
    if (std::string(VM_OpcodeName(op)) == "unknown") return Fail(error, pc, "unknown instruction 0x%02x", op);
    const int32_t length = static_cast<int32_t>(InstructionLength(word));
    if (size - pc < length) return Fail(error, pc, "the operand runs past the end (%d bytes)", length - 4);
    const uint8_t* operand = code + pc + 4;
    const bool hasOperand = (word & kBitOperand) && length > 4;
    if (IsBranch(word)) branches.emplace_back(pc, static_cast<int64_t>(pc) + 4LL * BranchCount(word));
    switch (HandlerOf(word)) {
      case kOpPush:
        // Every push but .v (whose reference word is optional) and .e (an
        // immediate) reads its operand.
        if (!hasOperand && FirstType(word) != kTypeVar && FirstType(word) != kTypeImmediate) {
          return Fail(error, pc, "%s without its operand", VM_OpcodeName(op));
        }
        if (hasOperand && FirstType(word) == kTypeString && !Within(Load<int32_t>(operand), limits.strings)) {
          return Fail(error, pc, "string %d is not in the string table", Load<int32_t>(operand));
        }
        break;
      case kOpPushLocal:
      case kOpPushGlobal:
      case kOpPushBuiltin: {
        if (!hasOperand) return Fail(error, pc, "%s without its operand", VM_OpcodeName(op));
        const int64_t id = Load<uint32_t>(operand) & kRefIdMask;
        const int32_t limit = HandlerOf(word) == kOpPushLocal    ? limits.locals
                              : HandlerOf(word) == kOpPushGlobal ? limits.globals
                                                                 : limits.builtinVariables;
        const int64_t slot = HandlerOf(word) == kOpPushBuiltin ? id : id - kGameVariableIdBase;
        if (!Within(slot, limit)) return Fail(error, pc, "variable %lld is out of range", static_cast<long long>(id));
        break;
      }
      case kOpCall:
        if (FirstType(word) == kTypeInt32) {
          if (!hasOperand) return Fail(error, pc, "call.i without its function id");
          const int64_t id = Load<int32_t>(operand);
          bool ok;
          if (id < kScriptIdBase) {
            ok = id >= 0 && Within(id, limits.functions);
          } else if (id == kScriptExecuteId) {
            ok = true;
          } else if (id <= kExtensionIdBase) {
            ok = Within(id - kScriptIdBase, limits.scripts);
          } else {
            ok = Within(id - kExtensionIdBase, limits.extensionFunctions);
          }
          if (!ok) return Fail(error, pc, "call of function id %lld, which does not exist", static_cast<long long>(id));
          if (id < kScriptIdBase && limits.builtinArgCounts) {
            const RFunction* entry = Function_Entry(static_cast<int32_t>(id));
            const int argc = Immediate(word);
            if (!entry) return Fail(error, pc, "call of built-in %lld, which is not registered", static_cast<long long>(id));
            if (!Function_ArgCountFits(*entry, argc)) {
              return Fail(error, pc, "call of %s with %d arguments, which takes %d", entry->name, argc,
                          static_cast<int>(entry->argCount));
            }
          }
        }
        break;
      default:
        break;
    }
    pc += length;
  }
  starts[static_cast<size_t>(size / 4)] = 1;
  for (const auto& [at, target] : branches) {
    if (target < 0 || target > size || !starts[static_cast<size_t>(target / 4)]) {
      return Fail(error, at, "the branch target %lld is not an instruction", static_cast<long long>(target));
    }
  }
  if (!starts[static_cast<size_t>(entryOffset / 4)]) {
    return Fail(error, 0, "the entry offset %d is not an instruction", entryOffset);
  }
  return true;
}
