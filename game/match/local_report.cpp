// The local player's part of the controller's step: a client reports its
// player to the host in every step, the short state (63) while the player
// stands still with no shot waiting, else the full one (36); both roles move
// the audio listener with the player.
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/client_messages/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {

using namespace net;

void MoveListener(const Value& player) {
  Call(bi::audio_listener_position, Target(player, v::body_x).Get(), Target(player, v::body_y).Get(), 0);
}

}  // namespace

void LocalPlayerReport() {
  const Value player = Self(v::local_player);
  if (!player.IsNumber() || !InstanceExists(player) || IsSet(Target(player, v::iamdead).Get())) return;
  Value x, y, lastX, lastY;
  With(player, [&] {
    x = Builtin(bv::x);
    y = Builtin(bv::y);
    lastX = Self(v::last_x);
    lastY = Self(v::last_y);
  });
  const bool moved = !(lastX == x) || !(lastY == y);
  if (IsSet(Self(v::iserver))) {
    if (moved) MoveListener(player);
    return;
  }
  if (IsSet(Self(v::host_left))) return;
  Self(v::psfc) = Same(Target(player, v::player_sprite_facing).Get(), -1) ? 0 : 1;
  Break_Decimal({Target(player, v::angle_of_line).Get()});
  Self(v::plang1) = Self(v::cnum1);
  Self(v::plang2) = Self(v::cnum2);
  if (!moved && !IsSet(Target(player, v::do_fire).Get())) {
    PlainToHost(from_client::MinimalState{.facing = Flag(Self(v::psfc)),
                                          .frame = Whole(Target(player, v::player_sprite_on)),
                                          .weapon = Whole(Target(player, v::pweap_on)),
                                          .angle = SignedByte(Self(v::plang1)),
                                          .hundredths = Whole(Self(v::plang2).Get().Real() * 100),
                                          .dead = Flag(Target(player, v::iamdead))});
    return;
  }
  MoveListener(player);
  Self(v::cl_in_game) = player;
  Send_Position_To_Host({});
}

}  // namespace game
