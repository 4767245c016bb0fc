// Operator instructions: each case pushes a left and a right operand, runs
// one instruction and compares the result (or the error text).
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string>

#include "runner/core/text.h"
#include "runner/vm/js_internal.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/vm_lifetime.h"
#include "tests/vm/vm_fixture.h"

namespace vmtest {
namespace {

// An operand: a raw item of its type, or a .v read from a self slot.
struct Opnd {
  uint8_t type;
  double real = 0;  // .d .f .i .b .l payloads
  int64_t whole = 0;
  int32_t stringIndex = -1;        // .s items
  RValue value = MakeUndefined();  // .v values (strings made by the test)
};

Opnd Dv(double d) { return Opnd{D, d}; }
Opnd Fv(float f) { return Opnd{F, f}; }
Opnd Iv(int32_t i) { return Opnd{I, 0, i}; }
Opnd Lv(int64_t l) { return Opnd{L, 0, l}; }
Opnd Bv(int32_t b) { return Opnd{B, 0, b}; }
Opnd Sv(int32_t index) { return Opnd{S, 0, 0, index}; }
Opnd Vv(RValue v) { return Opnd{V, 0, 0, -1, v}; }
RValue Str(const char* text) {
  RValue v = MakeUndefined();
  RValue_InitString(&v, text);
  return v;
}
// A string record that says it holds `length` bytes over a one-byte buffer,
// with references enough that no release frees it: an operation that checks
// the length it would make before copying reads none of the missing bytes.
RValue ClaimedLength(uint32_t length) {
  static char byte[] = "x";
  static RefString record;
  record = RefString{byte, 1 << 30, length};
  RValue v = MakeUndefined();
  v.str = &record;
  v.flags = 0;
  v.kind = KIND_STRING;
  return v;
}
RValue Undef() { return MakeUndefined(); }
RValue Null() {
  RValue v = MakeUndefined();
  v.kind = KIND_NULL;
  return v;
}
// A real whose kind word carries bits above the kind: malformed.
RValue FlaggedReal() {
  RValue v = MakeReal(1);
  v.kind |= 0x1000000;
  return v;
}
RValue Arr() {
  RValue v = MakeUndefined();
  RValue one = MakeReal(1);
  RValue_SetElement(&v, &one, 0);
  return v;
}

// What a case expects: a result of a kind (real payload or text), or an error.
struct Expect {
  uint32_t kind;
  double real = 0;
  const char* text = nullptr;
  const char* error = nullptr;
};
Expect Real(double d) { return Expect{KIND_REAL, d}; }
Expect Int32(int32_t i) { return Expect{KIND_INT32, double(i)}; }
Expect Int64(int64_t l) { return Expect{KIND_INT64, double(l)}; }
Expect BoolKind(double d) { return Expect{KIND_BOOL, d}; }
Expect Text(const char* t) { return Expect{KIND_STRING, 0, t}; }
Expect Error(const char* e) { return Expect{0, 0, nullptr, e}; }

class Operators : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    strings = {"ab",   "cd",  "abc",      "abd", "",   "12abc", "99999999999", "True",  "true",
               "0x10", "inf", " -1.5e2x", "1e",  ".5", "1e400", "-1e400x",     "1e-400"};
  }

  void PushOperand(Asm& a, Opnd& o, int slot) {
    switch (o.type) {
      case D: a.PushD(o.real); break;
      case F: a.PushF(static_cast<float>(o.real)); break;
      case I: a.PushInt(static_cast<int32_t>(o.whole)); break;
      case L: a.PushL(o.whole); break;
      case B: a.PushB(static_cast<int32_t>(o.whole)); break;
      case S: a.PushS(o.stringIndex); break;
      case V:
        RValue_Release(&self.slots[slot]);
        self.slots[slot] = o.value;  // the slot takes the test's reference
        o.value = MakeUndefined();
        a.PushSelf(slot);
        break;
      default: break;
    }
  }

  // Runs left, right, the instruction word, then turns a raw result of
  // `resultType` into a value.
  void Check(const char* what, uint32_t word, Opnd left, Opnd right, uint8_t resultType, const Expect& e,
             bool twoOperands = true) {
    SCOPED_TRACE(what);
    Errors().clear();
    Asm a;
    PushOperand(a, left, 0);
    if (twoOperands) PushOperand(a, right, 1);
    a.Emit32(word);
    if (resultType != V) a.Conv(resultType, V);
    a.Ret(V);
    RValue r = Run(a);
    if (e.error) {
      EXPECT_EQ(OnlyError(), e.error);
    } else {
      EXPECT_EQ(OnlyError(), "");
      EXPECT_EQ(r.Kind(), e.kind);
      if (e.text) {
        ASSERT_EQ(r.Kind(), KIND_STRING);
        EXPECT_STREQ(r.str->text ? r.str->text : "", e.text);
      } else if (e.kind == KIND_INT32) {
        EXPECT_EQ(r.v32, static_cast<int32_t>(e.real));
      } else if (e.kind == KIND_INT64) {
        EXPECT_EQ(static_cast<double>(r.v64), e.real);
      } else if (std::isnan(e.real)) {
        EXPECT_TRUE(std::isnan(r.real));
      } else {
        EXPECT_EQ(r.real, e.real);
        EXPECT_EQ(std::signbit(r.real), std::signbit(e.real));
      }
    }
    RValue_Release(&r);
    EXPECT_EQ(VMHandle_LiveCount(), 0);
  }
};

uint32_t W(uint8_t opcode, uint8_t right, uint8_t left, uint16_t imm = 0) { return Word(opcode, right, left, imm); }

TEST_F(Operators, Arithmetic) {
  const double inf = std::numeric_limits<double>::infinity();
  Check("int32 + real", W(op::kAdd, V, V), Vv(MakeInt32(2)), Vv(MakeReal(0.5)), V, Real(2.5));
  Check("real + int32", W(op::kAdd, V, V), Vv(MakeReal(0.5)), Vv(MakeInt32(2)), V, Real(2.5));
  Check("int32 wraps", W(op::kAdd, V, V), Vv(MakeInt32(2147483647)), Vv(MakeInt32(1)), V, Int32(INT32_MIN));
  Check("int64 wraps", W(op::kAdd, L, L), Lv(INT64_MAX), Lv(1), L, Real(-9223372036854775808.0));
  Check("int64 value", W(op::kSub, V, V), Vv(MakeInt64(10)), Vv(MakeInt32(3)), V, Int64(7));
  Check("concatenation", W(op::kAdd, S, S), Sv(0), Sv(1), S, Text("abcd"));
  Check("number + string", W(op::kAdd, S, D), Dv(1), Sv(0), V, Error("DoAdd :: Execution Error"));
  Check("repetition", W(op::kMul, S, V), Vv(MakeReal(3)), Sv(0), V, Text("ababab"));
  Check("repetition 0", W(op::kMul, S, V), Vv(MakeReal(0)), Sv(0), V, Text(""));
  Check("repetition -2", W(op::kMul, S, V), Vv(MakeReal(-2)), Sv(0), V, Text(""));
  Check("repetition 2.9", W(op::kMul, S, D), Dv(2.9), Sv(0), S, Text("abab"));
  // A string item without a record (an entry the string table lacks) is an
  // empty text to both.
  Check("concatenation with a missing text", W(op::kAdd, S, S), Sv(99), Sv(0), S, Text("ab"));
  Check("repetition of a missing text", W(op::kMul, S, D), Dv(3), Sv(99), S, Text(""));
  // 2^30 copies of two bytes pass the longest text: an error, never a text
  // cut to 32 bits or an empty one.
  Check("repetition past the longest text", W(op::kMul, S, I), Iv(1 << 30), Sv(0), S, Error(kTextTooLongError));
  Check("repetition up to the longest text", W(op::kMul, S, I), Iv(0x7FFFFFF1), Sv(4), S, Text(""));
  // Joined texts one byte past the longest text: the error, with nothing
  // copied (the left text's bytes are not there to copy).
  Check("concatenation past the longest text", W(op::kAdd, S, V), Vv(ClaimedLength(kLongestText - 1)), Sv(0), V,
        Error(kTextTooLongError));
  Check("string on the left of mul", W(op::kMul, D, S), Sv(0), Dv(2), V, Error("DoMul :: Execution Error"));
  Check("integer division", W(op::kDiv, I, I), Iv(-7), Iv(2), I, Real(-3));
  Check("real division by 0", W(op::kDiv, D, D), Dv(1), Dv(0), D, Real(inf));
  Check("integer division by 0", W(op::kDiv, I, I), Iv(1), Iv(0), I, Error("DoDiv :: Divide by zero"));
  Check("smallest int / -1", W(op::kDiv, I, I), Iv(INT32_MIN), Iv(-1), I, Real(INT32_MIN));
  Check("rem of reals", W(op::kRem, D, D), Dv(7.9), Dv(2.5), D, Real(3));
  Check("rem by 0.5", W(op::kRem, D, D), Dv(7), Dv(0.5), D, Error("DoRem :: Divide by zero"));
  Check("rem int by real", W(op::kRem, D, I), Iv(7), Dv(2.9), D, Real(3));
  Check("mod keeps the sign of L", W(op::kMod, D, D), Dv(-7), Dv(2), D, Real(-1));
  Check("mod by a tiny real", W(op::kMod, D, D), Dv(5), Dv(1e-11), D, Error("DoMod :: Divide by zero"));
  Check("mod of ints by 0", W(op::kMod, I, I), Iv(5), Iv(0), I, Error("DoMod :: Divide by zero"));
  Check("mod of ints", W(op::kMod, I, I), Iv(-7), Iv(3), I, Real(-1));
  Check("float side", W(op::kAdd, F, D), Dv(1), Fv(1), D, Error("DoAdd :: Execution Error"));
  Check("real value - real item", W(op::kSub, D, V), Vv(MakeReal(7.5)), Dv(2), V, Real(5.5));
  Check("real items stay raw", W(op::kMul, D, D), Dv(1.5), Dv(-4), D, Real(-6));
  Check("bool value * real value", W(op::kMul, V, V), Vv(MakeBool(true)), Vv(MakeReal(3)), V, Real(3));
  Check("real by a real value of 0", W(op::kDiv, V, D), Dv(-1), Vv(MakeReal(0)), V, Real(-inf));
}

// Zero divisors and the pairs each handler computes in: integer pairs test
// for a 0 divisor, rem truncates a real divisor first (below 1 is 0) and mod
// refuses one below 1e-10 in magnitude; a real division has no zero test.
// A pair without a computation gives the handler's own text.
TEST_F(Operators, ZeroDivisorsAndUncomputedPairs) {
  const double inf = std::numeric_limits<double>::infinity();
  const char* const div0 = "DoDiv :: Divide by zero";
  const char* const rem0 = "DoRem :: Divide by zero";
  const char* const mod0 = "DoMod :: Divide by zero";
  Check("div.l.i by 0", W(op::kDiv, L, I), Iv(5), Lv(0), L, Error(div0));
  Check("div.i.l by 0", W(op::kDiv, I, L), Lv(5), Iv(0), L, Error(div0));
  Check("div.l.l by 0", W(op::kDiv, L, L), Lv(5), Lv(0), L, Error(div0));
  Check("div of int32 and int64", W(op::kDiv, L, I), Iv(-7), Lv(2), L, Real(-3));
  Check("real by an integer 0", W(op::kDiv, I, D), Dv(1), Iv(0), D, Real(inf));
  Check("integer by a real", W(op::kDiv, D, I), Iv(7), Dv(2), D, Real(3.5));

  Check("rem.i.i is the quotient", W(op::kRem, I, I), Iv(-7), Iv(2), I, Real(-3));
  Check("rem of int64 and int32", W(op::kRem, I, L), Lv(-9), Iv(2), L, Real(-4));
  Check("rem of int32 by a real", W(op::kRem, D, I), Iv(-7), Dv(-2.5), D, Real(3));
  Check("rem of int64 by a real", W(op::kRem, D, L), Lv(9), Dv(2.5), D, Real(4));
  Check("rem of a real by int64", W(op::kRem, L, D), Dv(9.9), Lv(2), D, Real(4));
  Check("rem.i.d by 0.9", W(op::kRem, D, I), Iv(7), Dv(0.9), D, Error(rem0));
  Check("rem.i.d by -0.9", W(op::kRem, D, I), Iv(7), Dv(-0.9), D, Error(rem0));
  Check("rem.l.d by 0.5", W(op::kRem, D, L), Lv(7), Dv(0.5), D, Error(rem0));
  Check("rem.d.i by 0", W(op::kRem, I, D), Dv(7), Iv(0), D, Error(rem0));
  Check("rem.d.l by 0", W(op::kRem, L, D), Dv(7), Lv(0), D, Error(rem0));
  Check("rem.i.i by 0", W(op::kRem, I, I), Iv(7), Iv(0), I, Error(rem0));
  Check("rem.l.l by 0", W(op::kRem, L, L), Lv(7), Lv(0), L, Error(rem0));

  Check("mod of int32 by a real", W(op::kMod, D, I), Iv(7), Dv(2.5), D, Real(2));
  Check("mod by 0.5 is no zero", W(op::kMod, D, D), Dv(5.25), Dv(0.5), D, Real(0.25));
  Check("mod by 1e-10 is no zero", W(op::kMod, D, D), Dv(5), Dv(1e-10), D, Real(std::fmod(5, 1e-10)));
  Check("mod by -1e-11", W(op::kMod, D, D), Dv(5), Dv(-1e-11), D, Error(mod0));
  Check("mod.d.i by 0", W(op::kMod, I, D), Dv(7), Iv(0), D, Error(mod0));
  Check("mod.i.l by 0", W(op::kMod, L, I), Iv(7), Lv(0), L, Error(mod0));
  Check("mod.l.i by 0", W(op::kMod, I, L), Lv(7), Iv(0), L, Error(mod0));
  Check("mod.l.l by 0", W(op::kMod, L, L), Lv(7), Lv(0), L, Error(mod0));
  Check("mod of int64 values", W(op::kMod, V, V), Vv(MakeInt64(-7)), Vv(MakeInt32(3)), V, Int64(-1));

  const struct {
    uint8_t opcode;
    const char* text;
  } uncomputed[] = {
      {op::kAdd, "DoAdd :: Execution Error"}, {op::kSub, "DoSub:: Execution Error"},
      {op::kMul, "DoMul :: Execution Error"}, {op::kDiv, "DoDiv :: Execution Error"},
      {op::kRem, "DoRem :: Execution Error"}, {op::kMod, "DoMod :: Execution Error"},
  };
  for (const auto& u : uncomputed) {
    Check(u.text, W(u.opcode, F, D), Dv(1), Fv(1), D, Error(u.text));
    Check(u.text, W(u.opcode, D, B), Bv(1), Dv(1), D, Error(u.text));
  }
  Check("repetition by an int64", W(op::kMul, S, L), Lv(2), Sv(0), V, Error("DoMul :: Execution Error"));
  Check("repetition by an int32", W(op::kMul, S, I), Iv(2), Sv(0), S, Text("abab"));
}

// Value kinds without a working type besides strings, arrays, pointers and
// undefined: vectors, objects, matrices, script objects, null, iterators.
TEST_F(Operators, OtherKindsAreMalformed) {
  for (uint32_t kind : {KIND_VEC3, KIND_OBJECT, KIND_VEC4, KIND_MATRIX, KIND_JSOBJECT, KIND_NULL, KIND_ITERATOR}) {
    RValue v = MakeReal(1);
    v.kind = kind;
    const std::string what = "kind " + std::to_string(kind);
    Check(what.c_str(), W(op::kSub, V, D), Dv(1), Vv(v), V, Error("DoSub :1: Malformed variable"));
    Check(what.c_str(), W(op::kMod, D, V), Vv(v), Dv(1), V, Error("DoMod :2: Malformed variable"));
    Check(what.c_str(), W(op::kMul, V, D), Dv(1), Vv(v), V, Error("Variable is malformed"));
    if (kind != KIND_NULL) {
      Check(what.c_str(), W(op::kConv, V, D), Vv(v), Opnd{V}, D, Error("DoConv :1: Malformed variable"), false);
    }
  }
}

TEST_F(Operators, ArithmeticOperandErrors) {
  Check("undefined right", W(op::kAdd, V, D), Dv(1), Vv(Undef()), V, Error("DoAdd :1: undefined value"));
  Check("array left", W(op::kAdd, D, V), Vv(Arr()), Dv(1), V, Error("DoAdd :2: illegal array use"));
  Check("pointer", W(op::kSub, V, D), Dv(1), Vv(MakePtr(nullptr)), V, Error("DoSub :1: illegal pointer use"));
  Check("malformed", W(op::kDiv, V, D), Dv(1), Vv(Null()), V, Error("DoDiv :1: Malformed variable"));
  Check("real with bits above its kind", W(op::kAdd, V, D), Dv(1), Vv(FlaggedReal()), V,
        Error("DoAdd :1: Malformed variable"));
  Check("sub of strings", W(op::kSub, S, S), Sv(0), Sv(1), S,
        Error("DoSub :: Execution Engine - Cannot operate on string type"));
  Check("div string value", W(op::kDiv, V, D), Dv(1), Vv(Str("x")), V,
        Error("DoDiv :1: Execution Engine - Cannot operate on string type"));
  Check("rem string value left", W(op::kRem, D, V), Vv(Str("x")), Dv(1), V,
        Error("DoRem :: Execution Engine - Cannot operate on string type"));
  Check("mul undefined", W(op::kMul, V, D), Dv(1), Vv(Undef()), V, Error("undefined value"));
  Check("mul array left", W(op::kMul, D, V), Vv(Arr()), Dv(1), V, Error("Variable is malformed"));
  Check("mul array right", W(op::kMul, V, D), Dv(1), Vv(Arr()), V, Error("illegal array use"));
}

TEST_F(Operators, BitwiseAndShifts) {
  Check("and of reals", W(op::kAnd, D, D), Dv(6.9), Dv(3.2), D, Real(2));
  Check("or of ints", W(op::kOr, I, I), Iv(-1), Iv(0), I, Real(-1));
  Check("xor int64", W(op::kXor, V, V), Vv(MakeInt64(0x100000000LL)), Vv(MakeInt32(1)), V, Int64(0x100000001LL));
  Check("and.b.b", W(op::kAnd, B, B), Bv(1), Bv(2), B, BoolKind(0));
  Check("or.b.b", W(op::kOr, B, B), Bv(0), Bv(2), B, BoolKind(0));
  Check("xor.b.b", W(op::kXor, B, B), Bv(0), Bv(2), B, BoolKind(1));
  Check("xor of bool and real", W(op::kXor, D, B), Bv(1), Dv(1), D, Error("DoXor :: Execution Error"));
  Check("shl count mod 32", W(op::kShl, I, I), Iv(1), Iv(33), I, Real(2));
  Check("shl of a real by 40", W(op::kShl, D, D), Dv(1), Dv(40), D, Real(1099511627776.0));
  Check("shl of a real by 64", W(op::kShl, D, D), Dv(1), Dv(64), D, Real(0));
  Check("shr of a real", W(op::kShr, D, D), Dv(-8), Dv(1), D, Real(-4));
  Check("shr of an int", W(op::kShr, I, I), Iv(-8), Iv(1), I, Real(-4));
  Check("shr all bits out", W(op::kShr, L, D), Dv(1), Lv(70), D, Real(0));
  Check("zero-filling shr", W(op::kShr, I, I, 0x8000), Iv(-1), Iv(28), I, Real(15));
  // Bit 15 selects zero filling in shr only: a shl result with it set stays signed.
  Check("shl.d.d with bit 15", W(op::kShl, D, D, 0x8000), Dv(-1), Dv(1), D, Real(-2));
  Check("shl of an int by a real with bit 15", W(op::kShl, D, I, 0x8000), Iv(-1), Dv(1), D, Real(-2));
  Check("shr.b.b", W(op::kShr, B, B), Bv(1), Bv(1), B, Error("DoShr :: Execution Error"));
  Check("and string items", W(op::kAnd, S, S), Sv(0), Sv(1), S,
        Error("DoAnd :: Execution Engine - Cannot operate on string type"));
  Check("or string value left", W(op::kOr, D, V), Vv(Str("x")), Dv(1), V,
        Error("DoOr :2: Execution Engine - Cannot operate on string type"));
  Check("shl string item right", W(op::kShl, S, D), Dv(1), Sv(0), V,
        Error("DoShl :: Execution Engine - Cannot operate on string type"));
  Check("shl array right", W(op::kShl, V, D), Dv(1), Vv(Arr()), V, Error("DoShl :: illegal array use"));
  Check("xor undefined left", W(op::kXor, D, V), Vv(Undef()), Dv(1), V, Error("DoXor :2: undefined value"));
}

// The typed forms' texts for a faulty operand, handler by handler: operand 1
// is the right-hand one (on top), operand 2 the left-hand one; the other
// operand is a real.
TEST_F(Operators, TypedOperandFaultTextsFollowTheTables) {
  enum FaultKind { kStringItem, kStringValue, kArray, kPointer, kUndefined, kMalformed };
  const char* const words[] = {
      nullptr, nullptr, "illegal array use", "illegal pointer use", "undefined value", "Malformed variable"};
  const std::string cannot = "Execution Engine - Cannot operate on string type";
  struct Handler {
    const char* name;
    uint8_t opcode;
    // The string texts: item operand 1, item operand 2, value operand 1, value
    // operand 2 (each " :: " or a numbered prefix); empty where strings are taken.
    const char* strings[4];
  };
  const Handler handlers[] = {
      {"DoAdd", op::kAdd, {"", "", "", ""}},
      {"DoSub", op::kSub, {" :: ", " :: ", " :: ", " :: "}},
      {"DoMul", op::kMul, {"", "", "", ""}},
      {"DoDiv", op::kDiv, {" :: ", " :: ", " :1: ", " :: "}},
      {"DoRem", op::kRem, {" :: ", " :: ", " :1: ", " :: "}},
      {"DoMod", op::kMod, {" :: ", " :: ", " :1: ", " :: "}},
      {"DoAnd", op::kAnd, {" :: ", " :: ", " :1: ", " :2: "}},
      {"DoOr", op::kOr, {" :: ", " :2: ", " :1: ", " :2: "}},
      {"DoXor", op::kXor, {" :1: ", " :2: ", " :1: ", " :2: "}},
      {"DoShl", op::kShl, {" :: ", " :2: ", " :: ", " :2: "}},
      {"DoShr", op::kShr, {" :1: ", " :2: ", " :1: ", " :2: "}},
  };
  const auto faulty = [](FaultKind k) {
    switch (k) {
      case kStringItem: return Sv(0);
      case kStringValue: return Vv(Str("x"));
      case kArray: return Vv(Arr());
      case kPointer: return Vv(MakePtr(nullptr));
      case kUndefined: return Vv(Undef());
      default: return Vv(Null());
    }
  };
  for (const Handler& h : handlers) {
    const std::string name = h.name;
    for (int n = 1; n <= 2; ++n) {
      for (FaultKind k : {kStringItem, kStringValue, kArray, kPointer, kUndefined, kMalformed}) {
        std::string expected;
        if (k == kStringItem || k == kStringValue) {
          const char* prefix = h.strings[(k == kStringValue ? 2 : 0) + (n - 1)];
          if (!*prefix) continue;
          expected = name + prefix + cannot;
        } else if (h.opcode == op::kMul) {
          expected = (k == kMalformed || (k == kArray && n == 2)) ? "Variable is malformed" : words[k];
        } else if (h.opcode == op::kShl && n == 1) {
          expected = name + " :: " + words[k];
        } else {
          expected = name + " :" + std::to_string(n) + ": " + words[k];
        }
        const Opnd bad = faulty(k);
        const std::string what = name + " operand " + std::to_string(n) + " fault " + std::to_string(k);
        if (n == 1) {
          Check(what.c_str(), W(h.opcode, bad.type, D), Dv(1), bad, V, Error(expected.c_str()));
        } else {
          Check(what.c_str(), W(h.opcode, D, bad.type), bad, Dv(1), V, Error(expected.c_str()));
        }
      }
    }
  }
}

TEST_F(Operators, NegAndNot) {
  const Opnd none{V};
  Check("neg of a bool value", W(op::kNeg, V, 0), Vv(MakeBool(true)), none, V, BoolKind(-1), false);
  Check("neg of 0.0", W(op::kNeg, D, 0), Dv(0), none, D, Real(-0.0), false);
  Check("neg of an int", W(op::kNeg, I, 0), Iv(5), none, I, Real(-5), false);
  Check("neg of a string value", W(op::kNeg, V, 0), Vv(Str("x")), none, V,
        Error("DoNeg :1: Execution Engine - Cannot operate on string type"), false);
  Check("not.b of 5", W(op::kNot, B, 0), Bv(5), none, B, BoolKind(0), false);
  Check("not.b of 0", W(op::kNot, B, 0), Bv(0), none, B, BoolKind(1), false);
  Check("not.d of 2.7", W(op::kNot, D, 0), Dv(2.7), none, D, Real(-3), false);
  Check("not.v of int32", W(op::kNot, V, 0), Vv(MakeInt32(0)), none, V, Int32(-1), false);
  Check("not.v of undefined", W(op::kNot, V, 0), Vv(Undef()), none, V, Error("DoNot :: Malformed variable"), false);
  // Only forms 1 and 2 are script-object forms of neg and not; any other is typed.
  Check("neg in form 3", W(op::kNeg, D, 0, 0x300), Dv(5), none, D, Real(-5), false);
  Check("not in form 15", W(op::kNot, I, 0, 0xF00), Iv(0), none, I, Real(-1), false);
}

TEST_F(Operators, TypedComparisons) {
  auto set = [](Cmp kind, uint8_t right, uint8_t left) { return W(op::kSet, right, left, uint16_t(kind << 8)); };
  Check("0.1 + 0.2 == 0.3", set(EQ, D, D), Dv(0.1 + 0.2), Dv(0.3), B, BoolKind(1));
  Check("1 < 1 + 1e-11", set(LT, D, D), Dv(1), Dv(1 + 1e-11), B, BoolKind(0));
  Check("1 < 1.001", set(LT, D, D), Dv(1), Dv(1.001), B, BoolKind(1));
  Check("int max < -1", set(LT, I, I), Iv(2147483647), Iv(-1), B, BoolKind(0));
  Check("int max > -1", set(GT, I, I), Iv(2147483647), Iv(-1), B, BoolKind(1));
  Check("abc < abd", set(LT, S, S), Sv(2), Sv(3), B, BoolKind(1));
  Check("abc > empty", set(GT, S, S), Sv(2), Sv(4), B, BoolKind(1));
  // A string without text equals an empty text and compares as 1 against any
  // other, on either side.
  struct TextCase {
    const char* what;
    Cmp kind;
    const char* left;  // null: a string without text
    const char* right;
    int truth;
  } texts[] = {
      {"no text < abc", LT, nullptr, "abc", 0},        {"no text > abc", GT, nullptr, "abc", 1},
      {"no text != abc", NE, nullptr, "abc", 1},       {"abc > no text", GT, "abc", nullptr, 1},
      {"abc < no text", LT, "abc", nullptr, 0},        {"no text == empty", EQ, nullptr, "", 1},
      {"empty >= no text", GE, "", nullptr, 1},        {"no text == no text", EQ, nullptr, nullptr, 1},
      {"no text <= no text", LE, nullptr, nullptr, 1},
  };
  for (const TextCase& t : texts) {
    Check(t.what, set(t.kind, V, V), Vv(Str(t.left)), Vv(Str(t.right)), B, BoolKind(t.truth));
  }
  Check("no text < abc item", set(LT, S, V), Vv(Str(nullptr)), Sv(2), B, BoolKind(0));
  Check("undefined == 0", set(EQ, D, V), Vv(Undef()), Dv(0), B, BoolKind(0));
  Check("undefined != 0", set(NE, D, V), Vv(Undef()), Dv(0), B, BoolKind(1));
  Check("undefined == undefined", set(EQ, V, V), Vv(Undef()), Vv(Undef()), B, BoolKind(1));
  Check("0.7 == true", set(EQ, B, D), Dv(0.7), Bv(1), B, BoolKind(1));
  Check("a float side", set(EQ, F, F), Fv(1), Fv(1), B, BoolKind(0));
  for (Cmp kind : {LT, LE, EQ, GE, GT, NE}) {
    Check("string with a number", set(kind, D, V), Vv(Str("1")), Dv(1), B, BoolKind(kind == NE ? 1 : 0));
  }
  Check("malformed right", set(EQ, V, D), Dv(1), Vv(Null()), B, Error("DoSet :1: Malformed variable"));
  Check("bits above the kind", set(EQ, V, D), Dv(1), Vv(FlaggedReal()), B, Error("DoSet :1: Malformed variable"));
  Check("bool value <= real value", set(LE, V, V), Vv(MakeBool(true)), Vv(MakeReal(1)), B, BoolKind(1));
  Check("real value > real item", set(GT, D, V), Vv(MakeReal(2)), Dv(1), B, BoolKind(1));

  // Arrays compare by identity.
  RValue shared = Arr();
  RValue second = MakeUndefined();
  RValue_Copy(&second, &shared);
  Check("same array", set(EQ, V, V), Vv(shared), Vv(second), B, BoolKind(1));
  Check("equal arrays", set(EQ, V, V), Vv(Arr()), Vv(Arr()), B, BoolKind(0));
}

TEST_F(Operators, Conversions) {
  auto conv = [](uint8_t from, uint8_t to) { return W(op::kConv, from, to); };
  const Opnd none{V};
  struct Case {
    const char* what;
    uint8_t from, to;
    Opnd in;
    Expect e;
  };
  const Case cases[] = {
      {"d->i", D, I, Dv(-2.7), Real(-2)},
      {"d->b 0.5", D, B, Dv(0.5), BoolKind(0)},
      {"d->b 0.51", D, B, Dv(0.51), BoolKind(1)},
      {"i->b", I, B, Iv(-3), BoolKind(0)},
      {"d->s 0.1", D, S, Dv(0.1), Text("0.1")},
      {"d->s 1e20", D, S, Dv(1e20), Text("1e+20")},
      {"d->s pi", D, S, Dv(3.14159265), Text("3.14159")},
      {"d->s 1234567", D, S, Dv(1234567.0), Text("1.23457e+06")},
      {"i->s", I, S, Iv(-12), Text("-12")},
      {"l->s", L, S, Lv(1LL << 40), Text("1099511627776")},
      {"b->s", B, S, Bv(3), Text("true")},
      {"b->s false", B, S, Bv(0), Text("false")},
      {"s->b True", S, B, Sv(7), BoolKind(0)},
      {"s->b true", S, B, Sv(8), BoolKind(1)},
      {"s->d 12abc", S, D, Sv(5), Real(12)},
      {"s->d empty", S, D, Sv(4), Real(0)},
      // Only a decimal number is read: a hexadecimal or an infinity text is none.
      {"s->d hexadecimal", S, D, Sv(9), Real(0)},
      {"s->d inf", S, D, Sv(10), Real(0)},
      {"s->d exponent", S, D, Sv(11), Real(-150)},
      {"s->d exponent without digits", S, D, Sv(12), Real(1)},
      {"s->f point first", S, F, Sv(13), Real(0.5)},
      // Beyond the double range the reading gives the infinity; below it 0.
      {"s->d too large", S, D, Sv(14), Real(INFINITY)},
      {"s->d too large, negative", S, D, Sv(15), Real(-INFINITY)},
      {"s->d too small", S, D, Sv(16), Real(0)},
      {"s->f too large", S, F, Sv(14), Real(INFINITY)},
      {"s->i clamps", S, I, Sv(6), Real(2147483647)},
      {"f->d", F, D, Fv(2.5f), Real(2.5)},
      {"l->i low word", L, I, Lv(0x100000005LL), Real(5)},
      // One rounding to float: by way of double this lands on 2^60.
      {"l->f rounds once", L, F, Lv((1LL << 60) + (1LL << 36) + 1), Real(0x1.000002p60)},
      {"v->d undefined", V, D, Vv(Undef()), Real(0)},
      {"v->s undefined", V, S, Vv(Undef()), Text("false")},
      {"v->v int32", V, V, Vv(MakeInt32(7)), Real(7)},
      {"v->v bool", V, V, Vv(MakeBool(true)), Real(1)},
      {"v->v undefined", V, V, Vv(Undef()), BoolKind(0)},
      {"b->v", B, V, Bv(2), BoolKind(1)},
      {"v->d array", V, D, Vv(Arr()), Error("DoConv :1: illegal array use")},
      {"v->d pointer", V, D, Vv(MakePtr(nullptr)), Error("DoConv :1: illegal pointer use")},
      {"v->d null", V, D, Vv(Null()), Real(0)},
      {"v->v null", V, V, Vv(Null()), BoolKind(0)},
      {"v->d bits above the kind", V, D, Vv(FlaggedReal()), Error("DoConv :1: Malformed variable")},
      {"d->e", D, E, Dv(1), Error("DoConv :: Execution Error")},
      // The rest of the matrix, row by row.
      {"d->f", D, F, Dv(0.1), Real(static_cast<float>(0.1))},
      {"d->l", D, L, Dv(-1e10 - 0.5), Real(-1e10)},
      {"d->v", D, V, Dv(2.5), Real(2.5)},
      {"f->i", F, I, Fv(-2.5f), Real(-2)},
      {"f->l", F, L, Fv(-3.75f), Real(-3)},
      {"f->b", F, B, Fv(0.75f), BoolKind(1)},
      {"f->s", F, S, Fv(0.1f), Text("0.1")},
      {"i->l", I, L, Iv(-5), Real(-5)},
      {"i->f", I, F, Iv(16777217), Real(16777216)},
      {"i->b 1", I, B, Iv(1), BoolKind(1)},
      {"i->v", I, V, Iv(-4), Real(-4)},
      {"l->d", L, D, Lv(-(1LL << 40)), Real(-1099511627776.0)},
      {"l->b", L, B, Lv(-1), BoolKind(0)},
      {"l->b above 32 bits", L, B, Lv(1LL << 32), BoolKind(1)},
      {"l->v", L, V, Lv(1LL << 40), Real(1099511627776.0)},
      {"b->d", B, D, Bv(-5), Real(1)},
      {"b->f", B, F, Bv(0), Real(0)},
      {"b->i", B, I, Bv(5), Real(1)},
      {"b->l", B, L, Bv(7), Real(1)},
      {"b->b", B, B, Bv(7), BoolKind(1)},
      {"s->i signed, blanks first", S, I, Sv(11), Real(-1)},
      {"s->l reads 32 bits", S, L, Sv(6), Real(2147483647)},
      {"s->b empty", S, B, Sv(4), BoolKind(0)},
      {"v->s int64", V, S, Vv(MakeInt64(-3)), Text("-3")},
      {"v->s bool", V, S, Vv(MakeBool(true)), Text("1")},
      {"v->b bool", V, B, Vv(MakeBool(true)), BoolKind(1)},
      {"v->b int32", V, B, Vv(MakeInt32(1)), BoolKind(1)},
      {"v->b text", V, B, Vv(Str("true")), BoolKind(1)},
      {"v->i text", V, I, Vv(Str(" 42x")), Real(42)},
      {"v->i real", V, I, Vv(MakeReal(3.9)), Real(3)},
      {"v->s null", V, S, Vv(Null()), Text("false")},
      {"v->v int64", V, V, Vv(MakeInt64(1LL << 40)), Real(1099511627776.0)},
      {"v->ds", V, DS, Vv(MakeReal(1)), Error("DoConv :: Execution Error")},
      {"ds->d", DS, D, Opnd{DS}, Error("DoConv :: Execution Error")},
  };
  for (const Case& c : cases) {
    Check(c.what, conv(c.from, c.to), c.in, none, c.to == E ? uint8_t{V} : c.to, c.e, false);
  }
}

TEST_F(Operators, ConvPassesAStringRecordOn) {
  RValue_Release(self.slots.data());
  RValue_InitString(self.slots.data(), "keep");
  RefString* record = self.slots[0].str;
  Asm a;
  a.PushSelf(0).Conv(V, V).Ret(V);
  RValue r = Run(a);
  EXPECT_EQ(r.str, record);
  EXPECT_EQ(record->references, 2);  // the slot's and the result's
  RValue_Release(&r);
}

// A .s item without a record (an entry the string table lacks) is passed on
// as it is: conv.s.v gives a string value without a record, conv.s.s a .s
// item without one.
TEST_F(Operators, ConvPassesAMissingStringRecordOn) {
  Asm a;
  a.PushS(99).Conv(S, V).Ret(V);
  RValue r = Run(a);
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(r.Kind(), KIND_STRING);
  EXPECT_EQ(r.str, nullptr);
  RValue_Release(&r);
  Asm b;
  b.PushS(99).Conv(S, S).PopSelf(0, S);
  r = Run(b);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "");
  ASSERT_EQ(self.slots[0].Kind(), KIND_STRING);
  EXPECT_EQ(self.slots[0].str, nullptr);
}

// Concatenation and repetition release the string operands they consume:
// after the result is made only the variables hold their texts.
TEST_F(Operators, StringResultsReleaseTheirOperands) {
  RValue_Release(self.slots.data());
  RValue_Release(&self.slots[1]);
  RValue_InitString(self.slots.data(), "ab");
  RValue_InitString(&self.slots[1], "cd");
  RValue_Release(&self.slots[2]);
  self.slots[2] = MakeReal(2);
  for (const uint8_t opcode : {op::kAdd, op::kMul}) {
    SCOPED_TRACE(opcode);
    Asm a;
    a.PushSelf(opcode == op::kAdd ? 0 : 2).PushSelf(1).Bin(opcode, V, V).Ret(V);
    RValue r = Run(a);
    EXPECT_EQ(OnlyError(), "");
    ASSERT_EQ(r.Kind(), KIND_STRING);
    EXPECT_STREQ(r.str->text, opcode == op::kAdd ? "abcd" : "cdcd");
    EXPECT_EQ(r.str->references, 1);
    RValue_Release(&r);
    EXPECT_EQ(self.slots[0].str->references, 1);
    EXPECT_EQ(self.slots[1].str->references, 1);
  }
}

TEST_F(Operators, PopZReleasesWhatItDiscards) {
  RValue_Release(self.slots.data());
  RValue_InitString(self.slots.data(), "once");
  Asm a;
  a.PushSelf(0).PopZ(V).PushS(0).PopZ(S).PushD(1).PopZ(DS).Conv(D, V).Ret(V);
  EXPECT_EQ(RunReal(a), 1);  // popz.ds removed nothing
  EXPECT_EQ(self.slots[0].str->references, 1);
  EXPECT_EQ(VMHandle_LiveCount(), 0);
}

TEST_F(Operators, ScriptObjectFormsNeedTheObjectModel) {
  Check("add form 1", W(op::kAdd, D, D, 0x100), Dv(1), Dv(2), V,
        Error("ToPrimitive needs the script object model, which is not available"));
  Check("set kind 12", W(op::kSet, D, D, 0xC00), Dv(1), Dv(2), B,
        Error("an equality comparison needs the script object model, which is not available"));
}

// The object model switched on without a game's realm: its conversions and
// comparisons run, and the errors it raises go to the interpreter's error
// sink as "<kind>: <message>".
class ScriptForms : public Operators {
 protected:
  void SetUp() override {
    Operators::SetUp();
    g_VMGame.objectModel.enabled = true;  // unset values are values, not read errors
  }
  void TearDown() override {
    g_VMGame.exception.pending = false;
    Operators::TearDown();
  }
};

TEST_F(ScriptForms, OperatorsConvertThroughTheObjectModel) {
  const double inf = std::numeric_limits<double>::infinity();
  Check("'1' + 2", W(op::kAdd, D, S, 0x100), Sv(6), Dv(2), V, Text("999999999992"));
  Check("undefined + 1", W(op::kAdd, D, V, 0x100), Vv(Undef()), Dv(1), V, Real(NAN));
  Check("5 mod inf", W(op::kMod, D, D, 0x100), Dv(5), Dv(inf), V, Real(5));
  Check("-0 mod 3", W(op::kMod, D, D, 0x100), Dv(-0.0), Dv(3), V, Real(-0.0));
  Check("5 mod 0", W(op::kMod, D, D, 0x100), Dv(5), Dv(0), V, Real(NAN));
  Check("5 >>> 0", W(op::kShr, D, D, 0x8100), Dv(5), Dv(0), V, Real(5));
  Check("-1 >>> 0", W(op::kShr, D, D, 0x8100), Dv(-1), Dv(0), V, Real(4294967295.0));
  Check("-1 >> 28", W(op::kShr, D, D, 0x100), Dv(-1), Dv(28), V, Real(-1));
  Check("1 << 32", W(op::kShl, D, D, 0x100), Dv(1), Dv(32), V, Real(1));
  Check("!''", W(op::kNot, V, 0, 0x100), Vv(Str("")), Opnd{V}, B, BoolKind(1), false);
}

// conv's two script-object forms: bit 8 leaves a .b item of the value's
// truth, bit 9 a real of its number.
TEST_F(ScriptForms, ConvTakesTruthOrNumberThroughTheObjectModel) {
  Check("!!''", W(op::kConv, V, B, 0x100), Vv(Str("")), Opnd{V}, B, BoolKind(0), false);
  Check("!!'0'", W(op::kConv, V, B, 0x100), Vv(Str("0")), Opnd{V}, B, BoolKind(1), false);
  Check("!!undefined", W(op::kConv, V, B, 0x100), Vv(Undef()), Opnd{V}, B, BoolKind(0), false);
  Check("+' 12'", W(op::kConv, V, V, 0x200), Vv(Str(" 12")), Opnd{V}, V, Real(12), false);
  Check("+'12abc'", W(op::kConv, V, V, 0x200), Vv(Str("12abc")), Opnd{V}, V, Real(NAN), false);
  Check("+true", W(op::kConv, B, V, 0x200), Bv(1), Opnd{V}, V, Real(1), false);
  Check("bit 8 before bit 9", W(op::kConv, D, B, 0x300), Dv(2), Opnd{V}, B, BoolKind(1), false);
}

TEST_F(ScriptForms, PopZOfAnUnsetValueRaisesAReferenceError) {
  Errors().clear();
  Asm a;
  a.PushD(5).Conv(D, V);
  Opnd unset = Vv(MakeUnset());
  PushOperand(a, unset, 0);
  a.PopZ(V).Ret(V);
  RValue r = Run(a);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "ReferenceError: DoPopNull : Could not find variable");
}

TEST_F(ScriptForms, UnsetOperandsRaiseReferenceErrors) {
  struct Case {
    uint32_t word;
    bool leftUnset;
    const char* message;
  };
  const Case cases[] = {
      {W(op::kAdd, V, V, 0x100), true, "could not find variable before '+' operator"},
      {W(op::kAdd, V, V, 0x100), false, "could not find variable after '+' operator"},
      {W(op::kAdd, V, V, 0x200), true, "could not find variable before '+'"},
      {W(op::kAdd, V, V, 0x200), false, "could not find variable after '+'"},
      {W(op::kSub, V, V, 0x100), true, "could not find variable before '-'"},
      {W(op::kSub, V, V, 0x100), false, "could not find variable after '-'"},
      {W(op::kMul, V, V, 0x100), true, "could not find lhs variable on multiply"},
      {W(op::kMul, V, V, 0x100), false, "could not find lhs variable on multiply"},
      {W(op::kDiv, V, V, 0x100), true, "could not find lhs variable on div"},
      {W(op::kDiv, V, V, 0x100), false, "could not find lhs variable on div"},
      {W(op::kMod, V, V, 0x100), true, "could not find lhs variable on mod"},
      {W(op::kMod, V, V, 0x100), false, "could not find lhs variable on mod"},
      {W(op::kAnd, V, V, 0x100), true, "could not find variable before '&'"},
      {W(op::kAnd, V, V, 0x100), false, "could not find variable after '&'"},
      {W(op::kOr, V, V, 0x100), true, "could not find variable before '|'"},
      {W(op::kOr, V, V, 0x100), false, "could not find variable after '|'"},
      {W(op::kXor, V, V, 0x100), true, "could not find variable before '^'"},
      {W(op::kXor, V, V, 0x100), false, "could not find variable after '^'"},
      {W(op::kShl, V, V, 0x100), true, "could not find variable before '<<'"},
      {W(op::kShl, V, V, 0x100), false, "could not find variable after '<<'"},
      {W(op::kShr, V, V, 0x100), true, "could not find variable before '>>'"},
      {W(op::kShr, V, V, 0x8100), false, "could not find variable after '>>'"},
      {W(op::kSet, V, V, 0xB00), true, "could not find variable before 'in'"},
  };
  for (const Case& c : cases) {
    Errors().clear();
    g_VMGame.exception.pending = false;
    Asm a;
    Opnd left = c.leftUnset ? Vv(MakeUnset()) : Vv(MakeReal(1));
    Opnd right = c.leftUnset ? Vv(MakeReal(1)) : Vv(MakeUnset());
    PushOperand(a, left, 0);
    PushOperand(a, right, 1);
    a.Emit32(c.word);
    if ((c.word >> 24) == op::kSet) a.Conv(B, V);  // set leaves a .b item
    a.Ret(V);
    RValue r = Run(a);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), std::string("ReferenceError: ") + c.message);
  }
  // neg and not in their two script-object forms each.
  const std::pair<uint32_t, const char*> unary[] = {
      {W(op::kNeg, V, 0, 0x100), "could not find lhs variable in unary-"},
      {W(op::kNeg, V, 0, 0x200), "could not find lhs variable in unary - #2"},
      {W(op::kNot, V, 0, 0x100), "could not find lhs variable in logical not"},
      {W(op::kNot, V, 0, 0x200), "could not find lhs variable in binary not"},
      {W(op::kConv, V, B, 0x100), "could not find lhs variable on conv"},
      {W(op::kConv, V, V, 0x200), "could not find lhs variable on conv"},
      {W(op::kConv, V, D), "DoConv :1: Could not find variable"},
  };
  for (const auto& [word, message] : unary) {
    Errors().clear();
    g_VMGame.exception.pending = false;
    Asm a;
    Opnd operand = Vv(MakeUnset());
    PushOperand(a, operand, 0);
    a.Emit32(word);
    if (word == W(op::kNot, V, 0, 0x100)) a.Conv(B, V);  // logical not leaves a .b item
    const uint8_t left = (word >> 20) & 0xF;
    if ((word >> 24) == op::kConv && left != V) a.Conv(left, V);
    a.Ret(V);
    RValue r = Run(a);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), std::string("ReferenceError: ") + message);
  }
}

// The object model's comparisons (kinds 7 to 15) over a realm of their own:
// the relational kinds with their operand order, in along the prototype
// chain, loose and strict equality, and the errors each raises for an unset
// or unfit operand. A raised error that no try block takes ends as the
// runtime error naming it.
class ScriptComparisons : public Operators {
 protected:
  void SetUp() override {
    Operators::SetUp();
    JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));
    proto = js::NewObject(js::R().objectProto, "Object");
    js::Define(proto, "inherited", MakeReal(1), js::kAllAttributes);
    object = js::NewObject(proto, "Object");
    js::Define(object, "own", MakeUndefined(), js::kAllAttributes);
  }
  void TearDown() override {
    g_VMGame.exception.pending = false;
    JS_FreeRuntime();
    Operators::TearDown();
  }
  static uint32_t Set(uint32_t kind, uint8_t right, uint8_t left) {
    return W(op::kSet, right, left, uint16_t(kind << 8));
  }
  static std::string Unhandled(const char* error) {
    return std::string("Unable to find a handler for exception ") + error;
  }
  // A binary instruction and the TypeError texts it raises for an unfit left
  // and right operand.
  struct UnfitCase {
    uint32_t word;
    const char* lhs;
    const char* rhs;
  };
  // An object with neither a number nor a text: its valueOf and toString are
  // no functions.
  static VXObjectBase* Unconvertible() {
    VXObjectBase* opaque = js::NewObject(js::R().objectProto, "Object");
    js::Define(opaque, "valueOf", MakeReal(1), js::kAllAttributes);
    js::Define(opaque, "toString", MakeReal(1), js::kAllAttributes);
    return opaque;
  }
  // Each case with the left, the right and both operands unfit: the left is
  // converted first, so with both unfit its text is the one raised.
  void ExpectEachUnfitOperandRaises(std::span<const UnfitCase> cases) {
    const RValue fit = MakeReal(3), unfitValue = js::ObjectValue(Unconvertible());
    for (const UnfitCase& c : cases) {
      for (int unfit = 0; unfit < 3; ++unfit) {  // left, right, both
        g_VMGame.exception.pending = false;
        const std::string what = std::to_string(c.word >> 24) + " form " + std::to_string((c.word >> 8) & 0xFF) +
                                 " unfit " + std::to_string(unfit);
        const std::string expected = Unhandled((std::string("TypeError: ") + (unfit == 1 ? c.rhs : c.lhs)).c_str());
        Check(what.c_str(), c.word, Vv(unfit == 1 ? fit : unfitValue), Vv(unfit == 0 ? fit : unfitValue), V,
              Error(expected.c_str()));
      }
    }
    g_VMGame.exception.pending = false;
  }
  VXObjectBase* proto = nullptr;
  VXObjectBase* object = nullptr;
};

TEST_F(ScriptComparisons, KindsSevenToFifteen) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    uint32_t kind;
    double left, right;
    int truth;
  } numbers[] = {
      {"2 < 1", 7, 2, 1, 0},      {"1 < 2", 7, 1, 2, 1},           {"2 > 1", 8, 2, 1, 1},
      {"1 > 2", 8, 1, 2, 0},      {"1 <= 1", 9, 1, 1, 1},          {"2 <= 1", 9, 2, 1, 0},
      {"NaN <= 1", 9, nan, 1, 0}, {"1 >= NaN", 10, 1, nan, 0},     {"NaN < 1", 7, nan, 1, 0},
      {"1 > NaN", 8, 1, nan, 0},  {"2 >= 1", 10, 2, 1, 1},         {"1 >= 2", 10, 1, 2, 0},
      {"1 == 1", 12, 1, 1, 1},    {"1 != 1", 13, 1, 1, 0},         {"1 === 1", 14, 1, 1, 1},
      {"1 !== 2", 15, 1, 2, 1},   {"NaN == NaN", 12, nan, nan, 0}, {"NaN != NaN", 13, nan, nan, 1},
  };
  for (const Case& c : numbers) Check(c.what, Set(c.kind, D, D), Dv(c.left), Dv(c.right), B, BoolKind(c.truth));
  // The text 1 and the real 1: equal, not strictly equal.
  Check("'1' == 1", Set(12, D, V), Vv(Str("1")), Dv(1), B, BoolKind(1));
  Check("'1' != 1", Set(13, D, V), Vv(Str("1")), Dv(1), B, BoolKind(0));
  Check("'1' === 1", Set(14, D, V), Vv(Str("1")), Dv(1), B, BoolKind(0));
  Check("'1' !== 1", Set(15, D, V), Vv(Str("1")), Dv(1), B, BoolKind(1));
  Check("'a' < 'b'", Set(7, V, V), Vv(Str("a")), Vv(Str("b")), B, BoolKind(1));

  // in: a key of the object or of its prototype, one holding undefined
  // included; a number on the right is no object.
  Check("own in object", Set(11, V, V), Vv(Str("own")), Vv(js::ObjectValue(object)), B, BoolKind(1));
  Check("inherited in object", Set(11, V, V), Vv(Str("inherited")), Vv(js::ObjectValue(object)), B, BoolKind(1));
  Check("missing in object", Set(11, V, V), Vv(Str("missing")), Vv(js::ObjectValue(object)), B, BoolKind(0));
  // An array holds the indices below its length: one at or past it is not
  // in the array, though reading it gives undefined.
  VXObjectBase* pair = js::NewArray(0);
  for (const RValue& v : {MakeUndefined(), MakeReal(2)}) js::ArraySet(pair, js::ArrayLength(pair), &v);
  Check("0 in pair", Set(11, V, D), Dv(0), Vv(js::ObjectValue(pair)), B, BoolKind(1));
  Check("1 in pair", Set(11, V, D), Dv(1), Vv(js::ObjectValue(pair)), B, BoolKind(1));
  Check("2 in pair", Set(11, V, D), Dv(2), Vv(js::ObjectValue(pair)), B, BoolKind(0));
  Check("length in pair", Set(11, V, V), Vv(Str("length")), Vv(js::ObjectValue(pair)), B, BoolKind(1));
  Check("key in 5", Set(11, D, V), Vv(Str("own")), Dv(5), B,
        Error(Unhandled("TypeError: right-hand side of in operator must be an object").c_str()));
  // A key with no primitive value (its valueOf and toString are no
  // functions) has no text.
  VXObjectBase* opaque = js::NewObject(js::R().objectProto, "Object");
  js::Define(opaque, "valueOf", MakeReal(1), js::kAllAttributes);
  js::Define(opaque, "toString", MakeReal(1), js::kAllAttributes);
  Check("opaque in object", Set(11, V, V), Vv(js::ObjectValue(opaque)), Vv(js::ObjectValue(object)), B,
        Error(Unhandled("TypeError: could not convert left-hand side of in operator to a string").c_str()));
}


// in holds what a read along the prototype chain finds: the elements of an
// array, arguments or string object that stands as a prototype, and the
// runner's names on "kw" before any read has held them. A string object
// answers for its positions itself, as an array does for its indices: a
// position at or past the end is not in it.
TEST_F(ScriptComparisons, InHoldsWhatAReadAlongTheChainFinds) {
  VXObjectBase* pair = js::NewArray(0);
  for (const RValue& v : {MakeReal(1), MakeReal(2)}) js::ArraySet(pair, js::ArrayLength(pair), &v);
  VXObjectBase* overPair = js::NewObject(pair, "Object");
  const RValue ab = Str("ab");
  VXObjectBase* text = js::ToObject(&ab);
  VXObjectBase* overText = js::NewObject(text, "Object");
  struct Case {
    const char* what;
    const char* key;
    VXObjectBase* object;
    int truth;
  } cases[] = {
      {"index of a prototype array", "1", overPair, 1},
      {"index past a prototype array", "2", overPair, 0},
      {"length of a prototype array", "length", overPair, 1},
      {"position of a string object", "1", text, 1},
      {"position past a string object", "2", text, 0},
      {"length of a string object", "length", text, 1},
      {"position of a prototype string object", "0", overText, 1},
      {"position past a prototype string object", "5", overText, 0},
      {"a built-in routine on kw", "t_sum", js::R().runnerGlobals, 1},
      {"no name on kw", "t_no_such_name", js::R().runnerGlobals, 0},
  };
  for (const Case& c : cases) {
    Check(c.what, Set(11, V, V), Vv(Str(c.key)), Vv(js::ObjectValue(c.object)), B, BoolKind(c.truth));
  }
  RValue held = ab;
  RValue_Free(&held);
}
// The bitwise, shift and unary script-object forms raise each handler's own
// TypeError when an operand has no number (an object whose valueOf and
// toString are no functions). The left operand is converted first, so with
// both unfit its text is the one raised.
TEST_F(ScriptComparisons, UnfitOperandsRaiseEachHandlersTypeError) {
  const UnfitCase cases[] = {
      {W(op::kAnd, V, V, 0x100), "DoAdd - could not convert lhs expr to a number",
       "DoAdd - could not convert rhs expr to a number"},
      {W(op::kOr, V, V, 0x100), "DoOr - could not convert lhs expr to a number",
       "DoOr - could not convert rhs expr to a number"},
      {W(op::kXor, V, V, 0x300), "DoXor - could not convert lhs expr to a number",
       "DoXor - could not convert rhs expr to a number"},
      {W(op::kShl, V, V, 0x100), "DoOr - could not convert lhs expr to a number",
       "DoOr - could not convert rhs expr to a number"},
      {W(op::kShr, V, V, 0x100), "DoOr - could not convert lhs expr to a number #2",
       "DoOr - could not convert rhs expr to a number #2"},
      {W(op::kShr, V, V, 0x8100), "DoOr - could not convert lhs expr to a number #1",
       "DoOr - could not convert rhs expr to a number #1"},
  };
  ExpectEachUnfitOperandRaises(cases);
  VXObjectBase* opaque = Unconvertible();
  const std::pair<uint32_t, const char*> unary[] = {
      {W(op::kNeg, V, 0, 0x100), "Unary - could not convert expr to a number"},
      {W(op::kNeg, V, 0, 0x200), "Unary - could not convert expr to a number"},
      {W(op::kNot, V, 0, 0x200), "Unary ~ could not convert expr to a number"},
  };
  for (const auto& [word, message] : unary) {
    g_VMGame.exception.pending = false;
    const std::string expected = Unhandled((std::string("TypeError: ") + message).c_str());
    Check(message, word, Vv(js::ObjectValue(opaque)), Opnd{V}, V, Error(expected.c_str()), false);
  }
}

// The arithmetic script-object forms raise their own TypeError when an
// operand has no primitive (add, form 1) or no number (the others); the left
// operand is converted first, so with both unfit its text is the one raised.
// rem has no script-object form, and sub, mul, div and mod only form 1.
TEST_F(ScriptComparisons, ArithmeticRaisesEachHandlersTypeError) {
  const UnfitCase cases[] = {
      {W(op::kAdd, V, V, 0x100), "Could not convert left-hand-side of add operator to a primitive",
       "Could not convert right-hand-side of add operator to a primitive"},
      {W(op::kAdd, V, V, 0x200), "Could not convert left-hand-side of add operator to a number # 2",
       "Could not convert right-hand-side of add operator to a number # 2"},
      {W(op::kSub, V, V, 0x100), "Could not convert left-hand-side of subtraction operator to a number",
       "Could not convert right-hand-side of subtraction operator to a number"},
      {W(op::kMul, V, V, 0x100), "Could not convert left-hand-side of '*' operator to a number",
       "Could not convert right-hand-side of '*' operator to a number"},
      {W(op::kDiv, V, V, 0x100), "Could not convert left-hand-side of '*' operator to a number",
       "Could not convert right-hand-side of '*' operator to a number"},
      {W(op::kMod, V, V, 0x100), "Could not convert left-hand-side of '%' operator to a number",
       "Could not convert right-hand-side of '%' operator to a number"},
  };
  ExpectEachUnfitOperandRaises(cases);
  Check("'ab' + 2, form 2", W(op::kAdd, D, S, 0x200), Sv(0), Dv(2), V, Real(NAN));
  Check("2 + 'ab', form 1", W(op::kAdd, S, D, 0x100), Dv(2), Sv(0), V, Text("2ab"));
  Check("7 - 'ab'", W(op::kSub, S, D, 0x100), Dv(7), Sv(0), V, Real(NAN));
  Check("6 / 0", W(op::kDiv, D, D, 0x100), Dv(6), Dv(0), V, Real(std::numeric_limits<double>::infinity()));
  Check("-5 mod 3", W(op::kMod, D, D, 0x100), Dv(-5), Dv(3), V, Real(-2));
  Check("rem in form 1 is typed", W(op::kRem, D, D, 0x100), Dv(7), Dv(2), D, Real(3));
  Check("sub in form 2 is typed", W(op::kSub, D, D, 0x200), Dv(7), Dv(2), D, Real(5));
  Check("add in form 3 is typed", W(op::kAdd, I, I, 0x300), Iv(7), Iv(2), I, Real(9));
}

TEST_F(ScriptComparisons, UnsetOperandsRaiseTheirReferenceErrors) {
  struct Case {
    uint32_t kind;
    bool leftUnset;
    const char* message;
  } cases[] = {
      {7, true, "could not find lhs variable on assignment"},
      {8, false, "could not find lhs variable on assignment"},
      {9, true, "could not find lhs variable on assignment"},
      {10, false, "could not find lhs variable on assignment"},
      {11, true, "could not find variable before 'in'"},
      {11, false, "could not find variable after 'in'"},
      {12, true, "could not find variable before comparison"},
      {13, false, "could not find variable after comparison"},
      {14, true, "could not find variable before '==='/'!=='"},
      {15, false, "could not find variable after '==='/'!=='"},
  };
  for (const Case& c : cases) {
    g_VMGame.exception.pending = false;
    const std::string what = std::to_string(c.kind) + (c.leftUnset ? " left" : " right");
    const std::string expected = Unhandled((std::string("ReferenceError: ") + c.message).c_str());
    Check(what.c_str(), Set(c.kind, V, V), Vv(c.leftUnset ? MakeUnset() : MakeReal(1)),
          Vv(c.leftUnset ? MakeReal(1) : MakeUnset()), B, Error(expected.c_str()));
  }
}

}  // namespace
}  // namespace vmtest
