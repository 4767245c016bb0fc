#include "runner/app/resource_group.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/audio/audio.h"
#include "runner/audio/legacy_sound.h"
#include "runner/core/interpreter.h"
#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/data/ds.h"
#include "runner/net/http.h"
#include "runner/draw/background.h"
#include "runner/draw/font.h"
#include "runner/draw/skeleton_sprite.h"
#include "runner/draw/sprite.h"
#include "runner/draw/sprite_runtime.h"
#include "runner/draw/surface.h"
#include "runner/gfx/bitmap.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/texture.h"
#include "runner/shell/error_report.h"
#include "runner/files/paths.h"
#include "runner/package/current_package.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/path.h"
#include "runner/world/room.h"
#include "runner/world/script_list.h"
#include "runner/world/timeline.h"
#include "runner/world/world_lifetime.h"

namespace {

using binder::Bind;
using binder::Handle;
using binder::Raw;
using binder::RawForms;
using binder::Text;
using binder::Unread;

constexpr const char* kUndefinedName = "<undefined>";

int32_t I(RValue* a, int i) { return VXGetInt32(a, i); }
bool B(RValue* a, int i) { return VXGetBool(a, i); }
float F(RValue* a, int i) { return VXGetFloat(a, i); }
const char* S(RValue* a, int i) { return VXGetString(a, i); }
void SetReal(RValue* r, double v) { *r = MakeReal(v); }
void SetBool(RValue* r, bool b) { *r = MakeReal(b ? 1.0 : 0.0); }
void Report(const char* text) { Error_Show_Action(text, false); }

// ---- sprites ----

// Every instance of the current room, active or not, that shows the sprite
// recomputes its bounding box before it is next used.
void Sprite_FlagInstancesChanged(int32_t sprite) {
  if (!g_WorldGame.room) return;
  for (InstanceChain* chain : {&g_WorldGame.room->active, &g_WorldGame.room->deactivatedList}) {
    for (CInstance* i = chain->head; i; i = i->next) {
      if (i->sprite_index == sprite) i->bboxDirty = 1;
    }
  }
}

// A vector sprite's file: its extension is ".vxs" in any case.
bool IsVectorFileName(std::string_view name) {
  constexpr std::string_view kExtension = ".vxs";
  if (name.size() < kExtension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Fills a sprite from an image strip file (frames side by side), a skeleton
// file or, for sprite_add only (`vectorFiles`), a vector file. False when the
// file cannot be read or decoded: a file that is not there leaves the sprite
// as it was, one that does not decode leaves it without frames. An image
// added without background removal keeps its own alpha.
bool LoadSpriteStrip(CSprite* s, const char* file, int32_t frames, bool precise, bool transparent, bool smooth,
                     int32_t xorig, int32_t yorig, bool vectorFiles) {
  if (!file) return false;
  if (vectorFiles && IsVectorFileName(file)) {
    s->Clear();
    return s->LoadVectorFile(file, xorig, yorig);
  }
  return Sprite_LoadFromFile(s, file, frames, precise, transparent, smooth, xorig, yorig, !transparent);
}

// ---- images from a web address ----

bool IsWebAddress(const char* name) {
  return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

// What an image asked for by address becomes once its data arrives.
struct ImageLoad {
  bool sprite = true;  // else a background
  int32_t index = -1;
  int32_t frames = 1;
  int32_t xorig = 0, yorig = 0;
  uint32_t flags = 0;  // kImagePrecise ...
};
constexpr uint32_t kImagePrecise = 1, kImageRemoveBack = 2, kImageSmooth = 4, kImagePreload = 8;
// The asynchronous Other event an image request ends with (Image Loaded).
constexpr int32_t kImageLoadedEvent = 60;

uint32_t ImageFlags(bool precise, bool removeBack, bool smooth, bool preload) {
  return (precise ? kImagePrecise : 0) | (removeBack ? kImageRemoveBack : 0) | (smooth ? kImageSmooth : 0) |
         (preload ? kImagePreload : 0);
}

// The image's data decoded by its first bytes into the resource that still
// holds the slot; false when there is none or nothing decodes.
bool DecodeLoadedImage(const ImageLoad& load, const uint8_t* data, uint32_t size) {
  const bool known = (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) ||
                     (size >= 4 && std::memcmp(data, "GIF8", 4) == 0) ||
                     (size >= 4 && data[0] == 0x89 && std::memcmp(data + 1, "PNG", 3) == 0);
  if (!known) return false;
  const bool removeBack = (load.flags & kImageRemoveBack) != 0, smooth = (load.flags & kImageSmooth) != 0;
  const bool preload = (load.flags & kImagePreload) != 0;
  if (load.sprite) {
    CSprite* s = Sprite_Data(load.index);
    if (!s) return false;
    const bool filled = Sprite_LoadFromImageData(s, data, size, load.frames, (load.flags & kImagePrecise) != 0,
                                                 removeBack, smooth, load.xorig, load.yorig, !removeBack);
    Sprite_FlagInstancesChanged(load.index);
    return filled;
  }
  CBackground* b = Background_Data(load.index);
  if (!b) return false;
  int32_t w = 0, h = 0;
  uint32_t* pixels = Image_DecodeAny(data, size, &w, &h);
  if (!pixels) return false;
  const std::string name = b->name;
  const bool made = b->CreateFromPixels(pixels, w, h, removeBack, smooth, preload, !removeBack);
  b->name = name;
  MemoryManager::Free(pixels);
  return made;
}

// The end of an image request: the Image Loaded event's map (the address,
// the resource, the HTTP status and whether any data came), the data decoded
// into the resource when the reply was good. The event comes either way.
int32_t OnImageLoaded(HTTP_REQ_CONTEXT* r, void* userData, int32_t* mapIndex) {
  const auto* load = static_cast<const ImageLoad*>(userData);
  const int32_t received = std::min<int32_t>(r->received, r->Capacity());
  const char* url = r->Url() ? r->Url() : "";
  auto* map = new CDS_Map();
  map->AddText("filename", 0.0, url);
  map->AddText("id", load->index, nullptr);
  map->AddText("http_status", r->httpStatus, nullptr);
  map->AddText("status", received >= 1 ? 0 : -1, nullptr);
  const bool decoded = r->httpStatus == 200 && received >= 1 &&
                       DecodeLoadedImage(*load, r->data.data(), static_cast<uint32_t>(received));
  if (!decoded) g_Console.debug->Output("Failed to decode data in Sprite_Add %s\n", url);
  *mapIndex = DsMapNewSlot(map);
  return kImageLoadedEvent;
}

void FreeImageLoad(HTTP_REQ_CONTEXT* r) {
  delete static_cast<ImageLoad*>(r->userData);
  r->userData = nullptr;
}

// Asks for the image at the address; the resource stays as it is until the
// data arrives.
void StartImageLoad(const char* url, const ImageLoad& load) {
  HTTP_Get(url, 0, OnImageLoaded, FreeImageLoad, new ImageLoad(load));
}

const char* SpriteGetName(int32_t index) {
  const CSprite* s = Sprite_Data(index);
  return s ? s->name.c_str() : kUndefinedName;
}

// Number getters of a sprite: -1 for a missing one.
template <int32_t (*Get)(const CSprite&)>
int32_t SpriteInt(int32_t index) {
  const CSprite* s = Sprite_Data(index);
  return s ? Get(*s) : -1;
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
  Sprite_FlagInstancesChanged(index);
}
BUILTIN_ROUTINE(F_SpriteSetBBoxMode) {
  const int32_t index = I(args, 0);
  if (CSprite* s = Sprite_Data(index)) {
    s->SetBoundingBoxMode(I(args, 1));
    Sprite_FlagInstancesChanged(index);
  }
}
BUILTIN_ROUTINE(F_SpriteSetBBox) {
  const int32_t index = I(args, 0);
  if (CSprite* s = Sprite_Data(index)) {
    s->SetBoundingBox(I(args, 1), I(args, 2), I(args, 3), I(args, 4));
    Sprite_FlagInstancesChanged(index);
  }
}
void SpriteSetPrecise(int32_t index, int32_t preciseArg) {
  const bool precise = preciseArg > 0;
  CSprite* s = Sprite_Data(index);
  if (!s) return;
  if (precise && s->kind == kSpriteVector && !s->MasksPresent()) {
    Report("sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated");
    return;
  }
  s->SetPrecise(precise);
  Sprite_FlagInstancesChanged(index);
}

// (fname, imgnumb, removeback, smooth, xorig, yorig) or (fname, imgnumb,
// precise, transparent, smooth, preload, xorig, yorig). An address starts an
// asynchronous load into a new, empty sprite whose index is the result at once.
BUILTIN_ROUTINE(F_SpriteAdd) {
  if (argc != 6 && !Builtin_ArgCountIn(argc, 8, 8)) return;
  const char* file = S(args, 0);
  const bool longForm = argc == 8;
  const bool precise = longForm && B(args, 2);
  const bool removeBack = B(args, longForm ? 3 : 2), smooth = B(args, longForm ? 4 : 3);
  const bool preload = longForm && B(args, 5);
  const int32_t xorig = I(args, longForm ? 6 : 4), yorig = I(args, longForm ? 7 : 5);
  if (IsWebAddress(file)) {
    auto* s = new CSprite();
    const int32_t index = Sprite_Add(s);
    s->name = "__newsprite" + std::to_string(index);
    StartImageLoad(file, {true, index, I(args, 1), xorig, yorig, ImageFlags(precise, removeBack, smooth, preload)});
    return SetReal(result, index);
  }
  auto* s = new CSprite();
  const bool loaded = LoadSpriteStrip(s, file, I(args, 1), precise, removeBack, smooth, xorig, yorig, true);
  // A file that is not there or does not load makes no sprite.
  if (!loaded) {
    delete s;
    return SetReal(result, -1);
  }
  const int32_t index = Sprite_Add(s);
  s->name = "__newsprite" + std::to_string(index);
  SetReal(result, index);
}

BUILTIN_ROUTINE(F_SpriteReplace) {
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

// The line carries no line break of its own: what the console prints next
// follows it directly.
template <int Args>
int32_t Unsupported(Unread<Args>) {
  g_Console.debug->Output("unsupported function");
  return -1;
}

int32_t SpriteDelete(int32_t index) {
  if (!Sprite_Exists(index)) return -1;
  Sprite_Set(index, nullptr);
  return 1;
}

// Makes dst a copy of src's frames and settings; dst keeps its name and
// index. Frames of its own are copied with textures of their own; package
// frames are shared (the page entries live as long as the game). Masks are
// not copied but made again from the copied frames.
void CopySprite(CSprite& dst, const CSprite& src) {
  const std::string name = dst.name;
  const int32_t index = dst.index;
  Sprite_Assign(&dst, src);
  dst.name = name;
  dst.index = index;
}

// No result at all for a sprite kind that cannot be copied.
std::optional<int32_t> SpriteDuplicate(int32_t from) {
  const CSprite* src = Sprite_Data(from);
  if (!src) return -1;
  if (src->kind == kSpriteVector) {
    Report("sprite_duplicate: not supported for vector sprites");
    return std::nullopt;
  }
  if (src->kind == kSpriteSkeleton) {
    Report("sprite_duplicate: not supported for skeleton based sprites");
    return std::nullopt;
  }
  auto* s = new CSprite();
  const int32_t index = Sprite_Add(s);
  s->name = "__newsprite" + std::to_string(index);
  CopySprite(*s, *src);
  // A copy of frames that exist only on texture pages reads them back, at
  // their untrimmed size, and takes textures and entries of its own.
  if (s->OwnFrameCount() == 0 && s->frameCount > 0 && Sprite_GetBitmapsFromTextures(s)) {
    s->entries.clear();
    s->InitTextures();
    s->CreateTexturePageEntries();
    // The masks follow the frames read back, so a precise copy stays precise.
    s->CreateMasks();
  }
  return index;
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

void SpriteAssign(int32_t to, int32_t from) {
  CSprite* dst = Sprite_Data(to);
  const CSprite* src = Sprite_Data(from);
  if (!CheckSpritePair("sprite_assign", "assign", dst, src)) return;
  if (dst != src) CopySprite(*dst, *src);
  Sprite_FlagInstancesChanged(to);
}

// Appends the source's frames, stretched to the destination's size.
void SpriteMerge(int32_t to, int32_t from) {
  CSprite* dst = Sprite_Data(to);
  const CSprite* src = Sprite_Data(from);
  if (!CheckSpritePair("sprite_merge", "merge", dst, src)) return;
  Sprite_Merge(dst, *src);
  Sprite_FlagInstancesChanged(to);
}

// Limits the destination's alpha by the grey level of the source's frames.
void SpriteSetAlphaFromSprite(int32_t to, int32_t from) {
  CSprite* dst = Sprite_Data(to);
  const CSprite* src = Sprite_Data(from);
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

// Saves 0xAARRGGBB words as a PNG in the save area, whose writer takes the
// bytes red, green, blue, alpha.
bool SaveWords(const char* file, const uint32_t* words, int32_t width, int32_t height) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> rgba(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = words[i];
    rgba[i * 4] = static_cast<uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
  }
  return write_png_file(file, rgba.data(), width, height);
}

bool SavePixels(const char* file, const CBitmap32& bitmap) {
  return SaveWords(file, bitmap.GetData(), bitmap.GetWidth(), bitmap.GetHeight());
}

BUILTIN_ROUTINE(F_SpriteSave) {
  const CSprite* s = Sprite_Data(I(args, 0));
  const char* file = S(args, 2);
  if (!s || !file) return;
  if (s->kind == kSpriteVector) return Report("sprite_save: not supported for vector sprites");
  const int32_t frame = s->ReduceFrame(I(args, 1));
  const auto& frames = s->FrameBitmaps();
  if (frame < 0 || static_cast<size_t>(frame) >= frames.size() || !frames[frame]) {
    g_Console.debug->Output("sprite_save() failed - no bitmap data available\n");
    return;
  }
  SavePixels(file, *frames[frame]);
}

BUILTIN_ROUTINE(F_SpriteCollisionMask) {
  const int32_t index = I(args, 0);
  CSprite* s = Sprite_Data(index);
  if (!s) return;
  // A vector sprite is refused as it is: made precise here, it would collide
  // by masks it does not have (sprite_set_precise refuses that too).
  if (s->kind == kSpriteVector) return Report("sprite_collision_mask: not supported for vector sprites");
  s->precise = true;
  s->CreateCustomMasks(I(args, 1) > 0, I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6), I(args, 7),
                       I(args, 8));
  Sprite_FlagInstancesChanged(index);
}

void SpriteSaveStrip(int32_t index, const char* file) {
  const CSprite* s = Sprite_Data(index);
  if (!s || !file) return;
  if (s->kind == kSpriteVector) return Report("sprite_save_strip: not supported for vector sprites");
  if (s->frameCount <= 0) return;
  const int32_t w = s->width, h = s->height;
  std::vector<uint32_t> strip(static_cast<size_t>(w) * s->frameCount * h, 0xFF000000u);
  const auto& frames = s->FrameBitmaps();
  for (int32_t f = 0; f < s->frameCount; ++f) {
    const CBitmap32* frame = static_cast<size_t>(f) < frames.size() ? frames[f].get() : nullptr;
    if (!frame || frame->GetWidth() != w || frame->GetHeight() != h) {
      g_Console.debug->Output("sprite_save_strip() failed - Missing bitmap data\n");
      return;
    }
    for (int32_t y = 0; y < h; ++y) {
      std::memcpy(&strip[static_cast<size_t>(y) * w * s->frameCount + static_cast<size_t>(f) * w],
                  frame->GetData() + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
    }
  }
  SaveWords(file, strip.data(), w * s->frameCount, h);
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
    for (int32_t f = 0; f < static_cast<int32_t>(s->textures.size()); ++f) PrefetchTexture(s->GetTextureId(f));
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
int32_t Prefetch(int32_t index) {
  switch (Kind::Run(index)) {
    case Fetch::kMissing: g_Console.debug->Output("%s: %s id %d not found\n", Kind::kOne, Kind::kNoun, index); return 0;
    case Fetch::kUnsupported:
      g_Console.debug->Output("%s: not supported for vector sprites (sprite id %d)\n", Kind::kOne, index);
      return -1;
    case Fetch::kDone: return 0;
  }
  return -1;
}

bool IsNumber(const RValue& v) {
  const uint32_t k = v.Kind();
  return k == KIND_REAL || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL;
}

// (array of indices, first row): 0 when every entry was handled, -1 for a
// bad argument or a vector sprite, which ends the call.
template <class Kind>
int32_t PrefetchMulti(const RValue& indices) {
  if (indices.Kind() != KIND_ARRAY) {
    g_Console.debug->Output("%s: parameter should be array of sprite indices\n", Kind::kMany);
    return -1;
  }
  const RefArray* array = indices.arr;
  if (!array || array->rowCount < 1 || !array->rows) {
    g_Console.debug->Output("%s: array parameter invalid\n", Kind::kMany);
    return -1;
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
      return -1;
    }
  }
  return 0;
}

// This runner's texture layer keeps no caches to size: the answer is always 0.
template <int Args>
int32_t CacheSize(Unread<Args>) {
  return 0;
}

// Pixel sources of the run-time images: a rectangle of the screen
// (arguments x, y, w, h) or of a surface (surface, x, y, w, h). `Args` is the
// number of arguments that name the rectangle.
struct FromScreen {
  static constexpr int Args = 4;
  static constexpr bool Surface = false;
  static TBitmap* Read(RValue* a, int at) {
    return GR_D3D_ScreenToBitmap(I(a, at), I(a, at + 1), I(a, at + 2), I(a, at + 3));
  }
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
  auto* s = new CSprite();
  const int32_t index = Sprite_Add(s);
  s->name = "__newsprite" + std::to_string(index);
  SetReal(result, index);
  std::unique_ptr<TBitmap> bitmap(Source::Read(args, 0));
  if (!bitmap) return;
  constexpr int k = Source::Args;
  if (argc >= k + 6) {
    // Screen grabs are opaque; surface pixels keep their alpha.
    Sprite_CreateFromBitmap(s, bitmap.get(), B(args, k), B(args, k + 1), B(args, k + 2), B(args, k + 3), I(args, k + 4),
                            I(args, k + 5), Source::Surface);
  } else {
    const bool removeBack = B(args, k);
    Sprite_CreateFromBitmap(s, bitmap.get(), true, removeBack, B(args, k + 1), !Source::Surface, I(args, k + 2),
                            I(args, k + 3), !removeBack);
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
  Sprite_FlagInstancesChanged(index);
}

// ---- backgrounds ----

const char* BackgroundGetName(int32_t index) {
  const CBackground* b = Background_Data(index);
  return b ? b->name.c_str() : kUndefinedName;
}
template <int32_t (*Get)(const CBackground&)>
int32_t BackgroundInt(int32_t index) {
  const CBackground* b = Background_Data(index);
  return b ? Get(*b) : -1;
}
int32_t BgWidth(const CBackground& b) { return b.GetWidth(); }
int32_t BgHeight(const CBackground& b) { return b.GetHeight(); }
int32_t BgTransparent(const CBackground& b) { return b.transparent; }
int32_t BgSmooth(const CBackground& b) { return b.smooth; }
int32_t BgPreload(const CBackground& b) { return b.preload; }

void BackgroundSetAlpha(int32_t to, int32_t from) {
  CBackground* dst = Background_Data(to);
  const CBackground* src = Background_Data(from);
  if (dst && src) dst->SetAlphaFromBackground(*src);
}

// A new background at the end of the list: a deleted background's index stays
// empty for good, so an index a script kept never names another background.
int32_t AddBackground(CBackground* b) {
  const int32_t index = Background_Count();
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
  const char* file = S(args, 0);
  const bool preload = argc > 3 ? B(args, 3) : true;
  auto* b = new CBackground();
  if (IsWebAddress(file)) {
    const int32_t index = AddBackground(b);
    StartImageLoad(file, {false, index, 1, 0, 0, ImageFlags(false, B(args, 1), B(args, 2), preload)});
    return SetReal(result, index);
  }
  // The file's alpha is kept unless the background colour is removed.
  const bool removeBack = B(args, 1);
  if (!b->LoadFromFile(file, removeBack, B(args, 2), preload, !removeBack)) {
    delete b;
    return SetReal(result, -1);
  }
  SetReal(result, AddBackground(b));
}
BUILTIN_ROUTINE(F_BackgroundReplace) {
  const int32_t index = I(args, 0);
  if (!Background_Exists(index)) {
    Report("Trying to replace non-existing background.");
    return SetReal(result, 0);
  }
  SetBool(result, Background_Replace(index, S(args, 1), B(args, 2), B(args, 3), argc > 4 ? B(args, 4) : true));
}
int32_t BackgroundDelete(int32_t index) {
  if (!Background_Exists(index)) {
    Report("Trying to delete non-existing background.");
    return 0;
  }
  Background_Set(index, nullptr);
  return 1;
}
int32_t BackgroundDuplicate(int32_t from) {
  const CBackground* src = Background_Data(from);
  if (!src) {
    Report("Trying to duplicate non-existing background.");
    return -1;
  }
  auto* b = new CBackground();
  b->Assign(*src);
  // A copy of a package background takes the page's pixels as its own, so it
  // can be changed without touching the page.
  b->MakeBitmapFromPage();
  return AddBackground(b);
}
// An index inside the list whose background was deleted gets a new one, so
// the copy fills the slot again.
void BackgroundAssign(int32_t to, int32_t from) {
  const CBackground* src = Background_Data(from);
  if (!src || to < 0 || to >= Background_Count()) return Report("Error assigning a background.");
  CBackground* dst = Background_Data(to);
  if (!dst) {
    dst = new CBackground();
    Background_Set(to, dst);
  }
  const std::string name = dst->name;
  dst->Assign(*src);
  dst->name = name;
}
// A package background's image is a rectangle of a texture page, not pixels
// of its own: it has nothing to save.
void BackgroundSave(int32_t index, const char* file) {
  const CBackground* b = Background_Data(index);
  if (!b || !file) return Report("Trying to save non-existing background bitmap.");
  if (!b->GetBitmap()) {
    g_Console.debug->Output("background_save() failed - no bitmap data available\n");
    return;
  }
  SavePixels(file, *b->GetBitmap());
}

// ---- sounds ----

// The guard of the routines that only the older sound system knows: once the
// game runs the newer one they do nothing at all, arguments unread.
bool OlderSound() { return !Audio_NewAudio(); }

bool SoundExists(int32_t index) {
  return Audio_NewAudio() ? (Audio_Exists(index) || Audio_IsVoice(index)) : Sound_Exists(index);
}
std::string SoundGetName(int32_t index) { return Audio_NewAudio() ? Audio_GetName(index) : Sound_GetName(index); }
int32_t SoundGetKind(int32_t index) {
  const CSound* sound = Sound_Data(index);
  return sound ? sound->kind : -1;
}
// 1 or 0; -1 for a missing sound, as every flag getter answers.
int32_t SoundGetPreload(int32_t index) {
  const CSound* sound = Sound_Data(index);
  return sound ? (sound->preload ? 1 : 0) : -1;
}
void SoundDiscard(int32_t index) {
  if (CSound* sound = Sound_Data(index)) sound->Discard();
}
void SoundRestore(int32_t index) {
  if (CSound* sound = Sound_Data(index)) sound->Restore();
}
int32_t SoundAdd(Text file, int32_t kind, bool preload) { return Sound_Add(file.text, kind, preload); }
BUILTIN_ROUTINE(F_SoundReplace) {
  if (Audio_NewAudio()) return;
  const int32_t index = I(args, 0);
  const char* file = S(args, 1);
  if (!Sound_Exists(index)) return SetReal(result, 0);
  SetReal(result, Sound_Replace(index, file ? file : "", I(args, 2), B(args, 3)));
}
bool SoundDelete(int32_t index) {
  if (!Sound_Exists(index)) {
    Report("Trying to delete non-existing sound.");
    return false;
  }
  return Sound_Delete(index);
}

// ---- fonts ----

// A TrueType font from a file in the save area or the game's folder; null
// when the file cannot be read or holds no font. font_add then answers -1
// and takes no index, and font_replace answers 0 and keeps the font it had:
// a font without glyphs at a valid index would report the failure as
// success, a game checking the index would see nothing wrong, and its text
// would draw as nothing instead of in the default font.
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

// New fonts go at the end: a deleted font's index stays empty for good, so
// an index a script kept never names another font.
int32_t AddFont(CFontKW* f) { return Font_Append(f); }

// The characters of a sprite font made from its first character: frame k is
// the code point at entry first + k of the package's code-page table (an
// entry outside the table's 256 is '?'), or, for a replaced font, the code
// point first + k itself.
std::vector<uint16_t> FrameCharacters(int32_t first, int32_t frames, bool throughCodePage) {
  const package::Package* p = CurrentPackage();
  const package::CodePage table = p ? p->game().codePage : package::DefaultCodePage();
  std::vector<uint16_t> chars;
  for (int32_t k = 0; k < frames; ++k) {
    const int64_t at = int64_t{first} + k;
    if (throughCodePage) chars.push_back(at >= 0 && at < 256 ? table[static_cast<size_t>(at)] : uint16_t{'?'});
    else chars.push_back(at >= 0 && at <= 0xFFFF ? static_cast<uint16_t>(at) : uint16_t{0});
  }
  return chars;
}

// A sprite font from (sprite, first or characters, proportional, separation)
// starting at argument `at`; null for a missing sprite.
CFontKW* MakeSpriteFont(RValue* args, int at, bool ext, bool throughCodePage) {
  const int32_t sprite = I(args, at);
  const CSprite* s = Sprite_Data(sprite);
  if (!s) return nullptr;
  if (ext) {
    const char* map = S(args, at + 1);
    return new CFontKW(sprite, map ? map : "", B(args, at + 2), I(args, at + 3));
  }
  return new CFontKW(sprite, FrameCharacters(I(args, at + 1), s->frameCount, throughCodePage), B(args, at + 2),
                     I(args, at + 3));
}

const char* FontGetName(int32_t index) {
  const CFontKW* f = Font_Data(index);
  return f ? f->resourceName.c_str() : kUndefinedName;
}
const char* FontGetFontName(int32_t index) {
  const CFontKW* f = Font_Data(index);
  return f ? f->name.c_str() : "";
}
// Number fields of a font, Missing for a font that does not exist.
template <auto Field, int32_t Missing>
double FontNumber(int32_t index) {
  const CFontKW* f = Font_Data(index);
  return f ? f->*Field : Missing;
}
int32_t FontAdd(const char* file, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
  CFontKW* f = LoadFont(file, size, bold, italic, first, last);
  return f ? AddFont(f) : -1;
}
template <bool Ext>
BUILTIN_ROUTINE(F_FontAddSprite) {
  CFontKW* f = MakeSpriteFont(args, 0, Ext, /*throughCodePage=*/true);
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
  CFontKW* f = MakeSpriteFont(args, 1, Ext, /*throughCodePage=*/false);
  if (!f) return Report("Trying to replace font from non-existing sprite.");
  Font_Set(index, f);
  SetReal(result, 1);
}
int32_t FontDelete(int32_t index) {
  if (!Font_Exists(index)) {
    Report("Trying to delete non-existing font.");
    return 0;
  }
  Font_Set(index, nullptr);
  return 1;
}

// ---- scripts ----

const char* ScriptGetName(int32_t index) {
  const char* name = Script_GetName(index);
  return name ? name : "";
}
const char* ScriptGetText(int32_t index) {
  const CScript* s = Script_Data(index);
  const char* source = s ? s->GetSource() : nullptr;
  return source ? source : "";
}

BUILTIN_ROUTINE(F_ScriptExecute) {
  // A function object of the script object model is called as it is.
  if (const auto call = Interpreter().callValue; call && argc > 0 && call(self, &args[0], argc - 1, args + 1, result))
    return;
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
  // A runtime error that stops the script is reported here, non-fatally; the
  // call's result is what the script left.
  std::string error;
  const bool ran = Script_Perform(index, self, other, count, copies, &local, &error);
  g_Call.argumentCount = savedCount;
  if (!ran && !error.empty()) Error_Show_Action(error.c_str(), false);
  RValue_Free(result);
  *result = MakeUndefined();
  RValue_Copy(result, &local);
  RValue_Free(&local);
  for (int i = 0; i < count; ++i) RValue_Free(&copies[i]);
}

// ---- paths ----

using Path = Handle<PathKind>;
// Built-ins whose result is the real Missing without a path.
template <int Missing>
using PathOr = Handle<PathKind, int32_t, Missing>;

const char* PathGetName(int32_t index) {
  const CPath* p = Path_Find(index);
  return p ? p->name.c_str() : kUndefinedName;
}
double PathGetLength(PathOr<-1> p) { return p->GetLength(); }
double PathGetTime(PathOr<-1> p, float position) { return position * p->GetTime(); }
double PathGetKind(PathOr<-1> p) { return p->GetKind(); }
bool PathGetClosed(PathOr<0> p) { return p->IsClosed(); }
double PathGetPrecision(PathOr<-1> p) { return p->GetPrecision(); }
double PathGetNumber(PathOr<-1> p) { return p->GetNumber(); }
template <int Field>
double PathGetPoint(PathOr<-1> p, int32_t n) {
  const PathPoint pt = p->GetPoint(n);
  return Field == 0 ? pt.x : Field == 1 ? pt.y : pt.speed;
}
template <int Field>
double PathGetPosition(PathOr<-1> p, float position) {
  const double pos = position;
  return Field == 0 ? p->GetX(pos) : Field == 1 ? p->GetY(pos) : p->GetSpeed(pos);
}
void PathSetKind(Path p, int32_t kind) { p->SetKind(kind); }
void PathSetClosed(Path p, bool closed) { p->SetClosed(closed); }
void PathSetPrecision(Path p, int32_t precision) { p->SetPrecision(precision); }
int32_t PathDuplicate(int32_t from) {
  const CPath* src = Path_Find(from);
  if (!src) {
    Report("Trying to duplicate non-existing path.");
    return 0;
  }
  const int32_t index = Path_Add();
  Path_Find(index)->Assign(*src);
  return index;
}
// As for backgrounds, a deleted path's index inside the list takes the copy.
void PathAssign(int32_t to, int32_t from) {
  const CPath* src = Path_Find(from);
  if (!src || to < 0 || to >= Path_Count()) return Report("Error assigning a path.");
  if (to == from) {
    Report("ERROR: Can not assign a path to itself!");
    return Report("Error assigning a path.");
  }
  CPath* dst = Path_Find(to);
  if (!dst) {
    dst = new CPath;
    Path_Set(to, dst);
  }
  dst->Assign(*src);
}
// path_append names which of its two paths is missing; the source is read
// only once the destination is found.
constexpr char kNoAppendTarget[] = "Appending to non-existing path.";
constexpr char kNoAppendSource[] = "Appending a non-existing path.";
template <const char* Missing>
struct ReportedPathKind {
  using Item = CPath;
  static CPath* Find(int32_t index) {
    CPath* p = PathKind::Find(index);
    if (!p) Report(Missing);
    return p;
  }
};
void PathAppend(Handle<ReportedPathKind<kNoAppendTarget>> dst, Handle<ReportedPathKind<kNoAppendSource>> src) {
  dst->Append(*src);
}
bool PathDelete(int32_t index) {
  if (!Path_Exists(index)) {
    Report("Trying to delete non-existing path.");
    return false;
  }
  Path_Delete(index);
  return !Path_Exists(index);
}
void PathAddPoint(Path p, float x, float y, float speed) { p->AddPoint(x, y, speed); }
void PathInsertPoint(Path p, int32_t n, float x, float y, float speed) { p->InsertPoint(n, x, y, speed); }
void PathChangePoint(Path p, int32_t n, float x, float y, float speed) { p->ChangePoint(n, x, y, speed); }
void PathDeletePoint(Path p, int32_t n) { p->DeletePoint(n); }
template <void (CPath::*Op)()>
void PathOp(Path p) {
  ((*p).*Op)();
}
void PathRotate(Path p, float angle) { p->Rotate(angle); }
void PathRescale(Path p, float xs, float ys) { p->Scale(xs, ys); }
void PathShift(Path p, float dx, float dy) { p->Shift(dx, dy); }

// ---- timelines ----

using Timeline = Handle<TimelineKind>;
template <int Missing>
using TimelineOr = Handle<TimelineKind, int32_t, Missing>;

bool TimelineExists(int32_t index) { return Timeline_Find(index) != nullptr; }
const char* TimelineGetName(int32_t index) {
  const CTimeline* t = Timeline_Find(index);
  return t ? t->name.c_str() : kUndefinedName;
}
int32_t TimelineAdd() {
  auto* t = new CTimeline();
  const int32_t index = Timeline_Add(t);
  t->name = "__newtimeline" + std::to_string(index);
  return index;
}
int32_t TimelineDelete(int32_t index) {
  if (!Timeline_Find(index)) {
    Report("Trying to delete non-existing timeline.");
    return 0;
  }
  Timeline_Set(index, nullptr);
  return 1;
}
void TimelineMomentClear(Timeline t, int32_t step) {
  auto it = std::find_if(t->moments.begin(), t->moments.end(), [&](const TimelineMoment& m) { return m.time == step; });
  if (it == t->moments.end()) return;
  Timeline_FreeCode(it->code);
  t->moments.erase(it);
}
void TimelineClear(Timeline t) {
  for (TimelineMoment& m : t->moments) Timeline_FreeCode(m.code);
  t->moments.clear();
}
double TimelineSize(TimelineOr<-1> t) { return static_cast<double>(t->moments.size()); }
// The time of the last moment; a moment index outside the timeline reads as
// the time 0, so one without moments answers 0.
double TimelineMaxMoment(TimelineOr<-1> t) { return t->moments.empty() ? 0 : t->moments.back().time; }
void TimelineMomentAdd(Unread<3>) { g_Console.debug->Output("timeline_moment_add :: deprecated function\n"); }
void TimelineMomentAddScript(int32_t index, int32_t step, int32_t scriptIndex) {
  CTimeline* t = TimelineKind::Find(index);
  if (!t) return;
  const CScript* script = Script_Data(scriptIndex);
  auto it = std::lower_bound(t->moments.begin(), t->moments.end(), step,
                             [](const TimelineMoment& m, int32_t s) { return m.time < s; });
  // A moment at that step already exists: the script joins what it runs, after
  // the moment's own code and the scripts added before it. A missing script
  // would run nothing, so it adds nothing.
  if (it != t->moments.end() && it->time == step) {
    if (script) it->addedScripts.push_back(scriptIndex);
    return;
  }
  // A script index that names no script still makes the moment; running it
  // does nothing, as running a missing script does.
  t->moments.insert(it, {step, script ? new CCode(script->CodeIndex(), true) : nullptr, script ? scriptIndex : -1});
}

// ---- objects ----

bool ObjectExists(int32_t index) { return Object_Find(index) != nullptr; }
const char* ObjectGetName(int32_t index) {
  const CObject* o = Object_Find(index);
  return o ? o->name.c_str() : kUndefinedName;
}
template <int32_t CObject::*Field>
int32_t ObjectGetInt(int32_t index) {
  const CObject* o = Object_Find(index);
  return o ? o->*Field : -1;
}
template <uint32_t Bit>
bool ObjectGetFlag(int32_t index) {
  const CObject* o = Object_Find(index);
  return o && (o->flags & Bit);
}
bool ObjectGetPhysics(int32_t index) {
  const CObject* o = Object_Find(index);
  return o && o->physics.enabled;
}
bool ObjectIsAncestor(int32_t index, int32_t ancestor) {
  const CObject* o = Object_Find(index);
  int32_t guard = 0;
  while (o && guard++ < 1000000) {
    if (o->parentIndex == ancestor) return true;
    o = Object_Find(o->parentIndex);
  }
  return false;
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
void ObjectSetParent(double indexArg, double parentArg) {
  const int32_t index = Num_TruncToInt32(indexArg);
  const int32_t parent = Num_TruncToInt32(parentArg);
  CObject* o = Object_Find(index);
  if (index == parent || !o) return;
  if (parent < 0) {
    // The pointer and the lists go too: else the former parent's events would still be inherited.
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
int32_t ObjectAdd() {
  const int32_t index = Object_Count();
  auto* o = new CObject();
  o->name = "__newobject" + std::to_string(index);
  o->index = index;
  Object_Set(index, o);
  Object_Lists_Build();
  return index;
}
// An object that still has instances (deactivated ones and those of stored
// rooms too), or is another object's parent, stays: deleting it would leave
// them pointing at nothing.
int32_t ObjectDelete(int32_t index) {
  CObject* o = Object_Find(index);
  if (!o) {
    Report("Trying to delete non-existing object.");
    return 0;
  }
  bool used = o->allInstances.count > 0 || Instance_AnyBoundTo(o);
  for (int32_t k = 0; k < Object_Count() && !used; ++k) {
    const CObject* other = Object_Find(k);
    used = other && other->parentIndex == index;
  }
  if (used) return 0;
  Object_Set(index, nullptr);
  Object_Lists_Build();
  return 1;
}
void ObjectEventClear(int32_t index, int32_t type, int32_t number) {
  CObject* o = Object_Find(index);
  if (type < 0 || type >= kEventTypeCount || number < 0) return Error_Show_Action("Invalid event argument", true);
  if (!o) return;
  if (CEvent* e = o->GetEvent(type, number); e && e->code) {
    e->Free();
    Object_Lists_Build();
  }
}
void ObjectEventAdd(Unread<4>) { g_Console.debug->Output("object_event_add :: deprecated function\n"); }

// ---- rooms ----

bool RoomExists(int32_t index) { return Room_Data(index) != nullptr; }
const char* RoomGetName(int32_t index) {
  const CRoom* r = Room_Data(index);
  return r ? r->name.c_str() : kUndefinedName;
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
int32_t RoomAdd() {
  const int32_t index = Room_Count();
  auto* r = new CRoom();
  r->CreateDefinition();
  r->name = "__newroom" + std::to_string(index);
  Room_ListSet(index, r);
  return index;
}
void RoomAssign(int32_t to, int32_t from) {
  if (!Room_Assign(to, from)) Report("Error assigning a room.");
}
// Instances placed in a room's definition stay: the room keeps no way to
// remove them one by one, and the lookup alone changes nothing.
void RoomInstanceClear(int32_t index) { (void)Room_Data(index); }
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
void RoomTileClear(int32_t index) {
  if (CRoom* r = Room_Data(index)) r->DefinitionClearTiles();
}

// ---- assets ----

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
  if ((i = Object_FindByName(name)) >= 0) return {0, i};
  if ((i = FindByName(
           Sprite_Count(),
           [](int32_t k) {
             const CSprite* s = Sprite_Data(k);
             return s ? s->name.c_str() : nullptr;
           },
           name)) >= 0)
    return {1, i};
  if ((i = Sound_Find(name)) >= 0) return {2, i};
  if ((i = Audio_Find(name)) >= 0) return {2, i};
  if ((i = FindByName(
           Background_Count(),
           [](int32_t k) {
             const CBackground* b = Background_Data(k);
             return b ? b->name.c_str() : nullptr;
           },
           name)) >= 0)
    return {4, i};
  if ((i = FindByName(
           Path_Count(),
           [](int32_t k) {
             const CPath* p = Path_Find(k);
             return p ? p->name.c_str() : nullptr;
           },
           name)) >= 0)
    return {5, i};
  if ((i = FindByName(
           Font_Count(),
           [](int32_t k) {
             const CFontKW* f = Font_Data(k);
             return f ? f->resourceName.c_str() : nullptr;
           },
           name)) >= 0)
    return {7, i};
  if ((i = FindByName(
           Timeline_Count(),
           [](int32_t k) {
             const CTimeline* t = Timeline_Find(k);
             return t ? t->name.c_str() : nullptr;
           },
           name)) >= 0)
    return {8, i};
  if ((i = Script_Find(name)) >= 0) return {6, i};
  if ((i = FindByName(
           Room_Count(),
           [](int32_t k) {
             const CRoom* r = Room_Data(k);
             return r ? r->name.c_str() : nullptr;
           },
           name)) >= 0)
    return {3, i};
  return {};
}

// asset_get_index: a resource's index, else the value of the named constant
// (c_red gives 255), else -1.
BUILTIN_ROUTINE(F_AssetGetIndex) {
  const char* name = VXGetString(args, 0);
  Code_Constant_LookupName(name, result);
}

// The Raw rows read their own arguments for one of two reasons: the argument
// count picks the form of the call (sprite_add, background_create_*, ...: each
// registers its short form's count and decodes the longer form too), or
// the arguments after the asset's index are read only when that asset exists.
// A typed signature would read those every time and report a wrong kind that
// the call never looks at. script_execute hands its whole call on to the script.
const binder::BuiltinEntry kResourceFunctions[] = {
    Bind<Sprite_Exists>("sprite_exists"),
    Bind<SpriteGetName>("sprite_get_name"),
    Bind<SpriteGetName>("sprite_name"),
    Bind<SpriteInt<SprNumber>>("sprite_get_number"),
    Bind<SpriteInt<SprWidth>>("sprite_get_width"),
    Bind<SpriteInt<SprHeight>>("sprite_get_height"),
    Bind<SpriteInt<SprXOff>>("sprite_get_xoffset"),
    Bind<SpriteInt<SprYOff>>("sprite_get_yoffset"),
    Bind<SpriteInt<SprTransparent>>("sprite_get_transparent"),
    Bind<SpriteInt<SprSmooth>>("sprite_get_smooth"),
    Bind<SpriteInt<SprPreload>>("sprite_get_preload"),
    Bind<SpriteInt<SprPrecise>>("sprite_get_precise"),
    Bind<SpriteInt<SprBBoxMode>>("sprite_get_bbox_mode"),
    Bind<SpriteInt<SprBBoxLeft>>("sprite_get_bbox_left"),
    Bind<SpriteInt<SprBBoxTop>>("sprite_get_bbox_top"),
    Bind<SpriteInt<SprBBoxRight>>("sprite_get_bbox_right"),
    Bind<SpriteInt<SprBBoxBottom>>("sprite_get_bbox_bottom"),
    Raw("sprite_set_offset", F_SpriteSetOffset, 3, true),
    Raw("sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2, true),
    Raw("sprite_set_bbox", F_SpriteSetBBox, 5, true),
    Bind<SpriteSetPrecise>("sprite_set_precise", true),
    Raw("sprite_collision_mask", F_SpriteCollisionMask, 9),
    Bind<SpriteSetAlphaFromSprite>("sprite_set_alpha_from_sprite", true),
    RawForms("sprite_add", F_SpriteAdd, 6, 8, true),
    RawForms("sprite_replace", F_SpriteReplace, 7, 9, true),
    RawForms("sprite_create_from_screen", F_SpriteCreateFrom<FromScreen>, 8, 10, true),
    RawForms("sprite_create_from_surface", F_SpriteCreateFrom<FromSurface>, 9, 11, true),
    Raw("sprite_add_from_screen", F_SpriteAddFrom<FromScreen>, 7, true),
    Raw("sprite_add_from_surface", F_SpriteAddFrom<FromSurface>, 8, true),
    Bind<Unsupported<1>>("sprite_add_sprite", true),
    Bind<Unsupported<2>>("sprite_replace_sprite", true),
    Bind<SpriteDelete>("sprite_delete", true),
    Bind<SpriteDuplicate>("sprite_duplicate", true),
    Bind<SpriteAssign>("sprite_assign", true),
    Bind<SpriteMerge>("sprite_merge", true),
    Raw("sprite_save", F_SpriteSave, 3, true),
    Bind<SpriteSaveStrip>("sprite_save_strip", true),
    Bind<Prefetch<SpritePrefetch>>("sprite_prefetch", true),
    Bind<PrefetchMulti<SpritePrefetch>>("sprite_prefetch_multi", true),
    Bind<CacheSize<2>>("sprite_set_cache_size"),
    Bind<CacheSize<3>>("sprite_set_cache_size_ext"),
    Bind<CacheSize<2>>("sprite_get_tpe"),
    Bind<CacheSize<2>>("font_set_cache_size"),

    Bind<Background_Exists>("background_exists"),
    Bind<BackgroundGetName>("background_get_name"),
    Bind<BackgroundGetName>("background_name"),
    Bind<BackgroundInt<BgWidth>>("background_get_width"),
    Bind<BackgroundInt<BgHeight>>("background_get_height"),
    Bind<BackgroundInt<BgTransparent>>("background_get_transparent"),
    Bind<BackgroundInt<BgSmooth>>("background_get_smooth"),
    Bind<BackgroundInt<BgPreload>>("background_get_preload"),
    Bind<BackgroundSetAlpha>("background_set_alpha_from_background", true),
    RawForms("background_create_colour", F_BackgroundCreateColour, 3, 4, true),
    RawForms("background_create_color", F_BackgroundCreateColour, 3, 4, true),
    RawForms("background_create_gradient", F_BackgroundCreateGradient, 5, 6, true),
    RawForms("background_create_from_screen", F_BackgroundCreateFrom<FromScreen>, 6, 7, true),
    RawForms("background_create_from_surface", F_BackgroundCreateFrom<FromSurface>, 7, 8, true),
    RawForms("background_add", F_BackgroundAdd, 3, 4, true),
    RawForms("background_replace", F_BackgroundReplace, 4, 5, true),
    Bind<Unsupported<1>>("background_add_background", true),
    Bind<Unsupported<2>>("background_replace_background", true),
    Bind<BackgroundDelete>("background_delete", true),
    Bind<BackgroundDuplicate>("background_duplicate", true),
    Bind<BackgroundAssign>("background_assign", true),
    Bind<BackgroundSave>("background_save", true),
    Bind<Prefetch<BackgroundPrefetch>>("background_prefetch", true),
    Bind<PrefetchMulti<BackgroundPrefetch>>("background_prefetch_multi", true),

    Bind<SoundExists>("sound_exists"),
    Bind<SoundGetName>("sound_get_name"),
    Bind<SoundGetName>("sound_name"),
    Bind<SoundGetKind, OlderSound>("sound_get_kind"),
    Bind<SoundGetPreload, OlderSound>("sound_get_preload"),
    Bind<SoundDiscard, OlderSound>("sound_discard"),
    Bind<SoundRestore, OlderSound>("sound_restore"),
    Bind<SoundAdd, OlderSound>("sound_add", true),
    Raw("sound_replace", F_SoundReplace, 4, true),
    Bind<SoundDelete, OlderSound>("sound_delete", true),

    Bind<Font_Exists>("font_exists"),
    Bind<FontGetName>("font_get_name"),
    Bind<FontGetName>("font_name"),
    Bind<FontGetFontName>("font_get_fontname"),
    Bind<FontNumber<&CFontKW::size, 0>>("font_get_size"),
    Bind<FontNumber<&CFontKW::bold, -1>>("font_get_bold"),
    Bind<FontNumber<&CFontKW::italic, -1>>("font_get_italic"),
    Bind<FontNumber<&CFontKW::first, -1>>("font_get_first"),
    Bind<FontNumber<&CFontKW::last, -1>>("font_get_last"),
    Bind<FontAdd>("font_add", true),
    Raw("font_add_sprite", F_FontAddSprite<false>, 4, true),
    Raw("font_add_sprite_ext", F_FontAddSprite<true>, 4, true),
    Raw("font_replace", F_FontReplace, 7, true),
    Raw("font_replace_sprite", F_FontReplaceSprite<false>, 5, true),
    Raw("font_replace_sprite_ext", F_FontReplaceSprite<true>, 5, true),
    Bind<FontDelete>("font_delete", true),

    Bind<Script_Exists>("script_exists"),
    Bind<ScriptGetName>("script_get_name"),
    Bind<ScriptGetName>("script_name"),
    Bind<ScriptGetText>("script_get_text"),
    Raw("script_execute", F_ScriptExecute, kAnyArgCount),

    Bind<Path_Exists>("path_exists"),
    Bind<PathGetName>("path_get_name"),
    Bind<PathGetName>("path_name"),
    Bind<PathGetLength>("path_get_length"),
    Bind<PathGetTime>("path_get_time"),
    Bind<PathGetKind>("path_get_kind"),
    Bind<PathGetClosed>("path_get_closed"),
    Bind<PathGetPrecision>("path_get_precision"),
    Bind<PathGetNumber>("path_get_number"),
    Bind<PathGetPoint<0>>("path_get_point_x"),
    Bind<PathGetPoint<1>>("path_get_point_y"),
    Bind<PathGetPoint<2>>("path_get_point_speed"),
    Bind<PathGetPosition<0>>("path_get_x"),
    Bind<PathGetPosition<1>>("path_get_y"),
    Bind<PathGetPosition<2>>("path_get_speed"),
    Bind<PathSetKind>("path_set_kind", true),
    Bind<PathSetClosed>("path_set_closed", true),
    Bind<PathSetPrecision>("path_set_precision", true),
    Bind<Path_Add>("path_add", true),
    Bind<PathDuplicate>("path_duplicate", true),
    Bind<PathAssign>("path_assign", true),
    Bind<PathAppend>("path_append", true),
    Bind<PathDelete>("path_delete", true),
    Bind<PathAddPoint>("path_add_point", true),
    Bind<PathInsertPoint>("path_insert_point", true),
    Bind<PathChangePoint>("path_change_point", true),
    Bind<PathDeletePoint>("path_delete_point", true),
    Bind<PathOp<&CPath::Clear>>("path_clear_points", true),
    Bind<PathOp<&CPath::Reverse>>("path_reverse", true),
    Bind<PathOp<&CPath::Mirror>>("path_mirror", true),
    Bind<PathOp<&CPath::Flip>>("path_flip", true),
    Bind<PathRotate>("path_rotate", true),
    Bind<PathRescale>("path_rescale", true),
    Bind<PathShift>("path_shift", true),

    Bind<TimelineExists>("timeline_exists"),
    Bind<TimelineGetName>("timeline_get_name"),
    Bind<TimelineGetName>("timeline_name"),
    Bind<TimelineAdd>("timeline_add", true),
    Bind<TimelineDelete>("timeline_delete", true),
    Bind<TimelineMomentClear>("timeline_moment_clear", true),
    Bind<TimelineClear>("timeline_clear", true),
    Bind<TimelineSize>("timeline_size", true),
    Bind<TimelineMaxMoment>("timeline_max_moment", true),
    Bind<TimelineMomentAdd>("timeline_moment_add", true),
    Bind<TimelineMomentAddScript>("timeline_moment_add_script", true),

    Bind<ObjectExists>("object_exists"),
    Bind<ObjectGetName>("object_get_name"),
    Bind<ObjectGetName>("object_name"),
    Bind<ObjectGetInt<&CObject::spriteIndex>>("object_get_sprite"),
    Bind<ObjectGetFlag<kObjectSolid>>("object_get_solid"),
    Bind<ObjectGetFlag<kObjectVisible>>("object_get_visible"),
    Bind<ObjectGetInt<&CObject::depth>>("object_get_depth"),
    Bind<ObjectGetFlag<kObjectPersistent>>("object_get_persistent"),
    Bind<ObjectGetInt<&CObject::maskIndex>>("object_get_mask"),
    Bind<ObjectGetInt<&CObject::parentIndex>>("object_get_parent"),
    Bind<ObjectGetPhysics>("object_get_physics"),
    Bind<ObjectIsAncestor>("object_is_ancestor"),
    Raw("object_set_sprite", F_ObjectSetInt<&CObject::spriteIndex>, 2, true),
    Raw("object_set_solid", F_ObjectSetFlag<kObjectSolid>, 2, true),
    Raw("object_set_visible", F_ObjectSetFlag<kObjectVisible>, 2, true),
    Raw("object_set_depth", F_ObjectSetInt<&CObject::depth>, 2, true),
    Raw("object_set_persistent", F_ObjectSetFlag<kObjectPersistent>, 2, true),
    Raw("object_set_mask", F_ObjectSetInt<&CObject::maskIndex>, 2, true),
    Bind<ObjectSetParent>("object_set_parent", true),
    Bind<ObjectAdd>("object_add", true),
    Bind<ObjectDelete>("object_delete", true),
    Bind<ObjectEventClear>("object_event_clear", true),
    Bind<ObjectEventAdd>("object_event_add", true),

    Bind<RoomExists>("room_exists"),
    Bind<RoomGetName>("room_get_name"),
    Bind<RoomGetName>("room_name"),
    Raw("room_set_width", F_RoomSetWidth, 2, true),
    Raw("room_set_height", F_RoomSetHeight, 2, true),
    Raw("room_set_caption", F_RoomSetCaption, 2, true),
    Raw("room_set_persistent", F_RoomSetPersistent, 2, true),
    Raw("room_set_code", F_RoomSetCode, 2, true),
    Raw("room_set_background_colour", F_RoomSetBackgroundColour, 3, true),
    Raw("room_set_background_color", F_RoomSetBackgroundColour, 3, true),
    Raw("room_set_background", F_RoomSetBackground, 12, true),
    Raw("room_set_view", F_RoomSetView, 16, true),
    Raw("room_set_view_enabled", F_RoomSetViewEnabled, 2, true),
    Bind<RoomAdd>("room_add", true),
    Bind<Room_Duplicate>("room_duplicate", true),
    Bind<RoomAssign>("room_assign", true),
    Raw("room_instance_add", F_RoomInstanceAdd, 4, true),
    Bind<RoomInstanceClear>("room_instance_clear", true),
    Raw("room_tile_add", F_RoomTileAdd, 9, true),
    Raw("room_tile_add_ext", F_RoomTileAdd, 12, true),
    Bind<RoomTileClear>("room_tile_clear", true),

    Raw("asset_get_index", F_AssetGetIndex, 1),
    Bind<Asset_GetType>("asset_get_type"),
};

}  // namespace

int32_t Asset_GetType(const char* name) { return FindAsset(name).type; }
int32_t Asset_GetIndex(const char* name) { return FindAsset(name).index; }
int32_t Asset_FindResourceIndex(const char* name) {
  const int32_t index = FindAsset(name).index;
  return index >= 0 || !name ? index : Shader_Find(name);
}

void InitResourceFunctions() { Builtin_Register(kResourceFunctions); }

bool Sprite_Replace(int32_t index, const char* file, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xorig, int32_t yorig) {
  CSprite* s = Sprite_Data(index);
  if (!s) return false;
  // An address loads later: the sprite is replaced when the data arrives.
  if (IsWebAddress(file)) {
    StartImageLoad(file, {true, index, frames, xorig, yorig, ImageFlags(precise, transparent, smooth, preload)});
    return false;
  }
  const std::string name = s->name;
  const bool ok = LoadSpriteStrip(s, file, frames, precise, transparent, smooth, xorig, yorig, false);
  s->name = name;
  s->index = index;
  Sprite_FlagInstancesChanged(index);
  return ok;
}

bool Background_Replace(int32_t index, const char* file, bool transparent, bool smooth, bool preload) {
  CBackground* b = Background_Data(index);
  if (!b) return false;
  if (IsWebAddress(file)) {
    StartImageLoad(file, {false, index, 1, 0, 0, ImageFlags(false, transparent, smooth, preload)});
    return false;
  }
  const std::string name = b->name;
  const int32_t ok = b->LoadFromFile(file, transparent, smooth, preload, !transparent);
  b->name = name;
  return ok != 0;
}
