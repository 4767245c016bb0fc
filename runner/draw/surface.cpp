/*
 * Keeps the surfaces, textures that can be drawn to and drawn from, in a table by id, and offers
 * them to scripts as built-ins. Making a surface the stage 0 target saves the viewport, view and
 * four target ids on a word stack, and Surface_ResetTarget takes the newest entry off to restore
 * them, so the two calls must pair. Changes of target, reads of pixels and copies flush the
 * batched drawing first, so that it lands where it was meant to. The application surface is
 * special: its size is also held in the room state, and a script can neither free it nor resize it
 * at once.
 */
#include "runner/draw/surface.h"

#include <cstring>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/function_table.h"
#include "runner/core/id_pool.h"
#include "runner/core/memory.h"
#include "runner/core/value.h"
#include "runner/draw/primitives.h"
#include "runner/draw/draw_state.h"
#include "runner/draw/sprite_draw.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/bitmap.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"
#include "runner/gfx/view.h"
#include "runner/shell/error_report.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "runner/draw/draw_lifetime.h"

namespace {

using Quads = TextureQuadTable;

// Angles reach the surface functions in degrees and are passed to the quad calls in radians: 90
// becomes about 1.5708.
constexpr float kDegToRad = 0.01745329238474369f;
constexpr const char* kNoSurface = "Trying to use non-existing surface.";

bool HaveDevice() { return g_GfxProcess.device != nullptr; }

// Saves the drawing state as one entry of 32-bit words. Surface_ResetTarget reads the same
// positions back, so a change to this layout must be made in both. Whole numbers are kept for the
// view's place and size: a viewX of 10.75 comes back as 10.
void PushEntry() {
  uint32_t w[kSurfaceStackEntryWords];
  w[0] = static_cast<uint32_t>(g_GfxProcess.view.viewportX);
  w[1] = static_cast<uint32_t>(g_GfxProcess.view.viewportY);
  w[2] = static_cast<uint32_t>(g_GfxProcess.view.viewportWidth);
  w[3] = static_cast<uint32_t>(g_GfxProcess.view.viewportHeight);
  // Goes through int32_t because converting a negative float straight to an unsigned type is
  // undefined. A view at -5 is stored as 0xFFFFFFFB and read back as -5.
  w[4] = static_cast<uint32_t>(static_cast<int32_t>(g_GfxProcess.view.viewX));
  w[5] = static_cast<uint32_t>(static_cast<int32_t>(g_GfxProcess.view.viewY));
  w[6] = static_cast<uint32_t>(static_cast<int32_t>(g_GfxProcess.view.viewWidth));
  w[7] = static_cast<uint32_t>(static_cast<int32_t>(g_GfxProcess.view.viewHeight));
  // The angle's bits are copied rather than its value converted, so its fraction survives the
  // round trip.
  std::memcpy(&w[8], &g_GfxProcess.view.viewAngle, 4);
  w[9] = g_GfxProcess.view.spriteCullingBypass ? 1 : 0;
  // Words 10 to 13 hold the targets as they were before the change, so an entry must be pushed
  // before targets[0] is overwritten.
  for (int i = 0; i < 4; ++i) w[10 + i] = static_cast<uint32_t>(g_DrawGame.surfaces.targets[i]);
  g_DrawGame.surfaces.stack.insert(g_DrawGame.surfaces.stack.end(), w, w + kSurfaceStackEntryWords);
}

}  // namespace

// A negative id makes a new record; any other id must already exist and has its texture and size
// filled in, which is how Surface_Resize keeps an id. An old texture is not freed here: the caller
// releases it first. On failure the record is destroyed in both cases and -1 is returned, so a
// failed resize also ends the surface.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id) {
  SurfaceRecord* r = nullptr;
  if (id < 0) {
    r = new SurfaceRecord;
    id = g_DrawGame.surfaces.table.Insert(r);
    r->id = id;
  } else {
    r = Surface_Get(id);
    if (!r) return -1;
  }
  // A width or height of zero or less asks for no texture at all: 0 by 64 goes on with texture id
  // -1.
  const int32_t texture = width > 0 && height > 0 ? GR_Texture_Create(width, height, true) : -1;
  TextureRecord* tr = GR_Texture_GetRecord(texture);
  if (tr) {
    r->texture = texture;
    r->width = width;
    r->height = height;
    // Surface_GetWidth and Surface_GetHeight answer from the room state for this id, so the two
    // copies of the size must change together.
    if (id == g_DrawGame.room.appSurface.id) {
      g_DrawGame.room.appSurface.width = width;
      g_DrawGame.room.appSurface.height = height;
    }
    return id;
  }
  // The slot taken for a texture that could not be made is given back: a
  // failed creation keeps no texture id in use.
  if (texture >= 0) GR_Texture_Free(texture);
  // The id stays in appSurface after its record is gone, and the size then reads as 1 by 1 rather
  // than as the old one.
  if (id == g_DrawGame.room.appSurface.id) g_DrawGame.room.appSurface.width = g_DrawGame.room.appSurface.height = 1;
  g_DrawGame.surfaces.table.Destroy(id);
  return -1;
}

bool Surface_Exists(int32_t id) { return Surface_Get(id) != nullptr; }
// Null when no surface has the id. Don't hold the pointer across Surface_Free or a failed
// Surface_Resize, which destroy the table's entry.
SurfaceRecord* Surface_Get(int32_t id) { return g_DrawGame.surfaces.table.Get(id); }
// The application surface is answered without a look in the table, so it has a size even while it
// has no record. Any other missing surface gives -1.
int32_t Surface_GetWidth(int32_t id) {
  if (id == g_DrawGame.room.appSurface.id) return g_DrawGame.room.appSurface.width;
  const SurfaceRecord* r = Surface_Get(id);
  return r ? r->width : -1;
}
int32_t Surface_GetHeight(int32_t id) {
  if (id == g_DrawGame.room.appSurface.id) return g_DrawGame.room.appSurface.height;
  const SurfaceRecord* r = Surface_Get(id);
  return r ? r->height : -1;
}
int32_t Surface_GetTexture(int32_t id) {
  const SurfaceRecord* r = Surface_Get(id);
  return r ? r->texture : -1;
}

// Frees the texture but leaves the record in the table with the freed id still in it. The caller
// must go on to destroy the entry or overwrite the id, as Surface_Free and Surface_Resize do. Null
// means there was no such surface.
SurfaceRecord* Surface_ReleaseTexture(int32_t id) {
  SurfaceRecord* r = Surface_Get(id);
  if (!r) return nullptr;
  // A surface that is a current target is taken off before its texture is freed. The loop must
  // stop after the reset, which rewrites the very array being walked.
  for (int32_t t : g_DrawGame.surfaces.targets)
    if (t == id) {
      Surface_ResetTarget();
      break;
    }
  if (r->texture >= 0) GR_Texture_Free(r->texture);
  return r;
}

// Without force the application surface is left alone; that is the form scripts reach.
void Surface_Free(int32_t id, bool force) {
  if (!force && id == g_DrawGame.room.appSurface.id) return;
  // Quads still in the batch may use this texture, so they are drawn before it goes.
  GraphicsFlush();
  if (!Surface_ReleaseTexture(id)) return;
  g_DrawGame.surfaces.table.Destroy(id);
}

// The id survives but the picture does not: the old texture is freed and a new one made, with
// nothing copied across. False means the surface was missing or is now gone.
bool Surface_Resize(int32_t id, int32_t width, int32_t height) {
  GraphicsFlush();
  SurfaceRecord* r = Surface_ReleaseTexture(id);
  if (!r) return false;
  // The freed texture id is cleared before Surface_Create runs, so the record does not name a dead
  // texture if creation fails.
  r->texture = -1;
  r->width = r->height = 0;
  if (id == g_DrawGame.room.appSurface.id) g_DrawGame.room.appSurface.width = g_DrawGame.room.appSurface.height = 1;
  return Surface_Create(width, height, id) >= 0;
}

namespace {

// Pushes the drawing state and makes surface `r` the target of stage 0 with a
// viewport and view of its size: bound on the device (`record`), or, without
// a record, standing in for the back buffer, which stays bound.
bool PushTarget(const SurfaceRecord& r, TextureRecord* record) {
  // Tested before anything is pushed, so this refusal leaves nothing to undo.
  if (static_cast<int32_t>(g_DrawGame.surfaces.stack.size()) >= kSurfaceStackWordLimit) return false;
  PushEntry();
  if (!GR_Surface_PushTarget()) {
    // The state words and the device's targets are two stacks that must stay in step. When the
    // second refuses, the entry just added to the first is dropped again.
    g_DrawGame.surfaces.stack.resize(g_DrawGame.surfaces.stack.size() - kSurfaceStackEntryWords);
    Error_Show("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().", false);
    return false;
  }
  if (record && !GR_Surface_SetTarget(0, record)) return false;
  GR_D3D_SetViewport(0, 0, r.width, r.height);
  GR_D3D_SetView(0, 0, static_cast<float>(r.width), static_cast<float>(r.height), 0);
  // The id being replaced is already in the pushed entry, from which Surface_ResetTarget restores
  // it.
  g_DrawGame.surfaces.targets[0] = r.id;
  GR_D3D_MarkViewBoundsDirty();
  return true;
}

}  // namespace

// Only stage 0 pushes an entry and changes the view. Stages 1 to 3 bind their texture and note the
// id, and have no reset of their own: set stage 0 to A, then stage 1 to B, and one reset puts back
// all four ids as they were before A.
bool Surface_SetTargetExt(int32_t stage, int32_t id) {
  if (stage < 0 || stage > 3 || !HaveDevice()) return false;
  // What is batched so far belongs to the old target and must be drawn before the switch.
  GraphicsFlush();
  SurfaceRecord* r = Surface_Get(id);
  if (!r) return false;
  TextureRecord* tr = GR_Texture_GetRecord(r->texture);
  if (!tr) return false;
  // Holds for every stage: with a full stack, stages 1 to 3 are refused too, though they push
  // nothing.
  if (static_cast<int32_t>(g_DrawGame.surfaces.stack.size()) >= kSurfaceStackWordLimit) return false;
  if (stage > 0) {
    g_DrawGame.surfaces.targets[stage] = id;
    return GR_Surface_SetTarget(stage, tr);
  }
  return PushTarget(*r, tr);
}

bool Surface_SetTarget(int32_t id) { return Surface_SetTargetExt(0, id); }

// The null record makes PushTarget skip the binding, so only the view and the noted target id
// change. It pushes an entry like any other target and needs the same Surface_ResetTarget
// afterwards.
bool Surface_StandInForTarget(int32_t id) {
  if (!HaveDevice()) return false;
  GraphicsFlush();
  const SurfaceRecord* r = Surface_Get(id);
  return r && PushTarget(*r, nullptr);
}

// Undoes the newest stage 0 target. False without a device, when there is no target to pop, or
// when no saved state goes with it.
bool Surface_ResetTarget() {
  if (!HaveDevice()) return false;
  GraphicsFlush();
  if (!GR_Surface_PopTarget()) return false;
  // Less than one whole entry means there is no view to go back to; only the noted target is
  // cleared.
  if (g_DrawGame.surfaces.stack.size() < kSurfaceStackEntryWords) {
    g_DrawGame.surfaces.targets[0] = -1;
    return false;
  }
  uint32_t w[kSurfaceStackEntryWords];
  std::memcpy(w, g_DrawGame.surfaces.stack.data() + g_DrawGame.surfaces.stack.size() - kSurfaceStackEntryWords,
              sizeof w);
  // The entry was copied out first, since shrinking the stack gives up its words.
  g_DrawGame.surfaces.stack.resize(g_DrawGame.surfaces.stack.size() - kSurfaceStackEntryWords);
  for (int i = 0; i < 4; ++i) g_DrawGame.surfaces.targets[i] = static_cast<int32_t>(w[10 + i]);
  // An orthographic projection set while the surface was the target turned
  // culling off for that drawing only.
  g_GfxProcess.view.spriteCullingBypass = w[9] != 0;
  // While the GUI is drawn the saved viewport and view are passed over: the viewport becomes the
  // whole screen and the GUI's projection is set afresh.
  if (g_DrawGame.room.drawingGUI) {
    GR_D3D_SetViewport(0, 0, g_GfxProcess.view.screenWidth, g_GfxProcess.view.screenHeight);
    GUI_SetProjection();
  } else {
    float angle;
    std::memcpy(&angle, &w[8], 4);
    GR_D3D_SetViewport(static_cast<int32_t>(w[0]), static_cast<int32_t>(w[1]), static_cast<int32_t>(w[2]),
                       static_cast<int32_t>(w[3]));
    // The casts reverse those of PushEntry: by way of int32_t, 0xFFFFFFFB becomes -5 again, where
    // a direct conversion to float would give about 4.29 billion.
    GR_D3D_SetView(static_cast<float>(static_cast<int32_t>(w[4])), static_cast<float>(static_cast<int32_t>(w[5])),
                   static_cast<float>(static_cast<int32_t>(w[6])), static_cast<float>(static_cast<int32_t>(w[7])),
                   angle);
  }
  GR_D3D_MarkViewBoundsDirty();
  return true;
}

void Surface_FreeAll() {
  // Bucket by bucket (id & 127), each bucket in creation order: the order
  // decides which surfaces are still a target, and reset, when their turn comes.
  const int32_t count = g_DrawGame.surfaces.table.Count();
  // With 128 buckets the order is 0, 128, 256 and so on, then 1, 129. Releasing a texture leaves
  // its entry in the table, so the count taken above holds through both loops; the entries go
  // together afterwards.
  for (int32_t bucket = 0; bucket < kSurfaceTableBuckets; ++bucket) {
    for (int32_t id = bucket; id < count; id += kSurfaceTableBuckets) Surface_ReleaseTexture(id);
  }
  g_DrawGame.surfaces.table.DestroyAll();
  // Otherwise the size calls would go on answering from the room state for a surface that was
  // freed.
  g_DrawGame.room.appSurface.id = kNoApplicationSurface;
}

// The surfaces go first, because releasing them looks at the targets and may pop the stack; only
// then are both wiped.
void Surface_ResetAll() {
  Surface_FreeAll();
  g_DrawGame.surfaces.table.Reset();
  for (int32_t& t : g_DrawGame.surfaces.targets) t = -1;
  g_DrawGame.surfaces.stack.clear();
}

int32_t Surface_CurrentTarget(int32_t stage) {
  return stage >= 0 && stage < 4 ? g_DrawGame.surfaces.targets[stage] : -1;
}
// Counts words, not entries: each stage 0 target adds kSurfaceStackEntryWords.
int32_t Surface_StackWords() { return static_cast<int32_t>(g_DrawGame.surfaces.stack.size()); }

// Returns a new bitmap that the caller must delete, or null without a device, for an empty
// rectangle, a missing surface or pixels that can't be read.
TBitmap* Surface_CopyToBitmap(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!HaveDevice() || w <= 0 || h <= 0) return nullptr;
  SurfaceRecord* r = Surface_Get(id);
  TextureRecord* tr = r ? GR_Texture_GetRecord(r->texture) : nullptr;
  if (!tr) return nullptr;
  // Drawing to the surface may still be in the batch, and would be absent from the pixels read.
  GraphicsFlush();
  uint8_t* px = GR_Surface_ReadPixels(tr, x, y, w, h);
  if (!px) return nullptr;
  TBitmap* b = TBitmap_Create();
  b->SetPixelFormat(7);
  b->SetWidth(w);
  b->SetHeight(h);
  for (int32_t row = 0; row < h; ++row) {
    uint8_t* dst = nullptr;
    b->GetScanLine(row, &dst, nullptr);
    // The pixels read are packed at 4 bytes each, while the bitmap gives its own address for each
    // row, so rows are copied singly. With w = 10, row 2 starts at byte 80. The size_t cast keeps
    // the product from overflowing 32 bits.
    if (dst) std::memcpy(dst, px + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4);
  }
  KW_FREE(px);
  return b;
}

// A missing surface is passed over in silence here, as in the other drawing functions except
// Surface_DrawPart.
void Surface_Draw(int32_t id, float x, float y) {
  if (const SurfaceRecord* r = Surface_Get(id)) Draw_Quad<&Quads::textureDraw>(r->texture, x, y);
}
void Surface_DrawExt(int32_t id, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha) {
  if (const SurfaceRecord* r = Surface_Get(id))
    Draw_Quad<&Quads::textureDrawExt>(r->texture, 0, 0, x, y, xs, ys, angle * kDegToRad, static_cast<int32_t>(colour),
                                      alpha);
}
// Turns the wanted size into scales: a surface 200 wide drawn at w = 100 gets a scale of 0.5.
// Sizes below 1 are refused first, which keeps the divisions from dividing by zero.
void Surface_DrawStretched(int32_t id, float x, float y, float w, float h, uint32_t colour, float alpha) {
  const SurfaceRecord* r = Surface_Get(id);
  if (!r || w <= 0 || h <= 0 || r->width < 1 || r->height < 1) return;
  Draw_Quad<&Quads::textureDrawExt>(r->texture, 0, 0, x, y, w / static_cast<float>(r->width),
                                    h / static_cast<float>(r->height), 0, static_cast<int32_t>(colour), alpha);
}
// Reports a missing surface itself, so its callers pass a plain id and need no check of their own.
bool Surface_DrawPart(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                      uint32_t colour, float alpha) {
  const SurfaceRecord* r = Surface_Get(id);
  if (!r) {
    Error_Show_Action(kNoSurface, false);
    return false;
  }
  Draw_Quad<&Quads::textureDrawPart>(r->texture, left, top, w, h, x, y, xs, ys, 0, static_cast<int32_t>(colour), alpha);
  return true;
}
void Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  if (const SurfaceRecord* r = Surface_Get(id))
    Draw_Quad<&Quads::textureDrawGeneral>(r->texture, left, top, w, h, x, y, xs, ys, angle * kDegToRad,
                                          static_cast<int32_t>(c1), static_cast<int32_t>(c2), static_cast<int32_t>(c3),
                                          static_cast<int32_t>(c4), alpha);
}
void Surface_DrawTiled(int32_t id, float x, float y, float xs, float ys, bool across, bool down, float left, float top,
                       float w, float h, uint32_t colour, float alpha) {
  if (const SurfaceRecord* r = Surface_Get(id))
    Draw_Quad<&Quads::textureDrawTiled>(r->texture, 0, 0, x, y, xs, ys, across, down, left, top, w, h,
                                        static_cast<int32_t>(colour), alpha);
}


// ---- built-ins ----
namespace {

using binder::Bind;
using binder::Handle;
using binder::Int32Bits;
using binder::Raw;

int32_t I(RValue* a, int i) { return VXGetInt32(a, i); }

// The surface kind: a missing surface is reported.
struct SurfaceKind {
  using Item = const SurfaceRecord;
  // The error is shown before null is returned, so a caller has only to stop.
  static const SurfaceRecord* Find(int32_t id) {
    const SurfaceRecord* r = Surface_Get(id);
    if (!r) Error_Show_Action(kNoSurface, false);
    return r;
  }
};
using Surface = Handle<SurfaceKind>;

double Create(int32_t w, int32_t h) { return Surface_Create(w, h, -1); }
// Answers -1, as a failed surface_create does.
double CreateExt(binder::Unread<3>) {
  Error_Show_Action("surface_create_ext() not supported", false);
  return -1;
}
RValue Resize(int32_t id, int32_t w, int32_t h) {
  if (w < 0 || w > 8192 || h < 1 || h > 8192) {
    Error_Show_Action("Invalid surface dimensions", false);
    return MakeUndefined();
  }
  // The size is only noted here as pending: the 1 means that the request was taken, and the width
  // and height calls still give the old size on return.
  if (id == g_DrawGame.room.appSurface.id) {
    g_DrawGame.room.appSurface.pendingWidth = w;
    g_DrawGame.room.appSurface.pendingHeight = h;
    g_DrawGame.room.appSurface.pendingResize = true;
    return MakeReal(1);
  }
  // Surface_Resize returns false for a missing surface without a message, so the error is raised
  // here.
  if (!Surface_Exists(id)) {
    Error_Show_Action("Surface does not exist", false);
    return MakeUndefined();
  }
  // Only a resize that worked answers; a failed one (the surface is then
  // gone) leaves the result undefined, as every refusal above does.
  return Surface_Resize(id, w, h) ? MakeReal(1) : MakeUndefined();
}
void Free(int32_t id) { Surface_Free(id, false); }
// The pointer carries a texture id, not an address, and must not be followed. Through intptr_t the
// -1 of a missing surface is widened with its sign and stays recognizable as -1.
RValue GetTexture(int32_t id) {
  return MakePtr(reinterpret_cast<void*>(static_cast<intptr_t>(Surface_GetTexture(id))));
}

void Draw(Surface s, float x, float y) { Surface_Draw(s.id, x, y); }
void DrawExt(Surface s, float x, float y, float xs, float ys, float angle, Int32Bits colour, float alpha) {
  Surface_DrawExt(s.id, x, y, xs, ys, angle, colour, alpha);
}
void DrawStretched(Surface s, float x, float y, float w, float h) {
  // White leaves the surface's colours as they are; the forms without a colour argument take the
  // current drawing alpha.
  Surface_DrawStretched(s.id, x, y, w, h, 0xFFFFFF, Draw_GetAlpha());
}
void DrawStretchedExt(Surface s, float x, float y, float w, float h, Int32Bits colour, float alpha) {
  Surface_DrawStretched(s.id, x, y, w, h, colour, alpha);
}
// The part forms leave a missing surface to Surface_DrawPart, which reports it.
void DrawPart(int32_t id, float left, float top, float w, float h, float x, float y) {
  Surface_DrawPart(id, left, top, w, h, x, y, 1, 1, 0xFFFFFF, Draw_GetAlpha());
}
void DrawPartExt(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                 Int32Bits colour, float alpha) {
  Surface_DrawPart(id, left, top, w, h, x, y, xs, ys, colour, alpha);
}
void DrawGeneral(Surface s, float left, float top, float w, float h, float x, float y, float xs, float ys, float angle,
                 Int32Bits c1, Int32Bits c2, Int32Bits c3, Int32Bits c4, float alpha) {
  Surface_DrawGeneral(s.id, left, top, w, h, x, y, xs, ys, angle, c1, c2, c3, c4, alpha);
}
// Both are zero when there is no current room.
void RoomSize(float* w, float* h) {
  *w = g_WorldGame.room ? static_cast<float>(g_WorldGame.room->width) : 0;
  *h = g_WorldGame.room ? static_cast<float>(g_WorldGame.room->height) : 0;
}
void DrawTiled(Surface s, float x, float y) {
  float w, h;
  RoomSize(&w, &h);
  Surface_DrawTiled(s.id, x, y, 1, 1, true, true, 0, 0, w, h, 0xFFFFFF, Draw_GetAlpha());
}
void DrawTiledExt(Surface s, float x, float y, float xs, float ys, Int32Bits colour, float alpha) {
  float w, h;
  RoomSize(&w, &h);
  Surface_DrawTiled(s.id, x, y, xs, ys, true, true, 0, 0, w, h, colour, alpha);
}

// Red and blue exchanged: the bytes then run red, green, blue, alpha.
void SwapRedBlue(uint8_t* px, size_t count) {
  // Bytes 0 and 2 of each 4-byte pixel change places, so 10 20 30 FF becomes 30 20 10 FF. A second
  // call would undo the first.
  for (size_t i = 0; i < count; ++i) std::swap(px[i * 4], px[i * 4 + 2]);
}
// Returns without a message when the surface has no texture, the name is null, the rectangle is
// empty or the pixels can't be read.
void SavePart(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  TextureRecord* tr = GR_Texture_GetRecord(Surface_GetTexture(id));
  if (!tr || !name || w <= 0 || h <= 0) return;
  GraphicsFlush();
  uint8_t* px = GR_Surface_ReadPixels(tr, x, y, w, h);
  if (!px) return;
  // The pixels are this function's own buffer, freed below, so they can be reordered in place for
  // the PNG writer without touching the surface.
  SwapRedBlue(px, static_cast<size_t>(w) * h);
  write_png_file(name, px, w, h);
  KW_FREE(px);
}
void Save(Surface s, const char* name) { SavePart(s.id, name, 0, 0, Surface_GetWidth(s.id), Surface_GetHeight(s.id)); }
void SavePartOf(Surface s, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  SavePart(s.id, name, x, y, w, h);
}
// Answers 0 when the pixel can't be read, which is also the value of a fully transparent black
// one.
double PixelExt(Surface s, int32_t x, int32_t y) {
  TextureRecord* tr = GR_Texture_GetRecord(s->texture);
  if (!tr) return 0;
  GraphicsFlush();
  uint8_t* px = GR_Surface_ReadPixels(tr, x, y, 1, 1);
  if (!px) return 0;
  // Alpha goes on top and red in the lowest byte: bytes 10 20 30 FF (blue, green, red, alpha) give
  // 0xFF102030. Each byte is widened before its shift, as 0xFF shifted by 24 does not fit a signed
  // int.
  const uint32_t v = static_cast<uint32_t>(px[3]) << 24 | static_cast<uint32_t>(px[0]) << 16 |
                     static_cast<uint32_t>(px[1]) << 8 | px[2];
  KW_FREE(px);
  return v;
}
double Pixel(Surface s, int32_t x, int32_t y) {
  // A double holds every 32-bit value exactly, so the conversion back loses nothing and the mask
  // removes just the alpha: 0xFF102030 becomes 0x102030.
  return static_cast<double>(static_cast<uint32_t>(PixelExt(s, x, y)) & 0xFFFFFFu);
}
// The surface named by argument i, reporting a missing one.
const SurfaceRecord* Named(RValue* a, int i) { return SurfaceKind::Find(I(a, i)); }
// Arguments 0 to 2 are the destination and its position, argument 3 is the source. With whole set,
// the w and h passed in are ignored in favour of the source's size.
void Copy(RValue* a, int32_t sx, int32_t sy, int32_t w, int32_t h, bool whole) {
  const SurfaceRecord* dest = Named(a, 0);
  if (!dest) return;
  const SurfaceRecord* src = Named(a, 3);
  if (!src) return;
  if (whole) {
    w = src->width;
    h = src->height;
  }
  // Drawing still batched for either surface must land before the copy, or it would be missing
  // from the source or drawn over the result.
  GraphicsFlush();
  GR_Surface_Copy(GR_Texture_GetRecord(dest->texture), I(a, 1), I(a, 2), GR_Texture_GetRecord(src->texture), sx, sy, w,
                  h);
}
void F_Copy(RValue*, CInstance*, CInstance*, int, RValue* a) { Copy(a, 0, 0, 0, 0, true); }
void F_CopyPart(RValue*, CInstance*, CInstance*, int, RValue* a) { Copy(a, I(a, 4), I(a, 5), I(a, 6), I(a, 7), false); }

}  // namespace

// Bind takes the functions themselves, some of them the public Surface_ ones, so a change to such
// a signature changes what scripts must pass. The two Raw entries read the argument array by hand,
// and their 4 and 8 match the highest index read, 3 and 7.
void Draw_RegisterSurfaceBuiltins() {
  static constexpr binder::BuiltinEntry kList[] = {
      Bind<Create>("surface_create", true),
      Bind<CreateExt>("surface_create_ext", true),
      Bind<Resize>("surface_resize", true),
      Bind<Free>("surface_free", true),
      Bind<Surface_Exists>("surface_exists", true),
      Bind<Surface_GetWidth>("surface_get_width", true),
      Bind<Surface_GetHeight>("surface_get_height", true),
      Bind<GetTexture>("surface_get_texture", true),
      Bind<Surface_SetTarget>("surface_set_target", true),
      Bind<Surface_SetTargetExt>("surface_set_target_ext", true),
      Bind<Surface_ResetTarget>("surface_reset_target", true),
      Bind<Draw>("draw_surface", true),
      Bind<DrawExt>("draw_surface_ext", true),
      Bind<DrawStretched>("draw_surface_stretched", true),
      Bind<DrawStretchedExt>("draw_surface_stretched_ext", true),
      Bind<DrawPart>("draw_surface_part", true),
      Bind<DrawPartExt>("draw_surface_part_ext", true),
      Bind<DrawGeneral>("draw_surface_general", true),
      Bind<DrawTiled>("draw_surface_tiled", true),
      Bind<DrawTiledExt>("draw_surface_tiled_ext", true),
      Bind<Save>("surface_save", true),
      Bind<SavePartOf>("surface_save_part", true),
      Bind<Pixel>("surface_getpixel", true),
      Bind<PixelExt>("surface_getpixel_ext", true),
      // The copies read the source id before the destination position (the
      // part form reads its rectangle first of all), and nothing more once a
      // surface is missing.
      Raw("surface_copy", F_Copy, 4, true),
      Raw("surface_copy_part", F_CopyPart, 8, true),
  };
  Builtin_Register(kList);
}
