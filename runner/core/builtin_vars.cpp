/*
 * Connects script-visible global names to the runner's state through a table of getter and setter
 * functions. Variable_BuiltIn_Init empties the table and refills it; a script access then arrives
 * at a getter or setter with an array index and a value. The data comes from g_Call for arguments,
 * from g_CoreGame for score, header, error and folder state, or from the subsystem hooks for room,
 * input and time. A function returns false when the room or hook it depends on is absent, while
 * many hook-backed getters give a fallback number instead. BuiltinVar_Reset drops the state held
 * here, after which header and working directory must be set again.
 */
#include "runner/core/builtin_vars.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "runner/core/console.h"
#include "runner/core/core_host.h"
#include "runner/core/core_lifetime.h"
#include "runner/core/dates.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/core/utf8.h"
#include "runner/core/variables.h"

ScriptCallState g_Call;
CodeOptions g_CodeOptions;

namespace {

// Type and number pairs handed to the performEventAll hook: 7 with 6 when lives run out, 7 with 9
// when health does.
constexpr int32_t kEventOther = 7;
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherNoMoreHealth = 9;
// The id GetInstanceId gives for a position outside the instance list.
constexpr int32_t kNoone = -4;
// Counted in characters, not bytes, so the kept text can be longer than 1024 bytes when it holds
// multi-byte UTF-8.
constexpr int kKeyboardStringMax = 1024;

// The subsystems' readers, installed with the core's table.
const BuiltinVarHooks& Hooks() { return CoreHost().builtinVars; }

// ---- value conventions ----

// Number getters overwrite the kind and payload without releasing: the caller
// hands in a released value.
inline void SetNumber(RValue* out, double x) { *out = MakeReal(x); }
// Number setters read the payload as a double whatever the kind.
inline double Payload(const RValue* v) { return v->real; }
// The payload is taken as a double before rounding, so a setter built on this expects a number and
// does not look at the kind.
inline int32_t Rounded(const RValue* v) { return Num_RoundToInt32(Payload(v)); }
// Decided after rounding to an integer, so 1 and 3 are true while 0, 0.2 and every negative number
// are false.
inline bool Flag(const RValue* v) { return Rounded(v) > 0.5; }
// Narrowing loses precision: 0.1 stored through this reads back as about 0.1000000015, and
// 16777217 as 16777216.
inline float Single(const RValue* v) { return static_cast<float>(Payload(v)); }

// Lets a variable be read while its subsystem has installed no hook: the fallback is returned
// instead of calling through a null pointer.
template <typename T>
T HookOr(T (*hook)(), T fallback) {
  return hook ? hook() : fallback;
}

// ---- the current room ----

const RoomFields* Room() { return Hooks().currentRoom ? Hooks().currentRoom() : nullptr; }

// Indices outside the slots, and a plain access without an index, address slot 0.
inline int SlotIndex(int32_t arrayIndex, int count) { return arrayIndex >= 0 && arrayIndex < count ? arrayIndex : 0; }

// Finds the background or view a slot accessor works on. The general form is only declared, so a
// slot type without its own specialization fails to build. The result is null without a room or
// when the slot's own pointer is null, and the accessors test for both with one check.
template <typename Slot>
Slot* SlotOf(int32_t arrayIndex);
// An index of -1 or one equal to the slot count lands on slot 0, so a wrong index reads or changes
// the first background rather than failing.
template <>
RoomBackground* SlotOf<RoomBackground>(int32_t arrayIndex) {
  const RoomFields* room = Room();
  return room ? room->backgrounds[SlotIndex(arrayIndex, kRoomBackgroundSlots)] : nullptr;
}
template <>
RoomView* SlotOf<RoomView>(int32_t arrayIndex) {
  const RoomFields* room = Room();
  return room ? room->views[SlotIndex(arrayIndex, kRoomViewSlots)] : nullptr;
}

// Slot fields by kind of setter: flag, single, rounded.
template <typename Slot, bool Slot::*Field>
bool GetSlotFlag(CInstance*, int32_t i, RValue* out) {
  Slot* s = SlotOf<Slot>(i);
  // Returning false leaves out as the caller passed it; no default is written.
  if (!s) return false;
  SetNumber(out, s->*Field ? 1 : 0);
  return true;
}
// The field is a template argument, so one body serves visible, foreground and the tiling flags,
// and each instance is still a plain function that fits the table.
template <typename Slot, bool Slot::*Field>
bool SetSlotFlag(CInstance*, int32_t i, RValue* v) {
  Slot* s = SlotOf<Slot>(i);
  if (!s) return false;
  s->*Field = Flag(v);
  return true;
}
template <typename Slot, float Slot::*Field>
bool GetSlotSingle(CInstance*, int32_t i, RValue* out) {
  Slot* s = SlotOf<Slot>(i);
  if (!s) return false;
  SetNumber(out, s->*Field);
  return true;
}
// Keeps fractions, unlike SetSlotRounded: 2.5 stays 2.5 in a float field.
template <typename Slot, float Slot::*Field>
bool SetSlotSingle(CInstance*, int32_t i, RValue* v) {
  Slot* s = SlotOf<Slot>(i);
  if (!s) return false;
  s->*Field = Single(v);
  return true;
}
// Int is spelled out as its own parameter so that signed and unsigned fields share the body. The
// widening to double is exact for 32-bit integers.
template <typename Slot, typename Int, Int Slot::*Field>
bool GetSlotInt(CInstance*, int32_t i, RValue* out) {
  Slot* s = SlotOf<Slot>(i);
  if (!s) return false;
  SetNumber(out, static_cast<double>(s->*Field));  // a u32 colour reads unsigned
  return true;
}
// The value passes through int32_t before it is cast to the field's type. Writing -1 to a uint32_t
// field therefore stores 4294967295, and GetSlotInt reads it back as that number, not as -1.
template <typename Slot, typename Int, Int Slot::*Field>
bool SetSlotRounded(CInstance*, int32_t i, RValue* v) {
  Slot* s = SlotOf<Slot>(i);
  if (!s) return false;
  s->*Field = static_cast<Int>(Rounded(v));
  return true;
}

// The size belongs to the background resource named by the slot's index; the slot's own xscale and
// yscale are not applied. Width and height share this lookup because the hook delivers both at
// once.
bool GetBackgroundSize(int32_t arrayIndex, RValue* out, bool width) {
  RoomBackground* b = SlotOf<RoomBackground>(arrayIndex);
  if (!b) return false;
  int32_t w = 0, h = 0;
  // Both are set back to 0 on failure, in case the hook wrote one of them before giving up.
  if (!Hooks().backgroundSize || !Hooks().backgroundSize(b->index, &w, &h)) w = h = 0;
  SetNumber(out, width ? w : h);
  return true;
}

// Room scalar fields.
template <typename T, T* RoomFields::*Field>
bool GetRoomNumber(CInstance*, int32_t, RValue* out) {
  // RoomFields holds pointers to the room's values, not the values themselves. That is why the
  // field is reached with a double step, through the member pointer and then through the pointer
  // it yields.
  const RoomFields* room = Room();
  if (!room) return false;
  SetNumber(out, static_cast<double>(*(room->*Field)));
  return true;
}
// Writes reach the live room even though Room() returns a const RoomFields: the const covers the
// pointers in the struct, not the values they point to.
template <typename T, T* RoomFields::*Field>
bool SetRoomRounded(CInstance*, int32_t, RValue* v) {
  const RoomFields* room = Room();
  if (!room) return false;
  *(room->*Field) = static_cast<T>(Rounded(v));
  return true;
}
// Same access as SetRoomRounded, but the value is reduced to true or false by Flag, so 5 is stored
// as true.
template <bool* RoomFields::*Field>
bool SetRoomFlag(CInstance*, int32_t, RValue* v) {
  const RoomFields* room = Room();
  if (!room) return false;
  *(room->*Field) = Flag(v);
  return true;
}

// ---- arguments and special values ----

bool GetArgumentRelative(CInstance*, int32_t, RValue* out) {
  SetNumber(out, g_Call.argumentRelative ? 1 : 0);
  return true;
}

// The running script's argument i: while bytecode runs, the value the
// interpreter holds for it on its value stack, else register i. Null when
// there is no such argument to read or write: the interpreter's block holds
// only the count it was given, and nothing past it is a value of the script.
class ArgumentSlot {
 public:
  // Chooses the source of the argument. When no argument matches, at_ and value_ both stay null,
  // so get() returns null and the destructor writes nothing back.
  explicit ArgumentSlot(int32_t i) {
    if (g_Call.vmArgBase) {
      // Checked against the count given to the interpreter, not against the number of registers,
      // because the bytes beyond that count belong to something else.
      if (i < 0 || i >= g_Call.vmArgCount) return;
      // Values lie 16 bytes apart, so argument 2 starts 32 bytes after the base.
      at_ = g_Call.vmArgBase + 16 * static_cast<ptrdiff_t>(i);
      // A bytewise copy adds no reference to a string or array. Until the destructor runs, copy_
      // stands in for the stack value and must not be released separately.
      std::memcpy(&copy_, at_, sizeof copy_);
      value_ = &copy_;
    } else if (i >= 0 && i < kArgumentRegisters) {
      // Registers are used in place: a write takes effect at once and at_ stays null, so there is
      // nothing to put back.
      value_ = &g_Call.arguments[i];
    }
  }
  // Puts a changed copy back where the interpreter keeps it. A record the
  // copy took over (an array made its own by a write) must not name the copy,
  // which is gone once this returns.
  ~ArgumentSlot() {
    // Null for a register and for an argument that does not exist.
    if (!at_) return;
    if (copy_.Kind() == KIND_ARRAY && copy_.arr && copy_.arr->owner == &copy_) copy_.arr->owner = nullptr;
    // Runs after reads as well, putting back the same bytes. Anything written straight to this
    // stack position while the slot object is alive is overwritten here, so keep its scope short.
    std::memcpy(at_, &copy_, sizeof copy_);
  }
  // A copied object would point at the first one's copy_ through value_ and would write to the
  // same stack position a second time.
  ArgumentSlot(const ArgumentSlot&) = delete;
  ArgumentSlot& operator=(const ArgumentSlot&) = delete;
  RValue* get() const { return value_; }

 private:
  // Holds the value only while bytecode runs; for a register it remains undefined and unused.
  RValue copy_ = MakeUndefined();
  uint8_t* at_ = nullptr;
  RValue* value_ = nullptr;
};

// Uses the same test on vmArgBase as ArgumentSlot, so the count and the values come from the same
// call.
int32_t ArgumentCount() { return g_Call.vmArgBase ? g_Call.vmArgCount : g_Call.argumentCount; }

// Here the array index is the argument number: argument[2] is the third argument.
bool GetArgument(CInstance*, int32_t i, RValue* out) {
  RValue_Release(out);
  if (i < 0 || i >= ArgumentCount()) {
    Console_ReportError("illegal access of argument, argument is not provided to script", true);
  }
  const ArgumentSlot slot(i);
  // The result is a copy made by RValue_Copy, taken while the slot is still alive. Without a slot,
  // out keeps the released state from above.
  if (slot.get()) RValue_Copy(out, slot.get());
  return true;
}

bool SetArgument(CInstance*, int32_t i, RValue* value) {
  // An index outside the register range is sent to argument 0, so argument[-1] = 5 changes the
  // first argument. While bytecode runs, an index in range but past the given count finds no slot:
  // with two arguments, a write to argument[3] is dropped and still returns true.
  const ArgumentSlot slot(i >= 0 && i < kArgumentRegisters ? i : 0);
  if (slot.get()) RValue_Copy(slot.get(), value);
  return true;
}

// Here the argument number is fixed by N, and the index selects an element inside that argument,
// as in argument0[3]. This is the opposite of GetArgument, where the index is the argument number.
template <int N>
bool GetArgumentN(CInstance*, int32_t index, RValue* out) {
  RValue_Release(out);
  // A missing argument is not reported here, unlike in GetArgument. The test also keeps the slot
  // from being null below while bytecode runs, since N is then within the count the slot checks.
  if (ArgumentCount() <= N) return true;  // undefined
  const ArgumentSlot slot(N);
  RValue_GetElement(out, slot.get(), index);
  return true;
}

// RValue_SetElement may change the value itself, for example by giving it an array of its own. The
// slot's destructor is what carries that change back to the interpreter's stack.
template <int N>
bool SetArgumentN(CInstance*, int32_t index, RValue* value) {
  const ArgumentSlot slot(N);
  if (slot.get()) RValue_SetElement(slot.get(), value, index);
  return true;
}

bool GetArgumentCount(CInstance*, int32_t, RValue* out) {
  RValue_Release(out);
  SetNumber(out, ArgumentCount());
  return true;
}

bool GetDebugMode(CInstance*, int32_t, RValue* out) {
  RValue_Release(out);
  // The sense is inverted: a clear lowest bit reads as 1. A byte of 0 or 2 gives 1, a byte of 1 or
  // 3 gives 0.
  SetNumber(out, (g_CoreGame.header.debugByte & 1) == 0 ? 1 : 0);
  return true;
}

bool GetPointerInvalid(CInstance*, int32_t, RValue* out) {
  RValue_Release(out);
  *out = MakePtr(reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
  return true;
}

bool GetPointerNull(CInstance*, int32_t, RValue* out) {
  RValue_Release(out);
  *out = MakePtr(nullptr);
  return true;
}

bool GetUndefined(CInstance*, int32_t, RValue* out) {
  // A released value is already the undefined value, so nothing more has to be written.
  RValue_Release(out);
  return true;
}

bool GetNull(CInstance*, int32_t, RValue* out) {
  RValue_Release(out);
  // Only the kind marks this value, so releasing first matters: changing the kind over a live
  // string would lose its reference.
  out->kind = KIND_NULL;
  return true;
}

// ---- room, game and folders ----

bool GetRoom(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().roomIndex, 0));
  return true;
}

// Nothing is stored here. The rounded index and the current transition kind go to the roomGoto
// hook, and a later read of room reports whatever the roomIndex hook says by then.
bool SetRoom(CInstance*, int32_t, RValue* v) {
  if (!Hooks().roomGoto) return false;
  Hooks().roomGoto(Rounded(v), g_CoreGame.transitionKind);
  return true;
}

bool GetRoomFirst(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().roomFirst, 0));
  return true;
}

bool GetRoomLast(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().roomLast, 0));
  return true;
}

bool GetTransitionKind(CInstance*, int32_t, RValue* out) {
  SetNumber(out, g_CoreGame.transitionKind);
  return true;
}

// The rounded value lasts only until the debug line is printed. The variable is 0 again on return,
// so a script that writes 3 reads 0.
bool SetTransitionKind(CInstance*, int32_t, RValue* v) {
  g_CoreGame.transitionKind = Rounded(v);
  g_Console.debug->Output(
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
  g_CoreGame.transitionKind = 0;
  return true;
}

bool GetTransitionSteps(CInstance*, int32_t, RValue* out) {
  SetNumber(out, 0);
  return true;
}

// Accepts and ignores the value, so an assignment counts as handled while reads keep giving 0.
bool SetTransitionSteps(CInstance*, int32_t, RValue*) { return true; }

bool GetScore(CInstance*, int32_t, RValue* out) {
  SetNumber(out, g_CoreGame.score.score);
  return true;
}

bool SetScore(CInstance*, int32_t, RValue* v) {
  g_CoreGame.score.score = Rounded(v);
  return true;
}

bool GetLives(CInstance*, int32_t, RValue* out) {
  SetNumber(out, g_CoreGame.score.lives);
  return true;
}

bool SetLives(CInstance*, int32_t, RValue* v) {
  const int32_t before = g_CoreGame.score.lives;
  g_CoreGame.score.lives = Rounded(v);
  // Fires on the crossing only: 3 to 0 and 1 to -2 raise the event, 0 to -1 does not. The new
  // number is stored first, so code run by the event reads it and can itself assign lives.
  if (before >= 1 && g_CoreGame.score.lives <= 0 && Hooks().performEventAll) {
    Hooks().performEventAll(kEventOther, kOtherNoMoreLives);
  }
  return true;
}

bool GetHealth(CInstance*, int32_t, RValue* out) {
  SetNumber(out, g_CoreGame.score.health);
  return true;
}

// Health is kept as an unrounded double, so going from 100 to 0.4 raises no event, whereas lives
// set to 0.4 are rounded to 0 and do. As with lives, the new value is stored before the event
// runs.
bool SetHealth(CInstance*, int32_t, RValue* v) {
  const double before = g_CoreGame.score.health;
  g_CoreGame.score.health = Payload(v);
  if (before > 0 && g_CoreGame.score.health <= 0 && Hooks().performEventAll) {
    Hooks().performEventAll(kEventOther, kOtherNoMoreHealth);
  }
  return true;
}

bool GetGameId(CInstance*, int32_t, RValue* out) {
  SetNumber(out, g_CoreGame.header.gameId);
  return true;
}

bool GetGameGuid(CInstance*, int32_t, RValue* out) {
  RValue_SetString(out, nullptr);
  return true;
}

bool GetGameDisplayName(CInstance*, int32_t, RValue* out) {
  RValue_SetString(out, g_CoreGame.header.displayName.c_str());
  return true;
}

bool GetGameProjectName(CInstance*, int32_t, RValue* out) {
  RValue_SetString(out, g_CoreGame.header.projectName.c_str());
  return true;
}

bool GetGameSaveId(CInstance*, int32_t, RValue* out) {
  RValue_SetString(out, Hooks().savePrepend ? Hooks().savePrepend() : nullptr);
  return true;
}

bool GetWorkingDirectory(CInstance*, int32_t, RValue* out) {
  RValue_SetString(out, g_CoreGame.workingDirectory.c_str());
  return true;
}

bool GetTempDirectory(CInstance*, int32_t, RValue* out) {
  RValue_SetString(out, Hooks().tempDirectory ? Hooks().tempDirectory() : nullptr);
  return true;
}

// The running program's folder without a trailing separator.
std::string ProgramDirectory() {
  // With an error code the lookup reports failure instead of throwing, and the folder is then
  // given as an empty string.
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error) return {};
  // For /opt/game/runner the last separator is at 9, the first cut gives /opt/game/ and the loop
  // below trims it to /opt/game. A program directly under the root ends up with an empty string.
  const size_t cut = path.find_last_of("/\\");
  path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

bool GetProgramDirectory(CInstance*, int32_t, RValue* out) {
  RValue_SetString(out, ProgramDirectory().c_str());
  return true;
}

bool GetInstanceCount(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().instanceCount, 0));
  return true;
}

// The index is a position in the instance list, not an id. A negative position, one at or past the
// count, or a missing instanceIdAt hook gives -4.
bool GetInstanceId(CInstance*, int32_t n, RValue* out) {
  const int32_t count = HookOr<int32_t>(Hooks().instanceCount, 0);
  const bool inList = n >= 0 && n < count && Hooks().instanceIdAt;
  SetNumber(out, inList ? Hooks().instanceIdAt(n) : kNoone);
  return true;
}

bool GetRoomCaption(CInstance*, int32_t, RValue* out) {
  const RoomFields* room = Room();
  if (!room) return false;
  RValue_SetString(out, *room->caption);
  return true;
}

bool SetRoomCaption(CInstance*, int32_t, RValue* v) {
  const RoomFields* room = Room();
  if (!room) return false;
  // The room owns its caption as an allocated string, so the old one is freed here and the new one
  // must come from String_Duplicate. The pointer is cleared in between, so a value that is not a
  // string leaves no caption rather than a pointer to freed memory.
  KW_FREE(*room->caption);
  *room->caption = nullptr;
  if (v->Kind() == KIND_STRING) *room->caption = String_Duplicate(RValue_GetText(v));
  return true;
}

bool SetRoomSpeed(CInstance*, int32_t, RValue* v) {
  const RoomFields* room = Room();
  if (!room) return false;
  const int32_t speed = Rounded(v);
  // Tested after rounding, so 0.2 becomes 0 and is refused. The room keeps its previous speed, and
  // the caller sees the same false as when there is no room.
  if (speed <= 0) {
    Console_ReportError("Trying to set the room speed to a value <= 0.", false);
    return false;
  }
  *room->speed = speed;
  return true;
}

bool GetRoomPersistent(CInstance*, int32_t, RValue* out) {
  const RoomFields* room = Room();
  if (!room) return false;
  SetNumber(out, *room->persistent ? 1 : 0);
  return true;
}

bool GetBackgroundShowColour(CInstance*, int32_t, RValue* out) {
  const RoomFields* room = Room();
  if (!room) return false;
  SetNumber(out, *room->showColour ? 1 : 0);
  return true;
}

bool GetViewEnabled(CInstance*, int32_t, RValue* out) {
  const RoomFields* room = Room();
  if (!room) return false;
  SetNumber(out, *room->viewsEnabled ? 1 : 0);
  return true;
}

bool GetBackgroundWidth(CInstance*, int32_t i, RValue* out) { return GetBackgroundSize(i, out, true); }
bool GetBackgroundHeight(CInstance*, int32_t i, RValue* out) { return GetBackgroundSize(i, out, false); }

bool GetViewCurrent(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().viewCurrent, 0));
  return true;
}

// ---- mouse, keyboard and cursor ----

bool GetMouseX(CInstance*, int32_t, RValue* out) {
  SetNumber(out, Hooks().mouseX ? Hooks().mouseX() : 0.0);
  return true;
}

bool GetMouseY(CInstance*, int32_t, RValue* out) {
  SetNumber(out, Hooks().mouseY ? Hooks().mouseY() : 0.0);
  return true;
}

bool GetMouseButton(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().mouseButton, 0));
  return true;
}

// Only the buttons 1 to 3 are stored.
bool StoreButton(void (*setter)(int32_t), const RValue* v) {
  if (!setter) return false;
  const int32_t button = Rounded(v);
  // Other numbers are dropped but still count as handled: writing 0 does not call the setter and
  // returns true.
  if (button >= 1 && button <= 3) setter(button);
  return true;
}

bool SetMouseButton(CInstance*, int32_t, RValue* v) { return StoreButton(Hooks().setMouseButton, v); }

bool GetMouseLastButton(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().mouseLastButton, 0));
  return true;
}

bool SetMouseLastButton(CInstance*, int32_t, RValue* v) { return StoreButton(Hooks().setMouseLastButton, v); }

bool GetKeyboardKey(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().keyboardKey, 0));
  return true;
}

bool SetKeyboardKey(CInstance*, int32_t, RValue* v) {
  if (!Hooks().setKeyboardKey) return false;
  const int32_t key = Rounded(v);
  // Keys outside 0 to 255 are ignored without an error. SetKeyboardLastKey has no such limit and
  // passes on any rounded number.
  if (key >= 0 && key <= 255) Hooks().setKeyboardKey(key);
  return true;
}

bool GetKeyboardLastKey(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().keyboardLastKey, 0));
  return true;
}

bool SetKeyboardLastKey(CInstance*, int32_t, RValue* v) {
  if (!Hooks().setKeyboardLastKey) return false;
  Hooks().setKeyboardLastKey(Rounded(v));
  return true;
}

bool GetKeyboardLastChar(CInstance*, int32_t, RValue* out) {
  // Four bytes are enough: a 16-bit character takes at most three in UTF-8, as U+20AC does, and
  // the zeroed array supplies the terminator.
  char text[4] = {};
  char* end = text;
  const uint16_t c = HookOr<uint16_t>(Hooks().keyboardLastChar, 0);
  // Character 0 means there is nothing to encode, and the result is an empty string.
  if (c != 0) UTF8_EncodeChar(&end, c);
  RValue_SetString(out, text);
  return true;
}

bool SetKeyboardLastChar(CInstance*, int32_t, RValue* v) {
  if (!Hooks().setKeyboardLastChar) return false;
  // Only the first byte of the text is used, not the first whole character. The letter A is passed
  // on as 65, while a first byte of 0xC3 becomes 0xFFC3. An empty string passes on 0.
  const char* text = v->Kind() == KIND_STRING ? RValue_GetText(v) : nullptr;
  if (!text) return true;  // ignored
  // The first byte, sign-extended to 16 bits.
  Hooks().setKeyboardLastChar(static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(text[0]))));
  return true;
}

bool GetKeyboardString(CInstance*, int32_t, RValue* out) {
  const char* text = Hooks().keyboardString ? Hooks().keyboardString() : nullptr;
  RValue_SetString(out, text ? text : "");
  return true;
}

bool SetKeyboardString(CInstance*, int32_t, RValue* v) {
  if (!Hooks().setKeyboardString) return false;
  const char* text = v->Kind() == KIND_STRING ? RValue_GetText(v) : nullptr;
  // A value that is not a string is forwarded as null, unlike in SetKeyboardLastChar, where it is
  // ignored.
  if (!text) {
    Hooks().setKeyboardString(nullptr);
    return true;
  }
  // At most kKeyboardStringMax characters are kept.
  const char* end = UTF8_CharPointer(text, kKeyboardStringMax);
  // The hook takes terminated text without a length, so the shortened part needs its own
  // terminated copy; the script's string is not altered.
  const std::string kept(text, end);
  Hooks().setKeyboardString(kept.c_str());
  return true;
}

bool GetCursorSprite(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().cursorSprite, -1));
  return true;
}

bool SetCursorSprite(CInstance*, int32_t, RValue* v) {
  if (!Hooks().setCursorSprite) return false;
  Hooks().setCursorSprite(Rounded(v));
  return true;
}

// ---- score display ----

template <bool ScoreState::*Field>
bool GetShowFlag(CInstance*, int32_t, RValue* out) {
  SetNumber(out, g_CoreGame.score.*Field ? 1 : 0);
  return true;
}

template <bool ScoreState::*Field>
bool SetShowFlag(CInstance*, int32_t, RValue* v) {
  g_CoreGame.score.*Field = Flag(v);
  // Only the score flag marks the caption as changed, and it does so on each write, even when the
  // flag keeps its value.
  if (Field == &ScoreState::showScore) g_CoreGame.score.scoreCaptionChanged = true;
  return true;
}

// A caption: a shared string record, or none. A read is a copy of the
// record's whole text (by its length: a NUL byte in it is kept).
void ReadCaption(const RefString* caption, RValue* out) {
  if (caption && caption->text) {
    RValue_SetStringLen(out, caption->text, caption->length);
  } else {
    RValue_SetString(out, "");
  }
}

// Shares the script's string record instead of copying its text. A value that is not a string
// leaves the caption empty.
void StoreCaption(RefString** caption, const RValue* v) {
  RefString* previous = *caption;
  *caption = nullptr;
  if (v->Kind() == KIND_STRING && v->str) {
    // The new reference is taken before the old record is released below. If both are the same
    // record, its count goes up and then down and cannot reach zero in between.
    ++v->str->references;
    *caption = v->str;
  }
  RefString::Release(previous);
}

template <RefString* ScoreState::*Field>
bool GetCaption(CInstance*, int32_t, RValue* out) {
  ReadCaption(g_CoreGame.score.*Field, out);
  return true;
}

template <RefString* ScoreState::*Field>
bool SetCaption(CInstance*, int32_t, RValue* v) {
  StoreCaption(&(g_CoreGame.score.*Field), v);
  return true;
}

// ---- time ----

bool GetFps(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().fps, 0));
  return true;
}

bool GetFpsReal(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<float>(Hooks().fpsReal, 0.0f));
  return true;
}

// Without a time hook the steady clock is used. Its starting point is arbitrary, so the result
// then serves for measuring intervals and not as a time of day.
int64_t NowMicroseconds() {
  if (Hooks().timeMicroseconds) return Hooks().timeMicroseconds();
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool GetCurrentTime(CInstance*, int32_t, RValue* out) {
  // NOLINTNEXTLINE(bugprone-integer-division): the clock reads whole milliseconds
  SetNumber(out, static_cast<double>(NowMicroseconds() / 1000));
  return true;
}

// The current date in the date functions' zone setting (local or UTC).
template <int std::tm::*Field, int Offset>
bool GetDatePart(CInstance*, int32_t, RValue* out) {
  // The date is fetched anew for each variable, so an hour and a minute read one after the other
  // can fall on either side of a change of hour.
  const std::tm t = Date_CurrentTm();
  SetNumber(out, t.*Field + Offset);
  return true;
}

// ---- events, errors, surfaces ----

template <int32_t (*BuiltinVarHooks::*Hook)()>
bool GetHookInt(CInstance*, int32_t, RValue* out) {
  SetNumber(out, HookOr<int32_t>(Hooks().*Hook, 0));
  return true;
}

// The 0-based action of the running event: always the first, since an event
// runs the code of the first action of its list (the only code the package
// reader keeps for it).
bool GetEventAction(CInstance*, int32_t, RValue* out) {
  SetNumber(out, 0);
  return true;
}

bool GetSecureMode(CInstance*, int32_t, RValue* out) {
  SetNumber(out, 0);
  return true;
}

bool GetErrorOccurred(CInstance*, int32_t, RValue* out) {
  SetNumber(out, g_CoreGame.errorOccurred ? 1 : 0);
  return true;
}

bool SetErrorOccurred(CInstance*, int32_t, RValue* v) {
  g_CoreGame.errorOccurred = Payload(v) >= 0.5;  // the value itself, not rounded
  return true;
}

bool GetErrorLast(CInstance*, int32_t, RValue* out) {
  // Passed with its length, so a zero byte inside the message does not cut it short.
  RValue_SetStringLen(out, g_CoreGame.lastError.data(), static_cast<uint32_t>(g_CoreGame.lastError.size()));
  return true;
}

// Replaces only the message; the errorOccurred flag is left as it was. A value that is not a
// string clears the text.
bool SetErrorLast(CInstance*, int32_t, RValue* v) {
  const char* text = v->Kind() == KIND_STRING ? RValue_GetText(v) : nullptr;
  // Reading v->str is possible here only because text is non-null, which requires the value to be
  // a string.
  g_CoreGame.lastError = text ? std::string(text, v->str->length) : std::string();
  return true;
}

// Ids follow the order of these calls, so inserting, removing or moving a line shifts the id of
// every later variable, including those the OS hook adds afterwards. An entry without a setter is
// registered with a null one.
void RegisterGlobalVariables() {
  auto add = [](const char* name, BuiltinVarGet get, BuiltinVarSet set = nullptr) {
    Variable_BuiltIn_Add(name, get, set);
  };
  using RB = RoomBackground;
  using RV = RoomView;

  add("argument_relative", GetArgumentRelative);
  // The indexed form and the sixteen numbered names below reach the same arguments, so a write
  // through argument[0] is seen by argument0.
  add("argument", GetArgument, SetArgument);
  add("argument0", GetArgumentN<0>, SetArgumentN<0>);
  add("argument1", GetArgumentN<1>, SetArgumentN<1>);
  add("argument2", GetArgumentN<2>, SetArgumentN<2>);
  add("argument3", GetArgumentN<3>, SetArgumentN<3>);
  add("argument4", GetArgumentN<4>, SetArgumentN<4>);
  add("argument5", GetArgumentN<5>, SetArgumentN<5>);
  add("argument6", GetArgumentN<6>, SetArgumentN<6>);
  add("argument7", GetArgumentN<7>, SetArgumentN<7>);
  add("argument8", GetArgumentN<8>, SetArgumentN<8>);
  add("argument9", GetArgumentN<9>, SetArgumentN<9>);
  add("argument10", GetArgumentN<10>, SetArgumentN<10>);
  add("argument11", GetArgumentN<11>, SetArgumentN<11>);
  add("argument12", GetArgumentN<12>, SetArgumentN<12>);
  add("argument13", GetArgumentN<13>, SetArgumentN<13>);
  add("argument14", GetArgumentN<14>, SetArgumentN<14>);
  add("argument15", GetArgumentN<15>, SetArgumentN<15>);
  add("argument_count", GetArgumentCount);
  add("debug_mode", GetDebugMode);
  add("pointer_invalid", GetPointerInvalid);
  add("pointer_null", GetPointerNull);
  add("undefined", GetUndefined);
  add("null", GetNull);

  add("room", GetRoom, SetRoom);
  add("room_first", GetRoomFirst);
  add("room_last", GetRoomLast);
  add("transition_kind", GetTransitionKind, SetTransitionKind);
  add("transition_steps", GetTransitionSteps, SetTransitionSteps);
  add("score", GetScore, SetScore);
  add("lives", GetLives, SetLives);
  add("health", GetHealth, SetHealth);
  add("game_id", GetGameId);
  add("game_guid", GetGameGuid);
  add("game_display_name", GetGameDisplayName);
  add("game_project_name", GetGameProjectName);
  add("game_save_id", GetGameSaveId);
  add("working_directory", GetWorkingDirectory);
  add("temp_directory", GetTempDirectory);
  add("program_directory", GetProgramDirectory);
  add("instance_count", GetInstanceCount);
  add("instance_id", GetInstanceId);
  add("room_width", GetRoomNumber<int32_t, &RoomFields::width>, SetRoomRounded<int32_t, &RoomFields::width>);
  add("room_height", GetRoomNumber<int32_t, &RoomFields::height>, SetRoomRounded<int32_t, &RoomFields::height>);
  add("room_caption", GetRoomCaption, SetRoomCaption);
  // Reads use the common number getter, but writes need their own function because of the lower
  // limit on the speed.
  add("room_speed", GetRoomNumber<int32_t, &RoomFields::speed>, SetRoomSpeed);
  add("room_persistent", GetRoomPersistent, SetRoomFlag<&RoomFields::persistent>);

  // One pair serves both spellings, so background_color and background_colour are two table
  // entries for the same field. The unsigned type keeps colours from reading as negative.
  const BuiltinVarGet getColour = GetRoomNumber<uint32_t, &RoomFields::colour>;
  const BuiltinVarSet setColour = SetRoomRounded<uint32_t, &RoomFields::colour>;
  add("background_color", getColour, setColour);
  add("background_showcolor", GetBackgroundShowColour, SetRoomFlag<&RoomFields::showColour>);
  add("background_colour", getColour, setColour);
  add("background_showcolour", GetBackgroundShowColour, SetRoomFlag<&RoomFields::showColour>);
  add("background_visible", GetSlotFlag<RB, &RB::visible>, SetSlotFlag<RB, &RB::visible>);
  add("background_foreground", GetSlotFlag<RB, &RB::foreground>, SetSlotFlag<RB, &RB::foreground>);
  add("background_index", GetSlotInt<RB, int32_t, &RB::index>, SetSlotRounded<RB, int32_t, &RB::index>);
  add("background_x", GetSlotSingle<RB, &RB::x>, SetSlotSingle<RB, &RB::x>);
  add("background_y", GetSlotSingle<RB, &RB::y>, SetSlotSingle<RB, &RB::y>);
  // Width and height have no setter, since they are worked out from the background resource.
  add("background_width", GetBackgroundWidth);
  add("background_height", GetBackgroundHeight);
  add("background_htiled", GetSlotFlag<RB, &RB::htiled>, SetSlotFlag<RB, &RB::htiled>);
  add("background_vtiled", GetSlotFlag<RB, &RB::vtiled>, SetSlotFlag<RB, &RB::vtiled>);
  add("background_xscale", GetSlotSingle<RB, &RB::xscale>, SetSlotSingle<RB, &RB::xscale>);
  add("background_yscale", GetSlotSingle<RB, &RB::yscale>, SetSlotSingle<RB, &RB::yscale>);
  add("background_hspeed", GetSlotSingle<RB, &RB::hspeed>, SetSlotSingle<RB, &RB::hspeed>);
  add("background_vspeed", GetSlotSingle<RB, &RB::vspeed>, SetSlotSingle<RB, &RB::vspeed>);
  add("background_blend", GetSlotInt<RB, uint32_t, &RB::blend>, SetSlotRounded<RB, uint32_t, &RB::blend>);
  add("background_alpha", GetSlotSingle<RB, &RB::alpha>, SetSlotSingle<RB, &RB::alpha>);

  add("view_enabled", GetViewEnabled, SetRoomFlag<&RoomFields::viewsEnabled>);
  add("view_current", GetViewCurrent);
  add("view_visible", GetSlotFlag<RV, &RV::visible>, SetSlotFlag<RV, &RV::visible>);
  add("view_xview", GetSlotSingle<RV, &RV::xview>, SetSlotSingle<RV, &RV::xview>);
  add("view_yview", GetSlotSingle<RV, &RV::yview>, SetSlotSingle<RV, &RV::yview>);
  add("view_wview", GetSlotSingle<RV, &RV::wview>, SetSlotSingle<RV, &RV::wview>);
  add("view_hview", GetSlotSingle<RV, &RV::hview>, SetSlotSingle<RV, &RV::hview>);
  // Port positions and sizes are whole numbers, while the view rectangle above keeps fractions:
  // 10.4 stays 10.4 in view_xview, to float precision, but becomes 10 in view_xport.
  add("view_xport", GetSlotInt<RV, int32_t, &RV::xport>, SetSlotRounded<RV, int32_t, &RV::xport>);
  add("view_yport", GetSlotInt<RV, int32_t, &RV::yport>, SetSlotRounded<RV, int32_t, &RV::yport>);
  add("view_wport", GetSlotInt<RV, int32_t, &RV::wport>, SetSlotRounded<RV, int32_t, &RV::wport>);
  add("view_hport", GetSlotInt<RV, int32_t, &RV::hport>, SetSlotRounded<RV, int32_t, &RV::hport>);
  add("view_angle", GetSlotSingle<RV, &RV::angle>, SetSlotSingle<RV, &RV::angle>);
  add("view_hborder", GetSlotInt<RV, int32_t, &RV::hborder>, SetSlotRounded<RV, int32_t, &RV::hborder>);
  add("view_vborder", GetSlotInt<RV, int32_t, &RV::vborder>, SetSlotRounded<RV, int32_t, &RV::vborder>);
  // View speeds are rounded, unlike background speeds: 1.4 is stored as 1 here and as a float near
  // 1.4 in background_hspeed.
  add("view_hspeed", GetSlotInt<RV, int32_t, &RV::hspeed>, SetSlotRounded<RV, int32_t, &RV::hspeed>);
  add("view_vspeed", GetSlotInt<RV, int32_t, &RV::vspeed>, SetSlotRounded<RV, int32_t, &RV::vspeed>);
  add("view_object", GetSlotInt<RV, int32_t, &RV::object>, SetSlotRounded<RV, int32_t, &RV::object>);
  add("view_surface_id", GetSlotInt<RV, int32_t, &RV::surfaceId>, SetSlotRounded<RV, int32_t, &RV::surfaceId>);

  add("mouse_x", GetMouseX);
  add("mouse_y", GetMouseY);
  add("mouse_button", GetMouseButton, SetMouseButton);
  add("mouse_lastbutton", GetMouseLastButton, SetMouseLastButton);
  add("keyboard_key", GetKeyboardKey, SetKeyboardKey);
  add("keyboard_lastkey", GetKeyboardLastKey, SetKeyboardLastKey);
  add("keyboard_lastchar", GetKeyboardLastChar, SetKeyboardLastChar);
  add("keyboard_string", GetKeyboardString, SetKeyboardString);
  add("cursor_sprite", GetCursorSprite, SetCursorSprite);

  add("show_score", GetShowFlag<&ScoreState::showScore>, SetShowFlag<&ScoreState::showScore>);
  add("show_lives", GetShowFlag<&ScoreState::showLives>, SetShowFlag<&ScoreState::showLives>);
  add("show_health", GetShowFlag<&ScoreState::showHealth>, SetShowFlag<&ScoreState::showHealth>);
  add("caption_score", GetCaption<&ScoreState::captionScore>, SetCaption<&ScoreState::captionScore>);
  add("caption_lives", GetCaption<&ScoreState::captionLives>, SetCaption<&ScoreState::captionLives>);
  add("caption_health", GetCaption<&ScoreState::captionHealth>, SetCaption<&ScoreState::captionHealth>);

  add("fps", GetFps);
  add("fps_real", GetFpsReal);
  add("current_time", GetCurrentTime);
  // The standard tm structure counts years from 1900 and months from 0, so 124 becomes 2024 and a
  // December value of 11 becomes 12. Weekdays stay as tm has them, with Sunday as 0.
  add("current_year", GetDatePart<&std::tm::tm_year, 1900>);
  add("current_month", GetDatePart<&std::tm::tm_mon, 1>);
  add("current_day", GetDatePart<&std::tm::tm_mday, 0>);
  add("current_weekday", GetDatePart<&std::tm::tm_wday, 0>);
  add("current_hour", GetDatePart<&std::tm::tm_hour, 0>);
  add("current_minute", GetDatePart<&std::tm::tm_min, 0>);
  add("current_second", GetDatePart<&std::tm::tm_sec, 0>);

  add("event_type", GetHookInt<&BuiltinVarHooks::eventType>);
  add("event_number", GetHookInt<&BuiltinVarHooks::eventNumber>);
  add("event_object", GetHookInt<&BuiltinVarHooks::eventObject>);
  add("event_action", GetEventAction);
  add("secure_mode", GetSecureMode);
  add("error_occurred", GetErrorOccurred, SetErrorOccurred);
  add("error_last", GetErrorLast, SetErrorLast);
  add("application_surface", GetHookInt<&BuiltinVarHooks::applicationSurface>);
}

}  // namespace

const BuiltinVarHooks& BuiltinVar_Hooks() { return Hooks(); }

// The two names treat null differently: a null display name keeps the one already set, a null
// project name clears it.
void BuiltinVar_SetGameHeader(uint8_t debugByte, uint32_t gameId, const char* displayName, const char* projectName) {
  g_CoreGame.header.debugByte = debugByte;
  g_CoreGame.header.gameId = gameId;
  if (displayName) g_CoreGame.header.displayName = displayName;
  g_CoreGame.header.projectName = projectName ? projectName : "";
}

// Gives direct access to the live state. Writing through it skips the setters, so no lives or
// health event is raised, and whoever replaces a caption has to manage the record's reference
// count.
ScoreState& BuiltinVar_Score() { return g_CoreGame.score; }
int32_t BuiltinVar_TransitionKind() { return g_CoreGame.transitionKind; }

// Later errors overwrite the text, so only the latest is kept. The flag stays set until a script
// clears error_occurred or BuiltinVar_Reset runs.
void BuiltinVar_RecordError(const char* text) {
  g_CoreGame.errorOccurred = true;
  g_CoreGame.lastError = text ? text : "";
}

bool BuiltinVar_ErrorOccurred() { return g_CoreGame.errorOccurred; }
// The pointer belongs to the stored string and must not be kept across a call that changes the
// message.
const char* BuiltinVar_LastError() { return g_CoreGame.lastError.c_str(); }

void Variable_BuiltIn_Init() {
  // The table starts empty, so ids are the order of this registration even
  // when an earlier one was never freed.
  for (int32_t i = 0; i < g_BuiltinVariables.count; ++i) KW_FREE(g_BuiltinVariables.entries[i].name);
  // Clears the name pointers just freed, so neither a lookup nor a later pass of the loop above
  // can reach them again.
  std::fill(std::begin(g_BuiltinVariables.entries), std::end(g_BuiltinVariables.entries), RBuiltinVar{});
  g_BuiltinVariables.count = 0;
  // The order of the three groups is part of the id scheme: instance variables first, then the
  // globals, then the OS variables. A missing hook adds nothing, and the ids after it start
  // correspondingly lower.
  if (Hooks().registerInstanceVariables) Hooks().registerInstanceVariables();
  RegisterGlobalVariables();
  if (Hooks().registerOsVariables) Hooks().registerOsVariables();
  // The default is filled in only when there is no caption, so a caption that a script has stored
  // survives another initialisation.
  if (!g_CoreGame.score.captionHealth) {
    RValue caption = MakeUndefined();
    RValue_InitString(&caption, "Health: ");
    // The local value is deliberately not released: its reference passes to the score state.
    // StoreCaption gives it up when the caption is replaced, otherwise BuiltinVar_Reset does.
    g_CoreGame.score.captionHealth = caption.str;
  }
}

void Variable_BuiltIn_InitWorkingDirectory(const char* gameFileName) {
  // The first call decides, even when it brings a null name; later calls change nothing until
  // BuiltinVar_Reset clears the flag.
  if (g_CoreGame.workingDirectorySet) return;
  g_CoreGame.workingDirectorySet = true;
  const std::string name = gameFileName ? gameFileName : "";
  // The backslash is tried only when the name has no forward slash. The separator is kept, unlike
  // in ProgramDirectory: games/demo/data.bin gives games/demo/, and a bare file name gives an
  // empty folder and no debug output.
  size_t cut = name.rfind('/');
  if (cut == std::string::npos) cut = name.rfind('\\');
  g_CoreGame.workingDirectory = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
  if (!g_CoreGame.workingDirectory.empty()) {
    const std::string rule(73, '#');
    g_Console.debug->Output("%s\n", rule.c_str());
    g_Console.debug->Output("####!!!!$$$$$$ pwd - %s\n", g_CoreGame.workingDirectory.c_str());
    g_Console.debug->Output("%s\n", rule.c_str());
  }
}

// The pointer is into the stored string, so fetch it again after the folder is set or reset.
const char* BuiltinVar_WorkingDirectory() { return g_CoreGame.workingDirectory.c_str(); }

// Clears the values behind the variables but not the table of names, which Variable_BuiltIn_Init
// rebuilds.
void BuiltinVar_Reset() {
  // Covers the registers only; arguments on the interpreter's stack are not touched.
  for (RValue& r : g_Call.arguments) RValue_Release(&r);
  g_Call.argumentCount = 0;
  g_Call.argumentRelative = false;
  // The three records must be released before the score state is replaced below, because that
  // assignment overwrites the only pointers held here and their references would be lost.
  RefString::Release(g_CoreGame.score.captionScore);
  RefString::Release(g_CoreGame.score.captionLives);
  RefString::Release(g_CoreGame.score.captionHealth);
  g_CoreGame.score = ScoreState{};
  g_CoreGame.transitionKind = 0;
  g_CoreGame.errorOccurred = false;
  g_CoreGame.lastError.clear();
  g_CoreGame.header = BuiltinGameHeader{};
  // Without this, the next Variable_BuiltIn_InitWorkingDirectory would return early and leave the
  // folder empty.
  g_CoreGame.workingDirectorySet = false;
  g_CoreGame.workingDirectory.clear();
}

uint32_t BuiltinVar_GameId() { return g_CoreGame.header.gameId; }
