/*
 * Draws sprite frames plain, scaled, rotated, stretched, in part, by four corners or tiled, and
 * offers these together with background draws as script built-ins. A built-in reads its arguments,
 * finds the sprite and calls one of the drawing functions, which reduces the frame index, in some
 * cases culls against the view, and then branches on the sprite's kind. Bitmap frames end in a
 * function of the quad table, reached through a page entry or a texture id. A missing sprite is
 * shown to the script as an error by the built-ins, while a quad that fails goes to the debug
 * console and the script runs on. The culling state in g_GfxProcess.view is shared by these paths,
 * and Draw_Self publishes the instance being drawn for as long as its draw lasts.
 */
#include "runner/draw/sprite_draw.h"

#include <cmath>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/draw/background.h"
#include "runner/draw/primitives.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/skeleton_sprite.h"
#include "runner/draw/surface.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "runner/shell/error_report.h"
#include "runner/world/instance.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "runner/shell/profiler.h"

namespace {

using Quads = TextureQuadTable;

// Blend for the built-ins that take no colour argument. The top byte is zero here, while
// SpriteDrawSimple and draw_sprite_pos pass 0xFFFFFFFF.
constexpr uint32_t kWhite = 0xFFFFFF;

// A target id of 0 or more in slot 0 counts as a surface. The simple and general draws skip
// culling in that case; SpriteDraw does not ask, and goes by mode3D and the bypass flag.
bool SurfaceIsTarget() { return Surface_CurrentTarget(0) >= 0; }

// Whether (x, y) lies within r of the current view's bounds (edges count as inside).
bool InView(float x, float y, double rx, double ry) {
  // The bounds are updated before each test, so a view changed since the last draw is taken into
  // account. With bounds 0 to 640 and rx 16, x passes from -16 to 656. A NaN position fails every
  // comparison and counts as outside.
  GR_D3D_UpdateViewBounds();
  return g_GfxProcess.view.cullTop - ry <= y && y <= g_GfxProcess.view.cullBottom + ry &&
         g_GfxProcess.view.cullLeft - rx <= x && x <= g_GfxProcess.view.cullRight + rx;
}

// Without a debug console the failure passes silently; in either case the caller simply returns.
void ReportFailure(const CSprite* s) {
  if (g_Console.debug) g_Console.debug->Output("Error attempting to draw sprite %s\n", s->name.c_str());
}

// Draws a bitmap frame through its page entry or its texture; false when neither works.
template <class ByEntry, class ByTexture>
bool DrawFrame(const CSprite* s, int32_t frame, ByEntry byEntry, ByTexture byTexture) {
  // One entry is enough to commit the sprite to page entries: if the frame's entry is null or its
  // draw fails, the textures are not tried as a fallback.
  if (!s->entries.empty()) {
    TPageEntry* e = s->DrawnEntry(frame);
    return e && byEntry(e);
  }
  // The cast to size_t turns a negative frame into a huge index, so it fails the bounds test just
  // as one past the end does, and both give the id -1.
  const int32_t id = static_cast<size_t>(frame) < s->textures.size() ? s->textures[frame] : -1;
  return GR_Texture_Exists(id) && byTexture(id);
}

// Rounds down, unlike a plain cast: -0.5 gives -1 here, and a cast would give 0.
int32_t FloorIndex(float v) { return static_cast<int32_t>(std::floor(v)); }

}  // namespace

// The angle comes in degrees. Skeleton and vector sprites get it unchanged, while the bitmap quads
// take the converted value.
void SpriteDraw(const CSprite* s, int32_t frame, float x, float y, float xs, float ys, float angle, uint32_t colour,
                float alpha) {
  ProfileSection section(kProfileRunner, kSectionSpriteDraw);
  if (!s) return;
  frame = s->ReduceFrame(frame);
  // A negative result from the reduction means there is no frame to draw, which is not reported as
  // a failure.
  if (frame < 0) return;
  // The scaled radius is a float product of the radius taken as a float.
  const float radius = static_cast<float>(s->cullRadius);
  // The larger scaled radius serves both axes, because a rotation can turn the longer side either
  // way. Radius 20 with scales 3 and -1 gives 60 across and down; fabs keeps a mirrored sprite
  // from getting a negative margin.
  const float r = std::max(std::fabs(radius * xs), std::fabs(radius * ys));
  // The test against flat view bounds is left out in 3D mode. Skeleton sprites are exempt too, so
  // their draw runs wherever they stand.
  if (!g_GfxProcess.view.mode3D && !g_GfxProcess.view.spriteCullingBypass && s->kind != kSpriteSkeleton &&
      !InView(x, y, r, r))
    return;
  if (s->kind == kSpriteSkeleton) {
    // A skeleton sprite whose skeleton is null draws nothing and reports nothing.
    if (s->skeleton) s->skeleton->DrawFrame(frame, x, y, xs, ys, angle, colour, alpha);
    return;
  }
  if (s->kind == kSpriteVector) {
    s->DrawVectorFrame(frame, static_cast<float>(s->xOrigin), static_cast<float>(s->yOrigin), x, y, xs, ys, angle,
                       colour, alpha);
    return;
  }
  // Any other kind is dropped without a report, since the code below relies on entries or
  // textures.
  if (s->kind != kSpriteBitmap) return;
  const float a = Draw_DegToRad(angle);
  const float ox = static_cast<float>(s->xOrigin), oy = static_cast<float>(s->yOrigin);
  // The two lambdas differ in the quad function and its first argument; DrawFrame decides which
  // one runs, so a change to the geometry has to be made in both.
  const bool drawn = DrawFrame(
      s, frame, [&](TPageEntry* e) { return Draw_Quad<&Quads::tpeDrawExt>(e, ox, oy, x, y, xs, ys, a, colour, alpha); },
      [&](int32_t id) { return Draw_Quad<&Quads::textureDrawExt>(id, ox, oy, x, y, xs, ys, a, colour, alpha); });
  if (!drawn) ReportFailure(s);
}

// The unscaled, unrotated draw. Bitmaps go through quad functions that take no colour or alpha,
// while skeleton and vector frames get neutral values for the parameters they still need.
void SpriteDrawSimple(const CSprite* s, int32_t frame, float x, float y) {
  ProfileSection section(kProfileRunner, kSectionSpriteDrawSimple);
  if (!s) return;
  frame = s->ReduceFrame(frame);
  if (frame < 0) return;
  // Uses the plain radius, as there is no scale. A surface target turns the culling off here,
  // where SpriteDraw looks at mode3D instead.
  if (!SurfaceIsTarget() && !g_GfxProcess.view.spriteCullingBypass && s->kind != kSpriteSkeleton &&
      !InView(x, y, s->cullRadius, s->cullRadius))
    return;
  if (s->kind == kSpriteSkeleton) {
    if (s->skeleton) s->skeleton->DrawFrame(frame, x, y, 1, 1, 0, 0xFFFFFFFFu, 1);
    return;
  }
  if (s->kind == kSpriteVector) {
    s->DrawVectorFrame(frame, static_cast<float>(s->xOrigin), static_cast<float>(s->yOrigin), x, y, 1, 1, 0,
                       0xFFFFFFFFu, 1);
    return;
  }
  if (s->kind != kSpriteBitmap) return;
  // The origin is taken off in double and the result rounded once to float: x 100.5 with origin 16
  // puts the left edge at 84.5. These quad functions get a corner, not a position and an origin.
  const float left = static_cast<float>(static_cast<double>(x) - s->xOrigin);
  const float top = static_cast<float>(static_cast<double>(y) - s->yOrigin);
  // The direct call is right only while the table still holds GR_TPE_Draw. If another function has
  // been put in that slot, the draw must go through Draw_Quad below so that the replacement is the
  // one called.
  if (g_DrawProcess.quads.tpeDraw == GR_TPE_Draw && !s->entries.empty()) {
    // The texture layer's own member: the quad goes straight into the batch.
    TPageEntry* e = s->DrawnEntry(frame);
    if (!e || !GR_TPE_Draw(e, left, top)) ReportFailure(s);
    return;
  }
  // Reached by sprites drawn from textures, and by page entries when the table's function has been
  // replaced.
  const bool drawn = DrawFrame(
      s, frame, [&](TPageEntry* e) { return Draw_Quad<&Quads::tpeDraw>(e, left, top); },
      [&](int32_t id) { return Draw_Quad<&Quads::textureDraw>(id, left, top); });
  if (!drawn) ReportFailure(s);
}

// Answers without drawing. The checks follow the order of the draw itself, entries before
// textures, so a change to DrawFrame or to the early returns above has to be mirrored here.
bool Sprite_DrawOnlyBuildsQuads(const CSprite* s, int32_t frame) {
  if (!s || s->kind != kSpriteBitmap) return false;
  frame = s->ReduceFrame(frame);
  if (frame < 0) return true;
  if (!s->entries.empty()) {
    if (static_cast<size_t>(frame) >= s->entries.size()) return false;
    // Reads the list directly rather than through DrawnEntry, which is the call the real draw
    // makes.
    const TPageEntry* e = s->entries[static_cast<size_t>(frame)];
    // An entry of no stored size is mended by its first draw.
    return e && e->targetWidth != 0 && e->targetHeight != 0 && GR_Texture_Exists(e->texture);
  }
  if (static_cast<size_t>(frame) >= s->textures.size()) return false;
  const TextureSlot* slot = GR_Texture_GetSlot(s->textures[frame]);
  return slot && slot->width != 0 && slot->height != 0;  // an empty slot is given a size by its first draw
}

// Turns a wanted size into scales: a sprite 32 wide drawn at w 48 gets xs 1.5. The origin is
// passed as 0, so x and y are the top left corner of the result, and no culling takes place.
void Sprite_DrawStretched(const CSprite* s, int32_t frame, float x, float y, float w, float h, uint32_t colour,
                          float alpha) {
  // The width and height checks also keep the divisions below from dividing by zero. A zero or
  // negative target size draws nothing rather than a mirrored sprite.
  if (!s || w <= 0 || h <= 0 || s->width <= 0 || s->height <= 0) return;
  frame = s->ReduceFrame(frame);
  if (frame < 0 || s->kind == kSpriteSkeleton) return;
  const float xs = static_cast<float>(w / static_cast<double>(s->width));
  const float ys = static_cast<float>(h / static_cast<double>(s->height));
  if (s->kind == kSpriteVector) return s->DrawVectorFrame(frame, 0, 0, x, y, xs, ys, 0, colour, alpha);
  const bool drawn = DrawFrame(
      s, frame, [&](TPageEntry* e) { return Draw_Quad<&Quads::tpeDrawExt>(e, 0, 0, x, y, xs, ys, 0, colour, alpha); },
      [&](int32_t id) { return Draw_Quad<&Quads::textureDrawExt>(id, 0, 0, x, y, xs, ys, 0, colour, alpha); });
  if (!drawn) ReportFailure(s);
}

// Draws the region left, top, w, h of a frame at x, y. The sprite's origin plays no part, the
// angle is fixed at 0 and the view is not consulted.
void Sprite_DrawPart(const CSprite* s, int32_t frame, float left, float top, float w, float h, float x, float y,
                     float xs, float ys, uint32_t colour, float alpha) {
  if (!s || s->kind != kSpriteBitmap) return;
  frame = s->ReduceFrame(frame);
  if (frame < 0) return;
  const bool drawn = DrawFrame(
      s, frame,
      [&](TPageEntry* e) { return Draw_Quad<&Quads::tpeDrawPart>(e, left, top, w, h, x, y, xs, ys, 0, colour, alpha); },
      [&](int32_t id) {
        return Draw_Quad<&Quads::textureDrawPart>(id, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
      });
  if (!drawn) ReportFailure(s);
}

// Like the part draw, but with a rotation in degrees and a colour for each corner.
void Sprite_DrawGeneral(const CSprite* s, int32_t frame, float left, float top, float w, float h, float x, float y,
                        float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha) {
  if (!s || s->kind != kSpriteBitmap) return;
  frame = s->ReduceFrame(frame);
  if (frame < 0) return;
  // No exemption for skeletons is needed, since only bitmap sprites get this far. fabs keeps the
  // margin positive for mirrored draws: radius 20 at scale -2 gives 40.
  if (!SurfaceIsTarget() && !g_GfxProcess.view.spriteCullingBypass &&
      !InView(x, y, std::fabs(s->cullRadius * static_cast<double>(xs)),
              std::fabs(s->cullRadius * static_cast<double>(ys))))
    return;
  const float a = Draw_DegToRad(angle);
  const bool drawn = DrawFrame(
      s, frame,
      [&](TPageEntry* e) {
        return Draw_Quad<&Quads::tpeDrawGeneral>(e, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
      },
      [&](int32_t id) {
        return Draw_Quad<&Quads::textureDrawGeneral>(id, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
      });
  if (!drawn) ReportFailure(s);
}

void Sprite_DrawPos(const CSprite* s, int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3,
                    float x4, float y4, uint32_t colour, float alpha) {
  // The four-corner form exists for page entries alone, so a sprite drawn from textures returns
  // here without a report.
  if (!s || s->kind != kSpriteBitmap || s->entries.empty()) return;
  frame = s->ReduceFrame(frame);
  if (frame < 0) return;
  TPageEntry* e = s->DrawnEntry(frame);
  if (!e || !Draw_Quad<&Quads::tpeDrawPos>(e, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) ReportFailure(s);
}

void Sprite_DrawTiled(const CSprite* s, int32_t frame, float x, float y, float xs, float ys, bool across, bool down,
                      float left, float top, float right, float bottom, uint32_t colour, float alpha) {
  if (!s) return;
  // Vector sprites are handed the frame as it came in; the reduction further down is for bitmaps.
  if (s->kind == kSpriteVector)
    return s->DrawVectorTiled(frame, x, y, xs, ys, across, down, left, top, right, bottom, colour, alpha);
  if (s->kind != kSpriteBitmap) return;
  frame = s->ReduceFrame(frame);
  if (frame < 0) return;
  const float ox = static_cast<float>(s->xOrigin), oy = static_cast<float>(s->yOrigin);
  const bool drawn = DrawFrame(
      s, frame,
      [&](TPageEntry* e) {
        return Draw_Quad<&Quads::tpeDrawTiled>(e, ox, oy, x, y, xs, ys, across, down, left, top, right, bottom, colour,
                                               alpha);
      },
      [&](int32_t id) {
        return Draw_Quad<&Quads::textureDrawTiled>(id, ox, oy, x, y, xs, ys, across, down, left, top, right, bottom,
                                                   colour, alpha);
      });
  if (!drawn) ReportFailure(s);
}

void Draw_SpriteExt(CInstance* self, int32_t sprite, int32_t frame, float x, float y, float xs, float ys, float angle,
                    uint32_t colour, float alpha) {
  // A cast, not FloorIndex: image_index 2.9 gives 2 and -0.5 gives 0. Without an instance the
  // negative frame goes on to ReduceFrame. A null sprite makes SpriteDraw return quietly, with no
  // error as in Draw_Self.
  if (frame < 0 && self) frame = static_cast<int32_t>(self->image_index);
  SpriteDraw(Sprite_Data(sprite), frame, x, y, xs, ys, angle, colour, alpha);
}

void Draw_Self(CInstance* i) {
  if (!i) return;
  const CSprite* s = Sprite_Data(i->sprite_index);
  if (!s) {
    Error_Show_Action("Trying to draw non-existing sprite.", false);
    return;
  }
  // Set just for the length of the draw, after the missing-sprite exit, so that exit needs no
  // cleanup. SpriteDraw's own early returns still come back here and reach the reset. The reset
  // writes null rather than an earlier value.
  g_DrawGame.room.drawnInstance = i;
  SpriteDraw(s, FloorIndex(i->image_index), i->x, i->y, i->image_xscale, i->image_yscale, i->image_angle,
             i->image_blend, i->image_alpha);
  g_DrawGame.room.drawnInstance = nullptr;
}

bool Sprite_ReadDrawArgs(CInstance* self, RValue* args, int32_t* sprite, int32_t* frame) {
  *frame = VXGetInt32(args, 1);
  // The substitution comes before the sprite is looked up, so both outputs are filled even when
  // the result is false. With no instance the frame stays negative.
  if (*frame < 0 && self) *frame = FloorIndex(self->image_index);
  *sprite = VXGetInt32(args, 0);
  if (!Sprite_Exists(*sprite)) {
    Error_Show_Action("Trying to draw non-existing sprite.", false);
    return false;
  }
  return true;
}

// ---- built-ins ----
namespace {

using namespace binder;

float Arg(RValue* a, int i) { return VXGetFloat(a, i); }
// Reads a signed integer and keeps its bits, so -1 becomes 0xFFFFFFFF.
uint32_t Col(RValue* a, int i) { return static_cast<uint32_t>(VXGetInt32(a, i)); }
// With no current room the size is 0, which leaves the tiled built-ins an area of no extent
// instead of a null dereference.
float RoomWidth() { return g_WorldGame.room ? static_cast<float>(g_WorldGame.room->width) : 0.0f; }
float RoomHeight() { return g_WorldGame.room ? static_cast<float>(g_WorldGame.room->height) : 0.0f; }

// Refuses vector and skeleton sprites for the forms that only draw bitmaps.
bool BitmapOnly(const CSprite* s, const char* name) {
  // The sprite must not be null; callers look it up and reject a missing one first.
  if (s->kind == kSpriteVector) {
    Error_Show_Action((std::string(name) + ": not supported for vector sprites").c_str(), false);
    return false;
  }
  if (s->kind == kSpriteSkeleton) {
    Error_Show_Action((std::string(name) + ": not supported for skeleton based sprites").c_str(), false);
    return false;
  }
  return true;
}

// Expects parameters named self and a, declares spr, frame and s in the caller's scope, and
// returns from the built-in itself when the sprite is missing. The last line has no semicolon
// because the use supplies it.
#define SPRITE_ARGS                                        \
  int32_t spr, frame;                                      \
  if (!Sprite_ReadDrawArgs(self, a, &spr, &frame)) return; \
  const CSprite* s = Sprite_Data(spr)

void F_DrawSprite(RValue*, CInstance* self, CInstance*, int, RValue* a) {
  SPRITE_ARGS;
  SpriteDrawSimple(s, frame, Arg(a, 2), Arg(a, 3));
}
void F_DrawSpriteExt(RValue*, CInstance* self, CInstance*, int, RValue* a) {
  SPRITE_ARGS;
  SpriteDraw(s, frame, Arg(a, 2), Arg(a, 3), Arg(a, 4), Arg(a, 5), Arg(a, 6), Col(a, 7), Arg(a, 8));
}
// Reads its own arguments instead of using SPRITE_ARGS: a negative frame is not replaced by the
// caller's image_index here. Arguments 2 to 9 are the four corners as x, y pairs and 10 is the
// alpha.
void F_DrawSpritePos(RValue*, CInstance*, CInstance*, int, RValue* a) {
  const int32_t frame = VXGetInt32(a, 1);
  const CSprite* s = Sprite_Data(VXGetInt32(a, 0));
  if (!s) {
    Error_Show_Action("Trying to draw non-existing sprite.", false);
    return;
  }
  if (!BitmapOnly(s, "draw_sprite_pos")) return;
  Sprite_DrawPos(s, frame, Arg(a, 2), Arg(a, 3), Arg(a, 4), Arg(a, 5), Arg(a, 6), Arg(a, 7), Arg(a, 8), Arg(a, 9),
                 0xFFFFFFFFu, Arg(a, 10));
}
void F_DrawSpriteStretched(RValue*, CInstance* self, CInstance*, int, RValue* a) {
  SPRITE_ARGS;
  Sprite_DrawStretched(s, frame, Arg(a, 2), Arg(a, 3), Arg(a, 4), Arg(a, 5), kWhite, Draw_GetAlpha());
}
void F_DrawSpriteStretchedExt(RValue*, CInstance* self, CInstance*, int, RValue* a) {
  SPRITE_ARGS;
  Sprite_DrawStretched(s, frame, Arg(a, 2), Arg(a, 3), Arg(a, 4), Arg(a, 5), Col(a, 6), Arg(a, 7));
}
void F_DrawSpritePart(RValue*, CInstance* self, CInstance*, int, RValue* a) {
  SPRITE_ARGS;
  // Sprite_DrawPart would skip these kinds silently; checking here gives the script a message with
  // the name of the routine.
  if (!BitmapOnly(s, "draw_sprite_part")) return;
  Sprite_DrawPart(s, frame, Arg(a, 2), Arg(a, 3), Arg(a, 4), Arg(a, 5), Arg(a, 6), Arg(a, 7), 1, 1, kWhite,
                  Draw_GetAlpha());
}
void F_DrawSpritePartExt(RValue*, CInstance* self, CInstance*, int, RValue* a) {
  SPRITE_ARGS;
  if (!BitmapOnly(s, "draw_sprite_part_ext")) return;
  Sprite_DrawPart(s, frame, Arg(a, 2), Arg(a, 3), Arg(a, 4), Arg(a, 5), Arg(a, 6), Arg(a, 7), Arg(a, 8), Arg(a, 9),
                  Col(a, 10), Arg(a, 11));
}
void F_DrawSpriteGeneral(RValue*, CInstance* self, CInstance*, int, RValue* a) {
  SPRITE_ARGS;
  if (!BitmapOnly(s, "draw_sprite_general")) return;
  // Arguments 2 to 5 are the region, 6 and 7 the position, 8 and 9 the scales, 10 the angle, 11 to
  // 14 the corner colours and 15 the alpha.
  Sprite_DrawGeneral(s, frame, Arg(a, 2), Arg(a, 3), Arg(a, 4), Arg(a, 5), Arg(a, 6), Arg(a, 7), Arg(a, 8), Arg(a, 9),
                     Arg(a, 10), Col(a, 11), Col(a, 12), Col(a, 13), Col(a, 14), Arg(a, 15));
}
void F_DrawSpriteTiled(RValue*, CInstance* self, CInstance*, int, RValue* a) {
  SPRITE_ARGS;
  // Tiles both ways over the whole room, from 0, 0 to its current size, which is read anew at each
  // call.
  Sprite_DrawTiled(s, frame, Arg(a, 2), Arg(a, 3), 1, 1, true, true, 0, 0, RoomWidth(), RoomHeight(), kWhite,
                   Draw_GetAlpha());
}
void F_DrawSpriteTiledExt(RValue*, CInstance* self, CInstance*, int, RValue* a) {
  SPRITE_ARGS;
  Sprite_DrawTiled(s, frame, Arg(a, 2), Arg(a, 3), Arg(a, 4), Arg(a, 5), true, true, 0, 0, RoomWidth(), RoomHeight(),
                   Col(a, 6), Arg(a, 7));
}
#undef SPRITE_ARGS

// A named array because a string literal cannot itself be a template argument.
constexpr char kNoBackgroundToDraw[] = "Trying to draw non-existing background.";
using Background = Handle<BackgroundKind<kNoBackgroundToDraw>>;

// A draw of the background with the arguments as read; what it answers is
// not the routine's result.
template <auto Method, class... P>
void OnBackground(Background b, P... p) {
  ((*b).*Method)(p...);
}
// The short background forms need wrappers of their own, since white and the current draw alpha
// are supplied at the time of the call and do not come from the script.
void DrawBackgroundStretched(Background b, float x, float y, float w, float h) {
  b->DrawStretched(x, y, w, h, kWhite, Draw_GetAlpha());
}
void DrawBackgroundPart(Background b, float left, float top, float w, float h, float x, float y) {
  b->DrawPart(left, top, w, h, x, y, 1, 1, kWhite, Draw_GetAlpha());
}
void DrawBackgroundTiled(Background b, float x, float y) {
  b->DrawTiled(x, y, 1, 1, true, true, 0, 0, RoomWidth(), RoomHeight(), kWhite, Draw_GetAlpha());
}
void DrawBackgroundTiledExt(Background b, float x, float y, float xs, float ys, Int32Bits colour, float alpha) {
  b->DrawTiled(x, y, xs, ys, true, true, 0, 0, RoomWidth(), RoomHeight(), colour, alpha);
}

using F = float;
using C = Int32Bits;

// The sprite forms read the frame before the sprite and nothing more once
// the sprite is missing, so they read their own arguments.
const BuiltinEntry kSpriteDraws[] = {
    Bind<+[](Self self) { Draw_Self(self.instance); }>("draw_self"),
    Raw("draw_sprite", F_DrawSprite, 4),
    Raw("draw_sprite_ext", F_DrawSpriteExt, 9, true),
    Raw("draw_sprite_pos", F_DrawSpritePos, 11),
    Raw("draw_sprite_stretched", F_DrawSpriteStretched, 6),
    Raw("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, true),
    Raw("draw_sprite_part", F_DrawSpritePart, 8),
    Raw("draw_sprite_part_ext", F_DrawSpritePartExt, 12, true),
    Raw("draw_sprite_general", F_DrawSpriteGeneral, 16, true),
    Raw("draw_sprite_tiled", F_DrawSpriteTiled, 4),
    Raw("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, true),
    Bind<OnBackground<&CBackground::Draw, F, F>>("draw_background"),
    Bind<OnBackground<&CBackground::DrawExt, F, F, F, F, F, C, F>>("draw_background_ext", true),
    Bind<DrawBackgroundStretched>("draw_background_stretched"),
    Bind<OnBackground<&CBackground::DrawStretched, F, F, F, F, C, F>>("draw_background_stretched_ext", true),
    Bind<DrawBackgroundPart>("draw_background_part"),
    Bind<OnBackground<&CBackground::DrawPart, F, F, F, F, F, F, F, F, C, F>>("draw_background_part_ext", true),
    Bind<OnBackground<&CBackground::DrawGeneral, F, F, F, F, F, F, F, F, F, C, C, C, C, F>>("draw_background_general",
                                                                                            true),
    Bind<DrawBackgroundTiled>("draw_background_tiled"),
    Bind<DrawBackgroundTiledExt>("draw_background_tiled_ext", true),
};

}  // namespace

// The table and its handlers are local to the unnamed namespace, so other files reach them through
// this call.
void Draw_RegisterSpriteBuiltins() { Builtin_Register(kSpriteDraws); }
