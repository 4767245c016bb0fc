// The host's beach-ball messages on a client: a push to replay (122), the
// ball's state to take over (123), a goal (124), the ball game under way for
// a client that arrives (126), the kick-off after a goal (125) and a save to
// announce (127).
#include "game/client_messages/client.h"
#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/modes/scripts.h"
#include "game/utilities_registry/scripts.h"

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

// (scorer, credited side, scorer's side, the credited side's new score).
void BallGoal(const Incoming& in) {
  const Value scorer = in.f[0], credited = in.f[1], own = in.f[2];
  Set_Team_Score_From_Team({credited, in.f[3]});
  Set_Ball_Scored_From_Comp_Name({scorer, credited, own});
  Ball_Choose_Console_Text({scorer, credited, own});
  if (!InstanceExists(obj::obj_game_type_handler)) return;
  With(obj::obj_game_type_handler, [] {
    Self(v::ball_time_after_goal) = CurrentTime() + Self(v::ball_time_after_goal_add).Real();
    Self(v::awaiting_kickoff_text) = 1;
  });
  // The ring plays on the castle the ball went into.
  const Value into = credited == 0 ? 1 : 0;
  With(obj::obj_sandcastle, [&] {
    if (Self(v::my_id) == into) Self(v::ring_trigger) = 1;
  });
}

// The kick-off after a goal: every player back at a respawn point.
void BallKickOff(const Incoming&) { Reset_Players_And_Respawn_Goal({}); }

// (the host's ball game in progress).
void BallGameState(const Incoming& in) {
  const Value inProgress = in.f[0];
  With(obj::obj_game_type_handler, [&] { Self(v::game_type_init) = inProgress; });
}

// (saver, saver's side).
void BallSaved(const Incoming& in) { Add_Beachball_Saved({in.f[0], in.f[1]}); }

}  // namespace game::client
