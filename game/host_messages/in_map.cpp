// Stage 1: the in-map messages of connected clients. Every message is read
// whole before it acts, so a datagram that ends early changes nothing. A
// client acts only for its own player: the computer number a message names
// must be the sender's.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/host_messages/hooks.h"
#include "game/mines/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/net_core/texts.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/ragdoll_effects/copies.h"
#include "game/player_registry/scripts.h"
#include "game/ragdoll_effects/scripts.h"

namespace game {

using namespace net;

namespace host {

namespace {

// The sender's player instance, 0 or less when it has none.
Value PlayerOf(const Value& computer) {
  Value player = Get_Instance_From_Comp_Name({computer});
  return player > 0 && InstanceExists(player) ? player : Value(0);
}

Value Facing(const Value& flag) { return Same(flag, 0) ? Value(-1) : Value(1); }

// ---- 36, 63: position and state ----

// ---- shots ----

// Weapons that fire projectiles, and weapons whose shot hits at once. Any
// other number would index past the weapon tables.
bool IsProjectileWeapon(const Value& w) {
  return Same(w, weapon::kSnowballGun) || Same(w, weapon::kRocketLauncher) || Same(w, weapon::kZirodarerod) ||
         Same(w, weapon::kCrossbow);
}
bool IsInstantWeapon(const Value& w) { return Same(w, weapon::kSubmachineGun) || Same(w, weapon::kZuvidIrav); }

// A controller value that an earlier message left, or 0 while none has (a
// 38 before any 36 finds them unset).
Value Left(v::Instance var) {
  const Value value = Self(var);
  return value.IsNumber() ? value : Value(0);
}

// The waiting shot of the shooter's player copy, made by the host's step.
// A 38 names only its weapon and ammunition: its facing, aim and fire point
// are the ones the sender's last 36 reported (cl_fx, cl_fy), the nearest
// this copy knows of where the projectile leaves.
void HandOver(const Value& player, const Value& weapon, const Value& ammo, bool instant) {
  if (instant) {
    Fired_Set({player, weapon, 0, 0, 0, 0, 0, 0, 0, 1, 0});
    return;
  }
  Fired_Set({player, weapon, ammo, Left(v::cl_psf), Left(v::pang), Left(v::pang_orig1), Left(v::pang_orig2),
             Left(v::cl_fx), Left(v::cl_fy), Left(v::ptype), Left(v::ptmp_id)});
}

// Whether the client's player could have fired the weapon now: no sooner
// after its shots before than the weapon's delay allows, less the jitter of
// the network (level.h). A shot beyond the weapon's rate is dropped, as a
// real gun could not have fired it.
bool ShotDue(const Value& sender, const Value& player, const Value& weapon) {
  Value delay;
  With(player, [&] { delay = Self(v::weapon_fire_delay)[weapon.Int()]; });
  const double delayMs = delay.IsNumber() ? std::max(0.0, delay.Real()) : 0.0;
  return level.shots.Allow(sender.Text() + "/" + weapon.Text(), delayMs, CurrentTime());
}

// A shot of 38 or 42 stands only when the sender's player copy holds that
// weapon and the weapon could fire again (ShotDue).
Value RateTested(const Value& sender, const Value& weapon) {
  Self(v::who_fired) = sender;
  Self(v::pweap) = weapon;
  const Value player = Get_Instance_From_Comp_Name({sender});
  Self(v::c_inst) = player;
  if (!(player > 0) || !InstanceExists(player) || Target(player, v::pweap_on).Get() != weapon) return 0;
  if (!ShotDue(sender, player, weapon)) return 0;
  return player;
}

// 38: a projectile weapon fired (weapon, ammunition).
void ProjectileFired(const Incoming& in, const from_client::ProjectileFired& m) {
  if (!IsProjectileWeapon(m.weapon)) return;
  const Value player = RateTested(in.sender, m.weapon);
  Self(v::send_ammo) = m.ammo;
  if (player > 0) HandOver(player, m.weapon, m.ammo, false);
}

// 42: a hit-scan weapon fired (weapon).
void InstantFired(const Incoming& in, const from_client::InstantFired& m) {
  if (!IsInstantWeapon(m.weapon)) return;
  const Value player = RateTested(in.sender, m.weapon);
  if (player > 0) HandOver(player, m.weapon, 0, true);
}

// ---- 117: a mine laid by the sender's player ----

// At most two mines of one player lie on the map; the host picks the id and
// tells every client, the layer included.
constexpr double kMinesPerPlayer = 2;

void MineRequest(const Incoming& in, const from_client::MineCreate& m) {
  if (Mine_Count({in.sender}) < kMinesPerPlayer) Mine_Create({m.x, m.y, in.sender, Get_Mine_ID({}), 0});
}

// The firing record of a 36: read whole and checked; a weapon the record's
// kind cannot fire drops the whole message. The shot waits in the player copy
// (HandOver) for the host's step to make it.
bool ReadFiringRecord(const Incoming& in) {
  from_client::PlayerState::Firing head;
  if (!ReadPart(in, &head)) return false;
  if (head.instant ? !IsInstantWeapon(head.weapon) : !IsProjectileWeapon(head.weapon)) return false;
  from_client::PlayerState::Projectile rest;
  if (!head.instant && !ReadPart(in, &rest)) return false;
  Self(v::ptype) = head.instant;
  Self(v::pweap) = head.weapon;
  if (head.instant) return true;
  Self(v::ptmp_id) = rest.tempId;
  Self(v::send_ammo) = rest.ammo;
  Self(v::cl_fx) = rest.x;
  Self(v::cl_fy) = rest.y;
  return true;
}

// The state fields both messages carry, for the player copy.
void ApplyState(const Value& player, bool minimal) {
  Target(player, v::player_sprite_facing) = Self(v::cl_psf);
  Target(player, v::player_sprite_on) = Self(v::cl_pso);
  Target(player, v::pweap_on) = Self(v::cl_pwo);
  Target(player, v::angle_of_line) = Self(v::pang);
  Target(player, v::iamdead) = Self(v::cl_iad);
  if (!minimal) Target(player, v::player_sound_play) = Self(v::cl_snd);
  Target(player, v::position_minimal) = minimal ? 1 : 0;
  Target(player, v::position_updated) = 1;
}

void MoveTo(const Value& player, const Value& x, const Value& y) {
  With(player, [&] {
    SetBuiltin(bv::x, x);
    SetBuiltin(bv::y, y);
  });
}

// The debug line of a client's player first seen a good step away from
// where it entered the map or last respawned.
void ReportFirstMove(const Value& player, const Value& computer, const Value& x, const Value& y) {
  constexpr double kStep = 64;
  if (IsSet(Target(player, v::move_reported))) return;
  const Value from = Target(player, v::entered_x).Get();
  if (!from.IsNumber()) {
    // A copy made another way (a respawn, the arrival): it starts here.
    Target(player, v::entered_x) = x;
    return;
  }
  if (std::abs(x.Real() - from.Real()) < kStep) return;
  Target(player, v::move_reported) = 1;
  Call(bi::show_debug_message, "client " + computer.Text() + " moved to " + x.Text() + " " + y.Text());
}

// The look both state messages report (facing, frame, weapon, angle, dead),
// for ApplyState.
template <class State>
void TakeLook(const State& s) {
  Self(v::cl_psf) = Facing(s.facing);
  Self(v::cl_pso) = s.frame;
  Self(v::cl_pwo) = s.weapon;
  Self(v::pang1) = s.angle;
  Self(v::pang2) = s.hundredths / 100.0;
  Self(v::pang) = s.angle + s.hundredths / 100.0;
  Self(v::cl_iad) = s.dead;
}

void PlayerPosition(const Incoming& in) {
  Self(v::cl_comp) = in.sender;
  if (IsSet(Get_Player_Dead({in.sender}))) return;
  from_client::PlayerState::State f;
  if (!ReadPart(in, &f)) return;
  if (f.fired && !ReadFiringRecord(in)) return;
  Self(v::cl_x) = f.x;
  Self(v::cl_y) = f.y;
  TakeLook(f);
  Self(v::pang_orig1) = f.angle;
  Self(v::pang_orig2) = f.hundredths;
  Self(v::cl_snd) = f.sound;
  Self(v::cl_fired) = f.fired;
  Self(v::who_fired) = in.sender;
  Value player = PlayerOf(in.sender);
  Self(v::c_inst) = player;
  if (player > 0) {
    // The report's shot is handed over before its state is applied: whether
    // the copy may take it (not shown dead, not firing already) is judged
    // on the state it had until this report.
    // A shot the weapon could not have fired yet is dropped; the report's
    // state still stands.
    if (f.fired && ShotDue(in.sender, player, Self(v::pweap))) {
      HandOver(player, Self(v::pweap), Self(v::send_ammo), IsSet(Self(v::ptype)));
    }
    // The client's footstep, landing, grunt or death cry is heard on the
    // host too, before the copy takes the report's state.
    Sound_Play_Player_Sound({player, f.sound});
    MoveTo(player, f.x, f.y);
    ReportFirstMove(player, in.sender, f.x, f.y);
    ApplyState(player, false);
    return;
  }
  Value created = Create_Network_Player({in.sender, f.x, f.y});
  Target(created, v::entered_x) = f.x;
  Call(bi::show_debug_message,
       "client " + in.sender.Text() + " entered the map at " + Value(f.x).Text() + " " + Value(f.y).Text());
  Self(v::c_inst) = created;
  InstanceCreate(f.x, f.y, obj::obj_respawn_effect);
  With(created, [] { Audio_Emitter_Play({snd::snd_spawn, 0}); });
}

void MinimalPosition(const Incoming& in, const from_client::MinimalState& m) {
  Self(v::cl_comp) = in.sender;
  if (IsSet(Get_Player_Dead({in.sender}))) return;
  TakeLook(m);
  Value player = PlayerOf(in.sender);
  Self(v::c_inst) = player;
  if (player > 0) ApplyState(player, true);
}

// ---- 43, 148: respawn ----

// `revive` is 148's flag (absent in a 43: the player was dead).
void Respawn(const Incoming& in, int32_t computer, int32_t atX, int32_t atY, std::optional<bool> revive) {
  // A client respawns its own player only: a respawn naming another player
  // is confirmed by the dispatch and ignored here.
  if (!Same(computer, in.sender)) return;
  const bool withReviveFlag = revive.has_value();
  Value player = computer, x = atX, y = atY;
  Value dead = revive.value_or(true);
  Self(v::resp_player) = player;
  Self(v::resp_x) = x;
  Self(v::resp_y) = y;
  if (withReviveFlag) Self(v::resp_dead) = dead;
  InstanceCreate(x.Real(), y.Real(), obj::obj_respawn_effect);
  Value copy = PlayerOf(player);
  if (!(copy > 0)) copy = Create_Network_Player({player, x, y});
  Self(v::c_inst) = copy;
  if (copy > 0) {
    if (IsSet(dead)) Target(copy, v::life) = 100;
    MoveTo(copy, x, y);
    Target(copy, v::entered_x) = x;  // a move is counted from the respawn point
    Target(copy, v::diesequence) = 0;
    Target(copy, v::iamdead) = 0;
    With(copy, [] { Audio_Emitter_Play({snd::snd_spawn, 0}); });
  }
  // The latest respawn goes out, at most a few a second: both kinds share
  // the one limit.
  RelayEvent(player, Msg::kRespawn, [player, x, y, dead, withReviveFlag] {
    if (withReviveFlag) {
      net::ReliableToAllExcept(
          player,
          from_host::RespawnRevive{.player = Whole(player), .x = Whole(x), .y = Whole(y), .revive = Flag(dead)});
    } else {
      net::ReliableToAllExcept(player, from_host::Respawn{.player = Whole(player), .x = Whole(x), .y = Whole(y)});
    }
  });
}

void PlayerRespawn(const Incoming& in, const from_client::Respawn& m) { Respawn(in, m.player, m.x, m.y, {}); }
void PlayerRespawnRevive(const Incoming& in, const from_client::RespawnRevive& m) {
  Respawn(in, m.player, m.x, m.y, m.revive);
}

// ---- 98, 99, 78, 96: name, colour, team, talking ----

// The sender's copy, 0 when it has none (the change is then ignored).
Value IdentityCopy(const Incoming& in) {
  Value player = PlayerOf(in.sender);
  Self(v::plinst) = player;
  return player > 0 ? player : Value(0);
}

void PlayerName(const Incoming& in, const from_client::PlayerName& m) {
  Value player = IdentityCopy(in);
  if (!(player > 0)) return;
  // Names are shown on every screen: only the characters a name may hold.
  Value name = CleanName(m.name);
  Self(v::plname) = name;
  const Value client = in.sender;
  RelayChange(client, Msg::kPlayerName, name, [client, name] {
    net::ReliableToAll(from_host::PlayerName{.computer = Whole(client), .name = TextOf(name)});
  });
  const Value old = Get_Client_Player_Name_From_Name({in.sender});
  Set_Play_Name_From_Comp_Name({in.sender, name});
  Add_Info_Text_Name({old, name});
  Target(player, v::virgin) = 1;
}

void PlayerColour(const Incoming& in, const from_client::PlayerColour& m) {
  Value player = IdentityCopy(in);
  if (!(player > 0)) return;
  Self(v::plcolor) = m.colour;
  const Value client = in.sender, colour = m.colour;
  RelayChange(client, Msg::kPlayerColour, colour, [client, colour] {
    net::ReliableToAll(from_host::PlayerColour{.computer = Whole(client), .colour = Whole64(colour)});
  });
  Set_Player_Colour_From_Comp_Name({in.sender, m.colour});
  Add_Info_Text_Colour({in.sender});
  Target(player, v::virgin) = 1;
}

void PlayerTeam(const Incoming& in, const from_client::PlayerTeam& m) {
  Value player = IdentityCopy(in);
  if (!(player > 0)) return;
  Self(v::plteam) = m.team;
  const Value client = in.sender, team = m.team;
  RelayChange(client, Msg::kPlayerTeam, team, [client, team] {
    net::ReliableToAll(from_host::PlayerTeam{.computer = Whole(client), .team = Whole(team)});
  });
  Set_Team_From_Comp_Name({in.sender, m.team});
  Add_Info_Text_Team({Get_Client_Player_Name_From_Name({in.sender}), m.team, in.sender});
}

void PlayerTalking(const Incoming& in, const from_client::Talking& m) {
  Value player = PlayerOf(in.sender);
  if (!(player > 0)) return;
  const Value client = in.sender, talking = m.talking;
  RelayChange(client, Msg::kTalking, talking, [client, talking] {
    net::PlainToAll(from_host::Talking{.computer = Whole(client), .talking = Flag(talking)});
  });
  Target(player, v::iamtalking) = m.talking;
}

// ---- 107, 118: confirmations and ragdoll copies ----

void Confirmation(const Incoming& in, const from_client::Confirmation& m) {
  // Only the sender's own pending copy is confirmed.
  Important_Message_Remove({m.packet, 1, in.sender});
}

void RagdollState(const Incoming& in) {
  from_client::RagdollState::Head head;
  if (!ReadPart(in, &head)) return;
  Value copy = Death_ID_Get_Mimic_Instance({in.sender, head.deathId});
  if (copy == -1 || !InstanceExists(copy)) return;
  ReportPose(copy);
  if (head.blown) {
    Target(copy, v::body_x) = head.x;
    Target(copy, v::body_y) = head.y;
    Target(copy, v::obliterate) = 1;
    return;
  }
  // Ten angles, then the hat's when the sender's copy still had its hat:
  // absent, the hat angle is 0; present while this copy has no hat, it is
  // ignored.
  from_client::RagdollState::Angles a;
  from_client::RagdollState::Hat hatAngle;
  if (!ReadPart(in, &a)) return;
  const bool hat = Same(Target(copy, v::head), 0);
  const bool hatSent = ReadPart(in, &hatAngle);
  Target(copy, v::body_x) = head.x;
  Target(copy, v::body_y) = head.y;
  const std::pair<v::Instance, int32_t> angles[] = {{v::body_angle, a.body},
                                                    {v::head_angle, a.head},
                                                    {v::arm1_angle, a.arm1},
                                                    {v::arm2_angle, a.arm2},
                                                    {v::arm3_angle, a.arm3},
                                                    {v::arm4_angle, a.arm4},
                                                    {v::leg1_angle, a.leg1},
                                                    {v::leg2_angle, a.leg2},
                                                    {v::leg3_angle, a.leg3},
                                                    {v::leg4_angle, a.leg4},
                                                    {v::hat_angle, hat && hatSent ? hatAngle.angle : 0}};
  for (const auto& [var, angle] : angles) Target(copy, var) = angle * 2;
}

// ---- 115, 135, 140: taunts ----

constexpr int kTauntSlots = 3;

// A player's menu waits five seconds between taunts; the host relays at
// most one a second per client, so a copy that does not wait cannot flood
// every other copy.
void PlayTaunt(const Incoming& in, const from_client::PlayTaunt& m) {
  // The slot is one of the three (checked by the dispatch's reader).
  if (!level.tauntPlays.Allow(in.sender.Text(), CurrentTime())) return;
  net::ReliableToAll(from_host::PlayTaunt{.computer = Whole(in.sender), .slot = Whole(m.slot)});
  host::play_taunt({m.slot, in.sender});
}

Value TitleList(int slot) { return Global(g::cl_taunt_title)[slot]; }

// A client's set of titles goes to every other client, and the sender is
// told the others' titles; a set the host last relayed for the sender
// already is not relayed again (it is confirmed by the dispatch all the
// same). At most one set per client is taken every two seconds.
void TauntTitles(const Incoming& in, const from_client::TauntTitles& m) {
  if (!level.tauntTitleSets.Allow(in.sender.Text(), CurrentTime())) return;
  Value row = Get_Client_Position_From_Name({in.sender});
  if (!(row > -1)) return;
  // Titles are shown on every screen: only the characters a title may hold.
  const std::string titles[kTauntSlots] = {m.title1, m.title2, m.title3};
  std::string set;
  for (int slot = 0; slot < kTauntSlots; ++slot) {
    const Value title = CleanLine(titles[slot], kTitleMax);
    ListSet(TitleList(slot), row, title);
    set += title.Text() + '\n';
  }
  const Value client = in.sender;
  RelayChange(client, Msg::kTauntTitles, Value(set), [client] {
    auto titlesOf = [](int32_t j) {
      return from_host::TauntTitles{.computer = Whole(ListGet(Global(g::cl_comp_name), j)),
                                    .title1 = TextOf(ListGet(TitleList(0), j)),
                                    .title2 = TextOf(ListGet(TitleList(1), j)),
                                    .title3 = TextOf(ListGet(TitleList(2), j))};
    };
    const Value own = Get_Client_Position_From_Name({client});
    if (!(own > -1)) return;
    net::ReliableToAllExcept(client, titlesOf(own.Int()));
    const int32_t rows = ListSize(Global(g::cl_comp_name)).Int();
    for (int32_t j = 0; j < rows; ++j) {
      if (j != own.Int()) net::ReliableToClient(client, titlesOf(j));
    }
  });
}

// 140: which of the named players have taunts, and their titles. Only
// registered players are answered, each once, so a query never asks for
// more than the registry holds.
void TauntQuery(const Incoming& in) {
  // One answer a second per client: each can be a large datagram.
  if (!level.tauntQueries.Allow(in.sender.Text(), CurrentTime())) return;
  from_client::TauntQuery::Count head;
  std::vector<from_client::TauntQuery::Asked> asked;
  if (!ReadPart(in, &head) || !ReadParts(in, head.count, &asked)) return;
  Value buffer = Call(bi::buffer_create, 16, kBufferGrow, 1);
  WriteToClients(buffer, in.sender, from_host::TauntQuery::Count{});
  std::vector<Value> answered;
  for (const from_client::TauntQuery::Asked& entry : asked) {
    const Value computer = entry.computer;
    Value row = Get_Client_Position_From_Name({computer});
    if (!(row > -1) || std::find(answered.begin(), answered.end(), computer) != answered.end()) continue;
    auto has = [&](int slot) { return ListGet(Global(g::cl_has_taunt)[slot], row) == 1; };
    auto title = [&](int slot) {
      const Value text = ListGet(TitleList(slot), row);
      return text.IsString() ? text.Text() : std::string();
    };
    const from_host::TauntQuery::Answer answer{.computer = entry.computer,
                                               .has1 = has(0),
                                               .title1 = title(0),
                                               .has2 = has(1),
                                               .title2 = title(1),
                                               .has3 = has(2),
                                               .title3 = title(2)};
    if (AppendPart(buffer, answer)) answered.push_back(computer);
  }
  if (!answered.empty()) {
    PatchPart(buffer, kHostHeaderSize, from_host::TauntQuery::Count{.count = static_cast<int32_t>(answered.size())});
    udp_send({Self(v::iudp), in.ip, in.port, buffer});
  }
  Call(bi::buffer_delete, buffer);
}

using net::From;
using net::Msg;

bool InMap() { return InstanceExists(obj::obj_init_level); }

// A name, colour or team change waits, unconfirmed, until the sender has a
// player copy: its resends bring it in once the copy exists.
bool InMapWithOwnCopy() { return InMap() && PlayerOf(Self(v::comp_name)) > 0; }

constexpr net::HandlerEntry kInMap[] = {
    {Msg::kPlayerState, From::kBound, InMap, PlayerPosition},
    net::Route<ProjectileFired>(From::kBound, InMap),
    net::Route<InstantFired>(From::kBound, InMap),
    net::Route<MineRequest>(From::kBound, InMap),
    net::Route<PlayerRespawn>(From::kBound, InMap),
    net::Route<MinimalPosition>(From::kBound, InMap),
    net::Route<PlayerTeam>(From::kBound, InMapWithOwnCopy),
    net::Route<PlayerTalking>(From::kBound, InMap),
    net::Route<PlayerName>(From::kBound, InMapWithOwnCopy),
    net::Route<PlayerColour>(From::kBound, InMapWithOwnCopy),
    net::Route<Confirmation>(From::kBound, InMap),
    net::Route<PlayTaunt>(From::kBound, InMap),
    {Msg::kRagdollState, From::kBound, InMap, RagdollState},
    net::Route<TauntTitles>(From::kBound, InMap),
    {Msg::kTauntQuery, From::kBound, InMap, TauntQuery},
    net::Route<PlayerRespawnRevive>(From::kBound, InMap),
    net::Route<ClientInGame>(From::kBound, InMap),
    {Msg::kWarmupRequest, From::kBound, InMap, WarmupRequest},
    {Msg::kHostInGame, From::kBound, InMap, HostInGameRequest},
};

}  // namespace

std::span<const net::HandlerEntry> InMapHandlers() { return kInMap; }

}  // namespace host

}  // namespace game
