// The host's messages of the objective game types on a client: the holder
// games (a new holder, the bauble countdown, the mince pie) and the trees.
// The dispatch confirms every one of them before its handler runs.
#include <vector>

#include "game/combat/match_hooks.h"
#include "game/common/game_types.h"
#include "game/common/rule_log.h"
#include "game/client_messages/client.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/death/scripts.h"
#include "game/explosions/scripts.h"
#include "game/hud/scripts.h"
#include "game/modes/scripts.h"
#include "game/ragdoll_effects/scripts.h"
#include "game/player_registry/scripts.h"

namespace game::client {

namespace {

// The player instance of a listed computer number; 0 or less when none.
Value ListedPlayer(const Value& computer) {
  if (!(computer > 0)) return 0;
  const Value player = Get_Instance_From_Comp_Name({computer});
  return player > 0 && InstanceExists(player) ? player : Value(0);
}

// The bauble holder and its countdown on the rule handler.
void BaubleHolder(const Value& computer, const Value& seconds) {
  const Value player = Get_Instance_From_Comp_Name({computer});
  With(obj::obj_game_type_handler, [&] {
    Self(v::victim) = player;
    Self(v::bauble_time_remaining) = seconds;
    Self(v::bauble_time_remaining_ms) = seconds.Real() * 1000 + CurrentTime();
    Self(v::game_type_in_progress) = 1;
  });
}

void PlayOnOwnPlayer(int sound) {
  const Value own = Target(obj::obj_player_control, v::player);
  if (InstanceExists(own)) Audio_Emitter_Play_Instance({sound, 0, own});
}

// Runs body on every tree of a team.
template <class F>
void OnTree(const Value& team, F&& body) {
  With(obj::obj_flag, [&] {
    if (Self(v::colour) == team) body();
  });
}

}  // namespace

// (type, holder, countdown[, plus seconds when the holder takes a bauble]).
void NewVictim(const Incoming& in) {
  net::from_host::NewVictim::Holder m;
  if (!net::ReadPart(in, &m)) return;
  const Value type = m.gameType, holder = m.holder, seconds = m.seconds;
  const Value player = ListedPlayer(holder);
  if (!(player > 0)) return;
  const Value previous = Target(obj::obj_game_type_handler, v::victim_id);
  net::from_host::NewVictim::BaublePlus plus;
  if (type == game_type::kBauble && !net::ReadPart(in, &plus)) return;
  With(obj::obj_game_type_handler, [&] {
    Self(v::victim) = player;
    Self(v::victim_id) = holder;
  });
  // The holder scripts take their arguments as they are written in the
  // rules (modes/holders.cpp): the computer number before the game type, and
  // the holder's instance before the added seconds.
  Set_New_Victim_From_Comp_Name({holder, type});
  HolderLog(type, holder);
  if (!(type == game_type::kBauble)) return;
  Set_Bauble_Time_Remaining({holder, seconds});
  BaubleHolder(holder, seconds);
  Set_Bauble_Plus_Seconds({Target(obj::obj_game_type_handler, v::victim), plus.seconds});
  const Value own = Self(v::icomputer);
  if (previous == own) PlayOnOwnPlayer(snd::snd_bauble_give);
  if (holder == own) PlayOnOwnPlayer(snd::snd_bauble_get);
}

// (holder, seconds left).
void BaubleTime(const Incoming&, const net::from_host::BaubleTime& m) {
  const Value holder = m.holder, seconds = m.seconds;
  if (!(ListedPlayer(holder) > 0)) return;
  With(obj::obj_game_type_handler, [&] { Self(v::victim_id) = holder; });
  Set_New_Victim_From_Comp_Name({holder, game_type::kBauble});
  Set_Bauble_Time_Remaining({holder, seconds});
  BaubleHolder(holder, seconds);
}

// (the player whose bauble went off, the weapon named as the cause): the
// holder blows up without a ragdoll scene. A player not listed, gone or
// already in its death scene is left alone, so a repeated report never kills
// twice.
void BaubleExploded(const Incoming&, const net::from_host::Combust& m) {
  const Value computer = m.computer, weapon = m.weapon;
  const Value player = ListedPlayer(computer);
  if (!(player > 0) || IsSet(Target(player, v::diddeathscene).Get())) return;
  Set_Death_From_Comp_Name({computer});
  RuleLog("the bauble went off on player " + RuleNumber(computer));
  KillLog(computer, computer, weapon);
  Message_Player_Killed({computer, computer, weapon});
  Value x, y, colour, facing;
  With(player, [&] {
    x = Builtin(bv::x);
    y = Builtin(bv::y);
    colour = Self(v::display_colour);
    facing = Self(v::player_sprite_facing);
  });
  Explosion_Create({x, y, 0, computer, weapon, -1});
  Bones_Fly_Add({x, y, colour, facing, 1, 1});
  Player_Death_Skip_Death_Scene({player});
}

// (x, y): the pie lies there, carried by nobody.
void PieDropped(const Incoming&, const net::from_host::PieDropped& m) {
  const Value x = m.x, y = m.y;
  With(obj::obj_mince_pie, [&] {
    const Value carrier = Self(v::claimed);
    if (carrier != -1 && InstanceExists(carrier)) Target(carrier, v::has_pie) = 0;
    Self(v::claimed) = -1;
    Self(v::xpos) = x;
    Self(v::ypos) = y;
  });
}

// (holder).
void PieClaimed(const Incoming&, const net::from_host::PieClaimed& m) {
  const Value holder = m.holder;
  const Value player = Get_Instance_From_Comp_Name({holder});
  if (!(player > 0)) return;
  With(obj::obj_mince_pie, [&] {
    Self(v::claimed) = player;
    Pie_Time_New_Player({});
  });
  Set_Pie_Claimed_From_Comp_Name({holder});
  RuleLog("mince pie taken by player " + RuleNumber(holder));
}

// (holder, seconds held): the holder's score in this game type.
void PieTime(const Incoming&, const net::from_host::PieTime& m) {
  const Value holder = m.holder, seconds = m.time;
  Set_Wins_From_Client_Name({holder, seconds});
  const Value player = ListedPlayer(holder);
  if (player > 0) Target(player, v::pie_time) = seconds;
}

// (x, y, tree team).
void TreeDropped(const Incoming&, const net::from_host::TreeDropped& m) {
  const Value x = m.x, y = m.y;
  OnTree(m.team, [&] {
    Self(v::claimed) = -1;
    Self(v::xpos) = x;
    Self(v::ypos) = y;
  });
}

// (taker, tree team).
void TreeClaimed(const Incoming&, const net::from_host::TreeClaimed& m) {
  const Value player = ListedPlayer(m.player);
  if (!(player > 0)) return;
  OnTree(m.team, [&] { Self(v::claimed) = player; });
  Set_Tree_Claimed_From_Comp_Name({m.player, m.team});
  TreeLog(m.team, "taken", m.player);
}

// (returner, tree team): the tree goes home even for an unlisted returner.
void TreeReturned(const Incoming&, const net::from_host::TreeReturned& m) {
  OnTree(m.team, [] { Reset_Tree({}); });
  Set_Tree_Returned_From_Comp_Name({m.player, m.team});
  TreeLog(m.team, "returned", m.player);
}

// (scorer, captured tree's team): the other team gains the point.
void TreeScored(const Incoming&, const net::from_host::TreeScored& m) {
  combat::match_hooks.updateTeamScore({m.team == 0 ? 1 : 0});
  Set_Tree_Scored_From_Comp_Name({m.player, m.team});
  TreeLog(m.team, "captured", m.player);
  Reset_Trees({});
}

// (carrier or 0, x, y, tree team, facing, angle).
void TreeUpdate(const Incoming&, const net::from_host::TreeUpdate& m) {
  Value carrier = m.carrier == 0 ? Value(-1) : m.carrier;
  if (carrier != -1) {
    const Value player = ListedPlayer(carrier);
    if (player > 0) carrier = player;
  }
  OnTree(m.team, [&] {
    Self(v::xpos) = m.x;
    Self(v::ypos) = m.y;
    Self(v::facing) = m.facing;
    Self(v::angle) = m.angle;
    Self(v::claimed) = carrier;
  });
}

}  // namespace game::client
