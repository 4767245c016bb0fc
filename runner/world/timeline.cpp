#include "runner/world/timeline.h"

#include "runner/core/code_link.h"
#include "runner/core/id_pool.h"
#include "runner/shell/run_state.h"
#include "runner/world/object.h"

namespace {
// A package's timelines keep their indices (empty entries are free ids); a
// timeline made at run time takes the lowest free one.
IdPool<CTimeline, id_pool::GrowBy<16>> g_timelines;
}

CTimeline::~CTimeline() {
  for (TimelineMoment& m : moments) delete m.code;
}

void Timeline_ListReset(int32_t count) {
  g_timelines.Reset();
  g_timelines.Extend(count);
}

void Timeline_Set(int32_t index, CTimeline* timeline) {
  if (index < 0) {
    delete timeline;
    return;
  }
  g_timelines.Put(index, timeline);
}

int32_t Timeline_Add(CTimeline* timeline) { return g_timelines.Insert(timeline); }

CTimeline* Timeline_Find(int32_t index) { return g_timelines.Get(index); }

int32_t Timeline_Count() { return g_timelines.Count(); }

void Timeline_FreeAll() { g_timelines.Reset(); }

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t momentIndex) {
  if (g_Run.newRoom != kNewRoomNone) return;
  CTimeline* t = Timeline_Find(timelineIndex);
  if (!t || momentIndex < 0 || static_cast<size_t>(momentIndex) >= t->moments.size()) return;
  const TimelineMoment& m = t->moments[momentIndex];
  const int32_t savedObject = g_World.eventObject, savedType = g_World.eventType, savedSubtype = g_World.eventSubtype;
  g_World.eventObject = timelineIndex;
  g_World.eventType = kEventTimeline;
  g_World.eventSubtype = m.time;
  CEvent event(nullptr);
  event.code = m.code;  // borrowed for the run
  event.Execute(self, other);
  event.code = nullptr;
  g_World.eventObject = savedObject;
  g_World.eventType = savedType;
  g_World.eventSubtype = savedSubtype;
}
