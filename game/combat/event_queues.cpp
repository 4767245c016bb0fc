// The four event queues and their batched messages. A batch: the host header
// (recipient patched per client), a u8 entry count at offset 7, then the
// entries back to back.
#include "game/combat/event_queues.h"

#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace combat {

namespace {

// The victim's health as it is now: its player's `life`, else the queued one.
Value HealthNow(v::Instance victim, v::Instance queued) {
  Value player = Get_Instance_From_Comp_Name({Self(victim)});
  if (player > 0 && InstanceExists(player)) return HealthByte(Target(player, v::life));
  return HealthByte(Self(queued));
}

// The running queue instance's entry. A shot's aim and a hit's half circle
// keep the low byte their s8 fields always carried: a hit-scan shot's
// hundredths are queued scaled twice (a hundredth as 100), and its whole
// degrees and a half circle can pass the s8 range.
from_host::FrameState::Shot ShotEntry() {
  return {.shooter = Whole(Self(v::who_fired)),
          .x = Whole(Self(v::x1)),
          .y = Whole(Self(v::y1)),
          .endX = Whole(Self(v::x2)),
          .endY = Whole(Self(v::y2)),
          .angle = SignedByte(Self(v::pang1)),
          .hundredths = SignedByte(Self(v::pang2)),
          .facing = Flag(Self(v::pfc)),
          .weapon = Whole(Self(v::weapon)),
          .flames = Flag(Self(v::flames))};
}

from_host::FrameEvents::Hit BloodEntry() {
  return {.victim = Whole(Self(v::col_id)),
          .shooter = Whole(Self(v::who_fired)),
          .weapon = Whole(Self(v::weapon)),
          .facing = Flag(Self(v::fc)),
          .blood = Whole(Self(v::rad)),
          .halfCirc = SignedByte(Self(v::hit_circ_half)),
          .zone = Whole(Self(v::_hit_type)),
          .halfAngle = Whole(Self(v::ta)),
          .health = Whole(HealthNow(v::col_id, v::p_health)),
          .sound = Whole(Self(v::hit_sound))};
}

from_host::AmmoDestroy::Entry AmmoEntry() {
  return {.ammoId = Whole(Self(v::ammo_id)),
          .x = Whole(Builtin(bv::x)),
          .y = Whole(Builtin(bv::y)),
          .weapon = Whole(Self(v::weapon))};
}

from_host::FrameEventsFull::Hit ExplosionEntry() {
  return {.victim = Whole(Self(v::hit_player)),
          .shooter = Whole(Self(v::firing_player)),
          .weapon = Whole(Self(v::original_weapon)),
          .halfAngle = Whole(Self(v::throw_)),
          .health = Whole(HealthNow(v::hit_player, v::health_amnt)),
          .ignored = Flag(Self(v::kill_type)),
          .sound = Whole(Self(v::hit_sound))};
}

// Sends the queue object's entries in batches of at most kBatchMax, each
// entry's instance gone once taken. An empty queue frames one batch and sends
// nothing: every step's batches take their packet numbers whether or not they
// carry anything.
template <class Count, class Entry>
void Flush(const Value& buffer, int32_t object, Entry (*entryOf)()) {
  if (!InstanceExists(object)) {
    CountedBatch framed(buffer, Count{});
    return;
  }
  while (InstanceExists(object)) {
    CountedBatch batch(buffer, Count{});
    int taken = 0;
    With(object, [&] {
      if (taken == kBatchMax) return;
      batch.Add(entryOf());
      ++taken;
      InstanceDestroy();
    });
    if (taken == 0) break;
    if (batch.count() == 0) continue;
    batch.Close(Count{.count = batch.count()});
    SendToEveryClient(buffer);
  }
}

}  // namespace

void FlushEventQueue(const Value& buffer, EventQueue queue) {
  switch (queue) {
    case EventQueue::kFiredAndCollision:
      Flush<from_host::FrameState::Count>(buffer, obj::obj_fired_and_collision, ShotEntry);
      break;
    case EventQueue::kBlood: Flush<from_host::FrameEvents::Count>(buffer, obj::obj_collision_blood, BloodEntry); break;
    case EventQueue::kAmmoDestroy:
      Flush<from_host::AmmoDestroy::Count>(buffer, obj::obj_destroy_ammo, AmmoEntry);
      break;
    case EventQueue::kExplosion:
      Flush<from_host::FrameEventsFull::Count>(buffer, obj::obj_collision_explosion, ExplosionEntry);
      break;
  }
}

void DiscardShotEvents() {
  for (int32_t object : {obj::obj_fired_and_collision, obj::obj_collision_blood}) {
    With(object, [] { InstanceDestroy(); });
  }
}

}  // namespace combat

namespace {

// Creates a queue entry at (x, y) and copies the values into its fields.
void AddEntry(int32_t object, double x, double y, std::initializer_list<std::pair<v::Instance, Value>> fields) {
  int32_t entry = InstanceCreate(x, y, object);
  if (entry < 0) return;
  for (const auto& [var, value] : fields) Target(entry, var) = value;
}

}  // namespace

// (who_fired, x1, y1, x2, y2, pang1, pang2, pfc, weapon, flames)
GAME_SCRIPT(Fired_And_Collision_Add) {
  AddEntry(obj::obj_fired_and_collision, 0, 0,
           {{v::who_fired, args[0]},
            {v::x1, args[1]},
            {v::y1, args[2]},
            {v::x2, args[3]},
            {v::y2, args[4]},
            {v::pang1, args[5]},
            {v::pang2, args[6]},
            {v::pfc, args[7]},
            {v::weapon, args[8]},
            {v::flames, args[9]}});
  return {};
}

// (col_id, who_fired, weapon, fc, rad, hit_circ_half, _hit_type, ta, p_health, hit_sound)
GAME_SCRIPT(Collision_Blood_Add) {
  AddEntry(obj::obj_collision_blood, 0, 0,
           {{v::col_id, args[0]},
            {v::who_fired, args[1]},
            {v::weapon, args[2]},
            {v::fc, args[3]},
            {v::rad, args[4]},
            {v::hit_circ_half, args[5]},
            {v::_hit_type, args[6]},
            {v::ta, args[7]},
            {v::p_health, args[8]},
            {v::hit_sound, args[9]}});
  return {};
}

// (ammo_id, x, y, weapon): the entry stands where the projectile ended.
GAME_SCRIPT(Destroy_Ammo_Add) {
  AddEntry(obj::obj_destroy_ammo, args[1].Real(), args[2].Real(), {{v::ammo_id, args[0]}, {v::weapon, args[3]}});
  return {};
}

// (hit_player, firing_player, original_weapon, throw, health_amnt, kill_type, hit_sound)
GAME_SCRIPT(Collision_Explosion_Add) {
  AddEntry(obj::obj_collision_explosion, 0, 0,
           {{v::hit_player, args[0]},
            {v::firing_player, args[1]},
            {v::original_weapon, args[2]},
            {v::throw_, args[3]},
            {v::health_amnt, args[4]},
            {v::kill_type, args[5]},
            {v::hit_sound, args[6]}});
  return {};
}

// A queued event is an instance of one of these; the script that creates it
// fills its fields, so their Create events have nothing to do.
GAME_EVENT(obj_fired_and_collision_Create_0) {}
GAME_EVENT(obj_collision_blood_Create_0) {}
GAME_EVENT(obj_destroy_ammo_Create_0) {}
GAME_EVENT(obj_collision_explosion_Create_0) {}

}  // namespace game
