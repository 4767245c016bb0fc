#include "runner/draw/sprite.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "runner/core/console.h"
#include "runner/core/id_pool.h"
#include "runner/core/memory.h"
#include "runner/draw/skeleton_sprite.h"
#include "runner/draw/vector_sprite.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/texture.h"
#include "runner/draw/draw_lifetime.h"

namespace {

// Distance rounded up, in single precision; sizes too large for an int32
// radius give the largest one. The sides are taken in 64 bits: a frame edge
// minus an origin of the other sign can pass the int32 range.
int32_t CeilDistance(int64_t dx, int64_t dy) {
  const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
  const float d = std::ceil(std::sqrt(fx * fx + fy * fy));
  return d >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(d);
}

// Opaque box of a bitmap (alpha above 0), right and bottom inclusive; an
// empty bitmap gives left width - 1, top height - 1, right 0, bottom 0.
IntRect OpaqueBox(const CBitmap32& b) {
  BoundingBox* box = b.GetBoundingBox();
  const IntRect r{box->left, box->top, box->right, box->bottom};
  KW_FREE(box);
  return r;
}

}  // namespace

void CSprite::Clear() {
  FreeVectorData();
  fromPackage = false;
  SkeletonSprite_Delete(skeleton);
  skeleton = nullptr;
  entries.clear();
  ownEntries.clear();
  bitmaps.clear();
  imageSource.reset();
  decodeFailed = false;
  FreeTextures();
  textures.clear();
  frameCount = 0;
  bbox = IntRect{};
  width = height = 1;
  xOrigin = yOrigin = 0;
  cullRadius = 0;
  transparent = true;
  smooth = false;
  preload = true;
  precise = true;
  bboxMode = 0;
  FreeMasks();
  name.clear();
  index = 0;
  kind = kSpriteBitmap;
}

bool CSprite::LoadFromChunk(const package::Sprite& r, std::vector<TPageEntry>& pages) {
  Clear();
  width = r.width;
  height = r.height;
  bbox = IntRect{r.bboxLeft, r.bboxTop, r.bboxRight, r.bboxBottom};
  transparent = r.transparent;
  smooth = r.smooth;
  preload = r.preload;
  bboxMode = r.bboxMode;
  precise = r.separateMasks;  // the record word at offset 44
  xOrigin = r.xOrigin;
  yOrigin = r.yOrigin;
  if (r.typed) {
    kind = (r.typedKind == 1 || r.typedKind == 2) ? static_cast<int32_t>(r.typedKind) : kSpriteBitmap;
    frameCount = r.typedKind == 2 ? kSkeletonFrameCount : 0;
    if (r.typedKind == 1) {
      // A block that does not read leaves a vector sprite without frames.
      fromPackage = true;
      if (!r.vectorError.empty()) {
        if (g_Console.debug) g_Console.debug->Output("Error: sprite %s: %s\n", r.name.c_str(), r.vectorError.c_str());
      } else {
        LoadVectorData(r.vector.data(), r.vector.size(), xOrigin, yOrigin);
      }
    }
    if (r.typedKind == 2) {
      // Kept even when the block does not read: drawing it then does nothing.
      skeleton = new CSkeletonSprite();
      if (!skeleton->LoadFromChunk(r.skeleton) && g_Console.debug)
        g_Console.debug->Output("Error: %s\n", skeleton->error.c_str());
    }
    return true;
  }
  frameCount = static_cast<int32_t>(r.frames.size());
  entries.reserve(r.frames.size());
  for (int32_t page : r.frames) {
    entries.push_back(page >= 0 && static_cast<size_t>(page) < pages.size() ? &pages[page] : nullptr);
  }
  const size_t maskBytes = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  for (const auto& m : r.masks) {
    // The reader hands width x height bytes per mask; anything else is not a mask of this sprite.
    if (m.size() != maskBytes) {
      masks.clear();
      break;
    }
    masks.push_back(m);
  }
  ComputeCullRadius();
  return true;
}

int32_t CSprite::ReduceFrame(int32_t frame) const {
  if (frameCount <= 0) return -1;
  int32_t f = frame % frameCount;
  if (f < 0) f += frameCount;
  return f;
}

TPageEntry* CSprite::GetEntry(int32_t frame) const {
  if (kind == kSpriteVector || entries.empty()) return nullptr;
  const int32_t f = ReduceFrame(frame);
  return f >= 0 && static_cast<size_t>(f) < entries.size() ? DrawnEntry(f) : nullptr;
}

int32_t CSprite::GetTextureId(int32_t frame) const {
  if (kind == kSpriteVector || OwnFrameCount() == 0) return -1;
  const int32_t f = ReduceFrame(frame);
  if (f < 0 || static_cast<size_t>(f) >= textures.size()) return -1;
  if (texturesToMake > 0) MakeFrameTexture(f);
  return textures[f];
}

void CSprite::ComputeCullRadius() {
  const int64_t ox = xOrigin, oy = yOrigin, w = width, h = height;
  cullRadius = std::max(std::max(CeilDistance(ox, oy), CeilDistance(w - ox, oy)),
                        std::max(CeilDistance(ox, h - oy), CeilDistance(w - ox, h - oy)));
}

void CSprite::SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (bboxMode != 2) return;
  bbox = IntRect{left, top, right, bottom};
}

void CSprite::SetBoundingBoxMode(int32_t mode) {
  if (static_cast<uint32_t>(mode) >= 3 || mode == bboxMode) return;
  bboxMode = mode;
  ComputeBoundingBox();
}

void CSprite::SetPrecise(bool flag) {
  if (flag == precise) return;
  precise = flag;
  if (kind == kSpriteBitmap) CreateMasks();
}

void CSprite::ComputeBoundingBox() {
  ComputeCullRadius();
  if (bboxMode == 2) return;
  if (bboxMode == 1 || !transparent) {
    bbox = IntRect{0, 0, width - 1, height - 1};
    return;
  }
  if (frameCount <= 0) {
    bbox = IntRect{};
    return;
  }
  if (kind == kSpriteVector) {
    if (vectorData) bbox = VectorSprite_TimelineBox(*vectorData);
    return;
  }
  IntRect box{width - 1, height - 1, 0, 0};
  for (const auto& b : FrameBitmaps()) {
    if (!b) continue;
    const IntRect o = OpaqueBox(*b);
    box.left = std::min(box.left, o.left);
    box.top = std::min(box.top, o.top);
    box.right = std::max(box.right, o.right);
    box.bottom = std::max(box.bottom, o.bottom);
  }
  bbox = box;
}

void CSprite::FreeTextures() {
  for (int32_t& t : textures) {
    if (t != -1) GR_Texture_Free(t);
    t = -1;
  }
  texturesToMake = 0;
}

void CSprite::InitTextures() {
  FreeTextures();
  if (HasPackageFrames()) return;
  textures.assign(static_cast<size_t>(std::max(frameCount, 0)), -1);
  const size_t made = std::min(textures.size(), OwnFrameCount());
  // Textures made on demand hold their pixels and make their device
  // texture on first use already. The frames of an encoded image wait for
  // their first draw, so that an image is decoded only when it is shown.
  if ((!preload && !g_GfxGame.createTexturesOnDemand) || imageSource) {
    texturesToMake = static_cast<int32_t>(made);
    return;
  }
  for (size_t i = 0; i < made; ++i) {
    textures[i] = GR_Texture_CreateFromBitmap(bitmaps[i].get());
    if (preload && textures[i] >= 0) GR_Texture_Preload(textures[i]);
  }
}

void CSprite::MakeFrameTexture(int32_t frame) const {
  const auto f = static_cast<size_t>(frame);
  if (f >= textures.size() || textures[f] != -1) return;
  const auto& frames = FrameBitmaps();
  if (f >= frames.size() || !frames[f]) return;
  textures[f] = GR_Texture_CreateFromBitmap(frames[f].get());
  if (textures[f] < 0) return;  // tried again at the next use
  --texturesToMake;
  if (f < ownEntries.size() && f < entries.size() && entries[f] == &ownEntries[f])
    entries[f]->texture = static_cast<int16_t>(textures[f] & 0xFFFF);
  // Once every frame's texture holds its pixels, the decoded copy goes: the
  // encoded image makes it again for a routine that reads the pixels.
  if (texturesToMake == 0) ReleaseDecodedFrames();
}

void CSprite::CreateTexturePageEntries() {
  if (HasPackageFrames()) return;
  entries.clear();
  const size_t count = OwnFrameCount();
  ownEntries.assign(count, TPageEntry{});
  for (size_t i = 0; i < count; ++i) {
    // Frames still encoded have the sprite's size: the strip is cut so.
    const CBitmap32* b = i < bitmaps.size() ? bitmaps[i].get() : nullptr;
    const bool waiting = bitmaps.empty() && imageSource;
    const int16_t w = static_cast<int16_t>(b ? b->GetWidth() : waiting ? width : 0);
    const int16_t h = static_cast<int16_t>(b ? b->GetHeight() : waiting ? height : 0);
    const int32_t id = i < textures.size() ? textures[i] : -1;
    ownEntries[i] = TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(id & 0xFFFF)};
  }
  for (TPageEntry& e : ownEntries) entries.push_back(&e);
}

TBitmap* CSprite::GetFrameBitmap(int32_t frame) const {
  if (kind != kSpriteBitmap || frame < 0 || frame >= frameCount) return nullptr;
  const auto& frames = FrameBitmaps();
  if (static_cast<size_t>(frame) >= frames.size() || !frames[frame]) return nullptr;
  return frames[frame]->ToTBitmap();
}

IntRect CSprite::GetFrameContentRect(int32_t frame) const {
  if (frame < 0 || frame >= frameCount) return IntRect{};
  if (kind == kSpriteVector) return vectorData ? VectorSprite_FrameBox(*vectorData, frame) : IntRect{};
  if (static_cast<size_t>(frame) < entries.size()) {
    const TPageEntry* e = entries[frame];
    if (!e) return IntRect{};
    return IntRect{e->targetX, e->targetY, e->targetX + e->width, e->targetY + e->height};
  }
  const auto& frames = FrameBitmaps();
  if (static_cast<size_t>(frame) < frames.size() && frames[frame]) return OpaqueBox(*frames[frame]);
  return IntRect{};
}

// ---- frames kept as an encoded image ----

std::vector<std::unique_ptr<CBitmap32>> Sprite_CutStrip(const uint32_t* pixels, int32_t width, int32_t height,
                                                        int32_t frames, bool removeBackground, bool smooth,
                                                        bool keepAlpha) {
  std::vector<std::unique_ptr<CBitmap32>> out;
  const int32_t n = std::max(1, frames);
  const int32_t fw = width / n;
  if (!pixels || width <= 0 || height <= 0) return out;
  // The options act on the whole strip before it is cut: the removed colour
  // is the strip's bottom-left pixel for every frame. A strip keeping its
  // alpha takes no options; else it starts from the opaque image, and edges
  // are softened only along removed background.
  CBitmap32 strip(width, height, 0);
  if (!strip.IsValid()) return out;
  std::memcpy(strip.GetData(), pixels, static_cast<size_t>(width) * height * 4);
  if (!keepAlpha) {
    uint32_t* p = strip.GetData();
    for (size_t i = 0, count = static_cast<size_t>(width) * height; i < count; ++i) p[i] |= 0xFF000000u;
    if (removeBackground) {
      strip.MakeTransparent();
      if (smooth) strip.SmoothEdges();
    }
  }
  // A strip narrower than its frame count gives frames without pixels.
  out.reserve(static_cast<size_t>(n));
  for (int32_t f = 0; f < n; ++f) out.push_back(std::make_unique<CBitmap32>(strip, f * fw, 0, fw, height));
  return out;
}

bool CSprite::KeepEncodedStrip(const uint8_t* data, uint32_t size, int32_t frames, bool removeBackground, bool smooth,
                               bool keepAlpha) {
  if (!data || size < 8) return false;
  // JPEG and GIF data take the decoder of their first bytes: only PNG data,
  // whose header gives the size without decoding, waits encoded.
  const bool jpeg = data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
  if (jpeg || std::memcmp(data, "GIF8", 4) == 0) return false;
  // Data without the PNG signature is left to the decode that follows, so
  // that its failure is reported once.
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0) return false;
  int32_t w = 0, h = 0;
  if (!PNG_GetSize(data, size, &w, &h, false) || w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
      static_cast<int64_t>(w) * h > kMaxImagePixels)
    return false;
  const int32_t n = std::max(1, frames);
  if (w / n <= 0) return false;
  auto source = std::make_shared<SpriteImageSource>();
  source->bytes.assign(data, data + size);
  source->frames = n;
  source->removeBackground = removeBackground;
  source->smooth = smooth;
  source->keepAlpha = keepAlpha;
  bitmaps.clear();
  imageSource = std::move(source);
  decodeFailed = false;
  width = w / n;
  height = h;
  frameCount = n;
  return true;
}

bool CSprite::DecodeImage() const {
  if (!bitmaps.empty()) return true;
  if (!imageSource || decodeFailed) return false;
  const SpriteImageSource& src = *imageSource;
  int32_t w = 0, h = 0;
  uint32_t* pixels = Image_DecodeAny(src.bytes.data(), static_cast<uint32_t>(src.bytes.size()), &w, &h);
  // The header gave the frame size at the add: pixels of another size are
  // no image of this sprite.
  if (pixels && w / src.frames == width && h == height)
    bitmaps = Sprite_CutStrip(pixels, w, h, src.frames, src.removeBackground, src.smooth, src.keepAlpha);
  if (pixels) KW_FREE(pixels);
  if (!bitmaps.empty()) return true;
  decodeFailed = true;
  if (g_Console.debug) g_Console.debug->Output("Failed to decode the image of sprite %s\n", name.c_str());
  return false;
}

const std::vector<std::unique_ptr<CBitmap32>>& CSprite::FrameBitmaps() const {
  DecodeImage();
  return bitmaps;
}

std::vector<std::unique_ptr<CBitmap32>>& CSprite::EditBitmaps() {
  // An image that fails to decode stays kept: nothing is lost, and the
  // caller finds no bitmaps to change.
  if (DecodeImage()) imageSource.reset();
  return bitmaps;
}

void CSprite::ReleaseDecodedFrames() const {
  if (imageSource) bitmaps.clear();
}

size_t CSprite::OwnFrameCount() const {
  if (bitmaps.empty() && imageSource) return static_cast<size_t>(std::max(frameCount, 0));
  return bitmaps.size();
}

// ---- the page entries and the sprite list ----

std::vector<TPageEntry>& Draw_PageEntries() { return g_DrawGame.pageEntries; }

void Draw_LoadPageEntries(const package::Game& game) {
  g_DrawGame.pageEntries.clear();
  g_DrawGame.pageEntries.reserve(game.texturePages.size());
  for (const package::TexturePageEntry& p : game.texturePages) {
    g_DrawGame.pageEntries.push_back(TPageEntry{p.x, p.y, p.width, p.height, p.targetX, p.targetY, p.targetWidth,
                                                p.targetHeight, p.fullWidth, p.fullHeight, p.page});
  }
}

void Sprite_LoadAll(const package::Game& game) {
  Sprite_FreeAll();
  g_DrawGame.sprites.Extend(static_cast<int32_t>(game.sprites.size()));
  for (size_t i = 0; i < game.sprites.size(); ++i) {
    if (!game.sprites[i]) continue;
    auto s = std::make_unique<CSprite>();
    s->LoadFromChunk(*game.sprites[i], g_DrawGame.pageEntries);
    s->name = game.sprites[i]->name;
    s->index = static_cast<int32_t>(i);
    g_DrawGame.sprites.Put(static_cast<int32_t>(i), s.release());
  }
}

void Sprite_FreeAll() { g_DrawGame.sprites.Reset(); }

CSprite* Sprite_Data(int32_t index) { return g_DrawGame.sprites.Get(index); }

bool Sprite_Exists(int32_t index) { return Sprite_Data(index) != nullptr; }

int32_t Sprite_Count() { return g_DrawGame.sprites.Count(); }

void Sprite_InitTextures() {
  for (int32_t i = 0; i < Sprite_Count(); ++i) {
    if (CSprite* s = Sprite_Data(i)) {
      s->InitTextures();
      s->CreateTexturePageEntries();
    }
  }
}

int32_t Sprite_Add(CSprite* sprite) {
  const int32_t index = g_DrawGame.sprites.Insert(sprite);
  sprite->index = index;
  return index;
}

void Sprite_Set(int32_t index, CSprite* sprite) {
  if (index < 0) {
    delete sprite;
    return;
  }
  g_DrawGame.sprites.Put(index, sprite);
  if (sprite) sprite->index = index;
}
