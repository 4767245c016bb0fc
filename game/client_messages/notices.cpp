// Changes to the players that the per-frame state does not carry: the host's
// presence, talking flags, names, colours, arrivals and life values.

#include "game/client_messages/client.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/texts.h"
#include "game/utilities_registry/scripts.h"

namespace game::client {

void HostInGame(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Global(g::host_in_game) = f[0];
  if (Same(f[0], 1)) Console_Add_Text({"[SERVER] Host has arrived in game!!"});
}

void Talking(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Value player = PlayerInstance(f[0]);
  if (!player.IsUndefined()) Target(player, v::iamtalking) = f[1];
}

void PlayerName(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Value player = PlayerInstance(f[0]);
  if (!player.IsUndefined()) {
    Value old = Get_Client_Player_Name_From_Name({f[0]});
    Value name = net::CleanName(f[1]);
    Set_Play_Name_From_Comp_Name({f[0], name});
    Add_Info_Text_Name({old, name});
    if (SameNumber(f[0], Global(g::computer_name))) Global(g::player_name) = name;
    Target(player, v::virgin) = 1;
  }
}

void PlayerColour(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Value player = PlayerInstance(f[0]);
  if (!player.IsUndefined()) {
    Set_Player_Colour_From_Comp_Name({f[0], f[1]});
    Target(player, v::display_colour) = f[1];
    if (SameNumber(f[0], Global(g::computer_name))) Global(g::player_color) = f[1];
    Add_Info_Text_Colour({f[0]});
    Target(player, v::virgin) = 1;
  }
}

void EnteredMap(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Add_Info_Text_In_Map({f[0]});
}

void LifeValue(const Incoming& in) {
  std::vector<Value> f;
  if (!ReadLayout(in, "u16 u8", &f)) return;
  Value player = PlayerInstance(f[0]);
  if (!player.IsUndefined()) Target(player, v::life) = f[1];
}

}  // namespace game::client
