// The beach-ball game's rules in the rule handler's frame (self = the
// handler): on the host the goal test, the goal's score and broadcast, the
// save watch and the wait for the kick-off after a goal; on every copy the
// "Awaiting Kick Off.." notice shortly before the kick-off.
#include "game/common/upper_scripts.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/net_core/send.h"
#include "game/modes/scripts.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

// Pixels from a castle's x to its middle, the same 46 that the sandcastle adds for its centre_x.
constexpr double kCastleMiddle = 46;
constexpr double kNoticeLeadMs = 2000;

void KickOffNotice() {
  // With the kick-off due at 10000, the notice appears in the first frame after 8000. Clearing the
  // flag then keeps it to one notice per goal.
  if (IsSet(Self(v::awaiting_kickoff_text)) && CurrentTime() > Self(v::ball_time_after_goal).Real() - kNoticeLeadMs) {
    Handler_Add_Text({"Awaiting Kick Off.."});
    Self(v::awaiting_kickoff_text) = 0;
  }
}

struct Castle {
  bool found = false;
  double x = 0, y = 0, height = 0;
};

Castle CastleOf(const Value& id) {
  Castle c;
  // A castle variable that holds no live instance gives found = false, and the goal test then
  // skips that side.
  if (!id.IsNumber() || !InstanceExists(id)) return c;
  With(id, [&] {
    c.found = true;
    c.x = Builtin(bv::x).Real();
    c.y = Builtin(bv::y).Real();
    c.height = Self(v::height).Real();
  });
  return c;
}

// Both ends are exclusive: a castle at y 500 with height 100 takes a ball centre between 500 and
// 600.
bool Level(const Castle& c, double by) { return by > c.y && by < c.y + c.height; }

// The save watch in front of one castle: the ball leaving it by more than two
// pixels within two frames of a defender's push is a save, counted at most
// once per last_saved_max.
void WatchSave(v::Instance watch, bool movedAway, Value* lastSaved, const Value& lastSavedMax) {
  if (!IsSet(Self(watch))) return;
  // The count is shared by both watches and set back to 0 by the push that starts them, so
  // movement is judged at counts 0 and 1 and the watch ends at 2.
  if (Self(v::ball_approach_count) >= 2) {
    Self(watch) = 0;
    return;
  }
  if (movedAway) {
    // The time is renewed below even when the save is not counted. With a gap of 2000 and a save
    // at 10000, moving away at 11500 counts nothing and puts the next possible save after 13500.
    if (Value(CurrentTime()) > *lastSaved + lastSavedMax) {
      const Value player = Self(v::ball_approach_player), team = Self(v::ball_approach_team);
      Send_Beachball_Saved({player, team});
      Add_Beachball_Saved({player, team});
      SaveLog(player, team);
      Self(watch) = 0;
    }
    *lastSaved = CurrentTime();
  }
  Self(v::ball_approach_count) = Self(v::ball_approach_count).Real() + 1;
}

void Goal(double scoredTeam, const Value& favourPlayer, const Value& lastToucher) {
  const Value scorer = favourPlayer != -1 ? favourPlayer : lastToucher;
  // 2 stands for neither side. It remains when the scorer's client is not found, and
  // Ball_Choose_Console_Text then prints no line.
  Value scorerTeam = 2;
  if (IsSet(Get_Client_From_Comp_Name({scorer}))) {
    // cli_team belongs to the client just looked up, so it has to be read straight after that
    // call.
    scorerTeam = Self(v::cli_team);
    // An own goal adds no win to the scorer, but the wins are sent either way.
    if (scorerTeam == scoredTeam) Update_Wins_From_Comp_Name({scorer});
    net::PlainToAll(net::from_host::PlayerWins{.computer = net::Whole(scorer),
                                               .wins = net::Whole(Get_Wins_From_Comp_Name({scorer}))});
  }
  // Must precede the message, which carries _team_score, and the announcement, which reads the new
  // scores.
  Update_Team_Score_From_Team({scoredTeam});
  net::ReliableToAll(net::from_host::Goal{.scorer = net::Whole(scorer),
                                          .credited = net::Flag(scoredTeam),
                                          .scorerTeam = net::Whole(scorerTeam),
                                          .score = net::Whole(Self(v::_team_score))});
  Set_Ball_Scored_From_Comp_Name({scorer, scoredTeam, scorerTeam});
  Ball_Choose_Console_Text({scorer, scoredTeam, scorerTeam});
  GoalLog(scoredTeam, scorer);
  // Team 0 scores into the right castle, sandcastle2, and team 1 into the left one. The trigger
  // makes that castle's draw event start its ring.
  const Value into = scoredTeam == 0 ? Self(v::sandcastle2) : Self(v::sandcastle1);
  if (into.IsNumber() && InstanceExists(into)) Target(into, v::ring_trigger) = 1;
  Self(v::awaiting_kickoff_text) = 1;
}

void BallInPlay() {
  if (!InstanceExists(obj::obj_beachball)) return;
  // The ball's values are copied out because Self is the ball only inside the With and the handler
  // again after it.
  Value bx, by, leftBy, rightBy, lastToucher, lastSaved, lastSavedMax, ball;
  With(obj::obj_beachball, [&] {
    if (ball.IsNumber()) return;  // the first ball only
    ball = Builtin(bv::id);
    bx = Builtin(bv::phy_position_x);
    by = Builtin(bv::phy_position_y);
    leftBy = Self(v::last_hit_left_by);
    rightBy = Self(v::last_hit_right_by);
    lastToucher = Self(v::bf_player);
    lastSaved = Self(v::last_saved);
    lastSavedMax = Self(v::last_saved_max);
  });
  const Castle left = CastleOf(Self(v::sandcastle1)), right = CastleOf(Self(v::sandcastle2));
  const double x = bx.Real(), y = by.Real();
  double scoredTeam = -1;
  Value favour = -1;
  // A left castle at x 100 is reached once the ball's centre is left of 146. The point goes to
  // team 1, and the favoured scorer is the last player whose push went left, even if somebody else
  // touched the ball later.
  if (left.found && x < left.x + kCastleMiddle) {
    if (Level(left, y)) {
      scoredTeam = 1;
      favour = leftBy;
    }
  } else if (right.found && x > right.x + kCastleMiddle) {
    if (Level(right, y)) {
      scoredTeam = 0;
      favour = rightBy;
    }
  }
  if (scoredTeam < 0) {
    const double was = Self(v::ball_approach_was).Real();
    // Goal 1 is the left castle, so moving right leaves it; for goal 2 it is the reverse. `was` is
    // the ball's x at the push that raised the threat.
    WatchSave(v::ball_approach_goal1, x > was + 2, &lastSaved, lastSavedMax);
    WatchSave(v::ball_approach_goal2, x < was - 2, &lastSaved, lastSavedMax);
    // WatchSave changed only the local copy, so the time goes back to the ball here.
    Target(ball, v::last_saved) = lastSaved;
    return;
  }
  // Cleared at once so that the ball still lying in the castle does not score again in the next
  // frame.
  Self(v::ball_inplay) = 0;
  Self(v::ball_time_after_goal) = CurrentTime() + Self(v::ball_time_after_goal_add).Real();
  Goal(scoredTeam, favour, lastToucher);
}

}  // namespace

void BeachballRules() {
  if (!IsSet(Self(v::iserver))) {
    KickOffNotice();
    return;
  }
  if (IsSet(Self(v::ball_inplay))) {
    BallInPlay();
    return;
  }
  if (IsSet(Self(v::awaiting_kickoff_text))) {
    // A save watch left from before the goal must not carry over into the next round.
    Self(v::ball_approach_goal1) = 0;
    Self(v::ball_approach_goal2) = 0;
    KickOffNotice();
  }
  if (CurrentTime() >= Self(v::ball_time_after_goal).Real()) {
    net::ReliableToAll(net::from_host::KickOff{});
    RuleLog("kick-off");
    Reset_Players_And_Respawn_Goal({});
    Self(v::game_type_init) = 1;
  }
}

}  // namespace game
