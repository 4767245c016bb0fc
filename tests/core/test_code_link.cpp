#include <cstring>
#include <string>
#include <vector>

#include "runner/core/code_link.h"
#include "runner/core/code_link_tables.h"
#include "runner/core/function_table.h"
#include "runner/core/interpreter.h"
#include "runner/core/variables.h"
#include "tests/core/value_test_support.h"
#include "runner/core/core_host.h"

// A miniature game, declared the way the real one is.
#define DEMO_GLOBALS(X) X(match_state) X(round_timer)
#define DEMO_INSTANCE_VARS(X) X(hp) X(team) X(speed)
#define DEMO_BUILTIN_VARS(X) X(x) X(y)
#define DEMO_BUILTINS(X) X(show_debug_message) X(instance_create)
VX_DEFINE_LINK_TABLES(demo, DEMO_GLOBALS, DEMO_INSTANCE_VARS, DEMO_BUILTIN_VARS, DEMO_BUILTINS)

namespace {

std::vector<std::string> g_calls;
// How often a descriptor's start-up ran.
int g_starts = 0;

void Builtin_ShowDebugMessage(RValue* result, CInstance*, CInstance*, int argc, RValue*) {
  g_calls.push_back("show_debug_message/" + std::to_string(argc));
  *result = MakeReal(1);
}
void Builtin_Nop(RValue*, CInstance*, CInstance*, int, RValue*) {}
bool GetNothing(CInstance*, int32_t, RValue* out) {
  *out = MakeReal(0);
  return true;
}

CInstance* const kSelf = reinterpret_cast<CInstance*>(0x1000);
CInstance* const kOther = reinterpret_cast<CInstance*>(0x2000);

RValue* ksc_Script_scr_twice(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  g_calls.push_back(std::string("scr_twice ") + (self == kSelf ? "self" : "?") + (other == kOther ? " other" : " ?"));
  *result = MakeReal(2);
  return result;
}
void ksc_Object_obj_demo_Step_0(CInstance* self, CInstance* other) {
  g_calls.push_back(std::string("obj_demo_Step_0 ") + (self == kSelf ? "self" : "?") +
                    (other == kOther ? " other" : " ?"));
}

int32_t FindScript(const char* name) { return std::strcmp(name, "scr_shadowed") == 0 ? 2 : -1; }

class CodeLink : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    g_calls.clear();
    g_starts = 0;
    Function_Add("show_debug_message", Builtin_ShowDebugMessage, -1, false);
    Function_Add("instance_create", Builtin_Nop, 3, false);
    Function_Add("scr_shadowed", Builtin_Nop, 0, false);
    CoreHostInterface host = CoreHost();
    host.find.findScript = FindScript;
    Core_InstallHost(host);
    Variable_BuiltIn_Add("x", GetNothing, nullptr);
    Variable_BuiltIn_Add("y", GetNothing, nullptr);
  }
  void TearDown() override {
    Code_TableFree();
    Code_ClearDescriptor();
    Code_Variable_ResetNames();
    Variable_BuiltIn_Free();
    Core_InstallHost({});
    Function_Free();
    g_CodeOptions.executionDisabled = false;
    ValueTest::TearDown();
  }

  ScriptLink scripts[2] = {
      {"ksc_Script_scr_twice", ksc_Script_scr_twice, nullptr},
      {"ksc_Object_obj_demo_Step_0", nullptr, ksc_Object_obj_demo_Step_0},
  };
  CodeLinkDescriptor DemoDescriptor() {
    CodeLinkDescriptor d{};
    demo::FillLinks(&d);
    d.functionCount = 2;
    d.scripts = scripts;
    return d;
  }
};

TEST_F(CodeLink, GeneratedTablesStartUnboundAndBindInSlotOrder) {
  for (VarLink** p = demo::varLinkTable; *p; ++p) EXPECT_EQ((*p)->id, kLinkUnbound) << (*p)->name;
  EXPECT_EQ(demo::kGlobalCount, 2);
  EXPECT_EQ(demo::kSlotCount, 5);
  EXPECT_EQ(demo::kBuiltinVarCount, 2);
  EXPECT_EQ(demo::kBuiltinCount, 2);

  CodeLinkDescriptor d = DemoDescriptor();
  d.start = [] { ++g_starts; };
  std::vector<std::string> errors;
  ASSERT_TRUE(Code_BindLinks(&d, &errors)) << (errors.empty() ? "" : errors[0]);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Code_Descriptor(), &d);
  EXPECT_EQ(g_starts, 1) << "the game's start-up runs once its links are bound";

  EXPECT_EQ(demo::varLinks[demo::slot_match_state].id, 100000);
  EXPECT_EQ(demo::varLinks[demo::slot_speed].id, 100000 + demo::slot_speed);
  EXPECT_EQ(demo::BuiltinVarId(demo::bvar_x), 0);
  EXPECT_EQ(demo::BuiltinVarId(demo::bvar_y), 1);
  EXPECT_EQ(demo::BuiltinIndex(demo::fn_instance_create), 1);
  EXPECT_EQ(d.globalCount, 2);
  EXPECT_EQ(d.instanceCount, 5);

  // Compiled code calls through the bound index.
  RValue result = MakeUndefined();
  RValue text = MakeReal(0);
  RValue* args[] = {&text};
  VXCallBuiltin(nullptr, nullptr, &result, 1, demo::BuiltinIndex(demo::fn_show_debug_message), args);
  EXPECT_EQ(g_calls, std::vector<std::string>{"show_debug_message/1"});

  // Binding again (a restart) gives the same ids and starts the game again.
  ASSERT_TRUE(Code_BindLinks(&d, &errors));
  EXPECT_EQ(demo::varLinks[demo::slot_team].id, 100000 + demo::slot_team);
  EXPECT_EQ(Code_Variable_NameCount(), 5);
  EXPECT_EQ(g_starts, 2);
}

// Hand-written links, as a broken generator or an edited table would give.
TEST_F(CodeLink, BinderResolvesByNameAndDuplicateNamesShareAnId) {
  VarLink speedA{"speed", kLinkUnbound, 0};
  VarLink speedB{"speed", kLinkUnbound, 0};
  VarLink x{"x", kLinkUnbound, kBuiltinVariableLink};
  FuncLink shadowed{"scr_shadowed", kLinkUnbound};
  FuncLink first{"show_debug_message", kLinkUnbound};
  VarLink* vars[] = {&speedA, &x, &speedB, nullptr};
  FuncLink* funcs[] = {&shadowed, &first, nullptr};
  CodeLinkDescriptor d{};
  d.globalCount = 1;
  d.instanceCount = 1;
  d.varLinks = vars;
  d.funcLinks = funcs;
  d.start = [] { ++g_starts; };

  std::vector<std::string> errors;
  EXPECT_FALSE(Code_BindLinks(&d, &errors));
  EXPECT_EQ(g_starts, 0) << "a game whose links are broken does not start";
  EXPECT_EQ(speedA.id, 100000);
  EXPECT_EQ(speedB.id, 100000);
  EXPECT_EQ(x.id, 0);
  EXPECT_EQ(first.index, 0);
  EXPECT_EQ(shadowed.index, 100002);  // a script of that name wins over the built-in...
  // ...and compiled code cannot call a script through the bridge, so the game does not start.
  EXPECT_EQ(errors,
            std::vector<std::string>{"built-in function link 'scr_shadowed' resolves to script 2, not a built-in"});
  EXPECT_EQ(Code_Descriptor(), nullptr);
}

RValue* ksc_Script_wrong(CInstance*, CInstance*, RValue* r, int, RValue**) { return r; }

TEST_F(CodeLink, EveryKindOfBrokenLinkIsAStartUpErrorNamingIt) {
  struct Case {
    const char* what;
    VarLink var;
    FuncLink func;
    ScriptLink script;
    const char* error;
  } cases[] = {
      {"unknown built-in",
       {nullptr, 0, 0},
       {"no_such_function", kLinkUnbound},
       {},
       "built-in function 'no_such_function' is not registered"},
      {"unregistered built-in variable",
       {"z", kLinkUnbound, kBuiltinVariableLink},
       {},
       {},
       "built-in variable 'z' is not registered (it bound to game variable id 100001)"},
      {"slot out of order",
       {"late", kLinkUnbound, 0},
       {},
       {},
       "game variable 'late' bound to id 100001 but its compiled slot is 0 (id 100000 expected)"},
      {"game variable shadowing a built-in variable",
       {"y", kLinkUnbound, 1},
       {},
       {},
       "game variable 'y' has the name of built-in variable 1"},
      {"slot past the descriptor",
       {"far", kLinkUnbound, 1},
       {},
       {},
       "game variable 'far' has slot 1, outside the 1 slots of the descriptor"},
      {"script entry holding an event",
       {},
       {},
       {"ksc_Script_bad", nullptr, ksc_Object_obj_demo_Step_0},
       "script table entry 0 'ksc_Script_bad' must carry a script function and no event"},
      {"event entry holding a script",
       {},
       {},
       {"ksc_Object_o_Step_0", ksc_Script_wrong, nullptr},
       "script table entry 0 'ksc_Object_o_Step_0' must carry an event function and no script"},
      {"entry of no kind",
       {},
       {},
       {"helper", ksc_Script_wrong, nullptr},
       "script table entry 0 'helper' is neither a script nor an event"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One good game variable first, so a broken one lands on id 100001.
    VarLink good{"good", kLinkUnbound, 0};
    std::vector<VarLink*> vars{&good};
    if (c.var.name) vars.push_back(&c.var);
    vars.push_back(nullptr);
    std::vector<FuncLink*> funcs;
    if (c.func.name) funcs.push_back(&c.func);
    funcs.push_back(nullptr);
    CodeLinkDescriptor d{};
    d.globalCount = 1;
    d.instanceCount = std::string(c.what) == "slot out of order" ? 2 : 1;
    d.varLinks = vars.data();
    d.funcLinks = funcs.data();
    d.functionCount = c.script.name ? 1 : 0;
    d.scripts = &c.script;
    if (std::string(c.what) == "slot out of order") good.expectedSlot = 1;  // swapped slots

    std::vector<std::string> errors;
    EXPECT_FALSE(Code_BindLinks(&d, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), c.error);
    EXPECT_EQ(Code_Descriptor(), nullptr);
  }
}

// Two links of one game variable (two units naming it) bind to one id.
TEST_F(CodeLink, TwoLinksOfOneNameBindToOneId) {
  VarLink first{"shared", kLinkUnbound, 0}, second{"shared", kLinkUnbound, 0};
  VarLink* vars[] = {&first, &second, nullptr};
  FuncLink* funcs[] = {nullptr};
  CodeLinkDescriptor d{};
  d.globalCount = 1;
  d.instanceCount = 1;
  d.varLinks = vars;
  d.funcLinks = funcs;
  std::vector<std::string> errors;
  ASSERT_TRUE(Code_BindLinks(&d, &errors)) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(first.id, kGameVariableIdBase);
  EXPECT_EQ(second.id, kGameVariableIdBase);
}

TEST_F(CodeLink, AuditCatchesLinksThatWereNeverBound) {
  VarLink v{"hp", kLinkUnbound, 0};
  FuncLink f{"show_debug_message", kLinkUnbound};
  VarLink* vars[] = {&v, nullptr};
  FuncLink* funcs[] = {&f, nullptr};
  CodeLinkDescriptor d{};
  d.instanceCount = 1;
  d.varLinks = vars;
  d.funcLinks = funcs;
  std::vector<std::string> errors;
  Code_AuditLinks(d, &errors);
  EXPECT_EQ(errors, (std::vector<std::string>{"variable link 'hp' was never bound",
                                              "built-in function link 'show_debug_message' was never bound"}));
}

TEST_F(CodeLink, CodeIndicesMustNameAnEntryOfTheRightKind) {
  std::string error;
  EXPECT_EQ(Code_ScriptLinkFor(0, CodeKind::Script, &error), nullptr);
  EXPECT_EQ(error, "code index 0: no compiled code is bound");
  CodeLinkDescriptor d = DemoDescriptor();
  std::vector<std::string> errors;
  ASSERT_TRUE(Code_BindLinks(&d, &errors));
  EXPECT_EQ(Code_ScriptLinkFor(0, CodeKind::Script, &error), &scripts[0]);
  EXPECT_EQ(Code_ScriptLinkFor(1, CodeKind::Event, &error), &scripts[1]);
  EXPECT_EQ(Code_ScriptLinkFor(1, CodeKind::Script, &error), nullptr);
  EXPECT_EQ(error, "code index 1 names 'ksc_Object_obj_demo_Step_0', which is not a script");
  EXPECT_EQ(Code_ScriptLinkFor(2, CodeKind::Event, &error), nullptr);
  EXPECT_EQ(error, "code index 2 is outside the script table (2 entries)");
  EXPECT_EQ(Code_ScriptLinkFor(-1, CodeKind::Event, &error), nullptr);
}

// ---------------------------------------------------------------- code objects

TEST_F(CodeLink, CodeObjectsRunTheirCompiledFunctions) {
  CodeLinkDescriptor d = DemoDescriptor();
  std::vector<std::string> errors;
  ASSERT_TRUE(Code_BindLinks(&d, &errors));

  int32_t scriptPos = Code_Add(0, true);
  int32_t eventPos = Code_Add(1, false);
  int32_t nonePos = Code_Add(-1, false);
  EXPECT_EQ(Code_TableCount(), 3);
  EXPECT_EQ(Code_Get(3), nullptr);
  EXPECT_EQ(Code_Get(nonePos), nullptr);
  CCode* script = Code_Get(scriptPos);
  CCode* event = Code_Get(eventPos);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->kind, kCodeKindScript);
  EXPECT_EQ(event->kind, kCodeKindCode);
  EXPECT_STREQ(event->name, "ksc_Object_obj_demo_Step_0");
  EXPECT_EQ(Code_ListCount(), 2);
  EXPECT_EQ(Code_ListHead(), event);

  RValue result = MakeUndefined();
  g_ErrorState.failed = true;
  EXPECT_TRUE(Code_ExecuteEvent(kSelf, kOther, event, &result, 0));
  EXPECT_FALSE(g_ErrorState.failed);  // cleared before the code runs
  EXPECT_TRUE(Code_ExecuteScript(kSelf, kOther, script, &result, 0));
  EXPECT_EQ(result.real, 2);
  g_CodeOptions.executionDisabled = true;
  EXPECT_TRUE(Code_ExecuteEvent(kSelf, kOther, event, &result, 0));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"obj_demo_Step_0 self other", "scr_twice self other"}));

  CCode constant(-1, false);
  constant.kind = kCodeKindConstant;
  RValue_SetString(&constant.value, "stored");
  g_CodeOptions.executionDisabled = false;
  EXPECT_TRUE(Code_Execute(kSelf, kOther, &constant, &result, 0));
  EXPECT_STREQ(RValue_GetText(&result), "stored");
  EXPECT_EQ(constant.value.str->references, 2);
  RValue_Release(&result);
  EXPECT_EQ(Code_ListCount(), 2);  // index -1 stays off the list

  Code_TableFree();
  EXPECT_EQ(Code_ListCount(), 0);
  EXPECT_EQ(Code_ListHead(), nullptr);
}

// Code_RunEvent, the path a pass takes for an event, does what
// Code_ExecuteEvent does with each kind of code object: only a compiled event
// with execution enabled runs, and the error flag is cleared unless nothing
// was there to run or execution is disabled.
TEST_F(CodeLink, RunEventDoesWhatExecuteEventDoes) {
  CodeLinkDescriptor d = DemoDescriptor();
  std::vector<std::string> errors;
  ASSERT_TRUE(Code_BindLinks(&d, &errors));
  CCode* event = Code_Get(Code_Add(1, false));
  CCode constant(1, false);  // linked to the event, yet a constant
  constant.kind = kCodeKindConstant;
  CCode unlinked(-1, false);
  const std::vector<std::string> ran{"obj_demo_Step_0 self other"};
  struct Case {
    const char* name;
    CCode* code;
    bool disabled;
    bool runs;
    bool failedAfter;
  };
  const Case cases[] = {
      {"compiled event", event, false, true, false}, {"execution disabled", event, true, false, true},
      {"constant", &constant, false, false, false},  {"no compiled function", &unlinked, false, false, false},
      {"no code", nullptr, false, false, true},
  };
  for (const Case& c : cases) {
    for (bool inlinePath : {false, true}) {
      g_calls.clear();
      g_ErrorState.failed = true;
      g_CodeOptions.executionDisabled = c.disabled;
      if (inlinePath) {
        Code_RunEvent(kSelf, kOther, c.code);
      } else {
        RValue result = MakeUndefined();
        Code_ExecuteEvent(kSelf, kOther, c.code, &result, 0);
        RValue_Release(&result);
      }
      const char* way = inlinePath ? "Code_RunEvent" : "Code_ExecuteEvent";
      EXPECT_EQ(g_calls, c.runs ? ran : std::vector<std::string>{}) << c.name << ", " << way;
      EXPECT_EQ(g_ErrorState.failed, c.failedAfter) << c.name << ", " << way;
    }
  }
}

TEST_F(CodeLink, ScriptsCompileOnlyAgainstScriptEntries) {
  CodeLinkDescriptor d = DemoDescriptor();
  std::vector<std::string> errors;
  ASSERT_TRUE(Code_BindLinks(&d, &errors));
  CScript* good = new CScript("");
  good->LoadFromChunk("scr_twice", 0);
  EXPECT_TRUE(good->Compile());
  EXPECT_EQ(good->Link(), &scripts[0]);
  EXPECT_STREQ(good->Name(), "scr_twice");
  EXPECT_STREQ(good->GetSource(), "");
  CScript bad("scr_bad");
  bad.LoadFromChunk("scr_bad", 1);  // an event's index
  EXPECT_FALSE(bad.Compile());
  bad.LoadFromChunk("scr_bad", 7);
  EXPECT_FALSE(bad.Compile());
  CScript_Delete(good);
  CScript_Delete(nullptr);
}

// A game with neither compiled code nor bytecode keeps each script's source
// text; a game with code keeps its code index and has no text.
TEST_F(CodeLink, OnlyAGameWithoutCodeKeepsScriptSourceText) {
  CScript script("scr_text");
  script.LoadFromChunk("scr_text", 40, "return 1;");
  EXPECT_STREQ(script.GetSource(), "return 1;");
  EXPECT_FALSE(script.Compile()) << "no code to link it to";
  script.LoadFromChunk("scr_text", 41, nullptr);
  EXPECT_STREQ(script.GetSource(), "") << "a reload drops the old text";

  CodeLinkDescriptor d = DemoDescriptor();
  std::vector<std::string> errors;
  ASSERT_TRUE(Code_BindLinks(&d, &errors));
  script.LoadFromChunk("scr_twice", 0, "return 1;");
  EXPECT_STREQ(script.GetSource(), "");
  EXPECT_TRUE(script.Compile());
}

// A game shipped as bytecode: every code object made for a code index gets its
// own copy of that index's instructions, and scripts compile against them.
TEST_F(CodeLink, CodeObjectsOfABytecodeGameCopyTheirIndexesCode) {
  static CCode* built = nullptr;
  CCode block(-1, false);
  block.name = "ksc_Script_scr_b";
  block.vmBuffer = new VMBuffer{{1, 2, 3, 4}};
  block.localsCount = 3;
  block.argsCount = 1;
  built = &block;
  // Undone on every way out, before the block goes.
  struct Unhook {
    ~Unhook() {
      Code_SetBytecodeSource(nullptr);
      Interpreter_Install({});
      built = nullptr;
    }
  } unhook;
  Code_SetBytecodeSource([](int32_t index) -> const CCode* { return index == 2 ? built : nullptr; });
  static std::vector<std::string> ran;
  ran.clear();
  InterpreterInterface interpreter;
  interpreter.runCode = [](CInstance*, CInstance*, CCode* code, RValue*) { ran.emplace_back(code->name); };
  Interpreter_Install(interpreter);

  {
    CCode event(2, false);
    ASSERT_NE(event.vmBuffer, nullptr);
    EXPECT_NE(event.vmBuffer, block.vmBuffer);  // a copy: each object frees its own
    EXPECT_EQ(event.vmBuffer->bytes, block.vmBuffer->bytes);
    EXPECT_STREQ(event.name, "ksc_Script_scr_b");
    EXPECT_EQ(event.localsCount, 3);
    EXPECT_EQ(event.argsCount, 1);
    CCode none(5, false);
    EXPECT_EQ(none.vmBuffer, nullptr);
    RValue result = MakeUndefined();
    EXPECT_TRUE(Code_ExecuteEvent(kSelf, kOther, &event, &result, 0));
    EXPECT_TRUE(Code_ExecuteEvent(kSelf, kOther, &none, &result, 0));
    EXPECT_EQ(ran, std::vector<std::string>{"ksc_Script_scr_b"});
  }

  CScript script("scr_b");
  script.LoadFromChunk("scr_b", 2);
  ASSERT_TRUE(script.Compile());
  EXPECT_EQ(script.Link(), nullptr);
  ASSERT_NE(script.GetCode(), nullptr);
  EXPECT_EQ(script.GetCode()->kind, kCodeKindScript);
  EXPECT_EQ(script.GetCode()->vmBuffer->bytes, block.vmBuffer->bytes);
  // A bytecode game's script whose index has no code entry still compiles,
  // to a code object with no code (only a game without code fails).
  CScript missing("scr_missing");
  missing.LoadFromChunk("scr_missing", 5);
  EXPECT_TRUE(missing.Compile());
  ASSERT_NE(missing.GetCode(), nullptr);
  EXPECT_EQ(missing.GetCode()->vmBuffer, nullptr);

  // The code table of a bytecode game holds code objects, as a compiled
  // game's does; index -1 still gives none.
  const int32_t withCode = Code_Add(2, false);
  const int32_t withoutCode = Code_Add(5, false);
  const int32_t none = Code_Add(-1, false);
  ASSERT_NE(Code_Get(withCode), nullptr);
  ASSERT_NE(Code_Get(withCode)->vmBuffer, nullptr);
  EXPECT_EQ(Code_Get(withCode)->vmBuffer->bytes, block.vmBuffer->bytes);
  ASSERT_NE(Code_Get(withoutCode), nullptr);
  EXPECT_EQ(Code_Get(withoutCode)->vmBuffer, nullptr);
  EXPECT_EQ(Code_Get(none), nullptr);
  Code_TableFree();
}

}  // namespace
