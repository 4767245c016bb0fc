// The draw library's state by lifetime, inside the library: what one game
// keeps (DrawModulesGame, started afresh by Draw_ResetGame at the end of a
// run while the device still exists) and what the process keeps across
// games (DrawModulesProcess: the debug overlay, scratch space, test seams).
// The state room drawing and surfaces share, which other files read, is in
// draw_state.h (g_DrawGame, g_DrawProcess); Draw_ResetGame starts the game's
// part of it afresh too.
//
// Each module reaches its part under the names it always used (a reference
// into the struct at the top of its file).
#pragma once

#include <cstdint>
#include <memory>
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
#include "runner/gfx/batch.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"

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

// The text drawing's font and alignment, and the built-in default font.
struct TextState {
  int32_t font = -1;
  int32_t alignH = 0, alignV = 0;
  std::unique_ptr<CFontKW> defaultFont;
  int32_t defaultTexture = -1;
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
  int32_t texture = -1;
  int32_t lineHeight = 0;
  OverlayFrameStats stats;
  int32_t tapProgress = 0;
  uint32_t swapsAtStart = 0, drawsAtStart = 0;
  // Saved by Begin for End.
  uint32_t savedStates[4] = {};
  float savedView[16], savedProjection[16];
};

// ---- by lifetime ----

struct DrawModulesGame {
  // The unit circle starts at the default precision.
  DrawModulesGame();
  DrawModulesGame(const DrawModulesGame&) = delete;
  DrawModulesGame& operator=(const DrawModulesGame&) = delete;

  // Resources: sprites and their page entries, backgrounds, fonts, 3D
  // models, the world's view of sprites (draw_install.cpp).
  OwningIdPool<CSprite, id_pool::Doubling<64>> sprites;
  std::vector<TPageEntry> pageEntries;
  OwningIdPool<CBackground, id_pool::Doubling<64>> backgrounds;
  OwningIdPool<CFontKW, id_pool::Doubling<16>> fonts;
  OwningIdPool<Model3D, id_pool::GrowBy<16>> models;
  std::vector<std::unique_ptr<SpriteFacts>> spriteFacts;
  // Particles: types and systems (a destroyed one's id is the next one
  // handed out), the shapes' textures and the white square's block.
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
  // atlas page; the page entries handed to scripts as handles.
  bool skeletonYDown = false;
  PendingPageImage pendingPage;
  std::unordered_map<TPageEntry*, int32_t> entryHandles;
};

struct DrawModulesProcess {
  OverlayState overlay;
  // The most particles one system holds (a test seam sets a smaller one).
  int32_t particleLimit = kParticleSystemLimit;
  // Process-wide point buffers of vector sprites: transformed inner and
  // outer points.
  std::vector<float> vectorInner, vectorOuter;
};

extern DrawModulesGame g_DrawModules;
extern DrawModulesProcess g_DrawModulesProcess;
