// One frame's picture: the room drawn once per visible view (or once for
// the whole room) into the application surface, the Pre- and Post-Draw
// events, the application surface into the window, the GUI events under
// their own transform and the cursor sprite; plus the views that follow
// instances and the window size for rooms with views.
#pragma once

#include <cstdint>

#include "runner/draw/draw_state.h"
#include "runner/package/package.h"

class CInstance;
struct BuiltinVarHooks;

struct GraphicsDevice;
struct GraphicsWorld;

// Particle depth reported when no particle system is drawn automatically.
inline constexpr float kNoParticleDepth = -1000000000.0f;

// Resets the module state at game start (the surface size comes from the
// package header's window size).
void Draw_RoomStateReset(int32_t windowWidth, int32_t windowHeight);

void DrawRoom();
void DrawTheRoom(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The depth merge of the room's tiles, instances and particle systems; the
// two variants serve rooms without tiles, the second also without particle
// systems (its untransformed sprite draw truncates the image index).
void Room_DrawByDepth(int32_t left, int32_t top, int32_t right, int32_t bottom);
void Room_DrawInstancesAndParticles(int32_t left, int32_t top, int32_t right, int32_t bottom);
void Room_DrawInstancesOnly(int32_t left, int32_t top, int32_t right, int32_t bottom);
void Room_PerformDrawEvent(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t type, int32_t subtype);
bool Room_PerformDrawEventCleared(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t type,
                                  int32_t subtype, bool clear);
void Room_UpdateViews();
void Room_ResizeWindowForViews();
// lastOfFrame: nothing is drawn after it this frame, so the device may take
// the surface as the back buffer's copy where that is a plain copy.
void Draw_ApplicationSurface(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, bool keepAspect,
                             bool resetStates, bool lastOfFrame = false);

// A teardown step: the backgrounds, the fonts (package fonts point into the
// page entries) and the page entries.
void Draw_FreeBackgrounds();
// The end of a run, while the device still exists: frees what the game left
// (3D models, the default font, surfaces, particles, sprites, backgrounds)
// and starts the library's per-game state (g_DrawGame, draw_lifetime.h)
// afresh, so that the next game sees none of it.
void Draw_ResetGame();
// Fills drawing's entries of the built-in variables (view_current,
// application_surface, cursor_sprite, fps_real) in the core's table.
void Draw_FillBuiltinVars(BuiltinVarHooks& hooks);
// What the world asks of drawing (sprites, backgrounds, room drawing, masks,
// skeleton collisions, grid cells, the virtual buttons): the world part of
// the graphics table.
const GraphicsWorld& Draw_WorldGraphics();
// What the device layer asks of drawing (surfaces, draw alpha, the debug
// overlay, shader errors): the device part of the graphics table.
GraphicsDevice Draw_DeviceGraphics();
// Loads the package's sprites and backgrounds and resets the room state.
void Draw_LoadGame(const package::Game& game);
// Start-up of a package's graphics: a texture for every page (in the
// package's own writable copy, which raw pages are converted in; a PNG page
// is decoded when it is first drawn), the page entries patched to name them,
// then Draw_LoadGame. Page ids land in `pageIds` (-1 for a page without an
// image or one that failed).
void Draw_PrepareGame(package::Package& package, std::vector<int32_t>* pageIds = nullptr);
