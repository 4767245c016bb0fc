// Room drawing on the recording device: the order and count of the draw
// events, the depth merge, following views, the application surface's
// letter-boxing, the GUI transform and the unbalanced-surface exit.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "runner/draw/background.h"
#include "runner/draw/particles.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/surface.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "runner/input/io.h"
#include "runner/shell/window.h"
#include "runner/world/frame.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/world_lifetime.h"
#include "tests/world/world_fixture.h"

using namespace wt;

namespace {

constexpr int kObj = 0, kPlain = 1;
constexpr int A = 100001;

std::vector<std::string> g_order;
std::vector<float> g_stretched;

class RoomDraw : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    ASSERT_TRUE(Start_Frame());
    drawtest::RecordQuads();
    g_DrawProcess.quads.tpeDrawPart = [](TPageEntry*, float, float, float, float, float x, float, float, float, float,
                                         int32_t, float) {
      g_order.push_back("tile@" + std::to_string(static_cast<int>(x)));
      return true;
    };
    g_order.clear();
    Surface_ResetAll();
    Draw_RoomStateReset(640, 480);
    // Straight into the back buffer unless a test asks for the application surface.
    g_DrawGame.room.appSurface.enabled = false;
    g_GfxProcess.view.mode3D = false;
    pages.resize(3);
    auto* s = new CSprite();
    s->name = "spr";
    s->width = s->height = 8;
    s->frameCount = 3;
    s->entries = {pages.data(), &pages[1], &pages[2]};
    s->ComputeCullRadius();
    Sprite_Set(0, s);
    auto* b = new CBackground();
    b->entry = pages.data();
    b->width = b->height = 16;
    Background_Set(0, b);
  }
  void TearDown() override {
    while (Surface_StackWords() > 0) Surface_ResetTarget();
    Surface_ResetAll();
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    g_DrawProcess.quads = TextureQuads_Default();
    Sprite_FreeAll();
    Background_FreeAll();
    End_Frame(false);
    WorldTest::TearDown();
  }
  void StartWith(std::vector<Placed> placed) {
    Room(0, std::move(placed));
    Order({0});
    StartGame();
    Log().clear();
  }
  static RoomTile Tile(float x, float depth) {
    RoomTile t;
    t.x = x;
    t.width = t.height = 16;
    t.depth = depth;
    return t;
  }
  // A system drawn automatically at `depth` holding one particle drawn with
  // sprite 0; each particle drawn is recorded as "particles".
  static int32_t ParticlesAt(float depth) {
    g_DrawProcess.quads.tpeDrawExt = [](TPageEntry*, float, float, float, float, float, float, float, int32_t, float) {
      g_order.emplace_back("particles");
      return true;
    };
    const int32_t type = ParticleType_Create();
    ParticleType_Life(type, 10, 10);
    ParticleType_Sprite(type, 0, false, false, false);
    const int32_t system = ParticleSystem_Create();
    ParticleSystem_Depth(system, depth);
    ParticleSystem_CreateParticles(system, 10, 10, type, 1);
    return system;
  }
  int FrameDrawn() const {
    if (drawtest::g_quads.empty()) return -1;
    for (int i = 0; i < 3; ++i)
      if (drawtest::g_quads.back().entry == &pages[i]) return i;
    return -2;
  }

  platform::gfx::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
  std::vector<TPageEntry> pages;
};

TEST_F(RoomDraw, EventsPerFrameAndPerView) {
  Obj(kObj, "drawer");
  for (int sub : {kDrawPre, kDrawBegin, kDrawNormal, kDrawEnd, kDrawPost, kDrawGuiBegin, kDrawGui, kDrawGuiEnd})
    On(kObj, kEventDraw, sub);
  std::vector<int> viewsSeen;
  Attach(kObj, kEventDraw, kDrawNormal,
         [&](CInstance*, CInstance*) { viewsSeen.push_back(g_DrawGame.room.viewCurrent); });
  StartWith({{kObj, A}});
  // Views off: the room is drawn once.
  DrawRoom();
  const std::vector<Entry> once{{kEventDraw, kDrawPre, kObj, A},    {kEventDraw, kDrawBegin, kObj, A},
                                {kEventDraw, kDrawNormal, kObj, A}, {kEventDraw, kDrawEnd, kObj, A},
                                {kEventDraw, kDrawPost, kObj, A},   {kEventDraw, kDrawGuiBegin, kObj, A},
                                {kEventDraw, kDrawGui, kObj, A},    {kEventDraw, kDrawGuiEnd, kObj, A}};
  EXPECT_EQ(Text(Log()), Text(once));
  EXPECT_EQ(viewsSeen, std::vector<int>{0});
  EXPECT_EQ(g_GfxProcess.view.viewBoundsRight, 640);  // the GUI bounds of a 640 x 480 window
  // Two visible views: Begin, Draw and End per view; the rest once per frame.
  Log().clear();
  viewsSeen.clear();
  g_WorldGame.room->viewsEnabled = true;
  g_WorldGame.room->views[1]->visible = true;
  g_WorldGame.room->views[3]->visible = true;
  DrawRoom();
  std::vector<Entry> twice{{kEventDraw, kDrawPre, kObj, A}};
  for (int v = 0; v < 2; ++v)
    for (int sub : {kDrawBegin, kDrawNormal, kDrawEnd}) twice.push_back({kEventDraw, sub, kObj, A});
  for (int sub : {kDrawPost, kDrawGuiBegin, kDrawGui, kDrawGuiEnd}) twice.push_back({kEventDraw, sub, kObj, A});
  EXPECT_EQ(Text(Log()), Text(twice));
  EXPECT_EQ(viewsSeen, (std::vector<int>{1, 3}));
  EXPECT_EQ(g_DrawGame.room.viewCurrent, 0);
}

TEST_F(RoomDraw, DepthMergeOrder) {
  auto log = [](CInstance* self, CInstance*) {
    g_order.push_back("instance@" + std::to_string(static_cast<int>(self->depth)));
  };
  Obj(kObj, "deep", -1, 100);
  Obj(kPlain, "shallow", -1, 50);
  On(kObj, kEventDraw, kDrawNormal, log);
  On(kPlain, kEventDraw, kDrawNormal, log);
  StartWith({{kPlain, A}, {kObj, A + 1}});
  g_WorldGame.room->AddTile(Tile(100, 100));
  g_WorldGame.room->AddTile(Tile(200, 200));
  g_WorldGame.room->AddTile(Tile(300, -5));
  g_WorldGame.room->tiles[2].visible = false;
  ParticlesAt(100);
  ParticlesAt(-100000000.0f);
  DrawRoom();
  // Deepest first; at equal depth the instance, then particles, then the tile. Particle
  // depths at -100000000 and below end the merge; hidden tiles are passed over.
  EXPECT_EQ(g_order, (std::vector<std::string>{"tile@200", "instance@100", "particles", "tile@100", "instance@50"}));
  // Tiles are re-sorted deepest first every frame.
  EXPECT_EQ(g_WorldGame.room->tiles[0].depth, 200);
}

// The depth walk takes each instance's prev link before drawing it: an
// instance made by a draw event is drawn in that walk when it lands beyond
// that link, and not when it lands between the drawn instance and its link.
TEST_F(RoomDraw, InstancesMadeWhileDrawingAreReachedAsTheListWouldReachThem) {
  constexpr int kMiddle = 2, kNearest = 3;
  auto log = [](CInstance* self, CInstance*) {
    g_order.push_back("instance@" + std::to_string(static_cast<int>(self->depth)));
  };
  Obj(kObj, "deep", -1, 100);
  Obj(kPlain, "shallow", -1, 50);
  Obj(kMiddle, "middle", -1, 75);
  Obj(kNearest, "nearest", -1, 10);
  On(kObj, kEventDraw, kDrawNormal, [log](CInstance* self, CInstance* other) {
    log(self, other);
    Spawn(0, 0, kMiddle);
    Spawn(0, 0, kNearest);
  });
  for (int obj : {kPlain, kMiddle, kNearest}) On(obj, kEventDraw, kDrawNormal, log);
  StartWith({{kPlain, A}, {kObj, A + 1}});
  Log().clear();
  DrawRoom();
  EXPECT_EQ(g_order, (std::vector<std::string>{"instance@100", "instance@50", "instance@10"}));
  EXPECT_EQ(g_WorldGame.room->active.count, 4);
}

TEST_F(RoomDraw, ParticlesBeforeTilesWithoutInstances) {
  StartWith({});
  g_WorldGame.room->AddTile(Tile(100, 100));
  ParticlesAt(100);
  DrawRoom();
  EXPECT_EQ(g_order, (std::vector<std::string>{"particles", "tile@100"}));
  // A system that is not drawn automatically stays out of the merge.
  g_order.clear();
  ParticleSystem_AutomaticDraw(0, false);
  DrawRoom();
  EXPECT_EQ(g_order, (std::vector<std::string>{"tile@100"}));
}

TEST_F(RoomDraw, InstancesWithoutDrawEventsDrawTheirSprite) {
  Obj(kPlain, "plain");
  StartWith({{kPlain, A, 100, 100}});
  CInstance* i = Instance_Find(A);
  i->sprite_index = 0;
  // In a room without tiles or particles both paths truncate the image index.
  i->image_index = -0.5f;
  DrawRoom();
  EXPECT_EQ(FrameDrawn(), 0);
  // With a particle system and still no tile the untransformed path rounds down.
  const auto keptDrawExt = g_DrawProcess.quads.tpeDrawExt;
  ParticlesAt(50);
  drawtest::g_quads.clear();
  DrawRoom();
  EXPECT_EQ(FrameDrawn(), 2);
  ParticleSystem_DestroyAll();
  ParticleType_DestroyAll();
  g_DrawProcess.quads.tpeDrawExt = keptDrawExt;
  // With a tile the general merge runs: the untransformed path rounds down.
  g_WorldGame.room->AddTile(Tile(500, 1000));
  const struct {
    float imageIndex, xscale;
    const char* member;
    int frame;
  } cases[] = {{-0.5f, 1, "tpeDraw", 2}, {-0.5f, 2, "tpeDrawExt", 0}, {7.0f, 1, "tpeDraw", 1}, {4.9f, 1, "tpeDraw", 1}};
  for (auto c : cases) {
    drawtest::g_quads.clear();
    i->image_index = c.imageIndex;
    i->image_xscale = c.xscale;
    DrawRoom();
    ASSERT_EQ(drawtest::g_quads.size(), 1u) << c.imageIndex;
    EXPECT_EQ(drawtest::g_quads[0].member, c.member);
    EXPECT_EQ(FrameDrawn(), c.frame) << c.imageIndex << " x" << c.xscale;
  }
  EXPECT_EQ(g_DrawGame.room.drawnInstance, nullptr);
  // Invisible instances and sprites that do not exist draw nothing.
  drawtest::g_quads.clear();
  i->visible = 0;
  DrawRoom();
  i->visible = 1;
  i->sprite_index = 7;
  DrawRoom();
  EXPECT_TRUE(drawtest::g_quads.empty());
}

// On the counting device with the default quads nothing can see the default
// drawing of a usable sprite frame, so the merge leaves it out, and a run of
// instances of one object and frame is left out without any per-instance
// work; the depth the merge leaves set, and the depth each Draw event sees,
// stay those of the drawing made in full.
class UnseenRoomDraw : public RoomDraw {
 protected:
  UnseenRoomDraw() { iface.Config().countOnly = true; }
};

TEST_F(UnseenRoomDraw, LeftOutDrawsKeepTheDepthsAndTheEvents) {
  const auto texture = static_cast<int16_t>(GR_Texture_Create(8, 8, false));
  ASSERT_GE(texture, 0);
  for (TPageEntry& page : pages) page = {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, texture};
  g_DrawProcess.quads = TextureQuads_Default();
  ASSERT_FALSE(g_GfxProcess.device->DrawsSeen());
  static std::vector<float> seen;
  seen.clear();
  Obj(kObj, "plain", -1, 100);
  Obj(kPlain, "drawn", -1, 70);
  On(kPlain, kEventDraw, kDrawNormal, [](CInstance*, CInstance*) { seen.push_back(g_GfxProcess.view.drawDepth); });
  StartWith({{kObj, A}, {kObj, A + 1}, {kObj, A + 2}, {kPlain, A + 3}});
  // Walked deepest first: A at 100, the Draw event at 70, A+1 at 60, A+2 at 40.
  for (auto [id, depth] : {std::pair{A + 1, 60.0f}, std::pair{A + 2, 40.0f}}) {
    Instance_Find(id)->depth = depth;
    Pending_QueueDepthChange(Instance_Find(id));
  }
  UpdateActiveLists();
  for (int id : {A, A + 1, A + 2}) Instance_Find(id)->sprite_index = 0;
  g_GfxProcess.view.mode3D = true;
  Room_DrawByDepth(0, 0, 640, 480);
  EXPECT_EQ(seen, std::vector<float>{70.0f});
  EXPECT_EQ(g_GfxProcess.view.drawDepth, 40.0f) << "the last draw left out sets its depth";
  // A tile after the instances sets its own depth last.
  g_WorldGame.room->AddTile(Tile(0, 20));
  Room_DrawByDepth(0, 0, 640, 480);
  EXPECT_EQ(g_GfxProcess.view.drawDepth, 20.0f);
  // A Draw event that gives the plain object a Draw event of its own: the
  // instances after it in the same pass run it.
  g_order.clear();
  Attach(kPlain, kEventDraw, kDrawNormal, [](CInstance*, CInstance*) {
    if (!Object_Find(kObj)->HasDrawEvent()) {
      Object_Find(kObj)->SetEvent(kEventDraw, kDrawNormal, new CEvent(new CCode(kEventCode, false)));
      g_order.emplace_back("given");
    }
  });
  Attach(kObj, kEventDraw, kDrawNormal,
         [](CInstance* self, CInstance*) { g_order.push_back(std::to_string(self->id)); });
  Room_DrawByDepth(0, 0, 640, 480);
  EXPECT_EQ(g_order, (std::vector<std::string>{"given", std::to_string(A + 1), std::to_string(A + 2)}));
  g_GfxProcess.view.mode3D = false;
}

TEST_F(RoomDraw, ViewsFollowInstances) {
  Obj(kPlain, "plain");
  StartWith({{kPlain, A, 300, 200}});
  g_WorldGame.room->viewsEnabled = true;
  RoomView& v = *g_WorldGame.room->views[0];
  v.visible = true;
  v.object = A;
  // An 800-wide view in a 640-wide room ends at x = -160.
  v.wview = 800;
  Room_UpdateViews();
  EXPECT_EQ(v.xview, -160);
  // Borders of at least half the view centre the instance.
  v.wview = 64;
  v.hborder = 32;
  v.xview = 0;
  Room_UpdateViews();
  EXPECT_EQ(v.xview, 268);
  // A speed limit moves the view 4 pixels a frame, following by object index too.
  v.object = kPlain;
  v.wview = 200;
  v.hborder = 32;
  v.hspeed = 4;
  v.xview = 0;
  Room_UpdateViews();
  EXPECT_EQ(v.xview, 4);
  Room_UpdateViews();
  EXPECT_EQ(v.xview, 8);
  // Port scales: the application surface over the extent of the visible ports.
  v.wport = 320;
  v.hport = 240;
  Room_UpdateViews();
  EXPECT_EQ(g_DrawGame.room.portScaleX, 2.0f);
  EXPECT_EQ(g_DrawGame.room.portScaleY, 2.0f);
  // No usable instance: the view stays.
  v.object = 123456;
  v.xview = 17;
  Room_UpdateViews();
  EXPECT_EQ(v.xview, 17);
}

// The window maps the mouse through the port scales the view drawing left:
// one 320 x 240 port on the 640 x 480 application surface is drawn over the
// whole surface, so the middle of the window is the middle of the view.
TEST_F(RoomDraw, TheMouseMapsThroughTheScaledPorts) {
  StartWith({});
  g_GfxProcess.clientWidth = 640;
  g_GfxProcess.clientHeight = 480;
  Window_SetGameArea(640, 480, false);
  g_WorldGame.room->viewsEnabled = true;
  RoomView& v = *g_WorldGame.room->views[0];
  v.visible = true;
  v.object = -1;
  v.xview = 1000, v.yview = 2000, v.wview = 320, v.hview = 240;
  v.xport = 0, v.yport = 0, v.wport = 320, v.hport = 240;
  Room_UpdateViews();
  int32_t x = 0, y = 0;
  ASSERT_TRUE(Window_MapWindowToView(0, 320, 240, &x, &y));
  EXPECT_EQ(x, 1160);
  EXPECT_EQ(y, 2120);
  ASSERT_TRUE(Window_MapWindowToView(0, 640, 480, &x, &y));
  EXPECT_EQ(x, 1320);
  EXPECT_EQ(y, 2240);
}

TEST_F(RoomDraw, WindowSizedForTheViews) {
  StartWith({});
  g_WorldGame.room->viewsEnabled = true;
  RoomView& a = *g_WorldGame.room->views[0];
  RoomView& b = *g_WorldGame.room->views[4];
  a.visible = b.visible = true;
  a.wport = 300, a.hport = 200;
  b.xport = 300, b.wport = 200, b.yport = 10, b.hport = 100;
  g_DrawProcess.windowRecordedWidth = g_DrawProcess.windowRecordedHeight = -1;
  Room_ResizeWindowForViews();
  EXPECT_EQ(g_GfxProcess.view.screenWidth, 500);  // the largest port right and bottom edges
  EXPECT_EQ(g_GfxProcess.view.screenHeight, 200);
  // Views off: the room's size.
  g_WorldGame.room->viewsEnabled = false;
  g_WorldGame.room->width = 320;
  g_WorldGame.room->height = 240;
  Room_ResizeWindowForViews();
  EXPECT_EQ(g_GfxProcess.view.screenWidth, 320);
  EXPECT_EQ(g_GfxProcess.view.screenHeight, 240);
  GR_D3D_SetScreenSize(640, 480);
}

TEST_F(RoomDraw, ApplicationSurfaceKeepsItsAspect) {
  const int32_t surface = Surface_Create(640, 480);
  ASSERT_GE(surface, 0);
  // The surface is drawn at (x, y) scaled to w x h.
  g_DrawProcess.quads.textureDrawExt = [](int32_t, float, float, float x, float y, float xs, float ys, float, int32_t,
                                          float) {
    g_stretched = {x, y, xs * 640, ys * 480};
    return true;
  };
  const struct {
    int32_t w, h;
    bool keep;
    std::vector<float> drawn;
  } cases[] = {{1280, 720, true, {160, 0, 960, 720}},
               {640, 720, true, {0, 120, 640, 480}},
               {1280, 720, false, {0, 0, 1280, 720}}};
  for (const auto& c : cases) {
    g_stretched.clear();
    Draw_ApplicationSurface(surface, 0, 0, c.w, c.h, c.keep, true);
    EXPECT_EQ(g_stretched, c.drawn) << c.w << "x" << c.h;
  }
  // No surface, so no texture: nothing drawn.
  g_stretched.clear();
  Draw_ApplicationSurface(surface + 1, 0, 0, 100, 100, true, true);
  EXPECT_TRUE(g_stretched.empty());
}

// The GUI layer's size, scale, offsets and maximising belong to the game
// that set them: the next game read from a package starts without them.
TEST_F(RoomDraw, LoadingAGameResetsTheGuiLayer) {
  g_DrawProcess.guiWidth = 320;
  g_DrawProcess.guiHeight = 240;
  g_DrawProcess.guiMaximise = true;
  g_DrawProcess.guiScaleX = g_DrawProcess.guiScaleY = 3.0f;
  g_DrawProcess.guiOffsetX = g_DrawProcess.guiOffsetY = 7.0f;
  Draw_LoadGame(package::Game{});
  const DrawProcess fresh{};
  EXPECT_EQ(g_DrawProcess.guiWidth, -1);
  EXPECT_EQ(g_DrawProcess.guiHeight, -1);
  EXPECT_FALSE(g_DrawProcess.guiMaximise);
  EXPECT_EQ(g_DrawProcess.guiScaleX, 1.0f);
  EXPECT_EQ(g_DrawProcess.guiScaleY, 1.0f);
  EXPECT_EQ(g_DrawProcess.guiOffsetX, fresh.guiOffsetX);
  EXPECT_EQ(g_DrawProcess.guiOffsetY, fresh.guiOffsetY);
  float view[16], inverse[16], sx, sy, tx, ty;
  GUI_BuildMatrices(view, inverse, &sx, &sy, &tx, &ty);
  EXPECT_EQ(sx, 1.0f);
  EXPECT_EQ(tx, -320.0f);  // half the 640-pixel window
}

TEST_F(RoomDraw, GuiTransformScalesASmallerGui) {
  g_DrawProcess.guiWidth = 320;
  g_DrawProcess.guiHeight = 240;
  float view[16], inverse[16], sx, sy, tx, ty;
  GUI_BuildMatrices(view, inverse, &sx, &sy, &tx, &ty);
  EXPECT_EQ(sx, 2.0f);
  EXPECT_EQ(sy, 2.0f);
  EXPECT_EQ(tx, -320.0f);
  EXPECT_EQ(ty, -240.0f);
  // Window pixel (0, 0) maps back to GUI point (0, 0), and (640, 480) to (320, 240).
  EXPECT_EQ(inverse[12], 0.0f);
  EXPECT_EQ(640 * inverse[0] + inverse[12], 320.0f);
  EXPECT_EQ(480 * inverse[5] + inverse[13], 240.0f);
  g_DrawProcess.guiWidth = g_DrawProcess.guiHeight = -1;
}

// With the aspect kept, the GUI is scaled to the shown area in whole pixels:
// a 700 x 500 surface in a 640 x 480 window is shown 457 rows high from row
// 11 (457.14 rows, truncated at both edges), so a 240-row GUI is scaled by
// 457 / 240.
TEST_F(RoomDraw, GuiScaleFollowsTheShownAreaInWholePixels) {
  g_GfxGame.keepAspectRatio = true;
  g_DrawGame.room.appSurface.width = 700;
  g_DrawGame.room.appSurface.height = 500;
  g_DrawProcess.guiWidth = 320;
  g_DrawProcess.guiHeight = 240;
  float view[16], inverse[16], sx, sy, tx, ty;
  GUI_BuildMatrices(view, inverse, &sx, &sy, &tx, &ty);
  g_GfxGame.keepAspectRatio = false;
  g_DrawProcess.guiWidth = g_DrawProcess.guiHeight = -1;
  EXPECT_EQ(sx, 2.0f);
  EXPECT_EQ(sy, static_cast<float>(457.0 / 240));
  EXPECT_EQ(ty, -228.0f);
  EXPECT_EQ(inverse[13], static_cast<float>(-(240.0 - 228.0) / sy));
}

// The GUI transform is set once for the three GUI events: a view matrix or
// visible area one of them leaves stands for the next, which still gets the
// GUI bounds.
TEST_F(RoomDraw, GuiEventsShareOneTransform) {
  Obj(kObj, "drawer");
  for (int sub : {kDrawGuiBegin, kDrawGui}) On(kObj, kEventDraw, sub);
  float guiView[16] = {}, seen[16] = {};
  int32_t bounds[4] = {};
  Attach(kObj, kEventDraw, kDrawGuiBegin, [&](CInstance*, CInstance*) {
    GR_3D_GetMatrix(kMatrixView, guiView);
    float moved[16];
    std::copy(guiView, guiView + 16, moved);
    moved[12] += 100.0f;
    GR_3D_SetMatrix(kMatrixView, moved);
    Draw_StoreVisibleArea(1, 2, 3, 4);
  });
  Attach(kObj, kEventDraw, kDrawGui, [&](CInstance*, CInstance*) {
    GR_3D_GetMatrix(kMatrixView, seen);
    const auto& v = g_GfxProcess.view;
    std::copy_n(std::array{v.viewBoundsLeft, v.viewBoundsTop, v.viewBoundsRight, v.viewBoundsBottom}.begin(), 4,
                bounds);
  });
  StartWith({{kObj, A}});
  DrawRoom();
  EXPECT_EQ(seen[12], guiView[12] + 100.0f);
  EXPECT_EQ(seen[13], guiView[13]);
  EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{0, 0, 640, 480}));
}

TEST_F(RoomDraw, UnbalancedSurfaceStackSkipsGuiAndCursor) {
  Obj(kObj, "drawer");
  for (int sub : {kDrawPost, kDrawGui}) On(kObj, kEventDraw, sub);
  StartWith({{kObj, A}});
  // A script set a surface as the target and did not reset it.
  ASSERT_TRUE(Surface_SetTarget(Surface_Create(32, 32)));
  DrawRoom();
  EXPECT_EQ(Text(Log()), Text({{kEventDraw, kDrawPost, kObj, A}}));
  EXPECT_NE(Error_LastText().find("Unbalanced surface stack. You MUST use surface_reset_target() for each set."),
            std::string::npos);
}

TEST_F(RoomDraw, CursorSpriteDrawnLastWithoutCulling) {
  StartWith({});
  g_DrawGame.room.cursorSprite = 0;
  // The cursor animates once per frame from the game's start: frame 7 of
  // a three-frame sprite is its second image, whatever the count of event
  // passes says.
  g_WorldGame.frame.frameCounter = 7;
  g_WorldGame.frame.stepCounter = 30;
  drawtest::g_quads.clear();
  DrawRoom();
  ASSERT_EQ(drawtest::g_quads.size(), 1u);
  EXPECT_EQ(drawtest::g_quads[0].member, "tpeDrawExt");
  EXPECT_EQ(drawtest::g_quads[0].entry, &pages[1]);
  EXPECT_EQ(drawtest::g_quads[0].args[2], static_cast<float>(IO_MouseX()));
  EXPECT_EQ(drawtest::g_quads[0].args[3], static_cast<float>(IO_MouseY()));
  EXPECT_FALSE(g_GfxProcess.view.spriteCullingBypass);  // put back afterwards
  g_DrawGame.room.cursorSprite = -1;
  g_WorldGame.frame.frameCounter = 0;
  g_WorldGame.frame.stepCounter = 0;
}

TEST_F(RoomDraw, ViewsDrawnIntoTheirOwnSurface) {
  Obj(kObj, "drawer");
  On(kObj, kEventDraw, kDrawNormal);
  std::vector<int32_t> targets;
  Attach(kObj, kEventDraw, kDrawNormal, [&](CInstance*, CInstance*) { targets.push_back(Surface_CurrentTarget(0)); });
  StartWith({{kObj, A}});
  const int32_t surface = Surface_Create(100, 50);
  ASSERT_GE(surface, 0);
  g_WorldGame.room->viewsEnabled = true;
  g_WorldGame.room->views[2]->visible = true;
  g_WorldGame.room->views[2]->surfaceId = surface;
  DrawRoom();
  EXPECT_EQ(targets, std::vector<int32_t>{surface});
  EXPECT_EQ(Surface_CurrentTarget(0), -1);  // reset after the view
  EXPECT_EQ(Surface_StackWords(), 0);
  // A surface that does not exist: the view goes to its port instead.
  g_WorldGame.room->views[2]->surfaceId = surface + 1;
  targets.clear();
  DrawRoom();
  EXPECT_EQ(targets, std::vector<int32_t>{-1});
}

// A view surface that is pushed but cannot be bound (its device texture is
// gone) still gets its reset: the frame ends with the surface stack balanced.
TEST_F(RoomDraw, ViewSurfaceThatCannotBeBoundIsStillReset) {
  StartWith({});
  const int32_t surface = Surface_Create(100, 50);
  ASSERT_GE(surface, 0);
  TextureRecord* record = GR_Texture_GetRecord(Surface_GetTexture(surface));
  ASSERT_NE(record, nullptr);
  g_WorldGame.room->viewsEnabled = true;
  g_WorldGame.room->views[2]->visible = true;
  g_WorldGame.room->views[2]->surfaceId = surface;
  auto* texture = record->texture;
  record->texture = nullptr;
  DrawRoom();
  record->texture = texture;
  EXPECT_EQ(Surface_StackWords(), 0);
  EXPECT_EQ(Surface_CurrentTarget(0), -1);
}

TEST_F(RoomDraw, PreDrawClearIsOwedToPostDraw) {
  Obj(kObj, "drawer");
  On(kObj, kEventDraw, kDrawPost);
  StartWith({{kObj, A}});
  g_WorldGame.room->showColour = false;
  g_DrawGame.room.appSurface.enabled = true;
  size_t clearsAtPostDraw = 0;
  Attach(kObj, kEventDraw, kDrawPost, [&](CInstance*, CInstance*) {
    for (const auto& line : iface.Log()) clearsAtPostDraw += line.rfind("Clear", 0) == 0;
  });
  iface.Log().clear();
  DrawRoom();
  EXPECT_TRUE(Surface_Exists(g_DrawGame.room.appSurface.id));
  EXPECT_EQ(clearsAtPostDraw, 1u);
}

// The clear the Pre-Draw owes is left out only where nothing of it could
// show. The application surface drawn as a plain copy over the whole back
// buffer hides its colour, but the depth and stencil it resets still meet
// what the GUI events draw afterwards; and a surface drawn under a world
// transform the game left set does not hide the colour either.
TEST_F(RoomDraw, OwedClearIsMadeWhereItShows) {
  Obj(kObj, "drawer");
  On(kObj, kEventDraw, kDrawGui);
  StartWith({{kObj, A}});
  g_WorldGame.room->showColour = false;
  g_DrawGame.room.appSurface.enabled = true;
  std::vector<uint32_t> clears;  // the flags of each clear made before the GUI event
  Attach(kObj, kEventDraw, kDrawGui, [&](CInstance*, CInstance*) {
    for (const auto& line : iface.Log())
      if (line.rfind("Clear ", 0) == 0) clears.push_back(static_cast<uint32_t>(std::stoul(line.substr(6))));
  });
  iface.Log().clear();
  DrawRoom();
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0] & 6u, 6u);  // depth and stencil

  float moved[16];
  GR_Matrix_Identity(moved);
  moved[12] = 50;
  GR_3D_SetMatrix(kMatrixWorld, moved);
  clears.clear();
  iface.Log().clear();
  DrawRoom();
  float identity[16];
  GR_Matrix_Identity(identity);
  GR_3D_SetMatrix(kMatrixWorld, identity);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0] & 7u, 7u);  // the colour too
}

// Each drawing of the room clears the target to the room's colour when it
// shows it, and the depth and stencil too; 3D mode alone clears depth and
// stencil; neither clears nothing.
TEST_F(RoomDraw, RoomClearFollowsShowColourAnd3DMode) {
  StartWith({});
  g_WorldGame.room->colour = 0x123456;
  const struct {
    bool show, mode3D;
    std::vector<std::string> clears;
  } cases[] = {
      {true, false, {"Clear 7 0xFF563412 1 0"}},
      {false, true, {"Clear 6 0x00000000 1 0"}},
      {true, true, {"Clear 7 0xFF563412 1 0"}},
      {false, false, {}},
  };
  for (const auto& c : cases) {
    g_WorldGame.room->showColour = c.show;
    g_GfxProcess.view.mode3D = c.mode3D;
    iface.Log().clear();
    DrawRoom();
    std::vector<std::string> clears;
    for (const auto& line : iface.Log())
      if (line.rfind("Clear ", 0) == 0) clears.push_back(line);
    EXPECT_EQ(clears, c.clears) << c.show << c.mode3D;
  }
  g_GfxProcess.view.mode3D = false;
}

TEST_F(RoomDraw, ApplicationSurfaceIsBoundedAtTheTextureLimit) {
  Draw_RoomStateReset(16384, 16384);
  EXPECT_EQ(g_DrawGame.room.appSurface.width, 8192);
  EXPECT_EQ(g_DrawGame.room.appSurface.height, 8192);
  Draw_RoomStateReset(8192, 300);  // within the limit: kept
  EXPECT_EQ(g_DrawGame.room.appSurface.width, 8192);
  EXPECT_EQ(g_DrawGame.room.appSurface.height, 300);
}

}  // namespace
