// The tree-capture and beach-ball announcements every copy makes for its own
// player, and the resets that put trees and ball back home.
#include <algorithm>
#include <string>

#include "game/combat/match_hooks.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/modes/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

// The team of this computer's own player; false when it has no player.
bool OwnTeam(Value* team) {
  // A lookup result of zero or less means no player. The instance test comes on top because a
  // number alone does not show that the instance still exists. On false, *team keeps whatever the
  // caller put there.
  const Value me = Get_Instance_From_Comp_Name({Global(g::computer_name)});
  if (!(me > 0) || !InstanceExists(me)) return false;
  *team = Target(me, v::team);
  return true;
}

// The match's victory limit; a match without one set never reaches it.
Value Limit() {
  const Value limit = Target(obj::obj_init_level, v::game_victories_real);
  // With 1e9 as the limit, the tests for limit - 3, - 2 and - 1 in RemainingLines do not match at
  // ordinary scores either, so no countdown is spoken.
  return limit.IsNumber() ? limit : Value(1e9);
}

// The scoring line for a side whose score is `own` against `other`:
// the lead, the plain score or the even score; past the limit only the
// side's score line and no text.
struct Line {
  std::string text;
  int sound;
};
// Both scores must already include the new point, since the wording follows from their difference.
// For green at 3 against 2 the point took the lead, at 4 against 2 or 1 against 3 it is a plain
// score, and at 2 against 2 the teams are even.
Line ScoreLine(bool green, const Value& own, const Value& other, bool beyondLimit) {
  const int scores = green ? snd::snd_high_team_green_scores : snd::snd_high_team_red_scores;
  if (beyondLimit) return {"", scores};
  if (own == other + Value(1))
    return {green ? "GREEN LEADS!" : "RED LEADS!", green ? snd::snd_green_taken_lead : snd::snd_red_taken_lead};
  if (own != other) return {green ? "GREEN SCORES!" : "RED SCORES!", scores};
  return {"TEAMS ARE EVEN", snd::snd_teams_are_even};
}

// Wins-remaining line for a score near the limit; at the limit the win line
// and no text.
void RemainingLines(const Value& near, const Value& reached, const Value& limit, std::string* text) {
  // `near` picks the countdown and `reached` the win line, because the ball passes different
  // values for them. The countdown tests are exact: with a limit of 5, the scores 2, 3 and 4 speak
  // and the others do not.
  if (near == limit - Value(3)) Audio_Add_Comment({snd::snd_3_wins_remaining, 0});
  if (near == limit - Value(2)) Audio_Add_Comment({snd::snd_2_wins_remaining, 0});
  if (near == limit - Value(1)) Audio_Add_Comment({snd::snd_1_win_remaining, 0});
  if (reached >= limit) {
    Audio_Add_Comment({snd::snd_win_limit_hit, 0});
    // Emptying the caller's string drops the scoring text, so a caller must hand its text on only
    // after this call.
    text->clear();
  }
}

// Only raises the given animation variable on each tree of that colour.
void AnimateTrees(const Value& team, v::Instance animation) {
  With(obj::obj_flag, [&] {
    if (Self(v::colour) == team) Self(animation) = 1;
  });
}

}  // namespace

// Works on the running instance, which must be a tree; Reset_Trees provides that through With.
GAME_SCRIPT(Reset_Tree) {
  Self(v::claimed) = -1;
  // This comparison has to come before the position is overwritten below. Afterwards the tree
  // would always seem to be at home and the animation would not start.
  if (Self(v::xpos) != Self(v::xpos_home) || Self(v::ypos) != Self(v::ypos_home)) Self(v::tree_animation) = 1;
  Self(v::xpos) = Self(v::xpos_home);
  Self(v::ypos) = Self(v::ypos_home);
  Self(v::angle) = 0;
  Self(v::facing) = 1;
  Self(v::reset_timer) = 0;
  return {};
}

GAME_SCRIPT(Reset_Trees) {
  With(obj::obj_flag, [] { Reset_Tree({}); });
  return {};
}

// args[0] is the computer number of the player who has the tree, args[1] the team the tree belongs
// to. For a listener of team 0, a tree of team 1 is the enemy's, so a teammate holds it.
GAME_SCRIPT(Set_Tree_Claimed_From_Comp_Name) {
  Value team;
  if (!OwnTeam(&team)) return {};
  Value text;
  // The own player is tested first, since the team test alone would give that player the
  // teammate's line.
  if (args[0] == Global(g::computer_name)) {
    text = "YOU HAVE THE ENEMY TREE!";
    Audio_Add_Comment({snd::snd_high_you_have_enemy_tree, 0});
  } else if (args[1] != team) {
    text = "YOUR TEAM HAS THE ENEMY TREE!";
    Audio_Add_Comment({snd::snd_high_your_team_has_tree, 0});
  } else {
    text = "THE ENEMY HAS YOUR TREE!";
    Audio_Add_Comment({snd::snd_high_enemy_has_tree, 0});
  }
  Audio_Add_Comment({snd::snd_dramatic1, 1});
  combat::match_hooks.addCentreText({text});
  return {};
}

GAME_SCRIPT(Set_Tree_Returned_From_Comp_Name) {
  Value team;
  if (!OwnTeam(&team)) return {};
  Value text = args[0] == Global(g::computer_name) ? "YOU RETURNED THE TREE!"
               : args[1] != team                   ? "ENEMY TREE RETURNED!"
                                                   : "YOUR TREE HAS BEEN RETURNED!";
  Audio_Add_Comment({snd::snd_tree_returned, 0});
  // This line names the tree by its own colour, 0 for green, so it is the same for listeners of
  // both teams, unlike the text above.
  Audio_Add_Comment({args[1] == 0 ? snd::snd_high_green_tree_returned : snd::snd_high_red_tree_returned, 0});
  Audio_Add_Comment({snd::snd_dramatic1, 1});
  combat::match_hooks.addCentreText({text});
  return {};
}

GAME_SCRIPT(Set_Tree_Scored_From_Comp_Name) {
  const Value scorer = Get_Instance_From_Comp_Name({args[0]});
  if (!(scorer > 0) || !InstanceExists(scorer)) return {};
  Value ownTeam;
  // The result is not tested, so a copy without a player of its own does not stop here, unlike in
  // the claimed and returned scripts.
  OwnTeam(&ownTeam);
  const Value scorerTeam = Target(scorer, v::team);
  const Value green = Get_Team_Score_From_Team({0}), red = Get_Team_Score_From_Team({1});
  // args[1] is the team of the captured tree, so 1, the red tree, means that green scored.
  const bool greenScored = args[1] == 1;
  const Value scoring = greenScored ? green : red, limit = Limit();
  // Green's texts hold up to the limit itself, red's only below it.
  const Line line = greenScored ? ScoreLine(true, green, red, green > limit)
                                : ScoreLine(false, red, green, red >= limit);
  std::string text = line.text;
  Audio_Add_Comment({line.sound, 0});
  Audio_Add_Comment({ownTeam != scorerTeam ? snd::snd_other_team_scored : snd::snd_your_team_scored, 1});
  RemainingLines(scoring, scoring, limit, &text);
  combat::match_hooks.addCentreText({text});
  // The ring runs on the trees of the scoring side, not on the captured one: args[1] of 1 starts
  // it on colour 0.
  Ring_Anim_Start({greenScored ? 0 : 1});
  return {};
}

// Words the event from the listener's side only: no lead or limit lines and no ring. args[1] is
// again the captured tree's team, so a value other than the own team means a teammate scored.
GAME_SCRIPT(Set_Tree_Scored_From_Comp_Name_new) {
  const Value scorer = Get_Instance_From_Comp_Name({args[0]});
  if (!(scorer > 0) || !InstanceExists(scorer)) return {};
  Value team;
  OwnTeam(&team);
  Value text;
  if (args[0] == Global(g::computer_name)) {
    text = "You scored!";
    Audio_Add_Comment({snd::snd_your_team_scored, 0});
  } else if (args[1] != team) {
    text = "Your team scored!";
    Audio_Add_Comment({snd::snd_your_team_scored, 0});
  } else {
    text = "Enemy scored!";
    Audio_Add_Comment({snd::snd_other_team_scored, 0});
  }
  Audio_Add_Comment({args[1] == 1 ? snd::snd_high_team_green_scores : snd::snd_high_team_red_scores, 1});
  combat::match_hooks.addCentreText({text});
  return {};
}

GAME_SCRIPT(Tree_Anim_Start) {
  AnimateTrees(args[0], v::tree_animation);
  return {};
}

GAME_SCRIPT(Ring_Anim_Start) {
  AnimateTrees(args[0], v::ring_animation);
  return {};
}

GAME_SCRIPT(Set_Ball_Scored_From_Comp_Name) {
  const Value scorer = Get_Instance_From_Comp_Name({args[0]});
  if (!(scorer > 0) || !InstanceExists(scorer)) return {};
  // Unlike the tree scripts, args[1] names the side that gets the point, so here 0 means green.
  const Value credited = args[1], scorerTeam = args[2];
  const Value green = Get_Team_Score_From_Team({0}), red = Get_Team_Score_From_Team({1});
  const Value limit = Limit();
  const bool greenCredited = credited == 0;
  const Value scoring = greenCredited ? green : red;
  const Line line = greenCredited ? ScoreLine(true, green, red, green >= limit)
                                  : ScoreLine(false, red, green, red >= limit);
  std::string text = line.text;
  Audio_Add_Comment({line.sound, 0});
  Audio_Add_Comment({scorerTeam != credited ? snd::snd_other_team_scored : snd::snd_your_team_scored, 1});
  // The countdown follows the leading side even when the other one scored. The win line looks at
  // the credited side alone.
  RemainingLines(std::max(green.Real(), red.Real()), scoring, limit, &text);
  // A text emptied at the limit stays empty, so the suffix does not appear by itself.
  if (!text.empty() && scorerTeam != credited) text += " (OWN GOAL!)";
  combat::match_hooks.addCentreText({text});
  return {};
}

GAME_SCRIPT(Reset_Ball) {
  // iserver is read from the calling instance. Inside the With below, Self is the ball.
  if (!IsSet(Self(v::iserver)) || !InstanceExists(obj::obj_beachball)) return {};
  With(obj::obj_beachball, [] {
    SetBuiltin(bv::phy_speed_x, 0);
    SetBuiltin(bv::phy_speed_y, 0);
    SetBuiltin(bv::phy_position_x, Self(v::ball_spawn_x));
    SetBuiltin(bv::phy_position_y, Self(v::ball_spawn_y));
    SetBuiltin(bv::phy_angular_velocity, 0);
    Self(v::bf_player) = 0;
    Self(v::bf_weapon) = 0;
    // Goal reads -1 as nobody to favour, so a pusher from before the reset cannot be credited with
    // the next goal.
    Self(v::last_hit_left_by) = -1;
    Self(v::last_hit_right_by) = -1;
  });
  return {};
}

}  // namespace game
