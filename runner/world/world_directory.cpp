// The core's view of instances and objects (variable reads by target and
// the with-statement).
#include "runner/world/world.h"

#include "runner/core/instance_directory.h"
#include "runner/world/frame.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

namespace {

// Holds no data of its own: each call reads the world as it is at that moment, so one shared
// object serves every game. In the walks, a visitor that returns false ends the walk at once.
class WorldDirectory final : public InstanceDirectory {
 public:
  void ForEachLiveInRoom(InstanceVisitor visit, void* context) override {
    if (!g_WorldGame.room) return;
    for (CInstance* i = g_WorldGame.room->active.head; i;) {
      // The next link is read before the visit, because the visitor may unlink this instance.
      CInstance* next = i->next;
      if (i->Live() && !visit(i, context)) return;
      i = next;
    }
  }
  CInstance* FindInstance(int32_t id) override {
    CInstance* i = Instance_Find(id);
    // An instance waiting for removal still exists in memory but counts as gone.
    return i && !i->pendingRemoval ? i : nullptr;
  }
  bool IsDeactivated(CInstance* instance) override { return instance->deactivated; }
  bool ObjectExists(int32_t objectIndex) override { return Object_Find(objectIndex) != nullptr; }
  void ForEachLiveOfObject(int32_t objectIndex, ObjectInstances group, InstanceVisitor visit, void* context) override {
    CObject* o = Object_Find(objectIndex);
    if (!o) return;
    if (group != ObjectInstances::InstanceList) {
      const std::vector<CInstance*>& queue = group == ObjectInstances::PendingObjectChange ? Pending_ObjectChanges()
                                                                                           : Pending_Activations();
      // The size is read again each round and entries are reached by index, so a visitor may
      // append to the queue: the new entries are visited too, and a reallocation does no harm.
      for (size_t k = 0; k < queue.size(); ++k) {
        CInstance* i = queue[k];
        // The queue mixes instances of different objects, so each is matched by its own object or
        // an ancestor of it. The object's own list below needs no such test.
        bool belongs = i->object_index == objectIndex || (i->object && i->object->IsDescendantOf(objectIndex));
        if (belongs && i->Live() && !visit(i, context)) return;
      }
      return;
    }
    for (InstanceNode* n = o->allInstances.head; n;) {
      InstanceNode* next = n->next;
      if (n->instance->Live() && !visit(n->instance, context)) return;
      n = next;
    }
  }
  int32_t ObjectIndexOf(CInstance* instance) override { return instance->object_index; }
  const char* ObjectName(int32_t objectIndex) override {
    CObject* o = Object_Find(objectIndex);
    return o ? o->name.c_str() : "<undefined>";
  }
  VXObjectBase* AsObject(CInstance* instance) override { return instance; }
  CInstance* AsInstance(VXObjectBase* object) override {
    // The kind tag must be checked first, since static_cast itself verifies nothing; null gives
    // null.
    return object && object->kind == kObjectKindInstance ? static_cast<CInstance*>(object) : nullptr;
  }
  VariableStorage StorageOf(VXObjectBase* object) override {
    if (!object) return {};
    // An object with a layout hands out its held values with the layout's own table, the game slot
    // count and itself; one without hands out its plain slot array. Named variables go with both,
    // and null gives an empty storage.
    if (object->layout) {
      return {object->held, object->heldCount, object->NamedVars(), object->layout->own.data(), object->GameSlotCount(),
              object};
    }
    return {object->slots, object->slotCount, object->NamedVars()};
  }
  RValue* WritableSlot(VXObjectBase* object, int32_t slot) override {
    return object ? object->WriteSlot(slot) : nullptr;
  }
};

WorldDirectory g_directory;

}  // namespace

InstanceDirectory* World_InstanceDirectory() { return &g_directory; }
