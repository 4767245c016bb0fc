// TCP: the login handshake (both sides), framed packets split across polls,
// raw data, the refusal of a full server and disconnects, between real
// sockets on 127.0.0.1.
#include "net_test_support.h"

#include <thread>

#include "runner/core/byte_reader.h"
#include "runner/net/vx_server.h"

using namespace nettest;

namespace {

class Tcp : public NetFixture {};

// A plain blocking TCP client of the test, connected to 127.0.0.1:port.
pn::Handle PeerConnect(int32_t port) {
  pn::Handle h = pn::CreateTcp();
  EXPECT_EQ(pn::ConnectStart(h, {kLoopback, static_cast<uint16_t>(port)}), 0);
  return h;
}

// A listening socket of the test and the port it listens on.
pn::Handle PeerListen(int32_t* port) {
  pn::Handle h = pn::CreateTcp();
  pn::Bind(h, {kLoopback, 0});
  pn::Listen(h, 4);
  *port = pn::LocalAddress(h)->port;
  return h;
}

pn::Handle PeerAccept(pn::Handle listener) {
  EXPECT_EQ(pn::Poll(listener, true, false, 2000), 1);
  pn::Handle h = pn::Accept(listener, nullptr);
  pn::SetNonBlocking(h, false);
  return h;
}

std::vector<uint8_t> Answer(uint32_t w1 = kClientWord1, uint32_t w2 = kClientWord2) {
  std::vector<uint8_t> a(16);
  Net_WriteU32(a.data(), w1);
  Net_WriteU32(a.data() + 4, w2);
  Net_WriteU32(a.data() + 8, 16);
  return a;
}

std::vector<uint8_t> Framed(const std::string& payload) {
  std::vector<uint8_t> out(12);
  Net_WritePacketHeader(out.data(), static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

void PeerSend(pn::Handle h, const std::vector<uint8_t>& bytes, size_t from = 0, size_t count = SIZE_MAX) {
  count = std::min(count, bytes.size() - from);
  ASSERT_EQ(pn::Send(h, bytes.data() + from, count), static_cast<int>(count));
}

void Settle() { pn::Poll(-1, false, false, 20); }

}  // namespace

TEST_F(Tcp, ServerHandshakeBytesAndOneConnectEvent) {
  int32_t port = FreePort(false);
  int32_t server = static_cast<int32_t>(Call(F_NetworkCreateServer, {0, port, 4}));
  ASSERT_GE(server, 0);
  pn::Handle peer = PeerConnect(port);
  Settle();
  Network_Poll();
  std::vector<uint8_t> greeting = ReadAll(peer, 18);
  std::vector<uint8_t> expected(kGreeting, kGreeting + 18);  // the text and its zero
  EXPECT_EQ(greeting, expected);
  EXPECT_TRUE(g_events.empty());

  PeerSend(peer, Answer());
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  std::vector<uint8_t> confirm = ReadAll(peer, 12);
  ASSERT_EQ(confirm.size(), 12u);
  ByteReader words(confirm);
  EXPECT_EQ(words.U32(), kServerWord1);
  EXPECT_EQ(words.U32(), kServerWord2);
  EXPECT_EQ(words.U32(), 12u);
  ASSERT_EQ(g_events.size(), 1u);
  const NetEvent& e = g_events[0];
  EXPECT_EQ(e.type, 1);
  EXPECT_TRUE(e.skipDuringRoomChange);
  EXPECT_EQ(e.id, server);
  EXPECT_NE(e.socket, server);
  EXPECT_EQ(e.port, port);
  EXPECT_EQ(e.ip, "127.0.0.1");
  int32_t connection = static_cast<int32_t>(e.socket);
  const int32_t sharedMap = e.mapIndex;

  // A framed packet dribbled in three pieces over three polls: one event.
  std::vector<uint8_t> packet = Framed("split-packet");
  g_events.clear();
  PeerSend(peer, packet, 0, 5);
  Settle();
  Network_Poll();
  PeerSend(peer, packet, 5, 10);
  Settle();
  Network_Poll();
  EXPECT_TRUE(g_events.empty());
  PeerSend(peer, packet, 15);
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].id, connection);
  EXPECT_EQ(g_events[0].data, Bytes("split-packet"));
  // The same map, emptied first: the connect event's "socket" is gone.
  EXPECT_EQ(g_events[0].mapIndex, sharedMap);
  EXPECT_EQ(g_events[0].socket, -12345);

  // Closing after login: one disconnect event, and the id is free again.
  g_events.clear();
  pn::Close(peer);
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].type, 2);
  EXPECT_EQ(g_events[0].socket, connection);
  EXPECT_FALSE(Socket_Slot(connection)->inUse);
  EXPECT_EQ(Call(F_NetworkCreateSocket, {0}), connection);
}

TEST_F(Tcp, FullServerSendsByeAndRaisesNothing) {
  int32_t port = FreePort(false);
  ASSERT_GE(Call(F_NetworkCreateServer, {0, port, 2}), 0);
  pn::Handle a = PeerConnect(port);
  pn::Handle b = PeerConnect(port);
  Settle();
  Network_Poll();
  Network_Poll();
  pn::Handle c = PeerConnect(port);
  Settle();
  Network_Poll();
  EXPECT_EQ(ReadAll(a, 18).size(), 18u);
  EXPECT_EQ(ReadAll(b, 18).size(), 18u);
  // Exactly the six bytes, then the connection is closed.
  EXPECT_EQ(ReadAll(c, 64), Bytes("KW:BYE"));
  uint8_t more;
  EXPECT_EQ(pn::Recv(c, &more, 1), 0);
  EXPECT_TRUE(g_events.empty());
  // Never logged in: leaving raises nothing either.
  pn::Close(a);
  Settle();
  Network_Poll();
  EXPECT_TRUE(g_events.empty());
  pn::Close(b);
  pn::Close(c);
}

TEST_F(Tcp, WrongAnswerClosesWithoutAnEventAndFreesTheId) {
  int32_t port = FreePort(false);
  ASSERT_GE(Call(F_NetworkCreateServer, {0, port, 4}), 0);
  pn::Handle peer = PeerConnect(port);
  Settle();
  Network_Poll();
  ASSERT_EQ(ReadAll(peer, 18).size(), 18u);
  PeerSend(peer, Answer(kClientWord1, 0x12345678u));
  Settle();
  Network_Poll();
  EXPECT_TRUE(g_events.empty());
  uint8_t byte;
  pn::Poll(peer, true, false, 1000);
  EXPECT_LE(pn::Recv(peer, &byte, 1), 0);
  EXPECT_FALSE(Socket_Slot(1)->inUse);
  pn::Close(peer);
}

TEST_F(Tcp, RunnerClientAndServerNonBlockingEachRaiseOneEvent) {
  int32_t port = FreePort(false);
  int32_t server = static_cast<int32_t>(Call(F_NetworkCreateServer, {0, port, 4}));
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
  EXPECT_EQ(Call(F_NetworkSetConfig, {1, 1}), 0);
  EXPECT_EQ(Call(F_NetworkConnect, {client, "127.0.0.1", port}), 0);
  ASSERT_TRUE(PollUntil([] { return EventsOfType(4).size() == 1 && EventsOfType(1).size() == 1; }));
  for (int i = 0; i < 5; ++i) Network_Poll();
  ASSERT_EQ(EventsOfType(4).size(), 1u);
  ASSERT_EQ(EventsOfType(1).size(), 1u);
  EXPECT_EQ(EventsOfType(4)[0].socket, client);
  EXPECT_EQ(EventsOfType(4)[0].succeeded, 1);
  EXPECT_EQ(EventsOfType(4)[0].port, port);
  EXPECT_EQ(EventsOfType(1)[0].id, server);
  int32_t connection = static_cast<int32_t>(EventsOfType(1)[0].socket);

  // Two packets sent back to back arrive as two events.
  g_events.clear();
  int32_t one = MakeBuffer(Bytes("first"));
  int32_t two = MakeBuffer(Bytes("second"));
  EXPECT_EQ(Call(F_NetworkSendPacket, {client, one, 5}), 17);
  EXPECT_EQ(Call(F_NetworkSendPacket, {client, two, 6}), 18);
  Settle();
  Network_Poll();
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0].id, connection);
  EXPECT_EQ(g_events[0].data, Bytes("first"));
  EXPECT_EQ(g_events[1].data, Bytes("second"));

  // And the server answers on the connection's id.
  g_events.clear();
  EXPECT_EQ(Call(F_NetworkSendPacket, {connection, two, 6}), 18);
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  EXPECT_EQ(g_events[0].id, client);
  EXPECT_EQ(g_events[0].data, Bytes("second"));

  // Destroying the server leaves the connection usable under its id.
  g_events.clear();
  Call(F_NetworkDestroy, {server});
  EXPECT_TRUE(Socket_Slot(connection)->inUse);
  EXPECT_FALSE(Socket_Slot(connection)->ownedByServer);
  EXPECT_EQ(Call(F_NetworkSendPacket, {client, one, 5}), 17);
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  EXPECT_EQ(g_events[0].id, connection);
}

TEST_F(Tcp, BlockingConnectHandshakesWithAServerOfTheSameProgram) {
  int32_t port = FreePort(false);
  int32_t server = static_cast<int32_t>(Call(F_NetworkCreateServer, {0, port, 4}));
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
  EXPECT_EQ(Call(F_NetworkConnect, {client, "localhost", port}), 0);
  // The server's connect event ran while the client waited.
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].type, 1);
  EXPECT_EQ(g_events[0].id, server);
  EXPECT_TRUE(EventsOfType(4).empty());
}

TEST_F(Tcp, RefusedConnects) {
  int32_t port = FreePort(false);  // nobody listens here
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
  EXPECT_EQ(Call(F_NetworkConnect, {client, "127.0.0.1", port}), pn::kErrConnRefused);
  EXPECT_EQ(Socket_Slot(client)->socket->handle, pn::kInvalidHandle);
}

// A connect the system refuses within the call (here: the socket is already
// connected) answers -1 and closes the socket.
TEST_F(Tcp, ConnectRefusedAtOnceAnswersMinusOne) {
  pn::Handle listener = pn::CreateTcp();
  ASSERT_EQ(pn::Bind(listener, {kLoopback, 0}), 0);
  ASSERT_EQ(pn::Listen(listener, 4), 0);
  const int32_t port = pn::LocalAddress(listener)->port;
  const int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
  EXPECT_EQ(Call(F_NetworkConnectRaw, {client, "127.0.0.1", port}), 0);
  // The next connect may still be told of the first one's completion.
  double again = 0;
  for (int i = 0; i < 3 && again == 0; ++i) again = Call(F_NetworkConnectRaw, {client, "127.0.0.1", port});
  EXPECT_EQ(again, -1);
  EXPECT_EQ(Socket_Slot(client)->socket->handle, pn::kInvalidHandle);
  pn::Close(listener);
}

TEST_F(Tcp, RawClientReceivesFramedAndRawData) {
  int32_t port = 0;
  pn::Handle listener = PeerListen(&port);
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
  ASSERT_EQ(Call(F_NetworkConnectRaw, {client, "127.0.0.1", port}), 0);
  pn::Handle peer = PeerAccept(listener);

  // Two framed packets in one write: two events.
  std::vector<uint8_t> both = Framed("one");
  std::vector<uint8_t> second = Framed("two!");
  both.insert(both.end(), second.begin(), second.end());
  PeerSend(peer, both);
  Settle();
  Network_Poll();
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0].data, Bytes("one"));
  EXPECT_EQ(g_events[1].data, Bytes("two!"));

  // 100 raw bytes: one event with all of them.
  g_events.clear();
  std::vector<uint8_t> raw(100);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i + 1);
  PeerSend(peer, raw);
  Settle();
  Network_Poll();
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].data, raw);

  // A header announcing a huge packet allocates nothing for it: the bytes
  // come through as raw data.
  g_events.clear();
  std::vector<uint8_t> hostile = {0xDE, 0xC0, 0xAD, 0xDE, 0x0C, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF};
  PeerSend(peer, hostile);
  Settle();
  Network_Poll();
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].size, 0);  // the announced size is limited to the bytes that came
  EXPECT_LE(Socket_Slot(client)->socket->receiveBuffer.size(), 65536u * 2);

  // A header within the limit that announces 16 MB reserves room only for
  // the bytes that came; the packet is delivered whole once they all have.
  g_events.clear();
  const uint32_t big = kMaxFrameSize - kPacketHeaderSize;
  std::vector<uint8_t> start(kPacketHeaderSize + 10, 7);
  Net_WritePacketHeader(start.data(), big);
  PeerSend(peer, start);
  Settle();
  Network_Poll();
  EXPECT_TRUE(g_events.empty());
  EXPECT_LE(Socket_Slot(client)->socket->receiveBuffer.size(), 65536u * 2);
  std::vector<uint8_t> rest(big - 10, 9);
  std::thread writer([&] { PeerSend(peer, rest); });
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  writer.join();
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].size, static_cast<double>(big));
  EXPECT_EQ(g_events[0].data[9], 7);
  EXPECT_EQ(g_events[0].data[10], 9);
  pn::Close(peer);
  pn::Close(listener);
}

// The debugger's header frames a packet by its total size on a game socket
// too: sent in two pieces over two polls it arrives as one event, header and
// all (only the game's own header is taken off).
TEST_F(Tcp, DebuggerHeaderFramesByItsTotalSizeOnAnySocket) {
  int32_t port = 0;
  pn::Handle listener = PeerListen(&port);
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
  ASSERT_EQ(Call(F_NetworkConnectRaw, {client, "127.0.0.1", port}), 0);
  pn::Handle peer = PeerAccept(listener);

  std::vector<uint8_t> packet(20, 5);
  Net_WriteU32(packet.data(), kDebuggerMagic);
  Net_WriteU32(packet.data() + 4, kDebuggerHeaderSize);
  Net_WriteU32(packet.data() + 8, static_cast<uint32_t>(packet.size()));
  PeerSend(peer, packet, 0, 16);
  Settle();
  Network_Poll();
  EXPECT_TRUE(g_events.empty());
  PeerSend(peer, packet, 16);
  Settle();
  Network_Poll();
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].data, packet);

  // A total below the header's own size frames nothing: the bytes are raw.
  g_events.clear();
  std::vector<uint8_t> tiny(packet.begin(), packet.begin() + 12);
  Net_WriteU32(tiny.data() + 8, 4);
  PeerSend(peer, tiny);
  Settle();
  Network_Poll();
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].data, tiny);
  pn::Close(peer);
  pn::Close(listener);
}

// A peer that sends raw bytes without pause is read one frame's worth per
// poll: the buffer stays bounded, and every byte still arrives, in order.
TEST_F(Tcp, EndlessRawDataIsReadInBoundedParts) {
  int32_t port = 0;
  pn::Handle listener = PeerListen(&port);
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
  ASSERT_EQ(Call(F_NetworkConnectRaw, {client, "127.0.0.1", port}), 0);
  pn::Handle peer = PeerAccept(listener);
  std::vector<uint8_t> flood(3 * static_cast<size_t>(kMaxFrameSize) + 12345);
  for (size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<uint8_t>(i * 31 + (i >> 16));
  std::thread writer([&] { PeerSend(peer, flood); });
  std::vector<uint8_t> got;
  size_t largestBuffer = 0;
  // A generous bound: the copy of 50 MB may be slow on a loaded machine.
  for (int i = 0; i < 6000 && got.size() < flood.size(); ++i) {
    Network_Poll();
    for (const auto& e : g_events) {
      EXPECT_LE(e.data.size(), 2u * kMaxFrameSize);
      got.insert(got.end(), e.data.begin(), e.data.end());
    }
    g_events.clear();
    largestBuffer = std::max(largestBuffer, Socket_Slot(client)->socket->receiveBuffer.size());
    pn::Poll(-1, false, false, 5);
  }
  writer.join();
  ASSERT_EQ(got.size(), flood.size());
  EXPECT_LE(largestBuffer, 2u * kMaxFrameSize + 65536u * 2);
  EXPECT_TRUE(got == flood);
  pn::Close(peer);
  pn::Close(listener);
}

TEST_F(Tcp, RawServerRaisesConnectAtAcceptAndPassesBytesThrough) {
  int32_t port = FreePort(false);
  int32_t server = static_cast<int32_t>(Call(F_NetworkCreateServerRaw, {0, port, 4}));
  pn::Handle peer = PeerConnect(port);
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  EXPECT_EQ(g_events[0].type, 1);
  EXPECT_EQ(g_events[0].id, server);
  EXPECT_EQ(g_events[0].port, port);
  g_events.clear();
  PeerSend(peer, Bytes("no header here"));
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  EXPECT_EQ(g_events[0].data, Bytes("no header here"));
  pn::Close(peer);
}

// A poll serves a server's connections in the order of their places, and a
// connection accepted after another has left takes the place it left: with
// a, b and c connected and b gone, d is served between a and c.
TEST_F(Tcp, ANewConnectionTakesThePlaceALeavingOneGaveBack) {
  int32_t port = FreePort(false);
  ASSERT_GE(Call(F_NetworkCreateServerRaw, {0, port, 4}), 0);
  auto connect = [&] {
    pn::Handle h = PeerConnect(port);
    EXPECT_TRUE(PollUntil([] { return !g_events.empty(); }));
    g_events.clear();
    return h;
  };
  pn::Handle a = connect(), b = connect(), c = connect();
  pn::Close(b);
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  ASSERT_EQ(g_events[0].type, 2);
  g_events.clear();
  pn::Handle d = connect();
  PeerSend(a, Bytes("a"));
  PeerSend(c, Bytes("c"));
  PeerSend(d, Bytes("d"));
  Settle();
  ASSERT_TRUE(PollUntil([] { return g_events.size() >= 3; }));
  std::string order;
  for (const NetEvent& e : g_events) order.append(e.data.begin(), e.data.end());
  EXPECT_EQ(order, "adc");
  for (pn::Handle h : {a, c, d}) pn::Close(h);
}

// The listening socket holds the first place: a connection waiting in the
// same poll as another connection's data is accepted first, so a raw
// server's connect event comes before that data's event.
TEST_F(Tcp, APollAcceptsBeforeItServesTheConnections) {
  int32_t port = FreePort(false);
  ASSERT_GE(Call(F_NetworkCreateServerRaw, {0, port, 4}), 0);
  pn::Handle a = PeerConnect(port);
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  g_events.clear();
  PeerSend(a, Bytes("a"));
  pn::Handle b = PeerConnect(port);
  Settle();
  Network_Poll();
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0].type, 1);
  EXPECT_EQ(g_events[1].type, 3);
  EXPECT_EQ(g_events[1].data, Bytes("a"));
  pn::Close(a);
  pn::Close(b);
}

// A raw connection, of a raw server or made by network_connect_raw, passes
// a few bytes through at once even when they begin as a packet header does:
// its peer speaks its own protocol, and may wait for an answer to them.
TEST_F(Tcp, RawConnectionsPassShortDataThatBeginsLikeAHeaderAtOnce) {
  const std::vector<uint8_t> bytes = {0xDE, 0xC0, 0xAD};
  int32_t port = FreePort(false);
  Call(F_NetworkCreateServerRaw, {0, port, 4});
  pn::Handle peer = PeerConnect(port);
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  g_events.clear();
  PeerSend(peer, bytes);
  ASSERT_TRUE(PollUntil([] { return !g_events.empty(); }));
  EXPECT_EQ(g_events[0].type, 3);
  EXPECT_EQ(g_events[0].data, bytes);
  pn::Close(peer);

  g_events.clear();
  pn::Handle listener = PeerListen(&port);
  const int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
  ASSERT_EQ(Call(F_NetworkConnectRaw, {client, "127.0.0.1", port}), 0);
  peer = PeerAccept(listener);
  PeerSend(peer, bytes);
  ASSERT_TRUE(PollUntil([] { return !EventsOfType(3).empty(); }));
  EXPECT_EQ(EventsOfType(3)[0].data, bytes);
  pn::Close(peer);
  pn::Close(listener);
}

namespace {

class TcpOnTestClock : public Tcp {
 protected:
  void SetUp() override {
    g_useFakeClock = true;
    Tcp::SetUp();
  }
  void TearDown() override {
    Tcp::TearDown();
    g_useFakeClock = false;
  }
  // A client still in its handshake with nothing raised: one step past the
  // time-out it is reported failed, once, and its socket is closed.
  static void ExpectHandshakeTimesOut(int32_t client) {
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(Socket_Slot(client)->socket->handshaking);
    g_fakeNow += 1000001;
    Network_Poll();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].type, 4);
    EXPECT_EQ(g_events[0].succeeded, 0);
    EXPECT_EQ(Socket_Slot(client)->socket->handle, pn::kInvalidHandle);
    Network_Poll();
    EXPECT_EQ(g_events.size(), 1u);
  }
};

}  // namespace

TEST_F(TcpOnTestClock, HandshakeWithoutGreetingFailsAfterTheConnectTimeout) {
  int32_t port = 0;
  pn::Handle listener = PeerListen(&port);
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
  Call(F_NetworkSetConfig, {0, 1000});
  Call(F_NetworkSetConfig, {1, 1});
  ASSERT_EQ(Call(F_NetworkConnect, {client, "127.0.0.1", port}), 0);
  pn::Handle peer = PeerAccept(listener);  // accepts, and never greets
  for (int i = 0; i < 20; ++i) {
    Network_Poll();
    Settle();
    g_fakeNow += 40000;  // 0.8 s in all: still inside the time-out
  }
  ExpectHandshakeTimesOut(client);
  pn::Close(peer);
  pn::Close(listener);
}

// A non-blocking connect that the peer refuses stays connecting until the
// connect time-out, and is then reported failed once, framed or raw; the
// refusal seen on the way is never taken for a connection.
TEST_F(TcpOnTestClock, RefusedNonBlockingConnectFailsAtTheConnectTimeout) {
  const int32_t port = FreePort(false);  // nobody listens here
  Call(F_NetworkSetConfig, {0, 1000});
  Call(F_NetworkSetConfig, {1, 1});
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "framed");
    g_events.clear();
    const int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
    ASSERT_EQ(Call(raw ? F_NetworkConnectRaw : F_NetworkConnect, {client, "127.0.0.1", port}), 0);
    for (int i = 0; i < 20; ++i) {
      Network_Poll();
      Settle();
      g_fakeNow += 40000;  // 0.8 s in all: still inside the time-out
    }
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(Socket_Slot(client)->socket->connecting);
    g_fakeNow += 1000001;
    Network_Poll();
    Network_Poll();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].type, 4);
    EXPECT_EQ(g_events[0].succeeded, 0);
    EXPECT_FALSE(Socket_Slot(client)->socket->connecting);
    EXPECT_EQ(Socket_Slot(client)->socket->handle, pn::kInvalidHandle);
    Call(F_NetworkDestroy, {client});
  }
}

// The login answer handed over by the network in pieces, one poll each: the
// server keeps them until the 16 bytes are there, then confirms once.
TEST_F(TcpOnTestClock, LoginAnswerInPiecesIsTakenWhole) {
  int32_t port = FreePort(false);
  int32_t server = static_cast<int32_t>(Call(F_NetworkCreateServer, {0, port, 4}));
  ASSERT_GE(server, 0);
  pn::Handle peer = PeerConnect(port);
  Settle();
  Network_Poll();
  ASSERT_EQ(ReadAll(peer, 18).size(), 18u);
  const std::vector<uint8_t> answer = Answer();
  for (size_t at = 0; at < answer.size(); at += 4) {
    EXPECT_TRUE(g_events.empty()) << "after " << at << " bytes";
    PeerSend(peer, answer, at, 4);
    Settle();
    Network_Poll();
    g_fakeNow += 1000000;  // 4 s in all: inside the handshake's time limit
  }
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].type, 1);
  EXPECT_EQ(g_events[0].id, server);
  std::vector<uint8_t> confirm = ReadAll(peer, 12);
  ASSERT_EQ(confirm.size(), 12u);
  EXPECT_EQ(ByteReader(confirm.data(), 4).U32(), kServerWord1);
  pn::Close(peer);
}

// A begun answer never finished fails the login once the handshake's time
// limit passes; a wrong first piece fails it at once.
TEST_F(TcpOnTestClock, UnfinishedOrWrongLoginAnswerFails) {
  int32_t port = FreePort(false);
  ASSERT_GE(Call(F_NetworkCreateServer, {0, port, 4}), 0);
  pn::Handle slow = PeerConnect(port);
  pn::Handle wrong = PeerConnect(port);
  Settle();
  Network_Poll();
  Network_Poll();
  ASSERT_EQ(ReadAll(slow, 18).size(), 18u);
  ASSERT_EQ(ReadAll(wrong, 18).size(), 18u);
  const std::vector<uint8_t> answer = Answer();
  PeerSend(slow, answer, 0, 8);
  PeerSend(wrong, Answer(0x01020304u), 0, 4);
  Settle();
  Network_Poll();
  uint8_t byte;
  ASSERT_EQ(pn::Poll(wrong, true, false, 1000), 1);
  EXPECT_LE(pn::Recv(wrong, &byte, 1), 0);        // closed
  EXPECT_EQ(pn::Poll(slow, true, false, 50), 0);  // still waiting
  g_fakeNow += static_cast<int64_t>(kHandshakeWaitMs) * 1000 + 1000;
  Network_Poll();
  ASSERT_EQ(pn::Poll(slow, true, false, 1000), 1);
  EXPECT_LE(pn::Recv(slow, &byte, 1), 0);
  EXPECT_TRUE(g_events.empty());
  pn::Close(slow);
  pn::Close(wrong);
}

// The frame-by-frame client handshake: a confirmation with more bytes behind
// it is not the confirmation alone, so the handshake keeps waiting, but not
// past the connect time-out, which reports the connect failed once.
TEST_F(TcpOnTestClock, ConfirmationWithMoreBytesKeepsTheHandshakeWaiting) {
  int32_t port = 0;
  pn::Handle listener = PeerListen(&port);
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
  Call(F_NetworkSetConfig, {0, 1000});
  Call(F_NetworkSetConfig, {1, 1});
  ASSERT_EQ(Call(F_NetworkConnect, {client, "127.0.0.1", port}), 0);
  pn::Handle peer = PeerAccept(listener);
  PeerSend(peer, std::vector<uint8_t>(kGreeting, kGreeting + kGreetingSize));
  std::vector<uint8_t> answer;
  for (int i = 0; i < 200 && answer.size() < 16; ++i) {
    Network_Poll();
    std::vector<uint8_t> got = ReadAll(peer, 16 - answer.size(), 10);
    answer.insert(answer.end(), got.begin(), got.end());
  }
  ASSERT_EQ(answer, Answer(kClientWord1, kClientWord2));
  std::vector<uint8_t> confirm(16, 0);
  Net_WriteU32(confirm.data(), kServerWord1);
  Net_WriteU32(confirm.data() + 4, kServerWord2);
  Net_WriteU32(confirm.data() + 8, kConfirmSize);
  PeerSend(peer, confirm);
  Settle();
  for (int i = 0; i < 5; ++i) Network_Poll();
  ExpectHandshakeTimesOut(client);
  pn::Close(peer);
  pn::Close(listener);
}

TEST_F(Tcp, BlockingConnectThatNeverCompletesReportsTheTimeOut) {
  // A listener that never accepts, its queue filled by connects of the test:
  // further connects get no answer at all.
  pn::Handle listener = pn::CreateTcp();
  pn::Bind(listener, {kLoopback, 0});
  pn::Listen(listener, 0);
  int32_t port = pn::LocalAddress(listener)->port;
  std::vector<pn::Handle> fillers;
  for (int i = 0; i < 4; ++i) {
    pn::Handle h = pn::CreateTcp();
    pn::SetNonBlocking(h, true);
    pn::ConnectStart(h, {kLoopback, static_cast<uint16_t>(port)});
    fillers.push_back(h);
  }
  pn::Poll(-1, false, false, 50);
  int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
  Call(F_NetworkSetConfig, {0, 300});
  double r = Call(F_NetworkConnect, {client, "127.0.0.1", port});
  for (pn::Handle h : fillers) pn::Close(h);
  pn::Close(listener);
  if (r == 0) GTEST_SKIP() << "this kernel completed the connect despite the full queue";
  EXPECT_EQ(r, pn::kErrTimedOut);
  EXPECT_EQ(Socket_Slot(client)->socket->handle, pn::kInvalidHandle);
}

// The blocking connect against a peer of the test that greets and confirms
// as told: 0 with the right words, -1 and a closed socket with a greeting cut
// short or spelled otherwise or a confirmation with another size word (the
// answer is sent only after the right greeting).
TEST_F(Tcp, BlockingConnectTakesOnlyTheExactGreetingAndConfirmation) {
  const std::vector<uint8_t> greeting(kGreeting, kGreeting + kGreetingSize);
  std::vector<uint8_t> misspelt = greeting;
  misspelt[3] = 'a';
  std::vector<uint8_t> confirm(kConfirmSize);
  Net_WriteU32(confirm.data(), kServerWord1);
  Net_WriteU32(confirm.data() + 4, kServerWord2);
  Net_WriteU32(confirm.data() + 8, kConfirmSize);
  std::vector<uint8_t> otherSize = confirm;
  otherSize[8] = kAnswerSize;
  struct Case {
    const char* name;
    std::vector<uint8_t> greeting, confirmation;
    double result;
    size_t answer;
  } cases[] = {
      {"right words", greeting, confirm, 0, kAnswerSize},
      {"greeting cut short", {greeting.begin(), greeting.end() - 1}, {}, -1, 0},
      {"greeting spelt otherwise", misspelt, {}, -1, 0},
      {"confirmation with another size", greeting, otherSize, -1, kAnswerSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t port = 0;
    pn::Handle listener = PeerListen(&port);
    std::vector<uint8_t> answer;
    std::thread peer([&] {
      pn::Handle h = PeerAccept(listener);
      PeerSend(h, c.greeting);
      answer = ReadAll(h, kAnswerSize, c.answer ? 1000 : 200);
      if (!c.confirmation.empty()) PeerSend(h, c.confirmation);
      ReadAll(h, 1, 200);  // until the client closes, or a while
      pn::Close(h);
    });
    const int32_t client = static_cast<int32_t>(Call(F_NetworkCreateSocket, {0}));
    EXPECT_EQ(Call(F_NetworkConnect, {client, "127.0.0.1", port}), c.result);
    peer.join();
    EXPECT_EQ(answer.size(), c.answer);
    if (c.answer) {
      EXPECT_EQ(answer, Answer());
    }
    EXPECT_EQ(Socket_Slot(client)->socket->handle == pn::kInvalidHandle, c.result != 0);
    Call(F_NetworkDestroy, {client});
    pn::Close(listener);
  }
}
