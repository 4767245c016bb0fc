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
  CCode* code = nullptr;  // owned; null for an empty moment
};

class CTimeline {
 public:
  CTimeline() = default;
  CTimeline(const CTimeline&) = delete;
  CTimeline& operator=(const CTimeline&) = delete;
  ~CTimeline();
  std::string name;
  std::vector<TimelineMoment> moments;  // ascending times
};

void Timeline_ListReset(int32_t count);
void Timeline_Set(int32_t index, CTimeline* timeline);  // takes ownership
CTimeline* Timeline_Find(int32_t index);
int32_t Timeline_Count();  // slots, empty ones included
void Timeline_FreeAll();

// Runs one moment with the event type 100000 and the moment's time as subtype.
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t momentIndex);
