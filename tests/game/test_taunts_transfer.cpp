// The peer clip transfer: chunk messages as they go out, and a clip rebuilt
// from its chunks, with malformed and out-of-range chunks changing nothing.
#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "game/taunts/scripts.h"
#include "game/player_registry/scripts.h"
#include "game_fixture.h"
#include "taunt_files.h"
#include "runner/core/function_table.h"

namespace gametest {
namespace {

struct Sent {
  std::string ip;
  double port;
  std::vector<uint8_t> bytes;
};
std::vector<Sent>& SentDatagrams() {
  static std::vector<Sent> sent;
  return sent;
}
void FakeSendUdp(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Sent s{Value::Of(args[1]).Text(), Value::Of(args[2]).Real(), {}};
  const int32_t size = Value::Of(args[4]).Int();
  for (int32_t i = 0; i < size; ++i)
    s.bytes.push_back(static_cast<uint8_t>(Call(bi::buffer_peek, Value::Of(args[3]), i, 1).Int()));
  SentDatagrams().push_back(s);
  *result = MakeReal(size);
}
void FakeCreateBufferSound(RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(321); }

// A clip whose byte i is i * 37 + 128 (mod 256): 0x80, 0xFF and 0x00 all occur.
std::string Clip(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + 128) & 0xFF);
  return bytes;
}

class TauntTransfer : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    SentDatagrams().clear();
    Function_Rebind("network_send_udp_raw", FakeSendUdp);
    Function_Rebind("audio_create_buffer_sound", FakeCreateBufferSound);
    Run(Client_Lists);
    Run(Add_Client_To_List, {100, "127.0.0.1", 6510, "host", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    Run(Add_Client_To_List, {41234, "127.0.0.1", 7001, "owner", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    Run(Add_Client_To_List, {52001, "127.0.0.1", 7002, "asker", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    As(self, [] {
      Global(g::computer_name) = 41234;
      Global(g::host_ip) = "127.0.0.1";
      Global(g::host_port) = 6510;
      Global(g::udp_socket) = 3;
      Global(g::taunts_allow) = 3;
      Global(g::last_packet_number) = 0;
      Global(g::packet_max_number) = 60000;
      // The shared buffer the messages to the host are written in.
      Global(g::buffer) = Call(bi::buffer_create, 256, 1, 1);
    });
  }
  // Registers `bytes` as the clip of computer `owner`'s slot.
  void Hold(double owner, int slot, const std::string& name, const std::string& bytes) {
    WriteSaveFile(folder, name, bytes);
    As(self, [&] {
      Value row = Call(bi::ds_list_find_index, Global(g::cl_comp_name), owner);
      ListSet(Global(g::cl_taunt_aud)[slot], row.Int(), 7);
      ListSet(Global(g::cl_taunt_fn)[slot], row.Int(), name);
    });
  }
  // Feeds bytes as a received message: the handler's arguments read from a
  // datagram laid out as a client's 110 (fields from offset 3).
  void Receive(double owner, std::vector<uint8_t> datagram, bool host = false) {
    As(self, [&] {
      Value buffer = Call(bi::buffer_create, static_cast<double>(datagram.size() + 64), 0, 1);
      for (uint8_t b : datagram) Call(bi::buffer_write, buffer, 1, b);
      Call(bi::buffer_seek, buffer, 0, 3);
      Value slot = Call(bi::buffer_read, buffer, 1);
      Value k = Call(bi::buffer_read, buffer, 3);
      Value n = Call(bi::buffer_read, buffer, 1);
      Value last = Call(bi::buffer_read, buffer, 1);
      Value count = k == 0 ? Call(bi::buffer_read, buffer, 3) : Value(-1);
      const double size = static_cast<double>(datagram.size());
      if (host) Server_Handle_Taunt_Received({owner, slot, k, n, last, count, buffer, size});
      else Client_Handle_Taunt_Received({owner, slot, k, n, last, count, buffer, size});
      Call(bi::buffer_delete, buffer);
    });
  }
  size_t QueueSize() {
    size_t size = 0;
    As(self, [&] { size = static_cast<size_t>(ListSize(Global(g::taunt_on))); });
    return size;
  }
  Value QueueField(g::Global list, int32_t e) {
    Value value;
    As(self, [&] { value = ListGet(Global(list), e); });
    return value;
  }
};


// Chunk k of a clip of `size` bytes as a client sends it.
struct ChunkCase {
  int size, k, result, length, last, count;
  size_t datagram;
};

TEST_F(TauntTransfer, ClientChunksCarryLengthLastFlagCountAndTheBytes) {
  const ChunkCase cases[] = {
      {100, 0, 0, 32, 0, 4, 42},  {100, 1, -1, 32, 0, -1, 40}, {100, 3, 1, 4, 1, -1, 12}, {64, 1, 1, 32, 1, -1, 40},
      {65, 1, -1, 32, 0, -1, 40}, {65, 2, 1, 1, 1, -1, 9},     {20, 0, 1, 20, 1, 1, 30},  {0, 0, 1, 0, 1, 0, 10},
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, chunk " + std::to_string(c.k));
    const std::string clip = Clip(c.size);
    Hold(41234, 1, "taunt2.tnt", clip);
    SentDatagrams().clear();
    EXPECT_EQ(Run(Client_Send_Next_Chunk, {1, c.k}), Value(c.result));
    ASSERT_EQ(SentDatagrams().size(), 1u);
    const Sent& s = SentDatagrams()[0];
    EXPECT_EQ(s.ip, "127.0.0.1");
    EXPECT_EQ(s.port, 6510);
    std::vector<uint8_t> expected = {0x12,
                                     0xA1,
                                     110,
                                     1,
                                     static_cast<uint8_t>(c.k),
                                     0,
                                     static_cast<uint8_t>(c.length),
                                     static_cast<uint8_t>(c.last)};  // 41234 = 0xA112
    if (c.k == 0) expected.insert(expected.end(), {static_cast<uint8_t>(c.count), 0});
    const std::string data = clip.substr(32 * c.k, c.length);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(s.bytes, expected);
    EXPECT_EQ(s.bytes.size(), c.datagram);
    if (c.k == 0) As(self, [&] { EXPECT_EQ(Self(v::_f_size), Value(c.size)); });
  }
}

TEST_F(TauntTransfer, RequestsForNoClipOrPastTheEndSendNothing) {
  Hold(41234, 1, "taunt2.tnt", Clip(100));
  const struct { double slot, k; } cases[] = {{0, 0}, {1, 4}, {1, 7}, {3, 0}, {7, 0}, {1, -1}, {1.5, 0}};
  for (const auto& c : cases) EXPECT_EQ(Run(Client_Send_Next_Chunk, {c.slot, c.k}), Value(-1));
  EXPECT_TRUE(SentDatagrams().empty());
}

TEST_F(TauntTransfer, HostRelaysWithTheOwnersNumberAndTellsTheOwnerAfterTheLast) {
  As(self, [] { Global(g::computer_name) = 100; });
  Hold(52001, 0, "52001_taunt_1.tnt", Clip(20));
  EXPECT_EQ(Run(Server_Send_Next_Chunk, {52001, 0, 0, 41234}), Value(1));
  ASSERT_EQ(SentDatagrams().size(), 2u);
  const Sent& chunk = SentDatagrams()[0];
  EXPECT_EQ(chunk.port, 7001);
  ASSERT_EQ(chunk.bytes.size(), 16u + 20u);
  EXPECT_EQ(std::vector<uint8_t>(chunk.bytes.begin(), chunk.bytes.begin() + 7),
            (std::vector<uint8_t>{100, 0, 0x12, 0xA1, 1, 0, 110}));  // from 100 to 41234, packet 1
  EXPECT_EQ(std::vector<uint8_t>(chunk.bytes.begin() + 7, chunk.bytes.begin() + 16),
            (std::vector<uint8_t>{0x21, 0xCB, 0, 0, 0, 20, 1, 1, 0}));  // 52001 = 0xCB21
  EXPECT_EQ(std::string(chunk.bytes.begin() + 16, chunk.bytes.end()), Clip(20));
  // Outside a match the 114 goes out once, to the owner: holder 41234, slot 0.
  const Sent& told = SentDatagrams()[1];
  EXPECT_EQ(told.port, 7002);
  EXPECT_EQ(told.bytes.size(), 10u);
  EXPECT_EQ(told.bytes[6], 114);
  EXPECT_EQ(std::vector<uint8_t>(told.bytes.begin() + 7, told.bytes.end()), (std::vector<uint8_t>{0x12, 0xA1, 0}));
}

// Builds a client's 110 for chunk k of `clip` (optionally tampered with).
std::vector<uint8_t> ChunkMessage(const std::string& clip, int slot, int k) {
  const int size = static_cast<int>(clip.size());
  const int start = 32 * k;
  const bool last = start + 32 >= size;
  const int n = last ? size - start : 32;
  std::vector<uint8_t> m = {0x12,
                            0xA1,
                            110,
                            static_cast<uint8_t>(slot),
                            static_cast<uint8_t>(k & 0xFF),
                            static_cast<uint8_t>(k >> 8),
                            static_cast<uint8_t>(n),
                            static_cast<uint8_t>(last ? 1 : 0)};
  const int count = (size + 31) / 32;
  if (k == 0) m.insert(m.end(), {static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)});
  m.insert(m.end(), clip.begin() + start, clip.begin() + start + n);
  return m;
}

TEST_F(TauntTransfer, ChunksRebuildTheClipByteForByteAndLoadIt) {
  const std::string clip = Clip(100);
  Run(Taunt_Queue_For_Download, {41234, 1});
  ASSERT_EQ(QueueSize(), 1u);
  Receive(41234, ChunkMessage(clip, 1, 1));  // before chunk 0: ignored
  EXPECT_FALSE(Exists("41234_taunt_2.tnt"));
  for (int k = 0; k < 4; ++k) {
    Receive(41234, ChunkMessage(clip, 1, k));
    if (k < 3) {
      EXPECT_EQ(QueueField(g::taunt_chunk, 0), Value(k + 1));
    }
  }
  Receive(41234, ChunkMessage(clip, 1, 3));  // a repeat after completion: no entry
  EXPECT_EQ(ReadSaveFile(folder, "41234_taunt_2.tnt"), clip);
  EXPECT_TRUE(Exists("41234_taunt_2.tm"));
  EXPECT_EQ(QueueSize(), 0u);
  As(self, [] {
    EXPECT_EQ(ListGet(Global(g::cl_taunt_fn)[1], 1), Value("41234_taunt_2.tnt"));
    EXPECT_EQ(ListGet(Global(g::cl_taunt_aud)[1], 1), Value(321));
    EXPECT_EQ(Call(bi::buffer_get_size, ListGet(Global(g::cl_taunt_buf)[1], 1)), Value(100));
    EXPECT_EQ(ListGet(Global(g::cl_taunt_loaded)[1], 1), Value(1));  // playable
  });
}

TEST_F(TauntTransfer, AnEarlierCopyKeepsItsNameAndTheNewOneTakesTheNextFree) {
  WriteSaveFile(folder, "41234_taunt_2.tnt", "old");
  WriteSaveFile(folder, "41234_taunt_2(0).tnt", "older");
  As(self, [] { Global(g::computer_name) = 100; });
  Run(Taunt_Queue_For_Download, {41234, 1});
  Receive(41234, ChunkMessage(Clip(20), 1, 0), /*host=*/true);
  EXPECT_EQ(ReadSaveFile(folder, "41234_taunt_2.tnt"), "old");
  EXPECT_EQ(ReadSaveFile(folder, "41234_taunt_2(1).tnt"), Clip(20));
  EXPECT_TRUE(Exists("41234_taunt_2(1).tm"));
  // The host confirms to the owner: 114 with the host's number and the slot.
  ASSERT_EQ(SentDatagrams().size(), 1u);
  EXPECT_EQ(SentDatagrams()[0].port, 7001);
  EXPECT_EQ(std::vector<uint8_t>(SentDatagrams()[0].bytes.begin() + 6, SentDatagrams()[0].bytes.end()),
            (std::vector<uint8_t>{114, 100, 0, 1}));  // holder 100, slot index 1
}

// Each malformed chunk is dropped: no file, the entry still awaits chunk 0.
TEST_F(TauntTransfer, MalformedChunksChangeNothing) {
  const std::string clip = Clip(100);
  std::vector<uint8_t> good = ChunkMessage(clip, 1, 0);
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> m = good;
    m[at] = value;
    return m;
  };
  const struct {
    const char* what;
    double owner;
    std::vector<uint8_t> message;
  } cases[] = {
      {"slot 7", 41234, with(3, 7)},
      {"other owner", 52001, good},
      {"length above 32", 41234, with(6, 200)},
      {"short chunk not last", 41234, with(6, 31)},
      {"data cut short", 41234, std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"no chunks announced", 41234, with(8, 0)},
  };
  Run(Taunt_Queue_For_Download, {41234, 1});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Receive(c.owner, c.message);
    EXPECT_FALSE(Exists("41234_taunt_2.tnt"));
    EXPECT_FALSE(Exists("41234_taunt_2.tm"));
    EXPECT_EQ(QueueField(g::taunt_chunk, 0), Value(0));
  }
  // A chunk beyond the announced count, once chunk 0 announced one chunk.
  std::vector<uint8_t> one = with(8, 1);
  one[7] = 0;
  Receive(41234, ChunkMessage(Clip(20), 1, 0));
  EXPECT_EQ(QueueSize(), 0u);  // a single-chunk clip completes at once
  Run(Taunt_Queue_For_Download, {52001, 2});
  Receive(52001, one);  // chunk 0 of 32 bytes claiming a count of 1 but not last
  EXPECT_FALSE(Exists("52001_taunt_3.tnt"));
}

// The chunk numbers of the 109s this copy sent (to the host, for
// `owner`'s clip), in order; the record is cleared.
std::vector<int> ChunkRequests(double owner) {
  std::vector<int> chunks;
  for (const Sent& s : SentDatagrams()) {
    const std::vector<uint8_t>& b = s.bytes;
    if (b.size() == 8 && b[2] == 109 && b[3] + 256 * b[4] == owner) chunks.push_back(b[6] + 256 * b[7]);
  }
  SentDatagrams().clear();
  return chunks;
}

// Once chunk 0 has said how many there are, the window's chunks are all
// asked for at once, the last one only when it is the one awaited; a chunk
// that comes ahead of the awaited one waits and is written in its place.
TEST_F(TauntTransfer, SeveralChunksTravelAtOnceAndOnesAheadWaitTheirTurn) {
  const std::string clip = Clip(100);
  As(self, [] { Self(v::max_dls) = 2; });
  ClockMs() = 50000;
  Run(Taunt_Queue_For_Download, {52001, 1});
  auto pump = [&] { As(self, [] { Client_Handle_Taunt_Packets({}); }); };
  pump();
  EXPECT_EQ(ChunkRequests(52001), (std::vector<int>{0})) << "the count is not known before chunk 0";
  Receive(52001, ChunkMessage(clip, 1, 0));
  pump();
  EXPECT_EQ(ChunkRequests(52001), (std::vector<int>{1, 2})) << "all but the last at once";
  Receive(52001, ChunkMessage(clip, 1, 2));  // ahead of chunk 1: kept
  pump();
  EXPECT_EQ(ChunkRequests(52001), (std::vector<int>{})) << "chunk 1 is not due again yet";
  Receive(52001, ChunkMessage(clip, 1, 1));
  EXPECT_FALSE(Exists("52001_taunt_2.tnt")) << "the file is written when the clip is whole";
  pump();
  EXPECT_EQ(ChunkRequests(52001), (std::vector<int>{3}));
  Receive(52001, ChunkMessage(clip, 1, 3));
  EXPECT_EQ(ReadSaveFile(folder, "52001_taunt_2.tnt"), clip);
  EXPECT_EQ(QueueSize(), 0u);
}

// A busy answer holds every request of the download back until the request
// gap after the hold: 4000 ms.
TEST_F(TauntTransfer, ABusyAnswerHoldsTheWholeWindowBack) {
  const std::string clip = Clip(200);
  As(self, [] { Self(v::max_dls) = 2; });
  ClockMs() = 50000;
  Run(Taunt_Queue_For_Download, {52001, 1});
  As(self, [] { Client_Handle_Taunt_Packets({}); });
  Receive(52001, ChunkMessage(clip, 1, 0));
  ChunkRequests(52001);
  Run(Taunt_Packet_Delay, {52001, 1});
  for (int step = 0; step < 40; ++step) {
    ClockMs() += 99;
    As(self, [] { Client_Handle_Taunt_Packets({}); });
  }
  EXPECT_EQ(ChunkRequests(52001), (std::vector<int>{})) << "3960 ms after the busy answer";
  ClockMs() += 40;
  As(self, [] { Client_Handle_Taunt_Packets({}); });
  EXPECT_EQ(ChunkRequests(52001), (std::vector<int>{1, 2, 3, 4, 5}));
}

// The largest clip the game takes, over a link of 80 +- 40 ms each way that
// loses 3% of the datagrams each way, with the pump run every 16 ms of a
// driven clock: it arrives whole well within the match's first minute, and
// the requests lost or answered late cost few requests more than chunks.
TEST_F(TauntTransfer, TheLargestClipCrossesASlowLossyLinkInSeconds) {
  const std::string clip = Clip(131072);
  const int chunks = 4096;
  As(self, [] { Self(v::max_dls) = 2; });
  std::mt19937 random(78);
  std::uniform_real_distribution<double> latency(40, 120);
  std::uniform_real_distribution<double> chance(0, 1);
  const int64_t start = 100000;
  ClockMs() = start;
  Run(Taunt_Queue_For_Download, {52001, 0});
  std::multimap<int64_t, int> answers;  // arrival time -> chunk
  size_t requests = 0;
  while (QueueSize() > 0 && ClockMs() - start < 60000) {
    ClockMs() += 16;
    for (auto due = answers.begin(); due != answers.end() && due->first <= ClockMs(); due = answers.erase(due))
      Receive(52001, ChunkMessage(clip, 0, due->second));
    As(self, [] { Client_Handle_Taunt_Packets({}); });
    for (int k : ChunkRequests(52001)) {
      ++requests;
      if (chance(random) < 0.03) continue;  // the request lost
      if (chance(random) < 0.03) continue;  // its answer lost
      answers.emplace(ClockMs() + static_cast<int64_t>(latency(random) + latency(random)), k);
    }
  }
  EXPECT_EQ(QueueSize(), 0u);
  EXPECT_LT(ClockMs() - start, 30000) << "one hop of the two a clip makes";
  EXPECT_TRUE(ReadSaveFile(folder, "52001_taunt_1.tnt") == clip) << "the received file differs from the clip";
  EXPECT_LT(requests, chunks * 13 / 10);
}

TEST_F(TauntTransfer, HostServingItsOwnClipMarksTheRequesterInsteadOfTelling) {
  As(self, [] { Global(g::computer_name) = 100; });
  Run(Taunt_Queue_For_Download, {52001, 0});  // makes the transfer's lists
  Hold(100, 0, "taunt1.tnt", Clip(20));
  EXPECT_EQ(Run(Server_Send_Next_Chunk, {100, 0, 0, 41234}), Value(1));
  EXPECT_EQ(SentDatagrams().size(), 1u);
  As(self, [] { EXPECT_EQ(ListGet(Global(g::cl_has_your_taunt)[0], 1), Value(1)); });
}

TEST_F(TauntTransfer, ChunksWithoutAQueueAreDropped) {
  Receive(41234, ChunkMessage(Clip(20), 1, 0));
  EXPECT_FALSE(Exists("41234_taunt_2.tnt"));
}

}  // namespace
}  // namespace gametest
