/*
 * Composes preview pictures of a game in memory: the player rig, a sheet of its art, a whole room
 * or one view of it. Each render call makes its own Pages, which decodes texture pages on demand
 * and cuts single pictures out of them, and Over blends those onto the output from back to front.
 * A failure gives nullopt and puts the reason in the error string. Pixels are four bytes: red,
 * green, blue and alpha.
 */
#include "tools/packer/preview.h"

#include <algorithm>
#include <cmath>

namespace packer {
namespace {

using package::Game;

// Texture-page images decoded once per picture.
class Pages {
 public:
  explicit Pages(const Game& game) : m_game(game) {}

  // The image of a texture-page entry, or nullopt with `error`.
  std::optional<Image> Entry(int32_t index, std::string& error) {
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || size_t(index) >= m_game.texturePages.size()) {
      error = "texture-page entry " + std::to_string(index) + " does not exist";
      return std::nullopt;
    }
    const package::TexturePageEntry& e = m_game.texturePages[size_t(index)];
    const Image* page = Page(e.page, error);
    if (!page) return std::nullopt;
    // The rectangle must lie wholly inside the page, because the row copy below does no clipping.
    if (e.x < 0 || e.y < 0 || e.x + e.width > page->width || e.y + e.height > page->height) {
      error = "texture-page entry " + std::to_string(index) + " lies outside its page";
      return std::nullopt;
    }
    // Copies the stored rectangle alone; the entry's target and full-size fields are not applied.
    // The caller owns the copy, so moving from it leaves the cached page intact.
    Image out(e.width, e.height);
    for (int y = 0; y < e.height; ++y) std::copy_n(page->Pixel(e.x, e.y + y), size_t(e.width) * 4, out.Pixel(0, y));
    return out;
  }

 private:
  const Image* Page(int page, std::string& error) {
    if (page < 0 || size_t(page) >= m_game.textures.size()) {
      error = "texture page " + std::to_string(page) + " does not exist";
      return nullptr;
    }
    // Takes its full size on first use and does not grow again, so pointers returned earlier stay
    // valid.
    if (m_decoded.size() < m_game.textures.size()) m_decoded.resize(m_game.textures.size());
    auto& slot = m_decoded[size_t(page)];
    if (!slot) {
      const auto& texture = m_game.textures[size_t(page)];
      if (!texture) {
        error = "texture page " + std::to_string(page) + " is empty";
        return nullptr;
      }
      const auto& bytes = texture->image;
      // Only a successful decode stays in the cache; a page that failed is tried again on the next
      // request.
      slot = DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
      if (!slot) {
        error = "texture page " + std::to_string(page) + " is not a readable PNG";
        return nullptr;
      }
    }
    return &*slot;
  }

  // Held by reference, so the game must outlive this object.
  const Game& m_game;
  std::vector<std::optional<Image>> m_decoded;
};

// Draws `src` over `dst` with its top-left corner at (x, y), scaled by `scale`
// (nearest pixel), blending by alpha; parts outside `dst` are cut off.
void Over(Image& dst, const Image& src, int x, int y, double scaleX = 1, double scaleY = 1, uint32_t tint = 0xFFFFFF) {
  // The tint is 0xRRGGBB, with red in the high byte; the default of white leaves colours as they
  // are.
  const int tr = int(tint >> 16 & 0xFF), tg = int(tint >> 8 & 0xFF), tb = int(tint & 0xFF);
  const int w = int(std::lround(src.width * scaleX)), h = int(std::lround(src.height * scaleY));
  // Starts at the first visible row: with y = -5, row 5 of the picture lands on row 0. Columns
  // work alike.
  for (int j = std::max(0, -y); j < h && y + j < dst.height; ++j)
    for (int i = std::max(0, -x); i < w && x + i < dst.width; ++i) {
      // Maps each output pixel back to a source pixel: at scale 2, columns 0 and 1 both read
      // column 0. The clamp keeps the sample inside the source whatever the division yields.
      const uint8_t* s = src.Pixel(std::min(src.width - 1, int(i / scaleX)), std::min(src.height - 1, int(j / scaleY)));
      uint8_t* d = dst.Pixel(x + i, y + j);
      const int a = s[3];
      if (a == 0) continue;
      // Over an opaque pixel the result stays opaque: a + 255 - a = 255.
      const int da = d[3], outA = a + da * (255 - a) / 255;
      const int c[3] = {s[0] * tr / 255, s[1] * tg / 255, s[2] * tb / 255};
      // Colours are not premultiplied, so the weighted sum is divided by the resulting alpha.
      // Colour 200 at alpha 128 over an opaque 100 gives (25600 + 12700) / 255 = 150.
      for (int k = 0; k < 3; ++k) d[k] = uint8_t((c[k] * a + d[k] * da * (255 - a) / 255) / std::max(outA, 1));
      d[3] = uint8_t(outA);
    }
}

// Averages blocks of `by` x `by` pixels, each channel by itself. Pixels left over at the right and
// bottom are dropped: a width of 130 shrunk by 4 gives 32 columns and ignores the last 2.
Image Shrink(const Image& src, int by) {
  if (by <= 1) return src;
  Image out(std::max(1, src.width / by), std::max(1, src.height / by));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < by; ++j)
        for (int i = 0; i < by; ++i) {
          // Matters when the source is smaller than a block: the edge pixel is repeated, so the
          // sum still has by * by terms.
          const uint8_t* p = src.Pixel(std::min(src.width - 1, x * by + i), std::min(src.height - 1, y * by + j));
          for (int k = 0; k < 4; ++k) sum[k] += p[k];
        }
      for (int k = 0; k < 4; ++k) out.Pixel(x, y)[k] = uint8_t(sum[k] / (by * by));
    }
  return out;
}

// Overwrites with an opaque colour instead of blending, and clips to the image.
void Fill(Image& img, int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  for (int j = std::max(0, y); j < std::min(img.height, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(img.width, x + w); ++i) {
      uint8_t* p = img.Pixel(i, j);
      p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
}

// Returns the first match in index order, skipping empty slots, or -1 when there is none.
int SpriteNamed(const Game& game, const std::string& name) {
  for (size_t i = 0; i < game.sprites.size(); ++i)
    if (game.sprites[i] && game.sprites[i]->name == name) return int(i);
  return -1;
}

}  // namespace

namespace {

// The player rig standing at (x, y), facing right, aiming level: every rig
// angle is 0, so no part is turned and each joint lies where the rig formulas
// put it. Returns the muzzle point of the snowball gun.
std::optional<std::pair<double, double>> DrawRig(const Game& game, Pages& pages, Image& out, double x, double y,
                                                 uint32_t colour, std::string& error) {
  constexpr double k = 3.14159265358979 / 180;
  // The point `r` away from (cx, cy) at an angle in degrees. As y grows downwards, negative angles
  // point up: from (132, 150), 60 at -85 reaches about (137.2, 90.2).
  auto at = [&](double cx, double cy, double r, double deg) {
    return std::pair<double, double>{cx + r * std::cos(deg * k), cy + r * std::sin(deg * k)};
  };
  const double bx = x - 8, by = y;
  // The joints form chains: the hat hangs on the bobble and the bobble on the head, the hand on
  // the elbow and the elbow on the shoulder. Changing one moves those after it.
  auto head = at(bx, by, 60, -85);
  auto bobble = at(head.first, head.second, 25, -85);
  auto hat = at(bobble.first, bobble.second, 25, -65);
  auto shoulder = at(bx, by, 60, -100);
  auto elbow = at(shoulder.first, shoulder.second, 38, 115);
  auto hand = at(elbow.first, elbow.second, 40, 27);
  struct Part {
    const char* name;
    std::pair<double, double> p;
    // Whether a second sprite, named with "_alpha" added, is drawn on top in the player's colour.
    bool pair;
  };
  // The order is the painting order: the gun covers the head, and the near arm covers the gun.
  const Part parts[] = {{"spr_santa_legs", {x, y}, true},
                        {"spr_santa_body", {bx, by}, true},
                        {"spr_santa_head", head, true},
                        {"spr_snowballza", hand, false},
                        {"spr_santa_arm_near_top", shoulder, true},
                        {"spr_santa_arm_near_fore", elbow, true},
                        {"spr_santa_hat", hat, true}};
  for (const Part& part : parts) {
    for (int layer = 0; layer < (part.pair ? 2 : 1); ++layer) {
      const int index = SpriteNamed(game, std::string(part.name) + (layer ? "_alpha" : ""));
      if (index < 0 || game.sprites[size_t(index)]->frames.empty()) {
        error = std::string("the rig has no sprite ") + part.name + (layer ? "_alpha" : "");
        return std::nullopt;
      }
      const auto& spr = *game.sprites[size_t(index)];
      auto img = pages.Entry(spr.frames[0], error);
      if (!img) return std::nullopt;
      // The joint is where the sprite's origin belongs, so the origin is subtracted to get the
      // top-left corner.
      Over(out, *img, int(std::lround(part.p.first)) - spr.xOrigin, int(std::lround(part.p.second)) - spr.yOrigin, 1, 1,
           layer ? colour : 0xFFFFFF);
    }
  }
  return at(hand.first, hand.second, 85, -8);
}

}  // namespace

std::optional<Image> RenderRig(const Game& game, std::string& error) {
  Image out(320, 260);
  Fill(out, 0, 0, out.width, out.height, 70, 90, 120);
  Pages pages(game);
  auto muzzle = DrawRig(game, pages, out, 140, 150, 0x2E7D32, error);
  if (!muzzle) return std::nullopt;
  // Marks the muzzle with a 3 x 3 square; stepping back by 1 centres it.
  Fill(out, int(std::lround(muzzle->first)) - 1, int(std::lround(muzzle->second)) - 1, 3, 3, 255, 230, 0);
  return out;
}

// Collects the first frame of each sprite that has one, then each background with a picture.
// Skipped entries leave no gap, so a cell's number is not an asset index. One unreadable picture
// fails the whole sheet.
std::optional<Image> RenderContactSheet(const Game& game, std::string& error) {
  Pages pages(game);
  std::vector<Image> cells;
  for (const auto& s : game.sprites)
    if (s && !s->frames.empty()) {
      auto img = pages.Entry(s->frames[0], error);
      if (!img) return std::nullopt;
      cells.push_back(std::move(*img));
    }
  for (const auto& b : game.backgrounds)
    if (b && b->texturePage >= 0) {
      auto img = pages.Entry(b->texturePage, error);
      if (!img) return std::nullopt;
      cells.push_back(std::move(*img));
    }
  constexpr int kCell = 128, kColumns = 16;
  // Rounds up, so 17 cells need 2 rows. With no cells at all, one empty row is still drawn.
  const int rows = int((cells.size() + kColumns - 1) / kColumns);
  Image sheet(kCell * kColumns, kCell * std::max(rows, 1));
  // A dark checker shows white art and transparency alike.
  for (int y = 0; y < sheet.height; y += 16)
    for (int x = 0; x < sheet.width; x += 16) {
      const uint8_t v = ((x + y) / 16) % 2 ? 58 : 72;
      Fill(sheet, x, y, 16, 16, v, v, uint8_t(v + 14));
    }
  for (size_t i = 0; i < cells.size(); ++i) {
    const Image& c = cells[i];
    // Fits the longer side into 120 pixels and never enlarges. A 480 x 240 picture gets scale 0.25
    // and becomes 120 x 60, set 4 pixels in and 34 down within its cell.
    const double scale = std::min(1.0, double(kCell - 8) / std::max(c.width, c.height));
    const int w = int(c.width * scale), h = int(c.height * scale);
    const int cx = int(i % kColumns) * kCell, cy = int(i / kColumns) * kCell;
    Over(sheet, c, cx + (kCell - w) / 2, cy + (kCell - h) / 2, scale, scale);
  }
  return sheet;
}

namespace {

// The returned pointer refers into the game and is not to be freed.
const package::Room* RoomAt(const Game& game, int32_t index, std::string& error) {
  if (index < 0 || size_t(index) >= game.rooms.size() || !game.rooms[size_t(index)]) {
    error = "room " + std::to_string(index) + " does not exist";
    return nullptr;
  }
  return &*game.rooms[size_t(index)];
}

// The backdrop: the background of the room's first slot (shown or not: a
// map's level controller draws it), else `fallback`; -1 for none.
int32_t BackdropOf(const Game& game, const package::Room& room, int32_t fallback) {
  int32_t b = !room.backgrounds.empty() && room.backgrounds[0].background >= 0 ? room.backgrounds[0].background
                                                                               : fallback;
  // An index in the room's slot that leads to no background gives -1; the fallback is not tried
  // then.
  return b >= 0 && size_t(b) < game.backgrounds.size() && game.backgrounds[size_t(b)] ? b : -1;
}

// Tiles and instances in drawing order, deepest first, with the room point
// (left, top) at the image's corner. The hidden collision layer (depth -15)
// is left out, as the game hides it.
bool DrawContents(const Game& game, const package::Room& room, Pages& pages, Image& out, int left, int top,
                  std::string& error) {
  // One entry of the merged drawing list; `tile` tells whether `index` counts in room.tiles or
  // room.instances.
  struct Item {
    int32_t depth;
    bool tile;
    size_t index;
  };
  std::vector<Item> items;
  for (size_t i = 0; i < room.tiles.size(); ++i)
    if (room.tiles[i].depth != -15) items.push_back({room.tiles[i].depth, true, i});
  // Instances take their depth from their object, and those whose object is missing, invisible or
  // without a sprite are left out.
  for (size_t i = 0; i < room.instances.size(); ++i) {
    const int32_t o = room.instances[i].object;
    if (o < 0 || size_t(o) >= game.objects.size() || !game.objects[size_t(o)]) continue;
    const auto& obj = *game.objects[size_t(o)];
    if (obj.visible && obj.sprite >= 0) items.push_back({obj.depth, false, i});
  }
  // The stable sort keeps the gathering order at equal depth: tiles before instances, each in room
  // order.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  // Holds each background's picture once cut out, since many tiles usually share one.
  std::vector<std::optional<Image>> bgCache(game.backgrounds.size());
  for (const Item& it : items) {
    if (it.tile) {
      const package::TileDef& t = room.tiles[it.index];
      // A tile naming no existing background is passed over, while a background whose picture
      // cannot be read fails the drawing.
      if (t.background < 0 || size_t(t.background) >= game.backgrounds.size() ||
          !game.backgrounds[size_t(t.background)])
        continue;
      auto& bg = bgCache[size_t(t.background)];
      if (!bg) bg = pages.Entry(game.backgrounds[size_t(t.background)]->texturePage, error);
      if (!bg) return false;
      if (t.left < 0 || t.top < 0 || t.width <= 0 || t.height <= 0 || t.left + t.width > bg->width ||
          t.top + t.height > bg->height)
        continue;
      // Over draws a whole picture, so the tile's rectangle is first copied out on its own.
      Image part(t.width, t.height);
      for (int y = 0; y < t.height; ++y)
        std::copy_n(bg->Pixel(t.left, t.top + y), size_t(t.width) * 4, part.Pixel(0, y));
      Over(out, part, t.x - left, t.y - top);
    } else {
      const package::InstanceDef& in = room.instances[it.index];
      // The object index needs no new test here, as only instances with an existing object entered
      // the list.
      const auto& obj = *game.objects[size_t(in.object)];
      if (size_t(obj.sprite) >= game.sprites.size() || !game.sprites[size_t(obj.sprite)]) continue;
      const auto& spr = *game.sprites[size_t(obj.sprite)];
      if (spr.frames.empty()) continue;
      auto img = pages.Entry(spr.frames[0], error);
      if (!img) return false;
      Over(out, *img, in.x - spr.xOrigin - left, in.y - spr.yOrigin - top);
    }
  }
  return true;
}

// The colour has red in its lowest byte, the reverse of Over's tint: 0x0000FF fills with red.
void FillColour(Image& out, uint32_t bgr) {
  Fill(out, 0, 0, out.width, out.height, uint8_t(bgr & 0xFF), uint8_t(bgr >> 8 & 0xFF), uint8_t(bgr >> 16 & 0xFF));
}

}  // namespace

std::optional<Image> RenderRoom(const Game& game, int32_t roomIndex, int32_t backdrop, int shrink, std::string& error) {
  const package::Room* room = RoomAt(game, roomIndex, error);
  if (!room) return std::nullopt;
  Pages pages(game);
  Image out(room->width, room->height);
  FillColour(out, room->colour);
  if (int32_t b = BackdropOf(game, *room, backdrop); b >= 0) {
    auto img = pages.Entry(game.backgrounds[size_t(b)]->texturePage, error);
    if (!img) return std::nullopt;
    // Stretches the backdrop to the room's exact size, each axis by itself: 320 pixels across a
    // room of 640 give a scale of 2.
    Over(out, *img, 0, 0, double(room->width) / img->width, double(room->height) / img->height);
  }
  if (!DrawContents(game, *room, pages, out, 0, 0, error)) return std::nullopt;
  // Shrinking comes last, so everything is composed at full size and then averaged.
  return Shrink(out, shrink);
}

std::optional<Image> RenderView(const Game& game, int32_t roomIndex, int32_t backdrop, int centreX, int centreY,
                                bool player, std::string& error) {
  const package::Room* room = RoomAt(game, roomIndex, error);
  if (!room) return std::nullopt;
  // A room without views uses a default-made view; binding it to the reference keeps the temporary
  // alive.
  const package::RoomView& view = room->views.empty() ? package::RoomView{} : room->views[0];
  const int w = std::max(1, view.viewWidth), h = std::max(1, view.viewHeight);
  // Keeps the view inside the room. With a room 1000 wide and a view of 400, centre 100 gives left
  // 0 and centre 900 gives 600. In a room narrower than the view, the inner max holds the upper
  // limit at 0, since clamp needs limits in order.
  const int left = std::clamp(centreX - w / 2, 0, std::max(0, room->width - w));
  const int top = std::clamp(centreY - h / 2, 0, std::max(0, room->height - h));
  Pages pages(game);
  Image out(w, h);
  FillColour(out, room->colour);
  if (int32_t b = BackdropOf(game, *room, backdrop); b >= 0) {
    // Twice its size, sliding by the view's place in the room.
    auto img = pages.Entry(game.backgrounds[size_t(b)]->texturePage, error);
    if (!img) return std::nullopt;
    const int bw = img->width * 2, bh = img->height * 2;
    // Spreads the backdrop's surplus width over the view's travel. With room 1000, view 400 and
    // backdrop 700, left 300 gives -150 and left 600 gives -300, where both right edges meet. The
    // comparison also avoids dividing by zero.
    const int bx = room->width > w ? -int(double(std::max(0, bw - w)) * left / (room->width - w)) : 0;
    const int by = room->height > h ? -int(double(std::max(0, bh - h)) * top / (room->height - h)) : 0;
    Over(out, *img, bx, by, 2, 2);
  }
  if (!DrawContents(game, *room, pages, out, left, top, error)) return std::nullopt;
  // The rig stands at the requested centre in view coordinates, so near a room edge it appears
  // away from the middle.
  if (player && !DrawRig(game, pages, out, centreX - left, centreY - top, 0xC62828, error)) return std::nullopt;
  return out;
}

}  // namespace packer
