// The game's wire basics: packet headers and fields, packet numbers and the
// duplicate windows, and reliable messages with resend, supersede and
// confirmation, sent over real loopback sockets; and where what a session
// keeps starts afresh.
#include <functional>
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/descriptor.h"
#include "game/net_core/asked.h"
#include "game/net_core/level.h"
#include "game/net_core/message_views.h"
#include "game/net_core/net_core.h"
#include "game/net_core/rate_limits.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "net_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

// ---- rate limits ----

TEST(RateLimiter, BurstRefillEvictionAndABackwardClock) {
  // The steps run in order on one limiter, so a verdict depends on the steps before it.
  struct Step {
    const char* key;
    double nowMs;
    bool allowed;
    const char* why;
  };
  // Two a second, a burst of two, room for two keys.
  game::net::RateLimiter limit(2, 2, 2);
  // Two a second is one token per 500 ms, so 499 ms is just too little. At 700 "a" would hold only
  // 0.4 of a token had it been kept; being let through shows it was evicted and came back full.
  // The step at 100 moves the key's time back, so 600 is a full 500 ms later.
  const Step steps[] = {
      {"a", 0, true, "a new key starts with its burst"},
      {"a", 0, true, "second token of the burst"},
      {"a", 0, false, "burst spent"},
      {"a", 499, false, "just under one token refilled"},
      {"a", 500, true, "one token after half a second"},
      {"b", 600, true, "second key"},
      {"c", 700, true, "third key evicts the least recent (a)"},
      {"a", 700, true, "a comes back with a fresh burst"},
      {"a", 700, true, "fresh burst, second token"},
      {"a", 700, false, "spent again"},
      {"a", 100, false, "a clock that went back refills nothing at once"},
      {"a", 600, true, "but refills from the new time"},
  };
  for (const Step& s : steps) EXPECT_EQ(limit.Allow(s.key, s.nowMs), s.allowed) << s.why << " at " << s.nowMs;
  // The last step spent the only token at 600, so without the clear the same key would be refused
  // at that moment.
  limit.Clear();
  EXPECT_TRUE(limit.Allow("a", 600)) << "a cleared limiter starts every key afresh";
}

// A weapon with a 100 ms delay and 40 ms of jitter allowed: a shot may come
// up to 40 ms early, but the allowance does not add up, so shots sent 60 ms
// apart stand only as often as the weapon fires.
TEST(ShotPacer, HoldsShotsToTheWeaponsRateWithJitterThatDoesNotAddUp) {
  struct Step {
    double nowMs;
    bool allowed;
    const char* why;
  };
  game::net::ShotPacer pacer(40, 2);
  // A shot that stands moves the due time on by 100 from the old due time, or from the shot itself
  // if that is later. The shot at 1000 makes 1100 due, so 1060 just passes; the next is due at
  // 1200, not 1160, which is why 1160 passes and 1220 does not. The late shot at 2000 makes 2100
  // due.
  const Step steps[] = {
      {1000, true, "the first shot"},
      {1059, false, "41 ms early"},
      {1060, true, "40 ms early: jitter"},
      {1160, true, "the schedule kept its place: 1200 less 40"},
      {1220, false, "early again on the kept schedule (1300 less 40)"},
      {1260, true, "on the schedule less the jitter"},
      {2000, true, "a late shot"},
      {2060, true, "the schedule starts from the late shot"},
      {2120, false, "60 ms apart is too fast"},
      {2160, true, "the next one the weapon could fire"},
      {500, true, "a clock that went back starts afresh"},
  };
  for (const Step& s : steps) EXPECT_EQ(pacer.Allow("gun", 100, s.nowMs), s.allowed) << s.why << " at " << s.nowMs;
  // Shots 60 ms apart for ten seconds: as many as the weapon fires in that
  // time, not one for every shot sent.
  int stood = 0;
  // 167 shots are tried. Due times lie at least 100 ms apart from 10000 and the last try is at
  // 19960, so with 40 ms of jitter at most 101 can stand. The lower bound catches a pacer that
  // refuses too much.
  for (int t = 10000; t < 20000; t += 60) stood += pacer.Allow("flood", 100, t) ? 1 : 0;
  EXPECT_LE(stood, 101);
  EXPECT_GE(stood, 80);
  // A weapon with no delay is never held (the host's step makes one shot of
  // a player per step), and the jitter never exceeds half a delay.
  EXPECT_TRUE(pacer.Allow("electric", 0, 30000));
  EXPECT_TRUE(pacer.Allow("electric", 0, 30000));
  EXPECT_TRUE(pacer.Allow("smg", 78, 30000));
  // Half of 78 is 39, less than the 40 allowed, so the next shot may come 39 ms after the first
  // and not 38. With the full 40 this one would pass.
  EXPECT_FALSE(pacer.Allow("smg", 78, 30000 + 38));
  EXPECT_TRUE(pacer.Allow("smg", 78, 30000 + 39));
}

TEST(SameSecret, ComparesWholeTexts) {
  EXPECT_TRUE(game::net::SameSecret("pass", "pass"));
  EXPECT_TRUE(game::net::SameSecret("", ""));
  EXPECT_FALSE(game::net::SameSecret("pass", "pas"));
  EXPECT_FALSE(game::net::SameSecret("pas", "pass"));
  EXPECT_FALSE(game::net::SameSecret("pass", "Pass"));
  // The first text is two characters long, the second of them a zero. A comparison that stopped at
  // the zero would call the two equal.
  EXPECT_FALSE(game::net::SameSecret(std::string("a\0", 2), "a"));
}

// ---- what a session keeps (level.h) ----

// The level starts afresh wherever a session starts or ends: a client's
// limit used up, a question of the browser and the dispatch's counts are gone
// after each of those points of the life cycle.
TEST_F(NetTest, EveryStartAndEndOfASessionStartsTheLevelAfresh) {
  using game::net::Direction;
  std::vector<std::string> errors;
  // The browser starts the theme song on the music emitter.
  Global(g::global_emitter_music) = CallNamed("audio_emitter_create", {});
  // The points share one loop body, which first leaves three marks on the level and then checks
  // that the point wiped them all. A new place where a session starts or ends belongs in this
  // table.
  const struct {
    const char* point;
    std::function<void()> run;
  } points[] = {
      {"a registry made (a host opening its lobby, a client joining)", [&] { Run(Client_Lists); }},
      {"the registry unmade", [&] { Run(Client_Lists_Destroy); }},
      {"the server browser opened", [&] { RemoveBare(InstanceCreate(0, 0, obj::obj_serverlist)); }},
      {"the game's end", [&] { Run(Game_End); }},
      {"the game's code bound for a new run", [&] { EXPECT_TRUE(Code_BindLinks(Game_CodeDescriptor(), &errors)); }},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.point);
    // Read once and used for the checks after the run too. With no time passing, the limiter
    // cannot have refilled by itself and the question cannot have expired, so only a fresh level
    // explains the result.
    const double now = static_cast<double>(ClockMs());
    // Spends whatever the limit holds without naming its size; it ends because nothing refills at
    // a fixed time.
    while (level.handTyped.Allow("11111", now)) {
    }
    game::net::NoteBroadcastAsked(27920, now);
    ++level.Dispatched(Direction::kClientToHost).handled;
    p.run();
    EXPECT_TRUE(level.handTyped.Allow("11111", now)) << "the limit is full again";
    EXPECT_FALSE(game::net::WasAsked("127.0.0.1", 27920, now)) << "the browser's questions are gone";
    EXPECT_EQ(level.Dispatched(Direction::kClientToHost).handled, 0u);
  }
}

// ---- headers and fields ----

// ---- texts shown to players ----

TEST_F(NetTest, AddressTextLeavesOutAPortNotYetKnown) {
  struct Case {
    // A Value and not a number, because the kind matters: only a whole number from 1 to 65535 is
    // shown. The text "27921", a fraction and an undefined value all leave the address alone.
    Value port;
    const char* shown;
  } cases[] = {
      {27921, "203.0.113.9:27921"}, {1, "203.0.113.9:1"},     {65535, "203.0.113.9:65535"},
      {-1, "203.0.113.9"},          {0, "203.0.113.9"},       {65536, "203.0.113.9"},
      {27921.5, "203.0.113.9"},     {"27921", "203.0.113.9"}, {Value(), "203.0.113.9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::net::AddressText("203.0.113.9", c.port), c.shown) << Call(bi::string, c.port).Text();
  }
}

TEST_F(NetTest, PingTextShowsADashForAPingNeverAnswered) {
  struct Case {
    // Numbers from 0 to 999 are shown as they are. From 1000 up, below zero, or held as text or
    // undefined, the ping becomes a dash.
    Value ping;
    const char* shown;
  } cases[] = {{0, "0"}, {67, "67"}, {999, "999"}, {65535, "-"}, {-1, "-"}, {1000, "-"}, {"67", "-"}, {Value(), "-"}};
  for (const Case& c : cases) EXPECT_EQ(game::net::PingText(c.ping), c.shown) << Call(bi::string, c.ping).Text();
}

TEST_F(NetTest, HeadersAreLittleEndianAndByteExact) {
  Global(g::last_packet_number) = 6;
  Global(g::computer_name) = 54321;
  Run(Standard_Header, {12345, 21});
  // Two bytes each, low byte first: the sender 54321 (0xD431), the recipient 12345 (0x3039) and
  // the packet number, then one byte of type. The number is 7 because the header takes the one
  // after the last, which was 6.
  EXPECT_EQ(Sent(), (Bytes{0x31, 0xD4, 0x39, 0x30, 0x07, 0x00, 0x15}));

  Value own = Call(bi::buffer_create, 16, 1, 1);
  // The local forms write into the buffer they are given, but draw on the same packet counter,
  // hence 8.
  Run(Standard_Header_Local, {12345, 90, own});
  EXPECT_EQ(Written(own), (Bytes{0x31, 0xD4, 0x39, 0x30, 0x08, 0x00, 0x5A}));
  // Here the 5 is the packet number, given by the caller, and not a type. That lets a message go
  // out again under its old number.
  Run(Standard_Header_Without_ID_Local, {12345, 5, own});
  EXPECT_EQ(Written(own), (Bytes{0x31, 0xD4, 0x39, 0x30, 0x05, 0x00}));
  EXPECT_EQ(Global(g::last_packet_number).Get(), Value(8)) << "the header without type takes no number";

  Global(g::computer_name) = 12345;
  Run(Standard_Client_Header, {18});
  // A client's header has only the sender and the type: no recipient and no packet number.
  EXPECT_EQ(Sent(), (Bytes{0x39, 0x30, 0x12}));
  Run(Standard_Client_Header_Local, {107, own});
  EXPECT_EQ(Written(own), (Bytes{0x39, 0x30, 0x6B}));
  Run(Standard_Client_Header_Without_ID);
  Run(buffer_generate, {1, 60});
  EXPECT_EQ(Sent(), (Bytes{0x39, 0x30, 0x3C})) << "the next field starts at byte 2";
}

// The first argument of buffer_generate is the field's type: 1 is one byte, 3 is two bytes, 10 a
// boolean and 11 a text closed by a zero. 70000 is 0x11170, of which 0x1170 remains; -1 becomes
// 0xFF; and a boolean is true only above one half, so 0.7 gives 1 and 0.5 gives 0.
TEST_F(NetTest, FieldsAreCutToTheirWidth) {
  Run(Standard_Client_Header, {18});
  Run(buffer_generate, {3, 70000});
  Run(buffer_generate, {1, -1});
  Run(buffer_generate, {10, 0.7});
  Run(buffer_generate, {10, 0.5});
  Run(buffer_generate, {11, "ab"});
  EXPECT_EQ(Sent(), (Bytes{0x39, 0x30, 0x12, 0x70, 0x11, 0xFF, 0x01, 0x00, 'a', 'b', 0}));
}

// The arguments are pairs of value and field type, and the list ends at the first type 0. A value
// of 0 with a real type is kept, as in {113, 1, 0, 1}, while the 7 behind a 0, 0 pair is lost.
TEST_F(NetTest, ToArrayKeepsPairsUpToTheFirstTypeZero) {
  struct Case {
    std::vector<Value> args;
    std::vector<Value> expected;
  } cases[] = {
      {{60, 1, 3, 1}, {60, 1, 3, 1}},
      {{113, 1, 0, 1}, {113, 1, 0, 1}},
      {{125, 1, 0, 0, 7, 1}, {125, 1}},
      {{0, 0, 7, 1}, {}},
      {{1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8, 3}, {1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8, 3}},
  };
  for (const Case& c : cases) {
    std::vector<Value> args = c.args;
    // Fills up to eight pairs with type 0, which ends a shorter list. The last case uses all eight
    // and so has no closing pair.
    args.resize(16, 0);
    Value pairs = RunByName("To_Array", args);
    std::vector<Value> got;
    for (int32_t i = 0; i < pairs.Length(); ++i) got.push_back(pairs[i]);
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(NetTest, UdpSendSendsOnlyTheWrittenPartOverLoopback) {
  UdpSink sink;
  ASSERT_TRUE(sink.bound());
  Run(Standard_Client_Header, {23});
  // The long line leaves old bytes in the shared buffer behind the short message that follows.
  // Sending the whole buffer would carry them along, and the second datagram would be longer than
  // three bytes.
  Run(buffer_generate, {11, "a much longer chat line than the next message"});
  Run(udp_send, {Global(g::udp_socket), "127.0.0.1", sink.port(), Global(g::buffer)});
  // Takes the first datagram off the socket, so the next Receive can only give the second.
  ASSERT_TRUE(sink.Receive().has_value());

  Run(Standard_Client_Header, {18});
  Run(udp_send, {Global(g::udp_socket), "127.0.0.1", sink.port(), Global(g::buffer)});
  EXPECT_EQ(sink.Receive(), (Bytes{0x39, 0x30, 0x12}));
}

// ---- packet numbers ----

TEST_F(NetTest, HostPacketNumbersStartAtZeroAndWrapAfter20000) {
  EXPECT_EQ(Run(Packet_Number_Create), Value(0));
  EXPECT_EQ(Run(Packet_Number_Create), Value(1));
  // 20000 is itself a valid number, so the cycle has 20001 values and 0 follows 20000.
  Global(g::last_packet_number) = 19999;
  EXPECT_EQ(Run(Packet_Number_Create), Value(20000));
  EXPECT_EQ(Run(Packet_Number_Create), Value(0));
}

TEST_F(NetTest, ClientRefusesANumberSeenInTheLastTenSeconds) {
  ClockMs() = 50000;
  EXPECT_EQ(Run(Packet_Number_Check, {17}), Value(1));
  EXPECT_EQ(Global(g::last_packet_time).Get(), Value(50000));
  ClockMs() = 59000;
  // A refused repeat does not renew the window. The ten seconds still run from 50000, so 60001 is
  // accepted; counted from this repeat at 59000 it would be refused.
  EXPECT_TRUE(Run(Packet_Number_Check, {17}).IsUndefined());
  ClockMs() = 60000;
  EXPECT_TRUE(Run(Packet_Number_Check, {17}).IsUndefined()) << "exactly ten seconds is still a duplicate";
  ClockMs() = 60001;
  EXPECT_EQ(Run(Packet_Number_Check, {17}), Value(1));
  EXPECT_EQ(Global(g::last_packet_number).Get(), Value(17));
}

TEST_F(NetTest, ClientAcceptsNumbersInItsFirstSecondsAndRefusesForeignNumbers) {
  // Half a second into the clock, a number never seen must not pass for one seen at time 0, which
  // would lie within the ten seconds.
  ClockMs() = 500;
  EXPECT_EQ(Run(Packet_Number_Check, {0}), Value(1));
  EXPECT_EQ(Run(Packet_Number_Check, {20000}), Value(1));
  // One past the highest number, the largest two-byte value, a negative and a text: none of them
  // may reach the table.
  for (const Value& bad : {Value(20001), Value(65535), Value(-1), Value("3")}) {
    EXPECT_TRUE(Run(Packet_Number_Check, {bad}).IsUndefined()) << bad.Text();
  }
  Run(Packet_Number_Destroy_List);
  EXPECT_TRUE(Run(Packet_Number_Check, {5}).IsUndefined()) << "no table after teardown";
}

// Adds the registry and a controller instance that owns the pending messages. These lie in
// parallel lists, where one index means the same entry in the ids, recipients, field pairs and
// superseded flags, so an entry has to be added to or removed from all of them together.
class Reliable : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Run(Client_Lists);
    controller = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
    // The scripts run with the controller as self, so the lists, the client id state, the buffer
    // and the socket are all set up on that instance.
    As(controller, [] {
      Important_Init({});
      Important_Message_ID_Client_Side_Setup({});
      Self(v::position_buff) = Call(bi::buffer_create, 16, 1, 1);
      Self(v::iudp) = Global(g::udp_socket);
    });
  }
  // A registry row for a client listening on a sink.
  void AddClient(double computer, const UdpSink& sink) {
    Run(Add_Client_To_List, {computer, "127.0.0.1", sink.port(), "p", 40, 0, 0, 0, 0, 0, 0, 3, 0});
  }
  // Makes one resend pass. Nothing is sent at the moment a message is queued, so a test has to
  // pump before it can receive.
  void Pump(bool host = true) {
    As(controller, [host] { host ? Important_Message_Resend({}) : Important_Message_Resend_Client_Side({}); });
  }
  Value Pairs(std::vector<Value> args) {
    args.resize(16, 0);
    return RunByName("To_Array", args);
  }
  int32_t Pending() { return ListSize(Of(controller, v::imp_message_id)); }
  std::vector<Value> PendingTypes() {
    std::vector<Value> types;
    // The first value of an entry's pairs is its message type.
    for (const Value& p : ListValues(Of(controller, v::imp_values_array))) types.push_back(p[0]);
    return types;
  }
  // A 1 marks an entry superseded by a newer message, which the next pass drops without sending.
  std::vector<Value> Obsolete() { return ListValues(Of(controller, v::imp_confirmed)); }

  CInstance* controller = nullptr;
};

TEST_F(Reliable, ClientIdsRunFromOneTo255ThenZero) {
  std::vector<Value> ids;
  for (int i = 0; i < 257; ++i) ids.push_back(Run(Important_Message_ID_Client_Side));
  EXPECT_EQ(ids[0], Value(1));
  EXPECT_EQ(ids[254], Value(255));
  // The id is one byte on the wire, so 0 follows 255. It is an ordinary id and turns up at the
  // 256th call.
  EXPECT_EQ(ids[255], Value(0));
  EXPECT_EQ(ids[256], Value(1));
}

TEST_F(Reliable, HostConfirmsAClientIdOncePerTenSecondsPerClient) {
  UdpSink host, a, b;
  Global(g::computer_name) = 54321;
  AddClient(54321, host);
  AddClient(12345, a);
  AddClient(22222, b);
  Global(g::last_packet_number) = 4;
  ClockMs() = 2000000;
  EXPECT_EQ(Run(Important_Message_ID_From_Client_Side_Confirm, {12345, 5, "127.0.0.1", a.port()}), Value(1));
  // The two fives differ: 0x05 0x00 is the host's packet number, one after 4, and the last byte is
  // the client's id being confirmed. 0x6B is type 107.
  EXPECT_EQ(a.Receive(), (Bytes{0x31, 0xD4, 0x39, 0x30, 0x05, 0x00, 0x6B, 0x05}));

  ClockMs() += 3000;
  EXPECT_TRUE(Run(Important_Message_ID_From_Client_Side_Confirm, {12345, 5, "127.0.0.1", a.port()}).IsUndefined());
  EXPECT_FALSE(a.Receive(200).has_value()) << "a repeat is not confirmed again";
  // The window is kept per client, so the same id from b is new. The next call names 33333, which
  // has no registry row, and is refused.
  EXPECT_EQ(Run(Important_Message_ID_From_Client_Side_Confirm, {22222, 5, "127.0.0.1", b.port()}), Value(1));
  EXPECT_TRUE(b.Receive().has_value());
  EXPECT_TRUE(Run(Important_Message_ID_From_Client_Side_Confirm, {33333, 5, "127.0.0.1", b.port()}).IsUndefined());
  // A datagram that claims b's number from another address or port is not b's.
  EXPECT_TRUE(Run(Important_Message_ID_From_Client_Side_Confirm, {22222, 6, "127.0.0.1", a.port()}).IsUndefined());
  EXPECT_TRUE(Run(Important_Message_ID_From_Client_Side_Confirm, {22222, 6, "127.0.0.2", b.port()}).IsUndefined());
  EXPECT_FALSE(a.Receive(100).has_value());
  // 256 does not fit the one byte of an id.
  EXPECT_TRUE(Run(Important_Message_ID_From_Client_Side_Confirm, {22222, 256, "127.0.0.1", b.port()}).IsUndefined());
  // 3000 and 7001 make 10001 ms since the first confirmation, just over the ten seconds. The
  // refused repeat in between did not restart them.
  ClockMs() += 7001;
  EXPECT_EQ(Run(Important_Message_ID_From_Client_Side_Confirm, {12345, 5, "127.0.0.1", a.port()}), Value(1));
}

TEST_F(Reliable, HostEntryIsSentEverySecondFiveTimesThenDropped) {
  UdpSink host, a;
  Global(g::computer_name) = 54321;
  AddClient(54321, host);
  AddClient(12345, a);
  Value pn = Run(Packet_Number_Create);
  // The arguments are the packet number, the milliseconds between transmissions, the number of
  // transmissions, the recipient and the fields.
  Run(Important_Message_Create, {pn, 1000, 5, 12345, Pairs({60, 1, 3, 1})});

  const Bytes expected{0x31, 0xD4, 0x39, 0x30, 0x00, 0x00, 0x3C, 0x03};
  struct Step {
    int64_t at;
    bool sends;
  } timeline[] = {{0, true},     {500, false}, {999, false}, {1000, true}, {2000, true},
                  {2999, false}, {3000, true}, {4000, true}, {5000, false}};
  int64_t start = ClockMs();
  for (const Step& s : timeline) {
    ClockMs() = start + s.at;
    Pump();
    // Waits long only where a datagram is due; a step that expects silence costs 50 ms.
    auto got = a.Receive(s.sends ? 1000 : 50);
    EXPECT_EQ(got.has_value(), s.sends) << "at " << s.at << " ms";
    if (got) {
      // The packet number must stay the same across resends, since it is how the client's
      // duplicate check recognises them.
      EXPECT_EQ(*got, expected) << "every transmission is byte-identical";
    }
  }
  EXPECT_EQ(Pending(), 0) << "removed at the first pass after the fifth transmission";
}

TEST_F(Reliable, EachClientsConfirmationRemovesOnlyItsOwnCopy) {
  UdpSink host, a, b, c;
  AddClient(54321, host);
  AddClient(11111, a);
  AddClient(22222, b);
  AddClient(33333, c);
  Value pn = Run(Packet_Number_Create);
  Run(Important_Message_Create_To_All, {pn, 1000, 5, Pairs({61, 1, 5, 1})});
  // Of the four rows, the first one added, the host's, gets no copy.
  EXPECT_EQ(ListValues(Of(controller, v::imp_comp_name)), (std::vector<Value>{11111, 22222, 33333}));
  Pump();
  for (UdpSink* s : {&a, &b, &c}) EXPECT_TRUE(s->Receive().has_value());

  // b confirms: b's copy goes even though a's copy has the same number first.
  EXPECT_EQ(Run(Important_Message_Remove, {pn, 1, 22222}), Value(1));
  EXPECT_EQ(ListValues(Of(controller, v::imp_comp_name)), (std::vector<Value>{11111, 33333}));
  EXPECT_TRUE(Run(Important_Message_Remove, {pn, 1, 22222}).IsUndefined()) << "a repeated confirmation";
  EXPECT_TRUE(Run(Important_Message_Remove, {pn + 1, 1, 11111}).IsUndefined());

  ClockMs() += 1000;
  Pump();
  EXPECT_TRUE(a.Receive().has_value());
  EXPECT_FALSE(b.Receive(100).has_value());
  EXPECT_TRUE(c.Receive().has_value());

  Run(Important_Message_Create_To_All_Except, {Run(Packet_Number_Create), 1000, 5, 33333, Pairs({26, 1, 9, 3})});
  // The first two are what is left of the earlier message. The new one adds copies for 11111 and
  // 22222 and skips 33333.
  EXPECT_EQ(ListValues(Of(controller, v::imp_comp_name)), (std::vector<Value>{11111, 33333, 11111, 22222}));
}

// A client that never confirms: each new tree message supersedes the
// pending one and the pump drops what is superseded, so the list stays
// small; messages that supersede nothing stop at 1,024 per client.
TEST_F(Reliable, PendingListsOfAClientThatNeverConfirmsStayBounded) {
  UdpSink host, a;
  AddClient(54321, host);
  AddClient(11111, a);
  for (int i = 0; i < 1000; ++i) {
    // Types 72 and 73 supersede each other, so at most the newest entry and the one it replaced
    // are pending.
    int type = i % 2 == 0 ? 72 : 73;
    Run(Important_Message_Create, {i, 1000, 5, 11111, Pairs({type, 1})});
    Pump();
    ASSERT_LE(ListSize(Of(controller, v::imp_message_id)), 2) << i;
  }
  // Empties the socket of what the thousand passes sent.
  a.Drain(20);
  As(controller, [] {
    Important_Destroy({});
    Important_Init({});
  });
  // Type 43 supersedes nothing, not even another 43, so only the cap limits the list. 1100 less
  // 1024 is 76, so entries 0 to 75 went and 76 is now the first.
  for (int i = 0; i < 1100; ++i) Run(Important_Message_Create, {i, 1000, 5, 11111, Pairs({43, 1})});
  EXPECT_EQ(ListSize(Of(controller, v::imp_message_id)), 1024);
  EXPECT_EQ(ListGet(Of(controller, v::imp_message_id), 0), Value(76)) << "the oldest went first";
}

TEST_F(Reliable, NewerHostMessagesMakeRelatedPendingOnesObsolete) {
  UdpSink host, a, b;
  AddClient(54321, host);
  AddClient(11111, a);
  AddClient(22222, b);
  for (int type : {62, 68, 77, 43}) Run(Important_Message_Create, {type, 1000, 5, 11111, Pairs({type, 1})});
  // The same type waiting for another client must not be touched.
  Run(Important_Message_Create, {100, 1000, 5, 22222, Pairs({62, 1})});
  Run(Important_Message_Create, {101, 1000, 5, 11111, Pairs({60, 1, 2, 1})});
  // The new 60 flags the 62, 68 and 77 for its own client. The 43, the other client's 62 and the
  // new entry itself stay at 0.
  EXPECT_EQ(Obsolete(), (std::vector<Value>{1, 1, 1, 0, 0, 0}));

  struct Case {
    // The new type, the types already pending, and which of those it should flag. Some types
    // replace an older message of their own kind, such as 70 and 113, while 43 does not.
    int newType;
    std::vector<int> pending;
    std::vector<int> flagged;
  } table[] = {
      {32, {97, 68, 60}, {1, 1, 0}},
      {61, {60, 68, 77, 62}, {1, 1, 1, 0}},
      {73, {72, 74, 75}, {1, 1, 0}},
      {88, {87, 89}, {1, 0}},
      {70, {70, 71}, {1, 0}},
      {113, {113, 43}, {1, 0}},
      {43, {43}, {0}},
  };
  for (const Case& c : table) {
    As(controller, [] {
      Important_Destroy({});
      Important_Init({});
    });
    for (int type : c.pending) Run(Important_Message_Create, {type, 1000, 5, 11111, Pairs({type, 1})});
    Run(Important_Message_Create, {999, 1000, 5, 11111, Pairs({c.newType, 1})});
    std::vector<Value> expected(c.flagged.begin(), c.flagged.end());
    // The new entry stands last and is not flagged, even where its type supersedes itself.
    expected.emplace_back(0);
    EXPECT_EQ(Obsolete(), expected) << "new type " << c.newType;
  }

  // Obsolete entries are never sent again.
  As(controller, [] {
    Important_Destroy({});
    Important_Init({});
  });
  Run(Important_Message_Create, {7, 1000, 5, 11111, Pairs({62, 1})});
  Run(Important_Message_Create, {8, 1000, 5, 11111, Pairs({60, 1, 1, 1})});
  Pump();
  std::vector<Bytes> got = a.Drain(100);
  ASSERT_EQ(got.size(), 1u);
  // Byte 6 holds the type, behind the three two-byte fields of the host's header.
  EXPECT_EQ(got[0][6], 60);
}

TEST_F(Reliable, WithOnlyTheHostRegisteredEntriesCountTriesWithoutSending) {
  UdpSink host;
  AddClient(54321, host);
  Run(Important_Message_Create, {3, 1000, 5, 11111, Pairs({48, 1})});
  // With no client to send to, a pass still counts as a try once the interval is over. Five passes
  // use up the five tries, and the sixth removes the entry, so the list cannot grow for ever.
  for (int pass = 0; pass < 5; ++pass) {
    Pump();
    EXPECT_EQ(Pending(), 1);
    ClockMs() += 1000;
  }
  Pump();
  EXPECT_EQ(Pending(), 0);
  EXPECT_FALSE(host.Receive(50).has_value());
}

TEST_F(Reliable, ClientEntriesEndWithTheirIdAndANewNameSupersedesTheOld) {
  UdpSink hostSink, me;
  AddClient(54321, hostSink);
  AddClient(12345, me);
  Global(g::host_ip) = "127.0.0.1";
  Global(g::host_port) = hostSink.port();
  Run(Important_Message_Create_Client_Side,
      {Run(Important_Message_ID_Client_Side), 1000, 5, Pairs({98, 1, "ann", 11})});
  Run(Important_Message_Create_Client_Side, {Run(Important_Message_ID_Client_Side), 1000, 5, Pairs({98, 1, "bo", 11})});
  Run(Important_Message_Create_Client_Side, {Run(Important_Message_ID_Client_Side), 1000, 5, Pairs({43, 1, 7, 3})});
  EXPECT_EQ(Obsolete(), (std::vector<Value>{1, 0, 0}));
  // A client has only the host to write to, so its entries carry 1 as the recipient and not a
  // computer number.
  EXPECT_EQ(ListValues(Of(controller, v::imp_comp_name)), (std::vector<Value>{1, 1, 1}));
  Pump(false);
  // A client's message puts its id behind the fields and not in the header. The final 2 is the
  // second id; the first belonged to the name that was dropped.
  EXPECT_EQ(hostSink.Receive(), (Bytes{0x39, 0x30, 98, 'b', 'o', 0, 2}));
  EXPECT_EQ(hostSink.Receive(), (Bytes{0x39, 0x30, 43, 7, 0, 3}));

  // The pump dropped the superseded name. The host's confirmation names the
  // host's number; a client's entries are all the host's.
  EXPECT_EQ(Run(Important_Message_Remove, {3, 1, 54321}), Value(1));
  EXPECT_EQ(PendingTypes(), (std::vector<Value>{98}));
}

// The two directions differ in width: a client confirms the host's packet number in two bytes
// (0x11 0x00), and the host confirms a client's id in one (0xC8 is 200).
TEST_F(Reliable, ConfirmationsTravelAsMessage107) {
  UdpSink hostSink, clientSink;
  Global(g::host_ip) = "127.0.0.1";
  Global(g::host_port) = hostSink.port();
  Run(Important_Client_Received, {17});
  EXPECT_EQ(hostSink.Receive(), (Bytes{0x39, 0x30, 0x6B, 0x11, 0x00}));

  Global(g::computer_name) = 54321;
  Global(g::last_packet_number) = 8;
  Run(Important_Server_Received, {12345, 200, "127.0.0.1", clientSink.port()});
  EXPECT_EQ(clientSink.Receive(), (Bytes{0x31, 0xD4, 0x39, 0x30, 0x09, 0x00, 0x6B, 0xC8}));
}

// Host and client on one machine: the host's reliable 62 reaches the client,
// which accepts it once and confirms it; the confirmation ends the resends.
TEST_F(Reliable, ConfirmedRoundTripOverLoopbackEndsTheResends) {
  UdpSink hostSink, clientSink;
  Global(g::computer_name) = 54321;
  AddClient(54321, hostSink);
  AddClient(12345, clientSink);
  Value pn = Run(Packet_Number_Create);
  Run(Important_Message_Create, {pn, 1000, 5, 12345, Pairs({62, 1, 3, 3, 1, 3, 0, 10})});
  Pump();
  std::optional<Bytes> datagram = clientSink.Receive();
  ASSERT_TRUE(datagram.has_value());

  // The client's side of the exchange: header, duplicate check, fields, confirmation.
  Value in = BufferOf(*datagram);
  ASSERT_EQ(Call(bi::buffer_read, in, 3), Value(54321));
  ASSERT_EQ(Call(bi::buffer_read, in, 3), Value(12345));
  Value number = Call(bi::buffer_read, in, 3);
  ASSERT_EQ(Call(bi::buffer_read, in, 1), Value(62));
  // Starts past the host's header, so the view reads only the message's own fields: 3, 1 and a
  // boolean false.
  net::WireReader fields(*datagram, net::kHostHeaderSize);
  net::from_host::InitEndplay end;
  net::from_host::InitEndplay::Read(&fields, &end);
  ASSERT_TRUE(fields.ok());
  EXPECT_EQ(end.greenScore, 3);
  EXPECT_EQ(end.redScore, 1);
  EXPECT_FALSE(end.reason);
  // From here the process plays the client. The confirmation is sent under this number, and the
  // host side later looks the entry up by it.
  Global(g::computer_name) = 12345;
  Global(g::host_ip) = "127.0.0.1";
  Global(g::host_port) = hostSink.port();
  ASSERT_EQ(Run(Packet_Number_Check, {number}), Value(1));
  Run(Important_Client_Received, {number});

  // The host reads the confirmation and removes the entry.
  std::optional<Bytes> confirmation = hostSink.Receive();
  ASSERT_TRUE(confirmation.has_value());
  Value back = BufferOf(*confirmation);
  Value sender = Call(bi::buffer_read, back, 3);
  ASSERT_EQ(Call(bi::buffer_read, back, 1), Value(107));
  net::WireReader confirmed(*confirmation, net::kClientHeaderSize);
  net::from_client::Confirmation reply;
  net::from_client::Confirmation::Read(&confirmed, &reply);
  ASSERT_TRUE(confirmed.ok());
  // Uses the packet number and sender as read from the datagram, so the test fails if either is
  // lost on the way.
  EXPECT_EQ(Run(Important_Message_Remove, {reply.packet, 1, sender}), Value(1));

  // A full interval passes, so an entry still pending would be sent again in this pass.
  ClockMs() += 1000;
  Pump();
  EXPECT_FALSE(clientSink.Receive(100).has_value());
  EXPECT_TRUE(Run(Packet_Number_Check, {number}).IsUndefined()) << "a late resend is a duplicate";
}

TEST_F(Reliable, QueueingWithoutAControllerDoesNothing) {
  // The instance stays but its lists are gone; queueing and removing must both notice this and
  // return without touching them.
  As(controller, [] { Important_Destroy({}); });
  Run(Important_Message_Create, {1, 1000, 5, 11111, Pairs({60, 1})});
  EXPECT_TRUE(Run(Important_Message_Remove, {1, 1, 11111}).IsUndefined());
}

TEST_F(NetTest, KindNamesForLogLines) {
  EXPECT_EQ(Run(Important_Lookup, {60}), Value("(STATE: Init warmup)"));
  // The bare text is left on the calling instance, while the return value has it in brackets. A
  // number without a name gives a placeholder that contains the number.
  EXPECT_EQ(Of(self, v::imp_ret_text).Get(), Value("STATE: Init warmup"));
  EXPECT_EQ(Run(Important_Lookup, {86}), Value("(86 <--no textual const)"));
  EXPECT_EQ(Run(Important_Lookup, {117}), Value("(Mine create)"));
}

}  // namespace
}  // namespace gametest
