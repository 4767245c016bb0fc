/*
 * Collects 3D vertices between a begin and an end in the shared g_DrawGame.primitive3D state and
 * hands them on, as whole primitives, to the vertex batch or to the recorder set at that moment.
 * The vertex calls go through Add, which maps texture coordinates, picks the colour and lets
 * Continue empty a full buffer in the middle of a primitive. The shapes are built from the same
 * begin, vertex and end calls inside a RepeatScope, so drawing one replaces whatever primitive was
 * being built. There is one such state, so primitives cannot nest.
 */
#include "runner/draw/prim3d.h"

#include <cmath>
#include <cstring>

#include "runner/draw/primitives.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"
#include "runner/draw/draw_lifetime.h"

namespace {

constexpr float kPiF = 3.1415927410125732f;

// Vertices held before Add calls Continue. A triangle list stops at 999, a multiple of 3, and 1000
// is even, so neither a triangle nor a line pair is cut when a list restarts empty. The values
// stay below kPrim3DBufferSize.
int32_t CapacityOf(int32_t type) {
  switch (type) {
    case 0: return 0;
    case 4: return 999;  // whole triangles
    default: return 1000;
  }
}

// Vertices a list hands on: whole primitives only, so that lists joined in
// one batch (or one recording) stay aligned.
int32_t UsableCount(int32_t type, int32_t n) {
  // Drops a tail that makes no whole primitive: 8 vertices of a triangle list (type 4) give 6, and
  // 5 of a line list (type 2) give 4. Strips and fans give their full count once they hold a first
  // primitive, otherwise 0.
  switch (type) {
    case 1: return n;
    case 2: return n - n % 2;
    case 3: return n >= 2 ? n : 0;
    case 4: return n - n % 3;
    case 5:
    case 6: return n >= 3 ? n : 0;
    default: return 0;
  }
}

// Leaves the count as it is; Continue and GR_3D_PrimitiveBegin are what reset it.
void Emit() {
  const int32_t n = UsableCount(g_DrawGame.primitive3D.type, g_DrawGame.primitive3D.count);
  if (n <= 0) return;
  // The recorder is read at each emit, so one set between begin and end receives what is emitted
  // from then on. It gets the colour flags but no texture, and the batch gets nothing.
  if (g_DrawGame.primitiveRecorder) {
    g_DrawGame.primitiveRecorder->AddPrimitive(g_DrawGame.primitive3D.type, g_DrawGame.primitive3D.buffer,
                                               g_DrawGame.primitive3D.fromDraw, n);
    return;
  }
  // The texture is looked up from its id at emit time; without a record the batch gets a null
  // texture.
  TextureRecord* record = GR_Texture_GetRecord(g_DrawGame.primitive3D.texture);
  platform::gfx::Texture* t = record ? GR_TextureRecord_ForBatch(record) : nullptr;
  void* dst = AllocBatchVertices(static_cast<uint32_t>(g_DrawGame.primitive3D.type), t, sizeof(VertexNormalColourTex),
                                 static_cast<uint32_t>(n));
  std::memcpy(dst, g_DrawGame.primitive3D.buffer, sizeof(VertexNormalColourTex) * static_cast<size_t>(n));
}

// The buffer is full: emit it and start again with the vertices the rest
// of a connected primitive needs.
void Continue() {
  // Emitting must come first, since the kept vertices are then written over the start of the
  // buffer.
  Emit();
  const int32_t n = g_DrawGame.primitive3D.count;
  int32_t keep[3];
  int32_t k = 0;
  // Types not listed here share no vertices between primitives and restart with an empty buffer.
  switch (g_DrawGame.primitive3D.type) {
    case 3:
      if (n >= 1) keep[k++] = n - 1;
      break;
    // The next triangle of a strip needs the last two vertices. With 1000 buffered, 998 and 999
    // become 0 and 1, and because 998 is even the next triangle has the same winding as a strip's
    // first. After an odd count the doubled vertex adds one empty triangle, which shifts the
    // parity by one.
    case 5:
      if (n >= 2) {
        keep[k++] = n - 2;
        if (n % 2 != 0) keep[k++] = n - 2;  // keeps the winding of the next part
        keep[k++] = n - 1;
      }
      break;
    // Fan triangles share the first vertex, so the centre is kept along with the last rim vertex.
    case 6:
      if (n >= 2) {
        keep[k++] = 0;
        keep[k++] = n - 1;
      }
      break;
    default: break;
  }
  // Copied out before being written back, so that no kept vertex is overwritten before it has been
  // read. The flags move with their vertices.
  VertexNormalColourTex saved[3];
  bool savedFlags[3];
  for (int32_t i = 0; i < k; ++i) {
    saved[i] = g_DrawGame.primitive3D.buffer[keep[i]];
    savedFlags[i] = g_DrawGame.primitive3D.fromDraw[keep[i]];
  }
  for (int32_t i = 0; i < k; ++i) {
    g_DrawGame.primitive3D.buffer[i] = saved[i];
    g_DrawGame.primitive3D.fromDraw[i] = savedFlags[i];
  }
  g_DrawGame.primitive3D.count = k;
}

// Notes that the draw colour was used, for GR_3D_TakeDrawColourUsed, and clears the lowest bit of
// the ARGB value: 0xFFFFFFFF becomes 0xFFFFFFFE.
uint32_t DrawColour() {
  g_DrawGame.drawColourUsed = true;
  return Draw_CurrentARGB() & ~1u;
}

// Sets the lowest bit of the colour before the conversion, so a given colour 0 is converted as 1.
uint32_t GivenColour(int32_t colour, float alpha) { return GR_Colour_ToARGB(colour | 1, GR_Colour_AlphaToByte(alpha)); }

void MapUv(float* u, float* v) {
  // Without a page entry the coordinates pass through unchanged.
  const TPageEntry* e = g_DrawGame.primitive3D.entry;
  if (!e) return;
  // From 0..1 within the entry to pixels on the page, then to 0..1 of the page. With x 64,
  // targetWidth 32 and a page 256 wide, u 0.5 gives 80 and then 0.3125. A page size of 0 leaves
  // the pixel value undivided.
  const float pu = static_cast<float>(e->x + static_cast<double>(e->targetWidth) * *u);
  const float pv = static_cast<float>(e->y + static_cast<double>(e->targetHeight) * *v);
  *u = g_DrawGame.primitive3D.pageWidth > 0 ? pu / g_DrawGame.primitive3D.pageWidth : pu;
  *v = g_DrawGame.primitive3D.pageHeight > 0 ? pv / g_DrawGame.primitive3D.pageHeight : pv;
}

// `colour` is a given colour, or no value for the draw colour.
void Add(float x, float y, float z, float nx, float ny, float nz, float u, float v, const uint32_t* colour) {
  // The check runs before the write, so a buffer that is exactly full is emitted only if another
  // vertex follows.
  if (g_DrawGame.primitive3D.count >= g_DrawGame.primitive3D.capacity) Continue();
  if (g_DrawGame.primitive3D.count >= kPrim3DBufferSize) return;
  MapUv(&u, &v);
  const bool fromDraw = colour == nullptr;
  g_DrawGame.primitive3D.buffer[g_DrawGame.primitive3D.count] = {x, y, z, nx, ny, nz, fromDraw ? DrawColour() : *colour,
                                                                 u, v};
  // Kept beside the vertex so that a recorder can tell which colours came from the draw colour.
  g_DrawGame.primitive3D.fromDraw[g_DrawGame.primitive3D.count] = fromDraw;
  ++g_DrawGame.primitive3D.count;
}

// Shapes: texture coordinates above 1 wrap while the shape is drawn.
class RepeatScope {
 public:
  // The old setting is read first. The flush then sends vertices batched earlier while that
  // setting still holds.
  RepeatScope() : m_was(GR_Texture_GetRepeat()) {
    GraphicsFlush();
    GR_Texture_SetRepeat(true);
  }
  ~RepeatScope() {
    // The shape's own vertices must go out before the setting is restored, so a shape has to end
    // its last primitive while the scope is alive.
    GraphicsFlush();
    GR_Texture_SetRepeat(m_was);
  }
  // A copy would flush and restore a second time.
  RepeatScope(const RepeatScope&) = delete;
  RepeatScope& operator=(const RepeatScope&) = delete;

 private:
  bool m_was;
};

// The rim of a round shape: unit circle directions with a centre and radii. Entries 0 to steps are
// filled, so 128 steps need 129 places.
struct Ring {
  int32_t steps;
  float c[129];
  float s[129];
  float cx, cy, rx, ry;
};

// The centre and the half extent of a span, formed in double precision and
// stored as floats: a shape near the edge of the float range keeps a finite
// centre and radius where a float sum or difference would overflow.
float Middle(float a, float b) { return static_cast<float>((static_cast<double>(a) + b) / 2); }
// Signed: a span from 10 to 4 gives -3, which keeps point 0 of a ring on the side of the second
// coordinate.
float HalfSpan(float from, float to) { return static_cast<float>((static_cast<double>(to) - from) / 2); }

void MakeRing(Ring* r, float x1, float y1, float x2, float y2, int32_t steps) {
  // Keeps the table within its arrays and the ring at least a triangle: 2 becomes 3, and 200
  // becomes 128.
  r->steps = steps < 3 ? 3 : steps > 128 ? 128 : steps;
  // The last entry returns to the starting direction. It is a separate entry so that the closing
  // column can carry u equal to hrepeat while the first carries 0.
  for (int32_t i = 0; i <= r->steps; ++i) {
    const double a = 2.0 * i * static_cast<double>(kPiF) / r->steps;
    r->c[i] = static_cast<float>(std::cos(a));
    r->s[i] = static_cast<float>(std::sin(a));
  }
  r->cx = Middle(x1, x2);
  r->cy = Middle(y1, y2);
  r->rx = HalfSpan(x1, x2);
  r->ry = HalfSpan(y1, y2);
}

// Sums and products are formed in double precision and stored as floats.
float RingX(const Ring& r, int32_t i) { return static_cast<float>(r.cx + static_cast<double>(r.rx) * r.c[i]); }
float RingY(const Ring& r, int32_t i) { return static_cast<float>(r.cy + static_cast<double>(r.ry) * r.s[i]); }
// Spreads hrepeat evenly round the ring: point 12 of 24 with hrepeat 2 gets u 1.
float RingU(const Ring& r, int32_t i, float hrepeat) {
  return static_cast<float>(static_cast<double>(i) * hrepeat / r.steps);
}

// The closing fan at z1, walked backwards so that it faces down.
void BottomFan(const Ring& r, float z1, int32_t texture) {
  GR_3D_PrimitiveBegin(6, texture);
  GR_3D_VertexNormalTexture(r.cx, r.cy, z1, 0, 0, -1, 0, 0);
  for (int32_t i = r.steps; i >= 0; --i) GR_3D_VertexNormalTexture(RingX(r, i), RingY(r, i), z1, 0, 0, -1, 0, 0);
  GR_3D_PrimitiveEnd();
}

// The length of (a, b), the squares summed in double precision so that
// neither rounds nor underflows in single precision.
float Length(float a, float b) {
  return static_cast<float>(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
}

// Four corners as a fan, all with one normal.
void Quad(const float (*p)[3], const float (*uv)[2], float nx, float ny, float nz, int32_t texture) {
  // The corners must follow the outline, because the fan makes the triangles 0 1 2 and 0 2 3.
  GR_3D_PrimitiveBegin(6, texture);
  for (int i = 0; i < 4; ++i) GR_3D_VertexNormalTexture(p[i][0], p[i][1], p[i][2], nx, ny, nz, uv[i][0], uv[i][1]);
  GR_3D_PrimitiveEnd();
}

}  // namespace

// Keeps the bare pointer, so the sink must stay alive until it is replaced or set to null.
void GR_3D_SetRecorder(PrimitiveSink* sink) { g_DrawGame.primitiveRecorder = sink; }
bool GR_3D_TakeDrawColourUsed() {
  const bool used = g_DrawGame.drawColourUsed;
  g_DrawGame.drawColourUsed = false;
  return used;
}
int32_t GR_3D_PrimitiveType() { return g_DrawGame.primitive3D.type; }
int32_t GR_3D_PrimitiveVertexCount() { return g_DrawGame.primitive3D.count; }

// A texture argument that is neither -1, a texture id nor a live page-entry
// handle draws untextured.
void GR_3D_PrimitiveBegin(int32_t type, int32_t texture) {
  // Everything is reset before the texture is resolved, so the early return below leaves an
  // untextured primitive with no page entry from the previous one.
  g_DrawGame.primitive3D.count = 0;
  g_DrawGame.primitive3D.type = type;
  g_DrawGame.primitive3D.capacity = CapacityOf(type);
  g_DrawGame.primitive3D.texture = -1;
  g_DrawGame.primitive3D.entry = nullptr;
  g_DrawGame.primitive3D.pageWidth = g_DrawGame.primitive3D.pageHeight = 0;
  TPageEntry* entry = nullptr;
  int32_t id = -1;
  if (texture == -1 || !GR_TextureHandle_Resolve(texture, &entry, &id)) return;
  g_DrawGame.primitive3D.texture = id;
  // A plain texture id brings no entry, and MapUv then leaves its coordinates alone.
  if (entry) {
    g_DrawGame.primitive3D.entry = entry;
    if (const TextureRecord* r = GR_Texture_GetRecord(id)) {
      g_DrawGame.primitive3D.pageWidth = static_cast<float>(r->Width());
      g_DrawGame.primitive3D.pageHeight = static_cast<float>(r->Height());
    }
  }
}

// The type and count can still be read after this, until the next begin.
void GR_3D_PrimitiveEnd() { Emit(); }

// Parts a vertex call does not take are passed as 0, and a null colour selects the draw colour.
void GR_3D_Vertex(float x, float y, float z) { Add(x, y, z, 0, 0, 0, 0, 0, nullptr); }
void GR_3D_VertexColour(float x, float y, float z, int32_t colour, float alpha) {
  const uint32_t c = GivenColour(colour, alpha);
  Add(x, y, z, 0, 0, 0, 0, 0, &c);
}
void GR_3D_VertexTexture(float x, float y, float z, float u, float v) { Add(x, y, z, 0, 0, 0, u, v, nullptr); }
void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha) {
  const uint32_t c = GivenColour(colour, alpha);
  Add(x, y, z, 0, 0, 0, u, v, &c);
}
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz) {
  Add(x, y, z, nx, ny, nz, 0, 0, nullptr);
}
void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha) {
  const uint32_t c = GivenColour(colour, alpha);
  Add(x, y, z, nx, ny, nz, 0, 0, &c);
}
void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  Add(x, y, z, nx, ny, nz, u, v, nullptr);
}
void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha) {
  const uint32_t c = GivenColour(colour, alpha);
  Add(x, y, z, nx, ny, nz, u, v, &c);
}

void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                     float vrepeat) {
  struct Face {
    float n[3];
    float corner[4][3];
  };
  // Corners go round the outline of their face. The normals point outwards when x1, y1 and z1 are
  // the smaller coordinates.
  const Face faces[6] = {
      {{0, 0, -1}, {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}}},
      {{0, 0, 1}, {{x1, y1, z2}, {x1, y2, z2}, {x2, y2, z2}, {x2, y1, z2}}},
      {{0, 1, 0}, {{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}}},
      {{1, 0, 0}, {{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}}},
      {{0, -1, 0}, {{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}}},
      {{-1, 0, 0}, {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}},
  };
  const float uv[4][2] = {{0, 0}, {0, vrepeat}, {hrepeat, vrepeat}, {hrepeat, 0}};
  // Corners a b c c d a; the face at z2 runs the other way round.
  const int order[6] = {0, 1, 2, 2, 3, 0};
  const int reversed[6] = {0, 3, 2, 2, 1, 0};
  RepeatScope repeat;
  GR_3D_PrimitiveBegin(4, texture);
  for (int f = 0; f < 6; ++f) {
    const Face& face = faces[f];
    for (int k = 0; k < 6; ++k) {
      // One index picks both the corner and its texture coordinates, so reversing the order
      // changes the winding but not how the texture lies.
      const int c = f == 1 ? reversed[k] : order[k];
      GR_3D_VertexNormalTexture(face.corner[c][0], face.corner[c][1], face.corner[c][2], face.n[0], face.n[1],
                                face.n[2], uv[c][0], uv[c][1]);
    }
  }
  GR_3D_PrimitiveEnd();
}

void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                        float vrepeat, bool closed, int32_t steps) {
  Ring r;
  MakeRing(&r, x1, y1, x2, y2, steps);
  RepeatScope repeat;
  if (closed) {
    GR_3D_PrimitiveBegin(6, texture);
    // The top cap walks the ring forwards and BottomFan backwards, so the two face opposite ways.
    GR_3D_VertexNormalTexture(r.cx, r.cy, z2, 0, 0, 1, 0, vrepeat);
    for (int32_t i = 0; i <= r.steps; ++i) GR_3D_VertexNormalTexture(RingX(r, i), RingY(r, i), z2, 0, 0, 1, 0, vrepeat);
    GR_3D_PrimitiveEnd();
  }
  GR_3D_PrimitiveBegin(5, texture);
  for (int32_t i = 0; i <= r.steps; ++i) {
    const float u = RingU(r, i, hrepeat);
    // The unit circle direction serves as the normal and needs no normalising. Two vertices per
    // column make at most 258, well within the buffer.
    GR_3D_VertexNormalTexture(RingX(r, i), RingY(r, i), z2, r.c[i], r.s[i], 0, u, vrepeat);
    GR_3D_VertexNormalTexture(RingX(r, i), RingY(r, i), z1, r.c[i], r.s[i], 0, u, 0);
  }
  GR_3D_PrimitiveEnd();
  if (closed) BottomFan(r, z1, texture);
}

void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                    float vrepeat, bool closed, int32_t steps) {
  Ring r;
  MakeRing(&r, x1, y1, x2, y2, steps);
  RepeatScope repeat;
  GR_3D_PrimitiveBegin(5, texture);
  for (int32_t i = 0; i <= r.steps; ++i) {
    const float u = RingU(r, i, hrepeat);
    // The tip is repeated for each column so that it can carry that column's u; half of the
    // strip's triangles are therefore empty.
    GR_3D_VertexNormalTexture(r.cx, r.cy, z2, 0, 0, 1, u, vrepeat);
    GR_3D_VertexNormalTexture(RingX(r, i), RingY(r, i), z1, r.c[i], r.s[i], 0, u, 0);
  }
  GR_3D_PrimitiveEnd();
  if (closed) BottomFan(r, z1, texture);
}

void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                         float vrepeat, int32_t steps) {
  Ring r;
  MakeRing(&r, x1, y1, x2, y2, steps);
  const float cz = Middle(z1, z2), rz = HalfSpan(z1, z2);
  // Bands from pole to pole, about half the steps and rounded up: 24 steps give 12 bands, and 3
  // give 2.
  const int32_t rings = (r.steps + 1) / 2;
  RepeatScope repeat;
  for (int32_t j = 0; j < rings; ++j) {
    // Angles of the band's two edges, measured from the z2 pole. With 12 bands, band 3 runs from
    // 45 to 60 degrees, and its lower edge is the upper edge of band 4.
    const double b[2] = {j * static_cast<double>(kPiF) / rings, (j + 1) * static_cast<double>(kPiF) / rings};
    const float sb[2] = {static_cast<float>(std::sin(b[0])), static_cast<float>(std::sin(b[1]))};
    const float cb[2] = {static_cast<float>(std::cos(b[0])), static_cast<float>(std::cos(b[1]))};
    GR_3D_PrimitiveBegin(5, texture);
    for (int32_t i = 0; i <= r.steps; ++i) {
      const float u = RingU(r, i, hrepeat);
      for (int k = 0; k < 2; ++k) {
        const double dx = static_cast<double>(sb[k]) * r.c[i], dy = static_cast<double>(sb[k]) * r.s[i];
        const float v = static_cast<float>(static_cast<double>(j + k) * vrepeat / rings);
        // The position scales the unit sphere direction by the radii, while the normal is that
        // direction unscaled.
        GR_3D_VertexNormalTexture(static_cast<float>(r.cx + r.rx * dx), static_cast<float>(r.cy + r.ry * dy),
                                  static_cast<float>(cz + static_cast<double>(rz) * cb[k]), static_cast<float>(dx),
                                  static_cast<float>(dy), cb[k], u, v);
      }
    }
    GR_3D_PrimitiveEnd();
  }
}

void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                    float vrepeat) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = Length(dx, dy);
  // A wall with no length on the ground has no normal and would divide by zero. Returning before
  // the RepeatScope also avoids its flushes.
  if (length == 0.0f) return;
  const float p[4][3] = {{x1, y1, z1}, {x2, y2, z1}, {x2, y2, z2}, {x1, y1, z2}};
  const float uv[4][2] = {{0, 0}, {hrepeat, 0}, {hrepeat, vrepeat}, {0, vrepeat}};
  RepeatScope repeat;
  // Horizontal and at right angles to the wall: from (0, 0) to (10, 0) the normal is (0, -1, 0).
  Quad(p, uv, dy / length, -dx / length, 0, texture);
}

void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                     float vrepeat) {
  const float dx = x2 - x1, dz = z2 - z1;
  const float length = Length(dx, dz);
  if (length == 0.0f) return;
  // The height changes along x only: both corners at x1 lie at z1, and both at x2 lie at z2.
  const float p[4][3] = {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z2}, {x2, y1, z2}};
  const float uv[4][2] = {{0, 0}, {0, vrepeat}, {hrepeat, vrepeat}, {hrepeat, 0}};
  RepeatScope repeat;
  // The slope turned by a right angle: dx 3 and dz 4 have length 5 and give (-0.8, 0, 0.6). A
  // level floor with x2 above x1 gives (0, 0, 1).
  Quad(p, uv, -dz / length, 0, dx / length, texture);
}
