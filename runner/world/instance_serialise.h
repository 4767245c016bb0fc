// The saved form of an instance (saved games), over any buffer with the
// operations of runner/core/value_serialise.h.
//
// Reading is all or nothing: the whole record is read into a staging copy
// first, so a truncated or corrupt record leaves the instance as it was.
// Saved slots beyond the running game's slot count are read and dropped,
// never written past the slot array.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/numeric.h"
#include "runner/core/value_serialise.h"
#include "runner/core/variables_serialise.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"

namespace InstanceSerial {

inline constexpr int kTypeU32 = 5;
inline constexpr int kTypeS32 = ValueSerial::kTypeS32;
inline constexpr int kTypeF32 = 8;

template <ValueSerial::Buffer B>
void S32(B& b, int32_t v) {
  double d = v;
  b.Write(kTypeS32, &d);
}
template <ValueSerial::Buffer B>
void U32(B& b, uint32_t v) {
  double d = v;
  b.Write(kTypeU32, &d);
}
template <ValueSerial::Buffer B>
void F32(B& b, float v) {
  double d = v;
  b.Write(kTypeF32, &d);
}

// Reads go through a reader that remembers the first failure.
template <ValueSerial::Buffer B>
struct Reader {
  B& b;
  bool ok = true;
  double Raw(int type) {
    double d = 0;
    if (ok && !b.Read(type, &d)) ok = false;
    return ok ? d : 0;
  }
  int32_t S32() { return Num_TruncToInt32(Raw(kTypeS32)); }
  bool Bool() { return Raw(kTypeS32) != 0; }
  float F32() { return static_cast<float>(Raw(kTypeF32)); }
  uint32_t U32() { return static_cast<uint32_t>(Num_TruncToInt64(Raw(kTypeU32))); }
};

// Everything the record holds, read before anything is applied.
struct Staged {
  int32_t id, object_index, sprite_index, mask_index;
  bool deactivated, preciseCollision, visible, solid, persistent, pendingRemoval;
  float image_index, image_speed, image_xscale, image_yscale, image_angle, image_alpha, depth;
  uint32_t image_blend;
  float x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity_direction, gravity, hspeed,
      vspeed;
  int32_t bbox_left, bbox_right, bbox_top, bbox_bottom;
  int32_t alarms[kAlarmCount];
  int32_t path_index, path_endaction;
  float path_position, path_positionprevious, path_speed, path_scale, path_orientation, pathOriginX, pathOriginY;
  int32_t timeline_index;
  float timelinePositionPrevious, timeline_position, timeline_speed;
  bool timeline_running, timeline_loop, wasOutsideRoom;
};

}  // namespace InstanceSerial

template <ValueSerial::Buffer B>
void Instance_Serialise(CInstance* inst, B& b) {
  using namespace InstanceSerial;
  inst->UpdateBoundingBox();
  S32(b, inst->id);
  S32(b, inst->deactivated);
  S32(b, inst->object_index);
  S32(b, inst->sprite_index);
  for (float f : {inst->image_index, inst->image_speed, inst->image_xscale, inst->image_yscale, inst->image_angle,
                  inst->image_alpha}) {
    F32(b, f);
  }
  U32(b, inst->image_blend);
  S32(b, inst->mask_index);
  F32(b, inst->depth);
  S32(b, inst->preciseCollision);
  for (float f : {inst->x, inst->y, inst->xstart, inst->ystart, inst->xprevious, inst->yprevious, inst->direction,
                  inst->speed, inst->friction, inst->gravity_direction, inst->gravity, inst->hspeed, inst->vspeed}) {
    F32(b, f);
  }
  for (int32_t e : {inst->bbox_left, inst->bbox_right, inst->bbox_top, inst->bbox_bottom}) S32(b, e);
  S32(b, inst->visible);
  S32(b, inst->solid);
  S32(b, inst->persistent);
  for (int32_t a : inst->alarms) S32(b, a);
  S32(b, inst->pendingRemoval);
  S32(b, inst->path_index);
  for (float f :
       {inst->path_position, inst->path_positionprevious, inst->path_speed, inst->path_scale, inst->path_orientation}) {
    F32(b, f);
  }
  S32(b, inst->path_endaction);
  F32(b, inst->pathOriginX);
  F32(b, inst->pathOriginY);
  S32(b, inst->timeline_index);
  F32(b, inst->timelinePositionPrevious);
  F32(b, inst->timeline_position);
  F32(b, inst->timeline_speed);
  S32(b, inst->timeline_running);
  S32(b, inst->timeline_loop);
  S32(b, inst->wasOutsideRoom);
  // Every instance has a named-variable list, empty until something is added.
  inst->NamedVars()->Serialise(b);
  if (const int32_t count = inst->GameSlotCount(); count > 0) {
    S32(b, count);
    for (int32_t i = 0; i < count; ++i) RValue_Serialise(inst->ReadSlot(i), b);
  }
}

template <ValueSerial::Buffer B>
bool Instance_Deserialise(CInstance* inst, B& b, bool addToObjectLists, const char** error = nullptr) {
  using namespace InstanceSerial;
  Reader<B> r{b};
  Staged s{};
  s.id = r.S32();
  s.deactivated = r.Bool();
  s.object_index = r.S32();
  s.sprite_index = r.S32();
  s.image_index = r.F32();
  s.image_speed = r.F32();
  s.image_xscale = r.F32();
  s.image_yscale = r.F32();
  s.image_angle = r.F32();
  s.image_alpha = r.F32();
  s.image_blend = static_cast<uint32_t>(Num_TruncToInt64(r.Raw(kTypeU32)));
  s.mask_index = r.S32();
  s.depth = r.F32();
  s.preciseCollision = r.Bool();
  for (float* f : {&s.x, &s.y, &s.xstart, &s.ystart, &s.xprevious, &s.yprevious, &s.direction, &s.speed, &s.friction,
                   &s.gravity_direction, &s.gravity, &s.hspeed, &s.vspeed}) {
    *f = r.F32();
  }
  s.bbox_left = r.S32();
  s.bbox_right = r.S32();
  s.bbox_top = r.S32();
  s.bbox_bottom = r.S32();
  s.visible = r.Bool();
  s.solid = r.Bool();
  s.persistent = r.Bool();
  for (int32_t& a : s.alarms) a = r.S32();
  s.pendingRemoval = r.Bool();
  s.path_index = r.S32();
  for (float* f : {&s.path_position, &s.path_positionprevious, &s.path_speed, &s.path_scale, &s.path_orientation}) {
    *f = r.F32();
  }
  s.path_endaction = r.S32();
  s.pathOriginX = r.F32();
  s.pathOriginY = r.F32();
  s.timeline_index = r.S32();
  s.timelinePositionPrevious = r.F32();
  s.timeline_position = r.F32();
  s.timeline_speed = r.F32();
  s.timeline_running = r.Bool();
  s.timeline_loop = r.Bool();
  s.wasOutsideRoom = r.Bool();
  if (!r.ok) {
    if (error) *error = "saved instance is truncated";
    return false;
  }
  // Every instance of a room stands under an object the game has. Its sprite,
  // mask, path and timeline are kept as saved even where the game has no such
  // resource (one made at run time by the session that saved, say): scripts
  // can give an instance any of those indices, and every use looks the
  // resource up first.
  if (!Object_Find(s.object_index)) {
    if (error) *error = "saved instance names an object the game does not have";
    return false;
  }
  CVariableList named;
  if (!named.Deserialise(b, error)) return false;

  std::vector<RValue> slots;
  const int32_t gameSlots = inst->GameSlotCount();
  if (gameSlots > 0) {
    int32_t count = r.S32();
    if (!r.ok || count < 0) {
      if (error) *error = "saved instance has a bad slot count";
      return false;
    }
    if (count != gameSlots) g_Console.debug->Output("%s", kSlotCountMismatchWarning);
    for (int32_t i = 0; i < count; ++i) {
      RValue v = MakeUndefined();
      if (!RValue_Deserialise(&v, b, error)) {
        for (RValue& done : slots) RValue_Release(&done);
        return false;
      }
      if (i < gameSlots) {
        slots.push_back(v);
      } else {
        RValue_Release(&v);  // beyond this game's slots: read past, kept nowhere
      }
    }
  }

  // Everything is read: apply it.
  inst->id = s.id;
  inst->deactivated = s.deactivated;
  inst->SetObject(s.object_index, addToObjectLists && !s.deactivated);
  inst->sprite_index = s.sprite_index;
  inst->image_index = s.image_index;
  inst->image_speed = s.image_speed;
  inst->image_xscale = s.image_xscale;
  inst->image_yscale = s.image_yscale;
  inst->image_angle = s.image_angle;
  inst->image_alpha = s.image_alpha;
  inst->image_blend = s.image_blend;
  inst->mask_index = s.mask_index;
  inst->depth = s.depth;
  inst->preciseCollision = s.preciseCollision;
  inst->x = s.x;
  inst->y = s.y;
  inst->xstart = s.xstart;
  inst->ystart = s.ystart;
  inst->xprevious = s.xprevious;
  inst->yprevious = s.yprevious;
  inst->direction = s.direction;
  inst->speed = s.speed;
  inst->friction = s.friction;
  inst->gravity_direction = s.gravity_direction;
  inst->gravity = s.gravity;
  inst->hspeed = s.hspeed;
  inst->vspeed = s.vspeed;
  inst->bbox_left = s.bbox_left;
  inst->bbox_right = s.bbox_right;
  inst->bbox_top = s.bbox_top;
  inst->bbox_bottom = s.bbox_bottom;
  // The box stays flagged as binding the object left it: it is given back as
  // saved, and its first use computes it from the sprite as this game has it.
  inst->visible = s.visible;
  inst->solid = s.solid;
  inst->persistent = s.persistent;
  for (int32_t k = 0; k < kAlarmCount; ++k) inst->alarms[k] = s.alarms[k];
  inst->pendingRemoval = s.pendingRemoval;
  if (inst->pendingRemoval) Instance_NoteRemovalPending();
  inst->path_index = s.path_index;
  inst->path_position = s.path_position;
  inst->path_positionprevious = s.path_positionprevious;
  inst->path_speed = s.path_speed;
  inst->path_scale = s.path_scale;
  inst->path_orientation = s.path_orientation;
  inst->path_endaction = s.path_endaction;
  inst->pathOriginX = s.pathOriginX;
  inst->pathOriginY = s.pathOriginY;
  inst->timeline_index = s.timeline_index;
  inst->timelinePositionPrevious = s.timelinePositionPrevious;
  inst->timeline_position = s.timeline_position;
  inst->timeline_speed = s.timeline_speed;
  inst->timeline_running = s.timeline_running;
  inst->timeline_loop = s.timeline_loop;
  inst->wasOutsideRoom = s.wasOutsideRoom;
  inst->NamedVars()->Swap(named);
  inst->NoteMotion();
  for (size_t i = 0; i < slots.size(); ++i) {
    const int32_t s = static_cast<int32_t>(i);
    // A never-assigned value needs no slot of its own: it reads the same.
    if (slots[i].Kind() == KIND_UNSET && !inst->HeldSlot(s)) continue;
    RValue* slot = inst->WriteSlot(s);
    RValue_Release(slot);
    *slot = slots[i];
    if (slots[i].Kind() == KIND_ARRAY && slots[i].arr) slots[i].arr->owner = slot;
  }
  return true;
}
