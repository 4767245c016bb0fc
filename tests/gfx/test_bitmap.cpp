// Bitmaps: construction, transparency, edge smoothing, stretching, bounding
// boxes, gradients, the BMP reader and the loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "runner/core/memory.h"
#include "runner/core/stream.h"
#include "runner/gfx/bitmap.h"

namespace {

// A CBitmap32 holding the given pixels (through a BitmapLoader, keeping alpha).
std::unique_ptr<CBitmap32> Make(int w, int h, const std::vector<uint32_t>& px) {
  std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(px.data(), w, h));
  std::unique_ptr<IBitmap> b(loader->GetBitmap(0));
  return std::make_unique<CBitmap32>(b.get(), false, false, true);
}

std::vector<uint32_t> Pixels(const CBitmap32& b) {
  return std::vector<uint32_t>(b.GetData(), b.GetData() + b.GetWidth() * b.GetHeight());
}

TEST(Bitmap, MergeColourRoundsHalvesToEven) {
  EXPECT_EQ(CBitmap32_MergeColour(0x000000, 0x000001, 0.5), 0u);
  EXPECT_EQ(CBitmap32_MergeColour(0x000001, 0x000002, 0.5), 2u);
  EXPECT_EQ(CBitmap32_MergeColour(0x000000, 0xFFFFFF, 0.25), 0x404040u);  // 63.75
  EXPECT_EQ(CBitmap32_MergeColour(0x000000, 0x0000FF, 2.0), 0xFEu);       // 510 wraps
}

TEST(Bitmap, FillAndGradientConstructors) {
  CBitmap32 fill(0, 0, 0x0000FF);  // red
  ASSERT_TRUE(fill.IsValid());
  EXPECT_EQ(fill.GetWidth(), 1);
  EXPECT_EQ(fill.GetData()[0], 0xFFFF0000u);

  CBitmap32 horizontal(4, 1, 0x000000, 0xFFFFFF, 0);
  EXPECT_EQ(Pixels(horizontal), (std::vector<uint32_t>{0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFBFBFBFu}));

  CBitmap32 empty(0, 5, 0xFFFFFF, 0xFFFFFF, 1);
  ASSERT_TRUE(empty.IsValid());
  EXPECT_EQ(empty.GetWidth(), 1);
  EXPECT_EQ(empty.GetHeight(), 5);
  for (uint32_t p : Pixels(empty)) EXPECT_EQ(p, 0xFF000000u);

  CBitmap32 doubleVertical(1, 4, 0x0000FF, 0xFF0000, 5);  // red edges towards blue
  EXPECT_EQ(doubleVertical.GetData()[0], 0xFFFF0000u);
  EXPECT_EQ(doubleVertical.GetData()[1], 0xFF800080u);  // t = 0.5: 127.5 rounds to 128 in both
}

// A ring takes the pixels whose dx^2 / rx^2 + dy^2 / ry^2 is at most 1, each
// ratio formed as squares over squares: (5, 2) of a 15 x 28 ellipse lies
// exactly on ring 1 (25 / 169 + 144 / 169), which squared quotients miss.
TEST(Bitmap, EllipseGradientRingsTakeTheirBoundaryPixels) {
  CBitmap32 ellipse(15, 28, 0x000000, 0xFFFFFF, 3);
  ASSERT_TRUE(ellipse.IsValid());
  const uint32_t ring0 = 0xFF000000u, ring1 = 0xFF000000u | CBitmap32_MergeColour(0x000000, 0xFFFFFF, 1 / 7.5);
  ASSERT_NE(ring0, ring1);
  const uint32_t* px = ellipse.GetData();
  for (const int x : {5, 10}) {
    for (const int y : {2, 26}) EXPECT_EQ(px[y * 15 + x], ring1) << x << ", " << y;
  }
  EXPECT_EQ(px[0], ring0) << "the corner stays outside every ring";
}

TEST(Bitmap, MakeTransparentBleedsNeighbourColours) {
  const uint32_t R = 0xFFFF0000u, B = 0xFF0000FFu, G = 0xFF00FF00u;
  auto b = Make(3, 2, {B, R, G, R, B, B});
  b->MakeTransparent();
  // Every red pixel (the bottom-left key) is transparent and takes the first
  // opaque neighbour's colour: left, right, above, below.
  EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{B, 0x000000FFu, G, 0x000000FFu, B, B}));
}

TEST(Bitmap, SmoothEdgesTakes32PerTransparentNeighbour) {
  const uint32_t T = 0x00000000u, O = 0xFFFFFFFFu, A40 = 0x28FFFFFFu;
  auto b = Make(3, 1, {T, O, T});
  b->SmoothEdges();
  EXPECT_EQ(b->GetData()[1] >> 24, 191u);
  auto c = Make(3, 1, {T, A40, T});
  c->SmoothEdges();
  EXPECT_EQ(c->GetData()[1] >> 24, 8u);
}

TEST(Bitmap, StretchBoundingBoxAndRectangle) {
  auto b = Make(2, 2, {1, 2, 3, 4});
  b->Stretch(2, 2);
  EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{1, 2, 3, 4}));
  b->Stretch(4, 4);
  EXPECT_EQ(b->GetSize(), 64);
  EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));

  CBitmap32 clear(10, 5, 0);
  auto t = Make(10, 5, std::vector<uint32_t>(50, 0x00FFFFFFu));
  BoundingBox* box = t->GetBoundingBox();
  EXPECT_EQ(box->left, 9);
  EXPECT_EQ(box->top, 4);
  EXPECT_EQ(box->right, 0);
  EXPECT_EQ(box->bottom, 0);
  KW_FREE(box);
  std::vector<uint32_t> px(50, 0);
  px[2 * 10 + 3] = 0x01000000u;
  px[4 * 10 + 6] = 0xFF000000u;
  box = Make(10, 5, px)->GetBoundingBox();
  EXPECT_EQ((std::vector<int>{box->left, box->top, box->right, box->bottom}), (std::vector<int>{3, 2, 6, 4}));
  KW_FREE(box);

  CBitmap32 inside(clear, 1, 1, 9, 4);
  EXPECT_TRUE(inside.IsValid());
  CBitmap32 pastEdge(clear, 2, 0, 9, 5);  // x + w one past the width
  EXPECT_FALSE(pastEdge.IsValid());
  EXPECT_EQ(pastEdge.GetData(), nullptr);
  // Rectangles and stretches without pixels: no valid empty bitmap is made.
  CBitmap32 noWidth(clear, 3, 0, 0, 5);
  EXPECT_FALSE(noWidth.IsValid());
  b->Stretch(0, 4);
  EXPECT_EQ(b->GetWidth(), 4);
  EXPECT_EQ(b->GetSize(), 64);
}

TEST(Bitmap, AlphaFromOtherBitmapAndOpaqueConstruction) {
  auto b = Make(2, 1, {0xFF102030u, 0x20102030u});
  auto mask = Make(1, 1, {0xFF306090u});  // grey (0x30 + 0x60 + 0x90) / 3 = 0x60
  b->SetAlphaFromBitmap(mask.get());
  EXPECT_EQ(b->GetData()[0], 0x60102030u);
  EXPECT_EQ(b->GetData()[1], 0x20102030u);  // outside the mask: unchanged

  std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(b->GetData(), 2, 1));
  EXPECT_EQ(loader->GetBitmap(1), nullptr);
  std::unique_ptr<IBitmap> bm(loader->GetBitmap(0));
  CBitmap32 opaque(bm.get(), false, false);
  EXPECT_EQ(opaque.GetData()[1], 0xFF102030u);

  std::unique_ptr<TBitmap> rgba(b->ToTBitmap());
  uint8_t* first = nullptr;
  int32_t stride = 0;
  rgba->GetScanLine(0, &first, &stride);
  EXPECT_EQ(stride, 8);
  EXPECT_EQ((std::vector<uint8_t>(first, first + 4)), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x60}));
}

// Reads a whole file's bytes into `b` through a memory stream.
void LoadFile(TBitmap& b, const std::vector<uint8_t>& file) {
  CStream s(static_cast<int64_t>(file.size()));
  s.Write(file.data(), static_cast<int64_t>(file.size()));
  s.SetPosition(0);
  b.LoadFromStream(&s);
}

// An 8-bit BMP file: 14-byte file header, 40-byte info header, 256 palette entries, rows bottom-up.
std::vector<uint8_t> Bmp8(int w, int h, const std::vector<uint8_t>& rowsBottomUp) {
  std::vector<uint8_t> f(14 + 40 + 1024 + rowsBottomUp.size());
  f[0] = 'B';
  f[1] = 'M';
  const uint32_t offset = 14 + 40 + 1024;
  std::memcpy(&f[10], &offset, 4);
  const uint32_t info = 40;
  std::memcpy(&f[14], &info, 4);
  std::memcpy(&f[18], &w, 4);
  std::memcpy(&f[22], &h, 4);
  f[26] = 1;
  f[28] = 8;
  // Palette entry 200: blue 10, green 20, red 30.
  f[54 + 4 * 200] = 10;
  f[54 + 4 * 200 + 1] = 20;
  f[54 + 4 * 200 + 2] = 30;
  std::copy(rowsBottomUp.begin(), rowsBottomUp.end(), f.begin() + offset);
  return f;
}

TEST(Bitmap, BmpReaderExpandsPaletteAndRefusesShortFiles) {
  std::vector<uint8_t> file = Bmp8(4, 2, {0, 0, 0, 0, 200, 200, 200, 200});  // bottom row first
  TBitmap b;
  LoadFile(b, file);
  ASSERT_EQ(b.GetPixelFormat(), 7);
  ASSERT_EQ(b.GetWidth(), 4);
  uint8_t* first = nullptr;
  int32_t stride = 0;
  b.GetScanLine(0, &first, &stride);
  uint32_t top;
  std::memcpy(&top, first, 4);
  EXPECT_EQ(top, 0xFF1E140Au);  // the file's last row is the top row

  std::vector<uint8_t> shortFile = Bmp8(64, 64, {1, 2, 3});  // claims 4096 pixel bytes
  TBitmap c;
  LoadFile(c, shortFile);
  EXPECT_EQ(c.Block(), nullptr);
}

// The palette entry an index selects is read wherever it lies in the file,
// up to its red byte being the file's last: here the four pixels (index 1)
// sit where the palette would start and entry 1 is the three bytes after them.
TEST(Bitmap, BmpPaletteEntryEndingTheFileIsRead) {
  std::vector<uint8_t> file(14 + 40 + 4 + 3);
  file[0] = 'B';
  file[1] = 'M';
  const uint32_t offset = 14 + 40, info = 40, width = 4, height = 1;
  std::memcpy(&file[10], &offset, 4);
  std::memcpy(&file[14], &info, 4);
  std::memcpy(&file[18], &width, 4);
  std::memcpy(&file[22], &height, 4);
  file[26] = 1;
  file[28] = 8;
  std::fill(file.begin() + 54, file.begin() + 58, uint8_t{1});
  file[58] = 10;  // blue, green, red of entry 1
  file[59] = 20;
  file[60] = 30;
  TBitmap b;
  LoadFile(b, file);
  ASSERT_EQ(b.GetPixelFormat(), 7);
  uint8_t* first = nullptr;
  b.GetScanLine(0, &first, nullptr);
  ASSERT_NE(first, nullptr);
  uint32_t px;
  std::memcpy(&px, first, 4);
  EXPECT_EQ(px, 0xFF1E140Au);
}

}  // namespace
