// HTTP and HTTPS requests on worker threads, at most eight at a time; more
// wait in the asynchronous request list and start, longest-waiting first, as
// workers finish. The finished record is dispatched as an asynchronous HTTP
// event (Other 62) by the request list's walk. Every request ends: a total
// time limit applies to each, and teardown abandons the running ones.
#pragma once

#include <cstdint>
#include <string>

#include "platform/net/http_os.h"
#include "runner/net/async_requests.h"

inline constexpr int32_t kHttpMaxWorkers = 8;
inline constexpr int32_t kHttpReplyCapacity = 131072;
// The canonical (escaped) form of a request's URL is built in a text of this
// many bytes, its terminating zero included: a longer URL cannot be taken
// apart and the request fails before it connects.
inline constexpr size_t kHttpUrlCapacity = 2048;

enum class HttpKind { Get, Post, Request };

// What one request may cost. 0 takes the transfer settings' value.
struct HttpLimits {
  int32_t totalMs = 0;          // the whole transfer, redirects included
  int64_t maxReplyBytes = 0;    // a longer reply is refused: nothing is delivered
  bool followRedirects = true;  // false for a request that carries a secret
};

// The requests made while a scope lives (by the HTTP built-ins too) take its
// limits; scopes nest, the innermost counts. Main thread only.
class HttpLimitsScope {
 public:
  explicit HttpLimitsScope(const HttpLimits& limits);
  ~HttpLimitsScope();
  HttpLimitsScope(const HttpLimitsScope&) = delete;
  HttpLimitsScope& operator=(const HttpLimitsScope&) = delete;

 private:
  HttpLimits m_outer;
};

class HTTP_REQ_CONTEXT_WIN32 : public HTTP_REQ_CONTEXT {
 public:
  HTTP_REQ_CONTEXT_WIN32(const char* url, HttpKind kind, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData);
  // A raw body of `length` bytes (0 or more), or a zero-terminated text
  // (length below 0). The data buffer grows to hold a longer body.
  void SetBody(const uint8_t* body, int32_t length);

  HttpKind httpKind;
  HttpLimits limits;  // the scope's at the time the record was made
  int32_t bodyLength = 0;
  // "<operation>: <message>\n" of the request's failure (at most 511
  // characters), empty when there was none.
  std::string errorText;
  // The same for a URL that could not be taken apart, which goes to the
  // debug console as it stands when the worker is reaped.
  std::string urlError;
};

class HTTP_REQ_CONTEXT_FULL : public HTTP_REQ_CONTEXT_WIN32 {
 public:
  HTTP_REQ_CONTEXT_FULL(const char* url, const char* method, const char* headers, AsyncResultFn result,
                        AsyncCleanupFn cleanup, void* userData);
  std::string method;
  std::string headers;
};

// Makes the transfer library ready for the program's requests (at once once
// it is). When it cannot start, "InternetOpen: <why>" goes to the debug
// console and the answer is false; the next request tries again.
bool HTTP_Open();

// Each returns whether the worker table took the record (started, or failed
// to start and removed); false means it is queued, or that HTTP_Open failed,
// in which case no record is made and the user data stays the caller's.
bool HTTP_Get(const char* url, int32_t unused, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData);
bool HTTP_Post(const char* url, const char* body, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData);
bool HTTP_Request(const char* url, const char* method, const char* headers, const uint8_t* body, AsyncResultFn result,
                  AsyncCleanupFn cleanup, void* userData, int32_t bodyLength);

// Reaps finished workers (their records become finished) and starts queued
// requests. Called by the asynchronous stage before the walk.
void HTTP_Poll();
// Unlinks a record, runs its cleanup (which frees its user data; no event
// ran) and deletes it; nothing when it is not in the list.
void HTTP_RemoveRequest(HTTP_REQ_CONTEXT* record);
// Abandons every running transfer and waits for its worker, which takes a
// fraction of a second whatever the site does (program end; tests).
void HTTP_Shutdown();
int32_t HTTP_RunningWorkers();

// Transfer limits and time-outs.
platform::http::Settings& HTTP_Settings();

// A new map of the raw header text: lines split at runs of CR and LF; a line
// holding ": " gives a key and a value (both strings); other lines are
// skipped; a repeated key keeps its first value. -1 for no text.
int32_t HttpHeaders_ToMap(const char* text);
// Gives the record the map of its raw header text (main thread only: the
// map table is not shared with the workers).
void HTTP_ParseResponseHeaders(HTTP_REQ_CONTEXT* record, const char* text);
