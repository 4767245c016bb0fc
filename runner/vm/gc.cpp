#include "runner/vm/gc.h"

#include <vector>

#include "runner/core/variables.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/world/object_base.h"
#include "runner/world/world_lifetime.h"

namespace {

struct Marks {
  std::vector<uint8_t> reached;
};

void Visit(VXObjectBase* object, void* context) {
  if (!object) return;
  auto* marks = static_cast<Marks*>(context);
  VXObjectBase::GCVisit(object, marks->reached.data(), static_cast<int32_t>(marks->reached.size()));
}

// Instances are never collected here (their rooms free them), so every one
// is a root: active, deactivated and those kept by persistent rooms.
void VisitInstances(Marks* marks) {
  const int32_t n = ObjectTable_Capacity();
  for (int32_t i = 0; i < n; ++i) {
    VXObjectBase* o = ObjectTable_Get(i);
    if (o && o->kind == kObjectKindInstance) Visit(o, marks);
  }
}

// Locals of runs still on the native stack (a collection asked for from
// script code) are kept too, with the locals saved in their call frames.
void VisitRunningCode(Marks* marks) {
  for (VMContext* ctx = g_VMProcess.call.context; ctx; ctx = ctx->outer) {
    Visit(ctx->locals, marks);
    for (uint8_t* frame = ctx->frame; frame;) {
      const VMFrame f = vm::Load<VMFrame>(frame);
      if (!f.codeBuffer) break;
      Visit(f.locals, marks);
      Visit(f.argumentsObject, marks);
      frame = f.previousFrame >= 0 ? ctx->AtDistance(f.previousFrame) : nullptr;
    }
  }
}

}  // namespace

bool GC_Collect(VXObjectBase* object) {
  if (!g_VMGame.objectModel.enabled) return false;
  ++g_WorldProcess.gcGeneration;
  Marks marks;
  marks.reached.assign(static_cast<size_t>(ObjectTable_Capacity()), 0);
  Visit(Variable_Global_Object(), &marks);
  Visit(g_VMGame.objectModel.scopeChainHead, &marks);
  VisitInstances(&marks);
  VisitRunningCode(&marks);
  if (object) {
    const int32_t index = object->tableIndex;
    return index < 0 || index >= static_cast<int32_t>(marks.reached.size()) || marks.reached[index] == 0;
  }
  for (size_t i = 0; i < marks.reached.size(); ++i) {
    if (marks.reached[i]) continue;
    VXObjectBase* candidate = ObjectTable_Get(static_cast<int32_t>(i));
    // Instances belong to their room, which destroys them; only plain script
    // objects are reclaimed here.
    if (candidate && candidate->kind != kObjectKindInstance) VXObjectBase::Free(candidate);
  }
  return false;
}
