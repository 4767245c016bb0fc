#include "runner/world/timeline.h"

#include "runner/core/code_link.h"
#include "runner/shell/run_state.h"
#include "runner/world/object.h"

namespace {
std::vector<CTimeline*> g_timelines;
}

CTimeline::~CTimeline() {
  for (TimelineMoment& m : moments) delete m.code;
}

void Timeline_ListReset(int32_t count) {
  Timeline_FreeAll();
  g_timelines.assign(count > 0 ? static_cast<size_t>(count) : 0, nullptr);
}

void Timeline_Set(int32_t index, CTimeline* timeline) {
  if (index < 0) {
    delete timeline;
    return;
  }
  if (static_cast<size_t>(index) >= g_timelines.size()) g_timelines.resize(index + 1, nullptr);
  delete g_timelines[index];
  g_timelines[index] = timeline;
}

CTimeline* Timeline_Find(int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < g_timelines.size() ? g_timelines[index] : nullptr;
}

int32_t Timeline_Count() { return static_cast<int32_t>(g_timelines.size()); }

void Timeline_FreeAll() {
  for (CTimeline*& t : g_timelines) {
    delete t;
    t = nullptr;
  }
  g_timelines.clear();
}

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
