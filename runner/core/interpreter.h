// The interpreter boundary: what the runner asks of the bytecode interpreter
// and of its remote-debugger link. The program installs one table at
// start-up (Interpreter_Install); an entry left null means there is no
// interpreter (compiled code only) or no debugger link, and the caller does
// without it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CInstance;
class CCode;
class VXObjectBase;
struct RValue;

// Frames of interpreted code, innermost first. A frame without code has no
// line and no source text.
struct ErrorStackFrame {
  std::string name;
  int32_t line = 0;
  std::string source;
  bool hasCode = true;
};

struct InterpreterInterface {
  // ---- the interpreter ----
  // Runs a code object's bytecode as an event or a with-body.
  void (*runCode)(CInstance* self, CInstance* other, CCode* code, RValue* result) = nullptr;
  // Runs a script's bytecode with its arguments.
  void (*runScript)(CInstance* self, CInstance* other, CCode* code, int argc, RValue* args, RValue* result) = nullptr;
  // Fills *frames with the running bytecode's frames; false when none runs.
  bool (*errorStack)(std::vector<ErrorStackFrame>* frames) = nullptr;
  // Collects the script objects nothing reaches (at the start of every frame).
  void (*collectGarbage)() = nullptr;

  // ---- the remote-debugger link ----
  // A connected debugger takes a runtime error's text and keeps the game
  // paused; false when no debugger is connected.
  bool (*debuggerTakeError)(const std::string& text) = nullptr;
  // Called at the end of every tick, paused or not.
  void (*debuggerTick)() = nullptr;
  // True when the first room must wait (a debugger is awaited; it starts the
  // game later).
  bool (*holdFirstRoom)() = nullptr;
  // Around a modal dialog, which blocks the main thread: the link is kept
  // alive from a thread of its own meanwhile.
  void (*modalBegin)() = nullptr;
  void (*modalEnd)() = nullptr;
  // Takes every console line; the link keeps the lines for the debugger
  // while its capture is on.
  void (*debuggerCapture)(const char* line) = nullptr;

  // ---- the script object model ----
  // A script object's text for the text form of values (value.h): checks and
  // sets the object's walk stamp (no text for an object the walk visited
  // already), runs its toString and stores a string into *text; true when
  // there is a text to append. Null: script objects have no text.
  bool (*objectText)(VXObjectBase* object, uint32_t walkStamp, RValue* text) = nullptr;
  // A script-object value as a number, through its primitive value (valueOf,
  // then toString) when the package uses the object model: true with the
  // number in *number (NaN when the conversion fails or throws; a throw stays
  // pending for the running code); false when the model is off. Null: script
  // objects have no number.
  bool (*objectNumber)(const RValue* value, double* number) = nullptr;
  // A function object calling the built-in at a function-table index, stored
  // into *out (which it releases first); false, with *out untouched, when the
  // package does not use the object model. Null: there are no function
  // objects.
  bool (*builtinFunctionObject)(int32_t functionIndex, RValue* out) = nullptr;
  // script_execute's first argument when it is a function object of the
  // model: calls it on self with the other arguments into *result (a throw
  // stays pending for the running code); false when the value is no such
  // object or the model is off. Null: there are no function objects.
  bool (*callValue)(CInstance* self, const RValue* function, int32_t argc, RValue* args, RValue* result) = nullptr;
};

const InterpreterInterface& Interpreter();
void Interpreter_Install(const InterpreterInterface& table);
