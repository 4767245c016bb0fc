// One HTTP or HTTPS transfer on the calling thread, over libcurl: redirects
// followed (unless the request says not to), the final response's raw header
// block kept, the body handed to a receiver as it arrives. Connect, stall and
// total time-outs and a reply-size cap always apply; TLS peers are always
// verified; a transfer ends soon after its abort flag is raised.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

struct Settings {
  long connectTimeoutMs = 15000;
  // A transfer slower than `stallBytesPerSecond` for `stallSeconds` is ended.
  long stallSeconds = 30;
  long stallBytesPerSecond = 1;
  // The whole transfer, redirects included, for a request that names no
  // limit of its own.
  long totalTimeoutMs = 300000;
  // Replies (and announced Content-Lengths) above this are refused.
  int64_t maxReplyBytes = 64 * 1024 * 1024;
  long maxRedirects = 10;
  // Extra CA bundle (tests with their own certificates); verification stays on.
  std::string caFile;
  std::string userAgent = "Kilnworks HTTP";
};

struct Request {
  std::string url;
  std::string method = "GET";
  // Header lines without line ends.
  std::vector<std::string> headers;
  bool hasBody = false;
  const uint8_t* body = nullptr;
  size_t bodyLength = 0;
  // Send no Accept header (curl adds one by default).
  bool noAccept = false;
  // The request's own limits; 0 takes the settings' value.
  long totalTimeoutMs = 0;
  int64_t maxReplyBytes = 0;
  // A request that carries a secret answers a redirect with nothing: the
  // redirect's reply is the result. Redirects of a request made over https
  // stay on https, and one to another origin (scheme, host or port) goes
  // without the request's Authorization, Cookie and Host lines.
  bool followRedirects = true;
  // Watched while the transfer runs (several times a second): once true the
  // transfer is abandoned.
  const std::atomic<bool>* abort = nullptr;
};

class Receiver {
 public:
  virtual ~Receiver() = default;
  // The final response's status and announced length (-1 when unknown), once
  // its headers are in (before any of its body).
  virtual void OnResponse(long status, int64_t contentLength) = 0;
  // False stops the transfer.
  virtual bool OnBody(const uint8_t* bytes, size_t count) = 0;
};

struct Result {
  bool ok = false;
  long status = 0;                 // 0 when no response arrived
  std::string rawHeaders;          // the final response's header block, status line first
  bool failedBeforeReply = false;  // resolve, connect, TLS or send failure
  bool badUrl = false;             // the URL could not be taken apart: nothing was sent
  bool tooLarge = false;           // refused for its size
  bool timedOut = false;           // the total or the stall time-out ended it
  bool aborted = false;            // the abort flag ended it
  std::string error;
};

// On the main thread, before any transfer: true once the library is ready
// (then at once); false with `error` set when it cannot start, and the next
// call tries again.
bool GlobalInit(std::string* error);
Result Perform(const Request& request, const Settings& settings, Receiver& receiver);

// The URL as it goes on the wire: bytes outside printable ASCII and blanks
// percent-encoded; http on port 443 becomes https.
std::string PrepareUrl(std::string_view url);

}  // namespace platform::http
