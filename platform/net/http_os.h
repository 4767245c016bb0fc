// One HTTP or HTTPS transfer on the calling thread, over libcurl: redirects
// followed, the final response's raw header block kept, the body handed to a
// receiver as it arrives. Connect and stall time-outs and a reply-size cap
// always apply; TLS peers are always verified.
#pragma once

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
};

class Receiver {
 public:
  virtual ~Receiver() = default;
  // The final response's status and announced length (-1 when unknown), just
  // before its first body bytes.
  virtual void OnResponse(long status, int64_t contentLength) = 0;
  // False stops the transfer.
  virtual bool OnBody(const uint8_t* bytes, size_t count) = 0;
};

struct Result {
  bool ok = false;
  long status = 0;          // 0 when no response arrived
  std::string rawHeaders;   // the final response's header block, status line first
  bool failedBeforeReply = false;  // resolve, connect, TLS or send failure
  bool tooLarge = false;           // refused for its size
  std::string error;
};

// Once per process, on the main thread, before any transfer.
void GlobalInit();
Result Perform(const Request& request, const Settings& settings, Receiver& receiver);

// The URL as it goes on the wire: bytes outside printable ASCII and blanks
// percent-encoded; http on port 443 becomes https.
std::string PrepareUrl(std::string_view url);

}  // namespace platform::http
