// The host's packets of every step: the player state packet (137) with the
// shots made while it is written, the four event batches (41, 49, 47, 145)
// and the ragdoll packet (144). Each is written once into one of the
// controller's two buffers and sent to every client with only the recipient
// field patched.
#include <algorithm>
#include <cmath>

#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/combat/event_queues.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/combat/scripts.h"
#include "game/weapons/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {

using namespace net;

constexpr int kStatePlaceholder = 16;
constexpr int kMostRecords = 255;

bool HitScan(const Value& weapon) { return Same(weapon, weapon::kSubmachineGun) || Same(weapon, weapon::kZuvidIrav); }

bool MatchOver() {
  if (!InstanceExists(obj::obj_game_state)) return false;
  return IsSet(Target(obj::obj_game_state, v::end_of_game).Get());
}

// Splits the aim angle into the whole degrees and hundredths that travel.
void SplitAngle(const Value& angle) {
  Break_Decimal({angle});
  Self(v::fangle) = Self(v::cnew_angle);
  Self(v::fang1) = Self(v::cnum1);
  Self(v::fang2) = Self(v::cnum2).Get().Real() * 100;
}

// The running player's values for its record and shot. A waiting shot takes
// its position and aim from the shot itself for a projectile, from the
// muzzle for a hit-scan weapon, decided by the weapon of the shot.
void PrepareRecord() {
  if (!IsSet(Self(v::do_fire))) {
    Self(v::psfc) = Same(Self(v::player_sprite_facing), -1) ? 0 : 1;
    Self(v::pang) = Self(v::angle_of_line);
    SplitAngle(Self(v::pang));
    Self(v::pface) = Self(v::psfc);
    Self(v::fweap_on) = Self(v::pweap_on);
    return;
  }
  Self(v::ammo_id) = Get_Ammo_ID({});
  if (!HitScan(Self(v::do_fire_weapon))) {
    Self(v::fx) = Self(v::do_fire_fx);
    Self(v::fy) = Self(v::do_fire_fy);
    Self(v::pface) = Self(v::do_fire_facing);
    Self(v::fangle) = Self(v::do_fire_angle);
    Self(v::cnew_angle) = 0;
    Self(v::fang1) = Self(v::do_fire_pang_orig1);
    Self(v::fang2) = Self(v::do_fire_pang_orig2);
    Self(v::fire_handling) = 1;
    Self(v::fweap_on) = Self(v::do_fire_weapon);
    return;
  }
  Self(v::fx) = Call(bi::round, Self(v::fire_pos_x));
  Self(v::fy) = Call(bi::round, Self(v::fire_pos_y));
  Self(v::pang) = Self(v::angle_of_line);
  Self(v::pface) = Self(v::player_sprite_facing);
  SplitAngle(Self(v::angle_of_line));
  Self(v::fweap_on) = Self(v::do_fire_weapon);
}

namespace State = from_host::FrameStateFull;

// The running player's record: 9 bytes without a position, 15 with one. Its
// aim's whole degrees keep the low byte their s8 field always carried.
Outgoing<State::Open> Record(bool own, const Value& hostSound) {
  const bool firing = IsSet(Self(v::do_fire));
  bool position;
  if (own) {
    const bool still = Builtin(bv::x) == Self(v::last_x) && Builtin(bv::y) == Self(v::last_y);
    position = !still || firing;
  } else {
    if (firing) Self(v::position_minimal) = 0;
    position = !IsSet(Self(v::position_minimal));
  }
  Outgoing record(State::Head{.computer = Whole(Self(v::my_id)), .full = position});
  if (position) {
    record.Add(State::Full{.x = Whole(std::floor(Builtin(bv::x).Real())),
                           .y = Whole(std::floor(Builtin(bv::y).Real())),
                           .facing = Flag(Self(v::pface)),
                           .frame = Whole(Self(v::player_sprite_on)),
                           .weapon = Whole(Self(v::fweap_on)),
                           .angle = SignedByte(Self(v::fang1)),
                           .hundredths = Whole(Self(v::fang2)),
                           .dead = Flag(Self(v::iamdead)),
                           .sound = Whole(own ? hostSound : Self(v::player_sound_play).Get()),
                           .fired = firing});
  } else {
    record.Add(State::Look{.facing = Flag(Self(v::pface)),
                           .frame = Whole(Self(v::player_sprite_on)),
                           .weapon = Whole(Self(v::fweap_on)),
                           .angle = SignedByte(Self(v::fang1)),
                           .hundredths = Whole(Self(v::fang2)),
                           .dead = Flag(Self(v::iamdead))});
  }
  return record;
}

// Sends the state packet, and the ping list when it is due, to every client.
void DeliverState(const Value& buffer) {
  if (ListSize(Global(g::cl_comp_name)) < 2) return;
  const Value pings = Send_Pings_To_All_Just_Buffer({});
  SendToEveryClient(buffer);
  if (pings > 0) SendToEveryClient(Self(v::ping_buff));
}

// 137: one record per initialised player whose state is due; the host's own
// player is due in every step, a client's when its report came in. A player
// with a waiting shot always gets its full record, so the shot part that
// follows is announced by the record's shot flag.
void StatePacket() {
  const Value buffer = Self(v::position_buff);
  CountedBatch batch(buffer, State::Count{.count = kStatePlaceholder});
  Self(v::position_players) = 0;
  const Value me = Self(v::icomputer);
  const Value hostSound = Self(v::play_sound);
  int records = 0;
  With(obj::obj_player, [&] {
    if (!IsSet(Self(v::player_initialized))) return;
    PrepareRecord();
    const bool firing = IsSet(Self(v::do_fire));
    const bool own = Same(Self(v::my_id), me);
    if ((IsSet(Self(v::position_updated)) || firing) && records < kMostRecords) {
      Outgoing<State::Open> record = Record(own, hostSound);
      if (!own) Self(v::position_updated) = 0;
      if (firing) HostMakeShot(&record, me);
      if (batch.Add(record)) ++records;
    } else if (firing) {
      // No room for its record in this packet: the shot is made all the
      // same, and the clients learn of it from its hit events.
      HostMakeShot(nullptr, me);
    }
  });
  Self(v::position_players) = records;
  batch.Close(State::Count{.count = records});
  DeliverState(buffer);
}

// 144: the pose of every ragdoll copy that has a death id; an obliterated
// copy sends no angles and is marked as sent.
void RagdollPacket() {
  const Value buffer = Self(v::position_buff);
  const int placeholder = std::min(kMostRecords, Call(bi::instance_number, obj::obj_physics_mimic).Int());
  namespace Poses = from_host::RagdollStates;
  CountedBatch batch(buffer, Poses::Count{.count = placeholder});
  int records = 0;
  // Half a limb's angle, rounded, as its s8 field has always carried it
  // (the low byte of an angle the physics has turned past a half turn).
  auto half = [](v::Instance angle) { return SignedByte(Call(bi::round, Self(angle).Get().Real() * 0.5)); };
  With(obj::obj_physics_mimic, [&] {
    if (!(Self(v::death_id) + 1 > MathEpsilon) || records >= kMostRecords) return;
    const bool gone = IsSet(Self(v::obliterate));
    // The body's position truncated toward zero, as a u16 write of the buffer takes it.
    Outgoing pose(Poses::Record{.owner = Whole(Self(v::my_id)),
                                .deathId = Whole(Self(v::death_id)),
                                .blown = gone,
                                .x = Whole(Self(v::body_x)),
                                .y = Whole(Self(v::body_y))});
    if (gone) {
      Self(v::done_obliterate) = 1;
    } else {
      pose.Add(Poses::Angles{.body = half(v::body_angle),
                             .head = half(v::head_angle),
                             .arm1 = half(v::arm1_angle),
                             .arm2 = half(v::arm2_angle),
                             .arm3 = half(v::arm3_angle),
                             .arm4 = half(v::arm4_angle),
                             .leg1 = half(v::leg1_angle),
                             .leg2 = half(v::leg2_angle),
                             .leg3 = half(v::leg3_angle),
                             .leg4 = half(v::leg4_angle),
                             .hat = half(v::hat_angle)});
    }
    if (batch.Add(pose)) ++records;
  });
  Self(v::mimic_confirm) = records;
  if (records == 0) return;
  batch.Close(Poses::Count{.count = records});
  if (ListSize(Global(g::cl_comp_name)) > 1) SendToEveryClient(buffer);
}

}  // namespace

// The host's stage of the controller's step. While the match is over the
// state packet and the shot batches stop (waiting shots are dropped once),
// the ping list goes on its own, and projectile removals, explosions and
// ragdolls keep flowing.
void HostStepPackets() {
  host::SendDueRelays();
  const Value fire = Self(v::fire_buff);
  if (MatchOver()) {
    if (IsSet(Self(v::end_do_cleanup))) {
      Self(v::end_do_cleanup) = 0;
      With(obj::obj_player, [] { Self(v::do_fire) = 0; });
      combat::DiscardShotEvents();
    }
    Send_Pings_To_All({});
  } else {
    Self(v::end_do_cleanup) = 1;
    StatePacket();
    combat::FlushEventQueue(fire, combat::EventQueue::kFiredAndCollision);
    combat::FlushEventQueue(fire, combat::EventQueue::kBlood);
  }
  combat::FlushEventQueue(fire, combat::EventQueue::kAmmoDestroy);
  combat::FlushEventQueue(fire, combat::EventQueue::kExplosion);
  RagdollPacket();
}

}  // namespace game
