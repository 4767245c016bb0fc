/*
 * Checks the built-in function table: how names resolve to routine ids, how entries are added,
 * rebound and read back, and how VXCallBuiltin hands a call to a routine. The fixture puts its own
 * script and extension lookups into the host and frees the table after each test, so indices start
 * at 0 again. Routines report through globals: Record fills g_seen, and the nested pair appends to
 * g_namesSeen. Those two outlive a test, so a test that depends on their starting state resets
 * them first.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "tests/core/value_test_support.h"
#include "tests/support/bytes_of.h"
#include "runner/core/core_host.h"

namespace {

// Script lookup given to the host, where -1 means no such script. Both this and FindExtension know
// scr_both, which shows whose answer wins.
int32_t FindScript(const char* name) {
  if (std::strcmp(name, "scr_shared") == 0) return 3;
  if (std::strcmp(name, "scr_both") == 0) return 4;
  return -1;
}
int32_t FindExtension(const char* name) {
  if (std::strcmp(name, "ext_shared") == 0) return 7;
  if (std::strcmp(name, "scr_both") == 0) return 8;
  // Extension ids start at 500000, and adding that here would pass INT32_MAX. Function_Find has to
  // report the name as not found instead of wrapping to a negative id.
  if (std::strcmp(name, "ext_far") == 0) return INT32_MAX - 100;
  return -1;
}
bool g_bytecode = false;
bool RunsBytecode() { return g_bytecode; }

// These two are never called; the tests compare their addresses to see which routine an entry
// holds.
void Nop(RValue*, CInstance*, CInstance*, int, RValue*) {}
void Other(RValue*, CInstance*, CInstance*, int, RValue*) {}

class FunctionTable : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    // Starts from the host in place after the base set-up and replaces three lookups, so its other
    // callbacks stay as they were.
    CoreHostInterface host = CoreHost();
    host.find.findScript = FindScript;
    host.find.findExtensionFunction = FindExtension;
    host.find.gameRunsBytecode = RunsBytecode;
    Core_InstallHost(host);
    g_bytecode = false;
  }
  void TearDown() override {
    // One test has already freed the table in its body, so Function_Free must also accept an empty
    // table.
    Function_Free();
    Core_InstallHost({});
    ValueTest::TearDown();
  }
};

int32_t Find(const char* name, bool* found = nullptr) {
  // No test expects 12345, so a failed lookup passes the checks only if Function_Find itself
  // stores -1.
  int32_t id = 12345;
  bool ok = Function_Find(name, &id);
  if (found) *found = ok;
  return id;
}

// Ids show where a name was found: script 3 becomes 100003, extension function 7 becomes 500007,
// and a table entry keeps its plain index. The exception is script_execute, which gives its index
// 3 normally but the fixed id 499999 when the game runs bytecode.
TEST_F(FunctionTable, FindFollowsScriptExtensionScriptExecuteThenFirstEntry) {
  Function_Add("abs", Nop, 1, false);              // 0
  Function_Add("scr_shared", Nop, 1, false);       // 1: shadowed by the script
  Function_Add("ext_shared", Nop, 1, false);       // 2: shadowed by the extension
  Function_Add("script_execute", Nop, -1, false);  // 3
  Function_Add("abs", Other, 1, true);             // 4: duplicate name

  struct Case {
    const char* name;
    bool bytecode;
    bool found;
    int32_t id;
  } cases[] = {
      {"abs", false, true, 0},
      {"scr_shared", false, true, 100003},
      {"scr_both", false, true, 100004},  // script beats extension
      {"ext_shared", false, true, 500007},
      {"ext_far", false, false, -1},  // no routine id can hold it
      {"script_execute", false, true, 3},
      {"script_execute", true, true, 499999},
      {"ABS", false, false, -1},  // case-sensitive
      {"ab", false, false, -1},
      {"", false, false, -1},
      {nullptr, false, false, -1},
  };
  for (const Case& c : cases) {
    g_bytecode = c.bytecode;
    bool found = false;
    EXPECT_EQ(Find(c.name, &found), c.id) << (c.name ? c.name : "null");
    EXPECT_EQ(found, c.found) << (c.name ? c.name : "null");
  }
}

TEST_F(FunctionTable, DuplicatesKeepTheirIndicesAndRebindChangesOnlyTheFirst) {
  Function_Add("dup", Nop, 2, false);
  Function_Add("dup", Nop, 3, true);
  // Rebinding goes by name and stops at the first match, so entry 1 keeps Nop. An unknown name
  // adds no entry, which the read of index 2 below confirms.
  Function_Rebind("dup", Other);
  Function_Rebind("missing", Other);  // no effect

  const char* name = nullptr;
  BuiltinRoutine routine = nullptr;
  int32_t argc = 0;
  uint8_t flag = 9;
  Function_GetInfo(0, &name, &routine, &argc, &flag);
  EXPECT_STREQ(name, "dup");
  EXPECT_EQ(routine, &Other);
  EXPECT_EQ(argc, 2);
  EXPECT_EQ(flag, 0);
  Function_GetInfo(1, &name, &routine, &argc, &flag);
  EXPECT_EQ(routine, &Nop);
  EXPECT_EQ(argc, 3);
  EXPECT_EQ(flag, 1);
  // The index field is not the entry's place in the table: it is -1 here although the entry sits
  // at 1.
  EXPECT_EQ(Function_Entry(1)->index, -1);

  // Outside the table the outputs stay as they were.
  Function_GetInfo(2, &name, &routine, &argc, &flag);
  Function_GetInfo(-1, &name, &routine, &argc, &flag);
  EXPECT_EQ(routine, &Nop);
  EXPECT_EQ(argc, 3);
  EXPECT_EQ(Find("dup"), 0);
}

TEST_F(FunctionTable, TableGrowsPastItsStepAndKeepsIndicesAndLongNamesAreCut) {
  std::string longName(80, 'n');
  // The argument count equals the index, so entry 777 can show that its contents survived the
  // table's growth.
  for (int i = 0; i < 1203; ++i) Function_Add(("f" + std::to_string(i)).c_str(), Nop, i, false);
  Function_Add(longName.c_str(), Nop, 0, false);
  EXPECT_EQ(Function_Count(), 1204);
  EXPECT_EQ(Find("f0"), 0);
  EXPECT_EQ(Find("f1202"), 1202);
  EXPECT_EQ(Function_Entry(777)->argCount, 777);
  EXPECT_EQ(std::strlen(Function_Entry(1203)->name), 63u);
  // Lookup compares with the stored, cut name, so the first 63 of the 80 characters find the
  // entry.
  EXPECT_EQ(Find(longName.substr(0, 63).c_str()), 1203);
  Function_Free();
  EXPECT_EQ(Function_Count(), 0);
  EXPECT_EQ(Function_Entry(0), nullptr);
}

// ---------------------------------------------------------------- the bridge

struct Seen {
  // The value -1 means Record has not run. Tests that expect a refused call set it again first.
  int argc = -1;
  RValue args[20];
  uint32_t resultKindOnEntry = 0;
  const RFunction* current = nullptr;
  bool aligned = false;
} g_seen;

void Record(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  g_seen.argc = argc;
  // At most 20 values are kept, while argc records the full count. A copied string holds no
  // reference of its own, so it must not be read once the test has released the text.
  for (int i = 0; i < argc && i < 20; ++i) g_seen.args[i] = args[i];
  g_seen.resultKindOnEntry = result->Kind();
  g_seen.current = g_Call.function;
  // This is the array the bridge built, as the caller passes only a list of pointers.
  g_seen.aligned = reinterpret_cast<uintptr_t>(args) % 16 == 0;
  *result = MakeReal(42);
}

// VXCallBuiltin gathers the values behind the caller's pointers into one contiguous array. Strings
// are lent for the call: the count stays 1 and the caller still has to release the text. The old
// result is dropped before the routine runs, so Record finds it undefined.
TEST_F(FunctionTable, BridgeCopiesArgumentsBytewiseAndLeavesReferenceCountsAlone) {
  Function_Add("record", Record, -1, false);
  RValue text = MakeUndefined();
  RValue_SetString(&text, "hello");
  RValue number = MakeReal(2.5);
  RValue* args[] = {&text, &number};
  RValue result = MakeUndefined();
  RValue_SetString(&result, "previous result");  // released by the bridge

  EXPECT_EQ(VXCallBuiltin(nullptr, nullptr, &result, 2, 0, args), &result);
  EXPECT_EQ(g_seen.argc, 2);
  EXPECT_EQ(BytesOf(&g_seen.args[0]), BytesOf(&text));
  EXPECT_EQ(BytesOf(&g_seen.args[1]), BytesOf(&number));
  EXPECT_EQ(g_seen.resultKindOnEntry, KIND_UNDEFINED);
  EXPECT_EQ(g_seen.current, Function_Entry(0));
  EXPECT_TRUE(g_seen.aligned);
  EXPECT_EQ(text.str->references, 1);
  EXPECT_STREQ(RValue_GetText(&text), "hello");
  EXPECT_EQ(result.Kind(), KIND_REAL);
  EXPECT_EQ(result.real, 42);
  RValue_Release(&text);
  Function_Free();  // the table itself is a tracked block
  ExpectMemoryBack();
}

TEST_F(FunctionTable, BridgePassesLongArgumentListsWhole) {
  Function_Add("record", Record, -1, false);
  RValue values[20];
  RValue* args[20];
  // Twenty values fill g_seen.args exactly, and since each differs, a lost or shifted argument
  // would show.
  for (int i = 0; i < 20; ++i) {
    values[i] = MakeReal(i * 1.5);
    args[i] = &values[i];
  }
  RValue result = MakeUndefined();
  VXCallBuiltin(nullptr, nullptr, &result, 20, 0, args);
  ASSERT_EQ(g_seen.argc, 20);
  EXPECT_TRUE(g_seen.aligned);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(g_seen.args[i].real, i * 1.5);
}

TEST_F(FunctionTable, BridgeRefusesAnIndexOutsideTheTable) {
  Function_Add("record", Record, -1, false);
  g_seen.argc = -1;
  RValue result = MakeReal(1);
  // The indices lie below the table, just past its single entry, and at a script id, which is not
  // a table position. Each call raises one error and leaves the result undefined.
  for (int32_t index : {-1, 1, 100003}) {
    VXCallBuiltin(nullptr, nullptr, &result, 0, index, nullptr);
    EXPECT_EQ(result.Kind(), KIND_UNDEFINED);
  }
  EXPECT_EQ(g_seen.argc, -1);
  ASSERT_EQ(Errors().size(), 3u);
  EXPECT_EQ(Errors()[0], "call to an unresolved built-in function (link index -1)");
}

// A fixed-count entry runs with its count or more, as does one that also
// decodes longer forms, past its longest form too (the routine reads the
// positions it takes). A call short of the count is refused with a non-fatal
// error naming the entry, and the routine never runs.
TEST_F(FunctionTable, BridgeRefusesOnlyACallShortOfTheEntrysCount) {
  Function_Add("fixed", Record, 2, false);
  // The last argument sets mostArgs, the longest form; when it is left out, as for entry 0,
  // mostArgs equals the count.
  Function_Add("forms", Record, 2, false, 4);
  const RFunction* forms = Function_Entry(1);
  EXPECT_EQ(forms->argCount, 2) << "the entry reports the count it is registered with";
  EXPECT_EQ(forms->mostArgs, 4);
  EXPECT_EQ(Function_Entry(0)->mostArgs, 2);
  RValue values[5] = {MakeReal(1), MakeReal(2), MakeReal(3), MakeReal(4), MakeReal(5)};
  RValue* args[5] = {&values[0], &values[1], &values[2], &values[3], &values[4]};
  struct Case {
    int32_t entry;
    int argc;
    bool runs;
  } cases[] = {{0, 2, true}, {0, 1, false}, {0, 3, true}, {1, 1, false},
               {1, 2, true}, {1, 3, true},  {1, 4, true}, {1, 5, true}};
  for (const Case& c : cases) {
    Errors().clear();
    g_seen.argc = -1;
    RValue result = MakeUndefined();
    VXCallBuiltin(nullptr, nullptr, &result, c.argc, c.entry, args);
    EXPECT_EQ(g_seen.argc, c.runs ? c.argc : -1) << c.entry << " with " << c.argc;
    EXPECT_EQ(Errors().size(), c.runs ? 0u : 1u) << c.entry << " with " << c.argc;
    // The predicate has to agree with what the bridge did, including five arguments for an entry
    // whose longest form is four.
    EXPECT_EQ(Function_ArgCountFits(*Function_Entry(c.entry), c.argc), c.runs);
  }
  Errors().clear();
  RValue result = MakeUndefined();
  VXCallBuiltin(nullptr, nullptr, &result, 1, 1, args);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "forms(): Illegal argument count (given 1, expecting 2 to 4)");
  // A call refused for its count yields the real 0, unlike an index outside the table, which
  // yields undefined.
  EXPECT_EQ(result.Kind(), KIND_REAL);
  EXPECT_EQ(result.real, 0);
}

// A built-in that calls another built-in (as one that runs script code does)
// still names itself in the messages it raises afterwards.
std::string g_namesSeen;
void Inner(RValue*, CInstance*, CInstance*, int, RValue*) { g_namesSeen += std::string(g_Call.function->name) + ";"; }
void Outer(RValue*, CInstance*, CInstance*, int, RValue*) {
  g_namesSeen += std::string(g_Call.function->name) + ";";
  RValue r = MakeUndefined();
  // Index 1 is the inner entry, so the test must add outer before inner.
  VXCallBuiltin(nullptr, nullptr, &r, 0, 1, nullptr);
  g_namesSeen += std::string(g_Call.function->name) + ";";
}

TEST_F(FunctionTable, CurrentFunctionIsRestoredAfterANestedCall) {
  Function_Add("outer", Outer, 0, false);
  Function_Add("inner", Inner, 0, false);
  g_namesSeen.clear();
  // Starting from null shows that the outermost call also puts back what was there before it.
  g_Call.function = nullptr;
  RValue r = MakeUndefined();
  VXCallBuiltin(nullptr, nullptr, &r, 0, 0, nullptr);
  EXPECT_EQ(g_namesSeen, "outer;inner;outer;");
  EXPECT_EQ(g_Call.function, nullptr);
}

}  // namespace
