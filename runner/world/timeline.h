// Timelines as the frame runs them: each moment is a time and the code that
// runs when an instance's timeline position passes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCode;
class CInstance;

struct TimelineMoment {
  int32_t time = 0;
  CCode* code = nullptr;  // owned (freed by Timeline_FreeCode); null for an empty moment
  // A moment added for a script: the script's index, run as a call of that
  // script with no arguments; -1 for a moment that runs its code as an event.
  int32_t script = -1;
  // Scripts added later at this moment's time, in the order they were added;
  // each runs, as a call with no arguments, after what the moment ran before.
  std::vector<int32_t> addedScripts{};
};

class CTimeline {
 public:
  CTimeline() = default;
  CTimeline(const CTimeline&) = delete;
  CTimeline& operator=(const CTimeline&) = delete;
  ~CTimeline();
  // Prepares each moment's code as the current event (a timeline moment, at
  // its time), for the texts of errors; a moment's code is linked when it is
  // made, so this always succeeds.
  bool Compile();
  std::string name;
  std::vector<TimelineMoment> moments;  // ascending times
};

void Timeline_ListReset(int32_t count);
void Timeline_Set(int32_t index, CTimeline* timeline);  // takes ownership
// Appends a timeline after the last index (takes ownership); its index.
int32_t Timeline_Add(CTimeline* timeline);
CTimeline* Timeline_Find(int32_t index);
int32_t Timeline_Count();  // slots, empty ones included
void Timeline_FreeAll();

// The timeline kind of the built-ins: an index naming no timeline is passed
// over without a message.
struct TimelineKind {
  using Item = CTimeline;
  static CTimeline* Find(int32_t index) { return Timeline_Find(index); }
};

// Deletes a moment's code; the code of a moment that is running goes once
// its run ends (a moment may clear or delete its own timeline).
void Timeline_FreeCode(CCode* code);

// Runs one moment with the event type 100000 and the moment's time as subtype:
// its code (or its script), then the scripts added to it.
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t momentIndex);
