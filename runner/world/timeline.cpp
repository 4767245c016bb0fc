/*
 * Keeps timelines in the game's indexed pool and runs single moments of them as the current event.
 * PerformTimelineMoment sets the shared event fields, runs the moment's code or script, then its
 * added scripts, and puts the fields back. Running code may clear or delete its own timeline, so
 * two shared lists tie running and freeing together: one names the code now running, the other the
 * code whose deletion waits for that run to end.
 */
#include "runner/world/timeline.h"

#include <algorithm>
#include <vector>

#include "runner/core/code_link.h"
#include "runner/core/id_pool.h"
#include "runner/shell/run_state.h"
#include "runner/world/object.h"
#include "runner/world/script_list.h"
#include "runner/world/world_lifetime.h"

namespace {

bool Contains(const std::vector<CCode*>& codes, const CCode* code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}
}  // namespace

void Timeline_FreeCode(CCode* code) {
  if (!code) return;
  if (!Contains(g_WorldGame.runningMoments, code)) {
    delete code;
  } else if (!Contains(g_WorldGame.momentsFreedWhileRunning, code)) {
    // A repeated request adds no second entry: RunMomentCode erases just one, and a leftover would
    // point at deleted code.
    g_WorldGame.momentsFreedWhileRunning.push_back(code);
  }
}

CTimeline::~CTimeline() {
  for (TimelineMoment& m : moments) Timeline_FreeCode(m.code);
}

void Timeline_ListReset(int32_t count) {
  g_WorldGame.timelines.Reset();
  g_WorldGame.timelines.Extend(count);
}

void Timeline_Set(int32_t index, CTimeline* timeline) {
  // Ownership has already passed to this call, so a timeline that cannot be stored is deleted
  // here.
  if (index < 0) {
    delete timeline;
    return;
  }
  g_WorldGame.timelines.Put(index, timeline);
}

int32_t Timeline_Add(CTimeline* timeline) { return g_WorldGame.timelines.Insert(timeline); }

CTimeline* Timeline_Find(int32_t index) { return g_WorldGame.timelines.Get(index); }

int32_t Timeline_Count() { return g_WorldGame.timelines.Count(); }

void Timeline_FreeAll() { g_WorldGame.timelines.Reset(); }

bool CTimeline::Compile() {
  g_WorldGame.eventType = kEventTimeline;
  // Moments at 0, 30 and 60 leave 60 as the subtype; a timeline without moments leaves the earlier
  // subtype.
  for (const TimelineMoment& m : moments) g_WorldGame.eventSubtype = m.time;
  return true;
}

namespace {

// A script call has argument registers of its own, none of them set.
void RunMomentScript(int32_t script, CInstance* self, CInstance* other) {
  RValue result = MakeUndefined();
  Script_Perform(script, self, other, 0, nullptr, &result, nullptr);
  RValue_Release(&result);
}

// Runs a moment's code as the current event; the code outlives a moment that
// frees it while it runs.
void RunMomentCode(CCode* code, CInstance* self, CInstance* other) {
  g_WorldGame.runningMoments.push_back(code);
  CEvent event(nullptr);
  event.code = code;  // borrowed for the run
  event.Execute(self, other);
  event.code = nullptr;
  g_WorldGame.runningMoments.pop_back();
  // A nested run of the same code leaves an outer entry on the stack, so only the outermost run
  // carries out a waiting deletion.
  if (!Contains(g_WorldGame.runningMoments, code)) {
    auto freed = std::find(g_WorldGame.momentsFreedWhileRunning.begin(), g_WorldGame.momentsFreedWhileRunning.end(),
                           code);
    if (freed != g_WorldGame.momentsFreedWhileRunning.end()) {
      g_WorldGame.momentsFreedWhileRunning.erase(freed);
      delete code;
    }
  }
}

}  // namespace

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t momentIndex) {
  // Tested on entry only: a moment that itself asks for a new room still runs its added scripts.
  if (g_Run.newRoom != kNewRoomNone) return;
  CTimeline* t = Timeline_Find(timelineIndex);
  if (!t || momentIndex < 0 || static_cast<size_t>(momentIndex) >= t->moments.size()) return;
  // This refers into the timeline's own vector, so it must not be read once the code or script has
  // started.
  const TimelineMoment& m = t->moments[momentIndex];
  const int32_t savedObject = g_WorldGame.eventObject, savedType = g_WorldGame.eventType,
                savedSubtype = g_WorldGame.eventSubtype;
  g_WorldGame.eventObject = timelineIndex;
  g_WorldGame.eventType = kEventTimeline;
  g_WorldGame.eventSubtype = m.time;
  // The moment may change or free its timeline while it runs, so what runs
  // after its code is taken now.
  const std::vector<int32_t> added = m.addedScripts;
  if (m.script >= 0) {
    RunMomentScript(m.script, self, other);
  } else {
    RunMomentCode(m.code, self, other);
  }
  for (int32_t script : added) RunMomentScript(script, self, other);
  g_WorldGame.eventObject = savedObject;
  g_WorldGame.eventType = savedType;
  g_WorldGame.eventSubtype = savedSubtype;
}
