#include "runner/net/vx_socket.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runner/core/byte_reader.h"
#include "runner/core/console.h"
#include "runner/data/buffer.h"
#include "runner/net/net_hooks.h"
#include "runner/net/net_lifetime.h"
#include "runner/net/rely.h"
#include "runner/net/socket_table.h"
#include "runner/net/vx_server.h"

namespace pn = platform::net;

namespace {

// The most datagrams one socket takes in one poll; the rest wait for the
// next frame, so a flood cannot hold the frame.
constexpr int kMaxDatagramsPerPoll = 4096;
constexpr int32_t kDatagramGrowth = 32768;

struct ErrorText {
  int code;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {10004, "Error (WSAEINTR): interrupted system call\n"},
    {10009, "Error (WSAEBADF): bad file number\n"},
    {10013, "Error (WSAEACCES): permission denied\n"},
    {10014, "Error (WSAEFAULT): bad address\n"},
    {10022, "Error (WSAEINVAL): invalid argument\n"},
    {10024, "Error (WSAEMFILE): too many open files\n"},
    {10035, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {10036, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {10037, "Error (WSAEALREADY): operation already in progress\n"},
    {10038, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {10039, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {10041, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {10043, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {10045, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {10060, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {10061, "Error (WSAECONNREFUSED): Connection refused.\n"},
    {10108, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"},
};

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whether the `size` bytes are the server's confirmation of a handshake: its
// two words and the confirmation's own size.
bool IsConfirmation(const uint8_t* bytes, int32_t size) {
  ByteReader confirm(bytes, size > 0 ? static_cast<size_t>(size) : 0);
  const uint32_t word1 = confirm.U32(), word2 = confirm.U32(), length = confirm.U32();
  return !confirm.Failed() && word1 == kServerWord1 && word2 == kServerWord2 &&
         length == static_cast<uint32_t>(kConfirmSize);
}

}  // namespace

// ---- wire helpers ----

std::span<const uint8_t> Net_PacketPayload(const uint8_t* bytes, int32_t size) {
  const std::span<const uint8_t> whole(bytes, size > 0 ? static_cast<size_t>(size) : 0);
  ByteReader header(whole);
  const uint32_t magic = header.U32(), headerSize = header.U32(), announced = header.U32();
  if (header.Failed() || magic != kPacketMagic || headerSize != kPacketHeaderSize) return whole;
  return whole.subspan(kPacketHeaderSize, std::min<size_t>(announced, header.Left()));
}

void Net_WriteU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void Net_WritePacketHeader(uint8_t* out, uint32_t size) {
  Net_WriteU32(out, kPacketMagic);
  Net_WriteU32(out + 4, kPacketHeaderSize);
  Net_WriteU32(out + 8, size);
}

NetConfig Net_StartingConfig() {
  NetConfig config;
  if (const char* text = std::getenv("VELMORANT_BROADCAST")) {
    if (auto ip = pn::ParseDotted(text)) config.broadcastAddress = *ip;
  }
  return config;
}

NetConfig& Net_Config() { return g_NetProcess.config; }

// ---- the layer ----

void Winsock_Init() {
  if (g_NetProcess.socketsStarted) return;
  if (!pn::Startup()) g_Console.debug->Output("Error: Cant init winsock\n");
  g_NetProcess.socketsStarted = true;
}

const char* Winsock_ErrorText(int code) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.code == code) return e.text;
  }
  return nullptr;
}

void Winsock_LogError() {
  if (const char* text = Winsock_ErrorText(pn::LastError())) g_Console.debug->Output("%s", text);
}

int32_t Winsock_LastResult() { return g_NetProcess.lastResult; }

// What the resolver's code holds while no lookup has been made.
constexpr int kNoLookup = -1;

bool ResolveAddress(const char* name, uint32_t* ip) {
  if (!name) {
    g_NetProcess.lastResult = pn::kErrHostNotFound;
    return false;
  }
  int err = kNoLookup;
  std::optional<uint32_t> r = pn::Resolve(name, &err);
  if (!r) {
    g_NetProcess.lastResult = err > 0 ? err : pn::kErrHostNotFound;
    return false;
  }
  // A name the resolver looked up leaves its result (0) as the last one; a
  // dotted text or "localhost" was no lookup and changes nothing.
  if (err != kNoLookup) g_NetProcess.lastResult = err;
  *ip = *r;
  return true;
}

bool ResolveToText(const char* name, std::string* out) {
  uint32_t ip = 0;
  if (!ResolveAddress(name, &ip)) return false;
  *out = pn::ToDotted(ip);
  return true;
}

static void HexDumpAll(const uint8_t* bytes, int32_t count) {
  for (int32_t line = 0; line < count; line += 16) {
    char text[160];
    int n = std::snprintf(text, sizeof text, "%08x :: ", static_cast<unsigned>(line));
    int32_t end = std::min(count, line + 16);
    for (int32_t i = line; i < end; ++i) n += std::snprintf(text + n, sizeof text - n, " %02x", bytes[i]);
    n += std::snprintf(text + n, sizeof text - n, "\t");
    for (int32_t i = line; i < end; ++i) {
      char c = static_cast<char>(bytes[i]);
      bool shown = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      n += std::snprintf(text + n, sizeof text - n, " %c", shown ? c : '.');
    }
    g_Console.debug->Output("%s\n", text);
  }
}

// The dump of a payload, or only its size when the game says it may carry a
// secret.
void HexDump(const uint8_t* bytes, int32_t count) {
  if (g_NetProcess.config.mayDump != nullptr && !g_NetProcess.config.mayDump(bytes, count)) {
    g_Console.debug->Output("%d bytes, not shown\n", static_cast<int>(count));
    return;
  }
  HexDumpAll(bytes, count);
}

// ---- vxSocket ----

vxSocket::vxSocket(int32_t k) : kind(k) {}

vxSocket::vxSocket(pn::Handle h, int32_t k, bool withBuffer) : handle(h), kind(k) {
  if (withBuffer) AllocReceiveBuffer(kAcceptedReceiveBufferSize);
}

vxSocket::~vxSocket() {
  Close();
  pn::Close(broadcastHandle);
  broadcastHandle = pn::kInvalidHandle;
}

int32_t vxSocket::CreateHandle() {
  handle = kind == 1 ? pn::CreateUdp() : pn::CreateTcp();
  return handle == pn::kInvalidHandle ? -1 : 0;
}

int32_t vxSocket::Create() {
  if (kind != 0 && kind != 1) return -1;
  if (handle == pn::kInvalidHandle) {
    handle = kind == 1 ? pn::CreateUdp() : pn::CreateTcp();
    if (handle == pn::kInvalidHandle) {
      g_Console.debug->Output("Error: Can't create socket\n");
      return -1;
    }
  }
  if (kind == 0) {
    if (!pn::SetNoDelay(handle, true)) {
      g_Console.debug->Output("Error (0x%8x): Could not set socket option\n", static_cast<unsigned>(pn::LastError()));
      return -1;
    }
    if (!pn::SetLingerOff(handle)) {
      g_Console.debug->Output("Error (0x%08x): Could not set socket option\n", static_cast<unsigned>(pn::LastError()));
      return -1;
    }
  }
  if (!pn::SetNonBlocking(handle, true)) g_Console.debug->Output("Error: Can't put socket into ASYNC mode\n");
  return SetTimeouts(receiveTimeoutMs, sendTimeoutMs);
}

int32_t vxSocket::SetTimeouts(int32_t readMs, int32_t writeMs) {
  receiveTimeoutMs = readMs;
  sendTimeoutMs = writeMs;
  if (handle == pn::kInvalidHandle) return -1;
  if (!pn::SetReceiveTimeout(handle, std::max(readMs, 0))) return -1;
  if (!pn::SetSendTimeout(handle, std::max(writeMs, 0))) return -1;
  return 0;
}

int32_t vxSocket::Bind(uint16_t localPort) {
  if (pn::Bind(handle, pn::Address{bindAddress, localPort}) != 0) {
    g_Console.debug->Output("Error (0x%8x): Can't bind port\n", static_cast<unsigned>(pn::LastError()));
    return -1;
  }
  return 0;
}

int32_t vxSocket::Listen(int32_t backlog) {
  if (pn::Listen(handle, backlog) != 0) {
    g_Console.debug->Output("Error: Can't listen to socket\n");
    return -1;
  }
  return 0;
}

pn::Handle vxSocket::Accept(pn::Address* peer) {
  pn::Handle h = pn::Accept(handle, peer);
  if (h == pn::kInvalidHandle) Winsock_LogError();
  return h;
}

int32_t vxSocket::Recv(void* buffer, int32_t length) {
  if (length <= 0) return 0;
  return pn::Recv(handle, buffer, static_cast<size_t>(length));
}

int32_t vxSocket::Available() const {
  if (handle == pn::kInvalidHandle) return 0;
  int n = pn::Available(handle);
  return n < 0 ? 0 : n;
}

int32_t vxSocket::Send(const void* bytes, int32_t length) {
  if (handle == pn::kInvalidHandle) return -1;
  return pn::Send(handle, bytes, static_cast<size_t>(std::max(length, 0)));
}

// A closed socket keeps the invalid handle, never 0: descriptor 0 is a real
// open file here, and a handle of 0 would be taken for a live socket.
void vxSocket::Close() {
  if (handle == pn::kInvalidHandle) return;
  pn::Close(handle);
  handle = pn::kInvalidHandle;
}

int32_t vxSocket::ConnectTCP(const char* name, int32_t toPort) {
  framed = false;
  uint32_t ip = 0;
  if (!ResolveAddress(name, &ip)) return g_NetProcess.lastResult;
  port = toPort;
  address = pn::ToDotted(ip);
  if (handle == pn::kInvalidHandle) {
    handle = pn::CreateTcp();
    if (handle == pn::kInvalidHandle) {
      g_NetProcess.lastResult = pn::LastError();
      return g_NetProcess.lastResult;
    }
  }
  pn::SetNoDelay(handle, true);
  if (!pn::SetNonBlocking(handle, true)) g_Console.debug->Output("ioctlsocket failed with error: %ld\n", -1L);

  if (pn::ConnectStart(handle, pn::Address{ip, static_cast<uint16_t>(toPort)}) != 0) {
    // A connect the system refuses at once answers the call's own failure,
    // -1 (its error stays the last result). It leaves no handle behind
    // (never a stale descriptor).
    g_NetProcess.lastResult = pn::LastError();
    Close();
    return -1;
  }
  g_NetProcess.lastResult = 0;
  if (g_NetProcess.config.nonBlockingConnect) {
    connecting = true;
    connectFailed = false;
    connectStartTime = Net_Now();
    return 0;
  }
  // A connect that succeeds within the time-out leaves the socket
  // non-blocking, so no later send can stall the frame; one that fails or
  // times out answers its error (never 0) and leaves no handle, so the caller
  // sees the failure instead of a socket that never connected.
  int ready = pn::Poll(handle, false, true, std::max(g_NetProcess.config.connectTimeoutMs, 0));
  if (ready == 1) {
    int err = pn::PendingError(handle);
    if (err == 0) return 0;
    if (const char* text = Winsock_ErrorText(err)) g_Console.debug->Output("%s", text);
    Close();
    g_NetProcess.lastResult = err;
    return err;
  }
  g_Console.debug->Output("Socket timeout connecting\n");
  Close();
  g_NetProcess.lastResult = pn::kErrTimedOut;
  return g_NetProcess.lastResult;
}

int32_t vxSocket::SendBroadcast(int32_t toPort, const void* bytes, int32_t length) {
  if (broadcastHandle == pn::kInvalidHandle) {
    broadcastHandle = pn::CreateUdp();
    if (broadcastHandle == pn::kInvalidHandle) return -1;
    pn::SetBroadcast(broadcastHandle, true);
  }
  int n = pn::SendTo(broadcastHandle, bytes, static_cast<size_t>(std::max(length, 0)),
                     pn::Address{g_NetProcess.config.broadcastAddress, static_cast<uint16_t>(toPort)});
  if (n < 0) return -2;
  if (n < length) return -3;
  return 0;
}

int32_t vxSocket::SendToAddress(const char* name, int32_t toPort, const void* bytes, int32_t length) {
  uint32_t ip = 0;
  if (!ResolveAddress(name, &ip)) return g_NetProcess.lastResult;
  if (handle == pn::kInvalidHandle) return -2;
  int n = pn::SendTo(handle, bytes, static_cast<size_t>(std::max(length, 0)),
                     pn::Address{ip, static_cast<uint16_t>(toPort)});
  if (n < 0) return -2;
  if (n < length) return -3;
  return 0;
}

void vxSocket::AllocReceiveBuffer(int32_t size) { receiveBuffer.assign(static_cast<size_t>(std::max(size, 0)), 0); }

void vxSocket::GrowReceiveBuffer(int64_t size) {
  if (size > static_cast<int64_t>(receiveBuffer.size())) receiveBuffer.resize(static_cast<size_t>(size), 0);
}

int32_t vxSocket::SendPacket(const void* bytes, int32_t size) {
  size = std::max(size, 0);
  if (g_NetProcess.config.debug) {
    g_Console.debug->Output("WRI : ");
    HexDump(static_cast<const uint8_t*>(bytes), size);
  }
  sendBuffer.resize(kPacketHeaderSize + static_cast<size_t>(size));
  Net_WritePacketHeader(sendBuffer.data(), static_cast<uint32_t>(size));
  if (size > 0) std::memcpy(sendBuffer.data() + kPacketHeaderSize, bytes, static_cast<size_t>(size));
  return Send(sendBuffer.data(), static_cast<int32_t>(sendBuffer.size()));
}

int32_t vxSocket::SendTo(const char* to, int32_t toPort, const void* bytes, int32_t size, bool framed) {
  size = std::max(size, 0);
  size_t header = framed ? kPacketHeaderSize : 0;
  sendBuffer.resize(header + static_cast<size_t>(size));
  if (framed) Net_WritePacketHeader(sendBuffer.data(), static_cast<uint32_t>(size));
  if (size > 0) std::memcpy(sendBuffer.data() + header, bytes, static_cast<size_t>(size));
  int32_t r = SendToAddress(to, toPort, sendBuffer.data(), static_cast<int32_t>(sendBuffer.size()));
  if (r < 0) return r;
  // An address that could not be resolved is a failure, not a send.
  if (r > 0) return -1;
  return static_cast<int32_t>(sendBuffer.size());
}

int32_t vxSocket::WaitForData(int32_t timeoutMs, int32_t maximum) {
  if (receiveBuffer.size() < static_cast<size_t>(maximum)) GrowReceiveBuffer(maximum);
  int64_t deadline = SteadyMs() + timeoutMs;
  while (handle != pn::kInvalidHandle) {
    int32_t waiting = Available();
    if (waiting > 0) return Recv(receiveBuffer.data(), std::min(waiting, maximum));
    Network_PollServers();
    if (handle == pn::kInvalidHandle) break;
    if (pn::Poll(handle, true, false, 1) == 1 && Available() == 0) {
      // Readable with nothing to read: the peer closed or the socket failed.
      return 0;
    }
    if (SteadyMs() >= deadline) break;
  }
  return 0;
}

int32_t vxSocket::Connect(const char* to, int32_t toPort) {
  int32_t r = ConnectTCP(to, toPort);
  if (r != 0) return r;
  framed = true;
  if (g_NetProcess.config.nonBlockingConnect) {
    handshakePending = true;
    return 0;
  }
  if (WaitForData(kHandshakeWaitMs, kGreetingSize) != kGreetingSize ||
      std::memcmp(receiveBuffer.data(), kGreeting, kGreetingSize) != 0) {
    Close();
    return -1;
  }
  uint8_t answer[kAnswerSize];
  Net_WriteU32(answer, kClientWord1);
  Net_WriteU32(answer + 4, kClientWord2);
  Net_WriteU32(answer + 8, kAnswerSize);
  Net_WriteU32(answer + 12, 0);
  Send(answer, kAnswerSize);
  if (WaitForData(kHandshakeWaitMs, kConfirmSize) == kConfirmSize &&
      IsConfirmation(receiveBuffer.data(), kConfirmSize)) {
    g_Console.debug->Output("Socket Connected.\n");
    return 0;
  }
  Close();
  return -1;
}

void vxSocket::ConnectPoll() {
  if (connecting) {
    if (handle == pn::kInvalidHandle) {
      connecting = false;
      connectFailed = false;
      handshakePending = false;
      Network_PostNonBlockingConnectEvent(id, false, this);
      return;
    }
    if (connectFailed || pn::Poll(handle, false, true, 0) != 1) {
      if (Net_Now() - connectStartTime > static_cast<int64_t>(g_NetProcess.config.connectTimeoutMs) * 1000) {
        connectStartTime = 0;
        connecting = false;
        connectFailed = false;
        handshakePending = false;
        Close();
        Network_PostNonBlockingConnectEvent(id, false, this);
      }
      return;
    }
    if (pn::PendingError(handle) != 0) {
      // A failed connect (refused, unreachable) stays connecting until the
      // time-out reports it. Reading the error clears it, so the socket is
      // not asked again: it would look writable and error-free, as if it had
      // connected.
      connectFailed = true;
      return;
    }
    connectStartTime = 0;
    connecting = false;
    if (handshakePending) {
      handshakePending = false;
      handshakeState = 0;
      handshaking = true;
    } else {
      Network_PostNonBlockingConnectEvent(id, true, this);
    }
  }
  if (handshaking) {
    int32_t r = ConnectStep();
    if (r == 0) {
      Close();
      connecting = false;
      handshaking = false;
      Network_PostNonBlockingConnectEvent(id, false, this);
    } else if (r == 2) {
      handshaking = false;
      Network_PostNonBlockingConnectEvent(id, true, this);
    }
  }
}

int32_t vxSocket::ConnectStep() {
  int64_t now = Net_Now();
  bool expired = now - handshakeStateTime > static_cast<int64_t>(g_NetProcess.config.connectTimeoutMs) * 1000;
  switch (handshakeState) {
    case 0:
      handshakeStateTime = now;
      g_Console.debug->Output("handshake start %lld\n", static_cast<long long>(now));
      handshakeState = 1;
      return 1;
    case 1: {
      int32_t waiting = Available();
      g_Console.debug->Output("handshake wait1 peek %d\n", waiting);
      if (expired && waiting == 0) {
        g_Console.debug->Output("handshake wait1 time_expired %lld %lld\n", static_cast<long long>(handshakeStateTime),
                                static_cast<long long>(now));
        return 0;
      }
      if (!expired && waiting < kGreetingSize) {
        g_Console.debug->Output("handshake wait1 %d < %d\n", waiting, kGreetingSize);
        return 1;
      }
      if (waiting != kGreetingSize) return 0;
      GrowReceiveBuffer(kGreetingSize);
      int32_t n = Recv(receiveBuffer.data(), kGreetingSize);
      g_Console.debug->Output("handshake wait1 read %d\n", n);
      if (n != kGreetingSize || std::memcmp(receiveBuffer.data(), kGreeting, kGreetingSize) != 0) return 0;
      uint8_t answer[kAnswerSize];
      Net_WriteU32(answer, kClientWord1);
      Net_WriteU32(answer + 4, kClientWord2);
      Net_WriteU32(answer + 8, kAnswerSize);
      Net_WriteU32(answer + 12, 0);
      Send(answer, kAnswerSize);
      handshakeStateTime = now;
      handshakeState = 3;
      return 1;
    }
    case 3: {
      int32_t waiting = Available();
      g_Console.debug->Output("handshake wait2 peek %d\n", waiting);
      if (waiting == kConfirmSize) {
        GrowReceiveBuffer(kConfirmSize);
        int32_t n = Recv(receiveBuffer.data(), kConfirmSize);
        if (n == kConfirmSize && IsConfirmation(receiveBuffer.data(), n)) {
          g_Console.debug->Output("Socket Connected.\n");
          return 2;
        }
        return 0;
      }
      // Anything else waits, but never past the connect time-out: a peer that
      // sends more than the confirmation at once would otherwise hold the
      // connect open for good, with no result ever raised for it.
      return expired ? 0 : 1;
    }
    default: return 1;
  }
}

void vxSocket::Deliver(vxServer* server, const uint8_t* bytes, int32_t size) {
  if (server) {
    server->HandleClientData(this, bytes, size);
  } else {
    HandleReceived(bytes, size);
  }
}

bool vxSocket::HeaderStillArriving(int32_t waiting) {
  // The first bytes of a packet header with the rest still on its way are
  // left queued until the whole header is there, so a header split by the
  // network is not mistaken for raw data.
  uint8_t head[kPacketHeaderSize];
  uint8_t magic[8];
  Net_WriteU32(magic, kPacketMagic);
  Net_WriteU32(magic + 4, kPacketHeaderSize);
  int n = pn::Peek(handle, head, static_cast<size_t>(std::min<int32_t>(waiting, 8)));
  return n > 0 && std::memcmp(head, magic, static_cast<size_t>(n)) == 0;
}

bool vxSocket::ProcessTCP(vxServer* server) {
  if (busy) return true;
  busy = true;
  bool any = false;
  if (receiveBuffer.empty()) AllocReceiveBuffer(kAcceptedReceiveBufferSize);
  // One poll reads at most one largest frame's worth: a peer that never stops
  // sending cannot hold the poll or grow the buffer without bound. What is
  // left waits in the socket for the next poll.
  int64_t budget = kMaxFrameSize;
  bool closed = false;
  while (handle != pn::kInvalidHandle && budget > 0) {
    if (expected == 0) {
      int32_t waiting = Available();
      if (waiting <= 0) break;
      // Only a framed connection's peer sends headers: on a raw one a few
      // bytes that begin as a header does are data like any other.
      if (framed && waiting < static_cast<int32_t>(kPacketHeaderSize) && HeaderStillArriving(waiting)) {
        // A peer that has closed will never send the rest of the header; a
        // server also gives up one that sends nothing more for as long as a
        // login may take.
        const int64_t now = Net_Now();
        if (partialHeaderSince == 0) partialHeaderSince = now;
        const bool peerClosed = pn::PeerHasClosed(handle);
        const bool late = server && now - partialHeaderSince > static_cast<int64_t>(kPartialHeaderWaitMs) * 1000;
        if (!peerClosed && !late) {
          any = true;  // the connection is alive: the rest may come
          break;
        }
        if (server) {
          g_Console.debug->Output("Connection from %s dropped: a packet header was begun and %s\n", address.c_str(),
                                  peerClosed ? "closed by the peer" : "not finished in time");
          partialHeaderSince = 0;
          closed = true;
          break;
        }
        // A connection of this program's own whose peer has closed: the bytes
        // are raw data, as any that never make a header.
      }
      partialHeaderSince = 0;
      int32_t n = Recv(receiveBuffer.data(), static_cast<int32_t>(kPacketHeaderSize));
      if (n <= 0) break;
      any = true;
      budget -= n;
      received = n;
      expected = -1;
      if (n == static_cast<int32_t>(kPacketHeaderSize)) {
        ByteReader header(receiveBuffer.data(), static_cast<size_t>(n));
        const uint32_t w0 = header.U32(), w1 = header.U32(), w2 = header.U32();
        uint64_t total = 0;
        if (w0 == kPacketMagic && w1 == kPacketHeaderSize) {
          total = static_cast<uint64_t>(w2) + kPacketHeaderSize;
        } else if (w0 == kDebuggerMagic && w1 == kDebuggerHeaderSize) {
          // The total counts the header: one smaller than the header would
          // cut bytes off, so those bytes are raw data instead.
          total = w2 >= kPacketHeaderSize ? w2 : 0;
        }
        if (total > kMaxFrameSize) {
          g_Console.debug->Output("Packet of %llu bytes from %s refused (larger than %u)\n",
                                  static_cast<unsigned long long>(total), address.c_str(), kMaxFrameSize);
        } else if (total > 0) {
          expected = static_cast<int32_t>(total);
        }
      }
    }
    int32_t room = expected > 0 ? expected - received : static_cast<int32_t>(receiveBuffer.size()) - received;
    int32_t waiting = Available();
    if (waiting > 0 && room > 0) {
      // A framed packet's buffer grows with the bytes that arrive, not with
      // the size its header announces.
      if (expected > 0) {
        room = std::min(room, waiting);
        GrowReceiveBuffer(static_cast<int64_t>(received) + room);
      }
      int32_t n = Recv(receiveBuffer.data() + received, room);
      if (n <= 0) break;
      budget -= n;
      received += n;
      any = true;
    } else if (!(expected > 0 && received >= expected)) {
      break;
    }
    if (expected > 0 && received >= expected) {
      int32_t size = expected;
      expected = 0;
      received = 0;
      Deliver(server, receiveBuffer.data(), size);
    }
    if (received >= static_cast<int32_t>(receiveBuffer.size())) GrowReceiveBuffer(receiveBuffer.size() * 2);
  }
  if (expected <= 0 && received > 0) {
    int32_t size = received;
    expected = 0;
    received = 0;
    Deliver(server, receiveBuffer.data(), size);
  }
  busy = false;
  return any && !closed;
}

void vxSocket::ProcessUDP(vxServer* server) {
  if (busy) return;
  busy = true;
  if (receiveBuffer.size() < static_cast<size_t>(kSocketReceiveBufferSize)) GrowReceiveBuffer(kSocketReceiveBufferSize);
  // Drain until the socket would block. An empty datagram is taken off the
  // queue and skipped, so it never holds up the ones behind it.
  for (int count = 0; count < kMaxDatagramsPerPoll && handle != pn::kInvalidHandle; ++count) {
    int32_t waiting = Available();
    while (waiting > static_cast<int32_t>(receiveBuffer.size()))
      GrowReceiveBuffer(static_cast<int64_t>(receiveBuffer.size()) + kDatagramGrowth);
    pn::Address from;
    int n = pn::RecvFrom(handle, receiveBuffer.data(), receiveBuffer.size(), &from);
    if (n < 0) break;
    address = pn::ToDotted(from.ip);
    port = from.port;
    if (n == 0) continue;
    if (server) {
      server->HandleClientData(this, receiveBuffer.data(), n);
    } else if (reliable) {
      int32_t offset = Rely_Receive(id, receiveBuffer.data(), n, address.c_str(), port);
      if (offset >= 0) HandleReceived(receiveBuffer.data() + offset, n - offset);
    } else {
      HandleReceived(receiveBuffer.data(), n);
    }
  }
  busy = false;
}

void vxSocket::HandleReceived(const uint8_t* bytes, int32_t size) {
  if (g_NetProcess.config.debug) {
    g_Console.debug->Output("RCV : ");
    HexDump(bytes, size);
  }
  payloadBuffer.assign(bytes, bytes + size);
  const std::span<const uint8_t> framed = Net_PacketPayload(payloadBuffer.data(), size);
  const uint8_t* payload = framed.data();
  const int32_t payloadSize = static_cast<int32_t>(framed.size());
  int32_t index = Buffer_Create(payloadSize, BUFFER_FIXED, 1);
  IBuffer* buffer = Buffer_Lookup(index);
  if (!buffer) return;
  if (payloadSize > 0) {
    std::memcpy(buffer->GetData(), payload, static_cast<size_t>(payloadSize));
    buffer->NoteWritten(payloadSize);
  }
  Network_PostDataEvent(id, index, payloadSize, this);
  Buffer_Delete(index);
}
