#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "tests/support/core_tables.h"
#include "runner/core/digest.h"
#include "runner/core/function_table.h"
#include "tests/core/value_test_support.h"

namespace {

using ValueOps = ValueTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Operands are described once and built fresh for every case.
struct V {
  enum Tag { Real, Bool, I32, I64, Str, NoRecord, NullText, Undef, Ptr, Arr } tag;
  double d = 0;
  int64_t i = 0;
  const char* s = nullptr;

  RValue Make() const {
    RValue v = MakeUndefined();
    switch (tag) {
      case Real: return MakeReal(d);
      case Bool: return MakeBool(d != 0);
      case I32: return MakeInt32(static_cast<int32_t>(i));
      case I64: return MakeInt64(i);
      case Str: RValue_SetString(&v, s); return v;
      case NoRecord: v.kind = KIND_STRING; return v;
      case NullText: RValue_SetString(&v, nullptr); return v;
      case Undef: return v;
      case Ptr: return MakePtr(reinterpret_cast<void*>(static_cast<intptr_t>(i)));
      case Arr: {
        RValue one = MakeReal(d);
        RValue_SetElement(&v, &one, 0);
        return v;
      }
    }
    return v;
  }
};
V R(double d) { return {V::Real, d}; }
V B(double d) { return {V::Bool, d}; }
V I(int64_t i) { return {V::I32, 0, i}; }
V L(int64_t i) { return {V::I64, 0, i}; }
V S(const char* s) { return {V::Str, 0, 0, s}; }
V P(int64_t address) { return {V::Ptr, 0, address}; }
const V kUndef{V::Undef};
const V kNoRecord{V::NoRecord};
const V kNullText{V::NullText};

std::string Text(const RValue& v) {
  char* start = nullptr;
  char* cursor = nullptr;
  int32_t capacity = 0;
  RValue_AppendText(&cursor, &start, &capacity, &v);
  std::string out = start;
  KW_FREE(start);
  return out;
}

// ---------------------------------------------------------------- arithmetic

TEST_F(ValueOps, OperatorTable) {
  using Op = std::function<void(RValue*, const RValue*, const RValue*)>;
  const Op addInt = [](RValue* r, const RValue* a, const RValue*) { RValue_AddInt(r, a, 3); };
  const Op add = [](RValue* r, const RValue* a, const RValue* b) { RValue_AddValue(r, a, b); };
  const Op addReal = [](RValue* r, const RValue*, const RValue* b) { RValue_AddRealValue(r, 0.5, b); };
  const Op sub = [](RValue* r, const RValue* a, const RValue* b) { RValue_SubValue(r, a, b); };
  const Op subInt = [](RValue* r, const RValue* a, const RValue*) { RValue_SubInt(r, a, 3); };
  const Op subReal = [](RValue* r, const RValue* a, const RValue*) { RValue_SubReal(r, a, 0.25); };
  const Op realSub = [](RValue* r, const RValue*, const RValue* b) { RValue_SubRealValue(r, 5, b); };
  const Op mulReal = [](RValue* r, const RValue*, const RValue* b) { RValue_MulRealValue(r, 2, b); };
  const Op mulInt = [](RValue* r, const RValue*, const RValue* b) { RValue_MulIntValue(r, -2, b); };
  const Op divReal = [](RValue* r, const RValue*, const RValue* b) { RValue_DivRealValue(r, 1, b); };
  const Op mulAssign = [](RValue* r, const RValue* a, const RValue* b) { RValue_MulAssignValue(r, a, b); };
  const Op mulAssignInt = [](RValue* r, const RValue* a, const RValue*) { RValue_MulAssignInt(r, a, 3); };
  const Op mulAssignReal = [](RValue* r, const RValue* a, const RValue*) { RValue_MulAssignReal(r, a, 0.5); };
  const Op mulAssignFloat = [](RValue* r, const RValue* a, const RValue*) { RValue_MulAssignFloat(r, a, 0.1f); };
  const Op divAssignReal = [](RValue* r, const RValue* a, const RValue*) { RValue_DivAssignReal(r, a, 4); };
  const Op divAssign = [](RValue* r, const RValue* a, const RValue* b) { RValue_DivAssignValue(r, a, b); };

  const char* kAddString = "unable to add a number to string";
  const char* kMul = "invalid type for *=";
  const char* kDiv = "invalid type for /=";
  struct Case {
    const char* name;
    const Op* op;
    V a, b;
    V expected;  // Real (NaN allowed), Str, I32 or Undef
    const char* error;
  };
  const Case cases[] = {
      {"real+int", &addInt, R(2), kUndef, R(5), nullptr},
      {"string+int", &addInt, S("s"), kUndef, S("s"), kAddString},
      {"undefined+int", &addInt, kUndef, kUndef, kUndef, nullptr},
      {"int32+int", &addInt, I(4), kUndef, I(4), nullptr},
      {"concat", &add, S("ab"), S("cd"), S("abcd"), nullptr},
      {"concat null text", &add, kNullText, S("cd"), S("cd"), nullptr},
      {"string+real", &add, S("ab"), R(1), S("ab"), kAddString},
      {"real+int32", &add, R(1.5), I(2), R(3.5), nullptr},
      {"real+int64", &add, R(1), L(1LL << 40), R(1099511627777.0), nullptr},
      {"real+bool", &add, R(1), B(1), R(2), nullptr},
      {"real+undefined", &add, R(1), kUndef, R(1), nullptr},
      {"real+string", &add, R(1), S("2"), R(kNaN), nullptr},
      {"undefined+real", &add, kUndef, R(1), kUndef, nullptr},
      {"int32+real", &add, I(7), R(1), I(7), nullptr},
      {"number+value", &addReal, kUndef, I(2), R(2.5), nullptr},
      {"real-real", &sub, R(5), R(0.5), R(4.5), nullptr},
      {"real-int32", &sub, R(5), I(1), R(5), nullptr},
      {"bool-real", &sub, B(1), R(1), B(1), nullptr},
      {"real-int", &subInt, R(5), kUndef, R(2), nullptr},
      {"string-int", &subInt, S("x"), kUndef, S("x"), nullptr},
      {"real-number", &subReal, R(1), kUndef, R(0.75), nullptr},
      {"number-real", &realSub, kUndef, R(2), R(3), nullptr},
      {"number-string", &realSub, kUndef, S("2"), R(5), nullptr},
      {"number*int64", &mulReal, kUndef, L(3), R(6), nullptr},
      {"int*real", &mulInt, kUndef, R(2.5), R(-5), nullptr},
      {"1/0", &divReal, kUndef, R(0), R(kInf), nullptr},
      {"1/-0", &divReal, kUndef, R(-0.0), R(-kInf), nullptr},
      {"1/undefined", &divReal, kUndef, kUndef, R(kInf), nullptr},
      {"real*=real", &mulAssign, R(2), R(3), R(6), nullptr},
      {"real*=int32", &mulAssign, R(2), I(3), R(6), nullptr},
      {"string*=real", &mulAssign, S("x"), R(3), S("x"), kMul},
      {"int32*=int", &mulAssignInt, I(2), kUndef, I(2), kMul},
      {"real*=int", &mulAssignInt, R(2), kUndef, R(6), nullptr},
      {"real*=number", &mulAssignReal, R(3), kUndef, R(1.5), nullptr},
      {"real*=single", &mulAssignFloat, R(1), kUndef, R(0.10000000149011612), nullptr},
      {"undefined*=single", &mulAssignFloat, kUndef, kUndef, kUndef, kMul},
      {"real/=number", &divAssignReal, R(1), kUndef, R(0.25), nullptr},
      {"bool/=number", &divAssignReal, B(1), kUndef, B(1), kDiv},
      {"real/=real", &divAssign, R(0), R(0), R(kNaN), nullptr},
      {"undefined/=real", &divAssign, kUndef, R(2), kUndef, kDiv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Errors().clear();
    RValue a = c.a.Make(), b = c.b.Make();
    RValue result = MakeUndefined();
    (*c.op)(&result, &a, &b);
    if (c.error) {
      ASSERT_EQ(Errors().size(), 1u);
      EXPECT_EQ(Errors()[0], c.error);
    } else {
      EXPECT_TRUE(Errors().empty());
    }
    RValue expected = c.expected.Make();
    ASSERT_EQ(result.Kind(), expected.Kind());
    switch (expected.Kind()) {
      case KIND_REAL:
      case KIND_BOOL:
        if (std::isnan(expected.real)) EXPECT_TRUE(std::isnan(result.real));
        else EXPECT_EQ(result.real, expected.real);
        break;
      case KIND_STRING: EXPECT_STREQ(RValue_GetText(&result), RValue_GetText(&expected)); break;
      case KIND_INT32: EXPECT_EQ(result.v32, expected.v32); break;
      default: break;
    }
    // The operands are left as they were.
    if (c.a.tag == V::Str) {
      EXPECT_STREQ(RValue_GetText(&a), c.a.s);
    }
    for (RValue* v : {&a, &b, &result, &expected}) RValue_Release(v);
  }
  ExpectMemoryBack();
}

TEST_F(ValueOps, CopiedLeftOperandSharesItsRecord) {
  RValue s = V(S("shared")).Make();
  RValue result = MakeUndefined();
  RValue_AddInt(&result, &s, 1);
  EXPECT_EQ(result.str, s.str);
  EXPECT_EQ(s.str->references, 2);
  RValue_Release(&result);
  RValue_Release(&s);
  ExpectMemoryBack();
}

// ---------------------------------------------------------------- comparison

TEST_F(ValueOps, CompareTable) {
  const double e = 1e-10;
  struct Case {
    const char* name;
    V a, b;
    double epsilon;
    int expected;
  };
  const Case cases[] = {
      {"1 vs 1.00000001 in single", R(1.0), R(1.00000001), e, 0},
      {"less", R(1), R(2), e, -1},
      {"greater", R(2), R(1), e, 1},
      {"NaN NaN", R(kNaN), R(kNaN), e, 1},
      {"NaN 1", R(kNaN), R(1), e, 1},
      {"1 NaN", R(1), R(kNaN), e, 1},
      {"difference equal to epsilon", R(1), R(1.5), 0.5, -1},
      {"difference below epsilon", R(1.5), R(1), 0.5000001, 0},
      {"epsilon 0", R(0.5), R(0.5), 0, 1},
      {"2^24 + 1 in single", R(16777216), R(16777217), e, 0},
      {"0.1 vs its single value", R(0.1), R(static_cast<float>(0.1)), e, 0},
      {"huge reals overflow single", R(1e300), R(1e300), e, 1},
      {"bool vs real", B(1), R(1), e, 0},
      {"bool vs bool", B(0), B(1), e, -1},
      {"real vs int32 in double", R(1.00000001), I(1), e, 1},
      {"int32 narrowed to single", R(16777216), I(16777217), e, 0},
      {"int32 vs real", I(1), R(1.5), e, -1},
      {"real truncated vs int64", R(3.9), L(3), e, 0},
      {"real vs int64 less", R(-1), L(0), e, -1},
      {"int64 vs bool", L(5), B(1), e, 1},
      {"real beyond int64", R(1e19), L(0), e, -1},
      {"NaN vs int64 minimum", R(kNaN), L(INT64_MIN), e, 1},
      {"int64 minimum vs NaN", L(INT64_MIN), R(kNaN), e, 1},
      {"bool vs int32", B(1), I(1), e, 0},
      {"int32 vs bool", I(2), B(1), e, 1},
      {"int32 extremes", I(INT32_MIN), I(1), e, -1},
      {"int32 extremes reversed", I(INT32_MAX), I(-1), e, 1},
      {"int32 vs int64", I(-1), L(-1), e, 0},
      {"int64 extremes", L(INT64_MIN), L(1), e, -1},
      {"int64 vs int32", L(1LL << 40), I(5), e, 1},
      {"equal strings", S("abc"), S("abc"), e, 0},
      {"a vs b", S("a"), S("b"), e, -1},
      {"b vs a", S("b"), S("a"), e, 1},
      {"prefix", S("ab"), S("a"), e, 1},
      {"bytes unsigned", S("\xC3\xA9"), S("z"), e, 1},
      {"no record left", kNoRecord, S("a"), e, 1},
      {"no record right", S("a"), kNoRecord, e, 1},
      {"null text is empty", kNullText, S(""), e, 0},
      {"string vs real", S("1"), R(1), e, 1},
      {"real vs string", R(1), S("1"), e, 1},
      {"pointers equal", P(0x1000), P(0x1000), e, 0},
      {"pointer lower", P(0x1000), P(0x2000), e, -1},
      {"pointer higher", P(0x3000), P(0x2000), e, 1},
      {"undefined vs undefined", kUndef, kUndef, e, 1},
      {"undefined vs real", kUndef, R(0), e, 1},
      {"int32 vs string", I(1), S("1"), e, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RValue a = c.a.Make(), b = c.b.Make();
    EXPECT_EQ(VXCompareVal(&a, &b, c.epsilon), c.expected);
    RValue_Release(&a);
    RValue_Release(&b);
  }
  // The same array record is still "another pair".
  RValue arr = V{V::Arr, 1}.Make();
  EXPECT_EQ(VXCompareVal(&arr, &arr, e), 1);
  RValue_Release(&arr);
  ExpectMemoryBack();
}

TEST_F(ValueOps, EqualityAndHashForKeys) {
  struct Case {
    const char* name;
    V a, b;
    bool equal;
  };
  const Case cases[] = {
      {"bools", B(1), B(1), true},
      {"real vs bool", R(1), B(1), false},
      {"reals within epsilon", R(1), R(1 + 1e-11), true},
      {"reals at epsilon", R(0), R(1e-10), true},
      {"reals apart", R(1), R(1 + 1e-9), false},
      {"NaN", R(kNaN), R(kNaN), false},
      {"texts", S("key"), S("key"), true},
      {"texts differ", S("key"), S("kez"), false},
      {"one without record", kNoRecord, S(""), false},
      {"both without record", kNoRecord, kNoRecord, true},
      {"int32", I(5), I(5), true},
      {"int32 vs int64", I(5), L(5), false},
      {"int64", L(1LL << 40), L(1LL << 40), true},
      {"pointers", P(0x1000), P(0x1000), true},
      {"undefined", kUndef, kUndef, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RValue a = c.a.Make(), b = c.b.Make();
    EXPECT_EQ(RValue_Equal(&a, &b), c.equal);
    if (c.equal && c.a.tag == c.b.tag && c.a.tag != V::Real) {
      EXPECT_EQ(RValue_Hash(&a), RValue_Hash(&b));
    }
    RValue_Release(&a);
    RValue_Release(&b);
  }
  // Arrays: the same record, or two records sharing one row table (empty).
  RValue a = V{V::Arr, 1}.Make(), b = MakeUndefined(), c = V{V::Arr, 1}.Make();
  RValue_Copy(&b, &a);
  EXPECT_TRUE(RValue_Equal(&a, &b));
  EXPECT_FALSE(RValue_Equal(&a, &c));
  RValue e1 = MakeUndefined(), e2 = MakeUndefined();
  e1.kind = e2.kind = KIND_ARRAY;
  e1.arr = RefArray_Create(&e1);
  e2.arr = RefArray_Create(&e2);
  EXPECT_TRUE(RValue_Equal(&e1, &e2));
  EXPECT_EQ(RValue_Hash(&e1), 0u);
  EXPECT_EQ(RValue_Hash(&a), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.arr->rows)));
  for (RValue* v : {&a, &b, &c, &e1, &e2}) RValue_Release(v);

  // Hashes: reals truncate, texts are the CRC-32 register without the final
  // inversion.
  struct HashCase {
    V v;
    uint32_t hash;
  };
  const HashCase hashes[] = {
      {R(3.9), 3u},
      {R(-2.5), static_cast<uint32_t>(-2)},
      {S("abc"), ~0x352441C2u},
      {S(""), 0xFFFFFFFFu},
      {kNullText, 0xFFFFFFFFu},
      {kNoRecord, 0u},
      {kUndef, 0u},
      {I(-1), 0xFFFFFFFFu},
      {L(0x100000002LL), 2u},
  };
  for (const HashCase& h : hashes) {
    RValue v = h.v.Make();
    EXPECT_EQ(RValue_Hash(&v), h.hash);
    RValue_Release(&v);
  }
  // A text holding a zero byte hashes as the zero-terminated text it starts with.
  RValue zero = MakeUndefined();
  RValue_SetStringLen(&zero, "ab\0cd", 5);
  EXPECT_EQ(RValue_Hash(&zero), CRC32_HashString("ab"));
  RValue_Release(&zero);
  ExpectMemoryBack();
}

// ---------------------------------------------------------------- conversions

TEST_F(ValueOps, ConversionTable) {
  RFunction real{"real", nullptr, 1, 0, -1, 1, 1};
  g_Call.function = &real;
  struct Case {
    V v;
    double real;
    int32_t i32;
    int64_t i64;
  };
  const Case cases[] = {
      {S("ff"), 0, 255, 0},
      {S("12abc"), 12, 0x12ABC, 12},
      {S("  -1.5e2x"), -150, 0, -1},
      {S("+.5"), 0.5, 0, 0},
      {S("1e"), 1, 0x1E, 1},
      {S("0x10"), 0, 16, 0},
      {S("0X1f"), 0, 31, 0},
      {S(" ff"), 0, 0, 0},  // hexadecimal reading takes no leading blanks
      {S("inf"), 0, 0, 0},
      {S(""), 0, 0, 0},
      {S("1FFFFFFFF"), 1, -1, 1},
      {S("-9223372036854775808"), -9223372036854775808.0, 0, INT64_MIN},
      {S("99999999999999999999"), 1e20, -1717986919 /* 0x99999999 */, INT64_MAX},
      {kNullText, 0, 0, 0},
      {kNoRecord, 0, 0, 0},
      {R(-2.75), -2.75, -2, -2},
      {R(3e9), 3e9, -1294967296, 3000000000LL},
      {R(kNaN), kNaN, 0, INT64_MIN},
      {I(-7), -7, -7, -7},
      {L(0x1FFFFFFFFLL), 8589934591.0, -1, 0x1FFFFFFFFLL},
      {P(-16), -16, -16, -16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v.s ? c.v.s : "");
    RValue v = c.v.Make();
    if (std::isnan(c.real)) EXPECT_TRUE(std::isnan(RValue_ToReal(&v)));
    else EXPECT_EQ(RValue_ToReal(&v), c.real);
    EXPECT_EQ(RValue_ToInt32(&v), c.i32);
    EXPECT_EQ(RValue_ToInt64(&v), c.i64);
    RValue_Release(&v);
  }
  EXPECT_TRUE(Errors().empty());

  RValue big = MakeInt64((INT64_C(1) << 53) + 1);
  EXPECT_EQ(RValue_ToReal(&big), 9007199254740992.0);  // still returned
  RValue undef = MakeUndefined(), boolean = MakeBool(true);
  EXPECT_EQ(RValue_ToReal(&undef), 0.0);
  EXPECT_EQ(RValue_ToInt32(&boolean), 0);
  EXPECT_EQ(RValue_ToInt64(&undef), 0);
  ASSERT_EQ(Errors().size(), 4u);
  EXPECT_EQ(Errors()[0], "real conversion results in loss of data");
  EXPECT_EQ(Errors()[1], "real argument incorrect type");
  EXPECT_EQ(Errors()[2], "real argument incorrect type");
  EXPECT_EQ(Errors()[3], "real argument incorrect type");
  g_Call.function = nullptr;
  ExpectMemoryBack();
}

// ---------------------------------------------------------------- text form

TEST_F(ValueOps, TextOfScalars) {
  struct Case {
    V v;
    const char* text;
  };
  const Case cases[] = {
      {R(3), "3"},
      {R(3.5), "3.50"},
      {R(-0.25), "-0.25"},
      {R(1e18), "1000000000000000000"},
      {R(1e19), "10000000000000000000.00"},
      {R(kNaN), "NaN"},
      {R(-0.0), "0"},
      {R(0.125), "0.12"},  // exact binary half: to the even digit
      {R(0.375), "0.38"},
      {R(2.675), "2.67"},  // 2.67499999... in binary
      {R(-9223372036854775808.0), "-9223372036854775808"},
      {R(kInf), "inf"},
      {kUndef, "undefined"},
      {I(-5), "-5"},
      {L(INT64_MIN), "-9223372036854775808"},
      {B(0), "0"},
      {B(1), "1"},
      {S("héllo"), "héllo"},
      {kNullText, ""},
      {kNoRecord, ""},
      {P(0x1234), "0x1234"},
  };
  for (const Case& c : cases) {
    RValue v = c.v.Make();
    EXPECT_EQ(Text(v), c.text);
    RValue_Release(&v);
  }
  RValue obj = MakeUndefined();
  obj.kind = KIND_OBJECT;
  EXPECT_EQ(Text(obj), "null");
  RValue vec = MakeUndefined();
  vec.kind = KIND_VEC4;
  EXPECT_EQ(Text(vec), "");
  ExpectMemoryBack();
}

TEST_F(ValueOps, TextOfArrays) {
  RValue row = MakeUndefined();
  for (int i = 0; i < 3; ++i) {
    RValue n = MakeReal(i + 1);
    RValue_SetElement(&row, &n, i);
  }
  EXPECT_EQ(Text(row), "{ { 1,2,3 },  }");

  RValue empty = MakeUndefined();
  empty.kind = KIND_ARRAY;
  EXPECT_EQ(Text(empty), "{  }");
  empty.arr = RefArray_Create(&empty);
  EXPECT_EQ(Text(empty), "{  }");

  // Two rows, a string and a nested array; row 1 has no elements.
  RValue nested = MakeUndefined();
  RValue s = V(S("a")).Make();
  RValue_SetElement(&nested, &s, 0);
  RValue_SetElement(&nested, &row, 1);
  RValue_SetElement(&nested, &s, Idx(2, 0));
  EXPECT_EQ(Text(nested), "{ { a,{ { 1,2,3 },  } }, {  }, { a },  }");

  // One record held twice prints twice: only a true cycle prints empty.
  RValue twice = MakeUndefined();
  RValue_SetElement(&twice, &row, 0);
  RValue_SetElement(&twice, &row, 1);
  EXPECT_EQ(Text(twice), "{ { { { 1,2,3 },  },{ { 1,2,3 },  } },  }");

  RValue cyclic = MakeUndefined();
  RValue one = MakeReal(1);
  RValue_SetElement(&cyclic, &one, 1);
  RValue_SetElement(&cyclic, &cyclic, 0);
  ASSERT_EQ(cyclic.arr->rows[0].items[0].arr, cyclic.arr);
  EXPECT_EQ(Text(cyclic), "{ { {  },1 },  }");
  // The stamps do not leak into the next walk.
  EXPECT_EQ(Text(cyclic), "{ { {  },1 },  }");
  RValue_Release(&cyclic.arr->rows[0].items[0]);  // break the cycle

  for (RValue* v : {&row, &empty, &nested, &s, &twice, &cyclic}) RValue_Release(v);
  ExpectMemoryBack();
}

TEST_F(ValueOps, ObjectTextComesFromTheObjectModel) {
  static uint32_t seenStamp = 0;
  EditInterpreter([](InterpreterInterface& t) {
    t.objectText = [](VXObjectBase*, uint32_t stamp, RValue* text) {
      seenStamp = stamp;
      RValue_SetString(text, "obj");
      return true;
    };
  });
  RValue arr = MakeUndefined();
  RValue obj = MakeUndefined();
  obj.kind = KIND_OBJECT;
  obj.obj = reinterpret_cast<VXObjectBase*>(&arr);  // never dereferenced by the core
  RValue_SetElement(&arr, &obj, 0);
  RValue_SetElement(&arr, &obj, 1);
  EXPECT_EQ(Text(arr), "{ { obj,obj },  }");
  EXPECT_NE(seenStamp, 0u);
  EditInterpreter([](InterpreterInterface& t) { t.objectText = nullptr; });
  EXPECT_EQ(Text(obj), "");
  RValue_Release(&arr);
  ExpectMemoryBack();
}

TEST_F(ValueOps, TextBufferGrowsByDoubling) {
  char* start = nullptr;
  char* cursor = nullptr;
  int32_t capacity = 0;
  TextBuffer_Append(&cursor, &start, &capacity, "abc");
  EXPECT_EQ(capacity, 5);  // used + length + 2 when doubling is not more
  TextBuffer_Append(&cursor, &start, &capacity, "de");
  EXPECT_EQ(capacity, 10);
  TextBuffer_Append(&cursor, &start, &capacity, "fghi");
  EXPECT_EQ(capacity, 10);
  TextBuffer_Append(&cursor, &start, &capacity, nullptr);
  EXPECT_STREQ(start, "abcdefghi");
  EXPECT_EQ(cursor - start, 9);
  RValue v = MakeReal(2.5);
  RValue_AppendText(&cursor, &start, &capacity, &v);
  EXPECT_STREQ(start, "abcdefghi2.50");
  EXPECT_EQ(capacity, 20);
  KW_FREE(start);
  ExpectMemoryBack();
}

TEST_F(ValueOps, TextBuilderGrowsByHalf) {
  TextBuilder b = {nullptr, 0, 0};
  TextBuilder_AppendString(&b, nullptr);
  EXPECT_EQ(b.text, nullptr);
  TextBuilder_AppendString(&b, "hello");
  EXPECT_EQ(b.capacity, 9);  // 3/2 of (0 + 5 + 1)
  TextBuilder_AppendString(&b, "abc");
  EXPECT_EQ(b.capacity, 13);  // 3/2 of 9
  EXPECT_EQ(b.length, 8);
  RValue v = MakeReal(-0.25);
  TextBuilder_AppendValue(&b, &v);
  RValue s = V(S("!")).Make();
  TextBuilder_AppendValue(&b, &s);
  EXPECT_STREQ(b.text, "helloabc-0.25!");
  EXPECT_EQ(b.length, 14);
  EXPECT_GE(b.capacity, b.length + 1);
  Code_Release(b.text);
  RValue_Release(&s);
  ExpectMemoryBack();
}

}  // namespace
