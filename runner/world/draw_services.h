// The world's side of the graphics table's world part (GraphicsWorld in
// runner/core/graphics_interface.h): sprite and background facts, the room
// drawing of each frame, and the defaults that stand for a null entry. With
// no drawing installed (the world on its own, as its tests run it) sprites
// and backgrounds are described by the game package's records and the room
// "drawing" runs the draw events in their order without putting anything on
// screen.
#pragma once

#include <cstdint>

#include "runner/core/graphics_interface.h"

// The sprite's facts; null when the index names no sprite.
const SpriteFacts* Sprite_Facts(int32_t index);
// A background's size; false when the index names no background.
bool Background_Size(int32_t index, int32_t* width, int32_t* height);
// The size of a background of the game's package, as the package gives it;
// false when the package has none at the index. Rooms read from the package
// look their backgrounds up here: the drawing loads its backgrounds after
// the rooms.
bool Background_PackageSize(int32_t index, int32_t* width, int32_t* height);
// Draws the room for this frame (the events alone without drawing).
void World_DrawRoom();
// The default's room drawing: Pre-Draw, Draw Begin, Draw (deepest
// instance first), Draw End, Post-Draw, Draw GUI Begin, Draw GUI, Draw GUI End,
// each for the visible, live instances whose object has a handler.
void DrawRoom_EventsOnly();

// Sprite facts the default serves (filled from the package at game load).
void Draw_SetSpriteFacts(int32_t index, const SpriteFacts& facts);
void Draw_SetBackgroundSize(int32_t index, int32_t width, int32_t height);
void Draw_ClearResourceFacts();
