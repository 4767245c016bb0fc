// The score rules of a match: a kill's commentary and the kill limit, the
// team points of Team Death Match and the rounds of the turkey game, the lead
// announcements and whether a hit is friendly fire. The rows they count on
// are the player registry's (game/player_registry/score_rows.cpp).
#include "game/modes/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/game_types.h"
#include "game/common/resources.h"
#include "game/host_messages/scripts.h"
#include "game/match/scripts.h"
#include "game/player_registry/registry.h"
#include "game/player_registry/scripts.h"

namespace game {

using registry::RowOf;

namespace {

Value GameType() { return Target(obj::obj_init_level, v::game_type); }

}  // namespace


// (computer number): one more kill; in Free For All the lead commentary, and
// on the host the kill limit ends the match.
GAME_SCRIPT(Set_Kills_From_Comp_Name) {
  Value p = RowOf(args[0]);
  if (!(p > -1)) return {};
  Value kills = ListGet(Global(g::cl_kills), p) + 1;
  ListSet(Global(g::cl_kills), p, kills);
  Self(v::ss_carry_kills) = kills;
  if (GameType() != 1) return {};
  Commentary_And_Text_Kills({args[0]});
  if (IsSet(Global(g::iamserver)) && Self(v::ss_carry_kills) >= Target(obj::obj_init_level, v::game_victories_real)) {
    End_Gameplay({1});
  }
  return {};
}

// (team): one more point; on the host a team game whose team reaches the limit
// during play ends.
GAME_SCRIPT(Update_Team_Score_From_Team) {
  Value score = ListGet(Global(g::team_scores), args[0]) + 1;
  Set_Team_Score_From_Team({args[0], score});
  Self(v::_team_score) = score;
  const Value type = GameType();
  if (IsSet(Global(g::iamserver)) && game_type::IsTeam(type) &&
      Self(v::_team_score) >= Target(obj::obj_init_level, v::game_victories_real) &&
      IsSet(Target(obj::obj_game_state, v::doing_gameplay))) {
    End_Gameplay({1});
  }
  return {};
}

// (killer, victim): a Team Death Match kill across the teams scores a point
// for the killer's team.
GAME_SCRIPT(Handle_Team_Scores_From_Death) {
  if (!InstanceExists(obj::obj_init_level) || GameType().Int() != game_type::kTeamDeathMatch) return {};
  const Value killerTeam = Get_Team_From_Comp_Name({args[0]});
  const Value victimTeam = Get_Team_From_Comp_Name({args[1]});
  if (killerTeam > -1 && victimTeam > -1 && killerTeam != victimTeam) {
    Update_Team_Score_From_Team({killerTeam});
    Send_Team_DM_Scores({killerTeam});
    Show_Possible_Team_Leads_Message({killerTeam});
  }
  return {};
}

// (killer, victim): killing the turkey holder wins the killer a round.
GAME_SCRIPT(Handle_Other_Game_Scores_From_Death) {
  if (!InstanceExists(obj::obj_init_level) || GameType().Int() != game_type::kTurkey) return {};
  const Value holder = Get_Player_Comp_Holding_Turkey({});
  if (!(holder > -1) || args[1] != holder) return {};
  if (Update_Wins_From_Comp_Name({args[0]}) > -1) {
    const Value wins = Get_Wins_From_Comp_Name({args[0]});
    if (wins > -1) Send_Win_To_All_Clients({args[0], wins});
  }
  return {};
}

// (the team that scored): the lead text and announcer lines for this copy's
// team, and the remaining-wins calls once the scoring team is ahead.
GAME_SCRIPT(Show_Possible_Team_Leads_Message) {
  const bool scoredRed = IsSet(args[0]);
  Self(v::ttt_scoring_team_score) = ListGet(Global(g::team_scores), args[0]);
  Self(v::ttt_victim_team_score) = ListGet(Global(g::team_scores), scoredRed ? 0 : 1);
  Self(v::ttt_scoring_team) = args[0];
  Self(v::ttt_victim_team) = scoredRed ? 0 : 1;
  Self(v::ttt_this_player_team) = Get_Team_From_Comp_Name({Global(g::computer_name)});
  const Value mine = Self(v::ttt_scoring_team_score), theirs = Self(v::ttt_victim_team_score);
  const Value limit = Target(obj::obj_init_level, v::game_victories_real);
  Value text = "";
  if (mine < limit) {
    if (mine == theirs) {
      text = "TEAMS ARE EVEN!";
      Audio_Add_Comment({snd::snd_your_team_is_tied, 0});
    } else if (mine == theirs + 1) {
      if (Self(v::ttt_this_player_team) != Self(v::ttt_scoring_team)) {
        text = "YOUR TEAM HAS LOST THE LEAD!";
        Audio_Add_Comment({snd::snd_your_team_has_lost_the_lead, 0});
      } else {
        text = "YOUR TEAM HAS TAKEN THE LEAD!";
        Audio_Add_Comment({snd::snd_your_team_has_taken_the_lead, 0});
      }
    }
  }
  const Value playing = Target(obj::obj_game_state, v::doing_gameplay);
  const Value board = Target(obj::obj_game_state, v::doing_scoreboard);
  const bool live = (playing.IsNumber() && playing.Int() >= 1) || (board.IsNumber() && board.Int() >= 1);
  if (mine > theirs && live) {
    if (mine == limit - 3) {
      Audio_Add_Comment({snd::snd_3_wins_remaining, 0});
    } else if (mine == limit - 2) {
      Audio_Add_Comment({snd::snd_2_wins_remaining, 0});
    } else if (mine == limit - 1) {
      Audio_Add_Comment({snd::snd_1_win_remaining, 0});
    } else if (mine >= limit) {
      const Value last = Target(obj::obj_init_level, v::win_limit_last_hit_time);
      if (last + 10000 < CurrentTime()) {
        Target(obj::obj_init_level, v::win_limit_last_hit_time) = CurrentTime();
        Audio_Add_Comment({snd::snd_win_limit_hit, 0});
      }
    }
  }
  Handler_Add_Text({text});
  return {};
}

GAME_SCRIPT(Get_Player_Comp_Holding_Turkey) {
  if (!InstanceExists(obj::obj_init_level) || GameType() != game_type::kTurkey) return -1;
  Value victim = Target(obj::obj_game_type_handler, v::victim);
  CInstance* holder = victim > -1 ? InstanceOf(victim) : nullptr;
  return holder ? Of(holder, v::my_id).Get() : Value(-1);
}

GAME_SCRIPT(Get_Hit_Team_Friendly) {
  const Value &shooter = args[0], &hit = args[1];
  if (!InstanceExists(obj::obj_init_level) || !IsSet(Target(obj::obj_init_level, v::game_friendly)) || shooter == hit) {
    return 0;
  }
  Value type = GameType();
  if (!game_type::IsTeam(type)) return 0;
  Value shooterTeam = Get_Team_From_Comp_Name({shooter});
  Value hitTeam = Get_Team_From_Comp_Name({hit});
  return shooterTeam == hitTeam || shooterTeam == -1 || hitTeam == -1 ? 1 : 0;
}
}  // namespace game
