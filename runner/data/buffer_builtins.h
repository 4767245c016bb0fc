// The buffer built-ins and the asynchronous save/load groups.
#pragma once

#include <cstdint>
#include <string>

// Registers the 34 buffer_* built-ins (in their fixed order).
void InitBufferFunctions();

// A request the asynchronous request list runs in the frame's asynchronous
// stage: Step performs the work, Result builds the event's map and answers
// the Other-event subtype to run with it.
class DataAsyncRequest {
 public:
  virtual ~DataAsyncRequest() = default;
  virtual void Step() = 0;
  virtual int32_t Result(int32_t* mapIndex) = 0;
  int32_t id = -1;
};

// The request list takes the request over and answers its id. Without an
// installed list, requests wait in a queue of this module that
// Data_RunAsyncRequests works through.
using DataAsyncPostFn = int32_t (*)(DataAsyncRequest* request);
void Data_SetAsyncPoster(DataAsyncPostFn fn);
int32_t Data_PostAsync(DataAsyncRequest* request);
// Runs every waiting request: Step, then Result, then `dispatch` (map index,
// subtype); the map is destroyed afterwards.
void Data_RunAsyncRequests(void (*dispatch)(int32_t mapIndex, int32_t subtype));

// Forgets the open group and the pending entries (runner teardown, tests).
void Buffer_ResetAsyncGroups();

// The save dialog's settings buffer_async_group_option stores. They last for
// the life of the process; nothing in the runner acts on them.
struct BufferGroupOptions {
  std::string subtitle, slotTitle;
  bool showDialog = false;
  int32_t padIndex = 0;
  int32_t slotSize = 0;
};
const BufferGroupOptions& Buffer_GroupOptions();
