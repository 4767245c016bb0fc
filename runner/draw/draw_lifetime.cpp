#include "runner/draw/draw_lifetime.h"

#include <memory>

#include "runner/draw/draw_state.h"
#include "runner/draw/particles.h"
#include "runner/draw/primitives.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite.h"
#include "runner/draw/text.h"

DrawModulesGame::DrawModulesGame() { circlePrecision = Draw_UnitCircle(24, circleCos, circleSin); }

DrawModulesGame g_DrawModules;
DrawModulesProcess g_DrawModulesProcess;

void Draw_ResetGame() {
  Model_FreeAll();
  Text_Shutdown();
  Surface_ResetAll();
  Particle_Shutdown();
  Sprite_FreeAll();
  Draw_FreeBackgrounds();
  std::destroy_at(&g_DrawModules);
  std::construct_at(&g_DrawModules);
  g_DrawGame = DrawGameState{};
}
