#include "runner/draw/sprite.h"

#include <climits>
#include <cmath>
#include <memory>

#include "runner/core/console.h"
#include "runner/core/id_pool.h"
#include "runner/core/memory.h"
#include "runner/draw/skeleton_sprite.h"
#include "runner/draw/vector_sprite.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/texture.h"
#include "runner/draw/draw_lifetime.h"

namespace {

// Distance rounded up, in single precision; sizes too large for an int32
// radius give the largest one.
int32_t CeilDistance(int32_t dx, int32_t dy) {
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
  if (kind == kSpriteVector || bitmaps.empty()) return -1;
  const int32_t f = ReduceFrame(frame);
  if (f < 0 || static_cast<size_t>(f) >= textures.size()) return -1;
  if (texturesToMake > 0) MakeFrameTexture(f);
  return textures[f];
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
  if (kind == kSpriteVector) {
    if (vectorData) bbox = VectorSprite_TimelineBox(*vectorData);
    return;
  }
  IntRect box{width - 1, height - 1, 0, 0};
  for (const auto& b : bitmaps) {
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
  const size_t made = std::min(textures.size(), bitmaps.size());
  // Textures made on demand hold their pixels and make their device
  // texture on first use already.
  if (!preload && !g_GfxGame.createTexturesOnDemand) {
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
  if (f >= textures.size() || f >= bitmaps.size() || textures[f] != -1 || !bitmaps[f]) return;
  textures[f] = GR_Texture_CreateFromBitmap(bitmaps[f].get());
  if (textures[f] < 0) return;  // tried again at the next use
  --texturesToMake;
  if (f < ownEntries.size() && f < entries.size() && entries[f] == &ownEntries[f])
    entries[f]->texture = static_cast<int16_t>(textures[f] & 0xFFFF);
}

void CSprite::CreateTexturePageEntries() {
  if (HasPackageFrames()) return;
  entries.clear();
  ownEntries.assign(bitmaps.size(), TPageEntry{});
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const int16_t w = static_cast<int16_t>(bitmaps[i] ? bitmaps[i]->GetWidth() : 0);
    const int16_t h = static_cast<int16_t>(bitmaps[i] ? bitmaps[i]->GetHeight() : 0);
    const int32_t id = i < textures.size() ? textures[i] : -1;
    ownEntries[i] = TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(id & 0xFFFF)};
  }
  for (TPageEntry& e : ownEntries) entries.push_back(&e);
}

TBitmap* CSprite::GetFrameBitmap(int32_t frame) const {
  if (kind != kSpriteBitmap || frame < 0 || frame >= frameCount || static_cast<size_t>(frame) >= bitmaps.size() ||
      !bitmaps[frame])
    return nullptr;
  return bitmaps[frame]->ToTBitmap();
}

IntRect CSprite::GetFrameContentRect(int32_t frame) const {
  if (frame < 0 || frame >= frameCount) return IntRect{};
  if (kind == kSpriteVector) return vectorData ? VectorSprite_FrameBox(*vectorData, frame) : IntRect{};
  if (static_cast<size_t>(frame) < entries.size()) {
    const TPageEntry* e = entries[frame];
    if (!e) return IntRect{};
    return IntRect{e->targetX, e->targetY, e->targetX + e->width, e->targetY + e->height};
  }
  if (static_cast<size_t>(frame) < bitmaps.size() && bitmaps[frame]) return OpaqueBox(*bitmaps[frame]);
  return IntRect{};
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
