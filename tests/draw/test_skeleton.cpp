// Skeleton sprites: the atlas and JSON readers, poses worked out by hand,
// mixing, posing at frames, drawing on the recording device, collisions and
// the skeleton built-ins.
#include <cmath>
#include <fstream>

#include "draw_fixture.h"
#include "runner/core/console.h"
#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/draw/graphic_group.h"
#include "runner/draw/skeleton_sprite.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/sprite_runtime.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/texture.h"
#include "runner/world/collision.h"
#include "runner/world/draw_services.h"
#include "runner/world/instance.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "tests/shell/builtin_call.h"
#include "tests/support/temp_save_area.h"
#include "tests/world/world_fixture.h"

namespace {

namespace pg = platform::gfx;

// A 64 x 32 page: the body region on its left half, the arm region beside it.
constexpr const char* kAtlas =
    "\n"
    "page.png\n"
    "size: 64, 32\n"
    "format: RGBA8888\n"
    "filter: Nearest, Nearest\n"
    "repeat: none\n"
    "body\n"
    "  rotate: false\n"
    "  xy: 0, 0\n"
    "  size: 32, 16\n"
    "  orig: 32, 16\n"
    "  offset: 0, 0\n"
    "  index: -1\n"
    "arm\n"
    "  rotate: false\n"
    "  xy: 32, 0\n"
    "  size: 16, 8\n"
    "  orig: 16, 8\n"
    "  offset: 0, 0\n"
    "  index: -1\n";

// Two bones (the arm 10 along the root, turned 90), two regions, a hit box
// round the root, a second skin, an event and two animations: "swing" (1 s)
// turns the root to 90 and lifts the arm by 10; "lift" (1.5 s) turns the arm
// by -90.
constexpr const char* kJson = R"({
  "skeleton": {"hash": "test"},
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "length": 20, "x": 10, "y": 0, "rotation": 90}
  ],
  "slots": [
    {"name": "body", "bone": "root", "attachment": "body"},
    {"name": "arm", "bone": "arm", "attachment": "arm"},
    {"name": "hit", "bone": "root", "attachment": "hitbox"},
    {"name": "empty", "bone": "root"}
  ],
  "skins": {
    "default": {
      "body": {"body": {"width": 32, "height": 16}},
      "arm": {"arm": {"x": 8, "width": 16, "height": 8}},
      "hit": {"hitbox": {"type": "boundingbox", "vertices": [-16, -8, 16, -8, 16, 8, -16, 8]}}
    },
    "red": {"arm": {"arm_red": {"path": "arm", "x": 8, "width": 16, "height": 8}}}
  },
  "events": {"step": {"int": 3}},
  "animations": {
    "swing": {
      "bones": {
        "root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]},
        "arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 0, "y": 10}]}
      },
      "events": [{"time": 0.5, "name": "step"}]
    },
    "lift": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1.5, "angle": -90}]}}}
  }
})";

struct KitData {
  std::unique_ptr<skel::Atlas> atlas;
  std::unique_ptr<skel::SkeletonData> data;
};

KitData ReadKit(const char* json = kJson, const char* atlasText = kAtlas) {
  KitData k;
  std::string error;
  k.atlas = skel::Atlas::Parse(atlasText, "", nullptr, &error);
  EXPECT_TRUE(k.atlas) << error;
  if (k.atlas) k.data = skel::ReadSkeletonJson(json, *k.atlas, &error);
  EXPECT_TRUE(k.data) << error;
  return k;
}

class YDown {
 public:
  explicit YDown(bool on) : m_was(skel::YDown()) { skel::SetYDown(on); }
  ~YDown() { skel::SetYDown(m_was); }

 private:
  bool m_was;
};

constexpr float kTol = 1e-3f;

TEST(SkeletonKit, ReadsTheDataAndPosesAnAnimationAsWorkedOutByHand) {
  YDown yUp(false);
  KitData k = ReadKit();
  ASSERT_TRUE(k.data);
  const skel::SkeletonData& d = *k.data;
  ASSERT_EQ(d.bones.size(), 2u);
  EXPECT_EQ(d.bones[1].parent, 0);
  ASSERT_EQ(d.animations.size(), 2u);
  EXPECT_EQ(d.animations[0]->name, "swing");  // data order, not name order
  EXPECT_FLOAT_EQ(d.animations[0]->duration, 1.0f);
  EXPECT_FLOAT_EQ(d.animations[1]->duration, 1.5f);
  ASSERT_NE(d.defaultSkin, nullptr);
  EXPECT_EQ(d.skins[1]->name, "red");
  // The arm region sits on the right half of the page's top half.
  const skel::Attachment* arm = d.defaultSkin->Get(1, "arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_FLOAT_EQ(arm->uvs[2], 0.5f);  // c1, top left
  EXPECT_FLOAT_EQ(arm->uvs[3], 0.0f);
  EXPECT_FLOAT_EQ(arm->uvs[4], 0.75f);  // c2, top right
  EXPECT_FLOAT_EQ(arm->uvs[1], 0.25f);  // c0, bottom left: 8 of 32 rows down

  skel::Skeleton s(&d);
  s.x = 100, s.y = 50;
  skel::AnimationStateData sd(&d);
  skel::AnimationState state(&sd);
  std::vector<std::string> fired;
  state.listener = [&](int32_t track, const skel::FiredEvent& e) {
    fired.push_back(std::to_string(track) + " " + e.data->name + " " + std::to_string(e.intValue));
  };
  state.SetAnimation(0, d.FindAnimation("swing"), true);
  state.Update(0.5f);
  state.Apply(s);
  s.UpdateWorldTransform();

  // Root turned 45; the arm at (10, 5) on it, turned 90 more.
  const skel::Bone& a = s.bones[1];
  EXPECT_NEAR(s.bones[0].rotation, 45, kTol);
  EXPECT_NEAR(a.y, 5, kTol);
  EXPECT_NEAR(a.worldX, 100 + 5 * std::sqrt(0.5f), kTol);  // 103.5355
  EXPECT_NEAR(a.worldY, 50 + 15 * std::sqrt(0.5f), kTol);  // 60.6066
  EXPECT_NEAR(a.worldRotation, 135, kTol);
  // The arm region spans x 0..16, y -4..4 on its bone.
  float w[8];
  arm->RegionWorldVertices(a, w);
  EXPECT_NEAR(w[0], 103.5355f + 2.8284f, kTol);  // c0 (0, -4)
  EXPECT_NEAR(w[1], 60.6066f + 2.8284f, kTol);
  EXPECT_NEAR(w[4], 103.5355f - 11.3137f - 2.8284f, kTol);  // c2 (16, 4)
  EXPECT_NEAR(w[5], 60.6066f + 11.3137f - 2.8284f, kTol);
  EXPECT_EQ(fired, std::vector<std::string>{"0 step 3"});

  // Looping: past the end wraps round; the event fires again once per cycle.
  state.Update(0.75f);  // 1.25 -> 0.25
  state.Apply(s);
  EXPECT_NEAR(s.bones[0].rotation, 22.5, kTol);
  EXPECT_EQ(fired.size(), 1u);
  state.Update(0.5f);  // 0.75, crossing 0.5
  state.Apply(s);
  EXPECT_EQ(fired.size(), 2u);
}

TEST(SkeletonKit, YDownTurnsTheSameAnglesCounterClockwiseOnScreen) {
  YDown down(true);
  KitData k = ReadKit();
  ASSERT_TRUE(k.data);
  skel::Skeleton s(k.data.get());
  s.x = 100, s.y = 50;
  s.UpdateWorldTransform();
  const skel::Bone& a = s.bones[1];
  EXPECT_NEAR(a.worldX, 110, kTol);
  EXPECT_NEAR(a.worldY, 50, kTol);
  EXPECT_NEAR(a.worldRotation, 90, kTol);
  float w[8];
  s.slots[1].attachment->RegionWorldVertices(a, w);
  // The arm points up the screen: c0 (0, -4) -> (114, 50), c2 (16, 4) -> (106, 34).
  EXPECT_NEAR(w[0], 114, kTol);
  EXPECT_NEAR(w[1], 50, kTol);
  EXPECT_NEAR(w[4], 106, kTol);
  EXPECT_NEAR(w[5], 34, kTol);

  // Flipping x mirrors about the skeleton's x.
  s.flipX = true;
  s.UpdateWorldTransform();
  EXPECT_NEAR(a.worldX, 90, kTol);
}

TEST(SkeletonKit, MixesOneAnimationIntoTheNext) {
  YDown yUp(false);
  KitData k = ReadKit();
  ASSERT_TRUE(k.data);
  skel::Skeleton s(k.data.get());
  skel::AnimationStateData sd(k.data.get());
  sd.SetMix("swing", "lift", 0.5f);
  sd.SetMix("swing", "nothing", 9);  // unknown names change nothing
  EXPECT_EQ(sd.mixes.size(), 1u);
  skel::AnimationState state(&sd);
  state.SetAnimation(0, k.data->FindAnimation("swing"), true);
  state.Update(0.25f);
  state.Apply(s);

  state.SetAnimation(0, k.data->FindAnimation("lift"), true);
  ASSERT_NE(state.Track(0)->previous, nullptr);
  state.Update(0.25f);
  state.Apply(s);
  // Halfway through the mix: swing at 0.5 in full, then lift at 0.25 (arm -15) at half weight.
  EXPECT_NEAR(s.bones[0].rotation, 45, kTol);
  EXPECT_NEAR(s.bones[1].y, 5, kTol);
  EXPECT_NEAR(s.bones[1].rotation, 90 + (75 - 90) * 0.5, kTol);

  state.Update(0.5f);
  state.Apply(s);
  // The mix is over: lift alone at 0.75 (arm -45); the root keeps what swing left.
  EXPECT_EQ(state.Track(0)->previous, nullptr);
  EXPECT_NEAR(s.bones[1].rotation, 45, kTol);
  EXPECT_NEAR(s.bones[0].rotation, 45, kTol);

  // Without a mix the new animation replaces the old at once; other tracks can be cleared.
  state.SetAnimation(0, k.data->FindAnimation("swing"), true);
  EXPECT_EQ(state.Track(0)->previous, nullptr);
  EXPECT_NE(state.SetAnimation(2, k.data->FindAnimation("lift"), false), nullptr);
  EXPECT_EQ(state.TrackCount(), 3);
  state.ClearTrack(2);
  EXPECT_EQ(state.Track(2), nullptr);
  EXPECT_EQ(state.SetAnimation(skel::AnimationState::kMaxTracks, k.data->FindAnimation("lift"), false), nullptr);
}

TEST(SkeletonKit, RefusesMalformedJson) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const struct {
    std::string json, error;
  } cases[] = {
      {"{", "ends too early"},
      {"{} x", "text after its end"},
      {deep, "not valid JSON"},
      {"[]", "not an object"},
      {R"({"bones": []})", "no bones"},
      {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})", "parent bone \"c\""},
      {R"({"bones": [{"name": "a"}, {"name": "b"}]})", "only the first bone"},
      {R"({"bones": [{"name": "a", "x": "1"}]})", "\"x\" is not a number"},
      {R"({"bones": [{"name": "a", "x": 1e300}]})", "out of range"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "b"}]})", "unknown bone"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "zz"}]})", "rrggbbaa"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "attachment": "x"}]})", "no skin has"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"x": {"path": "nowhere"}}}}})",
       "region \"nowhere\" is not in the atlas"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"x": {"type": "clipping"}}}}})",
       "type \"clipping\" are not supported"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"x": {"type": "mesh", "path": "arm"}}}}})",
       "needs u, v pairs"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"x": {"type": "mesh", "path": "arm", "uvs": [0, 0, 1, 1],
                                             "triangles": [0, 1, 2], "vertices": [0, 0, 1, 1]}}}}})",
       "names a vertex the mesh does not have"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"x": {"type": "skinnedmesh", "path": "arm", "uvs": [0, 0],
                                             "triangles": [0, 0, 0], "vertices": [5, 0, 0, 0, 1]}}}}})",
       "bad bone count"},
      {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"x": {"type": "skinnedmesh", "path": "arm", "uvs": [0, 0],
                                             "triangles": [0, 0, 0], "vertices": [1, 7, 0, 0, 1]}}}}})",
       "unknown bone"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"x": {"type": "skinnedmesh", "path": "arm", "uvs": [0, 0],
                                             "triangles": [0, 0, 0], "vertices": [1, 0, 0, 0]}}}}})",
       "cut short"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"x": {"type": "boundingbox", "vertices": [0, 0, 1, 1]}}}}})",
       "at least three"},
      // Members that must be objects given as lists (found by the fuzzer).
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}], "skins": {"default": {"s": [1]}}})",
       "skins.default.s is not an object"},
      {R"({"bones": [{"name": "a"}], "skins": []})", "\"skins\" is not an object"},
      {R"({"bones": [{"name": "a"}], "ik": []})", "\"ik\" is not supported"},
      {R"({"bones": [{"name": "a"}],
           "animations": {"x": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0}]}}}}})",
       "not in time order"},
      {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"shear": []}}}}})",
       "\"shear\" are not supported"},
      {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": -1}]}}}}})",
       "cannot be negative"},
      {R"({"bones": [{"name": "a"}], "animations": {"x": {"events": [{"time": 0, "name": "nope"}]}}})",
       "unknown event"},
      {R"({"bones": [{"name": "a"}],
           "animations": {"x": {"bones": {"a": {"rotate": [{"time": 0, "curve": [2, 0, 0, 1]}]}}}}})",
       "0..1"},
  };
  std::string error;
  auto atlas = skel::Atlas::Parse(kAtlas, "", nullptr, &error);
  ASSERT_TRUE(atlas);
  for (const auto& c : cases) {
    error.clear();
    EXPECT_EQ(skel::ReadSkeletonJson(c.json, *atlas, &error), nullptr) << c.json;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " gave: " << error;
  }
}

TEST(SkeletonKit, RefusesMalformedAtlases) {
  const struct {
    std::string atlas, error;
  } cases[] = {
      {"", "no page"},
      {"size: 4, 4\n", "expected a page image name"},
      {"p.png\nsize: 4\n", "bad page size"},
      {"p.png\nsize: 4, 4\nr\n  xy: a, 0\n", "bad region position"},
      {"p.png\nsize: 4, 4\nr\n  xy: 0, 0\n  size: -1, 2\n", "bad region size"},
      {"p.png\nsize: 4, 4\nr\n  xy: 2, 2\n  size: 4, 4\n", "lies outside page"},
      {"p.png\nsize: 4, 4\nr\n  rotate: true\n", "rotated regions"},
      {"p.png\nsize: 4, 4\nr\n  bounds: 0, 0\n", "unknown region key"},
      {"p.png\nr\n  xy: 0, 0\n  size: 1, 1\n", "has no size"},
      {"p.png\nsize: 4, 4\nr\n  size: 2, 2\n  orig: 1, 1\n", "larger than its original"},
      {std::string("p.png\nsize: 4, 4\nr\0x\n", 21), "zero byte"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(skel::Atlas::Parse(c.atlas, "", nullptr, &error), nullptr) << c.atlas;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.atlas << " gave: " << error;
  }
  // Two pages, the second after a blank line; the hook sees each page's path.
  std::vector<std::string> paths;
  auto two = skel::Atlas::Parse(
      "a.png\nsize: 8, 8\nr1\n  xy: 0, 0\n  size: 8, 8\n\nb.png\nsize: 4, 4\nr2\n  xy: 0, 0\n"
      "  size: 2, 2\n",
      "dir/",
      [&](skel::AtlasPage& p, const std::string& path) {
        paths.push_back(path);
        p.texture = 7;
      },
      nullptr);
  ASSERT_TRUE(two);
  EXPECT_EQ(paths, (std::vector<std::string>{"dir/a.png", "dir/b.png"}));
  EXPECT_EQ(two->FindRegion("r2")->page, 1);
  EXPECT_FLOAT_EQ(two->FindRegion("r2")->u2, 0.5f);
}

// ---- the sprite glue, on the recording device ----
std::vector<uint8_t> PagePng() {
  std::vector<uint8_t> rgba(64 * 32 * 4, 0xFF), png;
  EXPECT_TRUE(PNG_Encode(rgba.data(), 64, 32, png));
  return png;
}

package::SkeletonBlock MakeBlock(const char* json = kJson, const char* atlas = kAtlas) {
  package::SkeletonBlock b;
  b.json.assign(json, json + std::strlen(json));
  b.atlas.assign(atlas, atlas + std::strlen(atlas));
  b.image = PagePng();
  b.imageWidth = 64, b.imageHeight = 32;
  package::SkeletonText_Scramble(b.json.data(), b.json.size());
  package::SkeletonText_Scramble(b.atlas.data(), b.atlas.size());
  return b;
}

RValue Str(const char* s) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, s);
  return v;
}

class SkeletonSprites : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    GraphicsInterface graphics = savedGraphics;
    graphics.world.skeletons = Skeleton_CollisionTable();
    graphics.world.skeletonDestroy = Skeleton_Destroy;
    graphics.world.skeletonCopy = Skeleton_Copy;
    graphics.world.skeletonFrameCount = Skeleton_FrameCount;
    Graphics_Install(graphics);
    Function_Free();
    InitGraphicFunctions();
    g_WorldGame.room = nullptr;
    auto* s = new CSprite();
    s->name = "spr_skeleton";
    s->kind = kSpriteSkeleton;
    s->frameCount = kSkeletonFrameCount;
    s->skeleton = new CSkeletonSprite();
    ASSERT_TRUE(s->skeleton->LoadFromChunk(MakeBlock())) << s->skeleton->error;
    Sprite_Set(0, s);
    auto* b = new CSprite();
    b->name = "spr_bitmap";
    Sprite_Set(1, b);
  }
  void TearDown() override {
    Ds_DestroyAll();
    Sprite_FreeAll();
    Function_Free();
    g_WorldGame.room = nullptr;
    Graphics_Install(savedGraphics);
    RecordingTest::TearDown();
  }
  const GraphicsInterface savedGraphics = Graphics();
  // Calls a built-in as `self` would.
  RValue Call(const char* name, std::vector<RValue> args, CInstance* self) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue r = MakeUndefined();
    if (id >= 0) Function_Entry(id)->routine(&r, self, self, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) RValue_Free(&a);
    return r;
  }
  double Real(const char* name, std::vector<RValue> args, CInstance* self) {
    RValue r = Call(name, std::move(args), self);
    return r.Kind() == KIND_REAL ? r.real : -999;
  }
  std::string Text(const char* name, std::vector<RValue> args, CInstance* self) {
    RValue r = Call(name, std::move(args), self);
    const char* t = r.Kind() == KIND_STRING ? RValue_GetText(&r) : "<not a string>";
    std::string out = t ? t : "";
    RValue_Free(&r);
    return out;
  }
  CSkeletonSprite& Sprite() { return *Sprite_Data(0)->skeleton; }
};

TEST_F(SkeletonSprites, PackageBlockStoresScrambledTextsAndGivesThePageItsImage) {
  const package::SkeletonBlock block = MakeBlock();
  EXPECT_NE(std::string(block.json.begin(), block.json.end()), kJson);
  std::vector<uint8_t> back = block.json;
  package::SkeletonText_Unscramble(back.data(), back.size());
  EXPECT_EQ(std::string(back.begin(), back.end()), kJson);

  const CSkeletonSprite& k = Sprite();
  ASSERT_TRUE(k.IsValid());
  const skel::AtlasPage& page = k.atlas->pages.front();
  EXPECT_EQ(page.width, 64);
  EXPECT_EQ(page.height, 32);
  EXPECT_TRUE(GR_Texture_Exists(page.texture));
  EXPECT_FALSE(Skeleton_PageImagePending());  // only while the block is read

  // A broken block leaves the object invalid and says why.
  CSkeletonSprite broken;
  EXPECT_FALSE(broken.LoadFromChunk(MakeBlock("{\"bones\": [")));
  EXPECT_FALSE(broken.IsValid());
  EXPECT_NE(broken.error.find("not valid JSON"), std::string::npos);
}

TEST_F(SkeletonSprites, PackageRecordsOfKindTwoBecomeSkeletonSprites) {
  package::Sprite record;
  record.name = "spr_hero";
  record.typed = true;
  record.typedKind = 2;
  record.xOrigin = 4;
  record.skeleton = MakeBlock();
  std::vector<TPageEntry> pages;
  CSprite good;
  ASSERT_TRUE(good.LoadFromChunk(record, pages));
  EXPECT_EQ(good.kind, kSpriteSkeleton);
  EXPECT_EQ(good.frameCount, kSkeletonFrameCount);
  ASSERT_NE(good.skeleton, nullptr);
  EXPECT_TRUE(good.skeleton->IsValid());
  SpriteDraw(&good, 0, 100, 50, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(Drawn().size(), 1u);

  // A block that does not read keeps its object, draws nothing and says why on the debug console.
  record.skeleton = MakeBlock("{]");
  CSprite bad;
  ASSERT_TRUE(bad.LoadFromChunk(record, pages));
  EXPECT_EQ(bad.kind, kSpriteSkeleton);
  ASSERT_NE(bad.skeleton, nullptr);
  EXPECT_FALSE(bad.skeleton->IsValid());
  SpriteDraw(&bad, 0, 100, 50, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_NE(harness.debug.text.find("Error: the skeleton data is not valid JSON"), std::string::npos);
  bad.Clear();
  EXPECT_EQ(bad.skeleton, nullptr);
  EXPECT_EQ(bad.kind, kSpriteBitmap);
}

TEST_F(SkeletonSprites, FilesLoadThroughTheGameFolderRules) {
  TempSaveArea area("skeleton_files");
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(area.root / "game" / name, std::ios::binary) << bytes;
  };
  const std::vector<uint8_t> png = PagePng();
  write("hero.json", kJson);
  write("hero.atlas", kAtlas);
  write("page.png", std::string(png.begin(), png.end()));
  CSkeletonSprite k;
  ASSERT_TRUE(k.LoadFromFile("hero.json")) << k.error;
  EXPECT_TRUE(GR_Texture_Exists(k.atlas->pages.front().texture));
  EXPECT_NE(harness.debug.text.find("First region name: body, x: 0, y: 0\n"), std::string::npos);
  EXPECT_NE(harness.debug.text.find("First page name: page.png, size: 64, 32\n"), std::string::npos);
  EXPECT_NE(harness.debug.text.find("Default skin name: default\n"), std::string::npos);

  // Names leaving the game folder are not read; a missing JSON leaves the sprite invalid.
  CSkeletonSprite outside;
  std::filesystem::create_directories(area.root / "outside");
  std::filesystem::copy(area.root / "game" / "hero.json", area.root / "outside" / "hero.json");
  std::filesystem::copy(area.root / "game" / "hero.atlas", area.root / "outside" / "hero.atlas");
  EXPECT_FALSE(outside.LoadFromFile("../outside/hero.json"));
  write("lone.atlas", kAtlas);
  CSkeletonSprite lone;
  EXPECT_FALSE(lone.LoadFromFile("lone.json"));
  EXPECT_FALSE(lone.IsValid());
  EXPECT_NE(harness.debug.text.find("Error: cannot read lone.json"), std::string::npos);

  // Sprites added from a ".json" name become skeleton sprites, taking no origin; one that does not load goes on
  // as an image.
  CSprite added;
  ASSERT_TRUE(Sprite_LoadFromFile(&added, "hero.json", 1, false, false, false, 3, 4, false));
  EXPECT_EQ(added.kind, kSpriteSkeleton);
  EXPECT_EQ(added.xOrigin, 0);
  EXPECT_EQ(added.yOrigin, 0);
  EXPECT_EQ(added.frameCount, kSkeletonFrameCount);
  ASSERT_NE(added.skeleton, nullptr);
  EXPECT_TRUE(added.skeleton->IsValid());
  CSprite notSkeleton;
  EXPECT_FALSE(Sprite_LoadFromFile(&notSkeleton, "lone.json", 1, false, false, false, 0, 0, false));
  EXPECT_EQ(notSkeleton.kind, kSpriteBitmap);
}

TEST_F(SkeletonSprites, PosingCountsFramesInRoomStepsAndOnlyMovesForwards) {
  CSkeletonInstance si(Sprite().data);
  si.SetAnimation("lift");
  EXPECT_EQ(si.GetFrameCount(), 45);  // 1.5 s at the default 30
  CRoom room;
  room.speed = 60;
  g_WorldGame.room = &room;
  EXPECT_EQ(si.GetFrameCount(), 90);
  g_WorldGame.room = nullptr;

  si.Pose(40, 100, 50, 1, 1, 0, nullptr);
  EXPECT_NEAR(si.state->Track(0)->time, 40.0 / 45 * 1.5, 1e-4);
  si.Pose(10, 100, 50, 1, 1, 0, nullptr);  // 10 + 45 - 40 = 15 frames on
  EXPECT_NEAR(si.state->Track(0)->time, 55.0 / 45 * 1.5, 1e-4);
  si.Pose(10, 100, 50, 1, 1, 0, nullptr);  // the same placement changes nothing
  EXPECT_NEAR(si.state->Track(0)->time, 55.0 / 45 * 1.5, 1e-4);

  si.Pose(10, 100, 50, -2, 1, 30, nullptr);
  EXPECT_TRUE(si.skeleton->flipX);
  EXPECT_FALSE(si.skeleton->flipY);
  EXPECT_FLOAT_EQ(si.skeleton->RootBone()->scaleX, 2);
  EXPECT_FLOAT_EQ(si.skeleton->RootBone()->rotation, 30);
}

TEST_F(SkeletonSprites, FrameCountsAndDrawTimesRoundTheExactProducts) {
  // "lift" lasting 0.35 s, read as 0.349999994: 10.4999998 frames at 30 make 10, not 11.
  std::string json = kJson;
  const std::string key = R"({"time": 1.5, "angle": -90})";
  json.replace(json.find(key), key.size(), R"({"time": 0.35, "angle": -90})");
  CSkeletonSprite k;
  ASSERT_TRUE(k.LoadFromChunk(MakeBlock(json.c_str()))) << k.error;
  CSkeletonInstance si(k.data);
  si.SetAnimation("lift");
  EXPECT_EQ(si.GetFrameCount(), 10);
  si.Pose(5, 100, 50, 1, 1, 0, nullptr);  // half of the ten frames
  EXPECT_NEAR(si.state->Track(0)->time, 0.175, 1e-6);

  // 0.35 s into the 1.5 s "lift" of the sprite (45 frames) is frame trunc(45 x 0.233333329 + 0.5) = 10.
  auto verticesOf = [&] {
    const auto draws = Drawn();
    EXPECT_EQ(draws.size(), 1u);
    return draws.empty() ? std::vector<uint8_t>() : draws[0].vertices;
  };
  Sprite().DrawTime("lift", nullptr, 0.35f, 100, 50, 1, 1, 0, 0xFFFFFF, 1);
  const std::vector<uint8_t> atTime = verticesOf();
  Sprite().Draw("lift", nullptr, 10, 100, 50, 1, 1, 0, 0xFFFFFF, 1, nullptr);
  EXPECT_EQ(atTime, verticesOf());
  Sprite().Draw("lift", nullptr, 11, 100, 50, 1, 1, 0, 0xFFFFFF, 1, nullptr);
  EXPECT_NE(atTime, verticesOf());
}

TEST_F(SkeletonSprites, DrawsRegionsAsTriangleListsOnTheRecordingDevice) {
  const CSprite* s = Sprite_Data(0);
  // Red (engine colour 0x0000FF) at half alpha: 0x7F alpha, red 255.
  SpriteDraw(s, 0, 100, 50, 1, 1, 0, 0x0000FF, 0.5f);
  EXPECT_TRUE(skel::YDown());
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  const pg::DrawRecord& d = draws[0];
  EXPECT_EQ(d.type, static_cast<uint32_t>(pg::PT_TRIANGLELIST));
  ASSERT_EQ(d.vertexCount, 12u);  // body and arm; the hit box is not drawn
  EXPECT_NE(d.textures[0], nullptr);
  ASSERT_EQ(d.stride, sizeof(VertexColourTex));
  const auto* v = reinterpret_cast<const VertexColourTex*>(d.vertices.data());
  // Corners in the order c1 c2 c3 c3 c0 c1: the body 32 x 16 about (100, 50), the arm up from (110, 50).
  const float expected[12][2] = {{84, 42},  {116, 42}, {116, 58}, {116, 58}, {84, 58},  {84, 42},
                                 {106, 50}, {106, 34}, {114, 34}, {114, 34}, {114, 50}, {106, 50}};
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(v[i].x, expected[i][0], kTol) << i;
    EXPECT_NEAR(v[i].y, expected[i][1], kTol) << i;
    EXPECT_EQ(v[i].colour, 0x7FFF0000u) << i;
  }
  EXPECT_FLOAT_EQ(v[0].u, 0);
  EXPECT_FLOAT_EQ(v[0].v, 0);
  EXPECT_FLOAT_EQ(v[2].u, 0.5f);
  EXPECT_FLOAT_EQ(v[2].v, 0.5f);

  // The collision outline: four box edges and the hit box's four edges as lines.
  CInstance self(0, 0, 100001, -1, false);
  EXPECT_EQ(
      Real("draw_skeleton_collision", {N(0), MakeUndefined(), N(0), N(100), N(50), N(1), N(1), N(0), N(0)}, &self), -1);
  size_t lineVertices = 0;
  for (const auto& r : Drawn()) lineVertices += r.vertexCount;
  EXPECT_EQ(lineVertices, 16u);
}

// A skeleton's first pose always computes its bones, also at the place and
// frame a new skeleton starts from (frame 0 at the origin, no turn).
TEST_F(SkeletonSprites, TheFirstPoseAtTheOriginPlacesTheBones) {
  SpriteDraw(Sprite_Data(0), 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_EQ(draws[0].vertexCount, 12u);
  const auto* v = reinterpret_cast<const VertexColourTex*>(draws[0].vertices.data());
  // The body's corners c1 and c2: 32 x 16 about the origin.
  EXPECT_NEAR(v[0].x, -16, kTol);
  EXPECT_NEAR(v[0].y, -8, kTol);
  EXPECT_NEAR(v[1].x, 16, kTol);

  skel::SetYDown(true);
  CSkeletonInstance fresh(Sprite().data);
  EXPECT_TRUE(fresh.CollidePoint(0, 0, 0, 1, 1, 0, 5, 5));
  CSkeletonInstance line(Sprite().data);
  EXPECT_TRUE(line.CollideLine(0, 0, 0, 1, 1, 0, -20, 0, -10, 0));
}

// draw_skeleton_time takes seconds of the named animation: "lift" lasts
// 1.5 s, 45 frames at the room speed of 30 without a room, so 0.5 s is
// frame 15 of draw_skeleton.
TEST_F(SkeletonSprites, DrawSkeletonTimeDrawsTheFrameItsSecondsName) {
  CInstance self(0, 0, 100001, -1, false);
  self.sprite_index = 1;  // a bitmap sprite: no skeleton of its own
  Drawn();
  auto draw = [&](const char* name, double when) {
    EXPECT_EQ(Real(name, {N(0), Str("lift"), Str("red"), N(when), N(100), N(50), N(1), N(1), N(0), N(0x0000FF), N(0.5)},
                   &self),
              -1);
    const auto draws = Drawn();
    EXPECT_EQ(draws.size(), 1u) << name << " " << when;
    return draws.empty() ? std::vector<uint8_t>{} : draws[0].vertices;
  };
  const std::vector<uint8_t> timed = draw("draw_skeleton_time", 0.5);
  ASSERT_FALSE(timed.empty());
  EXPECT_EQ(timed, draw("draw_skeleton", 15));
  EXPECT_NE(timed, draw("draw_skeleton", 0));
  EXPECT_TRUE(drawtest::g_errors.empty()) << drawtest::Errors();
}

TEST_F(SkeletonSprites, MeshesDrawOneVertexPerTriangleIndex) {
  // A plain triangle on the root, and a skinned pair of vertices: one on the
  // root at (1, 2), one halfway between the root and the tip 10 along it.
  constexpr const char* kMeshes = R"({
    "bones": [{"name": "root"}, {"name": "tip", "parent": "root", "x": 10}],
    "slots": [{"name": "m", "bone": "root", "attachment": "tri"}, {"name": "s", "bone": "root", "attachment": "web"}],
    "skins": {"default": {
      "m": {"tri": {"type": "mesh", "path": "arm", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
                    "vertices": [0, 0, 4, 0, 0, 2]}},
      "s": {"web": {"type": "skinnedmesh", "path": "arm", "uvs": [0, 0, 1, 1], "triangles": [0, 1, 1],
                    "vertices": [1, 0, 1, 2, 1, 2, 0, 0, 0, 0.5, 1, 0, 0, 0.5]}}}}
  })";
  CSkeletonSprite k;
  ASSERT_TRUE(k.LoadFromChunk(MakeBlock(kMeshes))) << k.error;
  k.Draw(nullptr, nullptr, 0, 100, 50, 1, 1, 0, 0xFFFFFF, 1, nullptr);
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_EQ(draws[0].vertexCount, 6u);
  const auto* v = reinterpret_cast<const VertexColourTex*>(draws[0].vertices.data());
  const float expected[6][4] = {{100, 50, 0.5f, 0}, {104, 50, 0.75f, 0},     {100, 48, 0.5f, 0.25f},
                                {101, 48, 0.5f, 0}, {105, 50, 0.75f, 0.25f}, {105, 50, 0.75f, 0.25f}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(v[i].x, expected[i][0], kTol) << i;
    EXPECT_NEAR(v[i].y, expected[i][1], kTol) << i;
    EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
  }
}

TEST_F(SkeletonSprites, AnInstanceDrawPosesTheInstancesOwnSkeleton) {
  SpriteFacts skeletonFacts;
  skeletonFacts.kind = kSpriteSkeleton;
  skeletonFacts.frameCount = kSkeletonFrameCount;
  Draw_SetSpriteFacts(0, skeletonFacts);
  Draw_SetSpriteFacts(1, SpriteFacts{});
  CInstance self(0, 0, 100001, -1, false);
  self.sprite_index = 0;
  self.x = 100, self.y = 50;
  Draw_Self(&self);
  auto* si = static_cast<CSkeletonInstance*>(self.skeleton);
  ASSERT_NE(si, nullptr);
  EXPECT_FLOAT_EQ(si->skeleton->x, 100);
  EXPECT_EQ(Drawn().size(), 1u);
  EXPECT_EQ(self.GetImageNumber(), 30);  // swing: 1 s at 30

  // Deleting the sprite leaves the instance's skeleton usable until it goes.
  CInstance keeper(0, 0, 100002, -1, false);
  keeper.sprite_index = 0;
  auto* kept = Instance_GetSkeleton(&keeper);
  ASSERT_NE(kept, nullptr);
  Sprite_Set(0, nullptr);
  kept->Pose(3, 10, 10, 1, 1, 0, nullptr);
  EXPECT_EQ(kept->GetFrameCount(), 30);
  EXPECT_EQ(Instance_GetSkeleton(&keeper), kept);

  // Changing the sprite discards the skeleton; the next use makes a new one.
  self.SetSpriteIndex(1);
  EXPECT_EQ(self.skeleton, nullptr);
  EXPECT_EQ(Instance_GetSkeleton(&self), nullptr);
  Draw_ClearResourceFacts();
}

TEST_F(SkeletonSprites, TheAnimationUpdateEventRunsBetweenTheAnimationAndTheWorldTransform) {
  wt::BindTestCode();
  wt::S() = wt::State{};
  Object_Reset(0);
  auto* o = new CObject();
  o->name = "obj_skeleton";
  Object_Set(0, o);
  o->SetEvent(kEventOther, 58, new CEvent(new CCode(wt::kEventCode, false)));
  // The event straightens the arm; the pose drawn must show it.
  wt::S().actions[{0, kEventOther, 58}] = [](CInstance* self, CInstance*) {
    static_cast<CSkeletonInstance*>(self->skeleton)->skeleton->FindBone("arm")->rotation = 0;
  };
  {
    CInstance self(100, 50, 100001, 0, false);
    self.sprite_index = 0;
    Draw_Self(&self);
    EXPECT_EQ(wt::Text(wt::S().log), "(7,58,0,100001)\n");
    const auto draws = Drawn();
    ASSERT_EQ(draws.size(), 1u);
    const auto* v = reinterpret_cast<const VertexColourTex*>(draws[0].vertices.data());
    EXPECT_NEAR(v[7].x, 126, kTol);  // the arm's c2 (16, 4) along the root
    EXPECT_NEAR(v[7].y, 46, kTol);

    // Drawing again at the same place still runs the event and recomputes the pose.
    Draw_Self(&self);
    EXPECT_EQ(wt::S().log.size(), 2u);
    Drawn();
  }
  Object_Reset(0);
  wt::S() = wt::State{};
}

TEST_F(SkeletonSprites, BuiltinsWithoutASkeletonGiveTheirDefaults) {
  CInstance self(0, 0, 100001, -1, false);
  self.sprite_index = 1;  // a bitmap sprite
  EXPECT_EQ(Text("skeleton_animation_get", {}, &self), "");
  EXPECT_EQ(Text("skeleton_skin_get", {}, &self), "");
  EXPECT_EQ(Text("skeleton_attachment_get", {Str("arm")}, &self), "");
  EXPECT_EQ(Real("skeleton_animation_mix", {Str("a"), Str("b"), N(1)}, &self), -1);
  EXPECT_EQ(Real("skeleton_animation_set", {Str("swing")}, &self), 0);
  EXPECT_EQ(Real("skeleton_animation_set_ext", {Str("swing"), N(1)}, &self), -1);
  EXPECT_EQ(Real("skeleton_animation_get_duration", {Str("swing")}, &self), 0);
  EXPECT_EQ(Real("skeleton_skin_set", {Str("red")}, &self), -1);
  EXPECT_EQ(Real("skeleton_bone_state_get", {Str("arm"), N(0)}, &self), -1);
  EXPECT_EQ(Real("skeleton_attachment_create", {Str("x"), N(1), N(0), N(0), N(0), N(1), N(1), N(0)}, &self), -1);
  EXPECT_EQ(Real("draw_skeleton", {N(1), Str("swing"), Str("default"), N(0), N(0), N(0), N(1), N(1), N(0), N(-1), N(1)},
                 &self),
            -1);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_TRUE(drawtest::g_errors.empty());

  // Without a skeleton nothing is read: arguments its readers would refuse
  // raise no error.
  const struct {
    const char* name;
    int argc;
  } unread[] = {
      {"skeleton_animation_get_ext", 1}, {"skeleton_animation_set", 1},  {"skeleton_animation_mix", 3},
      {"skeleton_animation_clear", 1},   {"skeleton_attachment_set", 2}, {"skeleton_collision_draw_set", 1},
      {"skeleton_bone_state_get", 2},
  };
  for (const auto& c : unread) {
    const RuntimeErrorState outer = g_ErrorState;
    g_ErrorState.capture = true;
    g_ErrorState.failed = false;
    g_ErrorState.capturedText.clear();
    RValue r = Call(c.name, std::vector<RValue>(static_cast<size_t>(c.argc), MakeUndefined()), &self);
    const bool failed = g_ErrorState.failed;
    const std::string text = g_ErrorState.capturedText;
    g_ErrorState = outer;
    EXPECT_FALSE(failed) << c.name << ": " << text;
    EXPECT_TRUE(r.Kind() == KIND_REAL || r.Kind() == KIND_STRING) << c.name;
    RValue_Free(&r);
  }

  const int32_t list = DsListCreate();
  const struct {
    const char* name;
    int32_t sprite, list;
    const char* error;
  } lists[] = {
      {"skeleton_animation_list", 1, list, "skeleton_animation_list: Sprite is not a Skeleton"},
      {"skeleton_skin_list", 7, list, "skeleton_skin_list: Sprite is not a Skeleton"},
      {"skeleton_slot_data", 1, list, "skeleton_slot_map: Sprite is not a Skeleton"},
      {"skeleton_slot_data", 0, list + 50, "Data structure with index does not exist."},
  };
  for (const auto& c : lists) {
    drawtest::g_errors.clear();
    EXPECT_EQ(Real(c.name, {N(c.sprite), N(c.list)}, &self), -1) << c.name;
    EXPECT_EQ(drawtest::g_errors.size(), 1u) << c.name;
    EXPECT_NE(drawtest::Errors().find(c.error), std::string::npos) << c.name;
  }
  EXPECT_EQ(DsLists().Get(list)->Size(), 0);
}

// A skeleton sprite from the package whose data did not read still gives its
// instances skeleton state, which holds nothing: the built-ins answer as with
// a skeleton and change nothing.
TEST_F(SkeletonSprites, AnInstanceOfABrokenSkeletonSpriteHasEmptySkeletonState) {
  auto* broken = new CSprite();
  broken->name = "spr_broken";
  broken->kind = kSpriteSkeleton;
  broken->frameCount = kSkeletonFrameCount;
  broken->skeleton = new CSkeletonSprite();
  ASSERT_FALSE(broken->skeleton->LoadFromChunk(MakeBlock("{]")));
  Sprite_Set(2, broken);
  CInstance self(0, 0, 100001, -1, false);
  self.sprite_index = 2;
  CSkeletonInstance* s = Instance_GetSkeleton(&self);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->skeleton, nullptr);
  EXPECT_EQ(Real("skeleton_animation_set", {Str("swing")}, &self), 1);
  EXPECT_EQ(Real("skeleton_animation_mix", {Str("a"), Str("b"), N(1)}, &self), 1);
  EXPECT_EQ(Real("skeleton_skin_set", {Str("red")}, &self), 1);
  EXPECT_EQ(Text("skeleton_animation_get", {}, &self), "");
  EXPECT_EQ(Real("skeleton_bone_state_get", {Str("arm"), N(DsMapCreate())}, &self), 0);
  EXPECT_EQ(Skeleton_FrameCount(&self), 0);
  int32_t l = 0, t = 0, r = 0, b = 0;
  EXPECT_FALSE(s->GetBoundingBox(0, 10, 10, 1, 1, 0, &l, &t, &r, &b));
  EXPECT_FALSE(s->CollidePoint(0, 10, 10, 1, 1, 0, 10, 10));
  SpriteDraw(broken, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_TRUE(drawtest::g_errors.empty()) << drawtest::Errors();
}

TEST_F(SkeletonSprites, BuiltinsDriveTheCallersSkeleton) {
  CInstance self(0, 0, 100001, -1, false);
  self.sprite_index = 0;
  self.image_index = 3;
  EXPECT_EQ(Text("skeleton_animation_get", {}, &self), "swing");
  EXPECT_EQ(Real("skeleton_animation_set", {Str("lift")}, &self), 1);
  EXPECT_EQ(self.image_index, 0);
  EXPECT_EQ(Text("skeleton_animation_get_ext", {N(0)}, &self), "lift");
  EXPECT_EQ(Text("skeleton_animation_get_ext", {N(5)}, &self), "");
  EXPECT_FLOAT_EQ(Real("skeleton_animation_get_duration", {Str("lift")}, &self), 1.5f);
  EXPECT_EQ(Real("skeleton_animation_get_duration", {Str("nope")}, &self), 0);
  EXPECT_NE(harness.debug.text.find("WARNING: Could not find animation \"nope\"\n"), std::string::npos);

  // Skins and attachments: a slot falls back to the default skin; every skin is searched by name.
  EXPECT_EQ(Real("skeleton_skin_set", {Str("red")}, &self), 1);
  EXPECT_EQ(Text("skeleton_skin_get", {}, &self), "red");
  EXPECT_EQ(Real("skeleton_skin_set", {Str("blue")}, &self), 1);  // unknown: the skin is kept
  EXPECT_EQ(Text("skeleton_skin_get", {}, &self), "red");
  EXPECT_EQ(Text("skeleton_attachment_get", {Str("arm")}, &self), "arm");
  EXPECT_EQ(Real("skeleton_attachment_set", {Str("arm"), Str("arm_red")}, &self), 1);
  EXPECT_EQ(Text("skeleton_attachment_get", {Str("arm")}, &self), "arm_red");
  EXPECT_EQ(Real("skeleton_attachment_set", {Str("arm"), Str("no such")}, &self), 1);
  EXPECT_EQ(Text("skeleton_attachment_get", {Str("arm")}, &self), "arm_red");
  EXPECT_EQ(Real("skeleton_attachment_set", {Str("arm"), N(99)}, &self), 1);  // no sprite 99: cleared
  EXPECT_EQ(Text("skeleton_attachment_get", {Str("arm")}, &self), "");

  // Bones through maps: an unknown bone leaves the map alone; setup data is shared by the sprite's instances.
  const int32_t map = DsMapCreate();
  CDS_Map* m = DsMaps().Get(map);
  EXPECT_EQ(Real("skeleton_bone_state_get", {Str("leg"), N(map)}, &self), 0);
  EXPECT_EQ(m->FindFirst(), nullptr);
  EXPECT_EQ(Real("skeleton_bone_state_get", {Str("arm"), N(map), N(0)}, &self), 1);
  auto value = [&](CDS_Map* in, const char* key) {
    RValue k = Str(key);
    RValue* v = in->Find(&k);
    RValue_Free(&k);
    return v;
  };
  ASSERT_NE(value(m, "x"), nullptr);
  EXPECT_EQ(value(m, "x")->real, 10);
  EXPECT_STREQ(RValue_GetText(value(m, "parent")), "root");

  const int32_t set = DsMapCreate();
  DsMapAddReal(set, "x", 20);
  EXPECT_EQ(Real("skeleton_bone_data_set", {Str("arm"), N(set)}, &self), 1);
  CInstance other(0, 0, 100002, -1, false);
  other.sprite_index = 0;
  const int32_t read = DsMapCreate();
  EXPECT_EQ(Real("skeleton_bone_data_get", {Str("arm"), N(read)}, &other), 1);
  EXPECT_EQ(value(DsMaps().Get(read), "x")->real, 20);
  EXPECT_EQ(Real("skeleton_bone_data_get", {Str("arm"), N(map + 100)}, &other), 0);

  // The current state: set through one map, read back through another.
  const int32_t state = DsMapCreate();
  DsMapAddReal(state, "y", -4);
  EXPECT_EQ(Real("skeleton_bone_state_set", {Str("arm"), N(state)}, &self), 1);
  EXPECT_EQ(Real("skeleton_bone_state_set", {Str("leg"), N(state)}, &self), 0);
  const int32_t now = DsMapCreate();
  EXPECT_EQ(Real("skeleton_bone_state_get", {Str("arm"), N(now)}, &self), 1);
  ASSERT_NE(value(DsMaps().Get(now), "y"), nullptr);
  EXPECT_EQ(value(DsMaps().Get(now), "y")->real, -4);

  // Lists in data order; slot maps name the setup attachment or "(none)".
  const int32_t list = DsListCreate();
  EXPECT_EQ(Real("skeleton_animation_list", {N(0), N(list)}, &self), -1);
  CDS_List* l = DsLists().Get(list);
  ASSERT_EQ(l->Size(), 2);
  EXPECT_STREQ(RValue_GetText(l->GetValue(1)), "lift");
  DsListClear(list);
  Real("skeleton_slot_data", {N(0), N(list)}, &self);
  ASSERT_EQ(l->Size(), 4);
  CDS_Map* slot = DsMaps().Get(static_cast<int32_t>(l->GetValue(3)->real));
  ASSERT_NE(slot, nullptr);
  EXPECT_STREQ(RValue_GetText(value(slot, "name")), "empty");
  EXPECT_STREQ(RValue_GetText(value(slot, "bone")), "root");
  EXPECT_STREQ(RValue_GetText(value(slot, "attachment")), "(none)");

  // draw_skeleton naming another skeleton sprite still poses and draws the
  // caller's own skeleton.
  auto* second = new CSprite();
  second->kind = kSpriteSkeleton;
  second->frameCount = kSkeletonFrameCount;
  second->skeleton = new CSkeletonSprite();
  ASSERT_TRUE(second->skeleton->LoadFromChunk(MakeBlock()));
  Sprite_Set(2, second);
  Drawn();
  EXPECT_EQ(
      Real("draw_skeleton", {N(2), Str("lift"), Str("red"), N(0), N(70), N(30), N(1), N(1), N(0), N(-1), N(1)}, &self),
      -1);
  const auto* own = static_cast<CSkeletonInstance*>(self.skeleton);
  ASSERT_NE(own, nullptr);
  EXPECT_FLOAT_EQ(own->skeleton->x, 70);
  EXPECT_EQ(own->GetAnimationName(0), "lift");
  EXPECT_FALSE(Drawn().empty());
  EXPECT_TRUE(drawtest::g_errors.empty()) << drawtest::Errors();
}

// Arguments are read in their order: when several are of a kind their
// reader refuses, the first refusal (the one a game stops at) names the
// first of them.
TEST_F(SkeletonSprites, BuiltinsReadTheirArgumentsInOrder) {
  CInstance self(0, 0, 100001, -1, false);
  self.sprite_index = 0;
  const RValue u = MakeUndefined();
  const struct {
    const char* name;
    std::vector<RValue> args;
    const char* first;
  } cases[] = {
      {"skeleton_animation_mix", {N(1), N(2), u}, "argument 1 "},
      {"skeleton_animation_set_ext", {N(1), u}, "argument 1 "},
      {"skeleton_bone_data_get", {N(1), u}, "argument 1 "},
      {"skeleton_bone_data_set", {N(1), u}, "argument 1 "},
      {"skeleton_bone_state_get", {N(1), u}, "argument 1 "},
      {"skeleton_bone_state_set", {N(1), u}, "argument 1 "},
      {"skeleton_attachment_create", {Str("made"), N(0), N(0), u, u, u, u, u}, "argument 4 "},
  };
  for (const auto& c : cases) {
    const RuntimeErrorState outer = g_ErrorState;
    g_ErrorState.capture = true;
    g_ErrorState.failed = false;
    g_ErrorState.capturedText.clear();
    RValue r = Call(c.name, c.args, &self);
    const std::string text = g_ErrorState.capturedText;
    g_ErrorState = outer;
    EXPECT_NE(text.find(c.first), std::string::npos) << c.name << ": " << text;
    RValue_Free(&r);
  }
}

TEST_F(SkeletonSprites, CollisionsTestTheBoundingPolygons) {
  skel::SetYDown(true);
  CSkeletonInstance a(Sprite().data);
  int32_t l = 0, t = 0, r = 0, b = 0;
  // Nothing posed yet: no box.
  EXPECT_FALSE(a.GetBoundingBox(0, 100, 50, 1, 1, 0, &l, &t, &r, &b));
  ASSERT_TRUE(a.GetBoundingBox(0, 100, 50, 1, 1, 0, &l, &t, &r, &b));
  EXPECT_EQ((std::array<int32_t, 4>{l, t, r, b}), (std::array<int32_t, 4>{84, 42, 116, 58}));

  EXPECT_TRUE(a.CollidePoint(0, 100, 50, 1, 1, 0, 110, 55));
  EXPECT_FALSE(a.CollidePoint(0, 100, 50, 1, 1, 0, 120, 50));
  EXPECT_TRUE(a.CollideLine(0, 100, 50, 1, 1, 0, 80, 50, 90, 50));
  EXPECT_FALSE(a.CollideLine(0, 100, 50, 1, 1, 0, 80, 30, 120, 30));
  // Crossed by an edge; crossed by the diagonal alone; holding the skeleton whole; far away.
  EXPECT_TRUE(a.CollideRectangle(0, 100, 50, 1, 1, 0, 90, 30, 110, 45));
  EXPECT_TRUE(a.CollideRectangle(0, 100, 50, 1, 1, 0, 80, 30, 120, 70));
  EXPECT_TRUE(a.CollideRectangle(0, 100, 50, 1, 1, 0, 0, 0, 300, 300));
  EXPECT_FALSE(a.CollideRectangle(0, 100, 50, 1, 1, 0, 200, 200, 300, 300));
  EXPECT_TRUE(a.CollideEllipse(0, 100, 50, 1, 1, 0, 90, 40, 110, 60));
  EXPECT_FALSE(a.CollideEllipse(0, 100, 50, 1, 1, 0, 117, 59, 140, 80));

  // Another skeleton crossing, wholly inside, or apart.
  CSkeletonInstance other(Sprite().data);
  EXPECT_TRUE(a.CollideSkeleton(0, 100, 50, 1, 1, 0, &other, 0, 120, 50, 1, 1, 0));
  EXPECT_TRUE(a.CollideSkeleton(0, 100, 50, 1, 1, 0, &other, 0, 100, 50, 0.5f, 0.5f, 0));
  EXPECT_FALSE(a.CollideSkeleton(0, 100, 50, 1, 1, 0, &other, 0, 300, 50, 1, 1, 0));

  // A sprite mask: a 4 x 4 sprite with one solid pixel at (1, 1), origin (0, 0).
  CSprite mask;
  mask.width = mask.height = 4;
  mask.frameCount = 1;
  mask.masks = {std::vector<uint8_t>(16, 0)};
  mask.masks[0][5] = 1;
  const IntRect box{98, 48, 101, 51};
  EXPECT_TRUE(a.CollideSpriteMask(0, 100, 50, 1, 1, 0, &mask, box, 0, 98, 48, 1, 1, 0));
  mask.masks[0][5] = 0;
  EXPECT_FALSE(a.CollideSpriteMask(0, 100, 50, 1, 1, 0, &mask, box, 0, 98, 48, 1, 1, 0));

  // Every test poses first, also one against a missing or empty sprite: the box is there after it.
  CSprite empty;
  for (const CSprite* sprite : {static_cast<const CSprite*>(nullptr), static_cast<const CSprite*>(&empty)}) {
    CSkeletonInstance fresh(Sprite().data);
    EXPECT_FALSE(fresh.CollideSpriteMask(0, 100, 50, 1, 1, 0, sprite, box, 0, 98, 48, 1, 1, 0));
    EXPECT_TRUE(fresh.GetBoundingBox(0, 100, 50, 1, 1, 0, &l, &t, &r, &b));
  }
}

TEST_F(SkeletonSprites, InstanceCollisionsAskTheSkeleton) {
  SpriteFacts facts;
  facts.kind = kSpriteSkeleton;
  facts.frameCount = kSkeletonFrameCount;
  facts.precise = true;
  Draw_SetSpriteFacts(0, facts);
  auto make = [](int32_t id, float x, float y, float angle) {
    auto i = std::make_unique<CInstance>(x, y, id, -1, false);
    i->sprite_index = 0;
    i->image_angle = angle;
    EXPECT_NE(Instance_GetSkeleton(i.get()), nullptr);
    // The first question poses the skeleton, which had no polygons before; the next takes the pose's box.
    Instance_CollisionPoint(i.get(), x, y, true);
    Instance_CollisionPoint(i.get(), x, y, true);
    return i;
  };
  auto a = make(100001, 100, 50, 0);
  EXPECT_EQ((std::array<int32_t, 4>{a->bbox_left, a->bbox_top, a->bbox_right, a->bbox_bottom}),
            (std::array<int32_t, 4>{84, 42, 116, 58}));
  EXPECT_TRUE(Instance_CollisionPoint(a.get(), 110, 55, true));
  EXPECT_FALSE(Instance_CollisionPoint(a.get(), 120, 50, true));
  EXPECT_TRUE(Instance_CollisionRectangle(a.get(), 90, 30, 110, 45, true));
  EXPECT_TRUE(Instance_CollisionLine(a.get(), 80, 50, 90, 50, true));
  EXPECT_TRUE(Instance_CollisionEllipse(a.get(), 90, 40, 110, 60, true));

  // Turned 45 about (128, 30), the other's box reaches into this one's corner but its polygon does not.
  auto apart = make(100002, 128, 30, 45);
  EXPECT_EQ(apart->bbox_left, 111);
  EXPECT_EQ(apart->bbox_bottom, 47);
  EXPECT_FALSE(Collision_Instance(a.get(), apart.get(), true));
  EXPECT_TRUE(Collision_Instance(a.get(), apart.get(), false));
  EXPECT_FALSE(Collision_Instance(apart.get(), a.get(), true));
  auto touching = make(100003, 120, 50, 0);
  EXPECT_TRUE(Collision_Instance(a.get(), touching.get(), true));
  // The box is the pose's at the instance's own position: half a pixel
  // right, the left edge 84.5 rounds up to 85 (the mask tests take the
  // position rounded, 100 with halves to even).
  auto half = make(100004, 100.5f, 50, 0);
  EXPECT_EQ((std::array<int32_t, 4>{half->bbox_left, half->bbox_top, half->bbox_right, half->bbox_bottom}),
            (std::array<int32_t, 4>{85, 42, 117, 58}));
  Draw_ClearResourceFacts();
}

TEST_F(SkeletonSprites, CopiesCarryAnimationSkinAttachmentsAndMixes) {
  CInstance self(0, 0, 100001, -1, false);
  self.sprite_index = 0;
  Real("skeleton_animation_set", {Str("lift")}, &self);
  Real("skeleton_skin_set", {Str("red")}, &self);
  Real("skeleton_attachment_set", {Str("arm"), Str("arm_red")}, &self);
  Real("skeleton_animation_mix", {Str("lift"), Str("swing"), N(0.25)}, &self);
  Real("skeleton_collision_draw_set", {N(1)}, &self);
  auto* source = static_cast<CSkeletonInstance*>(self.skeleton);
  source->Pose(12, 40, 30, 1, 1, 0, nullptr);

  CInstance copy(0, 0, 100002, -1, false);
  copy.CopyFrom(&self, false);
  auto* c = static_cast<CSkeletonInstance*>(copy.skeleton);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, source);
  EXPECT_EQ(c->GetAnimationName(0), "lift");
  EXPECT_EQ(c->GetSkinName(), "red");
  EXPECT_EQ(c->GetAttachmentName("arm"), "arm_red");
  EXPECT_TRUE(c->drawCollision);
  EXPECT_EQ(c->stateData->mixes.size(), 1u);
  EXPECT_EQ(c->frame, 12);
  EXPECT_FLOAT_EQ(c->skeleton->x, 40);
}

TEST_F(SkeletonSprites, MadeAttachmentsAreFoundAfterTheSkins) {
  // A bitmap sprite with one frame on a 64 x 64 texture, its entry at (16, 32), 8 x 4.
  std::vector<uint8_t> pixels(64 * 64 * 4, 0xFF);
  const int32_t tex = GR_Texture_CreateFromData(64, 64, pixels.data(), static_cast<uint32_t>(pixels.size()));
  ASSERT_TRUE(GR_Texture_Exists(tex));
  TPageEntry entry{16, 32, 8, 4, 0, 0, 8, 4, 8, 4, static_cast<int16_t>(tex)};
  CSprite* bitmap = Sprite_Data(1);
  bitmap->width = 8, bitmap->height = 4, bitmap->frameCount = 1;
  bitmap->entries = {&entry};

  CInstance self(0, 0, 100001, -1, false);
  self.sprite_index = 0;
  EXPECT_EQ(Real("skeleton_attachment_create", {Str("arm_red"), N(1), N(-1), N(0), N(0), N(1), N(1), N(0)}, &self), -1);
  EXPECT_EQ(Real("skeleton_attachment_create", {Str("arm_red"), N(1), N(3), N(5), N(0), N(1), N(1), N(0)}, &self), 1);
  EXPECT_EQ(Real("skeleton_attachment_create", {Str("patch"), N(1), N(0), N(5), N(0), N(1), N(1), N(0)}, &self), 1);
  auto* si = static_cast<CSkeletonInstance*>(self.skeleton);
  ASSERT_EQ(si->made.size(), 2u);
  // A call given fewer than its eight arguments tries nothing, whatever lies
  // past the arguments it was given.
  {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("skeleton_attachment_create", &id));
    RValue block[8] = {Str("short"), N(1), N(0), N(5), N(0), N(1), N(1), N(0)};
    for (int argc : {1, 3, 7}) {
      RValue r = MakeUndefined();
      Function_Entry(id)->routine(&r, &self, &self, argc, block);
      EXPECT_EQ(r.Kind() == KIND_REAL ? r.real : -999, -1) << argc;
    }
    for (RValue& a : block) RValue_Free(&a);
    EXPECT_EQ(si->made.size(), 2u);
  }
  const skel::Attachment& patch = *si->made[1].attachment;
  EXPECT_FLOAT_EQ(patch.uvs[2], 0.25f);  // c1: u min 16 / 64, v min 32 / 64
  EXPECT_FLOAT_EQ(patch.uvs[3], 0.5f);
  EXPECT_FLOAT_EQ(patch.uvs[4], 0.375f);  // c2: u max 24 / 64

  // The skin's "arm_red" wins over the made one of the same name; "patch" is found among the made.
  Real("skeleton_attachment_set", {Str("arm"), Str("arm_red")}, &self);
  EXPECT_NE(si->skeleton->slots[1].attachment, si->made[0].attachment.get());
  Real("skeleton_attachment_set", {Str("arm"), Str("patch")}, &self);
  EXPECT_EQ(si->skeleton->slots[1].attachment, si->made[1].attachment.get());

  // A sprite added from a PNG file keeps its frames encoded until they are
  // used: the attachment gives its frame the texture it samples.
  CSprite added;
  const std::vector<uint8_t> png = PagePng();
  ASSERT_TRUE(Sprite_LoadFromImageData(&added, png.data(), static_cast<uint32_t>(png.size()), 2, false, false, false, 0,
                                       0, false));
  ASSERT_FALSE(GR_Texture_Exists(added.entries[1]->texture));
  si->CreateAttachmentFromSprite("added", &added, 3, 0, 0, 1, 1, 0);
  ASSERT_EQ(si->made.size(), 3u);
  EXPECT_TRUE(GR_Texture_Exists(si->made[2].attachment->texture));
  EXPECT_EQ(si->made[2].attachment->texture, added.entries[1]->texture);

  // A sprite without page entries is refused with a message.
  bitmap->entries.clear();
  Real("skeleton_attachment_create", {Str("x"), N(1), N(0), N(0), N(0), N(1), N(1), N(0)}, &self);
  EXPECT_NE(harness.output.text.find("ERROR: Sprite 'spr_bitmap' is not valid for use as an attachment\n"),
            std::string::npos);
  bitmap->Clear();
}

}  // namespace
