// CPU cost of drawing one vector sprite frame on the recording device: a
// filled polygon of N points (a triangle fan) with fringe edges all round,
// drawn with fringes off and on, through the transform, the colour terms,
// the batch and what the device records.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_device.h"
#include "runner/draw/graphic_group.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite.h"
#include "runner/gfx/batch.h"
#include "runner/package/vector_block.h"

namespace {

// Builds a one-shape vector sprite in memory, encodes it as a package block, and times drawing it
// through the normal sprite loader and batch. Setup happens once per run; the loop draws, flushes
// and clears the recorded draws. The two benchmark arguments are the point count and whether
// anti-aliasing is on.
std::vector<uint8_t> PolygonBlock(int points) {
  using namespace package;
  VectorSubshape s;
  s.fill = 0;
  for (int i = 0; i < points; ++i) {
    // With 16 points, point 4 has the angle pi/2 and lands at (640, 1240); the circle spans 40 to
    // 1240, inside the bounds set below.
    const double a = 2 * M_PI * i / points;
    s.points.push_back(static_cast<float>(640 + 600 * std::cos(a)));
    s.points.push_back(static_cast<float>(640 + 600 * std::sin(a)));
    s.fillOffsets.push_back(static_cast<float>(std::cos(a)));
    s.fillOffsets.push_back(static_cast<float>(std::sin(a)));
    s.fillEdges.push_back(static_cast<uint16_t>(i));
    // The modulo closes the outline: with 16 points the last edge runs from 15 to 0.
    s.fillEdges.push_back(static_cast<uint16_t>((i + 1) % points));
  }
  // Every triangle shares point 0, so N points give N - 2 triangles: 14 for 16 points.
  for (int i = 1; i + 1 < points; ++i) {
    s.triangles.push_back(0);
    s.triangles.push_back(static_cast<uint16_t>(i));
    s.triangles.push_back(static_cast<uint16_t>(i + 1));
  }
  VectorFill fill;
  fill.type = kFillSolid;
  fill.colour = 0xFF336699u;
  VectorItem shape;
  shape.type = kVectorShape;
  shape.groups.push_back(VectorStyleGroup{{fill}, {}, {s}});
  VectorBlock b;
  b.version = 6;
  b.items.push_back(shape);
  // Set before the frame is added, because the frame copies these bounds.
  b.bounds = {0, 1280, 0, 1280};
  VectorInstance in;
  in.drawFlag = 1;
  in.multiply = {256, 256, 256, 256};
  in.matrix = {1, 0, 0, 0, 1, 0};
  b.frames.push_back(VectorFrame{b.bounds, {in}});
  return EncodeVectorBlock(b);
}

void BM_VectorFrame(benchmark::State& state) {
  BenchDevice device;
  if (!device.Ready()) {
    state.SkipWithError("no recording device");
    return;
  }
  const std::vector<uint8_t> block = PolygonBlock(static_cast<int>(state.range(0)));
  CSprite sprite;
  if (!sprite.LoadVectorData(block.data(), block.size(), 32, 32)) {
    state.SkipWithError("block did not load");
    return;
  }
  g_DrawProcess.vectorAntiAlias = state.range(1) != 0;
  float angle = 0;
  for (auto _ : state) {
    sprite.DrawVectorFrame(0, 32, 32, 320, 240, 1.5f, 1.5f, angle, 0xFFFFFF, 1);
    // Flushing inside the loop charges each frame for its own batch; clearing the records
    // afterwards keeps them from piling up over the iterations.
    GraphicsFlush();
    device.Device()->ClearDraws();
    angle += 1;
  }
  // The flag is process-wide, so it is put back to off for whatever runs next.
  g_DrawProcess.vectorAntiAlias = false;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VectorFrame)->ArgsProduct({{16, 256, 4096}, {0, 1}});

}  // namespace
