// The host's side of the match phases: the phase broadcasts (reliable 60, 61,
// 62 and one 77 per player at the end), the match clock of every player
// (message 108) with the players' start times, and the arrival of the
// clients in a new map room (who is in, and the removal of those who never
// arrive).
#include <tuple>
#include <utility>

#include "game/common/resources.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr const char* kLateReason = "Failed to respond to ARRIVED_IN_GAME request";

bool HasClients() { return ListSize(Global(g::cl_comp_name)) - 1 > 0; }

void SetAllPlayerTimes(const Value& time) {
  const Value list = Global(g::cl_time);
  for (int32_t i = 0; i < ListSize(list).Int(); ++i) ListSet(list, i, time);
}

// Minutes as whole minutes and hundredths of a minute.
std::pair<Value, Value> SplitMinutes(const Value& minutes) {
  Break_Decimal({minutes});
  return {Self(v::cnum1), Self(v::cnum2) * 100};
}

}  // namespace

GAME_SCRIPT(Send_Init_Warmup) {
  net::ReliableToAll(from_host::InitWarmup{.warmup = Whole(Target(obj::obj_init_level, v::game_warmup))});
  return {};
}

GAME_SCRIPT(Send_Init_Gameplay) {
  net::ReliableToAll(from_host::InitGameplay{.minutes = Whole(Target(obj::obj_init_level, v::game_time))});
  return {};
}

// (reason flag)
GAME_SCRIPT(Send_Init_End_Play) {
  net::ReliableToAll(from_host::InitEndplay{.greenScore = Whole(Get_Team_Score_From_Team({0})),
                                            .redScore = Whole(Get_Team_Score_From_Team({1})),
                                            .reason = Flag(args[0])});
  return {};
}

GAME_SCRIPT(Send_All_Wins_To_All_Clients) {
  if (!HasClients()) return {};
  for (int32_t row = 0; row < ListSize(Global(g::cl_comp_name)).Int(); ++row) {
    net::ReliableToAll(from_host::PlayerWins{.computer = Whole(ListGet(Global(g::cl_comp_name), row)),
                                             .wins = Whole(ListGet(Global(g::cl_wins), row))});
  }
  return {};
}

GAME_SCRIPT(Reset_Player_Time) {
  SetAllPlayerTimes(0);
  return {};
}

// Every player's time counts from the start of play (the caller is the
// match's phase object).
GAME_SCRIPT(Set_Player_Time) {
  SetAllPlayerTimes(Self(v::game_started_time));
  return {};
}

GAME_SCRIPT(Set_Player_Time_From_Time) {
  SetAllPlayerTimes(CurrentTime());
  return {};
}

namespace {

// Every player's time in the match (mode: 0 play starts, 1 during play, 2
// after the end), one message 108 per registry row, to every client or to
// one.
void SendTimesInGame(const Value& mode, const Value* recipient) {
  if (!HasClients()) return;
  for (int32_t i = 0; i < ListSize(Global(g::cl_comp_name)).Int(); ++i) {
    const Value start = ListGet(Global(g::cl_time), i);
    Value whole = 0, hundredths = 0;
    if (start.IsNumber() && start != 0) {
      if (mode == 1) {
        std::tie(whole, hundredths) = SplitMinutes((Value(CurrentTime()) - start) / 1000 / 60);
      } else if (mode == 2) {
        if (start != Target(obj::obj_game_state, v::game_started_time)) {
          // Measured to the end of the match; to now while no end is recorded.
          Value end = Target(obj::obj_game_state, v::current_time_max);
          if (!end.IsNumber()) end = CurrentTime();
          std::tie(whole, hundredths) = SplitMinutes((end - start) / 1000 / 60);
        } else {
          whole = Target(obj::obj_init_level, v::game_time_real);
        }
      }
    }
    const from_host::MatchClock clock{.computer = Whole(ListGet(Global(g::cl_comp_name), i)),
                                      .minutes = Whole(whole),
                                      .hundredths = Whole(hundredths)};
    if (recipient) {
      net::PlainToClient(*recipient, clock);
    } else {
      net::PlainToAll(clock);
    }
  }
}

}  // namespace

namespace host {

void SendTimeInGameTo(const Value& client, const Value& mode) { SendTimesInGame(mode, &client); }

}  // namespace host

// (mode: 0 play starts, 1 during play, 2 after the end): every player's time
// in the match to every client.
GAME_SCRIPT(Send_Time_In_Game) {
  SendTimesInGame(args[0], nullptr);
  return {};
}

// True when every registry row, the host's own included, has arrived.
GAME_SCRIPT(Check_All_Clients_In_Game) {
  const Value list = Global(g::cl_arrived_in_game);
  for (Self(v::cli) = 0; Self(v::cli) < ListSize(list).Int(); Self(v::cli) = Self(v::cli) + 1) {
    if (!IsSet(ListGet(list, Self(v::cli)))) return false;
  }
  return true;
}

// Removes every client that has not arrived in the map, telling it and the
// others why.
GAME_SCRIPT(Kick_Those_Not_Arrived_In_Game) {
  int32_t row = 1;
  while (row < ListSize(Global(g::cl_arrived_in_game)).Int()) {
    if (IsSet(ListGet(Global(g::cl_arrived_in_game), row))) {
      ++row;
      continue;
    }
    Self(v::cl_kick) = ListGet(Global(g::cl_comp_name), row);
    Self(v::cl_name) = ListGet(Global(g::cl_play_name), row);
    const Value late = Self(v::cl_kick);
    Message_Player_Kicked({late, kLateReason});
    net::PlainToClient(late, from_host::Kicked{.reason = kLateReason});
    net::PlainToAllExcept(late, from_host::OtherKicked{.reason = kLateReason, .computer = Whole(late)});
    const int32_t before = ListSize(Global(g::cl_arrived_in_game)).Int();
    List_Remove_Client_From_Comp_Name({late});
    // The next row has moved into this place, unless nothing was removed.
    if (ListSize(Global(g::cl_arrived_in_game)) == before) ++row;
  }
  return {};
}

// Tells every client that the host is in the map room.
GAME_SCRIPT(Send_Host_In_Game_State) {
  Global(g::host_in_game) = 1;
  net::PlainToAll(from_host::HostInGame{.inGame = Flag(Global(g::host_in_game))});
  return {};
}

// (client): the host's in-game state as it stands, to one client.
GAME_SCRIPT(Send_Host_In_Game_To_Client) {
  net::PlainToClient(args[0], from_host::HostInGame{.inGame = Flag(Global(g::host_in_game))});
  return {};
}

// Asks every client that has not arrived in the map whether it has (58).
GAME_SCRIPT(Send_Request_To_Clients_Not_Arrived_In_Game) {
  const Value list = Global(g::cl_arrived_in_game);
  for (Self(v::cli) = 1; Self(v::cli) < ListSize(list).Int(); Self(v::cli) = Self(v::cli) + 1) {
    if (IsSet(ListGet(list, Self(v::cli)))) continue;
    net::PlainToClient(ListGet(Global(g::cl_comp_name), Self(v::cli)), from_host::ArrivedInGameRequest{});
  }
  return {};
}

// The host is in the map: the arrival requests start counting again.
GAME_SCRIPT(Set_Host_Respond) {
  Global(g::host_in_game) = 1;
  Target(obj::obj_game_state, v::on_attempt) = 0;
  return {};
}

// Every client has arrived: they are told (59) and the match phase stops
// asking.
GAME_SCRIPT(Set_Other_Respond) {
  net::PlainToAll(from_host::AllArrived{});
  Target(obj::obj_game_state, v::on_attempt) = 0;
  Target(obj::obj_game_state, v::other_respond) = 1;
  return {};
}

}  // namespace game
