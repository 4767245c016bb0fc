// The rule handler of a match (obj_game_type_handler): its starting state,
// the frame of its Step (rule initialisation, the host's choice of a holder,
// the centre-screen text, the per-frame rules, the reset at the end of a
// match and the arrival exchange of a new map room)
// and the drawing of the centre text. Free For All and Team Death Match keep
// no per-frame rules: their scores come from the kills.
#include <cmath>
#include <vector>

#include "game/common/game_types.h"
#include "game/client_messages/scripts.h"
#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/net_core/send.h"
#include "game/host_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/match/scripts.h"
#include "game/modes/holder_rules.h"
#include "game/modes/scripts.h"
#include "game/net_core/net_core.h"
#include "game/player/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/ui/scripts.h"

namespace game {
namespace {

constexpr int kPips = 11;
constexpr int kPipSounds[kPips] = {snd::snd_pip0, snd::snd_pip10, snd::snd_pip9, snd::snd_pip8,
                                   snd::snd_pip7, snd::snd_pip6,  snd::snd_pip5, snd::snd_pip4,
                                   snd::snd_pip3, snd::snd_pip2,  snd::snd_pip1};

double Now() { return CurrentTime(); }

void InitialiseRulesOnClient() {
  if (!IsSet(Self(v::game_type_init))) return;
  if (Self(v::game_type) == game_type::kBeachBall) {
    Self(v::awaiting_kickoff_text) = 0;
    Self(v::game_type_in_progress) = 1;
  }
  if (Self(v::game_type) == game_type::kTrees) Reset_Trees({});
  Self(v::game_type_init) = 0;
}

void InitialiseRulesOnHost() {
  if (!IsSet(Self(v::game_type_init))) return;
  Reset_Game_Handlers({});
  switch (Self(v::game_type).Int()) {
    case 3:
      Reset_Player_Game_Type({});
      Reset_Trees({});
      break;
    case 4:
      Reset_Player_Game_Type({});
      Self(v::client_catchup_time) = Now();
      break;
    case 5:
      Reset_Player_Game_Type({});
      Self(v::bauble_show_plus_seconds) = 0;
      Self(v::bauble_select_point_x) = Builtin(bv::room_width) * 0.5;
      Self(v::bauble_select_point_y) = Builtin(bv::room_height) * 0.5;
      Self(v::bauble_time_remaining) = Self(v::bauble_time_max).Get();
      Self(v::victim) = -1;
      Self(v::client_catchup_time) = Now();
      break;
    case 6:
      Reset_Pie({});
      Reset_Player_Game_Type({});
      break;
    case 7:
      Reset_Ball({});
      Self(v::awaiting_kickoff_text) = 0;
      Self(v::sandcastle1) = -1;
      Self(v::sandcastle2) = -1;
      With(obj::obj_sandcastle, [] {
        const Value me = Builtin(bv::id);
        if (Value(std::fabs(Self(v::my_id).Get().Real())) == 0) {
          Other(v::sandcastle1) = me;
        } else {
          Other(v::sandcastle2) = me;
        }
      });
      break;
    default: break;
  }
  Self(v::game_type_init) = 0;
  Self(v::game_type_choose_victim) = 1;
  Self(v::sent_not_enough_players) = 0;
  if (Self(v::game_type) == game_type::kBeachBall) {
    // The ball needs no holder: play starts at once.
    Self(v::ball_inplay) = 1;
    Self(v::game_type_choose_victim) = 0;
    Self(v::game_type_in_progress) = 1;
  }
}

// The host's choice of a holder; the tree and pie games have none, and
// the ball's kick-off is made at initialisation.
void ChooseHolder() {
  if (!IsSet(Self(v::game_type_choose_victim))) return;
  if (Self(v::game_type) == game_type::kTurkey) holder_rules::ChooseTurkeyHolder();
  if (Self(v::game_type) == game_type::kBauble) holder_rules::ChooseBaubleCarrier();
}

// The per-frame rules of the game types that have them.
void RunRules() {
  if (!IsSet(Self(v::game_type_in_progress))) return;
  if (Self(v::game_type) == game_type::kTurkey && IsSet(Self(v::iserver))) holder_rules::TurkeyTurn();
  if (Self(v::game_type) == game_type::kBauble && Self(v::victim) != -1) holder_rules::BaubleRules();
  if (Self(v::game_type) == game_type::kBeachBall) BeachballRules();
}

// Lays a new centre text out: its coloured pieces, their widths and the
// half size of the text, shown for show_text_max from now.
void PrepareCentreText() {
  if (!IsSet(Self(v::init_show_text))) return;
  Self(v::init_show_text) = 0;
  Call(bi::draw_set_font, font::fnt_possession_mask);
  Text_Get_Lists({Self(v::text), font::fnt_possession_mask});
  Self(v::cl_text_list_list) = Global(g::cl_text_list);
  Self(v::cl_tcol_list_list) = Global(g::cl_tcol_list);
  if (ListSize(Global(g::cl_text_list)) == 1) ListSet(Global(g::cl_tcol_list), 0, Global(g::col_yellow1));
  Call(bi::ds_list_copy, Self(v::handler_list), Global(g::cl_text_list));
  Call(bi::ds_list_copy, Self(v::handler_col_list), Global(g::cl_tcol_list));
  Call(bi::ds_list_copy, Self(v::handler_width_list), Global(g::cl_width_list));
  Self(v::text) = Text_Get_Lists_Strip({Self(v::text)});
  Self(v::text_x) = Call(bi::string_width, Self(v::text)) * 0.5;
  Self(v::text_y) = Call(bi::string_height, Self(v::text)) * 0.5;
  Self(v::show_text_time) = Self(v::show_text_max) + Now();
}

void ResetAtMatchEnd() {
  if (!IsSet(Self(v::game_type_end))) return;
  Reset_Game_Handlers({});
  Reset_Trees({});
  Self(v::bauble_time_remaining) = Self(v::bauble_time_max).Get();
  Self(v::victim) = -1;
  Reset_Player_Game_Type({});
}

// The host asks every client that has not arrived yet, with what it needs
// to load the map; true when nobody is missing.
bool AskMissingClients() {
  Set_Client_Respond({Global(g::computer_name)});
  bool missing = false;
  const Value maps = Target(obj::obj_init_level, v::game_maps);
  const Value mapName = Target(obj::obj_init_level, v::setup_lists).Get().At(setup_row::kMap, maps.Int());
  for (Self(v::i) = 1; Self(v::i) < ListSize(Global(g::cl_comp_name)).Int(); Self(v::i) = Self(v::i) + 1) {
    const Value row = Self(v::i);
    if (IsSet(ListGet(Global(g::cl_arrived_in_game), row))) continue;
    missing = true;
    net::ReliableToClient(
        ListGet(Global(g::cl_comp_name), row),
        net::from_host::MatchInfo{.map = net::Whole(maps),
                                  .mapName = net::TextOf(mapName),
                                  .gameType = net::Whole(Target(obj::obj_init_level, v::game_type)),
                                  .weather = net::Whole(Target(obj::obj_init_level, v::game_weather))});
  }
  return !missing;
}

void ArrivalExchange() {
  if (!IsSet(Self(v::send_client_state))) return;
  if (!IsSet(Self(v::iserver))) {
    Self(v::send_client_state) = 0;
    Global(g::client_in_game) = 1;
    Send_Client_In_Game_State({});
    return;
  }
  if (!(Value(Now()) > Self(v::handle_resend_time) + Self(v::handle_resend_time_max))) return;
  Self(v::handle_resend_time) = Now();
  Self(v::handle_resend_times) = Self(v::handle_resend_times) + 1;
  Target(obj::obj_game_state, v::on_attempt) = Self(v::handle_resend_times).Get();
  net::PlainToAll(net::from_host::ArrivalAttempt{.attempt = net::Whole(Self(v::handle_resend_times))});
  if (Self(v::handle_resend_times) > Self(v::handle_resend_times_max)) {
    Kick_Those_Not_Arrived_In_Game({});
    return;
  }
  if (!AskMissingClients()) return;
  Self(v::send_client_state) = 0;
  Self(v::handle_resend_time) = Now();
  Self(v::handle_resend_times) = 0;
  if (IsSet(Target(obj::obj_game_state, v::startup_routine))) Target(obj::obj_game_state, v::other_respond) = 1;
}

}  // namespace

GAME_EVENT(obj_game_type_handler_Create_0) {
  const double now = Now();
  Self(v::iserver) = Global(g::iamserver);
  Self(v::handler_list) = Call(bi::ds_list_create);
  Self(v::handler_col_list) = Call(bi::ds_list_create);
  Self(v::handler_width_list) = Call(bi::ds_list_create);
  Self(v::client_catchup_time) = now;
  Self(v::client_catchup_time_max) = 3000;
  Reset_Game_Handlers({});
  Self(v::victim) = -1;
  Self(v::victim_id) = -1;
  Self(v::last_real_victim) = -1;
  Self(v::auto_change) = 20000;
  Self(v::auto_change_timer) = 0;
  Self(v::awaiting_kickoff_text) = 0;
  Self(v::icomputer) = Global(g::computer_name);
  Self(v::iplayer) = Get_Instance_From_Comp_Name({Self(v::icomputer)});
  for (int i = 0; i < kPips; ++i) {
    Self(v::pip_played).Set(i, 0);
    Self(v::pip_sound).Set(i, kPipSounds[i]);
  }
  Self(v::game_type) = Target(obj::obj_init_level, v::game_type);
  Self(v::centre_x) = Call(bi::window_get_width) * 0.5;
  Self(v::centre_y) = Call(bi::window_get_height) * 0.5;
  Self(v::text_x) = 0;
  Self(v::text_y) = 0;
  Self(v::text) = "";
  Self(v::handle_resend_time) = now - 4000;
  Self(v::handle_resend_time_max) = 3000;
  Self(v::handle_resend_times) = 0;
  Self(v::handle_resend_times_max) = 3;
  Self(v::init_show_text) = 0;
  Self(v::show_text_max) = 3000;
  Self(v::show_text_time) = 0;
  Self(v::bauble_select_point_x) = 0;
  Self(v::bauble_select_point_y) = 0;
  Self(v::bauble_time_max) = 30;
  Self(v::bauble_time_remaining) = 30;
  Self(v::bauble_final_pause) = 0;
  Self(v::bauble_show_plus_seconds) = 0;
  Self(v::bauble_time_max_ms) = 0;
  Self(v::bauble_time_remaining_ms) = 0;
  Self(v::choose_victim_time_addon) = 1000;
  Self(v::swap_victim_time_addon) = 3000;
  Self(v::choose_victim_time) = now + 1000;
  Self(v::swap_victim_time) = now + 3000;
  Self(v::pass_victim_check_time_addon) = 200;
  Self(v::pass_victim_check_time) = now + 200;
  Self(v::force_victim) = -1;
  Self(v::send_client_state) = 1;
  Self(v::zombie_level) = 0;
  Self(v::sent_not_enough_players) = 0;
  Self(v::ball_inplay) = 0;
  Self(v::ball_time_after_goal_add) = 6000;
  Self(v::ball_time_after_goal) = now + 6000;
  for (v::Instance var : {v::ball_approach_player, v::ball_approach_team, v::ball_approach_goal1,
                          v::ball_approach_goal2, v::ball_approach_was, v::ball_approach_count}) {
    Self(var) = 0;
  }
}

GAME_EVENT(obj_game_type_handler_Step_0) {
  if (IsSet(Self(v::iserver))) {
    InitialiseRulesOnHost();
    ChooseHolder();
  } else {
    InitialiseRulesOnClient();
  }
  PrepareCentreText();
  RunRules();
  ResetAtMatchEnd();
  ArrivalExchange();
}

GAME_EVENT(obj_game_type_handler_Destroy_0) {
  for (v::Instance var : {v::handler_list, v::handler_col_list, v::handler_width_list}) {
    const Value list = Self(var);
    if (list.IsNumber()) Call(bi::ds_list_destroy, list);  // none when placed without its Create event
  }
  Self(v::pip_played) = 0;
  Self(v::pip_sound) = 0;
}

// A deep plate behind the centre text: its white and yellow read on it
// over any map's sky, sand or snow. It is whole, as the feed's plates are:
// nothing drawn before it (the scene, the crosshair) shows through it.
constexpr double kCentrePlate = 0x191006;  // #061019
constexpr double kCentrePlateAlpha = 1;

// The centre text, centred on the view (stepping aside from the local
// player, see CentreTextPlate), piece by piece, until its time is up. A
// crosshair the plate lies over is drawn again over it: the player aims
// through the text and never loses the crosshair behind it.
GAME_EVENT(obj_game_type_handler_Draw_0) {
  const CentrePlate plate = CentreTextPlate();
  if (!plate.shown) return;
  const Value cx = (plate.left + plate.right) * 0.5;
  const Value cy = (plate.top + plate.bottom) * 0.5;
  Call(bi::draw_set_alpha, kCentrePlateAlpha);
  Call(bi::draw_set_colour, kCentrePlate);
  Call(bi::draw_rectangle, plate.left, plate.top, plate.right, plate.bottom, 0);
  Call(bi::draw_set_alpha, 1);
  Value offset = 0;
  for (int32_t i = 0; i < ListSize(Self(v::handler_list)).Int(); ++i) {
    draw_text_outline({cx - Self(v::text_x) + offset, cy - Self(v::text_y), ListGet(Self(v::handler_list), i),
                       font::fnt_possession_mask, ListGet(Self(v::handler_col_list), i), 0, 1});
    offset = offset + ListGet(Self(v::handler_width_list), i);
  }
  if (CoversCrosshair(plate)) {
    With(obj::obj_crosshair, [] { ksc_Object_obj_crosshair_Draw_0(SelfInstance(), SelfInstance()); });
  }
}

}  // namespace game
