// Feeds peer bytes to the runner's receive side: the TCP stream framing of a
// socket (bytes written by a peer on 127.0.0.1 in chunks the input chooses,
// then read by the socket's own poll) and the reliable-UDP datagram check.
//
// The first byte, modulo 5, picks the path:
// - 0 and 1: stream; 1 marks the socket as a debugger connection, and the
//   first byte's bit 3 (10, 11, 15, 16 and so on) one that logged in with the
//   handshake. The rest is chunks, each a length byte and that many bytes.
//   After each chunk the socket polls once, and every data event it raises
//   is checked against a model of the framing rules: a whole framed packet
//   is delivered as its payload once all of it has arrived; on a connection
//   that logged in, the first bytes of a header wait for the rest; any other
//   bytes are delivered raw, all that is waiting at once.
// - 2: reliable UDP. The rest is datagrams, each a control byte, a port
//   byte and a length byte before its bytes; every sender is on 127.0.0.1,
//   and nothing is sent to a port that is not the fuzzer's own.
//   The control byte sets the checksum right or leaves it as it came, lets
//   the clock run on, or sends a reliable datagram of our own to a local
//   peer, or has that peer acknowledge it (from its own port or from
//   another). Checked: payload offsets, no sequence delivered twice from a
//   peer while it is among that peer's last 255, one peer kept per sender,
//   the bound on pending datagrams, and acknowledgements honoured only from
//   the peer the datagram went to.
// - 3: the header text of an HTTP response, made into its map: every line
//   holding ": " gives its key the value of the key's first line, and the
//   map holds nothing else.
// - 4: UDP datagrams, each a length byte and its bytes, sent from a local
//   port to a runner UDP socket and drained by its poll: each datagram that
//   is not empty raises one data event with its payload (a packet header
//   taken off) and the sender's address and port.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "platform/net/socket_os.h"
#include "runner/core/byte_reader.h"
#include "runner/core/console.h"
#include "runner/core/digest.h"
#include "runner/core/value.h"
#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/net/net_builtins.h"
#include "runner/net/http.h"
#include "runner/net/net_hooks.h"
#include "runner/net/rely.h"
#include "runner/net/socket_table.h"
#include "runner/net/vx_socket.h"

namespace {

namespace pn = platform::net;
constexpr uint32_t kLoopback = 0x7F000001u;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_net_receive: %s\n", what);
  std::abort();
}
void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// ---- what the socket raised ----

std::vector<std::vector<uint8_t>> g_payloads;
std::vector<std::pair<std::string, int32_t>> g_senders;  // ip and port of each data event
int64_t g_now = 1000000;

const RValue* MapGet(CDS_Map* map, const char* key) {
  RValue k = MakeUndefined();
  RValue_SetString(&k, key);
  const RValue* v = map->Find(&k);
  RValue_Release(&k);
  return v;
}

void RecordEvent(int32_t, bool) {
  CDS_Map* map = DsGetMap(Async_GetLoad());
  Check(map != nullptr, "a networking event without its map");
  const RValue* type = MapGet(map, "type");
  if (!type || type->Kind() != KIND_REAL || type->real != 3) return;
  const RValue* buffer = MapGet(map, "buffer");
  const RValue* size = MapGet(map, "size");
  Check(buffer && size && buffer->Kind() == KIND_REAL && size->Kind() == KIND_REAL, "a data event without its fields");
  IBuffer* b = Buffer_Lookup(static_cast<int32_t>(buffer->real));
  Check(b != nullptr, "a data event whose buffer does not exist");
  Check(static_cast<double>(b->GetSize()) == size->real, "a data event whose size is not its buffer's");
  g_payloads.emplace_back(b->GetData(), b->GetData() + b->GetSize());
  const RValue* ip = MapGet(map, "ip");
  const RValue* port = MapGet(map, "port");
  Check(ip && port && port->Kind() == KIND_REAL, "a data event without its sender");
  const char* text = RValue_GetText(ip);
  g_senders.emplace_back(text ? text : "", static_cast<int32_t>(port->real));
}

// ---- the stream ----

struct Stream {
  pn::Handle peer = pn::kInvalidHandle;
  vxSocket* socket = nullptr;
};

Stream& Connection() {
  static Stream s = [] {
    Stream c;
    pn::Handle listener = pn::CreateTcp();
    if (pn::Bind(listener, {kLoopback, 0}) != 0 || pn::Listen(listener, 1) != 0) Fail("no listening socket");
    const uint16_t port = pn::LocalAddress(listener)->port;
    c.peer = pn::CreateTcp();
    pn::ConnectStart(c.peer, {kLoopback, port});
    if (pn::Poll(listener, true, false, 2000) != 1) Fail("no connection");
    pn::Handle accepted = pn::Accept(listener, nullptr);
    pn::Close(listener);
    pn::Poll(c.peer, false, true, 2000);
    pn::SetNonBlocking(c.peer, false);
    pn::SetNonBlocking(accepted, true);
    c.socket = new vxSocket(accepted, 0, true);
    c.socket->id = 0;
    c.socket->address = "127.0.0.1";
    return c;
  }();
  return s;
}

uint8_t HeaderStart(size_t i) {
  uint8_t head[8];
  Net_WriteU32(head, kPacketMagic);
  Net_WriteU32(head + 4, kPacketHeaderSize);
  return head[i];
}

// What the data event of a delivery carries: a packet header is taken off
// and the announced size never reaches past the bytes.
std::vector<uint8_t> PayloadOf(const uint8_t* d, size_t n) {
  ByteReader header(d, n);
  const uint32_t magic = header.U32(), headerSize = header.U32(), announced = header.U32();
  if (!header.Failed() && magic == kPacketMagic && headerSize == kPacketHeaderSize) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(announced, n - kPacketHeaderSize));
    return std::vector<uint8_t>(d + kPacketHeaderSize, d + kPacketHeaderSize + size);
  }
  return std::vector<uint8_t>(d, d + n);
}

// The framing rules over the bytes sent so far: the deliveries the socket
// owes after a poll, from `pos` on. `open` is the size of a framed packet
// being gathered (0 when none). Only a connection that logged in holds the
// first bytes of a header: on a raw one they are data like any other.
struct FramingModel {
  std::vector<uint8_t> sent;
  size_t pos = 0;
  uint64_t open = 0;
  bool framed = false;

  void Poll(std::vector<std::vector<uint8_t>>* owed) {
    for (;;) {
      const size_t waiting = sent.size() - pos;
      if (open == 0) {
        if (waiting == 0) return;
        if (framed && waiting < kPacketHeaderSize) {
          bool prefix = true;
          for (size_t i = 0; i < std::min<size_t>(waiting, 8); ++i) prefix = prefix && sent[pos + i] == HeaderStart(i);
          if (prefix) return;
        }
        uint64_t total = 0;
        if (waiting >= kPacketHeaderSize) {
          const uint8_t* h = sent.data() + pos;
          ByteReader header(h, kPacketHeaderSize);
          const uint32_t w0 = header.U32(), w1 = header.U32(), w2 = header.U32();
          if (w0 == kPacketMagic && w1 == kPacketHeaderSize) {
            total = uint64_t{w2} + kPacketHeaderSize;
          } else if (w0 == kDebuggerMagic && w1 == kDebuggerHeaderSize) {
            total = w2 >= kPacketHeaderSize ? w2 : 0;
          }
          if (total > kMaxFrameSize) total = 0;
        }
        if (total == 0) {
          // Raw: everything waiting, at once.
          owed->push_back(PayloadOf(sent.data() + pos, waiting));
          pos = sent.size();
          return;
        }
        open = total;
      }
      if (waiting < open) return;
      owed->push_back(PayloadOf(sent.data() + pos, static_cast<size_t>(open)));
      pos += static_cast<size_t>(open);
      open = 0;
    }
  }
};

void WaitQueued(pn::Handle h, int32_t want) {
  for (int i = 0; i < 2000 && pn::Available(h) < want; ++i) pn::Poll(-1, false, false, 1);
  Check(pn::Available(h) >= want, "the peer's bytes did not arrive");
}

void RunStream(const uint8_t* data, size_t size, bool debugger, bool framed) {
  Stream& c = Connection();
  vxSocket& s = *c.socket;
  s.debugger = debugger;
  s.framed = framed;
  FramingModel model;
  model.framed = framed;
  std::vector<std::vector<uint8_t>> owed;
  size_t i = 0;
  while (i < size) {
    const size_t n = std::min<size_t>(data[i], size - i - 1);
    const uint8_t* chunk = data + i + 1;
    i += 1 + n;
    const int32_t before = pn::Available(s.handle);
    if (n > 0 && pn::Send(c.peer, chunk, n) != static_cast<int>(n)) Fail("the peer could not send");
    WaitQueued(s.handle, before + static_cast<int32_t>(n));
    model.sent.insert(model.sent.end(), chunk, chunk + n);
    g_payloads.clear();
    s.ProcessTCP(nullptr);
    owed.clear();
    model.Poll(&owed);
    Check(g_payloads == owed, "the data events differ from the framing rules");
    Check(s.received >= 0 && (s.expected <= 0 || s.received < s.expected), "the socket's packet state is broken");
    Check(s.receiveBuffer.size() <= 4 * std::max<size_t>(model.sent.size(), kAcceptedReceiveBufferSize),
          "the receive buffer grew past what arrived");
  }
  // Leave nothing for the next input: what is still queued is read away and
  // the socket starts afresh.
  uint8_t sink[4096];
  while (pn::Available(s.handle) > 0) pn::Recv(s.handle, sink, sizeof sink);
  s.expected = 0;
  s.received = 0;
}

// ---- reliable UDP ----

struct RelyPeerModel {
  std::deque<uint32_t> recent;  // the last 255 sequences recorded
};

// Two sockets of ours: the peer our reliable datagrams go to, and another
// port that tries to acknowledge them.
struct RelyState {
  pn::Handle peer = pn::kInvalidHandle;
  pn::Handle stranger = pn::kInvalidHandle;
  uint16_t peerPort = 0, strangerPort = 0;
};

pn::Handle LocalUdp(uint16_t* port) {
  pn::Handle h = pn::CreateUdp();
  if (pn::Bind(h, {kLoopback, 0}) != 0) Fail("no local UDP socket");
  *port = pn::LocalAddress(h)->port;
  return h;
}

RelyState& Rely() {
  static RelyState r = [] {
    RelyState s;
    s.peer = LocalUdp(&s.peerPort);
    s.stranger = LocalUdp(&s.strangerPort);
    return s;
  }();
  return r;
}

// The datagrams of the input come in on a socket id that holds no socket,
// so the acknowledgements owed to their made-up ports are never sent: only
// our own two ports are ever written to.
constexpr int32_t kUnsentSocket = 4000;

int32_t RelySocket() {
  static int32_t id = [] {
    RValue args[1] = {MakeReal(1)};
    RValue result = MakeUndefined();
    F_NetworkCreateSocket(&result, nullptr, nullptr, 1, args);
    return static_cast<int32_t>(result.real);
  }();
  return id;
}

void RunRely(const uint8_t* data, size_t size) {
  RelyState& local = Rely();
  const int32_t socket = RelySocket();
  Rely_Reset();
  // Senders by socket id and port: at most 254 ports of the input and our
  // own two, so the runner never has to forget a peer.
  std::map<std::pair<int32_t, int32_t>, RelyPeerModel> peers;
  // Whether the sequence is new from that sender. A peer's ring starts as
  // zeros, so once the peer exists 0 counts as seen until 255 are recorded.
  auto Record = [&peers](int32_t on, int32_t port, uint32_t sequence) {
    auto [at, created] = peers.try_emplace(std::make_pair(on, port));
    auto& recent = at->second.recent;
    const bool seen = std::find(recent.begin(), recent.end(), sequence) != recent.end() ||
                      (sequence == 0 && recent.size() < static_cast<size_t>(kRelyRingSize));
    if (!created && seen) return false;
    recent.push_back(sequence);
    if (recent.size() > static_cast<size_t>(kRelyRingSize)) recent.pop_front();
    return true;
  };
  uint32_t lastSent = 0;  // the sequence of our last reliable datagram, 0 none
  size_t i = 0;
  while (i + 3 <= size) {
    const uint8_t control = data[i], portByte = data[i + 1];
    const size_t n = std::min<size_t>(data[i + 2], size - i - 3);
    std::vector<uint8_t> d(data + i + 3, data + i + 3 + n);
    i += 3 + n;
    int32_t port = 40000 + portByte % 254;
    if (control & 4) g_now += (control & 8) ? 3100000 : 1100000;
    if (control & 16) {
      // One of our own, to the local peer; its sequence is read off the wire.
      const size_t pending = Rely_PendingCount();
      Rely_SendReliable(socket, "127.0.0.1", local.peerPort, d.data(), static_cast<int32_t>(d.size()));
      Check(Rely_PendingCount() == std::min(pending + 1, kRelyMaxPending), "a reliable send was not kept");
      uint8_t got[512];
      if (pn::Poll(local.peer, true, false, 1000) != 1) Fail("our reliable datagram did not arrive");
      const int r = pn::RecvFrom(local.peer, got, sizeof got, nullptr);
      Check(r >= kRelyHeaderSize && ByteReader(got + 4, 4).U32() == kRelyReliable,
            "our reliable datagram is malformed");
      lastSent = ByteReader(got + 8, 4).U32();
      continue;
    }
    if ((control & 32) && lastSent != 0) {
      // An acknowledgement of our last datagram, from the local peer or,
      // with bit 64, from another port.
      uint8_t ack[4];
      Net_WriteU32(ack, lastSent);
      d = Rely_BuildDatagram(kRelyAcks, 0x80000000u | portByte, ack, sizeof ack);
      const bool genuine = (control & 64) == 0;
      port = genuine ? local.peerPort : local.strangerPort;
      const size_t pending = Rely_PendingCount();
      const int32_t offset = Rely_Receive(socket, d.data(), static_cast<int32_t>(d.size()), "127.0.0.1", port);
      Check(offset == -1, "an acknowledgement went on to the data path");
      if (Record(socket, port, ByteReader(d.data() + 8, 4).U32())) {
        if (genuine) {
          const size_t now = Rely_PendingCount();
          Check(now == pending || now + 1 == pending, "an acknowledgement removed more than its datagram");
          lastSent = 0;
        } else {
          Check(Rely_PendingCount() == pending, "an acknowledgement from another port was honoured");
        }
      }
      Check(Rely_PeerCount() == peers.size(), "the peers kept differ from the senders");
      continue;
    }
    if ((control & 1) && d.size() >= 4) Net_WriteU32(d.data(), CRC32_Block(d.data() + 4, d.size() - 4));
    const int32_t offset = Rely_Receive(kUnsentSocket, d.data(), static_cast<int32_t>(d.size()), "127.0.0.1", port);
    const bool intact = d.size() >= 8 && CRC32_Block(d.data() + 4, d.size() - 4) == ByteReader(d.data(), 4).U32();
    if (!intact) {
      Check(offset == -1, "a damaged datagram was accepted");
    } else if (d[4] == kRelyPlain) {
      Check(offset == 8, "a plain datagram's payload is not at 8");
    } else if ((d[4] == kRelyReliable || d[4] == kRelyAcks) && d.size() >= kRelyHeaderSize) {
      const bool fresh = Record(kUnsentSocket, port, ByteReader(d.data() + 8, 4).U32());
      const bool delivered = d[4] == kRelyReliable && fresh;
      Check(offset == (delivered ? kRelyHeaderSize : -1), "a reliable datagram's fate differs from its sequence's");
    } else {
      Check(offset == -1, "a datagram of another type was accepted");
    }
    Check(Rely_PeerCount() == peers.size(), "the peers kept differ from the senders");
    Check(Rely_PendingCount() <= kRelyMaxPending, "more pending datagrams kept than the bound");
    if (control & 4) Rely_Update();
  }
  // What reached our two ports (datagrams, resends, acknowledgements) is read away.
  uint8_t sink[2048];
  for (pn::Handle h : {local.peer, local.stranger}) {
    while (pn::Poll(h, true, false, 0) == 1) pn::RecvFrom(h, sink, sizeof sink, nullptr);
  }
}

// ---- UDP datagrams ----

void RunDatagrams(const uint8_t* data, size_t size) {
  static vxSocket* socket = [] {
    auto* s = new vxSocket(1);
    s->bindAddress = kLoopback;
    if (s->Create() != 0 || s->Bind(0) != 0) Fail("no runner UDP socket");
    s->id = 1;
    return s;
  }();
  static pn::Handle sender = [] {
    pn::Handle h = pn::CreateUdp();
    if (pn::Bind(h, {kLoopback, 0}) != 0) Fail("no sending socket");
    return h;
  }();
  static const uint16_t to = pn::LocalAddress(socket->handle)->port;
  static const int32_t from = pn::LocalAddress(sender)->port;
  size_t i = 0;
  while (i < size) {
    const size_t n = std::min<size_t>(data[i], size - i - 1);
    const uint8_t* d = data + i + 1;
    i += 1 + n;
    if (pn::SendTo(sender, d, n, {kLoopback, to}) != static_cast<int>(n)) Fail("the datagram was not sent");
    if (pn::Poll(socket->handle, true, false, 1000) != 1) Fail("the datagram did not arrive");
    g_payloads.clear();
    g_senders.clear();
    socket->ProcessUDP(nullptr);
    if (n == 0) {
      Check(g_payloads.empty(), "an empty datagram raised an event");
      continue;
    }
    Check(g_payloads.size() == 1 && g_payloads[0] == PayloadOf(d, n), "a datagram's event differs from its bytes");
    Check(g_senders[0] == std::make_pair(std::string("127.0.0.1"), from), "a datagram's event names another sender");
  }
}

// ---- HTTP response headers ----

void RunHeaders(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  // The lines, split at CR and LF; the first line of each key gives its value.
  std::map<std::string, std::string> expected;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t sep = line.find(": ");
    if (sep != std::string::npos) expected.emplace(line.substr(0, sep), line.substr(sep + 2));
    at = end + 1;
  }
  const int32_t id = HttpHeaders_ToMap(text.c_str());
  CDS_Map* map = DsGetMap(id);
  Check(map != nullptr, "the header text gave no map");
  Check(map->Size() == static_cast<int32_t>(expected.size()), "the header map holds another number of keys");
  for (const auto& [key, value] : expected) {
    const RValue* got = MapGet(map, key.c_str());
    Check(got != nullptr && got->Kind() == KIND_STRING, "a header line's key is missing from the map");
    const char* t = RValue_GetText(got);
    Check(t != nullptr && value == t, "a header's value is not its first line's");
  }
  DsMaps().Destroy(id);
}

}  // namespace

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    g_Console.settings.headless = true;  // the drop notices would only slow the run
    Winsock_Init();
    NetHooks hooks;
    hooks.runAsyncEvent = RecordEvent;
    hooks.reportError = [](const char*) {};
    hooks.now = [] { return g_now; };
    Net_SetHooks(hooks);
    Net_Config().broadcastAddress = 0x7FFFFFFFu;  // 127.255.255.255: nothing leaves the machine
    return true;
  }();
  if (!started || size == 0) return 0;
  g_payloads.clear();
  g_senders.clear();
  switch (data[0] % 5) {
    case 0:
    case 1: RunStream(data + 1, size - 1, data[0] % 5 == 1, (data[0] & 8) != 0); break;
    case 2: RunRely(data + 1, size - 1); break;
    case 3: RunHeaders(data + 1, size - 1); break;
    default: RunDatagrams(data + 1, size - 1); break;
  }
  g_payloads.clear();
  Buffer_DeleteAll();
  return 0;
}
