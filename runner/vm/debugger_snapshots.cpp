// Snapshots of the game for the debugger's replies: globals, the room's
// instances, one instance's record, script objects' properties, the runner
// and surface state and the two state reports.
#include <malloc.h>

#include <algorithm>
#include <vector>

#include "runner/core/code_link.h"
#include "runner/core/variables.h"
#include "runner/draw/draw_lifetime.h"
#include "runner/draw/primitives.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "runner/vm/debugger.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/debugger_wire.h"
#include "runner/world/draw_services.h"
#include "runner/world/instance.h"
#include "runner/shell/services/physics.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

namespace {

int32_t GlobalCount() {
  const CodeLinkDescriptor* d = Code_Descriptor();
  return d ? d->globalCount : Variable_Global_Count();
}

uint32_t Flag(bool b) { return b ? 1u : 0u; }

// A phy_* getter's answer, 0 when it cannot answer.
float PhysicsVar(CInstance* i, const char* name) {
  const PhysicsInterface& h = PhysicsServices();
  RValue v = MakeReal(0);
  if (!h.getVariable || !h.getVariable(i, name, ARRAY_INDEX_NONE, &v)) return 0;
  float f = static_cast<float>(RValue_ToReal(&v));
  RValue_Free(&v);
  return f;
}

// Radians as the record's degrees, over pi in single precision.
float Degrees(double radians) {
  constexpr double kPiSingle = static_cast<double>(3.14159265358979323846f);
  return static_cast<float>(radians * 180.0 / kPiSingle);
}

}  // namespace

void Debug_WriteGlobals(DebugWriter& out, bool asked) {
  VXObjectBase* g = Variable_Global_Object();
  if (!g) {
    out.U32(0);
    return;
  }
  Debug_WriteSlots(out, g->slots, asked, 0, std::min(GlobalCount(), g->slotCount));
}

// Every instance of the room, active or not: the room keeps the deactivated
// ones in a list of their own, taken out of the active list's order, so
// they follow the active ones, each list in its own order.
void Debug_WriteInstanceList(DebugWriter& out, bool asked) {
  uint32_t at = out.BeginCount();
  if (!asked || !g_WorldGame.room) return;
  uint32_t n = 0;
  for (InstanceChain* chain : {&g_WorldGame.room->active, &g_WorldGame.room->deactivatedList}) {
    for (CInstance* i = chain->head; i; i = i->next) {
      out.U32(static_cast<uint32_t>(i->id));
      out.U32(static_cast<uint32_t>(i->object_index));
      ++n;
    }
  }
  out.EndCount(at, n);
}

void Debug_WriteObjectProperties(DebugWriter& out, VXObjectBase* object, bool asked) {
  uint32_t at = out.BeginCount();
  if (!object || !asked) return;
  // A script object shows its own properties as scripts see them.
  if (JS_IsScriptObject(object)) {
    const int32_t count = JS_VisitOwnProperties(
        object,
        [](const char* name, const RValue* value, void* context) {
          auto* w = static_cast<DebugWriter*>(context);
          w->String(name);
          Debug_WriteValue(*w, value);
        },
        &out);
    out.EndCount(at, static_cast<uint32_t>(count));
    return;
  }
  uint32_t n = 0;
  // Compiled variables first, in slot order, then the ones added by name.
  for (int32_t s = 0; s < object->GameSlotCount(); ++s) {
    const RValue* v = object->HeldSlot(s);
    if (!v || v->Kind() == KIND_UNSET) continue;
    out.String(Code_Variable_GetName(nullptr, kVariKindInstance, kFirstInstanceId + s));
    Debug_WriteValue(out, v);
    ++n;
  }
  if (CVariableList* named = object->NamedVarsIfAny()) {
    for (int b = 0; b < CVariableList::kBuckets; ++b) {
      for (CVariable* v = named->Bucket(b); v; v = v->next) {
        if (v->key.Kind() == KIND_STRING) {
          out.String(RValue_GetText(&v->key));
        } else {
          out.String(Code_Variable_GetName(nullptr, kVariKindInstance, v->key.v32));
        }
        Debug_WriteValue(out, &v->value);
        ++n;
      }
    }
  }
  out.EndCount(at, n);
}

void Debug_WriteInstance(DebugWriter& out, CInstance* i) {
  i->UpdateBoundingBox();
  out.U32(static_cast<uint32_t>(i->id));
  out.U32(static_cast<uint32_t>(i->object_index));
  for (float f : {i->x, i->y, i->direction, i->friction, i->gravity, i->gravity_direction, i->hspeed, i->vspeed,
                  i->speed, i->xprevious, i->yprevious})
    out.F32(f);
  out.U32(static_cast<uint32_t>(i->sprite_index));
  out.F32(i->image_alpha);
  out.F32(i->image_angle);
  out.U32(i->image_blend);
  out.F32(i->image_index);
  out.U32(static_cast<uint32_t>(i->GetImageNumber()));
  out.F32(i->image_speed);
  out.F32(i->image_xscale);
  out.F32(i->image_yscale);
  for (int a = 0; a < kAlarmCount; ++a) out.U32(static_cast<uint32_t>(i->alarms[a]));
  out.U32(static_cast<uint32_t>(i->path_index));
  out.F32(i->path_position);
  out.F32(i->path_positionprevious);
  out.U32(static_cast<uint32_t>(i->path_endaction));
  out.F32(i->path_scale);
  out.F32(i->path_speed);
  out.F32(i->path_orientation);
  out.F32(i->xstart);
  out.F32(i->ystart);
  out.U32(Flag(i->persistent));
  out.F32(i->depth);
  out.U32(Flag(i->visible));
  out.S32(i->mask_index);
  out.U32(Flag(i->solid));
  out.S32(i->bbox_top);
  out.S32(i->bbox_bottom);
  out.S32(i->bbox_left);
  out.S32(i->bbox_right);
  const SpriteFacts* sprite = i->sprite_index >= 0 ? Sprite_Facts(i->sprite_index) : nullptr;
  if (sprite) {
    out.F32(static_cast<float>(sprite->width) * i->image_xscale);
    out.F32(static_cast<float>(sprite->height) * i->image_yscale);
    out.F32(static_cast<float>(sprite->xOrigin) * i->image_xscale);
    out.F32(static_cast<float>(sprite->yOrigin) * i->image_yscale);
  } else {
    for (int k = 0; k < 4; ++k) out.F32(0);
  }
  // The physics body: all zero without a body. Its flags, angle, spin,
  // inertia and mass come from the body itself, whichever world holds it;
  // the velocities, positions and centre of mass are what the phy_* getters
  // answer, 0 when they cannot (no physics world in the room).
  if (!i->physicsObject) {
    for (int k = 0; k < 18; ++k) out.U32(0);
  } else {
    PhysicsBodyFacts body;
    const auto facts = PhysicsServices().bodyFacts;
    const bool known = facts && facts(i, &body);
    out.U32(Flag(known && body.active));
    out.U32(Flag(known && body.fixedRotation));
    out.F32(Degrees(known ? body.angularVelocity : 0));
    for (const char* name : {"phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y",
                             "phy_position_x", "phy_position_y"})
      out.F32(PhysicsVar(i, name));
    out.F32(Degrees(known ? body.angle : 0));
    out.U32(Flag(known && body.bullet));
    out.F32(PhysicsVar(i, "phy_com_x"));
    out.F32(PhysicsVar(i, "phy_com_y"));
    out.U32(Flag(known && body.dynamic));
    out.U32(Flag(known && body.kinematic));
    out.F32(static_cast<float>(known ? body.inertia : 0));
    out.F32(static_cast<float>(known ? body.mass : 0));
    out.U32(Flag(known && !body.awake));
  }
  out.U32(static_cast<uint32_t>(i->timeline_index));
  out.U32(Flag(i->timeline_running));
  out.F32(i->timeline_speed);
  out.F32(i->timeline_position);
  out.U32(Flag(i->timeline_loop));
  int32_t count = std::min(Instance_SlotCount(), i->GameSlotCount());
  // The values by game slot, as the view lists them (a shallow view: nothing is released).
  std::vector<RValue> values(static_cast<size_t>(std::max(count, 0)), VXObjectBase::UnsetValue());
  for (int32_t s = 0; s < count; ++s) {
    if (const RValue* v = i->HeldSlot(s)) values[static_cast<size_t>(s)] = *v;
  }
  Debug_WriteSlots(out, count > 0 ? values.data() : i->slots, true, kFirstInstanceId, count);
}

void Debug_WriteCallStack(DebugWriter& out, bool asked) {
  if (!asked) {
    out.U32(kDebugNotAsked);
    return;
  }
  const DebugInterpreterHooks& vm = Debug_InterpreterHooks();
  if (vm.writeCallStack) {
    vm.writeCallStack(out);
    return;
  }
  // No interpreter: no running arguments and no frames.
  out.U32(0);
  out.U32(0);
}

void Debug_WriteRunnerState(DebugWriter& out, bool asked) {
  if (!asked) {
    out.U32(0);
    return;
  }
  out.U32(35);
  // The first eight cached render states, the draw colour (alpha, red,
  // green, blue from the top byte down), the draw alpha and whether 3D mode
  // is on.
  for (uint32_t state = 1; state <= 8; ++state) out.U32(g_GfxProcess.renderStates.GetRenderState(state));
  out.U32(Draw_CurrentARGB());
  out.U32(static_cast<uint32_t>(Draw_CurrentAlphaByte()));
  out.U32(g_GfxProcess.view.mode3D ? 1 : 0);
}

void Debug_WriteSurfaceList(DebugWriter& out, bool asked) {
  if (!asked) {
    out.U32(0);
    return;
  }
  const int32_t textures = GR_Texture_Count();
  out.S32(textures);
  if (textures <= 0) return;
  out.S32(g_DrawGame.room.appSurface.id);
  const uint32_t at = out.BeginCount();
  uint32_t n = 0;
  const auto& table = g_DrawGame.surfaces.table;
  for (int32_t id = 0; id < table.Count(); ++id) {
    if (!table.Get(id)) continue;
    out.U32(static_cast<uint32_t>(id));
    ++n;
  }
  out.EndCount(at, n);
}

void Debug_WriteRunningState(DebugWriter& out, int32_t flags) {
  Debug_WriteGlobals(out, flags & 8);
  Debug_WriteDsCounts(out);
  Debug_WriteInstanceList(out, flags & 1);
}

void Debug_WritePausedState(DebugWriter& out, int32_t flags) {
  const DebugInterpreterHooks& vm = Debug_InterpreterHooks();
  if (vm.running && vm.running() && vm.writeRunningCode) {
    vm.writeRunningCode(out, flags);
    Debug_WriteCallStack(out, flags & 64);
  } else {
    out.U64(~uint64_t{0});
  }
  Debug_WriteGlobals(out, flags & 8);
  Debug_TakeCapturedText(out);
  Debug_WriteDsCounts(out);
  Debug_WriteInstanceList(out, flags & 1);
  Debug_WriteRunnerState(out, flags & 2);
  Debug_WriteSurfaceList(out, flags & 4);
  Debug_TakePendingError(out);
}

uint32_t Debug_MemoryInUse(uint32_t replyBufferSize) {
  struct mallinfo2 m = mallinfo2();
  int64_t used = static_cast<int64_t>(m.uordblks) + static_cast<int64_t>(m.hblkhd);
  // What the link itself holds is left out: the reply buffer, the capture
  // buffer and the buffers the debug server's sockets receive into.
  used -= replyBufferSize;
  used -= Debug_CaptureCapacity();
  used -= static_cast<int64_t>(Debug_ServerReceiveBytes());
  return static_cast<uint32_t>(std::max<int64_t>(used, 0));
}
