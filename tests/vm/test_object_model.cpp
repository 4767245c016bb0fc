// The object model's pieces that bytecode packages cannot show directly: the
// collection of unreachable objects (cycles included, closures' scope chains
// kept), the debugger's view of a script object, the array length limit with
// no handler, and text decoding that never reads past a cut sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/core/core_host.h"
#include "runner/core/function_table.h"
#include "runner/core/interpreter.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/package/package.h"
#include "runner/vm/debugger.h"
#include "runner/vm/debugger_wire.h"
#include "runner/vm/gc.h"
#include "runner/vm/js_internal.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/world/script_list.h"
#include "tests/support/capture_console.h"

namespace js {
VXObjectBase* NewArgumentsObject(VXObjectBase* callee, int32_t argc, const RValue* args, bool strict);
}  // namespace js

namespace {

std::vector<std::string>& Errors() {
  static std::vector<std::string> errors;
  return errors;
}

// A string value holding `t`; the caller frees it.
RValue TextValue(const char* t) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, t);
  return v;
}

// Defines `name` on `o` as an accessor whose getter and setter are the given
// native routines (either may be null), held the way a defined accessor holds
// its halves, with the attributes of a method.
void DefineAccessor(VXObjectBase* o, const char* name, BuiltinRoutine getter, BuiltinRoutine setter = nullptr) {
  using namespace js;
  VXObjectBase* accessor = VXObjectBase::Allocate(2, KIND_UNSET);
  accessor->kind = kObjectKindAccessor;
  const BuiltinRoutine halves[2] = {getter, setter};
  for (int slot = 0; slot < 2; ++slot) {
    if (!halves[slot]) continue;
    accessor->slots[slot] = ObjectValue(NewNativeFunction(halves[slot], slot));
    accessor->slots[slot].kind = KIND_JSOBJECT;
  }
  Define(o, name, ObjectValue(accessor), kMethodAttributes);
}

class ObjectModel : public ::testing::Test {
 protected:
  void SetUp() override {
    Errors().clear();
    VM_SetErrorSink([](const char* text) { Errors().emplace_back(text); });
    global = VXObjectBase::Allocate(0, KIND_UNSET);
    JS_InitRuntime(global);
  }
  void TearDown() override {
    JS_FreeRuntime();
    VM_SetErrorSink(nullptr);
  }
  // A fresh runtime whose objects hold the game variables "lives", "level",
  // "score" and "bonus" in their fixed slots (the global object among them).
  void RestartWithGameVariables() {
    JS_FreeRuntime();
    Code_Variable_AllocNames(0, 4);
    const char* names[] = {"lives", "level", "score", "bonus"};
    for (int i = 0; i < 4; ++i) Code_Variable_SetVariName(names[i], kVariKindInstance, i);
    global = VXObjectBase::Allocate(4, KIND_UNSET);
    JS_InitRuntime(global);
  }
  // Whether the object is still registered (not yet collected).
  static bool Alive(VXObjectBase* o, int32_t index) { return ObjectTable_Get(index) == o; }
  VXObjectBase* global = nullptr;
};

TEST_F(ObjectModel, CollectionFreesUnreachableCyclesAndKeepsReachableOnes) {
  using namespace js;
  VXObjectBase* a = NewObject(R().objectProto, "Object");
  VXObjectBase* b = NewObject(R().objectProto, "Object");
  Define(a, "peer", ObjectValue(b), kAllAttributes);
  Define(b, "peer", ObjectValue(a), kAllAttributes);
  VXObjectBase* kept = NewObject(R().objectProto, "Object");
  VXObjectBase* keptPeer = NewObject(R().objectProto, "Object");
  Define(kept, "peer", ObjectValue(keptPeer), kAllAttributes);
  Define(keptPeer, "peer", ObjectValue(kept), kAllAttributes);
  Define(global, "kept", ObjectValue(kept), kAllAttributes);
  // A scope reached only through another scope's link word.
  VXObjectBase* inner = VM_NewObject(2);
  VXObjectBase* outer = VM_NewObject(2);
  inner->objectModelWord = static_cast<uint32_t>(outer->tableIndex + 1);
  Define(global, "scope", ObjectValue(inner), kAllAttributes);

  const int32_t ia = a->tableIndex, ib = b->tableIndex, ik = kept->tableIndex, ip = keptPeer->tableIndex,
                io = outer->tableIndex;
  EXPECT_TRUE(GC_Collect(a));  // only a report: nothing is freed
  EXPECT_FALSE(GC_Collect(kept));
  EXPECT_TRUE(Alive(a, ia));
  GC_Collect(nullptr);
  EXPECT_FALSE(Alive(a, ia));
  EXPECT_FALSE(Alive(b, ib));
  EXPECT_TRUE(Alive(kept, ik));
  EXPECT_TRUE(Alive(keptPeer, ip));
  EXPECT_TRUE(Alive(outer, io));
}

// Without the object model the collector neither frees nor reports anything.
TEST_F(ObjectModel, CollectionDoesNothingWithTheObjectModelOff) {
  using namespace js;
  VXObjectBase* a = NewObject(R().objectProto, "Object");
  const int32_t ia = a->tableIndex;
  g_VMGame.objectModel.enabled = false;
  EXPECT_FALSE(GC_Collect(a));
  EXPECT_FALSE(GC_Collect(nullptr));
  g_VMGame.objectModel.enabled = true;
  EXPECT_TRUE(Alive(a, ia));
  EXPECT_TRUE(GC_Collect(a));  // unreachable once collection runs
}

TEST_F(ObjectModel, TheEndOfTheGameFreesTheLibraryAndTheGamesObjects) {
  using namespace js;
  VXObjectBase* proto = R().objectProto;
  const int32_t protoIndex = proto->tableIndex;
  VXObjectBase* o = NewObject(proto, "Object");
  const int32_t index = o->tableIndex;
  Define(global, "o", ObjectValue(o), kAllAttributes);
  JS_FreeRuntime();
  EXPECT_FALSE(Alive(o, index));
  EXPECT_FALSE(Alive(proto, protoIndex));
  JS_InitRuntime(global = VXObjectBase::Allocate(0, KIND_UNSET));  // for TearDown
}

TEST_F(ObjectModel, DebuggerSeesElementsAndNamedPropertiesButNoInternalOnes) {
  using namespace js;
  VXObjectBase* a = NewArray(0);
  const RValue one = MakeReal(1);
  ArraySet(a, 0, &one);
  RValue text = MakeUndefined();
  RValue_SetString(&text, "x");
  ArraySet(a, 1, &text);
  Define(a, "k", MakeReal(7), kAllAttributes);

  DebugWriter w;
  Debug_WriteObjectProperties(w, a, true);
  DebugReader r(w.Data(), w.Position());
  ASSERT_EQ(r.U32(), 3u);
  const std::vector<std::string> names = {"0", "1", "k"};
  for (const std::string& name : names) {
    EXPECT_EQ(r.String(), name);
    const uint32_t kind = r.U32();
    if (name == "1") {
      EXPECT_EQ(kind, static_cast<uint32_t>(KIND_STRING));
      EXPECT_EQ(r.String(), "x");
    } else {
      EXPECT_EQ(kind, static_cast<uint32_t>(KIND_REAL));
      EXPECT_EQ(r.F64(), name == "0" ? 1.0 : 7.0);
    }
  }
  EXPECT_EQ(r.Remaining(), 0u);
  RValue_Free(&text);
}

// A string object's indices are its own properties: the debugger lists one
// per UTF-16 unit with the unit's text (a supplementary character is two
// halves, each a three-byte sequence), then its named properties.
TEST_F(ObjectModel, DebuggerSeesAStringObjectsUnitsByIndex) {
  using namespace js;
  RValue text = MakeUndefined();
  RValue_SetString(&text, "a\xF0\x9F\x98\x80");  // "a" and U+1F600
  VXObjectBase* s = ToObject(&text);
  RValue_Free(&text);
  ASSERT_NE(s, nullptr);
  Define(s, "k", MakeReal(7), kAllAttributes);

  DebugWriter w;
  Debug_WriteObjectProperties(w, s, true);
  DebugReader r(w.Data(), w.Position());
  ASSERT_EQ(r.U32(), 4u);
  for (const auto& [name, unit] :
       std::vector<std::pair<std::string, std::string>>{{"0", "a"}, {"1", "\xED\xA0\xBD"}, {"2", "\xED\xB8\x80"}}) {
    EXPECT_EQ(r.String(), name);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_STRING)) << name;
    EXPECT_EQ(r.String(), unit) << name;
  }
  EXPECT_EQ(r.String(), "k");
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(r.F64(), 7.0);
  EXPECT_EQ(r.Remaining(), 0u);
}

// A script object's game variables sit in its fixed slots: the debugger
// lists them first, in slot order and by their names, then the named ones.
TEST_F(ObjectModel, DebuggerSeesTheGameVariablesInFixedSlots) {
  using namespace js;
  RestartWithGameVariables();
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  Define(o, "zeta", MakeReal(1), kAllAttributes);
  Define(o, "bonus", MakeReal(2), kAllAttributes);
  Define(o, "score", MakeReal(3), kAllAttributes);
  ASSERT_NE(o->HeldSlot(2), nullptr);
  ASSERT_EQ(o->HeldSlot(2)->Kind(), static_cast<uint32_t>(KIND_REAL));

  DebugWriter w;
  Debug_WriteObjectProperties(w, o, true);
  DebugReader r(w.Data(), w.Position());
  ASSERT_EQ(r.U32(), 3u);
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, double>>{{"score", 3}, {"bonus", 2}, {"zeta", 1}}) {
    EXPECT_EQ(r.String(), name);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_REAL)) << name;
    EXPECT_EQ(r.F64(), value) << name;
  }
  EXPECT_EQ(r.Remaining(), 0u);
  Code_Variable_FreeNames();
}

TEST_F(ObjectModel, ArrayPastTheLengthLimitRaisesARangeErrorAndKeepsItsElements) {
  using namespace js;
  VXObjectBase* a = NewArray(2);
  const RValue v = MakeReal(5);
  EXPECT_FALSE(ArraySet(a, kJSMaxArrayLength, &v));
  EXPECT_EQ(ArrayLength(a), 2u);
  // No script holds a handler: the error names the exception.
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Unable to find a handler for exception RangeError: Invalid array length");
}

// A throw no handler takes and the test harness's error hooks are runtime
// errors of the script: fatal, they end the program with exit code 1 (an
// interpreter fault ends it with -1).
TEST_F(ObjectModel, UnhandledThrowsAndErrorHooksEndTheProgramWithExitCode1) {
  using namespace js;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  VM_SetErrorSink(nullptr);
  EXPECT_EXIT(
      {
        VXObjectBase* a = NewArray(0);
        const RValue v = MakeReal(5);
        ArraySet(a, kJSMaxArrayLength, &v);
      },
      ::testing::ExitedWithCode(1), "");
  Function_Free();
  JS_RegisterHelperRoutines();
  for (const char* hook : {"$ERROR", "ERROR", "testFailed"}) {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find(hook, &id)) << hook;
    EXPECT_EXIT(
        {
          RValue text = MakeUndefined();
          RValue_SetString(&text, "check failed");
          RValue r = MakeUndefined();
          Function_Entry(id)->routine(&r, nullptr, nullptr, 1, &text);
        },
        ::testing::ExitedWithCode(1), "")
        << hook;
  }
  Function_Free();
}

// Deleting a property that is not configurable fails; a strict caller also
// gets the TypeError (the interpreter's delete is never strict, so bytecode
// cannot show it).
TEST_F(ObjectModel, AStrictDeleteOfAFixedPropertyRaisesItsTypeError) {
  using namespace js;
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  Define(o, "fixed", MakeReal(1), 0);
  Define(o, "loose", MakeReal(2), kAllAttributes);
  EXPECT_FALSE(Delete(o, "fixed"));
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(Delete(o, "loose", true));
  EXPECT_TRUE(Delete(o, "absent", true));
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(Delete(o, "fixed", true));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0],
            "Unable to find a handler for exception TypeError: Trying to delete a non-configurable "
            "variable in a strict mode script.");
  EXPECT_NE(OwnProperty(o, "fixed"), nullptr);
}

// Arrays that hold each other join to what the others add (nothing for the
// one whose join is under way); a text, or a number of joins, that doubles at
// every level of nesting stops at its limit with one RangeError instead of
// taking every byte of memory or running for ever.
TEST_F(ObjectModel, JoiningArraysEndsOnCyclesAndAtTheTextLimit) {
  using namespace js;
  VXObjectBase* a = NewArray(0);
  VXObjectBase* b = NewArray(0);
  const RValue one = MakeReal(1), two = MakeReal(2), av = ObjectValue(a), bv = ObjectValue(b);
  ArraySet(a, 0, &one);
  ArraySet(a, 1, &bv);
  ArraySet(b, 0, &two);
  ArraySet(b, 1, &av);
  EXPECT_EQ(Text(&av), "1,2,");
  EXPECT_EQ(Text(&bv), "2,1,");
  EXPECT_TRUE(Errors().empty());

  // Each level holds the one below twice: 40 levels over a text of 1 MiB
  // would be 2^40 of it; over an empty array, 2^40 joins of nothing.
  for (const bool emptyLeaf : {false, true}) {
    SCOPED_TRACE(emptyLeaf ? "empty arrays" : "texts");
    Errors().clear();
    RValue level = emptyLeaf ? ObjectValue(NewArray(0)) : MakeUndefined();
    if (!emptyLeaf) SetText(&level, std::string(1 << 20, 'x'));
    for (int k = 0; k < 40; ++k) {
      VXObjectBase* pair = NewArray(0);
      ArraySet(pair, 0, &level);
      ArraySet(pair, 1, &level);
      RValue_Free(&level);
      level = ObjectValue(pair);
    }
    EXPECT_EQ(Text(&level), "");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Unable to find a handler for exception RangeError: Invalid string length");
    RValue_Free(&level);
  }

  // Arrays nested deeper than native calls may go: the join ends at that
  // depth (where the error's own text cannot be made either).
  Errors().clear();
  RValue deep = MakeUndefined();
  for (int k = 0; k < 100000; ++k) {
    VXObjectBase* box = NewArray(0);
    ArraySet(box, 0, &deep);
    RValue_Free(&deep);
    deep = ObjectValue(box);
  }
  EXPECT_EQ(Text(&deep), "");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Unable to find a handler for exception ");
  RValue_Free(&deep);
}

// A throw no handler takes is reported with the thrown value's text as its
// conversion to a string gives it.
TEST_F(ObjectModel, AnUnhandledThrowOfAPrimitiveNamesItsText) {
  using namespace js;
  RValue text = TextValue("oops");
  const std::pair<RValue, const char*> cases[] = {
      {MakeReal(42), "42"},     {MakeReal(-0.5), "-0.5"}, {MakeReal(1e21), "1e+21"},
      {MakeBool(true), "true"}, {text, "oops"},           {MakeUndefined(), "undefined"}};
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(expected);
    Errors().clear();
    Throw(&value);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], std::string("Unable to find a handler for exception ") + expected);
    EXPECT_FALSE(Pending());
  }
  RValue_Free(&text);
}

// A thrown object whose toString throws it again: every report of it would
// start another, down to the call-depth limit and past the native stack.
// One report is made, of the first throw, with the text its toString could
// not give.
TEST_F(ObjectModel, AnUnhandledThrowIsReportedOnceWhenItsTextThrowsInTurn) {
  using namespace js;
  static VXObjectBase* thrower = nullptr;
  thrower = NewObject(R().objectProto, "Object");
  Define(thrower, "toString",
         ObjectValue(NewNativeFunction(
             [](RValue*, CInstance*, CInstance*, int, RValue*) {
               const RValue again = ObjectValue(thrower);
               Throw(&again);
             },
             0)),
         kAllAttributes);
  Define(global, "thrower", ObjectValue(thrower), kAllAttributes);
  const RValue value = ObjectValue(thrower);
  Throw(&value);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Unable to find a handler for exception ");
  EXPECT_FALSE(Pending());
}

// The text form of values (string, show_debug_message) writes an object as
// the string its toString returns, and nothing for any other result or
// without a callable toString (valueOf is not asked). An object is written
// once per walk: inside its own text, or met again in one array, it gives
// nothing.
TEST_F(ObjectModel, TheTextFormWritesAnObjectOnceByItsToStringOnly) {
  using namespace js;
  const InterpreterInterface program = Interpreter();
  InterpreterInterface table = program;
  table.objectText = JS_ObjectText;
  Interpreter_Install(table);
  auto textForm = [](const RValue& v) {
    char* start = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    RValue_AppendText(&cursor, &start, &capacity, &v);
    std::string out = start ? start : "";
    KW_FREE(start);
    return out;
  };
  static VXObjectBase* current = nullptr;
  static std::string (*text)(const RValue&) = nullptr;
  text = +textForm;
  auto method = [](BuiltinRoutine routine) { return ObjectValue(NewNativeFunction(routine, 0)); };
  const RValue giveText = method([](RValue* r, CInstance*, CInstance*, int, RValue*) { SetText(r, "me"); });
  const RValue giveNumber = method([](RValue* r, CInstance*, CInstance*, int, RValue*) { *r = MakeReal(5); });
  const RValue giveOwnText = method(
      [](RValue* r, CInstance*, CInstance*, int, RValue*) { SetText(r, "<" + text(ObjectValue(current)) + ">"); });
  struct Case {
    const char* name;
    const RValue* toString;
    const RValue* valueOf;
    const char* expected;
  } cases[] = {
      {"a string", &giveText, nullptr, "me"},
      {"a number", &giveNumber, nullptr, ""},
      {"no callable toString, a valueOf", nullptr, &giveText, ""},
      {"its own text", &giveOwnText, nullptr, "<>"},
  };
  for (const Case& c : cases) {
    current = NewObject(R().objectProto, "Object");
    const RValue notCallable = MakeReal(3);
    Define(current, "toString", c.toString ? *c.toString : notCallable, kAllAttributes);
    if (c.valueOf) Define(current, "valueOf", *c.valueOf, kAllAttributes);
    EXPECT_EQ(textForm(ObjectValue(current)), c.expected) << c.name;
  }
  current = NewObject(R().objectProto, "Object");
  Define(current, "toString", giveText, kAllAttributes);
  RValue pair = MakeUndefined();
  const RValue element = ObjectValue(current);
  RValue_SetElement(&pair, &element, 0);
  RValue_SetElement(&pair, &element, 1);
  EXPECT_EQ(textForm(pair), "{ { me, },  }");
  EXPECT_EQ(textForm(element), "me") << "a new walk writes it again";
  RValue_Release(&pair);
  Interpreter_Install(program);
}

TEST_F(ObjectModel, CutOrMalformedUtf8DecodesToReplacementCharacters) {
  struct Case {
    const char* text;
    std::u16string expected;
  };
  const Case cases[] = {
      {"a\xE2\x82", u"a\uFFFD"},  // a sequence cut by the end of the text
      {"\xE2\x82"
       "b",
       u"\uFFFDb"},                         // cut by an ASCII byte, which is kept
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a pair of halves
      {"\xFF"
       "c",
       u"\uFFFDc"},  // a byte no sequence starts with
      // A four-byte sequence past U+10FFFF still gives two halves, of the
      // low twenty bits of the value above 0x10000.
      {"\xF4\x90\x80\x80", u"\xD800\xDC00"},
      {"\xF7\xBF\xBF\xBF", u"\xDBBF\xDFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(js::ToUtf16(c.text), c.expected) << c.text;
}

// The attribute set (1 enumerable, 2 configurable, 4 writable) and, for a
// function, the "length" of the library's properties: methods on prototypes
// and global functions 6, constructor bindings, "constructor" links, Math,
// the Boolean and error prototypes' own properties and constructor statics 0,
// "prototype" 6 but 0 on String and Array.
TEST_F(ObjectModel, BuiltInPropertiesCarryTheirAttributesAndLengths) {
  using namespace js;
  // A script of the game, bound on the global object as a function.
  Script_Set(0, new CScript("scr_t"));
  JS_FreeRuntime();
  JS_InitRuntime(global = VXObjectBase::Allocate(0, KIND_UNSET));
  struct Case {
    const char* path;  // dotted from the global object
    uint32_t attributes;
    int length;  // -1: not a function
  };
  const Case cases[] = {
      {"undefined", 0, -1},
      {"NaN", 0, -1},
      {"Infinity", 0, -1},
      {"kw", 1, -1},
      {"global", 1, -1},
      {"isNaN", 6, 0},
      {"isFinite", 6, 0},
      {"parseInt", 6, 0},
      {"parseFloat", 6, 0},
      {"encodeURI", 6, 0},
      {"Object", 0, 1},
      {"Object.prototype", 6, -1},
      {"Object.prototype.constructor", 6, 1},
      {"Object.prototype.toString", 6, 0},
      {"Object.prototype.hasOwnProperty", 6, 0},
      {"Object.prototype.isPrototypeOf", 6, 0},
      {"Object.prototype.propertyIsEnumerable", 6, 0},
      {"Object.create", 6, 2},
      {"Object.defineProperty", 6, 3},
      {"Object.getOwnPropertyDescriptor", 6, 2},
      {"Object.keys", 6, 1},
      {"Function", 0, 0},
      {"Function.prototype", 6, 0},
      {"Function.prototype.constructor", 0, 0},
      {"Function.prototype.call", 6, 1},
      {"Function.prototype.apply", 6, 1},
      {"Function.prototype.bind", 6, 0},
      {"Array", 0, 0},
      {"Array.prototype", 0, -1},
      {"Array.prototype.constructor", 0, 0},
      {"Array.isArray", 0, 0},
      {"Array.prototype.join", 6, 0},
      {"Array.prototype.push", 6, 1},
      {"Array.prototype.slice", 6, 2},
      {"String", 0, 1},
      {"String.prototype", 0, -1},
      {"String.prototype.constructor", 0, 1},
      {"String.fromCharCode", 0, 1},
      {"String.prototype.split", 6, 2},
      {"String.prototype.replace", 6, 1},
      {"String.prototype.concat", 6, 1},
      {"Math", 0, -1},
      {"Math.PI", 0, -1},
      {"Math.max", 0, 0},
      {"Math.random", 0, 0},
      {"Boolean", 0, 0},
      {"Boolean.prototype", 6, -1},
      {"Boolean.prototype.constructor", 0, 0},
      {"Boolean.prototype.toString", 0, 0},
      {"Boolean.prototype.valueOf", 0, 0},
      {"Number", 0, 0},
      {"Number.prototype", 6, -1},
      {"Number.MAX_VALUE", 0, -1},
      {"Number.prototype.toFixed", 6, 1},
      {"Number.prototype.toString", 6, 0},
      {"Error", 0, 1},
      {"Error.prototype", 6, -1},
      {"Error.prototype.constructor", 0, 1},
      {"Error.prototype.name", 0, -1},
      {"Error.prototype.message", 0, -1},
      {"Error.prototype.toString", 0, 0},
      {"TypeError.prototype.toString", 0, 0},
      {"TypeError.prototype.name", 0, -1},
      {"Date", 0, 7},
      {"Date.prototype", 6, -1},
      {"Date.prototype.constructor", 0, 7},
      {"Date.now", 0, 0},
      {"Date.UTC", 0, 7},
      {"Date.prototype.toISOString", 6, 0},
      {"RegExp", 0, 0},
      {"RegExp.prototype", 6, -1},
      {"RegExp.prototype.exec", 6, 0},
      {"JSON", 0, -1},
      {"JSON.parse", 6, 0},
      {"JSON.stringify", 6, 0},
      {"scr_t", 0, 0},
      {"scr_t.prototype", 6, -1},
      {"scr_t.prototype.constructor", 6, 0},
  };
  for (const Case& c : cases) {
    const std::string path = c.path;
    VXObjectBase* holder = global;
    RValue* p = nullptr;
    for (size_t at = 0; holder;) {
      const size_t dot = path.find('.', at);
      p = OwnProperty(holder, path.substr(at, dot - at).c_str());
      if (dot == std::string::npos || !p) break;
      holder = IsObject(p) ? p->obj : nullptr;
      at = dot + 1;
    }
    ASSERT_NE(p, nullptr) << c.path;
    EXPECT_EQ(p->flags & kAllAttributes, c.attributes) << c.path;
    if (c.length >= 0) {
      ASSERT_TRUE(IsCallable(p)) << c.path;
      const RValue* length = OwnProperty(p->obj, "length");
      ASSERT_NE(length, nullptr) << c.path;
      EXPECT_EQ(length->real, c.length) << c.path;
      EXPECT_EQ(length->flags & kAllAttributes, 0u) << c.path;
    }
  }
  // An error's own name and message are read-only and hidden too.
  VXObjectBase* e = NewError(5, "m");
  for (const char* name : {"name", "message"}) {
    const RValue* v = OwnProperty(e, name);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(v->flags & kAllAttributes, 0u) << name;
  }
  EXPECT_EQ(Text(OwnProperty(e, "name")), "TypeError");
  Script_FreeAll();
}

// new on a script function: the new object's prototype is the function's own
// "prototype" when that holds an object, else null (an inherited "prototype"
// does not count); the result is the new object.
TEST_F(ObjectModel, ConstructingAScriptFunctionTakesItsOwnPrototypeOnly) {
  using namespace js;
  Script_Set(0, new CScript("scr_ctor"));
  JS_FreeRuntime();
  JS_InitRuntime(global = VXObjectBase::Allocate(0, KIND_UNSET));
  Function_Free();
  JS_RegisterHelperRoutines();
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("@@new@@", &id));
  const BuiltinRoutine construct = Function_Entry(id)->routine;
  RValue ctor = MakeUndefined();
  ASSERT_TRUE(Get(global, "scr_ctor", &ctor));
  ASSERT_TRUE(IsObject(&ctor));
  const RValue* own = OwnProperty(ctor.obj, "prototype");
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(IsObject(own));
  VXObjectBase* const ownPrototype = own->obj;
  // An object that the chain above the function offers as "prototype".
  Define(R().objectProto, "prototype", ObjectValue(NewObject(R().objectProto, "Object")), kAllAttributes);
  const auto made = [&] {
    RValue args[1] = {ctor};
    RValue out = MakeUndefined();
    construct(&out, nullptr, nullptr, 1, args);
    return out;
  };
  RValue o = made();
  ASSERT_TRUE(IsObject(&o));
  EXPECT_NE(o.obj, ctor.obj);
  EXPECT_STREQ(ClassOf(o.obj), "Object");
  EXPECT_EQ(PrototypeOf(o.obj), ownPrototype);
  Define(ctor.obj, "prototype", MakeReal(5), kMethodAttributes);
  o = made();
  ASSERT_TRUE(IsObject(&o));
  EXPECT_EQ(PrototypeOf(o.obj), nullptr) << "a prototype that is no object";
  ASSERT_TRUE(Delete(ctor.obj, "prototype"));
  o = made();
  ASSERT_TRUE(IsObject(&o));
  EXPECT_EQ(PrototypeOf(o.obj), nullptr) << "no own prototype: the inherited one is not taken";
  RValue_Free(&ctor);
  Function_Free();
  Script_FreeAll();
}

// new Date reads its fields as the runner's real reader does (NaN as 0, one
// number unclipped), makes years 0 to 99 1900 on and takes the current time
// in whole seconds; Date called as a function gives text. new Boolean holds
// what its argument converts to, false without one, and links its prototype
// object back to itself.
TEST_F(ObjectModel, DateAndBooleanObjectsHoldTheirPrimitiveValues) {
  using namespace js;
  RValue date = MakeUndefined(), boolean = MakeUndefined();
  ASSERT_TRUE(Get(global, "Date", &date));
  ASSERT_TRUE(Get(global, "Boolean", &boolean));
  const auto construct = [](const RValue& ctor, std::vector<RValue> args) {
    const RValue* routine = OwnProperty(ctor.obj, "[[Construct]]");
    RValue out = MakeUndefined();
    if (routine && routine->Kind() == KIND_PTR) {
      reinterpret_cast<BuiltinRoutine>(routine->ptr)(&out, nullptr, nullptr, static_cast<int>(args.size()),
                                                     args.data());
    }
    return out;
  };
  const auto timeOf = [&](std::vector<RValue> args) {
    RValue d = construct(date, std::move(args));
    EXPECT_TRUE(IsObject(&d));
    if (!IsObject(&d)) return -1.0;
    EXPECT_STREQ(ClassOf(d.obj), "Date");
    EXPECT_EQ(PrototypeOf(d.obj), g_VMGame.dateProto);
    const RValue* t = OwnProperty(d.obj, "[[PrimitiveValue]]");
    EXPECT_NE(t, nullptr);
    return t ? t->real : -1.0;
  };
  const double now = timeOf({});
  EXPECT_GT(now, 0);
  EXPECT_EQ(std::fmod(now, 1000), 0) << "whole seconds";
  const struct {
    std::vector<double> fields;
    double time;
  } dates[] = {
      {{99, 0}, 915148800000.0},      // 1999
      {{100, 0}, -59011459200000.0},  // the year 100
      {{1999.5, 0}, 915148800000.0},  // no 1900 added to 1999.5
      {{1e20}, 1e20},                 // one number: not clipped
      {{std::nan("")}, 0},            // the reader's NaN is 0
  };
  for (const auto& c : dates) {
    std::vector<RValue> args;
    for (double f : c.fields) args.push_back(MakeReal(f));
    EXPECT_EQ(timeOf(args), c.time) << c.fields[0];
  }
  RValue text = MakeUndefined();
  std::vector<RValue> fields{MakeReal(2000), MakeReal(0)};
  const RValue self = MakeUndefined();
  js::Call(&self, &text, date.obj, 2, fields.data());
  EXPECT_EQ(text.Kind(), KIND_STRING) << "Date called is text";
  RValue_Free(&text);

  RValue empty = TextValue(""), some = TextValue("x");
  const struct {
    std::vector<RValue> args;
    double value;
  } booleans[] = {{{}, 0}, {{empty}, 0}, {{some}, 1}, {{MakeReal(0)}, 0}, {{MakeReal(2)}, 1}};
  for (const auto& c : booleans) {
    RValue b = construct(boolean, c.args);
    ASSERT_TRUE(IsObject(&b));
    EXPECT_STREQ(ClassOf(b.obj), "Boolean");
    EXPECT_EQ(PrototypeOf(b.obj), R().booleanProto);
    const RValue* v = OwnProperty(b.obj, "[[PrimitiveValue]]");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Kind(), KIND_REAL) << "held as the real 1 or 0";
    EXPECT_EQ(v->real, c.value);
    const RValue* own = OwnProperty(b.obj, "prototype");
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(IsObject(own));
    const RValue* back = OwnProperty(own->obj, "constructor");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->obj, b.obj);
  }
  RValue_Free(&empty);
  RValue_Free(&some);
  RValue_Free(&date);
  RValue_Free(&boolean);
  EXPECT_TRUE(Errors().empty());
}

// The global NaN is the all-ones-mantissa pattern, not the C library's quiet
// NaN: its bytes reach buffers and files as they are.
TEST_F(ObjectModel, GlobalNaNHasItsOwnBitPattern) {
  using namespace js;
  const RValue* nan = OwnProperty(global, "NaN");
  ASSERT_NE(nan, nullptr);
  ASSERT_EQ(nan->Kind(), KIND_REAL);
  EXPECT_EQ(std::bit_cast<uint64_t>(nan->real), 0x7FFFFFFFFFFFFFFFull);
  const RValue* infinity = OwnProperty(global, "Infinity");
  ASSERT_NE(infinity, nullptr);
  EXPECT_EQ(std::bit_cast<uint64_t>(infinity->real), 0x7FF0000000000000ull);
  // Number.NaN and the NaN the date arithmetic gives for a value it cannot
  // take are the same pattern.
  RValue number = MakeUndefined(), date = MakeUndefined(), utc = MakeUndefined();
  ASSERT_TRUE(Get(global, "Number", &number));
  const RValue* numberNaN = OwnProperty(number.obj, "NaN");
  ASSERT_NE(numberNaN, nullptr);
  EXPECT_EQ(std::bit_cast<uint64_t>(numberNaN->real), 0x7FFFFFFFFFFFFFFFull);
  ASSERT_TRUE(Get(global, "Date", &date));
  ASSERT_TRUE(Get(date.obj, "UTC", &utc));
  const RValue self = ObjectValue(date.obj);
  // A year past the time values' range: the time clip's NaN.
  RValue args[2] = {MakeReal(1e9), MakeReal(0)};
  RValue result = MakeUndefined();
  js::Call(&self, &result, utc.obj, 2, args);
  ASSERT_EQ(result.Kind(), KIND_REAL);
  EXPECT_EQ(std::bit_cast<uint64_t>(result.real), 0x7FFFFFFFFFFFFFFFull);
  RValue_Free(&number);
  RValue_Free(&date);
  RValue_Free(&utc);
}

// A runner built-in reached by name reads the fixed arguments its entry
// declares, so a script call with fewer is reported and the routine never
// runs (it would read past the arguments it was given); one with more runs.
TEST_F(ObjectModel, RunnerBuiltInsCalledFromScriptsCheckTheirArgumentCount) {
  static std::vector<std::string> reported;
  static double sum;
  reported.clear();
  sum = 0;
  Function_Free();
  Function_Add(
      "t_pair_sum",
      [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
        sum = args[0].real + args[1].real;
        *result = MakeReal(sum);
      },
      2, false);
  const CoreHostInterface previous = CoreHost();
  CoreHostInterface host = previous;
  host.reportError = [](const char* text, bool) { reported.emplace_back(text); };
  Core_InstallHost(host);

  RValue fn = MakeUndefined();
  ASSERT_TRUE(js::RunnerGlobal("t_pair_sum", &fn));
  ASSERT_EQ(fn.Kind(), KIND_OBJECT);
  const RValue self = MakeUndefined();
  RValue one[] = {MakeReal(5)};
  RValue result = MakeUndefined();
  js::Call(&self, &result, fn.obj, 1, one);
  EXPECT_EQ(sum, 0) << "the routine ran with one argument";
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "t_pair_sum(): Illegal argument count (given 1, expecting 2)");

  RValue two[] = {MakeReal(5), MakeReal(7)};
  js::Call(&self, &result, fn.obj, 2, two);
  EXPECT_EQ(sum, 12);
  EXPECT_EQ(result.real, 12);
  EXPECT_EQ(reported.size(), 1u);

  RValue three[] = {MakeReal(2), MakeReal(3), MakeReal(100)};
  js::Call(&self, &result, fn.obj, 3, three);
  EXPECT_EQ(sum, 5);
  EXPECT_EQ(result.real, 5);
  EXPECT_EQ(reported.size(), 1u);

  Core_InstallHost(previous);
  RValue_Free(&fn);
  Function_Free();
}

// "kw" holds one function object per built-in routine and the named
// constants, all read-only: reading a routine's name twice gives the same
// object, and assigning to either name, before or after a read, leaves it.
TEST_F(ObjectModel, RunnerNamesAreOneReadOnlyPropertyEach) {
  using namespace js;
  Function_Free();
  Function_Add(
      "t_held_routine", [](RValue*, CInstance*, CInstance*, int, RValue*) {}, 1, false);
  Function_Add(
      "t_written_routine", [](RValue*, CInstance*, CInstance*, int, RValue*) {}, 1, false);
  const bool constantsWereEmpty = Code_Constant_Count() == 0;
  Code_Constant_AddReal("t_held_limit", 7);
  VXObjectBase* kw = R().runnerGlobals;

  RValue first = MakeUndefined(), second = MakeUndefined(), viaKw = MakeUndefined();
  ASSERT_TRUE(RunnerGlobal("t_held_routine", &first));
  ASSERT_TRUE(RunnerGlobal("t_held_routine", &second));
  ASSERT_TRUE(Get(kw, "t_held_routine", &viaKw));
  ASSERT_TRUE(IsObject(&first));
  EXPECT_EQ(first.obj, second.obj);
  EXPECT_EQ(first.obj, viaKw.obj);

  const RValue five = MakeReal(5);
  const struct {
    const char* name;
    bool readFirst;
  } cases[] = {{"t_held_routine", true}, {"t_written_routine", false}, {"t_held_limit", false}};
  for (const auto& c : cases) {
    RValue before = MakeUndefined(), after = MakeUndefined();
    if (c.readFirst) {
      ASSERT_TRUE(Get(kw, c.name, &before));
    }
    Put(kw, c.name, &five);
    ASSERT_TRUE(Get(kw, c.name, &after)) << c.name;
    if (std::strcmp(c.name, "t_held_limit") == 0) {
      EXPECT_EQ(after.Kind(), KIND_REAL);
      EXPECT_EQ(after.real, 7) << c.name;
    } else {
      EXPECT_TRUE(IsObject(&after)) << c.name << " was overwritten";
    }
    if (c.readFirst) {
      EXPECT_EQ(after.obj, before.obj) << c.name;
    }
    RValue_Free(&before);
    RValue_Free(&after);
  }
  RValue_Free(&first);
  RValue_Free(&second);
  RValue_Free(&viaKw);
  if (constantsWereEmpty) Code_Constant_Free();
  Function_Free();
}

// script_execute hands a function object to the model: it runs with the
// arguments; any other value, or a model switched off, is left to the caller.
TEST_F(ObjectModel, AFunctionObjectIsCalledWithItsArgumentsAndOtherValuesAreNot) {
  static int seenArgc;
  seenArgc = -1;
  VXObjectBase* f = js::NewNativeFunction(
      [](RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
        seenArgc = argc;
        *result = MakeReal(args[0].real * 2);
      },
      1);
  const RValue fn = js::ObjectValue(f);
  RValue args[] = {MakeReal(21)};
  RValue result = MakeUndefined();
  ASSERT_TRUE(JS_CallValue(nullptr, &fn, 1, args, &result));
  EXPECT_EQ(seenArgc, 1);
  EXPECT_EQ(result.real, 42);

  const RValue number = MakeReal(3);
  seenArgc = -1;
  EXPECT_FALSE(JS_CallValue(nullptr, &number, 1, args, &result));
  // The runner's own kinds are no object values either: they are refused
  // as quietly as a number, before any test of whether they can be called.
  for (const uint32_t kind : {KIND_ARRAY, KIND_PTR, KIND_ITERATOR}) {
    SCOPED_TRACE(kind);
    RValue own = MakeUndefined();
    own.kind = kind;
    const RuntimeErrorState outer = g_ErrorState;
    g_ErrorState.capture = true;
    g_ErrorState.failed = false;
    g_ErrorState.capturedText.clear();
    EXPECT_FALSE(JS_CallValue(nullptr, &own, 1, args, &result));
    const std::string text = g_ErrorState.capturedText;
    g_ErrorState = outer;
    EXPECT_EQ(text, "");
  }
  JS_FreeRuntime();
  EXPECT_FALSE(JS_CallValue(nullptr, &fn, 1, args, &result)) << "the model is off";
  EXPECT_EQ(seenArgc, -1);
  JS_InitRuntime(global = VXObjectBase::Allocate(0, KIND_UNSET));  // for TearDown
}

// Date.parse reads a string: any other kind is the string reader's runtime
// error, and the text is not made from it.
TEST_F(ObjectModel, DateParseTakesOnlyAString) {
  using namespace js;
  RValue date = MakeUndefined(), parse = MakeUndefined();
  ASSERT_TRUE(Get(global, "Date", &date));
  ASSERT_TRUE(Get(date.obj, "parse", &parse));
  const RValue self = ObjectValue(date.obj);
  RValue text = MakeUndefined();
  RValue_SetString(&text, "2000-01-01T00:00:00.000+01:00");
  RValue result = MakeUndefined();
  js::Call(&self, &result, parse.obj, 1, &text);
  EXPECT_EQ(result.real, 946681200000.0);  // 1999-12-31T23:00:00Z
  EXPECT_TRUE(Errors().empty());

  const RuntimeErrorState outer = g_ErrorState;
  g_ErrorState.capture = true;
  g_ErrorState.failed = false;
  g_ErrorState.capturedText.clear();
  RValue number = MakeReal(2015);
  js::Call(&self, &result, parse.obj, 1, &number);
  EXPECT_NE(g_ErrorState.capturedText.find("incorrect type (0) expecting a String (VXGS)"), std::string::npos)
      << g_ErrorState.capturedText;
  EXPECT_EQ(result.real, 0) << "a number is not read as the text 2015";
  g_ErrorState = outer;
  RValue_Free(&text);
  RValue_Free(&date);
  RValue_Free(&parse);
}

// The calendar arithmetic seen through Date.UTC, Date.parse and toISOString:
// leap years, months counted past either end of the year, the clip at
// 8.64e15 and offsets in the text.
TEST_F(ObjectModel, DateArithmeticFollowsTheCalendar) {
  using namespace js;
  RValue date = MakeUndefined(), utc = MakeUndefined(), parse = MakeUndefined(), iso = MakeUndefined();
  ASSERT_TRUE(Get(global, "Date", &date));
  ASSERT_TRUE(Get(date.obj, "UTC", &utc));
  ASSERT_TRUE(Get(date.obj, "parse", &parse));
  ASSERT_TRUE(Get(g_VMGame.dateProto, "toISOString", &iso));
  const RValue self = ObjectValue(date.obj);
  const auto UTC = [&](std::vector<double> fields) {
    std::vector<RValue> args;
    for (double f : fields) args.push_back(MakeReal(f));
    RValue result = MakeUndefined();
    js::Call(&self, &result, utc.obj, static_cast<int>(args.size()), args.data());
    return result.real;
  };
  const auto Parse = [&](const char* text) {
    RValue arg = MakeUndefined();
    RValue_SetString(&arg, text);
    RValue result = MakeUndefined();
    js::Call(&self, &result, parse.obj, 1, &arg);
    RValue_Free(&arg);
    return result.real;
  };
  const auto Iso = [&](double t) {
    VXObjectBase* d = NewObject(g_VMGame.dateProto, "Date");
    Define(d, "[[PrimitiveValue]]", MakeReal(t), 0);
    const RValue receiver = ObjectValue(d);
    RValue result = MakeUndefined();
    js::Call(&receiver, &result, iso.obj, 0, nullptr);
    std::string text = result.Kind() == KIND_STRING ? RValue_GetText(&result) : "";
    RValue_Free(&result);
    return text;
  };
  constexpr double kDay = 86400000;
  EXPECT_EQ(UTC({2015, 11, 25}), 1451001600000.0);
  EXPECT_EQ(UTC({99, 0}), 915148800000.0);         // years 0 to 99 are 1900 on
  EXPECT_EQ(UTC({2016, 14, 1}), 1488326400000.0);  // 2017-03-01
  EXPECT_EQ(UTC({2016, -1, 1}), 1448928000000.0);  // 2015-12-01
  EXPECT_EQ(UTC({1900, 2, 1}) - UTC({1900, 1, 1}), 28 * kDay);
  EXPECT_EQ(UTC({2000, 2, 1}) - UTC({2000, 1, 1}), 29 * kDay);
  EXPECT_EQ(UTC({2016, 2, 1}) - UTC({2016, 1, 1}), 29 * kDay);
  EXPECT_EQ(UTC({275760, 8, 13}), 8.64e15);
  EXPECT_TRUE(std::isnan(UTC({275760, 8, 13, 0, 0, 0, 1})));
  // A month count whose remainder by 12 rounding has lost is no day at all.
  EXPECT_TRUE(std::isnan(UTC({2000, 7e25})));
  EXPECT_TRUE(std::isnan(UTC({2000, -56922328755825400.0})));

  EXPECT_EQ(Parse("2000-01-01T00:00:00.000+01:00"), 946681200000.0);
  EXPECT_EQ(Parse("2000-01-01T00:00:00.000-01:30"), 946690200000.0);
  EXPECT_EQ(Parse("2000-01-01T00:00:00.000Z"), 946684800000.0);
  EXPECT_EQ(Parse("2015"), 1420070400000.0);
  EXPECT_EQ(Parse("2015-0x"), 1420070400000.0);  // the month is no two digits: January
  // The offset's hours count without its minutes; minutes without a ":" do not.
  EXPECT_EQ(Parse("2000-01-01T00:00:00.000+01"), 946681200000.0);
  EXPECT_EQ(Parse("2000-01-01T00:00:00.000+0130"), 946681200000.0);

  EXPECT_EQ(Iso(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(Iso(-1), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(Iso(1456704000000.0), "2016-02-29T00:00:00.000Z");
  EXPECT_EQ(Iso(1456790400000.0), "2016-03-01T00:00:00.000Z");
  EXPECT_EQ(Iso(1451001600000.0 + 3723004), "2015-12-25T01:02:03.004Z");
  EXPECT_TRUE(Errors().empty());
  RValue_Free(&date);
  RValue_Free(&utc);
  RValue_Free(&parse);
  RValue_Free(&iso);
}

// toISOString reads the receiver's own time value whatever its class: a
// Number's primitive value is a time value too, while an object without one
// (Date.prototype itself, a plain object) raises RangeError "NoMessage" and
// leaves the result as it was.
TEST_F(ObjectModel, ToISOStringNeedsAnOwnTimeValueNotADate) {
  using namespace js;
  RValue iso = MakeUndefined();
  ASSERT_TRUE(Get(g_VMGame.dateProto, "toISOString", &iso));
  const auto call = [&](const RValue& receiver, RValue* result) {
    Errors().clear();
    js::Call(&receiver, result, iso.obj, 0, nullptr);
  };
  const RValue zero = MakeReal(0);
  const RValue number = ObjectValue(ToObject(&zero));
  RValue result = MakeUndefined();
  call(number, &result);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Text(&result), "1970-01-01T00:00:00.000Z");
  RValue_Free(&result);

  // The last has a time value only up its prototype chain.
  VXObjectBase* inherits = NewObject(number.obj, "Date");
  for (VXObjectBase* o : {g_VMGame.dateProto, NewObject(R().objectProto, "Object"), inherits}) {
    RValue kept = MakeReal(9);
    call(ObjectValue(o), &kept);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Unable to find a handler for exception RangeError: NoMessage"});
    EXPECT_EQ(kept.Kind(), KIND_REAL);
    EXPECT_EQ(kept.real, 9);
  }
  RValue_Free(&iso);
}

// The built-in variables that are the game's rather than each instance's, as
// the object model's table lists them.
TEST(BuiltinVariableNames, TheGlobalOnesAreTheTable) {
  const std::string kTable =
      "application_surface, argument, argument0, argument1, argument10, argument11, argument12, argument13, "
      "argument14, argument15, argument2, argument3, argument4, argument5, argument6, argument7, argument8, argument9, "
      "argument_count, argument_relative, async_load, background_alpha, background_blend, background_color, "
      "background_colour, background_foreground, background_height, background_hspeed, background_htiled, "
      "background_index, background_showcolor, background_showcolour, background_visible, background_vspeed, "
      "background_vtiled, background_width, background_x, background_xscale, background_y, background_yscale, "
      "browser_height, browser_width, caption_health, caption_lives, caption_score, current_day, current_hour, "
      "current_minute, current_month, current_second, current_time, current_weekday, current_year, cursor_sprite, "
      "debug_mode, delta_time, display_aa, error_last, error_occurred, event_action, event_number, event_object, "
      "event_type, fps, fps_real, game_display_name, game_id, game_project_name, game_save_id, kilnworks_version, "
      "health, iap_data, instance_count, instance_id, keyboard_key, keyboard_lastchar, keyboard_lastkey, "
      "keyboard_string, lives, mouse_button, mouse_lastbutton, mouse_x, mouse_y, os_browser, os_device, os_type, "
      "os_version, pointer_invalid, pointer_null, program_directory, room, room_caption, room_first, room_height, "
      "room_last, room_persistent, room_speed, room_width, score, secure_mode, show_health, show_lives, show_score, "
      "temp_directory, transition_color, transition_kind, transition_steps, undefined, view_angle, view_current, "
      "view_enabled, view_hborder, view_hport, view_hspeed, view_hview, view_object, view_surface_id, view_vborder, "
      "view_visible, view_vspeed, view_wport, view_wview, view_xport, view_xview, view_yport, view_yview, "
      "webgl_enabled";
  size_t count = 0;
  for (size_t at = 0; at < kTable.size();) {
    const size_t comma = std::min(kTable.find(", ", at), kTable.size());
    const std::string name = kTable.substr(at, comma - at);
    EXPECT_TRUE(js::IsBuiltinVariableName(name.c_str())) << name;
    ++count;
    at = comma + 2;
  }
  EXPECT_EQ(count, 127u);
  for (const char* name :
       {"x", "y", "id", "object_index", "image_index", "speed", "alarm", "depth", "visible", "room "})
    EXPECT_FALSE(js::IsBuiltinVariableName(name)) << name;
}

// A UTF-16 half on its own becomes a character of its own code, which reads
// back as that unit; a high half that another unit follows is dropped.
TEST(Utf16, HalvesOfAPairOnTheirOwn) {
  EXPECT_EQ(js::FromUtf16(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(js::FromUtf16(std::u16string(1, u'\xD83D')), "\xED\xA0\xBD");
  EXPECT_EQ(js::FromUtf16(std::u16string(1, u'\xDE00')), "\xED\xB8\x80");
  EXPECT_EQ(js::FromUtf16(std::u16string{u'\xD83D', u'a'}), "a");
  EXPECT_EQ(js::ToUtf16("\xED\xA0\xBD"), std::u16string(1, u'\xD83D'));
}

// Math.random is the C generator's next value over 32767.
TEST_F(ObjectModel, MathRandomIsTheCGeneratorOver32767) {
  using namespace js;
  RValue math = MakeUndefined(), random = MakeUndefined();
  ASSERT_TRUE(Get(global, "Math", &math));
  ASSERT_TRUE(Get(math.obj, "random", &random));
  CRand_Seed(kCRandStartSeed);
  const double expected = CRand_Next() / 32767.0;
  CRand_Seed(kCRandStartSeed);
  const RValue self = ObjectValue(math.obj);
  RValue result = MakeUndefined();
  js::Call(&self, &result, random.obj, 0, nullptr);
  EXPECT_EQ(result.real, expected);
  RValue_Free(&math);
  RValue_Free(&random);
}

// An error's message is a string argument: an object gives none, another
// kind is the string reader's runtime error (and no message).
// Each error kind's constructor, called as a function and through its
// construct routine, makes an error of that kind: class "Error", its own
// read-only hidden "name" and "message", the kind's prototype (the six
// derived kinds' prototypes lead to Error's), and a prototype object of its
// own whose "constructor" is the error itself.
TEST_F(ObjectModel, EveryErrorKindMakesItsOwnErrorObject) {
  using namespace js;
  static const char* const kKinds[] = {"Error",       "EvalError", "RangeError", "ReferenceError",
                                       "SyntaxError", "TypeError", "URIError"};
  RValue errorCtor = MakeUndefined();
  ASSERT_TRUE(Get(global, "Error", &errorCtor));
  RValue errorProto = MakeUndefined();
  ASSERT_TRUE(Get(errorCtor.obj, "prototype", &errorProto));
  const RValue self = MakeUndefined();
  for (const char* kind : kKinds) {
    SCOPED_TRACE(kind);
    RValue ctor = MakeUndefined();
    ASSERT_TRUE(Get(global, kind, &ctor));
    ASSERT_TRUE(IsObject(&ctor));
    RValue proto = MakeUndefined();
    ASSERT_TRUE(Get(ctor.obj, "prototype", &proto));
    ASSERT_TRUE(IsObject(&proto));
    EXPECT_EQ(PrototypeOf(proto.obj), std::strcmp(kind, "Error") == 0 ? R().objectProto : errorProto.obj);
    RValue* construct = OwnProperty(ctor.obj, "[[Construct]]");
    ASSERT_NE(construct, nullptr);
    for (bool constructed : {false, true}) {
      RValue message = MakeUndefined();
      RValue_SetString(&message, "went wrong");
      RValue e = MakeUndefined();
      if (constructed) {
        reinterpret_cast<BuiltinRoutine>(construct->ptr)(&e, nullptr, nullptr, 1, &message);
      } else {
        js::Call(&self, &e, ctor.obj, 1, &message);
      }
      ASSERT_TRUE(IsObject(&e)) << constructed;
      EXPECT_STREQ(ClassOf(e.obj), "Error");
      EXPECT_EQ(PrototypeOf(e.obj), proto.obj);
      const RValue* name = OwnProperty(e.obj, "name");
      const RValue* text = OwnProperty(e.obj, "message");
      ASSERT_NE(name, nullptr);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(Text(name), kind);
      EXPECT_EQ(name->flags, 0u);
      EXPECT_EQ(Text(text), "went wrong");
      EXPECT_EQ(text->flags, 0u);
      const RValue* own = OwnProperty(e.obj, "prototype");
      ASSERT_NE(own, nullptr);
      ASSERT_TRUE(IsObject(own));
      const RValue* back = OwnProperty(own->obj, "constructor");
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->obj, e.obj);
      RValue_Free(&e);
      RValue_Free(&message);
    }
    RValue_Free(&proto);
    RValue_Free(&ctor);
  }
  RValue_Free(&errorProto);
  RValue_Free(&errorCtor);
}

// "resource" names every resource by its index, kind after kind in a fixed
// order (objects, sprites, sounds, backgrounds, paths, fonts, time lines,
// scripts, rooms, shaders): a name that two neighbouring kinds share takes
// the later kind's index; a missing entry adds nothing.
TEST_F(ObjectModel, ResourceNamesGoKindAfterKindAndSkipMissingEntries) {
  using namespace js;
  package::Game game;
  // Kind k holds, after a missing entry, "pair_k" at 1 and "pair_(k-1)" at 2.
  auto fill = [](auto& slots, int k) {
    slots.resize(3);
    slots[1].emplace();
    slots[1]->name = "pair_" + std::to_string(k);
    if (k > 0) {
      slots[2].emplace();
      slots[2]->name = "pair_" + std::to_string(k - 1);
    }
  };
  fill(game.objects, 0);
  fill(game.sprites, 1);
  fill(game.sounds, 2);
  fill(game.backgrounds, 3);
  fill(game.paths, 4);
  fill(game.fonts, 5);
  fill(game.timelines, 6);
  fill(game.scripts, 7);
  fill(game.rooms, 8);
  fill(game.shaders, 9);
  JS_DefineResourceNames(game);
  const RValue* resource = OwnProperty(global, "resource");
  ASSERT_NE(resource, nullptr);
  ASSERT_TRUE(IsObject(resource));
  EXPECT_EQ(resource->flags, kEnumerable);
  for (int k = 0; k <= 9; ++k) {
    const std::string name = "pair_" + std::to_string(k);
    const RValue* index = OwnProperty(resource->obj, name.c_str());
    ASSERT_NE(index, nullptr) << name;
    EXPECT_EQ(index->Kind(), KIND_REAL) << name;
    EXPECT_EQ(index->real, k < 9 ? 2.0 : 1.0) << name;
    EXPECT_EQ(index->flags, kEnumerable) << name;
  }
  std::vector<std::string> names;
  EnumerableNames(resource->obj, false, &names, false);
  EXPECT_EQ(names.size(), 10u);
}

TEST_F(ObjectModel, ErrorMessagesAreStringArguments) {
  using namespace js;
  RValue ctor = MakeUndefined();
  ASSERT_TRUE(Get(global, "RangeError", &ctor));
  const RValue self = MakeUndefined();
  const auto message = [&](RValue arg, std::string* error) {
    const RuntimeErrorState outer = g_ErrorState;
    g_ErrorState.capture = true;
    g_ErrorState.failed = false;
    g_ErrorState.capturedText.clear();
    RValue e = MakeUndefined();
    js::Call(&self, &e, ctor.obj, 1, &arg);
    *error = g_ErrorState.capturedText;
    g_ErrorState = outer;
    RValue text = MakeUndefined();
    Get(e.obj, "message", &text);
    std::string out = js::Text(&text);
    RValue_Free(&text);
    return out;
  };
  std::string error;
  RValue far = MakeUndefined();
  RValue_SetString(&far, "far");
  EXPECT_EQ(message(far, &error), "far");
  EXPECT_EQ(error, "");
  EXPECT_EQ(message(ObjectValue(NewObject(R().objectProto, "Object")), &error), "");
  EXPECT_EQ(error, "");
  EXPECT_EQ(message(MakeReal(42), &error), "");
  EXPECT_NE(error.find("expecting a String (VXGS)"), std::string::npos) << error;
  RValue_Free(&far);
  RValue_Free(&ctor);
}

// The runner's own kinds (arrays, pointers, iterators) are no script values:
// each conversion reports its own runtime error for them.
TEST_F(ObjectModel, ConversionsReportTheRunnersOwnKinds) {
  using namespace js;
  const auto errorOf = [](const std::function<void()>& run) {
    const RuntimeErrorState outer = g_ErrorState;
    g_ErrorState.capture = true;
    g_ErrorState.failed = false;
    g_ErrorState.capturedText.clear();
    run();
    const std::string text = g_ErrorState.capturedText;
    g_ErrorState = outer;
    return text;
  };
  RValue array = MakeUndefined();
  array.kind = KIND_ARRAY;  // an array value with no record
  RValue iterator = MakeUndefined();
  iterator.kind = KIND_ITERATOR;
  RValue out = MakeUndefined();
  EXPECT_EQ(errorOf([&] { EXPECT_FALSE(ToBoolean(&array)); }), "unhandled type (2) for JS_ToBoolean");
  EXPECT_EQ(errorOf([&] { EXPECT_FALSE(IsCallable(&array)); }), "unhandled type for JS_IsCallable");
  EXPECT_EQ(errorOf([&] { EXPECT_EQ(ToObject(&iterator), nullptr); }), "unhandled type (14) for F_JS_ToObject");
  const RValue unset = MakeUnset();
  EXPECT_EQ(errorOf([&] { EXPECT_EQ(ToObject(&unset), nullptr); }), "unhandled type (16777215) for F_JS_ToObject");
  EXPECT_EQ(errorOf([&] { EXPECT_EQ(ToPrimitive(&out, &array, 0), 1); }), "unhandled type for F_JS_ToPrimitive");
  EXPECT_EQ(errorOf([&] { EXPECT_FALSE(ToBoolean(&out)); }), "");  // undefined is false, quietly

  RValue_Free(&out);
}

// The preferred type of a primitive: hint 1 asks for a text (toString first),
// 0, 7 and 10 for a number (valueOf first); any other hint asks a Date for a
// text and every other object for a number. The conversions to text and to a
// number ask for their own type.
TEST_F(ObjectModel, PrimitiveHintsPickTheMethodTriedFirst) {
  using namespace js;
  const auto withBoth = [](const char* className) {
    VXObjectBase* o = NewObject(R().objectProto, className);
    Method(
        o, "valueOf", [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(7); }, 0);
    Method(
        o, "toString", [](RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(result, "t"); }, 0);
    return ObjectValue(o);
  };
  const RValue date = withBoth("Date");
  const RValue plain = withBoth("Object");
  const struct {
    int hint;
    bool dateText, plainText;
  } cases[] = {{1, true, true},  {0, false, false}, {7, false, false}, {10, false, false},
               {2, true, false}, {3, true, false},  {-1, true, false}, {255, true, false}};
  for (const auto& c : cases) {
    for (const auto& [value, text, what] : {std::tuple{&date, c.dateText, "Date"}, {&plain, c.plainText, "Object"}}) {
      RValue out = MakeUndefined();
      ASSERT_EQ(ToPrimitive(&out, value, c.hint), 0) << c.hint;
      EXPECT_EQ(out.Kind(), text ? KIND_STRING : KIND_REAL) << what << ", hint " << c.hint;
      RValue_Free(&out);
    }
  }
  EXPECT_EQ(Text(&plain), "t");
  double d = 0;
  EXPECT_EQ(ToNumber(&d, &date), 0);
  EXPECT_EQ(d, 7);
}

// Only a number, text, boolean, undefined or null ends the search for a
// primitive: a method answering an object or one of the runner's own kinds
// (an array, nothing at all) hands on to the other method, and when both
// answer so there is no primitive.
TEST_F(ObjectModel, APrimitiveIsOnlyAScriptValue) {
  using namespace js;
  const BuiltinRoutine giveArray = [](RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(result);
    *result = MakeUndefined();
    result->kind = KIND_ARRAY;  // an array value with no record
  };
  const BuiltinRoutine giveUnset = [](RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(result);
    *result = MakeUnset();
  };
  const BuiltinRoutine giveText = [](RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetString(result, "12");
  };
  const struct {
    BuiltinRoutine valueOf, toString;
    int status;
  } cases[] = {{giveArray, giveText, 0}, {giveUnset, giveText, 0}, {giveArray, giveUnset, 1}};
  for (const auto& c : cases) {
    VXObjectBase* o = NewObject(R().objectProto, "Object");
    Method(o, "valueOf", c.valueOf, 0);
    Method(o, "toString", c.toString, 0);
    const RValue value = ObjectValue(o);
    RValue out = MakeUndefined();
    EXPECT_EQ(ToPrimitive(&out, &value, 0), c.status);
    if (c.status == 0) {
      ASSERT_EQ(out.Kind(), KIND_STRING);
      EXPECT_STREQ(RValue_GetText(&out), "12");
      double d = 0;
      EXPECT_EQ(ToNumber(&d, &value), 0);
      EXPECT_EQ(d, 12);
    }
    RValue_Free(&out);
  }
}

// Truth of the primitives: a number is false at 0 and NaN, a text when it is
// empty (a zero byte is a character), undefined and null always.
TEST_F(ObjectModel, TruthOfThePrimitives) {
  using namespace js;
  RValue zeroByte = MakeUndefined();
  RValue_SetStringLen(&zeroByte, "", 1);
  RValue digit = TextValue("0");
  RValue empty = TextValue("");
  RValue none = MakeUndefined();
  none.kind = KIND_STRING;  // a string without a text record
  const struct {
    RValue value;
    bool truth;
  } cases[] = {{zeroByte, true},        {digit, true},           {empty, false},           {none, false},
               {MakeReal(NAN), false},  {MakeReal(-0.0), false}, {MakeReal(0.5), true},    {MakeInt32(0), false},
               {MakeInt64(0), false},   {MakeInt64(-1), true},   {MakeBool(false), false}, {MakeBool(true), true},
               {MakeUndefined(), false}};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ToBoolean(&cases[i].value), cases[i].truth) << i;
  // A boolean is false only when its number is 0: one holding NaN is true,
  // as its text is.
  RValue nanBool = MakeBool(true);
  nanBool.real = NAN;
  EXPECT_TRUE(ToBoolean(&nanBool));
  EXPECT_EQ(Text(&nanBool), "true");
  RValue null = MakeUndefined();
  null.kind = KIND_NULL;
  EXPECT_FALSE(ToBoolean(&null));
  for (RValue* v : {&zeroByte, &digit, &empty}) RValue_Free(v);
}

// A number from text: a sign hands the rest to the C library's reading (so
// hexadecimal and "inf" forms read after it), any other start takes decimal
// notation, hexadecimal after "0x" or the word Infinity, with only white
// space around.
TEST_F(ObjectModel, TextToNumber) {
  using namespace js;
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<const char*, double> cases[] = {
      {"-0x10", -16},     {"+0x1A", 26}, {" -0X1f ", -31}, {"-inf", -inf},     {"+infinity", inf}, {"-Infinity", -inf},
      {"+Infinity", inf}, {"0x1F", 31},  {"0X10", 16},     {".5", 0.5},        {" 12 ", 12},       {"", 0},
      {" \t ", 0},        {"+", NAN},    {"-", NAN},       {"-0x", NAN},       {"0x", NAN},        {"12abc", NAN},
      {"Infinityx", NAN}, {"x1", NAN},   {"inf", NAN},     {"0xFFFFFFFF", -1},
  };
  // U+2029 (Zp), U+FEFF (Cf) and U+00A0 are white space around the number;
  // U+0085 is not: below U+00A1 only the listed codes are. Characters are the
  // runner's 16-bit units of one to three bytes: an encoded surrogate (Cs) is
  // white, and a four-byte sequence is no character of a blank category (the
  // private-use U+F0000 reads as U+3C00 and a stray continuation byte).
  // ("\x31\x32" is "12" after a hexadecimal escape.)
  const std::pair<const char*, double> white[] = {{"\u202912\uFEFF", 12},
                                                  {"12\u00A0", 12},
                                                  {"\u008512", NAN},
                                                  {"12\u0085", NAN},
                                                  {"\xED\xA0\x80\x31\x32", 12},
                                                  {"12\xED\xBF\xBF", 12},
                                                  {"\xF3\xB0\x80\x80\x31\x32", NAN},
                                                  {"12\xF3\xB0\x80\x80", NAN}};
  for (const auto list : {std::span<const std::pair<const char*, double>>(cases),
                          std::span<const std::pair<const char*, double>>(white)}) {
    for (const auto& [text, expected] : list) {
      RValue v = MakeUndefined();
      RValue_SetString(&v, text);
      double d = 99;
      EXPECT_EQ(ToNumber(&d, &v), 0) << text;
      if (std::isnan(expected)) EXPECT_TRUE(std::isnan(d)) << text << " gave " << d;
      else EXPECT_EQ(d, expected) << text;
      RValue_Free(&v);
    }
  }
}

// The runner's own kinds have no number and no text of their own: the number
// stays what the caller had and the text is "[[unknown]]", neither a failure.
TEST_F(ObjectModel, RunnerKindsConvertWithoutFailing) {
  using namespace js;
  RValue array = MakeUndefined();
  array.kind = KIND_ARRAY;  // an array value with no record
  double d = 5;
  EXPECT_EQ(ToNumber(&d, &array), 0);
  EXPECT_EQ(d, 5);
  RValue text = MakeUndefined();
  EXPECT_EQ(ToString(&text, &array), 0);
  ASSERT_EQ(text.Kind(), KIND_STRING);
  EXPECT_STREQ(RValue_GetText(&text), "[[unknown]]");
  RValue_Free(&text);
}

// typeof names the kind: a number of any width, a text, a boolean, undefined
// (or nothing at all), an object or a function (an object that can be
// called); null is an object, and the runner's own kinds are unknown.
TEST_F(ObjectModel, TypeofNamesEveryKind) {
  using namespace js;
  int32_t id = -1;
  if (!Function_Find("@@typeof@@", &id)) {
    JS_RegisterHelperRoutines();
    ASSERT_TRUE(Function_Find("@@typeof@@", &id));
  }
  const BuiltinRoutine typeOf = Function_Entry(id)->routine;
  RValue text = TextValue("x");
  RValue null = MakeUndefined();
  null.kind = KIND_NULL;
  RValue array = MakeUndefined();
  array.kind = KIND_ARRAY;  // an array value with no record
  const RValue function = ObjectValue(NewNativeFunction([](RValue*, CInstance*, CInstance*, int, RValue*) {}, 0));
  const RValue plain = ObjectValue(NewObject(R().objectProto, "Object"));
  // A script that stores a number under a call property's name makes no
  // function: only the routine or script such a property holds is called.
  VXObjectBase* forged = NewObject(R().objectProto, "Object");
  const RValue address = MakeReal(4096);
  Put(forged, "[[Call_Cpp]]", &address);
  Put(forged, "[[Call_Script]]", &address);
  ASSERT_NE(OwnProperty(forged, "[[Call_Cpp]]"), nullptr);
  const std::pair<RValue, const char*> cases[] = {{MakeReal(1.5), "number"},   {MakeInt32(3), "number"},
                                                  {MakeInt64(4), "number"},    {text, "string"},
                                                  {MakeBool(true), "boolean"}, {MakeUndefined(), "undefined"},
                                                  {MakeUnset(), "undefined"},  {null, "object"},
                                                  {plain, "object"},           {function, "function"},
                                                  {array, "[[unknown]]"},      {ObjectValue(forged), "object"}};
  for (const auto& [value, name] : cases) {
    RValue arg = value;
    RValue out = MakeUndefined();
    typeOf(&out, nullptr, nullptr, 1, &arg);
    ASSERT_EQ(out.Kind(), KIND_STRING) << name;
    EXPECT_STREQ(RValue_GetText(&out), name);
    RValue_Free(&out);
  }
  RValue_Free(&text);
}

// The helper routines compiled code calls by name, in their order, each
// with flag 1 and the argument count the list gives (a call may give more).
TEST(HelperRoutines, RegistrationFollowsTheList) {
  const std::vector<std::pair<std::string, int>> list = {{"$ERROR", 1},
                                                         {"ERROR", 1},
                                                         {"testFailed", 1},
                                                         {"@@typeof@@", 1},
                                                         {"@@new@@", 1},
                                                         {"@@delete@@", 1},
                                                         {"@@try_hook@@", 2},
                                                         {"@@try_unhook@@", 0},
                                                         {"@@throw@@", 1},
                                                         {"@@finish_catch@@", 0},
                                                         {"@@finish_finally@@", 0},
                                                         {"@@script_ref@@", 0},
                                                         {"@@instanceof@@", 2},
                                                         {"@@This@@", 0},
                                                         {"@@GlobalScope@@", 0},
                                                         {"@@NewArray@@", 0},
                                                         {"@@NewObject@@", 0},
                                                         {"@@NewProperty@@", 0},
                                                         {"@@ForInIterator@@", 0},
                                                         {"@@ForInIteratorGetNext@@", 0},
                                                         {"@@ForInIteratorDelete@@", 0}};
  Function_Free();
  JS_RegisterHelperRoutines();
  ASSERT_EQ(Function_Count(), static_cast<int32_t>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    const RFunction* f = Function_Entry(static_cast<int32_t>(i));
    EXPECT_EQ(f->name, list[i].first) << i;
    EXPECT_EQ(f->argCount, list[i].second) << list[i].first;
    EXPECT_EQ(f->flag, 1) << list[i].first;
  }
  Function_Free();
}

// The library's objects and their own properties as the start-up lists give
// them: each name with its attributes and, for a function, its "length".
TEST_F(ObjectModel, TheLibraryHoldsItsListedProperties) {
  using namespace js;
  struct Listed {
    const char* holder;                                  // a path from the global object; "" is the global object
    std::vector<std::pair<const char*, int>> functions;  // name, length
    uint32_t attributes;
  };
  const Listed lists[] = {
      {"",
       {{"isNaN", 0},
        {"isFinite", 0},
        {"parseInt", 0},
        {"parseFloat", 0},
        {"decodeURI", 0},
        {"decodeURIComponent", 0},
        {"encodeURI", 0},
        {"encodeURIComponent", 0}},
       6},
      {"Object.prototype",
       {{"toString", 0},
        {"toLocaleString", 0},
        {"valueOf", 0},
        {"hasOwnProperty", 0},
        {"isPrototypeOf", 0},
        {"propertyIsEnumerable", 0}},
       6},
      {"Object",
       {{"getPrototypeOf", 1},
        {"getOwnPropertyDescriptor", 2},
        {"getOwnPropertyNames", 1},
        {"create", 2},
        {"defineProperty", 3},
        {"defineProperties", 2},
        {"seal", 1},
        {"freeze", 1},
        {"preventExtensions", 1},
        {"isSealed", 1},
        {"isFrozen", 1},
        {"isExtensible", 1},
        {"keys", 1}},
       6},
      {"Function.prototype", {{"toString", 0}, {"apply", 1}, {"call", 1}, {"bind", 0}}, 6},
      {"Array.prototype",
       {{"toString", 0}, {"toLocaleString", 0}, {"concat", 1},     {"join", 0}, {"pop", 0},     {"push", 1},
        {"reverse", 0},  {"shift", 0},          {"slice", 2},      {"sort", 1}, {"splice", 2},  {"unshift", 1},
        {"indexOf", 1},  {"lastIndexOf", 1},    {"every", 1},      {"some", 1}, {"forEach", 1}, {"map", 1},
        {"filter", 1},   {"reduce", 1},         {"reduceRight", 1}},
       6},
      {"Array", {{"isArray", 0}}, 0},
      {"String.prototype",
       {{"toString", 0},
        {"valueOf", 0},
        {"charAt", 1},
        {"charCodeAt", 1},
        {"concat", 1},
        {"indexOf", 1},
        {"lastIndexOf", 1},
        {"localeCompare", 1},
        {"match", 1},
        {"replace", 1},
        {"search", 1},
        {"slice", 2},
        {"split", 2},
        {"substring", 2},
        {"toLowerCase", 0},
        {"toLocaleLowerCase", 0},
        {"toUpperCase", 0},
        {"toLocaleUpperCase", 0},
        {"trim", 0}},
       6},
      {"String", {{"fromCharCode", 1}}, 0},
      {"Math",
       {{"abs", 0},
        {"acos", 0},
        {"asin", 0},
        {"atan", 0},
        {"atan2", 0},
        {"ceil", 0},
        {"cos", 0},
        {"exp", 0},
        {"floor", 0},
        {"log", 0},
        {"max", 0},
        {"min", 0},
        {"pow", 0},
        {"random", 0},
        {"round", 0},
        {"sin", 0},
        {"sqrt", 0},
        {"tan", 0}},
       0},
      {"Boolean.prototype", {{"toString", 0}, {"valueOf", 0}}, 0},
      {"Number.prototype",
       {{"toString", 0},
        {"toLocaleString", 0},
        {"valueOf", 0},
        {"toFixed", 1},
        {"toExponential", 1},
        {"toPrecision", 1}},
       6},
      {"Date.prototype",
       {{"toString", 0},
        {"toDateString", 0},
        {"toTimeString", 0},
        {"toLocaleString", 0},
        {"toLocaleDateString", 0},
        {"toLocaleTimeString", 0},
        {"valueOf", 0},
        {"getTime", 0},
        {"getFullYear", 0},
        {"getUTCFullYear", 0},
        {"getMonth", 0},
        {"getUTCMonth", 0},
        {"getDate", 0},
        {"getUTCDate", 0},
        {"getDay", 0},
        {"getUTCDay", 0},
        {"getHours", 0},
        {"getUTCHours", 0},
        {"getMinutes", 0},
        {"getUTCMinutes", 0},
        {"getSeconds", 0},
        {"getUTCSeconds", 0},
        {"getMilliseconds", 0},
        {"getUTCMilliseconds", 0},
        {"getTimezoneOffset", 0},
        {"setTime", 0},
        {"setMilliseconds", 0},
        {"setUTCMilliseconds", 0},
        {"setSeconds", 0},
        {"setUTCSeconds", 0},
        {"setMinutes", 0},
        {"setUTCMinutes", 0},
        {"setHours", 0},
        {"setUTCHours", 0},
        {"setDate", 0},
        {"setUTCDate", 0},
        {"setMonth", 0},
        {"setUTCMonth", 0},
        {"setFullYear", 0},
        {"setUTCFullYear", 0},
        {"toUTCString", 0},
        {"toISOString", 0},
        {"toJSON", 0}},
       6},
      {"Date", {{"now", 0}, {"UTC", 7}, {"parse", 0}}, 0},
      {"RegExp.prototype", {{"toString", 0}, {"exec", 0}, {"test", 0}}, 6},
      {"JSON", {{"parse", 0}, {"stringify", 0}}, 6},
  };
  for (const Listed& list : lists) {
    VXObjectBase* holder = global;
    const std::string path = list.holder;
    for (size_t at = 0; holder && at < path.size();) {
      const size_t dot = std::min(path.find('.', at), path.size());
      const RValue* p = OwnProperty(holder, path.substr(at, dot - at).c_str());
      holder = p && IsObject(p) ? p->obj : nullptr;
      at = dot + 1;
    }
    ASSERT_NE(holder, nullptr) << list.holder;
    for (const auto& [name, length] : list.functions) {
      const RValue* f = OwnProperty(holder, name);
      ASSERT_NE(f, nullptr) << list.holder << "." << name;
      EXPECT_EQ(f->flags & kAllAttributes, list.attributes) << list.holder << "." << name;
      ASSERT_TRUE(IsCallable(f)) << list.holder << "." << name;
      const RValue* n = OwnProperty(f->obj, "length");
      ASSERT_NE(n, nullptr) << list.holder << "." << name;
      EXPECT_EQ(n->real, length) << list.holder << "." << name;
    }
  }
  // The constants, all with attributes 0.
  const std::vector<std::pair<std::string, double>> constants = {
      {"Math.E", 2.718281828459045},
      {"Math.LN10", 2.302585092994046},
      {"Math.LN2", 0.6931471805599453},
      {"Math.LOG2E", 1.4426950408889634},
      {"Math.LOG10E", 0.4342944819032518},
      {"Math.PI", 3.141592653589793},
      {"Math.SQRT1_2", 0.7071067811865476},
      {"Math.SQRT2", 1.4142135623730951},
      {"Number.MAX_VALUE", 1.7976931348623157e308},
      {"Number.MIN_VALUE", 4.9406564584124654e-324},
      {"Number.NEGATIVE_INFINITY", -std::numeric_limits<double>::infinity()},
      {"Number.POSITIVE_INFINITY", std::numeric_limits<double>::infinity()}};
  for (const auto& [path, value] : constants) {
    const size_t dot = path.find('.');
    const RValue* owner = OwnProperty(global, path.substr(0, dot).c_str());
    ASSERT_TRUE(owner && IsObject(owner)) << path;
    const RValue* c = OwnProperty(owner->obj, path.substr(dot + 1).c_str());
    ASSERT_NE(c, nullptr) << path;
    EXPECT_EQ(c->real, value) << path;
    EXPECT_EQ(c->flags & kAllAttributes, 0u) << path;
  }
  // The Object prototype's internal properties: its own "[[Prototype]]"
  // (null, writable and configurable), then the ordinary object operations,
  // hidden and fixed.
  const RValue* protoLink = OwnProperty(R().objectProto, "[[Prototype]]");
  ASSERT_NE(protoLink, nullptr);
  EXPECT_EQ(protoLink->Kind(), KIND_NULL);
  EXPECT_EQ(protoLink->flags & kAllAttributes, kMethodAttributes);
  for (const char* name : {"[[GetOwnProperty]]", "[[DefineOwnProperty]]", "[[Delete]]"}) {
    const RValue* operation = OwnProperty(R().objectProto, name);
    ASSERT_NE(operation, nullptr) << name;
    EXPECT_EQ(operation->Kind(), KIND_PTR) << name;
    EXPECT_NE(operation->ptr, nullptr) << name;
    EXPECT_EQ(operation->flags & kAllAttributes, 0u) << name;
  }
}

// apply takes any object with a "length" as its argument list, and names
// what it cannot call or read.
TEST_F(ObjectModel, ApplyTakesAListWithALength) {
  using namespace js;
  const auto method = [&](const char* holder, const char* name) {
    RValue h = MakeUndefined(), m = MakeUndefined();
    Get(global, holder, &h);
    Get(h.obj, name, &m);
    RValue_Free(&h);
    return m;
  };
  RValue max = method("Math", "max");
  RValue apply = method("Function", "prototype");
  RValue applyFn = MakeUndefined();
  Get(apply.obj, "apply", &applyFn);
  VXObjectBase* list = NewObject(R().objectProto, "Object");
  Define(list, "length", MakeReal(2), kAllAttributes);
  Define(list, "0", MakeReal(3), kAllAttributes);
  Define(list, "1", MakeReal(7), kAllAttributes);
  RValue args[2] = {MakeUndefined(), ObjectValue(list)};
  RValue result = MakeUndefined();
  ASSERT_EQ(js::Call(&max, &result, applyFn.obj, 2, args), 0);
  EXPECT_EQ(result.real, 7);

  const auto thrown = [&](const RValue& receiver, RValue second) {
    const RuntimeErrorState outer = g_ErrorState;
    g_ErrorState.capture = true;
    g_ErrorState.failed = false;
    g_ErrorState.capturedText.clear();
    RValue call[2] = {MakeUndefined(), second};
    RValue r = MakeUndefined();
    js::Call(&receiver, &r, applyFn.obj, 2, call);
    const std::string text = g_ErrorState.capturedText;
    g_ErrorState = outer;
    RValue_Free(&r);
    return text;
  };
  EXPECT_NE(thrown(max, MakeReal(5)).find("Second argument to Function.prototype.apply is not an object"),
            std::string::npos);
  EXPECT_NE(thrown(ObjectValue(list), MakeUndefined()).find("Using Function.prototype.apply on a non-callable object"),
            std::string::npos);
  RValue_Free(&max);
  RValue_Free(&apply);
  RValue_Free(&applyFn);
}

// Number text is plain from 0.000001 up to as many places as the digits
// reach plus twenty, and in exponent form past that on either side.
TEST(NumberText, PlainUpToTwentyPlacesPastTheDigits) {
  const std::pair<double, const char*> cases[] = {
      {1e21, "1e+21"},                           // one digit, 22 places
      {1.5e21, "1500000000000000000000"},        // two digits, 22 places
      {1.2345e24, "1234500000000000000000000"},  // five digits, 25 places
      {1.2345e25, "1.2345e+25"},                 // five digits, 26 places
      {-1.5e21, "-1500000000000000000000"},
      {123e18, "123000000000000000000"},
      {1.25, "1.25"},
      {0.000001, "0.000001"},
      {1.5e-7, "1.5e-7"},
      {100, "100"},
      {0.1, "0.1"},  // the shortest digits that read back as the same double
      {-0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& [d, text] : cases) EXPECT_EQ(js::NumberToString(d), text) << d;
}

// Object.defineProperties and Object.create take their property list as an
// object only: a number or a text is named on the debug console and refused,
// another of the runner's kinds is a runtime error. Object called on one of
// the runner's kinds names the kind and leaves the result as it was.
TEST_F(ObjectModel, PropertyListsAreObjectsOnlyAndObjectNamesUnhandledKinds) {
  using namespace js;
  RValue object = MakeUndefined();
  Get(global, "Object", &object);
  const auto method = [&](const char* name) {
    RValue m = MakeUndefined();
    Get(object.obj, name, &m);
    return m;
  };
  RValue defineProperties = method("defineProperties"), create = method("create");
  struct Outcome {
    std::string error, debug;
    uint32_t kind;
  };
  const auto call = [&](VXObjectBase* fn, std::vector<RValue> args) {
    CaptureConsole console;
    tagIConsole* saved = g_Console.debug;
    g_Console.debug = &console;
    const RuntimeErrorState outer = g_ErrorState;
    g_ErrorState.capture = true;
    g_ErrorState.failed = false;
    g_ErrorState.capturedText.clear();
    RValue r = MakeUndefined();
    js::Call(&object, &r, fn, static_cast<int>(args.size()), args.data());
    Outcome o{g_ErrorState.capturedText, console.text, r.Kind()};
    g_ErrorState = outer;
    g_Console.debug = saved;
    RValue_Free(&r);
    return o;
  };
  RValue iterator = MakeUndefined();
  iterator.kind = KIND_ITERATOR;
  RValue null = MakeUndefined();
  null.kind = KIND_NULL;
  RValue text = MakeUndefined();
  RValue_SetString(&text, "ab");
  const RValue target = ObjectValue(NewObject(R().objectProto, "Object"));
  const RValue empty = ObjectValue(NewObject(R().objectProto, "Object"));
  const char* kNumber = "should be converting this to a Boolean or Number but they don't exist yet\n";
  const char* kText = "should be converting this to a String but they don't exist yet\n";

  Outcome o = call(defineProperties.obj, {target, MakeReal(5)});
  EXPECT_EQ(o.debug, kNumber);
  EXPECT_NE(o.error, "");  // the TypeError finds no handler
  o = call(defineProperties.obj, {target, text});
  EXPECT_EQ(o.debug, kText);
  EXPECT_NE(o.error, "");
  o = call(create.obj, {null, MakeReal(5)});
  EXPECT_EQ(o.debug, kNumber);
  o = call(create.obj, {null, MakeUndefined()});  // given, though undefined: no list
  EXPECT_NE(o.error, "");
  o = call(create.obj, {null});
  EXPECT_EQ(o.error, "");
  o = call(defineProperties.obj, {target, iterator});
  EXPECT_EQ(o.error.find("unhandled type for F_JS_ToObject"), 0u) << o.error;
  o = call(defineProperties.obj, {target, empty});
  EXPECT_EQ(o.debug + o.error, "");
  EXPECT_EQ(o.kind, KIND_OBJECT);

  o = call(object.obj, {iterator});
  EXPECT_EQ(o.error, "Calling ToObject on an unhandled type 14");
  EXPECT_EQ(o.kind, KIND_UNDEFINED);
  // An unset value (a name never set) is none of the script's values either,
  // and neither is a boolean a property list.
  o = call(object.obj, {MakeUnset()});
  EXPECT_EQ(o.error, "Calling ToObject on an unhandled type 16777215");
  EXPECT_EQ(o.kind, KIND_UNDEFINED);
  for (const RValue& list : {MakeUnset(), MakeBool(true)}) {
    o = call(defineProperties.obj, {target, list});
    EXPECT_EQ(o.error.find("unhandled type for F_JS_ToObject"), 0u) << o.error;
    EXPECT_EQ(o.debug, "");
  }
  o = call(object.obj, {MakeReal(3)});
  EXPECT_EQ(o.kind, KIND_OBJECT);

  RValue_Free(&text);
  RValue_Free(&object);
  RValue_Free(&defineProperties);
  RValue_Free(&create);
}

// parseInt and parseFloat name a first argument that has no text.
TEST_F(ObjectModel, ParseFunctionsNameAnArgumentWithoutText) {
  using namespace js;
  VXObjectBase* opaque = NewObject(R().objectProto, "Object");
  Define(opaque, "valueOf", MakeReal(1), kAllAttributes);
  Define(opaque, "toString", MakeReal(1), kAllAttributes);
  for (const char* name : {"parseInt", "parseFloat"}) {
    RValue fn = MakeUndefined();
    ASSERT_TRUE(Get(global, name, &fn));
    const RuntimeErrorState outer = g_ErrorState;
    g_ErrorState.capture = true;
    g_ErrorState.failed = false;
    g_ErrorState.capturedText.clear();
    RValue arg = ObjectValue(opaque), r = MakeUndefined();
    const RValue self = MakeUndefined();
    js::Call(&self, &r, fn.obj, 1, &arg);
    const std::string text = g_ErrorState.capturedText;
    g_ErrorState = outer;
    EXPECT_NE(text.find(std::string(name) + " expects a string as the first argument"), std::string::npos) << text;
    RValue_Free(&r);
    RValue_Free(&fn);
  }
}

// Runs `run` and gives the text of the runtime error it raised ("" for none).
std::string RuntimeErrorOf(const std::function<void()>& run) {
  const RuntimeErrorState outer = g_ErrorState;
  g_ErrorState.capture = true;
  g_ErrorState.failed = false;
  g_ErrorState.capturedText.clear();
  run();
  const std::string text = g_ErrorState.capturedText;
  g_ErrorState = outer;
  return text;
}

// A method of a global constructor, looked up as a script would.
RValue GlobalMethod(VXObjectBase* global, const char* holder, const char* name) {
  RValue h = MakeUndefined(), m = MakeUndefined();
  js::Get(global, holder, &h);
  js::Get(h.obj, name, &m);
  RValue_Free(&h);
  return m;
}

// A property read through a getter that throws gives undefined: what the
// getter handed back before it threw is released, and the exception passes
// on. The getter leaves a counted text and then raises the exception as a
// throw caught further out does (it stays pending for that handler).
RValue g_getterText;
BUILTIN_ROUTINE(TTextThenThrow) {
  (void)self, (void)other, (void)argc, (void)args;
  RValue_Copy(result, &g_getterText);
  g_VMGame.exception.pending = true;
}
TEST_F(ObjectModel, AGetterThatThrowsLeavesNothingHeld) {
  using namespace js;
  g_getterText = TextValue("held by the getter");
  const auto call = [&](const char* holder, const char* name, VXObjectBase* receiver, int argc, RValue* args) {
    RValue method = GlobalMethod(global, holder, "prototype");
    RValue fn = MakeUndefined(), r = MakeUndefined();
    Get(method.obj, name, &fn);
    const RValue self = ObjectValue(receiver);
    EXPECT_EQ(js::Call(&self, &r, fn.obj, argc, args), 2);
    EXPECT_EQ(r.Kind(), KIND_UNDEFINED);
    RValue_Free(&r);
    RValue_Free(&fn);
    RValue_Free(&method);
  };
  const struct {
    const char* property;  // the one read through the throwing getter
    std::function<void(VXObjectBase*)> read;
  } cases[] = {
      {"valueOf",
       [](VXObjectBase* o) {
         const RValue value = ObjectValue(o);
         RValue out = MakeUndefined();
         EXPECT_EQ(ToPrimitive(&out, &value, 0), 2);
         EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
       }},
      {"toString",
       [](VXObjectBase* o) {
         Define(o, "valueOf", MakeReal(1), kAllAttributes);  // no function: toString is asked next
         const RValue value = ObjectValue(o);
         RValue out = MakeUndefined();
         EXPECT_EQ(ToPrimitive(&out, &value, 0), 2);
         EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
       }},
      {"join", [&](VXObjectBase* o) { call("Array", "toString", o, 0, nullptr); }},
      {"length",
       [&](VXObjectBase* o) {
         RValue args[2] = {MakeUndefined(), ObjectValue(o)};
         RValue fn = GlobalMethod(global, "Function", "prototype"), apply = MakeUndefined();
         Get(fn.obj, "apply", &apply);
         RValue r = MakeUndefined();
         EXPECT_EQ(js::Call(&apply, &r, apply.obj, 2, args), 2);
         RValue_Free(&r);
         RValue_Free(&apply);
         RValue_Free(&fn);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    VXObjectBase* o = NewObject(R().objectProto, "Object");
    DefineAccessor(o, c.property, TTextThenThrow);
    const int32_t before = g_getterText.str->references;
    c.read(o);
    EXPECT_EQ(g_getterText.str->references, before);
    g_VMGame.exception.pending = false;
  }
  RValue_Free(&g_getterText);
}

// Object.defineProperty(o, name, descriptor) called as a script calls it:
// true when it raised no error.
bool DefineByScript(const RValue& define, VXObjectBase* o, const char* name, VXObjectBase* descriptor) {
  RValue key = TextValue(name);
  RValue args[3] = {js::ObjectValue(o), key, js::ObjectValue(descriptor)};
  RValue r = MakeUndefined();
  const RValue self = MakeUndefined();
  const std::string error = RuntimeErrorOf([&] { js::Call(&self, &r, define.obj, 3, args); });
  RValue_Free(&key);
  RValue_Free(&r);
  return error.empty();
}

// Calls fn with the given this and arguments, expecting it to return
// normally; fn is freed.
RValue CallReturning(RValue fn, const RValue& self, std::vector<RValue> args) {
  RValue r = MakeUndefined();
  EXPECT_EQ(js::Call(&self, &r, fn.obj, static_cast<int>(args.size()), args.data()), 0);
  RValue_Free(&fn);
  return r;
}

// The names Object's `which` (getOwnPropertyNames, keys) lists for a value.
std::vector<std::string> ObjectNames(VXObjectBase* global, const char* which, const RValue& value) {
  RValue list = CallReturning(GlobalMethod(global, "Object", which), MakeUndefined(), {value});
  std::vector<std::string> out;
  for (uint32_t i = 0; js::IsObject(&list) && i < js::ArrayLength(list.obj); ++i)
    out.push_back(js::Text(js::ArrayElement(list.obj, i)));
  RValue_Free(&list);
  return out;
}

// isPrototypeOf answers with a number; a redefinition counts two reals as
// the same value when they compare equal, so NaN is never the same as NaN
// and +0 is the same as -0.
TEST_F(ObjectModel, PropertyComparisonsFollowTheirNumberRules) {
  using namespace js;
  VXObjectBase* proto = NewObject(R().objectProto, "Object");
  VXObjectBase* child = NewObject(proto, "Object");
  RValue isProto = MakeUndefined();
  ASSERT_TRUE(Get(proto, "isPrototypeOf", &isProto));
  for (const auto& [receiver, argument, answer] :
       {std::tuple{proto, child, 1.0}, {child, proto, 0.0}, {proto, proto, 0.0}}) {
    const RValue self = ObjectValue(receiver);
    RValue arg = ObjectValue(argument), r = MakeUndefined();
    ASSERT_EQ(js::Call(&self, &r, isProto.obj, 1, &arg), 0);
    EXPECT_EQ(r.Kind(), KIND_REAL);
    EXPECT_EQ(r.real, answer);
  }
  RValue_Free(&isProto);

  RValue define = GlobalMethod(global, "Object", "defineProperty");
  const auto redefine = [&](VXObjectBase* o, const char* name, double value) {
    VXObjectBase* descriptor = NewObject(R().objectProto, "Object");
    Define(descriptor, "value", MakeReal(value), kAllAttributes);
    return DefineByScript(define, o, name, descriptor);
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  ASSERT_TRUE(redefine(o, "n", nan));  // non-writable, non-configurable
  EXPECT_FALSE(redefine(o, "n", nan));
  ASSERT_TRUE(redefine(o, "z", 0.0));
  EXPECT_TRUE(redefine(o, "z", -0.0));
  EXPECT_FALSE(redefine(o, "z", 1.0));
  RValue_Free(&define);

  // Pointer values are not compared by the object model: never equal.
  int cell = 0;
  const RValue p = MakePtr(&cell);
  EXPECT_FALSE(StrictEquals(&p, &p));
  RValue eq = MakeUndefined();
  ASSERT_EQ(AbstractEquality(&eq, &p, &p), 0);
  EXPECT_EQ(eq.real, 0.0);
}

// The internal properties are properties of their object like any other
// for a definition: read-only and not configurable, so a script cannot
// replace an object's prototype link or an array's element store with one.
TEST_F(ObjectModel, AnInternalPropertyRefusesRedefinition) {
  using namespace js;
  RValue define = GlobalMethod(global, "Object", "defineProperty");
  const auto redefine = [&](VXObjectBase* o, const char* name, VXObjectBase* value) {
    VXObjectBase* descriptor = NewObject(R().objectProto, "Object");
    Define(descriptor, "value", ObjectValue(value), kAllAttributes);
    return DefineByScript(define, o, name, descriptor);
  };
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  VXObjectBase* other = NewObject(R().objectProto, "Object");
  EXPECT_FALSE(redefine(o, "[[Prototype]]", other));
  EXPECT_EQ(PrototypeOf(o), R().objectProto);
  VXObjectBase* array = NewArray(2);
  const RValue* element = ArrayElement(array, 0);
  EXPECT_FALSE(redefine(array, "[[Elements]]", other));
  EXPECT_EQ(ArrayElement(array, 0), element) << "the element store is the array's own";
  EXPECT_TRUE(redefine(o, "[[own]]", other)) << "a new name that looks internal is a new property";
  RValue_Free(&define);
}

// A redefinition compares texts byte by byte over their whole length: a text
// that differs only after a zero byte is another value, so a read-only
// property refuses it.
TEST_F(ObjectModel, RedefinitionComparesTextsPastAZeroByte) {
  using namespace js;
  RValue define = GlobalMethod(global, "Object", "defineProperty");
  const auto redefine = [&](VXObjectBase* o, const std::string& text) {
    VXObjectBase* descriptor = NewObject(R().objectProto, "Object");
    RValue value = MakeUndefined();
    RValue_SetStringLen(&value, text.data(), static_cast<uint32_t>(text.size()));
    Define(descriptor, "value", value, kAllAttributes);
    RValue_Free(&value);
    return DefineByScript(define, o, "t", descriptor);
  };
  const std::string ab("a\0b", 3), ac("a\0c", 3);
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  ASSERT_TRUE(redefine(o, ab));  // read-only and not configurable
  EXPECT_TRUE(redefine(o, ab)) << "the same text";
  EXPECT_FALSE(redefine(o, ac));
  EXPECT_FALSE(redefine(o, "a"));
  EXPECT_EQ(std::string(OwnProperty(o, "t")->str->text, OwnProperty(o, "t")->str->length), ab);
  RValue_Free(&define);

  // Strict equality reads the same whole text.
  RValue x = MakeUndefined(), y = MakeUndefined(), z = MakeUndefined();
  RValue_SetStringLen(&x, ab.data(), 3);
  RValue_SetStringLen(&y, ac.data(), 3);
  RValue_SetStringLen(&z, ab.data(), 3);
  EXPECT_FALSE(StrictEquals(&x, &y));
  EXPECT_TRUE(StrictEquals(&x, &z));
  RValue_Free(&x);
  RValue_Free(&y);
  RValue_Free(&z);
}

// A descriptor that names no value (only attributes) is no data descriptor:
// against a data property that is not configurable the definition is
// refused and the value kept, though the property is writable; a
// configurable one takes the descriptor as it is.
TEST_F(ObjectModel, ADescriptorWithoutValueIsNoDataDescriptor) {
  using namespace js;
  RValue define = GlobalMethod(global, "Object", "defineProperty");
  const auto defineEnumerable = [&](VXObjectBase* o, const char* name) {
    VXObjectBase* descriptor = NewObject(R().objectProto, "Object");
    Define(descriptor, "enumerable", MakeBool(true), kAllAttributes);
    return DefineByScript(define, o, name, descriptor);
  };
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  Define(o, "fixed", MakeReal(5), kWritable | kEnumerable);
  EXPECT_FALSE(defineEnumerable(o, "fixed"));
  ASSERT_NE(OwnProperty(o, "fixed"), nullptr);
  EXPECT_EQ(OwnProperty(o, "fixed")->Kind(), KIND_REAL);
  EXPECT_EQ(OwnProperty(o, "fixed")->real, 5);
  EXPECT_EQ(OwnProperty(o, "fixed")->flags & kAllAttributes, kWritable | kEnumerable);

  Define(o, "open", MakeReal(5), kAllAttributes);
  EXPECT_TRUE(defineEnumerable(o, "open"));
  ASSERT_NE(OwnProperty(o, "open"), nullptr);
  EXPECT_EQ(OwnProperty(o, "open")->Kind(), KIND_UNDEFINED);
  EXPECT_EQ(OwnProperty(o, "open")->flags & kAllAttributes, kEnumerable);
  RValue_Free(&define);
}

// The equality compares reals, texts, bools, undefined, null and objects (and
// the runner's int32 and int64 numbers); a runner array, pointer or vector is
// equal to nothing, whatever the other side converts to.
TEST_F(ObjectModel, EqualityOfKindsItDoesNotCompareIsFalse) {
  using namespace js;
  int cell = 0;
  RValue array = MakeUndefined();
  array.kind = KIND_ARRAY;  // an array value with no record
  RValue zeroText = MakeUndefined(), emptyText = MakeUndefined();
  SetText(&zeroText, "0");
  SetText(&emptyText, "");
  const RValue others[] = {MakeReal(0),     zeroText,        emptyText,
                           MakeBool(false), MakeUndefined(), ObjectValue(NewObject(R().objectProto, "Object"))};
  for (const RValue& odd : {array, MakePtr(&cell), MakePtr(nullptr)}) {
    for (const RValue& other : others) {
      SCOPED_TRACE(testing::Message() << odd.Kind() << " == " << other.Kind());
      RValue eq = MakeUndefined();
      ASSERT_EQ(AbstractEquality(&eq, &odd, &other), 0);
      EXPECT_EQ(eq.real, 0.0);
      ASSERT_EQ(AbstractEquality(&eq, &other, &odd), 0);
      EXPECT_EQ(eq.real, 0.0);
    }
  }
  // Nor is an unset value (a slot that holds nothing): not even undefined,
  // null or another unset value.
  const RValue unset = MakeUnset();
  RValue nullValue = MakeUndefined();
  nullValue.kind = KIND_NULL;
  for (const RValue& other : {MakeUndefined(), nullValue, unset, MakeReal(0)}) {
    SCOPED_TRACE(testing::Message() << "unset == " << other.Kind());
    RValue eq = MakeUndefined();
    ASSERT_EQ(AbstractEquality(&eq, &unset, &other), 0);
    EXPECT_EQ(eq.real, 0.0);
    ASSERT_EQ(AbstractEquality(&eq, &other, &unset), 0);
    EXPECT_EQ(eq.real, 0.0);
  }
  RValue eq = MakeUndefined();
  const RValue one = MakeReal(1), oneInt = MakeInt32(1);
  ASSERT_EQ(AbstractEquality(&eq, &one, &oneInt), 0);
  EXPECT_EQ(eq.real, 1.0);
  RValue_Free(&zeroText);
  RValue_Free(&emptyText);
}

// A read-only property that holds undefined keeps it against an assignment,
// though a definition may replace it (an undefined value counts as absent
// there); a writable one is replaced as an absent one would be made.
TEST_F(ObjectModel, AReadOnlyPropertyHoldingUndefinedRefusesAssignment) {
  using namespace js;
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  Define(o, "x", MakeUndefined(), 0);
  const RValue five = MakeReal(5);
  Put(o, "x", &five);
  EXPECT_EQ(OwnProperty(o, "x")->Kind(), KIND_UNDEFINED);
  RValue define = GlobalMethod(global, "Object", "defineProperty");
  VXObjectBase* descriptor = NewObject(R().objectProto, "Object");
  Define(descriptor, "value", MakeReal(6), kAllAttributes);
  RValue key = MakeUndefined();
  RValue_SetString(&key, "x");
  RValue args[3] = {ObjectValue(o), key, ObjectValue(descriptor)};
  RValue r = MakeUndefined();
  const RValue self = MakeUndefined();
  EXPECT_EQ(RuntimeErrorOf([&] { js::Call(&self, &r, define.obj, 3, args); }), "");
  EXPECT_EQ(OwnProperty(o, "x")->real, 6);
  RValue_Free(&key);
  RValue_Free(&r);
  RValue_Free(&define);

  // A writable one holding undefined is taken for absent: the assignment
  // makes it a new property, with all three attributes.
  Define(o, "y", MakeUndefined(), kWritable | kConfigurable);
  Put(o, "y", &five);
  EXPECT_EQ(OwnProperty(o, "y")->real, 5);
  EXPECT_EQ(OwnProperty(o, "y")->flags & kAllAttributes, kAllAttributes);
  Define(o, "z", MakeReal(1), kWritable | kConfigurable);
  Put(o, "z", &five);
  EXPECT_EQ(OwnProperty(o, "z")->flags & kAllAttributes, kWritable | kConfigurable) << "a set one keeps its own";
  Define(o, "y", MakeUndefined(), kWritable | kConfigurable);
  Define(o, "[[Extensible]]", MakeReal(0), 0);
  Put(o, "y", &five);
  EXPECT_EQ(OwnProperty(o, "y")->Kind(), KIND_UNDEFINED) << "an object that takes no new property";
  Put(o, "z", &five);
  EXPECT_EQ(OwnProperty(o, "z")->real, 5);
}

// A property that holds undefined is one of the object's own for
// hasOwnProperty, but has no descriptor and is not enumerable; a property
// with a value has a descriptor of four keys, each enumerable, writable and
// configurable.
TEST_F(ObjectModel, APropertyHoldingUndefinedIsOwnedButHasNoDescriptor) {
  using namespace js;
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  Define(o, "u", MakeUndefined(), kAllAttributes);
  Define(o, "p", MakeReal(3), kMethodAttributes);
  const RValue none = MakeUndefined();
  const auto describe = [&](const char* name) {
    RValue key = TextValue(name);
    RValue d = CallReturning(GlobalMethod(global, "Object", "getOwnPropertyDescriptor"), none, {ObjectValue(o), key});
    RValue_Free(&key);
    return d;
  };
  RValue d = describe("u");
  EXPECT_EQ(d.Kind(), KIND_UNDEFINED);
  RValue_Free(&d);
  d = describe("absent");
  EXPECT_EQ(d.Kind(), KIND_UNDEFINED);
  RValue_Free(&d);
  d = describe("p");
  ASSERT_TRUE(IsObject(&d));
  const struct {
    const char* key;
    uint32_t kind;
    double value;
  } keys[] = {{"value", KIND_REAL, 3},
              {"writable", KIND_BOOL, 1},
              {"enumerable", KIND_BOOL, 0},
              {"configurable", KIND_BOOL, 1}};
  for (const auto& k : keys) {
    const RValue* v = OwnProperty(d.obj, k.key);
    ASSERT_NE(v, nullptr) << k.key;
    EXPECT_EQ(v->Kind(), k.kind) << k.key;
    EXPECT_EQ(v->real, k.value) << k.key;
    EXPECT_EQ(v->flags & kAllAttributes, kAllAttributes) << k.key;
  }
  RValue_Free(&d);

  RValue objectPrototype = MakeUndefined(), has = MakeUndefined(), enumerable = MakeUndefined();
  RValue object = MakeUndefined();
  Get(global, "Object", &object);
  Get(object.obj, "prototype", &objectPrototype);
  Get(objectPrototype.obj, "hasOwnProperty", &has);
  Get(objectPrototype.obj, "propertyIsEnumerable", &enumerable);
  RValue key = TextValue("u");
  RValue answer = CallReturning(has, ObjectValue(o), {key});
  EXPECT_EQ(answer.Kind(), KIND_BOOL);
  EXPECT_EQ(answer.real, 1);
  answer = CallReturning(enumerable, ObjectValue(o), {key});
  EXPECT_EQ(answer.Kind(), KIND_REAL);
  EXPECT_EQ(answer.real, 0);
  RValue_Free(&key);
  RValue_Free(&objectPrototype);
  RValue_Free(&object);
}

// Integer conversions truncate through a 64-bit integer: a number beyond its
// range truncates to its smallest value, whose low 32 bits are 0.
TEST_F(ObjectModel, IntegerConversionsTruncateThroughSixtyFourBits) {
  using namespace js;
  const struct {
    double in;
    int32_t int32;
    uint32_t uint32;
  } cases[] = {
      {2147483648.0, -2147483647 - 1, 2147483648u},
      {4294967295.0, -1, 4294967295u},
      {-1.5, -1, 4294967295u},
      {4294967296.0 * 3 + 5, 5, 5u},
      {9.2e18, static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(9.2e18))),
       static_cast<uint32_t>(static_cast<int64_t>(9.2e18))},
      {1e20, 0, 0u},
      {-1e20, 0, 0u},
      {std::numeric_limits<double>::infinity(), 0, 0u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const RValue v = MakeReal(c.in);
    int32_t i = 7;
    uint32_t u = 7;
    ASSERT_EQ(ToInt32(&i, &v), 0);
    ASSERT_EQ(ToUint32(&u, &v), 0);
    EXPECT_EQ(i, c.int32);
    EXPECT_EQ(u, c.uint32);
  }
}

// Function.prototype called gives undefined; the Function constructor leaves
// the caller's result as it was.
TEST_F(ObjectModel, TheFunctionStubsAnswerAsTheirOwn) {
  using namespace js;
  RValue function = MakeUndefined(), prototype = MakeUndefined();
  ASSERT_TRUE(Get(global, "Function", &function));
  ASSERT_TRUE(Get(function.obj, "prototype", &prototype));
  const RValue self = MakeUndefined();
  RValue r = MakeReal(7);
  ASSERT_EQ(js::Call(&self, &r, prototype.obj, 0, nullptr), 0);
  EXPECT_EQ(r.Kind(), KIND_UNDEFINED);
  r = MakeReal(7);
  ASSERT_EQ(js::Call(&self, &r, function.obj, 0, nullptr), 0);
  EXPECT_EQ(r.Kind(), KIND_REAL);
  EXPECT_EQ(r.real, 7);
  RValue_Free(&function);
  RValue_Free(&prototype);
}

// An arguments object's elements are named by any run of digits, leading
// zeros too, below its element count (the larger of the arguments passed and
// the callee's length); the empty name is none.
TEST_F(ObjectModel, ArgumentsElementsAreNamedByRunsOfDigits) {
  using namespace js;
  VXObjectBase* callee = NewNativeFunction([](RValue*, CInstance*, CInstance*, int, RValue*) {}, 3);
  RValue passed[2] = {MakeReal(10), MakeReal(11)};
  VXObjectBase* arguments = NewArgumentsObject(callee, 2, passed, false);
  const RValue seven = MakeReal(7), eight = MakeReal(8);
  Put(arguments, "002", &seven);
  Put(arguments, "", &eight);
  struct Case {
    const char* name;
    double expected;  // NaN: undefined
  };
  const Case cases[] = {{"1", 11}, {"01", 11}, {"0001", 11}, {"0", 10}, {"2", 7}, {"", 8}, {"3", NAN}, {"1a", NAN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RValue v = MakeUndefined();
    ASSERT_TRUE(Get(arguments, c.name, &v));
    if (std::isnan(c.expected)) {
      EXPECT_EQ(v.Kind(), KIND_UNDEFINED);
    } else {
      ASSERT_EQ(v.Kind(), KIND_REAL);
      EXPECT_EQ(v.real, c.expected);
    }
    RValue_Free(&v);
  }
  EXPECT_EQ(ArrayLength(arguments), 3u) << "the name \"\" is no element";
}

// delete applied to a value that is no property releases it and gives undefined.
TEST(HelperRoutines, DeleteOfAValueGivesUndefined) {
  Function_Free();
  JS_RegisterHelperRoutines();
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("@@delete@@", &id));
  RValue arg = MakeUndefined();
  RValue_SetString(&arg, "gone");
  RValue r = MakeReal(3);
  Function_Entry(id)->routine(&r, nullptr, nullptr, 1, &arg);
  EXPECT_EQ(arg.Kind(), KIND_UNDEFINED);
  EXPECT_EQ(r.Kind(), KIND_UNDEFINED);
  Function_Free();
}

// instanceof asks the right-hand side, or a function it inherits from, and
// looks for the right-hand side's own prototype object in the value's chain:
// an object made from a function has none of its own. The Function
// prototype is callable but answers nothing, as a plain object does not.
TEST_F(ObjectModel, InstanceofAsksAFunctionOnTheRightHandSidesChain) {
  using namespace js;
  Function_Free();
  JS_RegisterHelperRoutines();
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("@@instanceof@@", &id));
  RValue arrayConstructor = MakeUndefined();
  ASSERT_TRUE(Get(global, "Array", &arrayConstructor));
  VXObjectBase* plain = NewObject(R().objectProto, "Object");
  VXObjectBase* fromArray = NewObject(arrayConstructor.obj, "Object");
  const RValue array = ObjectValue(NewArray(0));
  constexpr const char* kNoFunction = "Trying to find instances of something which isn't a function (2)";
  constexpr const char* kNoPrototype = "Left-hand side of instanceof is not an object";
  const struct {
    VXObjectBase* rhs;
    const char* error;  // nullptr: no error, the result is `instance`
    bool instance;
  } cases[] = {{arrayConstructor.obj, nullptr, true},
               {R().functionProto, kNoFunction, false},
               {plain, kNoFunction, false},
               {fromArray, kNoPrototype, false}};
  for (const auto& c : cases) {
    RValue a[2] = {ObjectValue(c.rhs), array};
    RValue r = MakeUndefined();
    const std::string text = RuntimeErrorOf([&] { Function_Entry(id)->routine(&r, nullptr, nullptr, 2, a); });
    if (c.error) {
      EXPECT_NE(text.find(c.error), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, "");
      ASSERT_EQ(r.Kind(), KIND_BOOL);
      EXPECT_EQ(r.real != 0, c.instance);
    }
  }
  RValue_Free(&arrayConstructor);
  Function_Free();
}

}  // namespace

// Object.create defines its second argument's properties on the new object,
// and isSealed / isFrozen look only at enumerable own properties.
TEST_F(ObjectModel, CreateDefinesItsPropertiesAndSealedLooksAtEnumerableOnes) {
  using namespace js;
  RValue objectCtor = MakeUndefined();
  Get(global, "Object", &objectCtor);
  const auto call = [&](const char* name, int argc, RValue* args) {
    RValue fn = MakeUndefined(), result = MakeUndefined();
    Get(objectCtor.obj, name, &fn);
    EXPECT_EQ(js::Call(&objectCtor, &result, fn.obj, argc, args), 0) << name;
    RValue_Free(&fn);
    return result;
  };

  VXObjectBase* proto = NewObject(R().objectProto, "Object");
  VXObjectBase* props = NewObject(R().objectProto, "Object");
  VXObjectBase* descriptor = NewObject(R().objectProto, "Object");
  Define(descriptor, "value", MakeReal(1), kAllAttributes);
  Define(props, "x", ObjectValue(descriptor), kAllAttributes);
  RValue createArgs[2] = {ObjectValue(proto), ObjectValue(props)};
  RValue created = call("create", 2, createArgs);
  ASSERT_TRUE(IsObject(&created));
  EXPECT_EQ(PrototypeOf(created.obj), proto);
  const RValue* x = OwnProperty(created.obj, "x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->real, 1);
  EXPECT_EQ(x->flags & kAllAttributes, 0u);  // not writable, enumerable nor configurable

  // One non-enumerable configurable property, no longer extensible: sealed
  // and frozen, as the non-enumerable property is not looked at.
  VXObjectBase* hidden = NewObject(R().objectProto, "Object");
  Define(hidden, "h", MakeReal(2), kConfigurable | kWritable);
  RValue one[1] = {ObjectValue(hidden)};
  RValue_Free(&created);
  created = call("preventExtensions", 1, one);
  for (const char* name : {"isSealed", "isFrozen"}) {
    RValue answer = call(name, 1, one);
    EXPECT_EQ(answer.Kind(), KIND_BOOL) << name;
    EXPECT_EQ(answer.real, 1) << name;
  }
  // The same property made enumerable: neither sealed nor frozen.
  OwnProperty(hidden, "h")->flags |= kEnumerable;
  for (const char* name : {"isSealed", "isFrozen"}) {
    RValue answer = call(name, 1, one);
    EXPECT_EQ(answer.real, 0) << name;
  }
  // Enumerable, writable and fixed, holding undefined: no data property, so
  // frozen as well as sealed (nothing can assign it on a closed object).
  Define(hidden, "h", MakeUndefined(), kEnumerable | kWritable);
  const RValue seven = MakeReal(7);
  Put(hidden, "h", &seven);
  EXPECT_EQ(OwnProperty(hidden, "h")->Kind(), KIND_UNDEFINED);
  for (const char* name : {"isSealed", "isFrozen"}) {
    RValue answer = call(name, 1, one);
    EXPECT_EQ(answer.real, 1) << name;
  }
  RValue_Free(&created);
  RValue_Free(&objectCtor);
}

// seal and freeze redefine each own property with its bits cleared before
// the object stops taking new ones: a property holding undefined on an object
// that already takes no more is a definition the object refuses, so the call
// raises its TypeError; on one that still takes more it goes through.
TEST_F(ObjectModel, SealAndFreezeRedefineEachPropertyBeforeTheObjectIsClosed) {
  using namespace js;
  for (const char* method : {"seal", "freeze"}) {
    for (bool closedBefore : {false, true}) {
      SCOPED_TRACE(testing::Message() << method << " " << closedBefore);
      Errors().clear();
      VXObjectBase* o = NewObject(R().objectProto, "Object");
      Define(o, "u", MakeUndefined(), kAllAttributes);
      if (closedBefore) Define(o, "[[Extensible]]", MakeReal(0), 0);
      RValue fn = GlobalMethod(global, "Object", method);
      RValue arg = ObjectValue(o), result = MakeUndefined();
      const RValue receiver = MakeUndefined();
      js::Call(&receiver, &result, fn.obj, 1, &arg);
      const uint32_t cleared = std::strcmp(method, "seal") == 0 ? kConfigurable : kConfigurable | kWritable;
      if (closedBefore) {
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0], "Unable to find a handler for exception TypeError: NoMessage");
        EXPECT_EQ(OwnProperty(o, "u")->flags & kAllAttributes, kAllAttributes);
      } else {
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(result.obj, o);
        EXPECT_EQ(OwnProperty(o, "u")->flags & kAllAttributes, kAllAttributes & ~cleared);
        EXPECT_FALSE(VXObjectBase::IsExtensible(o));
      }
      RValue_Free(&result);
      RValue_Free(&fn);
    }
  }
}

namespace {

// The own names of an object in the order getOwnPropertyNames gives them,
// only those of `names`.
std::vector<std::string> ListedOrder(VXObjectBase* global, VXObjectBase* o, const std::vector<std::string>& names) {
  using namespace js;
  RValue fn = GlobalMethod(global, "Object", "getOwnPropertyNames");
  RValue arg = ObjectValue(o), list = MakeUndefined();
  const RValue self = MakeUndefined();
  EXPECT_EQ(js::Call(&self, &list, fn.obj, 1, &arg), 0);
  std::vector<std::string> out;
  for (uint32_t i = 0; IsObject(&list) && i < ArrayLength(list.obj); ++i) {
    const std::string name = Text(ArrayElement(list.obj, i));
    if (std::find(names.begin(), names.end(), name) != names.end()) out.push_back(name);
  }
  RValue_Free(&list);
  RValue_Free(&fn);
  return out;
}

}  // namespace

// The Array methods and the Object statics are installed in the order of
// their lists: an object given the same names in that order lists them alike.
TEST_F(ObjectModel, ArrayMethodsAndObjectStaticsAreInstalledInTheirListsOrder) {
  using namespace js;
  const std::vector<std::string> arrayMethods = {
      "toString", "toLocaleString", "concat",  "join",   "pop",     "push",    "reverse",
      "shift",    "slice",          "sort",    "splice", "unshift", "indexOf", "lastIndexOf",
      "every",    "some",           "forEach", "map",    "filter",  "reduce",  "reduceRight"};
  const std::vector<std::string> objectStatics = {"getPrototypeOf",
                                                  "getOwnPropertyDescriptor",
                                                  "getOwnPropertyNames",
                                                  "create",
                                                  "defineProperty",
                                                  "defineProperties",
                                                  "seal",
                                                  "freeze",
                                                  "preventExtensions",
                                                  "isSealed",
                                                  "isFrozen",
                                                  "isExtensible",
                                                  "keys"};
  const auto inOrder = [&](const std::vector<std::string>& names) {
    VXObjectBase* o = NewObject(R().objectProto, "Object");
    for (const std::string& name : names) Define(o, name.c_str(), MakeReal(0), kMethodAttributes);
    return ListedOrder(global, o, names);
  };
  RValue object = MakeUndefined();
  ASSERT_TRUE(Get(global, "Object", &object));
  EXPECT_EQ(ListedOrder(global, R().arrayProto, arrayMethods), inOrder(arrayMethods));
  EXPECT_EQ(ListedOrder(global, object.obj, objectStatics), inOrder(objectStatics));
  RValue_Free(&object);
}

// The String prototype holds its methods in the order of their list, the
// searching ones among them, then its "length", then "constructor".
TEST_F(ObjectModel, StringPrototypeHoldsItsMethodsInTheirListsOrder) {
  using namespace js;
  const std::vector<std::string> names = {
      "toString",    "valueOf",       "charAt",      "charCodeAt",        "concat",      "indexOf",
      "lastIndexOf", "localeCompare", "match",       "replace",           "search",      "slice",
      "split",       "substring",     "toLowerCase", "toLocaleLowerCase", "toUpperCase", "toLocaleUpperCase",
      "trim",        "length",        "constructor"};
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  for (const std::string& name : names) Define(o, name.c_str(), MakeReal(0), kMethodAttributes);
  EXPECT_EQ(ListedOrder(global, R().stringProto, names), ListedOrder(global, o, names));
}


// Number.prototype.toString writes in the radix of its one argument, a whole
// number read as a 32-bit integer (one beyond that range is out of range, not
// wrapped); two arguments give the decimal text.
TEST_F(ObjectModel, NumberToStringWritesInTheRadixOfItsOneArgument) {
  using namespace js;
  struct Case {
    double x;
    std::vector<double> radix;
    const char* text;  // nullptr: the RangeError
  };
  const Case cases[] = {{255, {16}, "ff"},  {0.5, {2}, "0.1"},   {-255, {16}, "-ff"}, {-0.5, {2}, "-0.1"},
                        {10, {1}, nullptr}, {10, {37}, nullptr}, {10, {10, 2}, "10"}, {255, {4294967312.0}, nullptr},
                        {255, {16.9}, "ff"}};
  RValue fn = GlobalMethod(global, "Number", "prototype");
  RValue method = MakeUndefined();
  ASSERT_TRUE(IsObject(&fn));
  ASSERT_TRUE(Get(fn.obj, "toString", &method));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Errors().clear();
    const RValue x = MakeReal(c.x);
    const RValue self = ObjectValue(ToObject(&x));
    std::vector<RValue> args;
    for (double r : c.radix) args.push_back(MakeReal(r));
    RValue result = MakeUndefined();
    js::Call(&self, &result, method.obj, static_cast<int>(args.size()), args.data());
    if (c.text) {
      EXPECT_TRUE(Errors().empty());
      EXPECT_EQ(Text(&result), c.text);
    } else {
      ASSERT_EQ(Errors().size(), 1u);
      EXPECT_NE(Errors()[0].find("Number.prototype.toString radix must be between 2 and 36 inclusive."),
                std::string::npos);
    }
    RValue_Free(&result);
  }
  RValue_Free(&method);
  RValue_Free(&fn);
}

// JSON.parse reads an object: a text the parser stops in before its end (more
// characters after the object, or a character it cannot read) names the
// offset where it stopped; a text that ends too soon cannot be parsed.
TEST_F(ObjectModel, JsonParseNamesWhereItStopped) {
  using namespace js;
  struct Case {
    const char* text;
    const char* error;  // nullptr: parsed
  };
  const Case cases[] = {
      {R"({"a":1,"b":null})", nullptr},
      {R"({"a":1}x)", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 7 of input"},
      {R"({"a":1} )", nullptr},
      {R"({"a":x})", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 5 of input"},
      {R"({"a":1)", "SyntaxError: JSON.parse - error parsing input data"},
  };
  RValue parse = GlobalMethod(global, "JSON", "parse");
  ASSERT_TRUE(IsObject(&parse));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Errors().clear();
    RValue text = MakeUndefined(), result = MakeUndefined();
    SetText(&text, c.text);
    const RValue self = MakeUndefined();
    js::Call(&self, &result, parse.obj, 1, &text);
    if (!c.error) {
      EXPECT_TRUE(Errors().empty());
      ASSERT_TRUE(IsObject(&result));
      EXPECT_NE(OwnProperty(result.obj, "a"), nullptr);
      EXPECT_EQ(OwnProperty(result.obj, "b"), nullptr);
    } else {
      ASSERT_EQ(Errors().size(), 1u);
      EXPECT_NE(Errors()[0].find(c.error), std::string::npos) << Errors()[0];
    }
    RValue_Free(&text);
    RValue_Free(&result);
  }
  RValue_Free(&parse);
}

// The members of a parsed object are plain properties (enumerable,
// configurable, writable): scalars as values, objects as plain objects, and
// an array as an array, so that no member is lost.
TEST_F(ObjectModel, JsonParseMakesMembersOfEveryKind) {
  using namespace js;
  RValue parse = GlobalMethod(global, "JSON", "parse");
  ASSERT_TRUE(IsObject(&parse));
  RValue text = MakeUndefined(), result = MakeUndefined();
  SetText(&text, R"({"a":null,"b":[1],"c":{"d":true},"n":2.5,"i":7,"s":"x"})");
  const RValue self = MakeUndefined();
  js::Call(&self, &result, parse.obj, 1, &text);
  ASSERT_TRUE(IsObject(&result));
  EXPECT_EQ(PrototypeOf(result.obj), R().objectProto);
  EXPECT_EQ(OwnProperty(result.obj, "a"), nullptr);
  for (const char* name : {"b", "c", "n", "i", "s"}) {
    const RValue* v = OwnProperty(result.obj, name);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(v->flags, kAllAttributes) << name;
  }
  const RValue* b = OwnProperty(result.obj, "b");
  ASSERT_TRUE(IsObject(b));
  EXPECT_TRUE(IsArray(b->obj));
  EXPECT_EQ(ArrayLength(b->obj), 1u);
  const RValue* c = OwnProperty(result.obj, "c");
  ASSERT_TRUE(IsObject(c));
  EXPECT_STREQ(ClassOf(c->obj), "Object");
  const RValue* d = OwnProperty(c->obj, "d");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Kind(), KIND_BOOL);
  EXPECT_EQ(d->real, 1);
  EXPECT_EQ(OwnProperty(result.obj, "n")->real, 2.5);
  EXPECT_EQ(OwnProperty(result.obj, "i")->real, 7);
  EXPECT_EQ(Text(OwnProperty(result.obj, "s")), "x");
  EXPECT_TRUE(Errors().empty());
  RValue_Free(&text);
  RValue_Free(&result);
  RValue_Free(&parse);
}

// JSON is a plain object: its class is Object, so Object.prototype.toString
// names it as any other object, and it holds parse before stringify; the
// global object takes it after Date and RegExp.
TEST_F(ObjectModel, JsonIsAPlainObjectSetUpAfterDateAndRegExp) {
  using namespace js;
  RValue json = MakeUndefined();
  ASSERT_TRUE(Get(global, "JSON", &json));
  ASSERT_TRUE(IsObject(&json));
  const RValue* cls = OwnProperty(json.obj, "[[Class]]");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(Text(cls), "Object");
  RValue toString = GlobalMethod(global, "Object", "prototype");
  RValue method = MakeUndefined(), text = MakeUndefined();
  ASSERT_TRUE(Get(toString.obj, "toString", &method));
  js::Call(&json, &text, method.obj, 0, nullptr);
  EXPECT_EQ(Text(&text), "[object Object]");
  const auto inOrder = [&](const std::vector<std::string>& names) {
    VXObjectBase* o = NewObject(R().objectProto, "Object");
    for (const std::string& name : names) Define(o, name.c_str(), MakeReal(0), kMethodAttributes);
    return ListedOrder(global, o, names);
  };
  const std::vector<std::string> jsonNames = {"parse", "stringify"};
  const std::vector<std::string> globalNames = {"Date", "RegExp", "JSON"};
  EXPECT_EQ(ListedOrder(global, json.obj, jsonNames), inOrder(jsonNames));
  EXPECT_EQ(ListedOrder(global, global, globalNames), inOrder(globalNames));
  RValue_Free(&text);
  RValue_Free(&method);
  RValue_Free(&toString);
  RValue_Free(&json);
}

// Math, Number and Boolean take their properties in the order of their lists
// too: the constants, then the functions; the prototype's methods before its
// constructor link; the Number constants before the constructor's prototype.
TEST_F(ObjectModel, MathNumberAndBooleanPropertiesAreInstalledInTheirListsOrder) {
  using namespace js;
  const auto inOrder = [&](const std::vector<std::string>& names) {
    VXObjectBase* o = NewObject(R().objectProto, "Object");
    for (const std::string& name : names) Define(o, name.c_str(), MakeReal(0), kMethodAttributes);
    return ListedOrder(global, o, names);
  };
  const std::vector<std::string> math = {"E",    "LN10", "LN2",  "LOG2E",  "LOG10E", "PI",  "SQRT1_2", "SQRT2", "abs",
                                         "acos", "asin", "atan", "atan2",  "ceil",   "cos", "exp",     "floor", "log",
                                         "max",  "min",  "pow",  "random", "round",  "sin", "sqrt",    "tan"};
  const std::vector<std::string> numberProto = {"toString",      "toLocaleString", "valueOf",    "toFixed",
                                                "toExponential", "toPrecision",    "constructor"};
  const std::vector<std::string> number = {"MAX_VALUE",         "MIN_VALUE",         "NaN",
                                           "NEGATIVE_INFINITY", "POSITIVE_INFINITY", "prototype"};
  const std::vector<std::string> booleanProto = {"toString", "valueOf", "constructor"};
  RValue mathObject = MakeUndefined(), numberObject = MakeUndefined();
  ASSERT_TRUE(Get(global, "Math", &mathObject));
  ASSERT_TRUE(Get(global, "Number", &numberObject));
  EXPECT_EQ(ListedOrder(global, mathObject.obj, math), inOrder(math));
  EXPECT_EQ(ListedOrder(global, R().numberProto, numberProto), inOrder(numberProto));
  EXPECT_EQ(ListedOrder(global, numberObject.obj, number), inOrder(number));
  EXPECT_EQ(ListedOrder(global, R().booleanProto, booleanProto), inOrder(booleanProto));
  RValue_Free(&mathObject);
  RValue_Free(&numberObject);
}

// join, toLocaleString, pop, push, reverse, shift, slice and splice work on
// any object with a "length", through its index names, and concat on any
// object; on an array, splice with a start alone deletes nothing.
TEST_F(ObjectModel, NameBasedArrayMethodsWorkOnAnyObjectWithALength) {
  using namespace js;
  struct Case {
    const char* method;
    std::vector<RValue> args;
    std::vector<const char*> elements;  // nullptr: absent
    bool array;                         // the receiver is an Array, else a plain object
    std::string result, after;          // `after`: elements 0 to length - 1 ("-" absent), then "|" and the length
  };
  std::vector<Case> cases = {
      {"join", {TextValue("-")}, {"a", nullptr, "c"}, false, "a-c", "a,-,c|3"},
      {"toLocaleString", {}, {"a", "b"}, false, "a,b", "a,b|2"},
      {"push", {TextValue("d"), TextValue("e")}, {"a"}, false, "3", "a,d,e|3"},
      {"pop", {}, {"a", "b"}, false, "b", "a|1"},
      {"pop", {}, {}, false, "undefined", "|0"},
      {"reverse", {}, {"a", nullptr, "c", nullptr}, false, "[object Object]", "-,c,-,a|4"},
      {"shift", {}, {"a", nullptr, "c"}, false, "a", "-,c|2"},
      {"slice", {MakeReal(1)}, {"a", "b", "c"}, false, "b,c", "a,b,c|3"},
      {"splice", {MakeReal(1), MakeReal(1), TextValue("x"), TextValue("y")}, {"a", "b", "c"}, false, "b", "a,x,y,c|4"},
      {"splice", {MakeReal(0), MakeReal(2)}, {"a", "b", "c"}, false, "a,b", "c|1"},
      {"splice", {MakeReal(1)}, {"a", "b", "c"}, false, "", "a,b,c|3"},
      {"splice", {MakeReal(1)}, {"a", "b", "c"}, true, "", "a,b,c|3"},
      {"concat", {TextValue("d")}, {"a"}, false, "[object Object],d", "a|1"},  // a receiver of no array is its text
  };
  RValue proto = MakeUndefined();
  ASSERT_TRUE(Get(global, "Array", &proto));
  VXObjectBase* arrayProto = R().arrayProto;
  RValue_Free(&proto);
  for (Case& c : cases) {
    const std::string label = std::string(c.method) + (c.array ? " on an array" : " on an object");
    VXObjectBase* o = c.array ? NewArray(0) : NewObject(R().objectProto, "Object");
    for (size_t i = 0; i < c.elements.size(); ++i) {
      if (!c.elements[i]) continue;
      RValue e = TextValue(c.elements[i]);
      Put(o, std::to_string(i).c_str(), &e);
      RValue_Free(&e);
    }
    if (!c.array) Define(o, "length", MakeReal(static_cast<double>(c.elements.size())), kAllAttributes);
    RValue fn = MakeUndefined();
    ASSERT_TRUE(Get(arrayProto, c.method, &fn)) << label;
    const RValue receiver = ObjectValue(o);
    RValue r = MakeUndefined();
    const std::string error = RuntimeErrorOf(
        [&] { js::Call(&receiver, &r, fn.obj, static_cast<int32_t>(c.args.size()), c.args.data()); });
    EXPECT_EQ(error, "") << label;
    EXPECT_EQ(Text(&r), c.result) << label;
    RValue length = MakeUndefined();
    Get(o, "length", &length);
    std::string after;
    for (uint32_t i = 0; i < static_cast<uint32_t>(length.real); ++i) {
      const std::string name = std::to_string(i);
      RValue e = MakeUndefined();
      Get(o, name.c_str(), &e);
      after += (i ? "," : "") + (HasProperty(o, name.c_str()) && e.Kind() != KIND_UNSET ? Text(&e) : "-");
      RValue_Free(&e);
    }
    EXPECT_EQ(after + "|" + Text(&length), c.after) << label;
    RValue_Free(&length);
    RValue_Free(&r);
    RValue_Free(&fn);
    for (RValue& a : c.args) RValue_Free(&a);
  }
  // An object without a "length" (the Array prototype's own text) is empty.
  RValue join = MakeUndefined(), r = MakeReal(1);
  ASSERT_TRUE(Get(arrayProto, "join", &join));
  const RValue receiver = ObjectValue(arrayProto);
  EXPECT_EQ(RuntimeErrorOf([&] { js::Call(&receiver, &r, join.obj, 0, nullptr); }), "");
  EXPECT_EQ(r.Kind(), KIND_STRING);
  EXPECT_EQ(Text(&r), "");
  RValue_Free(&r);
  RValue_Free(&join);
}

// slice and splice keep a hole of the receiver as a hole in the array they
// return, at its new index, whether the receiver is an array or another
// object with a "length".
TEST_F(ObjectModel, SliceAndSpliceKeepHolesAsHolesOnAnyReceiver) {
  using namespace js;
  struct Case {
    const char* method;
    std::vector<double> args;
    const char* expected;  // the result's elements, "-" a hole, "u" undefined
  };
  const Case cases[] = {{"slice", {0}, "1,-,3,u,-,6"}, {"slice", {1, 5}, "-,3,u"}, {"splice", {0, 4}, "1,-,3,u"}};
  for (const Case& c : cases) {
    for (const bool array : {true, false}) {
      SCOPED_TRACE(std::string(c.method) + (array ? " on an array" : " on an object"));
      VXObjectBase* o = array ? NewArray(6) : NewObject(R().objectProto, "Object");
      const std::vector<RValue> elements = {MakeReal(1),     MakeUnset(), MakeReal(3),
                                            MakeUndefined(), MakeUnset(), MakeReal(6)};
      for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].Kind() != KIND_UNSET) Put(o, std::to_string(i).c_str(), &elements[i]);
      }
      if (!array) Define(o, "length", MakeReal(6), kAllAttributes);
      RValue fn = MakeUndefined(), r = MakeUndefined();
      ASSERT_TRUE(Get(R().arrayProto, c.method, &fn));
      std::vector<RValue> args;
      for (const double a : c.args) args.push_back(MakeReal(a));
      const RValue receiver = ObjectValue(o);
      ASSERT_EQ(js::Call(&receiver, &r, fn.obj, static_cast<int32_t>(args.size()), args.data()), 0);
      ASSERT_TRUE(IsObject(&r) && IsArray(r.obj));
      std::string got;
      for (uint32_t i = 0; i < ArrayLength(r.obj); ++i) {
        const RValue* e = ArrayElement(r.obj, i);
        got += (i ? "," : "") + (e->Kind() == KIND_UNSET       ? std::string("-")
                                 : e->Kind() == KIND_UNDEFINED ? std::string("u")
                                                               : Text(e));
      }
      EXPECT_EQ(got, c.expected);
      RValue_Free(&r);
      RValue_Free(&fn);
    }
  }
}

// The Array constructor reads one argument of any kind as a length (holes),
// and several arguments as the elements, writable and configurable but not
// enumerable.
TEST_F(ObjectModel, TheArrayConstructorReadsOneArgumentAsALength) {
  using namespace js;
  struct Case {
    const char* label;
    std::vector<RValue> args;
    std::string elements;  // elements joined by ",", "-" for a hole, then "|" and the length
    std::string error;     // the error raised, if any
  };
  std::vector<Case> cases = {
      {"a number", {MakeReal(3)}, "-,-,-|3", ""},
      {"a numeric text", {TextValue("3")}, "-,-,-|3", ""},
      {"a text that is no number", {TextValue("a")}, "|0", ""},
      {"true", {MakeBool(true)}, "-|1", ""},
      {"two numbers", {MakeReal(3), MakeReal(4)}, "3,4|2", ""},
      {"two texts", {TextValue("3"), TextValue("a")}, "3,a|2", ""},
      {"none", {}, "|0", ""},
      {"-1, past the length limit", {MakeReal(-1)}, "", "Invalid array length"},
  };
  RValue ctor = MakeUndefined();
  ASSERT_TRUE(Get(global, "Array", &ctor));
  for (Case& c : cases) {
    RValue r = MakeUndefined();
    const RValue self = MakeUndefined();
    const std::string error = RuntimeErrorOf(
        [&] { js::Call(&self, &r, ctor.obj, static_cast<int32_t>(c.args.size()), c.args.data()); });
    if (!c.error.empty()) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.label << ": " << error;
    } else {
      EXPECT_EQ(error, "") << c.label;
      ASSERT_TRUE(IsObject(&r) && IsArray(r.obj)) << c.label;
      std::string got;
      const uint32_t n = ArrayLength(r.obj);
      for (uint32_t i = 0; i < n; ++i) {
        const RValue* e = ArrayElement(r.obj, i);
        got += (i ? "," : "") + (e && e->Kind() != KIND_UNSET ? Text(e) : std::string("-"));
        if (e && e->Kind() != KIND_UNSET) {
          EXPECT_EQ(e->flags, kMethodAttributes) << c.label << ", element " << i;
        }
      }
      EXPECT_EQ(got + "|" + std::to_string(n), c.elements) << c.label;
    }
    RValue_Free(&r);
    for (RValue& a : c.args) RValue_Free(&a);
  }
  RValue_Free(&ctor);
}

// The prototypes of Array, String and Function carry their own classes; the
// String prototype holds the empty text as a string object does, but its
// toString answers for string objects only, which its class does not make it.
TEST_F(ObjectModel, PrototypesCarryTheirOwnClasses) {
  using namespace js;
  EXPECT_STREQ(ClassOf(R().arrayProto), "[[Array]]");
  EXPECT_STREQ(ClassOf(R().stringProto), "[[String]]");
  EXPECT_STREQ(ClassOf(R().functionProto), "[[Function]]");
  RValue toText = GlobalMethod(global, "Object", "prototype"), objectToString = MakeUndefined();
  ASSERT_TRUE(Get(toText.obj, "toString", &objectToString));
  const RValue arrayProto = ObjectValue(R().arrayProto);
  RValue r = MakeUndefined();
  ASSERT_EQ(js::Call(&arrayProto, &r, objectToString.obj, 0, nullptr), 0);
  EXPECT_EQ(Text(&r), "[object [[Array]]]");

  RValue length = MakeUndefined();
  ASSERT_TRUE(Get(R().stringProto, "length", &length));
  EXPECT_EQ(length.Kind(), KIND_REAL);
  EXPECT_EQ(length.real, 0);
  RValue stringToString = MakeUndefined();
  ASSERT_TRUE(Get(R().stringProto, "toString", &stringToString));
  const RValue stringProto = ObjectValue(R().stringProto);
  EXPECT_NE(RuntimeErrorOf([&] { js::Call(&stringProto, &r, stringToString.obj, 0, nullptr); }).find("TypeError"),
            std::string::npos);
  // A string object made from a text answers with it, through valueOf too.
  RValue text = MakeUndefined(), stringValueOf = MakeUndefined();
  RValue_SetString(&text, "abc");
  const RValue boxedText = ObjectValue(ToObject(&text));
  ASSERT_TRUE(Get(R().stringProto, "valueOf", &stringValueOf));
  for (const RValue* method : {&stringToString, &stringValueOf}) {
    EXPECT_EQ(RuntimeErrorOf([&] { js::Call(&boxedText, &r, method->obj, 0, nullptr); }), "");
    EXPECT_EQ(r.Kind(), KIND_STRING);
    EXPECT_EQ(Text(&r), "abc");
  }
  RValue_Free(&text);
  RValue_Free(&stringValueOf);
  // A string object made from a text reads its characters and length.
  RValue abc = MakeUndefined();
  RValue_SetString(&abc, "abc");
  VXObjectBase* boxed = ToObject(&abc);
  ASSERT_TRUE(Get(boxed, "length", &length));
  EXPECT_EQ(length.real, 3);
  ASSERT_TRUE(Get(boxed, "1", &r));
  EXPECT_EQ(Text(&r), "b");
  // Function.prototype.toString answers for function objects only, which
  // the Function prototype's class does not make it.
  RValue functionToString = MakeUndefined();
  ASSERT_TRUE(Get(R().functionProto, "toString", &functionToString));
  const RValue functionProto = ObjectValue(R().functionProto);
  EXPECT_NE(RuntimeErrorOf([&] { js::Call(&functionProto, &r, functionToString.obj, 0, nullptr); }), "");
  for (RValue* v : {&toText, &objectToString, &r, &length, &stringToString, &abc, &functionToString}) RValue_Free(v);
}

// A string object owns a hidden, read-only "length" and a read-only,
// enumerable character for each UTF-16 unit: getOwnPropertyNames lists them
// (keys only the characters), their descriptors say so, and hasOwnProperty
// and propertyIsEnumerable answer for them.
TEST_F(ObjectModel, AStringObjectOwnsItsLengthAndItsCharacters) {
  using namespace js;
  RValue text = MakeUndefined();
  RValue_SetString(&text, "ab");
  RValue boxed = ObjectValue(ToObject(&text));
  const RValue none = MakeUndefined();
  EXPECT_EQ(ObjectNames(global, "getOwnPropertyNames", boxed), (std::vector<std::string>{"0", "1", "length"}));
  EXPECT_EQ(ObjectNames(global, "keys", boxed), (std::vector<std::string>{"0", "1"}));

  struct Case {
    const char* name;
    std::string value;
    bool enumerable;
  };
  for (const Case& c : {Case{"1", "b", true}, Case{"length", "2", false}}) {
    SCOPED_TRACE(c.name);
    RValue name = MakeUndefined();
    RValue_SetString(&name, c.name);
    RValue d = CallReturning(GlobalMethod(global, "Object", "getOwnPropertyDescriptor"), none, {boxed, name});
    ASSERT_TRUE(IsObject(&d));
    RValue field = MakeUndefined();
    ASSERT_TRUE(Get(d.obj, "value", &field));
    EXPECT_EQ(Text(&field), c.value);
    for (const char* flag : {"writable", "enumerable", "configurable"}) {
      ASSERT_TRUE(Get(d.obj, flag, &field));
      EXPECT_EQ(ToBoolean(&field), std::strcmp(flag, "enumerable") == 0 && c.enumerable) << flag;
    }
    RValue method = MakeUndefined();
    RValue proto = GlobalMethod(global, "Object", "prototype");
    ASSERT_TRUE(Get(proto.obj, "hasOwnProperty", &method));
    RValue has = CallReturning(method, boxed, {name});
    EXPECT_TRUE(ToBoolean(&has));
    method = MakeUndefined();
    ASSERT_TRUE(Get(proto.obj, "propertyIsEnumerable", &method));
    RValue enumerable = CallReturning(method, boxed, {name});
    EXPECT_EQ(ToBoolean(&enumerable), c.enumerable);
    for (RValue* v : {&name, &d, &field, &proto, &has, &enumerable}) RValue_Free(v);
  }
  RValue_Free(&text);
}

// An array owns its elements, holes left out, and its hidden "length": the
// property statics see them as they see a string object's, except that
// "length" is an accessor (below).
TEST_F(ObjectModel, AnArrayOwnsItsElementsAndItsLength) {
  using namespace js;
  VXObjectBase* a = NewArray(3);  // three holes
  RValue text = MakeUndefined();
  RValue_SetString(&text, "x");
  const RValue five = MakeReal(5);
  ArraySet(a, 0, &five);
  ArraySet(a, 2, &text);
  const RValue array = ObjectValue(a);
  const RValue none = MakeUndefined();
  EXPECT_EQ(ObjectNames(global, "getOwnPropertyNames", array), (std::vector<std::string>{"0", "2", "length"}));
  EXPECT_EQ(ObjectNames(global, "keys", array), (std::vector<std::string>{"0", "2"}));

  struct Case {
    const char* name;
    const char* value;  // null: no own property
    bool enumerable;
  };
  RValue proto = GlobalMethod(global, "Object", "prototype");
  for (const Case& c : {Case{"0", "5", true}, Case{"2", "x", true}, Case{"length", "3", false},
                        Case{"1", nullptr, false}, Case{"3", nullptr, false}}) {
    if (std::strcmp(c.name, "length") == 0) continue;  // an accessor: the next test
    SCOPED_TRACE(c.name);
    RValue name = MakeUndefined();
    RValue_SetString(&name, c.name);
    RValue d = CallReturning(GlobalMethod(global, "Object", "getOwnPropertyDescriptor"), none, {array, name});
    RValue field = MakeUndefined();
    if (c.value) {
      ASSERT_TRUE(IsObject(&d));
      ASSERT_TRUE(Get(d.obj, "value", &field));
      EXPECT_EQ(Text(&field), c.value);
      for (const char* flag : {"writable", "enumerable", "configurable"}) {
        ASSERT_TRUE(Get(d.obj, flag, &field));
        EXPECT_EQ(ToBoolean(&field), std::strcmp(flag, "enumerable") != 0 || c.enumerable) << flag;
      }
    } else {
      EXPECT_EQ(d.Kind(), KIND_UNDEFINED);
    }
    RValue method = MakeUndefined();
    ASSERT_TRUE(Get(proto.obj, "propertyIsEnumerable", &method));
    RValue enumerable = CallReturning(method, array, {name});
    EXPECT_EQ(ToBoolean(&enumerable), c.enumerable);
    method = MakeUndefined();
    ASSERT_TRUE(Get(proto.obj, "hasOwnProperty", &method));
    RValue has = CallReturning(method, array, {name});
    EXPECT_EQ(ToBoolean(&has), c.value != nullptr);
    for (RValue* v : {&name, &d, &field, &enumerable, &has}) RValue_Free(v);
  }
  RValue_Free(&text);
  RValue_Free(&proto);
}

// An array's "length" is an accessor property, hidden and configurable: its
// getter gives the receiver's element count (0 for a receiver that is no
// array), its setter sets it (and changes nothing on a receiver that is no
// array).
TEST_F(ObjectModel, AnArraysLengthIsAnAccessorProperty) {
  using namespace js;
  VXObjectBase* a = NewArray(0);
  for (uint32_t i = 0; i < 3; ++i) {
    const RValue v = MakeReal(i);
    ArraySet(a, i, &v);
  }
  RValue name = MakeUndefined();
  RValue_SetString(&name, "length");
  RValue d = CallReturning(GlobalMethod(global, "Object", "getOwnPropertyDescriptor"), MakeUndefined(),
                           {ObjectValue(a), name});
  ASSERT_TRUE(IsObject(&d));
  EXPECT_FALSE(HasProperty(d.obj, "value"));
  EXPECT_FALSE(HasProperty(d.obj, "writable"));
  RValue field = MakeUndefined();
  for (const auto& [flag, expected] :
       std::vector<std::pair<const char*, bool>>{{"enumerable", false}, {"configurable", true}}) {
    ASSERT_TRUE(Get(d.obj, flag, &field));
    ASSERT_EQ(field.Kind(), KIND_BOOL) << flag;
    EXPECT_EQ(ToBoolean(&field), expected) << flag;
  }
  RValue getter = MakeUndefined(), setter = MakeUndefined();
  ASSERT_TRUE(Get(d.obj, "get", &getter));
  ASSERT_TRUE(Get(d.obj, "set", &setter));
  ASSERT_TRUE(IsCallable(&getter));
  ASSERT_TRUE(IsCallable(&setter));
  const auto call = [](const RValue& fn, VXObjectBase* receiver, std::vector<RValue> args) {
    RValue r = MakeUndefined();
    const RValue self = ObjectValue(receiver);
    EXPECT_EQ(js::Call(&self, &r, fn.obj, static_cast<int>(args.size()), args.data()), 0);
    return r;
  };
  RValue length = call(getter, a, {});
  ASSERT_EQ(length.Kind(), KIND_REAL);
  EXPECT_EQ(length.real, 3);
  RValue ignored = call(setter, a, {MakeReal(1)});
  EXPECT_EQ(ArrayLength(a), 1u);
  VXObjectBase* plain = NewObject(R().objectProto, "Object");
  length = call(getter, plain, {});
  ASSERT_EQ(length.Kind(), KIND_REAL);
  EXPECT_EQ(length.real, 0);
  ignored = call(setter, plain, {MakeReal(5)});
  EXPECT_EQ(OwnProperty(plain, "length"), nullptr);
  for (RValue* v : {&name, &d, &field, &getter, &setter, &ignored}) RValue_Free(v);
}

// An array's length takes the value as the argument reader reads an
// unsigned 32-bit count: the fraction dropped, NaN and the infinities 0, the
// low 32 bits kept; a count past the length limit is refused with the
// RangeError and leaves the elements as they were.
TEST_F(ObjectModel, AnArrayLengthIsTheValueReadAsAnUnsignedCount) {
  using namespace js;
  RValue one = MakeUndefined();
  RValue_SetString(&one, "1");
  struct Case {
    const char* what;
    RValue value;
    uint32_t length;
    bool refused;
  };
  const Case cases[] = {
      {"2", MakeReal(2), 2, false},
      {"2.5", MakeReal(2.5), 2, false},
      {"the text 1", one, 1, false},
      {"7, longer", MakeReal(7), 7, false},
      {"NaN", MakeReal(std::nan("")), 0, false},
      {"infinity", MakeReal(INFINITY), 0, false},
      {"2^32 + 3", MakeReal(4294967299.0), 3, false},
      {"-1", MakeReal(-1), 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Errors().clear();
    VXObjectBase* a = NewArray(0);
    for (uint32_t i = 0; i < 5; ++i) {
      const RValue v = MakeReal(i);
      ArraySet(a, i, &v);
    }
    Put(a, "length", &c.value);
    EXPECT_EQ(ArrayLength(a), c.length);
    RValue read = MakeUndefined();
    ASSERT_TRUE(Get(a, "length", &read));
    EXPECT_EQ(read.real, c.length);
    if (c.length > 0) {
      ASSERT_TRUE(Get(a, "0", &read));
      EXPECT_EQ(read.real, 0);
    }
    // A longer length makes the new elements undefined, not holes.
    for (uint32_t i = 5; i < c.length; ++i) EXPECT_EQ(ArrayElement(a, i)->Kind(), KIND_UNDEFINED) << i;
    if (c.refused) {
      ASSERT_EQ(Errors().size(), 1u);
      EXPECT_EQ(Errors()[0], "Unable to find a handler for exception RangeError: Invalid array length");
    } else {
      EXPECT_TRUE(Errors().empty()) << (Errors().empty() ? "" : Errors()[0]);
    }
  }
  RValue_Free(&one);
}

// An object that inherits from an array reads "length" 0 and cannot set it:
// the array's setter changes nothing for a receiver that is no array. One
// that holds a "length" of its own nearer keeps it as ever.
TEST_F(ObjectModel, AnObjectInheritingFromAnArrayCannotSetItsLength) {
  using namespace js;
  VXObjectBase* a = NewArray(3);
  VXObjectBase* heir = NewObject(a, "Object");
  const RValue nine = MakeReal(9);
  Put(heir, "length", &nine);
  RValue read = MakeUndefined();
  ASSERT_TRUE(Get(heir, "length", &read));
  EXPECT_EQ(read.Kind(), KIND_REAL);
  EXPECT_EQ(read.real, 0);
  EXPECT_EQ(OwnProperty(heir, "length"), nullptr);
  EXPECT_EQ(ArrayLength(a), 3u);

  VXObjectBase* middle = NewObject(a, "Object");
  Define(middle, "length", MakeReal(1), kAllAttributes);
  VXObjectBase* below = NewObject(middle, "Object");
  Put(below, "length", &nine);
  ASSERT_TRUE(Get(below, "length", &read));
  EXPECT_EQ(read.real, 9);
  ASSERT_NE(OwnProperty(below, "length"), nullptr);
  RValue_Free(&read);
}

// new Object(v) has its own routine: the runner's own kinds give a new plain
// object where Object(v) names them; Object.getOwnPropertyDescriptor names a
// property name without text; Object.isExtensible of a record without the
// mark is a runtime error.
TEST_F(ObjectModel, ObjectConstructorAndStaticsNameWhatTheyCannotTake) {
  using namespace js;
  RValue object = MakeUndefined();
  ASSERT_TRUE(Get(global, "Object", &object));
  const RValue* construct = OwnProperty(object.obj, "[[Construct]]");
  ASSERT_TRUE(construct && construct->Kind() == KIND_PTR);
  const auto routine = reinterpret_cast<BuiltinRoutine>(construct->ptr);
  const auto made = [&](RValue arg, int argc) {
    RValue r = MakeUndefined();
    const std::string error = RuntimeErrorOf([&] { routine(&r, AsSelf(object.obj), AsSelf(object.obj), argc, &arg); });
    return std::make_pair(error, r);
  };
  int pointee = 0;
  auto [error, r] = made(MakePtr(&pointee), 1);
  EXPECT_EQ(error, "");
  ASSERT_TRUE(IsObject(&r));
  EXPECT_STREQ(ClassOf(r.obj), "Object");
  EXPECT_EQ(PrototypeOf(r.obj), R().objectProto);
  std::tie(error, r) = made(MakeReal(5), 1);
  ASSERT_TRUE(IsObject(&r));
  EXPECT_STREQ(ClassOf(r.obj), "Number");
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  std::tie(error, r) = made(ObjectValue(o), 1);
  EXPECT_EQ(r.obj, o);
  std::tie(error, r) = made(MakeUndefined(), 0);
  ASSERT_TRUE(IsObject(&r));
  EXPECT_NE(r.obj, o);

  // A name whose object has neither valueOf nor toString has no text.
  RValue descriptor = GlobalMethod(global, "Object", "getOwnPropertyDescriptor");
  RValue args[2] = {ObjectValue(o), ObjectValue(NewObject(nullptr, "Object"))};
  RValue d = MakeReal(9);
  EXPECT_NE(RuntimeErrorOf([&] {
              js::Call(&object, &d, descriptor.obj, 2, args);
            }).find("Could not convert property name to a string"),
            std::string::npos);
  EXPECT_EQ(d.real, 9);  // left as it was

  RValue isExtensible = GlobalMethod(global, "Object", "isExtensible");
  VXObjectBase* record = VXObjectBase::Allocate(0, KIND_UNSET);
  RValue unmarked = ObjectValue(record), e = MakeReal(9);
  EXPECT_EQ(RuntimeErrorOf([&] { js::Call(&object, &e, isExtensible.obj, 1, &unmarked); }),
            "Object is missing [[Extensible]] this should not happen");
  EXPECT_EQ(e.Kind(), KIND_REAL);
  // Every object of the library carries the mark, the global object too.
  for (VXObjectBase* holder : {o, global}) {
    RValue marked = ObjectValue(holder);
    EXPECT_EQ(RuntimeErrorOf([&] { js::Call(&object, &e, isExtensible.obj, 1, &marked); }), "");
    EXPECT_EQ(e.Kind(), KIND_BOOL);
    EXPECT_EQ(e.real, 1);
  }
  RValue_Free(&object);
  RValue_Free(&descriptor);
  RValue_Free(&isExtensible);
}

// Object.getOwnPropertyNames lists what Object.keys lists and the own
// properties that are not enumerable: the game variables an object holds in
// its fixed slots (from slot 2 on) among them.
TEST_F(ObjectModel, OwnPropertyNamesListTheFixedSlotsAsKeysDoes) {
  using namespace js;
  RestartWithGameVariables();
  VXObjectBase* o = VXObjectBase::Allocate(4, KIND_UNSET);
  o->objectModelWord = 0;
  Define(o, "[[Prototype]]", ObjectValue(R().objectProto), 0);
  for (int i = 0; i < 4; ++i) {
    o->slots[i] = MakeReal(10 + i);
    o->slots[i].flags = i == 3 ? kWritable : kAllAttributes;  // bonus is not enumerable
  }
  Define(o, "named", MakeReal(1), kAllAttributes);
  Define(o, "hidden", MakeReal(2), kWritable);
  const auto listed = [&](const char* routine) {
    RValue method = GlobalMethod(global, "Object", routine);
    RValue object = MakeUndefined(), result = MakeUndefined(), arg = ObjectValue(o);
    Get(global, "Object", &object);
    js::Call(&object, &result, method.obj, 1, &arg);
    std::vector<std::string> out;
    if (IsObject(&result)) {
      for (uint32_t i = 0; i < ArrayLength(result.obj); ++i) out.push_back(Text(ArrayElement(result.obj, i)));
    }
    std::sort(out.begin(), out.end());
    for (RValue* v : {&method, &object, &result}) RValue_Free(v);
    return out;
  };
  EXPECT_EQ(listed("keys"), (std::vector<std::string>{"named", "score"}));
  EXPECT_EQ(listed("getOwnPropertyNames"), (std::vector<std::string>{"bonus", "hidden", "named", "score"}));
  Code_Variable_FreeNames();
}

// toLocaleString reads "toString" as a property read does: an accessor found
// along the prototypes gives the function its getter answers, which is then
// called on the receiver.
VXObjectBase* g_localeText = nullptr;
BUILTIN_ROUTINE(TLocaleText) {
  (void)other, (void)argc, (void)args;
  js::SetText(result, js::ThisObject(self) == g_localeText ? "on the receiver" : "elsewhere");
}
VXObjectBase* g_localeTextFunction = nullptr;
BUILTIN_ROUTINE(TGetLocaleText) {
  (void)self, (void)other, (void)argc, (void)args;
  RValue_Free(result);
  *result = js::ObjectValue(g_localeTextFunction);
}
TEST_F(ObjectModel, ToLocaleStringCallsTheFunctionAnInheritedGetterGives) {
  using namespace js;
  VXObjectBase* proto = NewObject(R().objectProto, "Object");
  DefineAccessor(proto, "toString", TGetLocaleText);
  g_localeTextFunction = NewNativeFunction(TLocaleText, 0);
  g_localeText = NewObject(proto, "Object");
  RValue fn = GlobalMethod(global, "Object", "prototype");
  RValue method = MakeUndefined();
  Get(fn.obj, "toLocaleString", &method);
  RValue_Free(&fn);
  RValue r = MakeUndefined();
  const RValue receiver = ObjectValue(g_localeText);
  EXPECT_EQ(RuntimeErrorOf([&] { EXPECT_EQ(js::Call(&receiver, &r, method.obj, 0, nullptr), 0); }), "");
  EXPECT_EQ(Text(&r), "on the receiver");
  RValue_Free(&r);
  RValue_Free(&method);
}

// seal and freeze close every own property the object holds, the game
// variables in its fixed slots among them, and isSealed and isFrozen look at
// those too.
TEST_F(ObjectModel, SealAndFreezeTakeInTheFixedSlots) {
  using namespace js;
  RestartWithGameVariables();
  const auto call = [&](const char* routine, VXObjectBase* o) {
    RValue method = GlobalMethod(global, "Object", routine);
    RValue object = MakeUndefined(), result = MakeUndefined(), arg = ObjectValue(o);
    Get(global, "Object", &object);
    EXPECT_EQ(js::Call(&object, &result, method.obj, 1, &arg), 0) << routine;
    RValue_Free(&method);
    RValue_Free(&object);
    return result;
  };
  const auto made = [&] {
    VXObjectBase* o = VXObjectBase::Allocate(4, KIND_UNSET);
    o->objectModelWord = 0;
    Define(o, "[[Prototype]]", ObjectValue(R().objectProto), 0);
    Define(o, "[[Extensible]]", MakeReal(1), 0);
    o->slots[2] = MakeReal(12);
    o->slots[2].flags = kAllAttributes;  // score
    Define(o, "named", MakeReal(1), kAllAttributes);
    return o;
  };
  for (const char* method : {"seal", "freeze"}) {
    SCOPED_TRACE(method);
    VXObjectBase* o = made();
    RValue r = call(method, o);
    RValue_Free(&r);
    const uint32_t kept = std::strcmp(method, "seal") == 0 ? (kEnumerable | kWritable) : kEnumerable;
    EXPECT_EQ(o->slots[2].flags & kAllAttributes, kept);
    EXPECT_EQ(OwnProperty(o, "named")->flags & kAllAttributes, kept);
    for (const char* test : {"isSealed", "isFrozen"}) {
      RValue answer = call(test, o);
      const bool expected = std::strcmp(test, "isSealed") == 0 || std::strcmp(method, "freeze") == 0;
      EXPECT_EQ(answer.real, expected ? 1 : 0) << test;
    }
  }
  // Closed to new properties only: the fixed slot is still configurable and
  // writable, so the object is neither sealed nor frozen.
  VXObjectBase* open = made();
  OwnProperty(open, "named")->flags = kEnumerable;
  RValue r = call("preventExtensions", open);
  RValue_Free(&r);
  for (const char* test : {"isSealed", "isFrozen"}) {
    RValue answer = call(test, open);
    EXPECT_EQ(answer.real, 0) << test;
  }
  Code_Variable_FreeNames();
}

// The names a for-in loop over `object` lists, in its order, through the
// helper routines the compiled loop calls.
std::vector<std::string> ForInNames(VXObjectBase* object) {
  using namespace js;
  Function_Free();
  JS_RegisterHelperRoutines();
  int32_t make = -1, next = -1, done = -1;
  std::vector<std::string> listed;
  if (!Function_Find("@@ForInIterator@@", &make) || !Function_Find("@@ForInIteratorGetNext@@", &next) ||
      !Function_Find("@@ForInIteratorDelete@@", &done)) {
    ADD_FAILURE() << "the for-in helper routines are not registered";
    return listed;
  }
  RValue target = ObjectValue(object), iterator = MakeUndefined();
  Function_Entry(make)->routine(&iterator, nullptr, nullptr, 1, &target);
  EXPECT_EQ(iterator.Kind(), KIND_ITERATOR);
  for (int guard = 0; guard < 100000; ++guard) {
    RValue name = MakeUndefined();
    Function_Entry(next)->routine(&name, nullptr, nullptr, 1, &iterator);
    if (name.Kind() != KIND_STRING) break;
    listed.push_back(Text(&name));
    RValue_Free(&name);
  }
  RValue none = MakeUndefined();
  Function_Entry(done)->routine(&none, nullptr, nullptr, 1, &iterator);
  Function_Free();
  return listed;
}

// A for-in loop over the global object lists the game's globals held in its
// fixed slots (from slot 2 on) by the names the package gives them, which
// read them back. Games on the object model name their variables in the
// instance list (globals included); a slot only the global list names goes
// by that name.
TEST_F(ObjectModel, ForInOverTheGlobalObjectNamesItsGlobalSlots) {
  using namespace js;
  JS_FreeRuntime();
  Code_Variable_AllocNames(4, 3);
  const char* names[] = {"lives", "level", "score"};
  for (int i = 0; i < 3; ++i) Code_Variable_SetVariName(names[i], kVariKindInstance, i);
  Code_Variable_SetVariName("player", kVariKindGlobal, 3);
  global = VXObjectBase::Allocate(4, KIND_UNSET);
  JS_InitRuntime(global);
  for (int i = 0; i < 4; ++i) {
    global->slots[i] = MakeReal(10 + i);
    global->slots[i].flags = kAllAttributes;
  }
  const std::vector<std::string> listed = ForInNames(global);
  const std::vector<std::string> slots(listed.begin(), listed.begin() + std::min<size_t>(2, listed.size()));
  EXPECT_EQ(slots, (std::vector<std::string>{"score", "player"}));
  for (const char* name : {"lives", "level"}) EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 0) << name;
  RValue v = MakeUndefined();
  ASSERT_TRUE(Get(global, "player", &v));
  EXPECT_EQ(v.real, 13);
  Code_Variable_FreeNames();
}

// Every new object has a slot for each instance variable of the package, so
// a literal's game variables take their fixed slots: a for-in loop lists them
// first, in slot order, and then the names the object holds by name.
TEST_F(ObjectModel, ObjectLiteralsHoldGameVariablesInTheirFixedSlots) {
  using namespace js;
  RestartWithGameVariables();
  Function_Free();
  JS_RegisterHelperRoutines();
  int32_t literal = -1;
  ASSERT_TRUE(Function_Find("@@NewObject@@", &literal));
  RValue args[8] = {MakeUndefined(), MakeReal(1), MakeUndefined(), MakeReal(2),
                    MakeUndefined(), MakeReal(3), MakeUndefined(), MakeReal(4)};
  RValue_SetString(&args[0], "zeta");
  RValue_SetString(&args[2], "bonus");
  RValue_SetString(&args[4], "alpha");
  RValue_SetString(&args[6], "score");
  RValue made = MakeUndefined();
  Function_Entry(literal)->routine(&made, nullptr, nullptr, 8, args);
  for (RValue& a : args) RValue_Free(&a);
  ASSERT_TRUE(IsObject(&made));
  VXObjectBase* o = made.obj;
  const std::vector<std::string> listed = ForInNames(o);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 2), (std::vector<std::string>{"score", "bonus"}));
  for (const char* name : {"zeta", "alpha"}) EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1) << name;
  EXPECT_EQ(o->GameSlotCount(), 4);
  ASSERT_NE(o->HeldSlot(3), nullptr);
  EXPECT_EQ(o->HeldSlot(2)->real, 4);  // score
  EXPECT_EQ(o->HeldSlot(3)->real, 2);  // bonus
  Code_Variable_FreeNames();
}

// The loop's next-name and end hooks take the iterator the loop's start
// made: any other value there is a runtime error of the script (exit code 1,
// not an interpreter fault's -1) with the text that names the imbalance. An
// undefined one (a loop over undefined or null) ends the loop quietly.
TEST_F(ObjectModel, ForInHooksReportAValueThatIsNoIteratorAsARuntimeError) {
  using namespace js;
  Function_Free();
  JS_RegisterHelperRoutines();
  int32_t next = -1, done = -1;
  ASSERT_TRUE(Function_Find("@@ForInIteratorGetNext@@", &next));
  ASSERT_TRUE(Function_Find("@@ForInIteratorDelete@@", &done));
  const char* const kImbalance =
      "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";
  for (const int32_t hook : {next, done}) {
    Errors().clear();
    RValue none = MakeUndefined(), r = MakeUndefined();
    Function_Entry(hook)->routine(&r, nullptr, nullptr, 1, &none);
    EXPECT_TRUE(Errors().empty()) << Function_Entry(hook)->name;
    RValue notIterator = MakeReal(3);
    Function_Entry(hook)->routine(&r, nullptr, nullptr, 1, &notIterator);
    EXPECT_EQ(Errors(), std::vector<std::string>{kImbalance}) << Function_Entry(hook)->name;
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  VM_SetErrorSink(nullptr);
  for (const int32_t hook : {next, done}) {
    EXPECT_EXIT(
        {
          RValue notIterator = MakeReal(3);
          RValue r = MakeUndefined();
          Function_Entry(hook)->routine(&r, nullptr, nullptr, 1, &notIterator);
        },
        ::testing::ExitedWithCode(1), "")
        << Function_Entry(hook)->name;
  }
  Function_Free();
}

// An array lists its elements by index in decimal, in index order, before
// the names it holds by name. Writing past the end makes the elements in
// between undefined, not holes, so they are listed too.
TEST_F(ObjectModel, ForInListsArrayElementsInIndexOrderBeforeNamedProperties) {
  using namespace js;
  VXObjectBase* a = NewArray(0);
  for (uint32_t i = 0; i < 3; ++i) {
    const RValue v = MakeReal(10.0 * (i + 1));
    ArraySet(a, i, &v);
  }
  Define(a, "extra", MakeReal(1), kAllAttributes);
  EXPECT_EQ(ForInNames(a), (std::vector<std::string>{"0", "1", "2", "extra"}));
  VXObjectBase* sparse = NewArray(0);
  const RValue v = MakeReal(1);
  ArraySet(sparse, 5, &v);
  EXPECT_EQ(ForInNames(sparse), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
}

// An array that also holds a game variable lists that fixed slot's name
// first, then its elements, then the names it holds by name, whatever order
// they were written in.
TEST_F(ObjectModel, ForInListsFixedSlotsThenElementsThenNamedProperties) {
  using namespace js;
  RestartWithGameVariables();
  VXObjectBase* a = NewArray(0);
  Define(a, "extra", MakeReal(1), kAllAttributes);
  for (uint32_t i = 0; i < 2; ++i) {
    const RValue v = MakeReal(i);
    ArraySet(a, i, &v);
  }
  Define(a, "score", MakeReal(7), kAllAttributes);
  ASSERT_NE(a->HeldSlot(2), nullptr);
  EXPECT_EQ(a->HeldSlot(2)->real, 7) << "score is held in its fixed slot";
  EXPECT_EQ(ForInNames(a), (std::vector<std::string>{"score", "0", "1", "extra"}));
  Code_Variable_FreeNames();
}

// A for-in loop and the key lists pass over the internal names, those of
// three bytes or more that open with "[["; the name "[[" itself is an
// ordinary property.
TEST_F(ObjectModel, ForInPassesOverInternalNamesOnly) {
  using namespace js;
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  for (const char* name : {"[[", "[[x", "[[Hidden]]", "[", "a"}) Define(o, name, MakeReal(1), kAllAttributes);
  std::vector<std::string> listed = ForInNames(o);
  const RValue target = ObjectValue(o);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"[", "[[", "a"}));
  std::vector<std::string> keys;
  EnumerableNames(o, false, &keys);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, listed);
  // The own-property test draws the same line.
  RValue proto = GlobalMethod(global, "Object", "prototype"), method = MakeUndefined();
  ASSERT_TRUE(Get(proto.obj, "hasOwnProperty", &method));
  const std::pair<const char*, bool> owned[] = {{"[[", true}, {"[[x", false}, {"[[Hidden]]", false}, {"[", true}};
  for (const auto& [name, expected] : owned) {
    RValue key = MakeUndefined();
    RValue_SetString(&key, name);
    RValue has = CallReturning(method, target, {key});
    EXPECT_EQ(ToBoolean(&has), expected) << name;
    RValue_Free(&key);
    RValue_Free(&has);
  }
  RValue_Free(&proto);
}

// A for-in loop lists an object's own enumerable names, then those its
// prototype adds; a name the object shadows and a hidden one (attributes 6)
// are passed over. Once the chain is walked, every further next-name call
// gives undefined: the prototypes are not walked a second time.
TEST_F(ObjectModel, ForInWalksThePrototypesOnceAndThenStaysDone) {
  using namespace js;
  VXObjectBase* proto = NewObject(R().objectProto, "Object");
  Define(proto, "shared", MakeReal(1), kAllAttributes);
  Define(proto, "inherited", MakeReal(2), kAllAttributes);
  Define(proto, "hiddenToo", MakeReal(3), kMethodAttributes);
  VXObjectBase* o = NewObject(proto, "Object");
  Define(o, "shared", MakeReal(1), kAllAttributes);
  Define(o, "own", MakeReal(4), kAllAttributes);
  Define(o, "hidden", MakeReal(5), kMethodAttributes);
  Function_Free();
  JS_RegisterHelperRoutines();
  int32_t make = -1, next = -1, done = -1;
  ASSERT_TRUE(Function_Find("@@ForInIterator@@", &make));
  ASSERT_TRUE(Function_Find("@@ForInIteratorGetNext@@", &next));
  ASSERT_TRUE(Function_Find("@@ForInIteratorDelete@@", &done));
  RValue target = ObjectValue(o), iterator = MakeUndefined();
  Function_Entry(make)->routine(&iterator, nullptr, nullptr, 1, &target);
  ASSERT_EQ(iterator.Kind(), KIND_ITERATOR);
  std::vector<std::string> listed;
  int endings = 0;
  for (int call = 0; call < 8; ++call) {
    RValue name = MakeUndefined();
    Function_Entry(next)->routine(&name, nullptr, nullptr, 1, &iterator);
    if (name.Kind() == KIND_STRING) {
      EXPECT_EQ(endings, 0) << "listed after the end: " << Text(&name);
      listed.push_back(Text(&name));
    } else {
      EXPECT_EQ(name.Kind(), KIND_UNDEFINED);
      ++endings;
    }
    RValue_Free(&name);
  }
  RValue none = MakeUndefined();
  Function_Entry(done)->routine(&none, nullptr, nullptr, 1, &iterator);
  ASSERT_EQ(listed.size(), 3u);
  std::vector<std::string> own(listed.begin(), listed.begin() + 2);
  std::sort(own.begin(), own.end());
  EXPECT_EQ(own, (std::vector<std::string>{"own", "shared"}));
  EXPECT_EQ(listed[2], "inherited");
  EXPECT_EQ(endings, 5);
  Function_Free();
}

// JSON.stringify writes an object's own enumerable properties; methods and
// other hidden properties (attributes 6) and the prototype's are left out.
TEST_F(ObjectModel, JsonStringifyWritesOwnEnumerablePropertiesOnly) {
  using namespace js;
  VXObjectBase* proto = NewObject(R().objectProto, "Object");
  Define(proto, "inherited", MakeReal(2), kAllAttributes);
  VXObjectBase* o = NewObject(proto, "Object");
  Define(o, "a", MakeReal(1), kAllAttributes);
  RValue method = GlobalMethod(global, "Object", "keys");
  Define(o, "method", method, kMethodAttributes);
  RValue_Free(&method);
  RValue text = CallReturning(GlobalMethod(global, "JSON", "stringify"), MakeUndefined(), {ObjectValue(o)});
  ASSERT_EQ(text.Kind(), KIND_STRING);
  // A number is written as json_encode writes it.
  EXPECT_STREQ(RValue_GetText(&text), "{ \"a\": 1.000000 }");
  RValue_Free(&text);
  // So are the interpreter's integers and booleans: numbers, as json_encode
  // writes them.
  const std::pair<RValue, const char*> values[] = {
      {MakeInt32(5), "{ \"v\": 5.000000 }"},
      {MakeInt64(int64_t{1} << 40), "{ \"v\": 1099511627776.000000 }"},
      {MakeBool(true), "{ \"v\": 1.000000 }"},
      {MakeBool(false), "{ \"v\": 0.000000 }"},
  };
  for (const auto& [value, expected] : values) {
    VXObjectBase* holder = NewObject(R().objectProto, "Object");
    Define(holder, "v", value, kAllAttributes);
    RValue written = CallReturning(GlobalMethod(global, "JSON", "stringify"), MakeUndefined(), {ObjectValue(holder)});
    ASSERT_EQ(written.Kind(), KIND_STRING);
    EXPECT_STREQ(RValue_GetText(&written), expected);
    RValue_Free(&written);
  }
}

// parseFloat takes the longest prefix the C library's reading of numbers
// takes: infinities and hexadecimal numbers included, an overflow NaN.
TEST_F(ObjectModel, ParseFloatReadsWhatTheCLibraryReads) {
  using namespace js;
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<const char*, double> cases[] = {
      {"Infinity", inf}, {"-Infinity", -inf}, {" \t+Infinityx", inf}, {"0x1A", 26}, {"-0x10p1", -32}, {"  3.5kg", 3.5},
      {"1e400", NAN},    {"-1e400", NAN},     {"1e-400", 0},          {"abc", NAN}, {"", NAN},        {".5", 0.5},
      {"\v1", 1},  // the reading skips character 11 itself
  };
  RValue fn = MakeUndefined();
  ASSERT_TRUE(Get(global, "parseFloat", &fn));
  for (const auto& [text, expected] : cases) {
    RValue arg = MakeUndefined(), r = MakeUndefined();
    RValue_SetString(&arg, text);
    const RValue self = MakeUndefined();
    ASSERT_EQ(js::Call(&self, &r, fn.obj, 1, &arg), 0) << text;
    ASSERT_EQ(r.Kind(), KIND_REAL) << text;
    if (std::isnan(expected)) EXPECT_TRUE(std::isnan(r.real)) << text << " gave " << r.real;
    else EXPECT_EQ(r.real, expected) << text;
    RValue_Free(&arg);
  }
  RValue_Free(&fn);
}

// The iterating methods name a callback that has nothing to run for the call
// (a script of the game without bytecode), and pass over holes, which map's
// result keeps.
TEST_F(ObjectModel, ArrayCallbacksNameACallThatCannotRunAndPassOverHoles) {
  using namespace js;
  Script_Set(0, new CScript("scr_t"));
  JS_FreeRuntime();
  JS_InitRuntime(global = VXObjectBase::Allocate(0, KIND_UNSET));
  RValue script = MakeUndefined();
  ASSERT_TRUE(Get(global, "scr_t", &script));
  ASSERT_TRUE(IsCallable(&script));
  const auto callOn = [&](VXObjectBase* a, const char* method, RValue callback, RValue* r) {
    RValue fn = MakeUndefined();
    EXPECT_TRUE(Get(a, method, &fn));
    const RValue receiver = ObjectValue(a);
    const std::string error = RuntimeErrorOf([&] { js::Call(&receiver, r, fn.obj, 1, &callback); });
    RValue_Free(&fn);
    return error;
  };
  const RValue one = MakeReal(1), two = MakeReal(2);
  for (const char* method : {"every", "some", "forEach", "map", "filter", "reduce", "reduceRight"}) {
    VXObjectBase* a = NewArray(0);
    ArraySet(a, 0, &one);
    ArraySet(a, 1, &two);
    RValue r = MakeUndefined();
    EXPECT_NE(callOn(a, method, script, &r)
                  .find(std::string("Type error occurred in function called by ") + "Array.prototype." + method),
              std::string::npos)
        << method;
    RValue_Free(&r);
  }
  RValue_Free(&script);
  Script_FreeAll();

  static int calls = 0;
  const BuiltinRoutine index = [](RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    ++calls;
    RValue_Free(result);
    *result = argc > 1 ? args[1] : MakeUndefined();
  };
  VXObjectBase* holed = NewArray(3);
  ArraySet(holed, 0, &one);
  *ArrayElement(holed, 1) = MakeUnset();
  ArraySet(holed, 2, &two);
  RValue r = MakeUndefined();
  EXPECT_EQ(callOn(holed, "forEach", ObjectValue(NewNativeFunction(index, 3)), &r), "");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(callOn(holed, "map", ObjectValue(NewNativeFunction(index, 3)), &r), "");
  ASSERT_TRUE(IsObject(&r) && IsArray(r.obj));
  ASSERT_EQ(ArrayLength(r.obj), 3u);
  EXPECT_EQ(ArrayElement(r.obj, 0)->real, 0);
  EXPECT_EQ(ArrayElement(r.obj, 1)->Kind(), KIND_UNSET);
  EXPECT_EQ(ArrayElement(r.obj, 2)->real, 2);
  RValue_Free(&r);
}

// A callback that shortens the array passes over the places it cut off, not
// over the elements still present below them: reduceRight goes on down to
// element 0, and reduce stops at the new end.
TEST_F(ObjectModel, ReducersPassOverPlacesACallbackCutOff) {
  using namespace js;
  static std::vector<double> seen;
  const BuiltinRoutine shorten = [](RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    seen.push_back(args[2].real);
    if (seen.size() == 1 && argc > 3 && IsObject(&args[3])) ArraySetLength(args[3].obj, 1);
    RValue_Free(result);
    *result = MakeReal(static_cast<double>(seen.size()));
  };
  for (const auto& [method, expected] :
       {std::pair{"reduceRight", std::vector<double>{2, 0}}, std::pair{"reduce", std::vector<double>{1}}}) {
    SCOPED_TRACE(method);
    seen.clear();
    VXObjectBase* a = NewArray(0);
    for (uint32_t i = 0; i < 4; ++i) {
      const RValue v = MakeReal(i);
      ArraySet(a, i, &v);
    }
    RValue fn = MakeUndefined(), r = MakeUndefined();
    ASSERT_TRUE(Get(a, method, &fn));
    RValue callback = ObjectValue(NewNativeFunction(shorten, 4));
    const RValue receiver = ObjectValue(a);
    EXPECT_EQ(RuntimeErrorOf([&] { js::Call(&receiver, &r, fn.obj, 1, &callback); }), "");
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(r.real, static_cast<double>(expected.size()));
    RValue_Free(&fn);
    RValue_Free(&r);
  }
}

// A callback without a receiver of its own (forEach without one or with a
// primitive, reduce, sort's comparator) is called on no object; a receiver
// given is kept. call without a receiver runs on the scope chain's head
// (inside an instance's code the instance), not the global object.
TEST_F(ObjectModel, CallbacksWithoutAReceiverRunOnNoObjectAndCallOnTheScopeChainsHead) {
  using namespace js;
  static std::vector<VXObjectBase*> seen;
  const BuiltinRoutine note = [](RValue* result, CInstance* self, CInstance* other, int, RValue*) {
    seen.push_back(ThisObject(self));
    EXPECT_EQ(other, self);
    RValue_Free(result);
    *result = MakeReal(0);
  };
  VXObjectBase* head = NewObject(R().objectProto, "Object");
  VXObjectBase* given = NewObject(R().objectProto, "Object");
  g_VMGame.objectModel.scopeChainHead = head;
  const RValue one = MakeReal(1), two = MakeReal(2);
  struct Case {
    const char* method;
    RValue second;  // the method's second argument; unset: none
    VXObjectBase* expected;
  };
  for (const Case& c : {Case{"forEach", MakeUnset(), nullptr}, Case{"map", MakeReal(5), nullptr},
                        Case{"some", MakeUndefined(), nullptr}, Case{"every", ObjectValue(given), given},
                        Case{"reduce", MakeUnset(), nullptr}, Case{"reduceRight", MakeReal(0), nullptr},
                        Case{"sort", MakeUnset(), nullptr}}) {
    SCOPED_TRACE(c.method);
    seen.clear();
    VXObjectBase* a = NewArray(0);
    ArraySet(a, 0, &one);
    ArraySet(a, 1, &two);
    RValue fn = MakeUndefined(), r = MakeUndefined();
    ASSERT_TRUE(Get(a, c.method, &fn));
    RValue args[2] = {ObjectValue(NewNativeFunction(note, 2)), c.second};
    const RValue receiver = ObjectValue(a);
    EXPECT_EQ(js::Call(&receiver, &r, fn.obj, c.second.Kind() == KIND_UNSET ? 1 : 2, args), 0);
    ASSERT_FALSE(seen.empty());
    for (VXObjectBase* s : seen) EXPECT_EQ(s, c.expected);
    RValue_Free(&fn);
    RValue_Free(&r);
  }

  RValue functionCtor = MakeUndefined(), proto = MakeUndefined(), call = MakeUndefined();
  ASSERT_TRUE(Get(global, "Function", &functionCtor));
  ASSERT_TRUE(Get(functionCtor.obj, "prototype", &proto));
  ASSERT_TRUE(Get(proto.obj, "call", &call));
  RValue null = MakeUndefined();
  null.kind = KIND_NULL;
  for (const RValue& thisArg : {MakeUndefined(), null}) {
    seen.clear();
    const RValue callee = ObjectValue(NewNativeFunction(note, 0));
    RValue arg = thisArg, r = MakeUndefined();
    EXPECT_EQ(js::Call(&callee, &r, call.obj, 1, &arg), 0);
    EXPECT_EQ(seen, std::vector<VXObjectBase*>{head});
  }
  RValue_Free(&call);
  RValue_Free(&proto);
  RValue_Free(&functionCtor);
  g_VMGame.objectModel.scopeChainHead = global;
}

// A comparator's result is truncated (-0.5 orders nothing), the callbacks get
// the array itself as their third argument, and the empty array answers every
// with true, some with false, pop and shift with undefined.
TEST_F(ObjectModel, ArrayMethodsOnComparatorFractionsTheArrayItselfAndEmptyArrays) {
  using namespace js;
  const auto call = [](VXObjectBase* a, const char* method, int argc, RValue* args) {
    RValue fn = MakeUndefined(), r = MakeUndefined();
    EXPECT_TRUE(Get(a, method, &fn)) << method;
    const RValue receiver = ObjectValue(a);
    EXPECT_EQ(js::Call(&receiver, &r, fn.obj, argc, args), 0) << method;
    RValue_Free(&fn);
    return r;
  };
  const RValue one = MakeReal(1), two = MakeReal(2);
  VXObjectBase* a = NewArray(0);
  ArraySet(a, 0, &one);
  ArraySet(a, 1, &two);
  RValue minusHalf = ObjectValue(NewNativeFunction(
      [](RValue* result, CInstance*, CInstance*, int, RValue*) {
        RValue_Free(result);
        *result = MakeReal(-0.5);
      },
      2));
  RValue sorted = call(a, "sort", 1, &minusHalf);
  EXPECT_EQ(ArrayElement(a, 0)->real, 1);
  EXPECT_EQ(ArrayElement(a, 1)->real, 2);
  RValue_Free(&sorted);

  static std::vector<VXObjectBase*> seen;
  seen.clear();
  RValue record = ObjectValue(NewNativeFunction(
      [](RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
        seen.push_back(argc > 2 && IsObject(&args[2]) ? args[2].obj : nullptr);
        RValue_Free(result);
        *result = MakeBool(true);
      },
      3));
  for (const char* method : {"every", "some", "forEach", "map", "filter"}) {
    seen.clear();
    RValue r = call(a, method, 1, &record);
    RValue_Free(&r);
    ASSERT_FALSE(seen.empty()) << method;
    for (VXObjectBase* third : seen) EXPECT_EQ(third, a) << method;
  }

  VXObjectBase* empty = NewArray(0);
  seen.clear();
  RValue every = call(empty, "every", 1, &record), some = call(empty, "some", 1, &record);
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(every.Kind(), KIND_BOOL);
  EXPECT_TRUE(ToBoolean(&every));
  ASSERT_EQ(some.Kind(), KIND_BOOL);
  EXPECT_FALSE(ToBoolean(&some));
  for (const char* method : {"pop", "shift"}) {
    RValue r = call(empty, method, 0, nullptr);
    EXPECT_EQ(r.Kind(), KIND_UNDEFINED) << method;
    EXPECT_EQ(ArrayLength(empty), 0u) << method;
    RValue_Free(&r);
  }
}

// The element store's room grows to one and a half times what it was, or to
// the new length when that is more; shortening keeps the room.
TEST_F(ObjectModel, TheElementStoreGrowsByHalfItsRoom) {
  using namespace js;
  VXObjectBase* a = NewArray(0);
  const auto room = [&] {
    const RValue* store = OwnProperty(a, "[[Elements]]");
    return store && IsObject(store) ? store->obj->slotCount : -1;
  };
  const RValue one = MakeReal(1);
  const struct {
    uint32_t index;  // the element written
    int32_t room;    // the room afterwards
  } writes[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {6, 9}, {9, 13}, {30, 31}, {31, 46}};
  for (const auto& w : writes) {
    ASSERT_TRUE(ArraySet(a, w.index, &one)) << w.index;
    EXPECT_EQ(ArrayLength(a), w.index + 1) << w.index;
    EXPECT_EQ(room(), w.room) << w.index;
  }
  ASSERT_TRUE(ArraySetLength(a, 2));
  EXPECT_EQ(room(), 46);
  ASSERT_TRUE(ArraySetLength(a, 47));
  EXPECT_EQ(room(), 69);
  for (uint32_t i = 2; i < 47; ++i) EXPECT_EQ(ArrayElement(a, i)->Kind(), KIND_UNDEFINED) << i;
}

// join passes over undefined and null, and over a hole together with the
// separator after it; an undefined separator is its text. concat adds the
// elements of arrays present (holes dropped) and anything else as its text.
// splice(1, 1) takes out one element and closes the gap.
TEST_F(ObjectModel, JoinConcatAndSpliceOnTheirCornerCases) {
  using namespace js;
  const auto array = [](std::vector<RValue> elements) {
    VXObjectBase* a = NewArray(static_cast<uint32_t>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) {
      if (elements[i].Kind() != KIND_UNSET) ArraySet(a, static_cast<uint32_t>(i), &elements[i]);
      RValue_Free(&elements[i]);
    }
    return a;
  };
  const auto call = [](VXObjectBase* a, const char* method, std::vector<RValue> args) {
    RValue fn = MakeUndefined(), r = MakeUndefined();
    EXPECT_TRUE(Get(a, method, &fn)) << method;
    const RValue receiver = ObjectValue(a);
    EXPECT_EQ(RuntimeErrorOf([&] { js::Call(&receiver, &r, fn.obj, static_cast<int32_t>(args.size()), args.data()); }),
              "")
        << method;
    RValue_Free(&fn);
    for (RValue& v : args) RValue_Free(&v);
    return r;
  };
  // Elements 0 to length - 1 with their kinds: a string in quotes, "-" a hole.
  const auto listed = [](VXObjectBase* a) {
    std::string out;
    for (uint32_t i = 0; i < ArrayLength(a); ++i) {
      const RValue* e = ArrayElement(a, i);
      out += i ? "," : "";
      out += e->Kind() == KIND_UNSET ? "-" : e->Kind() == KIND_STRING ? "'" + Text(e) + "'" : Text(e);
    }
    return out;
  };
  RValue null = MakeUndefined();
  null.kind = KIND_NULL;
  struct JoinCase {
    std::vector<RValue> elements;
    std::vector<RValue> args;
    const char* expected;
  };
  std::vector<JoinCase> joins = {
      {{MakeReal(1), MakeUndefined(), null, MakeReal(2)}, {}, "1,,,2"},
      {{TextValue("a"), MakeUnset(), TextValue("c")}, {}, "a,c"},
      {{MakeReal(1), MakeReal(2)}, {MakeUndefined()}, "1undefined2"},
  };
  for (JoinCase& c : joins) {
    RValue r = call(array(std::move(c.elements)), "join", std::move(c.args));
    EXPECT_EQ(Text(&r), c.expected);
    RValue_Free(&r);
  }

  RValue joined = call(array({MakeReal(1), MakeReal(2)}), "concat",
                       {MakeReal(3), ObjectValue(array({MakeReal(4), MakeUnset(), MakeReal(5)}))});
  ASSERT_TRUE(IsObject(&joined) && IsArray(joined.obj));
  EXPECT_EQ(listed(joined.obj), "1,2,'3',4,5");
  RValue_Free(&joined);

  VXObjectBase* abc = array({TextValue("a"), TextValue("b"), TextValue("c")});
  RValue removed = call(abc, "splice", {MakeReal(1), MakeReal(1)});
  ASSERT_TRUE(IsObject(&removed) && IsArray(removed.obj));
  EXPECT_EQ(listed(removed.obj), "'b'");
  EXPECT_EQ(listed(abc), "'a','c'");
  RValue_Free(&removed);
}

// Element writes grow an array with undefined elements between; an index
// past the end reads undefined on the array itself, whatever its prototype
// holds; the name "" is an ordinary property. The search methods compare
// strictly from their start index, and unshift moves the elements up as
// they are.
TEST_F(ObjectModel, ArrayElementsSearchesAndUnshift) {
  using namespace js;
  const auto call = [](VXObjectBase* a, const char* method, std::vector<RValue> args) {
    RValue fn = MakeUndefined(), r = MakeUndefined();
    EXPECT_TRUE(Get(a, method, &fn)) << method;
    const RValue receiver = ObjectValue(a);
    js::Call(&receiver, &r, fn.obj, static_cast<int>(args.size()), args.data());
    RValue_Free(&fn);
    return r;
  };
  const auto number = [](double d) { return MakeReal(d); };
  const auto put = [](VXObjectBase* o, const char* name, double d) {
    const RValue v = MakeReal(d);
    Put(o, name, &v);
  };
  const auto set = [](VXObjectBase* o, uint32_t index, double d) {
    const RValue v = MakeReal(d);
    ArraySet(o, index, &v);
  };

  VXObjectBase* a = NewArray(0);
  put(a, "5", 9);
  ASSERT_EQ(ArrayLength(a), 6u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ArrayElement(a, i)->Kind(), KIND_UNDEFINED) << i;
  VXObjectBase* three = NewArray(0);
  for (uint32_t i = 0; i < 3; ++i) set(three, i, i + 1);
  put(three, "3", 4);
  put(three, "0", 0);
  EXPECT_EQ(ArrayLength(three), 4u);
  EXPECT_EQ(ArrayElement(three, 0)->real, 0);
  EXPECT_EQ(ArrayElement(three, 3)->real, 4);
  Define(R().arrayProto, "10", MakeReal(77), kAllAttributes);
  RValue read = MakeUndefined();
  ASSERT_TRUE(Get(three, "10", &read));
  EXPECT_EQ(read.Kind(), KIND_UNDEFINED);
  put(three, "", 5);
  EXPECT_EQ(ArrayLength(three), 4u);
  ASSERT_NE(OwnProperty(three, ""), nullptr);
  EXPECT_EQ(ArrayElement(three, 0)->real, 0);

  VXObjectBase* s = NewArray(0);
  set(s, 0, std::nan(""));
  set(s, 1, -0.0);
  set(s, 2, 1);
  set(s, 3, 1);
  struct Search {
    const char* method;
    std::vector<RValue> args;
    double found;
  };
  for (const Search& c :
       {Search{"indexOf", {number(std::nan(""))}, -1}, Search{"indexOf", {number(0)}, 1},
        Search{"indexOf", {number(1), number(-1)}, -1}, Search{"indexOf", {number(1), number(3)}, 3},
        Search{"indexOf", {number(1), number(4)}, -1}, Search{"lastIndexOf", {number(1)}, 3},
        Search{"lastIndexOf", {number(1), number(100)}, 3}, Search{"lastIndexOf", {number(1), number(2.9)}, 2},
        Search{"lastIndexOf", {number(0), number(-1)}, -1},
        // A start given as undefined is no start left out: it reads as 0,
        // and only the first element is seen.
        Search{"lastIndexOf", {number(1), MakeUndefined()}, -1},
        Search{"lastIndexOf", {number(1), number(std::nan(""))}, -1}}) {
    RValue r = call(s, c.method, c.args);
    ASSERT_EQ(r.Kind(), KIND_REAL) << c.method;
    EXPECT_EQ(r.real, c.found) << c.method << " " << c.args.size();
  }

  VXObjectBase* u = NewArray(0);
  RValue text = MakeUndefined();
  RValue_SetString(&text, "three");
  ArraySet(u, 0, &text);
  RefString* record = text.str;
  RValue count = call(u, "unshift", {number(1), number(2)});
  EXPECT_EQ(count.real, 3);
  ASSERT_EQ(ArrayLength(u), 3u);
  EXPECT_EQ(ArrayElement(u, 0)->real, 1);
  EXPECT_EQ(ArrayElement(u, 1)->real, 2);
  EXPECT_EQ(ArrayElement(u, 2)->str, record);
  EXPECT_EQ(record->references, 2);  // the local's and the moved element's
  RValue_Free(&text);
  EXPECT_STREQ(RValue_GetText(ArrayElement(u, 2)), "three");

  RValue none = MakeUndefined();
  RValue isArray = GlobalMethod(global, "Array", "isArray");
  RValue yes = CallReturning(isArray, none, {ObjectValue(u)});
  EXPECT_TRUE(ToBoolean(&yes));
  for (const std::vector<RValue>& args : {std::vector<RValue>{}, {ObjectValue(NewObject(R().objectProto, "Object"))}}) {
    RValue no = CallReturning(GlobalMethod(global, "Array", "isArray"), none, args);
    ASSERT_EQ(no.Kind(), KIND_BOOL);
    EXPECT_FALSE(ToBoolean(&no));
  }
}

// A hole (an element never set) is strictly equal to nothing, undefined
// included: the searches pass over the holes of new Array(3) and find only
// an element that holds undefined.
TEST_F(ObjectModel, SearchesForUndefinedPassOverHoles) {
  using namespace js;
  RValue construct = MakeUndefined(), array = MakeUndefined();
  ASSERT_TRUE(Get(global, "Array", &array));
  const RValue* routine = OwnProperty(array.obj, "[[Construct]]");
  ASSERT_NE(routine, nullptr);
  RValue three = MakeReal(3);
  reinterpret_cast<BuiltinRoutine>(routine->ptr)(&construct, nullptr, nullptr, 1, &three);
  ASSERT_TRUE(IsObject(&construct));
  VXObjectBase* holes = construct.obj;
  ASSERT_EQ(ArrayLength(holes), 3u);
  ASSERT_EQ(ArrayElement(holes, 1)->Kind(), KIND_UNSET);
  const RValue hole = *ArrayElement(holes, 0), undefined = MakeUndefined();
  EXPECT_FALSE(StrictEquals(&hole, &undefined));
  EXPECT_FALSE(StrictEquals(&undefined, &hole));
  const auto search = [&](const char* method) {
    RValue fn = MakeUndefined(), r = MakeUndefined(), target = MakeUndefined();
    EXPECT_TRUE(Get(holes, method, &fn));
    const RValue receiver = ObjectValue(holes);
    EXPECT_EQ(js::Call(&receiver, &r, fn.obj, 1, &target), 0);
    RValue_Free(&fn);
    return r.real;
  };
  EXPECT_EQ(search("indexOf"), -1);
  EXPECT_EQ(search("lastIndexOf"), -1);
  ArraySet(holes, 1, &undefined);
  EXPECT_EQ(search("indexOf"), 1);
  EXPECT_EQ(search("lastIndexOf"), 1);
  RValue_Free(&array);
}

// An instance answers for its own built-in variables (x here) as properties
// read and written through their routines; the game's built-in variables
// (score) are the global scope's, not the instance's: on an instance they are
// names like any other, undefined until the instance is given one.
TEST_F(ObjectModel, AnInstanceHasItsOwnBuiltInVariablesAndNotTheGamesOnes) {
  using namespace js;
  static double score = 42, x = 7;
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Add(
      "x", [](CInstance*, int32_t, RValue* out) { return *out = MakeReal(x), true; },
      [](CInstance*, int32_t, RValue* v) { return x = v->real, true; }, true);
  Variable_BuiltIn_Add(
      "score", [](CInstance*, int32_t, RValue* out) { return *out = MakeReal(score), true; },
      [](CInstance*, int32_t, RValue* v) { return score = v->real, true; });
  VXObjectBase* instance = VXObjectBase::Allocate(0);
  instance->kind = kObjectKindInstance;

  RValue out = MakeUndefined();
  ASSERT_TRUE(Get(instance, "x", &out));
  EXPECT_EQ(out.Kind(), KIND_REAL);
  EXPECT_EQ(out.real, 7);
  const RValue nine = MakeReal(9);
  Put(instance, "x", &nine);
  EXPECT_EQ(x, 9) << "x is written through its setter";
  EXPECT_TRUE(HasProperty(instance, "x"));

  EXPECT_FALSE(HasProperty(instance, "score"));
  ASSERT_TRUE(Get(instance, "score", &out));
  EXPECT_EQ(out.Kind(), KIND_UNDEFINED) << "the game's score is no property of an instance";
  const RValue five = MakeReal(5);
  Put(instance, "score", &five);
  EXPECT_EQ(score, 42) << "the game's score is left alone";
  ASSERT_TRUE(Get(instance, "score", &out));
  EXPECT_EQ(out.Kind(), KIND_REAL);
  EXPECT_EQ(out.real, 5) << "the instance keeps a property of its own";

  // Its own built-in variables are enumerable properties; the game's are not
  // its own, so only the one it was given is listed under that name.
  std::vector<std::string> names;
  EnumerableNames(instance, false, &names);
  EXPECT_EQ(std::count(names.begin(), names.end(), "x"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "score"), 1);
  Variable_BuiltIn_Add(
      "lives", [](CInstance*, int32_t, RValue* out) { return *out = MakeReal(3), true; }, nullptr);
  names.clear();
  EnumerableNames(instance, false, &names);
  EXPECT_EQ(std::count(names.begin(), names.end(), "lives"), 0) << "the game's lives is no property of an instance";
  // ...and the property queries answer the same: x is its own and enumerable.
  const RValue self = ObjectValue(instance);
  for (const char* query : {"hasOwnProperty", "propertyIsEnumerable"}) {
    RValue routine = MakeUndefined();
    ASSERT_TRUE(Get(R().objectProto, query, &routine));
    for (const auto& [name, own] : {std::pair{"x", 1.0}, {"lives", 0.0}}) {
      RValue key = MakeUndefined(), answer = MakeUndefined();
      RValue_SetString(&key, name);
      js::Call(&self, &answer, routine.obj, 1, &key);
      EXPECT_EQ(answer.real, own) << query << " " << name;
      RValue_Free(&key);
    }
    RValue_Free(&routine);
  }
  // Its built-in variables are not configurable: delete keeps them.
  EXPECT_FALSE(Delete(instance, "x", false));
  ASSERT_TRUE(Get(instance, "x", &out));
  EXPECT_EQ(out.real, 9);
  EXPECT_TRUE(Delete(instance, "score", false)) << "its own property goes";
  EXPECT_FALSE(HasProperty(instance, "score"));

  RValue_Free(&out);
  instance->ReleaseSlots();
  VXObjectBase::Free(instance);
  Variable_BuiltIn_Free();
}

// An instance's own built-in variable shows as an accessor property: its
// getter a function object of length 0, its setter one of length 1 (none for
// a read-only variable), enumerable and not configurable. new on either makes
// an empty plain object without running the variable's routine.
TEST_F(ObjectModel, AnInstancesBuiltInVariableHasAnAccessorDescriptor) {
  using namespace js;
  static int reads = 0, writes = 0;
  reads = writes = 0;
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Add(
      "x", [](CInstance*, int32_t, RValue* out) { return ++reads, *out = MakeReal(7), true; },
      [](CInstance*, int32_t, RValue*) { return ++writes, true; }, true);
  Variable_BuiltIn_Add(
      "id", [](CInstance*, int32_t, RValue* out) { return ++reads, *out = MakeReal(100001), true; }, nullptr, true);
  VXObjectBase* instance = VXObjectBase::Allocate(0);
  instance->kind = kObjectKindInstance;
  int32_t newId = -1;
  JS_RegisterHelperRoutines();
  ASSERT_TRUE(Function_Find("@@new@@", &newId));
  const BuiltinRoutine construct = Function_Entry(newId)->routine;
  const RValue none = MakeUndefined();
  for (const auto& [name, settable] : {std::pair{"x", true}, {"id", false}}) {
    SCOPED_TRACE(name);
    RValue key = TextValue(name);
    RValue d = CallReturning(GlobalMethod(global, "Object", "getOwnPropertyDescriptor"), none,
                             {ObjectValue(instance), key});
    ASSERT_TRUE(IsObject(&d));
    RValue field = MakeUndefined();
    for (const auto& [flag, expected] : {std::pair{"enumerable", true}, {"configurable", false}}) {
      ASSERT_TRUE(Get(d.obj, flag, &field));
      EXPECT_EQ(field.Kind(), KIND_BOOL) << flag;
      EXPECT_EQ(ToBoolean(&field), expected) << flag;
    }
    EXPECT_FALSE(HasProperty(d.obj, "value"));
    EXPECT_FALSE(HasProperty(d.obj, "writable"));
    for (const auto& [half, length, present] : {std::tuple{"get", 0.0, true}, {"set", 1.0, settable}}) {
      ASSERT_TRUE(Get(d.obj, half, &field));
      if (!present) {
        EXPECT_EQ(field.Kind(), KIND_UNDEFINED) << half;
        continue;
      }
      ASSERT_TRUE(IsObject(&field)) << half;
      EXPECT_STREQ(ClassOf(field.obj), "Function");
      EXPECT_EQ(PrototypeOf(field.obj), R().functionProto);
      RValue n = MakeUndefined();
      ASSERT_TRUE(Get(field.obj, "length", &n));
      EXPECT_EQ(n.real, length) << half;
      RValue args[1] = {field};
      RValue made = MakeUndefined();
      construct(&made, nullptr, nullptr, 1, args);
      ASSERT_TRUE(IsObject(&made)) << half;
      EXPECT_NE(made.obj, field.obj);
      EXPECT_STREQ(ClassOf(made.obj), "Object");
      EXPECT_EQ(PrototypeOf(made.obj), R().objectProto);
      EXPECT_TRUE(ObjectNames(global, "getOwnPropertyNames", made).empty());
      RValue_Free(&made);
    }
    RValue_Free(&field);
    RValue_Free(&d);
    RValue_Free(&key);
  }
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(writes, 0);
  instance->ReleaseSlots();
  VXObjectBase::Free(instance);
  Variable_BuiltIn_Free();
  Function_Free();
}

// A built-in variable's getter and setter taken from an instance's
// descriptor and made another object's accessor run the variable's routines
// on the object reading or writing it, with array index 0; on an object that
// is no instance they are not run and the read gives undefined.
TEST_F(ObjectModel, ABuiltInVariablesAccessorRunsItsRoutinesOnTheReceiver) {
  using namespace js;
  static CInstance* seen = nullptr;
  static int32_t seenIndex = -1, reads = 0;
  static double written = 0;
  seen = nullptr;
  seenIndex = -1;
  reads = 0;
  written = 0;
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Add(
      "x",
      [](CInstance* s, int32_t i, RValue* out) { return seen = s, seenIndex = i, ++reads, *out = MakeReal(7), true; },
      [](CInstance* s, int32_t i, RValue* v) { return seen = s, seenIndex = i, written = v->real, true; }, true);
  VXObjectBase* first = VXObjectBase::Allocate(0);
  VXObjectBase* second = VXObjectBase::Allocate(0);
  first->kind = second->kind = kObjectKindInstance;
  RValue key = TextValue("x");
  RValue d = CallReturning(GlobalMethod(global, "Object", "getOwnPropertyDescriptor"), MakeUndefined(),
                           {ObjectValue(first), key});
  ASSERT_TRUE(IsObject(&d));
  VXObjectBase* accessor = VXObjectBase::Allocate(2, KIND_UNSET);
  accessor->kind = kObjectKindAccessor;
  for (int slot = 0; slot < 2; ++slot) {
    RValue half = MakeUndefined();
    ASSERT_TRUE(Get(d.obj, slot == 0 ? "get" : "set", &half));
    ASSERT_TRUE(IsObject(&half));
    accessor->slots[slot] = ObjectValue(half.obj);
    accessor->slots[slot].kind = KIND_JSOBJECT;
    RValue_Free(&half);
  }
  VXObjectBase* plain = NewObject(R().objectProto, "Object");
  Define(second, "p", ObjectValue(accessor), kMethodAttributes);
  Define(plain, "p", ObjectValue(accessor), kMethodAttributes);

  RValue out = MakeUndefined();
  ASSERT_TRUE(Get(second, "p", &out));
  ASSERT_EQ(out.Kind(), KIND_REAL);
  EXPECT_EQ(out.real, 7);
  EXPECT_EQ(seen, AsSelf(second));
  EXPECT_EQ(seenIndex, 0);
  seen = nullptr;
  seenIndex = -1;
  const RValue nine = MakeReal(9);
  Put(second, "p", &nine);
  EXPECT_EQ(written, 9);
  EXPECT_EQ(seen, AsSelf(second));
  EXPECT_EQ(seenIndex, 0);

  reads = 0;
  written = 0;
  out = MakeReal(1);
  ASSERT_TRUE(Get(plain, "p", &out));
  EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
  Put(plain, "p", &nine);
  EXPECT_EQ(reads, 0) << "an instance variable's routine is not run on another object";
  EXPECT_EQ(written, 0);

  RValue_Free(&d);
  RValue_Free(&key);
  first->ReleaseSlots();
  second->ReleaseSlots();
  VXObjectBase::Free(first);
  VXObjectBase::Free(second);
  Variable_BuiltIn_Free();
}

// A String method whose receiver, or whose text argument, has no text (an
// object with no toString or valueOf) raises TypeError "NoMessage" rather
// than working on an empty text.
TEST_F(ObjectModel, StringMethodsRaiseATypeErrorForATextThatDoesNotConvert) {
  using namespace js;
  VXObjectBase* bare = NewObject(nullptr, "Object");
  RValue text = MakeUndefined();
  RValue_SetString(&text, "abc");
  const RValue none = ObjectValue(bare), boxed = ObjectValue(ToObject(&text));
  struct Case {
    const char* method;
    bool receiverFails;  // else the first argument does not convert
  };
  const Case cases[] = {{"charAt", true},    {"concat", true},      {"concat", false},      {"indexOf", true},
                        {"indexOf", false},  {"lastIndexOf", true}, {"lastIndexOf", false}, {"slice", true},
                        {"substring", true}, {"toLowerCase", true}, {"toUpperCase", true},  {"trim", true}};
  RValue proto = GlobalMethod(global, "String", "prototype");
  ASSERT_TRUE(IsObject(&proto));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << (c.receiverFails ? " receiver" : " argument"));
    Errors().clear();
    RValue fn = MakeUndefined(), result = MakeUndefined();
    ASSERT_TRUE(Get(proto.obj, c.method, &fn));
    RValue arg = c.receiverFails ? MakeReal(0) : none;
    js::Call(c.receiverFails ? &none : &boxed, &result, fn.obj, 1, &arg);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Unable to find a handler for exception TypeError: NoMessage"});
    RValue_Free(&result);
    RValue_Free(&fn);
  }
  RValue_Free(&proto);
  RValue_Free(&text);
}

// replace looks for the first occurrence of its search value's text, a byte
// search with no pattern matching, and expands $$, $&, $' and $` in a
// replacement text; match and search are declared but not implemented.
TEST_F(ObjectModel, ReplaceSearchesForTextAndMatchAndSearchAreNotImplemented) {
  using namespace js;
  RValue proto = GlobalMethod(global, "String", "prototype");
  ASSERT_TRUE(IsObject(&proto));
  struct Case {
    const char* subject;
    RValue search;
    const char* replacement;
    const char* expected;
  };
  const Case cases[] = {{"abc", TextValue("x"), "y", "abc"},         {"abcb", TextValue("b"), "a$$b", "aa$bcb"},
                        {"abc", TextValue("b"), "[$&$&]", "a[bb]c"}, {"abcd", TextValue("b"), "<$'|$`>", "a<cd|a>cd"},
                        {"abc", TextValue("b"), "$x$", "a$x$c"},     {"abbc", TextValue("b+"), "-", "abbc"},
                        {"a/b+/c", TextValue("b+"), "-", "a/-/c"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    Errors().clear();
    RValue fn = MakeUndefined(), subject = TextValue(c.subject), replacement = TextValue(c.replacement);
    ASSERT_TRUE(Get(proto.obj, "replace", &fn));
    RValue r = CallReturning(fn, ObjectValue(ToObject(&subject)), {c.search, replacement});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(Text(&r), c.expected);
    for (RValue* v : {&r, &subject, &replacement}) RValue_Free(v);
  }
  for (const char* method : {"match", "search"}) {
    SCOPED_TRACE(method);
    Errors().clear();
    RValue fn = MakeUndefined(), subject = TextValue("abc"), result = MakeUndefined(), search = TextValue("b");
    ASSERT_TRUE(Get(proto.obj, method, &fn));
    const RValue receiver = ObjectValue(ToObject(&subject));
    js::Call(&receiver, &result, fn.obj, 1, &search);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "Unable to find a handler for exception ReferenceError: unimplemented function"});
    for (RValue* v : {&fn, &subject, &result, &search}) RValue_Free(v);
  }
  for (const Case& c : cases) {
    RValue search = c.search;
    RValue_Free(&search);
  }
  RValue_Free(&proto);
}

// RegExp is declared but not implemented: calling the constructor and each
// method of its prototype raise ReferenceError "unimplemented function", and
// its construct routine is the same one.
TEST_F(ObjectModel, RegExpIsDeclaredButNotImplemented) {
  using namespace js;
  RValue ctor = MakeUndefined();
  ASSERT_TRUE(Get(global, "RegExp", &ctor));
  ASSERT_TRUE(IsObject(&ctor));
  RValue proto = GlobalMethod(global, "RegExp", "prototype");
  ASSERT_TRUE(IsObject(&proto));
  RValue subject = MakeUndefined();
  RValue_SetString(&subject, "aab");
  struct Case {
    const char* name;
    VXObjectBase* holder;
  };
  for (const Case& c :
       {Case{"RegExp", nullptr}, Case{"exec", proto.obj}, Case{"test", proto.obj}, Case{"toString", proto.obj}}) {
    SCOPED_TRACE(c.name);
    Errors().clear();
    RValue fn = MakeUndefined(), result = MakeUndefined();
    if (c.holder) {
      ASSERT_TRUE(Get(c.holder, c.name, &fn));
    } else {
      RValue_Copy(&fn, &ctor);
    }
    ASSERT_TRUE(IsObject(&fn));
    js::Call(&proto, &result, fn.obj, 1, &subject);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "Unable to find a handler for exception ReferenceError: unimplemented function"});
    EXPECT_EQ(result.Kind(), KIND_UNDEFINED);
    for (RValue* v : {&fn, &result}) RValue_Free(v);
  }
  const RValue* call = OwnProperty(ctor.obj, "[[Call_Cpp]]");
  const RValue* construct = OwnProperty(ctor.obj, "[[Construct]]");
  ASSERT_TRUE(call && construct);
  EXPECT_EQ(call->ptr, construct->ptr);
  for (RValue* v : {&ctor, &proto, &subject}) RValue_Free(v);
}

// fromCharCode joins a high and a low surrogate into one four-byte
// character, drops a high one that another unit follows and writes one at
// the end as a three-byte sequence; case mapping maps one code point of the
// text to one;
// trim leaves the character 11 alone; indexOf from a negative position
// searches from 0.
TEST_F(ObjectModel, StringBuiltinsEdgeCases) {
  using namespace js;
  struct Case {
    const char* holder;  // "String" or "String.prototype"
    const char* method;
    const char* receiver;
    std::vector<RValue> args;
    const char* expected;
  };
  const Case cases[] = {
      {"String", "fromCharCode", nullptr, {MakeReal(0xD83D), MakeReal(0xDE00)}, "\xF0\x9F\x98\x80"},
      {"String", "fromCharCode", nullptr, {MakeReal(0xE000)}, "\xEE\x80\x80"},
      {"String", "fromCharCode", nullptr, {MakeReal(0xD83D)}, "\xED\xA0\xBD"},
      {"String", "fromCharCode", nullptr, {MakeReal(0xD83D), MakeReal(0x41)}, "A"},
      {"String", "fromCharCode", nullptr, {MakeReal(0x41), MakeReal(0xDC00)}, "A\xED\xB0\x80"},
      // U+FB01 has a two-character uppercase form and no one-character one.
      {"String.prototype", "toUpperCase", "x\xEF\xAC\x81", {}, "X\xEF\xAC\x81"},
      // Case mapping takes the text's own UTF-8 sequences: two surrogate
      // halves stored apart stay apart, a code point past U+10FFFF (which no
      // mapping has) comes back whole, and one past U+FFFF maps as one.
      {"String.prototype", "toUpperCase", "a\xED\xA0\xBD\xED\xB8\x80", {}, "A\xED\xA0\xBD\xED\xB8\x80"},
      {"String.prototype", "toLowerCase", "A\xF4\x90\x80\x80", {}, "a\xF4\x90\x80\x80"},
      {"String.prototype", "toLowerCase", "\xF0\x90\x90\x80", {}, "\xF0\x90\x90\xA8"},
      {"String.prototype", "trim", "\x0B a \xC2\xA0", {}, "\x0B a"},
      {"String.prototype", "indexOf", "abc", {TextValue("a"), MakeReal(-5)}, "0"},
      {"String.prototype", "charAt", "abc", {MakeReal(3)}, ""},
      // Positions: a fraction is cut toward zero, a negative end counts from
      // the end for slice and is 0 for substring, a position past the end is
      // the end; lastIndexOf lowers its start to where the search text fits.
      {"String.prototype", "charAt", "abc", {MakeReal(1.9)}, "b"},
      {"String.prototype", "slice", "abcdef", {MakeReal(1), MakeReal(-1)}, "bcde"},
      {"String.prototype", "slice", "abcdef", {MakeReal(2), MakeReal(1e10)}, "cdef"},
      {"String.prototype", "substring", "abcdef", {MakeReal(4), MakeReal(-3)}, "abcd"},
      {"String.prototype", "lastIndexOf", "abcabc", {TextValue("c"), MakeReal(4)}, "2"},
      {"String.prototype", "lastIndexOf", "abc", {TextValue(""), MakeReal(99)}, "3"},
      // split with no argument keeps the text whole; a limit is read as an
      // unsigned 32-bit count, and one of 2^31 or more never stops it.
      {"String.prototype", "split", "a b", {}, "a b"},
      {"String.prototype", "split", "a,b,c", {TextValue(","), MakeReal(2147483648.0)}, "a,b,c"},
      {"String.prototype", "split", "a,b,c", {TextValue(","), MakeReal(4294967298.0)}, "a,b"},
      // trim takes 9, 10, 12, 13, 32, 160, U+2028 and U+2029, not U+FEFF or
      // the other space separators (U+2003).
      {"String.prototype", "trim", " \t\n\r\f\xC2\xA0\xE2\x80\xA8\xE2\x80\xA9", {}, ""},
      {"String.prototype", "trim", "\xEF\xBB\xBF a\xE2\x80\x83", {}, "\xEF\xBB\xBF a\xE2\x80\x83"},
      // Positions count UTF-16 units: U+1F600 is a high and a low half, a
      // range that ends between them writes the high half on its own, and
      // U+0400 (lead byte 0xD0) is one unit.
      {"String.prototype", "charCodeAt", "\xF0\x9F\x98\x80", {MakeReal(0)}, "55357"},
      {"String.prototype", "charCodeAt", "\xF0\x9F\x98\x80", {MakeReal(1)}, "56832"},
      {"String.prototype", "slice", "\U0001F600b", {MakeReal(0), MakeReal(1)}, "\xED\xA0\xBD"},
      {"String.prototype", "charCodeAt", "\u0400a", {MakeReal(0)}, "1024"},
      {"String.prototype", "charCodeAt", "\u0400a", {MakeReal(1)}, "97"},
      // An empty search text is found where the search starts, at most the end.
      {"String.prototype", "indexOf", "ab", {TextValue(""), MakeReal(3)}, "2"},
      // A separator matches only where all its bytes are there.
      {"String.prototype", "split", "abc", {TextValue("bc")}, "a,"},
      {"String.prototype", "split", "abc", {TextValue("bcd")}, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << (c.receiver ? c.receiver : ""));
    Errors().clear();
    RValue holder = MakeUndefined();
    if (std::strcmp(c.holder, "String") == 0) {
      ASSERT_TRUE(Get(global, "String", &holder));
    } else {
      holder = GlobalMethod(global, "String", "prototype");
    }
    RValue fn = MakeUndefined(), receiverText = c.receiver ? TextValue(c.receiver) : MakeUndefined();
    ASSERT_TRUE(Get(holder.obj, c.method, &fn));
    const RValue receiver = c.receiver ? ObjectValue(ToObject(&receiverText)) : MakeUndefined();
    RValue r = CallReturning(fn, receiver, c.args);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(Text(&r), c.expected);
    for (RValue* v : {&r, &receiverText, &holder}) RValue_Free(v);
  }
  for (const Case& c : cases) {
    for (RValue v : c.args) RValue_Free(&v);
  }
  // A sequence that reads as code point 0 (the overlong 0xC0 0x80) ends the
  // text case mapping reads: nothing of it or after it is written.
  RValue proto = GlobalMethod(global, "String", "prototype"), upper = MakeUndefined(),
         text = TextValue(
             "a\xC0\x80"
             "b");
  ASSERT_TRUE(Get(proto.obj, "toUpperCase", &upper));
  RValue r = CallReturning(upper, ObjectValue(ToObject(&text)), {});
  ASSERT_EQ(r.Kind(), KIND_STRING);
  EXPECT_EQ(std::string(RValue_GetText(&r), r.str->length), "A");
  for (RValue* v : {&r, &text, &proto}) RValue_Free(v);
}

// A string object answers a read of every name that is a whole number not
// below 0, written as that number converts back to text, itself: a position
// past its text reads undefined whatever the prototypes hold, also one past
// 32 bits, "Infinity" and "1e+21". Other names ("07", "-1", "1.5", " 1")
// are looked up along the prototypes. None past the text is its own. The
// String prototype, which holds the empty text, is no string object.
TEST_F(ObjectModel, AStringObjectAnswersEveryPositionNameItself) {
  using namespace js;
  RValue text = TextValue("ab"), inherited = TextValue("inherited");
  VXObjectBase* s = ToObject(&text);
  const struct {
    const char* name;
    bool position;
  } names[] = {{"5", true},
               {"4294967295", true},
               {"4294967296", true},
               {"Infinity", true},
               {"1e+21", true},
               {"07", false},
               {"-1", false},
               {"1.5", false},
               {" 1", false},
               {"1e21", false},
               {"-Infinity", false},
               {"100000000000000000000", true},
               {"99999999999999999999", false}};
  for (const auto& n : names) Define(R().stringProto, n.name, inherited, kAllAttributes);
  const auto hasOwn = [&](const char* name) {
    RValue key = TextValue(name);
    RValue proto = GlobalMethod(global, "Object", "prototype"), method = MakeUndefined();
    Get(proto.obj, "hasOwnProperty", &method);
    RValue answer = CallReturning(method, ObjectValue(s), {key});
    RValue_Free(&key);
    RValue_Free(&proto);
    return answer.Kind() == KIND_BOOL && answer.real != 0;
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    RValue v = MakeUndefined();
    Get(s, n.name, &v);
    if (n.position) {
      EXPECT_EQ(v.Kind(), KIND_UNDEFINED);
    } else {
      EXPECT_EQ(Text(&v), "inherited");
    }
    RValue_Free(&v);
    EXPECT_FALSE(hasOwn(n.name));
  }
  EXPECT_TRUE(hasOwn("1"));
  for (const auto& n : names) Delete(R().stringProto, n.name);
  // The String prototype is no string object: its positions are looked up
  // as any object's are, along its own prototype.
  Define(R().objectProto, "0", inherited, kAllAttributes);
  RValue v = MakeUndefined();
  Get(R().stringProto, "0", &v);
  EXPECT_EQ(Text(&v), "inherited");
  Get(s, "0", &v);
  EXPECT_EQ(Text(&v), "a");
  Get(s, "2", &v);
  EXPECT_EQ(v.Kind(), KIND_UNDEFINED);
  RValue_Free(&v);
  Delete(R().objectProto, "0");
  for (RValue* v : {&text, &inherited}) RValue_Free(v);
}

// A string object's characters and its "length" are its own properties,
// which its text gives: the characters enumerable but neither writable nor
// configurable, "length" none of the three. An assignment leaves them as
// they are and a definition that would change one is refused; one that
// changes nothing is taken; "length" is not deleted. An index past the text
// is none of them and takes a value as any new property does.
TEST_F(ObjectModel, AStringObjectsCharactersAndLengthAreReadOnly) {
  using namespace js;
  RValue text = TextValue("ab"), x = TextValue("x"), b = TextValue("b");
  VXObjectBase* s = ToObject(&text);
  const auto read = [&](const char* name) {
    RValue v = MakeUndefined();
    Get(s, name, &v);
    std::string out = v.Kind() == KIND_STRING ? Text(&v) : v.Kind() == KIND_REAL ? std::to_string(v.real) : "?";
    RValue_Free(&v);
    return out;
  };
  Put(s, "0", &x);
  Put(s, "length", &x);
  Put(s, "5", &x);
  EXPECT_EQ(read("0"), "a");
  EXPECT_EQ(read("length"), std::to_string(2.0));
  EXPECT_EQ(read("5"), "x");

  RValue define = GlobalMethod(global, "Object", "defineProperty");
  const auto descriptor = [&](const RValue& value, bool enumerable) {
    VXObjectBase* d = NewObject(R().objectProto, "Object");
    Define(d, "value", value, kAllAttributes);
    if (enumerable) Define(d, "enumerable", MakeBool(true), kAllAttributes);
    return d;
  };
  EXPECT_FALSE(DefineByScript(define, s, "0", descriptor(x, true)));
  EXPECT_FALSE(DefineByScript(define, s, "length", descriptor(MakeReal(9), false)));
  EXPECT_TRUE(DefineByScript(define, s, "1", descriptor(b, true)));
  EXPECT_TRUE(DefineByScript(define, s, "length", descriptor(MakeReal(2), false)));
  EXPECT_EQ(read("0"), "a");
  EXPECT_EQ(read("1"), "b");
  EXPECT_EQ(read("length"), std::to_string(2.0));
  // Deleting a character changes nothing and succeeds; "length" is not
  // deleted, and in strict mode that raises the TypeError.
  EXPECT_TRUE(Delete(s, "0"));
  EXPECT_EQ(read("0"), "a");
  Errors().clear();
  EXPECT_FALSE(Delete(s, "length"));
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(Delete(s, "length", true));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Unable to find a handler for exception TypeError: Trying to delete a "
                                               "non-configurable variable in a strict mode script."});
  EXPECT_EQ(read("length"), std::to_string(2.0));
  for (RValue* v : {&text, &x, &b, &define}) RValue_Free(v);
}

// Outside strict code an arguments object names its callee; in strict code
// it has no "callee" at all, its elements and "length" being the same.
TEST_F(ObjectModel, AStrictArgumentsObjectHasNoCallee) {
  using namespace js;
  VXObjectBase* callee = NewNativeFunction([](RValue*, CInstance*, CInstance*, int, RValue*) {}, 3);
  const RValue passed[1] = {MakeReal(10)};
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "not strict");
    VXObjectBase* arguments = NewArgumentsObject(callee, 1, passed, strict);
    const RValue* named = OwnProperty(arguments, "callee");
    if (strict) {
      EXPECT_EQ(named, nullptr);
    } else {
      ASSERT_NE(named, nullptr);
      ASSERT_TRUE(IsObject(named));
      EXPECT_EQ(named->obj, callee);
      EXPECT_EQ(named->flags, kMethodAttributes);
    }
    RValue v = MakeUndefined();
    ASSERT_TRUE(Get(arguments, "length", &v));
    EXPECT_EQ(v.real, 1);
    EXPECT_EQ(ArrayLength(arguments), 3u);
  }
}

// An arguments object's elements are its own properties as its "length" and
// "callee" are: each argument passed is enumerable, writable and
// configurable; "length" and "callee" are writable and configurable but
// hidden; an index past the elements is none of its own.
TEST_F(ObjectModel, ArgumentsElementsAreOwnEnumerableProperties) {
  using namespace js;
  VXObjectBase* callee = NewNativeFunction([](RValue*, CInstance*, CInstance*, int, RValue*) {}, 3);
  const RValue passed[1] = {MakeReal(10)};
  VXObjectBase* arguments = NewArgumentsObject(callee, 1, passed, false);
  RValue objectPrototype = GlobalMethod(global, "Object", "prototype");
  const auto ask = [&](const char* method, const char* name) {
    RValue fn = MakeUndefined();
    EXPECT_TRUE(Get(objectPrototype.obj, method, &fn));
    RValue key = MakeUndefined();
    RValue_SetString(&key, name);
    RValue r = CallReturning(fn, ObjectValue(arguments), {key});
    RValue_Free(&key);
    return r;
  };
  const auto descriptor = [&](const char* name) {
    RValue key = MakeUndefined();
    RValue_SetString(&key, name);
    RValue d = CallReturning(GlobalMethod(global, "Object", "getOwnPropertyDescriptor"), MakeUndefined(),
                             {ObjectValue(arguments), key});
    RValue_Free(&key);
    return d;
  };
  const struct {
    const char* name;
    bool enumerable;
  } named[] = {{"0", true}, {"length", false}, {"callee", false}};
  for (const auto& c : named) {
    SCOPED_TRACE(c.name);
    RValue isEnumerable = ask("propertyIsEnumerable", c.name);
    EXPECT_EQ(ToBoolean(&isEnumerable), c.enumerable);
    RValue own = ask("hasOwnProperty", c.name);
    EXPECT_TRUE(ToBoolean(&own));
    RValue d = descriptor(c.name);
    ASSERT_TRUE(IsObject(&d));
    for (const auto& [field, expected] : std::vector<std::pair<const char*, bool>>{
             {"writable", true}, {"enumerable", c.enumerable}, {"configurable", true}}) {
      RValue v = MakeUndefined();
      ASSERT_TRUE(Get(d.obj, field, &v));
      ASSERT_EQ(v.Kind(), KIND_BOOL) << field;
      EXPECT_EQ(ToBoolean(&v), expected) << field;
    }
    RValue value = MakeUndefined();
    ASSERT_TRUE(Get(d.obj, "value", &value));
    if (std::strcmp(c.name, "callee") == 0) {
      ASSERT_TRUE(IsObject(&value));
      EXPECT_EQ(value.obj, callee);
    } else {
      ASSERT_EQ(value.Kind(), KIND_REAL);
      EXPECT_EQ(value.real, std::strcmp(c.name, "0") == 0 ? 10 : 1);
    }
    RValue_Free(&value);
  }
  RValue past = descriptor("3");
  EXPECT_EQ(past.Kind(), KIND_UNDEFINED);
  RValue pastOwn = ask("hasOwnProperty", "3");
  EXPECT_FALSE(ToBoolean(&pastOwn));
  RValue_Free(&objectPrototype);
}

// Array.prototype.toString calls the receiver's join when it can be called,
// whatever the receiver is; otherwise it gives the object text of the
// receiver's class.
TEST_F(ObjectModel, ArrayToStringCallsACallableJoinOrNamesTheClass) {
  using namespace js;
  RValue arrayPrototype = GlobalMethod(global, "Array", "prototype");
  RValue toString = MakeUndefined();
  ASSERT_TRUE(Get(arrayPrototype.obj, "toString", &toString));
  const auto text = [&](VXObjectBase* receiver) {
    RValue r = MakeUndefined();
    const RValue self = ObjectValue(receiver);
    EXPECT_EQ(js::Call(&self, &r, toString.obj, 0, nullptr), 0);
    std::string out = Text(&r);
    RValue_Free(&r);
    return out;
  };
  VXObjectBase* listed = NewArray(0);
  const RValue one = MakeReal(1), two = MakeReal(2);
  ArraySet(listed, 0, &one);
  ArraySet(listed, 1, &two);
  VXObjectBase* notCallable = NewArray(0);
  ArraySet(notCallable, 0, &one);
  Define(notCallable, "join", MakeReal(3), kAllAttributes);
  VXObjectBase* plain = NewObject(R().objectProto, "Object");
  VXObjectBase* ownJoin = NewObject(R().objectProto, "Object");
  Define(ownJoin, "join",
         ObjectValue(NewNativeFunction(
             [](RValue* result, CInstance*, CInstance*, int, RValue*) { SetText(result, "joined"); }, 0)),
         kMethodAttributes);
  const struct {
    const char* what;
    VXObjectBase* receiver;
    const char* expected;
  } cases[] = {{"an array", listed, "1,2"},
               {"an array whose join is a number", notCallable, "[object Array]"},
               {"a plain object", plain, "[object Object]"},
               {"a plain object with a join", ownJoin, "joined"}};
  for (const auto& c : cases) EXPECT_EQ(text(c.receiver), c.expected) << c.what;
  RValue_Free(&toString);
  RValue_Free(&arrayPrototype);
}

// The comparisons behind == and <, and the integer conversions, on the
// values where their rules part ways.
TEST_F(ObjectModel, ComparisonsAndIntegerConversionsFollowTheirRules) {
  using namespace js;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  RValue one = TextValue("1"), abc = TextValue("abc"), ab = TextValue("ab"), a = TextValue("a"), b = TextValue("b");
  RValue eAcute = TextValue("\xC3\xA9"), z = TextValue("z"), smile = TextValue("\xF0\x9F\x98\x80"),
         ufffd = TextValue("\xEF\xBF\xBD"), twelve = TextValue("12");
  // "A" spelt in more bytes than it needs: E0 81 81 and C1 81.
  RValue longA3 = TextValue("\xE0\x81\x81"), longA2 = TextValue("\xC1\x81"), bigA = TextValue("A");
  RValue null = MakeUndefined();
  null.kind = KIND_NULL;
  const RValue object = ObjectValue(NewObject(R().objectProto, "Object"));
  const RValue other = ObjectValue(NewObject(R().objectProto, "Object"));
  const struct {
    RValue x, y;
    bool equal;
  } equalities[] = {{null, MakeUndefined(), true},
                    {MakeUndefined(), null, true},
                    {null, MakeReal(0), false},
                    {MakeUndefined(), MakeBool(false), false},
                    {MakeReal(nan), MakeReal(nan), false},
                    {MakeReal(0), MakeReal(-0.0), true},
                    {one, MakeReal(1), true},
                    {MakeReal(1), one, true},
                    {MakeBool(true), MakeReal(1), true},
                    {MakeBool(true), one, true},
                    {object, other, false},
                    {object, object, true}};
  for (const auto& c : equalities) {
    SCOPED_TRACE(testing::Message() << Text(&c.x) << " == " << Text(&c.y));
    RValue r = MakeUndefined();
    ASSERT_EQ(AbstractEquality(&r, &c.x, &c.y), 0);
    EXPECT_EQ(r.real, c.equal ? 1.0 : 0.0);
  }
  // less: 1 true, 0 false, -1 undefined (NaN met).
  const struct {
    RValue x, y;
    int less;
  } orders[] = {{ab, abc, 1},
                {abc, ab, 0},
                {b, a, 0},
                {z, eAcute, 1},
                {eAcute, smile, 1},
                {ufffd, smile, 1},
                // Decoded, not compared as bytes: E0 81 81 spells "A" at
                // length, which comes before "B" though E0 is the larger byte;
                // C1 81 spells "A" too and is neither before nor after it.
                {longA3, b, 1},
                {b, longA3, 0},
                {longA2, bigA, 0},
                {bigA, longA2, 0},
                {MakeReal(1), MakeReal(nan), -1},
                {MakeReal(-inf), MakeReal(-inf), 0},
                {MakeReal(-0.0), MakeReal(0), 0},
                {MakeReal(-inf), MakeReal(1), 1},
                {one, MakeReal(2), 1}};
  for (const auto& c : orders) {
    SCOPED_TRACE(testing::Message() << Text(&c.x) << " < " << Text(&c.y));
    for (const bool leftFirst : {true, false}) {
      RValue r = MakeUndefined();
      ASSERT_EQ(RelationalCompare(&r, &c.x, &c.y, leftFirst), 0);
      if (c.less < 0) {
        EXPECT_EQ(r.Kind(), KIND_UNDEFINED);
      } else {
        EXPECT_EQ(r.Kind(), KIND_REAL);
        EXPECT_EQ(r.real, c.less);
      }
    }
  }
  // An object with no primitive (valueOf and toString give objects) names
  // the side of == it is on; either side of < gives the one text.
  VXObjectBase* stubborn = NewObject(R().objectProto, "Object");
  const auto giveObject = [](RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(result);
    *result = ObjectValue(NewObject(R().objectProto, "Object"));
  };
  Define(stubborn, "valueOf", ObjectValue(NewNativeFunction(giveObject, 0)), kMethodAttributes);
  Define(stubborn, "toString", ObjectValue(NewNativeFunction(giveObject, 0)), kMethodAttributes);
  const RValue noPrimitive = ObjectValue(stubborn);
  const struct {
    bool equality, objectLeft;
    const char* error;
  } failures[] = {{true, true, "TypeError: Failed to convert left-hand-side of == to a primitive."},
                  {true, false, "TypeError: Failed to convert right-hand-side of == to a primitive."},
                  {false, true, "TypeError: Comparison failed to convert left argument to primitive value."},
                  {false, false, "TypeError: Comparison failed to convert left argument to primitive value."}};
  for (const auto& c : failures) {
    SCOPED_TRACE(c.error);
    Errors().clear();
    const RValue& x = c.objectLeft ? noPrimitive : abc;
    const RValue& y = c.objectLeft ? abc : noPrimitive;
    RValue r = MakeUndefined();
    const std::string error = RuntimeErrorOf(
        [&] { EXPECT_EQ(c.equality ? AbstractEquality(&r, &x, &y) : RelationalCompare(&r, &x, &y, true), 1); });
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // A number conversion that fails leaves the integer where it was.
  int32_t keptInt = 7;
  uint32_t keptUint = 7;
  EXPECT_EQ(ToInt32(&keptInt, &noPrimitive), 1);
  EXPECT_EQ(ToUint32(&keptUint, &noPrimitive), 1);
  EXPECT_EQ(keptInt, 7);
  EXPECT_EQ(keptUint, 7u);
  const struct {
    double in;
    int32_t int32;
    uint32_t uint32;
    double integer;
  } integers[] = {{2147483648.0, -2147483647 - 1, 2147483648u, 2147483648.0},
                  {4294967295.0, -1, 4294967295u, 4294967295.0},
                  {-1.5, -1, 4294967295u, -1},
                  {-1, -1, 4294967295u, -1},
                  {-2.5, -2, 4294967294u, -2},
                  {nan, 0, 0u, 0},
                  {-inf, 0, 0u, -inf}};
  for (const auto& c : integers) {
    SCOPED_TRACE(c.in);
    const RValue v = MakeReal(c.in);
    int32_t i = 7;
    uint32_t u = 7;
    ASSERT_EQ(ToInt32(&i, &v), 0);
    ASSERT_EQ(ToUint32(&u, &v), 0);
    EXPECT_EQ(i, c.int32);
    EXPECT_EQ(u, c.uint32);
    EXPECT_EQ(ToIntegerOr(&v, 99), c.integer);
  }
  // isNaN and isFinite read their argument as a number, none as undefined.
  const struct {
    const char* name;
    std::vector<RValue> args;
    bool answer;
  } tests[] = {{"isNaN", {abc}, true},
               {"isNaN", {one}, false},
               {"isNaN", {}, true},
               {"isFinite", {twelve}, true},
               {"isFinite", {MakeReal(inf)}, false},
               {"isFinite", {MakeReal(nan)}, false},
               {"isFinite", {}, false}};
  for (const auto& c : tests) {
    SCOPED_TRACE(c.name);
    RValue fn = MakeUndefined();
    ASSERT_TRUE(Get(global, c.name, &fn));
    std::vector<RValue> args = c.args;
    RValue r = MakeUndefined();
    const RValue self = MakeUndefined();
    ASSERT_EQ(js::Call(&self, &r, fn.obj, static_cast<int>(args.size()), args.data()), 0);
    EXPECT_EQ(r.Kind(), KIND_BOOL);
    EXPECT_EQ(r.real, c.answer ? 1.0 : 0.0);
    RValue_Free(&fn);
  }
  for (RValue* v : {&one, &abc, &ab, &a, &b, &eAcute, &z, &smile, &ufffd, &twelve, &longA3, &longA2, &bigA})
    RValue_Free(v);
}

// An object value that holds no object (the arguments slot of a run that
// made no arguments object) compares as null: equal to null and undefined
// only, and a number of 0 for an order.
TEST_F(ObjectModel, AnObjectValueWithoutAnObjectComparesAsNull) {
  using namespace js;
  RValue none = MakeUndefined();
  none.kind = KIND_OBJECT;
  none.obj = nullptr;
  RValue null = MakeUndefined(), text = TextValue("null");
  null.kind = KIND_NULL;
  const RValue object = ObjectValue(NewObject(R().objectProto, "Object"));
  const struct {
    RValue other;
    bool equal;
  } cases[] = {{MakeReal(0), false}, {null, true},    {MakeUndefined(), true}, {none, true},
               {text, false},        {object, false}, {MakeBool(false), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(&c.other));
    RValue r = MakeUndefined();
    ASSERT_EQ(AbstractEquality(&r, &none, &c.other), 0);
    EXPECT_EQ(r.real, c.equal ? 1.0 : 0.0);
    ASSERT_EQ(AbstractEquality(&r, &c.other, &none), 0);
    EXPECT_EQ(r.real, c.equal ? 1.0 : 0.0);
  }
  const RValue one = MakeReal(1);
  RValue r = MakeUndefined();
  ASSERT_EQ(RelationalCompare(&r, &none, &one, true), 0);
  EXPECT_EQ(r.real, 1.0);
  RValue_Free(&text);
}

// Math.round takes a half to the even neighbour and answers as a 32-bit
// integer holds it: no -0, and the smallest integer outside that range.
TEST_F(ObjectModel, MathRoundAnswersAsA32BitInteger) {
  using namespace js;
  RValue round = GlobalMethod(global, "Math", "round");
  ASSERT_TRUE(IsObject(&round));
  const struct {
    double in, out;
  } cases[] = {{2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {-0.4, 0},
               {-0.5, 0},
               {-0.0, 0},
               {0.5, 0},
               {-1.5, -2},
               {3e9, -2147483648.0},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    RValue arg = MakeReal(c.in), r = MakeUndefined();
    const RValue self = MakeUndefined();
    ASSERT_EQ(js::Call(&self, &r, round.obj, 1, &arg), 0);
    EXPECT_EQ(r.real, c.out);
    EXPECT_FALSE(std::signbit(r.real) && c.out == 0) << "a negative zero";
  }
  RValue_Free(&round);
}

// An error's text reads its name and makes it a text before it reads its
// message; an empty one of the two leaves the other alone.
TEST_F(ObjectModel, ErrorToStringReadsTheNameWhollyBeforeTheMessage) {
  using namespace js;
  static std::vector<std::string> steps;
  steps.clear();
  VXObjectBase* error = NewObject(R().errorProtos[5], "Error");
  VXObjectBase* name = NewObject(R().objectProto, "Object");
  Define(name, "toString",
         ObjectValue(NewNativeFunction(
             [](RValue* result, CInstance*, CInstance*, int, RValue*) {
               steps.emplace_back("name text");
               SetText(result, "Odd");
             },
             0)),
         kMethodAttributes);
  Define(error, "name", ObjectValue(name), kAllAttributes);
  VXObjectBase* descriptor = NewObject(R().objectProto, "Object");
  Define(descriptor, "get",
         ObjectValue(NewNativeFunction(
             [](RValue* result, CInstance*, CInstance*, int, RValue*) {
               steps.emplace_back("message read");
               SetText(result, "broken");
             },
             0)),
         kAllAttributes);
  RValue define = GlobalMethod(global, "Object", "defineProperty");
  ASSERT_TRUE(DefineByScript(define, error, "message", descriptor));
  RValue_Free(&define);
  RValue toString = MakeUndefined();
  ASSERT_TRUE(Get(error, "toString", &toString));
  const auto text = [&](VXObjectBase* receiver) {
    RValue r = MakeUndefined();
    const RValue self = ObjectValue(receiver);
    EXPECT_EQ(js::Call(&self, &r, toString.obj, 0, nullptr), 0);
    std::string out = Text(&r);
    RValue_Free(&r);
    return out;
  };
  EXPECT_EQ(text(error), "Odd: broken");
  EXPECT_EQ(steps, (std::vector<std::string>{"name text", "message read"}));
  EXPECT_EQ(text(NewError(5, "")), "TypeError");
  EXPECT_EQ(text(NewError(2, "far")), "RangeError: far");
  VXObjectBase* unnamed = NewError(0, "only this");
  RValue empty = TextValue("");
  Define(unnamed, "name", empty, kAllAttributes);
  RValue_Free(&empty);
  EXPECT_EQ(text(unnamed), "only this");
  RValue_Free(&toString);
}

// The library's set-up makes Math, then Boolean, then the seven error kinds
// and then Number.
TEST_F(ObjectModel, NumberIsSetUpAfterTheErrorKinds) {
  using namespace js;
  RValue math = MakeUndefined();
  ASSERT_TRUE(Get(global, "Math", &math));
  EXPECT_LT(math.obj->tableIndex, R().booleanProto->tableIndex);
  EXPECT_LT(R().booleanProto->tableIndex, R().errorProtos[0]->tableIndex);
  for (int k = 1; k < 7; ++k) EXPECT_LT(R().errorProtos[k - 1]->tableIndex, R().errorProtos[k]->tableIndex);
  EXPECT_LT(R().errorProtos[6]->tableIndex, R().numberProto->tableIndex);
  RValue_Free(&math);
}

// Two bools are equal by their numbers, as a bool and a number are: a
// negated true (a bool holding -1) equals -1 and not true.
TEST_F(ObjectModel, BoolsAreEqualByTheirNumbers) {
  using namespace js;
  RValue minusTrue = MakeBool(true);
  minusTrue.real = -1;
  const RValue yes = MakeBool(true), no = MakeBool(false), minusOne = MakeReal(-1);
  // == and === agree on two bools; a bool and a number are == by their
  // numbers and never ===.
  const struct {
    RValue x, y;
    bool equal, strict;
  } cases[] = {{minusTrue, yes, false, false},
               {yes, minusTrue, false, false},
               {minusTrue, minusOne, true, false},
               {minusTrue, minusTrue, true, true},
               {yes, yes, true, true},
               {no, no, true, true},
               {yes, no, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x.real << " == " << c.y.real);
    RValue r = MakeUndefined();
    ASSERT_EQ(AbstractEquality(&r, &c.x, &c.y), 0);
    EXPECT_EQ(r.real, c.equal ? 1.0 : 0.0);
    EXPECT_EQ(StrictEquals(&c.x, &c.y), c.strict);
  }
}

// The default sort order puts undefined after every other value and orders
// the rest by their texts' bytes; an element with no text stops the sort
// with its TypeError and leaves the array as it was.
TEST_F(ObjectModel, TheDefaultSortOrderNeedsATextOfEveryElement) {
  using namespace js;
  RValue sort = GlobalMethod(global, "Array", "prototype");
  ASSERT_TRUE(IsObject(&sort));
  RValue method = MakeUndefined();
  ASSERT_TRUE(Get(sort.obj, "sort", &method));
  RValue_Free(&sort);
  RValue ten = TextValue("10");
  VXObjectBase* numbers = NewArray(0);
  for (const RValue& v : {MakeUndefined(), MakeReal(9), MakeUndefined(), ten, MakeReal(1)})
    ArraySet(numbers, ArrayLength(numbers), &v);
  RValue r = MakeUndefined();
  RValue self = ObjectValue(numbers);
  ASSERT_EQ(js::Call(&self, &r, method.obj, 0, nullptr), 0);
  RValue_Free(&r);
  std::vector<std::string> order;
  for (uint32_t i = 0; i < ArrayLength(numbers); ++i) order.push_back(Text(ArrayElement(numbers, i)));
  EXPECT_EQ(order, (std::vector<std::string>{"1", "10", "9", "undefined", "undefined"}));

  VXObjectBase* stubborn = NewObject(R().objectProto, "Object");
  const auto giveObject = [](RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(result);
    *result = ObjectValue(NewObject(R().objectProto, "Object"));
  };
  Define(stubborn, "valueOf", ObjectValue(NewNativeFunction(giveObject, 0)), kMethodAttributes);
  Define(stubborn, "toString", ObjectValue(NewNativeFunction(giveObject, 0)), kMethodAttributes);
  VXObjectBase* mixed = NewArray(0);
  const RValue b = ten, a = ObjectValue(stubborn);
  ArraySet(mixed, 0, &b);
  ArraySet(mixed, 1, &a);
  self = ObjectValue(mixed);
  const std::string error = RuntimeErrorOf([&] { js::Call(&self, &r, method.obj, 0, nullptr); });
  EXPECT_NE(error.find("TypeError: Could not convert array entry to string in call to Array.prototype.sort."),
            std::string::npos)
      << error;
  RValue_Free(&r);
  EXPECT_EQ(Text(ArrayElement(mixed, 0)), "10");
  EXPECT_EQ(ArrayElement(mixed, 1)->obj, stubborn);
  RValue_Free(&method);
  RValue_Free(&ten);
}

// The Number methods' digit counts: a count out of range is the RangeError
// before NaN is looked at, except for toPrecision, which answers NaN first.
TEST_F(ObjectModel, NumberDigitCountsAreCheckedInTheirOrder) {
  using namespace js;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  RValue proto = GlobalMethod(global, "Number", "prototype");
  ASSERT_TRUE(IsObject(&proto));
  struct Case {
    const char* method;
    double x;
    std::vector<double> args;  // NaN stands for undefined
    const char* text;          // or the start of the error
  };
  const Case cases[] = {
      {"toFixed", 1.005, {2}, "1.00"},
      {"toFixed", 2.5, {0}, "2"},
      {"toFixed", 1, {20}, "1.00000000000000000000"},
      {"toFixed", 1, {}, "1"},
      {"toFixed", 1, {-1}, "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
      {"toFixed", nan, {21}, "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
      {"toFixed", nan, {2}, "NaN"},
      {"toFixed", -1e21, {2}, "-1e+21"},
      {"toExponential", 123.456, {}, "1.23456e+02"},
      {"toExponential", 123.456, {nan}, "1.23456e+02"},
      {"toExponential", 123.456, {0}, "1e+02"},
      {"toExponential",
       nan,
       {21},
       "RangeError: Number.prototype.toExponential fraction digits should be >= 1 and <= 20"},
      {"toExponential", nan, {3}, "NaN"},
      {"toPrecision", 100, {5}, "100.00"},
      {"toPrecision", -100, {5}, "-100.0"},
      {"toPrecision", 123.456, {1}, "1e+02"},
      {"toPrecision", 123.456, {}, "123.456"},
      {"toPrecision", 123.456, {nan}, "123.456"},
      {"toPrecision", 1, {0}, "RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
      {"toPrecision", 1, {21}, "RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
      {"toPrecision", nan, {0}, "NaN"},
      {"toLocaleString", 0.5, {}, "0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " of " << c.x);
    RValue method = MakeUndefined();
    ASSERT_TRUE(Get(proto.obj, c.method, &method));
    const RValue x = MakeReal(c.x);
    const RValue self = ObjectValue(ToObject(&x));
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(std::isnan(a) ? MakeUndefined() : MakeReal(a));
    RValue r = MakeUndefined();
    const std::string error = RuntimeErrorOf(
        [&] { js::Call(&self, &r, method.obj, static_cast<int>(args.size()), args.data()); });
    if (std::strncmp(c.text, "RangeError", 10) == 0) {
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(Text(&r), c.text);
    }
    RValue_Free(&r);
    RValue_Free(&method);
  }
  RValue_Free(&proto);
}

// The Math functions read NaN and the infinities as 0 and never raise for a
// numeric domain; pow decides zeros and a zero power itself.
TEST_F(ObjectModel, MathFunctionsFollowTheirZerosAndDomains) {
  using namespace js;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<double> args;
    double result;  // NaN: NaN
    bool negative;  // the sign bit of the result
  };
  const Case cases[] = {
      {"pow", {2, 10}, 1024, false},   {"pow", {-8, 1.0 / 3}, nan, false},
      {"pow", {nan, 0}, 1, false},     {"pow", {inf, 0}, 1, false},
      {"pow", {0, -1}, inf, false},    {"pow", {-0.0, -3}, -inf, true},
      {"pow", {-0.0, -2}, inf, false}, {"pow", {-0.0, 3}, 0, true},
      {"pow", {-0.0, 2}, 0, false},    {"pow", {0, 3}, 0, false},
      {"pow", {-2, 3}, -8, true},      {"pow", {2}, nan, false},
      {"max", {}, -inf, true},         {"min", {}, inf, false},
      {"max", {1, nan}, 1, false},     {"min", {1, nan}, 0, false},
      {"max", {-1, inf}, 0, false},    {"atan2", {1}, nan, false},
      {"abs", {}, nan, false},         {"abs", {nan}, 0, false},
      {"floor", {-inf}, 0, false},     {"sqrt", {-1}, nan, false},
      {"acos", {2}, nan, false},       {"log", {-1}, nan, false},
      {"atan2", {0, -1}, M_PI, false}, {"ceil", {-0.5}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " of " << c.args.size() << " arguments");
    RValue fn = GlobalMethod(global, "Math", c.name);
    ASSERT_TRUE(IsObject(&fn));
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(MakeReal(a));
    RValue r = MakeUndefined();
    const RValue self = MakeUndefined();
    ASSERT_EQ(js::Call(&self, &r, fn.obj, static_cast<int>(args.size()), args.data()), 0);
    EXPECT_EQ(r.Kind(), KIND_REAL);
    if (std::isnan(c.result)) {
      EXPECT_TRUE(std::isnan(r.real)) << r.real;
    } else {
      EXPECT_EQ(r.real, c.result);
      EXPECT_EQ(std::signbit(r.real), c.negative);
    }
    RValue_Free(&fn);
  }
}

// Boolean's methods take only objects of class Boolean; one without a value
// of its own reads "unknown-bool" and leaves valueOf's result alone, and
// valueOf is true for any payload but all-zero bytes.
TEST_F(ObjectModel, BooleanMethodsReadTheStoredValue) {
  using namespace js;
  RValue proto = GlobalMethod(global, "Boolean", "prototype");
  ASSERT_TRUE(IsObject(&proto));
  RValue toString = MakeUndefined(), valueOf = MakeUndefined();
  ASSERT_TRUE(Get(proto.obj, "toString", &toString));
  ASSERT_TRUE(Get(proto.obj, "valueOf", &valueOf));
  const auto call = [&](const RValue& method, VXObjectBase* receiver, RValue* r) {
    const RValue self = ObjectValue(receiver);
    return RuntimeErrorOf([&] { js::Call(&self, r, method.obj, 0, nullptr); });
  };
  VXObjectBase* empty = NewObject(R().booleanProto, "Boolean");
  VXObjectBase* minusZero = NewObject(R().booleanProto, "Boolean");
  Define(minusZero, "[[PrimitiveValue]]", MakeReal(-0.0), 0);
  RValue r = MakeUndefined();
  EXPECT_EQ(call(toString, empty, &r), "");
  EXPECT_EQ(Text(&r), "unknown-bool");
  RValue_Free(&r);
  r = MakeReal(7);
  EXPECT_EQ(call(valueOf, empty, &r), "");
  EXPECT_EQ(r.Kind(), KIND_REAL);
  EXPECT_EQ(r.real, 7.0);
  EXPECT_EQ(call(valueOf, minusZero, &r), "");
  EXPECT_EQ(r.Kind(), KIND_BOOL);
  EXPECT_EQ(r.real, 1.0);
  EXPECT_EQ(call(valueOf, R().booleanProto, &r), "");
  EXPECT_EQ(r.real, 0.0);
  EXPECT_EQ(call(toString, R().booleanProto, &r), "");
  EXPECT_EQ(Text(&r), "false");
  RValue_Free(&r);
  const RValue five = MakeReal(5);
  VXObjectBase* number = ToObject(&five);
  EXPECT_NE(call(toString, number, &r).find("TypeError: Boolean.toString : object is not a Boolean"),
            std::string::npos);
  EXPECT_NE(call(valueOf, number, &r).find("TypeError: Boolean.valueOf : object is not a Boolean"), std::string::npos);
  RValue_Free(&r);
  RValue_Free(&toString);
  RValue_Free(&valueOf);
  RValue_Free(&proto);
}

// The relational comparison makes its operands primitives in the order its
// flag names, and stops at the first that has none.
TEST_F(ObjectModel, RelationalComparisonConvertsInTheOrderItIsGiven) {
  using namespace js;
  static std::vector<std::string> steps;
  const auto logged = [](const char* name, bool primitive) {
    VXObjectBase* o = NewObject(R().objectProto, "Object");
    RValue tag = TextValue(name);
    Define(o, "tag", tag, kAllAttributes);
    RValue_Free(&tag);
    const BuiltinRoutine valueOf = [](RValue* result, CInstance* self, CInstance*, int, RValue*) {
      RValue t = MakeUndefined();
      Get(ThisObject(self), "tag", &t);
      steps.push_back(Text(&t));
      RValue_Free(&t);
      RValue_Free(result);
      *result = MakeReal(static_cast<double>(steps.size()));
    };
    const BuiltinRoutine giveObject = [](RValue* result, CInstance* self, CInstance*, int, RValue*) {
      RValue t = MakeUndefined();
      Get(ThisObject(self), "tag", &t);
      steps.push_back(Text(&t));
      RValue_Free(&t);
      RValue_Free(result);
      *result = ObjectValue(NewObject(R().objectProto, "Object"));
    };
    Define(o, "valueOf", ObjectValue(NewNativeFunction(primitive ? valueOf : giveObject, 0)), kMethodAttributes);
    Define(o, "toString", ObjectValue(NewNativeFunction(giveObject, 0)), kMethodAttributes);
    return ObjectValue(o);
  };
  const RValue x = logged("x", true), y = logged("y", true), none = logged("none", false);
  RValue r = MakeUndefined();
  steps.clear();
  ASSERT_EQ(RelationalCompare(&r, &x, &y, true), 0);
  EXPECT_EQ(steps, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(r.real, 1.0);  // x took 1, y 2
  steps.clear();
  ASSERT_EQ(RelationalCompare(&r, &x, &y, false), 0);
  EXPECT_EQ(steps, (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(r.real, 0.0);  // y took 1, x 2
  steps.clear();
  RuntimeErrorOf([&] { EXPECT_EQ(RelationalCompare(&r, &none, &y, true), 1); });
  EXPECT_EQ(steps, (std::vector<std::string>{"none", "none"}));
}

// An assignment to an element is a new element when the index is past the
// length, a hole or an element holding undefined: an array that takes no new
// properties refuses it and keeps its length. An element with a value is
// replaced all the same.
TEST_F(ObjectModel, AnArrayThatTakesNoNewPropertiesRefusesNewElements) {
  using namespace js;
  VXObjectBase* a = NewArray(3);  // three holes
  const RValue one = MakeReal(1), nine = MakeReal(9);
  ArraySet(a, 0, &one);
  const RValue undefined = MakeUndefined();
  ArraySet(a, 2, &undefined);
  RValue r = CallReturning(GlobalMethod(global, "Object", "preventExtensions"), MakeUndefined(), {ObjectValue(a)});
  RValue_Free(&r);
  struct Case {
    const char* name;
    bool stored;
  };
  for (const Case& c : {Case{"5", false}, Case{"3", false}, Case{"1", false}, Case{"2", false}, Case{"0", true}}) {
    SCOPED_TRACE(c.name);
    Put(a, c.name, &nine);
    EXPECT_EQ(ArrayLength(a), 3u);
    RValue v = MakeUndefined();
    ASSERT_TRUE(Get(a, c.name, &v));
    EXPECT_EQ(v.Kind() == KIND_REAL && v.real == 9, c.stored);
    RValue_Free(&v);
  }
  // The array's own methods are not assignments: push still appends.
  RValue push = MakeUndefined();
  ASSERT_TRUE(Get(a, "push", &push));
  r = CallReturning(push, ObjectValue(a), {nine});
  EXPECT_EQ(r.real, 4);
  RValue_Free(&r);
}

// A property holding undefined counts as absent for an assignment: a
// read-only property of the nearest prototype that holds the name with a
// value refuses it, as it would without the own one; a writable one, or one
// holding undefined, lets it through, and the object's own property (new, or
// the one that held undefined) takes the value with all three attributes.
TEST_F(ObjectModel, APropertyHoldingUndefinedNeitherHidesNorIsARefusingInheritedOne) {
  using namespace js;
  struct Case {
    RValue inherited;
    uint32_t attributes;
    bool stored;
  };
  for (const bool own : {true, false}) {
    for (const Case& c : {Case{MakeReal(1), 0, false}, Case{MakeReal(1), kEnumerable, false},
                          Case{MakeReal(1), kWritable, true}, Case{MakeUndefined(), 0, true}}) {
      SCOPED_TRACE(testing::Message() << (own ? "own undefined, " : "no own, ") << "inherited kind "
                                      << c.inherited.Kind() << " attributes " << c.attributes);
      VXObjectBase* p = NewObject(R().objectProto, "Object");
      Define(p, "x", c.inherited, c.attributes);
      VXObjectBase* o = NewObject(NewObject(p, "Object"), "Object");
      if (own) Define(o, "x", MakeUndefined(), kWritable);
      const RValue nine = MakeReal(9);
      Put(o, "x", &nine);
      const RValue* x = OwnProperty(o, "x");
      ASSERT_EQ(x != nullptr, own || c.stored);
      if (x) {
        EXPECT_EQ(x->Kind() == KIND_REAL && x->real == 9, c.stored);
        EXPECT_EQ(x->flags & kAllAttributes, c.stored ? kAllAttributes : kWritable);
      }
      EXPECT_EQ(OwnProperty(p, "x")->Kind(), c.inherited.Kind()) << "the prototype's is left as it was";
    }
  }
}

// Defining an element through Object.defineProperty stores its value into
// the element store, which keeps no attributes of the descriptor: the element
// stays writable, and an assignment replaces its value. Every element stored
// carries the same attributes, those a script's assignment gives.
TEST_F(ObjectModel, AnElementDefinedReadOnlyKeepsItsValueOnlyAndAnAssignmentReplacesIt) {
  using namespace js;
  RValue define = GlobalMethod(global, "Object", "defineProperty");
  VXObjectBase* a = NewArray(0);
  const RValue one = MakeReal(1), two = MakeReal(2);
  ArraySet(a, 0, &one);
  VXObjectBase* d = NewObject(R().objectProto, "Object");
  Define(d, "value", MakeReal(5), kAllAttributes);
  for (const char* flag : {"writable", "enumerable", "configurable"}) Define(d, flag, MakeBool(false), kAllAttributes);
  ASSERT_TRUE(DefineByScript(define, a, "0", d));
  ASSERT_TRUE(DefineByScript(define, a, "1", d));
  EXPECT_EQ(ArrayLength(a), 2u);
  EXPECT_EQ(OwnProperty(a, "0"), nullptr) << "no named property beside the element";
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ArrayElement(a, i)->real, 5);
    EXPECT_EQ(ArrayElement(a, i)->flags & kAllAttributes, kAllAttributes);
  }
  Put(a, "0", &two);
  EXPECT_EQ(ArrayElement(a, 0)->real, 2);
  EXPECT_EQ(ArrayElement(a, 0)->flags & kAllAttributes, kAllAttributes);
  RValue_Free(&define);
}

// Function.prototype's call and apply run the receiver on the object given
// (a primitive as its object, undefined and null as the scope chain's head)
// with the arguments after the first, or the list's elements; a receiver
// that is no function is named in their TypeErrors. toString gives the same
// text for every function and refuses any other object.
TEST_F(ObjectModel, FunctionMethodsCallTheirReceiverOnTheObjectGiven) {
  using namespace js;
  struct Seen {
    VXObjectBase* self;
    std::string cls;
    int argc;
  };
  static std::vector<Seen> seen;
  const BuiltinRoutine note = [](RValue* result, CInstance* self, CInstance*, int argc, RValue*) {
    seen.push_back({ThisObject(self), ClassOf(ThisObject(self)), argc});
    RValue_Free(result);
    *result = MakeReal(0);
  };
  VXObjectBase* head = NewObject(R().objectProto, "Object");
  VXObjectBase* given = NewObject(R().objectProto, "Object");
  g_VMGame.objectModel.scopeChainHead = head;
  RValue proto = GlobalMethod(global, "Function", "prototype");
  RValue list = MakeUndefined();
  {
    VXObjectBase* a = NewArray(0);
    const RValue one = MakeReal(1), two = MakeReal(2);
    ArraySet(a, 0, &one);
    ArraySet(a, 1, &two);
    list = ObjectValue(a);
  }
  VXObjectBase* huge = NewObject(R().objectProto, "Object");
  Define(huge, "length", MakeReal(4e9), kAllAttributes);
  RValue null = MakeUndefined();
  null.kind = KIND_NULL;
  struct Case {
    const char* method;
    std::vector<RValue> args;
    VXObjectBase* self;  // null: a new Number object
    int argc;
  };
  const Case cases[] = {
      {"call", {}, head, 0},
      {"call", {ObjectValue(given)}, given, 0},
      {"call", {ObjectValue(given), MakeReal(1), MakeReal(2)}, given, 2},
      {"call", {null, MakeReal(1)}, head, 1},
      {"call", {MakeReal(5)}, nullptr, 0},
      {"apply", {null, list}, head, 2},
      {"apply", {ObjectValue(given)}, given, 0},
      {"apply", {MakeUndefined(), null}, head, 0},
      // A "length" the script set past any list the runner would allocate.
      {"apply", {null, ObjectValue(huge)}, head, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " with " << c.args.size() << " arguments");
    seen.clear();
    RValue method = MakeUndefined();
    ASSERT_TRUE(Get(proto.obj, c.method, &method));
    RValue r = CallReturning(method, ObjectValue(NewNativeFunction(note, 0)), c.args);
    ASSERT_EQ(seen.size(), 1u);
    if (c.self) {
      EXPECT_EQ(seen[0].self, c.self);
    } else {
      EXPECT_EQ(seen[0].cls, "Number");
    }
    EXPECT_EQ(seen[0].argc, c.argc);
    RValue_Free(&r);
  }
  g_VMGame.objectModel.scopeChainHead = global;

  const auto thrown = [&](const char* name, const RValue& receiver) {
    RValue method = MakeUndefined(), r = MakeReal(9);
    Get(proto.obj, name, &method);
    const std::string text = RuntimeErrorOf([&] { js::Call(&receiver, &r, method.obj, 0, nullptr); });
    EXPECT_EQ(r.real, 9) << name << ": the result is left as it was";
    RValue_Free(&method);
    return text;
  };
  const RValue plain = ObjectValue(given);
  EXPECT_NE(thrown("call", plain).find("Using Function.prototype.call on a non-callable object"), std::string::npos);
  EXPECT_NE(thrown("apply", plain).find("Using Function.prototype.apply on a non-callable object"), std::string::npos);
  EXPECT_NE(thrown("toString", plain).find("NoMessage"), std::string::npos);
  EXPECT_NE(thrown("toString", proto).find("NoMessage"), std::string::npos) << "Function.prototype is no function";
  RValue toString = MakeUndefined();
  ASSERT_TRUE(Get(proto.obj, "toString", &toString));
  for (const char* holder : {"Object", "Math"}) {
    RValue fn = MakeUndefined(), h = MakeUndefined();
    Get(global, holder, &h);
    Get(h.obj, std::strcmp(holder, "Math") == 0 ? "max" : "keys", &fn);
    RValue text = CallReturning(toString, fn, {});
    EXPECT_EQ(Text(&text), "function () {}") << holder;
    toString = MakeUndefined();
    Get(proto.obj, "toString", &toString);
    for (RValue* v : {&fn, &h, &text}) RValue_Free(v);
  }
  RValue_Free(&toString);
  RValue_Free(&proto);
}

// A receiver given to call or apply that is neither an object nor one of the
// script's primitives (a runner array or pointer) has no object form: the
// function runs on the scope chain's head, and nothing is reported.
TEST_F(ObjectModel, CallAndApplyRunOnTheScopeChainsHeadForARunnerValue) {
  using namespace js;
  static VXObjectBase* seenSelf = nullptr;
  const BuiltinRoutine note = [](RValue* result, CInstance* self, CInstance*, int, RValue*) {
    seenSelf = ThisObject(self);
    RValue_Free(result);
    *result = MakeReal(0);
  };
  VXObjectBase* head = NewObject(R().objectProto, "Object");
  g_VMGame.objectModel.scopeChainHead = head;
  RValue proto = GlobalMethod(global, "Function", "prototype");
  int cell = 0;
  RValue array = MakeUndefined();
  array.kind = KIND_ARRAY;  // an array value with no record
  for (const char* method : {"call", "apply"}) {
    for (const RValue& receiver : {MakePtr(&cell), array}) {
      SCOPED_TRACE(testing::Message() << method << " on kind " << receiver.Kind());
      seenSelf = nullptr;
      RValue fn = MakeUndefined(), r = MakeUndefined();
      ASSERT_TRUE(Get(proto.obj, method, &fn));
      const RValue function = ObjectValue(NewNativeFunction(note, 0));
      RValue arg = receiver;
      EXPECT_EQ(RuntimeErrorOf([&] { js::Call(&function, &r, fn.obj, 1, &arg); }), "");
      EXPECT_EQ(seenSelf, head);
      RValue_Free(&fn);
      RValue_Free(&r);
    }
  }
  g_VMGame.objectModel.scopeChainHead = global;
  RValue_Free(&proto);
}

// A descriptor's fields are read as a property read finds them: a field that
// the descriptor object inherits as an accessor runs its getter on the
// prototype that holds it. The getter here answers with the object it ran on.
TEST_F(ObjectModel, ADescriptorsInheritedFieldRunsItsGetterOnThePrototype) {
  using namespace js;
  const BuiltinRoutine self = [](RValue* result, CInstance* on, CInstance*, int, RValue*) {
    RValue_Free(result);
    *result = ObjectValue(ThisObject(on));
  };
  VXObjectBase* proto = NewObject(R().objectProto, "Object");
  DefineAccessor(proto, "value", self);
  VXObjectBase* descriptor = NewObject(proto, "Object");
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  RValue define = GlobalMethod(global, "Object", "defineProperty");
  ASSERT_TRUE(DefineByScript(define, o, "x", descriptor));
  const RValue* x = OwnProperty(o, "x");
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(IsObject(x));
  EXPECT_EQ(x->obj, proto);
  RValue_Free(&define);
}

// An assignment to a property an object inherits as an accessor runs the
// setter on the object assigned to; an object that takes no new properties
// refuses such an assignment, and the setter does not run.
TEST_F(ObjectModel, AnInheritedSetterRunsOnlyForAnObjectThatTakesNewProperties) {
  using namespace js;
  static std::vector<std::pair<VXObjectBase*, double>> set;
  const BuiltinRoutine note = [](RValue* result, CInstance* on, CInstance*, int argc, RValue* args) {
    set.emplace_back(ThisObject(on), argc > 0 ? args[0].real : -1);
    RValue_Free(result);
    *result = MakeUndefined();
  };
  set.clear();
  VXObjectBase* proto = NewObject(R().objectProto, "Object");
  DefineAccessor(proto, "x", nullptr, note);
  VXObjectBase* open = NewObject(proto, "Object");
  VXObjectBase* closed = NewObject(proto, "Object");
  RValue prevent = GlobalMethod(global, "Object", "preventExtensions");
  RValue ignored = CallReturning(prevent, MakeUndefined(), {ObjectValue(closed)});
  RValue_Free(&ignored);
  const RValue one = MakeReal(1), two = MakeReal(2);
  Put(open, "x", &one);
  Put(closed, "x", &two);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].first, open);
  EXPECT_EQ(set[0].second, 1);
  EXPECT_EQ(OwnProperty(open, "x"), nullptr);
  EXPECT_EQ(OwnProperty(closed, "x"), nullptr);
}
