// Checks a block of bytecode before it may run, and proves what its value
// stack holds.
//
// First every instruction is decoded: it lies inside the block, its opcode is
// known, branch targets land on instructions (or the end), and the ids and
// indices its operands name exist. Then every path from the entry is followed
// over the control-flow graph with one abstract stack per instruction, the
// kinds of its items (stack_effects.h): every instruction must find the items
// it reads, of the kinds it reads, above the frame; where paths meet they
// must bring the same stack. What is typed is what memory safety needs: the
// bytes each item takes, which items hold values or strings with counts,
// and where with-block records lie. The 4-byte scalars (.i, .b, .f) serve
// one another, as the handlers read them by the instruction's type, and
// paths that bring different ones at one place meet with a .i there (a && b
// meets a comparison's .b with push.e 0); dup copies raw bytes of numbers of
// any width. The stacks proven stay with the code (its stack
// map): the interpreter reads a run's result by them and the unwinding of a
// throw releases what a frame left by them, and the try blocks' handlers are
// the ones found here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/vm/stack_effects.h"

class CCode;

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
  // of the function table and give a fixed-count entry at least its count.
  bool builtinArgCounts = false;
};

// What the verifier proved about a block of code.
struct VMStackMap {
  // A stack is a run of items of one kind on top of the run beneath it; run
  // 0 is the empty stack. Equal stacks are one run.
  struct Run {
    int32_t below;
    vm::StackItem kind;
    uint32_t count;
    uint32_t depth;  // items in this run and beneath it
  };
  // A call of the try hook: where its handlers start (-1: none) and the items
  // beneath its two arguments (the stack its handlers start from, with the
  // thrown value on top).
  struct TrySite {
    int32_t callPc;
    int32_t catchPc;
    int32_t finallyPc;
    uint32_t baseItems;
  };

  int32_t entry = 0;
  int32_t size = 0;
  std::vector<Run> runs;
  // Per word of the code, and one past its end (the code has run to its
  // end): the top run of the stack before the instruction there, -1 where no
  // path from the entry reaches.
  std::vector<int32_t> tops;
  std::vector<TrySite> trySites;  // in order of callPc

  // The items before the instruction at pc; -1 where no path reaches.
  int64_t Depth(int32_t pc) const;
  // Those items, the bottom one first; false where no path reaches.
  bool Items(int32_t pc, std::vector<vm::StackItem>* bottomFirst) const;
  // Whether the top item before pc is one of that kind.
  bool TopIs(int32_t pc, vm::StackItem kind) const;
  // The try hook called at callPc; null when there is none.
  const TrySite* TryAt(int32_t callPc) const;
};

// The stack map of code that may run; null when it may not, with *error
// naming the first fault and its offset ("bytecode offset N: ...").
std::shared_ptr<const VMStackMap> VM_Verify(const uint8_t* code, int32_t size, int32_t entryOffset,
                                            const VMVerifyLimits& limits, std::string* error);
// True when the code may run.
bool VM_VerifyCode(const uint8_t* code, int32_t size, int32_t entryOffset, const VMVerifyLimits& limits,
                   std::string* error);
// Verifies a code object's bytecode from its entry and keeps the stack map
// on its buffer (copies of the buffer share it); true when it already has
// one for that entry.
bool VM_VerifyCodeObject(CCode* code, const VMVerifyLimits& limits, std::string* error);
// The limits of what is registered now: the function table (code that
// reaches the interpreter unverified is checked with these).
VMVerifyLimits VM_RegisteredLimits();
