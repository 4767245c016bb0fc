#include "runner/net/http.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <strings.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "runner/core/console.h"
#include "runner/data/ds.h"
#include "runner/net/net_hooks.h"
#include "runner/net/net_lifetime.h"

namespace ph = platform::http;

namespace {

// A copy whose web site does not answer (no site configured, no network)
// fails the same requests all the time. Each kind of failure (its text with
// the numbers left out) is reported once, then at most once a minute with
// the number of those that went unreported in between.
constexpr int64_t kRepeatReportMicros = 60'000'000;
constexpr size_t kFailureKindsKept = 64;

std::string KindOf(const std::string& text) {
  std::string kind;
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit) kind += c;
    else if (kind.empty() || kind.back() != '#') kind += '#';
  }
  return kind;
}

// Writes the text of a failure (which ends in its own line ends) to the
// debug console: as it stands, or without its line ends and with the count
// of those left unreported.
void ReportFailure(const std::string& line) {
  const int64_t now = Net_Now();
  if (g_NetGame.failureKinds.size() >= kFailureKindsKept && !g_NetGame.failureKinds.contains(KindOf(line)))
    g_NetGame.failureKinds.clear();
  auto [it, first] = g_NetGame.failureKinds.try_emplace(KindOf(line));
  HttpFailureKind& kind = it->second;
  if (!first && now - kind.reported < kRepeatReportMicros) {
    ++kind.unreported;
    return;
  }
  if (kind.unreported > 0) {
    std::string_view text(line);
    while (text.ends_with('\n')) text.remove_suffix(1);
    g_Console.debug->Output("%.*s (and %d more like it since the last report)\n", static_cast<int>(text.size()),
                            text.data(), kind.unreported);
  } else {
    g_Console.debug->Output("%s", line.c_str());
  }
  kind.reported = now;
  kind.unreported = 0;
}

// The text of a failed operation as the record keeps it: "<operation>:
// <message>\n", cut to 511 characters.
std::string FailureText(const char* operation, const std::string& message) {
  std::string text = std::string(operation) + ": " + message + "\n";
  if (text.size() > 511) text.resize(511);
  return text;
}

// Fills the record as the reply arrives. Runs on the worker thread and
// touches only its own record.
class RecordReceiver : public ph::Receiver {
 public:
  explicit RecordReceiver(HTTP_REQ_CONTEXT_WIN32* r) : m_record(r) {}

  void OnResponse(long status, int64_t length) override {
    m_record->httpStatus = static_cast<int32_t>(status);
    m_record->status = ASYNC_READING;
    if (length >= 0) {
      // The transfer layer refuses lengths above the reply cap before this.
      int32_t announced = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX - 1));
      // A buffer that holds the announced body already is kept as it is.
      if (m_record->Capacity() < announced) m_record->data.resize(static_cast<size_t>(announced) + 1);
      m_record->contentLength = announced;
    }
  }

  bool OnBody(const uint8_t* bytes, size_t count) override {
    int64_t used = m_record->received.load(std::memory_order_relaxed);
    int64_t capacity = m_record->Capacity();
    int64_t needed = used + static_cast<int64_t>(count);
    if (needed > INT32_MAX) return false;
    if (needed > capacity) {
      while (capacity < needed) capacity = std::max<int64_t>(capacity * 3 / 2, capacity + 1);
      m_record->data.resize(static_cast<size_t>(std::min<int64_t>(capacity, INT32_MAX)));
    }
    std::memcpy(m_record->data.data() + used, bytes, count);
    m_record->received.store(static_cast<int32_t>(needed), std::memory_order_release);
    return true;
  }

 private:
  HTTP_REQ_CONTEXT_WIN32* m_record;
};

// The length of the URL's canonical form: escaped, but before the port-443
// rule turns an http scheme into https.
size_t CanonicalLength(const std::string& url) {
  const std::string prepared = ph::PrepareUrl(url);
  const bool rewritten = url.starts_with("http://") && prepared.starts_with("https://");
  return prepared.size() - (rewritten ? 1 : 0);
}

void RunRequest(HTTP_REQ_CONTEXT_WIN32* r) {
  // A URL whose canonical form does not fit its text is not taken apart: the
  // request has no host and fails at the connection, before anything is sent.
  if (CanonicalLength(r->url) >= kHttpUrlCapacity) {
    const std::string why = "the URL is longer than " + std::to_string(kHttpUrlCapacity - 1) + " bytes";
    r->urlError = FailureText("InternetCanonicalizeUrl", why);
    r->errorText = FailureText("InternetConnect", why);
    r->httpStatus = 0;
    return;
  }
  ph::Request request;
  request.url = r->url;
  switch (r->httpKind) {
    case HttpKind::Get:
      request.method = "GET";
      request.noAccept = true;
      r->status = ASYNC_SENDING;
      break;
    case HttpKind::Post:
      request.method = "POST";
      request.headers.emplace_back("Content-Type: application/x-www-form-urlencoded");
      request.hasBody = true;
      r->status = ASYNC_SENDING;
      break;
    case HttpKind::Request: {
      auto* full = static_cast<HTTP_REQ_CONTEXT_FULL*>(r);
      request.method = full->method;
      if (full->method == "POST") r->status = ASYNC_SENDING_POST;
      if (full->method == "GET") r->status = ASYNC_SENDING;
      request.noAccept = r->status == ASYNC_SENDING;
      // The header text as lines; the caller's CR LF ends are not repeated.
      std::string_view text = full->headers;
      while (!text.empty()) {
        size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        // The length goes out as the body really is, whatever the text says.
        bool isLength = line.size() >= 15 && strncasecmp(line.data(), "Content-Length:", 15) == 0;
        if (!line.empty() && !isLength) request.headers.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
      }
      request.hasBody = r->bodyLength > 0 || full->method == "POST" || full->method == "PUT";
      break;
    }
  }
  // The body is copied by the transfer layer before any reply bytes can land
  // in the same buffer.
  std::vector<uint8_t> body(r->data.begin(), r->data.begin() + std::min<size_t>(r->bodyLength, r->data.size()));
  request.body = body.data();
  request.bodyLength = body.size();
  request.totalTimeoutMs = r->limits.totalMs;
  request.maxReplyBytes = r->limits.maxReplyBytes;
  request.followRedirects = r->limits.followRedirects;
  request.abort = &g_NetProcess.httpAbandon;

  RecordReceiver receiver(r);
  ph::Result result = ph::Perform(request, g_NetProcess.httpSettings, receiver);
  // No status line came when nothing was sent or no reply arrived: the
  // status is then 0, never the 200 a record starts with, so that a request
  // that reached no server never reads as answered.
  r->httpStatus = static_cast<int32_t>(result.status);
  if (!result.rawHeaders.empty()) {
    r->rawHeaders = std::move(result.rawHeaders);
    r->hasRawHeaders = true;
  }
  // A refused reply, and one cut short by its time limit or by teardown,
  // delivers nothing: part of a body is not the body.
  if (result.tooLarge || result.timedOut || result.aborted) r->received = 0;
  if (!result.ok) {
    // A URL that cannot be taken apart leaves the connection without a
    // host, and the connection is what fails then. Name look-ups, connects
    // and TLS happen when the request is sent.
    if (result.badUrl) r->urlError = FailureText("InternetCanonicalizeUrl", result.error);
    const char* operation = result.badUrl              ? "InternetConnect"
                            : result.failedBeforeReply ? "HttpSendRequest"
                                                       : "InternetReadFile";
    r->errorText = FailureText(operation, result.error);
  }
}

bool StartThread(HTTP_REQ_CONTEXT_WIN32* r) {
  if (g_NetGame.workerCount >= kHttpMaxWorkers) return false;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread t([r, finished] {
      RunRequest(r);
      finished->store(true, std::memory_order_release);
    });
    g_NetGame.workers[g_NetGame.workerCount++] = HttpWorker{std::move(t), r, finished};
  } catch (const std::system_error& e) {
    g_Console.debug->Output("%s: %s\n", "Create Http Thread", e.what());
    HTTP_RemoveRequest(r);
  }
  return true;
}

void StartQueued() {
  HTTP_REQ_CONTEXT_WIN32* oldest = nullptr;
  for (HTTP_REQ_CONTEXT* r = Async_Head(); r; r = r->next) {
    int32_t s = r->status;
    if (r->active && (s == ASYNC_QUEUED_POST || s == ASYNC_QUEUED_GET || s == ASYNC_QUEUED_REQUEST))
      oldest = static_cast<HTTP_REQ_CONTEXT_WIN32*>(r);
  }
  if (!oldest) return;
  oldest->status = ASYNC_CREATED;
  StartThread(oldest);
}

template <class Record>
bool Start(Record* r, int32_t queuedStatus) {
  if (StartThread(r)) return true;
  r->status = queuedStatus;
  return false;
}

}  // namespace

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* u, HttpKind k, AsyncResultFn result, AsyncCleanupFn cleanup,
                                               void* user)
    : HTTP_REQ_CONTEXT(u, kHttpReplyCapacity, result, cleanup, user, false),
      httpKind(k),
      limits(g_NetProcess.httpLimits) {}

HttpLimitsScope::HttpLimitsScope(const HttpLimits& limits) : m_outer(g_NetProcess.httpLimits) {
  g_NetProcess.httpLimits = limits;
}

HttpLimitsScope::~HttpLimitsScope() { g_NetProcess.httpLimits = m_outer; }

void HTTP_REQ_CONTEXT_WIN32::SetBody(const uint8_t* body, int32_t length) {
  if (!body) return;
  size_t n = length >= 0 ? static_cast<size_t>(length) : std::strlen(reinterpret_cast<const char*>(body));
  if (n > INT32_MAX - 1) return;
  if (n > data.size()) data.resize(n);
  std::memcpy(data.data(), body, n);
  bodyLength = static_cast<int32_t>(n);
}

HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* u, const char* m, const char* h, AsyncResultFn result,
                                             AsyncCleanupFn cleanup, void* user)
    : HTTP_REQ_CONTEXT_WIN32(u, HttpKind::Request, result, cleanup, user), method(m ? m : ""), headers(h ? h : "") {}

bool HTTP_Open() {
  std::string error;
  if (ph::GlobalInit(&error)) return true;
  g_Console.debug->Output("%s: %s\n", "InternetOpen", error.c_str());
  return false;
}

bool HTTP_Get(const char* url, int32_t, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData) {
  if (!HTTP_Open()) return false;
  auto* r = new HTTP_REQ_CONTEXT_WIN32(url, HttpKind::Get, result, cleanup, userData);
  return Start(r, ASYNC_QUEUED_GET);
}

bool HTTP_Post(const char* url, const char* body, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData) {
  if (!HTTP_Open()) return false;
  auto* r = new HTTP_REQ_CONTEXT_WIN32(url, HttpKind::Post, result, cleanup, userData);
  r->SetBody(reinterpret_cast<const uint8_t*>(body ? body : ""), -1);
  return Start(r, ASYNC_QUEUED_POST);
}

bool HTTP_Request(const char* url, const char* method, const char* headers, const uint8_t* body, AsyncResultFn result,
                  AsyncCleanupFn cleanup, void* userData, int32_t bodyLength) {
  if (!HTTP_Open()) return false;
  auto* r = new HTTP_REQ_CONTEXT_FULL(url, method, headers, result, cleanup, userData);
  r->SetBody(body, bodyLength);
  return Start(r, ASYNC_QUEUED_REQUEST);
}

void HTTP_Poll() {
  for (int32_t i = 0; i < g_NetGame.workerCount; ++i) {
    HttpWorker& w = g_NetGame.workers[i];
    if (!w.finished->load(std::memory_order_acquire)) continue;
    w.thread.join();
    HTTP_REQ_CONTEXT_WIN32* r = w.record;
    if (!r->urlError.empty()) ReportFailure(r->urlError);
    if (!r->errorText.empty()) ReportFailure("HttpError:" + r->errorText + "\n");
    r->status = ASYNC_FINISHED;
    g_NetGame.workers[i] = std::move(g_NetGame.workers[g_NetGame.workerCount - 1]);
    --g_NetGame.workerCount;
    if (g_NetGame.workerCount >= kHttpMaxWorkers - 1) StartQueued();
  }
}

void HTTP_RemoveRequest(HTTP_REQ_CONTEXT* record) {
  if (!Async_Unlink(record)) return;
  if (record->cleanup) record->cleanup(record);
  delete record;
}

void HTTP_Shutdown() {
  g_NetProcess.httpAbandon.store(true, std::memory_order_release);
  for (int32_t i = 0; i < g_NetGame.workerCount; ++i) {
    if (g_NetGame.workers[i].thread.joinable()) g_NetGame.workers[i].thread.join();
    g_NetGame.workers[i] = HttpWorker{};
  }
  g_NetGame.workerCount = 0;
  g_NetGame.failureKinds.clear();
  // A restart (and the next test) starts transfers again.
  g_NetProcess.httpAbandon.store(false, std::memory_order_release);
}

int32_t HTTP_RunningWorkers() { return g_NetGame.workerCount; }

ph::Settings& HTTP_Settings() { return g_NetProcess.httpSettings; }

int32_t HttpHeaders_ToMap(const char* text) {
  if (!text) return -1;
  auto* map = new CDS_Map();
  std::string_view rest(text);
  while (!rest.empty()) {
    size_t end = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, end);
    size_t sep = line.find(": ");
    if (sep != std::string_view::npos) {
      std::string key(line.substr(0, sep));
      std::string value(line.substr(sep + 2));
      map->AddText(key.c_str(), 0.0, value.c_str());  // a repeated key keeps its first value
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
    while (!rest.empty() && (rest.front() == '\r' || rest.front() == '\n')) rest.remove_prefix(1);
  }
  return DsMapNewSlot(map);
}

void HTTP_ParseResponseHeaders(HTTP_REQ_CONTEXT* record, const char* text) {
  if (record->headerMap >= 0) DsMaps().Destroy(record->headerMap);
  record->headerMap = HttpHeaders_ToMap(text);
}
