// The host's beach-ball messages on a client: a push to replay (122), the
// ball's state to take over (123) and a save to announce (127).
#include "game/client_messages/client.h"
#include "game/modes/scripts.h"

namespace game::client {

// (x, y, half hit direction, spin, half frame, half shot direction, weapon);
// the weapon is one the push table has (checked by the message table).
void BallPushed(const Incoming& in) {
  const auto& f = in.f;
  Beachball_Adjust_Force_Clientside({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
}

// (x, y, speed x, speed y, half rotation, spin).
void BallState(const Incoming& in) {
  const auto& f = in.f;
  Beachball_Update({f[0], f[1], f[2], f[3], f[4], f[5]});
}

// (saver, saver's side).
void BallSaved(const Incoming& in) { Add_Beachball_Saved({in.f[0], in.f[1]}); }

}  // namespace game::client
