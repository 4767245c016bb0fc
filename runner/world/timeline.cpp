#include "runner/world/timeline.h"

#include <algorithm>
#include <vector>

#include "runner/core/code_link.h"
#include "runner/core/id_pool.h"
#include "runner/shell/run_state.h"
#include "runner/world/object.h"
#include "runner/world/world_lifetime.h"

namespace {
// A package's timelines keep their indices (empty entries are free ids); a
// timeline made at run time takes the lowest free one.
IdPool<CTimeline, id_pool::GrowBy<16>>& g_timelines = g_WorldGame.timelines;
// The codes of the moments being run (innermost last), and those of them
// freed meanwhile, deleted when their last run ends.
std::vector<CCode*>& g_running = g_WorldGame.runningMoments;
std::vector<CCode*>& g_freedWhileRunning = g_WorldGame.momentsFreedWhileRunning;

bool Contains(const std::vector<CCode*>& codes, const CCode* code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}
}  // namespace

void Timeline_FreeCode(CCode* code) {
  if (!code) return;
  if (!Contains(g_running, code)) {
    delete code;
  } else if (!Contains(g_freedWhileRunning, code)) {
    g_freedWhileRunning.push_back(code);
  }
}

CTimeline::~CTimeline() {
  for (TimelineMoment& m : moments) Timeline_FreeCode(m.code);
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
  CCode* const code = m.code;
  g_running.push_back(code);
  CEvent event(nullptr);
  event.code = code;  // borrowed for the run
  event.Execute(self, other);
  event.code = nullptr;
  g_running.pop_back();
  if (!Contains(g_running, code)) {
    auto freed = std::find(g_freedWhileRunning.begin(), g_freedWhileRunning.end(), code);
    if (freed != g_freedWhileRunning.end()) {
      g_freedWhileRunning.erase(freed);
      delete code;
    }
  }
  g_World.eventObject = savedObject;
  g_World.eventType = savedType;
  g_World.eventSubtype = savedSubtype;
}
