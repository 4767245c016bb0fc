#include "runner/app/resource_group.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runner/audio/audio.h"
#include "runner/audio/legacy_sound.h"
#include "runner/core/args.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/draw/background.h"
#include "runner/draw/font.h"
#include "runner/draw/skeleton_sprite.h"
#include "runner/draw/sprite.h"
#include "runner/draw/sprite_runtime.h"
#include "runner/draw/surface.h"
#include "runner/gfx/bitmap.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/texture.h"
#include "runner/shell/error_report.h"
#include "runner/files/paths.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/path.h"
#include "runner/world/room.h"
#include "runner/world/script_list.h"
#include "runner/world/timeline.h"

namespace {

constexpr const char* kUndefinedName = "<undefined>";

int32_t I(RValue* a, int i) { return VXGetInt32(a, i); }
bool B(RValue* a, int i) { return VXGetBool(a, i); }
float F(RValue* a, int i) { return VXGetFloat(a, i); }
const char* S(RValue* a, int i) { return VXGetString(a, i); }
void SetReal(RValue* r, double v) { *r = MakeReal(v); }
void SetBool(RValue* r, bool b) { *r = MakeReal(b ? 1.0 : 0.0); }
void SetText(RValue* r, const char* text) { RValue_SetString(r, text ? text : ""); }
void Report(const char* text) { Error_Show_Action(text, false); }

// ---- sprites ----

// Every instance of the current room, active or not, that shows the sprite
// recomputes its bounding box before it is next used.
void FlagInstancesChanged(int32_t sprite) {
  if (!g_World.room) return;
  for (InstanceChain* chain : {&g_World.room->active, &g_World.room->deactivatedList}) {
    for (CInstance* i = chain->head; i; i = i->next) {
      if (i->sprite_index == sprite) i->bboxDirty = 1;
    }
  }
}

// Reads an image file from the save area, else the game's folder.
bool ReadImageFile(const char* name, std::vector<uint8_t>& bytes) {
  if (!name || !*name) return false;
  return LoadSave_ReadSaveFile(name, bytes) || LoadSave_ReadBundleFile(name, bytes);
}

// Fills a sprite with the frames of an image strip (frames side by side).
// False when the file cannot be read or decoded; the sprite then has no frames.
bool LoadSpriteStrip(CSprite* s, const char* file, int32_t frames, bool precise, bool transparent, bool smooth,
                     bool preload, int32_t xorig, int32_t yorig) {
  s->Clear();
  if (file && Sprite_LoadSkeletonFile(s, file)) {
    s->xOrigin = xorig;
    s->yOrigin = yorig;
    return true;
  }
  if (file && std::string_view(file).ends_with(".vxs")) return s->LoadVectorFile(file, xorig, yorig);
  s->precise = precise;
  s->transparent = transparent;
  s->smooth = smooth;
  s->preload = preload;
  s->xOrigin = xorig;
  s->yOrigin = yorig;
  std::vector<uint8_t> bytes;
  if (!ReadImageFile(file, bytes) || bytes.empty()) return false;
  int32_t w = 0, h = 0;
  uint32_t* pixels = Image_DecodeAny(bytes.data(), static_cast<uint32_t>(bytes.size()), &w, &h);
  if (!pixels) return false;
  const int32_t n = std::max(1, frames);
  const int32_t fw = w / n;
  if (fw <= 0 || h <= 0) {
    MemoryManager::Free(pixels);
    return false;
  }
  s->width = fw;
  s->height = h;
  for (int32_t f = 0; f < n; ++f) {
    auto bitmap = std::make_unique<CBitmap32>(fw, h, 0);
    for (int32_t y = 0; y < h; ++y) {
      std::memcpy(bitmap->GetData() + static_cast<size_t>(y) * fw, pixels + static_cast<size_t>(y) * w + f * fw,
                  static_cast<size_t>(fw) * 4);
    }
    if (transparent) bitmap->MakeTransparent();
    if (smooth) bitmap->SmoothEdges();
    s->bitmaps.push_back(std::move(bitmap));
  }
  MemoryManager::Free(pixels);
  s->frameCount = n;
  s->InitTextures();
  s->CreateTexturePageEntries();
  s->ComputeBoundingBox();
  s->CreateMasks();
  s->ComputeCullRadius();
  return true;
}

int32_t FirstFreeSprite() {
  for (int32_t i = 0; i < Sprite_Count(); ++i) {
    if (!Sprite_Exists(i)) return i;
  }
  return Sprite_Count();
}

int32_t FirstFreeBackground() {
  for (int32_t i = 0; i < Background_Count(); ++i) {
    if (!Background_Exists(i)) return i;
  }
  return Background_Count();
}

BUILTIN_ROUTINE(F_SpriteExists) { SetBool(result, Sprite_Exists(I(args, 0))); }
BUILTIN_ROUTINE(F_SpriteGetName) {
  const CSprite* s = Sprite_Data(I(args, 0));
  SetText(result, s ? s->name.c_str() : kUndefinedName);
}

// Number getters of a sprite: -1 for a missing one.
template <int32_t (*Get)(const CSprite&)>
BUILTIN_ROUTINE(F_SpriteInt) {
  const CSprite* s = Sprite_Data(I(args, 0));
  SetReal(result, s ? Get(*s) : -1);
}
int32_t SprNumber(const CSprite& s) { return s.frameCount; }
int32_t SprWidth(const CSprite& s) { return s.width; }
int32_t SprHeight(const CSprite& s) { return s.height; }
int32_t SprXOff(const CSprite& s) { return s.xOrigin; }
int32_t SprYOff(const CSprite& s) { return s.yOrigin; }
int32_t SprTransparent(const CSprite& s) { return s.transparent; }
int32_t SprSmooth(const CSprite& s) { return s.smooth; }
int32_t SprPreload(const CSprite& s) { return s.preload; }
int32_t SprPrecise(const CSprite& s) { return s.precise; }
int32_t SprBBoxMode(const CSprite& s) { return s.bboxMode; }
int32_t SprBBoxLeft(const CSprite& s) { return s.bbox.left; }
int32_t SprBBoxTop(const CSprite& s) { return s.bbox.top; }
int32_t SprBBoxRight(const CSprite& s) { return s.bbox.right; }
int32_t SprBBoxBottom(const CSprite& s) { return s.bbox.bottom; }

BUILTIN_ROUTINE(F_SpriteSetOffset) {
  const int32_t index = I(args, 0);
  CSprite* s = Sprite_Data(index);
  if (!s) return;
  s->xOrigin = I(args, 1);
  s->yOrigin = I(args, 2);
  s->ComputeCullRadius();
  FlagInstancesChanged(index);
}
BUILTIN_ROUTINE(F_SpriteSetBBoxMode) {
  const int32_t index = I(args, 0);
  if (CSprite* s = Sprite_Data(index)) {
    s->SetBoundingBoxMode(I(args, 1));
    FlagInstancesChanged(index);
  }
}
BUILTIN_ROUTINE(F_SpriteSetBBox) {
  const int32_t index = I(args, 0);
  if (CSprite* s = Sprite_Data(index)) {
    s->SetBoundingBox(I(args, 1), I(args, 2), I(args, 3), I(args, 4));
    FlagInstancesChanged(index);
  }
}
BUILTIN_ROUTINE(F_SpriteSetPrecise) {
  const int32_t index = I(args, 0);
  const bool precise = I(args, 1) > 0;
  CSprite* s = Sprite_Data(index);
  if (!s) return;
  if (precise && s->kind == kSpriteVector && !s->MasksPresent()) {
    Report("sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated");
    return;
  }
  s->SetPrecise(precise);
  FlagInstancesChanged(index);
}

BUILTIN_ROUTINE(F_SpriteAdd) {
  if (!Builtin_ArgCountIn(argc, 6, 8)) return;
  auto* s = new CSprite();
  if (argc >= 8) {
    LoadSpriteStrip(s, S(args, 0), I(args, 1), B(args, 2), B(args, 3), B(args, 4), B(args, 5), I(args, 6),
                    I(args, 7));
  } else {
    LoadSpriteStrip(s, S(args, 0), I(args, 1), false, B(args, 2), B(args, 3), false, I(args, 4), I(args, 5));
  }
  const int32_t index = FirstFreeSprite();
  s->name = "__newsprite" + std::to_string(index);
  Sprite_Set(index, s);
  SetReal(result, index);
}

BUILTIN_ROUTINE(F_SpriteReplace) {
  if (!Builtin_ArgCountIn(argc, 7, 9)) return;
  const int32_t index = I(args, 0);
  if (!Sprite_Exists(index) || (argc != 7 && argc != 9)) return SetReal(result, -1);
  bool ok;
  if (argc == 9) {
    ok = Sprite_Replace(index, S(args, 1), I(args, 2), B(args, 3), B(args, 4), B(args, 5), B(args, 6), I(args, 7),
                        I(args, 8));
  } else {
    ok = Sprite_Replace(index, S(args, 1), I(args, 2), true, B(args, 3), B(args, 4), true, I(args, 5), I(args, 6));
  }
  SetBool(result, ok);
}

BUILTIN_ROUTINE(F_SpriteUnsupported) {
  g_Console.debug->Output("unsupported function\n");
  SetReal(result, -1);
}

BUILTIN_ROUTINE(F_SpriteDelete) {
  const int32_t index = I(args, 0);
  if (!Sprite_Exists(index)) return SetReal(result, -1);
  Sprite_Set(index, nullptr);
  SetReal(result, 1);
}

// Makes dst a copy of src's frames, masks and settings; dst keeps its name
// and index. Frames of its own are copied with textures of their own;
// package frames are shared (the page entries live as long as the game).
void CopySprite(CSprite& dst, const CSprite& src) {
  const std::string name = dst.name;
  const int32_t index = dst.index;
  dst.Clear();
  dst.name = name;
  dst.index = index;
  dst.bboxMode = src.bboxMode;
  dst.bbox = src.bbox;
  dst.frameCount = src.frameCount;
  dst.width = src.width;
  dst.height = src.height;
  dst.xOrigin = src.xOrigin;
  dst.yOrigin = src.yOrigin;
  dst.cullRadius = src.cullRadius;
  dst.precise = src.precise;
  dst.transparent = src.transparent;
  dst.smooth = src.smooth;
  dst.preload = src.preload;
  dst.kind = src.kind;
  dst.masks = src.masks;
  if (src.HasPackageFrames()) {
    dst.entries = src.entries;
    return;
  }
  for (const auto& b : src.bitmaps) dst.bitmaps.push_back(b ? std::make_unique<CBitmap32>(*b) : nullptr);
  dst.InitTextures();
  dst.CreateTexturePageEntries();
}

BUILTIN_ROUTINE(F_SpriteDuplicate) {
  const CSprite* src = Sprite_Data(I(args, 0));
  if (!src) return SetReal(result, -1);
  if (src->kind == kSpriteVector) return Report("sprite_duplicate: not supported for vector sprites");
  if (src->kind == kSpriteSkeleton) return Report("sprite_duplicate: not supported for skeleton based sprites");
  const int32_t index = FirstFreeSprite();
  auto* s = new CSprite();
  s->name = "__newsprite" + std::to_string(index);
  s->index = index;
  CopySprite(*s, *src);
  Sprite_Set(index, s);
  SetReal(result, index);
}

// The checks sprite_assign and sprite_merge share: both sprites exist and
// neither is a vector or skeleton sprite. Reports the first failure.
bool CheckSpritePair(const char* op, const char* verb, const CSprite* dst, const CSprite* src) {
  std::string text;
  if (!dst || !src) {
    text = std::string("Cannot ") + verb + " to or from non-existing sprite";
  } else if (dst->kind == kSpriteVector || src->kind == kSpriteVector) {
    text = std::string(op) + ": not supported for vector sprites - " +
           (dst->kind == kSpriteVector ? "destination" : "source") + " sprite is a vector sprite";
  } else if (dst->kind == kSpriteSkeleton || src->kind == kSpriteSkeleton) {
    text = std::string(op) + ": not supported for skeleton based sprites - " +
           (dst->kind == kSpriteSkeleton ? "destination" : "source") + " sprite is a skeleton sprite";
  } else {
    return true;
  }
  Report(text.c_str());
  return false;
}

BUILTIN_ROUTINE(F_SpriteAssign) {
  const int32_t to = I(args, 0);
  CSprite* dst = Sprite_Data(to);
  const CSprite* src = Sprite_Data(I(args, 1));
  if (!CheckSpritePair("sprite_assign", "assign", dst, src)) return;
  if (dst != src) CopySprite(*dst, *src);
  FlagInstancesChanged(to);
}

// Appends the source's frames, stretched to the destination's size.
BUILTIN_ROUTINE(F_SpriteMerge) {
  const int32_t to = I(args, 0);
  CSprite* dst = Sprite_Data(to);
  const CSprite* src = Sprite_Data(I(args, 1));
  if (!CheckSpritePair("sprite_merge", "merge", dst, src)) return;
  Sprite_Merge(dst, *src);
  FlagInstancesChanged(to);
}

// Limits the destination's alpha by the grey level of the source's frames.
BUILTIN_ROUTINE(F_SpriteSetAlphaFromSprite) {
  CSprite* dst = Sprite_Data(I(args, 0));
  const CSprite* src = Sprite_Data(I(args, 1));
  if (!dst || !src) return;
  if (dst->kind == kSpriteVector) {
    return Report(
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
  }
  if (src->kind == kSpriteVector) {
    return Report(
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
        "vector sprite");
  }
  Sprite_SetAlphaFromSprite(dst, *src);
}

// Saves 32-bit pixels as a PNG in the save area.
bool SavePixels(const char* file, const CBitmap32& bitmap) {
  return write_png_file(file, reinterpret_cast<const uint8_t*>(bitmap.GetData()), bitmap.GetWidth(),
                        bitmap.GetHeight());
}

BUILTIN_ROUTINE(F_SpriteSave) {
  const CSprite* s = Sprite_Data(I(args, 0));
  const char* file = S(args, 2);
  if (!s || !file) return;
  if (s->kind == kSpriteVector) return Report("sprite_save: not supported for vector sprites");
  const int32_t frame = s->ReduceFrame(I(args, 1));
  if (frame < 0 || static_cast<size_t>(frame) >= s->bitmaps.size() || !s->bitmaps[frame]) {
    g_Console.debug->Output("sprite_save() failed - no bitmap data available\n");
    return;
  }
  SavePixels(file, *s->bitmaps[frame]);
}

BUILTIN_ROUTINE(F_SpriteCollisionMask) {
  const int32_t index = I(args, 0);
  CSprite* s = Sprite_Data(index);
  if (!s) return;
  if (s->kind == kSpriteVector) return Report("sprite_collision_mask: not supported for vector sprites");
  s->precise = true;
  s->CreateCustomMasks(I(args, 1) > 0, I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6), I(args, 7),
                       I(args, 8));
  FlagInstancesChanged(index);
}

BUILTIN_ROUTINE(F_SpriteSaveStrip) {
  const CSprite* s = Sprite_Data(I(args, 0));
  const char* file = S(args, 1);
  if (!s || !file) return;
  if (s->kind == kSpriteVector) return Report("sprite_save_strip: not supported for vector sprites");
  if (s->frameCount <= 0) return;
  const int32_t w = s->width, h = s->height;
  std::vector<uint32_t> strip(static_cast<size_t>(w) * s->frameCount * h, 0xFF000000u);
  for (int32_t f = 0; f < s->frameCount; ++f) {
    const CBitmap32* frame = static_cast<size_t>(f) < s->bitmaps.size() ? s->bitmaps[f].get() : nullptr;
    if (!frame || frame->GetWidth() != w || frame->GetHeight() != h) {
      g_Console.debug->Output("sprite_save_strip() failed - Missing bitmap data\n");
      return;
    }
    for (int32_t y = 0; y < h; ++y) {
      std::memcpy(&strip[static_cast<size_t>(y) * w * s->frameCount + static_cast<size_t>(f) * w],
                  frame->GetData() + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
    }
  }
  write_png_file(file, reinterpret_cast<const uint8_t*>(strip.data()), w * s->frameCount, h);
}

// ---- prefetch: textures made on first use are made now ----

enum class Fetch { kDone, kMissing, kUnsupported };

void PrefetchTexture(int32_t id) {
  if (TextureRecord* r = GR_Texture_GetRecord(id)) GR_TextureRecord_Prefetch(r);
}

// Frames of its own have a texture each; package frames name their page's
// texture in their entry. A skeleton sprite has neither.
Fetch PrefetchSprite(int32_t index) {
  const CSprite* s = Sprite_Data(index);
  if (!s) return Fetch::kMissing;
  if (s->kind == kSpriteVector) return Fetch::kUnsupported;
  if (!s->textures.empty()) {
    for (int32_t texture : s->textures) PrefetchTexture(texture);
  } else {
    for (const TPageEntry* e : s->entries) {
      if (e) PrefetchTexture(e->texture);
    }
  }
  return Fetch::kDone;
}

Fetch PrefetchBackground(int32_t index) {
  const CBackground* b = Background_Data(index);
  if (!b) return Fetch::kMissing;
  const TPageEntry* e = b->GetEntry();
  PrefetchTexture(e ? e->texture : b->GetTextureId());
  return Fetch::kDone;
}

struct SpritePrefetch {
  static constexpr const char* kOne = "sprite_prefetch";
  static constexpr const char* kMany = "sprite_prefetch_multi";
  static constexpr const char* kNoun = "Sprite";
  static Fetch Run(int32_t index) { return PrefetchSprite(index); }
};
struct BackgroundPrefetch {
  static constexpr const char* kOne = "background_prefetch";
  static constexpr const char* kMany = "background_prefetch_multi";
  static constexpr const char* kNoun = "Background";
  static Fetch Run(int32_t index) { return PrefetchBackground(index); }
};

// (index): 0 when prefetched or when no such asset exists, -1 for a vector
// sprite.
template <class Kind>
BUILTIN_ROUTINE(F_Prefetch) {
  const int32_t index = I(args, 0);
  SetReal(result, -1);
  switch (Kind::Run(index)) {
    case Fetch::kMissing:
      g_Console.debug->Output("%s: %s id %d not found\n", Kind::kOne, Kind::kNoun, index);
      return SetReal(result, 0);
    case Fetch::kUnsupported:
      g_Console.debug->Output("%s: not supported for vector sprites (sprite id %d)\n", Kind::kOne, index);
      return;
    case Fetch::kDone:
      return SetReal(result, 0);
  }
}

bool IsNumber(const RValue& v) {
  const uint32_t k = v.Kind();
  return k == KIND_REAL || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL;
}

// (array of indices, first row): 0 when every entry was handled, -1 for a
// bad argument or a vector sprite, which ends the call.
template <class Kind>
BUILTIN_ROUTINE(F_PrefetchMulti) {
  SetReal(result, -1);
  if (argc < 1 || args[0].Kind() != KIND_ARRAY) {
    g_Console.debug->Output("%s: parameter should be array of sprite indices\n", Kind::kMany);
    return;
  }
  const RefArray* array = args[0].arr;
  if (!array || array->rowCount < 1 || !array->rows) {
    g_Console.debug->Output("%s: array parameter invalid\n", Kind::kMany);
    return;
  }
  const ArrayRow& row = array->rows[0];
  for (int32_t k = 0; k < row.length; ++k) {
    const RValue& entry = row.items[k];
    if (!IsNumber(entry)) {
      g_Console.debug->Output("%s: array entry %d has wrong type\n", Kind::kMany, k);
      continue;
    }
    const int32_t index = RValue_ToInt32(&entry);
    const Fetch done = Kind::Run(index);
    if (done == Fetch::kMissing) {
      g_Console.debug->Output("%s: %s id %d not found\n", Kind::kMany, Kind::kNoun, index);
    } else if (done == Fetch::kUnsupported) {
      g_Console.debug->Output("%s: not supported for vector sprites (sprite id %d)\n", Kind::kMany, index);
      return;
    }
  }
  SetReal(result, 0);
}

// This runner's texture layer keeps no caches to size: the answer is always 0.
BUILTIN_ROUTINE(F_CacheSize) { SetReal(result, 0); }

// Pixel sources of the run-time images: a rectangle of the screen
// (arguments x, y, w, h) or of a surface (surface, x, y, w, h). `Args` is the
// number of arguments that name the rectangle.
struct FromScreen {
  static constexpr int Args = 4;
  static constexpr bool Surface = false;
  static TBitmap* Read(RValue* a, int at) { return GR_D3D_ScreenToBitmap(I(a, at), I(a, at + 1), I(a, at + 2), I(a, at + 3)); }
};
struct FromSurface {
  static constexpr int Args = 5;
  static constexpr bool Surface = true;
  static TBitmap* Read(RValue* a, int at) {
    return Surface_CopyToBitmap(I(a, at), I(a, at + 1), I(a, at + 2), I(a, at + 3), I(a, at + 4));
  }
};

// A new sprite from a rectangle: (rect, removeback, smooth, xorig, yorig) or
// (rect, precise, transparent, smooth, preload, xorig, yorig). The new index
// is the result even when nothing can be read; the sprite then has no frames.
template <class Source>
BUILTIN_ROUTINE(F_SpriteCreateFrom) {
  if (!Builtin_ArgCountIn(argc, Source::Args + 4, Source::Args + 6)) return;
  const int32_t index = FirstFreeSprite();
  auto* s = new CSprite();
  s->name = "__newsprite" + std::to_string(index);
  Sprite_Set(index, s);
  SetReal(result, index);
  std::unique_ptr<TBitmap> bitmap(Source::Read(args, 0));
  if (!bitmap) return;
  constexpr int k = Source::Args;
  if (argc >= k + 6) {
    // Screen grabs are opaque; surface pixels keep their alpha.
    Sprite_CreateFromBitmap(s, bitmap.get(), B(args, k), B(args, k + 1), B(args, k + 2), I(args, k + 4),
                            I(args, k + 5), Source::Surface);
    s->preload = B(args, k + 3);
  } else {
    const bool removeBack = B(args, k);
    Sprite_CreateFromBitmap(s, bitmap.get(), true, removeBack, B(args, k + 1), I(args, k + 2), I(args, k + 3),
                            !removeBack);
    s->preload = !Source::Surface;
  }
}

// (index, rect, removeback, smooth): appends the rectangle as a new frame.
template <class Source>
BUILTIN_ROUTINE(F_SpriteAddFrom) {
  const int32_t index = I(args, 0);
  CSprite* s = Sprite_Data(index);
  if (!s) return;
  if (s->kind == kSpriteVector) {
    return Report(Source::Surface ? "sprite_add_from_surface: not supported with vector sprites"
                                  : "sprite_add_from_screen: not supported with vector sprites");
  }
  std::unique_ptr<TBitmap> bitmap(Source::Read(args, 1));
  if (!bitmap) return;
  constexpr int k = Source::Args + 1;
  const bool removeBack = B(args, k);
  Sprite_AddFromBitmap(s, bitmap.get(), removeBack, B(args, k + 1), !removeBack);
  FlagInstancesChanged(index);
}

// ---- backgrounds ----

BUILTIN_ROUTINE(F_BackgroundExists) { SetBool(result, Background_Exists(I(args, 0))); }
BUILTIN_ROUTINE(F_BackgroundGetName) {
  const CBackground* b = Background_Data(I(args, 0));
  SetText(result, b ? b->name.c_str() : kUndefinedName);
}
template <int32_t (*Get)(const CBackground&)>
BUILTIN_ROUTINE(F_BackgroundInt) {
  const CBackground* b = Background_Data(I(args, 0));
  SetReal(result, b ? Get(*b) : -1);
}
int32_t BgWidth(const CBackground& b) { return b.GetWidth(); }
int32_t BgHeight(const CBackground& b) { return b.GetHeight(); }
int32_t BgTransparent(const CBackground& b) { return b.transparent; }
int32_t BgSmooth(const CBackground& b) { return b.smooth; }
int32_t BgPreload(const CBackground& b) { return b.preload; }

BUILTIN_ROUTINE(F_BackgroundSetAlpha) {
  CBackground* dst = Background_Data(I(args, 0));
  const CBackground* src = Background_Data(I(args, 1));
  if (dst && src) dst->SetAlphaFromBackground(*src);
}

// A new background in the first free slot; its index.
int32_t AddBackground(CBackground* b) {
  const int32_t index = FirstFreeBackground();
  b->name = "__newbackground" + std::to_string(index);
  Background_Set(index, b);
  return index;
}

BUILTIN_ROUTINE(F_BackgroundCreateColour) {
  if (!Builtin_ArgCountIn(argc, 3, 4)) return;
  auto* b = new CBackground();
  b->CreateColour(I(args, 0), I(args, 1), VXGetUint32(args, 2), argc > 3 ? B(args, 3) : true);
  SetReal(result, AddBackground(b));
}
BUILTIN_ROUTINE(F_BackgroundCreateGradient) {
  if (!Builtin_ArgCountIn(argc, 5, 6)) return;
  auto* b = new CBackground();
  b->CreateGradient(I(args, 0), I(args, 1), VXGetUint32(args, 2), VXGetUint32(args, 3), I(args, 4),
                    argc > 5 ? B(args, 5) : true);
  SetReal(result, AddBackground(b));
}
// A new background from a rectangle; the new index is the result and an
// unreadable rectangle leaves it empty. Screen: (rect, removeback, smooth) or
// (rect, transparent, smooth, preload). Surface: (rect, removeback, smooth
// [, preload]).
template <class Source>
BUILTIN_ROUTINE(F_BackgroundCreateFrom) {
  if (!Builtin_ArgCountIn(argc, Source::Args + 2, Source::Args + 3)) return;
  auto* b = new CBackground();
  SetReal(result, AddBackground(b));
  constexpr int k = Source::Args;
  const bool screenExt = !Source::Surface && argc == k + 3;
  if (!Source::Surface && argc != k + 2 && !screenExt) return;
  std::unique_ptr<TBitmap> bitmap(Source::Read(args, 0));
  if (!bitmap) return;
  const std::string name = b->name;
  if (screenExt) {
    b->CreateFromBitmap(bitmap.get(), B(args, k), B(args, k + 1), B(args, k + 2), false);
  } else {
    const bool removeBack = B(args, k);
    const bool preload = Source::Surface && (argc > k + 2 ? B(args, k + 2) : true);
    b->CreateFromBitmap(bitmap.get(), removeBack, B(args, k + 1), preload, !removeBack);
  }
  b->name = name;
}
BUILTIN_ROUTINE(F_BackgroundAdd) {
  if (!Builtin_ArgCountIn(argc, 3, 4)) return;
  auto* b = new CBackground();
  b->LoadFromFile(S(args, 0), B(args, 1), B(args, 2), argc > 3 ? B(args, 3) : true, false);
  SetReal(result, AddBackground(b));
}
BUILTIN_ROUTINE(F_BackgroundReplace) {
  if (!Builtin_ArgCountIn(argc, 4, 5)) return;
  const int32_t index = I(args, 0);
  if (!Background_Exists(index)) {
    Report("Trying to replace non-existing background.");
    return SetReal(result, 0);
  }
  SetBool(result, Background_Replace(index, S(args, 1), B(args, 2), B(args, 3), argc > 4 ? B(args, 4) : true));
}
BUILTIN_ROUTINE(F_BackgroundDelete) {
  const int32_t index = I(args, 0);
  if (!Background_Exists(index)) {
    Report("Trying to delete non-existing background.");
    return SetReal(result, 0);
  }
  Background_Set(index, nullptr);
  SetReal(result, 1);
}
BUILTIN_ROUTINE(F_BackgroundDuplicate) {
  const CBackground* src = Background_Data(I(args, 0));
  if (!src) {
    Report("Trying to duplicate non-existing background.");
    return SetReal(result, -1);
  }
  auto* b = new CBackground();
  b->Assign(*src);
  SetReal(result, AddBackground(b));
}
BUILTIN_ROUTINE(F_BackgroundAssign) {
  CBackground* dst = Background_Data(I(args, 0));
  const CBackground* src = Background_Data(I(args, 1));
  if (!dst || !src) return Report("Error assigning a background.");
  const std::string name = dst->name;
  dst->Assign(*src);
  dst->name = name;
}
BUILTIN_ROUTINE(F_BackgroundSave) {
  CBackground* b = Background_Data(I(args, 0));
  const char* file = S(args, 1);
  if (!b || !file) return Report("Trying to save non-existing background bitmap.");
  if (!b->GetBitmap()) b->MakeBitmapFromPage();
  if (!b->GetBitmap()) {
    g_Console.debug->Output("background_save() failed - no bitmap data available\n");
    return;
  }
  SavePixels(file, *b->GetBitmap());
}

// ---- sounds ----

BUILTIN_ROUTINE(F_SoundExists) {
  const int32_t index = I(args, 0);
  SetBool(result, Audio_NewAudio() ? (Audio_Exists(index) || Audio_FindVoice(index) != nullptr)
                                   : Sound_Exists(index));
}
BUILTIN_ROUTINE(F_SoundGetName) {
  const int32_t index = I(args, 0);
  const std::string name = Audio_NewAudio() ? Audio_GetName(index) : Sound_GetName(index);
  SetText(result, name.c_str());
}
BUILTIN_ROUTINE(F_SoundGetKind) {
  if (Audio_NewAudio()) return;
  const CSound* sound = Sound_Data(I(args, 0));
  SetReal(result, sound ? sound->kind : -1);
}
BUILTIN_ROUTINE(F_SoundGetPreload) {
  if (Audio_NewAudio()) return;
  const CSound* sound = Sound_Data(I(args, 0));
  SetBool(result, sound && sound->preload);
}
BUILTIN_ROUTINE(F_SoundDiscard) {
  if (Audio_NewAudio()) return;
  if (CSound* sound = Sound_Data(I(args, 0))) sound->Discard();
}
BUILTIN_ROUTINE(F_SoundRestore) {
  if (Audio_NewAudio()) return;
  if (CSound* sound = Sound_Data(I(args, 0))) sound->Restore();
}
BUILTIN_ROUTINE(F_SoundAdd) {
  if (Audio_NewAudio()) return;
  const char* file = S(args, 0);
  SetReal(result, Sound_Add(file ? file : "", I(args, 1), B(args, 2)));
}
BUILTIN_ROUTINE(F_SoundReplace) {
  if (Audio_NewAudio()) return;
  const int32_t index = I(args, 0);
  const char* file = S(args, 1);
  if (!Sound_Exists(index)) return SetReal(result, 0);
  SetReal(result, Sound_Replace(index, file ? file : "", I(args, 2), B(args, 3)));
}
BUILTIN_ROUTINE(F_SoundDelete) {
  if (Audio_NewAudio()) return;
  const int32_t index = I(args, 0);
  if (!Sound_Exists(index)) {
    Report("Trying to delete non-existing sound.");
    return SetReal(result, 0);
  }
  SetBool(result, Sound_Delete(index));
}

// ---- fonts ----

// A TrueType font from a file in the save area or the game's folder; null
// when the file cannot be read.
CFontKW* LoadFont(const char* file, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
  if (!file || !*file) return nullptr;
  std::vector<uint8_t> bytes;
  if (!Font_ReadFile(file, &bytes) || bytes.empty()) return nullptr;
  auto* f = new CFontKW(file, std::move(bytes), size, bold, italic, first, last);
  if (!f->IsTrueType()) {
    delete f;
    return nullptr;
  }
  return f;
}

// The first free font slot: deleted fonts leave holes that new fonts fill.
int32_t AddFont(CFontKW* f) {
  for (int32_t i = 0; i < Font_Count(); ++i) {
    if (!Font_Exists(i)) {
      Font_Set(i, f);
      return i;
    }
  }
  return Font_Append(f);
}

// The characters first .. last as UTF-8, one per sprite frame.
std::string CharacterRun(int32_t first, int32_t count) {
  std::string map;
  for (int32_t c = std::max(first, 1); c < first + count && c <= 0xFFFF; ++c) {
    if (c < 0x80) {
      map += static_cast<char>(c);
    } else if (c < 0x800) {
      map += static_cast<char>(0xC0 | (c >> 6));
      map += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      map += static_cast<char>(0xE0 | (c >> 12));
      map += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      map += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return map;
}

// A sprite font from (sprite, first or characters, proportional, separation)
// starting at argument `at`; null for a missing sprite.
CFontKW* MakeSpriteFont(RValue* args, int at, bool ext) {
  const int32_t sprite = I(args, at);
  const CSprite* s = Sprite_Data(sprite);
  if (!s) return nullptr;
  const std::string map = ext ? std::string(S(args, at + 1) ? S(args, at + 1) : "")
                              : CharacterRun(I(args, at + 1), s->frameCount);
  return new CFontKW(sprite, map.c_str(), B(args, at + 2), I(args, at + 3));
}

BUILTIN_ROUTINE(F_FontExists) { SetBool(result, Font_Exists(I(args, 0))); }
BUILTIN_ROUTINE(F_FontGetName) {
  const CFontKW* f = Font_Data(I(args, 0));
  SetText(result, f ? f->name.c_str() : kUndefinedName);
}
BUILTIN_ROUTINE(F_FontGetFontName) {
  const CFontKW* f = Font_Data(I(args, 0));
  SetText(result, f ? f->name.c_str() : "");
}
BUILTIN_ROUTINE(F_FontGetSize) {
  const CFontKW* f = Font_Data(I(args, 0));
  SetReal(result, f ? f->size : 0);
}
BUILTIN_ROUTINE(F_FontGetBold) {
  const CFontKW* f = Font_Data(I(args, 0));
  SetReal(result, f ? f->bold : -1);
}
BUILTIN_ROUTINE(F_FontGetItalic) {
  const CFontKW* f = Font_Data(I(args, 0));
  SetReal(result, f ? f->italic : -1);
}
BUILTIN_ROUTINE(F_FontGetFirst) {
  const CFontKW* f = Font_Data(I(args, 0));
  SetReal(result, f ? f->first : -1);
}
BUILTIN_ROUTINE(F_FontGetLast) {
  const CFontKW* f = Font_Data(I(args, 0));
  SetReal(result, f ? f->last : -1);
}
BUILTIN_ROUTINE(F_FontAdd) {
  CFontKW* f = LoadFont(S(args, 0), I(args, 1), B(args, 2), B(args, 3), I(args, 4), I(args, 5));
  SetReal(result, f ? AddFont(f) : -1);
}
template <bool Ext>
BUILTIN_ROUTINE(F_FontAddSprite) {
  CFontKW* f = MakeSpriteFont(args, 0, Ext);
  if (!f) {
    Report("Trying to create font from non-existing sprite.");
    return SetReal(result, -1);
  }
  SetReal(result, AddFont(f));
}
BUILTIN_ROUTINE(F_FontReplace) {
  const int32_t index = I(args, 0);
  if (!Font_Exists(index)) {
    Report("Trying to replace non-existing font.");
    return SetReal(result, 0);
  }
  CFontKW* f = LoadFont(S(args, 1), I(args, 2), B(args, 3), B(args, 4), I(args, 5), I(args, 6));
  if (!f) return SetReal(result, 0);
  Font_Set(index, f);
  SetReal(result, 1);
}
template <bool Ext>
BUILTIN_ROUTINE(F_FontReplaceSprite) {
  const int32_t index = I(args, 0);
  SetReal(result, 0);
  if (!Font_Exists(index)) return Report("Trying to replace non-existing font.");
  CFontKW* f = MakeSpriteFont(args, 1, Ext);
  if (!f) return Report("Trying to replace font from non-existing sprite.");
  Font_Set(index, f);
  SetReal(result, 1);
}
BUILTIN_ROUTINE(F_FontDelete) {
  const int32_t index = I(args, 0);
  if (!Font_Exists(index)) {
    Report("Trying to delete non-existing font.");
    return SetReal(result, 0);
  }
  Font_Set(index, nullptr);
  SetReal(result, 1);
}

// ---- scripts ----

BUILTIN_ROUTINE(F_ScriptExists) { SetBool(result, Script_Exists(I(args, 0))); }
BUILTIN_ROUTINE(F_ScriptGetName) { SetText(result, Script_GetName(I(args, 0))); }
BUILTIN_ROUTINE(F_ScriptGetText) {
  const CScript* s = Script_Data(I(args, 0));
  SetText(result, s ? s->GetSource() : "");
}

BUILTIN_ROUTINE(F_ScriptExecute) {
  const int32_t index = argc > 0 ? I(args, 0) : -1;
  if (!Script_Exists(index)) return Report("Trying to execute non-existing script.");
  const int count = std::min(argc, 16) - 1;
  RValue copies[16];
  for (int i = 0; i < count; ++i) {
    copies[i] = MakeUndefined();
    RValue_Copy(&copies[i], &args[i + 1]);
  }
  RValue local = MakeUndefined();
  const int32_t savedCount = g_Call.argumentCount;
  g_Call.argumentCount = count;
  Script_Perform(index, self, other, count, copies, &local);
  g_Call.argumentCount = savedCount;
  RValue_Free(result);
  *result = MakeUndefined();
  RValue_Copy(result, &local);
  RValue_Free(&local);
  for (int i = 0; i < count; ++i) RValue_Free(&copies[i]);
}

// ---- paths ----

BUILTIN_ROUTINE(F_PathExists) { SetBool(result, Path_Exists(I(args, 0))); }
BUILTIN_ROUTINE(F_PathGetName) {
  const CPath* p = Path_Find(I(args, 0));
  SetText(result, p ? p->name.c_str() : kUndefinedName);
}
BUILTIN_ROUTINE(F_PathGetLength) {
  const CPath* p = Path_Find(I(args, 0));
  SetReal(result, p ? p->GetLength() : -1.0f);
}
BUILTIN_ROUTINE(F_PathGetTime) {
  const CPath* p = Path_Find(I(args, 0));
  SetReal(result, p ? F(args, 1) * p->GetTime() : -1.0f);
}
BUILTIN_ROUTINE(F_PathGetKind) {
  const CPath* p = Path_Find(I(args, 0));
  SetReal(result, p ? p->GetKind() : -1);
}
BUILTIN_ROUTINE(F_PathGetClosed) {
  const CPath* p = Path_Find(I(args, 0));
  SetBool(result, p && p->IsClosed());
}
BUILTIN_ROUTINE(F_PathGetPrecision) {
  const CPath* p = Path_Find(I(args, 0));
  SetReal(result, p ? p->GetPrecision() : -1);
}
BUILTIN_ROUTINE(F_PathGetNumber) {
  const CPath* p = Path_Find(I(args, 0));
  SetReal(result, p ? p->GetNumber() : -1);
}
template <int Field>
BUILTIN_ROUTINE(F_PathGetPoint) {
  const CPath* p = Path_Find(I(args, 0));
  if (!p) return SetReal(result, -1.0f);
  const PathPoint pt = p->GetPoint(I(args, 1));
  SetReal(result, Field == 0 ? pt.x : Field == 1 ? pt.y : pt.speed);
}
template <int Field>
BUILTIN_ROUTINE(F_PathGetPosition) {
  const CPath* p = Path_Find(I(args, 0));
  if (!p) return SetReal(result, -1.0f);
  const double pos = F(args, 1);
  SetReal(result, Field == 0 ? p->GetX(pos) : Field == 1 ? p->GetY(pos) : p->GetSpeed(pos));
}
BUILTIN_ROUTINE(F_PathSetKind) {
  if (CPath* p = Path_Find(I(args, 0))) p->SetKind(I(args, 1));
}
BUILTIN_ROUTINE(F_PathSetClosed) {
  if (CPath* p = Path_Find(I(args, 0))) p->SetClosed(B(args, 1));
}
BUILTIN_ROUTINE(F_PathSetPrecision) {
  if (CPath* p = Path_Find(I(args, 0))) p->SetPrecision(I(args, 1));
}
BUILTIN_ROUTINE(F_PathAdd) { SetReal(result, Path_Add()); }
BUILTIN_ROUTINE(F_PathDuplicate) {
  const CPath* src = Path_Find(I(args, 0));
  if (!src) {
    Report("Trying to duplicate non-existing path.");
    return SetReal(result, 0);
  }
  const int32_t index = Path_Add();
  Path_Find(index)->Assign(*src);
  SetReal(result, index);
}
BUILTIN_ROUTINE(F_PathAssign) {
  CPath* dst = Path_Find(I(args, 0));
  const CPath* src = Path_Find(I(args, 1));
  if (!dst || !src) return Report("Error assigning a path.");
  dst->Assign(*src);
}
BUILTIN_ROUTINE(F_PathAppend) {
  CPath* dst = Path_Find(I(args, 0));
  if (!dst) return Report("Appending to non-existing path.");
  const CPath* src = Path_Find(I(args, 1));
  if (!src) return Report("Appending a non-existing path.");
  dst->Append(*src);
}
BUILTIN_ROUTINE(F_PathDelete) {
  const int32_t index = I(args, 0);
  if (!Path_Exists(index)) {
    Report("Trying to delete non-existing path.");
    return SetReal(result, 0);
  }
  Path_Delete(index);
  SetBool(result, !Path_Exists(index));
}
BUILTIN_ROUTINE(F_PathAddPoint) {
  if (CPath* p = Path_Find(I(args, 0))) p->AddPoint(F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN_ROUTINE(F_PathInsertPoint) {
  if (CPath* p = Path_Find(I(args, 0))) p->InsertPoint(I(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
BUILTIN_ROUTINE(F_PathChangePoint) {
  if (CPath* p = Path_Find(I(args, 0))) p->ChangePoint(I(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
BUILTIN_ROUTINE(F_PathDeletePoint) {
  if (CPath* p = Path_Find(I(args, 0))) p->DeletePoint(I(args, 1));
}
template <void (CPath::*Op)()>
BUILTIN_ROUTINE(F_PathOp) {
  if (CPath* p = Path_Find(I(args, 0))) (p->*Op)();
}
BUILTIN_ROUTINE(F_PathRotate) {
  if (CPath* p = Path_Find(I(args, 0))) p->Rotate(F(args, 1));
}
BUILTIN_ROUTINE(F_PathRescale) {
  if (CPath* p = Path_Find(I(args, 0))) p->Scale(F(args, 1), F(args, 2));
}
BUILTIN_ROUTINE(F_PathShift) {
  if (CPath* p = Path_Find(I(args, 0))) p->Shift(F(args, 1), F(args, 2));
}

// ---- timelines ----

BUILTIN_ROUTINE(F_TimelineExists) { SetBool(result, Timeline_Find(I(args, 0)) != nullptr); }
BUILTIN_ROUTINE(F_TimelineGetName) {
  const CTimeline* t = Timeline_Find(I(args, 0));
  SetText(result, t ? t->name.c_str() : kUndefinedName);
}
BUILTIN_ROUTINE(F_TimelineAdd) {
  int32_t index = 0;
  while (Timeline_Find(index)) ++index;
  auto* t = new CTimeline();
  t->name = "__newtimeline" + std::to_string(index);
  Timeline_Set(index, t);
  SetReal(result, index);
}
BUILTIN_ROUTINE(F_TimelineDelete) {
  const int32_t index = I(args, 0);
  if (!Timeline_Find(index)) {
    Report("Trying to delete non-existing timeline.");
    return SetReal(result, 0);
  }
  Timeline_Set(index, nullptr);
  SetReal(result, 1);
}
BUILTIN_ROUTINE(F_TimelineMomentClear) {
  CTimeline* t = Timeline_Find(I(args, 0));
  if (!t) return;
  const int32_t step = I(args, 1);
  auto it = std::find_if(t->moments.begin(), t->moments.end(), [&](const TimelineMoment& m) { return m.time == step; });
  if (it == t->moments.end()) return;
  delete it->code;
  t->moments.erase(it);
}
BUILTIN_ROUTINE(F_TimelineClear) {
  CTimeline* t = Timeline_Find(I(args, 0));
  if (!t) return;
  for (TimelineMoment& m : t->moments) delete m.code;
  t->moments.clear();
}
BUILTIN_ROUTINE(F_TimelineSize) {
  const CTimeline* t = Timeline_Find(I(args, 0));
  SetReal(result, t ? static_cast<double>(t->moments.size()) : -1);
}
BUILTIN_ROUTINE(F_TimelineMaxMoment) {
  const CTimeline* t = Timeline_Find(I(args, 0));
  SetReal(result, t && !t->moments.empty() ? t->moments.back().time : -1);
}
BUILTIN_ROUTINE(F_TimelineMomentAdd) { g_Console.debug->Output("timeline_moment_add :: deprecated function\n"); }
BUILTIN_ROUTINE(F_TimelineMomentAddScript) {
  CTimeline* t = Timeline_Find(I(args, 0));
  const int32_t step = I(args, 1);
  const CScript* script = Script_Data(I(args, 2));
  if (!t || !script) return;
  auto it = std::lower_bound(t->moments.begin(), t->moments.end(), step,
                             [](const TimelineMoment& m, int32_t s) { return m.time < s; });
  if (it != t->moments.end() && it->time == step) {
    // A moment runs one code object: the script joins it only when the
    // moment is still empty.
    if (!it->code) it->code = new CCode(script->CodeIndex(), true);
    return;
  }
  t->moments.insert(it, {step, new CCode(script->CodeIndex(), true)});
}

// ---- objects ----

BUILTIN_ROUTINE(F_ObjectExists) { SetBool(result, Object_Find(I(args, 0)) != nullptr); }
BUILTIN_ROUTINE(F_ObjectGetName) {
  const CObject* o = Object_Find(I(args, 0));
  SetText(result, o ? o->name.c_str() : kUndefinedName);
}
template <int32_t CObject::*Field>
BUILTIN_ROUTINE(F_ObjectGetInt) {
  const CObject* o = Object_Find(I(args, 0));
  SetReal(result, o ? o->*Field : -1);
}
template <uint32_t Bit>
BUILTIN_ROUTINE(F_ObjectGetFlag) {
  const CObject* o = Object_Find(I(args, 0));
  SetBool(result, o && (o->flags & Bit));
}
BUILTIN_ROUTINE(F_ObjectGetPhysics) {
  const CObject* o = Object_Find(I(args, 0));
  SetBool(result, o && o->physics.enabled);
}
BUILTIN_ROUTINE(F_ObjectIsAncestor) {
  const CObject* o = Object_Find(I(args, 0));
  const int32_t ancestor = I(args, 1);
  int32_t guard = 0;
  while (o && guard++ < 1000000) {
    if (o->parentIndex == ancestor) return SetReal(result, 1);
    o = Object_Find(o->parentIndex);
  }
  SetReal(result, 0);
}
template <int32_t CObject::*Field>
BUILTIN_ROUTINE(F_ObjectSetInt) {
  if (CObject* o = Object_Find(I(args, 0))) o->*Field = I(args, 1);
}
template <uint32_t Bit>
BUILTIN_ROUTINE(F_ObjectSetFlag) {
  if (CObject* o = Object_Find(I(args, 0))) {
    if (B(args, 1)) o->flags |= Bit;
    else o->flags &= ~Bit;
  }
}
BUILTIN_ROUTINE(F_ObjectSetParent) {
  const int32_t index = static_cast<int32_t>(VXGetReal(args, 0));
  const int32_t parent = static_cast<int32_t>(VXGetReal(args, 1));
  CObject* o = Object_Find(index);
  if (index == parent || !o) return;
  if (parent < 0) {
    o->parentIndex = -1;
    o->parent = nullptr;
    Object_Lists_Build();
    return;
  }
  CObject* p = Object_Find(parent);
  if (!p) return Report("Setting a non-existing parent.");
  if (p->IsDescendantOf(index)) return Report("Creating a cycle in the parent relation.");
  o->parentIndex = parent;
  if (parent < 1000000) o->parent = p;
  Object_Lists_Build();
}
BUILTIN_ROUTINE(F_ObjectAdd) {
  const int32_t index = Object_Count();
  auto* o = new CObject();
  o->name = "__newobject" + std::to_string(index);
  o->index = index;
  Object_Set(index, o);
  Object_Lists_Build();
  SetReal(result, index);
}
// An object that still has instances, or is another object's parent, stays:
// deleting it would leave them pointing at nothing.
BUILTIN_ROUTINE(F_ObjectDelete) {
  const int32_t index = I(args, 0);
  CObject* o = Object_Find(index);
  if (!o) {
    Report("Trying to delete non-existing object.");
    return SetReal(result, 0);
  }
  bool used = o->allInstances.count > 0;
  for (int32_t k = 0; k < Object_Count() && !used; ++k) {
    const CObject* other = Object_Find(k);
    used = other && other->parentIndex == index;
  }
  if (used) return SetReal(result, 0);
  Object_Set(index, nullptr);
  Object_Lists_Build();
  SetReal(result, 1);
}
BUILTIN_ROUTINE(F_ObjectEventClear) {
  CObject* o = Object_Find(I(args, 0));
  const int32_t type = I(args, 1), number = I(args, 2);
  if (type < 0 || type >= kEventTypeCount || number < 0) return Error_Show_Action("Invalid event argument", true);
  if (!o) return;
  if (CEvent* e = o->GetEvent(type, number); e && e->code) {
    e->Free();
    Object_Lists_Build();
  }
}
BUILTIN_ROUTINE(F_ObjectEventAdd) { g_Console.debug->Output("object_event_add :: deprecated function\n"); }

// ---- rooms ----

BUILTIN_ROUTINE(F_RoomExists) { SetBool(result, Room_Data(I(args, 0)) != nullptr); }
BUILTIN_ROUTINE(F_RoomGetName) {
  const CRoom* r = Room_Data(I(args, 0));
  SetText(result, r ? r->name.c_str() : kUndefinedName);
}
BUILTIN_ROUTINE(F_RoomSetWidth) {
  if (CRoom* r = Room_Data(I(args, 0))) r->width = I(args, 1);
}
BUILTIN_ROUTINE(F_RoomSetHeight) {
  if (CRoom* r = Room_Data(I(args, 0))) r->height = I(args, 1);
}
BUILTIN_ROUTINE(F_RoomSetCaption) {
  if (CRoom* r = Room_Data(I(args, 0))) r->SetCaption(S(args, 1));
}
BUILTIN_ROUTINE(F_RoomSetPersistent) {
  if (CRoom* r = Room_Data(I(args, 0))) r->persistent = B(args, 1);
}
// Only the text changes: the creation code that runs is the compiled one.
BUILTIN_ROUTINE(F_RoomSetCode) {
  if (CRoom* r = Room_Data(I(args, 0))) {
    const char* text = S(args, 1);
    r->creationCodeText = text ? text : "";
  }
}
BUILTIN_ROUTINE(F_RoomSetBackgroundColour) {
  if (CRoom* r = Room_Data(I(args, 0))) {
    r->colour = VXGetUint32(args, 1);
    r->showColour = B(args, 2);
  }
}
BUILTIN_ROUTINE(F_RoomSetViewEnabled) {
  if (CRoom* r = Room_Data(I(args, 0))) r->viewsEnabled = B(args, 1);
}
BUILTIN_ROUTINE(F_RoomSetBackground) {
  CRoom* r = Room_Data(I(args, 0));
  const int32_t slot = I(args, 1);
  if (!r || slot < 0 || slot >= kRoomSlotCount) return;
  RoomBackground& b = *r->backgrounds[slot];
  b.visible = B(args, 2);
  b.foreground = B(args, 3);
  b.index = I(args, 4);
  b.x = F(args, 5);
  b.y = F(args, 6);
  b.htiled = B(args, 7);
  b.vtiled = B(args, 8);
  b.hspeed = F(args, 9);
  b.vspeed = F(args, 10);
  b.alpha = F(args, 11);
  b.xscale = b.yscale = 1;
}
BUILTIN_ROUTINE(F_RoomSetView) {
  CRoom* r = Room_Data(I(args, 0));
  const int32_t slot = I(args, 1);
  if (!r || slot < 0 || slot >= kRoomSlotCount) return;
  RoomView& v = *r->views[slot];
  v.visible = B(args, 2);
  v.xview = F(args, 3);
  v.yview = F(args, 4);
  v.wview = F(args, 5);
  v.hview = F(args, 6);
  v.xport = I(args, 7);
  v.yport = I(args, 8);
  v.wport = I(args, 9);
  v.hport = I(args, 10);
  v.hborder = I(args, 11);
  v.vborder = I(args, 12);
  v.hspeed = I(args, 13);
  v.vspeed = I(args, 14);
  v.object = I(args, 15);
}
BUILTIN_ROUTINE(F_RoomAdd) {
  const int32_t index = Room_Count();
  auto* r = new CRoom();
  r->CreateDefinition();
  r->name = "__newroom" + std::to_string(index);
  Room_ListSet(index, r);
  SetReal(result, index);
}
BUILTIN_ROUTINE(F_RoomDuplicate) { SetReal(result, Room_Duplicate(I(args, 0))); }
BUILTIN_ROUTINE(F_RoomAssign) {
  if (!Room_Assign(I(args, 0), I(args, 1))) Report("Error assigning a room.");
}
// Instances placed in a room's definition stay: the room keeps no way to
// remove them one by one, and the lookup alone changes nothing.
BUILTIN_ROUTINE(F_RoomInstanceClear) { (void)Room_Data(I(args, 0)); }
BUILTIN_ROUTINE(F_RoomInstanceAdd) {
  CRoom* r = Room_Data(I(args, 0));
  SetReal(result, r ? r->DefinitionAddInstance(F(args, 1), F(args, 2), I(args, 3)) : -1);
}
BUILTIN_ROUTINE(F_RoomTileAdd) {
  CRoom* r = Room_Data(I(args, 0));
  const int32_t background = I(args, 1);
  if (!Background_Exists(background)) {
    Report("Background does not exist.");
    return SetReal(result, -1);
  }
  if (!r) return SetReal(result, -1);
  float xscale = 1, yscale = 1;
  uint32_t blend = 0xFFFFFFFF;
  if (argc >= 12) {
    xscale = F(args, 9);
    yscale = F(args, 10);
    const double alpha = std::clamp(VXGetReal(args, 11), 0.0, 1.0);
    blend = (static_cast<uint32_t>(alpha * 255.0) << 24) | 0xFFFFFF;
  }
  SetReal(result, r->DefinitionAddTile(background, I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6),
                                       I(args, 7), I(args, 8), xscale, yscale, blend));
}
BUILTIN_ROUTINE(F_RoomTileClear) {
  if (CRoom* r = Room_Data(I(args, 0))) r->DefinitionClearTiles();
}

// ---- assets ----

BUILTIN_ROUTINE(F_AssetGetIndex) { SetReal(result, Asset_GetIndex(S(args, 0))); }
BUILTIN_ROUTINE(F_AssetGetType) { SetReal(result, Asset_GetType(S(args, 0))); }

struct AssetHit {
  int32_t type = -1, index = -1;
};

template <class Get>
int32_t FindByName(int32_t count, Get name, const char* wanted) {
  for (int32_t i = 0; i < count; ++i) {
    const char* n = name(i);
    if (n && std::strcmp(n, wanted) == 0) return i;
  }
  return -1;
}

AssetHit FindAsset(const char* name) {
  if (!name) return {};
  int32_t i;
  if ((i = FindByName(Object_Count(), [](int32_t k) { const CObject* o = Object_Find(k); return o ? o->name.c_str() : nullptr; }, name)) >= 0) return {0, i};
  if ((i = FindByName(Sprite_Count(), [](int32_t k) { const CSprite* s = Sprite_Data(k); return s ? s->name.c_str() : nullptr; }, name)) >= 0) return {1, i};
  if ((i = Sound_Find(name)) >= 0) return {2, i};
  if ((i = Audio_Find(name)) >= 0) return {2, i};
  if ((i = FindByName(Background_Count(), [](int32_t k) { const CBackground* b = Background_Data(k); return b ? b->name.c_str() : nullptr; }, name)) >= 0) return {4, i};
  if ((i = FindByName(Path_Count(), [](int32_t k) { const CPath* p = Path_Find(k); return p ? p->name.c_str() : nullptr; }, name)) >= 0) return {5, i};
  if ((i = FindByName(Font_Count(), [](int32_t k) { const CFontKW* f = Font_Data(k); return f ? f->name.c_str() : nullptr; }, name)) >= 0) return {7, i};
  if ((i = FindByName(Timeline_Count(), [](int32_t k) { const CTimeline* t = Timeline_Find(k); return t ? t->name.c_str() : nullptr; }, name)) >= 0) return {8, i};
  if ((i = Script_Find(name)) >= 0) return {6, i};
  if ((i = FindByName(Room_Count(), [](int32_t k) { const CRoom* r = Room_Data(k); return r ? r->name.c_str() : nullptr; }, name)) >= 0) return {3, i};
  return {};
}

struct Entry {
  const char* name;
  BuiltinRoutine routine;
  int32_t argc;
  bool flag;
};

// clang-format off
const Entry kEntries[] = {
  {"sprite_exists", F_SpriteExists, 1, false},
  {"sprite_get_name", F_SpriteGetName, 1, false},
  {"sprite_name", F_SpriteGetName, 1, false},
  {"sprite_get_number", F_SpriteInt<SprNumber>, 1, false},
  {"sprite_get_width", F_SpriteInt<SprWidth>, 1, false},
  {"sprite_get_height", F_SpriteInt<SprHeight>, 1, false},
  {"sprite_get_xoffset", F_SpriteInt<SprXOff>, 1, false},
  {"sprite_get_yoffset", F_SpriteInt<SprYOff>, 1, false},
  {"sprite_get_transparent", F_SpriteInt<SprTransparent>, 1, false},
  {"sprite_get_smooth", F_SpriteInt<SprSmooth>, 1, false},
  {"sprite_get_preload", F_SpriteInt<SprPreload>, 1, false},
  {"sprite_get_precise", F_SpriteInt<SprPrecise>, 1, false},
  {"sprite_get_bbox_mode", F_SpriteInt<SprBBoxMode>, 1, false},
  {"sprite_get_bbox_left", F_SpriteInt<SprBBoxLeft>, 1, false},
  {"sprite_get_bbox_top", F_SpriteInt<SprBBoxTop>, 1, false},
  {"sprite_get_bbox_right", F_SpriteInt<SprBBoxRight>, 1, false},
  {"sprite_get_bbox_bottom", F_SpriteInt<SprBBoxBottom>, 1, false},
  {"sprite_set_offset", F_SpriteSetOffset, 3, true},
  {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2, true},
  {"sprite_set_bbox", F_SpriteSetBBox, 5, true},
  {"sprite_set_precise", F_SpriteSetPrecise, 2, true},
  {"sprite_collision_mask", F_SpriteCollisionMask, 9, false},
  {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, true},
  {"sprite_add", F_SpriteAdd, kAnyArgCount, true},
  {"sprite_replace", F_SpriteReplace, kAnyArgCount, true},
  {"sprite_create_from_screen", F_SpriteCreateFrom<FromScreen>, kAnyArgCount, true},
  {"sprite_create_from_surface", F_SpriteCreateFrom<FromSurface>, kAnyArgCount, true},
  {"sprite_add_from_screen", F_SpriteAddFrom<FromScreen>, 7, true},
  {"sprite_add_from_surface", F_SpriteAddFrom<FromSurface>, 8, true},
  {"sprite_add_sprite", F_SpriteUnsupported, 1, true},
  {"sprite_replace_sprite", F_SpriteUnsupported, 2, true},
  {"sprite_delete", F_SpriteDelete, 1, true},
  {"sprite_duplicate", F_SpriteDuplicate, 1, true},
  {"sprite_assign", F_SpriteAssign, 2, true},
  {"sprite_merge", F_SpriteMerge, 2, true},
  {"sprite_save", F_SpriteSave, 3, true},
  {"sprite_save_strip", F_SpriteSaveStrip, 2, true},
  {"sprite_prefetch", F_Prefetch<SpritePrefetch>, 1, true},
  {"sprite_prefetch_multi", F_PrefetchMulti<SpritePrefetch>, 1, true},
  {"sprite_set_cache_size", F_CacheSize, 2, false},
  {"sprite_set_cache_size_ext", F_CacheSize, 3, false},
  {"sprite_get_tpe", F_CacheSize, 2, false},
  {"font_set_cache_size", F_CacheSize, 2, false},

  {"background_exists", F_BackgroundExists, 1, false},
  {"background_get_name", F_BackgroundGetName, 1, false},
  {"background_name", F_BackgroundGetName, 1, false},
  {"background_get_width", F_BackgroundInt<BgWidth>, 1, false},
  {"background_get_height", F_BackgroundInt<BgHeight>, 1, false},
  {"background_get_transparent", F_BackgroundInt<BgTransparent>, 1, false},
  {"background_get_smooth", F_BackgroundInt<BgSmooth>, 1, false},
  {"background_get_preload", F_BackgroundInt<BgPreload>, 1, false},
  {"background_set_alpha_from_background", F_BackgroundSetAlpha, 2, true},
  {"background_create_colour", F_BackgroundCreateColour, kAnyArgCount, true},
  {"background_create_color", F_BackgroundCreateColour, kAnyArgCount, true},
  {"background_create_gradient", F_BackgroundCreateGradient, kAnyArgCount, true},
  {"background_create_from_screen", F_BackgroundCreateFrom<FromScreen>, kAnyArgCount, true},
  {"background_create_from_surface", F_BackgroundCreateFrom<FromSurface>, kAnyArgCount, true},
  {"background_add", F_BackgroundAdd, kAnyArgCount, true},
  {"background_replace", F_BackgroundReplace, kAnyArgCount, true},
  {"background_add_background", F_SpriteUnsupported, 1, true},
  {"background_replace_background", F_SpriteUnsupported, 2, true},
  {"background_delete", F_BackgroundDelete, 1, true},
  {"background_duplicate", F_BackgroundDuplicate, 1, true},
  {"background_assign", F_BackgroundAssign, 2, true},
  {"background_save", F_BackgroundSave, 2, true},
  {"background_prefetch", F_Prefetch<BackgroundPrefetch>, 1, true},
  {"background_prefetch_multi", F_PrefetchMulti<BackgroundPrefetch>, 1, true},

  {"sound_exists", F_SoundExists, 1, false},
  {"sound_get_name", F_SoundGetName, 1, false},
  {"sound_name", F_SoundGetName, 1, false},
  {"sound_get_kind", F_SoundGetKind, 1, false},
  {"sound_get_preload", F_SoundGetPreload, 1, false},
  {"sound_discard", F_SoundDiscard, 1, false},
  {"sound_restore", F_SoundRestore, 1, false},
  {"sound_add", F_SoundAdd, 3, true},
  {"sound_replace", F_SoundReplace, 4, true},
  {"sound_delete", F_SoundDelete, 1, true},

  {"font_exists", F_FontExists, 1, false},
  {"font_get_name", F_FontGetName, 1, false},
  {"font_name", F_FontGetName, 1, false},
  {"font_get_fontname", F_FontGetFontName, 1, false},
  {"font_get_size", F_FontGetSize, 1, false},
  {"font_get_bold", F_FontGetBold, 1, false},
  {"font_get_italic", F_FontGetItalic, 1, false},
  {"font_get_first", F_FontGetFirst, 1, false},
  {"font_get_last", F_FontGetLast, 1, false},
  {"font_add", F_FontAdd, 6, true},
  {"font_add_sprite", F_FontAddSprite<false>, 4, true},
  {"font_add_sprite_ext", F_FontAddSprite<true>, 4, true},
  {"font_replace", F_FontReplace, 7, true},
  {"font_replace_sprite", F_FontReplaceSprite<false>, 5, true},
  {"font_replace_sprite_ext", F_FontReplaceSprite<true>, 5, true},
  {"font_delete", F_FontDelete, 1, true},

  {"script_exists", F_ScriptExists, 1, false},
  {"script_get_name", F_ScriptGetName, 1, false},
  {"script_name", F_ScriptGetName, 1, false},
  {"script_get_text", F_ScriptGetText, 1, false},
  {"script_execute", F_ScriptExecute, -1, false},

  {"path_exists", F_PathExists, 1, false},
  {"path_get_name", F_PathGetName, 1, false},
  {"path_name", F_PathGetName, 1, false},
  {"path_get_length", F_PathGetLength, 1, false},
  {"path_get_time", F_PathGetTime, 2, false},
  {"path_get_kind", F_PathGetKind, 1, false},
  {"path_get_closed", F_PathGetClosed, 1, false},
  {"path_get_precision", F_PathGetPrecision, 1, false},
  {"path_get_number", F_PathGetNumber, 1, false},
  {"path_get_point_x", F_PathGetPoint<0>, 2, false},
  {"path_get_point_y", F_PathGetPoint<1>, 2, false},
  {"path_get_point_speed", F_PathGetPoint<2>, 2, false},
  {"path_get_x", F_PathGetPosition<0>, 2, false},
  {"path_get_y", F_PathGetPosition<1>, 2, false},
  {"path_get_speed", F_PathGetPosition<2>, 2, false},
  {"path_set_kind", F_PathSetKind, 2, true},
  {"path_set_closed", F_PathSetClosed, 2, true},
  {"path_set_precision", F_PathSetPrecision, 2, true},
  {"path_add", F_PathAdd, 0, true},
  {"path_duplicate", F_PathDuplicate, 1, true},
  {"path_assign", F_PathAssign, 2, true},
  {"path_append", F_PathAppend, 2, true},
  {"path_delete", F_PathDelete, 1, true},
  {"path_add_point", F_PathAddPoint, 4, true},
  {"path_insert_point", F_PathInsertPoint, 5, true},
  {"path_change_point", F_PathChangePoint, 5, true},
  {"path_delete_point", F_PathDeletePoint, 2, true},
  {"path_clear_points", F_PathOp<&CPath::Clear>, 1, true},
  {"path_reverse", F_PathOp<&CPath::Reverse>, 1, true},
  {"path_mirror", F_PathOp<&CPath::Mirror>, 1, true},
  {"path_flip", F_PathOp<&CPath::Flip>, 1, true},
  {"path_rotate", F_PathRotate, 2, true},
  {"path_rescale", F_PathRescale, 3, true},
  {"path_shift", F_PathShift, 3, true},

  {"timeline_exists", F_TimelineExists, 1, false},
  {"timeline_get_name", F_TimelineGetName, 1, false},
  {"timeline_name", F_TimelineGetName, 1, false},
  {"timeline_add", F_TimelineAdd, 0, true},
  {"timeline_delete", F_TimelineDelete, 1, true},
  {"timeline_moment_clear", F_TimelineMomentClear, 2, true},
  {"timeline_clear", F_TimelineClear, 1, true},
  {"timeline_size", F_TimelineSize, 1, true},
  {"timeline_max_moment", F_TimelineMaxMoment, 1, true},
  {"timeline_moment_add", F_TimelineMomentAdd, 3, true},
  {"timeline_moment_add_script", F_TimelineMomentAddScript, 3, true},

  {"object_exists", F_ObjectExists, 1, false},
  {"object_get_name", F_ObjectGetName, 1, false},
  {"object_name", F_ObjectGetName, 1, false},
  {"object_get_sprite", F_ObjectGetInt<&CObject::spriteIndex>, 1, false},
  {"object_get_solid", F_ObjectGetFlag<kObjectSolid>, 1, false},
  {"object_get_visible", F_ObjectGetFlag<kObjectVisible>, 1, false},
  {"object_get_depth", F_ObjectGetInt<&CObject::depth>, 1, false},
  {"object_get_persistent", F_ObjectGetFlag<kObjectPersistent>, 1, false},
  {"object_get_mask", F_ObjectGetInt<&CObject::maskIndex>, 1, false},
  {"object_get_parent", F_ObjectGetInt<&CObject::parentIndex>, 1, false},
  {"object_get_physics", F_ObjectGetPhysics, 1, false},
  {"object_is_ancestor", F_ObjectIsAncestor, 2, false},
  {"object_set_sprite", F_ObjectSetInt<&CObject::spriteIndex>, 2, true},
  {"object_set_solid", F_ObjectSetFlag<kObjectSolid>, 2, true},
  {"object_set_visible", F_ObjectSetFlag<kObjectVisible>, 2, true},
  {"object_set_depth", F_ObjectSetInt<&CObject::depth>, 2, true},
  {"object_set_persistent", F_ObjectSetFlag<kObjectPersistent>, 2, true},
  {"object_set_mask", F_ObjectSetInt<&CObject::maskIndex>, 2, true},
  {"object_set_parent", F_ObjectSetParent, 2, true},
  {"object_add", F_ObjectAdd, 0, true},
  {"object_delete", F_ObjectDelete, 1, true},
  {"object_event_clear", F_ObjectEventClear, 3, true},
  {"object_event_add", F_ObjectEventAdd, 4, true},

  {"room_exists", F_RoomExists, 1, false},
  {"room_get_name", F_RoomGetName, 1, false},
  {"room_name", F_RoomGetName, 1, false},
  {"room_set_width", F_RoomSetWidth, 2, true},
  {"room_set_height", F_RoomSetHeight, 2, true},
  {"room_set_caption", F_RoomSetCaption, 2, true},
  {"room_set_persistent", F_RoomSetPersistent, 2, true},
  {"room_set_code", F_RoomSetCode, 2, true},
  {"room_set_background_colour", F_RoomSetBackgroundColour, 3, true},
  {"room_set_background_color", F_RoomSetBackgroundColour, 3, true},
  {"room_set_background", F_RoomSetBackground, 12, true},
  {"room_set_view", F_RoomSetView, 16, true},
  {"room_set_view_enabled", F_RoomSetViewEnabled, 2, true},
  {"room_add", F_RoomAdd, 0, true},
  {"room_duplicate", F_RoomDuplicate, 1, true},
  {"room_assign", F_RoomAssign, 2, true},
  {"room_instance_add", F_RoomInstanceAdd, 4, true},
  {"room_instance_clear", F_RoomInstanceClear, 1, true},
  {"room_tile_add", F_RoomTileAdd, 9, true},
  {"room_tile_add_ext", F_RoomTileAdd, 12, true},
  {"room_tile_clear", F_RoomTileClear, 1, true},

  {"asset_get_index", F_AssetGetIndex, 1, false},
  {"asset_get_type", F_AssetGetType, 1, false},
};
// clang-format on

}  // namespace

int32_t Asset_GetType(const char* name) { return FindAsset(name).type; }
int32_t Asset_GetIndex(const char* name) { return FindAsset(name).index; }

void InitResourceFunctions() {
  for (const Entry& e : kEntries) Function_Add(e.name, e.routine, e.argc, e.flag);
}

bool Sprite_Replace(int32_t index, const char* file, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xorig, int32_t yorig) {
  CSprite* s = Sprite_Data(index);
  if (!s) return false;
  const std::string name = s->name;
  const bool ok = LoadSpriteStrip(s, file, frames, precise, transparent, smooth, preload, xorig, yorig);
  s->name = name;
  s->index = index;
  FlagInstancesChanged(index);
  return ok;
}

bool Background_Replace(int32_t index, const char* file, bool transparent, bool smooth, bool preload) {
  CBackground* b = Background_Data(index);
  if (!b) return false;
  const std::string name = b->name;
  const int32_t ok = b->LoadFromFile(file, transparent, smooth, preload, false);
  b->name = name;
  return ok != 0;
}
