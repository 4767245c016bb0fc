// The resource group: queries of present and missing assets, adding,
// replacing and deleting, and script_execute.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "runner/core/builtin_vars.h"
#include "runner/core/variables.h"
#include "runner/core/core_host.h"
#include "runner/draw/background.h"
#include "runner/draw/font.h"
#include "runner/draw/sprite.h"
#include "runner/draw/sprite_runtime.h"
#include "runner/gfx/bitmap.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"
#include "runner/files/paths.h"
#include "runner/app/resource_group.h"
#include "runner/core/interpreter.h"
#include "runner/world/path.h"
#include "runner/world/script_list.h"
#include "runner/world/timeline.h"
#include "runner/world/world_lifetime.h"
#include "tests/audio/audio_fixture.h"
#include "tests/draw/vector_fixture.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/shell/builtin_call.h"
#include "tests/support/temp_save_area.h"
#include "tests/world/world_fixture.h"

namespace {

// Calls a built-in for what it does, not for its result.
void Invoke(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr) {
  const CallResult call(name, std::move(args), self);
}

class ResourceGroup : public wt::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Function_Free();
    InitResourceFunctions();
    // asset_get_index asks the resource managers through the constant
    // table's hook, and streams read the files a game names from the save
    // area, else the game's folder, as the program installs them.
    EditCoreHost([](CoreHostInterface& h) {
      h.constants.findResource = Asset_FindResourceIndex;
      h.readGameFile = [](const char* name, std::vector<uint8_t>* bytes) {
        return LoadSave_ReadSaveFile(name, *bytes) || LoadSave_ReadBundleFile(name, *bytes);
      };
    });
    auto* s = new CSprite();
    s->name = "spr_player";
    s->width = 32;
    s->height = 16;
    s->frameCount = 3;
    s->xOrigin = 4;
    Sprite_Set(0, s);
    Obj(0, "obj_a");
    Obj(1, "obj_b");
    Obj(2, "spr_player");  // a name shared with a sprite
    Room(0, {});
    Order({0});
    StartRoom(0, true);
    Error_ClearAborting();
  }
  void TearDown() override {
    Function_Free();
    Sprite_FreeAll();
    Background_FreeAll();
    Font_FreeAll();
    Path_FreeAll();
    Script_FreeAll();
    Timeline_FreeAll();
    WorldTest::TearDown();
  }
};

TEST_F(ResourceGroup, QueriesOfPresentAndMissingAssets) {
  struct Case {
    const char* name;
    double arg, expected;
  } cases[] = {
      // A missing asset's flags read -1 as its numbers do, unless a getter
      // names another value (font_get_size: 0).
      {"sprite_exists", 0, 1},        {"sprite_exists", 5, 0},       {"sprite_get_width", 0, 32},
      {"sprite_get_height", 0, 16},   {"sprite_get_number", 0, 3},   {"sprite_get_xoffset", 0, 4},
      {"sprite_get_width", 5, -1},    {"sprite_get_number", -1, -1}, {"background_get_width", 3, -1},
      {"object_get_parent", 9, -1},   {"object_get_solid", 9, 0},    {"object_exists", 1, 1},
      {"path_get_number", 4, -1},     {"path_get_closed", 4, 0},     {"room_exists", 0, 1},
      {"room_exists", 3, 0},          {"script_exists", 0, 0},       {"timeline_exists", 0, 0},
      {"path_get_length", 4, -1},     {"path_get_kind", -2, -1},     {"timeline_size", 0, -1},
      {"timeline_max_moment", 0, -1}, {"sound_get_preload", 3, -1},  {"sound_get_kind", 3, -1},
      {"font_get_bold", 3, -1},       {"font_get_size", 3, 0},       {"background_get_transparent", 3, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.name, {N(c.arg)}).Real(), c.expected) << c.name << "(" << c.arg << ")";
  EXPECT_EQ(Call("sprite_get_name", {N(0)}).Text(), "spr_player");
  EXPECT_EQ(Call("object_get_name", {N(1)}).Text(), "obj_b");
  for (const char* getter : {"sprite_get_name", "background_get_name", "path_get_name", "object_get_name",
                             "room_get_name", "script_get_name", "timeline_get_name"}) {
    EXPECT_EQ(Call(getter, {N(7)}).Text(), "<undefined>") << getter;
  }
  // Deleting: a deleted sprite answers like a missing one.
  EXPECT_EQ(Call("sprite_delete", {N(0)}).Real(), 1);
  EXPECT_EQ(Call("sprite_delete", {N(0)}).Real(), -1);
  EXPECT_EQ(Call("sprite_get_width", {N(0)}).Real(), -1);
  EXPECT_EQ(Call("sprite_get_name", {N(0)}).Text(), "<undefined>");
}

// A deleted sprite leaves its slot empty for good: the count stays, the
// index answers like a missing one, a name search passes over it to the
// next sprite of that name, and a new sprite goes at the end.
TEST_F(ResourceGroup, DeletedSpriteSlotsStayEmpty) {
  for (int i = 1; i < 5; ++i) {
    auto* s = new CSprite();
    s->name = i % 2 ? "spr_twin" : "spr_other";
    Sprite_Set(i, s);
  }
  EXPECT_EQ(Call("asset_get_index", {S("spr_twin")}).Real(), 1);
  ASSERT_EQ(Call("sprite_delete", {N(1)}).Real(), 1);
  EXPECT_EQ(Call("asset_get_index", {S("spr_twin")}).Real(), 3);
  ASSERT_EQ(Call("sprite_delete", {N(3)}).Real(), 1);
  EXPECT_EQ(Sprite_Count(), 5);
  EXPECT_EQ(Call("sprite_exists", {N(3)}).Real(), 0);
  EXPECT_EQ(Call("sprite_get_name", {N(3)}).Text(), "<undefined>");
  EXPECT_EQ(Call("asset_get_index", {S("spr_twin")}).Real(), -1);
  auto* twin = new CSprite();
  twin->name = "spr_twin";
  EXPECT_EQ(Sprite_Add(twin), 5);
  EXPECT_EQ(Call("asset_get_index", {S("spr_twin")}).Real(), 5);
}

TEST_F(ResourceGroup, AssetLookupByNameSearchesObjectsFirst) {
  EXPECT_EQ(Call("asset_get_type", {S("spr_player")}).Real(), 0);
  EXPECT_EQ(Call("asset_get_index", {S("spr_player")}).Real(), 2);
  EXPECT_EQ(Call("asset_get_type", {S("room0")}).Real(), 3);
  EXPECT_EQ(Call("asset_get_type", {S("nothing")}).Real(), -1);
  EXPECT_EQ(Call("asset_get_index", {S("nothing")}).Real(), -1);
}

// Objects are searched in the order of their 512-bucket map (index mod 512,
// then index), not by lowest index: 512 shares bucket 0 with object 0 and so
// comes before object 1, while 513 follows 1 in bucket 1.
TEST_F(ResourceGroup, ObjectNamesAreSearchedInMapOrder) {
  Obj(512, "obj_b");
  Obj(513, "obj_a");
  EXPECT_EQ(Call("asset_get_index", {S("obj_b")}).Real(), 512);
  EXPECT_EQ(Call("asset_get_index", {S("obj_a")}).Real(), 0);
  Obj(1, "obj_c");
  Obj(1025, "obj_c");
  EXPECT_EQ(Call("asset_get_index", {S("obj_c")}).Real(), 1);
  EXPECT_EQ(Call("asset_get_type", {S("obj_b")}).Real(), 0);
}

TEST_F(ResourceGroup, SpriteAddReadsVectorFiles) {
  TempSaveArea area("vm_resource_vxs");
  const std::filesystem::path& dir = area.root;
  using namespace vectortest;
  Words b;
  b.U(0).U(1);
  SolidRectShape(b, 4, 1, Rgba(255, 0, 0), 0, 0, 240, 160);
  Timeline(b, 2, 0, 240, 0, 160);
  for (int f = 0; f < 2; ++f) {
    FrameHeader(b, 1, 0, 240, 0, 160);
    Instance(b, 0, 1, 0);
  }
  const std::vector<uint8_t> bytes = b.Bytes();
  std::ofstream(dir / "save" / "shape.vxs", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  const double s = Call("sprite_add", {S("shape.vxs"), N(1), N(0), N(0), N(2), N(3)}).Real();
  EXPECT_EQ(Call("sprite_get_number", {N(s)}).Real(), 2);
  EXPECT_EQ(Call("sprite_get_width", {N(s)}).Real(), 12);
  EXPECT_EQ(Call("sprite_get_height", {N(s)}).Real(), 8);
  EXPECT_EQ(Call("sprite_get_xoffset", {N(s)}).Real(), 2);
  EXPECT_EQ(Sprite_Data(int32_t(s))->kind, kSpriteVector);
  // The extension is told in any case.
  std::filesystem::copy_file(dir / "save" / "shape.vxs", dir / "save" / "UPPER.VXS");
  const double upper = Call("sprite_add", {S("UPPER.VXS"), N(1), N(0), N(0), N(2), N(3)}).Real();
  ASSERT_GE(upper, 0);
  EXPECT_EQ(Sprite_Data(int32_t(upper))->kind, kSpriteVector);
  EXPECT_EQ(Call("sprite_get_number", {N(upper)}).Real(), 2);
  // Without masks it cannot become precise.
  Invoke("sprite_set_precise", {N(s), N(1)});
  EXPECT_NE(Error_LastText().find("no collision masks generated"), std::string::npos);
  // A file that is not a block makes no sprite.
  std::ofstream(dir / "save" / "junk.vxs") << "not vector data";
  EXPECT_EQ(Call("sprite_add", {S("junk.vxs"), N(1), N(0), N(0), N(0), N(0)}).Real(), -1);
  // sprite_replace reads every file as an image: a vector file does not load.
  EXPECT_EQ(Call("sprite_replace", {N(upper), S("shape.vxs"), N(1), N(0), N(0), N(0), N(0)}).Real(), 0);
  EXPECT_NE(Sprite_Data(int32_t(upper))->kind, kSpriteVector);
}

TEST_F(ResourceGroup, SpritesLoadFromImageStripsAndChangeInstancesBoxes) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("vm_resource_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "game");
  std::filesystem::create_directories(dir / "save");
  files::SetFolders({(dir / "game").string() + "/", "", (dir / "save").string() + "/"});
  std::vector<uint8_t> pixels(24 * 8 * 4, 0xFF);
  ASSERT_TRUE(write_png_file("strip.png", pixels.data(), 24, 8));

  const double a = Call("sprite_add", {S("strip.png"), N(3), N(0), N(0), N(2), N(3)}).Real();
  const double b = Call("sprite_add", {S("strip.png"), N(3), N(0), N(0), N(0), N(0), N(2), N(3)}).Real();
  EXPECT_NE(a, b);
  for (double s : {a, b}) {
    EXPECT_EQ(Call("sprite_get_number", {N(s)}).Real(), 3);
    EXPECT_EQ(Call("sprite_get_width", {N(s)}).Real(), 8);
    EXPECT_EQ(Call("sprite_get_height", {N(s)}).Real(), 8);
    EXPECT_EQ(Call("sprite_get_xoffset", {N(s)}).Real(), 2);
    EXPECT_EQ(Call("sprite_get_yoffset", {N(s)}).Real(), 3);
  }
  // A file that is not there makes no sprite and takes no index.
  const int32_t count = Sprite_Count();
  EXPECT_EQ(Call("sprite_add", {S("missing.png"), N(1), N(0), N(0), N(0), N(0)}).Real(), -1);
  EXPECT_EQ(Call("background_add", {S("missing.png"), N(0), N(0)}).Real(), -1);
  EXPECT_EQ(Sprite_Count(), count);
  // A file that is there but decodes to no image is a failure too: no new
  // background, and a replaced one answers 0 and keeps no texture.
  std::ofstream(dir / "save" / "junk.png") << "\x89PNG but nothing after";
  const int32_t backgrounds = Background_Count();
  EXPECT_EQ(Call("background_add", {S("junk.png"), N(0), N(0)}).Real(), -1);
  EXPECT_EQ(Background_Count(), backgrounds);
  const double good = Call("background_add", {S("strip.png"), N(0), N(0)}).Real();
  ASSERT_GE(good, 0);
  EXPECT_EQ(Call("background_replace", {N(good), S("junk.png"), N(0), N(0)}).Real(), 0);
  EXPECT_EQ(Background_Data(static_cast<int32_t>(good))->texture, -1);
  const double empty = Call("sprite_duplicate", {N(a)}).Real();
  EXPECT_EQ(Call("sprite_replace", {N(empty), S("strip.png"), N(2), N(0), N(0), N(1), N(1)}).Real(), 1);
  EXPECT_EQ(Call("sprite_get_width", {N(empty)}).Real(), 12);
  EXPECT_EQ(Call("sprite_replace", {N(99), S("strip.png"), N(2), N(0), N(0), N(1), N(1)}).Real(), -1);

  // Copies keep the frames and origin; assigning keeps the destination's name.
  const double copy = Call("sprite_duplicate", {N(a)}).Real();
  EXPECT_EQ(Call("sprite_get_number", {N(copy)}).Real(), 3);
  EXPECT_EQ(Call("sprite_get_yoffset", {N(copy)}).Real(), 3);
  Invoke("sprite_assign", {N(0), N(copy)});
  EXPECT_EQ(Call("sprite_get_width", {N(0)}).Real(), 8);
  EXPECT_EQ(Call("sprite_get_name", {N(0)}).Text(), "spr_player");
  Invoke("sprite_assign", {N(0), N(99)});
  EXPECT_NE(Error_LastText().find("Cannot assign to or from non-existing sprite"), std::string::npos);

  // A strip of every frame side by side.
  const double four = Call("sprite_add", {S("strip.png"), N(4), N(0), N(0), N(0), N(0)}).Real();
  Invoke("sprite_save_strip", {N(four), S("out.png")});
  std::vector<uint8_t> png;
  ASSERT_TRUE(LoadSave_ReadSaveFile("out.png", png));
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PNG_GetSize(png.data(), static_cast<uint32_t>(png.size()), &w, &h, false));
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 8);

  CInstance* i = Spawn(10, 10, 0);
  i->sprite_index = static_cast<int32_t>(a);
  i->bboxDirty = 0;
  Invoke("sprite_set_offset", {N(a), N(1), N(1)});
  EXPECT_EQ(i->bboxDirty, 1);
  std::filesystem::remove_all(dir);
}

TEST_F(ResourceGroup, BackgroundsAreMadeAndDeleted) {
  const double b = Call("background_create_colour", {N(16), N(8), N(0xFF)}).Real();
  EXPECT_EQ(Background_Count(), 1);  // exactly one background made
  EXPECT_EQ(Call("background_get_width", {N(b)}).Real(), 16);
  const double g = Call("background_create_gradient", {N(4), N(4), N(0), N(0xFFFFFF), N(1)}).Real();
  EXPECT_EQ(Background_Count(), 2);  // the gradient is the one new background
  EXPECT_EQ(Call("background_get_height", {N(g)}).Real(), 4);
  EXPECT_EQ(Call("background_delete", {N(b)}).Real(), 1);
  EXPECT_EQ(Call("background_exists", {N(b)}).Real(), 0);
  EXPECT_EQ(Call("background_delete", {N(b)}).Real(), 0);
  EXPECT_NE(Error_LastText().find("Trying to delete non-existing background."), std::string::npos);
  EXPECT_EQ(Call("background_duplicate", {N(b)}).Real(), -1);
}

// Assigning into the slot of a deleted background or path gives the slot a
// new resource copied from the source; an index past the end of the list is
// refused.
TEST_F(ResourceGroup, AssigningIntoADeletedSlotFillsIt) {
  const double src = Call("background_create_colour", {N(16), N(8), N(0xFF)}).Real();
  const double gone = Call("background_create_colour", {N(2), N(2), N(0)}).Real();
  ASSERT_EQ(Call("background_delete", {N(gone)}).Real(), 1);
  std::string before = Error_LastText();
  Invoke("background_assign", {N(gone), N(src)});
  EXPECT_EQ(Error_LastText(), before) << "nothing is reported";
  EXPECT_EQ(Call("background_exists", {N(gone)}).Real(), 1);
  EXPECT_EQ(Call("background_get_width", {N(gone)}).Real(), 16);
  Invoke("background_assign", {N(gone + 5), N(src)});
  EXPECT_NE(Error_LastText().find("Error assigning a background."), std::string::npos);
  EXPECT_EQ(Call("background_exists", {N(gone + 5)}).Real(), 0);

  const double p = Call("path_add").Real();
  Invoke("path_add_point", {N(p), N(0), N(0), N(100)});
  Invoke("path_add_point", {N(p), N(50), N(0), N(100)});
  const double q = Call("path_add").Real();
  ASSERT_EQ(Call("path_delete", {N(q)}).Real(), 1);
  before = Error_LastText();
  Invoke("path_assign", {N(q), N(p)});
  EXPECT_EQ(Error_LastText(), before) << "nothing is reported";
  EXPECT_EQ(Call("path_exists", {N(q)}).Real(), 1);
  EXPECT_EQ(Call("path_get_number", {N(q)}).Real(), 2);
  Invoke("path_assign", {N(q + 5), N(p)});
  EXPECT_NE(Error_LastText().find("Error assigning a path."), std::string::npos);
}

TEST_F(ResourceGroup, PathsAreBuiltAndAppended) {
  const double p = Call("path_add").Real();
  const double q = Call("path_add").Real();
  EXPECT_NE(p, q);
  Invoke("path_set_closed", {N(p), N(0)});
  Invoke("path_add_point", {N(p), N(0), N(0), N(100)});
  Invoke("path_add_point", {N(p), N(100), N(0), N(100)});
  EXPECT_EQ(Call("path_get_number", {N(p)}).Real(), 2);
  EXPECT_FLOAT_EQ(static_cast<float>(Call("path_get_length", {N(p)}).Real()), 100);
  EXPECT_FLOAT_EQ(static_cast<float>(Call("path_get_time", {N(p), N(0.5)}).Real()),
                  static_cast<float>(0.5 * Path_Find(static_cast<int32_t>(p))->GetTime()));
  EXPECT_FLOAT_EQ(static_cast<float>(Call("path_get_x", {N(p), N(0.25)}).Real()), 25);
  EXPECT_EQ(Call("path_get_point_x", {N(p), N(1)}).Real(), 100);

  // A missing path answers -1 without reading the position.
  EXPECT_EQ(Call("path_get_point_x", {N(77), N(1)}).Real(), -1);
  EXPECT_EQ(Call("path_get_y", {N(77), N(0.5)}).Real(), -1);
  Invoke("path_append", {N(77), N(p)});
  EXPECT_NE(Error_LastText().find("Appending to non-existing path."), std::string::npos);
  Invoke("path_append", {N(p), N(77)});
  EXPECT_NE(Error_LastText().find("Appending a non-existing path."), std::string::npos);
  EXPECT_EQ(Call("path_get_number", {N(p)}).Real(), 2);
  Invoke("path_append", {N(q), N(p)});
  EXPECT_EQ(Call("path_get_number", {N(q)}).Real(), 2);
  EXPECT_EQ(Call("path_get_name", {N(q)}).Text(), "__newpath" + std::to_string(static_cast<int>(q)));
  // A path assigned to itself is refused (said twice: by the list, then by
  // the built-in) and keeps its points.
  Invoke("path_assign", {N(p), N(p)});
  EXPECT_NE(Error_LastText().find("Error assigning a path."), std::string::npos);
  EXPECT_EQ(Call("path_get_number", {N(p)}).Real(), 2);
  EXPECT_EQ(Call("path_delete", {N(q)}).Real(), 1);
  EXPECT_EQ(Call("path_delete", {N(q)}).Real(), 0);
  EXPECT_NE(Error_LastText().find("Trying to delete non-existing path."), std::string::npos);
  EXPECT_EQ(Call("path_add").Real(), q + 1) << "a deleted path's index is not used again";
}

TEST_F(ResourceGroup, TimelineMomentsStayInStepOrder) {
  Script_Set(0, new CScript("scr_tick"));
  const double t = Call("timeline_add").Real();
  // The first timeline of a game without timelines is 0, named from its index.
  EXPECT_EQ(t, 0);
  EXPECT_EQ(Call("timeline_get_name", {N(t)}).Text(), "__newtimeline0");
  // The last moment's time of a timeline without moments reads as 0.
  EXPECT_EQ(Call("timeline_max_moment", {N(t)}).Real(), 0);
  EXPECT_EQ(Call("timeline_size", {N(t)}).Real(), 0);
  Invoke("timeline_moment_add_script", {N(t), N(30), N(0)});
  Invoke("timeline_moment_add_script", {N(t), N(10), N(0)});
  Invoke("timeline_moment_add_script", {N(t), N(30), N(0)});  // a moment at 30 exists: no change
  EXPECT_EQ(Call("timeline_size", {N(t)}).Real(), 2);
  EXPECT_EQ(Call("timeline_max_moment", {N(t)}).Real(), 30);
  // A moment is made for a script index that names no script; it holds no code.
  Invoke("timeline_moment_add_script", {N(t), N(20), N(99)});
  EXPECT_EQ(Call("timeline_size", {N(t)}).Real(), 3);
  ASSERT_NE(Timeline_Find(static_cast<int32_t>(t)), nullptr);
  EXPECT_EQ(Timeline_Find(static_cast<int32_t>(t))->moments[1].time, 20);
  EXPECT_EQ(Timeline_Find(static_cast<int32_t>(t))->moments[1].code, nullptr);
  // A script added at the step of an existing moment joins that moment, also
  // when the moment holds no code; no moment is made.
  Script_Set(1, new CScript("scr_other"));
  Invoke("timeline_moment_add_script", {N(t), N(20), N(1)});
  EXPECT_EQ(Call("timeline_size", {N(t)}).Real(), 3);
  EXPECT_EQ(Timeline_Find(static_cast<int32_t>(t))->moments[1].code, nullptr);
  EXPECT_EQ(Timeline_Find(static_cast<int32_t>(t))->moments[1].addedScripts, std::vector<int32_t>{1});
  Invoke("timeline_moment_clear", {N(t), N(15)});  // no moment at 15: no change
  EXPECT_EQ(Call("timeline_size", {N(t)}).Real(), 3);
  Invoke("timeline_moment_clear", {N(t), N(20)});
  EXPECT_EQ(Call("timeline_size", {N(t)}).Real(), 2);
  Invoke("timeline_moment_clear", {N(t), N(30)});
  EXPECT_EQ(Call("timeline_max_moment", {N(t)}).Real(), 10);
  EXPECT_EQ(Call("timeline_delete", {N(t)}).Real(), 1);
  EXPECT_EQ(Call("timeline_exists", {N(t)}).Real(), 0);
  // A new timeline goes at the end, named after its index; the deleted
  // one's index names nothing for good.
  const double u = Call("timeline_add").Real();
  EXPECT_EQ(Call("timeline_add").Real(), u + 1);
  EXPECT_EQ(u, t + 1);
  EXPECT_EQ(Call("timeline_exists", {N(t)}).Real(), 0);
  EXPECT_EQ(Call("timeline_get_name", {N(u)}).Text(), "__newtimeline" + std::to_string(static_cast<int>(u)));
}

// Moment code that says when it is deleted.
struct WatchedCode : CCode {
  explicit WatchedCode(bool* deleted) : CCode(wt::kEventCode, false), deleted(deleted) {}
  ~WatchedCode() override { *deleted = true; }
  bool* deleted;
};

// A moment that clears or deletes its own timeline keeps its code until it
// has run to the end.
TEST_F(ResourceGroup, MomentCodeOutlivesTheMomentThatFreesIt) {
  const char* const freers[] = {"timeline_clear", "timeline_moment_clear", "timeline_delete"};
  for (const char* freer : freers) {
    const bool byMoment = std::string(freer) == "timeline_moment_clear";
    SCOPED_TRACE(freer);
    auto* t = new CTimeline();
    bool deleted = false;
    t->moments.push_back({5, new WatchedCode(&deleted)});
    const int32_t index = Timeline_Add(t);
    bool ran = false;
    Attach(index, kEventTimeline, 5, [&](CInstance*, CInstance*) {
      Invoke(freer, byMoment ? std::vector<RValue>{N(index), N(5)} : std::vector<RValue>{N(index)});
      EXPECT_FALSE(deleted);
      ran = true;
    });
    CInstance* self = Spawn(0, 0, 0);
    PerformTimelineMoment(self, self, index, 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(deleted);
    Timeline_Set(index, nullptr);
  }
}

// A moment added for a script is a call of that script with no arguments:
// it sees no argument registers of whatever ran before it, and those come
// back after it. The current event is the timeline's moment meanwhile.
struct MomentSeen {
  int runs = 0;
  int32_t argumentCount = -1;
  int argument0Kind = -1;
  int32_t eventType = -1, eventNumber = -1, eventObject = -1;
};
MomentSeen g_momentSeen;
void SeeMoment() {
  ++g_momentSeen.runs;
  g_momentSeen.argumentCount = g_Call.argumentCount;
  g_momentSeen.argument0Kind = g_Call.arguments[0].Kind();
  g_momentSeen.eventType = g_WorldGame.eventType;
  g_momentSeen.eventNumber = g_WorldGame.eventSubtype;
  g_momentSeen.eventObject = g_WorldGame.eventObject;
}

TEST_F(ResourceGroup, AScriptMomentRunsAsACallWithoutArguments) {
  auto* script = new CScript("scr_moment");
  script->LoadFromChunk("scr_moment", wt::kEventCode);
  Script_Set(0, script);
  Script_SetFunction(0, [](CInstance*, CInstance*, RValue* result, int, RValue**) {
    SeeMoment();
    return result;
  });
  const int32_t t = static_cast<int32_t>(Call("timeline_add").Real());
  Invoke("timeline_moment_add_script", {N(t), N(5), N(0)});
  // The script's code run as an event would come here instead.
  Attach(t, kEventTimeline, 5, [](CInstance*, CInstance*) { SeeMoment(); });
  g_momentSeen = {};
  RValue_Release(&g_Call.arguments[0]);
  g_Call.arguments[0] = MakeReal(7);
  g_Call.argumentCount = 2;
  CInstance* self = Spawn(0, 0, 0);
  PerformTimelineMoment(self, self, t, 0);
  EXPECT_EQ(g_momentSeen.runs, 1);
  EXPECT_EQ(g_momentSeen.argumentCount, 0);
  EXPECT_EQ(g_momentSeen.argument0Kind, KIND_UNDEFINED);
  EXPECT_EQ(g_momentSeen.eventType, kEventTimeline);
  EXPECT_EQ(g_momentSeen.eventNumber, 5);
  EXPECT_EQ(g_momentSeen.eventObject, t);
  EXPECT_EQ(g_Call.argumentCount, 2);
  EXPECT_EQ(g_Call.arguments[0].real, 7);
  RValue_Release(&g_Call.arguments[0]);
  g_Call.arguments[0] = MakeUndefined();
  g_Call.argumentCount = 0;
}

// A script added at the step of a moment runs after what the moment ran
// before, and scripts added at one step run in the order they were added.
std::vector<std::string> g_momentRuns;
template <int Script>
RValue* RecordScriptRun(CInstance*, CInstance*, RValue* result, int, RValue**) {
  g_momentRuns.emplace_back("scr" + std::to_string(Script));
  return result;
}

TEST_F(ResourceGroup, ScriptsAddedToAMomentRunAfterIt) {
  for (int k = 0; k < 3; ++k) {
    const std::string name = "scr" + std::to_string(k);
    auto* script = new CScript(name.c_str());
    script->LoadFromChunk(name.c_str(), wt::kEventCode);
    Script_Set(k, script);
  }
  Script_SetFunction(0, RecordScriptRun<0>);
  Script_SetFunction(1, RecordScriptRun<1>);
  Script_SetFunction(2, RecordScriptRun<2>);
  // A moment of the package (code run as an event) at step 5.
  auto* timeline = new CTimeline();
  timeline->moments.push_back({5, new CCode(wt::kEventCode, false)});
  const int32_t t = Timeline_Add(timeline);
  Attach(t, kEventTimeline, 5, [](CInstance*, CInstance*) { g_momentRuns.emplace_back("moment"); });
  Invoke("timeline_moment_add_script", {N(t), N(5), N(1)});
  Invoke("timeline_moment_add_script", {N(t), N(5), N(0)});
  // A moment made for a script at step 9, then two more scripts at 9.
  Invoke("timeline_moment_add_script", {N(t), N(9), N(2)});
  Invoke("timeline_moment_add_script", {N(t), N(9), N(0)});
  Invoke("timeline_moment_add_script", {N(t), N(9), N(1)});
  ASSERT_EQ(Call("timeline_size", {N(t)}).Real(), 2);
  CInstance* self = Spawn(0, 0, 0);
  g_momentRuns.clear();
  PerformTimelineMoment(self, self, t, 0);
  EXPECT_EQ(g_momentRuns, (std::vector<std::string>{"moment", "scr1", "scr0"}));
  g_momentRuns.clear();
  PerformTimelineMoment(self, self, t, 1);
  EXPECT_EQ(g_momentRuns, (std::vector<std::string>{"scr2", "scr0", "scr1"}));
  // A moment that clears its own timeline still runs the scripts it held.
  Attach(t, kEventTimeline, 5, [t](CInstance*, CInstance*) {
    g_momentRuns.emplace_back("moment");
    Invoke("timeline_clear", {N(t)});
  });
  g_momentRuns.clear();
  PerformTimelineMoment(self, self, t, 0);
  EXPECT_EQ(g_momentRuns, (std::vector<std::string>{"moment", "scr1", "scr0"}));
  EXPECT_EQ(Call("timeline_size", {N(t)}).Real(), 0);
}

TEST_F(ResourceGroup, ObjectParentsRefuseCycles) {
  Invoke("object_set_parent", {N(1), N(0)});
  EXPECT_EQ(Call("object_get_parent", {N(1)}).Real(), 0);
  EXPECT_EQ(Call("object_is_ancestor", {N(1), N(0)}).Real(), 1);
  Invoke("object_set_parent", {N(0), N(1)});
  EXPECT_NE(Error_LastText().find("Creating a cycle in the parent relation."), std::string::npos);
  EXPECT_EQ(Call("object_get_parent", {N(0)}).Real(), -1);
  Invoke("object_set_parent", {N(1), N(42)});
  EXPECT_NE(Error_LastText().find("Setting a non-existing parent."), std::string::npos);
  EXPECT_EQ(Call("object_get_parent", {N(1)}).Real(), 0);
  Invoke("object_set_solid", {N(1), N(1)});
  Invoke("object_set_visible", {N(1), N(0)});
  EXPECT_EQ(Object_Find(1)->flags, kObjectSolid);
}

// A negative parent leaves the object without one: it stops inheriting its
// former parent's events at once.
TEST_F(ResourceGroup, ANegativeParentDropsTheInheritedEvents) {
  On(0, kEventStep, 0);
  Invoke("object_set_parent", {N(1), N(0)});
  const auto steps = [] {
    const std::vector<int32_t>& step = Object_EventList(kEventStep, 0);
    return std::find(step.begin(), step.end(), 1) != step.end();
  };
  ASSERT_TRUE(steps());
  Invoke("object_set_parent", {N(1), N(-5)});
  EXPECT_EQ(Call("object_get_parent", {N(1)}).Real(), -1);
  EXPECT_EQ(Call("object_is_ancestor", {N(1), N(0)}).Real(), 0);
  EXPECT_EQ(Object_Find(1)->GetEventRecursive(kEventStep, 0), nullptr);
  EXPECT_FALSE(steps());
}

// object_event_clear: an event type outside 0 .. 11 or a negative number is
// a fatal error; a real event keeps its handler and its place in the lists.
TEST_F(ResourceGroup, ObjectEventClearRefusesBadEventsAndKeepsTheEvent) {
  const double bad[][3] = {{0, 12, 0}, {0, -1, 0}, {0, kEventStep, -1}, {9, 12, 0}};
  for (const auto& args : bad) {
    SCOPED_TRACE(args[1]);
    Error_ClearAborting();
    Invoke("object_event_clear", {N(args[0]), N(args[1]), N(args[2])});
    EXPECT_TRUE(Error_Aborting());
    EXPECT_NE(Error_LastText().find("Invalid event argument"), std::string::npos);
  }
  Error_ClearAborting();
  On(0, kEventStep, 0);
  Object_Lists_Build();
  Invoke("object_event_clear", {N(0), N(kEventStep), N(0)});
  Invoke("object_event_clear", {N(9), N(kEventStep), N(0)});  // no such object: nothing
  EXPECT_FALSE(Error_Aborting());
  EXPECT_NE(Object_Find(0)->GetEvent(kEventStep, 0), nullptr);
  const std::vector<int32_t>& step = Object_EventList(kEventStep, 0);
  EXPECT_NE(std::find(step.begin(), step.end(), 0), step.end());
}

TEST_F(ResourceGroup, RoomTilesCarryTheirAlphaInTheBlend) {
  Background_Set(0, new CBackground());
  Invoke("room_tile_add_ext", {N(0), N(0), N(0), N(0), N(8), N(8), N(0), N(0), N(0), N(1), N(1), N(2)});
  Invoke("room_tile_add_ext", {N(0), N(0), N(0), N(0), N(8), N(8), N(0), N(0), N(0), N(1), N(1), N(0.5)});
  Invoke("room_tile_add", {N(0), N(0), N(0), N(0), N(8), N(8), N(0), N(0), N(0)});
  const std::vector<package::TileDef>& defs = *Room_Data(0)->tileDefs;
  ASSERT_EQ(defs.size(), 3u);
  EXPECT_EQ(defs[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(defs[1].colour >> 24, 127u);
  EXPECT_EQ(defs[2].colour, 0xFFFFFFFFu);
  EXPECT_EQ(Call("room_tile_add", {N(0), N(5), N(0), N(0), N(8), N(8), N(0), N(0), N(0)}).Real(), -1);
  EXPECT_NE(Error_LastText().find("Background does not exist."), std::string::npos);
}

TEST_F(ResourceGroup, RoomsAndObjectsAddedAndChanged) {
  const double r = Call("room_add").Real();
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Call("room_exists", {N(r)}).Real(), 1);
  std::vector<RValue> view{N(r), N(2), N(1)};
  for (int k = 0; k < 13; ++k) view.push_back(N(k + 10));
  Invoke("room_set_view", view);
  const RoomView& v = *Room_Data(1)->views[2];
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.xview, 10);
  EXPECT_EQ(v.object, 22);
  std::vector<RValue> missing{N(9), N(2), N(1)};
  for (int k = 0; k < 13; ++k) missing.push_back(N(0));
  Invoke("room_set_view", missing);  // no such room: nothing happens
  Invoke("room_set_background", {N(r), N(1), N(1), N(0), N(3), N(4), N(5), N(0), N(1), N(0), N(0), N(0.5)});
  EXPECT_EQ(Room_Data(1)->backgrounds[1]->index, 3);
  EXPECT_FALSE(Room_Data(1)->backgrounds[1]->htiled);
  EXPECT_FLOAT_EQ(Room_Data(1)->backgrounds[1]->alpha, 0.5f);

  const double o = Call("object_add").Real();
  EXPECT_EQ(Call("object_exists", {N(o)}).Real(), 1);
  EXPECT_EQ(Call("object_delete", {N(o)}).Real(), 1);
  EXPECT_EQ(Call("object_exists", {N(o)}).Real(), 0);
  EXPECT_EQ(Call("object_delete", {N(o)}).Real(), 0);
  EXPECT_NE(Error_LastText().find("Trying to delete non-existing object."), std::string::npos);
  Spawn(0, 0, 0);
  EXPECT_EQ(Call("object_delete", {N(0)}).Real(), 0);  // still has an instance
}

// An instance off its object's lists still holds the object: deactivated, in
// a persistent room that was left, or waiting to join it after a change.
TEST_F(ResourceGroup, ObjectDeleteKeepsObjectsOfInstancesOffTheirLists) {
  Room(1, {{1, 200001}}, /*persistent=*/true);
  struct Case {
    const char* name;
    std::function<void()> place;
    std::function<void()> revisit;
  };
  const Case cases[] = {
      {"deactivated",
       [] {
         g_WorldGame.room->AddInstance(0, 0, 1)->deactivated = 1;
         g_WorldGame.room->UpdateActivation();
       },
       [] {
         g_WorldGame.room->deactivatedList.head->deactivated = 0;
         g_WorldGame.room->UpdateActivation();
       }},
      {"stored room",
       [] {
         EndRoom(false);
         StartRoom(1, false);
         EndRoom(false);
         StartRoom(0, false);
       },
       [] {
         EndRoom(false);
         StartRoom(1, false);
       }},
      {"changing object", [] { g_WorldGame.room->AddInstance(0, 0, 0)->ChangeObject(1); }, [] { UpdateActiveLists(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.place();
    ASSERT_EQ(Object_Find(1)->allInstances.count, 0);
    EXPECT_EQ(Call("object_delete", {N(1)}).Real(), 0);
    ASSERT_NE(Object_Find(1), nullptr);
    c.revisit();
    EXPECT_EQ(Object_Find(1)->allInstances.count, 1);
    g_WorldGame.room->DeleteAllInstances();
    if (g_WorldGame.roomIndex != 0) {
      EndRoom(false);
      StartRoom(0, false);
    }
  }
}

// A script that records what it was called with and returns a string.
int g_seenArgc = -1;
int32_t g_seenArgumentCount = -1;
std::string g_seenArgument14;
RValue* RecordingScript(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  g_seenArgc = argc;
  g_seenArgumentCount = g_Call.argumentCount;
  // The arguments are the current ones: the built-in variable reads them.
  RValue fourteenth = MakeUndefined();
  Variable_GetValue_Direct(nullptr, Variable_BuiltIn_Find("argument14"), ARRAY_INDEX_NONE, &fourteenth);
  g_seenArgument14 = fourteenth.Kind() == KIND_STRING ? RValue_GetText(&fourteenth) : "not a string";
  RValue_Release(&fourteenth);
  RValue_SetString(result, argc > 0 && args[0]->Kind() == KIND_STRING ? RValue_GetText(args[0]) : "none");
  return result;
}

TEST_F(ResourceGroup, ScriptExecutePassesAtMostFifteenArgumentsAndSharesTheResult) {
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Init();
  Script_Set(3, new CScript("scr_record"));
  Script_SetFunction(3, RecordingScript);
  g_Call.argumentCount = 2;
  RValue callers = S("the caller's");
  RValue_Copy(&g_Call.arguments[14], &callers);
  RValue text = S("passed along");
  std::vector<RValue> args{N(3)};
  for (int k = 0; k < 19; ++k) {
    RValue copy = MakeUndefined();
    RValue_Copy(&copy, &text);
    args.push_back(copy);
  }
  const int32_t before = text.str->references;
  {
    CallResult call("script_execute", args);
    EXPECT_EQ(g_seenArgc, 15);
    EXPECT_EQ(g_seenArgumentCount, 15);
    EXPECT_EQ(g_seenArgument14, "passed along");
    EXPECT_EQ(g_Call.argumentCount, 2);  // restored
    EXPECT_STREQ(RValue_GetText(&g_Call.arguments[14]), "the caller's") << "the caller's arguments come back";
    EXPECT_EQ(call.Text(), "passed along");
    // The copies made for the script are released again.
    EXPECT_EQ(text.str->references, before);
  }
  RValue_Release(&text);
  RValue_Release(&g_Call.arguments[14]);
  RValue_Release(&callers);

  CallResult missing("script_execute", {N(-1)});
  EXPECT_TRUE(missing.IsUndefined());
  EXPECT_NE(Error_LastText().find("Trying to execute non-existing script."), std::string::npos);
  Variable_BuiltIn_Free();
}

// A function object of the script object model is handed to the model with
// the other arguments; its answer is the call's result, and no script runs.
TEST_F(ResourceGroup, ScriptExecuteHandsAFunctionObjectToTheObjectModel) {
  static int handedArgc;
  handedArgc = -1;
  const InterpreterInterface saved = Interpreter();
  InterpreterInterface table = saved;
  table.callValue = [](CInstance*, const RValue* function, int32_t argc, RValue*, RValue* result) {
    if (function->Kind() != KIND_STRING) return false;  // stands in for a function object
    handedArgc = argc;
    *result = MakeReal(7);
    return true;
  };
  Interpreter_Install(table);
  CallResult handed("script_execute", {S("a function"), N(1), N(2)});
  EXPECT_EQ(handedArgc, 2);
  EXPECT_EQ(handed.Real(), 7);
  CallResult number("script_execute", {N(-1), N(1)});
  EXPECT_TRUE(number.IsUndefined()) << "a number names a script";
  EXPECT_NE(Error_LastText().find("Trying to execute non-existing script."), std::string::npos);
  Interpreter_Install(saved);
}

}  // namespace

// Fonts: TrueType files from the game's folder only, sprite fonts, replacing
// and deleting, and the answers for a missing font.
TEST_F(ResourceGroup, FontsAreAddedReplacedAndDeleted) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vm_fonts_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "game");
  std::filesystem::create_directories(dir / "save");
  files::SetFolders({(dir / "game").string() + "/", "", (dir / "save").string() + "/"});
  const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_TRUE(std::filesystem::exists(face));
  std::filesystem::copy_file(face, dir / "game" / "face.ttf");
  {
    std::ofstream junk(dir / "game" / "junk.ttf", std::ios::binary);
    junk << "not a font";
  }

  const double f = Call("font_add", {S("face.ttf"), N(14), N(1), N(0), N(32), N(127)}).Real();
  ASSERT_GE(f, 0);
  EXPECT_EQ(Call("font_exists", {N(f)}).Real(), 1);
  const std::string added = "__newfont" + std::to_string(static_cast<int>(f));
  EXPECT_EQ(Call("font_get_name", {N(f)}).Text(), added);
  EXPECT_EQ(Call("font_get_fontname", {N(f)}).Text(), "face.ttf");
  EXPECT_EQ(Call("font_get_size", {N(f)}).Real(), 14);
  EXPECT_EQ(Call("font_get_bold", {N(f)}).Real(), 1);
  EXPECT_EQ(Call("font_get_italic", {N(f)}).Real(), 0);
  EXPECT_EQ(Call("font_get_first", {N(f)}).Real(), 32);
  EXPECT_EQ(Call("font_get_last", {N(f)}).Real(), 127);

  // Files that cannot be read or are no font, and files outside the game's
  // folders, give no font.
  for (const char* name : {"missing.ttf", "junk.ttf", "../game/../../etc/passwd", face.c_str()}) {
    EXPECT_EQ(Call("font_add", {S(name), N(12), N(0), N(0), N(32), N(127)}).Real(), -1) << name;
  }

  EXPECT_EQ(Call("font_replace", {N(f), S("face.ttf"), N(20), N(0), N(1), N(48), N(57)}).Real(), 1);
  EXPECT_EQ(Call("font_get_size", {N(f)}).Real(), 20);
  EXPECT_EQ(Call("font_get_italic", {N(f)}).Real(), 1);
  EXPECT_EQ(Call("font_replace", {N(f), S("missing.ttf"), N(9), N(0), N(0), N(32), N(127)}).Real(), 0);
  EXPECT_EQ(Call("font_get_size", {N(f)}).Real(), 20);  // a failed replace keeps the font
  EXPECT_EQ(Call("font_get_name", {N(f)}).Text(), added) << "a replaced font keeps its name";
  EXPECT_EQ(Call("asset_get_type", {S(added.c_str())}).Real(), 7);
  EXPECT_EQ(Call("asset_get_index", {S(added.c_str())}).Real(), f);
  EXPECT_EQ(Call("asset_get_index", {S("face.ttf")}).Real(), -1) << "a typeface is no resource name";

  // Sprite 0 has 3 frames: a sprite font maps characters to them, through
  // the code-page table from a first character (0-127 to themselves, 128-255
  // to '?'), and from the code points themselves when it replaces a font.
  // Character 0 is no character: its frame stays out of the font.
  const double sf = Call("font_add_sprite", {N(0), N(65), N(0), N(1)}).Real();
  EXPECT_EQ(sf, f + 1) << "the fonts that could not be made took no index";
  EXPECT_EQ(Call("font_exists", {N(sf)}).Real(), 1);
  using Glyphs = std::vector<std::pair<int, int>>;  // (character, frame), the space the font adds left out
  auto glyphsOf = [](double font) {
    Glyphs out;
    for (const FontGlyph& g : Font_Data(static_cast<int32_t>(font))->Glyphs()) {
      if (g.ch != 32) out.emplace_back(g.ch, g.width);
    }
    return out;
  };
  EXPECT_EQ(glyphsOf(sf), (Glyphs{{'A', 0}, {'B', 1}, {'C', 2}}));
  const double high = Call("font_add_sprite", {N(0), N(200), N(0), N(1)}).Real();
  EXPECT_EQ(glyphsOf(high), (Glyphs{{'?', 0}, {'?', 1}, {'?', 2}}));
  const double zero = Call("font_add_sprite", {N(0), N(0), N(0), N(1)}).Real();
  EXPECT_EQ(glyphsOf(zero), (Glyphs{{1, 1}, {2, 2}}));
  EXPECT_EQ(Call("font_replace_sprite", {N(high), N(0), N(200), N(0), N(1)}).Real(), 1);
  EXPECT_EQ(glyphsOf(high), (Glyphs{{200, 0}, {201, 1}, {202, 2}}));
  Invoke("font_delete", {N(high)});
  Invoke("font_delete", {N(zero)});
  const double none = Call("font_add_sprite_ext", {N(9), S("abc"), N(0), N(1)}).Real();
  EXPECT_EQ(none, -1);
  EXPECT_NE(Error_LastText().find("Trying to create font from non-existing sprite."), std::string::npos);
  EXPECT_EQ(Call("font_replace_sprite", {N(sf), N(9), N(65), N(0), N(1)}).Real(), 0);
  EXPECT_NE(Error_LastText().find("Trying to replace font from non-existing sprite."), std::string::npos);
  EXPECT_EQ(Call("font_exists", {N(sf)}).Real(), 1);
  EXPECT_EQ(Call("font_replace_sprite_ext", {N(sf), N(0), S("xyz"), N(0), N(1)}).Real(), 1);
  EXPECT_EQ(Call("font_replace_sprite_ext", {N(77), N(0), S("xyz"), N(0), N(1)}).Real(), 0);
  EXPECT_NE(Error_LastText().find("Trying to replace non-existing font."), std::string::npos);

  EXPECT_EQ(Call("font_delete", {N(f)}).Real(), 1);
  EXPECT_EQ(Call("font_delete", {N(f)}).Real(), 0);
  EXPECT_NE(Error_LastText().find("Trying to delete non-existing font."), std::string::npos);
  EXPECT_EQ(Call("font_replace", {N(f), S("face.ttf"), N(9), N(0), N(0), N(32), N(127)}).Real(), 0);
  struct Case {
    const char* name;
    double expected;
  } missing[] = {
      {"font_exists", 0}, {"font_get_size", 0}, {"font_get_bold", -1}, {"font_get_first", -1}, {"font_get_last", -1}};
  for (const Case& c : missing) EXPECT_EQ(Call(c.name, {N(f)}).Real(), c.expected) << c.name;
  EXPECT_EQ(Call("font_get_name", {N(f)}).Text(), "<undefined>");
  EXPECT_EQ(Call("font_get_fontname", {N(f)}).Text(), "");
  // A deleted font's index names nothing for good: the next font goes at
  // the end.
  EXPECT_EQ(Call("font_add", {S("face.ttf"), N(12), N(0), N(0), N(32), N(127)}).Real(), sf + 3);
  EXPECT_EQ(Call("font_exists", {N(f)}).Real(), 0);
  std::filesystem::remove_all(dir);
}

// Without a readable source the new asset still exists, empty; a sprite
// without frames saves nothing and does not fail hard.
TEST_F(ResourceGroup, AssetsFromUnreadablePixelsAndEmptySprites) {
  const double s = Call("sprite_create_from_surface", {N(5), N(0), N(0), N(8), N(8), N(0), N(0), N(0), N(0)}).Real();
  EXPECT_EQ(Call("sprite_exists", {N(s)}).Real(), 1);
  EXPECT_EQ(Call("sprite_get_number", {N(s)}).Real(), 0);
  const double b = Call("background_create_from_surface", {N(5), N(0), N(0), N(8), N(8), N(0), N(0)}).Real();
  EXPECT_EQ(Call("background_exists", {N(b)}).Real(), 1);
  Invoke("sprite_add_from_surface", {N(0), N(5), N(0), N(0), N(8), N(8), N(0), N(0)});
  EXPECT_EQ(Call("sprite_get_number", {N(0)}).Real(), 3);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vm_save_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "save");
  files::SetFolders({(dir / "save").string() + "/", "", (dir / "save").string() + "/"});
  for (int frame : {0, 5, -1}) Call("sprite_save", {N(s), N(frame), S("empty.png")});
  Invoke("sprite_save_strip", {N(s), S("strip.png")});
  EXPECT_FALSE(std::filesystem::exists(dir / "save" / "empty.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "save" / "strip.png"));
  std::filesystem::remove_all(dir);
}

// ---- sprites and backgrounds with textures on the recording device ----

namespace {

// Pixels as 0xAARRGGBB words, written as a PNG into the save area.
void WritePng(const char* name, const std::vector<uint32_t>& argb, int32_t w, int32_t h) {
  std::vector<uint8_t> rgba;
  for (uint32_t p : argb) {
    for (int shift : {16, 8, 0, 24}) rgba.push_back(static_cast<uint8_t>(p >> shift));
  }
  ASSERT_TRUE(write_png_file(name, rgba.data(), w, h)) << name;
}

// The recording device makes real textures for the sprites and backgrounds
// made here, and its harness captures the debug console.
class ResourceTextures : public ResourceGroup {
 protected:
  void SetUp() override {
    g_GfxGame.createTexturesOnDemand = false;
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    dir = std::filesystem::temp_directory_path() / ("vm_resource_tex_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "game");
    std::filesystem::create_directories(dir / "save");
    files::SetFolders({(dir / "game").string() + "/", "", (dir / "save").string() + "/"});
    ResourceGroup::SetUp();
  }
  void TearDown() override {
    ResourceGroup::TearDown();
    GR_Surface_DropTargets();
    GR_Texture_FreeAll();
    g_GfxGame.createTexturesOnDemand = false;
    std::filesystem::remove_all(dir);
  }
  // A sprite from a strip of `frames` frames, without background removal.
  double AddSprite(const char* file, int frames) {
    return Call("sprite_add", {S(file), N(frames), N(0), N(0), N(0), N(0)}).Real();
  }
  // The device texture behind a sprite frame (0xAARRGGBB per texel).
  static uint32_t Texel(double sprite, int frame, int x, int y) {
    const CSprite* s = Sprite_Data(static_cast<int32_t>(sprite));
    TextureRecord* r = s ? GR_Texture_GetRecord(s->GetTextureId(frame)) : nullptr;
    if (!r || !r->texture) return 0xDEADBEEF;
    platform::gfx::LockedRect lr;
    if (r->texture->LockRect(&lr, nullptr, platform::gfx::LOCK_READONLY) != platform::gfx::kOk) return 0xDEADBEEF;
    uint32_t texel;
    std::memcpy(&texel, static_cast<const uint8_t*>(lr.bits) + y * lr.pitch + x * 4, 4);
    r->texture->UnlockRect();
    return texel;
  }
  static bool Created(int32_t texture) {
    const TextureRecord* r = GR_Texture_GetRecord(texture);
    return r && r->texture;
  }
  std::string Log() const { return harness.debug.text; }

  platform::gfx::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
  std::filesystem::path dir;
};

// An image file keeps its own alpha in a background unless the background
// colour is removed, which starts from the opaque image: background_add and
// background_replace alike.
TEST_F(ResourceTextures, BackgroundFilesKeepTheirAlphaUnlessTheBackgroundIsRemoved) {
  WritePng("alpha.png", {0xFF0000FFu, 0x80FF0000u}, 2, 1);  // opaque blue, half-transparent red
  auto alpha = [](double b, int x) -> int {
    const CBackground* bg = Background_Data(static_cast<int32_t>(b));
    const CBitmap32* bitmap = bg ? bg->GetBitmap() : nullptr;
    return bitmap ? static_cast<int>(bitmap->GetData()[x] >> 24) : -1;
  };
  const double kept = Call("background_add", {S("alpha.png"), N(0), N(0)}).Real();
  const double removed = Call("background_add", {S("alpha.png"), N(1), N(0)}).Real();
  EXPECT_EQ(alpha(kept, 1), 0x80);
  EXPECT_EQ(alpha(kept, 0), 0xFF);
  EXPECT_EQ(alpha(removed, 1), 0xFF);
  ASSERT_EQ(Call("background_replace", {N(removed), S("alpha.png"), N(0), N(0)}).Real(), 1);
  EXPECT_EQ(alpha(removed, 1), 0x80);
  ASSERT_EQ(Call("background_replace", {N(kept), S("alpha.png"), N(1), N(0)}).Real(), 1);
  EXPECT_EQ(alpha(kept, 1), 0xFF);
}

// A duplicate of a package background gets the page rectangle's pixels as a
// bitmap and texture of its own (so it can be changed), while the original and
// an assigned copy keep drawing from the page.
TEST_F(ResourceTextures, DuplicatedPackageBackgroundsOwnTheirPixels) {
  harness.debug.text.clear();
  CBitmap32 page(2, 2, 0);
  uint32_t* px = page.GetData();
  for (uint32_t i = 0; i < 4; ++i) px[i] = 0xFF000010u + i;
  const int32_t pageTexture = GR_Texture_CreateFromBitmap(&page);
  ASSERT_TRUE(Created(pageTexture));
  TPageEntry e{};
  e.width = 2, e.height = 2, e.boundWidth = 2, e.boundHeight = 2;
  e.texture = static_cast<int16_t>(pageTexture);
  const int32_t first = Background_Count();
  for (int32_t k = 0; k < 2; ++k) {
    auto* b = new CBackground();
    b->entry = &e;
    b->width = b->height = 2;
    Background_Set(first + k, b);
  }
  // Alpha needs pixels of both: not yet.
  Invoke("background_set_alpha_from_background", {N(first), N(first + 1)});
  EXPECT_EQ(Log(), "Both bitmaps need to be duplicated first\n");

  const double a = Call("background_duplicate", {N(first)}).Real();
  const double b = Call("background_duplicate", {N(first + 1)}).Real();
  for (double copy : {a, b}) {
    const CBackground* c = Background_Data(static_cast<int32_t>(copy));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetEntry(), nullptr);
    EXPECT_TRUE(Created(c->GetTextureId()));
    ASSERT_NE(c->GetBitmap(), nullptr);
    EXPECT_EQ(std::vector<uint32_t>(c->GetBitmap()->GetData(), c->GetBitmap()->GetData() + 4),
              std::vector<uint32_t>(px, px + 4));
  }
  EXPECT_EQ(Background_Data(first)->GetEntry(), &e);
  Invoke("background_assign", {N(first + 1), N(first)});
  EXPECT_EQ(Background_Data(first + 1)->GetEntry(), &e);

  Invoke("background_set_alpha_from_background", {N(a), N(b)});
  EXPECT_EQ(Log(), "Both bitmaps need to be duplicated first\n");  // nothing more said
  Background_FreeAll();
}

// A sprite strip likewise: its alpha is kept unless the background colour is
// removed, which starts from the opaque image.
TEST_F(ResourceTextures, SpriteFilesKeepTheirAlphaUnlessTheBackgroundIsRemoved) {
  WritePng("alpha.png", {0xFF0000FFu, 0x80FF0000u}, 2, 1);  // opaque blue, half-transparent red
  auto alpha = [](double s, int x) -> int {
    const CSprite* sprite = Sprite_Data(static_cast<int32_t>(s));
    const auto* frames = sprite ? &sprite->FrameBitmaps() : nullptr;
    return frames && !frames->empty() ? static_cast<int>((*frames)[0]->GetData()[x] >> 24) : -1;
  };
  const double kept = Call("sprite_add", {S("alpha.png"), N(1), N(0), N(0), N(0), N(0)}).Real();
  const double removed = Call("sprite_add", {S("alpha.png"), N(1), N(1), N(0), N(0), N(0)}).Real();
  EXPECT_EQ(alpha(kept, 1), 0x80);
  EXPECT_EQ(alpha(removed, 0), 0) << "the background colour";
  EXPECT_EQ(alpha(removed, 1), 0xFF);
}

// The options act on the whole strip before it is cut: the removed colour is
// the strip's bottom-left pixel for every frame, and edges are softened only
// together with background removal (a strip that keeps its alpha is left as
// it is). Every sprite added from a file preloads.
TEST_F(ResourceTextures, StripOptionsActOnTheWholeStripAndFileSpritesPreload) {
  auto pixel = [](double s, int frame, int x) -> uint32_t {
    const CSprite* sprite = Sprite_Data(static_cast<int32_t>(s));
    const auto* frames = sprite ? &sprite->FrameBitmaps() : nullptr;
    return frames && frames->size() > static_cast<size_t>(frame) ? (*frames)[frame]->GetData()[x] : 0xDEADBEEF;
  };
  // Two frames of 2 x 1: red, blue | blue, red.
  WritePng("keyed.png", {0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u}, 4, 1);
  const double keyed = Call("sprite_add", {S("keyed.png"), N(2), N(1), N(0), N(0), N(0)}).Real();
  EXPECT_EQ(pixel(keyed, 0, 0) >> 24, 0u) << "red is the strip's bottom-left colour";
  EXPECT_EQ(pixel(keyed, 1, 0) >> 24, 0xFFu) << "frame 1 keeps its blue";
  EXPECT_EQ(pixel(keyed, 1, 1) >> 24, 0u) << "and loses its red";

  // One frame: transparent, opaque; smoothing asked for without removal.
  WritePng("soft.png", {0x00000000u, 0xFF00FF00u}, 2, 1);
  const double kept = Call("sprite_add", {S("soft.png"), N(1), N(0), N(1), N(0), N(0)}).Real();
  EXPECT_EQ(pixel(kept, 0, 1), 0xFF00FF00u) << "not softened";
  const double removed = Call("sprite_add", {S("soft.png"), N(1), N(1), N(1), N(0), N(0)}).Real();
  EXPECT_EQ(pixel(removed, 0, 1) >> 24, 0xFFu - 32) << "softened beside the removed pixel";

  for (const double s : {keyed, kept, removed}) EXPECT_EQ(Call("sprite_get_preload", {N(s)}).Real(), 1.0);
  const double longForm = Call("sprite_add", {S("soft.png"), N(1), N(0), N(0), N(0), N(0), N(0), N(0)}).Real();
  EXPECT_EQ(Call("sprite_get_preload", {N(longForm)}).Real(), 1.0) << "preload 0 asked for";
}

// A name ending in .json whose file is no skeleton is read as an image, by
// its content: a PNG loads, anything else fails as a PNG.
TEST_F(ResourceTextures, AJsonNameThatIsNoSkeletonIsTriedAsAnImage) {
  WritePng("picture.json", {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u}, 4, 1);
  const double picture = AddSprite("picture.json", 2);
  ASSERT_GE(picture, 0);
  EXPECT_EQ(Call("sprite_get_number", {N(picture)}).Real(), 2);
  EXPECT_EQ(Call("sprite_get_width", {N(picture)}).Real(), 2);
  std::ofstream(dir / "save" / "words.json") << "{ not a skeleton";
  EXPECT_EQ(AddSprite("words.json", 1), -1);
}

// A sprite made from the screen takes the preload flag it is given before its
// textures are made: one not preloaded makes its frame's texture at its first
// use, one preloaded at once.
TEST_F(ResourceTextures, SpritesFromTheScreenMakeTexturesAsTheirPreloadFlagSays) {
  auto fromScreen = [&](int preload) {
    return Call("sprite_create_from_screen", {N(0), N(0), N(4), N(4), N(1), N(0), N(0), N(preload), N(0), N(0)}).Real();
  };
  const double later = fromScreen(0), now = fromScreen(1);
  EXPECT_EQ(Call("sprite_get_preload", {N(later)}).Real(), 0);
  EXPECT_EQ(Call("sprite_get_preload", {N(now)}).Real(), 1);
  const CSprite* waiting = Sprite_Data(static_cast<int32_t>(later));
  const CSprite* made = Sprite_Data(static_cast<int32_t>(now));
  ASSERT_NE(waiting, nullptr);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(waiting->frameCount, 1);
  EXPECT_EQ(waiting->textures, std::vector<int32_t>{-1}) << "no texture before the frame is used";
  ASSERT_EQ(made->textures.size(), 1u);
  EXPECT_GE(made->textures[0], 0);
  EXPECT_GE(waiting->GetTextureId(0), 0) << "made at its first use";
  // The rectangle fills the new sprite, which keeps the name and index it
  // was given.
  for (const double index : {later, now}) {
    const CSprite* s = Sprite_Data(static_cast<int32_t>(index));
    EXPECT_EQ(s->name, "__newsprite" + std::to_string(static_cast<int32_t>(index)));
    EXPECT_EQ(s->index, static_cast<int32_t>(index));
  }
}

// A duplicate of a sprite whose frame is a trimmed texture-page entry reads
// the frame back at its full size with transparent borders and has textures,
// entries and masks of its own, so that it can be merged into; a sprite
// assigned from it copies its frames and remakes its masks.
TEST_F(ResourceTextures, DuplicatingAPageSpriteReadsItsFramesBack) {
  std::vector<uint32_t> page(4 * 4, 0xFF112233u);
  const int32_t texture = GR_Texture_CreateFromData(4, 4, reinterpret_cast<uint8_t*>(page.data()),
                                                    static_cast<uint32_t>(page.size() * 4));
  ASSERT_GE(texture, 0);
  // The stored 2 x 2 part sits at (1, 1) of a 4 x 4 image.
  static TPageEntry entry;
  entry = TPageEntry{0, 0, 2, 2, 1, 1, 2, 2, 4, 4, static_cast<int16_t>(texture)};
  auto* s = new CSprite();
  s->width = s->height = 4;
  s->frameCount = 1;
  s->precise = true;
  s->transparent = true;
  s->entries = {&entry};
  const int32_t source = Sprite_Add(s);

  const double copy = Call("sprite_duplicate", {N(source)}).Real();
  const CSprite* c = Sprite_Data(static_cast<int32_t>(copy));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->FrameBitmaps().size(), 1u);
  const CBitmap32& frame = *c->FrameBitmaps()[0];
  ASSERT_EQ(frame.GetWidth(), 4);
  ASSERT_EQ(frame.GetHeight(), 4);
  EXPECT_EQ(frame.GetData()[0], 0u) << "the trimmed border is transparent black";
  EXPECT_EQ(frame.GetData()[1 * 4 + 1], 0xFF112233u);
  EXPECT_EQ(frame.GetData()[2 * 4 + 2], 0xFF112233u);
  EXPECT_EQ(frame.GetData()[3 * 4 + 3], 0u);
  EXPECT_TRUE(c->OwnsEntries());
  EXPECT_NE(c->GetTextureId(0), texture);
  EXPECT_TRUE(c->MasksPresent()) << "a precise copy has masks of its frames";

  Error_ClearAborting();
  Invoke("sprite_merge", {N(copy), N(copy)});
  EXPECT_EQ(Sprite_Data(static_cast<int32_t>(copy))->frameCount, 2) << "the copy holds bitmaps to merge";
  EXPECT_EQ(Error_LastText().find("requires the destination sprite"), std::string::npos) << Error_LastText();
}

TEST_F(ResourceTextures, MergeAppendsTheSourceFramesAtTheDestinationSize) {
  WritePng("three.png", std::vector<uint32_t>(24 * 8, 0xFF00FF00u), 24, 8);
  WritePng("big.png", std::vector<uint32_t>(32 * 16, 0xFFFF0000u), 32, 16);
  const double dst = AddSprite("three.png", 3);  // three 8 x 8 frames
  const double src = AddSprite("big.png", 2);    // two 16 x 16 frames
  CInstance* shown = Spawn(0, 0, 0);
  shown->sprite_index = static_cast<int32_t>(dst);
  shown->bboxDirty = 0;

  Invoke("sprite_merge", {N(dst), N(src)});
  EXPECT_EQ(Call("sprite_get_number", {N(dst)}).Real(), 5);
  EXPECT_EQ(Call("sprite_get_width", {N(dst)}).Real(), 8);
  EXPECT_EQ(Call("sprite_get_number", {N(src)}).Real(), 2);
  const CSprite* merged = Sprite_Data(static_cast<int32_t>(dst));
  ASSERT_EQ(merged->bitmaps.size(), 5u);
  EXPECT_EQ(merged->bitmaps[4]->GetWidth(), 8);
  EXPECT_EQ(merged->bitmaps[4]->GetHeight(), 8);
  EXPECT_EQ(Texel(dst, 4, 7, 7), 0xFFFF0000u);  // the stretched source frame has a texture of its own
  EXPECT_EQ(Texel(dst, 0, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(shown->bboxDirty, 1);

  Invoke("sprite_merge", {N(dst), N(dst)});  // with itself: every frame twice
  EXPECT_EQ(Call("sprite_get_number", {N(dst)}).Real(), 10);
  EXPECT_EQ(Texel(dst, 9, 0, 0), 0xFFFF0000u);
}

TEST_F(ResourceTextures, MergeRefusesWhatItCannotMerge) {
  WritePng("one.png", std::vector<uint32_t>(8 * 8, 0xFFFFFFFFu), 8, 8);
  const double own = AddSprite("one.png", 1);
  auto* vector = new CSprite();
  vector->kind = kSpriteVector;
  Sprite_Set(10, vector);
  auto* skeleton = new CSprite();
  skeleton->kind = kSpriteSkeleton;
  Sprite_Set(11, skeleton);
  struct Case {
    double dst, src;
    const char* text;
  } cases[] = {
      {own, 99, "Cannot merge to or from non-existing sprite"},
      {10, own, "sprite_merge: not supported for vector sprites - destination sprite is a vector sprite"},
      {own, 10, "sprite_merge: not supported for vector sprites - source sprite is a vector sprite"},
      {11, 10, "sprite_merge: not supported for vector sprites - source sprite is a vector sprite"},
      {11, own, "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
      {own, 11, "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
      // Sprite 0 has frames only on texture pages: no bitmaps to merge.
      {0, own, "sprite_merge() requires the destination sprite to have been duplicated"},
      {own, 0, "sprite_merge() requires the source sprite to have been duplicated"},
  };
  for (const Case& c : cases) {
    Error_ClearAborting();
    Invoke("sprite_merge", {N(c.dst), N(c.src)});
    EXPECT_NE(Error_LastText().find(c.text), std::string::npos) << c.text << "\ngot: " << Error_LastText();
  }
  EXPECT_EQ(Call("sprite_get_number", {N(own)}).Real(), 1);
  EXPECT_EQ(Call("sprite_get_number", {N(0)}).Real(), 3);
}

// sprite_collision_mask refuses a vector sprite and leaves it as it was: not
// precise, so it goes on colliding by its box.
TEST_F(ResourceTextures, CollisionMaskOfAVectorSpriteIsRefusedAndLeavesItUnchanged) {
  auto* vector = new CSprite();
  vector->kind = kSpriteVector;
  vector->precise = false;
  Sprite_Set(10, vector);
  Error_ClearAborting();
  Invoke("sprite_collision_mask", {N(10), N(0), N(0), N(0), N(0), N(0), N(0), N(1), N(0)});
  EXPECT_NE(Error_LastText().find("sprite_collision_mask: not supported for vector sprites"), std::string::npos)
      << Error_LastText();
  EXPECT_FALSE(Sprite_Data(10)->precise);
  Sprite_Set(10, nullptr);
}

TEST_F(ResourceTextures, AlphaFromSpriteFollowsTheSourceGreyLevels) {
  // Two opaque red frames; the one-frame source is white on the left, black
  // on the right and mid grey at (1, 1).
  WritePng("red.png", std::vector<uint32_t>(8 * 4, 0xFFFF0000u), 8, 4);
  std::vector<uint32_t> mask(4 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) mask[y * 4 + x] = x < 2 ? 0xFFFFFFFFu : 0xFF000000u;
  mask[1 * 4 + 1] = 0xFF808080u;
  WritePng("mask.png", mask, 4, 4);
  const double red = AddSprite("red.png", 2);
  const double grey = AddSprite("mask.png", 1);

  Invoke("sprite_set_alpha_from_sprite", {N(red), N(grey)});
  for (int frame : {0, 1}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(Texel(red, frame, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Texel(red, frame, 3, 2), 0x00FF0000u);
    EXPECT_EQ(Texel(red, frame, 1, 1), 0x80FF0000u);
  }
  EXPECT_EQ(Texel(grey, 0, 3, 3), 0xFF000000u);  // the source is unchanged

  auto* vector = new CSprite();
  vector->kind = kSpriteVector;
  Sprite_Set(10, vector);
  Invoke("sprite_set_alpha_from_sprite", {N(10), N(grey)});
  EXPECT_NE(Error_LastText().find("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to "
                                  "change is a vector sprite"),
            std::string::npos);
  Invoke("sprite_set_alpha_from_sprite", {N(red), N(10)});
  EXPECT_NE(Error_LastText().find("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to "
                                  "derive transparency from is a vector sprite"),
            std::string::npos);
  Invoke("sprite_set_alpha_from_sprite", {N(0), N(grey)});
  EXPECT_NE(Error_LastText().find("sprite_set_alpha_from_sprite() requires the destination sprite to have been "
                                  "duplicated"),
            std::string::npos);
  Error_ClearAborting();
  Invoke("sprite_set_alpha_from_sprite", {N(red), N(99)});  // a missing sprite: nothing at all
  EXPECT_EQ(Texel(red, 0, 0, 0), 0xFFFF0000u);
}

// A two-frame 4 x 4 strip whose every pixel differs: frame 1 is pale where
// frame 0 is dark, and frame 0's pixel (1, 2) is see-through.
std::vector<uint32_t> TwoFramePixels() {
  std::vector<uint32_t> px(8 * 4);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) px[y * 8 + x] = 0xFF000000u | (x * 0x20u) << 16 | (y * 0x30u) << 8 | 0x11u;
  px[2 * 8 + 1] = 0x00123456u;
  return px;
}

// Pixel (x, y) of frame `frame` of the strip above.
uint32_t StripPixel(int frame, int x, int y) { return TwoFramePixels()[static_cast<size_t>(y * 8 + frame * 4 + x)]; }

// A saved PNG of the save area decoded back (0xAARRGGBB), empty when it
// does not read.
std::vector<uint32_t> SavedPixels(const char* name, int32_t* w, int32_t* h) {
  std::vector<uint8_t> png;
  if (!LoadSave_ReadSaveFile(name, png)) return {};
  uint32_t* px = Image_DecodeAny(png.data(), static_cast<uint32_t>(png.size()), w, h);
  if (!px) return {};
  std::vector<uint32_t> out(px, px + static_cast<size_t>(*w) * *h);
  MemoryManager::Free(px);
  return out;
}

// A sprite added from a PNG holds no pixels until a frame is drawn or read:
// its size comes from the header, and every routine that reads frame pixels
// decodes them then and sees the file's pixels.
TEST_F(ResourceTextures, PngSpritesDecodeOnFirstUseAndEveryReaderSeesThePixels) {
  WritePng("two.png", TwoFramePixels(), 8, 4);
  auto added = [&] {
    const double index = AddSprite("two.png", 2);
    const CSprite* s = Sprite_Data(static_cast<int32_t>(index));
    EXPECT_TRUE(s && s->bitmaps.empty() && s->HoldsEncodedImage());
    return index;
  };
  const double first = added();
  EXPECT_EQ(Call("sprite_get_width", {N(first)}).Real(), 4);
  EXPECT_EQ(Call("sprite_get_height", {N(first)}).Real(), 4);
  EXPECT_EQ(Call("sprite_get_number", {N(first)}).Real(), 2);
  EXPECT_EQ(Call("sprite_get_bbox_right", {N(first)}).Real(), 3);  // no background removal: the whole frame

  struct Case {
    const char* reader;
    std::function<void(double)> check;
  } cases[] = {
      {"drawing",
       [&](double spr) {
         EXPECT_EQ(Texel(spr, 1, 3, 2), StripPixel(1, 3, 2));
         EXPECT_EQ(Texel(spr, 0, 0, 0), StripPixel(0, 0, 0));
         // Both frames' textures hold the pixels: the decoded copy is gone.
         EXPECT_TRUE(Sprite_Data(static_cast<int32_t>(spr))->bitmaps.empty());
       }},
      {"sprite_save",
       [&](double spr) {
         // Frame 3 of the two is frame 1.
         Invoke("sprite_save", {N(spr), N(3), S("frame.png")});
         int32_t w = 0, h = 0;
         const std::vector<uint32_t> px = SavedPixels("frame.png", &w, &h);
         ASSERT_EQ(px.size(), 16u);
         EXPECT_EQ(px[2 * 4 + 3], StripPixel(1, 3, 2));
       }},
      {"sprite_save_strip",
       [&](double spr) {
         Invoke("sprite_save_strip", {N(spr), S("strip.png")});
         int32_t w = 0, h = 0;
         EXPECT_EQ(SavedPixels("strip.png", &w, &h), TwoFramePixels());
       }},
      {"sprite_duplicate",
       [&](double spr) {
         const double copy = Call("sprite_duplicate", {N(spr)}).Real();
         EXPECT_EQ(Texel(copy, 1, 2, 1), StripPixel(1, 2, 1));
       }},
      {"sprite_merge",
       [&](double spr) {
         const double into = added();
         Invoke("sprite_merge", {N(into), N(spr)});
         EXPECT_EQ(Texel(into, 3, 3, 3), StripPixel(1, 3, 3));  // the merged copy of frame 1
         EXPECT_EQ(Texel(into, 1, 3, 3), StripPixel(1, 3, 3));  // its own frame 1
       }},
      {"sprite_set_alpha_from_sprite",
       [&](double spr) {
         const double target = added();
         Invoke("sprite_set_alpha_from_sprite", {N(target), N(spr)});
         // A black, see-through pixel of the source clears the target's alpha.
         EXPECT_EQ(Texel(target, 0, 1, 2) >> 24, 0u);
         EXPECT_EQ(Texel(target, 0, 0, 0) & 0xFFFFFFu, StripPixel(0, 0, 0) & 0xFFFFFFu);
       }},
      {"sprite_collision_mask",
       [&](double spr) {
         Invoke("sprite_collision_mask", {N(spr), N(1), N(0), N(0), N(0), N(0), N(0), N(0), N(0)});
         const CSprite* m = Sprite_Data(static_cast<int32_t>(spr));
         ASSERT_EQ(m->masks.size(), 2u);
         EXPECT_EQ(m->masks[0][2 * 4 + 1], 0);  // the see-through pixel
         EXPECT_EQ(m->masks[0][2 * 4 + 2], 1);
         EXPECT_EQ(m->masks[1][2 * 4 + 1], 1);
       }},
      {"a frame's bitmap",
       [&](double spr) {
         std::unique_ptr<TBitmap> b(Sprite_Data(static_cast<int32_t>(spr))->GetFrameBitmap(0));
         ASSERT_TRUE(b);
         uint8_t* row = nullptr;
         b->GetScanLine(2, &row, nullptr);
         ASSERT_TRUE(row);
         EXPECT_EQ(row[3 * 4 + 0], (StripPixel(0, 3, 2) >> 16) & 0xFF);  // red first
       }},
      {"a frame added from an image",
       [&](double spr) {
         const std::vector<uint32_t> white(16, 0xFFFFFFFFu);
         std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(white.data(), 4, 4));
         std::unique_ptr<IBitmap> image(loader->GetBitmap(0));
         CSprite* t = Sprite_Data(static_cast<int32_t>(spr));
         ASSERT_TRUE(Sprite_AddFromBitmap(t, image.get(), false, false, true));
         EXPECT_EQ(t->frameCount, 3);
         EXPECT_EQ(Texel(spr, 1, 3, 2), StripPixel(1, 3, 2));
         EXPECT_EQ(Texel(spr, 2, 0, 0), 0xFFFFFFFFu);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    c.check(added());
  }

  // With the background removed the box comes from the pixels, read at the
  // add; the decoded frames are not kept.
  const double removed = Call("sprite_add", {S("two.png"), N(2), N(1), N(0), N(0), N(0)}).Real();
  ASSERT_GE(removed, 0);
  EXPECT_TRUE(Sprite_Data(static_cast<int32_t>(removed))->bitmaps.empty());
  EXPECT_EQ(Call("sprite_get_bbox_left", {N(removed)}).Real(), 0);
  EXPECT_EQ(Call("sprite_get_bbox_bottom", {N(removed)}).Real(), 3);
  // The strip's bottom-left colour is made see-through; frame 1's own
  // bottom-left pixel has another colour and stays.
  EXPECT_EQ(Texel(removed, 0, 0, 3) >> 24, 0u);
  EXPECT_EQ(Texel(removed, 1, 0, 3) >> 24, 0xFFu);
}

// A PNG whose header reads but whose pixels do not makes no sprite, with or
// without background removal. A sprite whose kept image stops decoding
// reports it when a frame is first used, once, and keeps its file whole.
TEST_F(ResourceTextures, APngWhosePixelsDoNotDecodeIsReportedAndKept) {
  WritePng("bad.png", TwoFramePixels(), 8, 4);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(LoadSave_ReadSaveFile("bad.png", bytes));
  const auto idat = std::search(bytes.begin(), bytes.end(), std::begin("IDAT"), std::end("IDAT") - 1);
  ASSERT_NE(idat, bytes.end());
  std::fill(idat + 4, std::min(idat + 24, bytes.end() - 12), uint8_t{0xFF});
  std::ofstream(dir / "save" / "bad.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  EXPECT_EQ(AddSprite("bad.png", 2), -1);
  EXPECT_EQ(Call("sprite_add", {S("bad.png"), N(2), N(1), N(0), N(0), N(0)}).Real(), -1);

  auto* sprite = new CSprite();
  const int32_t s = Sprite_Add(sprite);
  sprite->name = "__newsprite" + std::to_string(s);
  ASSERT_TRUE(sprite->KeepEncodedStrip(bytes.data(), static_cast<uint32_t>(bytes.size()), 2, false, false, true));
  sprite->InitTextures();
  sprite->CreateTexturePageEntries();
  EXPECT_EQ(sprite->width, 4);
  harness.debug.text.clear();
  EXPECT_EQ(sprite->GetTextureId(0), -1);
  EXPECT_EQ(sprite->GetTextureId(1), -1);
  const std::string log = Log();
  EXPECT_NE(log.find("Failed to decode the image of sprite __newsprite"), std::string::npos) << log;
  EXPECT_EQ(log.find("Failed to decode the image of sprite"), log.rfind("Failed to decode the image of sprite"));
  ASSERT_TRUE(sprite->HoldsEncodedImage());
  EXPECT_EQ(sprite->imageSource->bytes, bytes);
  Invoke("sprite_save", {N(s), N(0), S("out.png")});
  EXPECT_FALSE(std::filesystem::exists(dir / "save" / "out.png"));
}

// A strip narrower than its frame count still makes a sprite: that many
// frames without pixels, which draw, mask, merge and save as nothing.
TEST_F(ResourceTextures, AStripNarrowerThanItsFramesGivesEmptyFrames) {
  WritePng("thin.png", {0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu, 0xFF00FF00u}, 2, 2);
  for (int removeBack : {0, 1}) {
    SCOPED_TRACE(removeBack);
    const double s = Call("sprite_add", {S("thin.png"), N(3), N(removeBack), N(0), N(1), N(1)}).Real();
    ASSERT_GE(s, 0);
    EXPECT_EQ(Call("sprite_get_number", {N(s)}).Real(), 3);
    EXPECT_EQ(Call("sprite_get_width", {N(s)}).Real(), 0);
    EXPECT_EQ(Call("sprite_get_height", {N(s)}).Real(), 2);
    const CSprite* sprite = Sprite_Data(static_cast<int32_t>(s));
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(sprite->GetTextureId(frame), -1) << frame;
    Invoke("sprite_collision_mask", {N(s), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0)});
    EXPECT_FALSE(sprite->MasksPresent());
    Invoke("sprite_save", {N(s), N(1), S("thin_out.png")});
    EXPECT_FALSE(std::filesystem::exists(dir / "save" / "thin_out.png"));
  }
  // Merged into a sprite with pixels, the empty frames come out empty at its size.
  WritePng("one.png", {0xFF112233u, 0xFF112233u, 0xFF112233u, 0xFF112233u}, 2, 2);
  const double dst = AddSprite("one.png", 1);
  const double thin = AddSprite("thin.png", 3);
  ASSERT_GE(dst, 0);
  Invoke("sprite_merge", {N(dst), N(thin)});
  EXPECT_EQ(Call("sprite_get_number", {N(dst)}).Real(), 4);
  EXPECT_EQ(Call("sprite_get_width", {N(dst)}).Real(), 2);
  EXPECT_EQ(Texel(dst, 0, 1, 1), 0xFF112233u);
}

// Replacing a sprite from a file that is not there fails and keeps the
// sprite as it was; one that does not decode leaves it without frames.
TEST_F(ResourceTextures, ReplacingFromAMissingFileKeepsTheSprite) {
  WritePng("four.png", {0xFF112233u, 0xFF445566u, 0xFF112233u, 0xFF445566u}, 2, 2);
  const double s = Call("sprite_add", {S("four.png"), N(2), N(0), N(0), N(1), N(0)}).Real();
  ASSERT_GE(s, 0);
  EXPECT_EQ(Call("sprite_replace", {N(s), S("missing.png"), N(1), N(0), N(0), N(0), N(0)}).Real(), 0);
  EXPECT_EQ(Call("sprite_get_number", {N(s)}).Real(), 2);
  EXPECT_EQ(Call("sprite_get_width", {N(s)}).Real(), 1);
  EXPECT_EQ(Call("sprite_get_xoffset", {N(s)}).Real(), 1);
  EXPECT_EQ(Texel(s, 1, 0, 1), 0xFF445566u);

  std::ofstream(dir / "save" / "junk.png") << "not an image at all";
  EXPECT_EQ(Call("sprite_replace", {N(s), S("junk.png"), N(1), N(0), N(0), N(0), N(0)}).Real(), 0);
  EXPECT_EQ(Call("sprite_get_number", {N(s)}).Real(), 0);
}

// A name that is no text (an object value reads as none) loads nothing: no
// new background, no new sprite.
TEST_F(ResourceTextures, AddingFromANameThatIsNoTextGivesMinusOne) {
  const int32_t backgrounds = Background_Count(), sprites = Sprite_Count();
  RValue none = MakeUndefined();
  none.obj = nullptr;
  none.kind = KIND_OBJECT;
  EXPECT_EQ(Call("background_add", {none, N(0), N(0)}).Real(), -1);
  EXPECT_EQ(Call("sprite_add", {none, N(1), N(0), N(0), N(0), N(0)}).Real(), -1);
  EXPECT_EQ(Background_Count(), backgrounds);
  EXPECT_EQ(Sprite_Count(), sprites);
  // Nor does it replace anything.
  WritePng("one.png", {0xFF112233u}, 1, 1);
  const double b = Call("background_add", {S("one.png"), N(0), N(0)}).Real();
  ASSERT_GE(b, 0);
  EXPECT_EQ(Call("background_replace", {N(b), none, N(0), N(0)}).Real(), 0);
  EXPECT_EQ(Call("background_get_width", {N(b)}).Real(), 1);
}

// A background replaced from a file that is not there keeps its image and
// its texture.
TEST_F(ResourceTextures, ReplacingFromAMissingFileKeepsTheBackground) {
  WritePng("two.png", {0xFF112233u, 0xFF445566u}, 2, 1);
  const double b = Call("background_add", {S("two.png"), N(0), N(0)}).Real();
  ASSERT_GE(b, 0);
  const int32_t texture = Background_Data(static_cast<int32_t>(b))->texture;
  ASSERT_GE(texture, 0);
  EXPECT_EQ(Call("background_replace", {N(b), S("missing.png"), N(0), N(0)}).Real(), 0);
  EXPECT_EQ(Background_Data(static_cast<int32_t>(b))->texture, texture);
  EXPECT_TRUE(Created(texture));
  EXPECT_EQ(Call("background_get_width", {N(b)}).Real(), 2);
}

// background_save writes the pixels a background holds; a package
// background, whose image is only a rectangle of a texture page, holds none:
// it logs the failure, writes nothing and stays on its page.
TEST_F(ResourceTextures, BackgroundSaveWritesOnlyTheBackgroundsThatHoldPixels) {
  const double made = Call("background_create_colour", {N(3), N(2), N(0x0000FF), N(0)}).Real();
  harness.debug.text.clear();
  Invoke("background_save", {N(made), S("made.png")});
  int32_t w = 0, h = 0;
  EXPECT_EQ(SavedPixels("made.png", &w, &h), std::vector<uint32_t>(6, 0xFFFF0000u));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(Log(), "");

  std::vector<uint8_t> page;
  ASSERT_TRUE(PNG_Encode(std::vector<uint8_t>(4 * 4 * 4, 0xFF).data(), 4, 4, page));
  const int32_t pageTexture = GR_Texture_CreateFromPage(page.data(), static_cast<uint32_t>(page.size()), 0, 0);
  TPageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(pageTexture)};
  auto* packaged = new CBackground();
  packaged->width = packaged->height = 4;
  packaged->entry = &entry;
  Background_Set(5, packaged);
  Invoke("background_save", {N(5), S("packaged.png")});
  EXPECT_FALSE(std::filesystem::exists(dir / "save" / "packaged.png"));
  EXPECT_EQ(Log(), "background_save() failed - no bitmap data available\n");
  EXPECT_EQ(packaged->GetEntry(), &entry);
  EXPECT_EQ(packaged->GetBitmap(), nullptr);
  Background_Set(5, nullptr);  // before the entry goes out of scope

  Invoke("background_save", {N(9), S("missing.png")});
  EXPECT_NE(Error_LastText().find("Trying to save non-existing background bitmap."), std::string::npos);
}

// An array value whose first row holds `items`.
RValue Row(const std::vector<RValue>& items) {
  RValue array = MakeUndefined();
  for (size_t k = 0; k < items.size(); ++k) {
    RValue item = items[k];
    RValue_SetElement(&array, &item, static_cast<int32_t>(k));
    RValue_Release(&item);
  }
  return array;
}

// The thin routines: the unsupported and deprecated names only log, a
// manual box takes its edges in the order left, top, right, bottom, and the
// copies and lookups answer for a missing asset as their tables say.
TEST_F(ResourceTextures, ThinRoutinesLogAndAnswerAsTheirTablesSay) {
  harness.debug.text.clear();
  EXPECT_EQ(Call("sprite_add_sprite", {S("a.png")}).Real(), -1);
  EXPECT_EQ(Call("sprite_replace_sprite", {N(0), S("a.png")}).Real(), -1);
  EXPECT_EQ(Call("background_add_background", {S("a.png")}).Real(), -1);
  EXPECT_EQ(Call("background_replace_background", {N(0), S("a.png")}).Real(), -1);
  const double t = Call("timeline_add").Real();
  EXPECT_TRUE(Call("timeline_moment_add", {N(t), N(5), S("x = 1;")}).IsUndefined());
  EXPECT_EQ(Call("timeline_size", {N(t)}).Real(), 0);
  EXPECT_TRUE(Call("object_event_add", {N(0), N(kEventStep), N(0), S("x = 1;")}).IsUndefined());
  EXPECT_EQ(Object_Find(0)->GetEvent(kEventStep, 0), nullptr);
  EXPECT_EQ(Log(),
            "unsupported functionunsupported functionunsupported functionunsupported function"
            "timeline_moment_add :: deprecated function\nobject_event_add :: deprecated function\n");

  Sprite_Data(0)->bboxMode = 2;  // a manual box
  Invoke("sprite_set_bbox", {N(0), N(1), N(2), N(3), N(4)});
  EXPECT_EQ(Call("sprite_get_bbox_left", {N(0)}).Real(), 1);
  EXPECT_EQ(Call("sprite_get_bbox_top", {N(0)}).Real(), 2);
  EXPECT_EQ(Call("sprite_get_bbox_right", {N(0)}).Real(), 3);
  EXPECT_EQ(Call("sprite_get_bbox_bottom", {N(0)}).Real(), 4);

  EXPECT_EQ(Call("path_duplicate", {N(40)}).Real(), 0);
  EXPECT_NE(Error_LastText().find("Trying to duplicate non-existing path."), std::string::npos);
  const double p = Call("path_add").Real();
  Invoke("path_add_point", {N(p), N(3), N(4), N(50)});
  const double copy = Call("path_duplicate", {N(p)}).Real();
  EXPECT_EQ(copy, p + 1);
  EXPECT_EQ(Call("path_get_name", {N(copy)}).Text(), "__newpath" + std::to_string(static_cast<int>(copy)));
  EXPECT_EQ(Call("path_get_point_y", {N(copy), N(0)}).Real(), 4);
  EXPECT_EQ(Call("script_get_text", {N(30)}).Text(), "");
  EXPECT_EQ(Call("room_instance_add", {N(30), N(0), N(0), N(0)}).Real(), -1);
}

TEST_F(ResourceTextures, PrefetchMakesTexturesThatWaitForFirstUse) {
  g_GfxGame.createTexturesOnDemand = true;
  WritePng("two.png", std::vector<uint32_t>(8 * 4, 0xFF123456u), 8, 4);
  const double a = AddSprite("two.png", 2), b = AddSprite("two.png", 2), c = AddSprite("two.png", 2);
  const double bg = Call("background_create_colour", {N(4), N(4), N(0xFF), N(0)}).Real();
  const int32_t bgTexture = Background_Data(static_cast<int32_t>(bg))->GetTextureId();
  auto frameTexture = [](double s, int f) { return Sprite_Data(static_cast<int32_t>(s))->GetTextureId(f); };
  // The frames' textures are made at their first use (from the PNG decoded
  // then); each is made here, to be given up by the device below.
  for (double s : {a, b, c})
    for (int f : {0, 1}) ASSERT_GE(frameTexture(s, f), 0);
  GR_Texture_FlushAll();  // every texture now waits for its first use
  harness.debug.text.clear();
  ASSERT_FALSE(Created(frameTexture(a, 0)));
  ASSERT_FALSE(Created(bgTexture));
  auto* vector = new CSprite();
  vector->kind = kSpriteVector;
  Sprite_Set(10, vector);

  EXPECT_EQ(Call("sprite_prefetch", {N(a)}).Real(), 0);
  EXPECT_TRUE(Created(frameTexture(a, 0)));
  EXPECT_TRUE(Created(frameTexture(a, 1)));
  EXPECT_EQ(Texel(a, 1, 3, 3), 0xFF123456u);
  // A frame on a package texture page: the page's texture is made now.
  std::vector<uint8_t> page;
  ASSERT_TRUE(PNG_Encode(std::vector<uint8_t>(4 * 4 * 4, 0xFF).data(), 4, 4, page));
  const int32_t pageTexture = GR_Texture_CreateFromPage(page.data(), static_cast<uint32_t>(page.size()), 0, 0);
  ASSERT_FALSE(Created(pageTexture));
  TPageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(pageTexture)};
  auto* packaged = new CSprite();
  packaged->frameCount = 1;
  packaged->entries.push_back(&entry);
  Sprite_Set(12, packaged);
  EXPECT_EQ(Call("sprite_prefetch", {N(12)}).Real(), 0);
  EXPECT_TRUE(Created(pageTexture));
  Sprite_Set(12, nullptr);  // before the entry goes out of scope

  EXPECT_EQ(Call("sprite_prefetch", {N(-1)}).Real(), 0);
  EXPECT_EQ(Call("sprite_prefetch", {N(10)}).Real(), -1);
  EXPECT_EQ(Call("background_prefetch", {N(bg)}).Real(), 0);
  EXPECT_TRUE(Created(bgTexture));
  EXPECT_EQ(Call("background_prefetch", {N(77)}).Real(), 0);
  EXPECT_EQ(Log(),
            "sprite_prefetch: Sprite id -1 not found\n"
            "sprite_prefetch: not supported for vector sprites (sprite id 10)\n"
            "background_prefetch: Background id 77 not found\n");

  // Lists: wrong entries are skipped, a vector sprite ends the call.
  harness.debug.text.clear();
  EXPECT_EQ(Call("sprite_prefetch_multi", {Row({N(b), S("spr"), N(99)})}).Real(), 0);
  EXPECT_TRUE(Created(frameTexture(b, 1)));
  EXPECT_EQ(Call("sprite_prefetch_multi", {Row({N(10), N(c)})}).Real(), -1);
  EXPECT_FALSE(Created(frameTexture(c, 0)));
  EXPECT_EQ(Call("sprite_prefetch_multi", {N(c)}).Real(), -1);
  EXPECT_EQ(Call("background_prefetch_multi", {Row({N(bg), N(77)})}).Real(), 0);
  EXPECT_EQ(Call("background_prefetch_multi", {S("bg")}).Real(), -1);
  EXPECT_EQ(Log(),
            "sprite_prefetch_multi: array entry 1 has wrong type\n"
            "sprite_prefetch_multi: Sprite id 99 not found\n"
            "sprite_prefetch_multi: not supported for vector sprites (sprite id 10)\n"
            "sprite_prefetch_multi: parameter should be array of sprite indices\n"
            "background_prefetch_multi: Background id 77 not found\n"
            "background_prefetch_multi: parameter should be array of sprite indices\n");
}

}  // namespace

namespace {

bool Ran(const std::vector<wt::Entry>& log, int type, int self) {
  return std::any_of(log.begin(), log.end(), [&](const wt::Entry& e) { return e.type == type && e.self == self; });
}

// Copies start like their source: the same instances and tiles, made once
// each, while the source and the copies stay independent of one another.
TEST_F(ResourceGroup, DuplicatedAndAssignedRoomsStartLikeTheirSource) {
  Background_Set(0, new CBackground());
  Room(1, {{0, 200001, 10, 20}, {1, 200002, 30, 40, true}}, false, /*creationCode=*/true);
  Invoke("room_tile_add", {N(1), N(0), N(0), N(0), N(8), N(8), N(16), N(24), N(5)});
  Invoke("room_set_caption", {N(1), S("Source")});
  auto enter = [this](double room) {
    EndRoom(false);
    Log().clear();
    StartRoom(static_cast<int32_t>(room), false);
  };

  const double dup = Call("room_duplicate", {N(1)}).Real();
  EXPECT_EQ(dup, 2);
  EXPECT_EQ(Call("room_get_name", {N(dup)}).Text(), "__newroom2");
  EXPECT_EQ(Call("room_duplicate", {N(9)}).Real(), -1);
  const int added = static_cast<int>(Call("room_instance_add", {N(dup), N(50), N(60), N(0)}).Real());
  Invoke("room_set_code", {N(dup), S("score = 1;")});
  EXPECT_EQ(Room_Data(1)->instanceDefs->size(), 2u);
  EXPECT_EQ(Room_Data(1)->creationCodeText, "");

  enter(dup);
  EXPECT_EQ(ActiveIds(), (std::vector<int>{200001, 200002, added}));
  ASSERT_EQ(g_WorldGame.room->TileCount(), 1);
  EXPECT_EQ(g_WorldGame.room->tiles[0].x, 16);
  EXPECT_EQ(g_WorldGame.room->tiles[0].depth, 5);
  EXPECT_STREQ(g_WorldGame.room->Caption(), "Source");
  // The text is only kept: the compiled creation codes run as before.
  EXPECT_EQ(g_WorldGame.room->creationCodeText, "score = 1;");
  EXPECT_TRUE(Ran(Log(), wt::kInstanceCode, 200002));
  EXPECT_EQ(Log().back().type, wt::kRoomCode);

  // The target keeps its name and holds no live instances of its own, so the
  // room it starts has each starting instance once.
  Invoke("room_assign", {N(0), N(1)});
  EXPECT_EQ(Call("room_get_name", {N(0)}).Text(), "room0");
  EXPECT_EQ(Room_Data(0)->active.count, 0);
  enter(0);
  EXPECT_EQ(ActiveIds(), (std::vector<int>{200001, 200002}));
  EXPECT_EQ(g_WorldGame.room->TileCount(), 1);

  // Replacing the room being played changes its next start only.
  Invoke("room_assign", {N(0), N(dup)});
  EXPECT_EQ(ActiveIds(), (std::vector<int>{200001, 200002}));
  enter(0);
  EXPECT_EQ(ActiveIds(), (std::vector<int>{200001, 200002, added}));
  Invoke("room_instance_add", {N(dup), N(0), N(0), N(1)});  // a copy is a snapshot
  EXPECT_EQ(Room_Data(0)->instanceDefs->size(), 3u);

  Invoke("room_assign", {N(0), N(9)});
  EXPECT_NE(Error_LastText().find("Error assigning a room."), std::string::npos);
  Invoke("room_assign", {N(1), N(1)});
  EXPECT_EQ(Room_Data(1)->instanceDefs->size(), 2u);

  // A freed duplicate takes only its own tables with it.
  Room_ListSet(static_cast<int32_t>(dup), nullptr);
  EXPECT_EQ(Call("room_exists", {N(dup)}).Real(), 0);
  enter(0);
  EXPECT_EQ(ActiveIds(), (std::vector<int>{200001, 200002, added}));
  EXPECT_TRUE(Ran(Log(), wt::kInstanceCode, 200002));
  enter(1);
  EXPECT_EQ(ActiveIds(), (std::vector<int>{200001, 200002}));
  EXPECT_EQ(g_WorldGame.room->creationCodeText, "");
}

TEST_F(ResourceGroup, LegacySoundsAreDiscardedAndRestored) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vm_sound_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  files::SetFolders({dir.string() + "/", "", dir.string() + "/"});
  {
    const std::vector<uint8_t> wav = audiotest::SineWav(8000, 0.1, 440, 0.5);
    std::ofstream out(dir / "tone.wav", std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  }
  Audio_SetNewAudio(false);
  LegacySound_Init();
  ASSERT_TRUE(AudioDevice_IsOpen());

  const double s = Call("sound_add", {S("tone.wav"), N(0), N(1)}).Real();
  ASSERT_GE(s, 0);
  CSound* sound = Sound_Data(static_cast<int32_t>(s));
  EXPECT_EQ(Call("sound_get_preload", {N(s)}).Real(), 1);
  const int32_t loaded = sound->soundId;
  ASSERT_GE(loaded, 0);
  ASSERT_EQ(LegacySound_Sources(loaded).size(), 4u);
  const int32_t entries = LegacySound_EntryCount();

  Invoke("sound_discard", {N(s)});
  EXPECT_EQ(sound->soundId, -1);
  EXPECT_TRUE(LegacySound_Sources(loaded).empty());
  EXPECT_EQ(Call("sound_exists", {N(s)}).Real(), 1);
  Invoke("sound_restore", {N(s)});
  ASSERT_GE(sound->soundId, 0);
  EXPECT_EQ(LegacySound_Sources(sound->soundId).size(), 4u);
  EXPECT_EQ(LegacySound_EntryCount(), entries);  // the freed entry is used again
  Sound_Play(static_cast<int32_t>(s), false);
  EXPECT_TRUE(Sound_IsPlaying(static_cast<int32_t>(s)));
  Sound_Stop(static_cast<int32_t>(s));

  Invoke("sound_discard", {N(42)});  // no such sound: nothing happens
  Audio_SetNewAudio(true);           // the new engine leaves legacy sounds alone
  Invoke("sound_discard", {N(s)});
  EXPECT_GE(sound->soundId, 0);
  // ... and the legacy routines give no value: no sound is added or named.
  EXPECT_TRUE(Call("sound_add", {S("tone.wav"), N(0), N(1)}).IsUndefined());
  EXPECT_TRUE(Call("sound_get_kind", {N(s)}).IsUndefined());
  EXPECT_FALSE(Sound_Exists(static_cast<int32_t>(s) + 1));
  Audio_SetNewAudio(false);
  LegacySound_Quit();
  Sound_FreeAll();
  std::filesystem::remove_all(dir);
}

}  // namespace
