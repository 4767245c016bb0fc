// What the network-core tests share: the game fixture with a send buffer and
// a UDP socket set up as the server browser leaves them, loopback receivers,
// a small HTTP stand-in for the master server's pages, captured output lines
// and raw access to buffers and built-ins by name.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/resource_ids.h"
#include "game/net_core/dispatch.h"
#include "game_fixture.h"
#include "platform/net/socket_os.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/data/buffer.h"
#include "runner/net/net.h"
#include "runner/net/vx_socket.h"

namespace gametest {

using Bytes = std::vector<uint8_t>;
namespace pn = platform::net;

constexpr uint32_t kLoopback = 0x7F000001u;

// The bytes of a datagram built field by field in wire order (little-endian,
// texts NUL-terminated); Self is the builder that writes the header.
template <class Self>
class WireBuilder {
 public:
  Self& U8(int v) { return Push(v & 0xFF); }
  Self& S8(int v) { return Push(v & 0xFF); }
  Self& U16(int v) { return Push(v & 0xFF).Push((v >> 8) & 0xFF); }
  Self& U32(uint32_t v) { return U16(static_cast<int>(v & 0xFFFF)).U16(static_cast<int>(v >> 16)); }
  Self& Str(const std::string& s) {
    Data(s);
    return Push(0);
  }
  // Raw bytes, without a terminator.
  Self& Data(const std::string& s) {
    for (char c : s) Push(static_cast<uint8_t>(c));
    return static_cast<Self&>(*this);
  }
  // Drops the last n bytes (a datagram cut short).
  Self& Cut(size_t n) {
    bytes.resize(bytes.size() - n);
    return static_cast<Self&>(*this);
  }
  Bytes bytes;

 private:
  Self& Push(int b) {
    bytes.push_back(static_cast<uint8_t>(b));
    return static_cast<Self&>(*this);
  }
};

// A client's datagram: u16 sender, u8 type, then the fields.
struct ClientDatagram : WireBuilder<ClientDatagram> {
  ClientDatagram(int sender, int type) { U16(sender).U8(type); }
};

// A host's datagram: u16 sender, u16 recipient, u16 packet number, u8 type,
// then the fields.
struct HostDatagram : WireBuilder<HostDatagram> {
  HostDatagram(int type, int packet, int sender, int recipient) { U16(sender).U16(recipient).U16(packet).U8(type); }
};

// The written part of a buffer (everything before its write position).
inline Bytes Written(const Value& buffer) {
  Bytes out;
  int32_t n = Call(bi::buffer_tell, buffer).Int();
  for (int32_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(CallNamed("buffer_peek", {buffer, i, 1}).Int()));
  return out;
}

// A received datagram as the runner hands it over: its bytes in a buffer,
// the read position at the start.
inline Value BufferOf(const Bytes& bytes) {
  Value b = Call(bi::buffer_create, static_cast<int>(bytes.size()) + 1, 0, 1);
  for (uint8_t byte : bytes) Call(bi::buffer_write, b, 1, byte);
  Call(bi::buffer_seek, b, 0, 0);
  return b;
}

// Bytes of valid values for every field of a fixed row: numbers within
// their kind's range, texts "a".
inline Bytes ValidFields(std::span<const game::net::Kind> kinds) {
  using game::net::Kind;
  Bytes out;
  auto u16 = [&out](int v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  for (Kind kind : kinds) {
    switch (kind) {
      case Kind::kU16:
      case Kind::kS16:
      case Kind::kComputer: u16(33333); break;
      case Kind::kCoord: u16(5); break;
      case Kind::kU32:
      case Kind::kS32:
      case Kind::kF32: out.insert(out.end(), {0, 0, 0, 0}); break;
      case Kind::kString: out.insert(out.end(), {'a', 0}); break;
      case Kind::kItem:
      case Kind::kGameType:
      case Kind::kWeapon:
      case Kind::kDamageWeapon: out.push_back(1); break;
      default: out.push_back(0); break;
    }
  }
  return out;
}

// A UDP receiver on a port of this machine.
class UdpSink {
 public:
  explicit UdpSink(uint16_t port = 0, uint32_t ip = kLoopback) {
    handle_ = pn::CreateUdp();
    bound_ = pn::Bind(handle_, pn::Address{ip, port}) == 0;
    if (bound_) port_ = pn::LocalAddress(handle_)->port;
  }
  ~UdpSink() { pn::Close(handle_); }
  UdpSink(const UdpSink&) = delete;
  UdpSink& operator=(const UdpSink&) = delete;

  bool bound() const { return bound_; }
  uint16_t port() const { return port_; }
  // The next datagram, or nothing within the wait.
  std::optional<Bytes> Receive(int waitMs = 1000) {
    if (pn::Poll(handle_, true, false, waitMs) != 1) return std::nullopt;
    Bytes data(2048);
    pn::Address from;
    int n = pn::RecvFrom(handle_, data.data(), data.size(), &from);
    if (n < 0) return std::nullopt;
    data.resize(static_cast<size_t>(n));
    return data;
  }
  // Sends a datagram from this receiver's address to a port of this machine.
  bool SendTo(const Bytes& bytes, uint16_t port) {
    return pn::SendTo(handle_, bytes.data(), bytes.size(), pn::Address{kLoopback, port}) ==
           static_cast<int>(bytes.size());
  }
  // Every datagram that arrives within a short wait.
  std::vector<Bytes> Drain(int waitMs = 200) {
    std::vector<Bytes> all;
    while (auto d = Receive(waitMs)) all.push_back(*d);
    return all;
  }

 private:
  pn::Handle handle_ = pn::kInvalidHandle;
  bool bound_ = false;
  uint16_t port_ = 0;
};

// The master server's pages on 127.0.0.1 (or another loopback address):
// records each request line and answers every request with one fixed reply,
// "200 OK" and the body unless told another status and header lines. It
// speaks plain http only: a connection that opens with a TLS greeting is
// recorded as the target "TLS" and closed unanswered.
class HttpStandIn {
 public:
  explicit HttpStandIn(std::string body, std::string status = "200 OK", std::string headers = "",
                       uint32_t ip = kLoopback)
      : body_(std::move(body)), status_(std::move(status)), headers_(std::move(headers)), ip_(ip) {
    listener_ = pn::CreateTcp();
    pn::Bind(listener_, pn::Address{ip_, 0});
    pn::Listen(listener_, 8);
    port_ = pn::LocalAddress(listener_)->port;
    thread_ = std::thread([this] { Serve(); });
  }
  ~HttpStandIn() {
    stop_ = true;
    thread_.join();
    pn::Close(listener_);
  }
  std::string base() const { return "http://" + pn::ToDotted(ip_) + ":" + std::to_string(port_); }
  // The request line's target of the n-th request, waiting for it to arrive.
  std::optional<std::string> Request(size_t n, int waitMs = 5000) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return targets_.size() > n; })) {
      return std::nullopt;
    }
    return targets_[n];
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return targets_.size();
  }
  // The n-th request's body (after Request(n) saw it arrive).
  std::string Body(size_t n) {
    std::lock_guard lock(mutex_);
    return n < bodies_.size() ? bodies_[n] : "";
  }

 private:
  void Serve() {
    while (!stop_) {
      if (pn::Poll(listener_, true, false, 50) != 1) continue;
      pn::Address peer;
      pn::Handle c = pn::Accept(listener_, &peer);
      if (c == pn::kInvalidHandle) continue;
      pn::SetNonBlocking(c, false);
      std::string request;
      char chunk[1024];
      while (request.find("\r\n\r\n") == std::string::npos && pn::Poll(c, true, false, 2000) == 1) {
        int n = pn::Recv(c, chunk, sizeof chunk);
        if (n <= 0) break;
        request.append(chunk, static_cast<size_t>(n));
        if (request[0] == kTlsHandshake) break;
      }
      if (!request.empty() && request[0] == kTlsHandshake) {
        pn::Close(c);
        std::lock_guard lock(mutex_);
        targets_.emplace_back("TLS");
        bodies_.emplace_back();
        arrived_.notify_all();
        continue;
      }
      // The body, as long as its header says.
      const size_t headerEnd = request.find("\r\n\r\n");
      const size_t lengthAt = request.find("Content-Length: ");
      if (headerEnd != std::string::npos && lengthAt != std::string::npos && lengthAt < headerEnd) {
        const size_t want = headerEnd + 4 + std::stoul(request.substr(lengthAt + 16));
        while (request.size() < want && pn::Poll(c, true, false, 2000) == 1) {
          int n = pn::Recv(c, chunk, sizeof chunk);
          if (n <= 0) break;
          request.append(chunk, static_cast<size_t>(n));
        }
      }
      std::string line = request.substr(0, request.find("\r\n"));
      size_t a = line.find(' ');
      size_t b = line.rfind(' ');
      std::string reply = "HTTP/1.1 " + status_ + "\r\n" + headers_ +
                          "Content-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      pn::Send(c, reply.data(), reply.size());
      pn::Close(c);
      std::lock_guard lock(mutex_);
      targets_.push_back(a != std::string::npos && b > a ? line.substr(a + 1, b - a - 1) : line);
      bodies_.push_back(headerEnd == std::string::npos ? "" : request.substr(headerEnd + 4));
      arrived_.notify_all();
    }
  }

  static constexpr char kTlsHandshake = 0x16;  // the record type a TLS greeting begins with

  std::string body_;
  std::string status_;
  std::string headers_;
  uint32_t ip_;
  pn::Handle listener_ = pn::kInvalidHandle;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> targets_;
  std::vector<std::string> bodies_;
};

// Collects the output console's lines.
class CapturedLines : public tagIConsole {
 public:
  void Output(const char* format, ...) override {
    char line[kConsoleLineMax];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  std::vector<std::string> lines;
};

class NetTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    saved_ = g_Console.output;
    g_Console.output = &out;
    Global(g::computer_name) = 12345;
    Global(g::buffer) = Call(bi::buffer_create, 32, 1, 1);
    Global(g::udp_socket) = Call(bi::network_create_socket, 1);
    Run(Packet_Number_Create_List);
    Run(Packet_Number_Reset);
  }
  void TearDown() override {
    Net_Shutdown();
    Buffer_DeleteAll();
    g_Console.output = saved_;
    GameTest::TearDown();
  }
  Bytes Sent() { return Written(Global(g::buffer)); }
  // Sets a variable of the test instance.
  void SetSelf(v::Instance var, const Value& value) { Of(self, var) = value; }
  // An async_load map for an HTTP event.
  void HttpEvent(const Value& id, const Value& status, const Value& result) {
    Value map = CallNamed("ds_map_create", {});
    CallNamed("ds_map_add", {map, "id", id});
    CallNamed("ds_map_add", {map, "status", status});
    CallNamed("ds_map_add", {map, "result", result});
    Async_SetLoad(map.Int());
  }

  // Hands a datagram to a receiving script (Server_Messages,
  // Client_Messages) run by `receiver`, as the networking event does: an
  // async_load map of the socket, the kind, the source and a buffer of
  // exactly the datagram's bytes.
  template <typename Receive>
  void DeliverDatagram(CInstance* receiver, Receive receive, const Bytes& bytes, const Value& socket, const Value& port,
                       const char* ip = "127.0.0.1", int kind = 3) {
    Value map = CallNamed("ds_map_create", {});
    CallNamed("ds_map_add", {map, "id", socket});
    CallNamed("ds_map_add", {map, "type", kind});
    CallNamed("ds_map_add", {map, "ip", ip});
    CallNamed("ds_map_add", {map, "port", port});
    Value buffer = Call(bi::buffer_create, std::max<int>(1, static_cast<int>(bytes.size())), 0, 1);
    for (uint8_t byte : bytes) Call(bi::buffer_write, buffer, 1, byte);
    Call(bi::buffer_seek, buffer, 0, 0);
    CallNamed("ds_map_add", {map, "buffer", buffer});
    CallNamed("ds_map_add", {map, "size", static_cast<int>(bytes.size())});
    Async_SetLoad(map.Int());
    As(receiver, [&] { receive({}); });
    Async_SetLoad(-1);
    Call(bi::buffer_delete, buffer);
  }

  CapturedLines out;
  tagIConsole* saved_ = nullptr;
};

}  // namespace gametest
