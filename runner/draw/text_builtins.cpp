// The texture queries and the font and text built-ins of the Graphic group.
#include <cmath>
#include <unordered_map>

#include "runner/core/args.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/core/value.h"
#include "runner/draw/graphic_group.h"
#include "runner/draw/background.h"
#include "runner/draw/font.h"
#include "runner/draw/sprite.h"
#include "runner/draw/text.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/shell/error_report.h"
#include "runner/world/instance.h"

namespace {

// One live handle per page entry, so asking twice hands out the same value.
std::unordered_map<TPageEntry*, int32_t> g_entryHandles;
int32_t HandleOf(TPageEntry* e) {
  auto it = g_entryHandles.find(e);
  if (it != g_entryHandles.end() && GR_TPE_FromHandle(it->second) == e) return it->second;
  const int32_t h = GR_TPE_Register(e);
  g_entryHandles[e] = h;
  return h;
}

void SetHandle(RValue* r, TPageEntry* e, int32_t textureId) {
  const int32_t value = e ? HandleOf(e) : textureId;
  *r = MakePtr(reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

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

CSprite* SpriteArg(RValue* a, CInstance* self, int32_t* frame) {
  CSprite* s = Sprite_Data(VXGetInt32(a, 0));
  *frame = VXGetInt32(a, 1);
  if (*frame < 0 && self) *frame = static_cast<int32_t>(std::floor(self->image_index));
  return s;
}

void F_SpriteGetTexture(RValue* r, CInstance* self, CInstance*, int, RValue* a) {
  int32_t frame = 0;
  CSprite* s = SpriteArg(a, self, &frame);
  if (!s) return Error_Show_Action(kNoSprite, false);
  if (s->kind == kSpriteVector) {
    *r = MakeReal(-1);
    return Error_Show_Action("sprite_get_texture: not supported for vector sprites", false);
  }
  if (s->kind == kSpriteSkeleton) {
    *r = MakeReal(-1);
    return Error_Show_Action("sprite_get_texture: not supported for skeleton based sprites", false);
  }
  SetHandle(r, s->GetEntry(frame), s->GetTextureId(frame));
}

void F_SpriteGetUvs(RValue* r, CInstance* self, CInstance*, int, RValue* a) {
  int32_t frame = 0;
  CSprite* s = SpriteArg(a, self, &frame);
  if (!s) return Error_Show_Action(kNoSprite, false);
  if (s->kind != kSpriteBitmap) return Error_Show_Action("sprite_get_uvs: not supported for vector sprites", false);
  const TPageEntry* e = s->HasPackageFrames() ? s->GetEntry(frame) : nullptr;
  double v[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  if (EntryUVs(e, v)) {
    v[4] = e->targetX;
    v[5] = e->targetY;
    v[6] = e->boundWidth ? static_cast<double>(e->width) / e->boundWidth : 1;
    v[7] = e->boundHeight ? static_cast<double>(e->height) / e->boundHeight : 1;
  }
  SetReals(r, v, 8);
}

void F_BackgroundGetTexture(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  CBackground* b = Background_Data(VXGetInt32(a, 0));
  if (!b) return Error_Show_Action("Trying to get texture from non-existing background.", false);
  SetHandle(r, b->GetEntry(), b->GetTextureId());
}
void F_BackgroundGetUvs(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  CBackground* b = Background_Data(VXGetInt32(a, 0));
  if (!b) return Error_Show_Action("Trying to get texture from non-existing background.", false);
  Uvs4(r, b->GetEntry());
}
void F_FontGetTexture(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  CFontKW* f = Font_Data(VXGetInt32(a, 0));
  if (!f) return Error_Show_Action("trying to get texture from non-existing font", false);
  SetHandle(r, f->Entry(), f->TextureId());
}
void F_FontGetUvs(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  CFontKW* f = Font_Data(VXGetInt32(a, 0));
  if (!f) return Error_Show_Action("trying to get texture from non-existing font", false);
  Uvs4(r, f->Entry());
}

int32_t TextureArg(RValue* a, int i) { return static_cast<int32_t>(VXGetPtrOrInt(a, i)); }
void F_TextureExists(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  *r = MakeReal(GR_Texture_Exists(TextureArg(a, 0)) ? 1 : 0);
}
void F_TextureGetWidth(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  TPageEntry* e = nullptr;
  int32_t id = -1;
  if (!GR_TextureHandle_Resolve(TextureArg(a, 0), &e, &id)) return void(*r = MakeReal(0));
  *r = MakeReal(e ? (GR_Texture_GetSlot(e->texture) ? e->width / static_cast<double>(GR_Texture_GetSlot(e->texture)->width) : 0)
                  : GR_Texture_GetWidth(id));
}
void F_TextureGetHeight(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  TPageEntry* e = nullptr;
  int32_t id = -1;
  if (!GR_TextureHandle_Resolve(TextureArg(a, 0), &e, &id)) return void(*r = MakeReal(0));
  *r = MakeReal(e ? (GR_Texture_GetSlot(e->texture) ? e->height / static_cast<double>(GR_Texture_GetSlot(e->texture)->height) : 0)
                  : GR_Texture_GetHeight(id));
}
void F_TextureSetInterpolation(RValue*, CInstance*, CInstance*, int, RValue* a) {
  GR_Texture_SetInterpolation(VXGetBool(a, 0));
}
void F_TextureSetInterpolationExt(RValue*, CInstance*, CInstance*, int, RValue* a) {
  GR_Texture_SetInterpolationExt(static_cast<uint32_t>(VXGetInt32(a, 0)), VXGetBool(a, 1));
}
void F_TextureSetBlending(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_Texture_SetBlending(VXGetBool(a, 0)); }
void F_TextureSetRepeat(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_Texture_SetRepeat(VXGetBool(a, 0)); }
void F_TextureSetRepeatExt(RValue*, CInstance*, CInstance*, int, RValue* a) {
  GR_Texture_SetRepeatExt(static_cast<uint32_t>(VXGetInt32(a, 0)), VXGetBool(a, 1));
}
void F_TexturePreload(RValue*, CInstance*, CInstance*, int, RValue* a) {
  TPageEntry* e = nullptr;
  int32_t id = -1;
  if (GR_TextureHandle_Resolve(TextureArg(a, 0), &e, &id)) GR_Texture_Preload(e ? e->texture : id);
}
void F_TextureSetPriority(RValue*, CInstance*, CInstance*, int, RValue* a) {
  TPageEntry* e = nullptr;
  int32_t id = -1;
  if (GR_TextureHandle_Resolve(TextureArg(a, 0), &e, &id))
    GR_Texture_SetPriority(e ? e->texture : id, static_cast<uint32_t>(VXGetInt32(a, 1)));
}

void F_DrawSetFont(RValue*, CInstance*, CInstance*, int, RValue* a) { Draw_SetFont(VXGetInt32(a, 0)); }
void F_DrawSetHalign(RValue*, CInstance*, CInstance*, int, RValue* a) { Draw_SetAlignH(VXGetInt32(a, 0)); }
void F_DrawSetValign(RValue*, CInstance*, CInstance*, int, RValue* a) { Draw_SetAlignV(VXGetInt32(a, 0)); }

void F_StringWidth(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  const char* s = VXGetString(a, 0);
  *r = MakeReal(Text_StringWidth(s, -1, -1));
}
void F_StringHeight(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  const char* s = VXGetString(a, 0);
  *r = MakeReal(Text_StringHeight(s, -1, -1));
}
void F_StringWidthExt(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  const char* s = VXGetString(a, 0);
  *r = MakeReal(Text_StringWidth(s, VXGetInt32(a, 1), VXGetInt32(a, 2)));
}
void F_StringHeightExt(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  const char* s = VXGetString(a, 0);
  *r = MakeReal(Text_StringHeight(s, VXGetInt32(a, 1), VXGetInt32(a, 2)));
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

float F(RValue* a, int i) { return VXGetFloat(a, i); }
int32_t I(RValue* a, int i) { return VXGetInt32(a, i); }
uint32_t C(RValue* a, int i) { return static_cast<uint32_t>(VXGetInt32(a, i)); }

void F_DrawText(RValue*, CInstance*, CInstance*, int, RValue* a) {
  ValueText t(&a[2]);
  Draw_TextExt(F(a, 0), F(a, 1), t.start, -1, -1);
}
void F_DrawTextExt(RValue*, CInstance*, CInstance*, int, RValue* a) {
  ValueText t(&a[2]);
  Draw_TextExt(F(a, 0), F(a, 1), t.start, I(a, 3), I(a, 4));
}
void F_DrawTextTransformed(RValue*, CInstance*, CInstance*, int, RValue* a) {
  ValueText t(&a[2]);
  Draw_TextExtTransformed(F(a, 0), F(a, 1), t.start, -1, -1, F(a, 3), F(a, 4), F(a, 5));
}
void F_DrawTextExtTransformed(RValue*, CInstance*, CInstance*, int, RValue* a) {
  ValueText t(&a[2]);
  Draw_TextExtTransformed(F(a, 0), F(a, 1), t.start, I(a, 3), I(a, 4), F(a, 5), F(a, 6), F(a, 7));
}
void F_DrawTextColour(RValue*, CInstance*, CInstance*, int, RValue* a) {
  ValueText t(&a[2]);
  Draw_TextExtColour(F(a, 0), F(a, 1), t.start, -1, -1, C(a, 3), C(a, 4), C(a, 5), C(a, 6), F(a, 7));
}
void F_DrawTextExtColour(RValue*, CInstance*, CInstance*, int, RValue* a) {
  ValueText t(&a[2]);
  Draw_TextExtColour(F(a, 0), F(a, 1), t.start, I(a, 3), I(a, 4), C(a, 5), C(a, 6), C(a, 7), C(a, 8), F(a, 9));
}
void F_DrawTextTransformedColour(RValue*, CInstance*, CInstance*, int, RValue* a) {
  ValueText t(&a[2]);
  Draw_TextExtTransformedColour(F(a, 0), F(a, 1), t.start, -1, -1, F(a, 3), F(a, 4), F(a, 5), C(a, 6), C(a, 7),
                                C(a, 8), C(a, 9), F(a, 10));
}
void F_DrawTextExtTransformedColour(RValue*, CInstance*, CInstance*, int, RValue* a) {
  ValueText t(&a[2]);
  Draw_TextExtTransformedColour(F(a, 0), F(a, 1), t.start, I(a, 3), I(a, 4), F(a, 5), F(a, 6), F(a, 7), C(a, 8),
                                C(a, 9), C(a, 10), C(a, 11), F(a, 12));
}

}  // namespace

void Draw_RegisterTextBuiltins() {
  struct Entry {
    const char* name;
    BuiltinRoutine routine;
    int32_t args;
  };
  static const Entry table[] = {
      {"sprite_get_texture", F_SpriteGetTexture, 2},
      {"sprite_get_uvs", F_SpriteGetUvs, 2},
      {"background_get_texture", F_BackgroundGetTexture, 1},
      {"background_get_uvs", F_BackgroundGetUvs, 2},
      {"font_get_texture", F_FontGetTexture, 1},
      {"font_get_uvs", F_FontGetUvs, 2},
      {"texture_exists", F_TextureExists, 1},
      {"texture_get_width", F_TextureGetWidth, 1},
      {"texture_get_height", F_TextureGetHeight, 1},
      {"texture_set_interpolation", F_TextureSetInterpolation, 1},
      {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2},
      {"texture_set_blending", F_TextureSetBlending, 1},
      {"texture_set_repeat", F_TextureSetRepeat, 1},
      {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2},
      {"texture_preload", F_TexturePreload, 1},
      {"texture_set_priority", F_TextureSetPriority, 2},
      {"draw_set_font", F_DrawSetFont, 1},
      {"draw_set_halign", F_DrawSetHalign, 1},
      {"draw_set_valign", F_DrawSetValign, 1},
      {"string_width", F_StringWidth, 1},
      {"string_height", F_StringHeight, 1},
      {"string_width_ext", F_StringWidthExt, 3},
      {"string_height_ext", F_StringHeightExt, 3},
      {"draw_text", F_DrawText, 3},
      {"draw_text_ext", F_DrawTextExt, 5},
      {"draw_text_transformed", F_DrawTextTransformed, 6},
      {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
      {"draw_text_colour", F_DrawTextColour, 8},
      {"draw_text_color", F_DrawTextColour, 8},
      {"draw_text_ext_colour", F_DrawTextExtColour, 10},
      {"draw_text_ext_color", F_DrawTextExtColour, 10},
      {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
      {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
      {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
      {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
  };
  for (const auto& e : table) Draw_AddBuiltin(e.name, e.routine, e.args, false);
}
