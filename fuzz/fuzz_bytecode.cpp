// Feeds bytecode to the verifier and the interpreter, two ways per input:
// - the input as a raw code block goes through the verifier, which must
//   refuse or accept it without faulting; a block it accepts runs;
// - the input read as choices of a small program builder (pushes,
//   conversions, operators, comparisons, branches and loops, with-blocks,
//   built-in and script calls, variable reads and writes) gives a block
//   whose stack items always have the types its instructions name. The
//   verifier must accept it; it then runs on a stand-in self and other under
//   an execution budget, so endless loops and deep recursion end with a
//   runtime error instead of hanging.
// Inputs whose first byte is odd run with the script object model on: the
// builder then also makes objects and arrays, reads and writes keyed
// properties and names on the scope chain, calls function values and throws
// values caught by try handlers; the collector runs after each such input.
// Those runs have no instance as self (the stand-ins are not script objects),
// so the builder leaves out self variables and with-blocks there.
// The verifier checks against a small built-in table, two built-in variables
// (x of an instance, fps), two scripts (the built block itself and one fixed
// script), three package strings and four local and global slots. Runtime errors go to a sink and never end the
// process.
//
// Every block runs on a stand-in self and other under an execution budget,
// so endless loops and deep recursion end with a runtime error instead of
// hanging; the verifier has proved the kinds of the stack items its
// instructions read, so no block it accepts can make a value out of raw
// bytes or read below its frame.
//
// With FUZZ_BYTECODE_VERBOSE set, refusals, listings and runtime errors are
// printed (to see what a seed or a finding does).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/core_tables.h"
#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/vm/gc.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/listing.h"
#include "runner/vm/object_model.h"
#include "runner/vm/verifier.h"
#include "runner/world/object_base.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_handles.h"
#include "runner/vm/vm_lifetime.h"
#include "tests/core/fake_instances.h"
#include "tests/vm/assembler.h"
#include "runner/core/core_host.h"

namespace {

constexpr int64_t kStepBudget = 20000;
constexpr int32_t kLocals = 4;
constexpr size_t kMaxBlock = 1 << 16;

const char* const kStrings[] = {"ab", "cd", "hello"};

BUILTIN_ROUTINE(F_Sum) {
  double total = 0;
  for (int k = 0; k < argc; ++k) total += RValue_ToReal(&args[k]);
  *result = MakeReal(total);
}
// Two fixed arguments: reads both without checking, as fixed-count routines may.
BUILTIN_ROUTINE(F_Pair) {
  RValue_Release(result);
  RValue_Copy(result, &args[1]);
  (void)RValue_ToReal(&args[0]);
}
BUILTIN_ROUTINE(F_Zero) { *result = MakeReal(0); }

// Built-in variables: x of an instance (push.b, which has none, is refused
// it) and fps, a global one.
bool GetX(CInstance* self, int32_t, RValue* out) {
  *out = MakeReal(Fake(self)->id);
  return true;
}
bool GetFps(CInstance*, int32_t, RValue* out) {
  *out = MakeReal(60);
  return true;
}

// A fixed script the block may call (script 1): returns the real 7.
std::unique_ptr<CCode> g_fixedScript;
CCode* g_block = nullptr;

CCode* ScriptCode(int32_t index, const char** name) {
  CCode* code = index == 0 ? g_block : index == 1 ? g_fixedScript.get() : nullptr;
  if (code && name) *name = code->name;
  return code;
}

const char* PackageString(int32_t index) { return index >= 0 && index < 3 ? kStrings[index] : nullptr; }

bool Verbose() {
  static const bool verbose = std::getenv("FUZZ_BYTECODE_VERBOSE") != nullptr;
  return verbose;
}
void IgnoreError(const char* text) {
  if (Verbose()) std::fprintf(stderr, "runtime error: %s\n", text);
}
void IgnoreReport(const char* text, bool) {
  if (Verbose()) std::fprintf(stderr, "reported: %s\n", text);
}

// The fakes stand for the two instances only. Every other object a run meets
// (the global object, the object model's objects) is a real script object
// that keeps its variables itself: read as a fake, its fields would be taken
// for a slot vector and a name list, and a write to a global would land in
// the object's own fields.
class FuzzDirectory : public FakeDirectory {
 public:
  VariableStorage StorageOf(VXObjectBase* object) override {
    if (!object || IsFake(object)) return FakeDirectory::StorageOf(object);
    if (object->layout) {
      return {object->held, object->heldCount, object->NamedVars(), object->layout->own.data(), object->GameSlotCount(),
              object};
    }
    return {object->slots, object->slotCount, object->NamedVars()};
  }
  RValue* WritableSlot(VXObjectBase* object, int32_t slot) override {
    return object && !IsFake(object) ? object->WriteSlot(slot) : nullptr;
  }

 private:
  bool IsFake(VXObjectBase* object) const {
    return std::find(room.begin(), room.end(), reinterpret_cast<FakeObject*>(object)) != room.end();
  }
};

struct World {
  std::vector<int32_t> helpers;  // ids of the object model's routines, in the order above
  bool objectModelReady = false;
  FuzzDirectory dir;
  FakeObject self{100001, 0, 8};
  FakeObject other{100002, 0, 8};

  World() {
    Core_InstallHost({.reportError = IgnoreReport, .exitProcess = [](int) {}});
    EditCoreHost([this](CoreHostInterface& h) { h.instances = &dir; });
    dir.room.push_back(&self);
    dir.room.push_back(&other);
    dir.objects[0].list = {&self, &other};
    dir.objectNames[0] = "obj_fuzz";
    Code_Variable_ResetNames();
    Code_Variable_FindAlloc("hp");
    Code_Variable_FindAlloc("arr");
    Code_Variable_FindAlloc("speed");
    Function_Add("sum", F_Sum, kAnyArgCount, false);
    Function_Add("pair", F_Pair, 2, false);
    Function_Add("zero", F_Zero, 0, false);
    Variable_BuiltIn_Add("x", GetX, nullptr, true);
    Variable_BuiltIn_Add("fps", GetFps, nullptr);
    JS_RegisterHelperRoutines();
    for (const char* name : {"@@NewObject@@", "@@NewArray@@", "@@try_hook@@", "@@try_unhook@@", "@@throw@@",
                             "@@finish_catch@@", "@@GlobalScope@@"}) {
      int32_t id = -1;
      Function_Find(name, &id);
      helpers.push_back(id);
    }
    Variable_Global_SetObject(VXObjectBase::Allocate(kLocals, KIND_UNSET));
    VM_Init();
    Interpreter_Install(VM_Interface());
    VMServices services;
    services.scriptCode = ScriptCode;
    services.packageString = PackageString;
    VM_SetServices(services);
    VM_SetErrorSink(IgnoreError);
    VM_SetDefaultLocalsCount(kLocals);
    // push.i 7; conv.i.v; ret.v
    const uint32_t words[] = {0x84020007u, 0x07520000u, 0x9C050000u};
    std::vector<uint8_t> bytes(sizeof words);
    std::memcpy(bytes.data(), words, sizeof words);
    g_fixedScript = std::make_unique<CCode>(-1, false);
    g_fixedScript->vmBuffer = new VMBuffer{bytes};
    g_fixedScript->name = "fuzz_fixed";
    g_fixedScript->localsCount = kLocals;
  }
};

// ---- the program builder ----

using namespace vmtest;

// Reads choices from the input; past its end every choice is 0.
class Choices {
 public:
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  bool Done() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Builds a block while keeping a model of the types on the value stack, so
// every instruction finds the items it names.
class Builder {
 public:
  // helpers: the ids of @@NewObject@@, @@NewArray@@, @@try_hook@@,
  // @@try_unhook@@, @@throw@@, @@finish_catch@@ and @@GlobalScope@@; empty
  // without the object model.
  Builder(Choices& in, const std::vector<int32_t>& helpers) : in_(in), helpers_(helpers) {}

  std::vector<uint8_t> Build() {
    Sequence(0);
    EnsureValueOnTop();
    a_.Ret(V);
    return a_.Finish();
  }

 private:
  static constexpr int kMaxSteps = 256;
  static constexpr int kMaxNesting = 4;

  // Choices until the input runs out (or a block's share ends); whatever a
  // nested sequence leaves on the stack is dropped at its end.
  // A nested sequence (the body of a branch, loop or with-block) only uses
  // the items it pushes itself, so the stack is the same whichever way
  // control goes.
  void Sequence(int nesting) {
    const size_t depth = types_.size();
    const size_t outerFloor = floor_;
    if (nesting > 0) floor_ = depth;
    const int length = nesting == 0 ? kMaxSteps : 1 + in_.Next() % 8;
    for (int k = 0; k < length && !in_.Done() && steps_ < kMaxSteps; ++k, ++steps_) Step(nesting);
    while (types_.size() > depth) PopTop();
    floor_ = outerFloor;
  }

  void Step(int nesting) {
    const uint8_t choice = in_.Next();
    const uint8_t arg = in_.Next();
    if (!helpers_.empty()) {
      if (choice % 26 >= 18) return ObjectStep(choice % 26, arg, nesting);
      // No self: its reads and writes become locals, with-blocks nothing.
      if (choice % 18 == 4) return void((a_.PushLocal(arg % 4), types_.push_back(V)));
      if (choice % 18 == 15 || choice % 18 == 16 || choice % 18 == 17) return;
    }
    switch (choice % 18) {
      case 0:
        a_.PushD(static_cast<int8_t>(arg) / 4.0);
        types_.push_back(D);
        break;
      case 1:
        a_.PushI(static_cast<int8_t>(arg));
        types_.push_back(I);
        break;
      case 2:
        a_.PushS(arg % 3);
        types_.push_back(S);
        break;
      case 3:
        a_.PushL(static_cast<int64_t>(static_cast<int8_t>(arg)) << (arg % 40));
        types_.push_back(L);
        break;
      case 4:
        a_.PushSelf(arg % 3);
        types_.push_back(V);
        break;
      case 5:
        a_.PushLocal(arg % 4);
        types_.push_back(V);
        break;
      case 6:
        a_.PushGlobal(arg % 4);
        types_.push_back(V);
        break;
      case 7: ConvTop(arg); break;
      case 8: Binary(arg); break;
      case 9: Compare(arg); break;
      case 10: Unary(arg); break;
      case 11:
        if (Has(1)) PopTop();
        break;
      case 12:
        if (Has(1) && types_.back() == V) {
          a_.Dup(V, 0);
          types_.push_back(V);
        }
        break;
      case 13: CallBuiltin(arg); break;
      case 14: CallScript(arg); break;
      case 15:
        if (Has(1) && types_.back() == V) {
          a_.PopSelf(arg % 3);
          types_.pop_back();
        }
        break;
      case 16:
        if (nesting < kMaxNesting) Conditional(arg, nesting);
        break;
      case 17:
        if (nesting < kMaxNesting) (arg & 1 ? Loop(nesting) : WithBlock(arg, nesting));
        break;
    }
  }

  void PopTop() {
    a_.PopZ(types_.back());
    types_.pop_back();
  }
  void ToValue() {
    if (types_.back() != V) {
      a_.Conv(types_.back(), V);
      types_.back() = V;
    }
  }
  // Items the current sequence may use (see Sequence).
  bool Has(size_t n) const { return types_.size() >= floor_ + n; }
  void EnsureValueOnTop() {
    if (types_.empty()) {
      a_.PushD(0);
      types_.push_back(D);
    }
    ToValue();
  }
  // The number of value items on top, at most `most`.
  int ValuesOnTop(int most) const {
    int n = 0;
    for (auto it = types_.rbegin(); Has(static_cast<size_t>(n) + 1) && n < most && *it == V; ++it) ++n;
    return n;
  }

  void ConvTop(uint8_t arg) {
    if (!Has(1)) return;
    static const uint8_t kTargets[] = {D, I, L, B, V, S};
    const uint8_t to = kTargets[arg % 6];
    a_.Conv(types_.back(), to);
    types_.back() = to;
  }
  void Binary(uint8_t arg) {
    if (ValuesOnTop(2) < 2) return;
    static const uint8_t kOps[] = {op::kMul, op::kDiv, op::kRem, op::kMod, op::kAdd, op::kSub,
                                   op::kAnd, op::kOr,  op::kXor, op::kShl, op::kShr};
    const uint8_t code = kOps[arg % 11];
    if (code == op::kShr) a_.Shr(V, V, arg & 0x80);
    else a_.Bin(code, V, V);
    types_.pop_back();
  }
  void Compare(uint8_t arg) {
    if (ValuesOnTop(2) < 2) return;
    a_.Set(static_cast<Cmp>(1 + arg % 6), V, V);
    types_.pop_back();
    types_.back() = B;
  }
  void Unary(uint8_t arg) {
    if (!Has(1) || types_.back() != V) return;
    if (arg & 1) a_.Neg(V);
    else a_.Not(V);
  }
  void CallBuiltin(uint8_t arg) {
    // sum (any count), pair (two), zero (none): ids 0, 1 and 2.
    const int which = arg % 3;
    const int argc = which == 0 ? ValuesOnTop((arg >> 2) % 4) : which == 1 ? 2 : 0;
    if (ValuesOnTop(argc) < argc) return;
    a_.Call(which, static_cast<uint16_t>(argc));
    types_.resize(types_.size() - static_cast<size_t>(argc));
    types_.push_back(V);
  }
  void CallScript(uint8_t arg) {
    const int argc = ValuesOnTop((arg >> 1) % 3);
    a_.Call(kVarBase + (arg & 1), static_cast<uint16_t>(argc));
    types_.resize(types_.size() - static_cast<size_t>(argc));
    types_.push_back(V);
  }
  // if (a <cmp> b) { ... }
  void Conditional(uint8_t arg, int nesting) {
    if (!Has(1) || types_.back() != B) {
      a_.PushSelf(arg % 3).PushD(arg % 5).Conv(D, V).Set(static_cast<Cmp>(1 + arg % 6), V, V);
      types_.push_back(B);
    }
    auto skip = a_.NewLabel();
    a_.Bf(skip);
    types_.pop_back();
    Sequence(nesting + 1);
    a_.Bind(skip);
  }
  // do { ... } until (self.hp <cmp> n): the budget ends a loop that never does.
  void Loop(int nesting) {
    auto top = a_.NewLabel();
    a_.Bind(top);
    Sequence(nesting + 1);
    const uint8_t arg = in_.Next();
    a_.PushSelf(0).PushD(arg % 7).Conv(D, V).Set(static_cast<Cmp>(1 + arg % 6), V, V).Bf(top);
  }
  // with (self / other / every instance / object 0) { ... }
  void WithBlock(uint8_t arg, int nesting) {
    static const int16_t kTargets[] = {-1, -2, -3, 0};
    auto body = a_.NewLabel();
    auto end = a_.NewLabel();
    a_.PushI(kTargets[(arg >> 1) % 4]).PushEnv(end).Bind(body);
    Sequence(nesting + 1);
    a_.Bind(end).PopEnv(body);
  }

  // The object model's forms.
  void ObjectStep(int which, uint8_t arg, int nesting) {
    constexpr uint32_t kRef = kNoIndex | kSelectorInWord | uint32_t(kVarBase);
    switch (which) {
      case 18:  // a new object or array from the values on top
        if (arg & 1) {
          const int n = ValuesOnTop((arg >> 1) % 4);
          a_.Call(helpers_[1], static_cast<uint16_t>(n));
          types_.resize(types_.size() - static_cast<size_t>(n));
        } else {
          a_.Call(helpers_[0], 0);
        }
        types_.push_back(V);
        break;
      case 19:  // object[key]
        if (ValuesOnTop(2) < 2) return;
        a_.PushVar(kRef, -10);
        types_.pop_back();
        break;
      case 20:  // object[key] = value
        if (ValuesOnTop(3) < 3) return;
        a_.PopVar(V, V, kRef, -10);
        types_.resize(types_.size() - 3);
        break;
      case 21:  // a name on the scope chain (the global object)
        a_.PushVar(kNoIndex | kSelectorInWord | uint32_t(kVarBase + arg % 3), -11);
        types_.push_back(V);
        break;
      case 22:  // name = value along the scope chain
        if (ValuesOnTop(1) < 1) return;
        a_.PopVar(V, V, kNoIndex | kSelectorInWord | uint32_t(kVarBase + arg % 3), -11);
        types_.pop_back();
        break;
      case 23: {  // function(this, arguments...)
        const int argc = (arg >> 1) % 3;
        if (ValuesOnTop(argc + 2) < argc + 2) return;
        a_.Op(op::kCallV, V, 0, static_cast<uint16_t>(argc));
        types_.resize(types_.size() - static_cast<size_t>(argc + 2));
        types_.push_back(V);
        break;
      }
      case 24:  // the global object
        a_.Call(helpers_[6], 0);
        types_.push_back(V);
        break;
      case 25:  // try { ...; throw value } catch { }
        if (nesting < kMaxNesting && ValuesOnTop(1) >= 1) TryThrow(nesting);
        break;
    }
  }
  void TryThrow(int nesting) {
    auto handler = a_.NewLabel();
    auto after = a_.NewLabel();
    a_.PushD(-1).Conv(D, V);
    a_.PushInt(0);
    const int32_t catchAt = a_.Here() - 4;
    a_.Conv(I, V);
    a_.Call(helpers_[2], 2).PopZ(V);
    Sequence(nesting + 1);
    a_.Dup(V, 0).Call(helpers_[4], 1).PopZ(V);  // throw a copy of the value on top
    a_.Call(helpers_[3], 0).PopZ(V);
    a_.Jmp(after).Bind(handler);
    const int32_t handlerAt = a_.Here();
    std::memcpy(&a_.bytes[static_cast<size_t>(catchAt)], &handlerAt, 4);
    a_.PopZ(V);  // the thrown value
    a_.Call(helpers_[5], 0).PopZ(V);
    a_.Bind(after);
  }

  Choices& in_;
  const std::vector<int32_t>& helpers_;
  Asm a_;
  std::vector<uint8_t> types_;
  size_t floor_ = 0;
  int steps_ = 0;
};

}  // namespace

// A run that stops on a runtime error cannot release what is left on its
// stack (what the failing instruction took of it is not known): those values
// are abandoned, a bounded loss per failed run. Leak reports would be
// about nothing else, so this target looks for memory faults only.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Runs a block the verifier accepted, with what it proved (it is script 0
// while it runs).
void RunBlock(World& world, std::vector<uint8_t> bytes, std::shared_ptr<const VMStackMap> map, bool objectModel) {
  // Every input starts from the same state: self, other and the global
  // object have no variables set.
  for (FakeObject* o : {&world.self, &world.other}) {
    for (RValue& v : o->slots) {
      RValue_Release(&v);
      v = MakeUnset();
    }
  }
  VXObjectBase* global = Variable_Global_Object();
  for (int32_t k = 0; k < global->slotCount; ++k) {
    RValue_Release(&global->slots[k]);
    global->slots[k] = MakeUnset();
  }
  CCode block(-1, false);
  block.vmBuffer = new VMBuffer{std::move(bytes)};
  block.name = "fuzz_block";
  block.localsCount = kLocals;
  block.vmBuffer->stackMap = std::move(map);
  g_block = &block;
  if (Verbose()) VM_ListCode(block.name, block.vmBuffer, g_Console.debug);
  VM_SetInstructionBudget(kStepBudget);
  RValue result = MakeUndefined();
  CInstance* self = objectModel ? nullptr : world.self.AsInstance();
  CInstance* other = objectModel ? nullptr : world.other.AsInstance();
  VM::Exec(&block, self, other, &result, nullptr, 0, nullptr, 0, nullptr);
  g_VMGame.exception.pending = false;
  g_VMGame.exception.handlerContext = nullptr;
  if (Verbose()) std::fprintf(stderr, "ran, result kind %u\n", static_cast<unsigned>(result.Kind()));
  RValue_Release(&result);
  VM_SetInstructionBudget(0);
  g_block = nullptr;
  if (objectModel) GC_Collect(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size > kMaxBlock) return 0;
  VMVerifyLimits limits;
  limits.strings = 3;
  limits.functions = Function_Count();
  limits.scripts = 2;
  limits.extensionFunctions = 0;
  limits.builtinVariables = Variable_BuiltIn_Count();
  limits.locals = kLocals;
  limits.globals = kLocals;
  limits.builtinArgCounts = true;

  const bool objectModel = size > 0 && (data[0] & 1);
  if (objectModel && !world.objectModelReady) {
    JS_InitRuntime(Variable_Global_Object());
    world.objectModelReady = true;
  }
  g_VMGame.objectModel.enabled = objectModel;

  // The raw block: refused, or accepted and run; never a fault.
  std::string error;
  std::vector<uint8_t> raw(data, data + (size & ~size_t{3}));
  std::shared_ptr<const VMStackMap> map = VM_Verify(raw.data(), static_cast<int32_t>(raw.size()), 0, limits, &error);
  if (Verbose()) std::fprintf(stderr, "raw block: %s\n", map ? "accepted" : error.c_str());
  if (map) RunBlock(world, std::move(raw), std::move(map), objectModel);

  // The built block: accepted, then run.
  static const std::vector<int32_t> none;
  Choices choices(data, size);
  std::vector<uint8_t> bytes = Builder(choices, objectModel ? world.helpers : none).Build();
  map = VM_Verify(bytes.data(), static_cast<int32_t>(bytes.size()), 0, limits, &error);
  if (!map) {
    std::fprintf(stderr, "the verifier refused a well-formed block: %s\n", error.c_str());
    std::abort();
  }
  RunBlock(world, std::move(bytes), std::move(map), objectModel);
  return 0;
}
