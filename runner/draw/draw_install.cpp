// Joins drawing to the world and the built-in variables. Kept apart from the
// room drawing: the built-in variables name the room slots their own way.
#include <memory>
#include <vector>

#include "runner/core/builtin_vars.h"
#include "runner/core/function_table.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/startup_times.h"
#include "runner/draw/background.h"
#include "runner/draw/effects.h"
#include "runner/draw/font.h"
#include "runner/draw/graphic_group.h"
#include "runner/draw/motion_draw.h"
#include "runner/draw/overlay.h"
#include "runner/draw/particles.h"
#include "runner/draw/primitives.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/shader_install.h"
#include "runner/draw/skeleton_sprite.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/surface.h"
#include "runner/draw/text.h"
#include "runner/draw/tiles.h"
#include "runner/draw/virtual_buttons.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/vertex_format.h"
#include "runner/shell/error_report.h"
#include "runner/world/draw_services.h"
#include "runner/draw/draw_lifetime.h"

// ---- installation ----
namespace {

const SpriteFacts* SpriteFactsOf(int32_t index) {
  const CSprite* s = Sprite_Data(index);
  if (!s) return nullptr;
  if (static_cast<size_t>(index) >= g_DrawGame.spriteFacts.size())
    g_DrawGame.spriteFacts.resize(static_cast<size_t>(index) + 1);
  if (!g_DrawGame.spriteFacts[index]) g_DrawGame.spriteFacts[index] = std::make_unique<SpriteFacts>();
  SpriteFacts& f = *g_DrawGame.spriteFacts[index];
  f.frameCount = s->frameCount;
  f.width = s->width;
  f.height = s->height;
  f.xOrigin = s->xOrigin;
  f.yOrigin = s->yOrigin;
  f.bboxLeft = s->bbox.left;
  f.bboxTop = s->bbox.top;
  f.bboxRight = s->bbox.right;
  f.bboxBottom = s->bbox.bottom;
  // Skeletons answer precise tests from their bounding polygons, without masks.
  f.precise = s->precise && (s->MasksPresent() || s->kind == kSpriteSkeleton);
  f.kind = s->kind;
  return &f;
}
bool BackgroundSize(int32_t index, int32_t* w, int32_t* h) {
  const CBackground* b = Background_Data(index);
  if (!b) return false;
  *w = b->width;
  *h = b->height;
  return true;
}
// The game's end: the text and drawing state, the render-state cache and the
// vertex formats start afresh.
void ResetAtGameEnd() {
  Draw_ResetTextState();
  g_GfxProcess.renderStates.Construct();
  VertexFormat_Reset();
}

// The game's start: textures are interpolated as the device was set up.
void PrepareAtGameStart() { GR_Texture_SetInterpolation(g_GfxGame.interpolateDefault); }

const GraphicsWorld kDrawTable{SpriteFactsOf,
                               BackgroundSize,
                               DrawRoom,
                               Room_ResizeWindowForViews,
                               Effect_Clear,
                               ParticleSystem_UpdateAll,
                               ResetAtGameEnd,
                               Draw_SpriteMasks(),
                               Skeleton_CollisionTable(),
                               Skeleton_Destroy,
                               Skeleton_Copy,
                               Skeleton_FrameCount,
                               Draw_GridCell,
                               IO_DrawVirtualButtons,
                               PrepareAtGameStart,
                               DebugOverlay_TimingBegin,
                               DebugOverlay_TimingEnd};

}  // namespace

const GraphicsWorld& Draw_WorldGraphics() { return kDrawTable; }

GraphicsDevice Draw_DeviceGraphics() {
  GraphicsDevice hooks;
  hooks.surfaceFreeAll = Surface_FreeAll;
  hooks.drawAlpha = Draw_GetAlpha;
  hooks.overlayInit = DebugOverlay_Init;
  hooks.overlayBeginFrame = DebugOverlay_FrameStart;
  hooks.overlayDraw = DebugOverlay_Draw;
  hooks.shaderError = [](const char* name, bool fragment, const char* text) {
    Error_Show_ShaderAction(name, fragment, text, true);
  };
  return hooks;
}

void Draw_FillBuiltinVars(BuiltinVarHooks& h) {
  h.viewCurrent = [] { return g_DrawGame.room.viewCurrent; };
  h.applicationSurface = [] {
    g_DrawGame.room.appSurface.handedOut = true;
    return g_DrawGame.room.appSurface.id;
  };
  h.cursorSprite = [] { return g_DrawGame.room.cursorSprite; };
  h.setCursorSprite = [](int32_t sprite) { g_DrawGame.room.cursorSprite = sprite; };
  h.fpsReal = [] { return static_cast<float>(DebugOverlay_Stats().fpsReal); };
}

void Draw_FreeBackgrounds() {
  Background_FreeAll();
  Font_FreeAll();  // package fonts point into the page entries
  Draw_PageEntries().clear();
}

void Draw_PrepareGame(package::Package& package, std::vector<int32_t>* pageIds) {
  const auto& pages = package.game().textures;
  std::vector<int32_t> ids;
  {
    StartupStageTimer timer(StartupStage::TexturePages);
    for (size_t i = 0; i < pages.size(); ++i) {
      int32_t id = -1;
      if (pages[i] && !pages[i]->image.empty()) {
        // The image lies in the package, which outlives the textures. A PNG
        // page is decoded and becomes a device texture when it is first
        // drawn, which only reads it: here only its header is read. With
        // textures made on demand, and for a page that is not a PNG or whose
        // header does not read, the general path makes the record from
        // writable bytes (a raw page is converted in place) and reports what
        // is wrong with the page.
        const std::span<const uint8_t> image = pages[i]->image;
        const auto size = static_cast<uint32_t>(image.size());
        if (!g_GfxGame.createTexturesOnDemand)
          id = GR_Texture_CreatePageOnFirstUse(const_cast<uint8_t*>(image.data()), size);
        if (id < 0) id = GR_Texture_CreateFromPage(package.WritableTextureImage(i).data(), size, 0, pages[i]->flags);
        if (!GR_Texture_Exists(id)) id = -1;
      }
      ids.push_back(id);
    }
  }
  package.PatchTexturePages(ids);
  Draw_LoadGame(package.game());
  if (pageIds) *pageIds = std::move(ids);
}

void Draw_LoadGame(const package::Game& game) {
  {
    StartupStageTimer timer(StartupStage::Sprites);
    Draw_LoadPageEntries(game);
    Sprite_LoadAll(game);
    Background_LoadAll(game);
  }
  {
    StartupStageTimer timer(StartupStage::Fonts);
    Font_LoadAll(game);
  }
  {
    StartupStageTimer timer(StartupStage::Shaders);
    Shader_LoadGame(game);
  }
  Draw_RoomStateReset(static_cast<int32_t>(game.header.windowWidth), static_cast<int32_t>(game.header.windowHeight));
  // A game read from its package starts with the GUI layer the size of the
  // window, at scale 1, not maximised: what an earlier game of this process
  // set with display_set_gui_* is not its.
  const DrawProcess fresh{};
  g_DrawProcess.guiWidth = fresh.guiWidth;
  g_DrawProcess.guiHeight = fresh.guiHeight;
  g_DrawProcess.guiMaximise = fresh.guiMaximise;
  g_DrawProcess.guiScaleX = fresh.guiScaleX;
  g_DrawProcess.guiScaleY = fresh.guiScaleY;
  g_DrawProcess.guiOffsetX = fresh.guiOffsetX;
  g_DrawProcess.guiOffsetY = fresh.guiOffsetY;
}
