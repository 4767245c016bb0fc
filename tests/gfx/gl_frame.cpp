// What a frame hands the OpenGL device: only the vertices drawn, quads
// through indices written once, and the application surface's copy to the
// back buffer put off until something needs the back buffer. Checked on a
// surfaceless context through the device's statistics and read-back.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "gfx_fixture.h"

namespace pg = platform::gfx;

namespace {

constexpr int kW = 32, kH = 24;
constexpr uint8_t kListOrder[6] = {0, 1, 2, 2, 3, 0};
constexpr uint8_t kPartOrder[6] = {0, 1, 3, 1, 2, 3};

class GfxFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skip;
    pg::Interface* iface = gfxtest::HeadlessGl(&skip);
    if (!iface) GTEST_SKIP() << skip;
    ASSERT_TRUE(harness.Start(iface, kW, kH));
    ASSERT_NE(g_GfxProcess.device, nullptr);
    ASSERT_NE(g_GfxProcess.device->Statistics(), nullptr);
    ASSERT_TRUE(Start_Frame());
    GR_Texture_SetInterpolation(false);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  }
  void TearDown() override {
    if (g_GfxProcess.device) End_Frame(false);
  }

  static uint64_t Uploaded() { return g_GfxProcess.device->Statistics()->bytesUploaded; }

  // An untextured quad over [x, x + 1) x [y, y + 1), corners TL, TR, BR, BL.
  static void Quad(float x, float y, uint32_t argb, const uint8_t order[6]) {
    auto* v = static_cast<VertexColourTex*>(AllocBatchQuads(nullptr, 24, 1, order));
    const float pts[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    for (int c = 0; c < 4; ++c) v[c] = {pts[c][0], pts[c][1], 0.0f, argb, 0.0f, 0.0f};
  }

  // One frame of `count` quads in a row along the top rows; the bytes it uploaded.
  static uint64_t FrameOfQuads(int count, const uint8_t* second = nullptr) {
    const uint64_t before = Uploaded();
    for (int i = 0; i < count; ++i)
      Quad(static_cast<float>(i % kW), static_cast<float>(i - i % kW) / kW, 0xFF0000FFu,
           second && i % 2 ? second : kListOrder);
    GraphicsFlush();
    return Uploaded() - before;
  }

  static void NextFrame() {
    End_Frame(true);
    ASSERT_TRUE(Start_Frame());
  }

  static pg::Texture* Target(int w, int h) {
    pg::Texture* t = nullptr;
    EXPECT_EQ(
        g_GfxProcess.device->CreateTexture(w, h, 1, pg::USAGE_RENDERTARGET, pg::FMT_A8R8G8B8, pg::POOL_DEFAULT, &t),
        pg::kOk);
    return t;
  }

  // Clears all of `target` to `clear` (the device's order: red in the low
  // byte) and paints its top-left pixel `corner` (0xAARRGGBB).
  static void Paint(pg::Texture* target, uint32_t clear, uint32_t corner) {
    GraphicsFlush();
    ASSERT_EQ(g_GfxProcess.device->SetRenderTarget(0, target), pg::kOk);
    GR_D3D_SetViewport(0, 0, kW, kH);
    GR_D3D_SetView(0, 0, kW, kH, 0);
    GR_D3D_Clear(clear, 1.0f, 0, 7);
    Quad(0, 0, corner, kListOrder);
    GraphicsFlush();
    g_GfxProcess.device->SetRenderTarget(0, nullptr);
    GR_D3D_SetViewport(0, 0, kW, kH);
    GR_D3D_SetView(0, 0, kW, kH, 0);
  }

  gfxtest::DeviceHarness harness;
};

TEST_F(GfxFrame, QuadsOfOneOrderUploadOnlyTheirVerticesOnceTheIndicesAreWritten) {
  FrameOfQuads(100);  // the first frame also writes the order's indices
  NextFrame();
  EXPECT_EQ(FrameOfQuads(100), 100u * 4 * sizeof(VertexColourTex));
  NextFrame();
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  EXPECT_EQ(FrameOfQuads(3), 3u * 4 * sizeof(VertexColourTex));
  const std::vector<uint32_t> px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t{kW * kH});
  EXPECT_EQ(px[0], 0xFF0000FFu);
  EXPECT_EQ(px[2], 0xFF0000FFu);
  EXPECT_EQ(px[3], 0xFF000000u);
}

TEST_F(GfxFrame, ABatchMixingOrdersWritesItsIndicesAndDrawsEveryQuad) {
  FrameOfQuads(64, kPartOrder);
  NextFrame();
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  const uint64_t bytes = FrameOfQuads(64, kPartOrder);
  EXPECT_EQ(bytes, 64u * 4 * sizeof(VertexColourTex) + 64u * 6 * sizeof(uint16_t));
  const std::vector<uint32_t> px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t{kW * kH});
  for (int i = 0; i < 64; ++i) EXPECT_EQ(px[i], 0xFF0000FFu) << "quad " << i;
  EXPECT_EQ(px[64], 0xFF000000u);
}

// Frames of more quads than one store of the batch's buffer holds, drawn in
// several batches: the buffer moves on through its stores, within a frame
// and across frames, and no store is written while a draw still reads it.
TEST_F(GfxFrame, QuadsOfManyBatchesEachDrawTheirOwnVerticesThroughTheBufferStores) {
  constexpr int kQuads = 20000, kBatch = 700, kPixels = kW * kH;
  auto colour = [](int frame, int quad) {
    return 0xFF000000u | ((static_cast<uint32_t>(frame) * 40503u + static_cast<uint32_t>(quad) * 2654435761u) >> 8);
  };
  for (int frame = 0; frame < 4; ++frame) {
    if (frame) NextFrame();
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    for (int i = 0; i < kQuads; ++i) {
      const int p = i % kPixels, row = p / kW;
      Quad(static_cast<float>(p % kW), static_cast<float>(row), colour(frame, i), kListOrder);
      if (i % kBatch == kBatch - 1) GraphicsFlush();
    }
    GraphicsFlush();
    const std::vector<uint32_t> px = gfxtest::ReadBackArgb(kW, kH);
    ASSERT_EQ(px.size(), size_t{kPixels});
    int wrong = 0;
    for (int p = 0; p < kPixels; ++p) {
      const int last = (kQuads - 1 - p) / kPixels * kPixels + p;  // the last quad drawn on p
      wrong += px[static_cast<size_t>(p)] != colour(frame, last);
    }
    EXPECT_EQ(wrong, 0) << "frame " << frame;
  }
}

TEST_F(GfxFrame, CopyToBackBufferIsWhatReadBackSeesAndWhatLaterDrawingLandsOn) {
  pg::Texture* surface = Target(kW, kH);
  ASSERT_NE(surface, nullptr);
  Paint(surface, 0xFF00FF00u, 0xFFFF0000u);
  ASSERT_EQ(g_GfxProcess.device->CopyToBackBuffer(surface), pg::kOk);
  // Drawing into the back buffer after the copy lands on the copy.
  Quad(5, 5, 0xFF0000FFu, kListOrder);
  GraphicsFlush();
  // A change to the source after that leaves the back buffer as it was.
  Paint(surface, 0xFFFFFFFFu, 0xFFFFFFFFu);
  const std::vector<uint32_t> px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t{kW * kH});
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[1], 0xFF00FF00u);
  EXPECT_EQ(px[kW * kH - 1], 0xFF00FF00u);
  EXPECT_EQ(px[5 * kW + 5], 0xFF0000FFu);
  delete surface;
}

TEST_F(GfxFrame, APutOffCopyIsTakenBeforeItsSourceChangesOrGoes) {
  pg::Texture* surface = Target(kW, kH);
  ASSERT_NE(surface, nullptr);
  Paint(surface, 0xFF00FF00u, 0xFFFF0000u);
  ASSERT_EQ(g_GfxProcess.device->CopyToBackBuffer(surface), pg::kOk);
  Paint(surface, 0xFFFFFFFFu, 0xFFFFFFFFu);  // drawn into
  std::vector<uint32_t> px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t{kW * kH});
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[1], 0xFF00FF00u);

  Paint(surface, 0xFF808080u, 0xFF0000FFu);
  ASSERT_EQ(g_GfxProcess.device->CopyToBackBuffer(surface), pg::kOk);
  delete surface;  // freed
  px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t{kW * kH});
  EXPECT_EQ(px[0], 0xFF0000FFu);
  EXPECT_EQ(px[kW * kH - 1], 0xFF808080u);
}

TEST_F(GfxFrame, CopyToBackBufferTakesOnlyARenderTargetOfTheBackBuffersSize) {
  pg::Texture* small = Target(kW / 2, kH);
  pg::Texture* plain = nullptr;
  ASSERT_EQ(g_GfxProcess.device->CreateTexture(kW, kH, 1, 0, pg::FMT_A8R8G8B8, pg::POOL_MANAGED, &plain), pg::kOk);
  EXPECT_EQ(g_GfxProcess.device->CopyToBackBuffer(small), pg::kErrNotAvailable);
  EXPECT_EQ(g_GfxProcess.device->CopyToBackBuffer(plain), pg::kErrNotAvailable);
  EXPECT_EQ(g_GfxProcess.device->CopyToBackBuffer(nullptr), pg::kErrNotAvailable);
  delete small;
  delete plain;
}

// A frame's text-less copy: the draws marked as a text are left out of it,
// the rest land in both; a text drawn into a render target and the target
// drawn onto the back buffer leave the text's box where it landed there.
class TextlessCopy : public GfxFrame {
 protected:
  void SetUp() override {
    GfxFrame::SetUp();
    if (IsSkipped()) return;
    kept = g_GfxGame.vertexBufferMethod;
    g_GfxGame.vertexBufferMethod = 2;  // vertices in memory, where the device finds the boxes
  }
  void TearDown() override {
    if (g_GfxProcess.device) g_GfxProcess.device->StopTextlessCopy();
    g_GfxGame.vertexBufferMethod = kept;
    GfxFrame::TearDown();
  }

  // A quad of `texture` over [x0, x1) x [y0, y1), the whole texture.
  static void TexturedQuad(pg::Texture* texture, float x0, float y0, float x1, float y1) {
    auto* v = static_cast<VertexColourTex*>(AllocBatchQuads(texture, 24, 1, kListOrder));
    v[0] = {x0, y0, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    v[1] = {x1, y0, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
    v[2] = {x1, y1, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f};
    v[3] = {x0, y1, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f};
  }

  // A "text" of w x h one-pixel quads from (x, y).
  static void Text(int32_t number, int x, int y, int w, int h, uint32_t argb) {
    GraphicsFlush();
    g_GfxProcess.device->MarkText(number);
    for (int dy = 0; dy < h; ++dy)
      for (int dx = 0; dx < w; ++dx) Quad(static_cast<float>(x + dx), static_cast<float>(y + dy), argb, kListOrder);
    GraphicsFlush();
    g_GfxProcess.device->MarkText(-1);
  }

  static std::vector<uint32_t> Textless() {
    GraphicsFlush();
    std::vector<uint8_t> bytes(size_t{kW} * kH * 4);
    std::vector<uint32_t> px;
    if (!pg::Succeeded(g_GfxProcess.device->ReadTextlessPixels(0, 0, kW, kH, bytes.data()))) return px;
    for (size_t i = 0; i < size_t{kW} * kH; ++i)
      px.push_back(bytes[i * 4] | (bytes[i * 4 + 1] << 8) | (bytes[i * 4 + 2] << 16) |
                   (static_cast<uint32_t>(bytes[i * 4 + 3]) << 24));
    return px;
  }

  int32_t kept = 0;
};

TEST_F(TextlessCopy, LeavesOutTheTextsDrawsAndKeepsTheirBoxes) {
  Quad(1, 1, 0xFF0000FFu, kListOrder);  // before the copy: in both
  GraphicsFlush();
  ASSERT_TRUE(g_GfxProcess.device->StartTextlessCopy());
  EXPECT_EQ(g_GfxProcess.device->CopyToBackBuffer(nullptr), pg::kErrNotAvailable);
  Quad(2, 1, 0xFF00FF00u, kListOrder);
  Text(0, 4, 2, 3, 2, 0xFFFFFFFFu);
  Quad(5, 2, 0xFFFF0000u, kListOrder);  // over the text, after it: in both
  const std::vector<uint32_t> drawn = gfxtest::ReadBackArgb(kW, kH), bare = Textless();
  ASSERT_EQ(bare.size(), size_t{kW * kH});
  ASSERT_EQ(drawn.size(), bare.size());
  for (const auto& [x, y, inDrawn, inBare] :
       {std::tuple{1, 1, 0xFF0000FFu, 0xFF0000FFu}, std::tuple{2, 1, 0xFF00FF00u, 0xFF00FF00u},
        std::tuple{4, 2, 0xFFFFFFFFu, 0xFF000000u}, std::tuple{6, 3, 0xFFFFFFFFu, 0xFF000000u},
        std::tuple{5, 2, 0xFFFF0000u, 0xFFFF0000u}}) {
    EXPECT_EQ(drawn[size_t(y * kW + x)], inDrawn) << x << "," << y;
    EXPECT_EQ(bare[size_t(y * kW + x)], inBare) << x << "," << y;
  }
  std::vector<pg::TextBox> boxes = g_GfxProcess.device->TextBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, 0);
  EXPECT_EQ(std::tuple(boxes[0].left, boxes[0].top, boxes[0].right, boxes[0].bottom), std::tuple(4, 2, 7, 4));
  EXPECT_FALSE(boxes[0].drawnOver) << "a quad over a part of it";
  // A quad that spans the text's box and changes what lies in it lies over
  // the text; small quads, and a transparent spanning quad, do not.
  for (int y = 2; y < 4; ++y)
    for (int x = 3; x < 8; ++x) Quad(static_cast<float>(x), static_cast<float>(y), 0x80FFFFFFu, kListOrder);
  GraphicsFlush();
  auto* clear = static_cast<VertexColourTex*>(AllocBatchQuads(nullptr, 24, 1, kListOrder));
  const float wide[4][2] = {{3, 1}, {8, 1}, {8, 5}, {3, 5}};
  for (int c = 0; c < 4; ++c) clear[c] = {wide[c][0], wide[c][1], 0.0f, 0x00FFFFFFu, 0.0f, 0.0f};
  GraphicsFlush();
  boxes = g_GfxProcess.device->TextBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].drawnOver) << "small quads together, or a transparent one";
  auto* v = static_cast<VertexColourTex*>(AllocBatchQuads(nullptr, 24, 1, kListOrder));
  for (int c = 0; c < 4; ++c) v[c] = {wide[c][0], wide[c][1], 0.0f, 0x80000000u, 0.0f, 0.0f};
  GraphicsFlush();
  boxes = g_GfxProcess.device->TextBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].drawnOver);
  // A clear reaches both.
  GR_D3D_Clear(0xFF808080u, 1.0f, 0, 7);
  EXPECT_EQ(Textless()[size_t(2 * kW + 4)], 0xFF808080u);
  EXPECT_EQ(gfxtest::ReadBackArgb(kW, kH)[size_t(2 * kW + 4)], 0xFF808080u);
  g_GfxProcess.device->StopTextlessCopy();
  EXPECT_EQ(g_GfxProcess.device->ReadTextlessPixels(0, 0, kW, kH, std::vector<uint8_t>(kW * kH * 4).data()),
            pg::kErrNotAvailable);
  EXPECT_TRUE(g_GfxProcess.device->TextBoxes().empty());
}

TEST_F(TextlessCopy, FollowsATextThroughARenderTargetDrawnScaled) {
  pg::Texture* surface = Target(kW / 2, kH / 2);
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(g_GfxProcess.device->StartTextlessCopy());
  GraphicsFlush();
  ASSERT_EQ(g_GfxProcess.device->SetRenderTarget(0, surface), pg::kOk);
  GR_D3D_SetViewport(0, 0, kW / 2, kH / 2);
  GR_D3D_SetView(0, 0, kW / 2.0f, kH / 2.0f, 0);
  GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 7);
  Text(3, 2, 1, 4, 2, 0xFFFFFFFFu);  // [2, 6) x [1, 3) of the surface
  GraphicsFlush();
  g_GfxProcess.device->SetRenderTarget(0, nullptr);
  GR_D3D_SetViewport(0, 0, kW, kH);
  GR_D3D_SetView(0, 0, kW, kH, 0);
  TexturedQuad(surface, 8, 4, 8 + kW, 4 + kH);  // twice its size, from (8, 4)
  const std::vector<uint32_t> drawn = gfxtest::ReadBackArgb(kW, kH), bare = Textless();
  ASSERT_EQ(bare.size(), size_t{kW * kH});
  ASSERT_EQ(drawn.size(), bare.size());
  EXPECT_EQ(drawn[size_t(7 * kW + 13)], 0xFFFFFFFFu);
  EXPECT_EQ(bare[size_t(7 * kW + 13)], 0xFFFF0000u);  // the surface's red clear
  EXPECT_EQ(bare[size_t(5 * kW + 9)], 0xFFFF0000u);
  const std::vector<pg::TextBox> boxes = g_GfxProcess.device->TextBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, 3);
  EXPECT_EQ(std::tuple(boxes[0].left, boxes[0].top, boxes[0].right, boxes[0].bottom), std::tuple(12, 6, 20, 10));
  g_GfxProcess.device->StopTextlessCopy();
  delete surface;
}

}  // namespace
