// What the core needs to know about objects and the room's instances.
//
// Instances, objects and the object base live in the world, above the core;
// the variable stores and the with-statement reach them only through this
// interface, which the program installs with the core's table
// (CoreHostInterface::instances, core_host.h; tests install a fake).
#pragma once

#include <cstdint>

#include "runner/core/value.h"

class CInstance;
class VXObjectBase;
class CVariableList;

// The variables an object carries: a slot array (one slot per compiled
// variable) or, for objects without slots, a named-variable list.
struct VariableStorage {
  RValue* slots = nullptr;
  int32_t slotCount = 0;
  CVariableList* named = nullptr;
  // Set for an object that keeps only the slots its kind has written: game
  // slot s (s < gameSlots) is slots[own[s]] when own[s] is in range, and
  // reads as never assigned otherwise; a write goes through the directory's
  // WritableSlot.
  const int32_t* own = nullptr;
  int32_t gameSlots = 0;
  VXObjectBase* owner = nullptr;
};

// Which of an object's instances a walk visits.
enum class ObjectInstances {
  InstanceList,         // the object's instance list (own and descendants)
  PendingObjectChange,  // queued for an object change this stage, now belonging to the object
  PendingActivation,    // queued for activation
};

// Returns false to stop the walk.
using InstanceVisitor = bool (*)(CInstance* instance, void* context);

class InstanceDirectory {
 public:
  virtual ~InstanceDirectory() = default;

  // Every live instance (neither marked for destruction nor deactivated) of
  // the room's instance list, in list order.
  virtual void ForEachLiveInRoom(InstanceVisitor visit, void* context) = 0;
  // The instance with that id, or null when there is none or it is marked
  // for destruction. A deactivated instance is returned.
  virtual CInstance* FindInstance(int32_t id) = 0;
  virtual bool IsDeactivated(CInstance* instance) = 0;
  virtual bool ObjectExists(int32_t objectIndex) = 0;
  // Every live instance of an object in one of its instance groups, in order.
  virtual void ForEachLiveOfObject(int32_t objectIndex, ObjectInstances group, InstanceVisitor visit,
                                   void* context) = 0;

  // The object index of an instance, and an object's name ("<undefined>"
  // for an index that names no object).
  virtual int32_t ObjectIndexOf(CInstance* instance) = 0;
  virtual const char* ObjectName(int32_t objectIndex) = 0;

  virtual VXObjectBase* AsObject(CInstance* instance) = 0;
  // Null when the object is not an instance (the global object, a script object).
  virtual CInstance* AsInstance(VXObjectBase* object) = 0;
  virtual VariableStorage StorageOf(VXObjectBase* object) = 0;
  // Game slot s of an object whose storage has an own-index map, made when
  // it keeps none yet; null when s is out of range.
  virtual RValue* WritableSlot(VXObjectBase* object, int32_t slot) = 0;
};

// The installed directory (Core_InstallHost sets it); null while there is
// none (every lookup then finds nothing). Read on every variable access, so
// inline.
extern InstanceDirectory* g_InstanceDirectory;
inline InstanceDirectory* Instances_Directory() { return g_InstanceDirectory; }
