// A direct decoder for the PNG form the package builder writes for texture
// pages: 8-bit RGB or RGBA, not interlaced. Its image data is inflated in
// one call into the rows' exact size and the row filters are undone here,
// which costs a fraction of a decode through libpng.
//
// It takes only files it can judge whole: anything else (other colour types
// or depths, interlacing, a palette or transparency chunk, a chunk it does
// not know, a bad checksum, image data of the wrong length) is declined, and
// the caller decodes the file through libpng as before, which gives what the
// file holds or reports what is wrong with it. The chunks after the image
// data are not looked at (libpng, reading the pixels, stops there too); the
// caller has checked that every chunk fits in the data. Every read stays
// inside the data; the size limits of image_decode.h hold.
//
// The deflate stream is judged by libdeflate, which refuses what zlib (and
// so libpng) refuses: a bad zlib header or Adler-32, a distance before the
// start, a stored block whose length check fails, a block of the reserved
// type, a code that is over- or (but for a one-symbol code) under-full, a
// stream that ends early or holds more than the rows; a distance beyond the
// window the header names is declined here (WindowHoldsEveryDistance). Data
// after the stream's end is ignored, as libpng does (it only warns). Beyond
// zlib, libdeflate gives a meaning to what zlib holds invalid, and the file
// is then decoded here where libpng refuses it:
//   - literal/length symbols 286 and 287, read as length 258 (as 285);
//   - distance symbols 30 and 31, read as 29;
//   - the unused codeword of a code of one symbol, read as that symbol;
//   - a dynamic block's header counting more than 286 literal/length or 30
//     distance codes (the extra ones unused or read as above);
//   - a run of code lengths that runs past their end (the rest unused).
// That is harmless: the stream's Adler-32 must still match the bytes
// decoded, so the pixels are the ones the file was written to hold, and
// every read and write stays inside its buffers. Refusing them would take a
// second full decode of every page (zlib's inflate, several times
// libdeflate's time on the game's pages), which is what this decoder saves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/gfx/image_decode.h"

// Decodes such data into a memory-manager block of width x height pixels in
// the layout of image_decode.h (bytes blue, green, red, alpha; alpha 255 for
// RGB) and returns true, or declines with false and `out` untouched.
bool PngDirect_Decode(const uint8_t* data, size_t size, DecodedImage* out);
