#include "platform/net/http_os.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform::http {
namespace {

struct Transfer {
  CURL* curl = nullptr;
  Receiver* receiver = nullptr;
  const Settings* settings = nullptr;
  std::string headers;
  bool responseSeen = false;
  int64_t bodyBytes = 0;
  bool tooLarge = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  // Every response (redirects and interim ones included) starts a new block:
  // only the final response's headers are kept.
  if (line.starts_with("HTTP/")) t->headers.clear();
  if (t->headers.size() + n <= 256 * 1024) t->headers.append(line);
  return n;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (!t->responseSeen) {
    t->responseSeen = true;
    long status = 0;
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > t->settings->maxReplyBytes) {
      t->tooLarge = true;
      return 0;
    }
    t->receiver->OnResponse(status, length);
  }
  t->bodyBytes += static_cast<int64_t>(n);
  if (t->bodyBytes > t->settings->maxReplyBytes) {
    t->tooLarge = true;
    return 0;
  }
  return t->receiver->OnBody(reinterpret_cast<const uint8_t*>(data), n) ? n : 0;
}

bool IsUnreserved(unsigned char c) { return c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '\\' &&
                                            c != '^' && c != '`' && c != '{' && c != '|' && c != '}'; }

}  // namespace

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    std::string_view authority = std::string_view(out).substr(start, end == std::string::npos ? std::string::npos
                                                                                              : end - start);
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
  t.settings = &settings;
  char errorText[CURL_ERROR_SIZE] = {};

  std::string url = PrepareUrl(request.url);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.userAgent.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, settings.stallBytesPerSecond);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxReplyBytes));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);

  curl_slist* headers = nullptr;
  for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  if (request.noAccept) headers = curl_slist_append(headers, "Accept:");
  // No "Expect: 100-continue" round trip before a body.
  if (request.hasBody) headers = curl_slist_append(headers, "Expect:");
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  if (request.hasBody) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodyLength));
    // A copy: the reply may arrive while the body is still going out.
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body ? reinterpret_cast<const char*>(request.body) : "");
    if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  result.status = status;
  result.rawHeaders = std::move(t.headers);
  result.ok = code == CURLE_OK;
  if (!result.ok) {
    result.failedBeforeReply = status == 0;
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      result.tooLarge = true;
      result.error = "the reply is larger than allowed";
    } else {
      result.error = errorText[0] ? errorText : curl_easy_strerror(code);
    }
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result;
}

}  // namespace platform::http
