/*
 * Turns 2D shapes into coloured vertices written straight into space taken from the vertex batch,
 * at the view's current draw depth. The current colour and alpha live in g_DrawGame: plain calls
 * use the stored colour, while the variants with colours convert theirs with the stored alpha.
 * Round shapes read cosine and sine tables that Draw_Init or Draw_SetCirclePrecision must have
 * filled first. Primitives listed by the caller are instead gathered in a buffer between
 * Draw_PrimitiveBegin and Draw_PrimitiveEnd, and reach the batch at the end call.
 */
#include "runner/draw/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gfx/device9.h"
#include "runner/core/numeric.h"
#include "runner/draw/texture_quads.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "runner/shell/error_report.h"
#include "runner/draw/draw_lifetime.h"

namespace pg = platform::gfx;


namespace {
// Added to the coordinates of most shapes: with the projection's half-pixel
// shift it puts integer coordinates on pixel centres.
constexpr float kOffsetX = 1.0f, kOffsetY = 1.0f;

inline float F(double v) { return static_cast<float>(v); }
// The sum is formed in double precision and rounded once, when it is stored.
inline float OX(float x) { return F(static_cast<double>(x) + kOffsetX); }
inline float OY(float y) { return F(static_cast<double>(y) + kOffsetY); }

// Space for untextured vertices of 16 bytes: three floats and a colour. The size given to the
// batch must match the struct the caller writes.
VertexColour* Plain(uint32_t kind, uint32_t count) {
  return static_cast<VertexColour*>(AllocBatchVertices(kind, nullptr, 16, count));
}
// The 24-byte layout with texture coordinates, but still with a null texture; the shapes leave
// those coordinates at 0.
VertexColourTex* Textured(uint32_t kind, uint32_t count) {
  return static_cast<VertexColourTex*>(AllocBatchVertices(kind, nullptr, 24, count));
}
// The depth is read here, so a later change of drawDepth does not move vertices already written.
inline VertexColour V(float x, float y, uint32_t c) { return VertexColour{x, y, g_GfxProcess.view.drawDepth, c}; }
inline VertexColourTex VT(float x, float y, uint32_t c) {
  return VertexColourTex{x, y, g_GfxProcess.view.drawDepth, c, 0.0f, 0.0f};
}

// Takes the alpha from the current alpha byte, so shapes with their own colours still follow
// Draw_SetAlpha.
uint32_t ARGB(uint32_t colour) {
  return GR_Colour_ToARGB(static_cast<int32_t>(colour), static_cast<uint32_t>(g_DrawGame.alpha));
}

// True for 21.0 and false for 21.5; used to decide whether a far edge is moved by 0.01.
bool Whole(float v) { return std::floor(v) == v; }

void FilledRectangle(float x1, float y1, float x2, float y2, uint32_t c) {
  // The corners are ordered first because only the right and bottom edges get the offset. A span
  // of 10 to 20, given either way round, is filled from 10 to 21, and equal coordinates still give
  // a width of 1.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const float X2 = OX(x2), Y2 = OY(y2);
  VertexColourTex* v = Textured(pg::PT_TRIANGLELIST, 6);
  v[0] = VT(x1, y1, c);
  v[1] = VT(X2, y1, c);
  v[2] = VT(X2, Y2, c);
  v[3] = VT(X2, Y2, c);
  v[4] = VT(x1, Y2, c);
  v[5] = VT(x1, y1, c);
}

}  // namespace

uint32_t GR_Colour_AlphaToByte(float alpha) {
  const double a = static_cast<double>(alpha) * 255.0;
  // Written as a negated test so that a value that is not a number also gives 0. Both range checks
  // come before the conversion, which is undefined for values outside the integer's range.
  if (!(a > 0)) return 0;
  if (a >= 255) return 255;
  // Truncates: 0.5 gives 127.
  return static_cast<uint32_t>(a);
}

// Only the low byte of alphaByte counts: 0x80112233 with 0x1FF becomes 0xFF112233.
uint32_t GR_Colour_SetAlpha(uint32_t argb, uint32_t alphaByte) {
  return (argb & 0x00FFFFFFu) | (alphaByte & 0xFFu) << 24;
}

// Blends the three low bytes one by one: 100 and 200 with amount 0.25 give 125. The channels are
// treated alike, so either byte order works as long as both colours share it. The top byte of the
// result is 0.
uint32_t GR_Colour_Merge(uint32_t c1, uint32_t c2, float amount) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double b1 = (c1 >> shift) & 0xFF, b2 = (c2 >> shift) & 0xFF;
    // The amount should lie in 0..1, since the mask below wraps a result outside the byte range
    // instead of limiting it.
    const int64_t v = static_cast<int64_t>(Num_RoundHalfEven(b2 * amount + b1 * (1.0 - static_cast<double>(amount))));
    out |= (static_cast<uint32_t>(v) & 0xFF) << shift;
  }
  return out;
}

// Red goes in the low byte: 255, 128, 0 gives 0x0080FF.
uint32_t Draw_MakeColourBytes(uint8_t r, uint8_t g, uint8_t b) { return r + g * 256u + b * 65536u; }

void Draw_SetColour(uint32_t c) {
  // Converted with alpha 0 so that the stored alpha byte can be put on top. Setting the colour
  // therefore keeps the alpha.
  g_DrawGame.colour = static_cast<uint32_t>(g_DrawGame.alpha) << 24 | GR_Colour_ToARGB(static_cast<int32_t>(c), 0);
}

uint32_t Draw_SetAlpha(float a) {
  if (a > 1) a = 1;
  if (!(a >= 0)) a = 0;  // below 0, or not a number: the byte must stay in 0..255
  // The byte and the top of the stored colour must change together, because ARGB reads the one and
  // the plain shapes use the other.
  g_DrawGame.alpha = static_cast<int32_t>(static_cast<double>(a) * 255.0);
  g_DrawGame.colour = GR_Colour_SetAlpha(g_DrawGame.colour, static_cast<uint32_t>(g_DrawGame.alpha));
  return g_DrawGame.colour;
}

// Swaps the red and blue bytes: a stored 0xFF112233 is returned as 0xFF332211.
uint32_t Draw_GetColour() {
  // Back to an engine colour (red low) with the alpha byte on top.
  return (g_DrawGame.colour >> 16 & 0xFF) | (g_DrawGame.colour & 0xFF00) | (g_DrawGame.colour & 0xFF) << 16 |
         (g_DrawGame.colour & 0xFF000000u);
}

// Comes from the truncated byte, so setting 0.5 reads back as 127 / 255, about 0.498.
float Draw_GetAlpha() { return F(g_DrawGame.alpha / 255.0); }
uint32_t Draw_CurrentARGB() { return g_DrawGame.colour; }
int32_t Draw_CurrentAlphaByte() { return g_DrawGame.alpha; }

void Draw_ResetState() {
  // Opaque black; its top byte matches the alpha set below.
  g_DrawGame.colour = 0xFF000000u;
  g_DrawGame.alpha = 255;
}

void Draw_Clear(uint32_t c) {
  // Shapes batched before the clear must be drawn first, or they would appear on top of the
  // cleared target.
  GraphicsFlush();
  GR_D3D_Clear(c, 1.0f, 0, pg::CLEAR_TARGET | pg::CLEAR_ZBUFFER | pg::CLEAR_STENCIL);
}

// The alpha is combined by OR, so the top byte of c must be 0 for it to arrive unchanged.
void Draw_ClearAlpha(uint32_t c, float alpha) { Draw_Clear(GR_Colour_AlphaToByte(alpha) << 24 | c); }

void Draw_Point(float x, float y) { Plain(pg::PT_POINTLIST, 1)[0] = V(OX(x), OY(y), g_DrawGame.colour); }

void Draw_PointColour(float x, float y, uint32_t colour) {
  Plain(pg::PT_POINTLIST, 1)[0] = V(OX(x), OY(y), ARGB(colour));
}

void Draw_Line(float x1, float y1, float x2, float y2) {
  VertexColour* v = Plain(pg::PT_LINELIST, 2);
  v[0] = V(OX(x1), OY(y1), g_DrawGame.colour);
  v[1] = V(OX(x2), OY(y2), g_DrawGame.colour);
}

// Each end has its own colour, and the device blends between them along the line.
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
  VertexColour* v = Plain(pg::PT_LINELIST, 2);
  v[0] = V(OX(x1), OY(y1), ARGB(c1));
  v[1] = V(OX(x2), OY(y2), ARGB(c2));
}

namespace {
// Draws the line as a four-cornered fan, moving both ends sideways by half the width.
void WideLine(float x1, float y1, float x2, float y2, float w, uint32_t a1, uint32_t a2) {
  const double ddx = static_cast<double>(x2) - x1, ddy = static_cast<double>(y2) - y1;
  const float L = F(std::sqrt(ddx * ddx + ddy * ddy));
  // A line without length has no direction and would divide by zero. The test stands before the
  // allocation, so no unfilled vertices are left in the batch.
  if (L == 0) return;
  const float X1 = OX(x1), Y1 = OY(y1), X2 = OX(x2), Y2 = OY(y2);
  const double h = static_cast<double>(w) * 0.5;
  // The line's direction scaled to half the width, with x and y exchanged. From (0, 0) to (10, 0)
  // with width 4, px is 0 and py is 2, so after the offset the corners lie at y 3 and y -1.
  const float px = F((static_cast<double>(Y2) - Y1) * h / L);
  const float py = F((static_cast<double>(X2) - X1) * h / L);
  VertexColour* v = Plain(pg::PT_TRIANGLEFAN, 4);
  v[0] = V(F(X1 - static_cast<double>(px)), F(Y1 + static_cast<double>(py)), a1);
  v[1] = V(F(X2 - static_cast<double>(px)), F(Y2 + static_cast<double>(py)), a2);
  v[2] = V(F(X2 + static_cast<double>(px)), F(Y2 - static_cast<double>(py)), a2);
  v[3] = V(F(X1 + static_cast<double>(px)), F(Y1 - static_cast<double>(py)), a1);
}
}  // namespace

void Draw_LineWidth(float x1, float y1, float x2, float y2, float w) {
  WideLine(x1, y1, x2, y2, w, g_DrawGame.colour, g_DrawGame.colour);
}
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float w, uint32_t c1, uint32_t c2) {
  WideLine(x1, y1, x2, y2, w, ARGB(c1), ARGB(c2));
}

namespace {
void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t a1, uint32_t a2, uint32_t a3,
              bool outline) {
  // The outline repeats the first corner to close the strip. Unlike lines and points, triangles
  // take their coordinates without the offset.
  if (outline) {
    VertexColourTex* v = Textured(pg::PT_LINESTRIP, 4);
    v[0] = VT(x1, y1, a1);
    v[1] = VT(x2, y2, a2);
    v[2] = VT(x3, y3, a3);
    v[3] = VT(x1, y1, a1);
  } else {
    VertexColourTex* v = Textured(pg::PT_TRIANGLELIST, 3);
    v[0] = VT(x1, y1, a1);
    v[1] = VT(x2, y2, a2);
    v[2] = VT(x3, y3, a3);
  }
}
}  // namespace

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
  Triangle(x1, y1, x2, y2, x3, y3, g_DrawGame.colour, g_DrawGame.colour, g_DrawGame.colour, outline);
}
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                         uint32_t c3, bool outline) {
  Triangle(x1, y1, x2, y2, x3, y3, ARGB(c1), ARGB(c2), ARGB(c3), outline);
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
  if (!outline) {
    FilledRectangle(x1, y1, x2, y2, g_DrawGame.colour);
    return;
  }
  // In the outline both corners get the offset, while the filled form offsets only the right and
  // bottom edges.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const float X1 = OX(x1), Y1 = OY(y1), X2 = OX(x2), Y2 = OY(y2);
  const uint32_t c = g_DrawGame.colour;
  VertexColourTex* v = Textured(pg::PT_LINESTRIP, 5);
  v[0] = VT(X1, Y1, c);
  v[1] = VT(X2, Y1, c);
  v[2] = VT(X2, Y2, c);
  v[3] = VT(X1, Y2, c);
  v[4] = VT(X1, Y1, c);
  // The corners are drawn again as points, so they are covered whatever the line rules leave out,
  // even when the rectangle has no size and its lines have no length.
  VertexColourTex* p = Textured(pg::PT_POINTLIST, 4);
  p[0] = VT(X1, Y1, c);
  p[1] = VT(X2, Y1, c);
  p[2] = VT(X2, Y2, c);
  p[3] = VT(X1, Y2, c);
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline) {
  // The second corner is offset before the sides are sorted: x from 10 to 20 becomes 10 to 21, and
  // then 21.01 through the step below.
  const float X2 = OX(x2), Y2 = OY(y2);
  const float left = std::min(x1, X2);
  float right = std::max(x1, X2);
  const float top = std::min(y1, Y2);
  float bottom = std::max(y1, Y2);
  // Moves a right or bottom edge off a whole coordinate; 21.5 would stay as it is.
  if (Whole(right)) right = F(right + 0.01f);
  if (Whole(bottom)) bottom = F(bottom + 0.01f);
  // Five vertices serve both forms: the last closes the outline, and in the fan it adds only an
  // empty triangle. The colours run clockwise from the top left of the sorted rectangle, whichever
  // corner was passed first.
  VertexColourTex* v = Textured(outline ? pg::PT_LINESTRIP : pg::PT_TRIANGLEFAN, 5);
  v[0] = VT(left, top, ARGB(c1));
  v[1] = VT(right, top, ARGB(c2));
  v[2] = VT(right, bottom, ARGB(c3));
  v[3] = VT(left, bottom, ARGB(c4));
  v[4] = VT(left, top, ARGB(c1));
}

// Fills both tables with n + 1 entries, so they need room for 65. The returned count is the one
// actually used and may differ from the one asked for.
int32_t Draw_UnitCircle(int32_t n, float* cosines, float* sines) {
  n = std::clamp(n, 4, 64);
  // Rounds down to a multiple of 4, so 30 becomes 28. Draw_RoundRectCore relies on this to cut the
  // circle into equal quarters.
  n &= ~3;
  // Entry n repeats the starting direction, so loops can read i + 1 or close an outline without
  // wrapping the index.
  for (int i = 0; i <= n; ++i) {
    const double a = (2.0 * i * static_cast<double>(3.1415927f)) / n;
    cosines[i] = F(std::cos(a));
    sines[i] = F(std::sin(a));
  }
  return n;
}

void Draw_SetCirclePrecision(int32_t n) {
  // The stored count is the rounded one and must always match the tables filled with it.
  g_DrawGame.circlePrecision = Draw_UnitCircle(n, g_DrawGame.circleCos, g_DrawGame.circleSin);
}

int32_t Draw_GetCirclePrecision() { return g_DrawGame.circlePrecision; }

void Draw_Init() { Draw_SetCirclePrecision(24); }

// Fits an ellipse into the box between two corners. The centre colour matters only when filled,
// where it blends outwards to the edge colour.
void Draw_EllipseCore(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
  const float X1 = OX(x1), X2 = OX(x2), Y1 = OY(y1), Y2 = OY(y2);
  const float cx = F((static_cast<double>(X1) + X2) * 0.5), cy = F((static_cast<double>(Y1) + Y2) * 0.5);
  // Absolute values, so the corners may come in any order.
  const float rx = F(std::fabs((static_cast<double>(X1) - X2) * 0.5));
  const float ry = F(std::fabs((static_cast<double>(Y1) - Y2) * 0.5));
  const int n = g_DrawGame.circlePrecision;
  auto rim = [&](int i) {
    return std::pair<float, float>{F(static_cast<double>(g_DrawGame.circleCos[i]) * rx + cx),
                                   F(static_cast<double>(g_DrawGame.circleSin[i]) * ry + cy)};
  };
  if (outline) {
    // With 24 sides this takes 25 vertices, the last one closing the curve.
    VertexColour* v = Plain(pg::PT_LINESTRIP, static_cast<uint32_t>(n + 1));
    for (int i = 0; i <= n; ++i) {
      auto [px, py] = rim(i);
      v[i] = V(px, py, edge);
    }
    return;
  }
  // A list with the centre repeated in each triangle, 72 vertices for 24 sides. The batch can join
  // it with other triangle lists, which it could not do with a fan's shared centre.
  VertexColour* v = Plain(pg::PT_TRIANGLELIST, static_cast<uint32_t>(3 * n));
  for (int i = 0; i < n; ++i) {
    auto [ax, ay] = rim(i);
    auto [bx, by] = rim(i + 1);
    v[3 * i] = V(cx, cy, centre);
    v[3 * i + 1] = V(ax, ay, edge);
    v[3 * i + 2] = V(bx, by, edge);
  }
}

void Draw_Circle(float x, float y, float r, bool outline) {
  // Passes the box around the circle: x 50 with r 10 spans 40 to 60. The offset is added in
  // Draw_EllipseCore.
  Draw_EllipseCore(F(static_cast<double>(x) - r), F(static_cast<double>(y) - r), F(static_cast<double>(x) + r),
                   F(static_cast<double>(y) + r), g_DrawGame.colour, g_DrawGame.colour, outline);
}
void Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline) {
  Draw_EllipseCore(F(static_cast<double>(x) - r), F(static_cast<double>(y) - r), F(static_cast<double>(x) + r),
                   F(static_cast<double>(y) + r), ARGB(c1), ARGB(c2), outline);
}
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
  Draw_EllipseCore(x1, y1, x2, y2, g_DrawGame.colour, g_DrawGame.colour, outline);
}
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline) {
  Draw_EllipseCore(x1, y1, x2, y2, ARGB(c1), ARGB(c2), outline);
}

// Walks four quarter arcs about separate centres; the straight sides are the joins between one
// arc's end and the next one's start.
void Draw_RoundRectCore(float x1, float y1, float x2, float y2, float rw, float rh, uint32_t centre, uint32_t edge,
                        bool outline) {
  const float X1 = OX(x1), X2 = OX(x2), Y1 = OY(y1), Y2 = OY(y2);
  const float W = F(std::fabs(static_cast<double>(X2) - X1)), H = F(std::fabs(static_cast<double>(Y2) - Y1));
  const float cx = F((static_cast<double>(X1) + X2) * 0.5), cy = F((static_cast<double>(Y1) + Y2) * 0.5);
  // A corner as wide as the rectangle already makes its side a full arc, and a larger one would
  // push the arc centres past each other.
  if (rw > W) rw = W;
  if (rh > H) rh = H;
  // Distance from the middle to the arc centres: width 100 with rw 20 gives 40.
  const float ax = F(W * 0.5 - rw * 0.5), ay = F(H * 0.5 - rh * 0.5);
  const int n = g_DrawGame.circlePrecision;
  // One centre, four arcs of n / 4 + 1 points and one closing point make n + 6, which is 30 for 24
  // sides. The count must agree with the loops below, since they fill the space exactly.
  VertexColourTex* v = Textured(outline ? pg::PT_LINESTRIP : pg::PT_TRIANGLEFAN, static_cast<uint32_t>(n + 6));
  v[0] = VT(cx, cy, centre);
  int k = 1;
  const float cornerX[4] = {F(cx + static_cast<double>(ax)), F(cx - static_cast<double>(ax)),
                            F(cx - static_cast<double>(ax)), F(cx + static_cast<double>(ax))};
  const float cornerY[4] = {F(cy + static_cast<double>(ay)), F(cy + static_cast<double>(ay)),
                            F(cy - static_cast<double>(ay)), F(cy - static_cast<double>(ay))};
  // Arc q uses the table's quarter q, and the corner arrays follow the same order, starting where
  // both cosine and sine are positive. Neighbouring arcs both use the boundary direction, each
  // from its own centre.
  for (int q = 0; q < 4; ++q) {
    for (int i = q * n / 4; i <= (q + 1) * n / 4; ++i) {
      v[k++] = VT(F(g_DrawGame.circleCos[i] * (rw * 0.5) + cornerX[q]),
                  F(g_DrawGame.circleSin[i] * (rh * 0.5) + cornerY[q]), edge);
    }
  }
  v[k] = v[1];
  // An outline must not start from the middle, so the centre is replaced by the first rim point,
  // giving a first segment of no length.
  if (outline) v[0] = v[1];
}

namespace {
// Sorts the corners in place and moves a whole far edge by 0.01. The offset follows in
// Draw_RoundRectCore, so 20 becomes 20.01 and then 21.01.
void OrderCorners(float& x1, float& y1, float& x2, float& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (Whole(x2)) x2 = F(x2 + 0.01f);
  if (Whole(y2)) y2 = F(y2 + 0.01f);
}
}  // namespace

void Draw_RoundRect(float x1, float y1, float x2, float y2, float rw, float rh, bool outline) {
  OrderCorners(x1, y1, x2, y2);
  Draw_RoundRectCore(x1, y1, x2, y2, rw, rh, g_DrawGame.colour, g_DrawGame.colour, outline);
}
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rw, float rh, uint32_t c1, uint32_t c2,
                          bool outline) {
  OrderCorners(x1, y1, x2, y2);
  Draw_RoundRectCore(x1, y1, x2, y2, rw, rh, ARGB(c1), ARGB(c2), outline);
}

void Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
  const double ddx = static_cast<double>(x2) - x1, ddy = static_cast<double>(y2) - y1;
  const float L = F(std::sqrt(ddx * ddx + ddy * ddy));
  if (L == 0) return;
  // The head is never longer than the arrow itself.
  const float s = size > L ? L : size;
  const float dx = F(s * ddx / L), dy = F(s * ddy / L);
  VertexColour* shaft = Plain(pg::PT_LINELIST, 2);
  shaft[0] = V(OX(x1), OY(y1), g_DrawGame.colour);
  shaft[1] = V(OX(x2), OY(y2), g_DrawGame.colour);
  VertexColourTex* head = Textured(pg::PT_TRIANGLELIST, 3);
  // The base lies the head's length behind the tip and reaches a third of that length to either
  // side. From (0, 0) to (10, 0) with size 6, the base corners are (4, 2) and (4, -2).
  head[0] = VT(F(x2 - static_cast<double>(dx) - dy / 3.0), F(y2 - static_cast<double>(dy) + dx / 3.0),
               g_DrawGame.colour);
  head[1] = VT(x2, y2, g_DrawGame.colour);
  head[2] = VT(F(x2 - static_cast<double>(dx) + dy / 3.0), F(y2 - static_cast<double>(dy) - dx / 3.0),
               g_DrawGame.colour);
}

void Draw_Button(float x1, float y1, float x2, float y2, bool up) {
  const uint32_t light = ARGB(0xFFFFFF), dark = ARGB(0x808080);
  // The first colour fills the top left triangle and the second the bottom right one; swapping
  // them makes the button look pressed.
  const uint32_t first = up ? light : dark, second = up ? dark : light;
  VertexColourTex* v = Textured(pg::PT_TRIANGLELIST, 6);
  v[0] = VT(x1, y1, first);
  v[1] = VT(x2, y1, first);
  v[2] = VT(x1, y2, first);
  v[3] = VT(x1, y2, second);
  v[4] = VT(x2, y1, second);
  v[5] = VT(x2, y2, second);
  // Drawn after the two triangles so that they show only as a border. FilledRectangle adds 1 on
  // the right and bottom, so a button from 0 to 100 has a face from 2 to 99.
  FilledRectangle(F(x1 + 2.0), F(y1 + 2.0), F(x2 - 2.0), F(y2 - 2.0), g_DrawGame.colour);
}

void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder) {
  if (showBack) {
    Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
    if (showBorder) Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
  }
  amount = std::clamp(amount, 0.0f, 100.0f);
  // The background is already drawn by now, so an amount of 0 shows an empty bar.
  if (amount == 0) return;
  const float f = F(amount / 100.0);
  float bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
  // The direction picks the side that stays fixed: right for 1, top for 2, bottom for 3 and left
  // otherwise. From 0 to 200 with amount 25, direction 1 fills 150 to 200.
  switch (direction) {
    case 1: bx1 = F(x2 - (static_cast<double>(x2) - x1) * f); break;
    case 2: by2 = F((static_cast<double>(y2) - y1) * f + y1); break;
    case 3: by1 = F(y2 - (static_cast<double>(y2) - y1) * f); break;
    default: bx2 = F((static_cast<double>(x2) - x1) * f + x1); break;
  }
  // Two ramps that meet at midColour: 25 lies halfway between the minimum and middle colours, 75
  // halfway between the middle and maximum ones, and 50 is exactly the middle colour.
  const uint32_t c = amount > 50 ? GR_Colour_Merge(midColour, maxColour, F((amount - 50.0) / 50.0))
                                 : GR_Colour_Merge(minColour, midColour, F(amount / 50.0));
  Draw_RectangleColour(bx1, by1, bx2, by2, c, c, c, c, false);
  if (showBorder) Draw_RectangleColour(bx1, by1, bx2, by2, 0, 0, 0, 0, true);
}

bool Draw_PrimitiveBegin(int32_t kind, int32_t texture) {
  g_DrawGame.primitive.count = 0;
  g_DrawGame.primitive.kind = kind;
  g_DrawGame.primitive.entry = nullptr;
  g_DrawGame.primitive.texture = texture;
  // A page size of 1 keeps the division in AddVertex defined when the entry's texture has no
  // record.
  g_DrawGame.primitive.pageWidth = g_DrawGame.primitive.pageHeight = 1;
  if (GR_Texture_Exists(texture) || texture == -1) return true;
  // Only values above 16384 are tried as page-entry handles; a handle found this way is replaced
  // by the id of the page's texture.
  if (TPageEntry* e = texture > 16384 ? GR_TPE_FromHandle(texture) : nullptr) {
    g_DrawGame.primitive.entry = e;
    g_DrawGame.primitive.texture = e->texture;
    if (const TextureRecord* r = GR_Texture_GetRecord(e->texture)) {
      g_DrawGame.primitive.pageWidth = static_cast<float>(r->Width());
      g_DrawGame.primitive.pageHeight = static_cast<float>(r->Height());
    }
    return true;
  }
  // After the error the kind stays set and the texture is none, so vertices added despite the
  // false result are drawn untextured.
  g_DrawGame.primitive.texture = -1;
  Error_Show_Action("Illegal texture supplied.", true);
  return false;
}

namespace {
// Only the textured forms map their coordinates into a page entry; the
// untextured ones keep (0, 0).
void AddVertex(float x, float y, uint32_t argb, float u, float v, bool textured) {
  // Vertices beyond the buffer are dropped; this path does not emit part of a primitive and
  // continue.
  if (g_DrawGame.primitive.count > kUserVertexMax - 1) return;
  if (const TPageEntry* e = textured ? g_DrawGame.primitive.entry : nullptr) {
    // From the entry's 0..1 range to the page's: targetWidth 64 at x 16 on a page 128 wide turns u
    // 0.25 into 32 / 128, which is 0.25.
    u = F((static_cast<double>(e->targetWidth) * u + e->x) / g_DrawGame.primitive.pageWidth);
    v = F((static_cast<double>(e->targetHeight) * v + e->y) / g_DrawGame.primitive.pageHeight);
  }
  g_DrawGame.primitive.vertices[g_DrawGame.primitive.count++] = VertexColourTex{x,    y, g_GfxProcess.view.drawDepth,
                                                                                argb, u, v};
}
}  // namespace

void Draw_Vertex(float x, float y) { AddVertex(x, y, g_DrawGame.colour, 0, 0, false); }
// The alpha comes from the argument and not from Draw_SetAlpha.
void Draw_VertexColour(float x, float y, uint32_t colour, float alpha) {
  AddVertex(x, y, GR_Colour_ToARGB(static_cast<int32_t>(colour), GR_Colour_AlphaToByte(alpha)), 0, 0, false);
}
void Draw_VertexTexture(float x, float y, float u, float v) { AddVertex(x, y, g_DrawGame.colour, u, v, true); }
void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
  AddVertex(x, y, GR_Colour_ToARGB(static_cast<int32_t>(colour), GR_Colour_AlphaToByte(alpha)), u, v, true);
}

// Sends the gathered vertices to the batch. The count is not cleared here but by the next
// Draw_PrimitiveBegin.
void Draw_PrimitiveEnd() {
  const int32_t n = g_DrawGame.primitive.count;
  int32_t prims = 0;
  switch (g_DrawGame.primitive.kind) {
    case 1: prims = n; break;
    case 2: prims = n / 2; break;
    // Strips and fans can give zero or less when too few vertices came, which the test after the
    // switch catches.
    case 3: prims = n - 1; break;
    case 4: prims = n / 3; break;
    case 5:
    case 6: prims = n - 2; break;
    default: return;
  }
  if (prims <= 0) return;
  // A line or triangle list hands on only the vertices of its whole
  // primitives: the batch joins lists of one kind, and a stray vertex would
  // pair up with the next shape's and tear it.
  const int32_t used = g_DrawGame.primitive.kind == 2 ? prims * 2 : g_DrawGame.primitive.kind == 4 ? prims * 3 : n;
  // No record, as with texture -1, leaves the batch texture null.
  TextureRecord* record = GR_Texture_GetRecord(g_DrawGame.primitive.texture);
  pg::Texture* t = record ? GR_TextureRecord_ForBatch(record) : nullptr;
  void* dst = AllocBatchVertices(static_cast<uint32_t>(g_DrawGame.primitive.kind), t, 24, static_cast<uint32_t>(used));
  std::memcpy(dst, g_DrawGame.primitive.vertices, sizeof(VertexColourTex) * static_cast<size_t>(used));
}

int32_t Draw_PrimitiveVertexCount() { return g_DrawGame.primitive.count; }
