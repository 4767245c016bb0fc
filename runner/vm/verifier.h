// Checks a block of bytecode before it may run: every instruction lies inside
// the block, opcodes are known, branch targets land on instructions (or the
// end), and the ids and indices operands name exist.
#pragma once

#include <cstdint>
#include <string>

// Counts the operands are checked against; a negative count is not checked.
struct VMVerifyLimits {
  int32_t strings = -1;    // game package string table
  int32_t functions = -1;  // built-in function table
  int32_t scripts = -1;
  int32_t extensionFunctions = -1;
  int32_t builtinVariables = -1;
  int32_t locals = -1;   // slots of push.l
  int32_t globals = -1;  // slots of push.g
  // Built-in calls (call.i below the script ids) must name a registered entry
  // of the function table and give a fixed-count entry exactly its count.
  bool builtinArgCounts = false;
};

// True when the code may run; otherwise *error names the first fault and
// its offset.
bool VM_VerifyCode(const uint8_t* code, int32_t size, int32_t entryOffset, const VMVerifyLimits& limits,
                   std::string* error);
