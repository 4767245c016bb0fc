// A small assembler for interpreter tests. Its opcode and type tables are its
// own (written from the instruction set, not taken from the interpreter), so
// a wrong table in the interpreter shows up as a failing test.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vmtest {

// Data types.
enum T : uint8_t { D = 0, F = 1, I = 2, L = 3, B = 4, V = 5, S = 6, DS = 7, DEL = 8, UNDEF = 9, E = 15 };

// Opcode bytes.
namespace op {
inline constexpr uint8_t kPush = 0xC0, kPushV = 0x80, kPushLoc = 0xC1, kPushGlb = 0xC2, kPushBltn = 0xC3, kPushI = 0x84,
                         kPop = 0x45, kPopV = 0x05, kDup = 0x86, kConv = 0x07, kMul = 0x08, kDiv = 0x09, kRem = 0x0A,
                         kMod = 0x0B, kAdd = 0x0C, kSub = 0x0D, kAnd = 0x0E, kOr = 0x0F, kXor = 0x10, kNeg = 0x11,
                         kNot = 0x12, kShl = 0x13, kShr = 0x14, kSet = 0x15, kB = 0xB6, kBt = 0xB7, kBf = 0xB8,
                         kCall = 0xD9, kCallV = 0x99, kPushEnv = 0xBA, kPopEnv = 0xBB, kRet = 0x9C, kExit = 0x9D,
                         kPopZ = 0x9E, kBreak = 0xFF;
}

// Variable reference word bits.
inline constexpr uint32_t kNoIndex = 1u << 31;
inline constexpr uint32_t kInstanceId = 1u << 30;
inline constexpr uint32_t kSelectorInWord = 1u << 29;
inline constexpr uint32_t kDeclare = 1u << 28;

inline constexpr int32_t kVarBase = 100000;

// Comparison kinds of set.
enum Cmp : uint8_t { LT = 1, LE = 2, EQ = 3, NE = 4, GE = 5, GT = 6 };

inline uint32_t Word(uint8_t opcode, uint8_t first, uint8_t second, uint16_t imm) {
  return (uint32_t(opcode) << 24) | (uint32_t(second & 0xF) << 20) | (uint32_t(first & 0xF) << 16) | imm;
}

class Asm {
 public:
  struct Label {
    int id;
  };

  std::vector<uint8_t> bytes;

  int32_t Here() const { return static_cast<int32_t>(bytes.size()); }

  Asm& Emit32(uint32_t w) {
    uint8_t b[4];
    std::memcpy(b, &w, 4);
    bytes.insert(bytes.end(), b, b + 4);
    return *this;
  }
  template <typename V>
  Asm& EmitRaw(V v) {
    uint8_t b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    bytes.insert(bytes.end(), b, b + sizeof v);
    return *this;
  }
  Asm& Op(uint8_t opcode, uint8_t first = 0, uint8_t second = 0, uint16_t imm = 0) {
    return Emit32(Word(opcode, first, second, imm));
  }

  // ---- constants ----
  Asm& PushD(double v) { return Op(op::kPush, D).EmitRaw(v); }
  Asm& PushF(float v) { return Op(op::kPush, F).EmitRaw(v); }
  Asm& PushInt(int32_t v) { return Op(op::kPush, I).EmitRaw(v); }
  Asm& PushL(int64_t v) { return Op(op::kPush, L).EmitRaw(v); }
  Asm& PushB(int32_t v) { return Op(op::kPush, B).EmitRaw(v); }
  Asm& PushS(int32_t index) { return Op(op::kPush, S).EmitRaw(index); }
  Asm& PushE(int16_t v) { return Op(op::kPush, E, 0, static_cast<uint16_t>(v)); }
  Asm& PushI(int16_t v) { return Op(op::kPushI, I, 0, static_cast<uint16_t>(v)); }

  // ---- variables ----
  // push.v with a reference word and an immediate.
  Asm& PushVar(uint32_t ref, int16_t imm) { return Op(op::kPush, V, 0, static_cast<uint16_t>(imm)).Emit32(ref); }
  // push.v of slot `slot` through a selector in the word, no index.
  Asm& PushSel(int16_t selector, int32_t slot) {
    return PushVar(kNoIndex | kSelectorInWord | uint32_t(kVarBase + slot), selector);
  }
  Asm& PushSelf(int32_t slot) { return PushSel(-1, slot); }
  Asm& PushLocal(int32_t slot) { return Op(op::kPushLoc, V).Emit32(uint32_t(kVarBase + slot)); }
  Asm& PushGlobal(int32_t slot) { return Op(op::kPushGlb, V).Emit32(uint32_t(kVarBase + slot)); }
  Asm& PushBuiltin(int32_t index) { return Op(op::kPushBltn, V).Emit32(uint32_t(index)); }
  // pop with first type `first` (.v or .i) and value type `second`.
  Asm& PopVar(uint8_t first, uint8_t second, uint32_t ref, int16_t imm) {
    return Op(op::kPop, first, second, static_cast<uint16_t>(imm)).Emit32(ref);
  }
  Asm& PopSel(int16_t selector, int32_t slot, uint8_t valueType = V) {
    const uint32_t ref = kNoIndex | kSelectorInWord | uint32_t(kVarBase + slot);
    return valueType == V ? PopVar(V, V, ref, selector) : PopVar(I, valueType, ref, selector);
  }
  Asm& PopSelf(int32_t slot, uint8_t valueType = V) { return PopSel(-1, slot, valueType); }
  // pop.e: swap `n` words beneath an item of type t, then drop `drop` words.
  Asm& PopSwap(uint8_t t, int8_t n, int8_t drop) {
    return Op(op::kPop, E, t, static_cast<uint16_t>((uint8_t(drop) << 8) | uint8_t(n)));
  }

  // ---- operators (right = first type, the stack top; left = second type) ----
  Asm& Bin(uint8_t opcode, uint8_t right, uint8_t left, uint8_t form = 0) {
    return Op(opcode, right, left, static_cast<uint16_t>(form << 8));
  }
  Asm& Conv(uint8_t from, uint8_t to) { return Op(op::kConv, from, to); }
  Asm& Set(Cmp kind, uint8_t right, uint8_t left) { return Op(op::kSet, right, left, uint16_t(kind << 8)); }
  Asm& Neg(uint8_t t) { return Op(op::kNeg, t); }
  Asm& Not(uint8_t t) { return Op(op::kNot, t); }
  Asm& Shr(uint8_t right, uint8_t left, bool zeroFill) { return Op(op::kShr, right, left, zeroFill ? 0x8000 : 0); }

  // ---- stack ----
  Asm& Dup(uint8_t t, uint16_t imm) { return Op(op::kDup, t, 0, imm); }
  Asm& PopZ(uint8_t t) { return Op(op::kPopZ, t); }
  Asm& Break(uint16_t sub) { return Op(op::kBreak, E, 0, sub); }

  // ---- calls and returns ----
  Asm& Call(int32_t id, uint16_t argc) { return Op(op::kCall, I, 0, argc).EmitRaw(id); }
  Asm& Ret(uint8_t t = V) { return Op(op::kRet, t); }
  Asm& Exit() { return Op(op::kExit); }

  // ---- labels and branches ----
  Label NewLabel() {
    targets_.push_back(-1);
    return Label{static_cast<int>(targets_.size() - 1)};
  }
  Asm& Bind(Label l) {
    targets_[l.id] = Here();
    Resolve();
    return *this;
  }
  Asm& Branch(uint8_t opcode, Label l, uint32_t extraBits = 0) {
    fixups_.push_back({Here(), l.id});
    Emit32((uint32_t(opcode) << 24) | extraBits);
    Resolve();
    return *this;
  }
  Asm& Jmp(Label l) { return Branch(op::kB, l); }
  Asm& Bt(Label l) { return Branch(op::kBt, l); }
  Asm& Bf(Label l) { return Branch(op::kBf, l); }
  Asm& PushEnv(Label l) { return Branch(op::kPushEnv, l); }
  Asm& PopEnv(Label l) { return Branch(op::kPopEnv, l); }
  // A branch word with a raw count (tests of the encoding).
  Asm& BranchCount(uint8_t opcode, int32_t count) {
    return Emit32((uint32_t(opcode) << 24) | (uint32_t(count) & 0x7FFFFF));
  }

  // Checks every label was bound.
  std::vector<uint8_t> Finish() const {
    for (const Fixup& f : fixups_) {
      if (targets_[f.label] < 0) throw std::logic_error("unbound label");
    }
    return bytes;
  }

 private:
  struct Fixup {
    int32_t at;
    int label;
  };
  void Resolve() {
    for (const Fixup& f : fixups_) {
      const int32_t target = targets_[f.label];
      if (target < 0) continue;
      uint32_t w;
      std::memcpy(&w, &bytes[f.at], 4);
      w = (w & 0xFF800000u) | (uint32_t((target - f.at) / 4) & 0x7FFFFF);
      std::memcpy(&bytes[f.at], &w, 4);
    }
  }
  std::vector<int32_t> targets_;
  std::vector<Fixup> fixups_;
};

}  // namespace vmtest
