// Decoding PNG, JPEG and GIF data held in memory into 32-bit pixels, and
// writing 32-bit pixels as PNG files.
//
// Decoded pixels are words 0xAARRGGBB (bytes blue, green, red, alpha), rows
// top first without padding: the layout of CBitmap32 and of texture uploads.
// The data is untrusted (players import pictures, scripts fetch them): every
// decoder reads only inside the data, refuses images larger than
// kMaxImageSide on a side or kMaxImagePixels in all, and fails with a null
// result on truncated or malformed input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr int32_t kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

// Decodes PNG data into the one held PNG image and returns its pixels (owned
// by the held image, valid until PNG_FreeDecoded). On failure: null, and -1
// in both sizes. A call while an image is held releases that image first.
uint32_t* PNG_Decode(const void* data, uint32_t size, int32_t* width, int32_t* height, bool useTextureScale);
// Releases the held PNG image; nothing when none is held.
void PNG_FreeDecoded();
// Reads the size from the PNG header without decoding pixels; false with -1
// and -1 when the data is not a readable PNG.
bool PNG_GetSize(const void* data, uint32_t size, int32_t* width, int32_t* height, bool useTextureScale);

// A new memory-manager block of width x height pixels that the caller frees,
// or null (sizes untouched on failure). The last argument is not used.
uint32_t* JPEG_Decode(const void* data, uint32_t size, int32_t* width, int32_t* height, bool unused);
// The first image of a GIF on its logical screen; the transparent index of
// its graphics-control block gives alpha 0. Null on failure.
uint32_t* GIF_Decode(const void* data, uint32_t size, int32_t* width, int32_t* height, bool unused);

// Encodes width x height pixels of bytes red, green, blue, alpha (rows top
// first) as an 8-bit RGBA PNG. False on a libpng failure (its stage is
// logged) or bad arguments.
bool PNG_Encode(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out);
// Writes such pixels as a PNG file in the save area. The file is replaced
// whole: a failed write leaves no partial file and the old file intact.
bool write_png_file(std::string_view fileName, const uint8_t* pixels, int32_t width, int32_t height);

// Decodes image data by its first bytes: JPEG (FF D8 FF), GIF ("GIF8"), then
// PNG for everything else and whenever the JPEG or GIF decode failed. The
// result is a memory-manager block the caller frees, or null.
uint32_t* Image_DecodeAny(const void* data, uint32_t size, int32_t* width, int32_t* height);

// An image decoded into a memory-manager block of width x height pixels that
// the taker frees; null pixels when the data did not decode.
struct DecodedImage {
  uint32_t* pixels = nullptr;
  int32_t width = 0, height = 0;
};

// Decodes PNG data into a block of its own, leaving the held image alone, so
// any thread may call it. Says nothing on failure (null pixels): a caller
// that reports failures decodes again with PNG_Decode or Image_DecodeAny.
DecodedImage PNG_DecodeQuiet(const void* data, uint32_t size);
// PNG_DecodeQuiet through libpng alone, never the direct decoder of the
// package builder's form (png_direct.h): what that decoder is held against.
DecodedImage PNG_DecodeThroughLibpng(const void* data, uint32_t size);
