// Sprite records, frame lookup, bounding boxes and the culling radius.
#include <gtest/gtest.h>

#include <climits>

#include "bitmap_util.h"
#include "runner/draw/sprite.h"

namespace {

package::Sprite Record(int32_t w, int32_t h, int frames, int maskCount) {
  package::Sprite r;
  r.name = "spr";
  r.width = w;
  r.height = h;
  r.bboxLeft = 1, r.bboxTop = 2, r.bboxRight = w - 2, r.bboxBottom = h - 3;
  r.separateMasks = true;
  for (int i = 0; i < frames; ++i) r.frames.push_back(i);
  for (int m = 0; m < maskCount; ++m) r.masks.emplace_back(static_cast<size_t>(w * h), uint8_t(m + 1));
  return r;
}

std::unique_ptr<CBitmap32> Bitmap(int32_t w, int32_t h, std::initializer_list<std::pair<int, int>> opaque) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w * h), 0x00FFFFFFu);
  for (auto [x, y] : opaque) pixels[static_cast<size_t>(y * w + x)] = 0xFF000000u;
  return drawtest::MakeBitmap(w, h, pixels);
}

TEST(DrawSprite, PackageRecordWithOneMaskForFifteenFrames) {
  std::vector<TPageEntry> pages(15);
  for (int i = 0; i < 15; ++i) pages[i].x = int16_t(i * 10);
  CSprite s;
  ASSERT_TRUE(s.LoadFromChunk(Record(32, 32, 15, 1), pages));
  EXPECT_EQ(s.frameCount, 15);
  EXPECT_EQ(s.masks.size(), 1u);
  EXPECT_TRUE(s.precise);
  EXPECT_EQ(s.bbox.left, 1);
  EXPECT_EQ(s.bbox.top, 2);
  EXPECT_EQ(s.bbox.right, 30);
  EXPECT_EQ(s.bbox.bottom, 29);
  EXPECT_EQ(s.cullRadius, 46);  // ceil(sqrt(32^2 + 32^2)) from origin (0, 0)
  // Frames reduce into range; package frames have entries, not texture ids.
  EXPECT_EQ(s.GetEntry(-1), &pages[14]);
  EXPECT_EQ(s.GetEntry(16), &pages[1]);
  EXPECT_EQ(s.GetTextureId(0), -1);
  // Clearing leaves the package's entries alone.
  s.Clear();
  EXPECT_EQ(pages[3].x, 30);
  EXPECT_EQ(s.frameCount, 0);
  EXPECT_EQ(s.GetEntry(0), nullptr);
}

TEST(DrawSprite, FrameSelectionAndRecordsWithoutMasks) {
  std::vector<TPageEntry> pages(3);
  CSprite s;
  package::Sprite r = Record(10, 20, 3, 0);
  r.xOrigin = 5;
  r.yOrigin = 20;
  s.LoadFromChunk(r, pages);
  EXPECT_FALSE(s.MasksPresent());
  // Corners from (5, 20): (5,20) (5,20) (5,0) (5,0) -> ceil(sqrt(425)) = 21.
  EXPECT_EQ(s.cullRadius, 21);
  // Corners past the int32 range measure in full: the radius saturates.
  package::Sprite huge = Record(INT32_MAX, 1, 0, 0);
  huge.xOrigin = -(1 << 30);
  CSprite wide;
  wide.LoadFromChunk(huge, pages);
  EXPECT_EQ(wide.cullRadius, INT32_MAX);
  const struct { int32_t frame, expected; } cases[] = {{7, 1}, {-4, 2}, {-1, 2}, {0, 0}, {3, 0}, {-3, 0}};
  for (auto c : cases) EXPECT_EQ(s.ReduceFrame(c.frame), c.expected) << c.frame;
  EXPECT_EQ(s.GetEntry(7), &pages[1]);

  // A frame offset of 0 in the record (no entry) stays a null frame.
  package::Sprite bad = Record(4, 4, 2, 0);
  bad.frames[1] = 99;
  s.LoadFromChunk(bad, pages);
  EXPECT_EQ(s.GetEntry(1), nullptr);

  // Typed records: vector sprites have no frame textures; skeletons count 0x7FFFFFFF frames.
  package::Sprite typed = Record(4, 4, 0, 0);
  typed.typed = true;
  typed.typedKind = 2;
  s.LoadFromChunk(typed, pages);
  EXPECT_EQ(s.kind, kSpriteSkeleton);
  EXPECT_EQ(s.frameCount, kSkeletonFrameCount);
  typed.typedKind = 1;
  s.LoadFromChunk(typed, pages);
  EXPECT_EQ(s.GetEntry(0), nullptr);
  EXPECT_EQ(s.GetTextureId(0), -1);
}

TEST(DrawSprite, BoundingBoxModes) {
  CSprite s;
  s.width = 8, s.height = 6;
  s.frameCount = 2;
  s.bitmaps = drawtest::Frames(Bitmap(8, 6, {{2, 1}, {3, 4}}), Bitmap(8, 6, {{5, 2}}));
  s.ComputeBoundingBox();
  EXPECT_EQ(s.bbox.left, 2);
  EXPECT_EQ(s.bbox.top, 1);
  EXPECT_EQ(s.bbox.right, 5);
  EXPECT_EQ(s.bbox.bottom, 4);
  s.SetBoundingBoxMode(1);
  EXPECT_EQ(s.bbox.right, 7);
  EXPECT_EQ(s.bbox.bottom, 5);
  EXPECT_EQ(s.bbox.left, 0);
  s.SetBoundingBoxMode(0);
  EXPECT_EQ(s.bbox.left, 2);
  EXPECT_EQ(s.bbox.right, 5);
  // Manual boxes are set only in manual mode; modes of 3 or more are ignored.
  s.SetBoundingBox(0, 0, 1, 1);
  EXPECT_EQ(s.bbox.right, 5);
  s.SetBoundingBoxMode(3);
  EXPECT_EQ(s.bboxMode, 0);
  s.SetBoundingBoxMode(2);
  s.SetBoundingBox(0, 0, 1, 1);
  EXPECT_EQ(s.bbox.right, 1);
  // Frames without opaque pixels change nothing; not transparent means the whole frame.
  s.SetBoundingBoxMode(0);
  s.bitmaps = drawtest::Frames(Bitmap(8, 6, {}));
  s.ComputeBoundingBox();
  EXPECT_EQ(s.bbox.left, 7);
  EXPECT_EQ(s.bbox.right, 0);
  s.transparent = false;
  s.ComputeBoundingBox();
  EXPECT_EQ(s.bbox.right, 7);
}

TEST(DrawSprite, FrameContentAndBitmaps) {
  std::vector<TPageEntry> pages(2);
  pages[0].targetX = 3, pages[0].targetY = 4, pages[0].width = 10, pages[0].height = 6;
  CSprite s;
  s.LoadFromChunk(Record(32, 32, 2, 0), pages);
  const IntRect r = s.GetFrameContentRect(0);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.right, 13);
  EXPECT_EQ(r.bottom, 10);
  EXPECT_EQ(s.GetFrameContentRect(2).right, 0);  // outside the frames
  EXPECT_EQ(s.GetFrameBitmap(0), nullptr);       // package frames have no bitmaps

  CSprite own;
  own.width = 8, own.height = 6, own.frameCount = 1;
  own.bitmaps = drawtest::Frames(Bitmap(8, 6, {{2, 1}, {5, 3}}));
  const IntRect o = own.GetFrameContentRect(0);
  EXPECT_EQ(o.left, 2);
  EXPECT_EQ(o.bottom, 3);
  std::unique_ptr<TBitmap> copy(own.GetFrameBitmap(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetWidth(), 8);
  EXPECT_EQ(own.GetFrameBitmap(1), nullptr);
  EXPECT_EQ(own.GetFrameBitmap(-1), nullptr);
}

TEST(DrawSprite, SpriteListFromPackage) {
  package::Game game;
  game.texturePages.resize(2);
  game.texturePages[1].page = 7;  // the page's texture id once patched
  game.sprites.emplace_back(Record(4, 4, 2, 0));
  game.sprites.emplace_back(std::nullopt);
  Draw_LoadPageEntries(game);
  Sprite_LoadAll(game);
  ASSERT_TRUE(Sprite_Exists(0));
  EXPECT_FALSE(Sprite_Exists(1));
  EXPECT_FALSE(Sprite_Exists(2));
  EXPECT_FALSE(Sprite_Exists(-1));
  EXPECT_EQ(Sprite_Data(0)->name, "spr");
  EXPECT_EQ(Sprite_Data(0)->GetEntry(1), &Draw_PageEntries()[1]);
  EXPECT_EQ(Sprite_Data(0)->GetEntry(1)->texture, 7);
  Sprite_FreeAll();
  EXPECT_EQ(Sprite_Count(), 0);
}

TEST(DrawSprite, RunTimeSpritesGoAtTheEndAndFreedIndicesStayEmpty) {
  package::Game game;
  game.texturePages.resize(1);
  game.sprites.emplace_back(Record(4, 4, 1, 0));
  game.sprites.emplace_back(std::nullopt);
  game.sprites.emplace_back(Record(4, 4, 1, 0));
  Draw_LoadPageEntries(game);
  Sprite_LoadAll(game);
  EXPECT_EQ(Sprite_Add(new CSprite), 3);  // past the package's empty entry
  Sprite_Set(0, nullptr);
  EXPECT_EQ(Sprite_Add(new CSprite), 4);  // past the deleted sprite
  EXPECT_FALSE(Sprite_Exists(0));
  EXPECT_FALSE(Sprite_Exists(1));
  EXPECT_EQ(Sprite_Data(3)->index, 3);
  EXPECT_EQ(Sprite_Count(), 5);
  Sprite_FreeAll();
}

}  // namespace
