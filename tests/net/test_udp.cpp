// UDP sockets and servers: datagrams between real sockets on 127.0.0.1, the
// data event's map and buffer, the framing header and the socket table.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "net_test_support.h"
#include "runner/core/console.h"

using namespace nettest;

namespace {

class Udp : public NetFixture {};

pn::Handle PeerUdp(int32_t* port = nullptr) {
  pn::Handle h = pn::CreateUdp();
  pn::Bind(h, {kLoopback, 0});
  if (port) *port = pn::LocalAddress(h)->port;
  return h;
}

void SendFromPeer(pn::Handle peer, int32_t port, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(pn::SendTo(peer, bytes.data(), bytes.size(), {kLoopback, static_cast<uint16_t>(port)}),
            static_cast<int>(bytes.size()));
}

}  // namespace

TEST(NetWire, PacketHeaderGoldenBytes) {
  uint8_t header[12];
  Net_WritePacketHeader(header, 5);
  const uint8_t expected[12] = {0xDE, 0xC0, 0xAD, 0xDE, 0x0C, 0, 0, 0, 0x05, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(header, expected, 12));
}

// What a delivery hands on: the payload after a whole packet header, never
// past the bytes that came; anything that is not such a header, whole.
TEST(NetWire, PacketPayloadStopsAtTheBytesThatCame) {
  const std::vector<uint8_t> header = {0xDE, 0xC0, 0xAD, 0xDE, 0x0C, 0, 0, 0};
  auto framed = [&](uint8_t announced, std::vector<uint8_t> payload) {
    std::vector<uint8_t> bytes = header;
    bytes.insert(bytes.end(), {announced, 0, 0, 0});
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
  };
  std::vector<uint8_t> wrongSize = framed(2, {1, 2});
  wrongSize[4] = 0x0D;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t offset, size;
  } cases[] = {
      {"framed", framed(3, {1, 2, 3}), 12, 3},
      {"announced more than came", framed(9, {1, 2}), 12, 2},
      {"announced less than came", framed(1, {1, 2}), 12, 1},
      {"a header alone", framed(0, {}), 12, 0},
      {"a header cut short", {header.begin(), header.end()}, 0, 8},
      {"another header size", wrongSize, 0, 14},
      {"raw", {1, 2, 3}, 0, 3},
      {"nothing", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::span<const uint8_t> payload = Net_PacketPayload(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(payload.size(), c.size);
    EXPECT_EQ(static_cast<size_t>(payload.data() - c.bytes.data()), c.offset);
  }
}

namespace {

// Collects the lines written to a console.
class Lines : public tagIConsole {
 public:
  void Output(const char* format, ...) override {
    char line[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    text += line;
  }
  std::string text;
};

}  // namespace

// A payload the game marks as secret is dumped as its size alone.
TEST(NetWire, DumpsLeaveOutWhatTheFilterRefuses) {
  Lines lines;
  tagIConsole* saved = g_Console.debug;
  g_Console.debug = &lines;
  const uint8_t secret[] = {0x39, 0x30, 102, 1, 'p', 'w', 0};
  const uint8_t plain[] = {0x39, 0x30, 18};
  Net_Config().mayDump = [](const uint8_t* bytes, int32_t size) { return !(size >= 3 && bytes[2] == 102); };
  HexDump(secret, sizeof secret);
  HexDump(plain, sizeof plain);
  Net_Config().mayDump = nullptr;
  g_Console.debug = saved;
  EXPECT_EQ(lines.text, "7 bytes, not shown\n00000000 ::  39 30 12\t 9 0 .\n");
}

TEST(NetWire, SocketErrorTexts) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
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
  for (const Case& c : cases) EXPECT_STREQ(Winsock_ErrorText(c.code), c.text) << c.code;
  EXPECT_EQ(Winsock_ErrorText(10048), nullptr);
  EXPECT_EQ(Winsock_ErrorText(0), nullptr);
}

TEST_F(Udp, ServerDatagramsRaiseOneEventEachWithTheirOwnBuffer) {
  int32_t port = FreePort(true);
  int32_t server = static_cast<int32_t>(Call(F_NetworkCreateServer, {1, port, 10}));
  ASSERT_GE(server, 0);
  int32_t peerPort = 0;
  pn::Handle peer = PeerUdp(&peerPort);
  SendFromPeer(peer, port, Bytes("hello"));
  SendFromPeer(peer, port, Bytes("second!"));
  pn::Poll(-1, false, false, 20);

  int32_t buffersSeen[2] = {-1, -1};
  g_onEvent = [&](const NetEvent& e) {
    // The buffer lives exactly as long as the event.
    EXPECT_NE(Buffer_Lookup(static_cast<int32_t>(e.buffer)), nullptr);
    buffersSeen[g_events.size() - 1] = static_cast<int32_t>(e.buffer);
  };
  Network_Poll();
  ASSERT_EQ(g_events.size(), 2u);
  const NetEvent& a = g_events[0];
  EXPECT_EQ(a.subtype, kAsyncEventNetworking);
  EXPECT_FALSE(a.skipDuringRoomChange);
  EXPECT_EQ(a.type, 3);
  EXPECT_EQ(a.id, server);
  EXPECT_EQ(a.size, 5);
  EXPECT_EQ(a.ip, "127.0.0.1");
  EXPECT_EQ(a.port, peerPort);
  EXPECT_EQ(a.data, Bytes("hello"));
  EXPECT_EQ(g_events[1].data, Bytes("second!"));
  EXPECT_EQ(g_events[0].mapIndex, g_events[1].mapIndex);
  EXPECT_EQ(Buffer_Lookup(buffersSeen[0]), nullptr);
  EXPECT_EQ(Buffer_Lookup(buffersSeen[1]), nullptr);
  EXPECT_EQ(Async_GetLoad(), -1);
  pn::Close(peer);
}

TEST_F(Udp, EmptyDatagramDoesNotHoldUpTheNextOne) {
  int32_t port = FreePort(true);
  int32_t server = static_cast<int32_t>(Call(F_NetworkCreateServer, {1, port, 10}));
  ASSERT_GE(server, 0);
  pn::Handle peer = PeerUdp();
  ASSERT_EQ(pn::SendTo(peer, "", 0, {kLoopback, static_cast<uint16_t>(port)}), 0);
  SendFromPeer(peer, port, Bytes("after"));
  pn::Poll(-1, false, false, 20);
  Network_Poll();
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].data, Bytes("after"));
  pn::Close(peer);
}

TEST_F(Udp, FramedAndRawSendsBetweenRunnerSockets) {
  int32_t port = FreePort(true);
  int32_t server = static_cast<int32_t>(Call(F_NetworkCreateServer, {1, port, 10}));
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {1}));
  ASSERT_GE(server, 0);
  ASSERT_GE(client, 0);
  int32_t buffer = MakeBuffer(Bytes("payload-bytes"));
  // The size is clamped to the buffer.
  EXPECT_EQ(Call(F_NetworkSendUDP, {client, "127.0.0.1", port, buffer, 400}), 13 + 12);
  EXPECT_EQ(Call(F_NetworkSendUDPRaw, {client, "localhost", port, buffer, 7}), 7);
  ASSERT_TRUE(PollUntil([] { return g_events.size() >= 2; }));
  EXPECT_EQ(g_events[0].data, Bytes("payload-bytes"));  // header stripped
  EXPECT_EQ(g_events[1].data, Bytes("payload"));

  // The server answers through its id; the client socket receives it.
  g_events.clear();
  int32_t clientPort = static_cast<int32_t>(0);
  {
    SocketSlot* slot = Socket_Slot(client);
    clientPort = pn::LocalAddress(slot->socket->handle)->port;
  }
  EXPECT_EQ(Call(F_NetworkSendUDPRaw, {server, "127.0.0.1", clientPort, buffer, 3}), 3);
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  EXPECT_EQ(g_events[0].id, client);
  EXPECT_EQ(g_events[0].data, Bytes("pay"));
  EXPECT_EQ(g_events[0].port, port);
}

// A send to a name that resolves to no address is a failure, not a send of
// its bytes: the resolver's positive error code is never taken for success.
TEST_F(Udp, SendToANameThatDoesNotResolveFails) {
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {1}));
  ASSERT_GE(client, 0);
  const uint8_t bytes[] = {1, 2, 3};
  vxSocket* socket = Socket_Slot(client)->socket;
  EXPECT_EQ(socket->SendTo(nullptr, 9, bytes, 3, true), -1);
  EXPECT_EQ(socket->SendTo(nullptr, 9, bytes, 3, false), -1);
  EXPECT_EQ(Winsock_LastResult(), pn::kErrHostNotFound);
}

TEST_F(Udp, AnnouncedSizeIsLimitedToTheBytesReceived) {
  int32_t port = FreePort(true);
  ASSERT_GE(Call(F_NetworkCreateServer, {1, port, 10}), 0);
  pn::Handle peer = PeerUdp();
  std::vector<uint8_t> d = {0xDE, 0xC0, 0xAD, 0xDE, 0x0C, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'};
  SendFromPeer(peer, port, d);
  // Shorter than a header: delivered whole.
  SendFromPeer(peer, port, {0xDE, 0xC0, 0xAD, 0xDE, 0x0C});
  ASSERT_TRUE(PollUntil([] { return g_events.size() >= 2; }));
  EXPECT_EQ(g_events[0].size, 3);
  EXPECT_EQ(g_events[0].data, Bytes("abc"));
  EXPECT_EQ(g_events[1].size, 5);
  pn::Close(peer);
}

TEST(UdpConfig, BroadcastAddressComesFromTheEnvironment) {
  // The test run sets VELMORANT_BROADCAST for every test process.
  const char* text = std::getenv("VELMORANT_BROADCAST");
  ASSERT_NE(text, nullptr);
  ASSERT_STREQ(text, "127.255.255.255");
  EXPECT_EQ(Net_Config().broadcastAddress, 0x7FFFFFFFu);
}

TEST_F(Udp, BroadcastReachesAServerOnTheLoopbackBroadcastAddress) {
  int32_t port = FreePort(true);
  int32_t server = static_cast<int32_t>(Call(F_NetworkCreateServer, {1, port, 10}));
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {1}));
  int32_t buffer = MakeBuffer(std::vector<uint8_t>(20, 7));
  EXPECT_EQ(Call(F_NetworkSendBroadcast, {client, port, buffer, 20}), 20);
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  EXPECT_EQ(g_events[0].id, server);
  EXPECT_EQ(g_events[0].size, 20);
  // The broadcast socket is made at the first broadcast and kept.
  pn::Handle broadcast = Socket_Slot(client)->socket->broadcastHandle;
  EXPECT_NE(broadcast, pn::kInvalidHandle);
  EXPECT_EQ(Call(F_NetworkSendBroadcast, {client, port, buffer, 20}), 20);
  EXPECT_EQ(Socket_Slot(client)->socket->broadcastHandle, broadcast);
  ASSERT_TRUE(PollUntil([] { return g_events.size() == 2; }));
  EXPECT_EQ(Call(F_NetworkSendBroadcast, {client, port, 999, 20}), -1);
  EXPECT_EQ(g_errors.back(), "Illegal Buffer ID");
  // An id that names no socket makes the send do nothing, whatever its buffer.
  g_errors.clear();
  for (int id : {77, -1, kMaxSockets}) EXPECT_EQ(Call(F_NetworkSendBroadcast, {id, port, 999, 20}), -1) << id;
  EXPECT_TRUE(g_errors.empty()) << g_errors.front();
}

TEST_F(Udp, SocketIdsTakeTheLowestFreeEntryUpTo1024) {
  for (int i = 0; i < kMaxSockets; ++i) ASSERT_EQ(Call(F_NetworkCreateSocket, {0}), i);
  EXPECT_EQ(Call(F_NetworkCreateSocket, {0}), -1);
  EXPECT_EQ(g_errors.back(), "Cannot allocate any more sockets");
  EXPECT_EQ(Call(F_NetworkCreateServer, {1, 0, 4}), -1);
  EXPECT_EQ(g_errors.back(), "Cannot allocate anymore sockets");
  Call(F_NetworkDestroy, {5});
  Call(F_NetworkDestroy, {2});
  EXPECT_EQ(Call(F_NetworkCreateSocket, {1}), 2);
  EXPECT_EQ(Call(F_NetworkCreateSocket, {1}), 5);
}

// The bound form makes its handle for every type, even one that never opens
// (it is a stream handle then), and binds it to the port.
TEST_F(Udp, BoundSocketHoldsItsPortWhateverItsType) {
  for (int type : {0, 1, 2, 3}) {
    SCOPED_TRACE(type);
    const int32_t port = FreePort(type == 1);
    const int32_t id = Call(F_NetworkCreateSocketExt, {type, port});
    ASSERT_GE(id, 0);
    const vxSocket* s = Socket_Slot(id)->socket;
    ASSERT_NE(s->handle, pn::kInvalidHandle);
    const auto local = pn::LocalAddress(s->handle);
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->port, port);
    Call(F_NetworkDestroy, {id});
  }
}

TEST_F(Udp, ArgumentAndConfigurationErrors) {
  struct Case {
    Builtin fn;
    std::vector<double> args;
    double result;
    const char* error;
  } cases[] = {
      {F_NetworkCreateServer,
       {0, 0, 1015},
       -1,
       "Maximum number of clients for server must be less than 1014 on this platform"},
      {F_NetworkCreateServer, {0, 0, 0}, -1, "Maximum number of clients for server cannot be less than 1"},
      {F_NetworkSetConfig, {7, 1}, -1, "network_set_config : unknown parameter"},
      {F_NetworkCreateSocket, {}, -1, "Illegal argument count"},
  };
  for (const Case& c : cases) {
    g_errors.clear();
    std::vector<RValue> args;
    for (double d : c.args) args.push_back(MakeReal(d));
    RValue r = MakeUndefined();
    c.fn(&r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    EXPECT_EQ(r.real, c.result);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], c.error);
  }
  g_errors.clear();
  EXPECT_EQ(Call(F_NetworkSendUDP, {"0", "127.0.0.1", 1, 0, 1}), -1);
  EXPECT_EQ(g_errors, std::vector<std::string>{"Illegal argument type"});
  g_errors.clear();
  EXPECT_EQ(Call(F_NetworkConnect, {77, "127.0.0.1", 1}), -1);
  EXPECT_EQ(g_errors, std::vector<std::string>{"Illegal socket index"});
  // 1014 clients is accepted.
  int32_t port = FreePort(false);
  EXPECT_GE(Call(F_NetworkCreateServer, {0, port, 1014}), 0);
}

TEST_F(Udp, ResolveGivesDottedTextOrNoText) {
  RValue r = CallRaw(F_NetworkResolve, {"localhost"});
  ASSERT_EQ(r.Kind(), KIND_STRING);
  EXPECT_STREQ(RValue_GetText(&r), "127.0.0.1");
  RValue_Release(&r);
  r = CallRaw(F_NetworkResolve, {"10.20.30.40"});
  EXPECT_STREQ(RValue_GetText(&r), "10.20.30.40");
  RValue_Release(&r);
  r = CallRaw(F_NetworkResolve, {""});  // refused without a lookup
  EXPECT_EQ(r.Kind(), KIND_STRING);
  EXPECT_EQ(RValue_GetText(&r), nullptr);
  RValue_Release(&r);
}

// The last resolve result is what the last lookup gave: a failure's code, 0
// after a name the resolver found; "localhost" and dotted texts are no lookup
// and leave it, while the same name in capitals is looked up.
TEST_F(Udp, LastResolveResultFollowsTheLastLookup) {
  uint32_t ip = 0;
  EXPECT_FALSE(ResolveAddress("", &ip));
  EXPECT_EQ(Winsock_LastResult(), pn::kErrHostNotFound);
  EXPECT_TRUE(ResolveAddress("localhost", &ip));
  EXPECT_TRUE(ResolveAddress("127.0.0.1", &ip));
  EXPECT_EQ(ip, 0x7F000001u);
  EXPECT_EQ(Winsock_LastResult(), pn::kErrHostNotFound);
  ASSERT_TRUE(ResolveAddress("LOCALHOST", &ip));
  EXPECT_EQ(ip, 0x7F000001u);
  EXPECT_EQ(Winsock_LastResult(), 0);
}

// The short and numeric address forms (a.b.c, a.b, one number, octal and hex
// parts) are address texts too: they are taken without a lookup, so the last
// result stays what the failed lookup before them gave.
TEST_F(Udp, ShortAndNumericAddressFormsAreNoLookup) {
  const struct {
    const char* text;
    uint32_t ip;
  } cases[] = {
      {"127.1", 0x7F000001u},      {"10.1.2", 0x0A010002u},    {"0x7f.0.0.1", 0x7F000001u},
      {"2130706433", 0x7F000001u}, {"012.0.0.1", 0x0A000001u},
  };
  for (const auto& c : cases) {
    uint32_t ip = 0;
    EXPECT_FALSE(ResolveAddress("", &ip));
    ASSERT_TRUE(ResolveAddress(c.text, &ip)) << c.text;
    EXPECT_EQ(ip, c.ip) << c.text;
    EXPECT_EQ(Winsock_LastResult(), pn::kErrHostNotFound) << c.text;
  }
}

TEST_F(Udp, DestroyingTheSocketFromItsOwnEventIsSafe) {
  int32_t port = FreePort(true);
  int32_t server = static_cast<int32_t>(Call(F_NetworkCreateServer, {1, port, 10}));
  pn::Handle peer = PeerUdp();
  for (int i = 0; i < 3; ++i) SendFromPeer(peer, port, Bytes("x"));
  pn::Poll(-1, false, false, 20);
  g_onEvent = [&](const NetEvent&) { Call(F_NetworkDestroy, {server}); };
  Network_Poll();
  // The server went away after the first datagram.
  EXPECT_EQ(g_events.size(), 1u);
  EXPECT_FALSE(Socket_Slot(server)->inUse);
  pn::Close(peer);
}

TEST_F(Udp, EventMapMadeAgainWhenAScriptDestroysIt) {
  int32_t port = FreePort(true);
  ASSERT_GE(Call(F_NetworkCreateServer, {1, port, 10}), 0);
  pn::Handle peer = PeerUdp();
  SendFromPeer(peer, port, Bytes("a"));
  SendFromPeer(peer, port, Bytes("b"));
  pn::Poll(-1, false, false, 20);
  g_onEvent = [](const NetEvent& e) { DsMaps().Destroy(e.mapIndex); };
  Network_Poll();
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[1].data, Bytes("b"));
  pn::Close(peer);
}

// A blocking connect that is not answered within the connect time-out says
// so, answers the time-out error and keeps no handle: the listener's queue
// is full, so its later connection requests go unanswered.
TEST_F(Udp, BlockingConnectTimesOut) {
  pn::Handle listener = pn::CreateTcp();
  ASSERT_NE(listener, pn::kInvalidHandle);
  ASSERT_EQ(pn::Bind(listener, pn::Address{0x7F000001u, 0}), 0);
  ASSERT_EQ(pn::Listen(listener, 0), 0);
  const uint16_t port = pn::LocalAddress(listener)->port;
  std::vector<pn::Handle> fillers;
  for (int i = 0; i < 4; ++i) {
    fillers.push_back(pn::CreateTcp());
    pn::SetNonBlocking(fillers.back(), true);
    pn::ConnectStart(fillers.back(), pn::Address{0x7F000001u, port});
  }
  Lines lines;
  tagIConsole* saved = g_Console.debug;
  g_Console.debug = &lines;
  Net_Config().connectTimeoutMs = 100;
  vxSocket socket(0);
  const int32_t result = socket.ConnectTCP("127.0.0.1", port);
  g_Console.debug = saved;
  EXPECT_EQ(result, pn::kErrTimedOut);
  EXPECT_EQ(lines.text, "Socket timeout connecting\n");
  EXPECT_EQ(socket.handle, pn::kInvalidHandle);
  for (pn::Handle h : fillers) pn::Close(h);
  pn::Close(listener);
}
