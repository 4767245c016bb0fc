// The particle built-ins. Without a world each reports its name (not always
// its own: several share another built-in's name in the message), "()" and
// the missing-world text, and a built-in with a result gives -1.
#include <cmath>

#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/physics/physics_builtins.h"
#include "runner/physics/physics_world.h"

namespace {

double Arg(const RValue* args, int i) {
  const RValue& v = args[i];
  switch (v.Kind()) {
    case KIND_REAL:
    case KIND_BOOL:
      return v.real;
    case KIND_INT32:
      return v.v32;
    case KIND_INT64:
      return static_cast<double>(v.v64);
    default:
      return 0;
  }
}
int32_t ArgInt(const RValue* args, int i) { return Num_RoundToInt32(Arg(args, i)); }
int32_t ArgTrunc(const RValue* args, int i) { return Num_TruncToInt32(Arg(args, i)); }
uint32_t ArgFlags(const RValue* args, int i) { return static_cast<uint32_t>(Num_TruncToInt64(Arg(args, i))); }
void SetResult(RValue* result, double value) { *result = MakeReal(value); }

// The current room's world, or null after "<name>() The current room does
// not have a physics world representation".
CPhysicsWorld* WorldFor(const char* name) {
  PhysicsHost* h = Physics_Host();
  CPhysicsWorld* w = h && h->HasCurrentRoom() ? h->CurrentWorld() : nullptr;
  if (!w) Physics_Error(false, "%s() The current room does not have a physics world representation", name);
  return w;
}

PhysicsBufferSink* BufferOrReport(int32_t index) {
  PhysicsBufferSink* b = Physics_Host()->LookupBuffer(index);
  if (!b) Physics_Error(false, "Illegal Buffer Index");
  return b;
}

#define PARTICLE_BUILTIN(fn) void F_##fn(RValue* result, CInstance*, CInstance*, int, RValue* args)

PARTICLE_BUILTIN(particle_create) {
  SetResult(result, -1);
  CPhysicsWorld* w = WorldFor("physics_particle_create");
  if (!w) return;
  SetResult(result, w->CreateParticle(ArgFlags(args, 0), Arg(args, 1), Arg(args, 2), Arg(args, 3), Arg(args, 4),
                                      ArgInt(args, 5), Arg(args, 6), ArgInt(args, 7)));
}

PARTICLE_BUILTIN(particle_delete) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_delete")) w->DeleteParticle(ArgInt(args, 0));
}

PARTICLE_BUILTIN(particle_delete_region_circle) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_delete_region_circle")) {
    w->DeleteParticlesInCircle(Arg(args, 0), Arg(args, 1), Arg(args, 2));
  }
}

PARTICLE_BUILTIN(particle_delete_region_box) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_delete_region_box")) {
    w->DeleteParticlesInBox(Arg(args, 0), Arg(args, 1), Arg(args, 2), Arg(args, 3));
  }
}

PARTICLE_BUILTIN(particle_delete_region_poly) {
  (void)result;
  CPhysicsWorld* w = WorldFor("physics_particle_delete_region_poly");
  if (!w) return;
  std::vector<double> values;
  if (!Physics_Host()->ListReals(ArgInt(args, 0), values)) {
    Physics_Error(false, "Data structure with index does not exist.");
    return;
  }
  const int32_t points = static_cast<int32_t>(values.size() / 2);
  if (points > 0) w->DeleteParticlesInPolygon(values.data(), points);
}

PARTICLE_BUILTIN(particle_set_flags) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_delete")) w->SetParticleFlags(ArgInt(args, 0), ArgFlags(args, 1));
}

PARTICLE_BUILTIN(particle_set_category_flags) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_delete")) {
    w->SetParticleCategoryFlags(ArgInt(args, 0), ArgFlags(args, 1));
  }
}

PARTICLE_BUILTIN(particle_draw) {
  (void)result;
  CPhysicsWorld* w = WorldFor("physics_particles_draw");
  if (!w) return;
  ParticleSpriteFrame frame;
  if (!Physics_Host()->SpriteFrame(ArgInt(args, 2), ArgInt(args, 3), &frame)) return;
  w->DrawParticles(ArgFlags(args, 0), ArgInt(args, 1), frame);
}

PARTICLE_BUILTIN(particle_draw_ext) {
  (void)result;
  CPhysicsWorld* w = WorldFor("physics_particles_draw");
  if (!w) return;
  ParticleSpriteFrame frame;
  if (!Physics_Host()->SpriteFrame(ArgInt(args, 2), ArgInt(args, 3), &frame)) return;
  w->DrawParticlesExt(ArgFlags(args, 0), ArgInt(args, 1), frame, static_cast<float>(Arg(args, 4)),
                      static_cast<float>(Arg(args, 5)), static_cast<float>(Arg(args, 6)) * kPi / 180.0,
                      ArgInt(args, 7), Arg(args, 8));
}

PARTICLE_BUILTIN(particle_count) {
  SetResult(result, -1);
  (void)args;
  if (CPhysicsWorld* w = WorldFor("physics_particle_count")) SetResult(result, w->Particles().Count());
}

PARTICLE_BUILTIN(particle_get_data) {
  SetResult(result, -1);
  CPhysicsWorld* w = WorldFor("physics_particle_data");
  if (!w) return;
  if (PhysicsBufferSink* b = BufferOrReport(ArgInt(args, 0))) {
    w->ExportParticleData(b, ArgFlags(args, 1), 0, w->Particles().Count());
  }
}

PARTICLE_BUILTIN(particle_get_data_particle) {
  SetResult(result, -1);
  CPhysicsWorld* w = WorldFor("physics_particle_get_data_particle");
  if (!w) return;
  const int32_t index = ArgInt(args, 0);
  if (PhysicsBufferSink* b = BufferOrReport(ArgInt(args, 1))) w->ExportParticleData(b, ArgFlags(args, 2), index, index + 1);
}

PARTICLE_BUILTIN(particle_group_begin) {
  (void)result;
  CPhysicsWorld* w = WorldFor("physics_particle_group_begin");
  if (!w) return;
  w->BeginParticleGroup(ArgFlags(args, 0), ArgFlags(args, 1), Arg(args, 2), Arg(args, 3), Arg(args, 4), Arg(args, 5),
                        Arg(args, 6), Arg(args, 7), ArgInt(args, 8), Arg(args, 9), Arg(args, 10), ArgInt(args, 11));
}

PARTICLE_BUILTIN(particle_group_circle) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_circle")) w->SetGroupShapeCircle(Arg(args, 0));
}
PARTICLE_BUILTIN(particle_group_box) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_box")) w->SetGroupShapeBox(Arg(args, 0), Arg(args, 1));
}
PARTICLE_BUILTIN(particle_group_polygon) {
  (void)result;
  (void)args;
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_polygon")) w->SetGroupShapePolygon();
}
PARTICLE_BUILTIN(particle_group_add_point) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_add_point")) w->AddGroupShapePoint(Arg(args, 0), Arg(args, 1));
}
PARTICLE_BUILTIN(particle_group_end) {
  SetResult(result, -1);
  (void)args;
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_end")) SetResult(result, w->EndParticleGroup());
}
PARTICLE_BUILTIN(particle_group_join) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_join")) w->JoinParticleGroups(ArgInt(args, 0), ArgInt(args, 1));
}
PARTICLE_BUILTIN(particle_group_delete) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_delete")) w->DeleteParticleGroup(ArgInt(args, 0));
}
PARTICLE_BUILTIN(particle_group_count) {
  SetResult(result, -1);
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_count")) SetResult(result, w->GetParticleGroupCount(ArgInt(args, 0)));
}

PARTICLE_BUILTIN(particle_group_get_data) {
  SetResult(result, -1);
  CPhysicsWorld* w = WorldFor("physics_particle_group_get_data");
  if (!w) return;
  PhysicsParticleGroup* g = w->Group(ArgInt(args, 0));
  PhysicsBufferSink* b = BufferOrReport(ArgInt(args, 1));
  if (!g || !b) return;
  w->ExportParticleData(b, ArgFlags(args, 2), g->First(), g->First() + g->Count());
}

template <CPhysicsWorld::GroupValue V>
void GroupReader(RValue* result, const RValue* args, const char* name) {
  SetResult(result, -1);
  if (CPhysicsWorld* w = WorldFor(name)) SetResult(result, w->GetParticleGroupValue(ArgTrunc(args, 0), V));
}
using GV = CPhysicsWorld::GroupValue;
PARTICLE_BUILTIN(particle_group_get_mass) { GroupReader<GV::kMass>(result, args, "physics_particle_group_get_mass"); }
PARTICLE_BUILTIN(particle_group_get_inertia) {
  GroupReader<GV::kInertia>(result, args, "physics_particle_group_get_inertia");
}
PARTICLE_BUILTIN(particle_group_get_centre_x) {
  GroupReader<GV::kCentreX>(result, args, "physics_particle_group_get_centre_x");
}
PARTICLE_BUILTIN(particle_group_get_centre_y) {
  GroupReader<GV::kCentreY>(result, args, "physics_particle_group_get_centre_y");
}
PARTICLE_BUILTIN(particle_group_get_vel_x) { GroupReader<GV::kVelX>(result, args, "physics_particle_group_get_vel_x"); }
PARTICLE_BUILTIN(particle_group_get_vel_y) { GroupReader<GV::kVelY>(result, args, "physics_particle_group_get_vel_y"); }
PARTICLE_BUILTIN(particle_group_get_ang_vel) { GroupReader<GV::kAngVel>(result, args, "physics_particle_group_get_x"); }
PARTICLE_BUILTIN(particle_group_get_x) { GroupReader<GV::kX>(result, args, "physics_particle_group_get_x"); }
PARTICLE_BUILTIN(particle_group_get_y) { GroupReader<GV::kY>(result, args, "physics_particle_group_get_y"); }
PARTICLE_BUILTIN(particle_group_get_angle) { GroupReader<GV::kAngle>(result, args, "physics_particle_group_get_angle"); }

PARTICLE_BUILTIN(particle_set_group_flags) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_group_delete")) {
    w->SetParticleGroupFlags(ArgInt(args, 0), ArgFlags(args, 1));
  }
}
PARTICLE_BUILTIN(particle_get_group_flags) {
  SetResult(result, -1);
  if (CPhysicsWorld* w = WorldFor("physics_particle_create")) SetResult(result, w->GetParticleGroupFlags(ArgInt(args, 0)));
}

PARTICLE_BUILTIN(particle_get_max_count) {
  SetResult(result, -1);
  (void)args;
  if (CPhysicsWorld* w = WorldFor("physics_particle_max_count")) SetResult(result, w->Particles().maxCount);
}
PARTICLE_BUILTIN(particle_get_radius) {
  SetResult(result, -1);
  (void)args;
  if (CPhysicsWorld* w = WorldFor("physics_particle_radius")) SetResult(result, w->Particles().Radius() / w->scale);
}
PARTICLE_BUILTIN(particle_get_density) {
  SetResult(result, -1);
  (void)args;
  if (CPhysicsWorld* w = WorldFor("physics_particle_density")) SetResult(result, w->Particles().density);
}
PARTICLE_BUILTIN(particle_get_damping) {
  SetResult(result, -1);
  (void)args;
  if (CPhysicsWorld* w = WorldFor("physics_particle_damping")) SetResult(result, w->Particles().damping);
}
PARTICLE_BUILTIN(particle_get_gravity_scale) {
  SetResult(result, -1);
  (void)args;
  if (CPhysicsWorld* w = WorldFor("physics_particle_gravity_scale")) SetResult(result, w->Particles().gravityScale);
}
PARTICLE_BUILTIN(particle_set_max_count) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_set_max_count")) w->Particles().maxCount = ArgInt(args, 0);
}
PARTICLE_BUILTIN(particle_set_radius) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_set_radius")) {
    w->Particles().SetRadius(static_cast<float>(Arg(args, 0) * w->scale));
  }
}
PARTICLE_BUILTIN(particle_set_density) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_set_radius")) w->Particles().density = static_cast<float>(Arg(args, 0));
}
PARTICLE_BUILTIN(particle_set_damping) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_set_damping")) w->Particles().damping = static_cast<float>(Arg(args, 0));
}
PARTICLE_BUILTIN(particle_set_gravity_scale) {
  (void)result;
  if (CPhysicsWorld* w = WorldFor("physics_particle_set_gravity_scale")) {
    w->Particles().gravityScale = static_cast<float>(Arg(args, 0));
  }
}

#undef PARTICLE_BUILTIN

struct Entry {
  const char* name;
  BuiltinRoutine routine;
  int32_t argCount;
  bool flag;
};

}  // namespace

void InitPhysicsParticleFunctions() {
  static const Entry kEntries[] = {
#include "runner/physics/physics_particle_builtins_table.inc"
  };
  for (const Entry& e : kEntries) Function_Add(e.name, e.routine, e.argCount, e.flag);
}
