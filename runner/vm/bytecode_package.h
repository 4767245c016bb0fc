// Reading the bytecode chunks of a game package (CODE, VARI, FUNC) into code
// objects the interpreter runs.
//
// VARI and FUNC name every variable and function the code uses, each with a
// chain of the places in the code that refer to it; binding writes the ids
// into those places in the package bytes (which must be writable), so the
// interpreter never looks names up while running. CODE lists the code blocks;
// each becomes a code object holding a copy of its instructions. Every offset,
// count and chain step is checked against the package: a malformed package
// gives an error and no code objects.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runner/core/code_link.h"
#include "runner/vm/verifier.h"

// Where the three chunks' bodies lie in the package (offset and length; a
// length of 0 means the chunk is absent or empty).
struct BytecodeChunks {
  uint32_t codeOffset = 0, codeLength = 0;
  uint32_t variOffset = 0, variLength = 0;
  uint32_t funcOffset = 0, funcLength = 0;
  // Format version of the package header: 15 and later use the current layouts.
  int32_t format = 15;
};

struct BytecodeProgram {
  std::vector<std::unique_ptr<CCode>> codes;  // in CODE entry order (the code index)
  int32_t globalCount = 0;
  int32_t instanceCount = 0;
  int32_t localCount = 0;
};

// The longest text of a name that cannot be bound ("Error on load\nUnable to
// find function NAME\n"), without its terminator.
inline constexpr size_t kUnboundTextMax = 1023;

// Binds the names and builds the code objects. Names of code blocks point
// into the package, which must outlive the program. `limits` bounds the
// operands each block may name (its function, script and string counts).
// `unboundName` tells a variable or function the runner does not have (the
// game's own error, reported as such) from a malformed package.
[[nodiscard]] bool Bytecode_Load(std::span<uint8_t> package, const BytecodeChunks& chunks, VMVerifyLimits limits,
                                 BytecodeProgram* program, std::string* error, bool* unboundName = nullptr);

// The two halves of Bytecode_Load, for a loader that meets the chunks at two
// times: VARI's names are bound as soon as the chunk is met (the counts go
// into `program`), FUNC's and CODE's once every function exists, into a
// program that keeps those counts. The package must not change between them.
[[nodiscard]] bool Bytecode_LoadVariables(std::span<uint8_t> package, const BytecodeChunks& chunks,
                                          BytecodeProgram* program, std::string* error, bool* unboundName = nullptr);
[[nodiscard]] bool Bytecode_LoadCode(std::span<uint8_t> package, const BytecodeChunks& chunks, VMVerifyLimits limits,
                                     BytecodeProgram* program, std::string* error, bool* unboundName = nullptr);

// Renumbers code of the older format to the current instruction set, in place.
void Code_ConvertOldOpcodes(uint8_t* code, uint32_t length);
