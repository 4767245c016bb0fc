// The built-in variables that belong to one instance (self), registered as
// the first entries of the built-in variable table.
#include <cmath>

#include "runner/core/numeric.h"
#include "runner/core/variables.h"
#include "runner/net/net_hooks.h"
#include "runner/world/draw_services.h"
#include "runner/world/frame.h"
#include "runner/world/instance.h"
#include "runner/world/instance_vars.h"
#include "runner/shell/services/physics.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

namespace {

// Overwrites the value in place and does not release what it held, so the result slot must not own
// a string or an array when a getter is called. It returns true so that a getter can end in it and
// report success in one statement.
inline bool Out(RValue* out, double v) {
  out->real = v;
  out->flags = 0;
  out->kind = KIND_REAL;
  return true;
}

// The kind of the value is not looked at here or in the helpers built on the same field: the
// caller has to hand over something that already holds its number in real.
inline double In(const RValue* v) { return v->real; }
inline float Single(const RValue* v) { return static_cast<float>(v->real); }
// The number is narrowed to single precision before it is rounded, so whole numbers past 2^24 can
// shift: 16777217 becomes 16777216.
inline int32_t RoundedSingle(const RValue* v) { return Num_RoundToInt32(static_cast<float>(v->real)); }
// The test comes after rounding, so 0.3 counts as zero, while -1 counts as set.
inline uint8_t NonZero(const RValue* v) { return RoundedSingle(v) != 0; }
// Differs from NonZero in two ways: the double is rounded without narrowing it first, and only a
// positive result counts. A value of -1 gives 1 from NonZero but 0 here, so swapping the two
// changes what scripts see.
inline uint8_t Flag(const RValue* v) { return Num_RoundToInt32(v->real) > 0.5; }
// A NaN fails both comparisons and comes back as it is.
inline float Clamp01(float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; }
// An index outside 0 to 11 falls back to alarm 0, so alarm[12] and alarm[-1] both read and write
// alarm 0. The out-of-range answer of GetAlarm, -1, is therefore not reached through the variable.
inline int32_t AlarmIndex(int32_t i) { return i >= 0 && i < kAlarmCount ? i : 0; }

// The variables that read as a real and store a value by its number alone
// are written as their routines of the number (Real_<name>, SetReal_<name>);
// the table's routines are made from those (NumberOf, ByNumber), so code that
// keeps numbers unboxed reads and writes exactly what the table does.
template <double (*Real)(CInstance*)>
bool NumberOf(CInstance* s, int32_t, RValue* o) {
  // The array index is dropped: these variables are scalars, and any index reads the same number.
  return Out(o, Real(s));
}
template <void (*SetReal)(CInstance*, double)>
bool ByNumber(CInstance* s, int32_t, RValue* v) {
  // Reports success whatever the setter did with the number, including when it found nothing to
  // change.
  SetReal(s, In(v));
  return true;
}

// Defines the reading and writing routine of a field whose write has no consequences elsewhere. A
// field that affects the bounding box, the motion stage or the depth order needs a setter that
// does that work as well. The store narrows to single precision, so a script that writes 0.1 reads
// back about 0.100000001.
#define FLOAT_FIELD(field)                               \
  double Real_##field(CInstance* s) { return s->field; } \
  void SetReal_##field(CInstance* s, double number) { s->field = static_cast<float>(number); }

FLOAT_FIELD(xprevious)
FLOAT_FIELD(yprevious)
FLOAT_FIELD(xstart)
FLOAT_FIELD(ystart)
// Friction and gravity can set a resting instance moving.
#define MOTION_FIELD(field)                              \
  double Real_##field(CInstance* s) { return s->field; } \
  void SetReal_##field(CInstance* s, double number) {    \
    s->field = static_cast<float>(number);               \
    s->NoteMotion();                                     \
  }

MOTION_FIELD(friction)
MOTION_FIELD(gravity)
FLOAT_FIELD(gravity_direction)
FLOAT_FIELD(image_index)
FLOAT_FIELD(image_alpha)
FLOAT_FIELD(image_speed)
FLOAT_FIELD(path_speed)
FLOAT_FIELD(path_scale)
FLOAT_FIELD(path_orientation)
FLOAT_FIELD(timeline_position)
FLOAT_FIELD(timeline_speed)

double Real_x(CInstance* s) { return s->x; }
// Goes through SetX, and y through SetY, so that a changed coordinate flags the bounding box. A
// plain store would leave the bbox variables answering for the old place.
void SetReal_x(CInstance* s, double number) { s->SetX(static_cast<float>(number)); }
double Real_y(CInstance* s) { return s->y; }
void SetReal_y(CInstance* s, double number) { s->SetY(static_cast<float>(number)); }
double Real_hspeed(CInstance* s) { return s->hspeed; }
// The speed variables go through methods of the instance because hspeed, vspeed, speed and
// direction describe one motion in two forms, and because a write of hspeed or vspeed has to end
// in NoteMotion; otherwise the motion stage could skip the room while this instance should move.
void SetReal_hspeed(CInstance* s, double number) { s->ChangeHspeed(static_cast<float>(number)); }
double Real_vspeed(CInstance* s) { return s->vspeed; }
void SetReal_vspeed(CInstance* s, double number) { s->ChangeVspeed(static_cast<float>(number)); }
double Real_direction(CInstance* s) { return s->direction; }
void SetReal_direction(CInstance* s, double number) { s->SetDirection(static_cast<float>(number)); }
double Real_speed(CInstance* s) { return s->speed; }
void SetReal_speed(CInstance* s, double number) { s->SetSpeed(static_cast<float>(number)); }

// Neither this nor id gets a setter. The id is the key of the id map, and another object has to be
// bound through ChangeObject, which also deals with the object's lists.
double Real_object_index(CInstance* s) { return s->object_index; }
double Real_id(CInstance* s) { return s->id; }
bool Get_alarm(CInstance* s, int32_t i, RValue* o) { return Out(o, s->GetAlarm(AlarmIndex(i))); }
bool Set_alarm(CInstance* s, int32_t i, RValue* v) {
  // The value is rounded because alarms count in whole numbers.
  s->SetAlarm(AlarmIndex(i), RoundedSingle(v));
  return true;
}

// Stores exactly 0 or 1, so a read does not give back the number written: after solid = -3 it
// reads 1, after solid = 0.3 it reads 0.
#define FLAG_FIELD(field)                                                         \
  bool Get_##field(CInstance* s, int32_t, RValue* o) { return Out(o, s->field); } \
  bool Set_##field(CInstance* s, int32_t, RValue* v) {                            \
    s->field = NonZero(v);                                                        \
    return true;                                                                  \
  }
FLAG_FIELD(solid)
FLAG_FIELD(visible)
FLAG_FIELD(persistent)

double Real_depth(CInstance* s) { return s->depth; }
// The comparison is made after narrowing, so a write that lands on the same float queues nothing.
// A NaN never equals the old depth and is queued on each write. The field changes at once, but the
// room's list is ordered by sortedDepth, which is not touched here; the queued change is what lets
// the list follow later.
void SetReal_depth(CInstance* s, double number) {
  const float d = static_cast<float>(number);
  if (!(d == s->depth)) {
    s->depth = d;
    Pending_QueueDepthChange(s);
  }
}

// Moves only flag the box, so each of the four edges brings it up to date before reading;
// whichever is read first pays for the computation, and the others then find the flag down.
bool Get_bbox_left(CInstance* s, int32_t, RValue* o) {
  s->UpdateBoundingBox();
  return Out(o, s->bbox_left);
}
bool Get_bbox_right(CInstance* s, int32_t, RValue* o) {
  s->UpdateBoundingBox();
  return Out(o, s->bbox_right);
}
bool Get_bbox_top(CInstance* s, int32_t, RValue* o) {
  s->UpdateBoundingBox();
  return Out(o, s->bbox_top);
}
bool Get_bbox_bottom(CInstance* s, int32_t, RValue* o) {
  s->UpdateBoundingBox();
  return Out(o, s->bbox_bottom);
}

bool Get_sprite_index(CInstance* s, int32_t, RValue* o) { return Out(o, s->sprite_index); }
bool Set_sprite_index(CInstance* s, int32_t, RValue* v) {
  s->SetSpriteIndex(RoundedSingle(v));
  return true;
}
// Gives the image index only while the animation stands still; with any speed other than 0 it
// reads -1.
bool Get_image_single(CInstance* s, int32_t, RValue* o) { return Out(o, s->image_speed == 0 ? s->image_index : -1.0); }
bool Set_image_single(CInstance* s, int32_t, RValue* v) {
  // A negative number restarts the animation at speed 1 and keeps the current image. Any other
  // number picks that image and stops there: writing 3 sets image_index to 3 and image_speed to 0,
  // so the variable then reads 3; writing -1 afterwards makes it read -1.
  if (In(v) < 0) {
    s->image_speed = 1;
  } else {
    s->image_index = Single(v);
    s->image_speed = 0;
  }
  return true;
}
bool Get_image_number(CInstance* s, int32_t, RValue* o) { return Out(o, s->GetImageNumber()); }
// The size follows the scale with its sign: a sprite 32 wide at an image_xscale of -2 reads -64.
// An index that names no sprite reads 0 rather than failing. Rotation plays no part, unlike in a
// bounding box.
bool Get_sprite_width(CInstance* s, int32_t, RValue* o) {
  const SpriteFacts* f = Sprite_Facts(s->sprite_index);
  return Out(o, f ? f->width * static_cast<double>(s->image_xscale) : 0.0);
}
bool Get_sprite_height(CInstance* s, int32_t, RValue* o) {
  const SpriteFacts* f = Sprite_Facts(s->sprite_index);
  return Out(o, f ? f->height * static_cast<double>(s->image_yscale) : 0.0);
}
// The sprite's origin scaled like its width: an origin of 16 at scale 0.5 reads 8, and a missing
// sprite reads 0.
bool Get_sprite_xoffset(CInstance* s, int32_t, RValue* o) {
  const SpriteFacts* f = Sprite_Facts(s->sprite_index);
  return Out(o, f ? f->xOrigin * static_cast<double>(s->image_xscale) : 0.0);
}
bool Get_sprite_yoffset(CInstance* s, int32_t, RValue* o) {
  const SpriteFacts* f = Sprite_Facts(s->sprite_index);
  return Out(o, f ? f->yOrigin * static_cast<double>(s->image_yscale) : 0.0);
}
double Real_image_xscale(CInstance* s) { return s->image_xscale; }
void SetReal_image_xscale(CInstance* s, double number) { s->SetImageXScale(static_cast<float>(number)); }
double Real_image_yscale(CInstance* s) { return s->image_yscale; }
void SetReal_image_yscale(CInstance* s, double number) { s->SetImageYScale(static_cast<float>(number)); }
double Real_image_angle(CInstance* s) { return s->image_angle; }
void SetReal_image_angle(CInstance* s, double number) { s->SetImageAngle(static_cast<float>(number)); }
bool Get_image_blend(CInstance* s, int32_t, RValue* o) { return Out(o, s->image_blend); }
bool Set_image_blend(CInstance* s, int32_t, RValue* v) {
  // Passing through a float loses nothing for 24-bit colours, since 0xFFFFFF is below 2^24. A
  // negative number wraps in the unsigned cast: -1 is stored as 0xFFFFFFFF and reads back as
  // 4294967295.
  s->image_blend = static_cast<uint32_t>(RoundedSingle(v));
  return true;
}
bool Get_mask_index(CInstance* s, int32_t, RValue* o) { return Out(o, s->mask_index); }
bool Set_mask_index(CInstance* s, int32_t, RValue* v) {
  s->SetMaskIndex(RoundedSingle(v));
  return true;
}

// Has no setter in the table, so an assignment cannot change the path without the NoteMotion that
// a write of path_index must end in.
bool Get_path_index(CInstance* s, int32_t, RValue* o) { return Out(o, s->path_index); }
bool Get_path_position(CInstance* s, int32_t, RValue* o) { return Out(o, s->path_position); }
bool Set_path_position(CInstance* s, int32_t, RValue* v) {
  // Positions are fractions of the path: 1.5 is stored as 1 and -0.2 as 0.
  s->path_position = Clamp01(Single(v));
  return true;
}
bool Get_path_positionprevious(CInstance* s, int32_t, RValue* o) { return Out(o, s->path_positionprevious); }
bool Set_path_positionprevious(CInstance* s, int32_t, RValue* v) {
  s->path_positionprevious = Clamp01(Single(v));
  return true;
}
bool Get_path_endaction(CInstance* s, int32_t, RValue* o) { return Out(o, s->path_endaction); }
bool Set_path_endaction(CInstance* s, int32_t, RValue* v) {
  s->path_endaction = RoundedSingle(v);
  return true;
}
bool Get_timeline_index(CInstance* s, int32_t, RValue* o) { return Out(o, s->timeline_index); }
bool Set_timeline_index(CInstance* s, int32_t, RValue* v) {
  // Kept without checking that such a timeline exists, and the position, speed and running flag
  // stay as they were.
  s->timeline_index = RoundedSingle(v);
  return true;
}
bool Get_timeline_running(CInstance* s, int32_t, RValue* o) { return Out(o, s->timeline_running); }
bool Set_timeline_running(CInstance* s, int32_t, RValue* v) {
  s->timeline_running = Flag(v);
  return true;
}
bool Get_timeline_loop(CInstance* s, int32_t, RValue* o) { return Out(o, s->timeline_loop); }
bool Set_timeline_loop(CInstance* s, int32_t, RValue* v) {
  s->timeline_loop = Flag(v);
  return true;
}

bool Get_async_load(CInstance*, int32_t, RValue* o) { return Out(o, Async_GetLoad()); }
bool Get_iap_data(CInstance*, int32_t, RValue* o) { return Out(o, g_WorldGame.iapData); }

// Physics variables are served by the physics subsystem; an instance without
// a body serves none.
bool GetPhysics(CInstance* i, const char* name, int32_t index, RValue* out) {
  // The hook is null when no physics subsystem has installed one; the read then returns false and
  // leaves the result untouched.
  auto get = PhysicsServices().getVariable;
  return get && get(i, name, index, out);
}
bool SetPhysics(CInstance* i, const char* name, int32_t index, RValue* value) {
  auto set = PhysicsServices().setVariable;
  return set && set(i, name, index, value);
}

bool Get_display_aa(CInstance*, int32_t, RValue* o) { return Out(o, g_WorldProcess.displayAA); }
bool Get_delta_time(CInstance*, int32_t, RValue* o) { return Out(o, static_cast<double>(g_WorldGame.frame.deltaTime)); }
bool Get_webgl_enabled(CInstance*, int32_t, RValue* o) { return Out(o, 1.0); }

// One row of the table. A null set marks the variable as read-only, and perInstance is false for
// those that read no instance.
struct Entry {
  const char* name;
  BuiltinVarGet get;
  BuiltinVarSet set;
  bool perInstance;
  // Stays empty for a variable without number routines. Where a float field is given it serves for
  // reading only: writes must still go through the number setter, since storing to x or depth
  // directly would skip the box flag or the queued depth change.
  BuiltinVarNumber number = {};
};

// A variable of the instance it is read on. Code can run with no self (a
// room's creation code in a game on the object model, and a with-statement on
// self or other there): with no instance such a variable reads nothing and
// takes no value.
template <BuiltinVarGet Get>
bool OfInstance(CInstance* s, int32_t index, RValue* out) {
  // The wrapped routine is a template argument, so each variable gets its own plain function that
  // fits the table and the routines themselves can use the instance without testing it.
  return s && Get(s, index, out);
}
template <BuiltinVarSet Set>
bool OnInstance(CInstance* s, int32_t index, RValue* value) {
  return s && Set(s, index, value);
}

// A variable of the number routines above and the float field they read as
// it is; a read-only one of its reading routine.
#define RWF(n)                                                                             \
  {                                                                                        \
#n, OfInstance < NumberOf < Real_##n>>, OnInstance < ByNumber < SetReal_##n>>, true, { \
      Real_##n, SetReal_##n, &CInstance::n                                                 \
    }                                                                                      \
  }
// Carries the reading routine alone: no number setter and no field, since the member is an integer
// and not a float.
#define RON(n)                                                                   \
  {                                                                              \
#n, OfInstance < NumberOf < Real_##n>>, nullptr, true, { Real_##n, nullptr } \
  }
// For variables whose routines work on the boxed value; their number entry stays empty.
#define RW(n) \
  { #n, OfInstance < Get_##n>, OnInstance < Set_##n>, true }
#define RO(n) \
  { #n, OfInstance < Get_##n>, nullptr, true }
// Not wrapped in OfInstance, so these can be read where code runs with no self.
#define ANY_RO(n) \
  { #n, Get_##n, nullptr, false }  // reads no instance
// The variable's own name is passed as text, and the physics hook tells the variables apart by it.
// The lambdas capture nothing, which is what lets them convert to the table's function pointers.
#define PHY_RW(n)                                                                                                    \
  {                                                                                                                  \
#n, [](CInstance * i, int32_t x,                                                                                 \
           RValue * v) { return GetPhysics(i, #n, x, v); }, [](CInstance * i, int32_t x,                             \
                                                               RValue * v) { return SetPhysics(i, #n, x, v); }, true \
  }
#define PHY_RO(n)                                                                                   \
  {                                                                                                 \
#n, [](CInstance * i, int32_t x, RValue * v) { return GetPhysics(i, #n, x, v); }, nullptr, true \
  }

// Rows are registered in this order, and the count reported below is the length of this array, so
// a new row needs no second edit.
const Entry kEntries[] = {
    RWF(x),
    RWF(y),
    RWF(xprevious),
    RWF(yprevious),
    RWF(xstart),
    RWF(ystart),
    RWF(hspeed),
    RWF(vspeed),
    RWF(direction),
    RWF(speed),
    RWF(friction),
    RWF(gravity),
    RWF(gravity_direction),
    RON(object_index),
    RON(id),
    RW(alarm),
    RW(solid),
    RW(visible),
    RW(persistent),
    RWF(depth),
    RO(bbox_left),
    RO(bbox_right),
    RO(bbox_top),
    RO(bbox_bottom),
    RW(sprite_index),
    RWF(image_index),
    RW(image_single),
    RO(image_number),
    RO(sprite_width),
    RO(sprite_height),
    RO(sprite_xoffset),
    RO(sprite_yoffset),
    RWF(image_xscale),
    RWF(image_yscale),
    RWF(image_angle),
    RWF(image_alpha),
    RW(image_blend),
    RWF(image_speed),
    RW(mask_index),
    RO(path_index),
    RW(path_position),
    RW(path_positionprevious),
    RWF(path_speed),
    RWF(path_scale),
    RWF(path_orientation),
    RW(path_endaction),
    RW(timeline_index),
    RWF(timeline_position),
    RWF(timeline_speed),
    RW(timeline_running),
    RW(timeline_loop),
    ANY_RO(async_load),
    ANY_RO(iap_data),
    PHY_RW(phy_rotation),
    PHY_RW(phy_position_x),
    PHY_RW(phy_position_y),
    PHY_RW(phy_angular_velocity),
    PHY_RW(phy_linear_velocity_x),
    PHY_RW(phy_linear_velocity_y),
    PHY_RW(phy_speed_x),
    PHY_RW(phy_speed_y),
    PHY_RW(phy_angular_damping),
    PHY_RW(phy_linear_damping),
    PHY_RW(phy_bullet),
    PHY_RW(phy_fixed_rotation),
    PHY_RW(phy_active),
    PHY_RO(phy_mass),
    PHY_RO(phy_inertia),
    PHY_RO(phy_com_x),
    PHY_RO(phy_com_y),
    PHY_RO(phy_speed),
    PHY_RO(phy_dynamic),
    PHY_RO(phy_kinematic),
    PHY_RO(phy_sleeping),
    PHY_RO(phy_position_xprevious),
    PHY_RO(phy_position_yprevious),
    PHY_RO(phy_collision_points),
    PHY_RO(phy_collision_x),
    PHY_RO(phy_collision_y),
    PHY_RO(phy_col_normal_x),
    PHY_RO(phy_col_normal_y),
    ANY_RO(display_aa),
    ANY_RO(delta_time),
    ANY_RO(webgl_enabled),
};

}  // namespace

// Has to run before other built-in variables are added, or these would not be the table's first
// entries.
void Variable_BuiltIn_RegisterInstance() {
  for (const Entry& e : kEntries) Variable_BuiltIn_Add(e.name, e.get, e.set, e.perInstance, e.number);
}

// Counts every row, including those that read no instance, such as delta_time; it is not the
// number of per-instance variables.
int32_t Variable_BuiltIn_InstanceCount() { return static_cast<int32_t>(std::size(kEntries)); }

// Scripts can only read display_aa, so the level is set from here. It is kept as given, without a
// range check.
void BuiltinVar_SetDisplayAA(int32_t levels) { g_WorldProcess.displayAA = levels; }
int32_t BuiltinVar_DisplayAA() { return g_WorldProcess.displayAA; }
