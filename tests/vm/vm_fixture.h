// Shared set-up of the interpreter tests: a fake room, a recording error sink,
// a few test built-ins and scripts made with the test assembler.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/core_tables.h"
#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_handles.h"
#include "runner/vm/vm_lifetime.h"
#include "tests/core/fake_instances.h"
#include "tests/vm/assembler.h"

namespace vmtest {

inline std::vector<std::string>& Errors() {
  static std::vector<std::string> errors;
  return errors;
}
inline void RecordError(const char* text) { Errors().emplace_back(text); }

// Values t_record received, in order (copies the test releases).
inline std::vector<RValue>& Recorded() {
  static std::vector<RValue> values;
  return values;
}

inline BUILTIN_ROUTINE(TRecord) {
  for (int k = 0; k < argc; ++k) {
    RValue copy = MakeUndefined();
    RValue_Copy(&copy, &args[k]);
    Recorded().push_back(copy);
  }
  *result = MakeReal(argc);
}

// t_sum(a, b, ...): the sum of its arguments' reals.
inline BUILTIN_ROUTINE(TSum) {
  double sum = 0;
  for (int k = 0; k < argc; ++k) sum += RValue_ToReal(&args[k]);
  *result = MakeReal(sum);
}

// t_self(): the id of self (a fake object), to see which instance a call ran on.
inline BUILTIN_ROUTINE(TSelf) { *result = MakeReal(self ? Fake(self)->id : -1); }

// t_nested(): runs the script table's script 0 in a nested run and returns its result.
inline BUILTIN_ROUTINE(TNested);

// The array t_owner_place looks at, and where its owner lies when t_owner_place
// runs: 1 in the running code's value stack, 2 nowhere (no owner), 0
// elsewhere (a value that may be gone).
inline RefArray*& WatchedArray() {
  static RefArray* array = nullptr;
  return array;
}
inline BUILTIN_ROUTINE(TOwnerPlace) {
  (void)self, (void)other, (void)argc, (void)args;
  const VMContext* ctx = g_VMProcess.call.context;
  const auto* owner = reinterpret_cast<const uint8_t*>(WatchedArray()->owner);
  const bool onStack = ctx && owner >= ctx->stackBlock && owner < ctx->StackEnd();
  *result = MakeReal(onStack ? 1 : owner ? 0 : 2);
}

// A new array value with one element, made the way array built-ins make their
// results: written into the result, which the new record names as its owner.
inline BUILTIN_ROUTINE(TNewArray) {
  (void)self, (void)other, (void)argc, (void)args;
  const RValue one = MakeReal(1);
  RefArray_SetElement(result, &one, 0);
  WatchedArray() = result->arr;
}

// Registers a test built-in taking argCount arguments and gives its id.
inline int32_t AddTestBuiltin(const char* name, BuiltinRoutine routine, int32_t argCount) {
  Function_Add(name, routine, argCount, false);
  int32_t id = -1;
  Function_Find(name, &id);
  return id;
}

struct Program {
  std::unique_ptr<CCode> code;
  std::string source;
};

class VmTest : public ::testing::Test {
 public:
  static VmTest* current;

  FakeDirectory dir;
  FakeObject self{100001, 0, 8};
  FakeObject other{100002, 0, 8};
  std::vector<std::unique_ptr<CCode>> scripts;
  std::vector<std::string> strings{"ab", "cd", "hello"};
  int32_t fRecord = -1, fSum = -1, fSelf = -1, fNested = -1;

  void SetUp() override {
    current = this;
    Errors().clear();
    Recorded().clear();
    EditCoreHost([this](CoreHostInterface& h) { h.instances = &dir; });
    dir.room.push_back(&self);
    dir.room.push_back(&other);
    dir.objects[0].list = {&self, &other};
    dir.objectNames[0] = "obj_test";
    // Instance variable names: slot 0 "hp", 1 "arr", 2 "speed".
    Code_Variable_ResetNames();
    Code_Variable_FindAlloc("hp");
    Code_Variable_FindAlloc("arr");
    Code_Variable_FindAlloc("speed");
    Function_Add("t_record", TRecord, -1, false);
    Function_Add("t_sum", TSum, -1, false);
    Function_Add("t_self", TSelf, 0, false);
    Function_Add("t_nested", TNested, 0, false);
    Function_Find("t_record", &fRecord);
    Function_Find("t_sum", &fSum);
    Function_Find("t_self", &fSelf);
    Function_Find("t_nested", &fNested);
    VM_Init();
    Interpreter_Install(VM_Interface());
    VMServices services;
    services.scriptCode = [](int32_t index, const char** name) -> CCode* {
      auto& list = current->scripts;
      if (index < 0 || index >= static_cast<int32_t>(list.size())) return nullptr;
      if (name) *name = list[index]->name;
      return list[index].get();
    };
    services.packageString = [](int32_t index) -> const char* {
      auto& list = current->strings;
      return (index >= 0 && index < static_cast<int32_t>(list.size())) ? list[index].c_str() : nullptr;
    };
    services.instanceId = [](CInstance* instance) { return Fake(instance)->id; };
    VM_SetServices(services);
    VM_SetErrorSink(RecordError);
    VM_SetDefaultLocalsCount(4);
  }

  void TearDown() override {
    for (RValue& v : Recorded()) RValue_Release(&v);
    Recorded().clear();
    VM_SetErrorSink(nullptr);
    VM_UseRunnerServices();
    VM_Free();
    Interpreter_Install({});
    Function_Free();
    EditCoreHost([](CoreHostInterface& h) { h.instances = nullptr; });
    Code_Variable_ResetNames();
    g_VMGame.objectModel.enabled = false;
    current = nullptr;
  }

  static std::unique_ptr<CCode> MakeCode(const Asm& a, const char* name, int32_t locals = 4) {
    auto code = std::make_unique<CCode>(-1, false);
    code->vmBuffer = new VMBuffer{a.Finish()};
    code->name = name;
    code->localsCount = locals;
    return code;
  }

  // Adds a script; its index is returned (its call id is 100000 + index).
  int32_t AddScript(const Asm& a, const char* name) {
    scripts.push_back(MakeCode(a, name));
    return static_cast<int32_t>(scripts.size() - 1);
  }

  // Runs code on (self, other); the result starts as the given value.
  RValue Run(const Asm& a, RValue start = MakeUnset(), int32_t argc = 0, RValue* args = nullptr) {
    auto code = MakeCode(a, "test_code");
    RValue result = start;
    VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), &result, nullptr, argc, args, 0, nullptr);
    return result;
  }

  double RunReal(const Asm& a) {
    RValue r = Run(a);
    EXPECT_TRUE(r.Kind() == KIND_REAL || r.Kind() == KIND_BOOL) << "kind " << r.Kind();
    const double d = r.real;
    RValue_Release(&r);
    return d;
  }

  std::string RunText(const Asm& a) {
    RValue r = Run(a);
    EXPECT_EQ(r.Kind(), KIND_STRING);
    std::string text = r.Kind() == KIND_STRING && r.str && r.str->text ? r.str->text : "";
    RValue_Release(&r);
    return text;
  }

  // The one error a run reported ("" when none).
  static std::string OnlyError() {
    if (Errors().empty()) return "";
    EXPECT_EQ(Errors().size(), 1u) << Errors()[0] << " / " << Errors().back();
    return Errors()[0];
  }
};

inline VmTest* VmTest::current = nullptr;

inline BUILTIN_ROUTINE(TNested) {
  VmTest* t = VmTest::current;
  VM::Exec(t->scripts.at(0).get(), self, other, result, nullptr, 0, nullptr, 0, nullptr);
}

}  // namespace vmtest
