// What a client sends to its host: the player state, the arrived-in-game
// answer and the heartbeat; and the host's record of which clients have
// answered the arrived-in-game request.

#include <cmath>

#include "game/client_messages/client.h"
#include "game/client_messages/scripts.h"
#include "game/common/lists.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

// Self is the map controller; its `cl_in_game` is the local player.
GAME_SCRIPT(Send_Position_To_Host) {
  Value player = Self(v::cl_in_game);
  double x = 0;
  double y = 0;
  With(player, [&] {
    x = Builtin(bv::x).Real();
    y = Builtin(bv::y).Real();
  });
  namespace State = from_client::PlayerState;
  const Value firing = Target(player, v::do_fire);
  // The aim's whole degrees keep the low byte their s8 field always carried.
  Outgoing state(State::State{.x = Whole(std::floor(x)),
                              .y = Whole(std::floor(y)),
                              .facing = Flag(Self(v::psfc)),
                              .frame = Whole(Target(player, v::player_sprite_on)),
                              .weapon = Whole(Target(player, v::pweap_on)),
                              .angle = SignedByte(Self(v::plang1)),
                              .hundredths = Whole(Self(v::plang2).Get().Real() * 100),
                              .dead = Flag(Target(player, v::iamdead)),
                              .sound = Whole(Self(v::play_sound)),
                              .fired = Flag(firing)});
  if (IsSet(firing)) {
    const Value kind = Target(player, v::do_fire_ammo_type);
    state.Add(State::Firing{.instant = Flag(kind), .weapon = Whole(Target(player, v::do_fire_weapon))});
    if (Same(kind, 0)) {
      state.Add(State::Projectile{.tempId = Whole(Target(player, v::do_fire_temp_id)),
                                  .ammo = Whole(Target(player, v::do_fire_ammo)),
                                  .x = Whole(Target(player, v::do_fire_fx)),
                                  .y = Whole(Target(player, v::do_fire_fy))});
    }
  }
  Target(player, v::do_fire) = 0;
  PlainToHost(state);
  return {};
}

GAME_SCRIPT(Send_Client_In_Game_State) {
  PlainToHost(from_client::InGame{.inGame = Flag(Global(g::client_in_game))});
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
  PlainToHost(from_client::Heartbeat{});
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
