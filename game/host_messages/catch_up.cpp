// Where the match stands, for a client that has reached the map room: the
// phase and its time left (68), the score rows (69), the play clock, the
// props of the game type and whether taunts are allowed. And the score rows
// as the arrival sends them.
#include <algorithm>
#include <cmath>

#include "game/common/resources.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

bool Running(const Value& flag) { return flag.IsNumber() && flag.Int() > 0; }

Value StateOf(v::Instance var) { return Target(obj::obj_game_state, var).Get(); }

// The computer number of a player instance held by a prop, 0 for none.
Value Holder(const Value& player) {
  if (!player.IsNumber() || Same(player, -1) || !InstanceExists(player)) return 0;
  return Target(player, v::my_id).Get();
}

Value PieAt(bv::BuiltinVar coordinate) {
  Value at;
  With(obj::obj_mince_pie, [&] { at = Builtin(coordinate); });
  return at;
}

void PhaseAndTime(const Value& client) {
  Self(v::send_state) = 0;
  Self(v::time_remaining) = 0;
  if (IsSet(StateOf(v::doing_warmup)) || IsSet(StateOf(v::init_warmup))) {
    Self(v::send_state) = 1;
    Self(v::time_remaining) = StateOf(v::warmup_time_remaining);
  }
  if (IsSet(StateOf(v::doing_gameplay)) || IsSet(StateOf(v::init_gameplay))) {
    Self(v::send_state) = 2;
    Self(v::time_remaining) = StateOf(v::gameplay_time_remaining);
  }
  if (IsSet(StateOf(v::doing_scoreboard))) Self(v::send_state) = 3;
  Send_Update_Client_Lists({client});
  const Value left = Self(v::time_remaining);
  net::ReliableToClient(client, from_host::GameInProgress{
                                    .phase = Whole(Self(v::send_state)),
                                    .timeLeft = Whole64(left.IsNumber() ? Value(std::max(0.0, left.Real())) : Value(0)),
                                    .firstPlay = Flag(StateOf(v::first_play))});
}

void GameTypeProps(const Value& client, const Value& type) {
  if (!type.IsNumber()) return;
  if (Same(type, 3)) {
    With(obj::obj_flag, [&] {
      const Value claimer = Holder(Self(v::claimed));
      Self(v::send_claimed) = claimer;
      Other(v::send_claimed) = claimer;
      net::ReliableToClient(client, from_host::TreeUpdate{.carrier = Whole(claimer),
                                                          .x = Whole(Builtin(bv::x)),
                                                          .y = Whole(Builtin(bv::y)),
                                                          .team = Flag(Self(v::colour)),
                                                          .facing = Whole(Self(v::facing)),
                                                          .angle = SignedByte(Self(v::angle))});
    });
  } else if (Same(type, 4)) {
    if (!InstanceExists(obj::obj_game_type_handler)) return;
    const Value victim = Holder(Target(obj::obj_game_type_handler, v::victim).Get());
    if (!Same(victim, 0)) {
      net::ReliableToClient(
          client, from_host::NewVictim::Holder{.gameType = Whole(type), .holder = Whole(victim), .seconds = 0});
    }
  } else if (Same(type, 5)) {
    if (!InstanceExists(obj::obj_game_type_handler)) return;
    net::ReliableToClient(
        client,
        from_host::BaubleTime{.holder = Whole(Holder(Target(obj::obj_game_type_handler, v::victim).Get())),
                              .seconds = Whole(Target(obj::obj_game_type_handler, v::bauble_time_remaining).Get())});
  } else if (Same(type, 6)) {
    if (!InstanceExists(obj::obj_mince_pie)) return;
    const Value carrier = Holder(Target(obj::obj_mince_pie, v::claimed).Get());
    if (!Same(carrier, 0)) {
      net::ReliableToClient(client, from_host::PieClaimed{.holder = Whole(carrier)});
    } else {
      net::ReliableToClient(client, from_host::PieDropped{.x = Whole(PieAt(bv::x)), .y = Whole(PieAt(bv::y))});
    }
  } else if (Same(type, 7)) {
    if (!InstanceExists(obj::obj_game_type_handler)) return;
    net::ReliableToClient(client,
                          from_host::BallGameState{
                              .inProgress = Flag(Target(obj::obj_game_type_handler, v::game_type_in_progress).Get())});
  }
}

}  // namespace

namespace host {

void CatchUp(const Incoming& in) {
  const Value client = in.sender;
  const bool phase = InstanceExists(obj::obj_game_state) && !IsSet(StateOf(v::startup_routine)) &&
                     (Running(StateOf(v::doing_scoreboard)) || Running(StateOf(v::doing_warmup)) ||
                      Running(StateOf(v::doing_gameplay)));
  if (phase) {
    // The client's play time starts now, and it is told every player's time;
    // the others learn its time from the clock sent every 15 seconds. The
    // catch-up runs once per client and phase (arrival.cpp), so the start
    // is set on its first report of the play phase only.
    const Value row = Get_Client_Position_From_Name({client});
    if (row > -1) {
      if (IsSet(StateOf(v::doing_gameplay))) {
        ListSet(Global(g::cl_time), row, CurrentTime());
        SendTimeInGameTo(client, 1);
      }
      if (IsSet(StateOf(v::doing_scoreboard))) SendTimeInGameTo(client, 2);
    }
    PhaseAndTime(client);
    if (InstanceExists(obj::obj_init_level)) GameTypeProps(client, Target(obj::obj_init_level, v::game_type).Get());
  }
  if (IsSet(Self(v::game_taunts))) net::ReliableToClient(client, from_host::TauntsAllowed{});
}

void WarmupRequest(const Incoming& in) {
  if (Self(v::game_warmup) > 0) net::PlainToClient(in.sender, from_host::Warmup{.warmup = Whole(Self(v::game_warmup))});
}

// The asker is told, once a second at most; the others learn it when they
// ask or when the host reaches the map.
void HostInGameRequest(const Incoming& in) {
  if (!level.hostInGameAnswers.Allow(in.sender.Text(), CurrentTime())) return;
  Global(g::host_in_game) = 1;
  Send_Host_In_Game_To_Client({in.sender});
}

}  // namespace host

// (client computer number): one score row (69) per registered player, the
// host's own first.
GAME_SCRIPT(Send_Update_Client_Lists) {
  const int32_t rows = ListSize(Global(g::cl_comp_name)).Int();
  for (int32_t i = 0; i < rows; ++i) {
    net::PlainToClient(args[0], from_host::ClientListRow{.computer = Whole(ListGet(Global(g::cl_comp_name), i)),
                                                         .score = Whole(ListGet(Global(g::cl_score), i)),
                                                         .timeInGame = 0,
                                                         .kills = Whole(ListGet(Global(g::cl_kills), i)),
                                                         .wins = Whole(ListGet(Global(g::cl_wins), i)),
                                                         .deaths = Whole(ListGet(Global(g::cl_deaths), i)),
                                                         .team = Flag(ListGet(Global(g::cl_team), i))});
  }
  return {};
}

}  // namespace game
