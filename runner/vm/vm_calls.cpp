// Calls, with-blocks and duplication.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/instance_directory.h"
#include "runner/core/memory.h"
#include "runner/core/variables.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm_handles.h"
#include "runner/vm/vm_internal.h"
#include "runner/vm/vm_lifetime.h"

using namespace vm;

// ---------------------------------------------------------------------------
// call

namespace {

// Calls a native routine on the argc arguments at args (copied to an aligned
// block first) and puts its result where the arguments end.
template <typename Call>
uint8_t* CallNative(uint8_t* args, int32_t argc, VMContext* ctx, RValue result, Call call) {
  std::vector<RValue> block(static_cast<size_t>(argc));
  if (argc > 0) std::memcpy(block.data(), args, sizeof(RValue) * static_cast<size_t>(argc));
  const int32_t savedTop = ctx->nativeCallTop;
  ctx->nativeCallTop = ctx->DistanceOf(args + 16 * argc);
  call(&result, block.data());
  ctx->nativeCallTop = savedTop;
  g_VMProcess.call.context = ctx;
  if (g_VMGame.exception.pending) {
    // The handler starts from the stack of its try block, so nothing reads
    // the arguments again: they are released rather than abandoned.
    RValue_Free(&result);
    for (int32_t i = 0; i < argc; ++i) {
      RValue_Free(&block[static_cast<size_t>(i)]);
      StoreValue(args + 16 * i, MakeUndefined());
    }
    return args;
  }
  for (RValue& v : block) RValue_Free(&v);
  uint8_t* at = args + 16 * argc - 16;
  StoreValueFrom(at, result);
  return at;
}

// An unusable call: the arguments are released and the real 0 stands in for
// the result, so the stack stays balanced.
uint8_t* DropCall(uint8_t* args, int32_t argc) {
  ReleaseItems(args, argc);
  uint8_t* at = args + 16 * argc - 16;
  StoreValue(at, MakeReal(0));
  return at;
}

uint8_t* CallFunctionId(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  const int32_t argc = Immediate(word);
  const int32_t id = Load<int32_t>(operand);
  if (id < kScriptIdBase) {
    const RFunction* entry = id >= 0 ? Function_Entry(id) : nullptr;
    if (!entry || !entry->routine) {
      VM_Error(ctx, "call.i of built-in %d, which does not exist (the table holds %d)", id, Function_Count());
      return DropCall(sp, argc);
    }
    // A fixed-count routine reads as many arguments as it declares, given or
    // not: fewer are refused here as on every call path; more are left unread
    // and released with the rest.
    if (!Function_ArgCountFits(*entry, argc)) {
      Function_ReportArgCount(*entry, argc);
      return DropCall(sp, argc);
    }
    RFunction* const callerFunction = g_Call.function;
    g_Call.function = const_cast<RFunction*>(entry);
    const VMServices& services = VM_Services();
    if (services.profilerPush) services.profilerPush(0, id);
    sp = CallNative(sp, argc, ctx, MakeReal(0),
                    [&](RValue* result, RValue* args) { entry->routine(result, ctx->self, ctx->other, argc, args); });
    if (services.profilerPop) services.profilerPop();
    g_Call.function = callerFunction;
    return sp;
  }
  if (id <= kExtensionIdBase) {
    int32_t count = argc;
    uint8_t* args = sp;
    int32_t index = id - kScriptIdBase;
    if (id == kScriptExecuteId) {
      if (argc < 1) {
        VM_Error(ctx, "script_execute called without a script index");
        sp -= 16;
        StoreValue(sp, MakeReal(0));
        return sp;
      }
      RValue first = LoadValue(sp);
      index = VXGetInt32(&first, 0);
      RValue_Free(&first);
      StoreValue(sp, MakeUndefined());
      args = sp + 16;
      count = argc - 1;
    }
    const char* name = nullptr;
    CCode* code = VM_Services().scriptCode ? VM_Services().scriptCode(index, &name) : nullptr;
    return VM_CallScript(code, name, count, args, ctx, nullptr, nullptr);
  }
  const auto extension = VM_Services().extensionCall;
  return CallNative(sp, argc, ctx, MakeReal(0), [&](RValue* result, RValue* args) {
    if (extension) extension(id - kExtensionIdBase, argc, args, result);
  });
}

}  // namespace

VM_HANDLER(DoCall) {
  switch (FirstType(word)) {
    case kTypeInt32: sp = CallFunctionId(word, sp, operand, ctx); break;
    case kTypeVar:
      if (g_VMGame.objectModel.enabled) {
        sp = OM_CallValue(word, sp, ctx);
      } else {
        VM_Error(ctx, "call.v needs the script object model, which is not available");
        // The function value, the this value and the arguments make way for one result.
        sp = DropCall(sp, Immediate(word) + 2);
      }
      break;
    default: VM_Error(ctx, "DoCall :: Execution Engine type error"); break;
  }
  return VM_GrowStack(sp, ctx);
}

// ---------------------------------------------------------------------------
// with-blocks
//
// The record on the stack, from the top (every word 4 bytes, instances as
// handles):
//   single:     [0] [saved other] [saved self]
//   short list: [next instance] [0] [saved other] [saved self]
//   array:      [-1] [cursor] [block] [saved other] [saved self]
// The array form's block is [0, I0, I1, ..., In-2] for instances I0..In-1
// found in order; In-1 runs first and the cursor steps back through the rest.

namespace {

struct WithBlock {
  std::vector<uint32_t> words;
};

uint8_t* PushWord(uint8_t* sp, uint32_t w) {
  sp -= 4;
  Store<uint32_t>(sp, w);
  return sp;
}

uint8_t* PushSaved(uint8_t* sp, CInstance* self, CInstance* other) {
  sp = PushWord(sp, VMHandle_Put(self, VMHandleKind::Instance));
  return PushWord(sp, VMHandle_Put(other, VMHandleKind::Instance));
}

// Pushes the record for an instance set; self becomes the instance that runs first.
uint8_t* PushSet(uint8_t* sp, const std::vector<CInstance*>& set, uint32_t word, VMContext* ctx) {
  if (set.empty()) {
    sp = PushWord(sp, 0);
    ctx->pc += BranchCount(word) * 4 - 4;
    return sp;
  }
  if (set.size() == 1) {
    sp = PushWord(sp, 0);
    ctx->self = set[0];
    return sp;
  }
  if (set.size() == 2) {
    sp = PushWord(sp, 0);
    sp = PushWord(sp, VMHandle_Put(set[1], VMHandleKind::Instance));
    ctx->self = set[0];
    return sp;
  }
  auto* block = new WithBlock;
  block->words.reserve(set.size());
  block->words.push_back(0);
  for (size_t i = 0; i + 1 < set.size(); ++i) block->words.push_back(VMHandle_Put(set[i], VMHandleKind::Instance));
  sp = PushWord(sp, VMHandle_Put(block, VMHandleKind::WithBlock));
  sp = PushWord(sp, static_cast<uint32_t>(block->words.size()));
  sp = PushWord(sp, static_cast<uint32_t>(kWithArrayMark));
  ctx->self = set.back();
  return sp;
}

bool CollectInstance(CInstance* instance, void* context) {
  auto* set = static_cast<std::vector<CInstance*>*>(context);
  if (std::find(set->begin(), set->end(), instance) == set->end()) set->push_back(instance);
  return true;
}

// The pending lists' instances of exactly one object index: a with-block over
// an object takes its descendants from the object's instance list only.
struct PendingOfObject {
  std::vector<CInstance*>* set;
  InstanceDirectory* dir;
  int32_t objectIndex;
};
bool CollectPendingOfObject(CInstance* instance, void* context) {
  auto* c = static_cast<PendingOfObject*>(context);
  return c->dir->ObjectIndexOf(instance) != c->objectIndex || CollectInstance(instance, c->set);
}

void FreeBlock(uint32_t blockHandle, uint32_t cursor) {
  auto* block = static_cast<WithBlock*>(VMHandle_Take(blockHandle, VMHandleKind::WithBlock));
  if (!block) return;
  const size_t n = std::min<size_t>(cursor, block->words.size());
  for (size_t i = 0; i < n; ++i) VMHandle_Take(block->words[i], VMHandleKind::Instance);
  delete block;
}

}  // namespace

void vm::VM_FreeWithBlock(uint32_t blockHandle, uint32_t cursor) { FreeBlock(blockHandle, cursor); }

namespace {

// Restores other and self from the two words at sp and pops them.
uint8_t* RestoreSaved(uint8_t* sp, VMContext* ctx) {
  ctx->other = static_cast<CInstance*>(VMHandle_Take(Load<uint32_t>(sp), VMHandleKind::Instance));
  ctx->self = static_cast<CInstance*>(VMHandle_Take(Load<uint32_t>(sp + 4), VMHandleKind::Instance));
  return sp + 8;
}

bool Holds(VMContext* ctx, uint8_t* sp, int64_t bytes) { return ctx->frame - sp >= bytes; }

}  // namespace

VM_HANDLER(DoPushEnv) {
  (void)operand;
  if (word & kBitPushEnvObject) {
    const RValue v = LoadValue(sp);
    if (v.Kind() != KIND_OBJECT) {
      VM_Error(ctx, "FOo");
      RValue dropped = v;
      RValue_Free(&dropped);
      return sp + 16;
    }
    // The object's 16 bytes make room for the single form.
    sp += 16;
    sp = PushSaved(sp, ctx->self, ctx->other);
    sp = PushWord(sp, 0);
    ctx->other = ctx->self;
    ctx->self = reinterpret_cast<CInstance*>(v.obj);
    return VM_GrowStack(sp, ctx);
  }

  const int32_t target = Load<int32_t>(sp);
  sp += 4;
  CInstance* const self = ctx->self;
  CInstance* const other = ctx->other;
  InstanceDirectory* dir = Instances_Directory();
  switch (target) {
    case -7: VM_Error(ctx, "Cannot use local in with statement"); return sp;
    case -5: VM_Error(ctx, "Cannot use global in with statement"); return sp;
    case -1:
    case -6:
      sp = PushSaved(sp, self, other);
      sp = PushWord(sp, 0);
      ctx->other = self;
      break;
    case -2:
      sp = PushSaved(sp, self, other);
      sp = PushWord(sp, 0);
      ctx->self = other;
      ctx->other = self;
      break;
    case -3: {
      sp = PushSaved(sp, self, other);
      ctx->other = self;
      std::vector<CInstance*> set;
      if (dir) dir->ForEachLiveInRoom(CollectInstance, &set);
      sp = PushSet(sp, set, word, ctx);
      break;
    }
    default:
      if (target >= kGameVariableIdBase) {
        sp = PushSaved(sp, self, other);
        CInstance* instance = dir ? dir->FindInstance(target) : nullptr;
        sp = PushWord(sp, 0);
        if (instance && !dir->IsDeactivated(instance)) {
          ctx->self = instance;
          ctx->other = self;
        } else {
          ctx->pc += BranchCount(word) * 4 - 4;
        }
      } else if (target >= 0) {
        sp = PushSaved(sp, self, other);
        ctx->other = self;
        std::vector<CInstance*> set;
        if (dir && dir->ObjectExists(target)) {
          dir->ForEachLiveOfObject(target, ObjectInstances::InstanceList, CollectInstance, &set);
          PendingOfObject pending{&set, dir, target};
          dir->ForEachLiveOfObject(target, ObjectInstances::PendingObjectChange, CollectPendingOfObject, &pending);
          dir->ForEachLiveOfObject(target, ObjectInstances::PendingActivation, CollectPendingOfObject, &pending);
        }
        sp = PushSet(sp, set, word, ctx);
      } else {  // noone and every other negative target
        sp = PushSaved(sp, self, other);
        sp = PushWord(sp, 0);
        ctx->pc += BranchCount(word) * 4 - 4;
      }
      break;
  }
  return VM_GrowStack(sp, ctx);
}

VM_HANDLER(DoPopEnv) {
  (void)operand;
  const int32_t top = Load<int32_t>(sp);
  if (TypeByte(word) == kPopEnvBreakOut) {
    if (top == kWithArrayMark) {
      if (!Holds(ctx, sp, 20)) {
        VM_Error(ctx, "%s: popenv without a with-block", ctx->name);
        return sp;
      }
      FreeBlock(Load<uint32_t>(sp + 8), Load<uint32_t>(sp + 4));
      sp += 12;
    } else {
      for (;;) {
        if (!Holds(ctx, sp, 12)) {
          VM_Error(ctx, "%s: popenv without a with-block", ctx->name);
          return sp;
        }
        const uint32_t w = Load<uint32_t>(sp);
        sp += 4;
        if (w == 0) break;
        VMHandle_Take(w, VMHandleKind::Instance);
      }
    }
    return RestoreSaved(sp, ctx);
  }

  uint32_t next = 0;
  if (top == kWithArrayMark) {
    if (!Holds(ctx, sp, 20)) {
      VM_Error(ctx, "%s: popenv without a with-block", ctx->name);
      return sp;
    }
    auto* block = static_cast<WithBlock*>(VMHandle_Get(Load<uint32_t>(sp + 8), VMHandleKind::WithBlock));
    uint32_t cursor = Load<uint32_t>(sp + 4);
    if (block && cursor > 0 && cursor <= block->words.size()) {
      --cursor;
      next = block->words[cursor];
      Store<uint32_t>(sp + 4, cursor);
    }
    if (next != 0) {
      ctx->self = static_cast<CInstance*>(VMHandle_Take(next, VMHandleKind::Instance));
      ctx->pc += BranchCount(word) * 4 - 4;
      return sp;
    }
    FreeBlock(Load<uint32_t>(sp + 8), cursor);
    return RestoreSaved(sp + 12, ctx);
  }
  if (!Holds(ctx, sp, 12)) {
    VM_Error(ctx, "%s: popenv without a with-block", ctx->name);
    return sp;
  }
  next = Load<uint32_t>(sp);
  sp += 4;
  if (next != 0) {
    ctx->self = static_cast<CInstance*>(VMHandle_Take(next, VMHandleKind::Instance));
    ctx->pc += BranchCount(word) * 4 - 4;
    return sp;
  }
  return RestoreSaved(sp, ctx);
}

// ---------------------------------------------------------------------------
// dup

namespace {

// Pushes a copy of the item at `from` below sp; returns the new stack top.
uint8_t* CopyItem(uint8_t type, const uint8_t* from, uint8_t* to) {
  switch (type) {
    case kTypeVar: {
      const RValue src = LoadValue(from);
      RValue copy = MakeUndefined();
      RValue_Copy(&copy, &src);
      StoreValue(to, copy);
      // An array without an owner is owned by the copy where it lies on the
      // stack, not by the temporary it passed through.
      if (copy.Kind() == KIND_ARRAY && copy.arr && copy.arr->owner == &copy)
        copy.arr->owner = reinterpret_cast<RValue*>(to);
      break;
    }
    case kTypeString: {
      const RefString* s = StringItem(from);
      PutStringItem(to, s ? RefString_Create(s->text) : nullptr);
      break;
    }
    default: std::memcpy(to, from, static_cast<size_t>(VM_StackTypeSize(type))); break;
  }
  return to;
}

}  // namespace

VM_HANDLER(DoDup) {
  (void)operand;
  const uint8_t type = TypeByte(word);
  const int32_t size = VM_StackTypeSize(type);
  const uint16_t imm = Immediate(word);
  // Bit 15 asks for one item at a depth; otherwise any of bits 8-14 selects
  // the swap mode. Bit 15 is tested first: taken as a swap field too, it
  // would turn every depth copy into a swap of unrelated items.
  if (!(imm & 0x8000) && (imm & 0x7F00)) {
    if (type <= kTypeBool || type == kTypeString) {
      VXError("Argument type %d currently unhandled by DoDup swap mode", type);
      return sp;
    }
    if (type == kTypeVar) {
      const int32_t a = (imm >> 4) & 0xF;
      const int32_t b = imm & 0xF;
      std::rotate(sp, sp + 16 * a, sp + 16 * (a + b));
    }
    return sp;
  }
  if (size == 0) return sp;
  int32_t count;
  const uint8_t* from;
  if (imm & 0x8000) {
    count = 1;
    from = sp + static_cast<int64_t>(imm & 0x7FFF) * size;
  } else {
    count = (imm & 0x7FFF) + 1;
    from = sp;
  }
  uint8_t* grown = VM_EnsureRoom(sp, count * size, ctx);
  if (!grown) return sp;
  from += grown - sp;
  sp = grown;
  uint8_t* to = sp - count * size;
  for (int32_t i = 0; i < count; ++i) CopyItem(type, from + i * size, to + i * size);
  return to;
}
