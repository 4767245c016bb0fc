/*
 * Exercises the runner's variable store from the bottom up: lists keyed by id, name or value, the
 * built-in table, access by target, globals, name tables and saved games. The tests share one
 * numbering: small ids index the built-in table, while id 100000 + n stands for slot n of an
 * object, and its named list takes what has no slot. Names get their ids in order of first
 * allocation, so the order of the allocating calls matters. Much of the state is process-wide, so
 * the fixtures put it in place before a test and reset it afterwards, and tests that swap further
 * hooks restore them themselves.
 */
#include <cstring>
#include <string>

#include "tests/support/core_tables.h"
#include "runner/core/digest.h"
#include "runner/core/code_link.h"
#include "runner/core/function_table.h"
#include "runner/core/interpreter.h"
#include "runner/core/variables.h"
#include "runner/core/variables_serialise.h"
#include "tests/core/fake_instances.h"
#include "tests/core/test_buffer.h"
#include "tests/core/value_test_support.h"

namespace {

// Base fixture for the whole suite. It plugs the fake instance directory into the core host and
// clears the process-wide tables afterwards, so ids and built-in indexes start again from 100000
// and 0 in the next test.
class Variables : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    EditCoreHost([this](CoreHostInterface& h) { h.instances = &dir; });
    g_CodeOptions.unsetVariableIsError = false;
    // The console settings outlive the test, so the old value is kept for TearDown. Headless mode
    // is what keeps the full built-in table from printing when it refuses an entry.
    savedHeadless = g_Console.settings.headless;
    g_Console.settings.headless = true;
  }
  // Unhooks the directory first, because dir is a member and dies with the fixture while the host
  // table lives on. The base TearDown runs last, after the state built on top of it is gone.
  void TearDown() override {
    EditCoreHost([](CoreHostInterface& h) { h.instances = nullptr; });
    Variable_Global_SetObject(nullptr);
    Variable_BuiltIn_Free();
    Code_Variable_ResetNames();
    g_CodeOptions.unsetVariableIsError = false;
    g_Console.settings.headless = savedHeadless;
    ValueTest::TearDown();
  }
  FakeDirectory dir;
  bool savedHeadless = false;
};

// Uses EXPECT rather than ASSERT because a function that returns a value cannot use ASSERT. A
// wrong kind therefore marks the test as failed, but the real field is still returned and the test
// goes on.
double RealOf(const RValue& v) {
  EXPECT_EQ(v.Kind(), KIND_REAL);
  return v.real;
}

// ---------------------------------------------------------------- named lists

TEST_F(Variables, MissingIdReadsZeroOrTheUnsetMarkByTheOption) {
  // With the option off, a missing id counts as a successful read of 0. With it on, the read
  // returns false yet still writes 12345678.9 into the output, so the caller never sees the old
  // content.
  struct Case {
    bool unsetIsError;
    bool result;
    double value;
  } cases[] = {{false, true, 0.0}, {true, false, 12345678.9}};
  for (const Case& c : cases) {
    CVariableList list;
    list.SetValue(100003, ARRAY_INDEX_NONE, &(const RValue&)MakeReal(5));
    g_CodeOptions.unsetVariableIsError = c.unsetIsError;
    RValue out = MakeUndefined();
    // The output starts out owning a string. A read that overwrote it without releasing it would
    // leak, and the memory check at the end would notice.
    RValue_SetString(&out, "held before the read");
    EXPECT_EQ(list.GetValue(100004, ARRAY_INDEX_NONE, &out), c.result);
    EXPECT_EQ(RealOf(out), c.value);
    EXPECT_TRUE(list.GetValue(100003, ARRAY_INDEX_NONE, &out));  // a present id is unaffected
    EXPECT_EQ(RealOf(out), 5.0);
  }
  ExpectMemoryBack();
}

// Ids are spread over 64 buckets by their low six bits: 100005 & 63 is 37, and adding 64 or 128
// leaves that unchanged. All three ids therefore land in one chain, where a new node goes to the
// head.
TEST_F(Variables, IdsSharingABucketAreBothFoundNewestFirst) {
  CVariableList list;
  RValue one = MakeReal(1), two = MakeReal(2), three = MakeReal(3);
  list.SetValue(100005, ARRAY_INDEX_NONE, &one);
  list.SetValue(100005 + 64, ARRAY_INDEX_NONE, &two);
  list.SetValue(100005 + 128, ARRAY_INDEX_NONE, &three);
  EXPECT_EQ(list.Count(), 3);
  CVariable* head = list.Bucket(100005 & 63);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->key.v32, 100005 + 128);
  EXPECT_EQ(RealOf(list.Find(100005)->value), 1);
  EXPECT_EQ(RealOf(list.Find(100005 + 64)->value), 2);
  // Also falls in bucket 37, so the search walks the whole chain and has to compare full ids
  // before it can answer null.
  EXPECT_EQ(list.Find(100005 + 192), nullptr);

  list.Remove(list.Find(100005 + 64));  // from the middle of the chain
  EXPECT_EQ(list.Count(), 2);
  EXPECT_FALSE(list.Contains(100005 + 64));
  EXPECT_TRUE(list.Contains(100005));
  EXPECT_TRUE(list.Contains(100005 + 128));
}

// The node pool is shared by all lists, so sizes are compared with a baseline rather than with
// fixed numbers.
TEST_F(Variables, NodesAreRecycledThroughThePool) {
  CVariableList list;
  RValue text = MakeUndefined();
  RValue_SetString(&text, "pooled");
  for (int i = 0; i < 10; ++i) list.SetValue(100000 + i, ARRAY_INDEX_NONE, &text);
  // One reference belongs to the local value and one to each of the ten list entries.
  EXPECT_EQ(text.str->references, 11);
  // Taken while the ten nodes are in use, so clearing the list must raise the pool by exactly ten
  // and refilling it must bring the pool back to this number.
  int32_t pooled = CVariable::PoolSize();
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(CVariable::PoolSize(), pooled + 10);
  EXPECT_EQ(text.str->references, 1);  // the values were released
  for (int i = 0; i < 10; ++i) list.SetValue(100000 + i, ARRAY_INDEX_NONE, &text);
  EXPECT_EQ(CVariable::PoolSize(), pooled);  // taken back, nothing new allocated
  list.Clear();
  RValue_Release(&text);
  ExpectMemoryBack();
}

TEST_F(Variables, ElementWritesAndReadsGoThroughTheArrayRules) {
  CVariableList list;
  RValue seven = MakeReal(7);
  // An element index packs row and column as row * ARRAY_ROW_STRIDE + column, so this writes row
  // 2, column 5. The variable becomes an array through the write itself, and rows 0 and 1 get no
  // elements.
  list.SetValue(100001, 2 * ARRAY_ROW_STRIDE + 5, &seven);
  RValue out = MakeUndefined();
  EXPECT_TRUE(list.GetValue(100001, 2 * ARRAY_ROW_STRIDE + 5, &out));
  EXPECT_EQ(RealOf(out), 7);
  EXPECT_FALSE(list.GetValue(100001, 9, &out));  // row 0 is empty
  // A failed element read is reported twice: by the false result and by this flag.
  EXPECT_EQ(g_ArrayError.failed, 1);
  list.Clear();
  ExpectMemoryBack();
}

TEST_F(Variables, NamedAndValueKeysAndCopies) {
  CVariableList list;
  // Insert hands the node to the list, which frees it in Clear. The test keeps the raw pointers
  // only for comparing and must not use them after that.
  CVariable* named = CVariable::CreateNamed("speed");
  named->value = MakeReal(4);
  list.Insert(named);
  RValue key = MakeUndefined();
  RValue_SetString(&key, "colour");
  CVariable* byValue = CVariable::Create(&key);
  RValue_SetString(&byValue->value, "red");
  list.Insert(byValue);

  EXPECT_EQ(list.FindByName("speed"), named);
  // Name lookup is case-sensitive.
  EXPECT_EQ(list.FindByName("Speed"), nullptr);
  EXPECT_EQ(list.FindByValue(&key), byValue);
  EXPECT_EQ(named->hash, CRC32_HashString("speed"));

  // The copy gets nodes of its own but shares string data by reference count. That is why the text
  // has two references below, and why clearing the source leaves the copy readable.
  CVariableList copy;
  copy.CopyFrom(list);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(RealOf(copy.FindByName("speed")->value), 4);
  EXPECT_EQ(byValue->value.str->references, 2);  // the copy shares the text
  list.Clear();
  // This entry was created from a string value, not by CreateNamed, yet a lookup by name finds it
  // too.
  EXPECT_STREQ(RValue_GetText(&copy.FindByName("colour")->value), "red");
  copy.Clear();
  RValue_Release(&key);
  ExpectMemoryBack();
}

// ---------------------------------------------------------------- built-in variables

int32_t g_lastIndex = 0;
CInstance* g_lastSelf = nullptr;
// Records the instance and index it was called with, so a test can check what the dispatcher
// passed on. The fixed result 11 carries no meaning.
bool GetProbe(CInstance* self, int32_t index, RValue* out) {
  g_lastSelf = self;
  g_lastIndex = index;
  *out = MakeReal(11);
  return true;
}
double g_stored = 0;
// Keeps just the number written. It reads the real field without checking the kind, so tests must
// hand it a real.
bool SetProbe(CInstance*, int32_t, RValue* value) {
  g_stored = value->real;
  return true;
}

// Names are not unique in the table: the second "x" takes entry 2, but a lookup returns the first
// match, entry 0. An entry is writable when it was registered with a setter.
TEST_F(Variables, BuiltInTableRegistersFindsAndRefusesThe501st) {
  Variable_BuiltIn_Add("x", GetProbe, SetProbe);
  Variable_BuiltIn_Add("fps", GetProbe, nullptr);
  Variable_BuiltIn_Add("x", GetProbe, nullptr);
  EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
  EXPECT_EQ(Variable_BuiltIn_Find("fps"), 1);
  EXPECT_EQ(Variable_BuiltIn_Find("X"), -1);
  EXPECT_STREQ(Variable_BuiltIn_GetName(1), "fps");
  EXPECT_STREQ(Variable_BuiltIn_GetName(3), "<unknown built-in variable>");
  EXPECT_EQ(Variable_BuiltIn_Entry(0)->canSet, 1);
  EXPECT_EQ(Variable_BuiltIn_Entry(1)->canSet, 0);

  // Three entries exist already, so counting from 3 to 499 fills the table to exactly 500.
  for (int i = 3; i < 500; ++i) Variable_BuiltIn_Add(("v" + std::to_string(i)).c_str(), GetProbe, nullptr);
  EXPECT_EQ(Variable_BuiltIn_Count(), 500);
  testing::internal::CaptureStdout();
  Variable_BuiltIn_Add("one_too_many", GetProbe, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // headless
  EXPECT_EQ(Variable_BuiltIn_Count(), 500);
  EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);

  // Freed here so that the memory check can follow. TearDown frees again, so the call has to
  // accept an empty table.
  Variable_BuiltIn_Free();
  EXPECT_EQ(Variable_BuiltIn_Count(), 0);
  ExpectMemoryBack();
}

// The id picks the route. A small id goes to the built-in table, an id from 100000 goes to slot id
// - 100000 if the object has that slot, and otherwise to the named list. An id such as 50000 fits
// none of these and is refused.
TEST_F(Variables, DirectAccessDispatchesBuiltInsSlotsAndNamedLists) {
  Variable_BuiltIn_Add("x", GetProbe, SetProbe);
  Variable_BuiltIn_Add("fps", GetProbe, nullptr);
  // The arguments are instance id, object index and slot count. The first object has slots 0 to 3;
  // the second has none.
  FakeObject withSlots(100001, 0, 4), withoutSlots(100002);
  RValue out = MakeUndefined();

  EXPECT_TRUE(Variable_GetValue_Direct(withSlots.AsObject(), 0, 3, &out));
  EXPECT_EQ(g_lastSelf, withSlots.AsInstance());
  EXPECT_EQ(g_lastIndex, 3);
  RValue nine = MakeReal(9);
  EXPECT_TRUE(Variable_SetValue_Direct(withSlots.AsObject(), 0, ARRAY_INDEX_NONE, &nine));
  EXPECT_EQ(g_stored, 9);
  EXPECT_FALSE(Variable_SetValue_Direct(withSlots.AsObject(), 1, ARRAY_INDEX_NONE, &nine));  // read-only
  EXPECT_FALSE(Variable_GetValue_Direct(withSlots.AsObject(), 2, ARRAY_INDEX_NONE, &out));   // no entry 2
  EXPECT_FALSE(Variable_GetValue_Direct(withSlots.AsObject(), 50000, ARRAY_INDEX_NONE, &out));

  // 100002 - 100000 = 2, which is below the four slots, so the value goes to slot 2 and the named
  // list stays empty.
  EXPECT_TRUE(Variable_SetValue_Direct(withSlots.AsObject(), 100002, ARRAY_INDEX_NONE, &nine));
  EXPECT_EQ(RealOf(withSlots.slots[2]), 9);
  EXPECT_EQ(withSlots.named.Count(), 0);
  // A variable past the slot array (made by name at run time) lives in the named list.
  EXPECT_TRUE(Variable_SetValue_Direct(withSlots.AsObject(), 100004, ARRAY_INDEX_NONE, &nine));
  EXPECT_TRUE(withSlots.named.Contains(100004));
  EXPECT_TRUE(Variable_GetValue_Direct(withSlots.AsObject(), 100004, ARRAY_INDEX_NONE, &out));
  EXPECT_EQ(RealOf(out), 9);

  // Even the first variable id goes to the named list when the object has no slots.
  EXPECT_TRUE(Variable_SetValue_Direct(withoutSlots.AsObject(), 100000, ARRAY_INDEX_NONE, &nine));
  EXPECT_TRUE(withoutSlots.named.Contains(100000));
}

// ---------------------------------------------------------------- by target

class ByTarget : public Variables {
 protected:
  // Builds a small world: object 3 owns a and b, object 4 owns c with d waiting in its change
  // queue, and object 5 owns just the deactivated e. Object 7 has an entry but no instances. The
  // room holds all five instances, including d and e.
  void SetUp() override {
    Variables::SetUp();
    for (FakeObject* o : {&a, &b, &c, &d, &e}) dir.room.push_back(o);
    dir.objects[3].list = {&a, &b};
    dir.objects[4].list = {&c};
    dir.objects[4].pendingChange = {&d};
    dir.objects[5].list = {&e};
    dir.objects[7] = {};
    e.deactivated = true;
  }
  FakeObject a{100001, 3, 2}, b{100002, 3, 2}, c{100003, 4, 2}, d{100004, 4, 2}, e{100005, 5, 2};
  RValue value = MakeReal(6);
};

TEST_F(ByTarget, ReadsTakeTheFirstQualifyingInstance) {
  a.slots[0] = MakeReal(1);
  b.slots[0] = MakeReal(2);
  c.slots[0] = MakeReal(3);
  d.slots[0] = MakeReal(4);
  e.slots[0] = MakeReal(5);
  // Distinct slot values from 1 to 5 make the result show which instance was read.
  struct Case {
    int32_t target;
    bool found;
    double value;
  } cases[] = {
      {-3, true, 1},       // first live instance of the room
      {3, true, 1},        // first of the object's list
      {100002, true, 2},   // by id
      {100005, true, 5},   // a deactivated instance is still read by id
      {100099, false, 0},  // no such instance
      {5, false, 0},       // the object's only instance is deactivated
      {7, false, 0},       // no instances at all
      {-4, false, 0},      // noone
  };
  for (const Case& k : cases) {
    RValue out = MakeReal(0);
    // Reset by hand before each read, so the check below sees the effect of that one call.
    g_Call.variableNotFound = 0;
    EXPECT_EQ(Variable_GetValue(k.target, 100000, ARRAY_INDEX_NONE, &out), k.found) << k.target;
    EXPECT_EQ(g_Call.variableNotFound, k.found ? 0 : 1) << k.target;
    if (k.found) {
      EXPECT_EQ(RealOf(out), k.value) << k.target;
    }
    g_Call.variableNotFound = 0;
    // Takes a slot number where the call above takes an id: slot 0 and id 100000 name the same
    // variable.
    EXPECT_EQ(Variable_GetSlot(k.target, 0, ARRAY_INDEX_NONE, &out), k.found) << k.target;
    EXPECT_EQ(g_Call.variableNotFound, 0);  // the slot read leaves the flag alone
  }
  // An object whose list has no live instance falls back to its queued object
  // changes, where only the object's own instances count: a child's instance
  // queued before them is passed over.
  FakeObject child{100006, 6, 2};
  // A value found nowhere else, so a read that wrongly picked the child would show as 9 instead of
  // 4.
  child.slots[0] = MakeReal(9);
  dir.objects[4].pendingChange.insert(dir.objects[4].pendingChange.begin(), &child);
  dir.objects[4].pendingActivation = {&child};
  // With c gone, the object's list has no live instance left and the read moves on to the queue,
  // where d holds 4. Once d is destroyed as well, the read fails even though the child is still
  // queued.
  c.destroyed = true;
  RValue out = MakeReal(0);
  EXPECT_TRUE(Variable_GetValue(4, 100000, ARRAY_INDEX_NONE, &out));
  EXPECT_EQ(RealOf(out), 4);
  d.destroyed = true;
  EXPECT_FALSE(Variable_GetValue(4, 100000, ARRAY_INDEX_NONE, &out));
  EXPECT_FALSE(Variable_GetSlot(4, 0, ARRAY_INDEX_NONE, &out));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ByTarget, WritesReachEveryQualifyingInstance) {
  FakeObject child{100006, 6, 2};  // a child's instance queued with object 4's
  dir.objects[4].pendingChange.push_back(&child);
  Variable_SetValue(4, 100001, ARRAY_INDEX_NONE, &value);  // the list and the queued change
  EXPECT_EQ(RealOf(c.slots[1]), 6);
  EXPECT_EQ(RealOf(d.slots[1]), 6);
  // Object 3's instances are outside the target and must stay untouched.
  EXPECT_EQ(a.slots[1].Kind(), KIND_UNSET);
  Variable_SetSlot(4, 0, ARRAY_INDEX_NONE, &value);
  EXPECT_EQ(child.slots[0].Kind(), KIND_UNSET);
  EXPECT_EQ(child.slots[1].Kind(), KIND_UNSET);
  dir.objects[4].pendingChange.pop_back();

  // Goes by the room's list, so d is reached as a member of the room, whatever its queued change.
  Variable_SetValue(-3, 100000, ARRAY_INDEX_NONE, &value);
  for (FakeObject* o : {&a, &b, &c, &d}) EXPECT_EQ(RealOf(o->slots[0]), 6);
  EXPECT_EQ(e.slots[0].Kind(), KIND_UNSET);  // deactivated

  Variable_SetSlot(100002, 1, ARRAY_INDEX_NONE, &value);
  EXPECT_EQ(RealOf(b.slots[1]), 6);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ByTarget, AWriteThatReachesNobodyIsAnErrorOnlyThroughTheIdPath) {
  // The slot path stays silent when no instance matches, while the id path below reports the
  // object index it could not resolve.
  Variable_SetSlot(7, 0, ARRAY_INDEX_NONE, &value);
  EXPECT_TRUE(Errors().empty());
  Variable_SetValue(7, 100000, ARRAY_INDEX_NONE, &value);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Unable to find any instance for object index '7'");
  Variable_SetValue(-4, 100000, ARRAY_INDEX_NONE, &value);  // nothing, silently
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(ByTarget, ObjectNamesForMessages) {
  dir.objectNames = {{3, "obj_player"}, {4, "obj_crate"}};
  // An instance id gives the name of its object: 100003 is c, of object 4, hence "obj_crate". An
  // object index with no name gives "<undefined>" and leaves the flag alone; a target that
  // resolves to no instance sets it.
  struct Case {
    int32_t target;
    const char* name;
    uint8_t notFound;
  } cases[] = {
      {3, "obj_player", 0},  {100003, "obj_crate", 0},        {-3, "obj_player", 0},
      {9, "<undefined>", 0}, {100099, "<unknown_object>", 0}, {-4, "<unknown_object>", 0},
  };
  for (const Case& k : cases) {
    g_Call.variableNotFound = 0;
    EXPECT_STREQ(Object_GetNameForId(k.target), k.name) << k.target;
    EXPECT_EQ(g_Call.variableNotFound, k.notFound) << k.target;
  }
  // In an empty room there is no first instance to take a name from, so -3 now fails like an
  // unknown id.
  dir.room.clear();
  EXPECT_STREQ(Object_GetNameForId(-3), "<unknown_object>");
  EXPECT_EQ(g_Call.variableNotFound, 1);
}

// ---------------------------------------------------------------- globals and names

TEST_F(Variables, GlobalSlotsTakeFlags7OnFirstAssignmentOnly) {
  FakeObject global(0, 0, 3);
  dir.notAnInstance = global.AsObject();
  Variable_Global_SetObject(global.AsObject());
  RValue v = MakeReal(1);
  Variable_Global_SetValue(100001, ARRAY_INDEX_NONE, &v);
  EXPECT_EQ(global.slots[1].flags, 7u);
  // Set to a value the store does not use here, so a second stamping with 7 would be visible. The
  // slot already holds a value, so the next write must leave the flags alone.
  global.slots[1].flags = 2;
  v = MakeReal(3);
  Variable_Global_SetValue(100001, ARRAY_INDEX_NONE, &v);
  EXPECT_EQ(global.slots[1].flags, 2u);
  RValue out = MakeUndefined();
  EXPECT_TRUE(Variable_Global_GetValue(100001, ARRAY_INDEX_NONE, &out));
  EXPECT_EQ(RealOf(out), 3);

  // An unset slot whose name was added as a named property reads that property.
  ASSERT_EQ(Code_Variable_FindAlloc("a"), 100000);
  ASSERT_EQ(Code_Variable_FindAlloc("b"), 100001);
  ASSERT_EQ(Code_Variable_FindAlloc("c"), 100002);
  // Slot 2 is still unset, so the read turns id 100002 back into the name "c" and finds this node.
  // That works only because the names were allocated in slot order above.
  CVariable* node = CVariable::CreateNamed("c");
  node->value = MakeReal(42);
  global.named.Insert(node);
  EXPECT_TRUE(Variable_Global_GetValue(100002, ARRAY_INDEX_NONE, &out));
  EXPECT_EQ(RealOf(out), 42);
  // No property named "a" exists, so the read still succeeds but yields the unset kind.
  EXPECT_TRUE(Variable_Global_GetValue(100000, ARRAY_INDEX_NONE, &out));
  EXPECT_EQ(out.Kind(), KIND_UNSET);
}

// An unset global named like a built-in function reads as that function's
// object while the object model makes one; an assigned global, another name,
// or no object model read as before.
int32_t g_functionObjectAsked = -1;
bool g_objectModelOn = true;

TEST_F(Variables, AnUnsetGlobalNamingABuiltInReadsAsItsFunction) {
  FakeObject global(0, 0, 3);
  dir.notAnInstance = global.AsObject();
  Variable_Global_SetObject(global.AsObject());
  ASSERT_EQ(Code_Variable_FindAlloc("abs"), 100000);
  ASSERT_EQ(Code_Variable_FindAlloc("not_a_function"), 100001);
  // Added first so that abs gets index 1. An index of 0 could also come from a value nobody filled
  // in.
  Function_Add("sign", nullptr, 1, false);
  Function_Add("abs", nullptr, 1, false);
  const InterpreterInterface saved = Interpreter();
  InterpreterInterface table = saved;
  // Captures nothing and reports through the two globals above. Returning false means no object
  // was made, and the read then gives the unset value.
  table.builtinFunctionObject = [](int32_t index, RValue* out) {
    if (!g_objectModelOn) return false;
    g_functionObjectAsked = index;
    *out = MakeReal(99);  // stands for the function object
    return true;
  };
  // The ASSERT checks all come before this point, so the test cannot return early and leave its
  // table installed.
  Interpreter_Install(table);

  RValue out = MakeUndefined();
  EXPECT_TRUE(Variable_Global_GetValue(100000, ARRAY_INDEX_NONE, &out));
  EXPECT_EQ(g_functionObjectAsked, 1) << "the table index of abs";
  EXPECT_EQ(RealOf(out), 99);
  EXPECT_TRUE(Variable_Global_GetValue(100001, ARRAY_INDEX_NONE, &out));
  EXPECT_EQ(out.Kind(), KIND_UNSET);

  g_objectModelOn = false;
  EXPECT_TRUE(Variable_Global_GetValue(100000, ARRAY_INDEX_NONE, &out));
  EXPECT_EQ(out.Kind(), KIND_UNSET);

  g_objectModelOn = true;
  RValue v = MakeReal(3);
  // Assigning gives the slot a value, so the read no longer asks the hook, although the object
  // model is on.
  Variable_Global_SetValue(100000, ARRAY_INDEX_NONE, &v);
  EXPECT_TRUE(Variable_Global_GetValue(100000, ARRAY_INDEX_NONE, &out));
  EXPECT_EQ(RealOf(out), 3) << "an assigned global is its own value";

  Interpreter_Install(saved);
  Function_Free();
}

TEST_F(Variables, DeclarationFlagsAndNameList) {
  // Asked before the flag array exists, which must answer 0 rather than fail.
  EXPECT_EQ(Variable_Global_IsDeclared(100000), 0);  // not allocated yet
  Variable_Global_InitFlags();
  EXPECT_EQ(Variable_Global_IsDeclared(100000), 0);
  // One below the first variable id, which would be index -1 in the flag array.
  EXPECT_EQ(Variable_Global_IsDeclared(99999), 0);
  EXPECT_EQ(Variable_Global_IsDeclared(110000), 0);

  Variable_BuiltIn_Add("x", GetProbe, nullptr);
  // Find merely looks and gives -1 for an unknown name, while GetId allocates the next id. GetId
  // tries the built-ins first, so "x" yields 0 and takes no place in the name list, which ends up
  // with two names.
  EXPECT_EQ(Code_Variable_Find("hp"), -1);
  EXPECT_EQ(Code_Variable_GetId("hp"), 100000);
  EXPECT_EQ(Code_Variable_GetId("x"), 0);
  EXPECT_EQ(Code_Variable_GetId("team"), 100001);
  EXPECT_EQ(Code_Variable_GetId("hp"), 100000);
  EXPECT_EQ(Code_Variable_Find("team"), 100001);
  EXPECT_STREQ(Code_Variable_NameOf(100001), "team");
  EXPECT_EQ(Code_Variable_NameOf(100002), nullptr);
  EXPECT_EQ(Code_Variable_NameCount(), 2);
}

}  // namespace

// Runs the same lookups in two modes. First the slots follow from the run-time name list and the
// descriptor's counts; then, once name tables are allocated, those tables decide.
TEST_F(Variables, NameTablesWithAndWithoutAVariableChunk) {
  Variable_BuiltIn_Add("x", GetProbe, nullptr);
  CodeLinkDescriptor d{};
  d.globalCount = 1;
  d.instanceCount = 3;
  std::vector<std::string> errors;
  ASSERT_TRUE(Code_BindLinks(&d, &errors));
  Code_Variable_FindAlloc("score");  // 100000
  Code_Variable_FindAlloc("hp");     // 100001
  Code_Variable_FindAlloc("extra");  // 100002
  Code_Variable_FindAlloc("late");   // 100003: made at run time, past the slots
  FakeObject global(0, 0, 3);
  Variable_Global_SetObject(global.AsObject());

  // A compiled game: slots are ids - 100000 within the descriptor's counts.
  EXPECT_EQ(Code_Variable_FindGlobalSlot("score"), 0);
  EXPECT_EQ(Code_Variable_FindGlobalSlot("hp"), -1);  // only one global slot
  // 100001 - 100000 = 1, below the three instance slots. The same name has no global slot, since
  // the global count is 1.
  EXPECT_EQ(Code_Variable_FindInstanceSlot("hp"), 1);
  EXPECT_EQ(Code_Variable_FindInstanceSlot("late"), -1);
  EXPECT_EQ(Code_Variable_FindInstanceSlot("nothing"), -1);
  EXPECT_EQ(Code_Variable_FindSlot(global.AsObject(), "hp"), -1);
  // Kind -1 leaves the choice to the id: a small one is looked up among the built-ins, one from
  // 100000 in the name list.
  EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 0), "x");
  EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 5), "<unknown built-in variable>");
  EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 100001), "hp");
  EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 100009), "<unknown variable>");

  // A game with a variable chunk names its slots itself.
  Code_Variable_AllocNames(2, 2);
  // For a built-in the result is its index in the built-in table, and the 7 passed in is ignored.
  EXPECT_EQ(Code_Variable_SetVariName("x", kVariKindBuiltin, 7), 0);
  EXPECT_EQ(Code_Variable_SetVariName("g0", kVariKindGlobal, 0), 100000);
  EXPECT_EQ(Code_Variable_SetVariName("i1", kVariKindInstance, 1), 100001);
  // A local gets the same number as g0 but is not stored, so g0 keeps its entry and "tmp" cannot
  // be found later.
  EXPECT_EQ(Code_Variable_SetVariName("tmp", kVariKindLocal, 0), 100000);
  EXPECT_EQ(Code_Variable_SetVariName("far", kVariKindGlobal, 5), 100005);  // past the table: not stored
  EXPECT_EQ(Code_Variable_FindGlobalSlot("g0"), 0);
  EXPECT_EQ(Code_Variable_FindGlobalSlot("tmp"), -1);
  EXPECT_EQ(Code_Variable_FindInstanceSlot("i1"), 1);
  EXPECT_EQ(Code_Variable_FindSlot(global.AsObject(), "g0"), 0);
  EXPECT_STREQ(Code_Variable_GetName(nullptr, kVariKindGlobal, 100000), "g0");
  EXPECT_STREQ(Code_Variable_GetName(nullptr, kVariKindInstance, 100001), "i1");
  // Id 100002 was allocated as "extra" above, but a lookup by kind reads just the chunk's table,
  // which has two global entries.
  EXPECT_STREQ(Code_Variable_GetName(nullptr, kVariKindGlobal, 100002), "<unknown variable>");
  EXPECT_STREQ(Code_Variable_GetName(nullptr, kVariKindLocal, 100000), "<unknown variable>");
  Code_Variable_FreeNames();
  Code_ClearDescriptor();
}

// ---------------------------------------------------------------- saved games

namespace {


// The capture hook is a plain function with no fixture to write to, so the lines live in a static.
// They survive from test to test, hence the clearing in SetUp.
std::vector<std::string>& DebugLines() {
  static std::vector<std::string> lines;
  return lines;
}
void CaptureLine(const char* line) { DebugLines().emplace_back(line); }

class SavedVariables : public Variables {
 protected:
  // Allocates the two names in a fixed order, because the tests rely on "hp" being 100000 and
  // "name" being 100001. A list is saved by name, so loading needs these names to be known.
  void SetUp() override {
    Variables::SetUp();
    DebugLines().clear();
    EditInterpreter([](InterpreterInterface& t) { t.debuggerCapture = CaptureLine; });
    Code_Variable_FindAlloc("hp");    // 100000
    Code_Variable_FindAlloc("name");  // 100001
  }
  void TearDown() override {
    EditInterpreter([](InterpreterInterface& t) { t.debuggerCapture = nullptr; });
    Code_ClearDescriptor();
    Variables::TearDown();
  }
};

TEST_F(SavedVariables, NamedListLayoutAndRoundTrip) {
  CVariableList list;
  RValue five = MakeReal(5);
  list.SetValue(100000, ARRAY_INDEX_NONE, &five);
  TestBuffer one;
  list.Serialise(one);
  // The expected block is 19 bytes: 4 for the count, 3 for "hp" with its closing zero, 4 for the
  // kind and 8 for the value. The id is not stored, so a save does not depend on numbering.
  TestBuffer golden;
  int32_t count = 1, kind = KIND_REAL;
  double value = 5;
  golden.Put(&count, 4);
  golden.Put("hp", 3);
  golden.Put(&kind, 4);
  golden.Put(&value, 8);
  EXPECT_EQ(one.bytes, golden.bytes);

  RValue bob = MakeUndefined();
  RValue_SetString(&bob, "bob");
  list.SetValue(100001, ARRAY_INDEX_NONE, &bob);
  TestBuffer both;
  list.Serialise(both);
  CVariableList loaded;
  ASSERT_TRUE(loaded.Deserialise(both));
  EXPECT_EQ(loaded.Count(), 2);
  EXPECT_EQ(RealOf(loaded.Find(100000)->value), 5);
  EXPECT_STREQ(RValue_GetText(&loaded.Find(100001)->value), "bob");
  EXPECT_TRUE(DebugLines().empty());
  RValue_Release(&bob);
}

TEST_F(SavedVariables, UnknownNamesAreWarnedAboutAndSkipped) {
  TestBuffer data;
  int32_t count = 3, kindReal = KIND_REAL;
  double one = 1, two = 2, three = 3;
  data.Put(&count, 4);
  data.Put("hp", 3), data.Put(&kindReal, 4), data.Put(&one, 8);
  // An entry with an unknown name still has its value read and dropped. Otherwise the reader would
  // stand in the middle of this entry and misread "name" after it.
  data.Put("gone", 5), data.Put(&kindReal, 4), data.Put(&two, 8);
  data.Put("name", 5), data.Put(&kindReal, 4), data.Put(&three, 8);
  CVariableList loaded;
  ASSERT_TRUE(loaded.Deserialise(data));
  EXPECT_EQ(DebugLines(), std::vector<std::string>{"WARNING: Load game failed to find variable \"gone\"\n"});
  EXPECT_EQ(loaded.Count(), 2);
  EXPECT_EQ(RealOf(loaded.Find(100001)->value), 3);

  // The name is looked up before its value is read: the warning comes even
  // when the value that follows is cut off.
  DebugLines().clear();
  TestBuffer cut;
  int32_t single = 1;
  cut.Put(&single, 4);
  cut.Put("gone", 5), cut.Put(&kindReal, 4);
  CVariableList refused;
  EXPECT_FALSE(refused.Deserialise(cut));
  EXPECT_EQ(DebugLines(), std::vector<std::string>{"WARNING: Load game failed to find variable \"gone\"\n"});
}

TEST_F(SavedVariables, MalformedListDataChangesNothing) {
  CVariableList source;
  RValue five = MakeReal(5);
  source.SetValue(100000, ARRAY_INDEX_NONE, &five);
  source.SetValue(100001, ARRAY_INDEX_NONE, &five);
  TestBuffer whole;
  source.Serialise(whole);
  RValue seven = MakeReal(7);
  // Tries each shorter length of a 36-byte block: 4 for the count, 15 for "hp" and 17 for "name".
  // Some cuts leave one complete entry, which must not reach the target either.
  for (size_t cut = 0; cut < whole.bytes.size(); ++cut) {
    TestBuffer truncated;
    truncated.bytes.assign(whole.bytes.begin(), whole.bytes.begin() + cut);
    CVariableList target;
    // The source holds the same id with the value 5, so a partial load would show as a changed
    // value or as a second entry.
    target.SetValue(100001, ARRAY_INDEX_NONE, &seven);
    const char* error = nullptr;
    EXPECT_FALSE(target.Deserialise(truncated, &error)) << cut;
    EXPECT_NE(error, nullptr);
    EXPECT_EQ(target.Count(), 1);
    EXPECT_EQ(RealOf(target.Find(100001)->value), 7);
  }
  TestBuffer negative;
  int32_t bad = -1;
  negative.Put(&bad, 4);
  CVariableList target;
  EXPECT_FALSE(target.Deserialise(negative));
}

TEST_F(SavedVariables, GlobalsRoundTripAndRefuseAnotherGame) {
  CodeLinkDescriptor d{};
  d.globalCount = 2;
  d.instanceCount = 2;
  std::vector<std::string> errors;
  ASSERT_TRUE(Code_BindLinks(&d, &errors));
  FakeObject global(0, 0, 2);
  Variable_Global_SetObject(global.AsObject());
  Variable_Global_InitFlags();
  int32_t flagCount = 0;
  // The accessor hands out read-only flags, so the cast is how the test marks 100001 as declared.
  // InitFlags must have run first, or there is no array to write to.
  const_cast<uint8_t*>(Variable_Global_Flags(&flagCount))[1] = 1;
  RValue v = MakeUndefined();
  RValue_SetString(&v, "kept");
  Variable_Global_SetValue(100001, ARRAY_INDEX_NONE, &v);
  RValue_Release(&v);

  TestBuffer saved;
  Variable_Global_Serialise(saved);
  // The parts are the global count, a bare kind for the unset slot 0, then kind and "kept" with
  // its closing zero for slot 1, then the flag count and four bytes per flag.
  EXPECT_EQ(saved.bytes.size(), 4u + 4u + (4u + 5u) + 4u + 4u * kGlobalDeclarationFlags);

  // Values and flags are changed after saving, so what is found after the load can come only from
  // the saved block.
  RValue other = MakeReal(3);
  Variable_Global_SetValue(100001, ARRAY_INDEX_NONE, &other);
  Variable_Global_InitFlags();  // all clear again
  // Every cut of the block is refused and leaves the globals alone.
  for (size_t cut : {size_t{0}, size_t{6}, size_t{12}, saved.bytes.size() - 1}) {
    // The cuts leave nothing, end inside slot 0's kind (bytes 4 to 7), stop just before the text
    // at byte 12, and drop the last byte of the last flag. In the last case both globals are
    // readable, yet neither may be assigned before the flags are complete.
    TestBuffer truncated;
    truncated.bytes.assign(saved.bytes.begin(), saved.bytes.begin() + cut);
    EXPECT_FALSE(Variable_Global_Deserialise(truncated)) << cut;
    EXPECT_EQ(RealOf(global.slots[1]), 3) << cut;
  }
  ASSERT_TRUE(Variable_Global_Deserialise(saved));
  EXPECT_STREQ(RValue_GetText(&global.slots[1]), "kept");
  EXPECT_EQ(global.slots[0].Kind(), KIND_UNSET);
  EXPECT_EQ(Variable_Global_IsDeclared(100001), 1);
  EXPECT_EQ(Variable_Global_IsDeclared(100000), 0);
  EXPECT_TRUE(Errors().empty());

  // The binding refers to d itself, so changing the field is enough to pose as another game. The
  // block still says 2 globals, and the mismatch is reported as an error, unlike the truncated
  // data above.
  d.globalCount = 3;  // a save from a game with another number of globals
  // The successful load left the cursor at the end, so it must be rewound to read the block again.
  saved.cursor = 0;
  EXPECT_FALSE(Variable_Global_Deserialise(saved));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Save game format has changed"});
  EXPECT_STREQ(RValue_GetText(&global.slots[1]), "kept");
}

// The flag array takes the count the save holds, fewer or more than the
// runner starts with; each flag read as non-zero is 1.
TEST_F(SavedVariables, DeclarationFlagsTakeTheSavedCount) {
  CodeLinkDescriptor d{};
  d.globalCount = 1;
  std::vector<std::string> errors;
  ASSERT_TRUE(Code_BindLinks(&d, &errors));
  FakeObject global(0, 0, 1);
  Variable_Global_SetObject(global.AsObject());
  Variable_Global_InitFlags();
  TestBuffer head;
  Variable_Global_Serialise(head);
  // Strips the flag count and the flags from the end, so each round can append its own.
  head.bytes.resize(head.bytes.size() - 4u - 4u * kGlobalDeclarationFlags);  // the globals alone
  for (int32_t count : {3, kGlobalDeclarationFlags + 5}) {
    TestBuffer saved = head;
    saved.Put(&count, 4);
    for (int32_t i = 0; i < count; ++i) {
      // Marks the second-to-last flag with 7 to show that it is stored as 1. For a count of 3 that
      // is index 1, so 100001 reads as declared, 100002 as clear, and 100003 lies past the array.
      const int32_t flag = i == count - 2 ? 7 : 0;
      saved.Put(&flag, 4);
    }
    ASSERT_TRUE(Variable_Global_Deserialise(saved)) << count;
    int32_t held = 0;
    Variable_Global_Flags(&held);
    EXPECT_EQ(held, count);
    EXPECT_EQ(Variable_Global_IsDeclared(100000 + count - 2), 1) << count;
    EXPECT_EQ(Variable_Global_IsDeclared(100000 + count - 1), 0) << count;
    EXPECT_EQ(Variable_Global_IsDeclared(100000 + count), 0) << count;  // past the array
  }
  EXPECT_TRUE(Errors().empty());
}

// A game shipped as bytecode has no compiled-code descriptor: its globals are
// the ones its variable chunk names, and a saved game holds them all.
TEST_F(SavedVariables, BytecodeGlobalsAreSavedByTheirChunkCount) {
  Code_Variable_AllocNames(2, 3);
  FakeObject global(0, 0, 3);
  // No descriptor is bound here, so the number of globals to save comes from the allocated name
  // tables.
  Variable_Global_SetObject(global.AsObject());
  Variable_Global_InitFlags();
  RValue v = MakeReal(41);
  Variable_Global_SetValue(100001, ARRAY_INDEX_NONE, &v);

  TestBuffer saved;
  Variable_Global_Serialise(saved);
  // Overwrites the saved value, so 41 can come back only from the load.
  RValue other = MakeReal(3);
  Variable_Global_SetValue(100001, ARRAY_INDEX_NONE, &other);
  ASSERT_TRUE(Variable_Global_Deserialise(saved));
  EXPECT_EQ(RealOf(global.slots[1]), 41);
  EXPECT_TRUE(Errors().empty());
  Code_Variable_FreeNames();
  // With the name tables freed and no descriptor bound, nothing supplies a count and it falls to
  // 0.
  EXPECT_EQ(Variable_Global_Count(), 0);
}

}  // namespace
