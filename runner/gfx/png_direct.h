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
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/gfx/image_decode.h"

// Decodes such data into a memory-manager block of width x height pixels in
// the layout of image_decode.h (bytes blue, green, red, alpha; alpha 255 for
// RGB) and returns true, or declines with false and `out` untouched.
bool PngDirect_Decode(const uint8_t* data, size_t size, DecodedImage* out);
