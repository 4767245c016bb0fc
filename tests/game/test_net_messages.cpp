// The message type table and the checked reading of a message's fields.
#include <set>

#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "net_fixture.h"

namespace gametest {
namespace {

using namespace game::net;

TEST_F(NetTest, TableRowsAreUniqueAndEveryFieldNameIsKnown) {
  std::set<std::pair<int, Direction>> seen;
  for (const MessageLayout& m : MessageTable()) {
    EXPECT_TRUE(seen.insert({m.type, m.direction}).second) << "type " << m.type << " twice";
    EXPECT_GE(m.type, 1);
    EXPECT_LE(m.type, 149);
    for (int code : FieldCodes(m)) EXPECT_NE(code, kEnd) << "type " << m.type << ": " << m.fields;
  }
}

// What -networkdebug may show: never a client's password check or direct
// join request (both carry the password in clear).
TEST(NetDump, DatagramsWithAPasswordAreNotShown) {
  const Bytes check = {0x39, 0x30, 102, 1, 'p', 'w', 0};
  const Bytes join = {0x39, 0x30, 119, 'n', 0, 0, 0, 0, 0, 0, '1', 0, 'p', 'w', 0};
  const Bytes heartbeat = {0x39, 0x30, 18};
  const Bytes verdict = {0x31, 0xD4, 0x39, 0x30, 0, 0, 102, 1, 0};
  EXPECT_FALSE(MayDumpDatagram(check.data(), static_cast<int32_t>(check.size())));
  EXPECT_FALSE(MayDumpDatagram(join.data(), static_cast<int32_t>(join.size())));
  EXPECT_TRUE(MayDumpDatagram(heartbeat.data(), static_cast<int32_t>(heartbeat.size())));
  EXPECT_TRUE(MayDumpDatagram(verdict.data(), static_cast<int32_t>(verdict.size())));
}

TEST_F(NetTest, ReliableTypesOfTheTableAreTheOnesTheReliableLayerCarries) {
  std::set<int> host, client;
  for (const MessageLayout& m : MessageTable()) {
    bool reliable = m.delivery == Delivery::kReliable || m.delivery == Delivery::kReliableInMatch ||
                    m.delivery == Delivery::kPlainOrReliable;
    if (reliable) (m.direction == Direction::kHostToClient ? host : client).insert(m.type);
  }
  EXPECT_EQ(host, (std::set<int>{16,  17,  26,  32,  43,  44,  45,  46,  48,  60,  61,  62,  65,  68,  70,  71,  72,
                                 73,  74,  75,  77,  78,  79,  81,  82,  84,  86,  87,  88,  89,  98,  99,  100, 103,
                                 104, 113, 114, 115, 116, 117, 124, 125, 126, 128, 129, 131, 133, 134, 135, 148}));
  EXPECT_EQ(client, (std::set<int>{43, 78, 98, 99, 115, 117, 135, 148}));
}

class Messages : public NetTest {
 protected:
  // A received datagram: the bytes in a buffer, read position after the header.
  Value Datagram(const Bytes& bytes, int header) {
    Value b = BufferOf(bytes);
    Call(bi::buffer_seek, b, 0, header);
    return b;
  }
  std::optional<std::vector<Value>> Read(const Bytes& bytes, int type, Direction d, bool withId = false) {
    int header = d == Direction::kHostToClient ? kHostHeaderSize : kClientHeaderSize;
    Value b = Datagram(bytes, header);
    std::vector<Value> fields;
    if (!ReadFields(b, static_cast<int32_t>(bytes.size()), *FindMessage(type, d), withId, &fields)) {
      EXPECT_EQ(Call(bi::buffer_tell, b), Value(header)) << "a refused message reads nothing";
      return std::nullopt;
    }
    return fields;
  }
};

TEST_F(Messages, FieldsOfGoldenDatagramsAreReadInOrder) {
  EXPECT_EQ(Read({0x39, 0x30, 0x6B, 0x11, 0x00}, 107, Direction::kClientToHost), (std::vector<Value>{17}));
  EXPECT_EQ(Read({0x39, 0x30, 0x5E, 0x11, 0x6D}, 94, Direction::kClientToHost), (std::vector<Value>{27921}));
  EXPECT_EQ(Read({0x31, 0xD4, 0x39, 0x30, 0x00, 0x00, 0x08}, 8, Direction::kHostToClient), std::vector<Value>{});
  EXPECT_EQ(Read({0x39, 0x30, 98, 'b', 'o', 0, 2}, 98, Direction::kClientToHost, true), (std::vector<Value>{"bo", 2}));
  Bytes info = {0x31, 0xD4, 0x39, 0x30, 0, 0, 2, 'g', 0, 2, 'T', 'D', 'M', 0, 3, 8, 'm', 0, 1};
  EXPECT_EQ(Read(info, 2, Direction::kHostToClient), (std::vector<Value>{"g", 2, "TDM", 3, 8, "m", 1}));
  Bytes state = {0x31, 0xD4, 0x39, 0x30, 9, 0, 68, 2, 0x10, 0x27, 0, 0, 1};
  EXPECT_EQ(Read(state, 68, Direction::kHostToClient), (std::vector<Value>{2, 10000, 1}));
  Bytes ball = {0x31, 0xD4, 0x39, 0x30, 9, 0, 123, 1, 0, 2, 0, 0xFE, 3, 90, 0x9C, 0xFF};
  EXPECT_EQ(Read(ball, 123, Direction::kHostToClient), (std::vector<Value>{1, 2, -2, 3, 90, -100}));
  // A projectile's hit left of and above the room: its point is signed.
  for (int type : {39, 40}) {
    Bytes hit = {0x31, 0xD4, 0x39, 0x30, 9,  0, static_cast<uint8_t>(type), 7, 0, 0x0C, 0xFE, 0x9C, 0xFF,
                 0x39, 0x30, 0x31, 0xD4, 40, 2};
    EXPECT_EQ(Read(hit, type, Direction::kHostToClient), (std::vector<Value>{7, -500, -100, 12345, 54321, 40, 2}));
  }
}

TEST_F(Messages, TruncatedDatagramsAreRefusedWhole) {
  struct Case {
    int type;
    Direction d;
    Bytes whole;
  } cases[] = {
      {2, Direction::kHostToClient, {0x31, 0xD4, 0x39, 0x30, 0, 0, 2, 'g', 0, 2, 'T', 0, 3, 8, 'm', 0, 1}},
      {68, Direction::kHostToClient, {0x31, 0xD4, 0x39, 0x30, 9, 0, 68, 2, 0x10, 0x27, 0, 0, 1}},
      {119, Direction::kClientToHost, {0x39, 0x30, 119, 'a', 0, 1, 2, 3, 4, 1, '1', 0, 0}},
  };
  for (const Case& c : cases) {
    int header = c.d == Direction::kHostToClient ? kHostHeaderSize : kClientHeaderSize;
    ASSERT_TRUE(Read(c.whole, c.type, c.d).has_value()) << c.type;
    for (size_t n = header; n < c.whole.size(); ++n) {
      Bytes cut(c.whole.begin(), c.whole.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_FALSE(Read(cut, c.type, c.d).has_value()) << "type " << c.type << " cut to " << n << " bytes";
    }
  }
}

TEST_F(Messages, LayoutsThatDependOnTheirFieldsAreLeftToTheirHandlers) {
  EXPECT_EQ(FindMessage(137, Direction::kClientToHost), nullptr);
  const MessageLayout* list = FindMessage(21, Direction::kHostToClient);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->fields, nullptr);
  EXPECT_FALSE(Read({0x31, 0xD4, 0x39, 0x30, 7, 0, 21, 1, 0x39, 0x30, 42, 0}, 21, Direction::kHostToClient));
  EXPECT_EQ(FindMessage(13, Direction::kHostToClient)->delivery, Delivery::kShortHeader);
}

}  // namespace
}  // namespace gametest
