// The asynchronous request list: work that finishes outside the frame's own
// logic (an HTTP reply, a dialog answer, a save or load, a posted result)
// reaches the game as an asynchronous Other event with `async_load` holding
// a map that describes it. Records created by constructors go to the head of
// the list, posted events to the tail; the frame's asynchronous stage walks
// the list once per frame (HandleAsyncEvents).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class HTTP_REQ_CONTEXT;

// Builds the event's map, stores its index through the third argument and
// returns the Other-event subtype to run (below 60 runs nothing).
using AsyncResultFn = int32_t (*)(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapIndex);
using AsyncCleanupFn = void (*)(HTTP_REQ_CONTEXT* record);
using AsyncStepFn = void (*)(HTTP_REQ_CONTEXT* record);

// Request states.
enum AsyncStatus : int32_t {
  ASYNC_CREATED = 1,
  ASYNC_READING = 3,
  ASYNC_SENDING = 5,
  ASYNC_SENDING_POST = 6,
  ASYNC_FINISHED = 7,
  ASYNC_QUEUED_POST = 8,
  ASYNC_QUEUED_GET = 9,
  ASYNC_QUEUED_REQUEST = 10,
};

class HTTP_REQ_CONTEXT {
 public:
  // Takes the next id; a data buffer of `capacity` bytes set to 0xFF (none
  // for 0 or less); linked at the head, or at the tail when `append` is set
  // and the list is not empty.
  HTTP_REQ_CONTEXT(const char* url, int32_t capacity, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData,
                   bool append);
  HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
  HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;
  // Destroys the header map. Does not unlink: whoever deletes a record
  // unlinks it first.
  virtual ~HTTP_REQ_CONTEXT();

  int32_t Capacity() const { return static_cast<int32_t>(data.size()); }
  const char* Url() const { return hasUrl ? url.c_str() : nullptr; }

  HTTP_REQ_CONTEXT* next = nullptr;
  bool active = true;
  // Written by an HTTP worker while the main thread reads it.
  std::atomic<int32_t> status{ASYNC_CREATED};
  AsyncResultFn result = nullptr;
  AsyncCleanupFn cleanup = nullptr;
  AsyncStepFn step = nullptr;
  void* userData = nullptr;
  std::string url;
  bool hasUrl = false;
  int32_t id = 0;
  std::atomic<int32_t> httpStatus{200};
  int32_t headerMap = -1;
  int32_t kind = 0;
  std::vector<uint8_t> data;
  std::atomic<int32_t> received{0};
  std::atomic<int32_t> contentLength{-1};
  // The reply's raw header block, turned into the header map on the main
  // thread before the result callback runs (the map table is not shared).
  std::string rawHeaders;
  bool hasRawHeaders = false;
};

// The id the next record will take.
int32_t Async_NextId();
// Takes the next id for a request that makes no record of its own.
int32_t Async_TakeId();
HTTP_REQ_CONTEXT* Async_Head();
// Unlinks a record (false when it is not in the list).
bool Async_Unlink(HTTP_REQ_CONTEXT* record);

// Posts a finished result: the map is destroyed after the event.
void PostAsyncEventWithMap(int32_t mapIndex, int32_t subtype);
// The same; the buffer is deleted after the event as well.
void PostAsyncEventWithMapAndBuffer(int32_t mapIndex, int32_t bufferIndex, int32_t subtype);

// The frame's asynchronous stage: the work the program runs before the walk
// (NetHooks), HTTP_Poll, then the walk.
void HandleAsyncEvents();

// Deletes every record (program end; tests). HTTP workers must be done.
void Async_Clear();
