// The helpers game code is written with: values, variables of self, other,
// the globals and targets, built-in calls and the with-statement.
#include <bit>
#include <cmath>
#include <iterator>
#include <string>

#include "game_fixture.h"
#include "game/common/hook.h"
#include "game/common/resources.h"
#include "runner/core/constants.h"
#include "runner/core/function_table.h"
#include "runner/shell/error_report.h"
#include "runner/world/world_lifetime.h"

namespace game {
// A handler and a script as game code writes them (not in the game's table).
GAME_EVENT(test_object_Other_10) {
  Self(v::gen_i) = Other(v::gen_i) + 1;
  Global(g::iamserver) = Builtin(bv::x);
}
GAME_SCRIPT(test_sum_args) { return args[0] + args[1] + (args[2].IsUndefined() ? Value(100) : args[2]); }
}  // namespace game

namespace gametest {
namespace {

using Framework = GameTest;

TEST(GameValue, ComparisonsUseTheScriptTolerance) {
  struct Case {
    Value a, b;
    int expected;
  } cases[] = {
      {0.1 + 0.2, 0.3, 0}, {1.0, 1.0 + 1e-11, 0}, {1.0, 1.0 + 1e-9, -1}, {2, 1, 1},       {"abc", "abd", -1},
      {"b", "b", 0},       {"1", 1, 2},           {Value(), Value(), 0}, {Value(), 0, 2}, {true, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Compare(c.a, c.b), c.expected) << c.a.Text() << " vs " << c.b.Text();
  EXPECT_TRUE(Value(-1) > Value(-1.5));
  EXPECT_FALSE(Value("1") == Value(1));
}

TEST(GameValue, TextsJoinAndNumbersAdd) {
  EXPECT_EQ((Value("ab") + "cd").Text(), "abcd");
  EXPECT_EQ((Value(2) + 0.5).Real(), 2.5);
  EXPECT_EQ(Value(12).Text(), "12");
  EXPECT_EQ(Value(2.5).Text(), "2.50");
  EXPECT_EQ(Value(-2.7).Int(), -2);
}

// The one truth rule: above 0.5 by the script comparison, so a value within
// the tolerance above 0.5 is not set; texts and undefined values never are.
TEST(GameValue, IsSetIsAboveOneHalfBeyondTheTolerance) {
  struct Case {
    Value value;
    bool set;
  };
  const Case cases[] = {{0.5, false}, {0.5 + 1e-11, false}, {0.5 + 1e-9, true}, {0.51, true},        {1, true},
                        {-1, false},  {0, false},           {true, true},       {Value("1"), false}, {Value(), false}};
  for (const Case& c : cases) EXPECT_EQ(IsSet(c.value), c.set) << c.value.Text();
}

TEST(GameValue, CopiesShareTextsAndArraysCopyOnWrite) {
  Value a;
  a.Set(0, "x");
  a.Set(2, 7);
  Value b = a;
  b.Set(0, "y");
  EXPECT_EQ(a[0].Text(), "x");
  EXPECT_EQ(b[0].Text(), "y");
  EXPECT_EQ(a.Length(), 3);
  EXPECT_EQ(a.At(0, 2), Value(7));
}

TEST_F(Framework, SelfGlobalsAndArraysAreSlotsOfTheirObjects) {
  As(self, [] {
    Self(v::gen_i) = 5;
    Self(v::explode).Set(1, "b");
    Global(g::imp_array_all).Set(2, 255, 9);
  });
  EXPECT_EQ(Value::Of((*self->WriteSlot(SlotOf(v::gen_i)))), Value(5));
  As(self, [] {
    EXPECT_EQ(Self(v::explode)[1], Value("b"));
    EXPECT_EQ(Global(g::imp_array_all).At(2, 255), Value(9));
    EXPECT_TRUE(Self(v::virgin).Get().IsUndefined());  // never assigned
    Self(v::ret_res) = Self(v::gen_i);                 // a = b copies the value
    Self(v::gen_i) = 6;
    EXPECT_EQ(Self(v::ret_res), Value(5));
  });
}

// An operator with a variable on either side, or both, gives exactly what
// it gives on the variable's value: a real read where it is kept and any
// other content read through a copy agree, kind, bits and all.
TEST_F(Framework, VariablesInOperatorsGiveWhatTheirValuesGive) {
  auto same = [](const Value& a, const Value& b) {
    if (a.Kind() != b.Kind()) return false;
    if (a.Kind() != KIND_REAL) return a.Text() == b.Text();
    return std::bit_cast<uint64_t>(a.Raw().real) == std::bit_cast<uint64_t>(b.Raw().real);
  };
  struct Operand {
    Value value;
    bool number;  // read as a number by - * / without a conversion error
  };
  const Operand held[] = {{2.5, true}, {-0.0, true}, {std::nan(""), true}, {"3", true}, {"ab", false}};
  const Operand others[] = {{1.5, true}, {2.5 + 1e-11, true}, {"3", true}, {"cd", false}};
  As(self, [&] {
    for (const Operand& h : held) {
      Self(v::gen_i) = h.value;
      const Value a = Self(v::gen_i).Get();
      for (const Operand& o : others) {
        Self(v::ret_res) = o.value;
        const Value& b = o.value;
        const std::string what = a.Text() + " with " + b.Text();
        if (a.IsString() == b.IsString()) {  // a text and a number do not add
          EXPECT_TRUE(same(Self(v::gen_i) + b, a + b)) << what;
          EXPECT_TRUE(same(b + Self(v::gen_i), b + a)) << what;
          EXPECT_TRUE(same(Self(v::gen_i) + Self(v::ret_res), a + b)) << what;
        }
        if (h.number && o.number) {
          EXPECT_TRUE(same(Self(v::gen_i) - b, a - b)) << what;
          EXPECT_TRUE(same(b * Self(v::gen_i), b * a)) << what;
          EXPECT_TRUE(same(Self(v::gen_i) / Self(v::ret_res), a / b)) << what;
          EXPECT_TRUE(same(-Self(v::gen_i), -a)) << what;
          EXPECT_EQ(std::bit_cast<uint64_t>(Self(v::gen_i).Real()), std::bit_cast<uint64_t>(a.Real())) << what;
        }
        EXPECT_EQ(Compare(Self(v::gen_i), b), Compare(a, b)) << what;
        EXPECT_EQ(Compare(b, Self(v::gen_i)), Compare(b, a)) << what;
        EXPECT_EQ(Compare(Self(v::gen_i), Self(v::ret_res)), Compare(a, b)) << what;
        const bool results[] = {Self(v::gen_i) == b, Self(v::gen_i) != b, Self(v::gen_i) < b,
                                Self(v::gen_i) > b,  Self(v::gen_i) <= b, b >= Self(v::gen_i)};
        const bool expected[] = {a == b, a != b, a<b, a> b, a <= b, b >= a};
        for (size_t k = 0; k < std::size(results); ++k) EXPECT_EQ(results[k], expected[k]) << what << " #" << k;
      }
      EXPECT_EQ(IsSet(Self(v::gen_i)), IsSet(a)) << a.Text();
      Self(v::ret_res) = Self(v::gen_i);
      EXPECT_TRUE(same(Self(v::ret_res).Get(), a)) << a.Text();
    }
    // A variable never assigned reads as undefined in every operator.
    EXPECT_EQ(Compare(Self(v::virgin), Value(0)), 2);
    EXPECT_EQ(Compare(Self(v::virgin), Self(v::virgin)), 0);
    EXPECT_FALSE(IsSet(Self(v::virgin)));
    // Assigning a real to a slot the object never kept makes the slot first.
    Self(v::gen_i) = 7;
    Self(v::virgin) = Self(v::gen_i);
    EXPECT_TRUE(same(Self(v::virgin).Get(), Value(7)));
  });
}

// Builtin and SetBuiltin read and write the instance's own fields in place;
// each must see and leave exactly what the runner's table routine of that
// variable does, for reals and for the values the routines take apart.
TEST_F(Framework, BuiltinFieldsInPlaceMatchTheVariableTable) {
  const bv::BuiltinVar fields[] = {bv::x,
                                   bv::y,
                                   bv::image_index,
                                   bv::image_speed,
                                   bv::image_alpha,
                                   bv::image_xscale,
                                   bv::image_yscale,
                                   bv::image_angle,
                                   bv::depth,
                                   bv::sprite_index,
                                   bv::visible,
                                   bv::image_blend};
  const Value written[] = {Value(12.75), Value(-3.1), Value(0.0), Value(1e20), Value(true)};
  CInstance* twin = g_WorldGame.room->AddInstance(0, 0, -1);
  for (bv::BuiltinVar field : fields) {
    for (const Value& value : written) {
      As(self, [&] { SetBuiltin(field, value); });
      Variable_SetValue_Direct(twin, BuiltinVarId(field), ARRAY_INDEX_NONE, &value.Raw());
      RValue byTable = MakeUndefined();
      Variable_GetValue_Direct(twin, BuiltinVarId(field), ARRAY_INDEX_NONE, &byTable);
      Value inPlace;
      As(self, [&] { inPlace = Builtin(field); });
      EXPECT_EQ(inPlace.Kind(), byTable.Kind()) << field << " after " << value.Text();
      EXPECT_EQ(std::bit_cast<uint64_t>(inPlace.Raw()->real), std::bit_cast<uint64_t>(byTable.real))
          << field << " after " << value.Text() << ": " << inPlace.Text() << " against " << byTable.real;
      RValue_Release(&byTable);
    }
  }
  As(self, [&] { EXPECT_EQ(Builtin(bv::id), Value(self->id)); });
  // Without a running instance nothing is read and nothing is written.
  EXPECT_TRUE(Builtin(bv::x).IsUndefined());
  SetBuiltin(bv::x, 5);
}

// The tolerance rule for two reals, done in place, orders every pair as the
// runner's comparison does: single precision, the tolerance, NaN as 1.
TEST(GameValue, TolCompareIsTheRunnersComparisonOfTwoReals) {
  const double nan = std::nan("");
  const double values[] = {0,    1,     -1,     0.5, 0.5 + 1e-11, 0.5 + 1e-9, 1e-10,     -1e-10,
                           3e38, 1e300, -1e300, nan, 16777217.0,  16777216.0, 0.1 + 0.2, 0.3};
  for (double a : values) {
    for (double b : values) {
      const RValue x = MakeReal(a), y = MakeReal(b);
      EXPECT_EQ(TolCompare(a, b), VXCompareVal(&x, &y, MathEpsilon)) << a << " vs " << b;
    }
  }
}

// A real stored over a text or an array releases what was there; a text
// stored over a real shares its record.
TEST(GameValue, RealsCopyInPlaceAndStillReleaseWhatTheyReplace) {
  Value text("a text of its own");
  Value copy = text;
  EXPECT_EQ(text.Raw()->str->references, 2);
  copy = Value(2.5);
  EXPECT_EQ(text.Raw()->str->references, 1);
  EXPECT_EQ(copy, Value(2.5));
  Value real(4);
  real = text;
  EXPECT_EQ(text.Raw()->str->references, 2);
  EXPECT_EQ(real.Text(), "a text of its own");
}

// A hook runs what its higher folder installed, with the caller's arguments;
// one that nothing installed is a fatal error naming what it asks for, and
// gives undefined.
TEST_F(Framework, HooksRunTheInstalledRoutineAndAnUninstalledOneIsAFatalError) {
  ScriptHook sum{"the test's sum"};
  EXPECT_FALSE(sum.installed());
  EXPECT_TRUE(sum({1, 2}).IsUndefined());
  EXPECT_TRUE(Error_Aborting());
  EXPECT_NE(Error_LastText().find("the test's sum"), std::string::npos) << Error_LastText();
  Error_ClearAborting();

  sum.Install(HOOKED(test_sum_args));
  EXPECT_STREQ(sum.name(), "test_sum_args");
  EXPECT_EQ(sum({1, 2}), Value(103));
  EXPECT_EQ(sum({1, 2, 3}), Value(6));
  EXPECT_FALSE(Error_Aborting());
}

TEST_F(Framework, BuiltinCallsReachTheRunner) {
  Value list = Call(bi::ds_list_create);
  Call(bi::ds_list_add, list, 4, "four");
  EXPECT_EQ(ListSize(list), 2);
  EXPECT_EQ(Call(bi::ds_list_find_index, list, "four"), Value(1));
  EXPECT_EQ(Call(bi::string_copy, "abcdef", 2, 3).Text(), "bcd");
  EXPECT_EQ(Call(bi::string, 0.25).Text(), "0.25");
  EXPECT_EQ(CurrentTime(), 1000000);
  ClockMs() += 40;
  As(self, [] { EXPECT_EQ(CurrentTime(), 1000040); });
}

TEST_F(Framework, InstancesTargetsAndWith) {
  std::vector<int32_t> ids;
  As(self, [&] {
    for (int i = 0; i < 3; ++i) ids.push_back(InstanceCreate(10.0 * i, 5, obj::obj_respawn_effect));
  });
  for (int32_t id : ids) ASSERT_GE(id, 100000);
  EXPECT_TRUE(InstanceExists(ids[1]));
  EXPECT_TRUE(InstanceExists(obj::obj_respawn_effect));
  EXPECT_FALSE(InstanceExists(obj::obj_player));

  // Writes to an object reach every instance; reads take the first one.
  Target(obj::obj_respawn_effect, v::spawn) = 1;
  Target(ids[2], v::spawn) = 0;
  EXPECT_EQ(Target(ids[2], v::spawn).Get(), Value(0));
  EXPECT_EQ(Of(InstanceOf(ids[0]), v::spawn).Get(), Value(1));
  EXPECT_TRUE(Target(obj::obj_player, v::spawn).Get().IsUndefined());
  Target(ids[2], v::my_id) = 7;
  Target(ids[1], v::my_id) = Target(ids[2], v::my_id);  // copies the value
  Target(ids[2], v::my_id) = 8;
  EXPECT_EQ(Target(ids[1], v::my_id).Get(), Value(7));

  // with: each instance as self, the caller as other; both restored after.
  std::vector<int32_t> seen;
  As(self, [&] {
    Self(v::gen_i) = 0;
    With(obj::obj_respawn_effect, [&] {
      seen.push_back(SelfInstance()->id);
      Other(v::gen_i) = Other(v::gen_i) + 1;
      Self(v::my_id) = Builtin(bv::x);
    });
    EXPECT_EQ(SelfInstance(), self);
    EXPECT_EQ(Self(v::gen_i), Value(3));
  });
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(Of(InstanceOf(ids[2]), v::my_id).Get(), Value(20));

  As(InstanceOf(ids[0]), [] { InstanceDestroy(); });
  EXPECT_FALSE(InstanceExists(ids[0]));
  EXPECT_EQ(InstanceOf(ids[0]), nullptr);
}

TEST_F(Framework, EventsAndScriptsRunForTheInstanceTheyAreGiven) {
  CInstance* a = g_WorldGame.room->AddInstance(32, 0, -1);
  CInstance* b = g_WorldGame.room->AddInstance(0, 0, -1);
  Of(b, v::gen_i) = 41;
  game::ksc_Object_test_object_Other_10(a, b);
  EXPECT_EQ(Of(a, v::gen_i).Get(), Value(42));
  EXPECT_EQ(Global(g::iamserver).Get(), Value(32));
  EXPECT_EQ(SelfInstance(), nullptr);  // restored after the handler

  // Through the compiled signature, as the runner calls scripts: arguments
  // past the last one read as undefined, and the result is handed over.
  Value one = 1, two = "2";
  RValue* argv[] = {one.Raw(), one.Raw()};
  RValue result = MakeReal(-1);
  EXPECT_EQ(game::ksc_Script_test_sum_args(a, b, &result, 2, argv), &result);
  EXPECT_EQ(Value::Adopt(result), Value(102));
  EXPECT_EQ(Run(test_sum_args, {"a", two, "c"}), Value("a2c"));

  // A game script through the game's own table.
  EXPECT_EQ(RunByName("Make_Positive", {-2.5}), Value(2.5));
  EXPECT_EQ(Of(self, v::ret_res).Get(), Value(2.5));
}

// asset_get_index as the program wires it: a resource's index first, then a
// named constant of exactly that name, else -1.
TEST_F(Framework, AssetIndexByNameFindsResourcesThenConstants) {
  Code_Constant_Init();
  const struct {
    const char* name;
    double index;
  } cases[] = {{"obj_player", obj::obj_player},
               {"obj_signpost", obj::obj_signpost},
               {"c_red", 255},
               {"vk_f1", 112},
               {"C_RED", -1},
               {"no_such_name", -1}};
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("asset_get_index", &id));
  const RFunction* entry = Function_Entry(id);
  ASSERT_NE(entry, nullptr);
  for (const auto& c : cases) {
    RValue name = MakeUndefined(), result = MakeUndefined();
    RValue_SetString(&name, c.name);
    entry->routine(&result, nullptr, nullptr, 1, &name);
    EXPECT_EQ(result.Kind(), KIND_REAL) << c.name;
    EXPECT_EQ(result.real, c.index) << c.name;
    RValue_Release(&name);
    RValue_Release(&result);
  }
  Code_Constant_Free();
}

}  // namespace
}  // namespace gametest
