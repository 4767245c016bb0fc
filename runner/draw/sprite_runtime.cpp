#include "runner/draw/sprite_runtime.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/draw/skeleton_sprite.h"
#include "runner/draw/sprite.h"
#include "runner/gfx/bitmap.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/texture.h"
#include "runner/shell/error_report.h"
#include "runner/files/paths.h"

bool Draw_ReadGameFile(const std::string& name, std::vector<uint8_t>* bytes) {
  const files::Folders& f = files::GetFolders();
  for (const std::string* folder : {&f.save, &f.game}) {
    if (folder->empty()) continue;
    const std::string path = files::MakeFullPath(name, *folder);
    if (path.empty() || !files::PathIsInside(path, *folder)) continue;
    if (LoadSave_ReadWholeFile(path, *bytes)) return true;
  }
  return false;
}

void Sprite_Refresh(CSprite* s) {
  s->InitTextures();
  s->CreateTexturePageEntries();
  s->ComputeBoundingBox();
  s->CreateMasks();
}

namespace {

std::unique_ptr<CBitmap32> MakeFrame(IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha) {
  return keepAlpha ? std::make_unique<CBitmap32>(image, removeBackground, smooth, true)
                   : std::make_unique<CBitmap32>(image, removeBackground, smooth);
}

std::unique_ptr<CBitmap32> StretchedCopy(const CBitmap32& b, int32_t w, int32_t h) {
  auto copy = std::make_unique<CBitmap32>(b);
  if (copy->GetWidth() != w || copy->GetHeight() != h) copy->Stretch(w, h);
  return copy;
}

// Reads an image file from the save area, else the game's folder.
bool ReadImageFile(const std::string& name, std::vector<uint8_t>& bytes) {
  if (name.empty()) return false;
  return LoadSave_ReadSaveFile(name, bytes) || LoadSave_ReadBundleFile(name, bytes);
}

// The settings a sprite takes from a load, before its frames. A sprite made
// from image data always preloads.
void SetLoadSettings(CSprite* s, bool precise, bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin) {
  s->precise = precise;
  s->transparent = removeBackground;
  s->smooth = smooth;
  s->preload = true;
  s->bboxMode = 0;
  s->xOrigin = xOrigin;
  s->yOrigin = yOrigin;
}

// Empties a sprite before it is filled again. The list's name and index stay:
// a sprite refilled in its slot (an image that arrives for an address, a
// rectangle of the screen or a surface) is still found by them.
void ClearForLoad(CSprite* s) {
  std::string name = std::move(s->name);
  const int32_t index = s->index;
  s->Clear();
  s->name = std::move(name);
  s->index = index;
}

// Textures, entries, box and masks of a sprite whose frames were just set.
// An encoded image is decoded now, whatever the refresh needs of its pixels,
// so that an image that does not decode fails the load: the sprite is left
// without frames. Decoded frames that the encoded image can make again are
// let go.
bool FinishLoad(CSprite* s) {
  s->FrameBitmaps();
  Sprite_Refresh(s);
  if (s->EncodedImageFailed()) {
    s->FreeTextures();
    s->textures.clear();
    s->entries.clear();
    s->ownEntries.clear();
    s->FreeMasks();
    s->imageSource.reset();
    s->frameCount = 0;
    s->width = s->height = 1;
    s->bbox = IntRect{};
    s->cullRadius = 0;
    return false;
  }
  s->ReleaseDecodedFrames();
  return true;
}

}  // namespace

bool Sprite_LoadFromBitmapData(CSprite* s, const uint32_t* pixels, int32_t width, int32_t height, int32_t frames,
                               bool precise, bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin,
                               bool keepAlpha) {
  ClearForLoad(s);
  SetLoadSettings(s, precise, removeBackground, smooth, xOrigin, yOrigin);
  s->bitmaps = Sprite_CutStrip(pixels, width, height, frames, removeBackground, smooth, keepAlpha);
  // No strip to cut fails the load, so that a script never gets a sprite
  // with no frames for an image that did not load.
  if (s->bitmaps.empty()) {
    if (g_Console.debug) g_Console.debug->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
    return false;
  }
  s->frameCount = static_cast<int32_t>(s->bitmaps.size());
  s->width = width / std::max(1, frames);
  s->height = height;
  return FinishLoad(s);
}

bool Sprite_LoadFromImageData(CSprite* s, const uint8_t* data, uint32_t size, int32_t frames, bool precise,
                              bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  ClearForLoad(s);
  SetLoadSettings(s, precise, removeBackground, smooth, xOrigin, yOrigin);
  // A PNG stays encoded: it is decoded here to check that it decodes, its
  // pixels then let go, and decoded again when a frame is first drawn or its
  // pixels read, so that sprites added ahead of their use hold no pixels;
  // other images are decoded and kept now.
  if (s->KeepEncodedStrip(data, size, frames, removeBackground, smooth, keepAlpha)) return FinishLoad(s);
  int32_t w = 0, h = 0;
  uint32_t* pixels = Image_DecodeAny(data, size, &w, &h);
  if (!pixels) return false;
  const bool loaded = Sprite_LoadFromBitmapData(s, pixels, w, h, frames, precise, removeBackground, smooth, xOrigin,
                                                yOrigin, keepAlpha);
  KW_FREE(pixels);
  return loaded;
}

bool Sprite_LoadFromFile(CSprite* s, const std::string& name, int32_t frames, bool precise, bool removeBackground,
                         bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  // A skeleton places itself: it takes no origin.
  if (Sprite_LoadSkeletonFile(s, name)) return true;
  std::vector<uint8_t> bytes;
  if (!ReadImageFile(name, bytes) || bytes.empty()) return false;
  return Sprite_LoadFromImageData(s, bytes.data(), static_cast<uint32_t>(bytes.size()), frames, precise,
                                  removeBackground, smooth, xOrigin, yOrigin, keepAlpha);
}

void Sprite_CreateFromBitmap(CSprite* s, IBitmap* image, bool precise, bool removeBackground, bool smooth, bool preload,
                             int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  ClearForLoad(s);
  if (!image) return;
  s->width = image->GetWidth();
  s->height = image->GetHeight();
  s->precise = precise;
  s->transparent = removeBackground;
  s->smooth = smooth;
  s->preload = preload;
  s->bboxMode = 0;
  s->xOrigin = xOrigin;
  s->yOrigin = yOrigin;
  s->frameCount = 1;
  s->bitmaps.push_back(MakeFrame(image, removeBackground, smooth, keepAlpha));
  Sprite_Refresh(s);
}

bool Sprite_AddFromBitmap(CSprite* s, IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha) {
  if (!image) return false;
  // Frames that exist only on texture pages are read back first, so that
  // every frame has a bitmap again.
  if (s->frameCount > 0 && s->EditBitmaps().empty() && !Sprite_GetBitmapsFromTextures(s)) return false;
  if (s->frameCount <= 0) {
    s->width = image->GetWidth();
    s->height = image->GetHeight();
    s->frameCount = 0;
  }
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): the frame moves into the sprite's bitmaps below
  std::unique_ptr<CBitmap32> frame = MakeFrame(image, removeBackground, smooth, keepAlpha);
  if (frame->GetWidth() != s->width || frame->GetHeight() != s->height) frame->Stretch(s->width, s->height);
  s->bitmaps.push_back(std::move(frame));
  s->frameCount = static_cast<int32_t>(s->bitmaps.size());
  s->entries.clear();
  s->ownEntries.clear();
  Sprite_Refresh(s);
  return true;
}

void Sprite_CopyFrames(CSprite* target, const CSprite& source) {
  // Frames still in the source's encoded image share it: the copy decodes
  // its own when it is drawn or changed.
  if (source.imageSource) {
    target->imageSource = source.imageSource;
    return;
  }
  for (const auto& b : source.bitmaps) target->bitmaps.push_back(b ? std::make_unique<CBitmap32>(*b) : nullptr);
}

void Sprite_Assign(CSprite* target, const CSprite& source) {
  if (source.kind != kSpriteBitmap || target == &source) return;
  target->Clear();
  target->width = source.width;
  target->height = source.height;
  target->bbox = source.bbox;
  target->transparent = source.transparent;
  target->smooth = source.smooth;
  target->preload = source.preload;
  target->bboxMode = source.bboxMode;
  target->precise = source.precise;
  target->xOrigin = source.xOrigin;
  target->yOrigin = source.yOrigin;
  target->frameCount = source.frameCount;
  target->cullRadius = source.cullRadius;
  const bool packageFrames = source.HasPackageFrames();
  if (packageFrames) target->entries = source.entries;
  Sprite_CopyFrames(target, source);
  target->InitTextures();
  if (!packageFrames) target->CreateTexturePageEntries();
  target->CreateMasks();
}

bool Sprite_GetBitmapsFromTextures(CSprite* s) {
  if (s->kind != kSpriteBitmap) return false;
  // The frames are gathered aside and taken only when every one was read:
  // a page that cannot be read leaves the sprite as it was, so that it never
  // holds fewer bitmaps than frames.
  std::vector<std::unique_ptr<CBitmap32>> frames;
  for (int32_t i = 0; i < s->frameCount; ++i) {
    const TPageEntry* e = s->GetEntry(i);
    TextureRecord* r = e ? GR_Texture_GetRecord(e->texture) : nullptr;
    if (!r) return false;
    uint8_t* px = GR_Surface_ReadPixels(r, e->x, e->y, e->width, e->height);
    if (!px) return false;
    std::unique_ptr<TBitmap> full(TBitmap_Create());
    full->SetPixelFormat(7);
    full->SetWidth(e->boundWidth);
    full->SetHeight(e->boundHeight);
    for (int32_t row = 0; row < e->boundHeight; ++row) {
      uint8_t* dst = nullptr;
      full->GetScanLine(row, &dst, nullptr);
      if (dst) std::memset(dst, 0, static_cast<size_t>(e->boundWidth) * 4);
    }
    // The stored part goes back at its place inside the untrimmed frame.
    for (int32_t row = 0; row < e->height; ++row) {
      const int32_t y = e->targetY + row;
      if (y < 0 || y >= e->boundHeight) continue;
      uint8_t* dst = nullptr;
      full->GetScanLine(y, &dst, nullptr);
      if (!dst) continue;
      const int32_t x0 = std::max<int32_t>(0, e->targetX);
      const int32_t x1 = std::min<int32_t>(e->boundWidth, e->targetX + e->width);
      if (x1 > x0)
        std::memcpy(dst + static_cast<size_t>(x0) * 4,
                    px + (static_cast<size_t>(row) * e->width + static_cast<size_t>(x0 - e->targetX)) * 4,
                    static_cast<size_t>(x1 - x0) * 4);
    }
    KW_FREE(px);
    frames.push_back(std::make_unique<CBitmap32>(full.get(), false, false, true));
  }
  s->bitmaps = std::move(frames);
  s->imageSource.reset();  // the frames read back are the frames now
  return true;
}

void Sprite_Merge(CSprite* target, const CSprite& source) {
  if (target->frameCount <= 0) {
    target->width = source.width;
    target->height = source.height;
  }
  if (target->EditBitmaps().empty() && target->frameCount > 0) {
    Error_Show_Action("sprite_merge() requires the destination sprite to have been duplicated", false);
    return;
  }
  const auto& from = source.FrameBitmaps();
  if (from.empty()) {
    Error_Show_Action("sprite_merge() requires the source sprite to have been duplicated", false);
    return;
  }
  // By index over the count taken first: a sprite merged with itself grows
  // the very array being read.
  auto& frames = target->EditBitmaps();
  const size_t count = from.size();
  frames.reserve(frames.size() + count);
  for (size_t i = 0; i < count; ++i) frames.push_back(StretchedCopy(*from[i], target->width, target->height));
  target->frameCount = static_cast<int32_t>(frames.size());
  Sprite_Refresh(target);
}

void Sprite_SetAlphaFromSprite(CSprite* target, const CSprite& source) {
  if (source.frameCount <= 0) return;
  if (target->HasPackageFrames() || (target->EditBitmaps().empty() && target->frameCount > 0)) {
    Error_Show_Action("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated", false);
    return;
  }
  const auto& from = source.FrameBitmaps();
  if (source.HasPackageFrames() || from.empty()) {
    Error_Show_Action("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
    return;
  }
  auto& frames = target->EditBitmaps();
  for (size_t i = 0; i < frames.size(); ++i) frames[i]->SetAlphaFromBitmap(from[i % from.size()].get());
  target->InitTextures();
  target->CreateTexturePageEntries();
}
