// The message type table and the checked reading of a message's fields.
#include <optional>
#include <set>
#include <vector>

#include "game/net_core/message_views.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "net_fixture.h"

namespace gametest {
namespace {

using namespace game::net;

// One row per type and direction; the rows of a type carry one name, and no
// two names share a number.
TEST_F(NetTest, TableRowsAreUniqueAndEachNumberHasOneName) {
  std::set<std::pair<int, Direction>> seen;
  for (const MessageLayout& m : MessageTable()) {
    EXPECT_TRUE(seen.insert({m.type, m.direction}).second) << "type " << m.type << " twice";
    EXPECT_GE(m.type, 1);
    EXPECT_LE(m.type, 149);
    EXPECT_STREQ(MessageName(m.type), m.name) << "type " << m.type;
  }
  EXPECT_STREQ(MessageName(Id(Msg::kHeartbeat)), "Heartbeat");
  EXPECT_EQ(Id(Msg::kHeartbeat), 18);
  EXPECT_STREQ(MessageName(3), "");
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
                    m.delivery == Delivery::kReliableInMatchByHandler || m.delivery == Delivery::kPlainOrReliable;
    if (reliable) (m.direction == Direction::kHostToClient ? host : client).insert(m.type);
  }
  EXPECT_EQ(host, (std::set<int>{16,  17,  26,  32,  43,  44,  45,  46,  48,  60,  61,  62,  65,  68,  70,  71,  72,
                                 73,  74,  75,  77,  78,  79,  81,  82,  84,  86,  87,  88,  89,  98,  99,  100, 103,
                                 104, 113, 114, 115, 116, 117, 124, 125, 126, 128, 129, 131, 133, 134, 135, 148}));
  EXPECT_EQ(client, (std::set<int>{43, 78, 98, 99, 115, 117, 135, 148}));
}

class Messages : public NetTest {
 protected:
  // The row's typed view read from a received datagram after its header;
  // nothing when a field is missing or out of range. `left` is what remains
  // after the fields (a reliable client message's id).
  template <class View>
  std::optional<View> Read(const Bytes& bytes, size_t left = 0) {
    const size_t header = View::kDirection == Direction::kHostToClient ? kHostHeaderSize : kClientHeaderSize;
    WireReader reader(bytes, header);
    View view;
    View::Read(&reader, &view);
    if (!reader.ok()) return std::nullopt;
    EXPECT_EQ(reader.remaining(), left);
    return view;
  }
};

TEST_F(Messages, FieldsOfGoldenDatagramsAreReadInOrder) {
  EXPECT_EQ(Read<from_client::Confirmation>({0x39, 0x30, 0x6B, 0x11, 0x00})->packet, 17);
  EXPECT_EQ(Read<from_client::LanDiscovery>({0x39, 0x30, 0x5E, 0x11, 0x6D})->port, 27921);
  EXPECT_TRUE(Read<from_host::BrowserPingAnswer>({0x31, 0xD4, 0x39, 0x30, 0x00, 0x00, 0x08}).has_value());
  EXPECT_EQ(Read<from_client::PlayerName>({0x39, 0x30, 98, 'b', 'o', 0, 2}, 1)->name, "bo");

  const auto info = Read<from_host::ServerInfo>(
      {0x31, 0xD4, 0x39, 0x30, 0, 0, 2, 'g', 0, 2, 'T', 'D', 'M', 0, 3, 8, 'm', 0, 1});
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->gameName, "g");
  EXPECT_EQ(info->gameType, 2);
  EXPECT_EQ(info->gameTypeName, "TDM");
  EXPECT_EQ(info->players, 3);
  EXPECT_EQ(info->playerLimit, 8);
  EXPECT_EQ(info->mapName, "m");
  EXPECT_TRUE(info->password);

  const auto state = Read<from_host::GameInProgress>({0x31, 0xD4, 0x39, 0x30, 9, 0, 68, 2, 0x10, 0x27, 0, 0, 1});
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->phase, 2);
  EXPECT_EQ(state->timeLeft, 10000);
  EXPECT_TRUE(state->firstPlay);

  const auto ball = Read<from_host::BallState>(
      {0x31, 0xD4, 0x39, 0x30, 9, 0, 123, 1, 0, 2, 0, 0xFE, 3, 90, 0x9C, 0xFF});
  ASSERT_TRUE(ball.has_value());
  EXPECT_EQ((std::vector<int32_t>{ball->x, ball->y, ball->speedX, ball->speedY, ball->rotation, ball->angularVelocity}),
            (std::vector<int32_t>{1, 2, -2, 3, 90, -100}));

  // A projectile's hit left of and above the room: its point is signed.
  const Bytes hit = {0x31, 0xD4, 0x39, 0x30, 9, 0, 39, 7, 0, 0x0C, 0xFE, 0x9C, 0xFF, 0x39, 0x30, 0x31, 0xD4, 40, 2};
  const auto h = Read<from_host::ProjectileHit>(hit);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ((std::vector<int32_t>{h->ammoId, h->x, h->y, h->victim, h->shooter, h->health, h->weapon}),
            (std::vector<int32_t>{7, -500, -100, 12345, 54321, 40, 2}));
}

TEST_F(Messages, TruncatedDatagramsAreRefusedWhole) {
  const Bytes info = {0x31, 0xD4, 0x39, 0x30, 0, 0, 2, 'g', 0, 2, 'T', 0, 3, 8, 'm', 0, 1};
  const Bytes state = {0x31, 0xD4, 0x39, 0x30, 9, 0, 68, 2, 0x10, 0x27, 0, 0, 1};
  const Bytes join = {0x39, 0x30, 119, 'a', 0, 1, 2, 3, 4, 1, '1', 0, 0};
  auto cut = [](const Bytes& whole, size_t n) {
    return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
  };
  ASSERT_TRUE(Read<from_host::ServerInfo>(info));
  ASSERT_TRUE(Read<from_host::GameInProgress>(state));
  ASSERT_TRUE(Read<from_client::JoinDirect>(join));
  for (size_t n = kHostHeaderSize; n < info.size(); ++n) EXPECT_FALSE(Read<from_host::ServerInfo>(cut(info, n))) << n;
  for (size_t n = kHostHeaderSize; n < state.size(); ++n) {
    EXPECT_FALSE(Read<from_host::GameInProgress>(cut(state, n))) << n;
  }
  for (size_t n = kClientHeaderSize; n < join.size(); ++n)
    EXPECT_FALSE(Read<from_client::JoinDirect>(cut(join, n))) << n;
}

// Each checked kind refuses the first value past its table and takes the
// last one inside it; a message both out of range and cut short counts as
// short.
TEST_F(Messages, CheckedKindsRejectValuesOutOfRange) {
  struct Case {
    Kind kind;
    std::vector<uint8_t> inside, outside;
  } cases[] = {
      {Kind::kBool, {1}, {2}},     {Kind::kTeam, {1}, {2}},
      {Kind::kWeapon, {5}, {6}},   {Kind::kDamageWeapon, {69}, {21}},
      {Kind::kSlot, {2}, {3}},     {Kind::kItem, {6}, {0}},
      {Kind::kGameType, {7}, {8}}, {Kind::kChoice, {6}, {7}},
      {Kind::kMapIndex, {2}, {3}}, {Kind::kComputer, {0x10, 0x27}, {0x0F, 0x27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    WireReader inside(c.inside);
    inside.Number(c.kind);
    EXPECT_EQ(inside.status(), ReadStatus::kOk);
    WireReader outside(c.outside);
    outside.Number(c.kind);
    EXPECT_EQ(outside.status(), ReadStatus::kInvalid);
    outside.U8();
    EXPECT_EQ(outside.status(), ReadStatus::kShort);
  }
  // Through a view: a weapon grant of weapon 6 is refused, of weapon 5 taken.
  EXPECT_FALSE(Read<from_host::WeaponGrant>({0x31, 0xD4, 0x39, 0x30, 9, 0, 85, 6}));
  EXPECT_EQ(Read<from_host::WeaponGrant>({0x31, 0xD4, 0x39, 0x30, 9, 0, 85, 5})->weapon, 5);
  EXPECT_FALSE(Read<from_client::PlayerTeam>({0x39, 0x30, 78, 2, 9}, 1));
}

// An open row's parts are read one after the other, each all or nothing: a
// part that does not fit (or holds a value out of range) leaves the reader
// where it was, and a repeated part whose count runs past the bytes reads
// none of its entries.
TEST_F(Messages, PartsOfAnOpenRowAreReadWholeOrNotAtAll) {
  namespace List = from_host::PingList;
  const Bytes list = {2, 0x39, 0x30, 40, 0, 0x31, 0xD4, 90, 0};
  WireReader reader(list);
  List::Count count;
  std::vector<List::Entry> entries;
  ASSERT_TRUE(ReadPart(&reader, &count));
  ASSERT_TRUE(ReadParts(&reader, count.count, &entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].computer, 12345);
  EXPECT_EQ(entries[0].ping, 40);
  EXPECT_EQ(entries[1].computer, 54321);
  EXPECT_EQ(entries[1].ping, 90);
  EXPECT_EQ(reader.remaining(), 0u);

  // A count of three over two entries' bytes: nothing read, nothing moved.
  WireReader past(list, 1);
  EXPECT_FALSE(ReadParts(&past, 3, &entries));
  EXPECT_EQ(past.position(), 1u);
  EXPECT_TRUE(past.ok());
  EXPECT_EQ(entries.size(), 2u) << "a list cut short leaves the entries as they were";

  // A part with a value outside its kind: refused, the reader unmoved and
  // still good for what follows.
  from_host::ConsoleToAll::Grant grant;
  const Bytes badWeapon = {6, 10};
  WireReader bad(badWeapon);
  EXPECT_FALSE(ReadPart(&bad, &grant));
  EXPECT_EQ(bad.position(), 0u);
  EXPECT_TRUE(bad.ok());
  const Bytes goodWeapon = {5, 10};
  WireReader good(goodWeapon);
  ASSERT_TRUE(ReadPart(&good, &grant));
  EXPECT_EQ(grant.weapon, 5);
  EXPECT_EQ(grant.amount, 10);

  // A conditional part: the hat's angle after a pose is there or not.
  from_host::RagdollState::Hat hat;
  WireReader none(list, list.size());
  EXPECT_FALSE(ReadPart(&none, &hat));
}

TEST_F(Messages, LayoutsThatDependOnTheirFieldsAreLeftToTheirHandlers) {
  EXPECT_EQ(FindMessage(137, Direction::kClientToHost), nullptr);
  const MessageLayout* list = FindMessage(21, Direction::kHostToClient);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->fixed());
  EXPECT_EQ(FixedMessage(21, Direction::kHostToClient), nullptr);
  EXPECT_EQ(FindMessage(13, Direction::kHostToClient)->delivery, Delivery::kShortHeader);
  EXPECT_TRUE(FixedMessage(13, Direction::kHostToClient)->kinds.empty());
}

}  // namespace
}  // namespace gametest
