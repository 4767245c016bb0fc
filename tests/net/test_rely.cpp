// Reliable UDP: the datagram layout and checksum, acknowledgements, resends,
// and delivery through a relay in the test that drops, duplicates and
// corrupts datagrams. Runs on the test clock.
#include "net_test_support.h"

#include <cstring>
#include <map>

#include "runner/core/byte_reader.h"
#include "runner/core/digest.h"
#include "runner/net/net.h"
#include "tests/support/capture_console.h"

using namespace nettest;

namespace {

// Bitwise CRC-32 (reflected 0xEDB88320, start 0xFFFFFFFF, no final inversion).
uint32_t ReferenceCrc(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

// A reliable runner socket and the plain UDP peer it talks to.
struct Link {
  int32_t port = 0;
  int32_t socket = -1;
  int32_t peerPort = 0;
  pn::Handle peer = pn::kInvalidHandle;
};

class Rely : public NetFixture {
 protected:
  void SetUp() override {
    g_useFakeClock = true;
    NetFixture::SetUp();
  }
  void TearDown() override {
    for (pn::Handle h : m_peers) pn::Close(h);
    NetFixture::TearDown();
    g_useFakeClock = false;
  }

  // A runner UDP socket bound to a free port, with reliable delivery on.
  int32_t ReliableSocket(int32_t* port) {
    *port = FreePort(true);
    int32_t id = static_cast<int32_t>(Call(F_NetworkCreateSocketExt, {1, *port}));
    EXPECT_EQ(Call(F_NetworkSetConfig, {2, id}), 0);
    return id;
  }

  // A plain UDP socket on loopback, closed when the test ends.
  pn::Handle Peer(int32_t* port) {
    pn::Handle h = pn::CreateUdp();
    pn::Bind(h, {kLoopback, 0});
    pn::SetNonBlocking(h, true);
    *port = pn::LocalAddress(h)->port;
    m_peers.push_back(h);
    return h;
  }

  Link OpenLink() {
    Link link;
    link.socket = ReliableSocket(&link.port);
    link.peer = Peer(&link.peerPort);
    return link;
  }

  void Advance(double seconds) { g_fakeNow += static_cast<int64_t>(seconds * 1e6); }

 private:
  std::vector<pn::Handle> m_peers;
};

std::vector<std::vector<uint8_t>> Drain(pn::Handle h, int waitMs = 20) {
  std::vector<std::vector<uint8_t>> out;
  pn::Poll(h, true, false, waitMs);
  uint8_t buf[70000];
  for (;;) {
    int n = pn::RecvFrom(h, buf, sizeof buf, nullptr);
    if (n < 0) break;
    out.emplace_back(buf, buf + n);
  }
  return out;
}

void SendTo(pn::Handle h, int32_t port, const std::vector<uint8_t>& d) {
  pn::SendTo(h, d.data(), d.size(), {kLoopback, static_cast<uint16_t>(port)});
}

// The peer acknowledges the datagram `sent` (its sequence) with acknowledgement
// sequence `ackSequence`, and the runner reads it.
void Acknowledge(const Link& link, const std::vector<uint8_t>& sent, uint32_t ackSequence) {
  std::vector<uint8_t> list(4);
  Net_WriteU32(list.data(), ByteReader(sent.data() + 8, 4).U32());
  SendTo(link.peer, link.port, Rely_BuildDatagram(kRelyAcks, ackSequence, list.data(), 4));
  pn::Poll(-1, false, false, 20);
  Network_Poll();
}

std::vector<uint32_t> AckList(const std::vector<uint8_t>& d) {
  std::vector<uint32_t> seqs;
  for (size_t at = 12; at + 4 <= d.size(); at += 4) seqs.push_back(ByteReader(d.data() + at, 4).U32());
  return seqs;
}

}  // namespace

TEST_F(Rely, ChecksumAndDatagramLayout) {
  EXPECT_EQ(CRC32_Block("123456789", 9), 0x340BC6D9u);
  std::vector<uint8_t> d = Rely_BuildDatagram(kRelyReliable, 7, "ab", 2);
  std::vector<uint8_t> body = {0x01, 0, 0, 0, 0x07, 0, 0, 0, 'a', 'b'};
  ASSERT_EQ(d.size(), 14u);
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 4, d.end()), body);
  EXPECT_EQ(ByteReader(d.data(), 4).U32(), ReferenceCrc(body.data(), body.size()));
}

TEST_F(Rely, ReceiverDropsDamagedAndRepeatedDatagramsAndAcknowledgesOncePerSecond) {
  const Link link = OpenLink();

  std::vector<uint8_t> one = Rely_BuildDatagram(kRelyReliable, 40, "first", 5);
  std::vector<uint8_t> two = Rely_BuildDatagram(kRelyReliable, 41, "second-payload", 14);
  std::vector<uint8_t> three = Rely_BuildDatagram(kRelyReliable, 39, "third", 5);
  std::vector<uint8_t> damaged = two;
  damaged[20] ^= 0x40;
  std::vector<uint8_t> unknownType = Rely_BuildDatagram(5, 50, "x", 1);
  std::vector<uint8_t> emptyAcks = Rely_BuildDatagram(kRelyAcks, 60, nullptr, 0);
  std::vector<uint8_t> plain = Rely_BuildDatagram(kRelyPlain, 0, "zz", 2);
  for (const auto& d : {one, damaged, two, one, three, unknownType, emptyAcks, plain, std::vector<uint8_t>{1, 2, 3}})
    SendTo(link.peer, link.port, d);
  pn::Poll(-1, false, false, 20);
  CaptureConsole console;
  tagIConsole* debug = g_Console.debug;
  g_Console.debug = &console;
  Network_Poll();
  g_Console.debug = debug;
  const std::string from = "127.0.0.1:" + std::to_string(link.peerPort);
  EXPECT_EQ(console.lines, (std::vector<std::string>{
                               "RELY: crc on incoming packet from " + from + " does not match, discarding!\n",
                               "Already received packet 40 from " + from + "\n",
                               "RELY: malformed packet from " + from + " (unknown type).  discarding!\n",
                           }));

  std::vector<std::vector<uint8_t>> delivered;
  for (const NetEvent& e : g_events) delivered.push_back(e.data);
  // Type 0 carries its payload from offset 8 (here the sequence field and "zz").
  std::vector<uint8_t> plainPayload = {0, 0, 0, 0, 'z', 'z'};
  std::vector<std::vector<uint8_t>> expected = {Bytes("first"), Bytes("second-payload"), Bytes("third"), plainPayload};
  EXPECT_EQ(delivered, expected);
  EXPECT_TRUE(Drain(link.peer, 0).empty());  // nothing before the second is up

  Advance(1.1);
  Network_Poll();
  auto acks = Drain(link.peer);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(ByteReader(acks[0].data() + 4, 4).U32(), kRelyAcks);
  EXPECT_EQ(AckList(acks[0]), (std::vector<uint32_t>{40, 41, 39}));
  EXPECT_EQ(ByteReader(acks[0].data(), 4).U32(), ReferenceCrc(acks[0].data() + 4, acks[0].size() - 4));

  // Acknowledgements are not kept for resending: nothing more goes out.
  Advance(10);
  Network_Poll();
  Network_Poll();
  EXPECT_TRUE(Drain(link.peer).empty());
  EXPECT_EQ(Rely_PendingCount(), 0u);
}

TEST_F(Rely, FirstDatagramOfAPeerIsNewEvenWithSequenceZero) {
  const std::vector<uint8_t> zero = Rely_BuildDatagram(kRelyReliable, 0, "z", 1);
  const int32_t n = static_cast<int32_t>(zero.size());
  EXPECT_EQ(Rely_Receive(7, zero.data(), n, "127.0.0.1", 40001), kRelyHeaderSize);
  EXPECT_EQ(Rely_Receive(7, zero.data(), n, "127.0.0.1", 40001), -1);  // now a repeat
  EXPECT_EQ(Rely_Receive(7, zero.data(), n, "127.0.0.1", 40002), kRelyHeaderSize);
  EXPECT_EQ(Rely_PeerCount(), 2u);
}

TEST_F(Rely, SenderResendsTheOldestOncePerPassAndGivesUpInTheEnd) {
  const Link link = OpenLink();
  int32_t a = MakeBuffer(Bytes("older"));
  int32_t b = MakeBuffer(Bytes("newer"));
  EXPECT_EQ(Call(F_NetworkSendUDP, {link.socket, "127.0.0.1", link.peerPort, a, 5}), 5);
  Advance(0.5);
  EXPECT_EQ(Call(F_NetworkSendUDP, {link.socket, "127.0.0.1", link.peerPort, b, 5}), 5);
  auto first = Drain(link.peer);
  ASSERT_EQ(first.size(), 2u);

  // An acknowledgement datagram with no whole sequence after its header
  // (12 to 15 bytes) acknowledges nothing.
  uint8_t head[3];
  std::memcpy(head, first[0].data() + 8, sizeof head);
  SendTo(link.peer, link.port, Rely_BuildDatagram(kRelyAcks, 898, nullptr, 0));
  SendTo(link.peer, link.port, Rely_BuildDatagram(kRelyAcks, 899, head, sizeof head));
  pn::Poll(-1, false, false, 20);
  Network_Poll();
  EXPECT_EQ(Rely_PendingCount(), 2u);

  Advance(3.1);  // both are older than three seconds now
  Network_Poll();
  auto resent = Drain(link.peer);
  ASSERT_EQ(resent.size(), 1u);
  EXPECT_EQ(resent[0], first[0]);  // same bytes, same sequence
  Network_Poll();
  resent = Drain(link.peer);
  ASSERT_EQ(resent.size(), 1u);
  EXPECT_EQ(resent[0], first[1]);

  // The peer acknowledges the newer one only (from the address it was sent to).
  Acknowledge(link, first[1], 900);
  EXPECT_EQ(Rely_PendingCount(), 1u);

  for (int i = 0; i < kRelyMaxResends + 2; ++i) {
    Advance(3.1);
    Network_Poll();
  }
  EXPECT_EQ(Rely_PendingCount(), 0u);
}

// A datagram sent to a host name is acknowledged from the address the name
// resolves to.
TEST_F(Rely, SendToAHostNameIsAcknowledgedFromItsAddress) {
  const Link link = OpenLink();
  int32_t a = MakeBuffer(Bytes("named"));
  EXPECT_EQ(Call(F_NetworkSendUDP, {link.socket, "localhost", link.peerPort, a, 5}), 5);
  auto sent = Drain(link.peer);
  ASSERT_EQ(sent.size(), 1u);
  Acknowledge(link, sent[0], 901);
  EXPECT_EQ(Rely_PendingCount(), 0u);
  Advance(3.1);
  Network_Poll();
  EXPECT_TRUE(Drain(link.peer, 0).empty());
}

// The last flush time moves only when acknowledgements go out: after a
// second with nothing to acknowledge, the next datagram is acknowledged in the
// poll that receives it.
TEST_F(Rely, AQuietSecondDoesNotHoldBackTheNextAcknowledgement) {
  const Link link = OpenLink();
  const auto deliver = [&](uint32_t sequence) {
    const size_t before = g_events.size();
    SendTo(link.peer, link.port, Rely_BuildDatagram(kRelyReliable, sequence, "x", 1));
    for (int i = 0; i < 1000 && g_events.size() == before; ++i) {
      pn::Poll(-1, false, false, 2);
      Network_Poll();
    }
    ASSERT_EQ(g_events.size(), before + 1);
  };
  deliver(10);
  Advance(1.1);
  Network_Poll();
  auto acks = Drain(link.peer);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(AckList(acks[0]), (std::vector<uint32_t>{10}));
  Advance(1.1);
  Network_Poll();
  EXPECT_TRUE(Drain(link.peer, 0).empty());
  Advance(0.2);
  deliver(11);
  acks = Drain(link.peer);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(AckList(acks[0]), (std::vector<uint32_t>{11}));
}

// Peers and other senders cannot make this side keep without limit: the
// peer heard from least recently is forgotten for a new one, the oldest
// unacknowledged datagram is dropped for a new one, and an acknowledgement
// counts only from the address and port its datagram went to.
TEST_F(Rely, WhatOthersCanMakeThisSideKeepIsBounded) {
  CaptureConsole console;
  tagIConsole* debug = g_Console.debug;
  g_Console.debug = &console;

  const std::vector<uint8_t> one = Rely_BuildDatagram(kRelyReliable, 1, "p", 1);
  const int32_t n = static_cast<int32_t>(one.size());
  for (int32_t p = 0; p < static_cast<int32_t>(kRelyMaxPeers); ++p) {
    ASSERT_EQ(Rely_Receive(7, one.data(), n, "127.0.0.1", 20000 + p), kRelyHeaderSize);
    Advance(0.001);
  }
  EXPECT_EQ(Rely_Receive(7, one.data(), n, "127.0.0.1", 20000), -1);  // a repeat, and heard from again
  Advance(0.001);
  EXPECT_EQ(Rely_Receive(7, one.data(), n, "127.0.0.1", 30000), kRelyHeaderSize);
  EXPECT_EQ(Rely_PeerCount(), kRelyMaxPeers);
  EXPECT_EQ(Rely_Receive(7, one.data(), n, "127.0.0.1", 20000), -1);               // kept
  EXPECT_EQ(Rely_Receive(7, one.data(), n, "127.0.0.1", 20001), kRelyHeaderSize);  // forgotten: new again

  const Link link = OpenLink();
  int32_t a = MakeBuffer(Bytes("data"));
  Call(F_NetworkSendUDP, {link.socket, "127.0.0.1", link.peerPort, a, 4});
  auto sent = Drain(link.peer);
  ASSERT_EQ(sent.size(), 1u);
  int32_t otherPort = 0;
  pn::Handle other = Peer(&otherPort);
  std::vector<uint8_t> list(4);
  Net_WriteU32(list.data(), ByteReader(sent[0].data() + 8, 4).U32());
  SendTo(other, link.port, Rely_BuildDatagram(kRelyAcks, 700, list.data(), 4));
  pn::Poll(-1, false, false, 20);
  Network_Poll();
  EXPECT_EQ(Rely_PendingCount(), 1u) << "acknowledged by another peer";
  Acknowledge(link, sent[0], 701);
  EXPECT_EQ(Rely_PendingCount(), 0u);

  // Sends on a socket id that names no socket fail, and are kept all the same.
  console.lines.clear();
  for (size_t i = 0; i <= kRelyMaxPending; ++i) EXPECT_LT(Rely_SendReliable(99, "127.0.0.1", 9, list.data(), 4), 0);
  EXPECT_EQ(Rely_PendingCount(), kRelyMaxPending);
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0].rfind("RELY: too many unacknowledged packets, dropping ", 0), 0u) << console.lines[0];
  EXPECT_NE(console.lines[0].find(" to 127.0.0.1:9\n"), std::string::npos) << console.lines[0];
  g_Console.debug = debug;
}

// The sequence numbers belong to the program: the next game run in the same
// process goes on from where the last one stopped, so that a peer which still
// remembers the earlier numbers does not take new datagrams for repeats.
TEST_F(Rely, SequenceNumbersRunOnIntoTheNextGame) {
  const auto sendOne = [this] {
    const Link link = OpenLink();
    Call(F_NetworkSendUDP, {link.socket, "127.0.0.1", link.peerPort, MakeBuffer(Bytes("seq")), 3});
    auto sent = Drain(link.peer);
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? 0u : ByteReader(sent[0].data() + 8, 4).U32();
  };
  const uint32_t first = sendOne();
  ASSERT_NE(first, 0u);
  Net_ResetGame();
  EXPECT_EQ(Rely_PendingCount(), 0u);
  EXPECT_EQ(sendOne(), first + 1);
}

TEST_F(Rely, DestroyingTheSocketForgetsItsState) {
  const Link link = OpenLink();
  int32_t a = MakeBuffer(Bytes("data"));
  Call(F_NetworkSendUDP, {link.socket, "127.0.0.1", link.peerPort, a, 4});
  SendTo(link.peer, link.port, Rely_BuildDatagram(kRelyReliable, 3, "in", 2));
  pn::Poll(-1, false, false, 20);
  Network_Poll();
  EXPECT_EQ(Rely_PendingCount(), 1u);
  EXPECT_EQ(Rely_PeerCount(), 1u);
  Call(F_NetworkDestroy, {link.socket});
  EXPECT_EQ(Rely_PendingCount(), 0u);
  EXPECT_EQ(Rely_PeerCount(), 0u);
}

TEST_F(Rely, EveryPayloadArrivesExactlyOnceThroughADamagingRelay) {
  int32_t portA = 0, portB = 0, relayPort = 0;
  int32_t a = ReliableSocket(&portA);
  int32_t b = ReliableSocket(&portB);
  pn::Handle relay = Peer(&relayPort);

  constexpr int kCount = 12;
  std::vector<std::vector<uint8_t>> sent;
  for (int i = 0; i < kCount; ++i) {
    std::vector<uint8_t> payload = Bytes("payload number " + std::to_string(i));
    sent.push_back(payload);
    int32_t buffer = MakeBuffer(payload);
    ASSERT_EQ(Call(F_NetworkSendUDP, {a, "127.0.0.1", relayPort, buffer, static_cast<int>(payload.size())}),
              static_cast<double>(payload.size()));
  }

  // Datagrams from A go to B with damage on the way; B's answers go back to A,
  // the first of them lost.
  int fromA = 0, fromB = 0;
  std::map<std::vector<uint8_t>, int> received;
  for (int round = 0; round < 60 && (received.size() < sent.size() || Rely_PendingCount() > 0); ++round) {
    pn::Handle h = relay;
    pn::Poll(h, true, false, 10);
    uint8_t buf[70000];
    pn::Address from;
    for (int n; (n = pn::RecvFrom(h, buf, sizeof buf, &from)) >= 0;) {
      std::vector<uint8_t> d(buf, buf + n);
      if (from.port == portA) {
        int k = fromA++;
        if (k == 1 || k == 6) continue;              // dropped
        if (k == 4 && d.size() > 20) d[20] ^= 0xFF;  // corrupted
        SendTo(relay, portB, d);
        if (k == 2 || k == 8) SendTo(relay, portB, d);  // duplicated
      } else if (from.port == portB) {
        if (fromB++ == 0) continue;
        SendTo(relay, portA, d);
      }
    }
    pn::Poll(-1, false, false, 5);
    g_events.clear();
    Network_Poll();
    for (const NetEvent& e : g_events) {
      EXPECT_EQ(e.id, b);
      ++received[e.data];
    }
    Advance(0.6);
  }
  ASSERT_EQ(received.size(), sent.size());
  for (const auto& [payload, times] : received) EXPECT_EQ(times, 1) << std::string(payload.begin(), payload.end());
  EXPECT_EQ(Rely_PendingCount(), 0u);
}
