#include "runner/draw/background.h"

#include <memory>
#include <vector>

#include "runner/draw/texture_quads.h"
#include "runner/gfx/texture.h"

namespace {
std::vector<std::unique_ptr<CBackground>> g_backgrounds;
}

void CBackground::Clear() {
  width = height = 0;
  transparent = smooth = preload = false;
  entry = nullptr;
  FreeTexture();
}

void CBackground::FreeTexture() {
  if (texture >= 0) GR_Texture_Free(texture);
  texture = -1;
}

bool CBackground::LoadFromChunk(const package::Background& r, std::vector<TPageEntry>& pages) {
  Clear();
  transparent = r.transparent;
  smooth = r.smooth;
  preload = r.preload;
  if (r.texturePage >= 0 && static_cast<size_t>(r.texturePage) < pages.size()) {
    entry = &pages[r.texturePage];
    width = entry->boundWidth;
    height = entry->boundHeight;
  }
  return true;
}

bool CBackground::Draw(float x, float y) const {
  if (entry) return g_TextureQuads.tpeDraw && g_TextureQuads.tpeDraw(entry, x, y);
  return texture >= 0 && g_TextureQuads.textureDraw && g_TextureQuads.textureDraw(texture, x, y);
}

bool CBackground::DrawExt(float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha) const {
  const float a = Draw_DegToRad(angle);
  if (entry) return g_TextureQuads.tpeDrawExt && g_TextureQuads.tpeDrawExt(entry, 0, 0, x, y, xs, ys, a, colour, alpha);
  return texture >= 0 && g_TextureQuads.textureDrawExt &&
         g_TextureQuads.textureDrawExt(texture, 0, 0, x, y, xs, ys, a, colour, alpha);
}

bool CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) const {
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return false;
  return DrawExt(x, y, static_cast<float>(w / static_cast<double>(width)),
                 static_cast<float>(h / static_cast<double>(height)), 0, colour, alpha);
}

bool CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xs, float ys,
                           uint32_t colour, float alpha) const {
  if (entry)
    return g_TextureQuads.tpeDrawPart &&
           g_TextureQuads.tpeDrawPart(entry, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
  return texture >= 0 && g_TextureQuads.textureDrawPart &&
         g_TextureQuads.textureDrawPart(texture, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
}

bool CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xs, float ys,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const {
  const float a = Draw_DegToRad(angle);
  if (entry)
    return g_TextureQuads.tpeDrawGeneral &&
           g_TextureQuads.tpeDrawGeneral(entry, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
  return texture >= 0 && g_TextureQuads.textureDrawGeneral &&
         g_TextureQuads.textureDrawGeneral(texture, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
}

bool CBackground::DrawTiled(float x, float y, float xs, float ys, bool across, bool down, float left, float top,
                            float w, float h, uint32_t colour, float alpha) const {
  if (entry)
    return g_TextureQuads.tpeDrawTiled &&
           g_TextureQuads.tpeDrawTiled(entry, 0, 0, x, y, xs, ys, across, down, left, top, w, h, colour, alpha);
  return texture >= 0 && g_TextureQuads.textureDrawTiled &&
         g_TextureQuads.textureDrawTiled(texture, 0, 0, x, y, xs, ys, across, down, left, top, w, h, colour, alpha);
}

void Background_LoadAll(const package::Game& game) {
  Background_FreeAll();
  g_backgrounds.resize(game.backgrounds.size());
  for (size_t i = 0; i < game.backgrounds.size(); ++i) {
    if (!game.backgrounds[i]) continue;
    auto b = std::make_unique<CBackground>();
    b->LoadFromChunk(*game.backgrounds[i], Draw_PageEntries());
    b->name = game.backgrounds[i]->name;
    g_backgrounds[i] = std::move(b);
  }
}

void Background_FreeAll() { g_backgrounds.clear(); }

CBackground* Background_Data(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_backgrounds.size()) return nullptr;
  return g_backgrounds[index].get();
}

bool Background_Exists(int32_t index) { return Background_Data(index) != nullptr; }
int32_t Background_Count() { return static_cast<int32_t>(g_backgrounds.size()); }

void Background_Set(int32_t index, CBackground* background) {
  if (index < 0) {
    delete background;
    return;
  }
  if (static_cast<size_t>(index) >= g_backgrounds.size()) g_backgrounds.resize(index + 1);
  g_backgrounds[index].reset(background);
}
