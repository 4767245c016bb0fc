// Serialises a package::Game into a FORM block, byte for byte as
// runner/shell/package reads it: the chunks in the stored order, every record
// 4-byte aligned, strings gathered into STRG and texture-page references
// written as the offsets of their TPAG entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/shell/package/package.h"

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
WriteResult WritePackage(const package::Game& game);

}  // namespace packer
