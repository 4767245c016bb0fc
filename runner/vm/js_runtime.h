// The script object model of bytecode games: objects with prototypes,
// function objects and closures, arguments objects, exceptions with try
// handlers, for-in, arrays and the built-in library (Object, Function, Array,
// String, Number, Boolean, Math, the error kinds, JSON), which the
// interpreter's script-object instructions call while it is on.
#pragma once

#include <cstdint>

#include "runner/core/value.h"

class CInstance;
class VXObjectBase;
namespace package {
struct Game;
}

// Registers the "@@" helper routines the compiler calls by name and the
// script-test error hooks. Part of the built-in table at every start, so a
// package's FUNC chunk binds them whether or not it uses the object model.
void JS_RegisterHelperRoutines();

// Switches the object model on for the loaded game: builds the built-in library on the global object and binds a
// function object for every script. globalObject is the object holding the globals.
void JS_InitRuntime(VXObjectBase* globalObject);

// Adds "resource" to the global object: every resource's name with its index
// (objects, sprites, sounds, backgrounds, paths, fonts, time lines, scripts,
// rooms and shaders in that order; a later kind wins a shared name).
void JS_DefineResourceNames(const package::Game& game);

// Switches the object model off again (the game ends); the objects it made
// are freed with the object table.
void JS_FreeRuntime();

// Frees every script object nothing reaches (once per frame).
void JS_CollectGarbage();

// A script object's text (its toString) for the text form of values, the
// interpreter table's objectText; false while the object model is off.
bool JS_ObjectText(VXObjectBase* object, uint32_t walkStamp, RValue* text);
// A value as a number through the object model's conversion (an object by
// its primitive value), the interpreter table's objectNumber; false while the
// object model is off.
bool JS_ObjectNumber(const RValue* value, double* number);
// A function object for the built-in at a function-table index (the object
// model's part of InterpreterInterface::builtinFunctionObject).
bool JS_BuiltinFunctionObject(int32_t functionIndex, RValue* out);

// script_execute's first argument when it is a function object: calls it on
// self (the global object without one) with the arguments into *result; an
// exception it raises stays pending for the running code. False, doing
// nothing, when the value is not a callable script object or the model is
// off.
bool JS_CallValue(CInstance* self, const RValue* function, int32_t argc, RValue* args, RValue* result);

// The own properties of a script object as the debugger shows them: the
// game variables of its fixed slots by name, array and arguments elements and
// a string object's units by index, then the named properties; internal ones
// ("[[...]]") are left out. Values are the stored ones: getters do not run.
using JSPropertyVisitor = void (*)(const char* name, const RValue* value, void* context);
int32_t JS_VisitOwnProperties(VXObjectBase* object, JSPropertyVisitor visit, void* context);
// True for a script object of the object model (not an instance, not an
// accessor record).
bool JS_IsScriptObject(VXObjectBase* object);

// The limit on array lengths; a longer array raises a RangeError.
inline constexpr uint32_t kJSMaxArrayLength = 1u << 24;
