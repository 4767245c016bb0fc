// Rooms as the program reads them from its package: what a room record
// takes from the game's other resources while the game is prepared.
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "tests/support/program_test.h"

namespace {

void NoEvent(CInstance*, CInstance*) {}
ScriptLink g_scripts[] = {{"ksc_Object_obj_rooms_Step_0", nullptr, NoEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

// A room of 640 x 480 whose first two background slots show a background of
// 32 x 16 (on the texture page of a square sprite), stretched or not.
package::Game StretchedBackgroundGame() {
  package::Game game = programrun::OneStepperGame("rooms");
  programrun::AddSquareSprite(game, "spr_page", 32);
  package::TexturePageEntry entry = game.texturePages.back();
  entry.height = entry.targetHeight = entry.fullHeight = 16;
  game.texturePages.push_back(entry);
  package::Background background;
  background.name = "bg_wide";
  background.texturePage = static_cast<int32_t>(game.texturePages.size() - 1);
  background.width = 32;
  background.height = 16;
  game.backgrounds = {background};
  package::Room& room = *game.rooms[0];
  package::RoomBackground slot;
  slot.visible = true;
  slot.background = 0;
  slot.stretch = true;
  room.backgrounds = {slot};
  slot.stretch = false;
  room.backgrounds.push_back(slot);
  return game;
}

using ProgramRooms = ProgramTest;

// A stretched background slot is scaled to cover the room from the room's
// first frame: the backgrounds of the package are known when its rooms are
// read, though their textures come later.
TEST_F(ProgramRooms, StretchedBackgroundSlotIsScaledToTheRoomSize) {
  StartProgram(StretchedBackgroundGame(), &g_descriptor);
  ASSERT_NE(g_WorldGame.room, nullptr);
  const RoomBackground& stretched = *g_WorldGame.room->backgrounds[0];
  EXPECT_FLOAT_EQ(stretched.xscale, 20.0f);
  EXPECT_FLOAT_EQ(stretched.yscale, 30.0f);
  const RoomBackground& plain = *g_WorldGame.room->backgrounds[1];
  EXPECT_FLOAT_EQ(plain.xscale, 1.0f);
  EXPECT_FLOAT_EQ(plain.yscale, 1.0f);
}

}  // namespace
