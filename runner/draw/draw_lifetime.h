// The draw library's state by lifetime: what one game keeps (DrawGame,
// started afresh by Draw_ResetGame at the end of a run while the device
// still exists) and what the process keeps across games (DrawProcess: the
// GUI layer's transform, the textured-quad members, the debug overlay,
// scratch space, test seams). Each module writes its part through the one
// instance of each (g_DrawGame, g_DrawProcess).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/core/graphics_interface.h"
#include "runner/core/id_pool.h"
#include "runner/draw/background.h"
#include "runner/draw/effects.h"
#include "runner/draw/font.h"
#include "runner/draw/model3d.h"
#include "runner/draw/overlay.h"
#include "runner/draw/particles.h"
#include "runner/draw/prim3d.h"
#include "runner/draw/sprite.h"
#include "runner/draw/surface.h"
#include "runner/draw/text.h"
#include "runner/draw/texture_quads.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"

class CInstance;

// ---- the modules' own records ----

// The 3D primitive being built (prim3d.cpp).
struct PrimitiveState {
  VertexNormalColourTex buffer[kPrim3DBufferSize];
  bool fromDraw[kPrim3DBufferSize];
  int32_t count = 0;
  int32_t type = 0;
  int32_t texture = -1;
  const TPageEntry* entry = nullptr;
  float pageWidth = 0, pageHeight = 0;
  int32_t capacity = 1000;
};

// The 2D primitive being built (primitives.cpp).
inline constexpr int kUserVertexMax = 1001;
struct UserPrimitive {
  int32_t kind = 0;
  int32_t texture = -1;
  TPageEntry* entry = nullptr;
  float pageWidth = 1, pageHeight = 1;
  int32_t count = 0;
  VertexColourTex vertices[kUserVertexMax];
};

// A text split into lines for one font and wrap width, with the width of
// each line (text.cpp).
struct TextLayout {
  std::string text;
  uint64_t font = 0;
  int32_t width = 0;
  TextLines lines;
  std::vector<int32_t> lineWidths;
};

// The text drawing's font and alignment, the built-in default font, and
// the last few layouts, the most recently used first: a text drawn several
// times a frame (as outlined text is) or every frame is laid out once.
struct TextState {
  int32_t font = -1;
  int32_t alignH = 0, alignV = 0;
  std::unique_ptr<CFontKW> defaultFont;
  int32_t defaultTexture = -1;
  std::deque<TextLayout> layouts;
};

// The surfaces and the drawing target's stack.
struct SurfaceState {
  // Ids are never reused, so a stale id names nothing rather than a newer surface.
  OwningIdPool<SurfaceRecord, id_pool::Doubling<16>, id_pool::NeverReuse> table;
  int32_t targets[4] = {-1, -1, -1, -1};
  std::vector<uint32_t> stack;
};

// The page image the next atlas page takes while a package block is read.
struct PendingPageImage {
  const uint8_t* png = nullptr;
  uint32_t length = 0;
  int32_t width = 0, height = 0;
};

// The debug overlay: the frame's timed sections, the menu and its taps, the
// frame-rate statistics.
struct OverlayState {
  uint32_t flags = 0;  // DebugOverlayBits
  TimingSection sections[kOverlaySectionLimit];
  int32_t count = 0;
  int32_t stack[kOverlaySectionLimit];
  int32_t depth = 0;
  int64_t frameStart = 0;
  bool started = false;
  // Built-in texture 15, loaded by the graphics start-up (or the first use)
  // and freed with the game's drawing state, before the device goes.
  TextureRecord* fontRecord = nullptr;
  int32_t lineHeight = 0;
  OverlayFrameStats stats;
  int32_t tapProgress = 0;
  uint32_t swapsAtStart = 0, drawsAtStart = 0;
  // Saved by Begin for End.
  uint32_t savedStates[4] = {};
  float savedView[16], savedProjection[16];
};

// The application surface: the surface the room is drawn into and what
// its size and use are to become.
inline constexpr int32_t kNoApplicationSurface = static_cast<int32_t>(0xFEEEDEAD);

struct ApplicationSurfaceState {
  int32_t id = kNoApplicationSurface;
  int32_t width = -1, height = -1;
  bool enabled = true;
  bool inUse = true;
  bool drawEnabled = true;
  int32_t restoreWidth = -1, restoreHeight = -1;
  bool pendingResize = false;
  int32_t pendingWidth = -1, pendingHeight = -1;
  // The surface's id has been read by the game (application_surface).
  bool handedOut = false;
  // This frame's room goes straight into the window's back buffer, the
  // surface standing aside (room_draw.cpp).
  bool bypassed = false;
};

// The room drawing's state (room_draw.cpp, surfaces, the GUI layer);
// Draw_RoomStateReset starts it afresh when a game is loaded.
struct RoomDrawState {
  ApplicationSurfaceState appSurface;
  float portScaleX = 1.0f, portScaleY = 1.0f;
  int32_t viewCurrent = 0;
  bool drawingGUI = false;
  int32_t cursorSprite = -1;
  // The instance whose own sprite is being drawn (room drawing, draw_self);
  // null at all other times.
  CInstance* drawnInstance = nullptr;
};

// ---- by lifetime ----

// A page entry handed to scripts, named by the resource object that handed
// it out (two sprites sharing a package frame hand out handles of their own).
using EntryHandleKey = std::pair<const void*, const TPageEntry*>;

struct DrawGame {
  // The unit circle starts at the default precision.
  DrawGame();
  DrawGame(const DrawGame&) = delete;
  DrawGame& operator=(const DrawGame&) = delete;

  RoomDrawState room;

  // Resources: sprites and their page entries, backgrounds, fonts, 3D
  // models, the world's view of sprites (draw_install.cpp). Sprite ids below
  // the package's sprite count are the package's; a sprite, background or
  // font made at run time goes at the end, and the slot of one deleted (or
  // an empty entry of the package) stays empty. Backgrounds and fonts are
  // sized from the package, a slot refilled by id on a replace
  // (Background_Set, Font_Set). A destroyed model's id is the next one
  // handed out. The world's view holds one record per sprite index, so two
  // answers can be held at once; each is refreshed from the sprite when
  // asked for (sprites change at run time).
  OwningIdPool<CSprite, id_pool::Doubling<64>, id_pool::AtTheEnd> sprites;
  std::vector<TPageEntry> pageEntries;
  OwningIdPool<CBackground, id_pool::Doubling<64>, id_pool::AtTheEnd> backgrounds;
  OwningIdPool<CFontKW, id_pool::Doubling<16>, id_pool::AtTheEnd> fonts;
  OwningIdPool<Model3D, id_pool::GrowBy<16>> models;
  std::vector<std::unique_ptr<SpriteFacts>> spriteFacts;
  // Particles: types and systems (a destroyed one's id is the next one
  // handed out), the shapes' textures and the white square's "RAW " block
  // (a record made on demand reads its pixels from it later, so the block
  // lives as long as the record).
  OwningIdPool<ParticleType, id_pool::Doubling<16>> particleTypes;
  OwningIdPool<ParticleSystem, id_pool::Doubling<16>> particleSystems;
  TextureRecord* shapeTextures[kParticleShapeCount + 1] = {};
  std::vector<uint8_t> whiteBlock;
  // The effect systems below and above the instances, and their types.
  int32_t effectsBelow = -1, effectsAbove = -1;
  bool effectTypesMade = false;
  int32_t effectTypes[kEffectTypeCount] = {};
  // The draw colour and alpha, the circle precision with its unit circle,
  // the primitives being built (2D and 3D) and whether a 3D primitive used
  // the draw colour, the frustum of the last frustum_build.
  uint32_t colour = 0xFF000000u;
  int32_t alpha = 255;
  int32_t circlePrecision = 24;
  float circleCos[65] = {}, circleSin[65] = {};
  UserPrimitive primitive;
  PrimitiveState primitive3D;
  PrimitiveSink* primitiveRecorder = nullptr;
  bool drawColourUsed = false;
  float frustum[6][4] = {};
  TextState text;
  SurfaceState surfaces;
  // Skeletons: the y axis pointing down, the page image waiting for the next
  // atlas page; the page entries handed to scripts as handles (one live
  // handle per resource and entry, so asking twice hands out the same value).
  bool skeletonYDown = false;
  PendingPageImage pendingPage;
  std::map<EntryHandleKey, int32_t> entryHandles;
};

// The drawing state kept for the life of the process: the GUI layer's size,
// scale and offset as display_set_gui_* left them (back to these defaults
// when a game is read from its package, Draw_LoadGame), the window size last
// recorded for the application surface, the vector sprites' edge
// smoothing as draw_enable_swf_aa and draw_set_swf_aa_level left it, the
// textured-quad members sprites, backgrounds and surfaces draw through; the
// debug overlay, the particle limit and the vector sprites' point buffers.
struct DrawProcess {
  int32_t guiWidth = -1, guiHeight = -1;
  bool guiMaximise = false;
  float guiScaleX = 1.0f, guiScaleY = 1.0f;
  float guiOffsetX = 2147483648.0f, guiOffsetY = 2147483648.0f;
  float guiInverseMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The GUI bounds (left, top, right, bottom) GUI_UpdateTransform last worked out.
  int32_t guiBounds[4] = {0, 0, 0, 0};
  // The size the application surface was last made at, which a room start
  // compares the views' size against. It is room drawing's own record, not
  // the window's windowed size: written there, a window the player had
  // resized would snap back to the surface's size at the next display reset
  // and on leaving full screen.
  int32_t windowRecordedWidth = -1, windowRecordedHeight = -1;
  bool vectorAntiAlias = false;
  float vectorAntiAliasLevel = 1.0f;
  TextureQuadTable quads = TextureQuads_Default();
  OverlayState overlay;
  // The font rasteriser (Font_StartRasteriser), and what starts it (a test
  // seam; null: FreeType's own start).
  FT_LibraryRec_* rasteriser = nullptr;
  int (*startRasteriser)(FT_LibraryRec_** library) = nullptr;
  // The most particles one system holds (a test seam sets a smaller one).
  int32_t particleLimit = kParticleSystemLimit;
  // Process-wide point buffers of vector sprites: transformed inner and
  // outer points.
  std::vector<float> vectorInner, vectorOuter;
  // How many text layouts were made and how many draws reused one.
  TextLayoutStats layoutStats;
  // The texts drawn while they are recorded (Text_RecordDrawn).
  bool recordingTexts = false;
  std::vector<DrawnText> drawnTexts;
};

extern DrawGame g_DrawGame;
extern DrawProcess g_DrawProcess;
