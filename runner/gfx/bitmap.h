// In-memory images: TBitmap (an image of one of seven pixel formats in a
// block laid out like a BMP file less its "BM"), BitmapLoader (one 32-bit
// image from raw pixels) and CBitmap32 (the working 32-bit image of sprites
// and backgrounds). 32-bit pixels are words 0xAARRGGBB, rows top first.
#pragma once

#include <cstdint>

class CStream;

inline constexpr uint32_t kBitmapHeaderSize = 52;

class IBitmap {
 public:
  virtual ~IBitmap() = default;
  virtual void LoadFromStream(CStream* stream) = 0;
  virtual void SetWidth(int32_t width) = 0;
  virtual int32_t GetWidth() = 0;
  virtual void SetHeight(int32_t height) = 0;
  virtual int32_t GetHeight() = 0;
  virtual void SetPixelFormat(int32_t format) = 0;
  virtual int32_t GetPixelFormat() = 0;
  // Makes the block on first use; writes the address of `row` and the stride
  // to whichever out-arguments are given; returns the first pixel row.
  virtual uint8_t* GetScanLine(int32_t row, uint8_t** rowAddress, int32_t* stride) = 0;
  virtual void ReleaseScanLine(uint8_t* address) = 0;
  virtual void Assign(IBitmap* source) = 0;
  virtual void FreeImage() = 0;
  virtual bool GetFlag() = 0;
  virtual void Attach(uint8_t* block, uint32_t size) = 0;
};

class TBitmap final : public IBitmap {
 public:
  TBitmap() = default;
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  void LoadFromStream(CStream* stream) override;
  void SetWidth(int32_t width) override;
  int32_t GetWidth() override { return m_width; }
  void SetHeight(int32_t height) override;
  int32_t GetHeight() override { return m_height; }
  void SetPixelFormat(int32_t format) override;
  int32_t GetPixelFormat() override { return m_format; }
  uint8_t* GetScanLine(int32_t row, uint8_t** rowAddress, int32_t* stride) override;
  void ReleaseScanLine(uint8_t*) override {}
  void Assign(IBitmap* source) override;
  void FreeImage() override;
  bool GetFlag() override { return m_flag != 0; }
  void Attach(uint8_t* block, uint32_t size) override;

  // Block access for Assign between TBitmaps.
  const uint8_t* Block() const { return m_block; }
  uint32_t BlockSize() const { return m_blockSize; }
  int32_t Stride() const { return m_stride; }

 private:
  void UpdateStride();

  uint8_t* m_block = nullptr;
  uint32_t m_flag = 0;
  uint8_t* m_pixels = nullptr;
  uint32_t m_blockSize = 0;
  int32_t m_format = 7;
  int32_t m_width = 0, m_height = 0;
  int32_t m_stride = 0;
};

// Bytes per row of a pixel format (formats outside 1..7 take format 7's).
int32_t TBitmap_Stride(int32_t format, int32_t width);
// The format for a bits-per-pixel count (1, 4, 8, 15, 16, 24; else 7).
int32_t TBitmap_FormatForBits(uint32_t bits);
TBitmap* TBitmap_Create();

class IBitmapLoader {
 public:
  virtual ~IBitmapLoader() = default;
  virtual bool IsMultiImage() = 0;
  virtual int32_t GetImageCount() = 0;
  // A new bitmap the caller deletes, or null past the image count.
  virtual IBitmap* GetBitmap(int32_t index) = 0;
};

class BitmapLoader final : public IBitmapLoader {
 public:
  BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height);
  ~BitmapLoader() override;
  BitmapLoader(const BitmapLoader&) = delete;
  BitmapLoader& operator=(const BitmapLoader&) = delete;
  bool IsMultiImage() override { return false; }
  int32_t GetImageCount() override { return m_count; }
  IBitmap* GetBitmap(int32_t index) override;

 private:
  uint8_t* m_block = nullptr;
  uint32_t m_blockSize = 0;
  int32_t m_count = 1;
};

// Null when the size is not positive or too large for one block.
BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height);

// Blends two 24-bit colours channel by channel (halves to even, low 8 bits kept).
uint32_t CBitmap32_MergeColour(uint32_t a, uint32_t b, double t);

struct BoundingBox {
  int32_t left, top, right, bottom;
};

class CBitmap32 {
 public:
  CBitmap32(const CBitmap32& other);
  CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t w, int32_t h);
  CBitmap32(int32_t width, int32_t height, int32_t colour);
  CBitmap32(IBitmap* bitmap, bool removeBackground, bool smoothEdges);
  CBitmap32(IBitmap* bitmap, bool removeBackground, bool smoothEdges, bool keepAlpha);
  CBitmap32(int32_t width, int32_t height, int32_t colour1, int32_t colour2, int32_t kind);
  virtual ~CBitmap32();
  CBitmap32& operator=(const CBitmap32&) = delete;

  void Assign(const CBitmap32& other);
  void MakeTransparent();
  void BleedTransparentColours();
  void SmoothEdges();
  void SetAlphaFromBitmap(const CBitmap32* other);
  void Stretch(int32_t newWidth, int32_t newHeight);
  // A memory-manager block of {left, top, right, bottom} the caller frees.
  BoundingBox* GetBoundingBox() const;
  // Bytes red, green, blue, alpha (the PNG writer's order); null when invalid.
  TBitmap* ToTBitmap() const;

  bool IsValid() const { return m_valid != 0; }
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  int32_t GetSize() const { return m_size; }
  uint32_t* GetData() const { return m_pixels; }

 private:
  CBitmap32() = default;
  void Clear();
  bool Allocate(int32_t width, int32_t height);
  void FromOpaque(IBitmap* bitmap);
  void FromAlpha(IBitmap* bitmap);
  void ApplyOptions(bool removeBackground, bool smoothEdges);

  uint8_t m_valid = 0;
  int32_t m_width = 0, m_height = 0;
  int32_t m_size = 0;
  uint32_t* m_pixels = nullptr;
};
