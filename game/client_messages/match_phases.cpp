// The host's match phases applied on a client: warm-up, play and end of the
// match, the catch-up of a client that arrives while a phase runs, the
// not-enough-players notice, every player's match clock, the winning team
// and the waiting count; and the Team Death Match scores with the lead text.
#include "game/client_messages/client.h"
#include "game/combat/match_hooks.h"
#include "game/common/lists.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/player_registry/scripts.h"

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

void InitWarmup(const Incoming&, const net::from_host::InitWarmup& m) {
  Self(v::wtime) = m.warmup;
  Value seconds;
  if (!OptionValue(setup_row::kWarmup, m.warmup, &seconds)) return DropBadOption("a warm-up", m.warmup);
  combat::match_hooks.startWarmup({seconds});
}

void InitGameplay(const Incoming&, const net::from_host::InitGameplay& m) {
  Self(v::gtime) = m.minutes;
  Value minutes;
  if (!OptionValue(setup_row::kMatchLength, m.minutes, &minutes)) return DropBadOption("a match start", m.minutes);
  combat::match_hooks.startPlay({minutes});
}

// The host's final team scores are stored before the end begins, so the
// score board shows them.
void InitEndPlay(const Incoming&, const net::from_host::InitEndplay& m) {
  Self(v::scr_grn) = m.greenScore;
  Self(v::scr_red) = m.redScore;
  Self(v::ep_reason) = m.reason;
  Set_Team_Score_From_Team({0, m.greenScore});
  Set_Team_Score_From_Team({1, m.redScore});
  combat::match_hooks.endPlay({m.reason});
}

void GameInProgress(const Incoming&, const net::from_host::GameInProgress& m) {
  Self(v::got_state) = m.phase;
  Self(v::got_time) = m.timeLeft;
  Self(v::got_first) = m.firstPlay;
  const Value state = m.phase, time = m.timeLeft;
  Target(obj::obj_game_state, v::first_play) = m.firstPlay;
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

void NoPlayers(const Incoming&, const net::from_host::NoPlayers& m) {
  Self(v::gtype) = m.gameType;
  combat::match_hooks.notEnoughPlayers({m.gameType});
}

// A player's time in the match: while play runs, the moment its clock read
// zero; while the score board is up, the time itself.
void MatchClock(const Incoming&, const net::from_host::MatchClock& m) {
  const Value row = Call(bi::ds_list_find_index, Global(g::cl_comp_name), m.computer);
  if (!(row > -1)) return;
  const Value minutes = m.minutes + m.hundredths / 100.0;
  const Value ms = minutes * 60 * 1000;
  const bool board = IsSet(Target(obj::obj_game_state, v::doing_scoreboard));
  ListSet(Global(g::cl_time), row, board ? ms : Value(CurrentTime()) - ms);
}

void WinningTeam(const Incoming&, const net::from_host::WinningTeam& m) {
  Audio_Add_Comment({m.team ? snd::snd_team_red_wins : snd::snd_team_green_wins, 0});
}

void WaitingCount(const Incoming&, const net::from_host::ArrivalAttempt& m) {
  if (InstanceExists(obj::obj_game_state)) Target(obj::obj_game_state, v::on_attempt) = m.attempt;
}

void TeamDmScores(const Incoming&, const net::from_host::TeamDmScores& m) {
  Self(v::tm_grn) = m.green;
  Self(v::tm_red) = m.red;
  Self(v::tm_perp) = m.scoringTeam;
  Set_Team_Score_From_Team({0, m.green});
  Set_Team_Score_From_Team({1, m.red});
  combat::match_hooks.showTeamLeads({m.scoringTeam});
}

}  // namespace game::client
