// What a client sends to its host: the general (value, buffer type) sender,
// the player state, the arrived-in-game answer and the heartbeat; and the
// host's record of which clients have answered the arrived-in-game request.

#include <cmath>

#include "game/client_messages/client.h"
#include "game/client_messages/scripts.h"
#include "game/common/lists.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

void SendToHost() { udp_send({Global(g::udp_socket), Global(g::host_ip), Global(g::host_port), Global(g::buffer)}); }

void Put(int type, const Value& value) { Write(Global(g::buffer), type, value); }

}  // namespace

// Self is the map controller; its `cl_in_game` is the local player.
GAME_SCRIPT(Send_Position_To_Host) {
  Value player = Self(v::cl_in_game);
  double x = 0;
  double y = 0;
  With(player, [&] {
    x = Builtin(bv::x).Real();
    y = Builtin(bv::y).Real();
  });
  Standard_Client_Header({Id(Msg::kPlayerState)});
  Put(kU16, std::floor(x));
  Put(kU16, std::floor(y));
  Put(kBool, Self(v::psfc));
  Put(kU8, Target(player, v::player_sprite_on));
  Put(kU8, Target(player, v::pweap_on));
  Put(kS8, Self(v::plang1));
  Put(kS8, Self(v::plang2).Get().Real() * 100);
  Put(kBool, Target(player, v::iamdead));
  Put(kU8, Self(v::play_sound));
  Value firing = Target(player, v::do_fire);
  Put(kBool, firing);
  if (IsSet(firing)) {
    Value kind = Target(player, v::do_fire_ammo_type);
    Put(kBool, kind);
    Put(kU8, Target(player, v::do_fire_weapon));
    if (Same(kind, 0)) {
      Put(kU8, Target(player, v::do_fire_temp_id));
      Put(kU8, Target(player, v::do_fire_ammo));
      Put(kU16, Target(player, v::do_fire_fx));
      Put(kU16, Target(player, v::do_fire_fy));
    }
  }
  Target(player, v::do_fire) = 0;
  SendToHost();
  return {};
}

GAME_SCRIPT(Send_Client_In_Game_State) {
  Self(v::msg_args) = 1;
  Send_Message_To_Host({Id(Msg::kInGame), Global(g::client_in_game), kBool});
  return {};
}

// Due once `snd_beat` seconds have passed since the last heartbeat, exactly
// that long included.
GAME_SCRIPT(Send_Beat) {
  const double now = CurrentTime();
  const double elapsed = now / 1000 - client::NumberOr0(Self(v::last_beat)) / 1000;
  if (!(Value(elapsed) >= Self(v::snd_beat))) return {};
  Self(v::last_beat) = now;
  Global(g::beat_carry_over) = now;
  Self(v::msg_args) = 0;
  Send_Message_To_Host({18});
  Console_Add_Text({"Sent heartbeat to server."});
  return {};
}

GAME_SCRIPT(Client_Respond_InGame_Reset) {
  if (!IsSet(Global(g::iamserver))) return {};
  Value list = Global(g::cl_arrived_in_game);
  const int32_t rows = ListSize(list).Int();
  for (int32_t row = 0; row < rows; ++row) Call(bi::ds_list_replace, list, row, 0);
  return {};
}

GAME_SCRIPT(Set_Client_Respond) {
  Value row = Get_Client_Position_From_Name({args[0]});
  if (row > -1) Call(bi::ds_list_replace, Global(g::cl_arrived_in_game), row, 1);
  return {};
}

}  // namespace game
