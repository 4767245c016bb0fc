// The peer clip transfer through the host's real dispatch and sockets: the
// test plays the clients on UDP sockets of 127.0.0.1, asks the host for a
// clip chunk by chunk and serves its own clip to the host's pump. The clip
// must arrive byte for byte; a client's malformed or oversized chunks must
// write nothing.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/common/resources.h"
#include "game/host_messages/scripts.h"
#include "game/client_messages/scripts.h"
#include "game/net_core/scripts.h"
#include "game/taunts/scripts.h"
#include "game/player_registry/scripts.h"
#include "host_peers_fixture.h"
#include "taunt_files.h"
#include "runner/core/function_table.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

constexpr int kHost = HostPeersTest::kHost;
constexpr int kA = HostPeersTest::kA;
constexpr int kB = HostPeersTest::kB;

void FakeCreateBufferSound(RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(321); }

// A clip whose byte i is i * 37 + 128 (mod 256): 0x80, 0xFF and 0x00 occur.
std::string Clip(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + 128) & 0xFF);
  return bytes;
}

using Datagram = ClientDatagram;

// A client's 110 for chunk k of `clip` in `slot`.
Datagram ChunkFrom(int sender, const std::string& clip, int slot, int k) {
  const int size = static_cast<int>(clip.size());
  const bool last = 32 * k + 32 >= size;
  const int n = last ? size - 32 * k : 32;
  Datagram d(sender, 110);
  d.U8(slot).U16(k).U8(n).U8(last ? 1 : 0);
  if (k == 0) d.U16((size + 31) / 32);
  return d.Data(clip.substr(32 * k, n));
}

uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

class TauntPeer : public HostPeersTest {
 protected:
  void SetUp() override {
    HostPeersTest::SetUp();
    Function_Rebind("audio_create_buffer_sound", FakeCreateBufferSound);
    Global(g::iamserver) = 1;
    Global(g::taunts_allow) = 3;
    Global(g::max_subsequent_uploads) = 1;
    Of(controller, v::max_dls) = 2;
  }
  // Every file anywhere under the save area (received names are made of
  // numbers only, so a file elsewhere could only come from a path here).
  std::vector<std::string> FilesAround() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      if (e.is_regular_file()) names.push_back(e.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(TauntPeer, AClientFetchesTheHostsClipChunkByChunkByteForByte) {
  const std::string clip = Clip(100);
  WriteSaveFile(folder, "taunt1.tnt", clip);
  Call(bi::ini_open, "player_info.ini");
  Call(bi::ini_write_string, "taunts", "taunt1", "ho ho");
  Call(bi::ini_close);
  As(controller, [] { Taunts_Load_If_Exists({}); });

  std::string received;
  int chunks = -1;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("chunk " + std::to_string(k));
    Deliver(Datagram(kA, 109).U16(kHost).U8(0).U16(k).bytes, a.port());
    std::optional<Bytes> d = a.Receive();
    ASSERT_TRUE(d.has_value());
    ASSERT_GE(d->size(), 14u);
    EXPECT_EQ((*d)[6], 110);
    EXPECT_EQ(U16At(*d, 7), kHost);  // the owner
    EXPECT_EQ((*d)[9], 0);           // the slot
    EXPECT_EQ(U16At(*d, 10), k);
    const size_t n = (*d)[12];
    size_t data = 14;
    if (k == 0) {
      chunks = U16At(*d, 14);
      data = 16;
    }
    EXPECT_EQ((*d)[13], k == 3 ? 1 : 0);  // the last flag
    ASSERT_EQ(d->size(), data + n);
    received.append(d->begin() + static_cast<std::ptrdiff_t>(data), d->end());
    // While A's transfer runs, B's request for another clip is answered busy.
    if (k == 1) {
      Deliver(Datagram(kB, 109).U16(kA).U8(2).U16(0).bytes, b.port());
      std::optional<Bytes> busy = b.Receive();
      ASSERT_TRUE(busy.has_value());
      EXPECT_EQ(Bytes(busy->begin() + 6, busy->end()), (Bytes{112, kA & 0xFF, kA >> 8, 2}));
    }
  }
  EXPECT_EQ(chunks, 4);
  EXPECT_EQ(received, clip);
  // The finished upload left the table: B is served now.
  Deliver(Datagram(kB, 109).U16(kHost).U8(0).U16(3).bytes, b.port());
  std::optional<Bytes> served = b.Receive();
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ((*served)[6], 110);
}

TEST_F(TauntPeer, TheHostFetchesAClientsClipAndTellsTheOthers) {
  const std::string clip = Clip(70);
  Run(Taunt_Queue_For_Download, {kA, 1});
  As(controller, [] { Server_Handle_Taunt_Packets({}); });
  std::optional<Bytes> request = a.Receive();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(Bytes(request->begin() + 6, request->end()), (Bytes{109, 1, 0, 0}));  // slot 1, chunk 0

  for (int k = 0; k < 3; ++k) Deliver(ChunkFrom(kA, clip, 1, k).bytes, a.port());
  EXPECT_EQ(ReadSaveFile(folder, "11111_taunt_2.tnt"), clip);
  EXPECT_TRUE(Exists("11111_taunt_2.tm"));
  // B hears that A has slot 1 (and the host's own empty slots); A is never
  // told about itself.
  bool told = false;
  for (const Bytes& d : b.Drain()) {
    if (d.size() == 12 && d[6] == 111 && U16At(d, 7) == kA) told = d[9] == 0 && d[10] == 1 && d[11] == 0;
  }
  EXPECT_TRUE(told);
  for (const Bytes& d : a.Drain()) {
    if (d.size() > 8 && d[6] == 111) {
      EXPECT_NE(U16At(d, 7), kA);
    }
  }
}

// The announcement follows every last chunk, also one no download waited
// for; a chunk that is not the last announces nothing, and a sender's stream
// of last chunks sets off at most two announcements at once.
TEST_F(TauntPeer, EveryLastChunkAnnouncesWhatThePlayersHoldAtABoundedRate) {
  auto aboutA = [&] {
    int told = 0;
    for (const Bytes& d : b.Drain()) told += d.size() == 12 && d[6] == 111 && U16At(d, 7) == kA ? 1 : 0;
    return told;
  };
  Deliver(ChunkFrom(kA, Clip(70), 1, 0).bytes, a.port());
  EXPECT_EQ(aboutA(), 0) << "a first chunk of three";
  Deliver(ChunkFrom(kA, Clip(20), 1, 0).bytes, a.port());
  EXPECT_EQ(aboutA(), 1) << "a last chunk without a download waiting for it";
  for (int i = 0; i < 10; ++i) Deliver(ChunkFrom(kA, Clip(20), 1, 0).bytes, a.port());
  EXPECT_EQ(aboutA(), 1) << "the second of the burst, then none";
  EXPECT_FALSE(Exists("11111_taunt_2.tnt")) << "no download waited: nothing is written";
}

TEST_F(TauntPeer, MalformedOrOversizedChunksWriteNothing) {
  const std::string clip = Clip(100);
  Run(Taunt_Queue_For_Download, {kA, 0});
  const std::vector<std::string> before = FilesAround();
  Bytes good = ChunkFrom(kA, clip, 0, 0).bytes;
  auto with = [&](size_t at, uint8_t value) {
    Bytes m = good;
    m[at] = value;
    return m;
  };
  UdpSink stranger;
  const struct {
    const char* what;
    Bytes bytes;
    uint16_t port;
  } cases[] = {
      {"length 200 in a short datagram", Datagram(kA, 110).U8(0).U16(0).U8(200).U8(1).U16(1).Data("0123456789").bytes,
       a.port()},
      {"slot 7", with(3, 7), a.port()},
      {"cut in its header", Bytes(good.begin(), good.begin() + 6), a.port()},
      {"data cut short", Bytes(good.begin(), good.end() - 1), a.port()},
      {"a count past the clip limit", with(9, 0x20), a.port()},  // 8196 chunks
      {"from another port", good, stranger.port()},
      {"an unregistered sender", ChunkFrom(33333, clip, 0, 0).bytes, stranger.port()},
      {"a chunk not awaited", ChunkFrom(kA, clip, 0, 2).bytes, a.port()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run(Taunt_Queue_For_Download, {kA, 0});
    Deliver(c.bytes, c.port);
    EXPECT_EQ(FilesAround(), before);
  }
  // The queue still takes the real clip afterwards.
  Run(Taunt_Queue_For_Download, {kA, 0});
  for (int k = 0; k < 4; ++k) Deliver(ChunkFrom(kA, clip, 0, k).bytes, a.port());
  EXPECT_EQ(ReadSaveFile(folder, "11111_taunt_1.tnt"), clip);
}

TEST_F(TauntPeer, StalledUploadsTimeOutAndFreeTheTable) {
  ClockMs() = 20000;
  Deliver(Datagram(kA, 109).U16(kB).U8(0).U16(0).bytes, a.port());  // a clip nobody holds
  Deliver(Datagram(kB, 109).U16(kA).U8(0).U16(0).bytes, b.port());
  std::optional<Bytes> busy = b.Receive();
  ASSERT_TRUE(busy.has_value());
  EXPECT_EQ((*busy)[6], 112);
  ClockMs() = 30000;  // exactly 10 s idle: kept
  As(controller, [] { Taunt_Uploads_Check_Timeout({}); });
  EXPECT_EQ(ListSize(Global(g::taunt_upload)), Value(1));
  ClockMs() = 32001;
  As(controller, [] { Taunt_Uploads_Check_Timeout({}); });
  EXPECT_EQ(ListSize(Global(g::taunt_upload)), Value(0));
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// A host datagram: u16 sender, u16 recipient, u16 packet number, u8 type.
HostDatagram FromHost(int packet, int type) { return HostDatagram(type, packet, kHost, kA); }

// The client side: this copy is client A; the test plays the host.
class TauntPeerClient : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Function_Rebind("audio_create_buffer_sound", FakeCreateBufferSound);
    Global(g::computer_name) = kA;
    Global(g::host_ip) = "127.0.0.1";
    Global(g::host_port) = host.port();
    Global(g::connected) = 1;
    Global(g::taunts_allow) = 3;
    Global(g::max_subsequent_uploads) = 1;
    Run(Client_Lists);
    controller = g_WorldGame.room->AddInstance(0, 0, obj::obj_lobby);
    As(controller, [] {
      Self(v::iudp) = Global(g::udp_socket);
      Self(v::icomputer) = kA;
      Self(v::ihost) = kHost;
      Self(v::kill) = 0;
      Self(v::last_server_contact) = 0;
      Self(v::max_dls) = 2;
    });
    for (int computer : {kHost, kA, kB})
      Run(Add_Client_To_List, {computer, "127.0.0.1", 1, "p", 40, 0, 0, 0, 0, 0, 0, 3, 0});
  }
  void FromTheHost(const HostDatagram& d) {
    DeliverDatagram(controller, Client_Messages, d.bytes, Of(controller, v::iudp).Get(), host.port());
  }

  UdpSink host;
  CInstance* controller = nullptr;
  int packet = 0;
};

TEST_F(TauntPeerClient, TheClientServesItsOwnClipToTheHostByteForByte) {
  const std::string clip = Clip(100);
  WriteSaveFile(folder, "taunt1.tnt", clip);
  Call(bi::ini_open, "player_info.ini");
  Call(bi::ini_write_string, "taunts", "taunt1", "ho ho");
  Call(bi::ini_close);
  As(controller, [] { Taunts_Load_If_Exists({}); });
  std::string received;
  for (int k = 0; k < 4; ++k) {
    FromTheHost(FromHost(++packet, 109).U8(0).U16(k));
    std::optional<Bytes> d = host.Receive();
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(U16At(*d, 0), kA);
    ASSERT_EQ((*d)[2], 110);
    const size_t data = k == 0 ? 10 : 8;
    ASSERT_EQ(d->size(), data + (*d)[6]);
    received.append(d->begin() + static_cast<std::ptrdiff_t>(data), d->end());
  }
  EXPECT_EQ(received, clip);
}

TEST_F(TauntPeerClient, AnnouncedClipsAreFetchedFromTheHostAndBecomePlayable) {
  const std::string clip = Clip(40);
  FromTheHost(FromHost(++packet, 111).U16(kB).U8(0).U8(1).U8(0));
  As(controller, [] { Client_Handle_Taunt_Packets({}); });
  std::optional<Bytes> request = host.Receive();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(*request, (Bytes{kA & 0xFF, kA >> 8, 109, kB & 0xFF, kB >> 8, 1, 0, 0}));
  FromTheHost(FromHost(++packet, 110).U16(kB).U8(1).U16(0).U8(32).U8(0).U16(2).Data(clip.substr(0, 32)));
  FromTheHost(FromHost(++packet, 110).U16(kB).U8(1).U16(1).U8(8).U8(1).Data(clip.substr(32)));
  EXPECT_EQ(ReadSaveFile(folder, "22222_taunt_2.tnt"), clip);
  EXPECT_EQ(ListGet(Global(g::cl_taunt_loaded)[1], 2), Value(1));
  // Held: the site is not asked for it again (its download would replace the file).
  EXPECT_EQ(ListGet(Global(g::cl_we_have_their_taunt)[1], 2), Value(1));
  // A relayed chunk of a player nobody asked for is dropped.
  FromTheHost(FromHost(++packet, 110).U16(kHost).U8(0).U16(0).U8(8).U8(1).U16(1).Data(clip.substr(0, 8)));
  EXPECT_FALSE(Exists("54321_taunt_1.tnt"));
}

TEST_F(TauntPeerClient, InAMatchTheAnswerAboutTauntsStoresFlagsAndTitlesOfListedPlayers) {
  g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
  auto entry = [](HostDatagram& d, int computer, const char* title) {
    d.U16(computer).U8(1).Data(title).U8(0).U8(0).U8(0).U8(1).Data("x").U8(0);
  };
  HostDatagram cut = FromHost(++packet, 140).U8(2);
  entry(cut, kB, "New");
  cut.U16(kHost).U8(1);  // the second entry ends early
  FromTheHost(cut);
  EXPECT_EQ(ListGet(Global(g::cl_taunt_title)[0], 2), Value(""));
  HostDatagram d = FromHost(++packet, 140).U8(2);
  entry(d, 33333, "Gone");  // not registered: read and skipped
  entry(d, kB, "Jingle");
  FromTheHost(d);
  EXPECT_EQ(ListGet(Global(g::cl_taunt_title)[0], 2), Value("Jingle"));
  EXPECT_EQ(ListGet(Global(g::cl_has_taunt)[0], 2), Value(1));
  EXPECT_EQ(ListGet(Global(g::cl_has_taunt)[1], 2), Value(0));
  EXPECT_EQ(ListGet(Global(g::cl_taunt_title)[2], 2), Value("x"));
}

}  // namespace
}  // namespace gametest
