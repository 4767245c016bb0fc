/*
 * Defines the draw library's two shared state objects.
 */
#include "runner/draw/draw_lifetime.h"

#include "runner/draw/primitives.h"

DrawGame::DrawGame() { circlePrecision = Draw_UnitCircle(24, circleCos, circleSin); }

DrawGame g_DrawGame;
DrawProcess g_DrawProcess;
