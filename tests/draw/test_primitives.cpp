// Draw colour and alpha, and the vertices of the flat shapes.
#include <cmath>

#include "draw_fixture.h"
#include "runner/draw/texture_quads.h"

namespace {

using drawtest::Vertices;
namespace pg = platform::gfx;

class DrawPrimitives : public drawtest::RecordingTest {};

TEST_F(DrawPrimitives, ColourAndAlpha) {
  const struct {
    float alpha;
    int32_t byte;
  } cases[] = {{1.5f, 255}, {-1.0f, 0}, {0.5f, 127}, {1.0f, 255}, {std::nanf(""), 0}};  // no alpha at all is none
  for (auto c : cases) {
    Draw_SetAlpha(c.alpha);
    EXPECT_EQ(Draw_CurrentAlphaByte(), c.byte) << c.alpha;
    EXPECT_EQ(Draw_CurrentARGB() >> 24, static_cast<uint32_t>(c.byte));
  }
  Draw_SetAlpha(0.5f);
  Draw_SetColour(0x0000FF);  // red as an engine colour
  EXPECT_EQ(Draw_CurrentARGB(), 0x7FFF0000u);
  EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, 0x0000FFu);
  EXPECT_FLOAT_EQ(Draw_GetAlpha(), 127.0f / 255.0f);
  EXPECT_EQ(GR_Colour_Merge(0, 255, 0.5f), 128u);
}

// The colour conversions of the 3D vertices and the draw alpha.
TEST_F(DrawPrimitives, ColourConversions) {
  const struct {
    float alpha;
    uint32_t byte;
  } bytes[] = {{0.999f, 254}, {0.5f, 127}, {1.0f, 255}, {2.0f, 255}, {0.0f, 0}, {-0.5f, 0}};
  for (const auto& c : bytes) EXPECT_EQ(GR_Colour_AlphaToByte(c.alpha), c.byte) << c.alpha;
  // Red and blue change places and the alpha byte goes on top.
  EXPECT_EQ(GR_Colour_ToARGB(0x123456, 0x80), 0x80563412u);
  EXPECT_EQ(GR_Colour_SetAlpha(0x12345678u, 0xAB), 0xAB345678u);
  EXPECT_EQ(GR_Colour_Merge(0x0000FF, 0xFF0000, 0.25f), 0x4000BFu);
}

// draw_clear_alpha puts the alpha byte over the colour as given: bits the
// colour has above its 24 are kept (so -1 clears opaque white).
TEST_F(DrawPrimitives, ClearWithAlphaPutsTheAlphaOverTheColour) {
  const struct {
    uint32_t colour;
    float alpha;
    uint32_t cleared;  // engine order, alpha on top
  } cases[] = {{0x0000FFu, 0.5f, 0x7F0000FFu}, {0xFF0000u, 0.0f, 0x00FF0000u}, {0xFFFFFFFFu, 0.0f, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    Draw_ClearAlpha(c.colour, c.alpha);
    EXPECT_EQ(GR_D3D_GetPixel(3, 4), c.cleared) << std::hex << c.colour;
  }
}

TEST_F(DrawPrimitives, RectanglesCoverBothEdgeRows) {
  Draw_SetColour(0x00FF00);
  Draw_Rectangle(10, 10, 20, 20, false);
  Draw_Rectangle(20, 20, 10, 10, false);  // corners the other way round: the same rectangle
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].type, pg::PT_TRIANGLELIST);
  auto v = Vertices<VertexColourTex>(d[0]);
  ASSERT_EQ(v.size(), 12u);
  const float expected[6][2] = {{10, 10}, {21, 10}, {21, 21}, {21, 21}, {10, 21}, {10, 10}};
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(v[k].x, expected[k % 6][0]) << k;
    EXPECT_EQ(v[k].y, expected[k % 6][1]) << k;
    EXPECT_EQ(v[k].colour, 0xFF00FF00u);
  }
  // Outline: a closed strip through the offset corners, then the four corner points.
  Draw_Rectangle(10, 10, 20, 20, true);
  d = Drawn();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].type, pg::PT_LINESTRIP);
  EXPECT_EQ(d[0].vertexCount, 5u);
  EXPECT_EQ(Vertices<VertexColourTex>(d[0])[0].x, 11);
  EXPECT_EQ(d[1].type, pg::PT_POINTLIST);
  EXPECT_EQ(d[1].vertexCount, 4u);
  // The coloured form nudges whole right and bottom edges by 0.01.
  Draw_RectangleColour(10, 10, 20, 20, 1, 2, 3, 4, false);
  d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].type, pg::PT_TRIANGLEFAN);
  v = Vertices<VertexColourTex>(d[0]);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].x, 10);
  EXPECT_EQ(v[1].x, 21.01f);
  EXPECT_EQ(v[2].y, 21.01f);
  EXPECT_EQ(v[1].colour, 0xFF020000u);
  EXPECT_EQ(v[4].colour, v[0].colour);
}

TEST_F(DrawPrimitives, CirclePrecisionAndRims) {
  const struct { int32_t asked, got; } cases[] = {{30, 28}, {2, 4}, {100, 64}, {24, 24}, {7, 4}};
  for (auto c : cases) {
    Draw_SetCirclePrecision(c.asked);
    EXPECT_EQ(Draw_GetCirclePrecision(), c.got) << c.asked;
  }
  Draw_SetCirclePrecision(24);
  Draw_Circle(100, 100, 10, true);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  auto v = Vertices<VertexColour>(d[0]);
  ASSERT_EQ(v.size(), 25u);
  EXPECT_EQ(v[0].x, v[24].x);
  EXPECT_EQ(v[0].y, v[24].y);
  EXPECT_EQ(v[0].x, 111);  // centre 101 (with the offset) plus radius 10
  EXPECT_EQ(v[0].y, 101);
  Draw_CircleColour(100, 100, 10, 0xFF, 0xFF0000, false);
  d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  v = Vertices<VertexColour>(d[0]);
  ASSERT_EQ(v.size(), 72u);
  EXPECT_EQ(v[0].colour, 0xFFFF0000u);  // centre colour 1
  EXPECT_EQ(v[1].colour, 0xFF0000FFu);  // rim colour 2
  // Rounded rectangles: n + 6 vertices, the last closing on the first rim point.
  Draw_RoundRect(0, 0, 50, 30, 10, 10, false);
  d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  auto r = Vertices<VertexColourTex>(d[0]);
  ASSERT_EQ(r.size(), 30u);
  EXPECT_EQ(r[29].x, r[1].x);
  EXPECT_EQ(r[29].y, r[1].y);
}

TEST_F(DrawPrimitives, WideLinesArrowsAndZeroLengths) {
  Draw_LineWidth(0, 0, 10, 0, 4);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  auto v = Vertices<VertexColour>(d[0]);
  ASSERT_EQ(v.size(), 4u);
  // A horizontal line: px = 0, py = 2 (half the width).
  EXPECT_EQ(v[0].x, 1);
  EXPECT_EQ(v[0].y, 3);
  EXPECT_EQ(v[2].x, 11);
  EXPECT_EQ(v[2].y, -1);
  Draw_LineWidth(5, 5, 5, 5, 4);
  Draw_Arrow(5, 5, 5, 5, 3);
  EXPECT_TRUE(Drawn().empty());
  Draw_Arrow(0, 0, 30, 0, 9);
  d = Drawn();
  ASSERT_EQ(d.size(), 2u);
  auto head = Vertices<VertexColourTex>(d[1]);
  EXPECT_EQ(head[0].x, 21);
  EXPECT_EQ(head[0].y, 3);
  EXPECT_EQ(head[2].y, -3);
}

TEST_F(DrawPrimitives, HealthBars) {
  Draw_Healthbar(0, 0, 100, 10, 0, 0x111111, 0x0000FF, 0x00FF00, 0xFF0000, 0, true, true);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 2u);  // the back and its border only
  Draw_Healthbar(0, 0, 100, 10, 75, 0, 0x0000FF, 0x000000, 0xFE0000, 0, false, false);
  d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  auto v = Vertices<VertexColourTex>(d[0]);
  EXPECT_EQ(v[0].colour, 0xFF00007Fu);  // halfway from mid 0 to max 0xFE blue: 127
  EXPECT_EQ(v[1].x, 76.01f);            // 75 % of the width, plus the offset and nudge
}

TEST_F(DrawPrimitives, UserPrimitive) {
  const struct {
    int32_t kind, vertices;
    uint32_t primitives;
  } cases[] = {{4, 6, 2}, {4, 2, 0}, {3, 1, 0}, {3, 4, 3}, {6, 5, 3}, {2, 5, 2}, {7, 6, 0}};
  for (auto c : cases) {
    ASSERT_TRUE(Draw_PrimitiveBegin(c.kind, -1));
    for (int i = 0; i < c.vertices; ++i) Draw_Vertex(float(i), float(i * 2));
    Draw_PrimitiveEnd();
    auto d = Drawn();
    if (c.primitives == 0) {
      EXPECT_TRUE(d.empty()) << c.kind << "/" << c.vertices;
      continue;
    }
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].type, static_cast<uint32_t>(c.kind));
    EXPECT_EQ(d[0].primitiveCount, c.primitives) << c.kind << "/" << c.vertices;
  }
  // At most 1001 vertices; the rest are dropped. A second end draws the same shape again.
  Draw_PrimitiveBegin(1, -1);
  for (int i = 0; i < 1002; ++i) Draw_VertexColour(float(i), 0, 0xFF, 1);
  EXPECT_EQ(Draw_PrimitiveVertexCount(), 1001);
  Draw_PrimitiveEnd();
  Draw_PrimitiveEnd();
  auto d = Drawn();
  uint32_t total = 0;
  for (auto& r : d) total += r.vertexCount;
  EXPECT_EQ(total, 2002u);
  // 12 is neither a texture id nor a page-entry handle.
  EXPECT_FALSE(Draw_PrimitiveBegin(4, 12));
  EXPECT_NE(drawtest::Errors().find("Illegal texture supplied."), std::string::npos);
  Error_ClearAborting();
  // A page-entry handle is accepted; a made-up number above 16384 is not.
  TPageEntry e{};
  e.x = 64, e.y = 32, e.targetWidth = 16, e.targetHeight = 8;
  const int32_t handle = GR_TPE_Register(&e);
  ASSERT_TRUE(Draw_PrimitiveBegin(4, handle));
  Draw_VertexTexture(0, 0, 1, 1);
  EXPECT_EQ(Draw_PrimitiveVertexCount(), 1);
  EXPECT_FALSE(Draw_PrimitiveBegin(4, handle + 1000));
  Error_ClearAborting();
  GR_TPE_Unregister(handle);
}

// A list ended part-way through a primitive hands on only its whole ones, so
// a shape of the same kind joined to it in the batch keeps its own: a
// triangle after four vertices of a triangle list, a second list after an
// odd line list.
TEST_F(DrawPrimitives, UserListsEndedPartWayHandOnWholePrimitives) {
  const struct {
    int32_t kind, vertices, handedOn, next;  // next: the vertices of one whole primitive
  } cases[] = {{4, 4, 3, 3}, {4, 8, 6, 3}, {2, 5, 4, 2}, {1, 5, 5, 1}};
  for (auto c : cases) {
    ASSERT_TRUE(Draw_PrimitiveBegin(c.kind, -1));
    for (int i = 0; i < c.vertices; ++i) Draw_Vertex(float(i), 0);
    Draw_PrimitiveEnd();
    if (c.kind == 4) {
      Draw_Triangle(100, 0, 101, 0, 102, 0, false);
    } else {
      ASSERT_TRUE(Draw_PrimitiveBegin(c.kind, -1));
      for (int i = 0; i < c.next; ++i) Draw_Vertex(float(100 + i), 0);
      Draw_PrimitiveEnd();
    }
    auto d = Drawn();
    ASSERT_EQ(d.size(), 1u) << c.kind << "/" << c.vertices;  // one run of one kind
    auto v = Vertices<VertexColourTex>(d[0]);
    ASSERT_EQ(v.size(), static_cast<size_t>(c.handedOn + c.next)) << c.kind << "/" << c.vertices;
    for (int i = 0; i < c.handedOn + c.next; ++i)
      EXPECT_EQ(v[i].x, i < c.handedOn ? i : 100 + i - c.handedOn) << c.kind << "/" << c.vertices << " " << i;
  }
}

// On a page entry the textured vertices map their coordinates into the
// entry's part of the page; the untextured ones keep (0, 0).
TEST_F(DrawPrimitives, UserPrimitiveOnAPageEntry) {
  const int32_t page = GR_Texture_Create(256, 128, false);
  ASSERT_GE(page, 0);
  TPageEntry e{};
  e.x = 64, e.y = 32, e.targetWidth = 16, e.targetHeight = 8, e.texture = static_cast<int16_t>(page);
  const int32_t handle = GR_TPE_Register(&e);
  ASSERT_TRUE(Draw_PrimitiveBegin(1, handle));
  Draw_VertexTexture(0, 0, 1, 1);
  Draw_VertexTextureColour(1, 0, 0.5f, 0, 0xFF, 1);
  Draw_Vertex(2, 0);
  Draw_VertexColour(3, 0, 0xFF, 1);
  Draw_PrimitiveEnd();  // four points
  const auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  const auto v = Vertices<VertexColourTex>(d[0]);
  ASSERT_EQ(v.size(), 4u);
  const float expected[4][2] = {{80.0f / 256, 40.0f / 128}, {72.0f / 256, 32.0f / 128}, {0, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].u, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].v, expected[i][1]) << i;
  }
  GR_TPE_Unregister(handle);
  GR_Texture_Free(page);
}

}  // namespace
