// The four event queues and their batched messages. A batch: the host header
// (recipient patched per client), a u8 entry count at offset 7, then the
// entries back to back.
#include "game/host_messages/event_queues.h"


#include "game/common/resources.h"
#include "game/host_messages/host.h"

#include "game/host_messages/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace host {

namespace {

struct Field {
  v::Instance var;
  int type;
};

// The victim's health as it is now: its player's `life`, else the queued one.
Value HealthNow(v::Instance victim, v::Instance queued) {
  Value player = Get_Instance_From_Comp_Name({Self(victim)});
  if (player > 0 && InstanceExists(player)) return HealthByte(Target(player, v::life));
  return HealthByte(Self(queued));
}

void WriteFields(const Value& buffer, std::initializer_list<Field> fields) {
  for (const Field& f : fields) Write(buffer, f.type, Self(f.var));
}

// Writes the running queue instance's entry.
void WriteEntry(const Value& buffer, EventQueue queue) {
  switch (queue) {
    case EventQueue::kFiredAndCollision:
      WriteFields(buffer, {{v::who_fired, kU16},
                           {v::x1, kU16},
                           {v::y1, kU16},
                           {v::x2, kU16},
                           {v::y2, kU16},
                           {v::pang1, kS8},
                           {v::pang2, kS8},
                           {v::pfc, kBool},
                           {v::weapon, kU8},
                           {v::flames, kBool}});
      break;
    case EventQueue::kBlood:
      WriteFields(buffer, {{v::col_id, kU16},
                           {v::who_fired, kU16},
                           {v::weapon, kU8},
                           {v::fc, kBool},
                           {v::rad, kU8},
                           {v::hit_circ_half, kS8},
                           {v::_hit_type, kU8},
                           {v::ta, kS8}});
      Write(buffer, kU8, HealthNow(v::col_id, v::p_health));
      Write(buffer, kU8, Self(v::hit_sound));
      break;
    case EventQueue::kAmmoDestroy:
      Write(buffer, kU8, Self(v::ammo_id));
      Write(buffer, kU16, Builtin(bv::x));
      Write(buffer, kU16, Builtin(bv::y));
      Write(buffer, kU8, Self(v::weapon));
      break;
    case EventQueue::kExplosion:
      WriteFields(buffer,
                  {{v::hit_player, kU16}, {v::firing_player, kU16}, {v::original_weapon, kU8}, {v::throw_, kS8}});
      Write(buffer, kU8, HealthNow(v::hit_player, v::health_amnt));
      WriteFields(buffer, {{v::kill_type, kBool}, {v::hit_sound, kU8}});
      break;
  }
}

int32_t QueueObject(EventQueue queue) {
  switch (queue) {
    case EventQueue::kFiredAndCollision: return obj::obj_fired_and_collision;
    case EventQueue::kBlood: return obj::obj_collision_blood;
    case EventQueue::kAmmoDestroy: return obj::obj_destroy_ammo;
    case EventQueue::kExplosion: return obj::obj_collision_explosion;
  }
  return -1;
}

}  // namespace

void FlushEventQueue(const Value& buffer, EventQueue queue) {
  int32_t object = QueueObject(queue);
  // An empty batch is framed and not sent: every step's batches take their
  // packet numbers whether or not they carry anything.
  if (!InstanceExists(object)) {
    BeginCountedBroadcast(buffer, static_cast<int>(queue), 0);
    return;
  }
  while (InstanceExists(object)) {
    BeginCountedBroadcast(buffer, static_cast<int>(queue), 0);
    int count = 0;
    // One batch takes at most kBatchMax entries; the rest wait for the next.
    With(object, [&] {
      if (count == kBatchMax) return;
      WriteEntry(buffer, queue);
      ++count;
      InstanceDestroy();
    });
    if (count == 0) break;
    Call(bi::buffer_poke, buffer, kCountOffset, kU8, count);
    SendToEveryClient(buffer);
  }
}

void DiscardShotEvents() {
  for (int32_t object : {obj::obj_fired_and_collision, obj::obj_collision_blood}) {
    With(object, [] { InstanceDestroy(); });
  }
}

}  // namespace host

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
