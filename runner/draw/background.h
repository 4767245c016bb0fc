// Background resources: a rectangle on a texture page of the package, or a
// texture of their own, drawn in six forms; and the background list.
#pragma once

#include <cstdint>
#include <string>

#include "runner/draw/resource_kind.h"
#include "runner/draw/sprite.h"

class CBitmap32;
class IBitmap;

class CBackground {
 public:
  CBackground() = default;
  ~CBackground() { Clear(); }
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  // Forgets the entry, frees the own texture, size and flags to 0.
  void Clear();
  // With an entry, the size is the entry's full (untrimmed) size.
  bool LoadFromChunk(const package::Background& record, std::vector<TPageEntry>& pages);

  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  // The entry when there is one, else the own texture id (-1 none).
  TPageEntry* GetEntry() const { return entry; }
  int32_t GetTextureId() const { return entry ? -1 : texture; }
  const CBitmap32* GetBitmap() const { return bitmap; }
  void FreeTexture();
  // Remakes the own texture from the own bitmap (none without one).
  void InitTexture();

  // ---- new content at run time (each clears first) ----
  void Assign(const CBackground& other);
  // Copies the entry's rectangle off its page into a bitmap of its own, so
  // the background can be changed; false when it already has a bitmap or the
  // pixels cannot be read.
  bool MakeBitmapFromPage();
  // An image too large for a texture is replaced by opaque red of the
  // largest allowed size, with a message on the debug console.
  void CreateFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool preload, bool raw);
  void CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload);
  void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind, bool preload);
  void SetAlphaFromBackground(const CBackground& other);
  bool CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                        bool preload, bool raw);
  // Picks the decoder by the data's first bytes (JPEG, GIF, PNG).
  bool LoadFromData(const char* fileName, const uint8_t* data, uint32_t size, bool transparent, bool smooth,
                    bool preload, bool raw);
  // From the save area, else the game's folder: 1 when the file made the
  // background; 0 when it is missing (the background is left as it was) or
  // decodes to no image (the background is left without a texture).
  int32_t LoadFromFile(const char* fileName, bool transparent, bool smooth, bool preload, bool raw);

  // Each returns false when nothing could be drawn (no entry and no texture,
  // or the texture layer refused).
  bool Draw(float x, float y) const;
  bool DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) const;
  bool DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) const;
  bool DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale, uint32_t colour,
                float alpha) const;
  bool DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale, float angle,
                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
  bool DrawTiled(float x, float y, float xscale, float yscale, bool across, bool down, float left, float top, float w,
                 float h, uint32_t colour, float alpha) const;

  int32_t width = 0, height = 0;
  bool transparent = false, smooth = false, preload = false;
  int32_t texture = -1;
  CBitmap32* bitmap = nullptr;  // owned
  TPageEntry* entry = nullptr;
  std::string name;
};

// Degrees to radians as the quad layer takes them: pi as a 32-bit float.
inline float Draw_DegToRad(float degrees) {
  return static_cast<float>(static_cast<double>(degrees) * 3.1415927410125732 / 180.0);
}

// Reads the package backgrounds; entries come from Draw_PageEntries().
void Background_LoadAll(const package::Game& game);
void Background_FreeAll();
CBackground* Background_Data(int32_t index);
bool Background_Exists(int32_t index);
int32_t Background_Count();
// Remakes the own texture of every background that has a bitmap of its own
// (after the device exists).
void Background_InitTextures();
void Background_Set(int32_t index, CBackground* background);  // takes ownership

// Backgrounds as the built-ins' handles take them.
template <const char* Missing>
using BackgroundKind = ResourceKind<CBackground, Background_Data, Missing>;
