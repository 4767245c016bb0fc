// The typed binder: counts taken from signatures, conversions and their error
// texts, results, guards and the variadic form, all called through the bridge.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "runner/core/binder.h"
#include "runner/core/id_pool.h"
#include "tests/core/value_test_support.h"

namespace {

using namespace binder;

struct Seen {
  std::string text;
  std::vector<double> numbers;
  CInstance* self = nullptr;
  int varCount = -1;
};
Seen g_seen;

void TakeInts(int32_t a, uint32_t b, int64_t c) {
  g_seen.numbers = {static_cast<double>(a), static_cast<double>(b), static_cast<double>(c)};
}
double Add(double a, double b) { return a + b; }
bool IsPositive(int32_t a) { return a > 0; }
float Narrow(NarrowReal a, float b) { return a + b; }
void TakeText(const char* raw, Text text) { g_seen.text = std::string(raw ? raw : "<null>") + "|" + text.text; }
int32_t Rounded(RoundedIndex i) { return i; }
void TakeBits(Int32Bits bits, uint32_t wide) {
  g_seen.numbers = {static_cast<double>(bits), static_cast<double>(wide)};
}
std::string Echo(Text t) { return std::string(t.text) + "!"; }
RValue Kind(const RValue& v) { return MakeReal(static_cast<double>(v.Kind())); }
void Ignores(int32_t a, Unread<>, Unread<2>) { g_seen.numbers = {static_cast<double>(a)}; }
void WithSelf(Self self, int32_t a, Other) {
  g_seen.self = self.instance;
  g_seen.numbers = {static_cast<double>(a)};
}
double SumRest(int32_t first, VarArgs<2, 4> rest) {
  g_seen.varCount = rest.size();
  double total = first;
  for (int i = 0; i < rest.size(); ++i) total += rest[i].real;
  return total;
}
// A kind whose objects are plain numbers in a pool growing by two.
IdPool<double, id_pool::GrowBy<2>> g_boxes;
struct BoxKind {
  using Item = double;
  static double* Find(int32_t id) {
    double* box = g_boxes.Get(id);
    if (!box) VXError("no such box");
    return box;
  }
};
using Box = Handle<BoxKind>;
double BoxSum(Box a, Box b, double add) { return *a + *b + add; }
void BoxSet(Handle<BoxKind, RoundedIndex, -1> box, double value) { *box = value; }

bool g_open = false;
bool Open() { return g_open; }
double Guarded(int32_t a) { return a * 2; }
// Answers -1 itself while closed.
bool OpenOrMinusOne(RValue* result) {
  if (!g_open) *result = MakeReal(-1);
  return g_open;
}

std::optional<int32_t> Maybe(int32_t a) {
  if (a < 0) return std::nullopt;
  return a + 1;
}

// A reading of a group's own: the position and the count it was given.
struct Where {
  int position, argc;
  static Where FromArgument(const RValue*, int argc, int i) { return {i, argc}; }
};
void TakeWhere(int32_t first, Where second, Where third) {
  g_seen.numbers = {static_cast<double>(first), static_cast<double>(second.position),
                    static_cast<double>(third.position), static_cast<double>(third.argc)};
}
void TakePayloads(int32_t id, float real, bool flag) {
  g_seen.numbers = {static_cast<double>(id), static_cast<double>(real), flag ? 1.0 : 0.0};
}

class Binder : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    Function_Free();
    g_seen = Seen{};
    const BuiltinEntry list[] = {
        Bind<TakeInts>("take_ints"),
        Bind<Add>("add", true),
        Bind<IsPositive>("is_positive"),
        Bind<Narrow>("narrow"),
        Bind<TakeText>("take_text"),
        Bind<Rounded>("rounded"),
        Bind<Echo>("echo"),
        Bind<Kind>("kind"),
        Bind<Ignores>("ignores"),
        Bind<WithSelf>("with_self"),
        Bind<SumRest>("sum_rest"),
        Bind<Guarded, Open>("guarded"),
        Bind<TakeBits>("take_bits"),
        Bind<Maybe>("maybe"),
        Bind<As<TakePayloads, RoundedIndex, PayloadReal, PayloadFlag>>("take_payloads"),
        Bind<TakeWhere>("take_where"),
    };
    Builtin_Register(list);
  }
  void TearDown() override {
    Function_Free();
    ValueTest::TearDown();
  }

  static RValue Call(const char* name, std::vector<RValue> values, CInstance* self = nullptr) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue*> args;
    for (RValue& v : values) args.push_back(&v);
    RValue result = MakeUndefined();
    VXCallBuiltin(self, nullptr, &result, static_cast<int>(args.size()), id, args.data());
    for (RValue& v : values) RValue_Release(&v);
    return result;
  }
  static RValue Str(const char* text) {
    RValue v = MakeUndefined();
    RValue_SetString(&v, text);
    return v;
  }
};

TEST_F(Binder, CountsAndFlagsComeFromTheList) {
  struct Case {
    const char* name;
    int32_t argCount;
    uint8_t flag;
  };
  const Case cases[] = {{"take_ints", 3, 0}, {"add", 2, 1},     {"ignores", 4, 0},       {"with_self", 1, 0},
                        {"sum_rest", -1, 0}, {"guarded", 1, 0}, {"take_payloads", 3, 0}, {"take_where", 3, 0}};
  ASSERT_EQ(Function_Count(), 16);
  EXPECT_STREQ(Function_Entry(0)->name, "take_ints");
  for (const Case& c : cases) {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find(c.name, &id));
    EXPECT_EQ(Function_Entry(id)->argCount, c.argCount) << c.name;
    EXPECT_EQ(Function_Entry(id)->flag, c.flag) << c.name;
  }
}

TEST_F(Binder, ConversionsFollowTheReaders) {
  Call("take_ints", {MakeReal(-2.7), MakeReal(-1), Str("0x10")});
  EXPECT_EQ(g_seen.numbers, (std::vector<double>{-2, 4294967295.0, 16}));

  EXPECT_EQ(Call("add", {MakeReal(1.25), Str(" 2 ")}).real, 3.25);
  const RValue positive = Call("is_positive", {MakeReal(1.9)});
  EXPECT_EQ(positive.Kind(), KIND_REAL);
  EXPECT_EQ(positive.real, 1.0);
  // Truncated toward zero before the routine sees it.
  EXPECT_EQ(Call("is_positive", {MakeReal(0.9)}).real, 0.0);

  // Narrowed reals keep single precision.
  EXPECT_EQ(Call("narrow", {Str("0.1"), MakeReal(0.2)}).real, static_cast<double>(0.1f + 0.2f));

  // Colour bits come from the 32-bit reading, not the 64-bit one.
  Call("take_bits", {MakeReal(4294967296.0), MakeReal(4294967296.0)});
  EXPECT_EQ(g_seen.numbers, (std::vector<double>{2147483648.0, 0}));
  Call("take_bits", {MakeReal(-1), MakeReal(-1)});
  EXPECT_EQ(g_seen.numbers, (std::vector<double>{4294967295.0, 4294967295.0}));

  // Half to even on the payload.
  EXPECT_EQ(Call("rounded", {MakeReal(2.5)}).real, 2.0);
  EXPECT_EQ(Call("rounded", {MakeReal(3.5)}).real, 4.0);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Binder, PayloadReadingsIgnoreTheKindAndGiveZeroPastTheBlock) {
  // The payload is taken whatever the kind says: no conversion, no error.
  RValue flagged = MakeReal(0.5);
  flagged.kind = KIND_BOOL;
  Call("take_payloads", {MakeReal(2.5), MakeReal(0.1), flagged});
  EXPECT_EQ(g_seen.numbers, (std::vector<double>{2, static_cast<double>(0.1f), 1}));
  Call("take_payloads", {MakeReal(-3.5), MakeReal(1e300), MakeReal(0.49)});
  EXPECT_EQ(g_seen.numbers, (std::vector<double>{-4, HUGE_VAL, 0}));
  EXPECT_TRUE(Errors().empty());

  // A caller that passes a shorter block than declared reads 0, not past it.
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("take_payloads", &id));
  RValue one[1] = {MakeReal(7)};
  RValue result = MakeUndefined();
  Function_Entry(id)->routine(&result, nullptr, nullptr, 1, one);
  EXPECT_EQ(g_seen.numbers, (std::vector<double>{7, 0, 0}));
}

TEST_F(Binder, AGroupsOwnReadingGetsItsSlotAndTheCount) {
  Call("take_where", {MakeReal(5), MakeUndefined(), MakeUndefined()});
  EXPECT_EQ(g_seen.numbers, (std::vector<double>{5, 1, 2, 3}));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Binder, WrongKindsRaiseTheReadersMessagesInArgumentOrder) {
  Call("take_ints", {MakeUndefined(), MakeReal(1), MakeUndefined()});
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0], "take_ints argument 1 incorrect type (5) expecting a Number (VXGI32)");
  EXPECT_EQ(Errors()[1], "take_ints argument 3 incorrect type expecting a Number");
  EXPECT_EQ(g_seen.numbers, (std::vector<double>{0, 1, 0}));

  Errors().clear();
  Call("narrow", {MakeReal(1), Str("2")});
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "narrow argument 2 incorrect type (1) expecting a Number (VXGF)");
}

TEST_F(Binder, TextRawValuesAndStringResults) {
  Call("take_text", {Str("a"), Str("b")});
  EXPECT_EQ(g_seen.text, "a|b");
  Errors().clear();
  Call("take_text", {MakeReal(1), MakeReal(2)});
  EXPECT_EQ(g_seen.text, "<null>|");
  EXPECT_EQ(Errors().size(), 2u);

  RValue echoed = Call("echo", {Str("hi")});
  ASSERT_EQ(echoed.Kind(), KIND_STRING);
  EXPECT_STREQ(RValue_GetText(&echoed), "hi!");
  RValue_Release(&echoed);

  EXPECT_EQ(Call("kind", {MakeUndefined()}).real, static_cast<double>(KIND_UNDEFINED));
}

TEST_F(Binder, UnreadSlotsAndInstancesTakeNoReading) {
  // Wrong kinds in unread slots raise nothing.
  Call("ignores", {MakeReal(7), MakeUndefined(), MakeUndefined(), MakeUndefined()});
  EXPECT_EQ(g_seen.numbers, (std::vector<double>{7}));
  EXPECT_TRUE(Errors().empty());

  CInstance* const self = reinterpret_cast<CInstance*>(&g_seen);
  Call("with_self", {MakeReal(3)}, self);
  EXPECT_EQ(g_seen.self, self);
  EXPECT_EQ(g_seen.numbers, (std::vector<double>{3}));
}

TEST_F(Binder, VariadicFormChecksItsRangeBeforeReading) {
  EXPECT_EQ(Call("sum_rest", {MakeReal(1), MakeReal(2)}).real, 3.0);
  EXPECT_EQ(g_seen.varCount, 1);
  EXPECT_EQ(Call("sum_rest", {MakeReal(1), MakeReal(2), MakeReal(3), MakeReal(4)}).real, 10.0);

  g_seen.varCount = -1;
  for (int n : {1, 5}) {
    const RValue r = Call("sum_rest", std::vector<RValue>(n, MakeUndefined()));
    EXPECT_EQ(r.Kind(), KIND_UNDEFINED);
  }
  EXPECT_EQ(g_seen.varCount, -1);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0], "sum_rest(): Illegal argument count (given 1, expecting 2 to 4)");
}

TEST_F(Binder, AGuardStopsTheCallBeforeAnyReading) {
  g_open = false;
  EXPECT_EQ(Call("guarded", {MakeUndefined()}).Kind(), KIND_UNDEFINED);
  EXPECT_TRUE(Errors().empty());
  g_open = true;
  EXPECT_EQ(Call("guarded", {MakeReal(4)}).real, 8.0);
}

TEST(IdPool, FreedIdsComeBackLowestFirstAndTheMarkBoundsTheRange) {
  IdPool<int, id_pool::Doubling<2>> pool;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pool.Insert(new int(i)), i);
  EXPECT_EQ(pool.Capacity(), 4);
  EXPECT_TRUE(pool.Destroy(1));
  EXPECT_TRUE(pool.Destroy(0));
  EXPECT_FALSE(pool.Destroy(0));
  // Freed ids stay in range, ids past the mark do not; no id reads out of bounds.
  EXPECT_TRUE(pool.InRange(1));
  EXPECT_FALSE(pool.InRange(3));
  for (int32_t id : {-1, 1, 3, 4, INT32_MAX, INT32_MIN}) EXPECT_EQ(pool.Get(id), nullptr) << id;
  EXPECT_EQ(pool.Insert(new int(7)), 0);
  EXPECT_EQ(pool.Insert(new int(8)), 1);
  EXPECT_EQ(pool.Insert(new int(9)), 3);
  EXPECT_EQ(pool.Insert(new int(10)), 4);
  EXPECT_EQ(pool.Capacity(), 8);
  EXPECT_EQ(*pool.Get(4), 10);
  pool.DestroyAll();
  EXPECT_EQ(pool.Get(2), nullptr);
  EXPECT_EQ(pool.Count(), 5);
}

// Counts the objects alive, to see what a pool destroys.
struct Tracked {
  static inline int live = 0;
  Tracked() { ++live; }
  ~Tracked() { --live; }
};

TEST(IdPool, NeverReuseIdsOnlyGrowUntilTheReset) {
  Tracked::live = 0;
  IdPool<Tracked, id_pool::Doubling<2>, id_pool::NeverReuse> pool;
  EXPECT_EQ(pool.Insert(new Tracked), 0);
  EXPECT_EQ(pool.Insert(new Tracked), 1);
  EXPECT_TRUE(pool.Destroy(0));
  EXPECT_TRUE(pool.Destroy(1));
  // Freed ids name nothing and are not handed out again.
  EXPECT_EQ(pool.Get(0), nullptr);
  EXPECT_EQ(pool.Insert(new Tracked), 2);
  pool.DestroyAll();
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(pool.Insert(new Tracked), 3);
  pool.Reset();
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(pool.Count(), 0);
  EXPECT_EQ(pool.Insert(new Tracked), 0);
  pool.Reset();
}

// A kind created and freed every frame beside one that lives on keeps only
// the pages of its live objects, not a slot for every id it ever used.
TEST(IdPool, NeverReusePoolGivesBackThePagesOfFreedIds) {
  Tracked::live = 0;
  OwningIdPool<Tracked, id_pool::Doubling<2>, id_pool::NeverReuse> pool;
  Tracked* first = new Tracked;
  ASSERT_EQ(pool.Insert(first), 0);
  for (int32_t i = 1; i <= 10000; ++i) {
    ASSERT_EQ(pool.Insert(new Tracked), i);
    ASSERT_TRUE(pool.Destroy(i));
  }
  EXPECT_EQ(pool.Get(0), first);
  EXPECT_EQ(pool.Get(5000), nullptr);
  EXPECT_LE(pool.Capacity(), 2 * 256);
  // An id on a page given back can still be filled by Put, and freed again.
  Tracked* put = new Tracked;
  pool.Put(300, put);
  EXPECT_EQ(pool.Get(300), put);
  pool.Put(300, nullptr);
  EXPECT_EQ(pool.Get(300), nullptr);
  EXPECT_EQ(pool.Insert(new Tracked), 10001);
  EXPECT_EQ(Tracked::live, 2);
}

TEST(IdPool, PutAndExtendPlaceObjectsAtChosenIds) {
  Tracked::live = 0;
  {
    OwningIdPool<Tracked, id_pool::GrowBy<4>> pool;
    // A store sized from a package: three ids, all free until filled.
    pool.Extend(3);
    EXPECT_EQ(pool.Count(), 3);
    pool.Put(1, new Tracked);
    pool.Extend(2);  // never shrinks
    EXPECT_EQ(pool.Count(), 3);
    // Lowest-free reuse sees the package's empty ids.
    EXPECT_EQ(pool.Insert(new Tracked), 0);
    EXPECT_EQ(pool.Insert(new Tracked), 2);
    // Putting past the mark extends the range; replacing destroys the old object once.
    Tracked* kept = new Tracked;
    pool.Put(9, kept);
    EXPECT_EQ(pool.Count(), 10);
    EXPECT_GE(pool.Capacity(), 10);
    pool.Put(9, kept);
    EXPECT_EQ(Tracked::live, 4);
    pool.Put(9, new Tracked);
    EXPECT_EQ(Tracked::live, 4);
    pool.Put(2, nullptr);
    EXPECT_EQ(Tracked::live, 3);
    EXPECT_EQ(pool.Insert(new Tracked), 2);
  }
  // The owning pool destroys what it still holds when it goes.
  EXPECT_EQ(Tracked::live, 0);
}

// Ids below the first id stay free for the lowest-free reuse too.
TEST(IdPool, AFirstIdKeepsTheIdsBelowItFree) {
  IdPool<int, id_pool::GrowBy<4>> pool(1);
  EXPECT_EQ(pool.Count(), 1);
  EXPECT_EQ(pool.Insert(new int(1)), 1);
  EXPECT_EQ(pool.Insert(new int(2)), 2);
  EXPECT_TRUE(pool.Destroy(1));
  EXPECT_EQ(pool.Insert(new int(3)), 1);
  EXPECT_EQ(pool.Get(0), nullptr);
  pool.Reset();
}

// An object whose destructor says so on standard error, for the pools that
// go as the process exits.
struct Loud {
  ~Loud() { std::fputs("destroyed\n", stderr); }
};

// A static owning pool holding one of them, as the process exits.
[[noreturn]] void ExitWithAPool(bool leave) {
  static OwningIdPool<Loud, id_pool::GrowBy<4>> pool;
  pool.Insert(new Loud);
  if (leave) id_pool::LeaveObjectsAtExit();
  std::exit(0);
}

// A static owning pool goes after tables its objects may reach: once the
// exit path has said so it leaves them alive (and reachable: the asan
// build's leak check would change the exit code), and destroys them otherwise.
TEST(IdPoolDeathTest, AnOwningPoolLeavesItsObjectsOnceTheProcessExits) {
  EXPECT_EXIT(ExitWithAPool(true), ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("destroyed")));
  EXPECT_EXIT(ExitWithAPool(false), ::testing::ExitedWithCode(0), ::testing::HasSubstr("destroyed"));
}

TEST_F(Binder, AMissingHandleEndsTheCallWithItsKindsError) {
  const BuiltinEntry list[] = {Bind<BoxSum>("box_sum"), Bind<BoxSet>("box_set")};
  Builtin_Register(list);
  int32_t sum = -1;
  ASSERT_TRUE(Function_Find("box_sum", &sum));
  EXPECT_EQ(Function_Entry(sum)->argCount, 3);
  // Id 0 is free, so an id read as 0 after a reading error names nothing.
  g_boxes.Insert(new double(0));
  const int32_t a = g_boxes.Insert(new double(1)), b = g_boxes.Insert(new double(2));
  g_boxes.Destroy(0);
  EXPECT_EQ(Call("box_sum", {MakeReal(a), MakeReal(b), MakeReal(4)}).real, 7.0);

  // The second handle is missing: one error, the third argument is never read.
  EXPECT_EQ(Call("box_sum", {MakeReal(a), MakeReal(99), MakeUndefined()}).Kind(), KIND_UNDEFINED);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "no such box");

  // The first handle's id is read wrongly and names nothing: its reading error, then the kind's.
  Errors().clear();
  Call("box_sum", {MakeUndefined(), MakeUndefined(), MakeUndefined()});
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[1], "no such box");

  // The id tag and the result for a missing object.
  Errors().clear();
  EXPECT_EQ(Call("box_set", {MakeReal(1.6), MakeReal(5)}).Kind(), KIND_UNDEFINED);
  EXPECT_EQ(*g_boxes.Get(b), 5.0);
  EXPECT_EQ(*g_boxes.Get(a), 1.0);
  const RValue missing = Call("box_set", {MakeReal(-1), MakeUndefined()});
  EXPECT_EQ(missing.Kind(), KIND_REAL);
  EXPECT_EQ(missing.real, -1.0);
  EXPECT_EQ(Errors().size(), 1u);
  g_boxes.DestroyAll();
}

TEST_F(Binder, AnAnsweringGuardGivesTheResultOfACallItStops) {
  const BuiltinEntry answered[] = {BindWhen<Guarded, OpenOrMinusOne>("answered", true)};
  Builtin_Register(answered);
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("answered", &id));
  EXPECT_EQ(Function_Entry(id)->argCount, 1);
  EXPECT_EQ(Function_Entry(id)->flag, 1);
  g_open = false;
  const RValue stopped = Call("answered", {MakeUndefined()});
  EXPECT_EQ(stopped.Kind(), KIND_REAL);
  EXPECT_EQ(stopped.real, -1.0);
  EXPECT_TRUE(Errors().empty()) << "nothing is read while the guard answers";
  g_open = true;
  EXPECT_EQ(Call("answered", {MakeReal(4)}).real, 8.0);
  EXPECT_EQ(Call("answered", {MakeUndefined()}).real, 0.0);
  EXPECT_EQ(Errors().size(), 1u) << "the argument is read once the guard lets the call through";
}

TEST_F(Binder, AnEmptyOptionalLeavesTheResultAsTheCallerSetIt) {
  // The interpreter starts a call's result at real 0, the bridge at undefined;
  // a marker value shows whether the routine touched it.
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("maybe", &id));
  const BuiltinRoutine routine = Function_Entry(id)->routine;
  for (const double a : {-1.0, 4.0}) {
    RValue arg = MakeReal(a);
    RValue result = MakeReal(0.5);
    routine(&result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(result.Kind(), KIND_REAL);
    EXPECT_EQ(result.real, a < 0 ? 0.5 : 5.0);
  }
  EXPECT_EQ(Call("maybe", {MakeReal(-3)}).Kind(), KIND_UNDEFINED);
}

}  // namespace
