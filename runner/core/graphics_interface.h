// The graphics boundary: everything the libraries below drawing ask of the
// graphics device, the texture layer and the drawing module, and where the
// device layer sends the game window's events that go up, in one table.
// The program builds it once at start-up and installs it with
// Graphics_Install; every library reads it through Graphics().
//
// Each part keeps its own rule for an entry left null:
//  - life: the entry answers that no graphics device is available (frames
//    do not start, the window is not reset), except drawText and textWidth,
//    which stay null and then draw nothing;
//  - world: the world's own default (runner/world/draw_services.h): sprites
//    and backgrounds as the game package describes them, the room "drawing"
//    runs the draw events without putting anything on screen, collisions stop
//    at the bounding box, instances hold no skeleton state, and the other
//    entries do nothing;
//  - device: the entry does nothing, or takes the default named beside it;
//  - data: no surface and no vertex buffer exists;
//  - window: the window's event goes nowhere (its own handling, such as the
//    focus flag, the input module's pause and the size for the next reset,
//    still happens).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CInstance;
struct CollisionMaskTable;
struct SkeletonCollisionTable;

// What the world knows of a sprite: frames, size, origin and bounding box.
struct SpriteFacts {
  int32_t frameCount = 0;
  int32_t width = 0, height = 0;
  int32_t xOrigin = 0, yOrigin = 0;
  int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;  // inclusive
  bool precise = false;
  int32_t kind = 0;  // 0 bitmap, 1 vector, 2 skeleton
};

// A vertex buffer as the buffer built-ins see it; a vertex size of 0 means
// the buffer has no format.
struct DataVertexBufferInfo {
  const uint8_t* data;
  int32_t vertexCount;
  int32_t vertexSize;
  bool frozen;
};

// The device's life as the frame loop, the actions and dialogs use it (the
// program starts and ends the device itself).
struct GraphicsLife {
  // Begins a frame; false when there is no device.
  bool (*startFrame)() = nullptr;
  void (*endFrame)(bool present) = nullptr;
  // Called as a frame's room drawing begins (the screenshots' text-less copy).
  void (*drawStart)() = nullptr;
  // Called before any modal dialog or message box (leaves exclusive full screen).
  void (*prepareForDialog)() = nullptr;
  bool (*applyPendingWindowSize)() = nullptr;
  bool (*resetAndRestore)() = nullptr;
  // draw_highscore's text in the current font, colour and alignment, and its
  // width; null: nothing is drawn.
  void (*drawText)(float x, float y, const char* text) = nullptr;
  float (*textWidth)(const char* text) = nullptr;
};

// What the world needs from drawing: sprite and background facts for
// bounding boxes and image counts, the room drawing of each frame, the
// per-pixel collision tests of sprite masks and skeletons, and the drawing of
// path-finding grids.
struct GraphicsWorld {
  // Null when the index names no sprite.
  const SpriteFacts* (*sprite)(int32_t index) = nullptr;
  // False when the index names no background.
  bool (*backgroundSize)(int32_t index, int32_t* width, int32_t* height) = nullptr;
  void (*drawRoom)() = nullptr;
  void (*resizeWindowForViews)() = nullptr;
  void (*clearEffects)() = nullptr;     // empties the two effect particle systems
  void (*updateParticles)() = nullptr;  // steps every particle system
  void (*resetDrawState)() = nullptr;   // at game end
  // The per-pixel tests of sprite masks (runner/world/collision.h).
  const CollisionMaskTable* masks = nullptr;
  // The tests of instances with skeleton-animation state; null: such
  // instances use their sprite's tests.
  const SkeletonCollisionTable* skeletons = nullptr;
  // An instance's skeleton-animation state (its `skeleton` field) belongs to
  // drawing, which makes it when a skeleton sprite is first posed. Freeing it
  // with the instance; a copy of the source's state for the target instance
  // (or null); the image count of an instance whose sprite is a skeleton
  // sprite. Null: instances hold no such state, and a skeleton sprite counts
  // the frames its facts give.
  void (*skeletonDestroy)(void* skeleton) = nullptr;
  void* (*skeletonCopy)(const void* source, CInstance* target) = nullptr;
  int32_t (*skeletonFrameCount)(CInstance* instance) = nullptr;
  // mp_grid_draw: a filled rectangle of one colour.
  void (*gridRectangle)(float x1, float y1, float x2, float y2, uint32_t colour) = nullptr;
  // Drawn over each finished frame before it ends (the virtual buttons).
  void (*afterDraw)() = nullptr;
  // At game start, before the first room (the texture interpolation).
  void (*startGame)() = nullptr;
  // The debug overlay's frame timer: a named, coloured (0xAABBGGRR) mark
  // opened and closed around a part of the frame. Null: no timer.
  void (*timingBegin)(uint32_t colour, const char* name) = nullptr;
  void (*timingEnd)() = nullptr;
};

// What the device layer calls in the libraries above it (drawing's surfaces,
// draw alpha and debug overlay; the shell's profiler and message box) and the
// process services a test replaces.
struct GraphicsDevice {
  // Frees every drawing surface (their textures go with the device).
  void (*surfaceFreeAll)() = nullptr;
  // The draw alpha (0 to 1) of the draw state; null: 1.
  float (*drawAlpha)() = nullptr;
  // Debug overlay and profiler.
  void (*overlayInit)() = nullptr;
  void (*overlayBeginFrame)() = nullptr;
  void (*overlayDraw)() = nullptr;
  void (*profilerPush)(const char* name) = nullptr;
  void (*profilerPop)() = nullptr;
  // A topmost message with the window caption (after preparing for a dialog);
  // null: GR_MessageBox.
  void (*showMessage)(const char* text) = nullptr;
  // Ends the process; null: std::exit.
  void (*exitProcess)(int code) = nullptr;
  // Microsecond clock; null: the monotonic clock.
  uint64_t (*timeMicros)() = nullptr;
  // Reports a shader's error as fatal naming the shader and its stage; null:
  // a fatal runtime error with the text alone.
  void (*shaderError)(const char* name, bool fragment, const char* text) = nullptr;
};

// Surfaces and vertex buffers as the buffers see them. Pixels are
// width x height 4-byte pixels in memory-manager blocks.
struct GraphicsData {
  bool (*exists)(int32_t surface) = nullptr;
  int32_t (*width)(int32_t surface) = nullptr;
  int32_t (*height)(int32_t surface) = nullptr;
  uint8_t* (*readPixels)(int32_t surface) = nullptr;  // the caller frees the block
  void (*writePixels)(int32_t surface, const uint8_t* pixels) = nullptr;
  // False when the index names no vertex buffer.
  bool (*vertexBuffer)(int32_t index, DataVertexBufferInfo* info) = nullptr;
};

// The game window's events that the device layer hands up to the libraries
// above it: the controller rescan, the pause event, game end and the
// full-screen switch. Keys, text and the mouse go straight to the input
// module (runner/input/io.h), which sits below the device layer.
struct GraphicsWindowInput {
  // A device was added or removed: look for controllers again.
  void (*rescanControllers)() = nullptr;
  // The window lost the focus to another program (after the input module
  // has seen it).
  void (*pauseEvent)() = nullptr;
  void (*gameEnd)() = nullptr;           // Alt+F4 in a game started from another game
  void (*toggleFullScreen)() = nullptr;  // Alt+Enter, when the options allow it
};

struct GraphicsInterface {
  GraphicsLife life;
  GraphicsWorld world;
  GraphicsDevice device;
  GraphicsData data;
  GraphicsWindowInput window;
};

// The installed table; its life entries other than drawText and textWidth
// are never null.
const GraphicsInterface& Graphics();
// Replaces the whole table (a copy is kept; null life entries take the
// "not available" answers). Graphics_Install({}) removes it.
void Graphics_Install(const GraphicsInterface& graphics);
