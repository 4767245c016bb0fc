// The instruction set of the bytecode interpreter.
//
// An instruction is one little-endian 32-bit word, followed by an operand
// when bit 30 is set. The opcode byte is bits 24-31 and its low five bits pick
// one of 32 handlers; bits 16-19 and 20-23 hold the first and second data
// type; bits 0-15 are an immediate whose meaning belongs to the opcode. In
// the branch form (bit 29 set, bit 30 clear) bits 0-22 are a signed count of
// words relative to the branch itself.
#pragma once

#include <cstdint>
#include <cstring>

namespace vm {

// ---- data types (four-bit codes) ----
enum DataType : uint8_t {
  kTypeDouble = 0,       // .d
  kTypeFloat = 1,        // .f
  kTypeInt32 = 2,        // .i
  kTypeInt64 = 3,        // .l
  kTypeBool = 4,         // .b
  kTypeVar = 5,          // .v
  kTypeString = 6,       // .s
  kTypeDebugString = 7,  // .ds
  kTypeDelete = 8,       // pop.v forms of the object model
  kTypeUndefined = 9,
  kTypeImmediate = 15,  // .e
};

// ---- handlers (the opcode byte's low five bits) ----
enum Handler : uint8_t {
  kOpPush = 0,
  kOpPushLocal = 1,
  kOpPushGlobal = 2,
  kOpPushBuiltin = 3,
  kOpPushImmediate = 4,
  kOpPop = 5,
  kOpDup = 6,
  kOpConv = 7,
  kOpMul = 8,
  kOpDiv = 9,
  kOpRem = 10,
  kOpMod = 11,
  kOpAdd = 12,
  kOpSub = 13,
  kOpAnd = 14,
  kOpOr = 15,
  kOpXor = 16,
  kOpNeg = 17,
  kOpNot = 18,
  kOpShl = 19,
  kOpShr = 20,
  kOpSet = 21,
  kOpBranch = 22,
  kOpBranchTrue = 23,
  kOpBranchFalse = 24,
  kOpCall = 25,
  kOpPushEnv = 26,
  kOpPopEnv = 27,
  kOpRet = 28,
  kOpExit = 29,
  kOpPopNull = 30,
  kOpBreak = 31,
};

inline constexpr uint32_t kBitOneType = 1u << 31;
inline constexpr uint32_t kBitOperand = 1u << 30;
inline constexpr uint32_t kBitBranchForm = 1u << 29;
// pushenv: the with-block is over an object value on the stack.
inline constexpr uint32_t kBitPushEnvObject = 1u << 23;

// The word a breakpoint writes over an instruction (break, sub-code 0), and the
// word a finished step runs in place of the real one.
inline constexpr uint32_t kBreakpointWord = 0xFFFF0000u;
inline constexpr uint32_t kStepStopWord = 0xFF0F0000u;
// break sub-code: check the int32 on top of the stack as an array index.
inline constexpr uint16_t kBreakCheckIndex = 0xFFFF;
// popenv type byte: leave the with-block early.
inline constexpr uint8_t kPopEnvBreakOut = 0xF0;

// Variable reference word (operand of push.v / pop.v).
inline constexpr uint32_t kRefIdMask = 0x0FFFFFFF;
inline constexpr uint32_t kRefDeclare = 1u << 28;
inline constexpr uint32_t kRefSelectorInWord = 1u << 29;
inline constexpr uint32_t kRefInstanceId = 1u << 30;
inline constexpr uint32_t kRefNoIndex = 1u << 31;

// ---- field access ----
inline constexpr uint8_t OpcodeByte(uint32_t w) { return static_cast<uint8_t>(w >> 24); }
inline constexpr uint8_t HandlerOf(uint32_t w) { return (w >> 24) & 0x1F; }
inline constexpr uint8_t FirstType(uint32_t w) { return (w >> 16) & 0xF; }
inline constexpr uint8_t SecondType(uint32_t w) { return (w >> 20) & 0xF; }
inline constexpr uint8_t TypeByte(uint32_t w) { return static_cast<uint8_t>(w >> 16); }
inline constexpr uint16_t Immediate(uint32_t w) { return static_cast<uint16_t>(w); }
inline constexpr int32_t SignedImmediate(uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); }
// Bits 8-11: comparison kind of set, operator form of the arithmetic handlers.
inline constexpr uint32_t OperatorForm(uint32_t w) { return (w >> 8) & 0xF; }
// Signed 23-bit word count of the branch form.
inline constexpr int32_t BranchCount(uint32_t w) { return static_cast<int32_t>((w & 0x7FFFFF) << 9) >> 9; }

// Operand size by data type: 8 for .d and .l, 4 for .f .i .b .v .s .ds, else 0.
inline constexpr uint8_t kOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr int Code_GetTypeSize(uint32_t type) { return kOperandSize[type & 0xF]; }

// Size of a stack item by data type: .d 8, .f 4, .i 4, .l 8, .b 4, .v 16, .s 4,
// every other code 0.
inline constexpr uint8_t kStackItemSize[16] = {8, 4, 4, 8, 4, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr int VM_StackTypeSize(uint32_t type) { return type < 16 ? kStackItemSize[type] : 0; }

// Length in bytes of the instruction whose word is w (the word and its operand).
inline constexpr uint32_t InstructionLength(uint32_t w) {
  return 4u + ((w & kBitOperand) ? kOperandSize[FirstType(w)] : 0u);
}

// Unaligned little-endian access to code and stack bytes.
template <typename T>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
inline void Store(uint8_t* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace vm
