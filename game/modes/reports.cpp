// The host's messages of the game types' props and rules that other copies
// replay: the beach ball's push, state and save, and a player killed by a
// rule (the bauble going off).
#include "game/common/lists.h"
#include "game/hud/scripts.h"
#include "game/modes/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/send.h"

namespace game {

using namespace net;

namespace {

// At least one client besides the host's own row in the registry.
bool AnyClient() { return ListSize(Global(g::cl_comp_name)).Real() - 1 > kTolerance; }

}  // namespace

// (x, y, push, spin, push, push, fourth push argument): the ball's push, which
// the clients replay.
GAME_SCRIPT(Send_Beachball_Force) {
  if (!AnyClient()) return {};
  net::PlainToAll(from_host::BallPush{.x = Whole(args[0]),
                                      .y = Whole(args[1]),
                                      .contactAngle = Whole(args[2]),
                                      .rollSpeed = Whole(args[3]),
                                      .rollAngle = Whole(args[4]),
                                      .shotDirection = Whole(args[5]),
                                      .weapon = Whole(args[6])});
  return {};
}

// (x, y, speed x, speed y, rotation, angular velocity): the ball's state.
GAME_SCRIPT(Send_Beachball_Update) {
  if (!AnyClient()) return {};
  net::PlainToAll(from_host::BallState{.x = Whole(args[0]),
                                       .y = Whole(args[1]),
                                       .speedX = Whole(args[2]),
                                       .speedY = Whole(args[3]),
                                       .rotation = Whole(args[4]),
                                       .angularVelocity = Whole(args[5])});
  return {};
}

// (computer number, team flag): who saved the ball.
GAME_SCRIPT(Send_Beachball_Saved) {
  if (!AnyClient()) return {};
  net::PlainToAll(from_host::BallSaved{.saver = Whole(args[0]), .team = Flag(args[1])});
  return {};
}

// (player, weapon code): a game rule killed the player (the bauble going
// off, code 69). The kill line names the player as his own killer; the
// clients get reliable 84.
GAME_SCRIPT(Send_Frag_To_All_Clients) {
  const Value &player = args[0], &weapon = args[1];
  Message_Player_Killed({player, player, weapon});
  if (!AnyClient()) return {};
  net::ReliableToAll(from_host::Combust{.computer = Whole(player), .weapon = Whole(weapon)});
  return {};
}

}  // namespace game
