/*
 * Keeps a linked list of pending asynchronous work and turns each finished record into one game
 * event. A record links itself in when constructed; producers then move its status on, and the
 * walk in HandleAsyncEvents raises progress events while it reads and dispatches it once finished.
 * Dispatch asks the record's result callback for a map and a subtype, runs the event, then calls
 * the cleanup and deletes the record. The list head and the id counter are shared global state.
 */
#include "runner/net/async_requests.h"

#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/net/http.h"
#include "runner/net/net_hooks.h"
#include "runner/net/net_lifetime.h"

namespace {

struct PostedEvent {
  int32_t map;
  int32_t subtype;
  int32_t buffer;
};

int32_t PostedEvent_GetResult(HTTP_REQ_CONTEXT*, void* userData, int32_t* mapIndex) {
  auto* posted = static_cast<PostedEvent*>(userData);
  *mapIndex = posted->map;
  return posted->subtype;
}

void PostedEvent_Cleanup(HTTP_REQ_CONTEXT* record) {
  auto* posted = static_cast<PostedEvent*>(record->userData);
  if (!posted) return;
  DsMaps().Destroy(posted->map);
  if (posted->buffer >= 0) Buffer_Delete(posted->buffer);
  delete posted;
  record->userData = nullptr;
}

// Subtypes outside these ranges run no event: 66 passes the test for 60 or more in Dispatch but is
// refused here.
bool EventRuns(int32_t subtype) {
  return (subtype >= 60 && subtype <= 64) || subtype == 67 || (subtype >= 69 && subtype <= 75);
}

void RunEventWithMap(int32_t subtype, int32_t mapIndex) {
  Async_SetLoad(mapIndex);
  if (EventRuns(subtype)) Net_RunAsyncEvent(subtype, false);
}

void RaiseProgress(HTTP_REQ_CONTEXT* r) {
  Async_SetLoad(-1);
  const char* none = nullptr;
  int32_t index = CreateDsMap(5, "id", static_cast<double>(r->id), none, "status", 1.0, none, "url", 0.0,
                              r->hasUrl ? r->url.c_str() : "", "contentLength",
                              static_cast<double>(r->contentLength.load()), none, "sizeDownloaded",
                              static_cast<double>(r->received.load()), none);
  RunEventWithMap(kAsyncEventHttp, index);
  DsMapDestroy(index);
  Async_SetLoad(-1);
}

void Dispatch(HTTP_REQ_CONTEXT* r) {
  Async_SetLoad(-1);
  // Must precede the result callback, which may put headerMap into the event's map; the record's
  // destructor destroys the header map after the event.
  if (r->hasRawHeaders && r->headerMap < 0) HTTP_ParseResponseHeaders(r, r->rawHeaders.c_str());
  if (r->result) {
    int32_t mapIndex = -1;
    int32_t subtype = r->result(r, r->userData, &mapIndex);
    Async_SetLoad(mapIndex);
    if (subtype >= 60) RunEventWithMap(subtype, mapIndex);
    if (Async_GetLoad() >= 0) DsMaps().Destroy(Async_GetLoad());
  }
  Async_SetLoad(-1);
  if (r->cleanup) r->cleanup(r);
  delete r;
}

}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* u, int32_t capacity, AsyncResultFn resultFn, AsyncCleanupFn cleanupFn,
                                   void* user, bool append)
    : result(resultFn), cleanup(cleanupFn), userData(user), id(g_NetProcess.nextAsyncId++) {
  if (u) {
    url = u;
    hasUrl = true;
  }
  if (capacity > 0) data.assign(static_cast<size_t>(capacity), 0xFF);
  // Posted events keep their order: with A, B listed, appending C gives A, B, C, while a new
  // request D gives D, A, B, C.
  if (append && g_NetGame.asyncHead) {
    HTTP_REQ_CONTEXT* tail = g_NetGame.asyncHead;
    while (tail->next) tail = tail->next;
    tail->next = this;
  } else {
    next = g_NetGame.asyncHead;
    g_NetGame.asyncHead = this;
  }
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
  if (headerMap >= 0) DsMaps().Destroy(headerMap);
}

// Only peeks: a caller that reads the id before making its record must let nothing else take one
// in between.
int32_t Async_NextId() { return g_NetProcess.nextAsyncId; }
int32_t Async_TakeId() { return g_NetProcess.nextAsyncId++; }
HTTP_REQ_CONTEXT* Async_Head() { return g_NetGame.asyncHead; }

// Compares pointers without reading the record, so one that is no longer listed just gives false.
// Walking the links themselves spares the head a special case.
bool Async_Unlink(HTTP_REQ_CONTEXT* record) {
  HTTP_REQ_CONTEXT** link = &g_NetGame.asyncHead;
  while (*link && *link != record) link = &(*link)->next;
  if (!*link) return false;
  *link = record->next;
  record->next = nullptr;
  return true;
}

void PostAsyncEventWithMapAndBuffer(int32_t mapIndex, int32_t bufferIndex, int32_t subtype) {
  auto* posted = new PostedEvent{mapIndex, subtype, bufferIndex};
  auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, PostedEvent_GetResult, PostedEvent_Cleanup, posted, true);
  // Already finished, so the walk dispatches it without any step or worker.
  r->status = ASYNC_FINISHED;
}

void PostAsyncEventWithMap(int32_t mapIndex, int32_t subtype) { PostAsyncEventWithMapAndBuffer(mapIndex, -1, subtype); }

void HandleAsyncEvents() {
  if (auto purchases = Net_Hooks().purchases) purchases();
  if (auto callbacks = Net_Hooks().serviceCallbacks) callbacks();
  HTTP_Poll();
  HTTP_REQ_CONTEXT* previous = nullptr;
  HTTP_REQ_CONTEXT* current = g_NetGame.asyncHead;
  while (current) {
    HTTP_REQ_CONTEXT* successor = current->next;
    if (current->active) {
      if (current->step) current->step(current);
      // Status is read again after the step, so a record that its step finishes is dispatched in
      // this same pass.
      if (current->status == ASYNC_READING && current->result) RaiseProgress(current);
      if (current->status == ASYNC_FINISHED) {
        // Unlinked before Dispatch, which deletes the record; an event that walks the list can no
        // longer reach it.
        if (previous) {
          previous->next = successor;
        } else {
          g_NetGame.asyncHead = successor;
        }
        current->next = nullptr;
        Dispatch(current);
        // Events may have added or finished records: start again at the head.
        previous = nullptr;
        current = g_NetGame.asyncHead;
        continue;
      }
    }
    previous = current;
    current = successor;
  }
}

void Async_Clear() {
  while (g_NetGame.asyncHead) {
    HTTP_REQ_CONTEXT* r = g_NetGame.asyncHead;
    // The head moves on before the cleanup runs, so the list never holds a dying record. No events
    // are raised here.
    g_NetGame.asyncHead = r->next;
    if (r->cleanup) r->cleanup(r);
    delete r;
  }
}
