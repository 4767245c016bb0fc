// Changes to the players that the per-frame state does not carry: the host's
// presence, talking flags, names, colours, arrivals and life values.

#include "game/client_messages/client.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/texts.h"
#include "game/player_registry/scripts.h"

namespace game::client {

void HostInGame(const Incoming&, const net::from_host::HostInGame& m) {
  Global(g::host_in_game) = m.inGame;
  // A false flag only clears the global; the console line is for the arrival alone.
  if (m.inGame) Console_Add_Text({"[SERVER] Host has arrived in game!!"});
}

void Talking(const Incoming&, const net::from_host::Talking& m) {
  // PlayerInstance gives an undefined value for a player without an instance here, and the flag is
  // then dropped, not kept for later.
  Value player = PlayerInstance(m.computer);
  if (!player.IsUndefined()) Target(player, v::iamtalking) = m.talking;
}

void PlayerName(const Incoming&, const net::from_host::PlayerName& m) {
  Value player = PlayerInstance(m.computer);
  if (!player.IsUndefined()) {
    // The old name has to be read before Set_Play_Name_From_Comp_Name replaces it, because the
    // info text shows both.
    Value old = Get_Client_Player_Name_From_Name({m.computer});
    Value name = net::CleanName(m.name);
    Set_Play_Name_From_Comp_Name({m.computer, name});
    Add_Info_Text_Name({old, name});
    // This copy's own name lives in a global as well as in the registry, so a change sent for its
    // own number updates both.
    if (SameNumber(m.computer, Global(g::computer_name))) Global(g::player_name) = name;
    Target(player, v::virgin) = 1;
  }
}

void PlayerColour(const Incoming&, const net::from_host::PlayerColour& m) {
  Value player = PlayerInstance(m.computer);
  if (!player.IsUndefined()) {
    // The colour goes to the registry row and to the instance, and for this copy's own player also
    // to the global.
    Set_Player_Colour_From_Comp_Name({m.computer, m.colour});
    Target(player, v::display_colour) = m.colour;
    if (SameNumber(m.computer, Global(g::computer_name))) Global(g::player_color) = m.colour;
    Add_Info_Text_Colour({m.computer});
    Target(player, v::virgin) = 1;
  }
}

// No instance is looked up, so the arrival is announced even for a player this copy has not
// created yet.
void EnteredMap(const Incoming&, const net::from_host::EnteredMap& m) { Add_Info_Text_In_Map({m.computer}); }

void LifeValue(const Incoming&, const net::from_host::LifeValue& m) {
  Value player = PlayerInstance(m.computer);
  if (!player.IsUndefined()) Target(player, v::life) = m.life;
}

}  // namespace game::client
