/*
 * Holds backgrounds that draw either from a rectangle on a package texture page or from a texture
 * made out of their own bitmap. Content made at run time ends in a bitmap that InitTexture turns
 * into a texture; file data gets there by way of a decoder, CreateFromPixels and CreateFromBitmap.
 * The draw methods test the page entry first and the own texture second, so a background that
 * gains its own bitmap must lose its entry. The free functions at the end keep the objects in the
 * list in g_DrawGame, indexed as in the package.
 */
#include "runner/draw/background.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/id_pool.h"
#include "runner/core/memory.h"
#include "runner/draw/room_draw.h"
#include "runner/files/paths.h"
#include "runner/gfx/bitmap.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/texture.h"
#include "runner/draw/draw_lifetime.h"

namespace {

using Quads = TextureQuadTable;
}  // namespace

// The bitmap is owned and deleted, while the entry points into the page table and is only
// forgotten. The name survives, so refilling a background does not rename it.
void CBackground::Clear() {
  delete bitmap;
  bitmap = nullptr;
  width = height = 0;
  transparent = smooth = preload = false;
  entry = nullptr;
  FreeTexture();
}

void CBackground::FreeTexture() {
  // Texture id 0 counts as a real one; only negative ids mean none. Resetting to -1 keeps a second
  // call from freeing the same id twice.
  if (texture >= 0) GR_Texture_Free(texture);
  texture = -1;
}

// Frees the old texture first, so it can be called again after every change to the bitmap. The
// bitmap is kept, which is what allows a later remake.
void CBackground::InitTexture() {
  FreeTexture();
  texture = GR_Texture_CreateFromBitmap(bitmap);
  if (preload && texture >= 0) GR_Texture_Preload(texture);
}

void CBackground::Assign(const CBackground& other) {
  // Clearing first would empty the source of a background assigned to itself
  // (background_assign(b, b)): it already holds what it would be given.
  if (&other == this) return;
  Clear();
  width = other.width;
  height = other.height;
  transparent = other.transparent;
  smooth = other.smooth;
  preload = other.preload;
  entry = other.entry;
  // The bitmap is copied because each background deletes its own; the page entry above can be
  // shared since neither side owns it.
  if (other.bitmap) bitmap = new CBitmap32(*other.bitmap);
  // Comes last because it reads both the bitmap and the preload flag.
  InitTexture();
}

bool CBackground::MakeBitmapFromPage() {
  // Without an entry there is no page to read from, and an existing bitmap is never overwritten.
  if (bitmap || !entry) return false;
  TextureRecord* record = GR_Texture_GetRecord(entry->texture);
  const int32_t w = entry->width, h = entry->height;
  // A missing record or an empty rectangle gives null here, so the method returns before anything
  // in the background has changed.
  uint8_t* pixels = record && w > 0 && h > 0 ? GR_Surface_ReadPixels(record, entry->x, entry->y, w, h) : nullptr;
  if (!pixels) return false;
  TBitmap page;
  page.SetPixelFormat(7);
  page.SetWidth(w);
  page.SetHeight(h);
  // The source rows are packed at four bytes a pixel: with w = 10, row 2 starts at byte 80. The
  // destination address is asked for row by row, so its row spacing need not match.
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = nullptr;
    if (page.GetScanLine(y, &row, nullptr) && row)
      std::memcpy(row, pixels + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
  }
  KW_FREE(pixels);
  bitmap = new CBitmap32(&page, false, false, true);
  // The draw methods prefer the entry, so it has to go before the new texture can be seen.
  entry = nullptr;
  InitTexture();
  return true;
}

void CBackground::CreateFromBitmap(IBitmap* source, bool isTransparent, bool isSmooth, bool isPreload, bool raw) {
  Clear();
  transparent = isTransparent;
  smooth = isSmooth;
  preload = isPreload;
  // With no source the background stays empty but keeps the three flags just set.
  if (!source) return;
  width = source->GetWidth();
  height = source->GetHeight();
  const int32_t limit = static_cast<int32_t>(GR_Texture_GetMaxSize());
  // An image too large for a texture is replaced whole by opaque red of the
  // largest size, which is then made into the background as the image would
  // have been (its background colour removed when asked).
  TBitmap substitute;
  // Points at either the caller's image or the substitute, which is declared outside the block
  // below so that it is still alive when the bitmap is built from it.
  IBitmap* image = source;
  if (width > limit || height > limit) {
    if (g_Console.debug)
      g_Console.debug->Output("Error creating background: image width or height exceeds maximum texture size of %d\n",
                              limit);
    // Each side is limited separately: with a limit of 4096, a 5000 x 300 image becomes 4096 x
    // 300.
    width = std::min(width, limit);
    height = std::min(height, limit);
    substitute.SetPixelFormat(7);
    substitute.SetWidth(width);
    substitute.SetHeight(height);
    uint8_t* first = nullptr;
    int32_t stride = 0;
    // One row of red is built once and copied to each line, stepping by the bitmap's stride, which
    // may differ from width * 4.
    if (substitute.GetScanLine(0, &first, &stride) && first) {
      const std::vector<uint32_t> red(static_cast<size_t>(width), 0xFFFF0000u);
      for (int32_t y = 0; y < height; ++y)
        std::memcpy(first + static_cast<size_t>(y) * stride, red.data(), red.size() * sizeof(uint32_t));
    }
    image = &substitute;
  }
  bitmap = raw ? new CBitmap32(image, transparent, smooth, true) : new CBitmap32(image, transparent, smooth);
  InitTexture();
}

void CBackground::CreateColour(int32_t w, int32_t h, uint32_t colour, bool isPreload) {
  Clear();
  preload = isPreload;
  width = w;
  height = h;
  // The bitmap is at least 1 x 1 even when the recorded size is smaller: w = 0 gives a bitmap one
  // pixel wide and a width of 0, which DrawStretched refuses.
  bitmap = new CBitmap32(std::max(w, 1), std::max(h, 1), static_cast<int32_t>(colour));
  InitTexture();
}

void CBackground::CreateGradient(int32_t w, int32_t h, uint32_t c1, uint32_t c2, int32_t kind, bool isPreload) {
  Clear();
  preload = isPreload;
  width = w;
  height = h;
  bitmap = new CBitmap32(w, h, static_cast<int32_t>(c1), static_cast<int32_t>(c2), kind);
  InitTexture();
}

// Works on own bitmaps only, so a background still on a texture page has to go through
// MakeBitmapFromPage first. The texture is remade afterwards because it was built from the old
// alpha.
void CBackground::SetAlphaFromBackground(const CBackground& other) {
  if (!bitmap || !other.bitmap) {
    if (g_Console.debug) g_Console.debug->Output("Both bitmaps need to be duplicated first\n");
    return;
  }
  bitmap->SetAlphaFromBitmap(other.bitmap);
  InitTexture();
}

// False, with the background left as it was, when the pixels form no image
// (a size that is not positive or too large for one block): there is then no
// bitmap to make the background from, and reporting success would hide that.
bool CBackground::CreateFromPixels(const uint32_t* pixels, int32_t w, int32_t h, bool isTransparent, bool isSmooth,
                                   bool isPreload, bool raw) {
  std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(pixels, w, h));
  std::unique_ptr<IBitmap> image(loader ? loader->GetBitmap(0) : nullptr);
  if (!image) return false;
  // The image is only lent for this call; the unique_ptr deletes it on return.
  CreateFromBitmap(image.get(), isTransparent, isSmooth, isPreload, raw);
  return true;
}

bool CBackground::LoadFromData(const char* fileName, const uint8_t* data, uint32_t size, bool isTransparent,
                               bool isSmooth, bool isPreload, bool raw) {
  // The size is compared first, so data shorter than the signature is rejected without reading
  // past its end.
  auto starts = [&](std::initializer_list<uint8_t> magic) {
    return size >= magic.size() && std::equal(magic.begin(), magic.end(), data);
  };
  int32_t w = 0, h = 0;
  bool ok = false;
  if (starts({0xFF, 0xD8, 0xFF})) {
    if (uint32_t* px = JPEG_Decode(data, size, &w, &h, false)) {
      ok = CreateFromPixels(px, w, h, isTransparent, isSmooth, isPreload, raw);
      // Released only after CreateFromPixels has read the pixels, and whether or not that
      // succeeded.
      KW_FREE(px);
    }
  } else if (starts({0x47, 0x49, 0x46, 0x38})) {
    if (uint32_t* px = GIF_Decode(data, size, &w, &h, false)) {
      ok = CreateFromPixels(px, w, h, isTransparent, isSmooth, isPreload, raw);
      KW_FREE(px);
    }
  } else if (starts({0x89, 0x50, 0x4E, 0x47})) {
    // A PNG that does not decode fails as a JPEG or GIF does: no empty image
    // stands in for it.
    if (uint32_t* px = PNG_Decode(data, size, &w, &h, false)) {
      ok = CreateFromPixels(px, w, h, isTransparent, isSmooth, isPreload, raw);
      // Decoded PNG pixels are given back through the decoder's own call, not with KW_FREE as in
      // the other two branches.
      PNG_FreeDecoded();
    }
  }
  // Reached with ok still false for an unknown signature, a failed decode and pixels that form no
  // image alike.
  if (!ok && g_Console.debug)
    g_Console.debug->Output("Failed to decode background data in %s\n", fileName ? fileName : "");
  return ok;
}

int32_t CBackground::LoadFromFile(const char* fileName, bool isTransparent, bool isSmooth, bool isPreload, bool raw) {
  if (!fileName) return 0;
  std::vector<uint8_t> data;
  bool read = false;
  // A file in the save area hides one of the same name in the game's folder; if it exists but
  // cannot be read, the folder is not tried.
  if (LoadSave_SaveFileExists(fileName)) read = LoadSave_ReadSaveFile(fileName, data);
  else if (LoadSave_BundleFileExists(fileName)) read = LoadSave_ReadBundleFile(fileName, data);
  // A file that is not there changes nothing: 0, and the background keeps its
  // image and texture.
  if (!read) return 0;
  FreeTexture();
  // 0 when the file decodes to no image, and the background is then left
  // without a texture: background_add and background_replace tell the script
  // of the failure rather than hand it an index or a 1 for a background that
  // draws nothing.
  if (data.empty()) return 0;
  return LoadFromData(fileName, data.data(), static_cast<uint32_t>(data.size()), isTransparent, isSmooth, isPreload,
                      raw)
             ? 1
             : 0;
}

bool CBackground::LoadFromChunk(const package::Background& r, std::vector<TPageEntry>& pages) {
  Clear();
  transparent = r.transparent;
  smooth = r.smooth;
  preload = r.preload;
  // A page index out of range, such as -1, leaves the background with no entry and a size of 0 x
  // 0, and the load still reports true.
  if (r.texturePage >= 0 && static_cast<size_t>(r.texturePage) < pages.size()) {
    // This is a pointer into the vector, so the vector must not reallocate while backgrounds refer
    // to it.
    entry = &pages[r.texturePage];
    width = entry->boundWidth;
    height = entry->boundHeight;
  }
  return true;
}

bool CBackground::Draw(float x, float y) const {
  if (entry) return Draw_Quad<&Quads::tpeDraw>(entry, x, y);
  // With no texture the && stops before the quad layer is called, and the result is false; the
  // other forms do the same.
  return texture >= 0 && Draw_Quad<&Quads::textureDraw>(texture, x, y);
}

bool CBackground::DrawExt(float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha) const {
  const float a = Draw_DegToRad(angle);
  if (entry) return Draw_Quad<&Quads::tpeDrawExt>(entry, 0, 0, x, y, xs, ys, a, colour, alpha);
  return texture >= 0 && Draw_Quad<&Quads::textureDrawExt>(texture, 0, 0, x, y, xs, ys, a, colour, alpha);
}

bool CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) const {
  // The size checks also guard the divisions below. A 64-wide background stretched to w = 128 gets
  // an x scale of 2.
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return false;
  return DrawExt(x, y, static_cast<float>(w / static_cast<double>(width)),
                 static_cast<float>(h / static_cast<double>(height)), 0, colour, alpha);
}

bool CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xs, float ys,
                           uint32_t colour, float alpha) const {
  // The 0 before the colour is the angle, which this form does not offer; DrawGeneral passes its
  // own in the same place.
  if (entry) return Draw_Quad<&Quads::tpeDrawPart>(entry, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
  return texture >= 0 && Draw_Quad<&Quads::textureDrawPart>(texture, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
}

bool CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xs, float ys,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const {
  const float a = Draw_DegToRad(angle);
  if (entry) return Draw_Quad<&Quads::tpeDrawGeneral>(entry, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
  return texture >= 0 &&
         Draw_Quad<&Quads::textureDrawGeneral>(texture, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
}

bool CBackground::DrawTiled(float x, float y, float xs, float ys, bool across, bool down, float left, float top,
                            float w, float h, uint32_t colour, float alpha) const {
  if (entry)
    return Draw_Quad<&Quads::tpeDrawTiled>(entry, 0, 0, x, y, xs, ys, across, down, left, top, w, h, colour, alpha);
  return texture >= 0 &&
         Draw_Quad<&Quads::textureDrawTiled>(texture, 0, 0, x, y, xs, ys, across, down, left, top, w, h, colour, alpha);
}

void Background_LoadAll(const package::Game& game) {
  // Empties the list first, so loading again does not mix old backgrounds with new ones.
  Background_FreeAll();
  g_DrawGame.backgrounds.Extend(static_cast<int32_t>(game.backgrounds.size()));
  for (size_t i = 0; i < game.backgrounds.size(); ++i) {
    // A null record is skipped without moving the later ones: record 3 still goes to index 3 when
    // record 2 is null.
    if (!game.backgrounds[i]) continue;
    auto b = std::make_unique<CBackground>();
    b->LoadFromChunk(*game.backgrounds[i], Draw_PageEntries());
    b->name = game.backgrounds[i]->name;
    // The list takes over the object here, hence release().
    g_DrawGame.backgrounds.Put(static_cast<int32_t>(i), b.release());
  }
}

void Background_FreeAll() { g_DrawGame.backgrounds.Reset(); }

CBackground* Background_Data(int32_t index) { return g_DrawGame.backgrounds.Get(index); }

bool Background_Exists(int32_t index) { return Background_Data(index) != nullptr; }
int32_t Background_Count() { return g_DrawGame.backgrounds.Count(); }

void Background_InitTextures() {
  for (int32_t i = 0; i < Background_Count(); ++i) {
    CBackground* b = Background_Data(i);
    // Backgrounds on a page need no texture of their own, and those without a bitmap have nothing
    // to make one from.
    if (b && !b->GetEntry() && b->GetBitmap()) b->InitTexture();
  }
}

void Background_Set(int32_t index, CBackground* background) {
  if (index < 0) {
    // Ownership has already passed to this function, so a background that cannot be stored is
    // deleted; the caller must not use the pointer afterwards.
    delete background;
    return;
  }
  g_DrawGame.backgrounds.Put(index, background);
}
