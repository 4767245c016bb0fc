#include "runner/draw/room_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/device9.h"
#include "runner/core/memory.h"
#include "runner/core/variables.h"
#include "runner/draw/background.h"
#include "runner/draw/model3d.h"
#include "runner/draw/particles.h"
#include "runner/draw/primitives.h"
#include "runner/draw/sprite.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/surface.h"
#include "runner/draw/text.h"
#include "runner/draw/texture_quads.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"
#include "runner/gfx/window.h"
#include "runner/shell/error_report.h"
#include "runner/input/io.h"
#include "runner/shell/window.h"
#include "runner/world/frame.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "runner/shell/profiler.h"

namespace {

// The port scales are the drawing's and the window's alike: the window maps
// the mouse through the ones the drawing last set.
void SetPortScales(float x, float y) {
  g_DrawGame.room.portScaleX = x;
  g_DrawGame.room.portScaleY = y;
  Window_SetPortScale(x, y);
}

constexpr float kBackgroundDepth = 12000.0f;
constexpr float kForegroundDepth = -12000.0f;
constexpr float kDrawEndDepth = -13000.0f;
constexpr float kMaxMergeDepth = 11000.0f;
constexpr float kParticleFloor = -100000000.0f;

bool SurfaceExists(int32_t id) { return id >= 0 && Surface_Exists(id); }

void SetMode3D(bool on) { GR_3D_SetMode(on); }

bool Drawable(const CInstance* i) { return i->Live() && i->visible; }

// Whether the default drawing of an instance's sprite can be left out
// because nothing can tell it was made: the device keeps no trace of a draw
// that anything reads (the counting device of a run without a display: no
// pixels, no records), and the textured quads go to the texture layer's own
// members rather than to something that watches them.
bool DefaultDrawsUnseen() {
  const platform::gfx::Device* device = g_GfxProcess.device;
  return device && !device->DrawsSeen() && TextureQuads_AreDefault(g_DrawProcess.quads);
}

bool PlainDraw(const CInstance* i) {
  return i->image_xscale == 1.0f && i->image_yscale == 1.0f && i->image_angle == 0.0f && i->image_blend == 0xFFFFFF &&
         i->image_alpha == 1.0f;
}

// The frame the default drawing shows: rounded down for a plain draw,
// truncated otherwise (and always with truncateAll).
int32_t DrawnFrame(const CInstance* i, bool plain, bool truncateAll) {
  return plain && !truncateAll ? static_cast<int32_t>(std::floor(i->image_index))
                               : static_cast<int32_t>(i->image_index);
}

// What a pass knows of the default drawing: whether it is left out at all
// (DefaultDrawsUnseen()), and the last sprite frame found to do no more than
// build quads. Many instances share a frame; the finding holds until
// something is really drawn or a Draw event runs, either of which may make
// or free textures.
//
// Beside it, the object and sprite index of the last instance whose drawing
// was left out: the next instance of that object showing that frame of that
// sprite is left out as well without looking the two up again, since
// nothing ran in between that could give the object a Draw event or change
// the sprite table. Such a draw sets no depth either: every draw of the
// merge sets its own depth first, so only the depth of the last one left
// out is owed, and it is set when the merge ends.
struct UnseenDraws {
  bool on = false;
  const CSprite* sprite = nullptr;
  int32_t frame = 0;
  const CObject* object = nullptr;
  int32_t spriteIndex = -1;
  uint64_t listsVersion = 0;
  bool depthOwed = false;
  float owedDepth = 0;

  bool LeavesOut(const CSprite* s, int32_t f) {
    if (!on) return false;
    if (s == sprite && f == frame) return true;
    if (!Sprite_DrawOnlyBuildsQuads(s, f)) return false;
    sprite = s;
    frame = f;
    return true;
  }
  // Whether i is drawn exactly as the last instance left out was: the same
  // object, sprite index and frame, with the event tables as they were.
  bool LeavesOutAgain(const CInstance* i, bool truncateAll) const {
    return sprite && object && i->object == object && i->sprite_index == spriteIndex &&
           listsVersion == g_WorldGame.listsVersion && DrawnFrame(i, PlainDraw(i), truncateAll) == frame;
  }
  void LeftOut(const CInstance* i) {
    object = i->object;
    spriteIndex = i->sprite_index;
    listsVersion = g_WorldGame.listsVersion;
  }
  void Forget() {
    sprite = nullptr;
    object = nullptr;
  }
  void SetDepth(float depth) {
    depthOwed = false;
    GR_3D_SetDepth(depth);
  }
  void PayDepth() {
    if (depthOwed) SetDepth(owedDepth);
  }
};

// A Draw event runs whatever the device; only the default drawing of a
// bitmap frame, which does no more than build quads, is left out.
void DrawInstance(CInstance* i, bool truncateAll, UnseenDraws& unseen) {
  const float depth = std::min(i->depth, kMaxMergeDepth);
  if (unseen.LeavesOutAgain(i, truncateAll)) {
    unseen.depthOwed = true;
    unseen.owedDepth = depth;
    return;
  }
  unseen.SetDepth(depth);
  if (i->object && i->object->HasDrawEvent()) {
    unseen.Forget();
    PerformEventOnInstance(i, i, kEventDraw, kDrawNormal);
    return;
  }
  const CSprite* s = Sprite_Data(i->sprite_index);
  if (!s) return;
  const bool plain = PlainDraw(i);
  const int32_t frame = DrawnFrame(i, plain, truncateAll);
  if (unseen.LeavesOut(s, frame)) {
    unseen.LeftOut(i);
    return;
  }
  unseen.Forget();
  g_DrawGame.room.drawnInstance = i;
  if (plain) {
    SpriteDrawSimple(s, frame, i->x, i->y);
  } else {
    SpriteDraw(s, frame, i->x, i->y, i->image_xscale, i->image_yscale, i->image_angle, i->image_blend, i->image_alpha);
  }
  g_DrawGame.room.drawnInstance = nullptr;
}

void DrawTile(const RoomTile& t, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  GR_3D_SetDepth(std::min(t.depth, kMaxMergeDepth));
  const CBackground* b = Background_Data(t.background);
  if (!b) return;
  const float x2 = static_cast<float>(t.x + t.width * static_cast<double>(t.xscale));
  const float y2 = static_cast<float>(t.y + t.height * static_cast<double>(t.yscale));
  const float minX = std::min(t.x, x2), maxX = std::max(t.x, x2);
  const float minY = std::min(t.y, y2), maxY = std::max(t.y, y2);
  if (minX <= static_cast<float>(right) && minY <= static_cast<float>(bottom) && static_cast<float>(left) <= maxX &&
      static_cast<float>(top) <= maxY) {
    b->DrawPart(static_cast<float>(t.left), static_cast<float>(t.top), static_cast<float>(t.width),
                static_cast<float>(t.height), t.x, t.y, t.xscale, t.yscale, t.blend, t.alpha);
  }
}

void DrawBackgrounds(bool foregrounds, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  for (const RoomBackground* slot : g_WorldGame.room->backgrounds) {
    const RoomBackground& bg = *slot;
    if (!bg.visible || bg.foreground != foregrounds) continue;
    const CBackground* b = Background_Data(bg.index);
    if (!b) continue;
    b->DrawTiled(bg.x, bg.y, bg.xscale, bg.yscale, bg.htiled, bg.vtiled, static_cast<float>(left),
                 static_cast<float>(top), static_cast<float>(right - left), static_cast<float>(bottom - top), bg.blend,
                 bg.alpha);
  }
}

}  // namespace

void Draw_ResetGame() {
  Model_FreeAll();
  Text_Shutdown();
  DebugOverlay_FreeFont();
  Surface_ResetAll();
  Particle_Shutdown();
  Sprite_FreeAll();
  Draw_FreeBackgrounds();
  std::destroy_at(&g_DrawGame);
  std::construct_at(&g_DrawGame);
}

void Draw_RoomStateReset(int32_t windowWidth, int32_t windowHeight) {
  g_DrawGame.room = RoomDrawState{};
  SetPortScales(g_DrawGame.room.portScaleX, g_DrawGame.room.portScaleY);
  GR_Window_BoundSize("application surface", &windowWidth, &windowHeight);
  g_DrawGame.room.appSurface.width = windowWidth;
  g_DrawGame.room.appSurface.height = windowHeight;
}

void Room_PerformDrawEvent(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t type, int32_t subtype) {
  Room_PerformDrawEventCleared(left, top, right, bottom, type, subtype, false);
}

bool Room_PerformDrawEventCleared(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t type,
                                  int32_t subtype, bool clear) {
  Draw_StoreVisibleArea(left, top, right, bottom);
  // Most draw sub-events have no object at all: skip the walk over the
  // instances then.
  const std::vector<int32_t>& listed = type == kEventDraw ? Object_DrawHandlers(subtype)
                                                          : Object_EventList(type, subtype);
  if (!g_WorldGame.room || listed.empty()) return false;
  bool cleared = false;
  for (CInstance* i = g_WorldGame.room->active.tail; i;) {
    CInstance* prev = i->prev;  // a handler may move the instance in the list
    if (Drawable(i) && i->object && i->object->HasEvent(type, subtype)) {
      if (clear && !cleared) {
        Draw_Clear(Window_GetColour() | 0xFF000000u);
        cleared = true;
      }
      PerformEventOnInstance(i, i, type, subtype);
    }
    i = prev;
  }
  return cleared;
}

namespace {

// The depth merge of tiles, instances and particle systems; with
// truncateAll the untransformed sprite draw truncates the image index too.
void DrawMerged(int32_t left, int32_t top, int32_t right, int32_t bottom, bool truncateAll) {
  CRoom* room = g_WorldGame.room;
  size_t tile = 0;
  const size_t tileCount = room->tiles.size();
  // The instances from the tail to the head, read from the chain's array
  // while the chain stays as it was and along the prev links once a draw
  // changed it; either way each prev link is taken before the draw. Along
  // the array each step starts loading the instance kPrefetchAhead places on.
  InstanceChain& chain = room->active;
  const std::vector<CInstance*>& order = RoomList_Order(&chain);
  const uint64_t version = chain.version;
  bool fromArray = true;
  ptrdiff_t k = static_cast<ptrdiff_t>(order.size()) - 1;
  auto previous = [&](CInstance* i) -> CInstance* {
    if (!fromArray) return i->prev;
    --k;
    constexpr ptrdiff_t ahead = CInstance::kPrefetchAhead;
    if (k >= ahead) order[static_cast<size_t>(k - ahead)]->PrefetchPassFields();
    return k >= 0 ? order[static_cast<size_t>(k)] : nullptr;
  };
  CInstance* inst = k >= 0 ? order[static_cast<size_t>(k)] : nullptr;
  float p = ParticleSystem_DeepestDepth();
  UnseenDraws unseen{.on = DefaultDrawsUnseen()};
  for (;;) {
    if (fromArray && chain.version != version) fromArray = false;
    while (inst && !Drawable(inst)) inst = previous(inst);
    while (tile < tileCount && !room->tiles[tile].visible) ++tile;
    const bool haveTile = tile<tileCount, haveInst = inst != nullptr, haveParticles = p> kParticleFloor;
    if (!haveTile && !haveInst && !haveParticles) break;
    if (haveParticles && (!haveInst || p > inst->depth) && (!haveTile || p >= room->tiles[tile].depth)) {
      unseen.SetDepth(std::min(p, kMaxMergeDepth));
      ParticleSystem_DrawAtDepth(p);
      unseen.Forget();
      p = ParticleSystem_NextDepth(p);
      continue;
    }
    if (haveTile && (!haveInst || room->tiles[tile].depth > inst->depth)) {
      unseen.depthOwed = false;  // the tile sets its own depth
      DrawTile(room->tiles[tile], left, top, right, bottom);
      unseen.Forget();
      ++tile;
    } else {
      CInstance* current = inst;
      inst = previous(inst);
      DrawInstance(current, truncateAll, unseen);
    }
  }
  unseen.PayDepth();
  GraphicsFlush();
}

}  // namespace

void Room_DrawByDepth(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  DrawMerged(left, top, right, bottom, false);
}

void Room_DrawInstancesAndParticles(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  DrawMerged(left, top, right, bottom, false);
}

void Room_DrawInstancesOnly(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  DrawMerged(left, top, right, bottom, true);
}

void DrawTheRoom(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  ProfileSection section(kProfileRunner, kSectionDrawTheRoom);
  Draw_StoreVisibleArea(left, top, right, bottom);
  uint32_t flags = g_GfxProcess.view.mode3D ? 2u : 0u;
  uint32_t colour = 0;
  if (g_WorldGame.room && g_WorldGame.room->showColour) {
    flags |= 1u;
    colour = (g_WorldGame.room->colour & 0xFFFFFF) | 0xFF000000u;
  }
  if (flags) {
    GraphicsFlush();
    GR_D3D_Clear(colour, 1.0f, 0, flags | 2u | 4u);
  }
  Room_PerformDrawEvent(left, top, right, bottom, kEventDraw, kDrawBegin);
  if (!g_WorldGame.room) return;
  GR_3D_SetDepth(kBackgroundDepth);
  DrawBackgrounds(false, left, top, right, bottom);
  const bool noTiles = g_WorldGame.room->tiles.empty();
  const bool noInstances = g_WorldGame.room->active.count == 0;
  const bool noParticles = ParticleSystem_DeepestDepth() <= kNoParticleDepth;
  if (!noTiles || noInstances) Room_DrawByDepth(left, top, right, bottom);
  else if (!noParticles) Room_DrawInstancesAndParticles(left, top, right, bottom);
  else Room_DrawInstancesOnly(left, top, right, bottom);
  GR_3D_SetDepth(kForegroundDepth);
  DrawBackgrounds(true, left, top, right, bottom);
  GR_3D_SetDepth(kDrawEndDepth);
  Room_PerformDrawEvent(left, top, right, bottom, kEventDraw, kDrawEnd);
}

void Room_UpdateViews() {
  CRoom* room = g_WorldGame.room;
  if (!room) return;
  if (!room->viewsEnabled) {
    for (int v = 0; v < kRoomSlotCount; ++v) Window_ClearViewMapping(v);
    return;
  }
  for (RoomView* slot : room->views) {
    RoomView& view = *slot;
    if (!view.visible || view.object < 0) continue;
    CInstance* target = nullptr;
    if (view.object < 100000) {
      if (CObject* o = Object_Find(view.object)) {
        for (InstanceNode* n = o->allInstances.head; n; n = n->next) {
          if (n->instance && n->instance->Live()) {
            target = n->instance;
            break;
          }
        }
      }
    } else if (CInstance* i = Instance_Find(view.object)) {
      if (i->Live()) target = i;
    }
    if (!target) continue;
    const double ix = std::floor(target->x), iy = std::floor(target->y);
    auto follow = [](double pos, float& viewPos, float size, int32_t border, int32_t roomSize, int32_t speed) {
      double n = viewPos;
      if (2 * border >= size) {
        n = pos - size * 0.5;
      } else if (viewPos > pos - border) {
        n = pos - border;
      } else if (border + pos > size + static_cast<double>(viewPos)) {
        n = border + pos - size;
      }
      float nf = static_cast<float>(n);
      if (nf < 0) nf = 0;
      if (size + static_cast<double>(nf) > roomSize) nf = static_cast<float>(roomSize - static_cast<double>(size));
      if (speed >= 0) {
        if (nf < viewPos - static_cast<double>(speed)) nf = static_cast<float>(viewPos - static_cast<double>(speed));
        if (nf > viewPos + static_cast<double>(speed)) nf = static_cast<float>(viewPos + static_cast<double>(speed));
      }
      viewPos = nf;
    };
    follow(ix, view.xview, view.wview, view.hborder, room->width, view.hspeed);
    follow(iy, view.yview, view.hview, view.vborder, room->height, view.vspeed);
  }
  int32_t minX = 999999, minY = 999999, maxX = -999999, maxY = -999999;
  for (int v = 0; v < kRoomSlotCount; ++v) {
    const RoomView& view = *room->views[v];
    Window_ClearViewMapping(v);
    if (!view.visible) continue;
    Window_SetViewMapping(v, static_cast<float>(view.xport), static_cast<float>(view.yport),
                          static_cast<float>(view.wport), static_cast<float>(view.hport), view.xview, view.yview,
                          view.wview, view.hview, view.angle, view.surfaceId);
    minX = std::min(minX, view.xport);
    minY = std::min(minY, view.yport);
    maxX = std::max(maxX, view.xport + view.wport);
    maxY = std::max(maxY, view.yport + view.hport);
  }
  SetPortScales(static_cast<float>(g_DrawGame.room.appSurface.width / static_cast<double>(maxX - minX)),
                static_cast<float>(g_DrawGame.room.appSurface.height / static_cast<double>(maxY - minY)));
}

void Room_ResizeWindowForViews() {
  CRoom* room = g_WorldGame.room;
  if (!room) return;
  int32_t w = room->width, h = room->height;
  if (room->viewsEnabled) {
    w = h = 8;
    for (const RoomView* slot : room->views) {
      const RoomView& v = *slot;
      if (!v.visible) continue;
      w = std::max(w, v.xport + v.wport);
      h = std::max(h, v.yport + v.hport);
    }
  }
  if (const int32_t dw = GR_Display_GetWidth(); dw > 0) w = std::min(w, dw);
  if (const int32_t dh = GR_Display_GetHeight(); dh > 0) h = std::min(h, dh);
  if (w != g_DrawProcess.windowRecordedWidth || h != g_DrawProcess.windowRecordedHeight) GR_D3D_SetScreenSize(w, h);
}

namespace {

// Where a surface of sw x sh goes in a w x h area: all of it, or with
// keepAspect the largest part of the surface's shape, centred.
struct SurfaceArea {
  float ox = 0, oy = 0, right = 0, bottom = 0;
};
SurfaceArea ApplicationSurfaceArea(double sw, double sh, int32_t w, int32_t h, bool keepAspect) {
  SurfaceArea a{0, 0, static_cast<float>(w), static_cast<float>(h)};
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  if (keepAspect && sw > 0 && sh > 0) {
    const float r = static_cast<float>(sw / sh);
    const float q = static_cast<float>(W / static_cast<double>(r));
    if (H > q) {
      const float hh = static_cast<float>((sh / sw) * W);
      a.oy = static_cast<float>((H - static_cast<double>(hh)) * 0.5);
      a.bottom = static_cast<float>(static_cast<double>(a.oy) + hh);
    } else if (q > H) {
      const float ww = static_cast<float>(static_cast<double>(H) * r);
      a.ox = static_cast<float>((W - static_cast<double>(ww)) * 0.5);
      a.right = static_cast<float>(static_cast<double>(ww) + a.ox);
    }
  }
  return a;
}

// Whether Draw_ApplicationSurface(s, 0, 0, w, h, keepAspect, true) covers
// every pixel of the w x h back buffer with the surface, drawn unblended.
bool ApplicationSurfaceCoversAll(int32_t s, int32_t w, int32_t h, bool keepAspect) {
  if (!GR_Texture_Exists(Surface_GetTexture(s))) return false;
  const SurfaceArea a = ApplicationSurfaceArea(Surface_GetWidth(s), Surface_GetHeight(s), w, h, keepAspect);
  return a.ox <= 0 && a.oy <= 0 && a.right >= static_cast<float>(w) && a.bottom >= static_cast<float>(h);
}

bool DrawnAsCopy();

// The one place that decides whether the frame may hand the application
// surface to the device as a copy of the whole back buffer instead of drawing
// it as a quad: the device can then show the surface in the window straight
// away, one full-screen copy where the quad and the copy of the back buffer
// to the window were two. The draw is a plain copy only when it is unscaled
// (the surface, the area and the back buffer all of one size, in a window:
// full screen keeps its draw), without a shader, colour mask
// or world transform, under the view the room drawing set for it (no
// Post-Draw event ran to change it), with the states that
// Draw_ApplicationSurface resets reset; and nothing may be drawn after it
// this frame (`lastOfFrame`), so that the GUI layer and the cursor keep the
// drawn path. Whatever does touch the back buffer later still sees the copy:
// the device takes it then.
bool ApplicationSurfaceCopies(int32_t s, int32_t x, int32_t y, int32_t w, int32_t h, bool keepAspect, bool resetStates,
                              bool lastOfFrame) {
  if (!lastOfFrame || !resetStates || x != 0 || y != 0 || g_GfxGame.fullScreen) return false;
  if (!Object_DrawHandlers(kDrawPost).empty()) return false;
  if (Surface_GetWidth(s) != w || Surface_GetHeight(s) != h || g_GfxProcess.present.backBufferWidth != uint32_t(w) ||
      g_GfxProcess.present.backBufferHeight != uint32_t(h) || !ApplicationSurfaceCoversAll(s, w, h, keepAspect))
    return false;
  return DrawnAsCopy();
}

// Whether the states an unscaled draw of the application surface (every
// caller has checked that the surface, its area and the back buffer are of
// one size) runs under make it a copy of its pixels: without a shader, colour
// mask or world transform. The filter is no matter: unscaled, each pixel
// samples its texel at the texel's centre, where a linear filter weighs that
// texel alone. (A device's rounding of the sample point can blend in a trace
// of the neighbours, a few levels at sharp edges on the software renderer;
// the copy shows the drawn pixels as they are.)
bool DrawnAsCopy() {
  if (Shader_Current() || Shader_ChangePending()) return false;
  if ((g_GfxProcess.renderStates.GetRenderState(ERS_COLOURWRITE) & 0xF) != 0xF) return false;
  float world[16], identity[16];
  GR_3D_GetMatrix(kMatrixWorld, world);
  GR_Matrix_Identity(identity);
  return std::equal(world, world + 16, identity);
}

// Whether the room's drawing fills all of a w x h application surface with
// its colour before the surface's last picture could show anywhere: without
// views the room's clear covers it; with views the views' background clear
// does, or the room's clear in a view whose port spans all of it.
bool RoomClearsSurface(const CRoom& room, int32_t w, int32_t h) {
  if (!room.showColour) return false;
  if (!room.viewsEnabled || room.clearViewBackground) return true;
  int32_t minX = 999999, minY = 999999, maxX = -999999, maxY = -999999;
  for (const RoomView* view : room.views) {
    if (!view->visible) continue;
    minX = std::min(minX, view->xport);
    minY = std::min(minY, view->yport);
    maxX = std::max(maxX, view->xport + view->wport);
    maxY = std::max(maxY, view->yport + view->hport);
  }
  if (maxX <= minX || maxY <= minY) return false;
  // The port's scale and viewport as the room's drawing works them out.
  const double sx = static_cast<float>(w / static_cast<double>(maxX - minX));
  const double sy = static_cast<float>(h / static_cast<double>(maxY - minY));
  for (const RoomView* view : room.views) {
    if (!view->visible || (view->surfaceId != -1 && SurfaceExists(view->surfaceId))) continue;
    const int32_t x = static_cast<int32_t>(view->xport * sx), y = static_cast<int32_t>(view->yport * sy);
    if (x <= 0 && y <= 0 && x + static_cast<int32_t>(view->wport * sx) >= w &&
        y + static_cast<int32_t>(view->hport * sy) >= h)
      return true;
  }
  return false;
}

// Whether this frame's room may go straight into the window's back buffer,
// the application surface standing aside, because nothing the game can
// observe tells the two apart: the surface would be shown unscaled over the
// whole window in a window, with nothing drawn into the back buffer before
// it (no Pre-Draw) or between the room and it (no Post-Draw); the room's
// clear covers all of the surface, so its last picture shows nowhere; the
// game has never named the surface (no code bound or read
// application_surface), so nothing reads or draws it; the package has no
// shaders (a shader sees the rows of its target); and the surface would be
// drawn as a plain copy. The device refuses as well
// when the window's framebuffer is not the back buffer's equal.
bool RoomGoesStraightToWindow(bool inUse) {
  const ApplicationSurfaceState& app = g_DrawGame.room.appSurface;
  const CRoom* room = g_WorldGame.room;
  if (!inUse || !app.drawEnabled || app.handedOut || g_GfxGame.fullScreen || !g_GfxProcess.device) return false;
  if (!room || !RoomClearsSurface(*room, app.width, app.height)) return false;
  if (app.width != g_GfxProcess.view.screenWidth || app.height != g_GfxProcess.view.screenHeight ||
      g_GfxProcess.present.backBufferWidth != uint32_t(app.width) ||
      g_GfxProcess.present.backBufferHeight != uint32_t(app.height))
    return false;
  if (!Object_DrawHandlers(kDrawPre).empty() || !Object_DrawHandlers(kDrawPost).empty()) return false;
  if (Surface_StackWords() != 0 || Shader_Count() > 0 || Variable_BuiltIn_Named("application_surface")) return false;
  // A surface drawn with a shader, mask or transform is more than a copy:
  // the frame keeps the surface rather than make it afterwards.
  if (!DrawnAsCopy()) return false;
  return platform::gfx::Succeeded(g_GfxProcess.device->DrawIntoWindow());
}

// The room of a frame drawn straight into the window, put into the
// application surface after all: the surface is about to be drawn under
// states that make the draw more than a copy (the game changed them in its
// Draw events), and that draw is made from the surface as before.
void FillBypassedSurface(int32_t s) {
  TextureRecord* record = GR_Texture_GetRecord(Surface_GetTexture(s));
  int32_t w = Surface_GetWidth(s), h = Surface_GetHeight(s);
  uint8_t* pixels = record ? GR_Surface_ReadRegion(w, h, 0, 0, &w, &h) : nullptr;
  if (!pixels) return;
  GR_Surface_WritePixels(pixels, record, 0, 0, w, h);
  KW_FREE(pixels);
}

}  // namespace

void Draw_ApplicationSurface(int32_t s, int32_t x, int32_t y, int32_t w, int32_t h, bool keepAspect, bool resetStates,
                             bool lastOfFrame) {
  GraphicsFlush();
  if (!GR_Texture_Exists(Surface_GetTexture(s))) return;
  const double sw = Surface_GetWidth(s), sh = Surface_GetHeight(s);
  // The window module maps the mouse through the same letter-boxed area.
  Window_SetGameArea(static_cast<float>(sw), static_cast<float>(sh), keepAspect);
  if (resetStates) {
    for (uint32_t state :
         {ERS_CULLMODE, ERS_DEPTHTEST, ERS_LIGHTING, ERS_FOG, ERS_ALPHABLEND, ERS_ALPHATEST, ERS_STENCIL})
      GR_RenderState_Apply(state, 0);
  }
  // A frame whose room went straight into the window has the surface's
  // picture in place already, unless the draw is more than a copy.
  bool shown = false;
  if (g_DrawGame.room.appSurface.bypassed && s == g_DrawGame.room.appSurface.id) {
    g_DrawGame.room.appSurface.bypassed = false;
    shown = DrawnAsCopy();
    if (!shown) FillBypassedSurface(s);
  }
  const TextureRecord* record = GR_Texture_GetRecord(Surface_GetTexture(s));
  const bool copied = shown || (ApplicationSurfaceCopies(s, x, y, w, h, keepAspect, resetStates, lastOfFrame) &&
                                record && record->texture &&
                                platform::gfx::Succeeded(g_GfxProcess.device->CopyToBackBuffer(record->texture)));
  if (!copied) {
    const auto [ox, oy, right, bottom] = ApplicationSurfaceArea(sw, sh, w, h, keepAspect);
    Surface_DrawStretched(s, static_cast<float>(x + static_cast<double>(ox)),
                          static_cast<float>(y + static_cast<double>(oy)),
                          static_cast<float>(static_cast<double>(right) - ox),
                          static_cast<float>(static_cast<double>(bottom) - oy), 0xFFFFFF, 1.0f);
  }
  GraphicsFlush();
  if (resetStates) g_GfxProcess.renderStates.ForceFlushAll();
}

namespace {

// What the room's drawing sets aside for the Post-Draw and puts back after
// it: 3D mode and the views' port scale.
struct KeptForPostDraw {
  bool mode3D;
  float portScaleX, portScaleY;
};

// The application surface as the game left it: made at its size when it is
// enabled and missing, resized when a resize is pending; freed, and kept at
// the screen's size, when disabled.
void KeepApplicationSurface() {
  ApplicationSurfaceState& app = g_DrawGame.room.appSurface;
  if (!app.enabled) {
    app.width = g_GfxProcess.view.screenWidth;
    app.height = g_GfxProcess.view.screenHeight;
    if (SurfaceExists(app.id)) Surface_Free(app.id, true);
    app.id = kNoApplicationSurface;
    return;
  }
  if (!app.inUse && app.restoreWidth > 0) {
    app.width = app.restoreWidth;
    app.height = app.restoreHeight;
  }
  if (!SurfaceExists(app.id)) {
    const int32_t id = Surface_Create(app.width, app.height);
    app.id = id >= 0 ? id : kNoApplicationSurface;
    g_DrawProcess.windowRecordedWidth = app.width;
    g_DrawProcess.windowRecordedHeight = app.height;
  }
  if (app.pendingResize) {
    app.pendingResize = false;
    if (SurfaceExists(app.id)) Surface_Resize(app.id, app.pendingWidth, app.pendingHeight);
    app.width = app.pendingWidth;
    app.height = app.pendingHeight;
  }
}

// The surface is in use only when it could be made; otherwise the room goes
// straight to the back buffer.
bool MarkApplicationSurfaceInUse() {
  ApplicationSurfaceState& app = g_DrawGame.room.appSurface;
  app.inUse = app.enabled && SurfaceExists(app.id);
  return app.inUse;
}

// The viewport and the view over the whole screen.
void SetScreenView() {
  GR_D3D_SetViewport(0, 0, g_GfxProcess.view.screenWidth, g_GfxProcess.view.screenHeight);
  GR_D3D_SetView(0, 0, static_cast<float>(g_GfxProcess.view.screenWidth),
                 static_cast<float>(g_GfxProcess.view.screenHeight), 0);
}

// The Pre-Draw event over the screen, with the clear the room asks for;
// whether that clear is still owed (the event did not make it).
bool DrawPreDraw(bool inUse) {
  const bool clearFlag = g_WorldGame.room && g_WorldGame.room->clearDisplayBuffer && inUse;
  const bool cleared = Room_PerformDrawEventCleared(0, 0, g_GfxProcess.view.screenWidth, g_GfxProcess.view.screenHeight,
                                                    kEventDraw, kDrawPre, clearFlag);
  return clearFlag && !cleared;
}

// The application surface becomes the target, or stands aside for the
// window's back buffer where nothing tells the two apart.
void TargetApplicationSurface(bool inUse) {
  ApplicationSurfaceState& app = g_DrawGame.room.appSurface;
  app.bypassed = RoomGoesStraightToWindow(inUse);
  if (app.bypassed) Surface_StandInForTarget(app.id);
  else if (inUse) Surface_SetTarget(app.id);
}

// The views follow what they track, and the tiles are in depth order.
void PrepareViews() {
  Room_UpdateViews();
  if (g_WorldGame.room) g_WorldGame.room->SortTilesByDepth();
}

void DrawTheRoomInBounds() {
  DrawTheRoom(g_GfxProcess.view.viewBoundsLeft, g_GfxProcess.view.viewBoundsTop, g_GfxProcess.view.viewBoundsRight,
              g_GfxProcess.view.viewBoundsBottom);
}

// A room without views: drawn once, the whole room over the whole surface.
void DrawRoomWhole() {
  g_DrawGame.room.viewCurrent = 0;
  GraphicsFlush();
  const int32_t rw = g_WorldGame.room ? g_WorldGame.room->width : g_GfxProcess.view.screenWidth,
                rh = g_WorldGame.room ? g_WorldGame.room->height : g_GfxProcess.view.screenHeight;
  GR_D3D_SetViewport(0, 0, g_DrawGame.room.appSurface.width, g_DrawGame.room.appSurface.height);
  GR_D3D_SetView(0, 0, static_cast<float>(rw), static_cast<float>(rh), 0);
  DrawTheRoomInBounds();
}

// One visible view: into its own surface when it has one, else into its port
// scaled by the port scale; the port scale is as it was afterwards.
void DrawRoomView(const RoomView& view) {
  const float keptX = g_DrawGame.room.portScaleX, keptY = g_DrawGame.room.portScaleY;
  bool onSurface = false;
  if (view.surfaceId != -1 && SurfaceExists(view.surfaceId)) {
    GraphicsFlush();
    // The view's reset follows the push, not the bind: a target pushed but
    // not bound is still taken off again, and one refused before its push
    // (a full stack) takes nothing off, which would undo an outer level.
    const int32_t stackWords = Surface_StackWords();
    Surface_SetTarget(view.surfaceId);
    onSurface = Surface_StackWords() > stackWords;
    GR_D3D_SetViewport(0, 0, Surface_GetWidth(view.surfaceId), Surface_GetHeight(view.surfaceId));
  } else {
    GR_D3D_SetViewport(static_cast<int32_t>(view.xport * static_cast<double>(g_DrawGame.room.portScaleX)),
                       static_cast<int32_t>(view.yport * static_cast<double>(g_DrawGame.room.portScaleY)),
                       static_cast<int32_t>(view.wport * static_cast<double>(g_DrawGame.room.portScaleX)),
                       static_cast<int32_t>(view.hport * static_cast<double>(g_DrawGame.room.portScaleY)));
  }
  GR_D3D_SetView(view.xview, view.yview, view.wview, view.hview, view.angle);
  DrawTheRoomInBounds();
  if (onSurface) Surface_ResetTarget();
  SetPortScales(keptX, keptY);
}

// A room with views: the views' background cleared when the room asks, then
// the room drawn once per visible view.
void DrawRoomInViews(const CRoom& room) {
  if (room.clearViewBackground) Draw_Clear(Window_GetColour() | 0xFF000000u);
  for (int v = 0; v < kRoomSlotCount; ++v) {
    g_DrawGame.room.viewCurrent = v;
    const RoomView& view = *room.views[v];
    if (view.visible) DrawRoomView(view);
  }
  GraphicsFlush();
}

// Whether the application surface is the last thing drawn this frame: no
// GUI event has a handler and there is no cursor sprite.
bool NothingDrawnAfterApplicationSurface() {
  return Object_DrawHandlers(kDrawGuiBegin).empty() && Object_DrawHandlers(kDrawGui).empty() &&
         Object_DrawHandlers(kDrawGuiEnd).empty() && !Sprite_Data(g_DrawGame.room.cursorSprite);
}

// The Post-Draw event into the back buffer, out of 3D mode and at port scale
// 1, after the clear the Pre-Draw still owes; what it set aside to put back.
KeptForPostDraw DrawPostDraw(bool inUse, bool clearOwed) {
  const bool kept3D = g_GfxProcess.view.mode3D;
  g_GfxProcess.view.mode3D = false;
  SetScreenView();
  const KeptForPostDraw kept{kept3D, g_DrawGame.room.portScaleX, g_DrawGame.room.portScaleY};
  SetPortScales(1.0f, 1.0f);
  // The clear is owed to the back buffer only where something of it shows.
  // Its colour shows nowhere when no Post-Draw event draws into the back
  // buffer and the application surface is then drawn over all of it as a
  // plain copy (the surface stack being balanced); its depth and stencil
  // still meet whatever is drawn after the surface (the GUI events and the
  // cursor).
  const bool surfaceHidesColour = g_DrawGame.room.appSurface.drawEnabled && inUse && Surface_StackWords() == 0 &&
                                  Object_DrawHandlers(kDrawPost).empty() &&
                                  ApplicationSurfaceCoversAll(
                                      g_DrawGame.room.appSurface.id, g_GfxProcess.view.screenWidth,
                                      g_GfxProcess.view.screenHeight, g_GfxGame.keepAspectRatio) &&
                                  DrawnAsCopy();
  ApplicationSurfaceState& app = g_DrawGame.room.appSurface;
  // With the surface stack left unbalanced the frame's drawing ends after
  // the Post-Draw and the application surface is not drawn into the window.
  // A room that went straight into the window is then what the window shows:
  // the clear would land on the window standing in for the surface and wipe
  // it, leaving a frame of the window colour alone.
  const bool roomShownAsDrawn = app.bypassed && Surface_StackWords() != 0 && Surface_CurrentTarget(0) == app.id;
  if (clearOwed && !surfaceHidesColour && !roomShownAsDrawn) {
    // A room that went straight into the window is put into its surface
    // first, where it would have been drawn, before the clear takes the
    // window (the target again once the surface stack is balanced).
    if (app.bypassed && inUse && Surface_StackWords() == 0) {
      app.bypassed = false;
      FillBypassedSurface(app.id);
    }
    Draw_Clear(Window_GetColour() | 0xFF000000u);
  } else if (clearOwed && !NothingDrawnAfterApplicationSurface()) {
    GraphicsFlush();
    GR_D3D_Clear(Window_GetColour() | 0xFF000000u, 1.0f, 0,
                 platform::gfx::CLEAR_ZBUFFER | platform::gfx::CLEAR_STENCIL);
  }
  Room_PerformDrawEvent(0, 0, g_GfxProcess.view.screenWidth, g_GfxProcess.view.screenHeight, kEventDraw, kDrawPost);
  return kept;
}

// Whether every surface target set was reset; an error shown when not.
bool SurfaceStackBalanced() {
  if (Surface_StackWords() == 0) return true;
  Error_Show("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
  return false;
}

// The port scale put back, and the application surface drawn over the
// screen when the game draws it.
void ShowApplicationSurface(bool inUse, const KeptForPostDraw& kept) {
  SetPortScales(kept.portScaleX, kept.portScaleY);
  if (g_DrawGame.room.appSurface.drawEnabled && inUse) {
    Draw_ApplicationSurface(g_DrawGame.room.appSurface.id, 0, 0, g_GfxProcess.view.screenWidth,
                            g_GfxProcess.view.screenHeight, g_GfxGame.keepAspectRatio, true,
                            NothingDrawnAfterApplicationSurface());
  }
  g_DrawGame.room.appSurface.bypassed = false;
}

// The GUI events, in 2D at depth 0 under the GUI's projection, with 3D mode
// put back first; the perspective setting to put back once the frame's
// drawing is done.
bool DrawGui(bool mode3D) {
  g_GfxProcess.view.mode3D = mode3D;
  const bool keptPerspective = g_GfxProcess.settings.perspectiveOn;
  SetMode3D(false);
  GR_3D_SetDepth(0);
  g_DrawGame.room.drawingGUI = true;
  // The transform is set once: a matrix one GUI event leaves holds for the
  // next, and each event gets the GUI bounds (display_set_gui_size within an
  // event works them out again).
  GUI_SetProjection();
  for (int32_t sub : {kDrawGuiBegin, kDrawGui, kDrawGuiEnd}) {
    const int32_t* b = g_DrawProcess.guiBounds;
    Room_PerformDrawEvent(b[0], b[1], b[2], b[3], kEventDraw, sub);
  }
  g_DrawGame.room.drawingGUI = false;
  return keptPerspective;
}

// The cursor sprite at the mouse, over everything and never culled; it
// animates once per frame counted from the game's start.
void DrawCursor() {
  const CSprite* cursor = Sprite_Data(g_DrawGame.room.cursorSprite);
  if (!cursor) return;
  float m[16];
  GR_Matrix_Identity(m);
  m[12] = static_cast<float>(-g_GfxProcess.view.screenWidth * 0.5);
  m[13] = static_cast<float>(-g_GfxProcess.view.screenHeight * 0.5);
  m[14] = 16000.0f;
  GR_3D_SetMatrix(kMatrixView, m);
  const bool keptBypass = g_GfxProcess.view.spriteCullingBypass;
  g_GfxProcess.view.spriteCullingBypass = true;
  SpriteDraw(cursor, g_WorldGame.frame.frameCounter, static_cast<float>(IO_MouseX()), static_cast<float>(IO_MouseY()),
             1, 1, 0, 0xFFFFFF, 1);
  g_GfxProcess.view.spriteCullingBypass = keptBypass;
}

// 3D mode and the perspective setting as the game had them, and the first
// view current again.
void EndRoomDraw(bool mode3D, bool perspective) {
  SetMode3D(mode3D);
  g_GfxProcess.settings.perspectiveOn = perspective;
  g_DrawGame.room.viewCurrent = 0;
}

}  // namespace

void DrawRoom() {
  KeepApplicationSurface();
  const bool inUse = MarkApplicationSurfaceInUse();
  SetScreenView();
  SetPortScales(1.0f, 1.0f);
  const bool clearOwed = DrawPreDraw(inUse);
  TargetApplicationSurface(inUse);
  PrepareViews();
  if (g_WorldGame.room && g_WorldGame.room->viewsEnabled) DrawRoomInViews(*g_WorldGame.room);
  else DrawRoomWhole();
  if (inUse) Surface_ResetTarget();
  const KeptForPostDraw kept = DrawPostDraw(inUse, clearOwed);
  // An unbalanced surface stack ends the frame's drawing here (a room drawn
  // straight into the window stays shown there).
  if (!SurfaceStackBalanced()) return;
  ShowApplicationSurface(inUse, kept);
  const bool perspective = DrawGui(kept.mode3D);
  DrawCursor();
  EndRoomDraw(kept.mode3D, perspective);
}
