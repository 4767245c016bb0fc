#include "platform/net/http_os.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <cctype>
#include <optional>

namespace platform::http {
namespace {

// How long the transfer loop sleeps at most between two looks at its abort
// flag: teardown never waits longer than this for a transfer to end.
constexpr int kPollSliceMs = 50;

struct Transfer {
  CURL* curl = nullptr;
  Receiver* receiver = nullptr;
  int64_t maxReplyBytes = 0;
  const std::atomic<bool>* abort = nullptr;
  std::string headers;
  bool responseSeen = false;
  int64_t bodyBytes = 0;
  bool tooLarge = false;
  // A request with a body follows its redirects here rather than in curl;
  // the URL it is at, and whether it stays on https.
  bool followsByHand = false;
  // curl follows the redirects itself.
  bool curlFollows = false;
  std::string url;
  bool secure = false;
  // The body of a redirect about to be followed goes nowhere.
  bool skipBody = false;
  bool receiverTold = false;
  // The request's header lines as curl sends them, and whether the
  // credentials among them were left out for a hop to another origin.
  const Request* request = nullptr;
  curl_slist* headerList = nullptr;
  bool credentialsDropped = false;
};

// Header lines that speak for the origin the request was made to: its
// credentials and the host it names. A hop to another origin goes without
// them.
bool NamesTheOrigin(std::string_view line) {
  for (std::string_view name : {"authorization", "cookie", "host"}) {
    if (line.size() > name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0) {
      std::string_view rest = line.substr(name.size());
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      if (!rest.empty() && (rest.front() == ':' || rest.front() == ';')) return true;
    }
  }
  return false;
}

// The request's header lines for curl (null when there are none), without
// those that name the origin when `anotherOrigin`.
curl_slist* HeaderList(const Request& request, bool anotherOrigin) {
  curl_slist* list = nullptr;
  for (const std::string& h : request.headers)
    if (!anotherOrigin || !NamesTheOrigin(h)) list = curl_slist_append(list, h.c_str());
  if (request.noAccept) list = curl_slist_append(list, "Accept:");
  // No "Expect: 100-continue" round trip before a body.
  if (request.hasBody) list = curl_slist_append(list, "Expect:");
  return list;
}

// A redirect this transfer goes on to by hand: the next URL, and whether the
// method and body go with it (307 and 308) or it becomes a plain GET.
struct Hop {
  std::string url;
  bool keepsBody = false;
};

// The scheme, host and port of a URL in lower case ("http://a.b:80"); empty
// when it cannot be parsed.
std::string OriginOf(const std::string& url) {
  CURLU* u = curl_url();
  std::string origin;
  char *scheme = nullptr, *host = nullptr, *port = nullptr;
  if (u && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    origin = std::string(scheme) + "://" + host + ":" + port;
    for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(u);
  return origin;
}

// The Location header of the response being received, made absolute
// against the URL it came from; empty without one. Read from the header
// block rather than asked of curl, which knows it only once the transfer ends.
std::string RedirectTarget(const Transfer& t) {
  std::string_view rest = t.headers;
  std::string location;
  while (!rest.empty() && location.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.size() < 9 || strncasecmp(line.data(), "location:", 9) != 0) continue;
    line.remove_prefix(9);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    location = line;
  }
  if (location.empty()) return {};
  CURLU* u = curl_url();
  char* absolute = nullptr;
  std::string out;
  if (u && curl_url_set(u, CURLUPART_URL, t.url.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_URL, &absolute, 0) == CURLUE_OK)
    out = absolute;
  curl_free(absolute);
  curl_url_cleanup(u);
  return out;
}

// Where the reply just received sends a hand-followed request, if anywhere.
// A body goes only to the same scheme, host and port it was sent to: a 307
// or 308 to another origin is the result itself for a request with one.
// 301, 302 and 303 go on as a GET without the body, to any http or https
// address (https only, once on https).
std::optional<Hop> NextHop(const Transfer& t) {
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  const std::string next = RedirectTarget(t);
  if (next.empty()) return std::nullopt;
  const bool keepsBody = status == 307 || status == 308;
  if (!keepsBody && status != 301 && status != 302 && status != 303) return std::nullopt;
  const std::string origin = OriginOf(next);
  if (!origin.starts_with(t.secure ? "https://" : "http")) return std::nullopt;
  if (keepsBody && t.request->hasBody && origin != OriginOf(t.url)) return std::nullopt;
  return Hop{next, keepsBody};
}

// Tells the receiver of the final response once, with its status and
// announced length; false (the transfer ends) when that length is refused.
bool TellReceiver(Transfer& t) {
  if (t.receiverTold) return true;
  t.receiverTold = true;
  long status = 0;
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length > t.maxReplyBytes) {
    t.tooLarge = true;
    return false;
  }
  t.receiver->OnResponse(status, length);
  return true;
}

// Whether the response whose headers just ended is a redirect the transfer
// goes on from (its body is not the reply).
bool FollowsThisResponse(const Transfer& t) {
  if (t.followsByHand) return NextHop(t).has_value();
  if (!t.curlFollows) return false;
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  return status >= 300 && status < 400 && status != 304 && !RedirectTarget(t).empty();
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  // Every response (redirects and interim ones included) starts a new block:
  // only the final response's headers are kept.
  if (line.starts_with("HTTP/")) t->headers.clear();
  if (t->headers.size() + n <= 256 * 1024) t->headers.append(line);
  // The final response's headers are in: its body is read from now on, and
  // its announced length sizes the buffer before any of it arrives.
  if ((line == "\r\n" || line == "\n") && !t->receiverTold) {
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && !FollowsThisResponse(*t) && !TellReceiver(*t)) return 0;
  }
  return n;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (!t->responseSeen) {
    t->responseSeen = true;
    t->skipBody = t->followsByHand && NextHop(*t).has_value();
  }
  if (t->skipBody) return n;
  if (!TellReceiver(*t)) return 0;
  t->bodyBytes += static_cast<int64_t>(n);
  if (t->bodyBytes > t->maxReplyBytes) {
    t->tooLarge = true;
    return 0;
  }
  return t->receiver->OnBody(reinterpret_cast<const uint8_t*>(data), n) ? n : 0;
}

bool AbortRaised(const Transfer& t) { return t.abort && t.abort->load(std::memory_order_acquire); }

// Called by curl while the transfer runs, data or not: non-zero ends it.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return AbortRaised(*static_cast<Transfer*>(user)) ? 1 : 0;
}

// Runs the transfer in slices of at most kPollSliceMs, so that a raised
// abort flag ends it even while nothing arrives.
CURLcode RunTransfer(Transfer& t) {
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  CURLcode code = CURLE_OK;
  if (curl_multi_add_handle(multi, t.curl) != CURLM_OK) {
    curl_multi_cleanup(multi);
    return CURLE_FAILED_INIT;
  }
  for (bool done = false; !done;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        code = message->data.result;
        done = true;
      }
    }
    if (done || running == 0) break;
    if (AbortRaised(t)) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, kPollSliceMs, nullptr);
  }
  curl_multi_remove_handle(multi, t.curl);
  curl_multi_cleanup(multi);
  return code;
}

// Runs the transfer, and for a request that follows its redirects by hand
// each redirect NextHop allows, up to `maxRedirects` of them.
CURLcode RunHops(Transfer& t, long maxRedirects) {
  CURLcode code = RunTransfer(t);
  for (long hops = 0; code == CURLE_OK && t.followsByHand; ++hops) {
    std::optional<Hop> hop = NextHop(t);
    if (!hop) break;
    if (hops == maxRedirects) return CURLE_TOO_MANY_REDIRECTS;
    // Credentials meant for one origin never go to another.
    if (!t.credentialsDropped && OriginOf(hop->url) != OriginOf(t.url)) {
      curl_slist* stripped = HeaderList(*t.request, true);
      curl_easy_setopt(t.curl, CURLOPT_HTTPHEADER, stripped);
      curl_slist_free_all(t.headerList);
      t.headerList = stripped;
      t.credentialsDropped = true;
    }
    t.url = hop->url;
    curl_easy_setopt(t.curl, CURLOPT_URL, t.url.c_str());
    // A HEAD stays a HEAD: only the other methods become a GET.
    if (!hop->keepsBody && t.request->method != "HEAD") {
      curl_easy_setopt(t.curl, CURLOPT_CUSTOMREQUEST, nullptr);
      curl_easy_setopt(t.curl, CURLOPT_HTTPGET, 1L);
    }
    t.responseSeen = t.skipBody = false;
    code = RunTransfer(t);
  }
  return code;
}

bool IsUnreserved(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' && c != '{' &&
         c != '|' && c != '}';
}

}  // namespace

bool GlobalInit(std::string* error) {
  static bool ready = false;
  if (ready) return true;
  CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  ready = code == CURLE_OK;
  if (!ready) *error = curl_easy_strerror(code);
  return ready;
}

std::string PrepareUrl(std::string_view url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (unsigned char c : url) {
    if (IsUnreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  // http://host:443/... is sent over TLS.
  constexpr std::string_view kHttp = "http://";
  if (out.size() > kHttp.size() && out.compare(0, kHttp.size(), kHttp) == 0) {
    size_t start = kHttp.size();
    size_t end = out.find_first_of("/?#", start);
    std::string_view authority = std::string_view(out).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = authority.rfind('@');
    std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    size_t colon = hostPort.rfind(':');
    // "http://host:443/..." speaks TLS: make the scheme say so.
    if (colon != std::string_view::npos && hostPort.substr(colon + 1) == "443") out = "https" + out.substr(4);
  }
  return out;
}

Result Perform(const Request& request, const Settings& settings, Receiver& receiver) {
  Result result;
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.failedBeforeReply = true;
    result.error = "cannot start a transfer";
    return result;
  }
  Transfer t;
  t.curl = curl;
  t.receiver = &receiver;
  t.maxReplyBytes = request.maxReplyBytes > 0 ? request.maxReplyBytes : settings.maxReplyBytes;
  t.abort = request.abort;
  char errorText[CURL_ERROR_SIZE] = {};

  std::string url = PrepareUrl(request.url);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.userAgent.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  const bool secure = url.compare(0, 8, "https://") == 0;
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  // A body is never handed to another site, nor the credentials and the
  // Host line of the request: requests with any of them follow their
  // redirects by hand (RunHops).
  const bool namesOrigin = std::any_of(request.headers.begin(), request.headers.end(),
                                       [](const std::string& h) { return NamesTheOrigin(h); });
  t.followsByHand = request.followRedirects && (request.hasBody || namesOrigin);
  t.url = url;
  t.secure = secure;
  t.curlFollows = request.followRedirects && !t.followsByHand;
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, t.curlFollows ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                   request.totalTimeoutMs > 0 ? request.totalTimeoutMs : settings.totalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, settings.stallBytesPerSecond);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxReplyBytes));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // An abandoned transfer does not wait for a name look-up still running.
  curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
  // A proxy's answer to CONNECT is not a response to the request.
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);

  t.request = &request;
  t.headerList = HeaderList(request, false);
  if (t.headerList) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, t.headerList);

  // A HEAD reply carries no body whatever length its headers announce: the
  // transfer ends with the headers rather than waiting for that many bytes.
  if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (request.hasBody) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodyLength));
    // A copy: the reply may arrive while the body is still going out.
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body ? reinterpret_cast<const char*>(request.body) : "");
    if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  CURLcode code = RunHops(t, settings.maxRedirects);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  result.status = status;
  result.rawHeaders = std::move(t.headers);
  result.ok = code == CURLE_OK;
  if (!result.ok) {
    result.failedBeforeReply = status == 0;
    result.badUrl = status == 0 && code == CURLE_URL_MALFORMAT;
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      result.tooLarge = true;
      result.error = "the reply is larger than allowed";
    } else if (code == CURLE_ABORTED_BY_CALLBACK && AbortRaised(t)) {
      result.aborted = true;
      result.error = "the transfer was abandoned";
    } else {
      result.timedOut = code == CURLE_OPERATION_TIMEDOUT;
      result.error = errorText[0] ? errorText : curl_easy_strerror(code);
    }
  }
  curl_easy_cleanup(curl);
  curl_slist_free_all(t.headerList);
  return result;
}

}  // namespace platform::http
