// The texture queries and the font and text built-ins of the Graphic group.
#include <algorithm>
#include <cmath>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/core/value.h"
#include "runner/draw/background.h"
#include "runner/draw/font.h"
#include "runner/draw/overlay.h"
#include "runner/draw/sprite.h"
#include "runner/draw/text.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/shell/error_report.h"
#include "runner/world/instance.h"
#include "runner/draw/draw_lifetime.h"

namespace {

using namespace binder;

// A handle lives while the resource it came from still shows its entry: a
// sprite, background or font deleted or replaced (a new object in its slot,
// or other frames or another page entry in the same one) leaves its handles
// stale, and they are refused from then on.
bool SpriteStillShows(const void* owner, int32_t index, const TPageEntry* e) {
  const CSprite* s = Sprite_Data(index);
  return s && s == owner && s->HasPackageFrames() &&
         std::find(s->entries.begin(), s->entries.end(), e) != s->entries.end();
}
bool BackgroundStillShows(const void* owner, int32_t index, const TPageEntry* e) {
  const CBackground* b = Background_Data(index);
  return b && b == owner && b->GetEntry() == e;
}
bool FontStillShows(const void* owner, int32_t index, const TPageEntry* e) {
  const CFontKW* f = Font_Data(index);
  return f && f == owner && f->Entry() == e;
}

// Asking again for the same resource's entry hands out the same handle while
// it lives.
int32_t HandleOf(TPageEntry* e, TPageOwnerCheck stillShown, const void* owner, int32_t index) {
  const EntryHandleKey key{owner, e};
  auto it = g_DrawGame.entryHandles.find(key);
  if (it != g_DrawGame.entryHandles.end() && GR_TPE_FromHandle(it->second) == e) return it->second;
  const int32_t h = GR_TPE_RegisterFor(e, stillShown, owner, index);
  g_DrawGame.entryHandles[key] = h;
  return h;
}

void SetHandle(RValue* r, int32_t value) { *r = MakePtr(reinterpret_cast<void*>(static_cast<intptr_t>(value))); }

void SetReals(RValue* r, const double* values, int n) {
  r->kind = KIND_ARRAY;
  r->flags = 0;
  r->arr = RefArray_Create(r);
  for (int i = 0; i < n; ++i) {
    const RValue v = MakeReal(values[i]);
    RefArray_SetElement(r, &v, i);
  }
}

// x / TW, y / TH, (x + target width) / TW, (y + target height) / TH, with the
// inverse sizes rounded to single precision first.
bool EntryUVs(const TPageEntry* e, double out[4]) {
  const TextureSlot* s = e ? GR_Texture_GetSlot(e->texture) : nullptr;
  if (!s) return false;
  const double iw = static_cast<float>(1.0 / s->width), ih = static_cast<float>(1.0 / s->height);
  out[0] = e->x * iw;
  out[1] = e->y * ih;
  out[2] = (e->x + e->targetWidth) * iw;
  out[3] = (e->y + e->targetHeight) * ih;
  return true;
}

void Uvs4(RValue* r, const TPageEntry* e) {
  double v[4] = {0, 0, 1, 1};
  EntryUVs(e, v);
  SetReals(r, v, 4);
}

const char* kNoSprite = "Trying to get texture from non-existing sprite.";

RValue SpriteGetTexture(int32_t sprite, int32_t frame, Self self) {
  CSprite* s = Sprite_Data(sprite);
  if (frame < 0 && self.instance) frame = static_cast<int32_t>(std::floor(self.instance->image_index));
  RValue r = MakeUndefined();
  if (!s) {
    Error_Show_Action(kNoSprite, false);
  } else if (s->kind == kSpriteVector) {
    r = MakeReal(-1);
    Error_Show_Action("sprite_get_texture: not supported for vector sprites", false);
  } else if (s->kind == kSpriteSkeleton) {
    r = MakeReal(-1);
    Error_Show_Action("sprite_get_texture: not supported for skeleton based sprites", false);
  } else {
    // Entries a run-time sprite made for its own frames are for drawing; its
    // frames are handed out as their texture ids.
    TPageEntry* e = s->HasPackageFrames() ? s->GetEntry(frame) : nullptr;
    SetHandle(&r, e ? HandleOf(e, SpriteStillShows, s, sprite) : s->GetTextureId(frame));
  }
  return r;
}

// The uv routines build their array in the result block, which owns it.
// The frame is taken modulo the frame count, a negative one too.
void F_SpriteGetUvs(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  CSprite* s = Sprite_Data(VXGetInt32(a, 0));
  const int32_t frame = VXGetInt32(a, 1);
  if (!s) return Error_Show_Action(kNoSprite, false);
  if (s->kind != kSpriteBitmap) return Error_Show_Action("sprite_get_uvs: not supported for vector sprites", false);
  const TPageEntry* e = s->HasPackageFrames() ? s->GetEntry(frame) : nullptr;
  double v[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  if (EntryUVs(e, v)) {
    v[4] = e->targetX;
    v[5] = e->targetY;
    // An entry without a full-image size is taken as storing all of it,
    // where the share would be a division by 0.
    v[6] = e->boundWidth ? static_cast<double>(e->width) / e->boundWidth : 1;
    v[7] = e->boundHeight ? static_cast<double>(e->height) / e->boundHeight : 1;
  }
  SetReals(r, v, 8);
}

constexpr char kNoBackgroundTexture[] = "Trying to get texture from non-existing background.";
constexpr char kNoFontTexture[] = "trying to get texture from non-existing font";
using BackgroundOfTexture = BackgroundKind<kNoBackgroundTexture>;
using FontOfTexture = FontKind<kNoFontTexture>;

RValue BackgroundGetTexture(int32_t index) {
  RValue r = MakeUndefined();
  if (CBackground* b = BackgroundOfTexture::Find(index)) {
    TPageEntry* e = b->GetEntry();
    SetHandle(&r, e ? HandleOf(e, BackgroundStillShows, b, index) : b->GetTextureId());
  }
  return r;
}
void F_BackgroundGetUvs(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  if (const CBackground* b = BackgroundOfTexture::Find(VXGetInt32(a, 0))) Uvs4(r, b->GetEntry());
}
RValue FontGetTexture(int32_t index) {
  RValue r = MakeUndefined();
  if (CFontKW* f = FontOfTexture::Find(index)) {
    TPageEntry* e = f->Entry();
    SetHandle(&r, e ? HandleOf(e, FontStillShows, f, index) : f->TextureId());
  }
  return r;
}
void F_FontGetUvs(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  if (const CFontKW* f = FontOfTexture::Find(VXGetInt32(a, 0))) Uvs4(r, f->Entry());
}

// Texture arguments are handles: a number or a pointer, taken to 32 bits.
bool TextureExists(PtrOrInt texture) { return GR_Texture_Exists(static_cast<int32_t>(texture)); }

// The size, preload and priority queries take a texture id: a page-entry
// handle names no texture there (its size is 1, the others do nothing).
double TextureGetWidth(PtrOrInt texture) { return GR_Texture_GetWidth(static_cast<int32_t>(texture)); }
double TextureGetHeight(PtrOrInt texture) { return GR_Texture_GetHeight(static_cast<int32_t>(texture)); }
void TexturePreload(PtrOrInt texture) { GR_Texture_Preload(static_cast<int32_t>(texture)); }
// Both arguments are read whatever the texture; a value that names no texture
// in use sets nothing.
void TextureSetPriority(PtrOrInt texture, Int32Bits priority) {
  GR_Texture_SetPriority(static_cast<int32_t>(texture), priority);
}

// The text of any value, as draw_text shows it.
struct ValueText {
  explicit ValueText(const RValue* v) : start(static_cast<char*>(KW_ALLOC_ZERO(1024))), cursor(start) {
    RValue_AppendText(&cursor, &start, &capacity, v);
  }
  ~ValueText() { KW_FREE(start); }
  ValueText(const ValueText&) = delete;
  ValueText& operator=(const ValueText&) = delete;
  char* start;
  char* cursor;
  int32_t capacity = 1024;
};

// draw_text and draw_text_ext are timed on the debug overlay's bar.
void DrawText(float x, float y, const RValue& text) {
  const ValueText utf8(&text);
  OverlayTimedSection timed(kOverlayTextColour, "Text");
  Draw_TextExt(x, y, utf8.start, -1, -1);
}
void DrawTextExt(float x, float y, const RValue& text, int32_t sep, int32_t width) {
  const ValueText utf8(&text);
  OverlayTimedSection timed(kOverlayTextColour, "Text");
  Draw_TextExt(x, y, utf8.start, sep, width);
}
void DrawTextTransformed(float x, float y, const RValue& text, float xs, float ys, float angle) {
  Draw_TextExtTransformed(x, y, ValueText(&text).start, -1, -1, xs, ys, angle);
}
void DrawTextExtTransformed(float x, float y, const RValue& text, int32_t sep, int32_t width, float xs, float ys,
                            float angle) {
  Draw_TextExtTransformed(x, y, ValueText(&text).start, sep, width, xs, ys, angle);
}
void DrawTextColour(float x, float y, const RValue& text, Int32Bits c1, Int32Bits c2, Int32Bits c3, Int32Bits c4,
                    float alpha) {
  Draw_TextExtColour(x, y, ValueText(&text).start, -1, -1, c1, c2, c3, c4, alpha);
}
void DrawTextExtColour(float x, float y, const RValue& text, int32_t sep, int32_t width, Int32Bits c1, Int32Bits c2,
                       Int32Bits c3, Int32Bits c4, float alpha) {
  Draw_TextExtColour(x, y, ValueText(&text).start, sep, width, c1, c2, c3, c4, alpha);
}
void DrawTextTransformedColour(float x, float y, const RValue& text, float xs, float ys, float angle, Int32Bits c1,
                               Int32Bits c2, Int32Bits c3, Int32Bits c4, float alpha) {
  Draw_TextExtTransformedColour(x, y, ValueText(&text).start, -1, -1, xs, ys, angle, c1, c2, c3, c4, alpha);
}
void DrawTextExtTransformedColour(float x, float y, const RValue& text, int32_t sep, int32_t width, float xs, float ys,
                                  float angle, Int32Bits c1, Int32Bits c2, Int32Bits c3, Int32Bits c4, float alpha) {
  Draw_TextExtTransformedColour(x, y, ValueText(&text).start, sep, width, xs, ys, angle, c1, c2, c3, c4, alpha);
}

const BuiltinEntry kTextGroup[] = {
    Raw("sprite_get_uvs", F_SpriteGetUvs, 2, true),
    Raw("background_get_uvs", F_BackgroundGetUvs, 2, true),
    Raw("font_get_uvs", F_FontGetUvs, 2, true),
    Bind<SpriteGetTexture>("sprite_get_texture", true),
    Bind<BackgroundGetTexture>("background_get_texture", true),
    Bind<FontGetTexture>("font_get_texture", true),
    Bind<TextureExists>("texture_exists", true),
    Bind<GR_Texture_SetInterpolation>("texture_set_interpolation", true),
    Bind<+[](Int32Bits stage, bool on) { GR_Texture_SetInterpolationExt(stage, on); }>("texture_set_interpolation_ext",
                                                                                       true),
    Bind<GR_Texture_SetBlending>("texture_set_blending", true),
    Bind<GR_Texture_SetRepeat>("texture_set_repeat", true),
    Bind<+[](Int32Bits stage, bool on) { GR_Texture_SetRepeatExt(stage, on); }>("texture_set_repeat_ext", true),
    Bind<TextureGetWidth>("texture_get_width", true),
    Bind<TextureGetHeight>("texture_get_height", true),
    Bind<TexturePreload>("texture_preload", true),
    Bind<TextureSetPriority>("texture_set_priority", true),
    Bind<Draw_SetFont>("draw_set_font"),
    Bind<Draw_SetAlignH>("draw_set_halign"),
    Bind<Draw_SetAlignV>("draw_set_valign"),
    Bind<+[](const char* text) { return Text_StringWidth(text, -1, -1); }>("string_width"),
    Bind<+[](const char* text) { return Text_StringHeight(text, -1, -1); }>("string_height"),
    Bind<Text_StringWidth>("string_width_ext"),
    Bind<Text_StringHeight>("string_height_ext"),
    Bind<DrawText>("draw_text"),
    Bind<DrawTextExt>("draw_text_ext"),
    Bind<DrawTextTransformed>("draw_text_transformed", true),
    Bind<DrawTextExtTransformed>("draw_text_ext_transformed", true),
    Bind<DrawTextColour>("draw_text_color", true),
    Bind<DrawTextColour>("draw_text_colour", true),
    Bind<DrawTextTransformedColour>("draw_text_transformed_color", true),
    Bind<DrawTextTransformedColour>("draw_text_transformed_colour", true),
    Bind<DrawTextExtColour>("draw_text_ext_color", true),
    Bind<DrawTextExtColour>("draw_text_ext_colour", true),
    Bind<DrawTextExtTransformedColour>("draw_text_ext_transformed_color", true),
    Bind<DrawTextExtTransformedColour>("draw_text_ext_transformed_colour", true),
};

}  // namespace

void Draw_RegisterTextBuiltins() { Builtin_Register(kTextGroup); }
