// The particle built-ins. Without a world each reports its name (not always
// its own: several share another built-in's name in the message), "()" and
// the missing-world text, and a built-in with a result gives -1.
#include <cmath>

#include "runner/core/binder.h"
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/physics/physics_args.h"
#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/physics/physics_builtins.h"
#include "runner/physics/physics_rooms.h"
#include "runner/physics/physics_world.h"

namespace {

using namespace binder;

using namespace physics_args;

// The current room's world, or null after "<name>() The current room does
// not have a physics world representation".
CPhysicsWorld* WorldFor(const char* name) {
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) Physics_Error(false, "%s() The current room does not have a physics world representation", name);
  return w;
}

IBuffer* BufferOrReport(int32_t index) {
  IBuffer* b = Buffer_Lookup(index);
  if (!b) Physics_Error(false, "Illegal Buffer Index");
  return b;
}

// A list's values as reals, read as the built-ins' own arguments are: reals
// and bools by their number, the integer kinds widened, texts and references
// as 0. No value raises an error: the general real conversion would end the
// game with a runtime error at a bool. False when the index names no list.
bool ListReals(int32_t index, std::vector<double>& out) {
  CDS_List* list = DsLists().Get(index);
  if (!list) return false;
  out.assign(static_cast<size_t>(list->Size()), 0.0);
  for (int32_t k = 0; k < list->Size(); ++k) {
    if (const RValue* v = list->GetValue(k)) out[static_cast<size_t>(k)] = physics_args::Arg(v, 0);
  }
  return true;
}

// Positions, sizes, velocities, angles, alpha and the system's settings are
// taken in single precision (Float); indices, colours and categories are
// rounded, flags truncated.

// With a world, `Value` of it; -1 without.
template <auto Value>
double WorldValue(const char* name) {
  CPhysicsWorld* w = WorldFor(name);
  return w ? static_cast<double>(Value(*w)) : -1;
}

double ParticleCreate(Flags flags, Float x, Float y, Float xv, Float yv, Int colour, Float alpha, Int category) {
  CPhysicsWorld* w = WorldFor("physics_particle_create");
  return w ? static_cast<double>(w->CreateParticle(flags, x, y, xv, yv, colour, alpha, category)) : -1;
}

void ParticleDeleteRegionPoly(Int list) {
  CPhysicsWorld* w = WorldFor("physics_particle_delete_region_poly");
  if (!w) return;
  std::vector<double> values;
  if (!ListReals(list, values)) {
    Physics_Error(false, "Data structure with index does not exist.");
    return;
  }
  const int32_t points = static_cast<int32_t>(values.size() / 2);
  if (points > 0) w->DeleteParticlesInPolygon(values.data(), points);
}

void ParticleDraw(Flags flags, Int blend, Int sprite, Int subimage) {
  CPhysicsWorld* w = WorldFor("physics_particles_draw");
  if (!w) return;
  ParticleSpriteFrame frame;
  if (!Physics_ParticleSpriteFrame(sprite, subimage, &frame)) return;
  w->DrawParticles(flags, blend, frame);
}

void ParticleDrawExt(Flags flags, Int blend, Int sprite, Int subimage, Float xscale, Float yscale, Float angle,
                     Int colour, Float alpha) {
  CPhysicsWorld* w = WorldFor("physics_particles_draw");
  if (!w) return;
  ParticleSpriteFrame frame;
  if (!Physics_ParticleSpriteFrame(sprite, subimage, &frame)) return;
  w->DrawParticlesExt(flags, blend, frame, static_cast<float>(xscale), static_cast<float>(yscale),
                      static_cast<float>(angle) * kPi / 180.0, colour, alpha);
}

double ParticleGetData(Int buffer, Flags flags) {
  CPhysicsWorld* w = WorldFor("physics_particle_data");
  if (!w) return -1;
  if (IBuffer* b = BufferOrReport(buffer)) w->ExportParticleData(b, flags, 0, w->Particles().Count());
  return -1;
}

double ParticleGetDataParticle(Int index, Int buffer, Flags flags) {
  CPhysicsWorld* w = WorldFor("physics_particle_get_data_particle");
  if (!w) return -1;
  // Only an index that names a particle writes; the check keeps index + 1
  // from overflowing at the largest index.
  IBuffer* b = BufferOrReport(buffer);
  if (b && index >= 0 && index < w->Particles().Count()) w->ExportParticleData(b, flags, index, index + 1);
  return -1;
}

void ParticleGroupBegin(Flags flags, Flags groupFlags, Float x, Float y, Float angle, Float xv, Float yv, Float av,
                        Int colour, Float alpha, Float strength, Int category) {
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_begin")) {
    w->BeginParticleGroup(flags, groupFlags, x, y, angle, xv, yv, av, colour, alpha, strength, category);
  }
}

// A particle group of the current room's world by its slot. A slot that
// names no group is no error: the built-in then does nothing (and a
// built-in with a result gives 0).
struct GroupKind {
  using Item = PhysicsParticleGroup;
  static PhysicsParticleGroup* Find(int32_t slot) {
    CPhysicsWorld* w = Physics_CurrentWorld();
    return w ? w->Group(slot) : nullptr;
  }
};
template <class Id = Int, auto... Missing>
using Group = Handle<GroupKind, Id, Missing...>;

// The guard of the group built-ins: without a world, the missing-world
// message naming `Name` (see the note at the top), and -1 for a built-in
// with a result.
template <const char* Name, bool HasResult>
bool HasWorld(RValue* result) {
  if (WorldFor(Name)) return true;
  if (HasResult) *result = MakeReal(-1);
  return false;
}

double ParticleGroupGetData(Int group, Int buffer, Flags flags) {
  CPhysicsWorld* w = WorldFor("physics_particle_group_get_data");
  if (!w) return -1;
  // Both are looked up: a missing buffer is reported whatever the group.
  PhysicsParticleGroup* g = GroupKind::Find(group);
  IBuffer* b = BufferOrReport(buffer);
  if (g && b) w->ExportParticleData(b, flags, g->First(), g->First() + g->Count());
  return -1;
}

template <CPhysicsWorld::GroupValue V>
double GroupValue(Group<Trunc, 0> group) {
  return Physics_CurrentWorld()->GetParticleGroupValue(*group, V);
}
using GV = CPhysicsWorld::GroupValue;
constexpr char kGetMass[] = "physics_particle_group_get_mass";
constexpr char kGetInertia[] = "physics_particle_group_get_inertia";
constexpr char kGetCentreX[] = "physics_particle_group_get_centre_x";
constexpr char kGetCentreY[] = "physics_particle_group_get_centre_y";
constexpr char kGetVelX[] = "physics_particle_group_get_vel_x";
constexpr char kGetVelY[] = "physics_particle_group_get_vel_y";
constexpr char kGetX[] = "physics_particle_group_get_x";
constexpr char kGetY[] = "physics_particle_group_get_y";
constexpr char kGetAngle[] = "physics_particle_group_get_angle";

// The particle system's settings; each names its own built-in when there is
// no world, except the density setter, which names the radius one.
template <auto Set, const char* Name>
void SetParticles(Float value) {
  if (CPhysicsWorld* w = WorldFor(Name)) Set(*w, value);
}
constexpr char kSetMaxCount[] = "physics_particle_set_max_count";
constexpr char kSetRadius[] = "physics_particle_set_radius";
constexpr char kSetDamping[] = "physics_particle_set_damping";
constexpr char kSetGravityScale[] = "physics_particle_set_gravity_scale";

// Several routines name another built-in in their missing-world message.
constexpr char kGroupDelete[] = "physics_particle_group_delete";
constexpr char kGroupJoin[] = "physics_particle_group_join";
constexpr char kGroupCount[] = "physics_particle_group_count";
constexpr char kCreate[] = "physics_particle_create";

const BuiltinEntry kParticleGroup[] = {
    Bind<ParticleCreate>("physics_particle_create", true),
    Bind<+[](Int index) {
      if (CPhysicsWorld* w = WorldFor("physics_particle_delete")) w->DeleteParticle(index);
    }>("physics_particle_delete", true),
    Bind<+[](Float x, Float y, Float radius) {
      if (CPhysicsWorld* w = WorldFor("physics_particle_delete_region_circle"))
        w->DeleteParticlesInCircle(x, y, radius);
    }>("physics_particle_delete_region_circle"),
    Bind<+[](Float x, Float y, Float halfWidth, Float halfHeight) {
      if (CPhysicsWorld* w = WorldFor("physics_particle_delete_region_box")) {
        w->DeleteParticlesInBox(x, y, halfWidth, halfHeight);
      }
    }>("physics_particle_delete_region_box"),
    Bind<ParticleDeleteRegionPoly>("physics_particle_delete_region_poly"),
    Bind<+[](Int index, Flags flags) {
      if (CPhysicsWorld* w = WorldFor(kGroupDelete)) w->SetParticleFlags(index, flags);
    }>("physics_particle_set_flags"),
    Bind<+[](Int index, Flags flags) {
      if (CPhysicsWorld* w = WorldFor(kGroupDelete)) w->SetParticleCategoryFlags(index, flags);
    }>("physics_particle_set_category_flags"),
    Bind<ParticleDraw>("physics_particle_draw", true),
    Bind<ParticleDrawExt>("physics_particle_draw_ext", true),
    Bind<+[] { return WorldValue<[](CPhysicsWorld& w) { return w.Particles().Count(); }>("physics_particle_count"); }>(
        "physics_particle_count", true),
    Bind<ParticleGetData>("physics_particle_get_data", true),
    // Registered with the three arguments it reads: with two, no call could reach it.
    Bind<ParticleGetDataParticle>("physics_particle_get_data_particle", true),
    Bind<ParticleGroupBegin>("physics_particle_group_begin", true),
    Bind<+[](Float radius, Unread<1>) {
      if (CPhysicsWorld* w = WorldFor("physics_particle_group_circle")) w->SetParticleGroupShapeCircle(radius);
    }>("physics_particle_group_circle", true),
    Bind<+[](Float halfWidth, Float halfHeight, Unread<1>) {
      if (CPhysicsWorld* w = WorldFor("physics_particle_group_box")) w->SetParticleGroupShapeBox(halfWidth, halfHeight);
    }>("physics_particle_group_box", true),
    Bind<+[](Unread<1>) {
      if (CPhysicsWorld* w = WorldFor("physics_particle_group_polygon")) w->SetParticleGroupShapePolygon();
    }>("physics_particle_group_polygon", true),
    Bind<+[](Float x, Float y, Unread<1>) {
      if (CPhysicsWorld* w = WorldFor("physics_particle_group_add_point")) w->AddGroupShapePoint(x, y);
    }>("physics_particle_group_add_point", true),
    Bind<+[] {
      return WorldValue<[](CPhysicsWorld& w) { return w.EndParticleGroup(); }>("physics_particle_group_end");
    }>("physics_particle_group_end", true),
    BindWhen<+[](Group<> to, Group<> from) { Physics_CurrentWorld()->JoinParticleGroups(to.id, from.id); },
             HasWorld<kGroupJoin, false>>("physics_particle_group_join", true),
    BindWhen<+[](Group<> group) { Physics_CurrentWorld()->DeleteParticleGroup(group.id); },
             HasWorld<kGroupDelete, false>>("physics_particle_group_delete", true),
    BindWhen<+[](Group<Int, 0> group) { return group->Count(); }, HasWorld<kGroupCount, true>>(
        "physics_particle_group_count", true),
    Bind<ParticleGroupGetData>("physics_particle_group_get_data", true),
    BindWhen<GroupValue<GV::kMass>, HasWorld<kGetMass, true>>("physics_particle_group_get_mass"),
    BindWhen<GroupValue<GV::kInertia>, HasWorld<kGetInertia, true>>("physics_particle_group_get_inertia"),
    BindWhen<GroupValue<GV::kCentreX>, HasWorld<kGetCentreX, true>>("physics_particle_group_get_centre_x"),
    BindWhen<GroupValue<GV::kCentreY>, HasWorld<kGetCentreY, true>>("physics_particle_group_get_centre_y"),
    BindWhen<GroupValue<GV::kVelX>, HasWorld<kGetVelX, true>>("physics_particle_group_get_vel_x"),
    BindWhen<GroupValue<GV::kVelY>, HasWorld<kGetVelY, true>>("physics_particle_group_get_vel_y"),
    BindWhen<GroupValue<GV::kAngVel>, HasWorld<kGetX, true>>("physics_particle_group_get_ang_vel"),
    BindWhen<GroupValue<GV::kX>, HasWorld<kGetX, true>>("physics_particle_group_get_x"),
    BindWhen<GroupValue<GV::kY>, HasWorld<kGetY, true>>("physics_particle_group_get_y"),
    BindWhen<GroupValue<GV::kAngle>, HasWorld<kGetAngle, true>>("physics_particle_group_get_angle"),
    BindWhen<+[](Group<> group, Flags flags) { group->groupFlags = flags; }, HasWorld<kGroupDelete, false>>(
        "physics_particle_set_group_flags"),
    BindWhen<+[](Group<Int, 0> group) { return group->groupFlags; }, HasWorld<kCreate, true>>(
        "physics_particle_get_group_flags"),
    Bind<+[] {
      return WorldValue<[](CPhysicsWorld& w) { return w.Particles().maxCount; }>("physics_particle_max_count");
    }>("physics_particle_get_max_count"),
    Bind<+[] {
      return WorldValue<[](CPhysicsWorld& w) { return w.Particles().Radius() / w.scale; }>("physics_particle_radius");
    }>("physics_particle_get_radius"),
    Bind<+[] {
      return WorldValue<[](CPhysicsWorld& w) { return w.Particles().density; }>("physics_particle_density");
    }>("physics_particle_get_density"),
    Bind<+[] {
      return WorldValue<[](CPhysicsWorld& w) { return w.Particles().damping; }>("physics_particle_damping");
    }>("physics_particle_get_damping"),
    Bind<+[] {
      return WorldValue<[](CPhysicsWorld& w) { return w.Particles().gravityScale; }>("physics_particle_gravity_scale");
    }>("physics_particle_get_gravity_scale"),
    Bind<+[](Int count) {
      if (CPhysicsWorld* w = WorldFor(kSetMaxCount)) w->Particles().maxCount = count;
    }>("physics_particle_set_max_count"),
    Bind<SetParticles<[](CPhysicsWorld& w, double v) { w.Particles().SetRadius(static_cast<float>(v * w.scale)); },
                      kSetRadius>>("physics_particle_set_radius"),
    Bind<SetParticles<[](CPhysicsWorld& w, double v) { w.Particles().density = static_cast<float>(v); }, kSetRadius>>(
        "physics_particle_set_density"),
    Bind<SetParticles<[](CPhysicsWorld& w, double v) { w.Particles().damping = static_cast<float>(v); }, kSetDamping>>(
        "physics_particle_set_damping"),
    Bind<SetParticles<[](CPhysicsWorld& w, double v) { w.Particles().gravityScale = static_cast<float>(v); },
                      kSetGravityScale>>("physics_particle_set_gravity_scale"),
};

}  // namespace

void InitPhysicsParticleFunctions() { Builtin_Register(kParticleGroup); }
