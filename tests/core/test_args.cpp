/*
 * Checks how the argument readers turn values of different kinds into numbers, text or pointers,
 * and the exact message they raise when a kind does not fit. A table drives most of it: each row
 * names a reader, a value and the expected number, and Read calls the matching function. The later
 * tests take what a table of doubles cannot hold: NaN results, a replaced object conversion, raw
 * pointers and borrowed text. The fixture sets g_Call.function first, because the messages start
 * with that entry's name.
 */
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "runner/core/args.h"
#include "runner/core/function_table.h"
#include "tests/core/value_test_support.h"
#include "tests/support/core_tables.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class Args : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    std::memset(&entry, 0, sizeof entry);
    std::strcpy(entry.name, "probe");
    g_Call.function = &entry;
  }
  void TearDown() override {
    // The entry dies with the fixture, so the global pointer to it is cleared before it can
    // dangle.
    g_Call.function = nullptr;
    ValueTest::TearDown();
  }
  RFunction entry;
};

enum Reader { PtrOrInt, Bool, Int32, Uint32, Int64, Real, Float };

// Widens every result to double so that one table can hold them all. The 64-bit results in the
// table, up to 1LL << 40, are below 2 to the 53 and convert exactly.
double Read(Reader reader, const RValue* args, int index) {
  switch (reader) {
    case PtrOrInt: return static_cast<double>(VXGetPtrOrInt(args, index));
    case Bool: return VXGetBool(args, index) ? 1 : 0;
    case Int32: return VXGetInt32(args, index);
    case Uint32: return VXGetUint32(args, index);
    case Int64: return static_cast<double>(VXGetInt64(args, index));
    case Real: return VXGetReal(args, index);
    case Float: return VXGetFloat(args, index);
  }
  return -999;
}

// A value made from text owns a string record afterwards, so the test that asks for it must free
// it before calling ExpectMemoryBack.
RValue Str(const char* text) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, text);
  return v;
}

RValue Object() {
  static int dummy;
  RValue v = MakeUndefined();
  v.ptr = &dummy;
  v.kind = KIND_OBJECT;
  return v;
}

// A bool value holding a number other than 0 or 1.
RValue BoolHolding(double d) {
  RValue v = MakeReal(d);
  v.kind = KIND_BOOL;
  return v;
}

RValue Null() {
  RValue v = MakeUndefined();
  v.kind = KIND_NULL;
  return v;
}

// The argument under test sits at position 1 (message number 2), after a
// decoy that must not be read.
struct Case {
  Reader reader;
  RValue arg;
  double expected;
  const char* error;  // exact message, or null for none
};

TEST_F(Args, EveryReaderOverEveryKind) {
  // 3e9 is above INT_MAX (2147483647) but fits in 64 bits, so the int32 reader gives INT_MIN while
  // the int64 one keeps the number.
  const double big = 3e9;
  // Integers too wide for 32 bits keep their low half: 0x100000005 reads as 5, and 0x1FFFFFFFF has
  // all its low 32 bits set and reads as -1. A real counts as true only above one half, so 0.5 is
  // false and 0.51 true; the 64-bit integer -5 is false too. A float has 24 bits of precision, so
  // 16777217 becomes 16777216.
  Case cases[] = {
      // ---- VXGetPtrOrInt
      {PtrOrInt, MakeReal(-2.7), -2, nullptr},
      {PtrOrInt, MakeReal(kNaN), INT_MIN, nullptr},
      {PtrOrInt, MakeReal(big), INT_MIN, nullptr},
      {PtrOrInt, MakeInt32(-7), -7, nullptr},
      {PtrOrInt, MakeInt64(0x100000005LL), 5, nullptr},
      {PtrOrInt, MakeBool(true), -1, "probe argument 2 incorrect type (13) expecting a Number or Pointer"},
      {PtrOrInt, Str("12"), -1, "probe argument 2 incorrect type (1) expecting a Number or Pointer"},
      {PtrOrInt, MakeUndefined(), -1, "probe argument 2 incorrect type (5) expecting a Number or Pointer"},
      // ---- VXGetBool
      {Bool, MakeReal(0.5), 0, nullptr},
      {Bool, MakeReal(0.51), 1, nullptr},
      {Bool, MakeReal(kNaN), 0, nullptr},
      {Bool, MakeBool(true), 1, nullptr},
      {Bool, BoolHolding(0.3), 1, nullptr},  // a bool is true when not 0
      {Bool, BoolHolding(0), 0, nullptr},
      {Bool, MakeInt32(1), 1, nullptr},
      {Bool, MakeInt32(0), 0, nullptr},
      {Bool, MakeInt64(-5), 0, nullptr},
      {Bool, Str("1"), 0, "probe argument 2 incorrect type (1) expecting a Number (VXGB)"},
      {Bool, MakePtr(nullptr), 0, "probe argument 2 incorrect type (3) expecting a Number (VXGB)"},
      {Bool, MakeUndefined(), 0, "probe argument 2 incorrect type (5) expecting a Number (VXGB)"},
      // ---- VXGetInt32
      {Int32, MakeReal(-2.7), -2, nullptr},
      {Int32, MakeReal(2.9999), 2, nullptr},
      {Int32, MakeReal(kNaN), 0, nullptr},
      {Int32, MakeReal(kInf), 0, nullptr},
      {Int32, MakeReal(big), INT_MIN, nullptr},
      {Int32, MakeReal(-big), INT_MIN, nullptr},
      {Int32, MakeBool(true), 1, nullptr},
      {Int32, Str("12"), 12, nullptr},
      {Int32, Str("  -7.9  "), -7, nullptr},
      {Int32, Str("0x1F"), 31, nullptr},
      {Int32, Str("Infinity"), 0, nullptr},
      {Int32, Str("12abc"), 0, nullptr},
      {Int32, Object(), 0, nullptr},
      {Int32, MakeInt32(-7), -7, nullptr},
      {Int32, MakeInt64(0x1FFFFFFFFLL), -1, nullptr},
      {Int32, MakePtr(nullptr), 0, "probe argument 2 incorrect type (3) expecting a Number (VXGI32)"},
      {Int32, MakeUndefined(), 0, "probe argument 2 incorrect type (5) expecting a Number (VXGI32)"},
      {Int32, Null(), 0, "probe argument 2 incorrect type (12) expecting a Number (VXGI32)"},
      // ---- VXGetUint32
      {Uint32, MakeReal(-1), 4294967295.0, nullptr},
      {Uint32, MakeReal(4294967296.0 + 3), 3, nullptr},
      {Uint32, MakeReal(kNaN), 0, nullptr},
      {Uint32, Str("-2"), 4294967294.0, nullptr},
      {Uint32, MakeInt32(-1), 4294967295.0, nullptr},
      {Uint32, MakeInt64(0x100000002LL), 2, nullptr},
      {Uint32, MakeUndefined(), 0, "probe argument 2 incorrect type (5) expecting a Number (VXGU32)"},
      // ---- VXGetInt64
      {Int64, MakeReal(-2.7), -2, nullptr},
      {Int64, MakeReal(big), big, nullptr},
      {Int64, MakeReal(kInf), 0, nullptr},
      {Int64, MakeInt32(-7), -7, nullptr},
      {Int64, MakeInt64(1LL << 40), 1099511627776.0, nullptr},
      {Int64, Str("5e3"), 5000, nullptr},
      {Int64, MakePtr(nullptr), 0, "probe argument 2 incorrect type expecting a Number"},
      // ---- VXGetReal
      {Real, MakeReal(-2.5), -2.5, nullptr},
      {Real, MakeReal(kNaN), 0, nullptr},
      {Real, MakeReal(-kInf), 0, nullptr},
      {Real, MakeBool(true), 1, nullptr},
      {Real, Str(" .5"), 0.5, nullptr},
      {Real, Str("-Infinity"), -kInf, nullptr},
      {Real, Str("+Infinity"), kInf, nullptr},
      {Real, Str(""), 0, nullptr},
      {Real, Str(nullptr), 0, nullptr},
      {Real, MakeInt32(-7), -7, nullptr},
      {Real, MakeInt64(1LL << 40), 1099511627776.0, nullptr},
      {Real, MakeUndefined(), 0, "probe argument 2 incorrect type (5) expecting a Number (VXGR)"},
      // Text reads as the object model reads it: hexadecimal fills a 32-bit
      // integer, a sign hands the rest to the C library's reading, and the
      // blanks around it are the model's (no-break space, line separator).
      {Int32, Str("0xFFFFFFFF"), -1, nullptr},
      {Real, Str("0x100000001"), 1, nullptr},
      {Real, Str("-0x10"), -16, nullptr},
      {Real,
       Str("\xC2\xA0"
           "5\xE2\x80\xA8"),
       5, nullptr},
      {Int32,
       Str("\xC2\xA0"
           "12"),
       12, nullptr},
      // ---- VXGetFloat
      {Float, MakeReal(0.1), static_cast<double>(0.1f), nullptr},
      {Float, MakeReal(kNaN), 0, nullptr},
      {Float, MakeInt32(16777217), 16777216, nullptr},
      {Float, Str("1"), 0, "probe argument 2 incorrect type (1) expecting a Number (VXGF)"},
      {Float, Object(), 0, "probe argument 2 incorrect type (6) expecting a Number (VXGF)"},
  };
  int row = 0;
  for (Case& c : cases) {
    // Messages pile up across calls, so each row starts from an empty list and the count checked
    // below is its own.
    Errors().clear();
    RValue args[2] = {MakeUndefined(), c.arg};
    double got = Read(c.reader, args, 1);
    SCOPED_TRACE("case " + std::to_string(row++));
    // The comparison is exact, and NaN never equals itself, so no row can expect NaN; the next
    // test covers the texts that give it.
    EXPECT_EQ(got, c.expected);
    if (c.error) {
      ASSERT_EQ(Errors().size(), 1u);
      EXPECT_EQ(Errors()[0], c.error);
    } else {
      EXPECT_TRUE(Errors().empty());
    }
    // Only c.arg is freed: args[1] was made from it and is not released separately.
    RValue_Free(&c.arg);
  }
  ExpectMemoryBack();
}

// A real argument holding NaN reads as 0, but text that is no number comes out of VXGetReal as
// NaN, which the int32 reader turns into 0. Neither raises a message. "Infinity" must be spelled
// in full with nothing after it, so "inf" and "Infinityx" give NaN.
TEST_F(Args, NaNTextStaysNaNOnlyForTheRealReader) {
  for (const char* text : {"12abc", "+", "0x", "Infinityx", "1e", "--1", "nan", "inf"}) {
    RValue args[1] = {Str(text)};
    EXPECT_TRUE(std::isnan(VXGetReal(args, 0))) << text;
    EXPECT_EQ(VXGetInt32(args, 0), 0) << text;
    RValue_Free(&args[0]);
  }
  EXPECT_TRUE(Errors().empty());
  ExpectMemoryBack();
}

// With the object model on, an object argument reads as the number the
// model's conversion gives (its primitive value), by the same rules as a
// real; with the model off it stays NaN, as without a model at all.
TEST_F(Args, ObjectArgumentsGoThroughTheObjectModelsNumberConversion) {
  // These are static so that the lambda below can use them without a capture, and the test can
  // change the answer between calls.
  static double converted = 0;
  static bool modelOn = true;
  const InterpreterInterface saved = Interpreter();
  EditInterpreter([](InterpreterInterface& t) {
    t.objectNumber = [](const RValue* value, double* number) {
      // False means that no conversion took place, and number is left unwritten.
      if (!modelOn) return false;
      EXPECT_EQ(value->Kind(), KIND_OBJECT);
      *number = converted;
      return true;
    };
  });
  RValue args[2] = {MakeUndefined(), Object()};
  converted = -7.9;
  // The integer readers cut -7.9 toward zero to -7; as unsigned 32 bits that is 4294967296 - 7 =
  // 4294967289.
  EXPECT_EQ(VXGetInt32(args, 1), -7);
  EXPECT_EQ(VXGetUint32(args, 1), 4294967289u);
  EXPECT_EQ(VXGetInt64(args, 1), -7);
  EXPECT_EQ(VXGetReal(args, 1), -7.9);
  EXPECT_EQ(VXGetString(args, 1), nullptr);
  converted = kNaN;  // a failed or thrown conversion
  EXPECT_EQ(VXGetInt32(args, 1), 0);
  EXPECT_TRUE(std::isnan(VXGetReal(args, 1)));
  converted = 3e9;
  EXPECT_EQ(VXGetInt32(args, 1), INT_MIN);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(VXGetFloat(args, 1), 0.0f) << "the float reader takes no object";
  EXPECT_EQ(Errors().size(), 1u);
  // Dropped so that the emptiness check at the end sees just the calls made with the model off.
  Errors().clear();
  modelOn = false;
  converted = 5;
  // The 5 must not come through: with the model off the real reader gives NaN and the int32 reader
  // 0.
  EXPECT_EQ(VXGetInt32(args, 1), 0);
  EXPECT_TRUE(std::isnan(VXGetReal(args, 1)));
  EXPECT_TRUE(Errors().empty());
  // The installed interpreter table is shared, so the saved one goes back for the tests that
  // follow.
  Interpreter_Install(saved);
}

TEST_F(Args, PointerReaderReturnsThePointer) {
  int target = 0;
  RValue args[1] = {MakePtr(&target)};
  EXPECT_EQ(VXGetPtrOrInt(args, 0), reinterpret_cast<intptr_t>(&target));
}

TEST_F(Args, StringReader) {
  RValue noRecord = MakeUndefined();
  noRecord.kind = KIND_STRING;  // a string value without a record
  RValue args[5] = {Str("text"), Object(), MakeUndefined(), MakeReal(1), noRecord};
  // Read ahead of the failing positions, so that the check for no messages covers it and the
  // object at position 1, which also gives null.
  EXPECT_EQ(VXGetString(args, 4), nullptr);
  EXPECT_STREQ(VXGetString(args, 0), "text");
  EXPECT_EQ(VXGetString(args, 0), args[0].str->text);  // borrowed, not copied
  EXPECT_EQ(VXGetString(args, 1), nullptr);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(VXGetString(args, 2), nullptr);
  EXPECT_EQ(VXGetString(args, 3), nullptr);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0], "probe argument 3 incorrect type (5) expecting a String (VXGS)");
  EXPECT_EQ(Errors()[1], "probe argument 4 incorrect type (0) expecting a String (VXGS)");
  RValue_Free(&args[0]);
  ExpectMemoryBack();
}

}  // namespace
