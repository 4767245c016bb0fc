// Feeds arbitrary bytes to the vector data block reader. What reads must
// hold together (every index inside what it indexes), and writing it out
// again must give a block that reads the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runner/package/vector_block.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  package::VectorBlock block;
  std::string error;
  size_t used = 0;
  if (!package::ParseVectorBlock(data, size, block, error, &used)) {
    Check(!error.empty());
    return 0;
  }
  Check(used <= size && used % 4 == 0);
  for (const auto& item : block.items) {
    for (const auto& g : item.groups) {
      for (const auto& f : g.fills) Check(f.bitmapItem < 0 || static_cast<size_t>(f.bitmapItem) < block.items.size());
      for (const auto& s : g.subshapes) {
        const size_t points = s.points.size() / 2, linePoints = s.linePoints.size() / 2;
        Check(s.fill < static_cast<int32_t>(g.fills.size()) && s.line < static_cast<int32_t>(g.lineColours.size()));
        for (uint16_t i : s.triangles) Check(i < points);
        for (uint16_t i : s.fillEdges) Check(i < points);
        for (uint16_t i : s.lineTriangles) Check(i < linePoints);
        for (uint16_t i : s.lineEdges) Check(i < linePoints);
        Check(s.fillOffsets.empty() || s.fillOffsets.size() == s.points.size());
        Check(s.lineOffsets.empty() || s.lineOffsets.size() == s.linePoints.size());
      }
    }
  }
  for (const auto& f : block.frames)
    for (const auto& in : f.instances) Check(in.item >= 0 && static_cast<size_t>(in.item) < block.items.size());
  // Encoding what was read gives a block that reads the same way.
  const std::vector<uint8_t> again = package::EncodeVectorBlock(block);
  package::VectorBlock second;
  Check(package::ParseVectorBlock(again.data(), again.size(), second, error));
  Check(second.items.size() == block.items.size() && second.frames.size() == block.frames.size() &&
        second.masks == block.masks);
  return 0;
}
