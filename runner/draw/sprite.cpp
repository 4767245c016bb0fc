#include "runner/draw/sprite.h"

#include <cmath>
#include <memory>

#include "runner/gfx/texture.h"

namespace {

std::vector<std::unique_ptr<CSprite>> g_sprites;
std::vector<TPageEntry> g_pageEntries;

int32_t CeilDistance(int32_t dx, int32_t dy) {
  const float d = std::sqrt(static_cast<float>(dx) * static_cast<float>(dx) + static_cast<float>(dy) * static_cast<float>(dy));
  return static_cast<int32_t>(std::ceil(d));
}

// Opaque box of a bitmap (alpha above 0), right and bottom inclusive; an
// empty bitmap gives left width - 1, top height - 1, right 0, bottom 0.
IntRect OpaqueBox(const SpriteBitmap& b) {
  IntRect r{b.width - 1, b.height - 1, 0, 0};
  for (int32_t y = 0; y < b.height; ++y) {
    for (int32_t x = 0; x < b.width; ++x) {
      if ((b.pixels[static_cast<size_t>(y) * b.width + x] >> 24) == 0) continue;
      r.left = std::min(r.left, x);
      r.top = std::min(r.top, y);
      r.right = std::max(r.right, x);
      r.bottom = std::max(r.bottom, y);
    }
  }
  return r;
}

}  // namespace

void CSprite::Clear() {
  for (int32_t& t : textures) {
    if (t != -1) GR_Texture_Free(t);
    t = -1;
  }
  textures.clear();
  bitmaps.clear();
  entries.clear();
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
    // Vector and skeleton data are read by their own loaders; until then a
    // typed sprite keeps the common fields and has no frames to draw.
    kind = (r.typedKind == 1 || r.typedKind == 2) ? static_cast<int32_t>(r.typedKind) : kSpriteBitmap;
    frameCount = r.typedKind == 2 ? kSkeletonFrameCount : 0;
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
  return f >= 0 && static_cast<size_t>(f) < entries.size() ? entries[f] : nullptr;
}

int32_t CSprite::GetTextureId(int32_t frame) const {
  if (kind == kSpriteVector || bitmaps.empty()) return -1;
  const int32_t f = ReduceFrame(frame);
  return f >= 0 && static_cast<size_t>(f) < textures.size() ? textures[f] : -1;
}

void CSprite::ComputeCullRadius() {
  const int32_t ox = xOrigin, oy = yOrigin, w = width, h = height;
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
  if (kind == kSpriteVector) return;  // the vector timeline's bounds belong to the vector loader
  IntRect box{width - 1, height - 1, 0, 0};
  for (const SpriteBitmap& b : bitmaps) {
    const IntRect o = OpaqueBox(b);
    box.left = std::min(box.left, o.left);
    box.top = std::min(box.top, o.top);
    box.right = std::max(box.right, o.right);
    box.bottom = std::max(box.bottom, o.bottom);
  }
  bbox = box;
}

// ---- the page entries and the sprite list ----

std::vector<TPageEntry>& Draw_PageEntries() { return g_pageEntries; }

void Draw_LoadPageEntries(const package::Game& game) {
  g_pageEntries.clear();
  g_pageEntries.reserve(game.texturePages.size());
  for (const package::TexturePageEntry& p : game.texturePages) {
    g_pageEntries.push_back(TPageEntry{p.x, p.y, p.width, p.height, p.targetX, p.targetY, p.targetWidth,
                                       p.targetHeight, p.fullWidth, p.fullHeight, p.page});
  }
}

void Sprite_LoadAll(const package::Game& game) {
  Sprite_FreeAll();
  g_sprites.resize(game.sprites.size());
  for (size_t i = 0; i < game.sprites.size(); ++i) {
    if (!game.sprites[i]) continue;
    auto s = std::make_unique<CSprite>();
    s->LoadFromChunk(*game.sprites[i], g_pageEntries);
    s->name = game.sprites[i]->name;
    s->index = static_cast<int32_t>(i);
    g_sprites[i] = std::move(s);
  }
}

void Sprite_FreeAll() { g_sprites.clear(); }

CSprite* Sprite_Data(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_sprites.size()) return nullptr;
  return g_sprites[index].get();
}

bool Sprite_Exists(int32_t index) { return Sprite_Data(index) != nullptr; }

int32_t Sprite_Count() { return static_cast<int32_t>(g_sprites.size()); }

void Sprite_Set(int32_t index, CSprite* sprite) {
  if (index < 0) {
    delete sprite;
    return;
  }
  if (static_cast<size_t>(index) >= g_sprites.size()) g_sprites.resize(index + 1);
  g_sprites[index].reset(sprite);
  if (sprite) sprite->index = index;
}
