// The message type table, the checked reading of a message's fields and
// their checked writing.
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include <array>
#include <string>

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


// ---- writing ----

// A value of each kind for the field at `i` of a row: inside the kind's
// range, different from field to field, reaching past the narrower kinds
// (a u32 above the s32 range, a negative coordinate, a text of two-byte
// characters). Some kinds have no row today.
namespace sample {
int32_t u8(int i) { return (i * 37 + 11) % 256; }
int32_t s8(int i) { return u8(i) - 128; }
int32_t u16(int i) { return (i * 4099 + 40000) % 65536; }
int32_t s16(int i) { return u16(i) - 32768; }
int64_t u32(int i) { return 3000000000LL + i * 977; }
[[maybe_unused]] int32_t s32(int i) { return -100000 - i; }
[[maybe_unused]] double f32(int i) { return 1.5 + i; }
bool boolean(int i) { return i % 2 == 0; }
std::string string(int i) { return "f\xC3\xA9" + std::to_string(i); }
int32_t coord(int i) { return -(i * 101 + 7); }
int32_t team(int i) { return i % 2; }
int32_t weapon(int i) { return i % 6; }
int32_t damage(int i) { return std::array{0, 1, 2, 3, 4, 5, 20, 69}[static_cast<size_t>(i % 8)]; }
int32_t slot(int i) { return i % 3; }
int32_t item(int i) { return 1 + i % 6; }
int32_t gametype(int i) { return 1 + i % 7; }
int32_t choice(int i) { return i % 7; }
[[maybe_unused]] int32_t map(int i) { return i % 3; }
int32_t computer(int i) { return 10000 + i * 1013; }
}  // namespace sample

#define NET_SPACE_H from_host
#define NET_SPACE_C from_client
#define NET_SPACE_ALSO_H from_host
#define NET_SPACE_ALSO_C from_client
#define NET_VIEW_OF(direction, name) NET_SPACE_##direction::name
#define OPEN(...)

// Every fixed row's view filled with its samples ...
#define F(kind, field) view.field = NET_SAMPLE_##kind(i++);
#define FIXED(name, number, direction, delivery, role, ...)                          \
  [[maybe_unused]] void Fill([[maybe_unused]] NET_VIEW_OF(direction, name) & view) { \
    [[maybe_unused]] int i = 0;                                                      \
    __VA_ARGS__                                                                      \
  }
#define NET_SAMPLE_u8 sample::u8
#define NET_SAMPLE_s8 sample::s8
#define NET_SAMPLE_u16 sample::u16
#define NET_SAMPLE_s16 sample::s16
#define NET_SAMPLE_u32 sample::u32
#define NET_SAMPLE_s32 sample::s32
#define NET_SAMPLE_f32 sample::f32
#define NET_SAMPLE_bool sample::boolean
#define NET_SAMPLE_string sample::string
#define NET_SAMPLE_coord sample::coord
#define NET_SAMPLE_team sample::team
#define NET_SAMPLE_weapon sample::weapon
#define NET_SAMPLE_damage sample::damage
#define NET_SAMPLE_slot sample::slot
#define NET_SAMPLE_item sample::item
#define NET_SAMPLE_gametype sample::gametype
#define NET_SAMPLE_choice sample::choice
#define NET_SAMPLE_map sample::map
#define NET_SAMPLE_computer sample::computer
#include "game/net_core/messages.def"
#undef FIXED
#undef F

// ... and compared with what was read back, field by field.
#define F(kind, field) EXPECT_EQ(got.field, sent.field) << #field;
#define FIXED(name, number, direction, delivery, role, ...)                                   \
  [[maybe_unused]] void Compare([[maybe_unused]] const NET_VIEW_OF(direction, name) & got,    \
                                [[maybe_unused]] const NET_VIEW_OF(direction, name) & sent) { \
    __VA_ARGS__                                                                               \
  }
#include "game/net_core/messages.def"
#undef FIXED
#undef F

class Writing : public NetTest {
 protected:
  // The fields as the runner's buffer writer puts them on the wire.
  static Bytes OnTheWire(const WireWriter& writer) {
    const Value buffer = Call(bi::buffer_create, 16, kBufferGrow, 1);
    for (const WireField& f : writer.fields()) Write(buffer, f.type, f.value);
    Bytes bytes = Written(buffer);
    Call(bi::buffer_delete, buffer);
    return bytes;
  }
  template <class View>
  void RoundTrip(const char* name) {
    SCOPED_TRACE(std::string(name) +
                 (View::kDirection == Direction::kHostToClient ? " from the host" : " to the host"));
    View sent;
    Fill(sent);
    WireWriter writer;
    View::Write(&writer, sent);
    ASSERT_TRUE(writer.ok()) << writer.refusal();
    const Bytes bytes = OnTheWire(writer);
    WireReader reader(bytes);
    View got;
    View::Read(&reader, &got);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader.remaining(), 0u) << "the fields take exactly the bytes written";
    Compare(got, sent);
  }
};

// Every fixed row, both ways: what its view writes, its view reads back.
TEST_F(Writing, EveryFixedRowReadsBackWhatItsViewWrites) {
#define FIXED(name, number, direction, ...) RoundTrip<NET_VIEW_OF(direction, name)>(#name);
#include "game/net_core/messages.def"
#undef FIXED
}
#undef OPEN
#undef NET_VIEW_OF

// The wire's bytes of the kinds whose encoding is not plain: a coordinate
// is the u16 of its low bits, a computer number a u16, the enumerated kinds
// a byte, a bool 0 or 1.
TEST_F(Writing, NegativeCoordinatesGoOutAsTheirLowBits) {
  WireWriter writer;
  from_host::Respawn::Write(&writer, {.player = 12345, .x = -5, .y = 300});
  EXPECT_EQ(OnTheWire(writer), (Bytes{0x39, 0x30, 0xFB, 0xFF, 0x2C, 0x01}));
  WireWriter frag;
  from_host::Combust::Write(&frag, {.computer = 54321, .weapon = 69});
  EXPECT_EQ(OnTheWire(frag), (Bytes{0x31, 0xD4, 69}));
}

// Each kind refuses the first value past its range on either side and takes
// the last one inside it; a refused field ends the message's fields.
TEST_F(Writing, AValueOutsideItsKindRefusesTheMessage) {
  constexpr int64_t kLowest32 = std::numeric_limits<int32_t>::min();
  struct Case {
    Kind kind;
    std::vector<int64_t> inside, outside;
  } cases[] = {
      {Kind::kU8, {0, 255}, {-1, 256}},
      {Kind::kS8, {-128, 127}, {-129, 128}},
      {Kind::kU16, {0, 65535}, {-1, 65536}},
      {Kind::kS16, {-32768, 32767}, {-32769, 32768}},
      {Kind::kU32, {0, 4294967295LL}, {-1, 4294967296LL}},
      {Kind::kS32, {kLowest32, 2147483647}, {kLowest32 - 1, 2147483648LL}},
      {Kind::kBool, {0, 1}, {-1, 2}},
      {Kind::kCoord, {-32768, 32767}, {-32769, 32768}},
      {Kind::kTeam, {0, 1}, {-1, 2}},
      {Kind::kWeapon, {0, 5}, {-1, 6}},
      {Kind::kDamageWeapon, {5, 20, 69}, {6, 19, 21, 68, 70}},
      {Kind::kSlot, {0, 2}, {-1, 3}},
      {Kind::kItem, {1, 6}, {0, 7}},
      {Kind::kGameType, {1, 7}, {0, 8}},
      {Kind::kChoice, {0, 6}, {-1, 7}},
      {Kind::kMapIndex, {0, 2}, {-1, 3}},
      {Kind::kComputer, {10000, 65535}, {9999, 65536}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.kind));
    for (int64_t value : c.inside) {
      WireWriter writer;
      writer.Number(c.kind, value, "f");
      EXPECT_TRUE(writer.ok()) << value;
      EXPECT_EQ(writer.fields().size(), 1u);
    }
    for (int64_t value : c.outside) {
      WireWriter writer;
      writer.Number(c.kind, value, "f");
      writer.Number(Kind::kU8, 1, "next");
      EXPECT_FALSE(writer.ok()) << value;
      EXPECT_TRUE(writer.fields().empty()) << value;
      EXPECT_EQ(writer.refusal(), std::string(KindName(c.kind)) + " field `f` = " + std::to_string(value));
    }
  }
  // A text with a zero byte in it, a real past single precision.
  WireWriter text;
  text.String(std::string("a\0b", 3), "name");
  EXPECT_FALSE(text.ok());
  WireWriter real;
  real.Real(1e39, "r");
  EXPECT_FALSE(real.ok());
  // Through a view, the field is named: a grant of weapon 6.
  WireWriter grant;
  from_host::WeaponGrant::Write(&grant, {.weapon = 6});
  EXPECT_EQ(grant.refusal(), "weapon field `weapon` = 6");
}

// Reals go into integer fields as the buffer writer always took them,
// truncated toward zero; what is no number is refused by every kind.
TEST_F(Writing, WholeTruncatesAsTheBufferWriterDid) {
  EXPECT_EQ(Whole(2.7), 2);
  EXPECT_EQ(Whole(-2.7), -2);
  EXPECT_EQ(Whole(-0.5), 0);
  EXPECT_EQ(Whole64(4294967295.9), 4294967295LL);
  for (const Value& odd : {Value("12"), Value(), Value(1e12)}) {
    WireWriter writer;
    writer.Number(Kind::kU16, Whole(odd), "x");
    EXPECT_FALSE(writer.ok());
  }
}

}  // namespace
}  // namespace gametest
