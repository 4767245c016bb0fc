// Socket layer tests. Everything talks to this machine only: 127.0.0.1, or
// 127.255.255.255 for the broadcast case.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/net/socket_os.h"

using namespace platform::net;

namespace {

// Addresses here are plain numbers with the first octet in the top byte: 0x7F is 127 and the last
// byte 1, giving 127.0.0.1.
constexpr uint32_t kLoopback = 0x7F000001u;

// Binds to port 0, so the system picks a free port, and reads the chosen one back for the caller
// to connect or send to. It uses EXPECT because gtest's ASSERT macros need a void function; on
// failure the test goes on with a default Address.
Address BoundLoopback(Handle h) {
  EXPECT_EQ(Bind(h, {kLoopback, 0}), 0);
  auto local = LocalAddress(h);
  EXPECT_TRUE(local.has_value());
  return local.value_or(Address{});
}

}  // namespace

TEST(PlatformNet, ResolveTable) {
  struct Case {
    const char* name;
    std::optional<uint32_t> ip;
  } cases[] = {
      {"localhost", kLoopback},
      {"127.0.0.1", kLoopback},
      {"10.1.2.3", 0x0A010203u},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    int err = 0;
    EXPECT_EQ(Resolve(c.name, &err), c.ip) << c.name;
  }
  EXPECT_EQ(ToDotted(0xC0A80001u), "192.168.0.1");
  // Three parts are refused, although the C library's inet_aton would read this text as 1.2.0.3.
  EXPECT_EQ(ParseDotted("1.2.3"), std::nullopt);
  EXPECT_EQ(ParseDotted("1.2.3.4"), 0x01020304u);
}

TEST(PlatformNet, ErrnoMapsToClassicCodes) {
  EXPECT_EQ(ErrorFromErrno(EAGAIN), kErrWouldBlock);
  // A connect still under way and a read with nothing to take share one code, so callers test for
  // a single value.
  EXPECT_EQ(ErrorFromErrno(EINPROGRESS), kErrWouldBlock);
  EXPECT_EQ(ErrorFromErrno(ECONNREFUSED), kErrConnRefused);
  EXPECT_EQ(ErrorFromErrno(ETIMEDOUT), kErrTimedOut);
  EXPECT_EQ(ErrorFromErrno(EADDRINUSE), kErrAddrInUse);
  // Errors with a classic code of their own keep it, rather than passing
  // for an invalid argument (a connected socket connected again is 10056).
  EXPECT_EQ(ErrorFromErrno(EISCONN), 10056);
  EXPECT_EQ(ErrorFromErrno(ENOBUFS), 10055);
  EXPECT_EQ(ErrorFromErrno(ENETDOWN), 10050);
  EXPECT_EQ(ErrorFromErrno(ENETRESET), 10052);
  EXPECT_EQ(ErrorFromErrno(ESHUTDOWN), 10058);
  EXPECT_EQ(ErrorFromErrno(EHOSTDOWN), 10064);
}

TEST(PlatformNet, TcpConnectAcceptAndStream) {
  Handle server = CreateTcp();
  ASSERT_NE(server, kInvalidHandle);
  Address at = BoundLoopback(server);
  ASSERT_EQ(Listen(server, 4), 0);
  ASSERT_TRUE(SetNonBlocking(server, true));

  Handle client = CreateTcp();
  ASSERT_TRUE(SetNonBlocking(client, true));
  ASSERT_TRUE(SetNoDelay(client, true));
  // 0 means the connect has started, not that it is finished. The socket turns writable on success
  // and on failure alike, so PendingError has to tell the two apart after the poll.
  ASSERT_EQ(ConnectStart(client, at), 0);
  ASSERT_EQ(Poll(client, false, true, 2000), 1);
  EXPECT_EQ(PendingError(client), kErrNone);

  ASSERT_EQ(Poll(server, true, false, 2000), 1);
  Address peer;
  // SetNonBlocking is not called on this handle, so the would-block result below has to come from
  // Accept or Recv themselves.
  Handle accepted = Accept(server, &peer);
  ASSERT_NE(accepted, kInvalidHandle);
  EXPECT_EQ(peer.ip, kLoopback);

  char none[4];
  EXPECT_EQ(Recv(accepted, none, sizeof none), -1);  // nothing yet: would block, never waits
  EXPECT_EQ(LastError(), kErrWouldBlock);

  ASSERT_EQ(Send(client, "hello", 5), 5);
  ASSERT_EQ(Poll(accepted, true, false, 2000), 1);
  EXPECT_EQ(Available(accepted), 5);
  // Zero-filled so that the five bytes received are followed by the terminator EXPECT_STREQ needs.
  char buf[16] = {};
  EXPECT_EQ(Recv(accepted, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "hello");

  Close(client);
  ASSERT_EQ(Poll(accepted, true, false, 2000), 1);
  EXPECT_EQ(Recv(accepted, buf, sizeof buf), 0);  // orderly close
  // Writing to a closed peer reports an error instead of killing the process.
  int sent = 0;
  // The first sends may succeed, since the system accepts the byte before the peer's reset
  // arrives. The loop stops at the first failure; 50 successes would leave sent at 1 and fail the
  // check.
  for (int i = 0; i < 50 && sent >= 0; ++i) sent = Send(accepted, "x", 1);
  EXPECT_EQ(sent, -1);
  Close(accepted);
  Close(server);
}

TEST(PlatformNet, ConnectToClosedPortIsRefused) {
  Handle probe = CreateTcp();
  Address at = BoundLoopback(probe);
  Close(probe);  // the port is now closed

  Handle client = CreateTcp();
  ASSERT_TRUE(SetNonBlocking(client, true));
  int rc = ConnectStart(client, at);
  // A refusal may arrive after the connect has started or at once from the call itself; both are
  // accepted.
  if (rc == 0) {
    ASSERT_EQ(Poll(client, false, true, 2000), 1);
    EXPECT_EQ(PendingError(client), kErrConnRefused);
  } else {
    EXPECT_EQ(LastError(), kErrConnRefused);
  }
  Close(client);
}

TEST(PlatformNet, UdpEmptyDatagramDoesNotStallTheSocket) {
  Handle rx = CreateUdp();
  Address at = BoundLoopback(rx);
  ASSERT_TRUE(SetNonBlocking(rx, true));
  Handle tx = CreateUdp();
  // UDP sends a datagram even without payload, so 0 is the full count here.
  ASSERT_EQ(SendTo(tx, "", 0, at), 0);
  ASSERT_EQ(SendTo(tx, "data", 4, at), 4);

  // Drain until would-block: the empty datagram is read as 0 bytes, then the next one.
  ASSERT_EQ(Poll(rx, true, false, 2000), 1);
  char buf[16];
  Address from;
  // Unlike 0 from Recv on a TCP stream, this is a message and not the end of the connection.
  EXPECT_EQ(RecvFrom(rx, buf, sizeof buf, &from), 0);
  EXPECT_EQ(from.ip, kLoopback);
  ASSERT_EQ(Poll(rx, true, false, 2000), 1);
  EXPECT_EQ(RecvFrom(rx, buf, sizeof buf, &from), 4);
  EXPECT_EQ(std::string(buf, 4), "data");
  EXPECT_EQ(RecvFrom(rx, buf, sizeof buf, &from), -1);
  EXPECT_EQ(LastError(), kErrWouldBlock);
  Close(tx);
  Close(rx);
}

TEST(PlatformNet, UdpPortInUseFailsToBind) {
  Handle a = CreateUdp();
  Address at = BoundLoopback(a);
  Handle b = CreateUdp();
  // The address carries the port the system gave to the first socket, so both ask for the same
  // pair.
  EXPECT_EQ(Bind(b, at), -1);
  EXPECT_EQ(LastError(), kErrAddrInUse);
  Close(b);
  Close(a);
}

TEST(PlatformNet, LoopbackBroadcast) {
  Handle rx = CreateUdp();
  ASSERT_EQ(Bind(rx, {0, 0}), 0);  // any address: broadcasts arrive there
  uint16_t port = LocalAddress(rx)->port;
  Handle tx = CreateUdp();
  // Without this option the system refuses a send to a broadcast address.
  ASSERT_TRUE(SetBroadcast(tx, true));
  const uint32_t loopbackBroadcast = 0x7FFFFFFFu;  // 127.255.255.255
  ASSERT_EQ(SendTo(tx, "ping", 4, {loopbackBroadcast, port}), 4);
  ASSERT_EQ(Poll(rx, true, false, 2000), 1);
  char buf[8];
  EXPECT_EQ(RecvFrom(rx, buf, sizeof buf, nullptr), 4);
  Close(tx);
  Close(rx);
}
