// The turkey and bauble rules of the host, run in the rule handler's Step.
// Every choice the clients must know goes out as a reliable message: the new
// holder (70), nobody to choose (71) and the bauble going off (84, through
// Send_Frag_To_All_Clients); a win goes out once as message 77.
#include "game/combat/match_hooks.h"
#include "game/common/game_types.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/death/scripts.h"
#include "game/explosions/scripts.h"
#include "game/modes/holder_rules.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/common/rule_log.h"
#include "game/net_core/send.h"
#include "game/modes/scripts.h"
#include "game/net_core/net_core.h"
#include "game/ragdoll_effects/scripts.h"
#include "game/player_registry/scripts.h"

namespace game::holder_rules {

namespace {

// The bauble's weapon code in kill lines and message 84.
// A dropped bauble keeps at least this many seconds for its next carrier.
constexpr double kDropMinimumSeconds = 5;
// The bauble goes off this long after its count first showed zero.
constexpr double kFinalPauseMs = 1000;
constexpr int kPips = 11;

Value Now() { return CurrentTime(); }

bool Exists(const Value& instance) { return instance.IsNumber() && instance > 0 && InstanceExists(instance); }
bool Dead(const Value& player) { return IsSet(Target(player, v::iamdead)); }

// A built-in variable (x, y) of an existing instance.
Value BuiltinOf(const Value& instance, bv::BuiltinVar var) {
  Value out;
  With(instance, [&] { out = Builtin(var); });
  return out;
}

// The living players past their cooling-off time, in the order a with-loop
// over the players visits them, without `excluded`.
std::vector<Value> EligiblePlayers(const Value& excluded) {
  std::vector<Value> out;
  With(obj::obj_player, [&] {
    const Value me = Builtin(bv::id);
    if (IsSet(Self(v::iamdead)) || IsSet(Get_Client_Cooling_Off_Period({me}))) return;
    if (me == excluded) return;
    out.push_back(me);
  });
  return out;
}

// Nobody can hold the prop: message 71 once, "Waiting.." on the host and
// one line in its log.
void NotEnoughPlayers(int type) {
  if (IsSet(Self(v::sent_not_enough_players))) return;
  net::ReliableToAll(net::from_host::NoPlayers{.gameType = net::Whole(type)});
  combat::match_hooks.notEnoughPlayers({type});
  RuleLog(std::string(type == game_type::kTurkey ? "turkey" : "bauble") + " waits for players");
  Self(v::sent_not_enough_players) = 1;
}

// A win for `computer`, told to every client once.
void Win(const Value& computer) {
  Update_Wins_From_Comp_Name({computer});
  Send_Win_To_All_Clients({computer, Get_Wins_From_Comp_Name({computer})});
}

void BackToChoosing() {
  Self(v::game_type_in_progress) = 0;
  Self(v::game_type_choose_victim) = 1;
}

void BaubleDown() {
  Self(v::victim) = -1;
  Self(v::choose_victim_time) = Now() + Self(v::choose_victim_time_addon);
  BackToChoosing();
}

// The candidate nearest to where the bauble lies (the first of equals); 0
// when none of them exists any more.
Value NearestToBauble(const std::vector<Value>& candidates) {
  Value best = 0;
  double bestDistance = 1000000;
  for (const Value& player : candidates) {
    if (!Exists(player)) continue;
    const double d = Distance_Between_Points_Accurate({Target(player, v::body_x), Target(player, v::body_y),
                                                       Self(v::bauble_select_point_x), Self(v::bauble_select_point_y)})
                         .Real();
    if (d < bestDistance) {
      bestDistance = d;
      best = player;
    }
  }
  return best;
}

void GiveBauble(const Value& carrier) {
  const Value computer = Target(carrier, v::my_id);
  Self(v::victim) = carrier;
  Self(v::victim_id) = computer;
  Self(v::last_real_victim) = -1;
  Self(v::sent_not_enough_players) = 0;
  namespace NewVictim = net::from_host::NewVictim;
  net::Outgoing message(NewVictim::Holder{.gameType = game_type::kBauble,
                                          .holder = net::Whole(computer),
                                          .seconds = net::Whole(Self(v::bauble_time_remaining))});
  message.Add(NewVictim::BaublePlus{.seconds = net::Whole(Self(v::bauble_show_plus_seconds))});
  net::ReliableToAll(message);
  Set_New_Victim_From_Inst({carrier, game_type::kBauble});
  HolderLog(game_type::kBauble, computer);
  Self(v::game_type_choose_victim) = 0;
  Self(v::game_type_in_progress) = 1;
  Set_Bauble_Plus_Seconds({carrier, Self(v::bauble_show_plus_seconds)});
  Self(v::bauble_show_plus_seconds) = 0;
  Set_Bauble_Time_Remaining({computer, Self(v::bauble_time_remaining)});
  Self(v::bauble_time_remaining_ms) = Self(v::bauble_time_remaining) * 1000 + Now();
  if (computer == Self(v::icomputer)) Audio_Emitter_Play_Instance({snd::snd_bauble_get, 0, carrier});
}

// Each of the last eleven seconds pips once, on the carrier's own copy only.
void Pips(const Value& seconds) {
  if (Self(v::victim_id) != Self(v::icomputer) || seconds >= kPips) {
    for (int i = 0; i < kPips; ++i) Self(v::pip_played).Set(i, 0);
    return;
  }
  const int i = std::clamp(seconds.Int(), 0, kPips - 1);
  if (IsSet(Self(v::pip_played)[i])) return;
  Self(v::pip_played).Set(i, 1);
  Audio_Emitter_Play_Instance({Self(v::pip_sound)[i], 0, Self(v::iplayer)});
}

// The carrier's time ran out: it blows up without its death scene, and the
// next carrier is the one nearest the blast, with a fresh bauble.
void Explode(const Value& carrier) {
  const Value computer = Self(v::victim_id);
  const Value x = BuiltinOf(carrier, bv::x), y = BuiltinOf(carrier, bv::y);
  Self(v::bauble_select_point_x) = x;
  Self(v::bauble_select_point_y) = y;
  Value facing = Target(carrier, v::player_sprite_facing);
  if (facing == -1) facing = 0;
  RuleLog("the bauble went off on player " + RuleNumber(computer));
  Send_Frag_To_All_Clients({computer, weapon::kBaubleBomb});
  KillLog(computer, computer, weapon::kBaubleBomb);
  Target(carrier, v::life) = 0;
  Target(carrier, v::hit) = 1;
  Set_Death_From_Comp_Name({computer});
  Player_Death_Skip_Death_Scene({carrier});
  if (InstanceExists(carrier)) {
    Explosion_Create({x, y, 0, computer, weapon::kBaubleBomb, -1});
    Bones_Fly_Add({x, y, Target(carrier, v::display_colour), facing, 1, 1});
  }
  Self(v::bauble_time_remaining) = Self(v::bauble_time_max).Get();
  BaubleDown();
}

// A living player whose box touches the carrier's takes the bauble; the
// first such player in registry order.
void TryPass(const Value& carrier) {
  const double side = Target(carrier, v::player_side).Get().Real();
  const double ceil = Target(carrier, v::player_ceil).Get().Real();
  const double floor = Target(carrier, v::player_floor).Get().Real();
  const auto box = [&](const Value& player) {
    const double x = BuiltinOf(player, bv::x).Real(), y = BuiltinOf(player, bv::y).Real();
    return std::vector<Value>{x - side, y - ceil, x + side, y + floor};
  };
  const std::vector<Value> mine = box(carrier);
  const Value rows = Global(g::cl_instance);
  for (int32_t r = 0; r < ListSize(rows).Int(); ++r) {
    const Value other = ListGet(rows, r);
    if (other == -1 || other == carrier || !Exists(other) || Dead(other)) continue;
    const std::vector<Value> theirs = box(other);
    if (!IsSet(
            Rectangles_Intersect({mine[0], mine[1], mine[2], mine[3], theirs[0], theirs[1], theirs[2], theirs[3]}))) {
      continue;
    }
    const Value passer = Self(v::victim_id);
    Win(passer);
    Self(v::pass_victim_time) = Now() + Self(v::swap_victim_time_addon);
    Self(v::force_victim) = other;
    BackToChoosing();
    if (passer == Self(v::icomputer)) Audio_Emitter_Play_Instance({snd::snd_bauble_give, 0, carrier});
    return;
  }
}

void CarrierState() {
  const Value carrier = Self(v::victim);
  if (!Exists(carrier)) {
    if (Self(v::bauble_time_remaining) == 0) Self(v::bauble_time_remaining) = Self(v::bauble_time_max).Get();
    BaubleDown();
    return;
  }
  if (Dead(carrier)) {
    const Value left = Self(v::bauble_time_remaining);
    if (left < kDropMinimumSeconds) {
      Self(v::bauble_show_plus_seconds) = Value(kDropMinimumSeconds) - left;
      Self(v::bauble_time_remaining) = kDropMinimumSeconds;
    }
    Self(v::bauble_select_point_x) = BuiltinOf(carrier, bv::x);
    Self(v::bauble_select_point_y) = BuiltinOf(carrier, bv::y);
    BaubleDown();
    return;
  }
  if (Self(v::bauble_time_remaining) == 0) {
    if (Now() > Self(v::bauble_final_pause)) Explode(carrier);
    return;
  }
  Self(v::bauble_final_pause) = Now() + kFinalPauseMs;
  if (!(Now() >= Self(v::pass_victim_check_time))) return;
  Self(v::pass_victim_check_time) = Now() + Self(v::pass_victim_check_time_addon);
  if (Now() >= Self(v::pass_victim_time) && Self(v::bauble_time_remaining) > 0) TryPass(carrier);
}

bool CaughtUp() { return Now() > Self(v::client_catchup_time) + Self(v::client_catchup_time_max); }

}  // namespace

void ChooseTurkeyHolder() {
  if (!CaughtUp()) return;
  const std::vector<Value> players = EligiblePlayers(Value());
  if (players.size() <= 1) {
    NotEnoughPlayers(game_type::kTurkey);
    return;
  }
  const auto count = static_cast<double>(players.size());
  Value holder;
  do {
    const auto pick = static_cast<size_t>(std::floor(Random(count)));
    holder = players[std::min(pick, players.size() - 1)];
  } while (holder == Self(v::last_real_victim));
  Self(v::victim) = holder;
  Self(v::last_real_victim) = holder;
  Self(v::victim_id) = Target(holder, v::my_id);
  net::ReliableToAll(net::from_host::NewVictim::Holder{
      .gameType = game_type::kTurkey, .holder = net::Whole(Target(holder, v::my_id)), .seconds = 0});
  Set_New_Victim_From_Inst({holder, game_type::kTurkey});
  HolderLog(game_type::kTurkey, Self(v::victim_id));
  Self(v::game_type_choose_victim) = 0;
  Self(v::game_type_in_progress) = 1;
  Self(v::auto_change_timer) = Now() + Self(v::auto_change);
  Self(v::sent_not_enough_players) = 0;
}

void TurkeyTurn() {
  const Value holder = Self(v::victim);
  const bool holding = holder != -1 && Exists(holder) && !Dead(holder);
  if (holder != -1 && !holding) Self(v::auto_change_timer) = Now();
  if (!(Now() >= Self(v::auto_change_timer))) return;
  if (holding) Win(Target(holder, v::my_id));
  BackToChoosing();
}

void ChooseBaubleCarrier() {
  if (!CaughtUp() || !(Now() >= Self(v::choose_victim_time))) return;
  combat::match_hooks.resetGameType({});
  const Value forced = Self(v::force_victim);
  std::vector<Value> candidates;
  const bool isForced = forced != -1 && Exists(forced) && !Dead(forced);
  if (isForced) {
    candidates.push_back(forced);
  } else {
    candidates = EligiblePlayers(Self(v::last_real_victim));
  }
  Self(v::force_victim) = -1;
  if (!candidates.empty()) {
    const Value carrier = isForced ? forced : NearestToBauble(candidates);
    if (carrier > 0) {
      GiveBauble(carrier);
    } else {
      NotEnoughPlayers(game_type::kBauble);
    }
  }
  Self(v::choose_victim_time) = Now() + Self(v::choose_victim_time_addon);
  Self(v::pass_victim_time) = Now() + Self(v::swap_victim_time_addon);
}

void BaubleRules() {
  const Value seconds = Bauble_Countdown({Self(v::bauble_time_remaining_ms)});
  Self(v::bauble_time_remaining) = seconds;
  Set_Bauble_Time_Remaining({Self(v::victim_id), seconds});
  Pips(seconds);
  Self(v::sent_not_enough_players) = 0;
  if (IsSet(Self(v::iserver))) CarrierState();
}

}  // namespace game::holder_rules
