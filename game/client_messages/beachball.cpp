// The host's beach-ball messages on a client: a push to replay (122), the
// ball's state to take over (123), a goal (124), the ball game under way for
// a client that arrives (126), the kick-off after a goal (125) and a save to
// announce (127).
#include "game/client_messages/client.h"
#include "game/combat/match_hooks.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/modes/scripts.h"
#include "game/player_registry/scripts.h"

namespace game::client {

// (x, y, half hit direction, spin, half frame, half shot direction, weapon);
// the weapon is one the push table has (checked by the message table).
void BallPushed(const Incoming&, const net::from_host::BallPush& m) {
  Beachball_Adjust_Force_Clientside({m.x, m.y, m.contactAngle, m.rollSpeed, m.rollAngle, m.shotDirection, m.weapon});
}

// (x, y, speed x, speed y, half rotation, spin).
void BallState(const Incoming&, const net::from_host::BallState& m) {
  Beachball_Update({m.x, m.y, m.speedX, m.speedY, m.rotation, m.angularVelocity});
}

// (scorer, credited side, scorer's side, the credited side's new score).
void BallGoal(const Incoming&, const net::from_host::Goal& m) {
  const Value scorer = m.scorer, credited = m.credited, own = m.scorerTeam;
  Set_Team_Score_From_Team({credited, m.score});
  Set_Ball_Scored_From_Comp_Name({scorer, credited, own});
  Ball_Choose_Console_Text({scorer, credited, own});
  GoalLog(credited, scorer);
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
void BallKickOff(const Incoming&) {
  RuleLog("kick-off");
  combat::match_hooks.respawnAfterGoal({});
}

// (the host's ball game in progress): a game under way starts this copy's
// ball game; one not under way yet leaves the rule handler as it is.
void BallGameState(const Incoming&, const net::from_host::BallGameState& m) {
  if (!m.inProgress) return;
  With(obj::obj_game_type_handler, [] { Self(v::game_type_init) = 1; });
}

// (saver, saver's side).
void BallSaved(const Incoming&, const net::from_host::BallSaved& m) {
  Add_Beachball_Saved({m.saver, m.team});
  SaveLog(m.saver, m.team);
}

}  // namespace game::client
