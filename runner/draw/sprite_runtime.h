// Sprites made and changed while the game runs: from image files and pixel
// data (a strip cut into frames), from the screen or a surface, copies of
// other sprites, merged frames and alpha taken from another sprite. Such a
// sprite holds its frames as bitmaps with textures and page entries of its
// own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSprite;
class IBitmap;

// Reads a file a script named: the save area first, then the game's folder,
// names confined to those folders. False when neither holds it.
bool Draw_ReadGameFile(const std::string& name, std::vector<uint8_t>* bytes);

// A name ending in ".json" that holds a skeleton makes a skeleton sprite;
// any other file is read from the save area, else the game's folder, as an
// image. False when no file is there or it does not decode.
bool Sprite_LoadFromFile(CSprite* s, const std::string& name, int32_t frames, bool precise, bool removeBackground,
                         bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
// Encoded image bytes: JPEG and GIF by their first bytes, everything else as
// PNG. PNG frames wait encoded until first used. False when nothing decodes;
// the sprite is then left without frames.
bool Sprite_LoadFromImageData(CSprite* s, const uint8_t* data, uint32_t size, int32_t frames, bool precise,
                              bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
// 32-bit pixels (0xAARRGGBB words), a strip of `frames` frames side by side;
// `keepAlpha` keeps the pixels' own alpha (and takes no background removal).
bool Sprite_LoadFromBitmapData(CSprite* s, const uint32_t* pixels, int32_t width, int32_t height, int32_t frames,
                               bool precise, bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin,
                               bool keepAlpha);
void Sprite_CreateFromBitmap(CSprite* s, IBitmap* image, bool precise, bool removeBackground, bool smooth, bool preload,
                             int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
// Appends a frame; a sprite whose frames are only on texture pages reads
// them back first. False when that read-back fails.
bool Sprite_AddFromBitmap(CSprite* s, IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha);
// Copies the frames of its own (bitmaps, or the encoded image they wait in)
// onto a cleared target; textures and entries are the caller's to make.
void Sprite_CopyFrames(CSprite* target, const CSprite& source);
void Sprite_Assign(CSprite* target, const CSprite& source);
bool Sprite_GetBitmapsFromTextures(CSprite* s);
void Sprite_Merge(CSprite* target, const CSprite& source);
void Sprite_SetAlphaFromSprite(CSprite* target, const CSprite& source);
// Textures, page entries, bounding box and masks rebuilt from the bitmaps.
void Sprite_Refresh(CSprite* s);
