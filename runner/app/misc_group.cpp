/*
 * Implements the built-ins that raise events, declare and call external-library functions, reach
 * variables by name, and handle alarms, debug output, the window and the clipboard. One table
 * lists them, and InitMiscFunctions registers its rows in order. Raw rows receive the call's
 * argument array and read it themselves; Bind rows wrap a function with typed parameters. Some
 * handlers return early without touching the result, after reporting an error or when there is no
 * calling instance. The event, alarm and overlay handlers keep no state here: they work on the
 * instance, the world's current-event fields and the overlay's flag word.
 */
#include "runner/app/misc_group.h"

#include <string>

#include "platform/platform.h"
#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/dates.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/core/variables.h"
#include "runner/draw/overlay.h"
#include "runner/services/external.h"
#include "runner/shell/error_report.h"
#include "runner/shell/window.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/world_lifetime.h"

namespace {

using binder::Bind;
using binder::BuiltinEntry;
using binder::Other;
using binder::Raw;
using binder::Self;

// Both the bound on an index and the stride between rows when two indices are folded into one. The
// largest folded index is 31999 * 32000 + 31999 = 1023999999, which still fits in an int32_t.
constexpr int32_t kArrayLimit = 32000;

int32_t I(RValue* a, int i) { return VXGetInt32(a, i); }

// ---- events ----

void EventInherited(Self self, Other other) { Misc_PerformInherited(self.instance, other.instance); }
BUILTIN_ROUTINE(F_EventPerform) {
  if (self) PerformEventOnInstance(self, other, I(args, 0), I(args, 1));
}
// The argument counts from the first user event: 0 gives subtype kOtherUser0 and 3 gives
// kOtherUser0 + 3.
BUILTIN_ROUTINE(F_EventUser) {
  if (self) PerformEventOnInstance(self, other, kEventOther, I(args, 0) + kOtherUser0);
}
// The arguments are the object, the event type and the subtype. The named object's handler is
// asked for, with the calling instance still passed as self.
BUILTIN_ROUTINE(F_EventPerformObject) {
  if (self) PerformEventForObject(self, other, I(args, 0), I(args, 1), I(args, 2));
}

// ---- external libraries ----

void DefineExternal(RValue* result, const char* dll, const char* name, int32_t callType, int32_t argc,
                    const uint32_t* kinds, bool textResult) {
  // A negative index means the definition failed. It is stored in the result before the error is
  // reported, so the script receives it as well.
  const int32_t index = External_Define(dll, name, callType, argc, kinds, textResult ? kExternalText : kExternalReal);
  *result = MakeReal(index);
  if (index < 0) Error_Show_Action("Error defining an external function.", false);
}

// Only the value 1 declares text; any other number counts as real.
uint32_t KindOf(RValue* args, int i) { return I(args, i) == 1 ? kExternalText : kExternalReal; }

// external_define(dll, name, calltype, restype, argnumber, argtype1, ...)
BUILTIN_ROUTINE(F_ExternalDefine) {
  // argnumber is compared with the count beyond the first five, so no value of
  // it (up to 2147483647) can overflow the sum argnumber + 5.
  if (argc < 5 || I(args, 4) != argc - 5) {
    return Error_Show_Action("Wrong number of arguments to external_define()", false);
  }
  // The test above leaves count at zero or more and equal to the arguments after the fifth. With 7
  // arguments it must be 2, and the kinds are read from positions 5 and 6, inside the array.
  const int32_t count = I(args, 4);
  // This limit has to be checked before kinds is filled, because the array has exactly
  // kExternalMaxArguments slots.
  if (count > kExternalMaxArguments) return Error_Show_Action("DLL functions can have at most 16 arguments", false);
  uint32_t kinds[kExternalMaxArguments] = {};
  for (int32_t k = 0; k < count; ++k) kinds[k] = KindOf(args, 5 + k);
  // Past this many arguments each declared kind must be 0. The first that is not refuses the whole
  // definition, and nothing is defined.
  if (count > kExternalMaxTextArguments) {
    for (int32_t k = 0; k < count; ++k) {
      if (I(args, 5 + k) != 0) {
        return Error_Show_Action("DLL functions with more than 4 arguments cannot have string arguments", false);
      }
    }
  }
  DefineExternal(result, VXGetString(args, 0), VXGetString(args, 1), I(args, 2), count, kinds, I(args, 3) == 1);
}

// external_define0..4(dll, name, argtype1.., restype): the kinds given;
// external_define5..8(dll, name, restype): all real.
template <int Count>
BUILTIN_ROUTINE(F_ExternalDefineN) {
  uint32_t kinds[kExternalMaxArguments] = {};
  // Decides the argument layout. external_define2 takes 5 arguments, with kinds at positions 2 and
  // 3 and the result type at 4; external_define6 takes 3, with the result type at 2 and kinds left
  // zeroed.
  const bool typed = Count <= kExternalMaxTextArguments;
  if (typed) {
    for (int k = 0; k < Count; ++k) kinds[k] = KindOf(args, 2 + k);
  }
  const int restype = typed ? 2 + Count : 2;
  // These forms have no argument for the call type, so 0 is passed.
  DefineExternal(result, VXGetString(args, 0), VXGetString(args, 1), 0, Count, kinds, I(args, restype) == 1);
}

// external_call(id, arg1, ...) and external_call0..8.
BUILTIN_ROUTINE(F_ExternalCall) {
  // The external_call row accepts any number of arguments, so a call with none must be answered
  // before args[0] is read.
  if (argc < 1) {
    *result = MakeReal(0);
    return;
  }
  // The id is taken off the front: external_call2 arrives with 3 arguments and passes on 2,
  // starting at args + 1.
  External_Call(Num_RoundToInt32(VXGetReal(args, 0)), argc - 1, args + 1, result);
}
void ExternalFree(const char* dll) {
  if (dll) External_Free(dll);
}

// ---- variables by name ----

// The single array index of a one- or two-index access; false (reported)
// when an index is 32000 or more.
bool ArrayIndex(RValue* args, int first, int count, int32_t* index) {
  // An access without indices uses index 0, so a plain variable and element 0 of its array are the
  // same slot. Two indices fold into one: [2, 5] becomes 2 * 32000 + 5 = 64005, and [0, 5] is the
  // same element as [5].
  int32_t i = count > 0 ? I(args, first) : 0;
  int32_t j = count > 1 ? I(args, first + 1) : 0;
  if (i >= kArrayLimit || j >= kArrayLimit) {
    Error_Show_Action("Array index >= 32000", false);
    return false;
  }
  *index = count > 1 ? i * kArrayLimit + j : i;
  return true;
}

// Global chooses between the global variables and those of the calling instance; Indices is how
// many array indices follow the name. A local read without an instance leaves the result as it
// was.
template <bool Global, int Indices>
BUILTIN_ROUTINE(F_VariableGet) {
  int32_t index = 0;
  if (!ArrayIndex(args, 1, Indices, &index)) return;
  const int32_t id = Code_Variable_GetId(VXGetString(args, 0));
  if (Global) Variable_Global_GetValue(id, index, result);
  else if (self) Variable_GetValue_Direct(self, id, index, result);
}
template <bool Global, int Indices>
BUILTIN_ROUTINE(F_VariableSet) {
  int32_t index = 0;
  if (!ArrayIndex(args, 1, Indices, &index)) return;
  const int32_t id = Code_Variable_GetId(VXGetString(args, 0));
  // The value comes after the name and the indices: args[1] for a plain variable, args[3] with two
  // indices.
  const RValue* value = &args[1 + Indices];
  if (Global) Variable_Global_SetValue(id, index, value);
  else if (self) Variable_SetValue_Direct(self, id, index, value);
}
// Existence is tested by trying to read element 0; the value itself is thrown away. A local query
// without a calling instance answers false.
template <bool Global>
bool VariableExists(Self self, const char* name) {
  const int32_t id = Code_Variable_GetId(name);
  RValue scratch = MakeUndefined();
  bool found = false;
  if (Global) found = Variable_Global_GetValue(id, 0, &scratch);
  else if (self.instance) found = Variable_GetValue_Direct(self.instance, id, 0, &scratch);
  // Whatever the read put in scratch is released here, on the found and not-found paths alike.
  RValue_Free(&scratch);
  return found;
}

// ---- alarms and debug ----

BUILTIN_ROUTINE(F_AlarmSet) {
  if (self) self->SetAlarm(I(args, 0), I(args, 1));
}
BUILTIN_ROUTINE(F_AlarmGet) { *result = MakeReal(self ? self->GetAlarm(I(args, 0)) : -1); }
void ShowDebugMessage(const RValue& value) { Misc_ShowDebugMessage(&value); }
// The frame timer bit of the overlay's own flag word (the command line's
// flags are only its first value).
void ShowDebugOverlay(bool frameTimer) {
  // The current flags are read first so that only the timer bit changes and the other overlay bits
  // survive.
  const uint32_t flags = DebugOverlay_Flags();
  DebugOverlay_SetFlags(frameTimer ? flags | kOverlayTimer : flags & ~static_cast<uint32_t>(kOverlayTimer));
}

// One row of the group: external-library rows are left out in Steam mode.
struct MiscRow {
  BuiltinEntry entry;
  bool external = false;
};
// Marks a row to be skipped in Steam mode; rows written without it keep external false.
constexpr MiscRow External(BuiltinEntry entry) { return {entry, true}; }

// The Raw rows read their own arguments: event_perform, event_user and
// alarm_set read nothing without a calling instance, alarm_get reads its
// alarm only with one, and the variable accessors read the name only once
// the array indices are valid; a typed signature would read those every time
// and report a wrong kind that the call never looks at. external_define and
// external_define0..8 read as many argument kinds as the call declares, and
// external_call hands its arguments on.
const MiscRow kMiscGroup[] = {
    {Bind<EventInherited>("event_inherited")},
    {Raw("event_perform", F_EventPerform, 2)},
    {Raw("event_user", F_EventUser, 1)},
    {Raw("event_perform_object", F_EventPerformObject, 3)},
    External(Raw("external_define", F_ExternalDefine, kAnyArgCount, true)),
    External(Raw("external_call", F_ExternalCall, kAnyArgCount, true)),
    External(Bind<ExternalFree>("external_free", true)),
    External(Raw("external_define0", F_ExternalDefineN<0>, 3, true)),
    External(Raw("external_call0", F_ExternalCall, 1, true)),
    External(Raw("external_define1", F_ExternalDefineN<1>, 4, true)),
    External(Raw("external_call1", F_ExternalCall, 2, true)),
    External(Raw("external_define2", F_ExternalDefineN<2>, 5, true)),
    External(Raw("external_call2", F_ExternalCall, 3, true)),
    External(Raw("external_define3", F_ExternalDefineN<3>, 6, true)),
    External(Raw("external_call3", F_ExternalCall, 4, true)),
    External(Raw("external_define4", F_ExternalDefineN<4>, 7, true)),
    External(Raw("external_call4", F_ExternalCall, 5, true)),
    External(Raw("external_define5", F_ExternalDefineN<5>, 3, true)),
    External(Raw("external_call5", F_ExternalCall, 6, true)),
    External(Raw("external_define6", F_ExternalDefineN<6>, 3, true)),
    External(Raw("external_call6", F_ExternalCall, 7, true)),
    External(Raw("external_define7", F_ExternalDefineN<7>, 3, true)),
    External(Raw("external_call7", F_ExternalCall, 8, true)),
    External(Raw("external_define8", F_ExternalDefineN<8>, 3, true)),
    External(Raw("external_call8", F_ExternalCall, 9, true)),
    {Bind<Window_Handle>("window_handle")},
    {Bind<Window_Device>("window_device")},
    {Bind<ShowDebugMessage>("show_debug_message")},
    {Bind<ShowDebugOverlay>("show_debug_overlay")},
    {Bind<Window_SetProgramPriority>("set_program_priority")},
    {Bind<Window_SetApplicationTitle>("set_application_title")},
    {Raw("alarm_set", F_AlarmSet, 2)},
    {Raw("alarm_get", F_AlarmGet, 1)},
    {Bind<VariableExists<true>>("variable_global_exists")},
    {Raw("variable_global_get", F_VariableGet<true, 0>, 1)},
    {Raw("variable_global_array_get", F_VariableGet<true, 1>, 2)},
    {Raw("variable_global_array2_get", F_VariableGet<true, 2>, 3)},
    {Raw("variable_global_set", F_VariableSet<true, 0>, 2)},
    {Raw("variable_global_array_set", F_VariableSet<true, 1>, 3)},
    {Raw("variable_global_array2_set", F_VariableSet<true, 2>, 4)},
    {Bind<VariableExists<false>>("variable_local_exists")},
    {Raw("variable_local_get", F_VariableGet<false, 0>, 1)},
    {Raw("variable_local_array_get", F_VariableGet<false, 1>, 2)},
    {Raw("variable_local_array2_get", F_VariableGet<false, 2>, 3)},
    {Raw("variable_local_set", F_VariableSet<false, 0>, 2)},
    {Raw("variable_local_array_set", F_VariableSet<false, 1>, 3)},
    {Raw("variable_local_array2_set", F_VariableSet<false, 2>, 4)},
    {Bind<platform::ClipboardHasText>("clipboard_has_text")},
    {Bind<Window_SetClipboardText>("clipboard_set_text")},
    {Bind<platform::GetClipboardText>("clipboard_get_text")},
};

}  // namespace

void Misc_ShowDebugMessage(const RValue* value) {
  // Text is printed directly, without building a copy. The mask limits the comparison to the kind
  // bits of the field.
  if ((value->kind & KIND_MASK) == KIND_STRING) {
    g_Console.output->Output("%s\n", RValue_GetText(value));
    return;
  }
  int32_t capacity = 256;
  char* start = static_cast<char*>(KW_ALLOC(static_cast<uint32_t>(capacity)));
  char* cursor = start;
  *cursor = '\0';
  // The append gets the addresses of the cursor, the start and the capacity so that it can move
  // the text to a larger block. Print and free through start afterwards, never through a copy of
  // the pointer taken before this call.
  RValue_AppendText(&cursor, &start, &capacity, value);
  g_Console.output->Output("%s\n", start);
  MemoryManager::Free(start);
}

void Misc_PerformInherited(CInstance* self, CInstance* other) {
  // The search starts at the object whose event is running, not at self's own object. Otherwise a
  // parent's handler that calls event_inherited would look up the same parent again instead of
  // going one level higher. Nothing happens if either object is not found.
  const CObject* current = Object_Find(g_WorldGame.eventObject);
  if (!current || !Object_Find(current->parentIndex)) return;
  PerformEventForObject(self, other, current->parentIndex, g_WorldGame.eventType, g_WorldGame.eventSubtype);
}

void InitMiscFunctions(bool steamMode) {
  // Rows are registered singly so that the external ones can be left out one by one while the rest
  // keep their relative order.
  for (const MiscRow& row : kMiscGroup)
    if (!(steamMode && row.external)) Builtin_Register({&row.entry, 1});
  // The date built-ins are registered after the whole table, so rows added to it come before them
  // in registration order.
  Date_RegisterBuiltins();
}
