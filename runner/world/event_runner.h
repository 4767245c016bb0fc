// Running one found handler, and the handler of one object for one event
// found once for a pass over the object's instances. A pass runs these once
// per instance, so their common case is inline here, beside the world's
// state they read.
#pragma once

#include <cstdint>

#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/world_lifetime.h"

// Reports that PerformHandler met the nesting limit.
void PerformHandler_NestingFailure();

// PerformEvent once its handler is found: `handler` (not null) of object
// `owner` runs with the nesting limit and the current event set around it.
inline void PerformHandler(CInstance* self, CInstance* other, CEvent* handler, int32_t owner, int32_t type,
                           int32_t subtype) {
  if (++g_WorldGame.eventNesting > kEventNestingLimit) {
    PerformHandler_NestingFailure();
    --g_WorldGame.eventNesting;
    return;
  }
  const int32_t savedObject = g_WorldGame.eventObject, savedType = g_WorldGame.eventType,
                savedSubtype = g_WorldGame.eventSubtype;
  g_WorldGame.eventObject = owner;
  g_WorldGame.eventType = type;
  g_WorldGame.eventSubtype = subtype;
  handler->Execute(self, other);
  --g_WorldGame.eventNesting;
  g_WorldGame.eventObject = savedObject;
  g_WorldGame.eventType = savedType;
  g_WorldGame.eventSubtype = savedSubtype;
}

// The handler of one object for one event, found once for a pass over the
// object's instances and found again when the event tables changed. An
// instance whose object is not the one the handler was found for (changed
// during the stage, its lists not yet moved) is dispatched by its own object.
class ObjectEventRunner {
 public:
  ObjectEventRunner(const CObject* object, int32_t type, int32_t subtype)
      : m_object(object ? object->index : -1),
        m_type(type),
        m_subtype(subtype),
        m_version(g_WorldGame.listsVersion - 1) {}
  // PerformEvent(self, other, self->object_index, type, subtype).
  void Run(CInstance* self, CInstance* other) {
    if (self->object_index != m_object || m_version != g_WorldGame.listsVersion) return RunChecked(self, other);
    if (m_handler) PerformHandler(self, other, m_handler, m_owner, m_type, m_subtype);
  }
  // The handler (null: none) as of now.
  CEvent* Handler();

 private:
  // Run for an instance of another object, or once the event tables changed.
  void RunChecked(CInstance* self, CInstance* other);

  int32_t m_object, m_type, m_subtype;
  CEvent* m_handler = nullptr;
  int32_t m_owner = -1;
  uint64_t m_version = 0;
};
