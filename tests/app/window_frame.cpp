// The windowed frame through the whole program, in a window on an X server
// (run under xvfb-run): a room that nothing but the window shows is drawn
// straight into the window's back buffer, one screen filled a frame (the
// room's clear) where the application surface's path fills two (the clear
// and the surface's copy to the window); the picture is the same either way;
// a game that names the application surface, has a Post-Draw event or a room
// that does not clear keeps the surface's path. A game whose textures are
// filtered draws the surface unscaled, which filtering leaves a copy: it goes
// straight into the window too, and the window shows every pixel unblurred.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/memory.h"
#include "runner/core/variables.h"
#include "runner/draw/draw_lifetime.h"
#include "runner/draw/primitives.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/surface.h"
#include "runner/gfx/device.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/view.h"
#include "runner/gfx/readback.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/shell/window.h"
#include "runner/world/object.h"
#include "tests/support/program_run.h"

namespace {

constexpr int32_t kW = 64, kH = 48;
constexpr int32_t kBandRows = kH / 4;       // the red band's height
constexpr uint32_t kRoomColour = 0xFF0000;  // blue (the low byte is red)
constexpr int32_t kCheckerRow = kH / 2;     // alternate pixels green on it
constexpr int32_t kDrawCode = 0, kGuiCode = 1, kPostCode = 2, kShownCode = 3;

// What the Draw event read of its target, when asked to.
bool g_probe = false;
// Whether the Draw event leaves the world moved kMove pixels to the right
// (the Draw GUI End event puts it back).
bool g_moveWorld = false;
constexpr int32_t kMove = 8;
// Whether the last Draw event drew straight into the window.
bool g_drawnIntoWindow = false;
// Whether the Draw event leaves a surface of its own set as the target
// (g_leftTarget), with no reset to match.
bool g_leaveTargetSet = false;
int32_t g_leftTarget = -1;
std::vector<uint32_t> g_picture, g_shown;
VarLink g_surfaceLink{"application_surface", kLinkUnbound, kBuiltinVariableLink};

// The picture of the current target.
void ReadTarget(std::vector<uint32_t>* picture) {
  int32_t w = kW, h = kH;
  uint8_t* pixels = GR_Surface_ReadRegion(kW, kH, 0, 0, &w, &h);
  ASSERT_NE(pixels, nullptr);
  picture->assign(reinterpret_cast<const uint32_t*>(pixels), reinterpret_cast<const uint32_t*>(pixels) + w * h);
  KW_FREE(pixels);
}

// The world transform: a move of dx pixels to the right.
void SetWorldMove(float dx) {
  float m[16];
  GR_Matrix_Identity(m);
  m[12] = dx;
  GR_3D_SetMatrix(kMatrixWorld, m);
}

// A red band over the top quarter of the room and every other pixel of the
// checker row green; with g_probe, the picture so far read from the target
// into g_picture.
void DrawEvent(CInstance*, CInstance*) {
  Draw_SetColour(0x0000FF);
  Draw_Rectangle(0, 0, kW - 1, static_cast<float>(kBandRows - 1), false);
  Draw_SetColour(0x00FF00);
  for (int32_t x = 0; x < kW; x += 2) Draw_Rectangle(x, kCheckerRow, x, kCheckerRow, false);
  if (g_probe) ReadTarget(&g_picture);
  if (g_moveWorld) SetWorldMove(kMove);
  g_drawnIntoWindow = g_DrawGame.room.appSurface.bypassed;
  if (g_leaveTargetSet) {
    if (!Surface_Exists(g_leftTarget)) g_leftTarget = Surface_Create(8, 8);
    EXPECT_TRUE(Surface_SetTarget(g_leftTarget));
  }
}

// With g_probe, what the window is to show, read from the back buffer in the
// GUI layer (after the application surface was drawn into it).
void ShownEvent(CInstance*, CInstance*) {
  if (g_probe) ReadTarget(&g_shown);
  if (g_moveWorld) SetWorldMove(0);
}

// Reads application_surface, as a game that shows it again would.
void GuiEvent(CInstance* self, CInstance*) {
  RValue id = MakeUndefined();
  const RBuiltinVar* entry = Variable_BuiltIn_Entry(g_surfaceLink.id);
  ASSERT_NE(entry, nullptr);
  entry->get(self, ARRAY_INDEX_NONE, &id);
  EXPECT_TRUE(Surface_Exists(static_cast<int32_t>(id.real)));
}

void PostEvent(CInstance*, CInstance*) {}

ScriptLink g_scripts[] = {
    {"ksc_Object_obj_wf_Draw_0", nullptr, DrawEvent},
    {"ksc_Object_obj_wf_Draw_64", nullptr, GuiEvent},
    {"ksc_Object_obj_wf_Draw_77", nullptr, PostEvent},
    {"ksc_Object_obj_wf_Draw_75", nullptr, ShownEvent},
};
VarLink* g_noVars[] = {nullptr};
VarLink* g_surfaceVars[] = {&g_surfaceLink, nullptr};
FuncLink* g_funcs[] = {nullptr};

struct Case {
  const char* what;
  bool namesSurface, postDraw, roomClears, filtered;
  int32_t viewPortWidth;    // 0: no views; else one view of the room, shown that wide from the left
  bool intoWindow;          // the room is drawn straight into the window
  uint32_t screens;         // filled a frame by clears and copies (drawn fragments are not counted)
  bool readsShown = false;  // a Draw GUI End event reads what the window is to show
};

class WindowFrame : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display: run under xvfb-run";
  }
  void TearDown() override {
    if (started) programrun::Stop();
  }

  bool Start(const Case& c) {
    package::Game game = programrun::NamedGame("window_frame");
    game.header.windowWidth = kW;
    game.header.windowHeight = kH;
    if (c.filtered) game.header.infoFlags |= 8;  // textures interpolated, the surface's draw too
    package::Object object;
    object.name = "obj_wf";
    object.events[package::kEvDraw] = {package::Event{kDrawNormal, kDrawCode}};
    if (c.namesSurface) object.events[package::kEvDraw].push_back(package::Event{kDrawGui, kGuiCode});
    if (c.postDraw) object.events[package::kEvDraw].push_back(package::Event{kDrawPost, kPostCode});
    if (c.readsShown) object.events[package::kEvDraw].push_back(package::Event{kDrawGuiEnd, kShownCode});
    game.objects = {object};
    package::Room room;
    room.name = "rm_wf";
    room.width = kW;
    room.height = kH;
    room.colour = kRoomColour;
    room.showColour = c.roomClears;
    room.instances = {package::InstanceDef{0, 0, 0, kFirstInstanceId + 1}};
    if (c.viewPortWidth > 0) {
      // A second view, to the right of the first, makes the ports' span the
      // window's width.
      room.viewsEnabled = true;
      for (int32_t x : {0, c.viewPortWidth}) {
        if (x >= kW) break;
        package::RoomView view;
        view.visible = true;
        view.viewWidth = kW;
        view.viewHeight = kH;
        view.portX = x;
        view.portWidth = x == 0 ? c.viewPortWidth : kW - x;
        view.portHeight = kH;
        room.views.push_back(view);
      }
    }
    game.rooms = {room};
    const std::string path = (folder.root / "frame.win").string();
    EXPECT_EQ(programrun::WritePackageFile(game, path), "");
    descriptor = {nullptr, 0, 0, 0, 4, c.namesSurface ? g_surfaceVars : g_noVars, g_funcs, g_scripts};
    started = programrun::StartInWindow("window_frame", path, &descriptor);
    return started;
  }

  static uint64_t Filled() { return g_GfxProcess.device->Statistics()->pixelsFilled; }
  static uint64_t WindowFrames() { return g_GfxProcess.device->Statistics()->windowFrames; }

  programrun::RunFolder folder{"window_frame"};
  CodeLinkDescriptor descriptor{};
  bool started = false;
};

TEST_P(WindowFrame, FillsOnlyWhatItShowsAndDrawsTheSamePicture) {
  const Case& c = GetParam();
  ASSERT_TRUE(Start(c)) << c.what;
  ASSERT_NE(g_GfxProcess.device->Statistics(), nullptr);
  g_probe = false;
  programrun::Tick();  // the first frame makes the surface
  constexpr int kFrames = 4;
  const uint64_t filled = Filled(), windowFrames = WindowFrames();
  for (int i = 0; i < kFrames; ++i) programrun::Tick();
  EXPECT_EQ(WindowFrames() - windowFrames, c.intoWindow ? kFrames : 0u) << c.what;
  // The room's clear; on the surface's path its copy to the window, and
  // with a Post-Draw event the back buffer's own clear.
  EXPECT_EQ(Filled() - filled, uint64_t{c.screens} * kW * kH * kFrames) << c.what;

  // The picture as the room's drawing left it, read where it was drawn: the
  // red band on top, the room's blue below it (where a room clears).
  g_probe = true;
  g_picture.clear();
  g_shown.clear();
  programrun::Tick();
  g_probe = false;
  ASSERT_EQ(g_picture.size(), size_t{kW} * kH) << c.what;
  for (int32_t y : {0, kBandRows - 1, kBandRows, kH - 1}) {
    if (y >= kBandRows && !c.roomClears) continue;
    for (int32_t x : {0, kW / 2, kW - 1}) {
      const uint32_t want = y < kBandRows ? 0xFFFF0000u : 0xFF0000FFu;  // bytes blue, green, red, alpha
      EXPECT_EQ(g_picture[static_cast<size_t>(y) * kW + x], want) << c.what << " at " << x << "," << y;
    }
  }
  if (!c.readsShown) return;
  // The window shows the drawn picture pixel for pixel: no pixel of the
  // checker row takes anything of its neighbours.
  ASSERT_EQ(g_shown.size(), size_t{kW} * kH) << c.what;
  for (int32_t x = 0; x < kW; ++x) {
    const uint32_t want = x % 2 == 0 ? 0xFF00FF00u : 0xFF0000FFu;
    EXPECT_EQ(g_shown[static_cast<size_t>(kCheckerRow) * kW + x], want) << c.what << " at " << x;
  }
  EXPECT_EQ(g_shown[0], 0xFFFF0000u) << c.what;
}

// A Draw event that leaves the world moved moves the application surface's
// draw as well. The room that went straight into the window is still shown
// as the surface would show it: moved, with the window colour of the clear
// the frame owes to the window where the moved surface leaves it uncovered.
class WindowFrameMoved : public WindowFrame {};

TEST_F(WindowFrameMoved, TheOwedClearShowsBesideAMovedSurface) {
  const Case c{"a moved world", false, false, true, false, 0, true, 1, true};
  ASSERT_TRUE(Start(c));
  g_moveWorld = true;
  g_probe = false;
  programrun::Tick();  // the first frame makes the surface
  g_probe = true;
  g_shown.clear();
  programrun::Tick();
  g_probe = false;
  g_moveWorld = false;
  EXPECT_TRUE(g_drawnIntoWindow);
  ASSERT_EQ(g_shown.size(), size_t{kW} * kH);
  const uint32_t colour = Window_GetColour();
  const uint32_t windowColour = 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
  ASSERT_NE(windowColour, 0xFFFF0000u);
  ASSERT_NE(windowColour, 0xFF0000FFu);
  for (int32_t y : {0, kBandRows, kH - 1}) {
    const uint32_t room = y < kBandRows ? 0xFFFF0000u : 0xFF0000FFu;
    for (int32_t x : {0, kMove - 1, kMove, kW - 1}) {
      EXPECT_EQ(g_shown[static_cast<size_t>(y) * kW + x], x < kMove ? windowColour : room) << x << "," << y;
    }
  }
}

// A Draw event that leaves its own target set unbalances the surface stack:
// the frame's drawing ends after the Post-Draw with the error shown, and the
// application surface is not drawn into the window. A room that went straight
// into the window stays shown there, its band over its colour, and not
// wiped by the clear owed to the window.
class WindowFrameUnbalanced : public WindowFrame {};

TEST_F(WindowFrameUnbalanced, TheRoomDrawnIntoTheWindowIsShown) {
  const Case c{"a room only the window shows", false, false, true, false, 0, true, 1};
  ASSERT_TRUE(Start(c));
  g_Options.noErrorForm = true;
  g_probe = false;
  programrun::Tick();  // the first frame makes the surface
  // The frame drawn here so that the window is read at its end.
  g_leaveTargetSet = true;
  ASSERT_TRUE(Start_Frame());
  DrawRoom();
  g_leaveTargetSet = false;
  EXPECT_TRUE(g_drawnIntoWindow);
  EXPECT_NE(Error_LastText().find("Unbalanced surface stack. You MUST use surface_reset_target() for each set."),
            std::string::npos);
  g_shown.clear();
  ReadTarget(&g_shown);
  End_Frame(true);
  ASSERT_EQ(g_shown.size(), size_t{kW} * kH);
  for (int32_t y : {0, kBandRows, kH - 1}) {
    const uint32_t want = y < kBandRows ? 0xFFFF0000u : 0xFF0000FFu;  // the red band, the room's blue
    for (int32_t x : {0, kW - 1}) EXPECT_EQ(g_shown[static_cast<size_t>(y) * kW + x], want) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Games, WindowFrame,
    ::testing::Values(Case{"a room only the window shows", false, false, true, false, 0, true, 1},
                      Case{"a view over the whole window", false, false, true, false, kW, true, 1},
                      Case{"a game that names the surface", true, false, true, false, 0, false, 2},
                      Case{"a Post-Draw event", false, true, true, false, 0, false, 3},
                      Case{"a room that does not clear", false, false, false, false, 0, false, 1},
                      Case{"two views, neither over all", false, false, true, false, kW / 2, false, 2},
                      Case{"filtered textures", false, false, true, true, 0, true, 1},
                      Case{"filtered textures, shown read back", false, false, true, true, 0, true, 1, true}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

}  // namespace
