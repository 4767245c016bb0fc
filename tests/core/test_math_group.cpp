/*
 * Calls the runner's built-in functions by name through the bridge and checks their results, their
 * error reports and how they share strings and arrays. The host installed for each test collects
 * reports in a static list, so a test can count them and compare their texts. The call helpers
 * look up the name, pass pointers to the arguments and leave the answer in the fixture's one
 * `result`, which the next call overwrites. Tests that read the error list by index therefore
 * first check that it is empty or has the expected length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/math_group.h"
#include "runner/core/random.h"
#include "runner/core/value.h"
#include "runner/core/core_host.h"

namespace {

// The text is copied into a string, so it stays readable after the reporter's own buffer is gone.
struct Reported {
  std::string text;
  bool abort;
};

class MathGroup : public ::testing::Test {
 protected:
  // Static because the host takes plain function pointers, which carry no fixture. The list
  // outlives a single test, which is why SetUp has to empty it.
  static std::vector<Reported>& Errors() {
    static std::vector<Reported> errors;
    return errors;
  }
  static void Report(const char* text, bool abort) { Errors().push_back({text, abort}); }
  // Returns instead of ending the process, so a request to exit leaves the test running.
  static void NoExit(int) {}

  // The table is emptied before the math functions are registered, so a test starts from the same
  // set whatever ran before it.
  void SetUp() override {
    Errors().clear();
    Core_InstallHost({.reportError = &Report, .exitProcess = &NoExit});
    Function_Free();
    InitMathFunctions();
  }
  void TearDown() override {
    RValue_Release(&result);
    Function_Free();
    Core_InstallHost({});
  }

  // Calls a built-in by name through the bridge; the result stays in `result`.
  RValue* Call(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue*> pointers;
    // The loop variable must be a reference: the bridge gets the addresses of the elements of
    // `args`, which stay put because the vector no longer grows.
    for (RValue& a : args) pointers.push_back(&a);
    VXCallBuiltin(nullptr, nullptr, &result, static_cast<int>(args.size()), id, pointers.data());
    return &result;
  }
  double CallReal(const char* name, std::vector<RValue> args) {
    RValue* r = Call(name, std::move(args));
    // A wrong kind is recorded but doesn't stop the test, so this check is what gives the number
    // returned below its meaning.
    EXPECT_EQ(r->Kind(), KIND_REAL) << name;
    return r->real;
  }
  // Returns a copy, so the text survives the next call. A string value whose text is missing comes
  // back as "".
  std::string CallText(const char* name, std::vector<RValue> args) {
    RValue* r = Call(name, std::move(args));
    EXPECT_EQ(r->Kind(), KIND_STRING) << name;
    const char* t = RValue_GetText(r);
    return t ? t : "";
  }

  static RValue R(double x) { return MakeReal(x); }
  // String values owned by the fixture, released at the end of the test.
  RValue S(const char* text) {
    RValue v = MakeUndefined();
    RValue_SetString(&v, text);
    // The destructor releases the value kept here, so callers must not release the copy they
    // receive.
    owned.push_back(v);
    return v;
  }
  // Runs after TearDown, so `result` is released before the strings it may share with `owned`.
  ~MathGroup() override {
    for (RValue& v : owned) RValue_Release(&v);
  }

  RValue result = MakeUndefined();
  // Growing the vector may move its elements, so a pointer to one is good only until the next
  // value is added.
  std::vector<RValue> owned;
};

TEST_F(MathGroup, KindTestsCompareTheWholeKindWord) {
  // Related kinds don't stand in for each other: a bool fails is_real, and an int64 fails is_int32
  // below. The answers themselves are reals, 0 or 1.
  EXPECT_EQ(CallReal("is_real", {MakeBool(true)}), 0);
  EXPECT_EQ(CallReal("is_bool", {MakeBool(true)}), 1);
  EXPECT_EQ(CallReal("is_real", {R(3)}), 1);
  EXPECT_EQ(CallReal("is_string", {S("x")}), 1);
  EXPECT_EQ(CallReal("is_undefined", {MakeUndefined()}), 1);
  EXPECT_EQ(CallReal("is_int64", {MakeInt64(5)}), 1);
  EXPECT_EQ(CallReal("is_int32", {MakeInt64(5)}), 0);
  RValue flagged = R(1);
  flagged.kind |= 0x01000000;  // a high bit in the kind word: not a plain real
  EXPECT_EQ(CallReal("is_real", {flagged}), 0);
}

TEST_F(MathGroup, NumberRoutinesAndTheirErrors) {
  // Halves go to the even neighbour, so 2.5 gives 2. The next input, 3e9, doesn't fit 32 bits and
  // gives the lowest int32.
  EXPECT_EQ(CallReal("round", {R(2.5)}), 2);
  EXPECT_EQ(CallReal("round", {R(3e9)}), -2147483648.0);
  // With an even count the upper of the two middle values is taken, not their average of 2.5.
  EXPECT_EQ(CallReal("median", {R(1), R(2), R(3), R(4)}), 3);
  EXPECT_EQ(CallReal("mean", {}), 0);
  // The bounds are reversed here: 5 is raised to the low bound 10, then cut to the high bound 0.
  EXPECT_EQ(CallReal("clamp", {R(5), R(10), R(0)}), 0);
  // The argument is pi rounded to single precision. Its sine is about -8.7e-8, which snaps to 0.
  EXPECT_EQ(CallReal("sin", {R(3.1415927410125732)}), 0);
  // The base comes first: 2 to the power 3 is 8.
  EXPECT_EQ(CallReal("logn", {R(2), R(8)}), 3);
  EXPECT_EQ(CallReal("real", {S("12abc")}), 12);
  EXPECT_TRUE(Errors().empty());

  // Outside the domain the routine reports an error and still returns a real 0, not a NaN.
  EXPECT_EQ(CallReal("arcsin", {R(1.5)}), 0);
  EXPECT_EQ(CallReal("darccos", {R(-2)}), 0);
  EXPECT_EQ(CallReal("sqrt", {R(-4)}), 0);
  // Must be an ASSERT, since the lines below would otherwise index past the end of a shorter list.
  ASSERT_EQ(Errors().size(), 3u);
  EXPECT_EQ(Errors()[0].text, "Error in function arcsin().");
  // The degree form darccos reports under the name arccos.
  EXPECT_EQ(Errors()[1].text, "Error in function arccos().");
  EXPECT_EQ(Errors()[2].text, "Cannot apply sqrt to negative number.");
  for (const Reported& e : Errors()) EXPECT_FALSE(e.abort);
}

TEST_F(MathGroup, EpsilonAcceptsOnlyZeroToOne) {
  // MathEpsilon is a global that outlives the test, so it is put back at the end.
  const double saved = MathEpsilon;
  Call("math_set_epsilon", {R(0.25)});
  EXPECT_EQ(result.Kind(), KIND_UNDEFINED);
  EXPECT_EQ(CallReal("math_get_epsilon", {}), 0.25);
  // The upper end is excluded: 1 is refused just as -0.1 is, and the stored 0.25 stays.
  Call("math_set_epsilon", {R(1)});
  Call("math_set_epsilon", {R(-0.1)});
  EXPECT_EQ(CallReal("math_get_epsilon", {}), 0.25);
  MathEpsilon = saved;
}

TEST_F(MathGroup, RandomRoutinesShareTheGenerator) {
  Call("random_set_seed", {R(-1)});
  // The seed is read back as an unsigned 32-bit number, so -1 becomes 2^32 - 1.
  EXPECT_EQ(CallReal("random_get_seed", {}), 4294967295.0);
  Call("random_set_seed", {R(0)});
  // Starts from the same seed as the shared generator. The comparison holds only while nothing
  // draws between the seeding and the call to random.
  Well512 reference(0);
  EXPECT_EQ(CallReal("random", {R(1)}), reference.Next() * 2.3283064365386963e-10);
  for (int k = 0; k < 50; ++k) {
    EXPECT_EQ(CallReal("irandom", {R(0)}), 0);
    // The bounds may come in either order, and the results are whole numbers from -3 to 3.
    const double v = CallReal("irandom_range", {R(3), R(-3)});
    EXPECT_GE(v, -3);
    EXPECT_LE(v, 3);
    EXPECT_EQ(v, std::floor(v));
  }
}

TEST_F(MathGroup, ValueSelectionReturnsWholeArguments) {
  // Two strings with equal text: only the pointer can tell which of them min returned.
  RValue one = S("1"), alsoOne = S("1");
  Call("min", {R(3), one, alsoOne});
  EXPECT_EQ(result.str, one.str);                     // the first of the equal ones, itself
  EXPECT_EQ(CallText("max", {S("10"), R(5)}), "10");  // compared as numbers, returned as the string
  EXPECT_EQ(CallReal("min", {}), 0);
  EXPECT_EQ(CallReal("choose", {}), 0);
  EXPECT_EQ(CallReal("max3", {R(2), R(9), R(4)}), 9);
  EXPECT_TRUE(Errors().empty());
  // A wrong kind is reported with the position of the argument that has it.
  Call("min", {R(1), MakeUndefined()});
  // Positions count from 1, so the undefined value in third place is reported as argument 3. The 5
  // in the text is the number of its kind.
  Call("max", {R(1), R(2), MakeUndefined()});
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0].text, "min argument 2 incorrect type (5) expecting a Number (VXGR)");
  EXPECT_EQ(Errors()[1].text, "max argument 3 incorrect type (5) expecting a Number (VXGR)");

  // The direct forms pick the first of equal numbers.
  RValue a = R(1), b = S("1"), c = R(0.5);
  RValue* args[] = {&a, &b, &c};
  // The real 1 and the string "1" tie for the maximum. The real kind checked below shows that the
  // earlier one won.
  Math_MaxValue(&result, 3, args);
  EXPECT_EQ(result.Kind(), KIND_REAL);
  Math_MinValue(&result, 3, args);
  EXPECT_EQ(result.real, 0.5);
  // With a count of 0 the argument list may be null, and the result is 0.
  Math_Choose(&result, 0, nullptr);
  EXPECT_EQ(result.real, 0);
  for (int k = 0; k < 20; ++k) {
    // The count of 2 leaves out `c`, so the pick is the real or the string, and either is
    // accepted.
    Math_Choose(&result, 2, args);
    EXPECT_TRUE(result.Kind() == KIND_REAL || result.Kind() == KIND_STRING);
  }
}

TEST_F(MathGroup, ArraySetChangesTheSharedRecord) {
  RValue a = MakeUndefined();
  // The element is passed by address, so it needs a place to live; `owned` provides one.
  RValue_SetElement(&a, &owned.emplace_back(R(1)), 0);  // a = [1]
  RValue b = MakeUndefined();
  RValue_Copy(&b, &a);  // b shares a's record
  // The write goes through a copy of `b`, yet `a` sees 42: the shared record is changed in place,
  // not duplicated first.
  Call("array_set", {b, R(0), R(42)});
  EXPECT_EQ(result.Kind(), KIND_UNDEFINED);
  EXPECT_EQ(a.arr->rows[0].items[0].real, 42);
  EXPECT_EQ(b.arr, a.arr);
  EXPECT_EQ(a.arr->owner, &a);  // the argument block did not take the record over

  // The post form stores 7 and returns the old 42, while the pre form on the next line returns the
  // 8 it stored. Index 1 lies past the end, so that write also lengthens the row to 2.
  EXPECT_EQ(CallReal("array_set_post", {a, R(0), R(7)}), 42);
  EXPECT_EQ(CallReal("array_set_pre", {a, R(1), R(8)}), 8);
  EXPECT_EQ(CallReal("array_length_1d", {a}), 2);
  EXPECT_EQ(CallReal("array_get", {a, R(0)}), 7);
  // Reading from a value that is no array gives undefined without a report, as the empty error
  // list further down confirms.
  Call("array_get", {R(5), R(0)});
  EXPECT_EQ(result.Kind(), KIND_UNDEFINED);

  // Writing at row 2, column 3 creates what is missing: the height becomes 3 and that row's length
  // 4.
  Call("array_set_2D", {a, R(2), R(3), R(9)});
  EXPECT_EQ(CallReal("array_height_2d", {a}), 3);
  EXPECT_EQ(CallReal("array_get_2D", {a, R(2), R(3)}), 9);
  EXPECT_EQ(CallReal("array_set_2D_post", {a, R(2), R(3), R(1)}), 9);
  EXPECT_EQ(CallReal("array_length_2d", {a, R(2)}), 4);
  // A row past the last one and a negative row both have length 0 and cause no report.
  EXPECT_EQ(CallReal("array_length_2d", {a, R(3)}), 0);
  EXPECT_EQ(CallReal("array_length_2d", {a, R(-1)}), 0);
  EXPECT_EQ(CallReal("array_length_1d", {S("abc")}), 0);
  // These take exactly their count: a call with one more runs and does nothing.
  EXPECT_EQ(CallReal("array_height_2d", {a, R(0)}), 0);
  Call("array_set", {a, R(0), R(1), R(2)});
  EXPECT_EQ(a.arr->rows[0].items[0].real, 7);
  Call("array_set_2D", {a, R(2), R(3), R(5), R(6)});
  Call("array_get_2D", {a, R(2), R(3), R(0)});
  EXPECT_EQ(result.Kind(), KIND_UNDEFINED);
  // Still the 1 stored by array_set_2D_post, so the call with an extra argument didn't write its 5
  // or 6.
  EXPECT_EQ(CallReal("array_get_2D", {a, R(2), R(3)}), 1);
  Call("array_set_post", {a, R(0), R(3), R(4)});
  EXPECT_EQ(result.Kind(), KIND_UNDEFINED);
  EXPECT_EQ(a.arr->rows[0].items[0].real, 7);
  EXPECT_TRUE(Errors().empty());
  Call("array_set", {a, R(0)});  // too few: the bridge refuses the call
  EXPECT_EQ(a.arr->rows[0].items[0].real, 7);
  Errors().clear();  // the refused counts are reported by the bridge

  // array_set_post of a value that is no array stores nothing and reads the
  // element as an indexed read of a non-array does: the error, then the whole
  // value.
  EXPECT_EQ(CallReal("array_set_post", {R(5), R(0), R(1)}), 5);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].text, "trying to index a variable which is not an array");
  // `a` and `b` are locals outside `owned`, so the test has to release both shares of the record
  // itself.
  RValue_Release(&b);
  RValue_Release(&a);
}

TEST_F(MathGroup, StringRoutinesThroughTheBridge) {
  // The accented letter takes two bytes in UTF-8, hence 5 characters but 6 bytes.
  EXPECT_EQ(CallReal("string_length", {S("h\xC3\xA9llo")}), 5);
  EXPECT_EQ(CallReal("string_byte_length", {S("h\xC3\xA9llo")}), 6);
  EXPECT_EQ(CallReal("string_pos", {S("c"), S("abc")}), 3);
  // Positions count from 1, and a start of 0 acts like 1.
  EXPECT_EQ(CallText("string_copy", {S("abcdef"), R(0), R(3)}), "abc");
  EXPECT_EQ(CallText("string_format", {R(3.14159), R(4), R(2)}), "  3.14");
  RValue x = S("x");
  Call("string_format", {x, R(4), R(2)});
  EXPECT_EQ(result.str, x.str);  // the string value itself, shared
  EXPECT_EQ(CallText("string", {R(3.5)}), "3.50");
  EXPECT_EQ(CallText("chr", {R(233)}), "\xC3\xA9");
  // Overlapping matches count: "aa" starts at positions 1, 2 and 3.
  EXPECT_EQ(CallReal("string_count", {S("aa"), S("aaaa")}), 3);
  EXPECT_EQ(CallText("string_insert", {S("XY"), S("abc"), R(2)}), "aXYbc");
  // Bytes are read as signed: 0xC3 is 195, and 195 - 256 = -61.
  EXPECT_EQ(CallReal("string_byte_at", {S("\xC3\xA9"), R(1)}), -61);
  setenv("LC_ALL", "C.UTF-8", 1);  // case changes follow the user's locale
  EXPECT_EQ(CallText("string_upper", {S("h\xC3\xA9llo")}), "H\xC3\x89LLO");
  unsetenv("LC_ALL");
  EXPECT_TRUE(Errors().empty());

  EXPECT_EQ(CallText("string_set_byte_at", {S("abc"), R(2), R(65)}), "aAc");
  // Position 4 is one past the last byte: the text comes back unchanged and an error is recorded.
  EXPECT_EQ(CallText("string_set_byte_at", {S("abc"), R(4), R(65)}), "abc");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].text, "string_set_byte_at : index beyond end of string");
  EXPECT_FALSE(Errors()[0].abort);

  EXPECT_EQ(CallText("string_copy", {R(5), R(1), R(1)}), "");  // wrong kind: reported, text missing
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[1].text, "string_copy argument 1 incorrect type (0) expecting a String (VXGS)");
}

TEST_F(MathGroup, GeometryRoutinesReadSinglePrecision) {
  // y grows downwards, so a target with a smaller y lies above and has direction 90.
  EXPECT_EQ(CallReal("point_direction", {R(0), R(0), R(0), R(-5)}), 90);
  EXPECT_EQ(CallReal("point_direction", {R(0), R(0), R(0), R(5)}), 270);
  EXPECT_EQ(CallReal("point_direction", {R(0), R(0), R(0), R(0)}), 0);
  EXPECT_EQ(CallReal("point_direction", {R(0), R(0), R(-1), R(0)}), 180);
  EXPECT_EQ(CallReal("point_distance", {R(1), R(1), R(4), R(5)}), 5);
  EXPECT_EQ(CallReal("lengthdir_x", {R(10), R(90)}), 0);
  EXPECT_EQ(CallReal("lengthdir_y", {R(10), R(90)}), -10);
  // The difference is wrapped to the shorter turn: 10 - 350 = -340, and adding 360 gives 20.
  EXPECT_EQ(CallReal("angle_difference", {R(10), R(350)}), 20);
  EXPECT_EQ(CallReal("angle_difference", {R(350), R(10)}), -20);
  // The snap to a whole number pulls only towards zero.
  EXPECT_EQ(CallReal("lengthdir_x", {R(3.00005), R(0)}), 3);
  EXPECT_NE(CallReal("lengthdir_x", {R(2.99995), R(0)}), 3);
  // A zero-length vector has no direction, and the result is NaN rather than 0 or an error.
  EXPECT_TRUE(std::isnan(CallReal("dot_product_normalised", {R(0), R(0), R(1), R(0)})));
  EXPECT_EQ(CallReal("dot_product", {R(0.1), R(2), R(3), R(4)}), 0.1 * 3 + 8);  // double precision
  EXPECT_EQ(CallReal("point_distance_3d", {R(0), R(0), R(0), R(2), R(3), R(6)}), 7);
}

}  // namespace
