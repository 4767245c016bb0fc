// Serialises a package::Game into a FORM block, byte for byte as
// runner/package reads it: the chunks in the stored order, every record
// 4-byte aligned, strings gathered into STRG and texture-page references
// written as the offsets of their TPAG entries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runner/package/package.h"

namespace packer {

struct WriteResult {
  std::vector<uint8_t> bytes;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Writes the header in the current format whatever game.header.format says,
// and the options in the current layout. Refuses records the reader would
// refuse (masks of the wrong size or count, more than 8 room slots, texture
// page references out of range, unsorted timeline moments).
//
// game.strings, when given, open the string table in their order, so code
// can name them by index. The bytecode chunks are written empty unless a
// writer is given for them: it receives the package offset of the chunk's body
// (which its records' offsets count from the start of the package need) and
// returns the body.
struct BytecodeWriters {
  std::function<std::vector<uint8_t>(uint32_t bodyOffset)> code, variables, functions;
};
WriteResult WritePackage(const package::Game& game, const BytecodeWriters& bytecode = {});

}  // namespace packer
