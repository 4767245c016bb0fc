// Sprite resources: frames on texture pages (or bitmaps of their own),
// origin, bounding box, culling radius and collision masks, plus the sprite
// list the runner draws and collides with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/gfx/bitmap.h"
#include "runner/gfx/tpage.h"
#include "runner/package/package.h"

// An inclusive rectangle in pixels.
struct IntRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum SpriteKind : int32_t { kSpriteBitmap = 0, kSpriteVector = 1, kSpriteSkeleton = 2 };
enum MaskShape : int32_t { kMaskPrecise = 0, kMaskRectangle = 1, kMaskEllipse = 2, kMaskDiamond = 3 };
inline constexpr int32_t kSkeletonFrameCount = 0x7FFFFFFF;

class CSkeletonSprite;
namespace package {
struct VectorBlock;
}

// An image file a run-time sprite's frames are cut from, kept encoded: its
// pixels are decoded when a frame is first drawn or read, not when it is added.
// Shared by the copies of the sprite, which never change it.
struct SpriteImageSource {
  std::vector<uint8_t> bytes;
  int32_t frames = 1;  // side by side in the image, left first
  bool removeBackground = false;
  bool smooth = false;
  bool keepAlpha = true;
};

class CSprite {
 public:
  CSprite() { Clear(); }
  virtual ~CSprite() { Clear(); }
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // Frees what the sprite owns and restores the defaults.
  void Clear();
  // Fills the sprite from a package record. Frames point into `pages` (the
  // page-entry table of the loaded game), which must outlive the sprite.
  bool LoadFromChunk(const package::Sprite& record, std::vector<TPageEntry>& pages);

  // Texture handle of a frame (any integer, reduced into range): the page
  // entry for package frames, the texture id for frames of its own; null and
  // -1 for vector sprites and sprites without frames.
  // Either makes the texture of a frame that waits for its first use.
  TPageEntry* GetEntry(int32_t frame) const;
  int32_t GetTextureId(int32_t frame) const;
  // The frame index reduced into 0 .. frame count - 1; -1 without frames.
  int32_t ReduceFrame(int32_t frame) const;

  void SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void SetBoundingBoxMode(int32_t mode);
  void SetPrecise(bool precise);
  void ComputeBoundingBox();
  void ComputeCullRadius();

  // ---- frames of its own (run-time sprites) ----
  // A texture per frame bitmap, made now for a preloaded sprite (or where
  // textures are made on demand) and on the frame's first use otherwise, so
  // that frames never shown take no texture; nothing for a sprite whose
  // frames are package entries.
  void InitTextures();
  // The entry of a frame already reduced into range, for drawing it: a frame
  // of its own gets its texture now if it has none yet. Entries must exist.
  TPageEntry* DrawnEntry(int32_t frame) const {
    if (texturesToMake > 0) MakeFrameTexture(frame);
    return entries[static_cast<size_t>(frame)];
  }
  void FreeTextures();
  // One page entry of its own per frame bitmap, covering its whole texture.
  void CreateTexturePageEntries();
  bool OwnsEntries() const { return !ownEntries.empty(); }
  // A new bitmap of a frame of its own (the caller deletes it); null for a
  // frame outside 0 .. frame count - 1 or a sprite without bitmaps.
  TBitmap* GetFrameBitmap(int32_t frame) const;
  // The part of a frame that holds pixels: the trimmed rectangle of its page
  // entry, else the opaque box of its bitmap; all zero outside the frames.
  IntRect GetFrameContentRect(int32_t frame) const;

  // ---- frames kept as an encoded image ----
  // Keeps a PNG strip of `frames` frames encoded, taking the size of a frame
  // from the image's header; false (the sprite unchanged) when the data is no
  // PNG, its header does not read or its size cannot make a frame.
  bool KeepEncodedStrip(const uint8_t* data, uint32_t size, int32_t frames, bool removeBackground, bool smooth,
                        bool keepAlpha);
  // The frame bitmaps, decoded now when they wait in the encoded image. Every
  // routine that reads or copies frame pixels goes through this. Empty when
  // the sprite has no frames of its own or its image no longer decodes.
  const std::vector<std::unique_ptr<CBitmap32>>& FrameBitmaps() const;
  // The same, for changing them: the encoded image is let go once its frames
  // are decoded, as the changed bitmaps are the frames from then on.
  std::vector<std::unique_ptr<CBitmap32>>& EditBitmaps();
  // Drops the decoded bitmaps that the encoded image can make again.
  void ReleaseDecodedFrames() const;
  bool HoldsEncodedImage() const { return imageSource != nullptr; }
  // True once the kept image failed to decode (reported then, once).
  bool EncodedImageFailed() const { return decodeFailed; }
  // Frames with a bitmap of their own, decoded or waiting in the image.
  size_t OwnFrameCount() const;

  // ---- vector sprites (vector_sprite.cpp) ----
  // Reads a vector data block (a ".vxs" file or a typed package record) with
  // the given origin: textures for its gradients and bitmaps, frame count,
  // size, box, culling radius and masks; the sprite becomes a vector
  // sprite. A null or malformed block is refused: false, the reason on the
  // debug console, no vector data kept.
  bool LoadVectorData(const uint8_t* data, size_t size, int32_t xOrigin, int32_t yOrigin);
  // The block in a file of the save area, else of the game's folder.
  bool LoadVectorFile(const char* name, int32_t xOrigin, int32_t yOrigin);
  void FreeVectorData();
  void DrawVectorFrame(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                       float angle, uint32_t colour, float alpha) const;
  void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool across, bool down, float left,
                       float top, float right, float bottom, uint32_t colour, float alpha) const;

  // ---- collision masks ----
  void FreeMasks();
  void CreateMasks();
  void CreateCustomMasks(bool separate, int32_t bboxMode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                         int32_t kind, int32_t tolerance);
  // Builds one mask of width x height bytes from a frame bitmap; with a merge
  // source, its solid bytes are added afterwards.
  void BuildMask(const std::vector<uint8_t>* merge, std::vector<uint8_t>& target, const CBitmap32& bitmap, int32_t kind,
                 int32_t tolerance) const;
  // Run-length masks: each byte a run, bit 7 the value, bits 0-6 length - 1.
  void LoadRLEMasks(const std::vector<std::vector<uint8_t>>& runs);

  bool PreciseCollision(int32_t frameA, const IntRect& boxA, int32_t xA, int32_t yA, float xscaleA, float yscaleA,
                        float angleA, const CSprite* spriteB, int32_t frameB, const IntRect& boxB, int32_t xB,
                        int32_t yB, float xscaleB, float yscaleB, float angleB) const;
  bool CollisionPoint(int32_t frame, const IntRect& box, int32_t x, int32_t y, float xscale, float yscale, float angle,
                      int32_t px, int32_t py) const;
  bool CollisionRectangle(int32_t frame, const IntRect& box, int32_t x, int32_t y, float xscale, float yscale,
                          float angle, const IntRect& rect) const;
  bool CollisionEllipse(int32_t frame, const IntRect& box, int32_t x, int32_t y, float xscale, float yscale,
                        float angle, const IntRect& rect) const;
  bool CollisionLine(int32_t frame, const IntRect& box, int32_t x, int32_t y, float xscale, float yscale, float angle,
                     int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;

  int32_t bboxMode = 0;
  IntRect bbox;
  int32_t frameCount = 0;
  int32_t width = 1, height = 1;
  int32_t xOrigin = 0, yOrigin = 0;
  int32_t cullRadius = 0;
  bool precise = true;
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  int32_t kind = kSpriteBitmap;
  std::vector<std::vector<uint8_t>> masks;  // width x height bytes each, 1 solid
  // Frames made at run time; frames of an encoded image are decoded into it
  // on first use (see FrameBitmaps), hence mutable.
  mutable std::vector<std::unique_ptr<CBitmap32>> bitmaps;
  std::shared_ptr<const SpriteImageSource> imageSource;  // null: the bitmaps are the frames
  // Texture id per run-time frame, -1 none; made on first use when the
  // sprite is not preloaded, hence mutable.
  mutable std::vector<int32_t> textures;
  std::vector<TPageEntry*> entries;            // frame entries (package or own), null for none
  std::vector<TPageEntry> ownEntries;          // the entries of its own frames
  CSkeletonSprite* skeleton = nullptr;         // skeleton data of a skeleton sprite (owned)
  package::VectorBlock* vectorData = nullptr;  // items and timeline of a vector sprite (owned)
  bool fromPackage = false;                    // a vector sprite read from the package
  std::string name;
  int32_t index = 0;

  bool MasksPresent() const { return !masks.empty(); }
  bool HasPackageFrames() const { return !entries.empty() && ownEntries.empty(); }

 private:
  // Makes the texture of a frame of its own that waits for its first use,
  // naming it in the frame's entry.
  void MakeFrameTexture(int32_t frame) const;
  mutable int32_t texturesToMake = 0;  // frames whose bitmap has no texture yet
  mutable bool decodeFailed = false;   // the encoded image did not decode
  // Decodes the encoded image into the bitmaps when they are not there yet;
  // false when there is none to decode or it failed.
  bool DecodeImage() const;

  // The mask byte for a frame pixel, assuming the pixel lies in the frame.
  const std::vector<uint8_t>& MaskFor(int32_t frame) const;
  bool ScanRectangle(int32_t frame, const IntRect& area, int32_t x, int32_t y, float xscale, float yscale, float angle,
                     const IntRect* ellipse) const;
};

// ---- the sprite list ----
// The texture-page entries of the loaded game, in package order, with their
// page replaced by the page's texture id. Sprites, backgrounds and fonts
// point into it; it lives until the next game is loaded.
std::vector<TPageEntry>& Draw_PageEntries();
void Draw_LoadPageEntries(const package::Game& game);

// Cuts a decoded strip of `frames` frames side by side (each image width /
// frames wide) into frame bitmaps. With `keepAlpha` the pixels stay as they
// are; else they are made opaque, then the background removed and the edges
// smoothed as asked. Empty when the strip holds no pixels; a strip narrower
// than its frame count gives frames without pixels (invalid bitmaps).
std::vector<std::unique_ptr<CBitmap32>> Sprite_CutStrip(const uint32_t* pixels, int32_t width, int32_t height,
                                                        int32_t frames, bool removeBackground, bool smooth,
                                                        bool keepAlpha);

// Replaces the list with the sprites of a package (empty slots stay empty).
void Sprite_LoadAll(const package::Game& game);
void Sprite_FreeAll();
// Null when the index names no sprite.
CSprite* Sprite_Data(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_Count();
// Remakes the own textures and texture-page entries of every sprite whose
// frames are not on the package's texture pages (after the device exists).
void Sprite_InitTextures();
// Adds a sprite made at run time at the lowest free index; takes ownership.
int32_t Sprite_Add(CSprite* sprite);
// Puts a sprite at an index (null deletes the one there); takes ownership.
void Sprite_Set(int32_t index, CSprite* sprite);
