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
// 32 x 16 (on the texture page of a square sprite), stretched or not; the
// third asks to stretch a background the package does not have; a
// background layer stretches the first one.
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
  slot.background = 7;  // the package has no such background
  slot.stretch = true;
  room.backgrounds.push_back(slot);
  // A background layer stretches its background the same way.
  room.layoutVersion = 2;
  package::RoomLayer layer;
  layer.id = 3;
  layer.type = 1;
  layer.background = room.backgrounds[0];
  room.layers = {layer};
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
  for (int slot : {1, 2}) {
    const RoomBackground& unscaled = *g_WorldGame.room->backgrounds[slot];
    EXPECT_FLOAT_EQ(unscaled.xscale, 1.0f) << "slot " << slot;
    EXPECT_FLOAT_EQ(unscaled.yscale, 1.0f) << "slot " << slot;
  }
  ASSERT_EQ(g_WorldGame.room->layerDefs.size(), 1u);
  ASSERT_EQ(g_WorldGame.room->layerDefs[0].elements.size(), 1u);
  const RoomBackground& layered = g_WorldGame.room->layerDefs[0].elements[0].background;
  EXPECT_FLOAT_EQ(layered.xscale, 20.0f);
  EXPECT_FLOAT_EQ(layered.yscale, 30.0f);
}

}  // namespace
