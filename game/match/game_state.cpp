// The phase machine of one match on a map (obj_game_state): waiting for every
// client, the warm-up with its countdown, the timed play and the end with the
// score board. The host decides every phase change and tells the clients;
// a client's machine follows the host's messages and only runs its clocks
// for the display.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/common/game_types.h"
#include "game/common/rule_log.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/net_core/send.h"
#include "game/host_messages/scripts.h"
#include "game/player_registry/colour_codes.h"
#include "game/match/scripts.h"
#include "game/modes/scripts.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {

// Milliseconds between the host's clock messages.
constexpr double kClockInterval = 15000;

bool IsHost() { return IsSet(Self(v::iserver)); }
Value Controller(v::Instance var) { return Target(obj::obj_init_level, var); }

// Each flag records that its countdown call has been made. They must be cleared when a countdown
// is over, or the next warm-up would stay silent.
void ClearCountdown() {
  Self(v::sound_3) = 0;
  Self(v::sound_2) = 0;
  Self(v::sound_1) = 0;
  Self(v::sound_fight) = 0;
}

// Safe to call every step: it does nothing without a live instance or while the player is alive.
void RespawnLocalPlayerIfDead() {
  const Value player = Self(v::player);
  CInstance* local = player.IsNumber() ? InstanceOf(player) : nullptr;
  if (local != nullptr && IsSet(Of(local, v::iamdead))) Reset_Specific_Player_And_Respawn({player});
}

void KillAllPlayers() {
  With(obj::obj_player, [] { Self(v::iamdead) = 1; });
}

// Any earlier board is destroyed first, so calling this again does not stack boards.
void RestartScoreBoard() {
  With(obj::obj_score_board, [] { InstanceDestroy(); });
  InstanceCreate(0, 0, obj::obj_score_board);
}

void RaiseHandlerEnd() { Target(obj::obj_game_type_handler, v::game_type_end) = 1; }

// The host leaves this phase once every client has arrived. The flag other_respond is kept once
// set, so a later failed check cannot undo it. A warm-up length of 0 goes straight to play. A
// client only shows the text here and waits for a phase flag to be raised.
void Waiting() {
  if (IsHost()) {
    if (IsSet(Check_All_Clients_In_Game({}))) Self(v::other_respond) = 1;
    if (IsSet(Self(v::other_respond))) {
      Self(v::startup_routine) = 0;
      if (Controller(v::game_warmup_real) > 0) {
        Init_Warmup({Controller(v::game_warmup_real)});
      } else {
        Init_Gameplay({Controller(v::game_time_real)});
      }
    }
  }
  Self(v::text) = Value("Waiting for other players (") + Call(bi::string, Self(v::on_attempt)) + ")";
  RespawnLocalPlayerIfDead();
}

// Runs once per request, because it clears init_warmup itself; the clock is then run by Warmup.
void WarmupStart() {
  Self(v::startup_routine) = 0;
  Reset_Lists_After_Match({});
  Self(v::init_warmup) = 0;
  // The field arrives holding a duration and becomes a deadline here: 10000 at clock time 50000
  // turns into 60000. Adding the clock twice would push the end far away, so this must happen once
  // per phase.
  Self(v::warmup_max_ms) = Self(v::warmup_max_ms) + CurrentTime();
  Self(v::doing_warmup) = 1;
  RuleLog("warm-up started");
  if (IsHost()) Send_Init_Warmup({});
  // In the first warm-up after entering the map the players are newly created, so only later ones
  // respawn them and reset the mode's objects.
  if (IsSet(Self(v::first_play))) {
    Self(v::first_play) = 0;
  } else {
    Reset_Players_And_Respawn({});
    const Value type = Controller(v::game_type);
    if (type == game_type::kTrees) Reset_Trees({});
    if (type == game_type::kMincePie) Reset_Pie({});
    if (type == game_type::kBeachBall) Reset_Ball({});
  }
  Reset_Team_Scores({});
  Reset_Player_Game_Type({});
  Reset_Player_Time({});
}

// A late joiner enters a phase that is already running on the host.
void JoinRunningPhase(v::Instance request, v::Instance deadline, v::Instance running) {
  Self(v::first_play) = 0;
  Self(v::startup_routine) = 0;
  Self(request) = 0;
  Self(deadline) = Self(deadline) + CurrentTime();
  Self(running) = 1;
  RespawnLocalPlayerIfDead();
}

void SendClockNow(int mode) {
  // Noting the send time restarts the interval that ClockDue measures. The callers pass 0 at the
  // start of play, 1 during it and 2 on the score board.
  Self(v::send_time_ingame) = CurrentTime();
  Send_Time_In_Game({mode});
}

// The runner's measure of each step's work (its frame rate without the
// sleep) over the play phase, reported with the match's end.
void ResetFrameTimes() {
  Self(v::frame_ms_sum) = 0;
  Self(v::frame_ms_worst) = 0;
  Self(v::frame_steps) = 0;
}

void CountFrameTime() {
  const double rate = Builtin(bv::fps_real).Real();
  // A rate of zero or less would make the division below meaningless, so such a step is not
  // counted at all. A rate of 200 counts as 5 ms.
  if (!(rate > 0)) return;
  const double ms = 1000 / rate;
  Self(v::frame_ms_sum) = Self(v::frame_ms_sum).Real() + ms;
  Self(v::frame_ms_worst) = std::max(Self(v::frame_ms_worst).Real(), ms);
  Self(v::frame_steps) = Self(v::frame_steps).Real() + 1;
}

std::string FrameTimeLine() {
  // With no counted steps the mean is reported as 0 instead of dividing by zero.
  const double steps = Self(v::frame_steps).Real();
  char line[128];
  std::snprintf(line, sizeof line, "frame time over the match: mean %.2f ms, worst %.2f ms, %.0f steps",
                steps > 0 ? Self(v::frame_ms_sum).Real() / steps : 0.0, Self(v::frame_ms_worst).Real(), steps);
  return line;
}

bool ClockDue() { return Value(CurrentTime()) > Self(v::send_time_ingame) + Self(v::send_time_ingame_max); }

// Clears the warm-up's flags as well as its own request, so it works whether or not a warm-up came
// before. As in WarmupStart, the duration in gameplay_max_ms becomes a deadline and must be
// converted once only.
void GameplayStart() {
  ClearCountdown();
  Self(v::startup_routine) = 0;
  Reset_Lists_After_Match({});
  Self(v::init_warmup) = 0;
  Self(v::doing_warmup) = 0;
  Self(v::init_gameplay) = 0;
  Self(v::gameplay_max_ms) = Self(v::gameplay_max_ms) + CurrentTime();
  Self(v::doing_gameplay) = 1;
  ResetFrameTimes();
  RuleLog("play started");
  if (IsHost()) Send_Init_Gameplay({});
  Reset_Players_And_Respawn({});
  const Value type = Controller(v::game_type);
  if (type >= 3 && type <= 7) {
    Target(obj::obj_game_type_handler, v::game_type_init) = 1;
    Reset_Pie({});
    Reset_Trees({});
    Reset_Ball({});
  }
  Reset_Player_Game_Type({});
  Reset_Team_Scores({});
  if (IsHost()) {
    Self(v::game_started_time) = CurrentTime();
    Set_Player_Time({});
    // Putting the last send at 0 makes the clock due at once whenever the current time is past
    // 15000. Earlier than that, Gameplay sends it when the interval has passed.
    Self(v::send_time_ingame) = 0;
    Self(v::send_time_ingame_max) = kClockInterval;
    if (ClockDue()) SendClockNow(0);
  }
}

// The winning team of a team game, announced and told to the clients; a
// draw announces nothing.
void AnnounceWinningTeam() {
  // Called on the host only, since it sends the result reliably to everyone. Team 0 is green and
  // team 1 is red, both in the score lookup and in the message.
  const Value type = Controller(v::game_type);
  if (!game_type::IsTeam(type)) return;
  const Value green = Get_Team_Score_From_Team({0}), red = Get_Team_Score_From_Team({1});
  int winner;
  if (green > red) {
    Audio_Add_Comment({snd::snd_team_green_wins, 0});
    winner = 0;
  } else if (red > green) {
    Audio_Add_Comment({snd::snd_team_red_wins, 0});
    winner = 1;
  } else {
    return;
  }
  net::ReliableToAll(net::from_host::WinningTeam{.team = net::Flag(winner)});
}

// The line the program writes to its output when a match ends: the map, the
// game type and every player's kills and wins, in registry order.
Value MatchEndLine() {
  Value line = Value("MATCH END map ") + Call(bi::string, Global(g::s_gmaps)) + " type " +
               Call(bi::string, Global(g::s_gtype)) + " reason " + Call(bi::string, Self(v::end_play_reason)) +
               " teams " + Call(bi::string, Get_Team_Score_From_Team({0})) + " " +
               Call(bi::string, Get_Team_Score_From_Team({1}));
  const Value names = Global(g::cl_comp_name);
  // The registry's lists run in parallel, so one row number picks the same player in each of them.
  for (int32_t row = 0; row < ListSize(names).Int(); ++row) {
    line = line + " player " + Call(bi::string, ListGet(names, row)) + " kills " +
           Call(bi::string, ListGet(Global(g::cl_kills), row)) + " wins " +
           Call(bi::string, ListGet(Global(g::cl_wins), row)) + " deaths " +
           Call(bi::string, ListGet(Global(g::cl_deaths), row)) + " team " +
           Call(bi::string, ListGet(Global(g::cl_team), row));
  }
  return line;
}

// Both sides run this, with the sending left to the host. Scores and kills are still intact here;
// they are reset when the next phase starts, so the closing report has to be written now.
void EndOfMatch() {
  Self(v::current_time_max) = CurrentTime();
  ClearCountdown();
  Self(v::startup_routine) = 0;
  Self(v::end_of_game) = 1;
  Self(v::init_end_play) = 0;
  Self(v::doing_scoreboard) = 1;
  With(obj::obj_player, [] {
    // The effect appears only for players still alive, so this test has to come before the flag is
    // set below.
    if (!IsSet(Self(v::iamdead))) InstanceCreate(Builtin(bv::x).Real(), Builtin(bv::y).Real(), obj::obj_respawn_effect);
    Audio_Emitter_Play({snd::snd_spawn_reverse, 0});
    Self(v::iamdead) = 1;
  });
  RestartScoreBoard();
  if (IsHost()) {
    Send_Init_End_Play({Self(v::end_play_reason)});
    Send_All_Wins_To_All_Clients({});
  }
  RaiseHandlerEnd();
  if (IsHost()) Send_Time_In_Game({2});
  // Reason 0 is what Gameplay passes when the clock runs out; other reasons do not get this
  // announcement.
  if (Self(v::end_play_reason) == 0) Audio_Add_Comment({snd::snd_time_limit_hit, 0});
  if (IsHost()) AnnounceWinningTeam();
  Call(bi::show_debug_message, MatchEndLine());
  RuleLog(FrameTimeLine());
}

// For a client that joins while the score board is up: the same end state as EndOfMatch, but
// without the effects, the sounds and the report of a match it did not see.
void EndJoinedLate() {
  Self(v::first_play) = 0;
  Self(v::startup_routine) = 0;
  Self(v::end_of_game) = 1;
  Self(v::init_end_play_inprogress) = 0;
  Self(v::doing_scoreboard) = 1;
  KillAllPlayers();
  RestartScoreBoard();
  RaiseHandlerEnd();
}

// Runs on every step of the board, so a player who comes to life meanwhile is marked dead again.
// The host keeps sending the clock at the usual interval.
void ScoreBoard() {
  Self(v::first_play) = 0;
  Self(v::startup_routine) = 0;
  Self(v::end_of_game) = 1;
  KillAllPlayers();
  if (IsHost() && ClockDue()) SendClockNow(2);
}

// The colour of the normal-text code ("^9"); white when there is none.
Value DefaultTextColour() {
  const Value code = Global(g::col_norm);
  const std::string text = code.IsString() ? code.Text() : "";
  // Only a caret followed by a single digit counts, so "^9" gives colour 9. Longer text, another
  // character or a value that is not a string falls through to white.
  if (text.size() == 2 && text[0] == '^' && text[1] >= '0' && text[1] <= '9') return text::CodeColour(text[1] - '0');
  return kWhite;
}

Value GameTypeName() { return Controller(v::setup_lists).At(setup_row::kGameType, Controller(v::game_type).Int()); }

struct CountdownCall {
  // The call is due once the time left, in milliseconds, drops under this.
  double below;
  int sound;
  v::Instance flag;
  const char* text;  // null: the game type's name
};

// Ordered from the longest time to the shortest, so if a slow frame skips a threshold the missed
// calls still come in the right order. With 2500 ms left and nothing called yet, both "3" and "2"
// are made in one step.
constexpr CountdownCall kCountdown[] = {
    {4000, snd::snd_high_3, v::sound_3, "3"},
    {3000, snd::snd_high_2, v::sound_2, "2"},
    {2000, snd::snd_high_1, v::sound_1, "1"},
    {1000, snd::snd_high_fight, v::sound_fight, nullptr},
};

void Warmup() {
  Self(v::startup_routine) = 0;
  Value left = Self(v::warmup_max_ms) - CurrentTime();
  if (left < 0) left = 0;
  Self(v::warmup_time_remaining) = left;
  // Rounding down matches the calls: at 3999 ms the text changes to 3, just as the "3" call comes
  // due.
  Self(v::text) = Value("Starts in ") + Call(bi::string, std::floor(left.Real() / 1000));
  for (const CountdownCall& call : kCountdown) {
    // The flag limits each call to once per countdown. Requiring time to be left keeps the calls
    // from repeating after the flags are cleared at zero.
    if (left > 0 && left < call.below && !IsSet(Self(call.flag))) {
      Call(bi::audio_play_sound_on, Global(g::global_emitter), call.sound, 0, 1);
      Self(call.flag) = 1;
      Handler_Add_Text({call.text != nullptr ? Value(call.text) : GameTypeName() + " !!"});
    }
  }
  if (left == 0) {
    ClearCountdown();
    // Only the host moves on. A client stays at zero until its own play request is raised.
    if (IsHost()) Init_Gameplay({Controller(v::game_time_real)});
  }
}

void Gameplay() {
  CountFrameTime();
  Self(v::startup_routine) = 0;
  Value left = Self(v::gameplay_max_ms) - CurrentTime();
  if (left < 0) left = 0;
  Self(v::gameplay_time_remaining) = left;
  Self(v::text) = Get_Time_Format_String({left});
  // A client's clock is for display only: it stops at zero and does not end the match.
  if (!IsHost()) return;
  if (left == 0) End_Gameplay({0});
  if (ClockDue()) SendClockNow(1);
}

}  // namespace

GAME_EVENT(obj_game_state_Create_0) {
  Self(v::iserver) = Global(g::iamserver);
  // The machine begins in Waiting; each phase start clears this flag.
  Self(v::startup_routine) = 1;
  for (v::Instance flag :
       {v::doing_warmup, v::doing_gameplay, v::end_of_game, v::doing_scoreboard, v::init_warmup, v::init_gameplay,
        v::init_end_play, v::init_warmup_inprogress, v::init_gameplay_inprogress, v::init_end_play_inprogress}) {
    Self(flag) = 0;
  }
  Self(v::first_play) = 1;
  Self(v::gameplay_max_ms) = 0;
  Self(v::end_play_reason) = 0;
  Self(v::game_started_time) = 0;
  Self(v::current_time_max) = 0;
  Self(v::on_attempt) = 0;
  Self(v::other_respond) = 0;
  ClearCountdown();
  Self(v::send_time_ingame) = 0;
  Self(v::send_time_ingame_max) = kClockInterval;
  // A client that joins a match in play enters it without the play phase's
  // start: the step times count from here.
  ResetFrameTimes();
  Self(v::text) = "";
  for (v::Instance list : {v::game_name_list, v::game_name_col_list, v::game_name_space_list, v::game_msg_list,
                           v::game_msg_col_list, v::game_msg_space_list}) {
    // These lists are not freed with the instance, so the Destroy event must name the same six.
    Self(list) = Call(bi::ds_list_create);
  }
  Self(v::text_colour) = DefaultTextColour();
  Self(v::virgin) = 1;
  Self(v::game_message_reduce) = 1;
  // The name comes from the controller's lists, so without a controller it is left empty.
  Self(v::gt_n) = InstanceExists(obj::obj_init_level) ? GameTypeName() : Value("");
  // Text is measured in the current font, so this has to be set before the width is taken on the
  // next line.
  Call(bi::draw_set_font, font::fnt_dimbo_small);
  // Left edge for the name so that it ends 3 pixels short of the view's right edge.
  Self(v::gt_w) = Builtin(bv::view_wview) - Call(bi::string_width, Self(v::gt_n)) - 3;
}

// Requests are tested before running phases, so a phase that starts in this step also gets its
// first pass in it. Waiting comes first so that a request it raises can be taken up at once.
// Moving a running phase above its request would delay its first pass by a step.
GAME_EVENT(obj_game_state_Step_0) {
  if (IsSet(Self(v::startup_routine))) Waiting();
  if (IsSet(Self(v::init_warmup))) WarmupStart();
  if (IsSet(Self(v::init_warmup_inprogress)))
    JoinRunningPhase(v::init_warmup_inprogress, v::warmup_max_ms, v::doing_warmup);
  if (IsSet(Self(v::init_gameplay))) GameplayStart();
  if (IsSet(Self(v::init_gameplay_inprogress))) {
    JoinRunningPhase(v::init_gameplay_inprogress, v::gameplay_max_ms, v::doing_gameplay);
  }
  if (IsSet(Self(v::init_end_play))) EndOfMatch();
  if (IsSet(Self(v::init_end_play_inprogress))) EndJoinedLate();
  if (IsSet(Self(v::doing_scoreboard))) ScoreBoard();
  if (IsSet(Self(v::doing_warmup))) Warmup();
  if (IsSet(Self(v::doing_gameplay))) Gameplay();
}

GAME_EVENT(obj_game_state_Destroy_0) {
  for (v::Instance list : {v::game_name_list, v::game_name_col_list, v::game_name_space_list, v::game_msg_list,
                           v::game_msg_col_list, v::game_msg_space_list}) {
    const Value id = Self(list);
    if (id.IsNumber()) Call(bi::ds_list_destroy, id);  // none when placed without its Create event
  }
}

}  // namespace game
