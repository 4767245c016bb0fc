// The vertex batch: what reaches the device as one draw call, with which
// states, and the three ways vertices get there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"

namespace pg = platform::gfx;

namespace {

class GfxBatch : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.Start(&iface, 64, 48));
    g_GfxGame.vertexBufferMethod = GetParam();
    device = iface.LastDevice();
    ASSERT_TRUE(Start_Frame());
    GraphicsFlush();
    device->ClearDraws();
    g_GfxProcess.counters.drawCalls = 0;
    iface.Log().clear();
  }
  void TearDown() override { End_Frame(false); }

  // n coloured vertices numbered from `first` (x = index) in one request.
  static void Request(uint32_t kind, pg::Texture* texture, uint32_t n, float first = 0) {
    auto* v = static_cast<VertexColour*>(AllocBatchVertices(kind, texture, 16, n));
    for (uint32_t i = 0; i < n; ++i) v[i] = {first + i, 0, 0, 0xFF000000u + i};
  }
  static std::vector<float> Xs(const pg::DrawRecord& d) {
    std::vector<float> out;
    const auto* v = reinterpret_cast<const VertexColour*>(d.vertices.data());
    for (uint32_t i = 0; i < d.vertexCount; ++i) out.push_back(v[i].x);
    return out;
  }

  pg::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
  pg::RecordingDevice* device = nullptr;
  char fakeTexture = 0;
  pg::Texture* const textureA = reinterpret_cast<pg::Texture*>(&fakeTexture);
};

TEST_P(GfxBatch, MatchingRequestsShareOneDrawCall) {
  Request(pg::PT_TRIANGLELIST, nullptr, 3, 0);
  Request(pg::PT_TRIANGLELIST, nullptr, 3, 3);
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 1u);
  EXPECT_EQ(device->Draws()[0].primitiveCount, 2u);
  EXPECT_EQ(Xs(device->Draws()[0]), (std::vector<float>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(device->Draws()[0].fvf, 0x42u);
  EXPECT_EQ(g_GfxProcess.counters.drawCalls, 1u);
}

TEST_P(GfxBatch, TextureLayoutKindOrStateChangesSplitBatches) {
  Request(pg::PT_TRIANGLELIST, nullptr, 3);
  Request(pg::PT_TRIANGLELIST, textureA, 3);                           // texture
  auto* v = AllocBatchVertices(pg::PT_TRIANGLELIST, textureA, 24, 3);  // vertex size
  std::memset(v, 0, 72);
  Request(pg::PT_LINELIST, textureA, 2);  // kind
  GraphicsFlush();
  EXPECT_EQ(device->Draws().size(), 4u);
  EXPECT_EQ(device->Draws()[2].fvf, 0x142u);
  EXPECT_EQ(device->Draws()[1].textures[0], textureA);
  EXPECT_EQ(device->Draws()[0].textures[0], nullptr);

  // A state set while a batch is open applies from the next batch.
  device->ClearDraws();
  Request(pg::PT_TRIANGLELIST, nullptr, 3);
  GR_Blend_SetMode(1);
  Request(pg::PT_TRIANGLELIST, nullptr, 3);
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 2u);
  EXPECT_EQ(device->Draws()[0].renderStates[pg::RS_DESTBLEND], pg::BLEND_INVSRCALPHA);
  EXPECT_EQ(device->Draws()[1].renderStates[pg::RS_DESTBLEND], pg::BLEND_ONE);
}

TEST_P(GfxBatch, StripsAndFansAreAlwaysAlone) {
  Request(pg::PT_TRIANGLESTRIP, nullptr, 4);
  Request(pg::PT_TRIANGLESTRIP, nullptr, 4);
  Request(pg::PT_TRIANGLEFAN, nullptr, 5);
  Request(pg::PT_LINESTRIP, nullptr, 3);
  Request(pg::PT_LINESTRIP, nullptr, 3);
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 5u);
  EXPECT_EQ(device->Draws()[2].primitiveCount, 3u);
  EXPECT_EQ(device->Draws()[3].primitiveCount, 2u);
}

TEST_P(GfxBatch, DegenerateBatchesAreDroppedAndUnknownKindsDrawPoints) {
  Request(pg::PT_LINELIST, nullptr, 1);
  Request(pg::PT_TRIANGLELIST, nullptr, 2);
  Request(9, nullptr, 3, 10);
  Request(pg::PT_LINELIST, nullptr, 2, 20);
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 2u);
  EXPECT_EQ(g_GfxProcess.counters.drawCalls, 2u);
  EXPECT_EQ(device->Draws()[0].type, pg::PT_POINTLIST);
  EXPECT_EQ(Xs(device->Draws()[0]), (std::vector<float>{10, 11, 12}));
  // The dropped vertices never reach a later draw.
  EXPECT_EQ(Xs(device->Draws()[1]), (std::vector<float>{20, 21}));
}

TEST_P(GfxBatch, FlushWithoutBatchStillCommitsStates) {
  GR_SetAlphaTestRef(99);
  GraphicsFlush();
  EXPECT_TRUE(device->Draws().empty());
  EXPECT_EQ(device->RenderState(pg::RS_ALPHAREF), 99u);
}

TEST_P(GfxBatch, ReturnedVerticesAreContinuedExactly) {
  Request(pg::PT_TRIANGLELIST, nullptr, 6, 0);
  ReturnBatchVertices(3);
  Request(pg::PT_TRIANGLELIST, nullptr, 3, 100);
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 1u);
  EXPECT_EQ(Xs(device->Draws()[0]), (std::vector<float>{0, 1, 2, 100, 101, 102}));
}

TEST_P(GfxBatch, FramesEndWithTheBatchClosed) {
  Request(pg::PT_TRIANGLELIST, nullptr, 3);
  End_Frame(false);
  EXPECT_EQ(device->Draws().size(), 1u);
  EXPECT_EQ(GR_Batch_Info().kind, -1);
  ASSERT_TRUE(Start_Frame());
  Request(pg::PT_TRIANGLELIST, nullptr, 3, 7);
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 2u);
  EXPECT_EQ(Xs(device->Draws()[1]), (std::vector<float>{7, 8, 9}));
}

// Quads: four corners each and six indices, all the quads of one texture and
// layout in one indexed draw, each through its own pair of triangles.
constexpr uint8_t kDiagonalDown[6] = {0, 1, 2, 2, 3, 0};
constexpr uint8_t kDiagonalUp[6] = {0, 1, 3, 1, 2, 3};

void RequestQuad(pg::Texture* texture, float first, const uint8_t* order) {
  auto* v = static_cast<VertexColour*>(AllocBatchQuads(texture, 16, 1, order));
  for (int i = 0; i < 4; ++i) v[i] = {first + i, 0, 0, 0xFF000000u};
}

TEST_P(GfxBatch, QuadsShareOneIndexedDrawWithTheirOwnTriangles) {
  RequestQuad(textureA, 0, kDiagonalDown);
  RequestQuad(textureA, 10, kDiagonalUp);
  RequestQuad(textureA, 20, kDiagonalDown);
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 1u);
  const pg::DrawRecord& d = device->Draws()[0];
  EXPECT_TRUE(d.indexed);
  EXPECT_EQ(d.type, pg::PT_TRIANGLELIST);
  EXPECT_EQ(d.primitiveCount, 6u);
  EXPECT_EQ(d.textures[0], textureA);
  EXPECT_EQ(Xs(d), (std::vector<float>{0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}));
  EXPECT_EQ(d.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 7, 5, 6, 7, 8, 9, 10, 10, 11, 8}));
  EXPECT_EQ(d.user, GetParam() == 2);
  EXPECT_EQ(g_GfxProcess.counters.drawCalls, 1u);
  EXPECT_EQ(device->FrameStats().vertices, 12u);
  EXPECT_EQ(device->FrameStats().indices, 18u);
}

TEST_P(GfxBatch, QuadsAndPlainTrianglesDrawApart) {
  RequestQuad(nullptr, 0, kDiagonalDown);
  Request(pg::PT_TRIANGLELIST, nullptr, 3, 10);
  RequestQuad(nullptr, 20, kDiagonalDown);
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 3u);
  EXPECT_TRUE(device->Draws()[0].indexed);
  EXPECT_FALSE(device->Draws()[1].indexed);
  EXPECT_EQ(Xs(device->Draws()[1]), (std::vector<float>{10, 11, 12}));
  // A later quad batch numbers its corners from its own first vertex.
  EXPECT_EQ(device->Draws()[2].indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
  EXPECT_EQ(Xs(device->Draws()[2]), (std::vector<float>{20, 21, 22, 23}));
}

// 16-bit indices reach 65,536 vertices: the quad after that starts a new draw.
TEST_P(GfxBatch, QuadBatchesEndAtTheIndexRange) {
  constexpr uint32_t kPerDraw = 65536 / 4;
  auto* v = static_cast<VertexColour*>(AllocBatchQuads(nullptr, 16, kPerDraw, kDiagonalDown));
  for (uint32_t i = 0; i < kPerDraw * 4; ++i) v[i] = {static_cast<float>(i), 0, 0, 0xFF000000u};
  RequestQuad(nullptr, 100000, kDiagonalDown);
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 2u);
  EXPECT_EQ(device->Draws()[0].primitiveCount, kPerDraw * 2);
  EXPECT_EQ(device->Draws()[0].indices.back(), 65532u);  // the last quad's first corner
  EXPECT_EQ(device->Draws()[1].indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
  EXPECT_EQ(Xs(device->Draws()[1]), (std::vector<float>{100000, 100001, 100002, 100003}));
}

// Quads drawn from memory after frames that drew them from device buffers
// (the method changed between two frames) carry their own indices.
TEST_P(GfxBatch, QuadsFromMemoryAfterAMethodChangeCarryTheirIndices) {
  RequestQuad(textureA, 0, kDiagonalDown);
  GraphicsFlush();
  End_Frame(false);
  g_GfxGame.vertexBufferMethod = 2;
  ASSERT_TRUE(Start_Frame());
  device->ClearDraws();
  RequestQuad(textureA, 10, kDiagonalDown);
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 1u);
  EXPECT_TRUE(device->Draws()[0].user);
  EXPECT_EQ(device->Draws()[0].indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
  EXPECT_EQ(Xs(device->Draws()[0]), (std::vector<float>{10, 11, 12, 13}));
}

INSTANTIATE_TEST_SUITE_P(Methods, GfxBatch, ::testing::Values(0, 1, 2));

class GfxBatchBuffers : public GfxBatch {};

std::vector<std::string> Created(pg::RecordingInterface& iface) {
  std::vector<std::string> out;
  for (const auto& l : iface.Log())
    if (l.rfind("CreateVertexBuffer", 0) == 0) out.push_back(l);
  return out;
}

TEST_P(GfxBatchBuffers, HowVerticesReachTheDevice) {
  const int method = GetParam();
  GR_Batch_FreeAll();
  iface.Log().clear();
  Request(pg::PT_TRIANGLELIST, nullptr, 3);
  GraphicsFlush();
  if (method == 0) {
    // One shared dynamic buffer of 294,912 bytes.
    EXPECT_EQ(Created(iface), std::vector<std::string>{"CreateVertexBuffer 294912 0x200 0x0 2"});
    EXPECT_FALSE(device->Draws().back().user);
    // A reservation larger than the buffer replaces it with a doubled one.
    Request(pg::PT_TRIANGLELIST, nullptr, 294912 / 16 + 3);
    GraphicsFlush();
    EXPECT_EQ(Created(iface).back(), "CreateVertexBuffer 589824 0x200 0x0 2");
    EXPECT_EQ(GR_Batch_Info().bufferCount, 1);
  } else if (method == 1) {
    // A buffer per format of at least 16,384 vertices; more when asked.
    EXPECT_EQ(Created(iface), std::vector<std::string>{"CreateVertexBuffer 262144 0x200 0x42 2"});
    Request(pg::PT_TRIANGLELIST, nullptr, 20001);
    GraphicsFlush();
    EXPECT_EQ(Created(iface).back(), "CreateVertexBuffer 320016 0x200 0x42 2");
  } else {
    EXPECT_TRUE(Created(iface).empty());
    EXPECT_TRUE(device->Draws().back().user);
    Request(pg::PT_TRIANGLELIST, nullptr, 294912 / 16 * 3);
    GraphicsFlush();
    EXPECT_EQ(GR_Batch_Info().memoryCapacity, 294912 * 4);
    EXPECT_EQ(device->Draws().back().vertexCount, 294912u / 16 * 3);
  }
}

// Dynamic buffers discard only when writing restarts at their start, and are
// written on behind what the device may still be drawing otherwise.
TEST_P(GfxBatchBuffers, LocksDiscardOnlyWhenWritingRestarts) {
  const int method = GetParam();
  if (method == 2) GTEST_SKIP() << "drawn from memory: nothing is locked";
  GR_Batch_FreeAll();
  auto lastLock = [] {
    uint32_t offset = 0, flags = 0;
    EXPECT_NE(g_GfxProcess.batch.current, nullptr);
    if (!g_GfxProcess.batch.current) return std::string();
    EXPECT_TRUE(pg::LastVertexBufferLock(g_GfxProcess.batch.current->buffer, &offset, &flags));
    return std::to_string(offset) + " " + std::to_string(flags);
  };
  Request(pg::PT_TRIANGLELIST, nullptr, 3);
  EXPECT_EQ(lastLock(), "0 " + std::to_string(pg::LOCK_DISCARD));
  GraphicsFlush();
  Request(pg::PT_TRIANGLELIST, nullptr, 3);
  EXPECT_EQ(lastLock(), "48 " + std::to_string(pg::LOCK_NOOVERWRITE));
  GraphicsFlush();
  if (method == 0) {
    // Too big to fit behind the fill: the shared buffer restarts at its start.
    Request(pg::PT_TRIANGLELIST, nullptr, 294912 / 16 - 3);
    EXPECT_EQ(lastLock(), "0 " + std::to_string(pg::LOCK_DISCARD));
    GraphicsFlush();
  }
  EXPECT_EQ(device->Draws().size(), method == 0 ? 3u : 2u);
}

class GfxBatchShared : public GfxBatch {};

// A buffer the device refuses in every form is fatal, with the count and
// total size of the buffers made so far.
TEST_P(GfxBatchShared, ABufferThatCannotBeMadeIsFatal) {
  const int32_t made = g_GfxProcess.counters.vertexBuffers;
  const int64_t bytes = g_GfxProcess.counters.vertexBufferBytes;
  const RuntimeErrorState outer = g_ErrorState;
  g_ErrorState.capture = true;
  g_ErrorState.failed = false;
  g_ErrorState.capturedText.clear();
  CDeviceVertexBuffer b;
  b.Init(0x42, 0, 0);  // zero bytes: refused by the device
  const std::string text = g_ErrorState.capturedText;
  g_ErrorState = outer;
  EXPECT_EQ(text, "Fatal Error: Can not create vertex buffer of size 0 bytes\n" + std::to_string(made) +
                      " vertex buffers allocated with total size of " + std::to_string(bytes / 1024) + " KB\n");
  EXPECT_EQ(b.buffer, nullptr);
  EXPECT_EQ(g_GfxProcess.counters.vertexBuffers, made);
}

TEST_P(GfxBatchShared, SharedBufferWrapsToItsStart) {
  const uint32_t perBatch = 294912 / 16 / 2;  // half the buffer
  for (int i = 0; i < 3; ++i) {
    Request(pg::PT_TRIANGLELIST, nullptr, perBatch - perBatch % 3, static_cast<float>(i));
    GraphicsFlush();
  }
  ASSERT_EQ(device->Draws().size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Xs(device->Draws()[i])[0], static_cast<float>(i)) << i;
  std::vector<std::string> streams;
  for (const auto& l : iface.Log())
    if (l.rfind("SetStreamSource", 0) == 0) streams.push_back(l);
  const uint32_t bytes = (perBatch - perBatch % 3) * 16;
  EXPECT_EQ(streams,
            (std::vector<std::string>{"SetStreamSource 0 0 16", "SetStreamSource 0 " + std::to_string(bytes) + " 16",
                                      "SetStreamSource 0 0 16"}));
}

std::vector<std::string> StreamSources(pg::RecordingInterface& iface) {
  std::vector<std::string> out;
  for (const auto& l : iface.Log())
    if (l.rfind("SetStreamSource", 0) == 0) out.push_back(l);
  return out;
}

// The shared buffer keeps its fill across frame ends: a frame writes on
// behind the last one without discarding, and a run of one state longer
// than the buffer is split where the buffer wraps, in every frame, while the
// buffer keeps its size (no single reservation outgrew it).
TEST_P(GfxBatchShared, KeepsItsFillAcrossFramesAndSplitsLongRunsWhereItWraps) {
  GR_Batch_FreeAll();
  Request(pg::PT_TRIANGLELIST, nullptr, 3);
  GraphicsFlush();
  End_Frame(false);
  ASSERT_TRUE(Start_Frame());
  iface.Log().clear();
  device->ClearDraws();
  Request(pg::PT_TRIANGLELIST, nullptr, 3, 10);
  uint32_t offset = 0, flags = 0;
  ASSERT_NE(g_GfxProcess.batch.current, nullptr);
  ASSERT_TRUE(pg::LastVertexBufferLock(g_GfxProcess.batch.current->buffer, &offset, &flags));
  EXPECT_EQ(offset, 48u);
  EXPECT_EQ(flags, static_cast<uint32_t>(pg::LOCK_NOOVERWRITE));
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 1u);
  EXPECT_EQ(Xs(device->Draws()[0]), (std::vector<float>{10, 11, 12}));
  EXPECT_EQ(StreamSources(iface), std::vector<std::string>{"SetStreamSource 0 48 16"});

  // 40,002 vertices a frame in a buffer of 18,432: the first frame wraps
  // twice and ends 3,138 vertices in; the next frames start there.
  constexpr uint32_t kRun = 40002, kPerBuffer = 294912 / 16;
  GR_Batch_FreeAll();
  uint32_t start = 0;
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    End_Frame(false);
    ASSERT_TRUE(Start_Frame());
    iface.Log().clear();
    device->ClearDraws();
    for (uint32_t i = 0; i < kRun; i += 3) Request(pg::PT_TRIANGLELIST, nullptr, 3, static_cast<float>(i));
    GraphicsFlush();
    uint32_t drawn = 0;
    for (const auto& d : device->Draws()) drawn += d.vertexCount;
    EXPECT_EQ(drawn, kRun);
    ASSERT_GE(device->Draws().size(), 3u);
    EXPECT_EQ(device->Draws()[0].vertexCount, kPerBuffer - start);
    ASSERT_FALSE(StreamSources(iface).empty());
    EXPECT_EQ(StreamSources(iface)[0], "SetStreamSource 0 " + std::to_string(start * 16) + " 16");
    EXPECT_EQ(GR_Batch_Info().sharedCapacity, 294912);
    EXPECT_EQ(GR_Batch_Info().bufferCount, 1);
    start = (start + kRun) % kPerBuffer;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, GfxBatchBuffers, ::testing::Values(0, 1, 2));
INSTANTIATE_TEST_SUITE_P(SharedBuffer, GfxBatchShared, ::testing::Values(0));

}  // namespace

namespace {

// Several buffers: one locked in a frame is taken again only five frames on
// (the device may still read it before), and the flush workaround moves every
// batch to a fresh buffer of at least 4,096 vertices.
class GfxBatchSeveral : public GfxBatch {};

TEST_P(GfxBatchSeveral, ABufferIsTakenAgainFiveFramesAfterItsLastLock) {
  GR_Batch_FreeAll();
  iface.Log().clear();
  std::vector<CDeviceVertexBuffer*> used;
  for (int frame = 0; frame < 7; ++frame) {
    Request(pg::PT_TRIANGLELIST, nullptr, 3);
    used.push_back(g_GfxProcess.batch.current);
    GraphicsFlush();
    End_Frame(false);
    ASSERT_TRUE(Start_Frame());
  }
  EXPECT_EQ(Created(iface).size(), 5u);
  EXPECT_EQ(used[5], used[0]);
  EXPECT_EQ(used[6], used[1]);
}

TEST_P(GfxBatchSeveral, TheFlushWorkaroundTakesAFreshSmallerBufferPerBatch) {
  GR_Batch_FreeAll();
  g_GfxProcess.intelWorkaround = true;
  End_Frame(false);
  ASSERT_TRUE(Start_Frame());
  iface.Log().clear();
  Request(pg::PT_TRIANGLELIST, nullptr, 3);
  GraphicsFlush();
  Request(pg::PT_TRIANGLELIST, nullptr, 3);
  GraphicsFlush();
  g_GfxProcess.intelWorkaround = false;
  EXPECT_EQ(Created(iface), (std::vector<std::string>{"CreateVertexBuffer 65536 0x200 0x42 2",
                                                      "CreateVertexBuffer 65536 0x200 0x42 2"}));
  EXPECT_EQ(device->Draws().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(SeveralBuffers, GfxBatchSeveral, ::testing::Values(1));

}  // namespace
