// The game package built from assets/: every listed resource at its index,
// and every map's collision layer as its grid says.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "runner/package/package.h"
#include "tools/packer/manifest.h"
#include "tools/packer/map_grid.h"

namespace {

using package::Game;

const Game& Packed() {
  static package::LoadResult loaded = package::LoadPackageFile(VELMORANT_GAME_PACKAGE);
  EXPECT_TRUE(loaded.ok()) << loaded.error.chunk << ": " << loaded.error.fault;
  return loaded.package->game();
}

template <class T>
int IndexOf(const package::Slots<T>& slots, const std::string& name) {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i] && slots[i]->name == name) return int(i);
  return -1;
}

int Find(const Game& g, const std::string& kind, const std::string& name) {
  if (kind == "sprite") return IndexOf(g.sprites, name);
  if (kind == "background") return IndexOf(g.backgrounds, name);
  if (kind == "font") return IndexOf(g.fonts, name);
  if (kind == "object") return IndexOf(g.objects, name);
  if (kind == "room") return IndexOf(g.rooms, name);
  return -2;
}

// One table: every line of the checked-in list.
TEST(AssetsPackage, EveryListedResourceAtItsPinnedIndex) {
  const Game& g = Packed();
  std::ifstream in(std::string(VELMORANT_ASSETS_DIR) + "/manifest.txt");
  ASSERT_TRUE(in);
  std::string line;
  int checked = 0, objects = 0, fonts = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string kind, index, name;
    f >> kind >> index >> name;
    const int at = Find(g, kind, name);
    ASSERT_GE(at, 0) << kind << " " << name << " is not in the package";
    if (index != "-") {
      EXPECT_EQ(at, std::stoi(index)) << kind << " " << name;
    }
    objects += kind == "object", fonts += kind == "font";
    ++checked;
  }
  EXPECT_GE(objects, 133);
  EXPECT_EQ(fonts, 41);
  // Pins the game's code compares as numbers.
  EXPECT_EQ(Find(g, "background", "tile_angle1"), 43);
  EXPECT_EQ(Find(g, "background", "tile_angle2"), 45);
  EXPECT_EQ(Find(g, "sprite", "spr_empty"), 92);
  EXPECT_EQ(Find(g, "object", "obj_crosshair"), 15);
  ASSERT_FALSE(g.header.roomOrder.empty());
  EXPECT_EQ(g.header.roomOrder[0], Find(g, "room", "room_init"));
  EXPECT_EQ(g.header.windowWidth, 1024u);
  EXPECT_EQ(g.header.windowHeight, 650u);
  // The player can resize the window (the sizeable-window flag); the picture
  // scales with it.
  EXPECT_EQ(g.header.infoFlags & 0x40u, 0x40u);
  // Every room runs at 30 steps a second with the one 1024 x 650 view.
  for (const auto& room : g.rooms) {
    ASSERT_TRUE(room);
    EXPECT_EQ(room->speed, 30) << room->name;
    EXPECT_TRUE(room->viewsEnabled) << room->name;
    ASSERT_FALSE(room->views.empty());
    EXPECT_TRUE(room->views[0].visible) << room->name;
    EXPECT_EQ(room->views[0].viewWidth, 1024) << room->name;
    EXPECT_EQ(room->views[0].portHeight, 650) << room->name;
  }
  EXPECT_GT(checked, 0);
  // The built package also passes the builder's own list check.
  EXPECT_FALSE(packer::CheckManifest(g, std::string(VELMORANT_ASSETS_DIR) + "/manifest.txt").has_value());
}

TEST(AssetsPackage, RigAndFontFacts) {
  const Game& g = Packed();
  const auto& head = g.sprites[size_t(Find(g, "sprite", "spr_bones_head_R"))];
  ASSERT_TRUE(head);
  EXPECT_EQ(head->width, 53);
  EXPECT_EQ(head->height, 70);
  EXPECT_EQ(head->xOrigin, 26);
  EXPECT_EQ(head->yOrigin, 60);
  EXPECT_EQ(head->bboxLeft, 0);
  EXPECT_EQ(head->bboxRight, 50);
  EXPECT_EQ(head->bboxTop, 2);
  EXPECT_EQ(head->bboxBottom, 69);
  // Every _alpha twin has the geometry of its base sprite.
  for (const auto& s : g.sprites) {
    if (!s || s->name.size() < 6 || s->name.substr(s->name.size() - 6) != "_alpha") continue;
    const int base = Find(g, "sprite", s->name.substr(0, s->name.size() - 6));
    if (base < 0) continue;  // spr_head_fragment_alpha has no base
    const auto& b = g.sprites[size_t(base)];
    EXPECT_EQ(b->width, s->width) << s->name;
    EXPECT_EQ(b->height, s->height) << s->name;
    EXPECT_EQ(b->xOrigin, s->xOrigin) << s->name;
    EXPECT_EQ(b->yOrigin, s->yOrigin) << s->name;
    EXPECT_EQ(b->frames.size(), s->frames.size()) << s->name;
  }
  // The lobby draws its chat lines in fnt_description_med, each the height of
  // "L" in fnt_lobby_chat_display less one pixel below the last: a line
  // clears the next when that height is the drawn font's own. The chat keeps
  // floor(150 / height) - 1 lines; from y 448 they all end inside the chat
  // field, which reaches y 578.
  auto heightOfL = [&](const char* name) {
    const auto& f = g.fonts[size_t(Find(g, "font", name))];
    int h = 0;
    if (f)
      for (const auto& gl : f->glyphs)
        if (gl.character == 'L') h = gl.height;
    return h;
  };
  const int chatL = heightOfL("fnt_lobby_chat_display"), drawnL = heightOfL("fnt_description_med");
  ASSERT_GT(chatL, 0);
  ASSERT_GT(drawnL, 0);
  EXPECT_GE(chatL, drawnL);
  const int kept = 150 / chatL - 1;
  EXPECT_GE(kept, 6);
  EXPECT_LE(448 + (kept - 1) * (chatL - 1) + drawnL, 578) << kept << " lines " << chatL - 1 << " apart";
  // Text fields draw the caret block and accept the pound sign in any font.
  for (const auto& f : g.fonts) {
    ASSERT_TRUE(f);
    bool pound = false, block = false;
    for (const auto& gl : f->glyphs) pound |= gl.character == 0xA3, block |= gl.character == 0x2588;
    EXPECT_TRUE(pound && block) << f->name;
  }
}

// The first records and the script table of the stored package, as the
// resource records read them.
TEST(AssetsPackage, FirstRecordsAndScriptCodeIndices) {
  const Game& g = Packed();
  ASSERT_FALSE(g.sprites.empty());
  ASSERT_TRUE(g.sprites[0]);
  EXPECT_EQ(g.sprites[0]->name, "spr_bones_head_R");
  EXPECT_EQ(g.sprites[0]->frames.size(), 1u);
  EXPECT_EQ(g.sprites[0]->masks.size(), 1u);
  for (const auto& s : g.sprites) {
    if (s) {
      EXPECT_FALSE(s->typed || s->frames.empty()) << s->name;
    }
  }

  ASSERT_FALSE(g.fonts.empty());
  ASSERT_TRUE(g.fonts[0]);
  const auto& console = *g.fonts[0];
  EXPECT_EQ(console.name, "fnt_console");
  EXPECT_EQ(console.typeface, "Courier New");
  EXPECT_EQ(console.size, 9);
  EXPECT_EQ(console.first, 32);
  EXPECT_EQ(console.last, 127u);
  // Characters 32 to 127, and the pound sign and the caret block every font
  // of the game carries besides.
  EXPECT_EQ(console.glyphs.size(), 96u + 2u);
  for (uint16_t c = 32; c <= 127; ++c)
    EXPECT_TRUE(std::any_of(console.glyphs.begin(), console.glyphs.end(), [c](const package::Glyph& gl) {
      return gl.character == c;
    })) << c;
  EXPECT_EQ(console.charset, 1);
  EXPECT_EQ(console.antiAlias, 2);
  EXPECT_EQ(console.xScale, 1.0f);
  EXPECT_EQ(console.yScale, 1.0f);

  ASSERT_FALSE(g.scripts.empty());
  for (size_t i = 0; i < g.scripts.size(); ++i) {
    ASSERT_TRUE(g.scripts[i]) << i;
    EXPECT_EQ(g.scripts[i]->codeIndex, static_cast<int32_t>(i)) << g.scripts[i]->name;
  }
}

// The score board draws a row's team dot where it writes the row's texts,
// at the same y: the dot hangs from its top-left corner as a text does, so
// it stands on the name's line (its middle within two pixels of the line's).
TEST(AssetsPackage, TheBoardsTeamDotStandsOnTheNameLine) {
  const Game& g = Packed();
  const auto& dot = g.sprites[size_t(Find(g, "sprite", "spr_spot"))];
  const auto& font = g.fonts[size_t(Find(g, "font", "fnt_player_list_bold"))];
  ASSERT_TRUE(dot && font);
  int line = 0;
  for (const auto& gl : font->glyphs)
    if (gl.character == 'H') line = gl.height;
  ASSERT_GT(line, 0);
  EXPECT_EQ(dot->xOrigin, 0);
  EXPECT_NEAR(dot->height / 2.0 - dot->yOrigin, line / 2.0, 2) << "dot " << dot->height << ", line " << line;
}

struct ObjectCase {
  const char* name;
  const char* sprite;  // nullptr: none
  int depth;
  bool visible, persistent;
  const char* parent;  // nullptr: none
  int physicsShape;    // -1: no physics
};

// Object fields the game's code relies on. The level controller has no
// visibility given, but it draws the backdrop in its Draw event, which an
// invisible instance would never run.
TEST(AssetsPackage, ObjectFields) {
  const Game& g = Packed();
  const ObjectCase cases[] = {
      {"obj_init_level", nullptr, 100, true, false, nullptr, -1},
      {"obj_console", nullptr, -802, true, true, nullptr, -1},
      {"obj_create_game", nullptr, -3, true, true, nullptr, -1},
      {"obj_view_follower", "spr_follower", 0, false, false, nullptr, -1},
      {"obj_crosshair", "spr_crosshair", -192, true, false, nullptr, -1},
      {"obj_player_fake", "spr_plyr", -801, true, false, nullptr, -1},
      {"obj_mines", "spr_mine", 0, true, false, nullptr, -1},
      {"obj_head", "spr_santa_head", -22, true, false, "obj_character_parent", 1},
      {"obj_body", "spr_santa_body", -21, true, false, "obj_character_parent", 2},
      {"obj_big_tile", "spr_big_tile", -19, false, false, nullptr, 1},
      {"obj_angle_tile1", "spr_angle_tile1", -19, false, false, nullptr, 2},
      {"obj_beachball", "spr_beachball", 0, true, false, nullptr, 0},
      {"obj_signpost", "spr_signpost", 0, true, false, nullptr, -1},
  };
  for (const ObjectCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int at = Find(g, "object", c.name);
    ASSERT_GE(at, 0);
    const auto& o = *g.objects[size_t(at)];
    EXPECT_EQ(o.sprite, c.sprite ? Find(g, "sprite", c.sprite) : -1);
    EXPECT_EQ(o.depth, c.depth);
    EXPECT_EQ(o.visible, c.visible);
    EXPECT_EQ(o.persistent, c.persistent);
    EXPECT_EQ(o.parent, c.parent ? Find(g, "object", c.parent) : -1);
    EXPECT_EQ(o.physics.enabled, c.physicsShape >= 0);
    if (c.physicsShape >= 0) {
      EXPECT_EQ(o.physics.shape, c.physicsShape);
    }
  }
  const auto& ball = *g.objects[size_t(Find(g, "object", "obj_beachball"))];
  EXPECT_FLOAT_EQ(ball.physics.density, 0.005f);
  EXPECT_FLOAT_EQ(ball.physics.restitution, 0.5f);
  EXPECT_FLOAT_EQ(ball.physics.linearDamping, 0.6f);
  EXPECT_FLOAT_EQ(ball.physics.angularDamping, 0.5f);
  EXPECT_FLOAT_EQ(ball.physics.friction, 0.8f);
  ASSERT_EQ(ball.physics.points.size(), 2u);
  EXPECT_EQ(ball.physics.points[1][0], 48.0f);
  const auto& body = *g.objects[size_t(Find(g, "object", "obj_body"))];
  EXPECT_FALSE(body.physics.awake);
  EXPECT_EQ(body.physics.points.size(), 6u);
}

struct MapCase {
  const char* room;
  int width, height, spawnsLeft, spawnsRight;
  bool physics;
};

class AssetsMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(AssetsMap, CollisionLayerMatchesGridAndSpawnsStand) {
  const MapCase& c = GetParam();
  const Game& g = Packed();
  const int r = Find(g, "room", c.room);
  ASSERT_GE(r, 0);
  const package::Room& room = *g.rooms[size_t(r)];
  EXPECT_EQ(room.width, c.width);
  EXPECT_EQ(room.height, c.height);
  EXPECT_EQ(room.speed, 30);
  EXPECT_EQ(room.views[0].viewWidth, 1024);
  EXPECT_EQ(room.views[0].viewHeight, 650);
  EXPECT_EQ(room.physics, c.physics);
  if (c.physics) {
    EXPECT_EQ(room.gravityY, 160.0f);
    EXPECT_FLOAT_EQ(room.pixelsToMetres, 0.1f);
  }
  packer::CollisionBackgrounds bgs{42, 44, 43, 45};
  for (const auto& t : room.tiles)
    if (t.depth == -15) {
      EXPECT_TRUE(t.background >= 42 && t.background <= 45);
      EXPECT_EQ(t.x % 32, 0);
      EXPECT_EQ(t.y % 32, 0);
      EXPECT_LE(t.x + t.width, room.width);
      EXPECT_LE(t.y + t.height, room.height);
    }
  // The grid rebuilt from the package's tiles equals the source grid.
  std::ifstream in(std::string(VELMORANT_ASSETS_DIR) + "/maps/" + c.room + ".txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto source = packer::ParseMapGrid(text, error);
  ASSERT_TRUE(source) << error;
  auto rebuilt = packer::KindRows(room, packer::RebuildCollisionGrid(room, -15), bgs);
  ASSERT_EQ(rebuilt.size(), size_t(source->rows));
  for (int row = 0; row < source->rows; ++row) {
    std::string want = source->cells[size_t(row)];
    for (char& ch : want) ch = packer::CellKind(ch);
    EXPECT_EQ(rebuilt[size_t(row)], want) << c.room << " row " << row;
  }
  // Spawn points: on free cells with ground below, split between the halves,
  // all after the level controller in the instance list.
  const int spawn = Find(g, "object", "obj_respawn_point"), level = Find(g, "object", "obj_init_level");
  auto grid = packer::RebuildCollisionGrid(room, -15);
  int left = 0, right = 0, levelAt = -1, firstSpawn = -1;
  for (size_t i = 0; i < room.instances.size(); ++i) {
    const auto& in = room.instances[i];
    if (in.object == level && levelAt < 0) levelAt = int(i);
    if (in.object != spawn) continue;
    if (firstSpawn < 0) firstSpawn = int(i);
    EXPECT_FALSE(packer::PointSolid(room, grid, bgs, in.x, in.y)) << in.x << "," << in.y;
    double y = in.y;
    while (y < room.height && !packer::PointSolid(room, grid, bgs, in.x, y)) y += 1;
    EXPECT_LT(y, room.height) << "no ground below " << in.x << "," << in.y;
    left += in.x <= room.width / 2.0;
    right += in.x >= room.width / 2.0;
  }
  int total = 0;
  for (const auto& in : room.instances) total += in.object == spawn;
  EXPECT_EQ(total, c.spawnsLeft + c.spawnsRight);
  EXPECT_EQ(left, c.spawnsLeft);
  EXPECT_EQ(right, c.spawnsRight);
  ASSERT_GE(levelAt, 0);
  EXPECT_LT(levelAt, firstSpawn);
  EXPECT_TRUE(packer::CheckMap(room, bgs, spawn).empty());
}

INSTANTIATE_TEST_SUITE_P(Maps, AssetsMap,
                         ::testing::Values(MapCase{"map_test", 2024, 2000, 7, 6, false},
                                           MapCase{"map_icebox1", 4000, 2242, 7, 7, true},
                                           MapCase{"map_egypt1", 4256, 2242, 12, 12, true},
                                           MapCase{"map_beach1", 3968, 1536, 10, 10, true}),
                         [](const auto& info) { return std::string(info.param.room); });

// The map check refuses a spawn point buried in the ground and one cut off
// from the others.
TEST(AssetsMapCheck, RefusesBuriedAndUnreachableSpawns) {
  package::Room room;
  room.width = 1024, room.height = 640;
  for (int x = 0; x < 1024; x += 128) room.tiles.push_back({x, 512, 42, 0, 0, 128, 128, -15, 1});
  packer::CollisionBackgrounds bgs{42, 44, 43, 45};
  room.instances.push_back({100, 400, 7, 100001});
  room.instances.push_back({900, 400, 7, 100002});
  EXPECT_TRUE(packer::CheckMap(room, bgs, 7).empty());
  room.instances.push_back({500, 560, 7, 100003});
  EXPECT_FALSE(packer::CheckMap(room, bgs, 7).empty());
  room.instances.pop_back();
  // A wall of blocks from floor to ceiling splits the room.
  for (int y = 0; y < 512; y += 128) room.tiles.push_back({512, y, 42, 0, 0, 128, 128, -15, 2});
  auto problems = packer::CheckMap(room, bgs, 7);
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems.front().find("cannot be reached"), std::string::npos);
}

}  // namespace
