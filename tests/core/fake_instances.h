// A small stand-in for the room's instances, installed as the core's
// InstanceDirectory by the variable and with-statement tests. Instances and
// objects are opaque to the core, so a FakeObject is handed out as both.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "runner/core/instance_directory.h"
#include "runner/core/variables.h"

struct FakeObject {
  int32_t id = 0;
  int32_t objectIndex = 0;
  bool destroyed = false;
  bool deactivated = false;
  std::vector<RValue> slots;  // empty: the object keeps its variables by name
  CVariableList named;

  // With a slotCount of 0 slots stays empty, and StorageOf then offers the named list with no slot
  // array. Otherwise each slot starts as the value MakeUnset gives.
  explicit FakeObject(int32_t id_, int32_t objectIndex_ = 0, int slotCount = 0)
      : id(id_), objectIndex(objectIndex_), slots(slotCount, MakeUnset()) {}
  // The slots' values are released here, so a value put into slots belongs to this object from
  // then on.
  ~FakeObject() {
    for (RValue& v : slots) RValue_Release(&v);
  }
  bool Live() const { return !destroyed && !deactivated; }
  // The core sees this address under a different type, and Fake casts it back; neither handle may
  // be dereferenced as a real CInstance or VXObjectBase.
  CInstance* AsInstance() { return reinterpret_cast<CInstance*>(this); }
  VXObjectBase* AsObject() { return reinterpret_cast<VXObjectBase*>(this); }
};

inline FakeObject* Fake(CInstance* i) { return reinterpret_cast<FakeObject*>(i); }
inline FakeObject* Fake(VXObjectBase* o) { return reinterpret_cast<FakeObject*>(o); }

// Holds plain pointers and deletes none of them, so the test keeps its FakeObjects alive for as
// long as the directory lists them.
class FakeDirectory : public InstanceDirectory {
 public:
  std::vector<FakeObject*> room;  // the room's instance list, in order
  struct Groups {
    std::vector<FakeObject*> list, pendingChange, pendingActivation;
  };
  // An entry makes its index exist even when its three lists are empty.
  std::map<int32_t, Groups> objects;  // objects that exist, by index
  std::map<int32_t, const char*> objectNames;
  VXObjectBase* notAnInstance = nullptr;

  // A visitor that returns false ends the walk. It must not add to or remove from room meanwhile,
  // as that could invalidate the loop's iterators.
  void ForEachLiveInRoom(InstanceVisitor visit, void* context) override {
    for (FakeObject* o : room) {
      if (o->Live() && !visit(o->AsInstance(), context)) return;
    }
  }
  // A deactivated instance is still found; a destroyed one is skipped, so a later entry with the
  // same id can answer instead.
  CInstance* FindInstance(int32_t id) override {
    for (FakeObject* o : room) {
      if (o->id == id && !o->destroyed) return o->AsInstance();
    }
    return nullptr;
  }
  bool IsDeactivated(CInstance* instance) override { return Fake(instance)->deactivated; }
  bool ObjectExists(int32_t objectIndex) override { return objects.contains(objectIndex); }
  void ForEachLiveOfObject(int32_t objectIndex, ObjectInstances group, InstanceVisitor visit, void* context) override {
    auto it = objects.find(objectIndex);
    if (it == objects.end()) return;
    // A group that is neither InstanceList nor PendingObjectChange reads pendingActivation.
    const std::vector<FakeObject*>& list = group == ObjectInstances::InstanceList ? it->second.list
                                           : group == ObjectInstances::PendingObjectChange
                                               ? it->second.pendingChange
                                               : it->second.pendingActivation;
    for (FakeObject* o : list) {
      if (o->Live() && !visit(o->AsInstance(), context)) return;
    }
  }
  int32_t ObjectIndexOf(CInstance* instance) override { return Fake(instance)->objectIndex; }
  const char* ObjectName(int32_t objectIndex) override {
    auto it = objectNames.find(objectIndex);
    return it == objectNames.end() ? "<undefined>" : it->second;
  }
  VXObjectBase* AsObject(CInstance* instance) override { return reinterpret_cast<VXObjectBase*>(instance); }
  CInstance* AsInstance(VXObjectBase* object) override {
    return object == notAnInstance ? nullptr : reinterpret_cast<CInstance*>(object);
  }
  VariableStorage StorageOf(VXObjectBase* object) override {
    FakeObject* o = Fake(object);
    return {o->slots.empty() ? nullptr : o->slots.data(), static_cast<int32_t>(o->slots.size()), &o->named};
  }
  RValue* WritableSlot(VXObjectBase*, int32_t) override { return nullptr; }
};
