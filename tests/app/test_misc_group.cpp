// The Misc group: events run by hand, checked external definitions,
// variables by name and alarms. Its names, in both modes, are audited with
// the whole table (tests/shell/test_builtin_audit.cpp).
#include <string>
#include <vector>

#include "runner/core/variables.h"
#include "runner/app/misc_group.h"
#include "runner/world/object_base.h"
#include "tests/support/core_tables.h"
#include "tests/shell/builtin_call.h"
#include "tests/world/world_fixture.h"

namespace {

class MiscGroup : public wt::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Function_Free();
    InitMiscFunctions(false);
    Obj(0, "base");
    Obj(1, "child", 0);
    Room(0, {{1, 100001, 0, 0}});
    Order({0});
    StartRoom(0, true);
    self = Instance_Find(100001);
    Log().clear();
  }
  void TearDown() override {
    Function_Free();
    WorldTest::TearDown();
  }
  double Run(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue result = MakeUndefined();
    Function_Entry(id)->routine(&result, self, self, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) RValue_Release(&a);
    const double r = result.Kind() == KIND_REAL ? result.real : -999;
    RValue_Release(&result);
    return r;
  }
  CInstance* self = nullptr;
};

TEST_F(MiscGroup, EventsRunByHand) {
  On(0, kEventOther, kOtherUser0 + 3);
  On(1, kEventStep, kStepNormal, [this](CInstance*, CInstance*) { Run("event_inherited", {}); });
  On(0, kEventStep, kStepNormal);
  Run("event_user", {N(3)});
  Run("event_perform", {N(kEventStep), N(kStepNormal)});
  EXPECT_EQ(Log(), (std::vector<wt::Entry>{
                       {kEventOther, 13, 0, 100001}, {kEventStep, 0, 1, 100001}, {kEventStep, 0, 0, 100001}}));
  // In an object without a parent it does nothing.
  Log().clear();
  On(0, kEventDraw, 0, [this](CInstance*, CInstance*) { Run("event_inherited", {}); });
  Run("event_perform_object", {N(0), N(kEventDraw), N(0)});
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(MiscGroup, ExternalDefinitionsAreChecked) {
  struct Case {
    std::vector<double> kinds;  // argnumber, then the argument kinds
    int extra;                  // arguments beyond argnumber + 5
    const char* error;
  } cases[] = {
      {{5, 0, 0, 0, 1, 0}, 0, "DLL functions with more than 4 arguments cannot have string arguments"},
      {{17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, "DLL functions can have at most 16 arguments"},
      {{2, 0}, 0, "Wrong number of arguments to external_define()"},
      // The largest argnumber: refused without the sum argnumber + 5 overflowing.
      {{2147483647}, 0, "Wrong number of arguments to external_define()"},
      {{1, 1}, 0, "Error defining an external function."},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args{S("lib.so"), S("fn"), N(0), N(0)};
    for (double k : c.kinds) args.push_back(N(k));
    Error_Show_Action("marker", false);  // so that each case must report afresh
    Run("external_define", args);
    EXPECT_NE(Error_LastText().find(c.error), std::string::npos) << c.error << " / " << Error_LastText();
  }
  EXPECT_EQ(Run("external_define", {S("../outside.so"), S("fn"), N(0), N(0), N(0)}), -1);
  EXPECT_EQ(Run("external_call", {N(0), N(1), N(2)}), 0);
}

TEST_F(MiscGroup, LocalVariablesByNameAndAlarms) {
  Run("variable_local_set", {S("hp"), N(12)});
  EXPECT_EQ(Run("variable_local_exists", {S("hp")}), 1);
  Run("variable_local_array2_set", {S("grid"), N(2), N(5), N(9)});
  RValue out = MakeUndefined();
  ASSERT_TRUE(Variable_GetValue_Direct(self, Code_Variable_GetId("grid"), 64005, &out));
  EXPECT_EQ(out.real, 9);
  EXPECT_EQ(Run("variable_local_array2_get", {S("grid"), N(2), N(5)}), 9);
  Run("variable_local_array_get", {S("grid"), N(32000)});
  EXPECT_NE(Error_LastText().find("Array index >= 32000"), std::string::npos);

  Run("alarm_set", {N(2), N(30)});
  EXPECT_EQ(Run("alarm_get", {N(2)}), 30);
  EXPECT_EQ(Run("alarm_get", {N(12)}), -1);
}

// A variable never assigned holds no array: the _exists forms read its
// element 0 and meet the array reader's error for a value that is not an
// array. Set by name it becomes an array whose element 0 exists and reads back.
TEST_F(MiscGroup, AVariableNeverAssignedHoldsNoArrayToIndex) {
  static std::vector<std::string> raised;
  raised.clear();
  const CoreHostInterface host = CoreHost();
  EditCoreHost([](CoreHostInterface& h) {
    h.reportError = [](const char* text, bool) { raised.emplace_back(text); };
    h.exitProcess = [](int) {};  // the error is fatal: stay to see it
  });
  Code_Variable_ResetNames();  // the names below take slots 0 and 1
  VXObjectBase* globals = VXObjectBase::Allocate(4, KIND_UNSET);
  Variable_Global_SetObject(globals);
  constexpr const char* kNotAnArray = "trying to index a variable which is not an array";
  for (const char* exists : {"variable_global_exists", "variable_local_exists"}) {
    raised.clear();
    Run(exists, {S(exists[9] == 'g' ? "never_global" : "never_local")});
    ASSERT_EQ(raised.size(), 1u) << exists;
    EXPECT_NE(raised[0].find(kNotAnArray), std::string::npos) << exists << ": " << raised[0];
  }
  raised.clear();
  Run("variable_global_set", {S("never_global"), N(7)});
  Run("variable_local_set", {S("never_local"), N(8)});
  EXPECT_EQ(Run("variable_global_exists", {S("never_global")}), 1);
  EXPECT_EQ(Run("variable_global_get", {S("never_global")}), 7);
  EXPECT_EQ(Run("variable_local_exists", {S("never_local")}), 1);
  EXPECT_EQ(Run("variable_local_get", {S("never_local")}), 8);
  EXPECT_TRUE(raised.empty()) << raised[0];
  // The two indices of a global array reach it as one: row 2, column 5 is
  // element 2 x 32000 + 5.
  Run("variable_global_array2_set", {S("never_global"), N(2), N(5), N(11)});
  RValue element = MakeUndefined();
  ASSERT_TRUE(Variable_Global_GetValue(Code_Variable_GetId("never_global"), 64005, &element));
  EXPECT_EQ(element.real, 11);
  EXPECT_EQ(Run("variable_global_array2_get", {S("never_global"), N(2), N(5)}), 11);
  EXPECT_TRUE(raised.empty()) << raised[0];
  Variable_Global_SetObject(nullptr);
  VXObjectBase::Free(globals);
  Core_InstallHost(host);
}

}  // namespace
