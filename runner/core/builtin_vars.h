// The global built-in variables (room, score, mouse_x, argument0, ...) and
// the registration of the whole built-in variable table.
//
// A built-in variable is an entry of the table in variables.h: a name, a get
// routine and, when it can be set, a set routine; its id is its position in
// the table, so registration order fixes the ids. The per-instance variables
// come first (registered by the world), then the global ones below,
// then the operating-system ones.
//
// The plain stored values (score, lives, health, captions, the game header's
// texts, the last error) live here; the argument registers are the running
// call's (call_state.h). Everything
// else is read from the subsystem that owns it through BuiltinVarHooks; a hook
// that is not installed reads as 0 (or an empty text) and refuses writes.
#pragma once

#include <cstdint>

#include "runner/core/call_state.h"
#include "runner/core/room_slots.h"
#include "runner/core/value.h"

// The argument registers of the running script are in g_Call (call_state.h).

// ---- services of other subsystems ----
struct BuiltinVarHooks {
  // Registration around the global variables.
  void (*registerInstanceVariables)() = nullptr;
  void (*registerOsVariables)() = nullptr;

  // Rooms and instances.
  const RoomFields* (*currentRoom)() = nullptr;  // null between rooms
  int32_t (*roomIndex)() = nullptr;
  int32_t (*roomFirst)() = nullptr;
  int32_t (*roomLast)() = nullptr;
  // Requests a change of room as room_goto does.
  void (*roomGoto)(int32_t room, int32_t transitionKind) = nullptr;
  // Size of a background resource; false when the index names none.
  bool (*backgroundSize)(int32_t background, int32_t* width, int32_t* height) = nullptr;
  int32_t (*instanceCount)() = nullptr;
  // Id of the n-th active instance of the current room (0 <= n < count).
  int32_t (*instanceIdAt)(int32_t n) = nullptr;
  // Runs an event on every active instance at once.
  void (*performEventAll)(int32_t type, int32_t number) = nullptr;

  // Mouse, keyboard and cursor (device 0).
  double (*mouseX)() = nullptr;
  double (*mouseY)() = nullptr;
  int32_t (*mouseButton)() = nullptr;
  void (*setMouseButton)(int32_t button) = nullptr;
  int32_t (*mouseLastButton)() = nullptr;
  void (*setMouseLastButton)(int32_t button) = nullptr;
  int32_t (*keyboardKey)() = nullptr;
  void (*setKeyboardKey)(int32_t key) = nullptr;
  int32_t (*keyboardLastKey)() = nullptr;
  void (*setKeyboardLastKey)(int32_t key) = nullptr;
  uint16_t (*keyboardLastChar)() = nullptr;
  void (*setKeyboardLastChar)(uint16_t c) = nullptr;
  // The typed text as UTF-8 (null for none); the setter takes at most 1024
  // characters of UTF-8, or null to empty it.
  const char* (*keyboardString)() = nullptr;
  void (*setKeyboardString)(const char* text) = nullptr;
  int32_t (*cursorSprite)() = nullptr;
  void (*setCursorSprite)(int32_t sprite) = nullptr;

  // Clock and frame rate (the current date is the date functions', dates.h).
  int32_t (*fps)() = nullptr;
  float (*fpsReal)() = nullptr;
  // The runner's clock (current_time is it in milliseconds).
  int64_t (*timeMicroseconds)() = nullptr;

  // The event being run (event_action needs none: it is always the first).
  int32_t (*eventType)() = nullptr;
  int32_t (*eventNumber)() = nullptr;
  int32_t (*eventObject)() = nullptr;

  // Drawing.
  int32_t (*viewCurrent)() = nullptr;
  int32_t (*applicationSurface)() = nullptr;

  // Folders.
  const char* (*savePrepend)() = nullptr;
  const char* (*tempDirectory)() = nullptr;
};
// The installed hooks: the program gathers each subsystem's members into the
// core's table (CoreHostInterface::builtinVars, core_host.h).
const BuiltinVarHooks& BuiltinVar_Hooks();

// ---- the game header's values (set by the package loader) ----
void BuiltinVar_SetGameHeader(uint8_t debugByte, uint32_t gameId, const char* displayName, const char* projectName);

// ---- stored values other modules read and change ----
// A game starts with full health, no lives counted and the score shown; the
// health caption "Health: " is made when the table is registered.
struct ScoreState {
  int32_t score = 0;
  int32_t lives = -1;
  double health = 100;
  bool showScore = true;
  bool showLives = false;
  bool showHealth = false;
  bool scoreCaptionChanged = false;
  RefString* captionScore = nullptr;  // shared string records, or null
  RefString* captionLives = nullptr;
  RefString* captionHealth = nullptr;
};
ScoreState& BuiltinVar_Score();
int32_t BuiltinVar_TransitionKind();
uint32_t BuiltinVar_GameId();

// The error state read by error_occurred and error_last; the error reporter
// records every runtime error here.
void BuiltinVar_RecordError(const char* text);
bool BuiltinVar_ErrorOccurred();
const char* BuiltinVar_LastError();

// ---- table ----
// Registers the instance variables (hook), the global variables in their
// fixed order, then the operating-system variables (hook). Expects an empty
// table (teardown empties it with Variable_BuiltIn_Free).
void Variable_BuiltIn_Init();
// Sets the working directory from the game file's name once: the text up to
// and including its last "/" (or, without one, its last "\").
void Variable_BuiltIn_InitWorkingDirectory(const char* gameFileName);
const char* BuiltinVar_WorkingDirectory();
// Releases the stored texts, captions and argument registers (teardown).
void BuiltinVar_Reset();
