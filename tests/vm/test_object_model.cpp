// The object model's pieces that bytecode packages cannot show directly: the
// collection of unreachable objects (cycles included, closures' scope chains
// kept), the debugger's view of a script object, the array length limit with
// no handler, and text decoding that never reads past a cut sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/core_host.h"
#include "runner/core/function_table.h"
#include "runner/vm/debugger.h"
#include "runner/vm/debugger_wire.h"
#include "runner/vm/gc.h"
#include "runner/vm/js_internal.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm.h"
#include "runner/world/script_list.h"

namespace {

std::vector<std::string>& Errors() {
  static std::vector<std::string> errors;
  return errors;
}

class ObjectModel : public ::testing::Test {
 protected:
  void SetUp() override {
    Errors().clear();
    VM_SetErrorSink([](const char* text) { Errors().push_back(text); });
    global = VXObjectBase::Allocate(0, KIND_UNSET);
    JS_InitRuntime(global);
  }
  void TearDown() override {
    JS_FreeRuntime();
    VM_SetErrorSink(nullptr);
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
  };
  for (const Case& c : cases) EXPECT_EQ(js::ToUtf16(c.text), c.expected) << c.text;
  EXPECT_EQ(js::FromUtf16(u"\xD83D"), "\xEF\xBF\xBD");  // a lone half cannot be UTF-8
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
      {"Function.prototype", 6, -1},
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

// A runner built-in reached by name reads the fixed arguments its entry
// declares, so a script call with another count is reported and the routine
// never runs (it would read past the arguments it was given).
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
  host.reportError = [](const char* text, bool) { reported.push_back(text); };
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

  Core_InstallHost(previous);
  RValue_Free(&fn);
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
  JS_FreeRuntime();
  EXPECT_FALSE(JS_CallValue(nullptr, &fn, 1, args, &result)) << "the model is off";
  EXPECT_EQ(seenArgc, -1);
  JS_InitRuntime(global = VXObjectBase::Allocate(0, KIND_UNSET));  // for TearDown
}

}  // namespace
