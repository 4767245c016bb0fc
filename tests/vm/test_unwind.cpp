// A throw on its way to a try handler: what the frames it leaves and the try
// block it lands in pushed is released, whether the throw came from a call,
// from a frame further in, from a run nested inside an instruction or from an
// instruction that is no call at all (an operator whose conversion throws, a
// property read of undefined). The held text's reference count shows every
// copy of it that stayed on a stack; LeakSanitizer catches the rest.
#include <functional>
#include <string>

#include "runner/vm/js_internal.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/vm_debug_bridge.h"
#include "runner/vm/vm_lifetime.h"
#include "tests/vm/vm_fixture.h"

namespace vmtest {
namespace {

RValue g_held = MakeUndefined();
VXObjectBase* g_bad = nullptr;
VXObjectBase* g_opaque = nullptr;

// t_held(): a counted copy of the held text.
BUILTIN_ROUTINE(THeld) { RValue_Copy(result, &g_held); }
// t_undef(): undefined.
BUILTIN_ROUTINE(TUndef) { RValue_Release(result); }
// t_bad(): an object whose valueOf and toString throw the number 7.
BUILTIN_ROUTINE(TBad) {
  RValue_Release(result);
  *result = js::ObjectValue(g_bad);
}
// t_opaque(): an object with no primitive value (valueOf and toString are
// not functions).
BUILTIN_ROUTINE(TOpaque) {
  RValue_Release(result);
  *result = js::ObjectValue(g_opaque);
}
// t_hook_function(): the try hook as a function value.
int32_t g_tryHook = -1;
BUILTIN_ROUTINE(THookFunction) {
  RValue_Release(result);
  *result = js::ObjectValue(js::NewRunnerBuiltinFunction(g_tryHook));
}
BUILTIN_ROUTINE(ThrowSeven) {
  const RValue seven = MakeReal(7);
  js::Throw(&seven);
}

// t_sort_five(): sorts [5, 4, 3, 2, 1] with a comparator that orders every
// pair until its fifth call, which throws the number 7; the array is left in
// g_sorted.
int g_compareCalls = 0;
VXObjectBase* g_sorted = nullptr;
BUILTIN_ROUTINE(CompareUntilTheFifth) {
  if (++g_compareCalls == 5) {
    const RValue seven = MakeReal(7);
    js::Throw(&seven);
    return;
  }
  RValue_Release(result);
  *result = MakeReal(-1);
}
BUILTIN_ROUTINE(TSortFive) {
  g_sorted = js::NewArray(0);
  for (uint32_t i = 0; i < 5; ++i) {
    const RValue v = MakeReal(5 - i);
    js::ArraySet(g_sorted, i, &v);
  }
  RValue compare = js::ObjectValue(js::NewNativeFunction(CompareUntilTheFifth, 2));
  RValue sort = MakeUndefined();
  js::Get(g_sorted, "sort", &sort);
  const RValue receiver = js::ObjectValue(g_sorted);
  js::Call(&receiver, result, sort.obj, 1, &compare);
  RValue_Free(&sort);
}

// t_reverse_half(): reverses {length: 2} holding "a" at g_reversePlace only,
// a place that cannot be deleted; the object is left in g_reversed.
const char* g_reversePlace = "0";
VXObjectBase* g_reversed = nullptr;
BUILTIN_ROUTINE(TReverseHalf) {
  g_reversed = js::NewObject(js::R().objectProto, "Object");
  js::Define(g_reversed, "length", MakeReal(2), js::kAllAttributes);
  RValue a = MakeUndefined();
  RValue_SetString(&a, "a");
  js::Define(g_reversed, g_reversePlace, a, js::kEnumerable | js::kWritable);
  RValue_Free(&a);
  RValue reverse = MakeUndefined();
  js::Get(js::R().arrayProto, "reverse", &reverse);
  const RValue receiver = js::ObjectValue(g_reversed);
  js::Call(&receiver, result, reverse.obj, 0, nullptr);
  RValue_Free(&reverse);
}

class Unwind : public VmTest {
 public:
  int32_t fHeld = -1, fUndef = -1, fBad = -1, fOpaque = -1, fTry = -1, fUntry = -1, fThrow = -1, fFinishCatch = -1;

  void SetUp() override {
    VmTest::SetUp();
    JS_RegisterHelperRoutines();
    Function_Add("t_held", THeld, 0, false);
    Function_Add("t_undef", TUndef, 0, false);
    Function_Add("t_bad", TBad, 0, false);
    Function_Find("t_held", &fHeld);
    Function_Find("t_undef", &fUndef);
    Function_Find("t_bad", &fBad);
    Function_Add("t_opaque", TOpaque, 0, false);
    Function_Find("t_opaque", &fOpaque);
    Function_Find("@@try_hook@@", &fTry);
    Function_Find("@@try_unhook@@", &fUntry);
    Function_Find("@@throw@@", &fThrow);
    Function_Find("@@finish_catch@@", &fFinishCatch);
    JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));
    g_bad = js::NewObject(js::R().objectProto, "Object");
    js::Method(g_bad, "valueOf", ThrowSeven, 0);
    js::Method(g_bad, "toString", ThrowSeven, 0);
    js::Define(js::R().global, "bad", js::ObjectValue(g_bad), js::kAllAttributes);
    g_opaque = js::NewObject(js::R().objectProto, "Object");
    js::Define(g_opaque, "valueOf", MakeReal(1), js::kAllAttributes);
    js::Define(g_opaque, "toString", MakeReal(1), js::kAllAttributes);
    js::Define(js::R().global, "opaque", js::ObjectValue(g_opaque), js::kAllAttributes);
    RValue_SetString(&g_held, "held");
  }
  void TearDown() override {
    VM_DebuggerHooks().releaseWatches();
    JS_FreeRuntime();
    RValue_Release(&g_held);
    VmTest::TearDown();
  }

  // try { body } catch (e) { handler, by default t_record(e) }, then
  // t_record("hello").
  void TryCatch(Asm& a, const std::function<void(Asm&)>& body, const std::function<void(Asm&)>& handler = nullptr) {
    const Asm::Label after = a.NewLabel();
    a.PushD(-1).Conv(D, V);  // no finally block
    a.PushInt(0);            // the catch offset, written once known
    const int32_t catchAt = a.Here() - 4;
    a.Conv(I, V).Call(fTry, 2).PopZ(V);
    body(a);
    a.Call(fUntry, 0).PopZ(V).Jmp(after);
    const int32_t handlerAt = a.Here();
    std::memcpy(&a.bytes[static_cast<size_t>(catchAt)], &handlerAt, 4);
    if (handler) {
      handler(a);
    } else {
      a.Call(fRecord, 1).PopZ(V);
    }
    a.Call(fFinishCatch, 0).PopZ(V);
    a.Bind(after);
    a.PushS(2).Conv(S, V).Call(fRecord, 1).PopZ(V);
  }
  void Held(Asm& a) { a.Call(fHeld, 0); }
  void Throw(Asm& a, double value) { a.PushD(value).Conv(D, V).Call(fThrow, 1).PopZ(V); }

  // try { scr_1(t_held()) } catch ...: scr_1 is given a held argument.
  void CallWithHeldArgument(Asm& main) {
    TryCatch(main, [this](Asm& a) {
      Held(a);
      a.Call(kVarBase + 1, 1).PopZ(V);
    });
  }

  // Runs main with scripts s0 and s1: it records the caught value and
  // "hello", reports no error and leaves no copy of the held text behind.
  void RunAndCheck(const Asm& main, const Asm& s0, const Asm& s1, const std::string& caught) {
    scripts.clear();
    AddScript(s0, "scr_0");
    AddScript(s1, "scr_1");
    RValue r = Run(main);
    RValue_Release(&r);
    EXPECT_EQ(RecordedText(), caught + ",hello");
    EXPECT_EQ(OnlyError(), "");
    EXPECT_EQ(g_held.str->references, 1);
    for (RValue& v : Recorded()) RValue_Release(&v);
    Recorded().clear();
    Errors().clear();
  }

  // The recorded values as text: numbers, texts and error names.
  static std::string RecordedText() {
    std::string out;
    for (const RValue& v : Recorded()) {
      if (!out.empty()) out += ",";
      if (v.Kind() == KIND_OBJECT) {
        RValue name = MakeUndefined();
        js::Get(v.obj, "name", &name);
        out += js::Text(&name);
        RValue_Free(&name);
      } else {
        out += js::Text(&v);
      }
    }
    return out;
  }
};

TEST_F(Unwind, FramesLeftByAThrowReleaseWhatTheyPushed) {
  struct Case {
    const char* name;
    std::function<void(Unwind&, Asm& main, Asm& s0, Asm& s1)> build;
  };
  const Case cases[] = {
      // Values and a text item beneath the throwing call, one frame in.
      {"one frame",
       [](Unwind& t, Asm& main, Asm& s0, Asm&) {
         t.TryCatch(main, [](Asm& a) { a.Call(kVarBase + 0, 0).PopZ(V); });
         s0.PushS(0);
         t.Held(s0);
         t.Held(s0);
         t.Throw(s0, 42);
       }},
      // Two frames: the caller's own items and the held argument it was
      // given go too.
      {"two frames",
       [](Unwind& t, Asm& main, Asm& s0, Asm& s1) {
         t.CallWithHeldArgument(main);
         t.Held(s1);
         s1.Call(kVarBase + 0, 0).PopZ(V).PopZ(V);
         t.Held(s0);
         t.Throw(s0, 42);
       }},
      // A throw from a called script's catch block.
      {"catch block",
       [](Unwind& t, Asm& main, Asm& s0, Asm&) {
         t.TryCatch(main, [](Asm& a) { a.Call(kVarBase + 0, 0).PopZ(V); });
         t.TryCatch(
             s0, [&t](Asm& a) { t.Throw(a, 1); },
             [&t](Asm& a) {
               a.PopZ(V);  // the caught value
               t.Held(a);
               t.Throw(a, 42);
               a.PopZ(V);
             });
       }},
      // The throw comes from a run nested inside a built-in (t_nested runs
      // script 0) called by a frame of the outer run.
      {"nested run",
       [](Unwind& t, Asm& main, Asm& s0, Asm& s1) {
         t.CallWithHeldArgument(main);
         t.Held(s1);
         s1.Call(t.fNested, 0).PopZ(V).PopZ(V);
         t.Held(s0);
         s0.PushS(0);
         t.Throw(s0, 42);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Asm main, s0, s1;
    c.build(*this, main, s0, s1);
    RunAndCheck(main, s0, s1, "42");
  }
}

// The try hook sends a throw to the handlers the verifier checked at its
// call; reached any other way (here as a function value) it would send one
// anywhere, and is refused.
TEST_F(Unwind, TheTryHookRunsOnlyWhereTheVerifierFoundIt) {
  g_tryHook = fTry;
  Function_Add("t_hook_function", THookFunction, 0, false);
  int32_t fHookFunction = -1, fScope = -1;
  Function_Find("t_hook_function", &fHookFunction);
  ASSERT_TRUE(Function_Find("@@GlobalScope@@", &fScope));
  Asm a;
  a.PushD(-1).Conv(D, V).PushInt(0).Conv(I, V);  // finally, catch: offset 0
  a.Call(fScope, 0).Call(fHookFunction, 0).Op(op::kCallV, V, 0, 2).PopZ(V);
  a.PushD(1).Conv(D, V).Call(fThrow, 1).PopZ(V);
  RValue r = Run(a);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "@@try_hook@@ called where the code has no try block");
  EXPECT_FALSE(g_VMGame.exception.pending);
}

TEST_F(Unwind, ThrowsFromInstructionsThatAreNoCallsReachTheHandler) {
  const uint32_t kKeyed = kNoIndex | kSelectorInWord | uint32_t(kVarBase);
  struct Case {
    const char* name;
    std::function<void(Unwind&, Asm&)> throwing;  // leaves one value when it does not throw
    const char* caught;
  };
  const Case cases[] = {
      {"property of undefined",
       [kKeyed](Unwind& t, Asm& a) { a.PushS(0).Conv(S, V).Call(t.fUndef, 0).PushVar(kKeyed, -10); }, "TypeError"},
      {"add with a throwing valueOf",
       [](Unwind& t, Asm& a) {
         t.Held(a);
         a.Call(t.fBad, 0).Bin(op::kAdd, V, V, 1);
       },
       "7"},
      {"subtract with a throwing valueOf",
       [](Unwind& t, Asm& a) {
         a.Call(t.fBad, 0);
         t.Held(a);
         a.Bin(op::kSub, V, V, 1);
       },
       "7"},
      {"less than with a throwing valueOf",
       [](Unwind& t, Asm& a) {
         t.Held(a);
         a.Call(t.fBad, 0).Op(op::kSet, V, V, 7 << 8).Conv(B, V);
       },
       "7"},
      // No primitive value to compare: a TypeError rather than a
      // comparison that leaves nothing on the stack.
      {"less than with no primitive value",
       [](Unwind& t, Asm& a) {
         t.Held(a);
         a.Call(t.fOpaque, 0).Op(op::kSet, V, V, 7 << 8).Conv(B, V);
       },
       "TypeError"},
      {"equality with no primitive value",
       [](Unwind& t, Asm& a) {
         t.Held(a);
         a.Call(t.fOpaque, 0).Op(op::kSet, V, V, 12 << 8).Conv(B, V);
       },
       "TypeError"},
      {"negation with a throwing valueOf", [](Unwind& t, Asm& a) { a.Call(t.fBad, 0).Op(op::kNeg, V, 0, 1 << 8); },
       "7"},
      {"conversion with a throwing valueOf", [](Unwind& t, Asm& a) { a.Call(t.fBad, 0).Op(op::kConv, V, D, 2 << 8); },
       "7"},
  };
  for (const Case& c : cases) {
    // In the try block itself, then one frame in.
    for (const bool inFrame : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inFrame ? " in a called script" : ""));
      Asm main, s0;
      auto body = [&](Asm& a) {
        Held(a);
        c.throwing(*this, a);
        a.PopZ(V).PopZ(V);
      };
      if (inFrame) {
        body(s0);
        TryCatch(main, [](Asm& a) { a.Call(kVarBase + 0, 0).PopZ(V); });
      } else {
        TryCatch(main, body);
      }
      RunAndCheck(main, s0, Asm{}, c.caught);
    }
  }
}

// A comparator that throws ends the sort at once: five values take four
// comparisons in the outer pass, so the fifth call, the one that throws,
// belongs to one of the smaller sorts, and no comparison follows it. The
// throw reaches the handler and the array keeps its order.
TEST_F(Unwind, AComparatorThatThrowsEndsTheSortAtOnce) {
  Function_Add("t_sort_five", TSortFive, 0, false);
  int32_t fSort = -1;
  Function_Find("t_sort_five", &fSort);
  g_compareCalls = 0;
  Asm main;
  TryCatch(main, [fSort](Asm& a) { a.Call(fSort, 0).PopZ(V); });
  RunAndCheck(main, Asm{}, Asm{}, "7");
  EXPECT_EQ(g_compareCalls, 5);
  ASSERT_NE(g_sorted, nullptr);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(js::ArrayElement(g_sorted, i)->real, 5 - i) << i;
}

// reverse of an object holding one of a pair moves the value first and
// deletes its old place after: a place that cannot be deleted throws with
// the value already at its new place, whichever of the two held it.
TEST_F(Unwind, ReverseMovesAValueBeforeDeletingItsOldPlace) {
  Function_Add("t_reverse_half", TReverseHalf, 0, false);
  int32_t fReverse = -1;
  Function_Find("t_reverse_half", &fReverse);
  for (const char* place : {"0", "1"}) {
    SCOPED_TRACE(place);
    g_reversePlace = place;
    g_reversed = nullptr;
    Asm main;
    TryCatch(main, [fReverse](Asm& a) { a.Call(fReverse, 0).PopZ(V); });
    RunAndCheck(main, Asm{}, Asm{}, "TypeError");
    ASSERT_NE(g_reversed, nullptr);
    RValue moved = MakeUndefined();
    js::Get(g_reversed, place[0] == '0' ? "1" : "0", &moved);
    EXPECT_EQ(moved.Kind(), KIND_STRING);
    if (moved.Kind() == KIND_STRING) {
      EXPECT_EQ(js::Text(&moved), "a");
    }
    RValue_Free(&moved);
  }
}

// With the object model on, storing a value that was never set (read
// through selector -14, or a variable the model lets stay unset) into an
// engine scope is a ReferenceError that leaves the variable as it was; the
// locals, global and instance scopes all follow the rule.
TEST_F(Unwind, StoringAnUnsetValueIsAReferenceErrorInEveryScope) {
  g_VMGame.objectModel.enabled = true;
  FakeObject global{0, -1, 4};
  Variable_Global_SetObject(global.AsObject());
  for (const int16_t selector : {-1, -5, -7, 0}) {
    SCOPED_TRACE(selector);
    RValue_Release(&self.slots[2]);
    self.slots[2] = MakeReal(4);
    Asm main;
    TryCatch(main, [selector](Asm& a) { a.PushSel(-14, 2).PopSel(selector, 2); });
    scripts.clear();
    RValue r = Run(main);
    RValue_Release(&r);
    EXPECT_EQ(RecordedText(), "ReferenceError,hello");
    EXPECT_EQ(OnlyError(), "");
    EXPECT_EQ(self.slots[2].Kind(), KIND_REAL);
    EXPECT_EQ(self.slots[2].real, 4);
    EXPECT_EQ(global.slots[2].Kind(), KIND_UNSET);
    for (RValue& v : Recorded()) RValue_Release(&v);
    Recorded().clear();
    Errors().clear();
  }
  Variable_Global_SetObject(nullptr);
}

// A run stopped by its step budget stops between two instructions, where
// the stack map says what every frame holds: the values and texts of each
// frame, the held arguments of each call and those of a run nested in a
// built-in are released as the run is given up. A watch of the debugger
// (code from the network with a budget of its own) stopped that way leaves
// nothing behind either.
TEST_F(Unwind, ARunStoppedByItsBudgetReleasesWhatItsFramesPushed) {
  auto endless = [](Asm& a) {
    const Asm::Label top = a.NewLabel();
    a.Bind(top).Jmp(top);
  };
  struct Case {
    const char* name;
    std::function<void(Unwind&, Asm& main, Asm& s0)> build;
  };
  const Case cases[] = {
      {"one frame",
       [endless](Unwind& t, Asm& main, Asm&) {
         t.Held(main);
         main.PushS(0);
         endless(main);
       }},
      {"two frames",
       [endless](Unwind& t, Asm& main, Asm& s0) {
         t.Held(main);
         t.Held(main);  // the argument
         main.Call(kVarBase + 0, 1).PopZ(V).PopZ(V).Exit();
         t.Held(s0);
         s0.PushS(1);
         endless(s0);
       }},
      {"nested run",
       [endless](Unwind& t, Asm& main, Asm& s0) {
         t.Held(main);
         main.Call(t.fNested, 0).PopZ(V).PopZ(V).Exit();
         t.Held(s0);
         s0.PushS(0);
         endless(s0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Asm main, s0;
    c.build(*this, main, s0);
    scripts.clear();
    AddScript(s0, "scr_0");
    {
      const VMNestedStepBudget budget(1000);
      RValue r = Run(main);
      RValue_Release(&r);
    }
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors()[0].find("the execution budget is spent"), std::string::npos) << Errors()[0];
    EXPECT_EQ(g_held.str->references, 1);
    Errors().clear();
  }

  Asm watch;
  Held(watch);
  watch.PushS(0);
  endless(watch);
  const DebugInterpreterHooks hooks = VM_DebuggerHooks();
  for (int i = 0; i < 3; ++i) {
    RValue out = MakeUnset();
    EXPECT_FALSE(hooks.evaluateWatch(watch.Finish(), {"watched text"}, &out));
  }
  EXPECT_EQ(g_held.str->references, 1);
  EXPECT_TRUE(Errors().empty()) << "a watch's errors stay its own";
}

// A try block with only a finally block: the throw runs the finally block,
// whose end passes it on to the next handler out. A catch block that ends
// normally leaves no throw in flight, so a finally block's end after it
// throws nothing again. A throw no handler takes is the runtime error that
// names the value.
TEST_F(Unwind, FinallyBlocksPassTheThrowOnAndFinishedCatchesEndIt) {
  int32_t fFinishFinally = -1;
  ASSERT_TRUE(Function_Find("@@finish_finally@@", &fFinishFinally));
  Asm main;
  TryCatch(main, [&](Asm& a) {
    const Asm::Label after = a.NewLabel();
    a.PushInt(0).Conv(I, V);  // the finally offset, written once known
    const int32_t finallyAt = a.Here() - 8;
    a.PushD(-1).Conv(D, V).Call(fTry, 2).PopZ(V);  // no catch block
    Throw(a, 5);
    a.Call(fUntry, 0).PopZ(V).Jmp(after);
    const int32_t handlerAt = a.Here();
    std::memcpy(&a.bytes[static_cast<size_t>(finallyAt)], &handlerAt, 4);
    a.PopZ(V);  // the thrown value
    a.PushD(9).Conv(D, V).Call(fRecord, 1).PopZ(V);
    a.Call(fFinishFinally, 0).PopZ(V);
    a.Bind(after);
  });
  RunAndCheck(main, Asm{}, Asm{}, "9,5");

  // Caught and finished: the end of a finally block afterwards goes on.
  Asm caught;
  TryCatch(caught, [this](Asm& a) { Throw(a, 5); });
  caught.Call(fFinishFinally, 0).PopZ(V);
  RunAndCheck(caught, Asm{}, Asm{}, "5");

  // A try block with no handler at all, one frame in, hides none of the
  // caller's: the throw lands in the calling script's catch block.
  Asm empty;
  empty.PushD(-1).Conv(D, V).PushD(-1).Conv(D, V).Call(fTry, 2).PopZ(V);
  Throw(empty, 6);
  empty.Call(fUntry, 0).PopZ(V).PushD(0).Conv(D, V).Ret(V);
  Asm calling;
  TryCatch(calling, [](Asm& a) { a.Call(kVarBase + 0, 0).PopZ(V); });
  RunAndCheck(calling, empty, Asm{}, "6");

  Asm unhandled;
  Throw(unhandled, 42);
  scripts.clear();
  RValue r = Run(unhandled);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "Unable to find a handler for exception 42");
  Errors().clear();
  // The reported throw is over: a finally block's end in a later run has
  // nothing to pass on.
  Asm later;
  later.Call(fFinishFinally, 0).PopZ(V);
  r = Run(later);
  RValue_Release(&r);
  EXPECT_TRUE(Errors().empty()) << OnlyError();
  Errors().clear();
}

// The try record a throw lands at is used up there: the catch block does not
// unhook it, so a later throw in the same frame, after the try block, finds
// no handler rather than going back into that catch block.
TEST_F(Unwind, AThrowAfterACaughtOneInTheSameFrameFindsNoStaleHandler) {
  Asm main;
  TryCatch(main, [this](Asm& a) { Throw(a, 5); });
  Throw(main, 7);
  RValue r = Run(main);
  RValue_Release(&r);
  EXPECT_EQ(RecordedText(), "5,hello");
  EXPECT_EQ(OnlyError(), "Unable to find a handler for exception 7");
  Errors().clear();
}

}  // namespace
}  // namespace vmtest
