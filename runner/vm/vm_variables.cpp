// Push, pop and branch instructions: constants, variables by selector, the
// short forms for locals, globals, built-ins and small integers, branches and
// the array-index check of break.
#include <cstring>

#include "runner/core/console.h"
#include "runner/core/instance_directory.h"
#include "runner/core/variables.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm_internal.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/vm/vm_quick.h"
#include "runner/world/instance.h"
#include "runner/world/object_base.h"
#include "runner/world/world.h"

using namespace vm;

namespace {

constexpr int32_t kSelSelf = kSelectorSelf;
constexpr int32_t kSelOther = -2;
[[maybe_unused]] constexpr int32_t kSelAll = -3;  // kept so the selector table reads whole
constexpr int32_t kSelNoone = -4;
constexpr int32_t kSelGlobal = -5;
constexpr int32_t kSelDeclaredGlobal = -6;
constexpr int32_t kSelLocal = kSelectorLocal;
constexpr int32_t kSelLocalOrSelf = -8;
constexpr int32_t kSelFirstScoped = -13;  // -9 to -13 belong to the object model
constexpr int32_t kSelLastScoped = -9;
constexpr int32_t kSelNoVariable = -14;

// A decoded variable reference.
struct VarRef {
  int32_t id;
  int32_t selector;
  int32_t index;
  bool selectorFromStack;
};

// Decodes the reference of a push.v / pop.v, popping the index and then the
// selector as its bits say.
VarRef DecodeRef(uint32_t word, uint32_t ref, bool hasRef, uint8_t*& sp) {
  VarRef r{-1, SignedImmediate(word), ARRAY_INDEX_NONE, false};
  if (!hasRef) return r;
  r.id = static_cast<int32_t>(ref & kRefIdMask);
  if (!(ref & kRefNoIndex)) {
    r.index = Load<int32_t>(sp);
    sp += 4;
  }
  if (!(ref & kRefSelectorInWord)) {
    r.selector = Load<int32_t>(sp);
    r.selectorFromStack = true;
    sp += 4;
  }
  if (ref & kRefInstanceId) r.selector += kGameVariableIdBase;
  return r;
}

// The object model's property selectors take object items from the stack,
// which only a selector in the instruction word says ahead (the verifier
// counts the items by it): taken from the stack they are refused.
bool RefusedSelector(const VarRef& r, VMContext* ctx) {
  if (!r.selectorFromStack || (r.selector != -9 && r.selector != -10)) return false;
  VM_Error(ctx, "the selector %d of a variable reference cannot come from the stack", r.selector);
  return true;
}

VXObjectBase* ObjectOf(CInstance* instance) {
  InstanceDirectory* dir = Instances_Directory();
  return (dir && instance) ? dir->AsObject(instance) : nullptr;
}

const char* ObjectNameOfIndex(int32_t index) {
  InstanceDirectory* dir = Instances_Directory();
  return dir ? dir->ObjectName(index) : "<undefined>";
}

// Reads slot or named variable `id` of the locals object.
bool ReadLocal(VMContext* ctx, int32_t id, int32_t index, RValue* out) {
  VXObjectBase* locals = ctx->locals;
  if (!locals) return false;
  const int64_t slot = static_cast<int64_t>(id) - kGameVariableIdBase;
  if (locals->slots && slot >= 0 && slot < locals->slotCount)
    return RValue_GetElement(out, &locals->slots[slot], index);
  return locals->NamedVars()->GetValue(id, index, out);
}

void WriteLocal(VMContext* ctx, int32_t id, int32_t index, const RValue* value) {
  VXObjectBase* locals = ctx->locals;
  const int64_t slot = static_cast<int64_t>(id) - kGameVariableIdBase;
  if (locals->slots && slot >= 0 && slot < locals->slotCount) {
    RValue_SetElement(&locals->slots[slot], value, index);
  } else {
    locals->NamedVars()->SetValue(id, index, value);
  }
}

bool ReadSelf(CInstance* instance, int32_t id, int32_t index, RValue* out) {
  VXObjectBase* object = ObjectOf(instance);
  return object && id >= 0 && Variable_GetValue_Direct(object, id, index, out);
}

bool WriteSelf(CInstance* instance, int32_t id, int32_t index, const RValue* value) {
  VXObjectBase* object = ObjectOf(instance);
  return object && id >= 0 && Variable_SetValue_Direct(object, id, index, value);
}

// Pops and releases the object items an object-model selector takes when
// there is no object model to hand them to.
uint8_t* DropScopedItems(int32_t selector, uint8_t* sp, VMContext* ctx) {
  const int32_t items = selector == -9 ? 1 : selector == -10 ? 2 : 0;
  if (ctx->frame - sp < 16 * items) return sp;
  ReleaseItems(sp, items);
  return sp + 16 * items;
}

}  // namespace

void VM_SetDebugStrings(const char* const* strings, int32_t count) {
  g_VMGame.debugStrings = strings;
  g_VMGame.debugStringCount = strings ? count : 0;
}

const char* VM_DebugString(int32_t index) {
  return (index >= 0 && index < g_VMGame.debugStringCount) ? g_VMGame.debugStrings[index] : nullptr;
}

namespace vm {

const char* VariableName(VMContext* ctx, int32_t selector, int32_t id) {
  return Code_Variable_GetName(ctx->name, selector, id);
}

}  // namespace vm

// ---------------------------------------------------------------------------
// push

namespace {

// The faults of a push.v's read: an instance that was not found (a read
// through a target), a value never set, a failed read. Reports nothing for
// a found value that is set. Only the first fault that applies is reported:
// a report ends the run, so a later one would describe the same failed read.
void ReportReadFault(VMContext* ctx, const VarRef& r, bool found, bool throughTarget, const RValue& result) {
  if (throughTarget && !found && !g_ArrayError.failed && g_Call.variableNotFound) {
    VM_Error(ctx, "Unable to find any instance for object index '%d' name '%s'", r.selector,
             ObjectNameOfIndex(r.selector));
  } else if (result.Kind() == KIND_UNSET && !g_VMGame.objectModel.enabled) {
    const char* objectName = r.selector == kSelSelf ? Object_GetNameForId(InstanceIdOf(ctx->self))
                                                    : Object_GetNameForId(r.selector);
    VM_Error(ctx, "Variable %s.%s(%d, %d) not set before reading it.", objectName, VariableName(ctx, r.selector, r.id),
             r.id, r.index);
  } else if (!found) {
    if (g_ArrayError.failed) {
      VM_Error(ctx, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
               g_ArrayError.row, g_ArrayError.column, g_ArrayError.rowCount, g_ArrayError.rowLength, r.selector,
               VariableName(ctx, r.selector, r.id), r.id, r.index);
    } else if (g_Call.variableNotFound) {
      VM_Error(ctx, "Unable to find any instance for object index '%d' name '%s'", r.selector,
               ObjectNameOfIndex(r.selector));
    } else {
      VM_Error(ctx, "Push :: Execution Error - Variable Get %d.%s(%d, %d)",
               r.selector == kSelSelf ? InstanceIdOf(ctx->self) : r.selector, VariableName(ctx, r.selector, r.id), r.id,
               r.index);
    }
  }
}

// The faults of a pop.v's write: an index out of range, or a write that
// was refused (a read-only variable). Reports nothing for a write that went
// through.
void ReportWriteFault(VMContext* ctx, const VarRef& r, bool tested, bool ok) {
  if ((tested && !ok) || g_ArrayError.failed) {
    if (g_ArrayError.failed) {
      VM_Error(ctx, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
               g_ArrayError.row, g_ArrayError.column, g_ArrayError.rowCount, g_ArrayError.rowLength, r.selector,
               VariableName(ctx, r.selector, r.id), r.id, r.index);
    } else {
      VM_Error(ctx, "Pop :: Execution Error - Variable set failed %s - read only variable?",
               VariableName(ctx, r.selector, r.id));
    }
  }
}

uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx) {
  const bool hasRef = (word & kBitOperand) != 0;
  const VarRef r = DecodeRef(word, hasRef ? Load<uint32_t>(operand) : 0, hasRef, sp);
  if (RefusedSelector(r, ctx)) return sp;

  if (r.selector >= kSelFirstScoped && r.selector <= kSelLastScoped) {
    // A game without the object model never starts its runtime: there is no
    // scope chain and no prototype for these selectors to work on, so the
    // access is the interpreter's error.
    if (g_VMGame.objectModel.enabled) return OM_PushScoped(word, r.selector, r.id, r.index, sp, ctx);
    sp = DropScopedItems(r.selector, sp, ctx);
    VM_Error(ctx, "push.v with selector %d needs the script object model, which is not available", r.selector);
    sp -= 16;
    StoreValue(sp, MakeUnset());
    return sp;
  }

  RValue result = MakeUnset();
  bool found = false;
  g_Call.variableNotFound = 0;
  bool throughTarget = false;
  switch (r.selector) {
    case kSelSelf: found = ReadSelf(ctx->self, r.id, r.index, &result); break;
    case kSelOther: found = ReadSelf(ctx->other, r.id, r.index, &result); break;
    case kSelNoone: g_Call.variableNotFound = 1; break;
    case kSelGlobal: found = Variable_Global_GetValue(r.id, r.index, &result); break;
    case kSelDeclaredGlobal:
      found = Variable_Global_IsDeclared(r.id) == 1 ? Variable_Global_GetValue(r.id, r.index, &result)
                                                    : ReadSelf(ctx->self, r.id, r.index, &result);
      break;
    case kSelLocal: found = ReadLocal(ctx, r.id, r.index, &result); break;
    case kSelLocalOrSelf:
      found = ReadLocal(ctx, r.id, r.index, &result);
      if (!found && ctx->self) found = ReadSelf(ctx->self, r.id, r.index, &result);
      break;
    case kSelNoVariable: found = true; break;
    default:  // all, an object index, an instance id, or no target at all
      throughTarget = true;
      found = Variable_GetValue(r.selector, r.id, r.index, &result);
      break;
  }
  if (throughTarget || !found || result.Kind() == KIND_UNSET) ReportReadFault(ctx, r, found, throughTarget, result);
  sp -= 16;
  StoreValueFrom(sp, result);
  return VM_GrowStack(sp, ctx);
}

}  // namespace

VM_HANDLER(DoPush) {
  if (uint8_t* pushed = PushConstant(word, sp, operand)) return VM_GrowStack(pushed, ctx);
  switch (FirstType(word)) {
    case kTypeString: {
      const char* text = nullptr;
      if (VM_Services().packageString) text = VM_Services().packageString(Load<int32_t>(operand));
      sp -= 4;
      PutStringItem(sp, text ? RefString_Create(text) : nullptr);
      break;
    }
    case kTypeDebugString: {
      const char* text = VM_DebugString(Load<int32_t>(operand));
      sp -= 4;
      PutStringItem(sp, text ? RefString_Create(text) : nullptr);
      break;
    }
    case kTypeVar: return PushVariable(word, sp, operand, ctx);
    default: break;
  }
  return VM_GrowStack(sp, ctx);
}

namespace {

// push.l and push.g: a slot copied into a new item.
uint8_t* PushSlot(RValue* slots, int32_t slotCount, int32_t selector, const char* message, uint8_t* sp,
                  const uint8_t* operand, VMContext* ctx) {
  const int32_t id = static_cast<int32_t>(Load<uint32_t>(operand) & kRefIdMask);
  const int64_t slot = static_cast<int64_t>(id) - kGameVariableIdBase;
  RValue value = MakeUnset();
  if (slots && slot >= 0 && slot < slotCount) RValue_Copy(&value, &slots[slot]);
  if (value.Kind() == KIND_UNSET) {
    VM_Error(ctx, message, VariableName(ctx, selector, id), id, ARRAY_INDEX_NONE);
  }
  sp -= 16;
  StoreValueFrom(sp, value);
  return sp;
}

}  // namespace

VM_HANDLER(DoPushLocal) {
  (void)word;
  VXObjectBase* locals = ctx->locals;
  return PushSlot(locals ? locals->slots : nullptr, locals ? locals->slotCount : 0, kSelLocal,
                  "local variable %s(%d, %d) not set before reading it.", sp, operand, ctx);
}

VM_HANDLER(DoPushGlobal) {
  (void)word;
  VXObjectBase* global = Variable_Global_Object();
  InstanceDirectory* dir = Instances_Directory();
  const VariableStorage storage = (global && dir) ? dir->StorageOf(global) : VariableStorage{};
  return PushSlot(storage.slots, storage.slotCount, kSelGlobal, "global variable %s(%d, %d) not set before reading it.",
                  sp, operand, ctx);
}

// A variable of an instance has no instance to be read from here (the
// verifier refuses such code): it reads as undefined.
VM_HANDLER(DoPushBuiltin) {
  (void)word;
  const int32_t index = static_cast<int32_t>(Load<uint32_t>(operand) & kRefIdMask);
  RValue value = MakeReal(0);
  const int32_t count = Variable_BuiltIn_Count();
  if (index >= count) {
    VM_Error(ctx, "DoPushBuiltin :: variable index is out of range %d max is %d", index, count);
  } else if (const RBuiltinVar* entry = Variable_BuiltIn_Entry(index); entry && entry->perInstance) {
    value = MakeUndefined();
  } else if (entry && entry->get) {
    entry->get(nullptr, ARRAY_INDEX_NONE, &value);
  }
  sp -= 16;
  StoreValueFrom(sp, value);
  return sp;
}

VM_HANDLER(DoPushImmediate) {
  (void)operand;
  (void)ctx;
  sp -= 4;
  Store<int32_t>(sp, SignedImmediate(word));
  return sp;
}

// ---------------------------------------------------------------------------
// pop

namespace {

// Takes the value a pop stores, by the second data type.
RValue TakePopValue(uint8_t second, uint8_t*& sp, VMContext* ctx) {
  RValue v = MakeUnset();
  switch (second) {
    case kTypeDouble:
      v = MakeReal(Load<double>(sp));
      sp += 8;
      break;
    case kTypeInt32:
      v = MakeReal(Load<int32_t>(sp));
      sp += 4;
      break;
    case kTypeInt64:
      v = MakeReal(static_cast<double>(Load<int64_t>(sp)));
      sp += 8;
      break;
    case kTypeBool:
      v = MakeBool(Load<int32_t>(sp) != 0);
      sp += 4;
      break;
    case kTypeString:
      v.str = TakeStringItem(sp);
      v.flags = 0;
      v.kind = KIND_STRING;  // a null item stays a string without a record
      sp += 4;
      break;
    case kTypeVar:
      v = LoadValue(sp);
      sp += 16;
      break;
    default: VM_Error(ctx, "Pop :: Execution Engine"); break;
  }
  return v;
}

// pop.v.X with an object-model selector: the value of type X lies beneath
// the selector's object items. It becomes a .v item in its place, as the
// object model's stores take it, with the object items above it.
uint8_t* ValueBeneathAsItem(uint8_t second, int32_t selector, uint8_t* sp, VMContext* ctx) {
  const int32_t objectBytes = 16 * (selector == -9 ? 1 : selector == -10 ? 2 : 0);
  if (ctx->frame - sp < objectBytes + VM_StackTypeSize(second)) return sp;
  uint8_t* past = sp + objectBytes;
  const RValue value = TakePopValue(second, past, ctx);
  uint8_t* top = past - 16 - objectBytes;
  std::memmove(top, sp, static_cast<size_t>(objectBytes));
  StoreValue(past - 16, value);
  return top;
}

uint8_t* PopSwap(uint32_t word, uint8_t* sp) {
  const int32_t size = VM_StackTypeSize(SecondType(word));
  const int32_t n = static_cast<int8_t>(Immediate(word) & 0xFF) * 4;
  if (size > 0 && n > 0) {
    uint8_t saved[16];
    std::memcpy(saved, sp, static_cast<size_t>(size));
    std::memmove(sp, sp + size, static_cast<size_t>(n));
    std::memcpy(sp + n, saved, static_cast<size_t>(size));
  }
  return sp + static_cast<int8_t>(Immediate(word) >> 8) * 4;
}

// A store through an object-model selector: an element store it makes at
// an index no array takes (a negative one) is the index fault, as for every
// other selector.
uint8_t* PopScoped(uint32_t word, uint32_t ref, const VarRef& r, uint8_t* sp, VMContext* ctx) {
  g_ArrayError.failed = 0;
  uint8_t* top = OM_PopScoped(word, ref, r.selector, r.id, r.index, sp, ctx);
  if (g_ArrayError.failed) ReportWriteFault(ctx, r, false, true);
  return top;
}

}  // namespace

VM_HANDLER(DoPop) {
  const uint8_t first = FirstType(word);
  const uint8_t second = SecondType(word);
  if (first == kTypeImmediate) return PopSwap(word, sp);
  if (first != kTypeInt32 && first != kTypeVar) {
    VM_Error(ctx, "Pop :: Execution Error - Instruction malformed");
    return sp;
  }
  const bool hasRef = (word & kBitOperand) != 0;
  const uint32_t ref = hasRef ? Load<uint32_t>(operand) : 0;

  if (first == kTypeVar && (second == kTypeDelete || second == kTypeUndefined)) {
    if (g_VMGame.objectModel.enabled) {
      const VarRef r = DecodeRef(word, ref, hasRef, sp);
      if (RefusedSelector(r, ctx)) return sp;
      return PopScoped(word, ref, r, sp, ctx);
    }
    VM_Error(ctx, "pop.v.%s needs the script object model, which is not available",
             second == kTypeDelete ? "delete" : "undefined");
    return sp;
  }

  RValue value = MakeUnset();
  if (first == kTypeInt32) value = TakePopValue(second, sp, ctx);
  const VarRef r = DecodeRef(word, ref, hasRef, sp);
  if (RefusedSelector(r, ctx)) {
    RValue_Free(&value);
    return sp;
  }
  if ((ref & kRefDeclare) && first == kTypeInt32) value.flags &= ~2u;

  if (r.selector >= kSelFirstScoped && r.selector <= kSelLastScoped) {
    if (first == kTypeInt32) {
      // The value taken first goes back under the reference's own items.
      sp -= 16;
      StoreValue(sp, value);
    } else if (second != kTypeVar) {
      sp = ValueBeneathAsItem(second, r.selector, sp, ctx);
    }
    // Without the object model these selectors have nothing to store into.
    if (g_VMGame.objectModel.enabled) return PopScoped(word, ref, r, sp, ctx);
    sp = DropScopedItems(r.selector, sp, ctx);
    if (ctx->frame - sp >= 16) {
      ReleaseItem(sp);
      sp += 16;
    }
    VM_Error(ctx, "pop.v with selector %d needs the script object model, which is not available", r.selector);
    return sp;
  }

  if (first == kTypeVar) {
    if (ctx->frame - sp < VM_StackTypeSize(second)) {
      VM_Error(ctx, "%s: stack underflow in pop", ctx->name);
      return sp;
    }
    value = TakePopValue(second, sp, ctx);
  }
  // With the object model a value never set is no value to store: the
  // variable keeps what it held.
  if (g_VMGame.objectModel.enabled && value.Kind() == KIND_UNSET) {
    OM_RefuseUnsetStore(ctx, r.selector, r.id);
    return sp;
  }

  g_ArrayError.failed = 0;
  bool tested = false;
  bool ok = true;
  switch (r.selector) {
    case kSelSelf:
      tested = true;
      ok = WriteSelf(ctx->self, r.id, r.index, &value);
      break;
    case kSelOther:
      tested = true;
      ok = WriteSelf(ctx->other, r.id, r.index, &value);
      break;
    case kSelGlobal: Variable_Global_SetValue(r.id, r.index, &value); break;
    case kSelDeclaredGlobal:
      if (Variable_Global_IsDeclared(r.id) == 1) {
        Variable_Global_SetValue(r.id, r.index, &value);
      } else {
        tested = true;
        ok = WriteSelf(ctx->self, r.id, r.index, &value);
      }
      break;
    case kSelLocal:
      if (ctx->locals) WriteLocal(ctx, r.id, r.index, &value);
      break;
    case kSelLocalOrSelf:
      if (ctx->locals) {
        WriteLocal(ctx, r.id, r.index, &value);
      } else if (ctx->self) {
        tested = true;
        ok = WriteSelf(ctx->self, r.id, r.index, &value);
      }
      break;
    default:
      if (r.selector >= 0) {
        tested = true;
        ok = Variable_SetValue(r.selector, r.id, r.index, &value);
      } else {
        VM_Error(ctx, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.selector,
                 VariableName(ctx, r.selector, r.id));
        RValue_Free(&value);
        return sp;
      }
      break;
  }
  ReportWriteFault(ctx, r, tested, ok);
  RValue_Free(&value);
  return sp;
}

// ---------------------------------------------------------------------------
// plain reads and writes

namespace {

// The room's own directory, whose instances are the objects that hold their
// variables (AsObject gives the instance itself, StorageOf its slots): with
// it installed, the plain reads and writes of self reach the instance
// without the directory's calls, with the same results.
InstanceDirectory* const g_worldDirectory = World_InstanceDirectory();

bool SelfIsReachedDirectly(VMContext* ctx) { return ctx->self && Instances_Directory() == g_worldDirectory; }

// What a built-in variable's routines see as the instance: the object when
// it is one (AsInstance).
CInstance* InstanceOfSelf(CInstance* self) { return self->kind == kObjectKindInstance ? self : nullptr; }

// A value in the pieces the built-in variables' routines write it in
// (payload, flags, kind): a whole 16-byte read of them right after they
// were written cannot be served from the pending stores and waits for them.
RValue LoadValueByParts(const uint8_t* p) {
  RValue v;
  v.v64 = Load<int64_t>(p);
  v.flags = Load<uint32_t>(p + offsetof(RValue, flags));
  v.kind = Load<uint32_t>(p + offsetof(RValue, kind));
  return v;
}
void StoreValueByParts(uint8_t* p, const RValue& v) {
  Store<int64_t>(p, v.v64);
  Store<uint32_t>(p + offsetof(RValue, flags), v.flags);
  Store<uint32_t>(p + offsetof(RValue, kind), v.kind);
}

// Values whose copy is their bytes (no record shared, nothing to report).
bool CopiedAsBytes(const RValue& v) {
  const uint32_t kind = v.Kind();
  return kind == KIND_REAL || kind == KIND_BOOL;
}

// Values a write may overwrite without releasing anything.
bool OwnsNothing(const RValue& v) {
  const uint32_t kind = v.Kind();
  return kind != KIND_STRING && kind != KIND_ARRAY && kind != KIND_PTR;
}

// push.v of self's built-in variable `id` as Variable_GetValue_Direct reads
// it, faults reported as the general read reports them; null, having done
// nothing, for an id that names no readable built-in.
uint8_t* PushSelfBuiltin(int32_t id, uint8_t* sp, VMContext* ctx) {
  const RBuiltinVar* entry = Variable_BuiltIn_Entry(id);
  if (!entry || !entry->get) return nullptr;
  RValue result = MakeUnset();
  g_Call.variableNotFound = 0;
  const bool found = entry->get(InstanceOfSelf(ctx->self), ARRAY_INDEX_NONE, &result);
  if (!found || result.Kind() == KIND_UNSET) {
    ReportReadFault(ctx, {id, kSelSelf, ARRAY_INDEX_NONE, false}, found, false, result);
  }
  sp -= 16;
  StoreValueByParts(sp, result);
  if (result.Kind() == KIND_ARRAY && result.arr && result.arr->owner == &result)
    result.arr->owner = reinterpret_cast<RValue*>(sp);
  return sp;
}

// push.v of a real or bool in one of self's game slots; null, having done
// nothing, for any other slot or value.
uint8_t* PushSelfSlot(int32_t id, uint8_t* sp, VMContext* ctx) {
  const RValue* slot = ctx->self->HeldSlot(id - kGameVariableIdBase);
  if (!slot || !CopiedAsBytes(*slot)) return nullptr;
  g_Call.variableNotFound = 0;
  sp -= 16;
  std::memcpy(sp, slot, sizeof(RValue));
  return sp;
}

// pop.v.v into self's built-in variable `id` as Variable_SetValue_Direct
// writes it; null, having done nothing, for an id that names no writable
// built-in.
uint8_t* PopSelfBuiltin(int32_t id, uint8_t* sp, VMContext* ctx) {
  const RBuiltinVar* entry = Variable_BuiltIn_Entry(id);
  if (!entry || !entry->canSet || !entry->set) return nullptr;
  RValue value = LoadValueByParts(sp);
  g_ArrayError.failed = 0;
  const bool ok = entry->set(InstanceOfSelf(ctx->self), ARRAY_INDEX_NONE, &value);
  if (!ok || g_ArrayError.failed) ReportWriteFault(ctx, {id, kSelSelf, ARRAY_INDEX_NONE, false}, true, ok);
  RValue_Free(&value);
  return sp + 16;
}

// pop.v.v of a real or bool into one of self's game slots that holds
// nothing to release; null, having done nothing, otherwise.
uint8_t* PopSelfSlot(int32_t id, uint8_t* sp, VMContext* ctx) {
  RValue* slot = ctx->self->HeldSlot(id - kGameVariableIdBase);
  if (!slot || !OwnsNothing(*slot)) return nullptr;
  const RValue value = LoadValueByParts(sp);
  if (!CopiedAsBytes(value)) return nullptr;
  g_ArrayError.failed = 0;
  *slot = value;
  return sp + 16;
}

uint8_t* PushSelfDirectly(int32_t id, uint8_t* sp, VMContext* ctx) {
  if (id >= 0 && id < kBuiltinVariableIdLimit) return PushSelfBuiltin(id, sp, ctx);
  if (id >= kGameVariableIdBase) return PushSelfSlot(id, sp, ctx);
  return nullptr;
}

uint8_t* PopSelfDirectly(int32_t id, uint8_t* sp, VMContext* ctx) {
  if (id >= 0 && id < kBuiltinVariableIdLimit) return PopSelfBuiltin(id, sp, ctx);
  if (id >= kGameVariableIdBase) return PopSelfSlot(id, sp, ctx);
  return nullptr;
}

}  // namespace

namespace vm {

uint8_t* PushPlainVariable(int32_t selector, uint32_t ref, uint8_t* sp, VMContext* ctx) {
  const int32_t id = static_cast<int32_t>(ref & kRefIdMask);
  if (selector == kSelSelf && SelfIsReachedDirectly(ctx)) {
    if (uint8_t* pushed = PushSelfDirectly(id, sp, ctx)) return VM_GrowStack(pushed, ctx);
  }
  RValue result = MakeUnset();
  g_Call.variableNotFound = 0;
  const bool found = selector == kSelSelf ? ReadSelf(ctx->self, id, ARRAY_INDEX_NONE, &result)
                                          : ReadLocal(ctx, id, ARRAY_INDEX_NONE, &result);
  if (!found || result.Kind() == KIND_UNSET) {
    ReportReadFault(ctx, {id, selector, ARRAY_INDEX_NONE, false}, found, false, result);
  }
  sp -= 16;
  StoreValueFrom(sp, result);
  return VM_GrowStack(sp, ctx);
}

uint8_t* PopPlainVariable(int32_t selector, uint32_t ref, uint8_t* sp, VMContext* ctx) {
  const int32_t id = static_cast<int32_t>(ref & kRefIdMask);
  if (g_VMGame.objectModel.enabled && LoadValue(sp).Kind() == KIND_UNSET) {
    OM_RefuseUnsetStore(ctx, selector, id);  // as the general pop
    return sp + 16;
  }
  if (selector == kSelSelf && SelfIsReachedDirectly(ctx)) {
    if (uint8_t* popped = PopSelfDirectly(id, sp, ctx)) return popped;
  }
  RValue value = LoadValue(sp);
  sp += 16;
  g_ArrayError.failed = 0;
  bool ok = true;
  if (selector == kSelSelf) {
    ok = WriteSelf(ctx->self, id, ARRAY_INDEX_NONE, &value);
  } else if (ctx->locals) {
    WriteLocal(ctx, id, ARRAY_INDEX_NONE, &value);
  }
  if (!ok || g_ArrayError.failed)
    ReportWriteFault(ctx, {id, selector, ARRAY_INDEX_NONE, false}, selector == kSelSelf, ok);
  RValue_Free(&value);
  return sp;
}

}  // namespace vm

// ---------------------------------------------------------------------------
// branches and break

namespace vm {}  // namespace vm

namespace {

void CountBranch() {
  if ((++g_VMProcess.branchCounter & 0xFFF) == 0 && VM_Services().processMessages) VM_Services().processMessages();
}

}  // namespace

VM_HANDLER(DoBranch) {
  (void)operand;
  CountBranch();
  Jump(word, ctx);
  return sp;
}

VM_HANDLER(DoBranchTrue) {
  (void)operand;
  CountBranch();
  if (Load<int32_t>(sp) != 0) Jump(word, ctx);
  return sp + 4;
}

VM_HANDLER(DoBranchFalse) {
  (void)operand;
  CountBranch();
  if (Load<int32_t>(sp) == 0) Jump(word, ctx);
  return sp + 4;
}

uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx, bool) {
  switch (Immediate(word)) {
    case 0: return VM_Stop(sp, ctx);
    case kBreakCheckIndex: {
      const int32_t index = Load<int32_t>(sp);
      if (index < 0) {
        VM_Error(ctx, "Array index must be +'ve");
      } else if (index >= ARRAY_ROW_STRIDE) {
        VM_Error(ctx, "Array index must be < %d", ARRAY_ROW_STRIDE);
      }
      return sp;
    }
    default: return sp;
  }
}
