// 3D primitives and shapes as they reach the device: vertex counts, positions,
// normals, texture coordinates, colours, and the continuation of long
// strips and fans through the fixed buffer.
#include <cmath>

#include "draw_fixture.h"
#include "runner/draw/prim3d.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"

namespace {

using drawtest::Vertices;
namespace pg = platform::gfx;
using V = VertexNormalColourTex;

class Prim3D : public drawtest::RecordingTest {
 protected:
  std::vector<V> Verts(const pg::DrawRecord& d) {
    EXPECT_EQ(d.fvf, 0x152u);
    return Vertices<V>(d);
  }
  static void ExpectAt(const V& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
  }
};

TEST_F(Prim3D, LongStripsAndFansContinueWithoutASeam) {
  struct Case {
    int32_t type;
    int32_t n;
    size_t parts;
    uint32_t secondCount;
    int firstOfSecond[3];  // indices of the source vertices that open the second part
  } cases[] = {
      {pg::PT_TRIANGLESTRIP, 1500, 2, 502, {998, 999, 1000}},
      {pg::PT_TRIANGLEFAN, 1500, 2, 502, {0, 999, 1000}},
      {pg::PT_LINESTRIP, 1500, 2, 501, {999, 1000, 1001}},
  };
  for (const Case& c : cases) {
    GR_3D_PrimitiveBegin(c.type, -1);
    for (int i = 0; i < c.n; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
    GR_3D_PrimitiveEnd();
    auto d = Drawn();
    ASSERT_EQ(d.size(), c.parts) << c.type;
    EXPECT_EQ(d[0].vertexCount, 1000u);
    EXPECT_EQ(d[1].vertexCount, c.secondCount);
    auto second = Verts(d[1]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(second[k].x, c.firstOfSecond[k]) << c.type << " " << k;
  }
  // A third part continues from the end of the second.
  GR_3D_PrimitiveBegin(pg::PT_TRIANGLESTRIP, -1);
  for (int i = 0; i < 2500; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
  GR_3D_PrimitiveEnd();
  auto d = Drawn();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].vertexCount, 1000u);
  EXPECT_EQ(d[2].vertexCount, 504u);
  EXPECT_EQ(Verts(d[2])[0].x, 1996);
}

TEST_F(Prim3D, ListsBreakOnWholePrimitivesAndEndTwiceDrawsTwice) {
  GR_3D_PrimitiveBegin(pg::PT_TRIANGLELIST, -1);
  for (int i = 0; i < 1000; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
  EXPECT_EQ(GR_3D_PrimitiveVertexCount(), 1);  // 999 went out, the 1000th starts a new buffer
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].vertexCount, 999u);

  GR_3D_PrimitiveBegin(pg::PT_TRIANGLELIST, -1);
  for (int i = 0; i < 3; ++i) GR_3D_Vertex(static_cast<float>(i), 1, 2);
  GR_3D_PrimitiveEnd();
  GR_3D_PrimitiveEnd();
  d = Drawn();
  uint32_t total = 0;
  for (auto& r : d) total += r.vertexCount;
  EXPECT_EQ(total, 6u);

  // Types outside 1..6 draw nothing.
  for (int32_t type : {0, 7, -3}) {
    GR_3D_PrimitiveBegin(type, -1);
    for (int i = 0; i < 1200; ++i) GR_3D_Vertex(0, 0, 0);
    GR_3D_PrimitiveEnd();
    EXPECT_TRUE(Drawn().empty()) << type;
  }
}

// A list ended part-way through a primitive hands on only its whole ones, so
// the next list joined to it in the batch keeps its own triangles.
TEST_F(Prim3D, ListsEndedPartWayHandOnWholePrimitives) {
  GR_3D_PrimitiveBegin(pg::PT_TRIANGLELIST, -1);
  for (int i = 0; i < 4; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
  GR_3D_PrimitiveEnd();
  GR_3D_PrimitiveBegin(pg::PT_TRIANGLELIST, -1);
  for (int i = 0; i < 3; ++i) GR_3D_Vertex(static_cast<float>(10 + i), 0, 0);
  GR_3D_PrimitiveEnd();
  GR_3D_PrimitiveBegin(pg::PT_LINELIST, -1);
  for (int i = 0; i < 3; ++i) GR_3D_Vertex(static_cast<float>(20 + i), 0, 0);
  GR_3D_PrimitiveEnd();
  auto d = Drawn();
  ASSERT_EQ(d.size(), 2u);
  auto t = Verts(d[0]);
  ASSERT_EQ(t.size(), 6u);
  const float xs[6] = {0, 1, 2, 10, 11, 12};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(t[k].x, xs[k]) << k;
  EXPECT_EQ(d[1].vertexCount, 2u);
}

TEST_F(Prim3D, VertexColoursMarkWhereTheyCameFrom) {
  Draw_SetColour(0xFFFFFF);
  GR_3D_PrimitiveBegin(pg::PT_POINTLIST, -1);
  GR_3D_Vertex(0, 0, 0);                        // draw colour, bit 0 cleared
  GR_3D_VertexColour(0, 0, 0, 0, 1.0f);         // black given: red low bit set
  GR_3D_VertexColour(0, 0, 0, 0xFF0000, 0.5f);  // blue given, alpha 127
  GR_3D_VertexNormalTextureColour(1, 2, 3, 0, 0, 1, 0.25f, 0.5f, 0x00FF00, 1.0f);
  GR_3D_PrimitiveEnd();
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  auto v = Verts(d[0]);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFEu);
  EXPECT_EQ(v[1].colour, 0xFF010000u);
  EXPECT_EQ(v[2].colour, 0x7F0100FFu);
  EXPECT_EQ(v[3].colour, 0xFF01FF00u);
  EXPECT_EQ(v[3].nz, 1.0f);
  EXPECT_EQ(v[3].u, 0.25f);
  EXPECT_EQ(v[3].v, 0.5f);
}

TEST_F(Prim3D, PageEntryCoordinatesRunIntoThePage) {
  const int32_t id = GR_Texture_Create(64, 64, false);
  ASSERT_TRUE(GR_Texture_Exists(id));
  TPageEntry e{};
  e.x = 16, e.y = 8, e.width = e.height = e.targetWidth = e.targetHeight = 16;
  e.texture = static_cast<int16_t>(id);
  const int32_t handle = GR_TPE_Register(&e);
  GR_3D_DrawBlock(0, 0, 0, 10, 10, 10, handle, 2, 1);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NE(d[0].textures[0], nullptr);
  auto v = Verts(d[0]);
  ASSERT_EQ(v.size(), 36u);
  // Corner c of the first face has (hrepeat, vrepeat) = (2, 1): past the entry.
  EXPECT_FLOAT_EQ(v[2].u, (16 + 16 * 2) / 64.0f);
  EXPECT_FLOAT_EQ(v[2].v, (8 + 16) / 64.0f);
  EXPECT_FLOAT_EQ(v[0].u, 16 / 64.0f);
  // A texture argument that is nothing draws untextured.
  GR_3D_DrawBlock(0, 0, 0, 10, 10, 10, 12345, 1, 1);
  d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].textures[0], nullptr);
  GR_TPE_Unregister(handle);
  GR_Texture_Free(id);
}

TEST_F(Prim3D, BlockFaces) {
  Draw_SetColour(0x0000FF);
  GR_3D_DrawBlock(1, 2, 3, 4, 5, 6, -1, 2, 3);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].type, pg::PT_TRIANGLELIST);
  auto v = Verts(d[0]);
  ASSERT_EQ(v.size(), 36u);
  struct Face {
    float n[3];
    float first[3];  // corner a
    float third[3];  // corner c
    float uvSecond[2];
  } faces[] = {
      {{0, 0, -1}, {1, 2, 3}, {4, 5, 3}, {0, 3}}, {{0, 0, 1}, {1, 2, 6}, {4, 5, 6}, {2, 0}},  // a d c c b a
      {{0, 1, 0}, {1, 5, 3}, {4, 5, 6}, {0, 3}},  {{1, 0, 0}, {4, 5, 3}, {4, 2, 6}, {0, 3}},
      {{0, -1, 0}, {4, 2, 3}, {1, 2, 6}, {0, 3}}, {{-1, 0, 0}, {1, 2, 3}, {1, 5, 6}, {0, 3}},
  };
  for (int f = 0; f < 6; ++f) {
    const V* q = &v[f * 6];
    SCOPED_TRACE(f);
    ExpectAt(q[0], faces[f].first[0], faces[f].first[1], faces[f].first[2]);
    ExpectAt(q[2], faces[f].third[0], faces[f].third[1], faces[f].third[2]);
    ExpectAt(q[5], faces[f].first[0], faces[f].first[1], faces[f].first[2]);
    EXPECT_EQ(q[3].x, q[2].x);
    EXPECT_EQ(q[1].u, faces[f].uvSecond[0]);
    EXPECT_EQ(q[1].v, faces[f].uvSecond[1]);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(q[k].nx, faces[f].n[0]);
      EXPECT_EQ(q[k].ny, faces[f].n[1]);
      EXPECT_EQ(q[k].nz, faces[f].n[2]);
      EXPECT_EQ(q[k].colour, 0xFFFF0000u);
    }
  }
}

TEST_F(Prim3D, RoundShapesClampTheirSteps) {
  struct Case {
    const char* what;
    int32_t steps;
    bool closed;
    std::vector<std::pair<uint32_t, uint32_t>> parts;  // type, vertex count
  } cases[] = {
      {"cylinder", 2, false, {{pg::PT_TRIANGLESTRIP, 8}}},
      {"cylinder", 500, false, {{pg::PT_TRIANGLESTRIP, 258}}},
      {"cylinder", 4, true, {{pg::PT_TRIANGLEFAN, 6}, {pg::PT_TRIANGLESTRIP, 10}, {pg::PT_TRIANGLEFAN, 6}}},
      {"cone", 4, true, {{pg::PT_TRIANGLESTRIP, 10}, {pg::PT_TRIANGLEFAN, 6}}},
      {"cone", 4, false, {{pg::PT_TRIANGLESTRIP, 10}}},
      {"ellipsoid", 4, false, {{pg::PT_TRIANGLESTRIP, 10}, {pg::PT_TRIANGLESTRIP, 10}}},
      {"ellipsoid", 5, false, {{pg::PT_TRIANGLESTRIP, 12}, {pg::PT_TRIANGLESTRIP, 12}, {pg::PT_TRIANGLESTRIP, 12}}},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    if (what == "cylinder") GR_3D_DrawCylinder(-10, -20, 0, 10, 20, 5, -1, 1, 1, c.closed, c.steps);
    if (what == "cone") GR_3D_DrawCone(-10, -20, 0, 10, 20, 5, -1, 1, 1, c.closed, c.steps);
    if (what == "ellipsoid") GR_3D_DrawEllipsoid(-10, -20, 0, 10, 20, 5, -1, 1, 1, c.steps);
    auto d = Drawn();
    ASSERT_EQ(d.size(), c.parts.size()) << what << " " << c.steps;
    for (size_t i = 0; i < d.size(); ++i) {
      EXPECT_EQ(d[i].type, c.parts[i].first) << what << " " << i;
      EXPECT_EQ(d[i].vertexCount, c.parts[i].second) << what << " " << i;
    }
  }
}

TEST_F(Prim3D, RoundShapeVertices) {
  // Closed cylinder of 4 steps around (0, 0), radii 10 and 20, z 0 to 5.
  GR_3D_DrawCylinder(-10, -20, 0, 10, 20, 5, -1, 2, 3, true, 4);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 3u);
  auto top = Verts(d[0]), side = Verts(d[1]), bottom = Verts(d[2]);
  ExpectAt(top[0], 0, 0, 5);
  ExpectAt(top[1], 10, 0, 5);
  EXPECT_NEAR(top[2].x, 0, 1e-5);
  EXPECT_NEAR(top[2].y, 20, 1e-5);
  EXPECT_EQ(top[1].v, 3.0f);
  EXPECT_EQ(top[1].nz, 1.0f);
  // The side: (ring i at z2, ring i at z1) with u = i x hrepeat / steps.
  ExpectAt(side[0], 10, 0, 5);
  ExpectAt(side[1], 10, 0, 0);
  EXPECT_FLOAT_EQ(side[2].u, 0.5f);
  EXPECT_FLOAT_EQ(side[8].u, 2.0f);
  EXPECT_EQ(side[0].nx, 1.0f);
  EXPECT_NEAR(side[2].ny, 1.0f, 1e-6);
  // The bottom walks the ring backwards.
  ExpectAt(bottom[0], 0, 0, 0);
  EXPECT_NEAR(bottom[2].y, -20, 1e-5);
  EXPECT_EQ(bottom[1].nz, -1.0f);

  // Cone apex on top; ellipsoid bands from the pole, unit-sphere normals.
  GR_3D_DrawCone(-10, -20, 0, 10, 20, 5, -1, 1, 1, false, 4);
  auto cone = Verts(Drawn()[0]);
  ExpectAt(cone[0], 0, 0, 5);
  ExpectAt(cone[1], 10, 0, 0);
  GR_3D_DrawEllipsoid(-10, -20, -5, 10, 20, 5, -1, 1, 1, 4);
  d = Drawn();
  ASSERT_EQ(d.size(), 2u);
  auto band = Verts(d[0]);
  ExpectAt(band[0], 0, 0, 5);
  EXPECT_NEAR(band[1].x, 10, 1e-5);  // sin(pi / 2) on the equator
  EXPECT_NEAR(band[1].z, 0, 1e-5);
  EXPECT_NEAR(band[1].nx, 1, 1e-6);
  EXPECT_FLOAT_EQ(band[1].v, 0.5f);
}

// Ring points and texture coordinates are formed in double precision from
// the single-precision ring table and stored as floats.
TEST_F(Prim3D, RingPointsAreFormedInDoublePrecision) {
  const float x1 = 0.1f, y1 = 0.2f, x2 = 3.7f, y2 = 5.3f, hrepeat = 0.7f, vrepeat = 1.3f;
  const int32_t steps = 7;
  const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  constexpr double kPi = 3.1415927410125732;
  auto ringCos = [&](int i) { return static_cast<float>(std::cos(2.0 * i * kPi / steps)); };
  auto ringSin = [&](int i) { return static_cast<float>(std::sin(2.0 * i * kPi / steps)); };
  auto u = [&](int i) { return static_cast<float>(static_cast<double>(i) * hrepeat / steps); };

  GR_3D_DrawCylinder(x1, y1, 0, x2, y2, 5, -1, hrepeat, vrepeat, false, steps);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  auto side = Verts(d[0]);
  ASSERT_EQ(side.size(), 16u);
  for (int i = 0; i <= steps; ++i) {
    EXPECT_EQ(side[2 * i].x, static_cast<float>(cx + static_cast<double>(rx) * ringCos(i))) << i;
    EXPECT_EQ(side[2 * i].y, static_cast<float>(cy + static_cast<double>(ry) * ringSin(i))) << i;
    EXPECT_EQ(side[2 * i].u, u(i)) << i;
  }

  const float z1 = 0.3f, z2 = 4.9f;
  const float cz = (z1 + z2) / 2, rz = (z2 - z1) / 2;
  const int32_t rings = (steps + 1) / 2;
  GR_3D_DrawEllipsoid(x1, y1, z1, x2, y2, z2, -1, hrepeat, vrepeat, steps);
  d = Drawn();
  ASSERT_EQ(d.size(), static_cast<size_t>(rings));
  for (int32_t j = 0; j < rings; ++j) {
    auto band = Verts(d[j]);
    ASSERT_EQ(band.size(), 16u);
    for (int k = 0; k < 2; ++k) {
      const double b = (j + k) * kPi / rings;
      const float sb = static_cast<float>(std::sin(b)), cb = static_cast<float>(std::cos(b));
      for (int i = 0; i <= steps; ++i) {
        const V& v = band[2 * i + k];
        EXPECT_EQ(v.x, static_cast<float>(cx + static_cast<double>(rx) * sb * ringCos(i))) << j << " " << i;
        EXPECT_EQ(v.y, static_cast<float>(cy + static_cast<double>(ry) * sb * ringSin(i))) << j << " " << i;
        EXPECT_EQ(v.z, static_cast<float>(cz + static_cast<double>(rz) * cb)) << j << " " << i;
        EXPECT_EQ(v.nx, static_cast<float>(static_cast<double>(sb) * ringCos(i))) << j << " " << i;
        EXPECT_EQ(v.v, static_cast<float>(static_cast<double>(j + k) * vrepeat / rings)) << j << " " << i;
      }
    }
  }
}

// Centres and radii are formed in double precision as well: corners whose
// float sum or difference overflows still give a finite shape.
TEST_F(Prim3D, CentresAndRadiiNearTheFloatLimitStayFinite) {
  struct Case {
    float lo, hi;  // the span on x (cylinder) and z (ellipsoid)
    float centre, edge;
  } cases[] = {
      {2e38f, 3e38f, 2.5e38f, 3e38f},  // the sum overflows
      {-3e38f, 3e38f, 0.0f, 3e38f},    // the difference overflows
  };
  for (const Case& c : cases) {
    GR_3D_DrawCylinder(c.lo, 0, 0, c.hi, 10, 5, -1, 1, 1, true, 4);
    auto d = Drawn();
    ASSERT_EQ(d.size(), 3u);
    auto top = Verts(d[0]);
    EXPECT_FLOAT_EQ(top[0].x, c.centre) << c.lo;  // the fan's centre
    EXPECT_FLOAT_EQ(top[1].x, c.edge) << c.lo;    // ring point 0: centre + radius

    GR_3D_DrawEllipsoid(0, 0, c.lo, 10, 10, c.hi, -1, 1, 1, 4);
    d = Drawn();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FLOAT_EQ(Verts(d[0])[0].z, c.edge) << c.lo;  // the pole: centre + radius
  }
}

TEST_F(Prim3D, WallsAndFloors) {
  GR_Texture_SetRepeat(false);
  GR_3D_DrawWall(0, 0, 0, 3, 4, 10, -1, 2, 1);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].type, pg::PT_TRIANGLEFAN);
  // Drawn while repeat was on; the setting is back afterwards.
  EXPECT_EQ(d[0].samplerStates[0][pg::SAMP_ADDRESSU], pg::TADDRESS_WRAP);
  EXPECT_FALSE(GR_Texture_GetRepeat());
  auto v = Verts(d[0]);
  ASSERT_EQ(v.size(), 4u);
  ExpectAt(v[2], 3, 4, 10);
  EXPECT_FLOAT_EQ(v[0].nx, 0.8f);
  EXPECT_FLOAT_EQ(v[0].ny, -0.6f);
  EXPECT_EQ(v[1].u, 2.0f);
  EXPECT_EQ(v[3].v, 1.0f);

  GR_3D_DrawFloor(0, 0, 0, 3, 7, 4, -1, 1, 1);
  v = Verts(Drawn()[0]);
  ExpectAt(v[1], 0, 7, 0);
  ExpectAt(v[3], 3, 0, 4);
  EXPECT_FLOAT_EQ(v[0].nx, -0.8f);
  EXPECT_FLOAT_EQ(v[0].nz, 0.6f);

  // The length is formed in double precision and stored as a float, so the
  // normal of a wall whose squares round apart in single precision is the
  // one of the exact length.
  const float dx = 0.37f, dy = 24 * 0.53f;
  const float length = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  GR_3D_DrawWall(0, 0, 0, dx, dy, 1, -1, 1, 1);
  v = Verts(Drawn()[0]);
  EXPECT_EQ(v[0].nx, dy / length);
  EXPECT_EQ(v[0].ny, -dx / length);
  GR_3D_DrawFloor(0, 0, 0, dx, 1, dy, -1, 1, 1);
  v = Verts(Drawn()[0]);
  EXPECT_EQ(v[0].nx, -dy / length);
  EXPECT_EQ(v[0].nz, dx / length);
  // A length too small to square in single precision is still a length.
  GR_3D_DrawWall(0, 0, 0, 1e-30f, 0, 1, -1, 1, 1);
  d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  v = Verts(d[0]);
  EXPECT_EQ(v[0].ny, -1.0f);

  // Zero length: nothing, and no flush or repeat change on the device.
  GR_Texture_SetRepeat(false);
  GraphicsFlush();
  const size_t logged = iface.Log().size();
  GR_3D_DrawWall(5, 5, 0, 5, 5, 10, -1, 1, 1);
  GR_3D_DrawFloor(5, 0, 3, 5, 10, 3, -1, 1, 1);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(iface.Log().size(), logged);
  EXPECT_FALSE(GR_Texture_GetRepeat());
}

}  // namespace
