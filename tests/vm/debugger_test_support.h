// Shared pieces of the debugger tests: building requests, reading replies,
// collecting console lines, and a debugger client that logs in over
// loopback TCP (127.0.0.1 only) while the test drives the runner's ticks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/core_tables.h"
#include "platform/net/socket_os.h"
#include "runner/core/console.h"
#include "runner/net/vx_socket.h"
#include "runner/vm/debugger.h"
#include "runner/vm/debugger_wire.h"

namespace dbgtest {

namespace pn = platform::net;
inline constexpr uint32_t kLoopback = 0x7F000001u;

// A request's bytes, little-endian, built field by field.
class Req {
 public:
  explicit Req(uint32_t command) { U32(kDebugMagic).U32(kDebugRequestWord).U32(0).U32(command); }
  Req& U32(uint32_t v) { return Raw(&v, 4); }
  Req& S32(int32_t v) { return Raw(&v, 4); }
  Req& U64(uint64_t v) { return Raw(&v, 8); }
  Req& F64(double v) { return Raw(&v, 8); }
  Req& Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size() + 1));
    Raw(s.data(), s.size());
    uint8_t zero = 0;
    return Raw(&zero, 1);
  }
  Req& Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
  std::vector<uint8_t> bytes;
};

// Runs a request in-process and gives the reply writer's bytes, valid until
// the next command. Whether a command sent nothing shows only over the
// loopback client.
inline const std::vector<uint8_t>& Process(const Req& r) {
  ProcessDebugPacket(nullptr, r.bytes.data(), static_cast<int32_t>(r.bytes.size()));
  return Debug_LastReply().Bytes();
}

// Reads a reply after checking its 12-byte header.
inline DebugReader ReplyReader(const std::vector<uint8_t>& reply, uint32_t command) {
  DebugReader r(reply.data(), reply.size());
  EXPECT_EQ(r.U32(), kDebugMagic);
  EXPECT_EQ(r.U32(), reply.size());
  EXPECT_EQ(r.U32(), command);
  return r;
}

// A reader reads the reply in place: a temporary reply would be gone before
// the first read.
DebugReader ReplyReader(std::vector<uint8_t>&& reply, uint32_t command) = delete;

// Console lines written while it is installed.
class ConsoleLines {
 public:
  ConsoleLines() {
    Lines().clear();
    EditInterpreter(
        [](InterpreterInterface& t) { t.debuggerCapture = [](const char* line) { Lines().emplace_back(line); }; });
  }
  ~ConsoleLines() {
    EditInterpreter([](InterpreterInterface& t) { t.debuggerCapture = nullptr; });
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  bool Has(const std::string& line) const { return std::find(Lines().begin(), Lines().end(), line) != Lines().end(); }
};

// A debugger on the other end of a loopback connection. Every wait ticks the
// runner's link (the server only moves when polled) and is bounded.
class Client {
 public:
  ~Client() { Close(); }

  bool Connect(int32_t port) {
    h = pn::CreateTcp();
    if (h == pn::kInvalidHandle) return false;
    pn::SetReceiveTimeout(h, 2000);
    return pn::ConnectStart(h, {kLoopback, static_cast<uint16_t>(port)}) == 0 || pn::Poll(h, false, true, 2000) == 1;
  }
  bool Login() {
    std::vector<uint8_t> greeting = Read(kGreetingSize);
    if (greeting.size() != static_cast<size_t>(kGreetingSize) ||
        std::memcmp(greeting.data(), kGreeting, kGreetingSize) != 0)
      return false;
    uint32_t answer[4] = {kClientWord1, kClientWord2, 16, 0};
    pn::Send(h, answer, sizeof answer);
    std::vector<uint8_t> confirm = Read(kConfirmSize);
    if (confirm.size() != static_cast<size_t>(kConfirmSize)) return false;
    // The server marks the login done once it sent the confirmation.
    Tick(2);
    return true;
  }
  void Send(const Req& r) {
    std::vector<uint8_t> framed(12);
    Net_WritePacketHeader(framed.data(), static_cast<uint32_t>(r.bytes.size()));
    framed.insert(framed.end(), r.bytes.begin(), r.bytes.end());
    pn::Send(h, framed.data(), framed.size());
  }
  // A whole reply: its header, then as many bytes as it announces.
  std::vector<uint8_t> ReadReply(bool tick = true) {
    std::vector<uint8_t> head = Read(12, tick);
    if (head.size() < 12) return head;
    uint32_t total = 0;
    std::memcpy(&total, head.data() + 4, 4);
    if (total < 12) return head;
    std::vector<uint8_t> rest = Read(total - 12, tick);
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  }
  std::vector<uint8_t> Ask(const Req& r) {
    Send(r);
    return ReadReply();
  }
  // Ticks the link and reports whether any byte arrived (for requests that
  // must get no reply).
  bool AnythingArrives(int ticks = 20) {
    for (int i = 0; i < ticks; ++i) {
      Debug_Tick();
      if (pn::Poll(h, true, false, 2) == 1 && pn::Available(h) > 0) return true;
    }
    return false;
  }
  // Reads `want` bytes, ticking the link meanwhile unless another thread
  // polls it.
  std::vector<uint8_t> Read(size_t want, bool tick = true) {
    std::vector<uint8_t> out;
    uint8_t chunk[65536];
    for (int i = 0; i < 2000 && out.size() < want; ++i) {
      if (tick) Debug_Tick();
      if (pn::Poll(h, true, false, 1) != 1) continue;
      int n = pn::Recv(h, chunk, std::min(sizeof chunk, want - out.size()));
      if (n <= 0) break;
      out.insert(out.end(), chunk, chunk + n);
    }
    return out;
  }
  static void Tick(int n) {
    for (int i = 0; i < n; ++i) Debug_Tick();
  }
  void Close() {
    if (h != pn::kInvalidHandle) pn::Close(h);
    h = pn::kInvalidHandle;
  }

  pn::Handle h = pn::kInvalidHandle;
};

}  // namespace dbgtest
