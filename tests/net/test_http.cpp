// HTTP through the asynchronous request list against a small server of the
// test on 127.0.0.1: status, headers, redirects, bodies, time-outs, size caps,
// the eight-worker limit and the reply maps of the built-ins.
#include "net_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "runner/net/async_requests.h"
#include "runner/net/http.h"
#include "runner/net/http_builtins.h"
#include "runner/files/paths.h"
#include "tests/support/capture_console.h"
#include "runner/net/net.h"
#include "runner/net/net_hooks.h"

using namespace nettest;

namespace {

// Answers each connection on a thread of its own by path.
class TinyServer {
 public:
  TinyServer() {
    m_listener = pn::CreateTcp();
    pn::Bind(m_listener, {kLoopback, 0});
    pn::Listen(m_listener, 16);
    pn::SetNonBlocking(m_listener, true);
    port = pn::LocalAddress(m_listener)->port;
    m_accepter = std::thread([this] { AcceptLoop(); });
  }
  ~TinyServer() {
    m_stop = true;
    m_accepter.join();
    for (std::thread& t : m_connections) t.join();
    pn::Close(m_listener);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // Ends the answers that go on until the server stops (drip, stall).
  void Stop() { m_stop = true; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

  int32_t port = 0;

 private:
  void AcceptLoop() {
    while (!m_stop) {
      if (pn::Poll(m_listener, true, false, 20) != 1) continue;
      pn::Handle c = pn::Accept(m_listener, nullptr);
      if (c == pn::kInvalidHandle) continue;
      pn::SetNonBlocking(c, false);
      m_connections.emplace_back([this, c] { Serve(c); });
    }
  }

  void Serve(pn::Handle c) {
    std::string request;
    char buf[65536];
    size_t headerEnd = std::string::npos;
    size_t want = SIZE_MAX;
    while (request.size() < want && !m_stop) {
      if (pn::Poll(c, true, false, 50) != 1) continue;
      int n = pn::Recv(c, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
      if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
        size_t length = 0;
        size_t at = request.find("Content-Length: ");
        if (at != std::string::npos && at < headerEnd) length = std::stoul(request.substr(at + 16));
        want = headerEnd + 4 + length;
      }
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_requests.push_back(request);
    }
    std::string path = request.substr(request.find(' ') + 1);
    path = path.substr(0, path.find(' '));
    std::string body = headerEnd == std::string::npos ? "" : request.substr(headerEnd + 4);
    if (path == "/hello") {
      Send(c, "HTTP/1.1 200 OK\r\nX-Dup: first\r\nX-Dup: second\r\nContent-Length: 11\r\n\r\nhello world");
    } else if (path == "/redirect") {
      Send(c, "HTTP/1.1 302 Found\r\nLocation: /hello\r\nX-Redirect: yes\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/echo") {
      Send(c, "HTTP/1.1 201 Created\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    } else if (path == "/empty") {
      Send(c, "HTTP/1.1 204 No Content\r\n\r\n");
    } else if (path == "/announce-huge") {
      Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 500000000\r\n\r\nxxxx");
    } else if (path.rfind("/sized?n=", 0) == 0) {
      const size_t n = std::stoul(path.substr(9));
      Send(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n" + std::string(n, 's'));
    } else if (path == "/unsized") {
      Send(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
      std::string chunk(30000, 'u');
      for (int i = 0; i < 10; ++i) Send(c, chunk);
    } else if (path.rfind("/slow?ms=", 0) == 0) {
      int ms = std::stoi(path.substr(9));
      for (int i = 0; i < ms / 10 && !m_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nslow");
    } else if (path == "/drip") {
      // Two bytes four times a second, never the whole announced body: fast
      // enough for any stall limit.
      Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
      while (!m_stop) {
        Send(c, "..");
        for (int i = 0; i < 25 && !m_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } else if (path == "/redirect307") {
      Send(c, "HTTP/1.1 307 Temporary Redirect\r\nLocation: /echo\r\nContent-Length: 5\r\n\r\nmoved");
    } else if (path.rfind("/away", 0) == 0) {
      // "/away307?port=N": a redirect of the given status to /echo on port N.
      const std::string status = path.substr(5, 3);
      Send(c, "HTTP/1.1 " + status + " Moved\r\nLocation: http://127.0.0.1:" + path.substr(path.find('=') + 1) +
                  "/echo\r\nContent-Length: 5\r\n\r\nmoved");
    } else if (path == "/late") {
      // The headers at once, the body a while later.
      Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n");
      for (int i = 0; i < 40 && !m_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Send(c, "late");
    } else if (path == "/head") {
      // The headers of a body a HEAD request does not get; the connection
      // stays open, as a server keeping it alive does.
      Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nX-Head: yes\r\n\r\n");
      while (!m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (path == "/stall") {
      while (!m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pn::Close(c);
  }

  static void Send(pn::Handle c, const std::string& s) { pn::Send(c, s.data(), s.size()); }

  pn::Handle m_listener;
  std::thread m_accepter;
  std::vector<std::thread> m_connections;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<std::string> m_requests;
};

struct HttpEvent {
  int32_t subtype = 0;
  std::map<std::string, std::string> text;
  std::map<std::string, double> real;
  std::map<std::string, std::string> headers;
};

std::vector<HttpEvent> g_http;

void RecordHttp(int32_t subtype, bool) {
  HttpEvent e;
  e.subtype = subtype;
  CDS_Map* map = DsGetMap(Async_GetLoad());
  ASSERT_NE(map, nullptr);
  map->ForEach([&](const RValue& k, const RValue& v) {
    std::string key = RValue_GetText(&k);
    if (v.Kind() == KIND_STRING) {
      e.text[key] = RValue_GetText(&v) ? RValue_GetText(&v) : "";
    } else {
      e.real[key] = v.real;
    }
  });
  if (e.real.contains("response_headers")) {
    if (CDS_Map* h = DsGetMap(static_cast<int32_t>(e.real["response_headers"]))) {
      h->ForEach([&](const RValue& k, const RValue& v) { e.headers[RValue_GetText(&k)] = RValue_GetText(&v); });
    }
  }
  g_http.push_back(e);
}

class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    g_http.clear();
    NetHooks hooks;
    hooks.runAsyncEvent = RecordHttp;
    Net_SetHooks(hooks);
    HTTP_Settings() = platform::http::Settings{};
    HTTP_Settings().stallSeconds = 1;
    HTTP_Settings().connectTimeoutMs = 2000;
  }
  void TearDown() override {
    HTTP_Shutdown();
    Async_Clear();
    Buffer_DeleteAll();
    Ds_DestroyAll();
    Net_SetHooks(NetHooks{});
  }

  // Runs the asynchronous stage until `count` final events came (or ~10 s).
  std::vector<HttpEvent> Finals(size_t count) {
    for (int i = 0; i < 2000 && FinalEvents().size() < count; ++i) {
      HandleAsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return FinalEvents();
  }
  static std::vector<HttpEvent> FinalEvents() {
    std::vector<HttpEvent> out;
    for (const HttpEvent& e : g_http)
      if (e.real.contains("http_status")) out.push_back(e);
    return out;
  }

  double Get(const std::string& url) { return Call(F_HttpGet, {url.c_str()}); }
};

}  // namespace

TEST(HttpHeaders, MapFromRawHeaderText) {
  int32_t index = HttpHeaders_ToMap("HTTP/1.1 200 OK\r\nA: 1\r\n\r\n\nA: 2\nB: x: y\r\nNoSeparator\r\nC:d\r\n");
  CDS_Map* map = DsGetMap(index);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Size(), 2);
  EXPECT_STREQ(RValue_GetText(MapGet(map, "A")), "1");
  EXPECT_STREQ(RValue_GetText(MapGet(map, "B")), "x: y");
  EXPECT_EQ(HttpHeaders_ToMap(nullptr), -1);
  Ds_DestroyAll();
}

TEST(HttpUrl, PreparedForTheWire) {
  using platform::http::PrepareUrl;
  EXPECT_EQ(PrepareUrl("http://h/a b?n=x y"), "http://h/a%20b?n=x%20y");
  EXPECT_EQ(PrepareUrl("http://h:443/p"), "https://h:443/p");
  EXPECT_EQ(PrepareUrl("http://user@h:443"), "https://user@h:443");
  EXPECT_EQ(PrepareUrl("http://h:4431/p"), "http://h:4431/p");
  EXPECT_EQ(PrepareUrl("https://h/p?q=1#f"), "https://h/p?q=1#f");
}

TEST_F(Http, GetReplyHeadersAndRequestLine) {
  TinyServer server;
  double first = Get(server.Url("/hello"));
  double second = Get(server.Url("/redirect"));
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(Call(F_HttpGet, {"HTTP://127.0.0.1/"}), -1);
  EXPECT_EQ(Call(F_HttpGet, {"ftp://127.0.0.1/"}), -1);
  auto finals = Finals(2);
  ASSERT_EQ(finals.size(), 2u);
  std::map<double, HttpEvent> byId;
  for (const HttpEvent& e : finals) byId[e.real.at("id")] = e;

  const HttpEvent& hello = byId.at(first);
  EXPECT_EQ(hello.subtype, 62);
  EXPECT_EQ(hello.real.at("http_status"), 200);
  EXPECT_EQ(hello.real.at("status"), 0);
  EXPECT_EQ(hello.text.at("result"), "hello world");
  EXPECT_EQ(hello.text.at("url"), server.Url("/hello"));
  EXPECT_EQ(hello.headers.at("X-Dup"), "first");
  EXPECT_EQ(hello.headers.at("Content-Length"), "11");

  // The redirect was followed; only the final response's headers are kept.
  const HttpEvent& redirected = byId.at(second);
  EXPECT_EQ(redirected.real.at("http_status"), 200);
  EXPECT_EQ(redirected.text.at("result"), "hello world");
  EXPECT_EQ(redirected.headers.count("X-Redirect"), 0u);

  for (const std::string& r : server.Requests()) {
    EXPECT_NE(r.find("User-Agent: Kilnworks HTTP\r\n"), std::string::npos) << r;
    EXPECT_EQ(r.find("Accept:"), std::string::npos) << r;
  }
  EXPECT_EQ(Async_GetLoad(), -1);
}

TEST_F(Http, FormPostAndMethodRequests) {
  TinyServer server;
  Call(F_HttpPostString, {server.Url("/echo").c_str(), "name=a%20b&x=1"});
  auto finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].real.at("http_status"), 201);
  EXPECT_EQ(finals[0].text.at("result"), "name=a%20b&x=1");
  std::string request = server.Requests().at(0);
  EXPECT_EQ(request.rfind("POST /echo HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  EXPECT_EQ(request.find("Expect:"), std::string::npos);

  // A method request: the header map, a Content-Length that would reach past
  // the buffer (only the buffer's bytes go out) and a header value with a
  // line break (left out).
  g_http.clear();
  auto* headers = new CDS_Map();
  headers->AddText("X-Token", 0.0, "abc");
  headers->AddText("Content-Length", 999, nullptr);
  headers->AddText("X-Evil", 0.0, "a\r\nInjected: 1");
  int32_t map = DsMapNewSlot(headers);
  int32_t body = MakeBuffer(Bytes("raw-body"));
  Buffer_Lookup(body)->Seek(0, 8);
  Call(F_HttpRequest, {server.Url("/echo").c_str(), "PUT", map, body});
  finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].text.at("result"), "raw-body");
  request = server.Requests().at(1);
  EXPECT_EQ(request.rfind("PUT /echo HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(request.find("X-Token: abc\r\n"), std::string::npos);
  EXPECT_NE(request.find("Content-Length: 8\r\n"), std::string::npos);
  EXPECT_EQ(request.find("Injected"), std::string::npos);
  // Any method but GET takes every kind of reply.
  EXPECT_NE(request.find("Accept: */*\r\n"), std::string::npos);

  // A buffer with its cursor at 0 receives the reply.
  g_http.clear();
  int32_t target = Buffer_Create(4, BUFFER_GROW, 1);
  Call(F_HttpRequest, {server.Url("/hello").c_str(), "GET", -1, target});
  finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].real.at("result"), 11);
  EXPECT_EQ(finals[0].real.at("sizeDownloaded"), 11);
  IBuffer* b = Buffer_Lookup(target);
  EXPECT_EQ(b->GetCursor(), 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b->GetData()), 11), "hello world");
  EXPECT_EQ(server.Requests().at(2).find("Accept:"), std::string::npos);

  // An empty text sends no body and names no buffer: buffer 0 (the PUT's
  // body above) neither goes out nor takes the reply.
  g_http.clear();
  ASSERT_EQ(body, 0);
  Call(F_HttpRequest, {server.Url("/echo").c_str(), "POST", -1, ""});
  finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].text.at("result"), "");
  EXPECT_EQ(server.Requests().at(3).find("raw-body"), std::string::npos);
  EXPECT_EQ(Buffer_Lookup(body)->GetCursor(), 8);
}

// While a method request is being sent its status says which method: 6 for
// "POST", 5 for "GET" (exactly so), and for any other method it stays 1.
TEST_F(Http, MethodRequestStatusWhileSending) {
  TinyServer server;
  HTTP_Settings().stallSeconds = 10;
  const struct {
    const char* method;
    int32_t status;
  } cases[] = {{"POST", ASYNC_SENDING_POST}, {"GET", ASYNC_SENDING}, {"PUT", ASYNC_CREATED}, {"get", ASYNC_CREATED}};
  std::map<int32_t, int32_t> expected;
  for (const auto& c : cases) {
    const auto id = static_cast<int32_t>(Call(F_HttpRequest, {server.Url("/slow?ms=400").c_str(), c.method, -1, ""}));
    expected[id] = c.status;
  }
  // The workers take their records at once; the server answers much later.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int seen = 0;
  for (HTTP_REQ_CONTEXT* r = Async_Head(); r; r = r->next) {
    ASSERT_TRUE(expected.contains(r->id));
    EXPECT_EQ(r->status, expected[r->id]) << r->url;
    ++seen;
  }
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(Finals(4).size(), 4u);
}

// A HEAD reply has no body, whatever length its headers announce: it ends
// with the headers, without a failure.
TEST_F(Http, HeadRequestEndsWithTheHeaders) {
  CaptureConsole console;
  tagIConsole* debug = g_Console.debug;
  g_Console.debug = &console;
  TinyServer server;
  HTTP_Settings().stallSeconds = 30;
  Call(F_HttpRequest, {server.Url("/head").c_str(), "HEAD", -1, ""});
  auto finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(server.Requests().at(0).rfind("HEAD /head HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(finals[0].real.at("http_status"), 200);
  EXPECT_EQ(finals[0].headers.at("X-Head"), "yes");
  EXPECT_EQ(finals[0].text.at("result"), "");
  EXPECT_TRUE(console.lines.empty()) << console.lines.front();
  g_Console.debug = debug;
  server.Stop();
}

// A form body longer than the request buffer's 128 KB goes out whole.
TEST_F(Http, LongFormBodyIsSentWhole) {
  TinyServer server;
  const std::string body(200000, 'b');
  Call(F_HttpPostString, {server.Url("/echo").c_str(), body.c_str()});
  auto finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].text.at("result"), body);
  EXPECT_NE(server.Requests().at(0).find("Content-Length: 200000\r\n"), std::string::npos);
}

TEST_F(Http, FailuresReportStatusMinusOne) {
  TinyServer server;
  HTTP_Settings().maxReplyBytes = 100000;
  struct Case {
    const char* path;
    double httpStatus;
  } cases[] = {
      {"/stall", 0},            // nothing arrives: the stall time-out ends it
      {"/announce-huge", 200},  // Content-Length above the cap
      {"/unsized", 200},        // 300000 bytes without a length, above the cap
      {"/empty", 204},
  };
  std::map<double, const Case*> byId;
  for (const Case& c : cases) byId[Get(server.Url(c.path))] = &c;
  auto finals = Finals(4);
  ASSERT_EQ(finals.size(), 4u);
  for (const HttpEvent& e : finals) {
    const Case* c = byId.at(e.real.at("id"));
    EXPECT_EQ(e.real.at("status"), -1) << c->path;
    EXPECT_EQ(e.real.at("http_status"), c->httpStatus) << c->path;
  }
  // A refused connection.
  g_http.clear();
  Get("http://127.0.0.1:" + std::to_string(FreePort(false)) + "/");
  finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].real.at("status"), -1);
  EXPECT_EQ(finals[0].real.at("http_status"), 0);
}

// A failed request keeps "<operation>: <message>" and a line end, which the
// reaping writes after "HttpError:" and ends with its own line end; a URL
// that cannot be taken apart is also reported as such, and fails at the
// connection. Neither reached a server: no status came back.
TEST_F(Http, FailureTextsNameTheOperation) {
  CaptureConsole console;
  tagIConsole* debug = g_Console.debug;
  g_Console.debug = &console;
  const struct {
    std::string url;
    std::vector<std::string> prefixes;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(FreePort(false)) + "/", {"HttpError:HttpSendRequest: "}},
      {"http://", {"InternetCanonicalizeUrl: ", "HttpError:InternetConnect: "}},
  };
  for (const auto& c : cases) {
    g_http.clear();
    console.lines.clear();
    Get(c.url);
    auto finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u) << c.url;
    EXPECT_EQ(finals[0].real.at("status"), -1) << c.url;
    EXPECT_EQ(finals[0].real.at("http_status"), 0) << c.url;
    ASSERT_EQ(console.lines.size(), c.prefixes.size()) << c.url;
    for (size_t i = 0; i < c.prefixes.size(); ++i) {
      const std::string& line = console.lines[i];
      EXPECT_EQ(line.rfind(c.prefixes[i], 0), 0u) << line;
      const bool reaped = c.prefixes[i].starts_with("HttpError:");
      EXPECT_TRUE(line.ends_with(reaped ? "\n\n" : "\n")) << line;
      EXPECT_FALSE(line.ends_with(reaped ? "\n\n\n" : "\n\n")) << line;
      EXPECT_GT(line.size(), c.prefixes[i].size() + 2) << line;
    }
  }
  g_Console.debug = debug;
}

// A URL is taken apart in a text of 2048 bytes: one whose escaped form needs
// 2047 bytes is sent, one that needs 2048 fails at the connection without
// reaching the server. Escapes count at their escaped size.
TEST_F(Http, UrlsLongerThanTheirCanonicalTextFailBeforeConnecting) {
  CaptureConsole console;
  tagIConsole* debug = g_Console.debug;
  g_Console.debug = &console;
  // Each case's failure is reported a minute after the one before.
  NetHooks hooks = Net_Hooks();
  hooks.now = nettest::Now;
  Net_SetHooks(hooks);
  TinyServer server;
  const std::string base = server.Url("/sized?n=4&pad=");
  const std::string fits = base + std::string(2047 - base.size(), 'p');
  const std::string tooLong = base + std::string(2048 - base.size(), 'p');
  // Each space becomes three bytes: this one is 2046 bytes written, 2050 escaped.
  const std::string escapedTooLong = base + "  " + std::string(2044 - base.size(), 'p');
  const struct {
    std::string url;
    bool sent;
  } cases[] = {{fits, true}, {tooLong, false}, {escapedTooLong, false}};
  for (const auto& c : cases) {
    g_http.clear();
    console.lines.clear();
    g_fakeNow += 61'000'000;
    const size_t before = server.Requests().size();
    Get(c.url);
    auto finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u) << c.url.size();
    EXPECT_EQ(server.Requests().size(), before + (c.sent ? 1 : 0)) << c.url.size();
    if (c.sent) {
      EXPECT_EQ(finals[0].real.at("status"), 0);
      EXPECT_EQ(finals[0].text.at("result"), "ssss");
      EXPECT_TRUE(console.lines.empty());
      continue;
    }
    EXPECT_EQ(finals[0].real.at("status"), -1) << c.url.size();
    EXPECT_EQ(finals[0].real.at("http_status"), 0) << c.url.size();
    ASSERT_EQ(console.lines.size(), 2u) << c.url.size();
    EXPECT_EQ(console.lines[0].rfind("InternetCanonicalizeUrl: ", 0), 0u) << console.lines[0];
    EXPECT_EQ(console.lines[1].rfind("HttpError:InternetConnect: ", 0), 0u) << console.lines[1];
  }
  g_Console.debug = debug;
}

// A copy with no site to answer fails the same requests over and over; the
// debug console hears of each kind once, then at most once a minute, with the
// count of those it did not hear of.
TEST_F(Http, RepeatedFailuresAreReportedOncePerKindThenOnceAMinute) {
  CaptureConsole console;
  tagIConsole* debug = g_Console.debug;
  g_Console.debug = &console;
  NetHooks hooks = Net_Hooks();
  hooks.now = nettest::Now;  // g_fakeNow of net_test_support.h
  Net_SetHooks(hooks);
  const std::string refused = "http://127.0.0.1:" + std::to_string(FreePort(false)) + "/";
  auto failures = [&](int n) {
    g_http.clear();
    for (int i = 0; i < n; ++i) Get(refused);
    EXPECT_EQ(Finals(size_t(n)).size(), size_t(n));
    HTTP_Poll();
  };
  auto reports = [&] {
    return std::count_if(console.lines.begin(), console.lines.end(),
                         [](const std::string& l) { return l.rfind("HttpError:", 0) == 0; });
  };
  failures(4);
  EXPECT_EQ(reports(), 1);
  g_fakeNow += 59'000'000;
  failures(2);
  EXPECT_EQ(reports(), 1) << "a minute has not passed";
  g_fakeNow += 2'000'000;
  failures(1);
  ASSERT_EQ(reports(), 2);
  EXPECT_NE(console.lines.back().find(" (and 5 more like it since the last report)\n"), std::string::npos)
      << console.lines.back();
  EXPECT_EQ(console.lines.back().find('\n'), console.lines.back().size() - 1) << console.lines.back();
  g_Console.debug = debug;
}

TEST_F(Http, UnsizedReplyGrowsAndRaisesProgress) {
  TinyServer server;
  Get(server.Url("/unsized"));
  auto finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].text.at("result"), std::string(300000, 'u'));
  for (const HttpEvent& e : g_http) {
    if (e.real.contains("http_status")) continue;
    EXPECT_EQ(e.real.at("status"), 1);
    EXPECT_EQ(e.real.at("contentLength"), -1);
    EXPECT_LE(e.real.at("sizeDownloaded"), 300000);
  }
}

// The body is being read from the moment the reply's headers are in: the
// progress events start then, with the announced length and nothing
// received yet.
TEST_F(Http, ProgressStartsWhenTheHeadersAreIn) {
  TinyServer server;
  Get(server.Url("/late"));
  auto finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].text.at("result"), "late");
  int early = 0;
  for (const HttpEvent& e : g_http) {
    if (e.real.contains("http_status")) continue;
    EXPECT_EQ(e.real.at("status"), 1);
    EXPECT_EQ(e.real.at("contentLength"), 4);
    early += e.real.at("sizeDownloaded") == 0;
  }
  EXPECT_GT(early, 0);
}

// The reply buffer starts at 128 KB. An announced length it cannot hold
// resizes it once to that length and one byte more; a reply of unknown length
// grows it by half as often as the bytes need (128, 192, 288, 432 KB).
TEST_F(Http, ReplyBufferIsSizedByTheAnnouncedLengthOrGrowsByHalf) {
  TinyServer server;
  const struct {
    std::string path;
    size_t bytes;
    int32_t capacity;
  } cases[] = {
      {"/sized?n=131072", 131072, 131072},
      {"/sized?n=131073", 131073, 131074},
      {"/sized?n=200000", 200000, 200001},
      {"/unsized", 300000, 442368},
  };
  for (const auto& c : cases) {
    g_http.clear();
    const auto id = static_cast<int32_t>(Get(server.Url(c.path)));
    int32_t capacity = -1;
    for (int i = 0; i < 2000 && capacity < 0; ++i) {
      HTTP_Poll();
      for (HTTP_REQ_CONTEXT* r = Async_Head(); r; r = r->next)
        if (r->id == id && r->status == ASYNC_FINISHED) capacity = r->Capacity();
      if (capacity < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(capacity, c.capacity) << c.path;
    auto finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u) << c.path;
    EXPECT_EQ(finals[0].text.at("result").size(), c.bytes) << c.path;
  }
}

TEST_F(Http, NinthRequestWaitsForAWorker) {
  TinyServer server;
  // Ten answers that each take 0.7 s: on a busy machine one can take longer
  // than the fixture's one-second stall limit.
  HTTP_Settings().stallSeconds = 10;
  std::vector<double> ids;
  // The first request ends long before the other seven running ones, so its
  // worker is the only one free for a while: exactly one of the two waiting
  // requests can start then, and it must be the one created first.
  for (int i = 0; i < 10; ++i) ids.push_back(Get(server.Url(i == 0 ? "/slow?ms=60" : "/slow?ms=700")));
  EXPECT_EQ(HTTP_RunningWorkers(), kHttpMaxWorkers);
  int queued = 0;
  for (HTTP_REQ_CONTEXT* r = Async_Head(); r; r = r->next) queued += r->status == ASYNC_QUEUED_GET;
  EXPECT_EQ(queued, 2);
  std::vector<int32_t> waiting;
  for (int i = 0; i < 600; ++i) {
    HTTP_Poll();
    waiting.clear();
    for (HTTP_REQ_CONTEXT* r = Async_Head(); r; r = r->next)
      if (r->status == ASYNC_QUEUED_GET) waiting.push_back(r->id);
    if (waiting.size() < 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(waiting, (std::vector<int32_t>{static_cast<int32_t>(ids[9])}));
  auto finals = Finals(10);
  ASSERT_EQ(finals.size(), 10u);
  for (const HttpEvent& e : finals) EXPECT_EQ(e.text.at("result"), "slow");
}

TEST_F(Http, GetFileWritesIntoTheSaveArea) {
  char pattern[] = "/tmp/velmorant_http_XXXXXX";
  std::string root = mkdtemp(pattern);
  std::string save = root + "/save/";
  files::SetFolders({root + "/", root + "/", save});
  TinyServer server;
  Call(F_HttpGetFile, {server.Url("/hello").c_str(), "downloads/h.txt"});
  Call(F_HttpGetFile, {server.Url("/hello").c_str(), "../outside.txt"});
  ASSERT_TRUE(LoadSave_WriteFile(save + "kept.txt", "kept", 4));
  Call(F_HttpGetFile, {server.Url("/empty").c_str(), "kept.txt"});
  Call(F_HttpGetFile, {server.Url("/stall").c_str(), "downloads/refused.txt"});
  HTTP_Settings().maxReplyBytes = 100000;
  ASSERT_TRUE(LoadSave_WriteFile(save + "big.txt", "kept", 4));
  Call(F_HttpGetFile, {server.Url("/announce-huge").c_str(), "big.txt"});
  auto finals = Finals(5);
  ASSERT_EQ(finals.size(), 5u);
  std::map<std::string, double> statusByResult;
  for (const HttpEvent& e : finals) statusByResult[e.text.at("result")] = e.real.at("status");
  EXPECT_EQ(statusByResult.at(save + "downloads/h.txt"), 0);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(LoadSave_ReadWholeFile(save + "downloads/h.txt", bytes));
  EXPECT_EQ(bytes, Bytes("hello world"));
  EXPECT_FALSE(LoadSave_FileExists(root + "/outside.txt"));
  // An empty reply is written as an empty file; a request that got no
  // reply writes none.
  EXPECT_EQ(statusByResult.at(save + "kept.txt"), 0);
  EXPECT_TRUE(LoadSave_ReadWholeFile(save + "kept.txt", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(statusByResult.at(save + "downloads/refused.txt"), -1);
  EXPECT_FALSE(LoadSave_FileExists(save + "downloads/refused.txt"));
  // A reply refused for its size leaves the file as it was.
  EXPECT_EQ(statusByResult.at(save + "big.txt"), -1);
  EXPECT_TRUE(LoadSave_ReadWholeFile(save + "big.txt", bytes));
  EXPECT_EQ(bytes, Bytes("kept"));
  files::SetFolders({});
  Directory_Delete(root);
}

// Request ids belong to the program: a second game run in the same process
// goes on from the ids the first one handed out.
TEST_F(Http, RequestIdsRunOnIntoTheNextGame) {
  const int32_t first = Async_TakeId();
  Net_ResetGame();
  EXPECT_EQ(Async_NextId(), first + 1);
  EXPECT_EQ(Async_TakeId(), first + 1);
}

TEST_F(Http, PostedEventsRunInOrderAndFreeTheirMapsAndBuffers) {
  int32_t firstId = Async_NextId();
  std::vector<int32_t> maps;
  for (int i = 0; i < 3; ++i) {
    auto* m = new CDS_Map();
    m->AddText("n", i, nullptr);
    maps.push_back(DsMapNewSlot(m));
  }
  int32_t buffer = Buffer_Create(8, BUFFER_FIXED, 1);
  PostAsyncEventWithMap(maps[0], 72);
  PostAsyncEventWithMapAndBuffer(maps[1], buffer, 73);
  PostAsyncEventWithMap(maps[2], 66);  // not an event that runs: its map is still freed
  EXPECT_EQ(Async_NextId(), firstId + 3);
  HandleAsyncEvents();
  ASSERT_EQ(g_http.size(), 2u);
  EXPECT_EQ(g_http[0].subtype, 72);
  EXPECT_EQ(g_http[0].real.at("n"), 0);
  EXPECT_EQ(g_http[1].subtype, 73);
  EXPECT_EQ(g_http[1].real.at("n"), 1);
  for (int32_t m : maps) EXPECT_EQ(DsGetMap(m), nullptr);
  EXPECT_EQ(Buffer_Lookup(buffer), nullptr);
  EXPECT_EQ(Async_Head(), nullptr);
  EXPECT_EQ(Async_GetLoad(), -1);
}

// Each request ends within its total time limit, however slowly the site
// answers; a request of the same moment without a limit of its own is not
// touched by another's.
// A result posted while a request is still running goes after it in the
// list, takes the next id, and is dispatched in the next asynchronous stage.
TEST_F(Http, PostedEventPassesARunningRequest) {
  TinyServer server;
  HTTP_Settings().stallSeconds = 60;
  double request = Get(server.Url("/stall"));
  auto* m = new CDS_Map();
  m->AddText("n", 7, nullptr);
  int32_t postedId = Async_NextId();
  PostAsyncEventWithMap(DsMapNewSlot(m), 72);
  EXPECT_EQ(postedId, request + 1);
  ASSERT_NE(Async_Head(), nullptr);
  EXPECT_EQ(Async_Head()->id, request);
  HandleAsyncEvents();
  ASSERT_FALSE(g_http.empty());
  EXPECT_EQ(g_http.back().subtype, 72);
  EXPECT_EQ(g_http.back().real.at("n"), 7);
  ASSERT_NE(Async_Head(), nullptr);
  EXPECT_EQ(Async_Head()->id, request);
  EXPECT_EQ(Async_Head()->next, nullptr);
  server.Stop();
}

// The asynchronous events that run: 60-64, 67 and 69-75. Any other subtype
// still has its map destroyed and its record deleted.
TEST_F(Http, OnlyTheAsynchronousEventSubtypesRun) {
  const std::vector<int32_t> runs = {60, 61, 62, 63, 64, 67, 69, 70, 71, 72, 73, 74, 75};
  std::vector<int32_t> maps;
  for (int32_t subtype = 55; subtype <= 80; ++subtype) {
    maps.push_back(DsMapNewSlot(new CDS_Map()));
    PostAsyncEventWithMap(maps.back(), subtype);
  }
  HandleAsyncEvents();
  std::vector<int32_t> ran;
  for (const HttpEvent& e : g_http) ran.push_back(e.subtype);
  EXPECT_EQ(ran, runs);
  for (int32_t m : maps) EXPECT_EQ(DsGetMap(m), nullptr) << m;
  EXPECT_EQ(Async_Head(), nullptr);
}

// After each finished record the walk starts again at the head: a request
// still being read that stands before the posted results gets one progress
// event per pass, and a result posted during an event is dispatched in the
// same walk.
int32_t g_postDuringEvent = -1;  // the map to post during the next event 72

void RecordAndPost(int32_t subtype, bool skip) {
  RecordHttp(subtype, skip);
  if (subtype == 72 && g_postDuringEvent >= 0) {
    PostAsyncEventWithMap(g_postDuringEvent, 72);
    g_postDuringEvent = -1;
  }
}

TEST_F(Http, WalkStartsAgainAtTheHeadAfterEachFinishedRecord) {
  NetHooks hooks;
  hooks.runAsyncEvent = RecordAndPost;
  Net_SetHooks(hooks);
  auto numbered = [](int n) {
    auto* m = new CDS_Map();
    m->AddText("n", n, nullptr);
    return DsMapNewSlot(m);
  };
  PostAsyncEventWithMap(numbered(1), 72);
  PostAsyncEventWithMap(numbered(2), 72);
  g_postDuringEvent = numbered(3);
  auto noEvent = [](HTTP_REQ_CONTEXT*, void*, int32_t*) -> int32_t { return 0; };
  auto* reading = new HTTP_REQ_CONTEXT("http://127.0.0.1/part", 0, noEvent, nullptr, nullptr, false);
  reading->status = ASYNC_READING;
  reading->contentLength = 40;
  reading->received = 10;
  ASSERT_EQ(Async_Head(), reading);

  HandleAsyncEvents();
  std::vector<double> seen;  // 0 for a progress event, else the posted "n"
  for (const HttpEvent& e : g_http) {
    if (e.subtype == 62) {
      EXPECT_EQ(e.real.at("id"), reading->id);
      EXPECT_EQ(e.real.at("status"), 1);
      EXPECT_EQ(e.text.at("url"), "http://127.0.0.1/part");
      EXPECT_EQ(e.real.at("contentLength"), 40);
      EXPECT_EQ(e.real.at("sizeDownloaded"), 10);
      seen.push_back(0);
    } else {
      EXPECT_EQ(e.subtype, 72);
      seen.push_back(e.real.at("n"));
    }
  }
  EXPECT_EQ(seen, (std::vector<double>{0, 1, 0, 2, 0, 3, 0}));
  EXPECT_EQ(Async_Head(), reading);
  EXPECT_EQ(reading->next, nullptr);
  EXPECT_EQ(Async_GetLoad(), -1);
  for (int32_t i = 0; i < DsMaps().Count(); ++i) EXPECT_EQ(DsGetMap(i), nullptr) << i;
}

TEST_F(Http, TotalTimeLimitEndsADrippingReply) {
  TinyServer server;
  double dripping;
  {
    HttpLimitsScope limits({600, 0, true});
    dripping = Get(server.Url("/drip"));
  }
  double plain = Get(server.Url("/hello"));
  auto finals = Finals(2);
  ASSERT_EQ(finals.size(), 2u);
  for (const HttpEvent& e : finals) {
    if (e.real.at("id") == dripping) {
      EXPECT_EQ(e.real.at("status"), -1);
      EXPECT_EQ(e.real.at("http_status"), 200);
    } else {
      EXPECT_EQ(e.real.at("id"), plain);
      EXPECT_EQ(e.text.at("result"), "hello world");
    }
  }
  server.Stop();
}

// Teardown abandons what is still running, whatever the site does: two
// dripping replies and one that never starts.
TEST_F(Http, ShutdownAbandonsRunningTransfers) {
  TinyServer server;
  HTTP_Settings().stallSeconds = 30;
  for (const char* path : {"/drip", "/drip", "/stall"}) Get(server.Url(path));
  for (int i = 0; i < 400 && server.Requests().size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(server.Requests().size(), 3u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the drips are flowing
  EXPECT_EQ(HTTP_RunningWorkers(), 3);
  auto shutdown = std::async(std::launch::async, [] { HTTP_Shutdown(); });
  bool ended = shutdown.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "the workers were still running 3 s after teardown began";
  server.Stop();
  shutdown.wait();
  EXPECT_EQ(HTTP_RunningWorkers(), 0);
  // Later requests run as before.
  TinyServer next;
  Get(next.Url("/hello"));
  auto finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].text.at("result"), "hello world");
}

// A request that carries a secret answers a redirect with nothing: the 307
// is its result and the site sees one request. Other requests follow it.
TEST_F(Http, RequestWithoutRedirectsTakesTheRedirectAsItsReply) {
  TinyServer server;
  {
    HttpLimitsScope limits({0, 0, false});
    Call(F_HttpPostString, {server.Url("/redirect307").c_str(), "passwrd=secret"});
  }
  auto finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].real.at("http_status"), 307);
  EXPECT_EQ(finals[0].text.at("result"), "moved");
  EXPECT_EQ(server.Requests().size(), 1u);

  g_http.clear();
  Call(F_HttpPostString, {server.Url("/redirect307").c_str(), "x=1"});
  finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].real.at("http_status"), 201);
  EXPECT_EQ(finals[0].text.at("result"), "x=1");
  EXPECT_EQ(server.Requests().size(), 3u);
}

// A body goes only to the scheme, host and port it was sent to: a 307 or 308
// to another port is the reply itself and the other port sees nothing; a 303
// goes on there as a GET without the body.
TEST_F(Http, RedirectsToAnotherOriginNeverCarryTheBody) {
  TinyServer site, other;
  const std::string away = "?port=" + std::to_string(other.port);
  for (const char* status : {"307", "308"}) {
    g_http.clear();
    Call(F_HttpPostString, {site.Url(std::string("/away") + status + away).c_str(), "token=abc"});
    auto finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u) << status;
    EXPECT_EQ(finals[0].real.at("http_status"), std::stoi(status));
    EXPECT_EQ(finals[0].text.at("result"), "moved");
    EXPECT_TRUE(other.Requests().empty()) << status;
  }
  g_http.clear();
  Call(F_HttpPostString, {site.Url("/away303" + away).c_str(), "token=abc"});
  auto finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].real.at("http_status"), 201);
  EXPECT_EQ(finals[0].text.at("result"), "");
  ASSERT_EQ(other.Requests().size(), 1u);
  EXPECT_EQ(other.Requests()[0].rfind("GET /echo ", 0), 0u);
  EXPECT_EQ(other.Requests()[0].find("token"), std::string::npos);
  EXPECT_EQ(site.Requests().size(), 3u);
}

// A script's credentials and Host line go only to the origin they were
// written for: a redirect to another port carries neither Authorization,
// Cookie nor the old Host, with a body or without, while the request's other
// lines go on; a redirect within the origin keeps them all.
TEST_F(Http, RedirectsToAnotherOriginLeaveTheCredentialsBehind) {
  TinyServer site, other;
  const std::string siteHost = "127.0.0.1:" + std::to_string(site.port);
  auto headerMap = [&siteHost] {
    auto* h = new CDS_Map();
    h->AddText("Authorization", 0.0, "Bearer s3cret");
    h->AddText("Cookie", 0.0, "session=abc");
    h->AddText("Host", 0.0, siteHost.c_str());
    h->AddText("X-Keep", 0.0, "kept");
    return DsMapNewSlot(h);
  };
  const struct {
    const char* method;
    const char* body;
  } cases[] = {{"GET", ""}, {"POST", "x=1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    g_http.clear();
    const size_t seen = other.Requests().size();
    Call(F_HttpRequest,
         {site.Url("/away302?port=" + std::to_string(other.port)).c_str(), c.method, headerMap(), c.body});
    auto finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].real.at("http_status"), 201);
    EXPECT_NE(site.Requests().back().find("Authorization: Bearer s3cret\r\n"), std::string::npos);
    ASSERT_EQ(other.Requests().size(), seen + 1);
    const std::string hop = other.Requests().back();
    EXPECT_EQ(hop.rfind("GET /echo ", 0), 0u) << hop;
    EXPECT_EQ(hop.find("s3cret"), std::string::npos) << hop;
    EXPECT_EQ(hop.find("session=abc"), std::string::npos) << hop;
    EXPECT_EQ(hop.find("Host: " + siteHost + "\r\n"), std::string::npos) << hop;
    EXPECT_NE(hop.find("Host: 127.0.0.1:" + std::to_string(other.port) + "\r\n"), std::string::npos) << hop;
    EXPECT_NE(hop.find("X-Keep: kept\r\n"), std::string::npos) << hop;
  }

  g_http.clear();
  Call(F_HttpRequest, {site.Url("/redirect").c_str(), "GET", headerMap(), ""});
  auto finals = Finals(1);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].text.at("result"), "hello world");
  const std::string same = site.Requests().back();
  EXPECT_EQ(same.rfind("GET /hello ", 0), 0u) << same;
  EXPECT_NE(same.find("Authorization: Bearer s3cret\r\n"), std::string::npos) << same;
  EXPECT_NE(same.find("Cookie: session=abc\r\n"), std::string::npos) << same;
}

// A request's own size cap refuses a longer reply, announced or not.
TEST_F(Http, RequestSizeCapRefusesLongerReplies) {
  TinyServer server;
  std::map<double, std::string> byId;
  {
    HttpLimitsScope limits({0, 1000, true});
    byId[Get(server.Url("/unsized"))] = "/unsized";
    byId[Get(server.Url("/announce-huge"))] = "/announce-huge";
    byId[Get(server.Url("/hello"))] = "/hello";
  }
  auto finals = Finals(3);
  ASSERT_EQ(finals.size(), 3u);
  for (const HttpEvent& e : finals) {
    const std::string& path = byId.at(e.real.at("id"));
    EXPECT_EQ(e.real.at("status"), path == "/hello" ? 0 : -1) << path;
    EXPECT_EQ(e.text.at("result"), path == "/hello" ? "hello world" : "") << path;
  }
}
