// Moving pixels between the device and memory (the current target, texture
// records, copies between records) and the colour arithmetic the drawing
// built-ins share.
//
// Pixel blocks are memory-manager blocks of 32-bit pixels (bytes blue, green,
// red, alpha), rows top first without padding, freed by the caller.
#pragma once

#include <cstdint>

struct TextureRecord;
class TBitmap;

// Gives the device a viewport {x, y, width, height, 0, 1}; nothing without a device.
void GR_D3D_ApplyViewport(int32_t x, int32_t y, int32_t width, int32_t height);

// A rectangle of the current render target (slot 0's record, else the back
// buffer), clamped to the limits and to the target; width and height are
// written back clamped. Null when nothing is left or the read fails.
uint8_t* GR_Surface_ReadRegion(int32_t limitWidth, int32_t limitHeight, int32_t x, int32_t y, int32_t* width,
                               int32_t* height);
// A width x height block of a record at (x, y); pixels outside the record are 0.
uint8_t* GR_Surface_ReadPixels(TextureRecord* record, int32_t x, int32_t y, int32_t width, int32_t height);
uint8_t* GR_Surface_ReadPixelsWhole(TextureRecord* record, int32_t x, int32_t y, int32_t width, int32_t height);
// Writes a width x height block into a record at (x, y), clipped to the record.
void GR_Surface_WritePixels(const uint8_t* block, TextureRecord* record, int32_t x, int32_t y, int32_t width,
                            int32_t height);
// Copies a rectangle between records, clipped to both.
void GR_Surface_Copy(TextureRecord* dest, int32_t dx, int32_t dy, TextureRecord* source, int32_t sx, int32_t sy,
                     int32_t width, int32_t height);

// The readable area is the view bounds' size; the result is a new 32-bit
// TBitmap the caller deletes, or null for an empty rectangle.
TBitmap* GR_D3D_ScreenToBitmap(int32_t x, int32_t y, int32_t width, int32_t height);

struct ColourTriple {
  uint8_t b0, b1, b2;
};

ColourTriple GR_Colour_MakeRGB(uint8_t a, uint8_t b, uint8_t c);
ColourTriple GR_Colour_MakeBGR(uint8_t a, uint8_t b, uint8_t c);
int32_t GR_Colour_PackBytes(ColourTriple t);
// colour = red x 65536 + green x 256 + blue; result {hue, saturation, value}.
ColourTriple GR_Colour_RGBToHSV(uint32_t colour);
// {hue, saturation, value} -> {blue, green, red}.
ColourTriple GR_Colour_HSVToRGB(ColourTriple hsv);
ColourTriple GR_Colour_ToHSV(uint32_t engineColour);
uint32_t GR_Colour_FromHSV(ColourTriple hsv);
uint32_t GR_Colour_MergeEngine(uint32_t colour1, uint32_t colour2, float amount);
