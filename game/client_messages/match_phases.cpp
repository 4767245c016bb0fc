// The host's match phases applied on a client: warm-up, play and end of the
// match, the catch-up of a client that arrives while a phase runs, the
// not-enough-players notice, every player's match clock, the winning team
// and the waiting count; and the Team Death Match scores with the lead text.
#include "game/client_messages/client.h"
#include "game/common/lists.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/match/scripts.h"
#include "game/utilities_registry/scripts.h"

namespace game::client {

namespace {


// The number an option row holds at an index; false when the index is past
// the row (a host that offers only its own lobby's options never sends one).
bool OptionValue(int row, const Value& index, Value* out) {
  const Value lists = Target(obj::obj_init_level, v::setup_lists);
  const int32_t i = index.Int();
  if (i < 0 || i >= Call(bi::array_length_2d, lists, row).Int()) return false;
  const Value text = lists.At(row, i);
  if (!text.IsString() || text.Text().empty()) return false;
  *out = Call(bi::real, text);
  return true;
}

void DropBadOption(const char* what, const Value& index) {
  Call(bi::show_debug_message, Value("ignored ") + what + " with option " + Call(bi::string, index) +
                                   ", which this copy's set-up table does not have");
}

}  // namespace

void InitWarmup(const Incoming& in) {
  Self(v::wtime) = in.f[0];
  Value seconds;
  if (!OptionValue(setup_row::kWarmup, in.f[0], &seconds)) return DropBadOption("a warm-up", in.f[0]);
  Init_Warmup({seconds});
}

void InitGameplay(const Incoming& in) {
  Self(v::gtime) = in.f[0];
  Value minutes;
  if (!OptionValue(setup_row::kMatchLength, in.f[0], &minutes)) return DropBadOption("a match start", in.f[0]);
  Init_Gameplay({minutes});
}

// The host's final team scores are stored before the end begins, so the
// score board shows them.
void InitEndPlay(const Incoming& in) {
  Self(v::scr_grn) = in.f[0];
  Self(v::scr_red) = in.f[1];
  Self(v::ep_reason) = in.f[2];
  Set_Team_Score_From_Team({0, in.f[0]});
  Set_Team_Score_From_Team({1, in.f[1]});
  End_Gameplay({in.f[2]});
}

void GameInProgress(const Incoming& in) {
  Self(v::got_state) = in.f[0];
  Self(v::got_time) = in.f[1];
  Self(v::got_first) = in.f[2];
  const Value state = in.f[0], time = in.f[1];
  Target(obj::obj_game_state, v::first_play) = in.f[2];
  if (state == 1) {
    Target(obj::obj_game_state, v::warmup_max_ms) = time;
    Target(obj::obj_game_state, v::init_warmup_inprogress) = 1;
  } else if (state == 2) {
    Target(obj::obj_game_state, v::gameplay_max_ms) = time;
    Target(obj::obj_game_state, v::init_gameplay_inprogress) = 1;
  } else if (state == 3) {
    Target(obj::obj_game_state, v::init_end_play_inprogress) = 1;
  }
}

void NoPlayers(const Incoming& in) {
  Self(v::gtype) = in.f[0];
  Set_Not_Enough_Active_Players({in.f[0]});
}

// A player's time in the match: while play runs, the moment its clock read
// zero; while the score board is up, the time itself.
void MatchClock(const Incoming& in) {
  const Value row = Call(bi::ds_list_find_index, Global(g::cl_comp_name), in.f[0]);
  if (!(row > -1)) return;
  const Value minutes = in.f[1] + in.f[2] / 100;
  const Value ms = minutes * 60 * 1000;
  const bool board = Target(obj::obj_game_state, v::doing_scoreboard) > 0.5;
  ListSet(Global(g::cl_time), row, board ? ms : Value(CurrentTime()) - ms);
}

void WinningTeam(const Incoming& in) {
  Audio_Add_Comment({in.f[0] > 0.5 ? snd::snd_team_red_wins : snd::snd_team_green_wins, 0});
}

void WaitingCount(const Incoming& in) {
  if (InstanceExists(obj::obj_game_state)) Target(obj::obj_game_state, v::on_attempt) = in.f[0];
}

void TeamDmScores(const Incoming& in) {
  Self(v::tm_grn) = in.f[0];
  Self(v::tm_red) = in.f[1];
  Self(v::tm_perp) = in.f[2];
  Set_Team_Score_From_Team({0, in.f[0]});
  Set_Team_Score_From_Team({1, in.f[1]});
  Show_Possible_Team_Leads_Message({in.f[2]});
}

}  // namespace game::client
