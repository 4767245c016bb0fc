// The address fetchers: the local search's token broadcast, its echo, the
// loopback fallback and its socket; the public address asked of the web site.
// Broadcasts and web requests are captured, never sent.
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/lobby/lobby.h"
#include "game/lobby/scripts.h"
#include "game/net_core/scripts.h"
#include "lobby_fixture.h"
#include "runner/net/socket_table.h"
#include "runner/world/object.h"

namespace gametest {
namespace {

// Fixture for both address fetchers. Results are read from three places: the address global, the
// console lines and whether the fetcher instance still exists, since a fetcher destroys itself
// when done.
class Discovery : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    CaptureLobbyOutside();
    // Captured requests are numbered from here, so the first has id 90 and the second 91. The
    // tests answer by these numbers.
    Captured().nextRequest = 90;
    Global(g::master_server) = "http://127.0.0.1";
    Global(g::web_files_location) = "/santa/";
    Global(g::web_ip) = "my_internet_ip.php";
    console = MakeConsole();
  }
  CInstance* Make(int32_t object) { return InstanceOf(InstanceCreate(0, 0, object)); }
  void Step(CInstance* i) { PerformEventOnInstance(i, i, kEventStep, 0); }
  bool Alive(int32_t object) { return InstanceExists(object); }
  // A datagram arriving on a socket, as the networking event sees it.
  void Datagram(CInstance* i, const Value& socket, const char* ip, const Bytes& bytes) {
    // Builds the map that the networking event, Other event 68, reads its datagram from. Type 3
    // marks received data, and the id names the socket it came in on.
    Value buffer = BufferOf(bytes);
    Value map = CallNamed("ds_map_create", {});
    CallNamed("ds_map_add", {map, "id", socket});
    CallNamed("ds_map_add", {map, "type", 3});
    CallNamed("ds_map_add", {map, "ip", ip});
    CallNamed("ds_map_add", {map, "port", 27921});
    CallNamed("ds_map_add", {map, "buffer", buffer});
    Async_SetLoad(map.Int());
    PerformEventOnInstance(i, i, kEventOther, 68);
    Async_SetLoad(-1);
  }
  // Whether the id still names a socket. Asked of the table, not of the
  // port: once freed, the port may be taken at once by a test running beside.
  static bool SocketOpen(const Value& socket) {
    const SocketSlot* slot = Socket_Slot(socket.Int());
    // A slot that does not exist and one no longer in use both count as closed.
    return slot != nullptr && slot->inUse;
  }
  static Bytes Token(char first, const std::string& token) {
    // Layout of a search message: one message byte, the token's characters, then a closing NUL. A
    // token of 10 characters gives 1 + 10 + 1 = 12 bytes.
    Bytes b{static_cast<uint8_t>(first)};
    for (char c : token) b.push_back(static_cast<uint8_t>(c));
    b.push_back(0);
    return b;
  }
  CInstance* console = nullptr;
};

TEST_F(Discovery, LocalSearchBroadcastsItsTokenToItsOwnPortEveryTenSteps) {
  Global(g::client_port) = 27920;
  Global(g::local_ip) = "fetching..";
  CInstance* search = Make(obj::obj_fetch_local_ip);
  const int port = Of(search, v::find_port).Get().Int();
  // The search needs a port of its own above the client's, as it must receive its own broadcast
  // there.
  EXPECT_GT(port, 27920);
  EXPECT_FALSE(UdpSink(static_cast<uint16_t>(port)).bound());  // the search holds it
  const std::string token = Of(search, v::local_id).Get().Text();
  ASSERT_EQ(token.size(), 10u);
  // Broadcasts fall on the 1st, 11th and 21st Step, so 21 Steps are the fewest that show three of
  // them.
  for (int s = 0; s < 21; ++s) Step(search);
  EXPECT_EQ(Captured().broadcastPorts, (std::vector<int>{port, port, port}));
  EXPECT_EQ(Captured().lastBroadcast, Token(3, token));
  EXPECT_EQ(Captured().lastBroadcast.size(), 12u);
  EXPECT_TRUE(Alive(obj::obj_fetch_local_ip));
}

TEST_F(Discovery, OnlyItsOwnEchoGivesTheLocalAddress) {
  Global(g::client_port) = 27920;
  Global(g::local_ip) = "fetching..";
  CInstance* search = Make(obj::obj_fetch_local_ip);
  // Socket and token are copied now, since the instance is gone by the time the socket is checked.
  const Value socket = Of(search, v::udp_sock).Get();
  const std::string token = Of(search, v::local_id).Get().Text();
  // Five datagrams, each wrong in one way: a foreign token, message byte 4 in place of 3, no token
  // at all, a cut token, and the right token on another socket. None may set the address or end
  // the search.
  Datagram(search, socket, "192.168.1.9", Token(3, "someoneelse"));
  Datagram(search, socket, "192.168.1.9", Token(4, token));
  Datagram(search, socket, "192.168.1.9", Bytes{3});
  Datagram(search, socket, "192.168.1.9", Bytes{3, 'a', 'b'});  // token cut short, no NUL
  Datagram(search, Value(socket.Real() + 1), "192.168.1.9", Token(3, token));
  EXPECT_EQ(Global(g::local_ip).Get(), "fetching..");
  EXPECT_TRUE(Alive(obj::obj_fetch_local_ip));
  Datagram(search, socket, "192.168.1.9", Token(3, token));
  EXPECT_EQ(Global(g::local_ip).Get(), "192.168.1.9");
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"Got local area network IP 192.168.1.9"}));
  EXPECT_FALSE(Alive(obj::obj_fetch_local_ip));
  EXPECT_FALSE(SocketOpen(socket));  // the socket went with it
}

TEST_F(Discovery, LocalSearchFallsBackToLoopbackAndClosesItsSocket) {
  Global(g::client_port) = 27920;
  Global(g::local_ip) = "";
  CInstance* search = Make(obj::obj_fetch_local_ip);
  const Value socket = Of(search, v::udp_sock).Get();
  // Checked open here so that finding it closed at the end shows the search closed it.
  ASSERT_TRUE(SocketOpen(socket));
  Step(search);
  // Giving up depends on the clock and not on the number of Steps: one more Step after 5001 ms is
  // enough.
  ClockMs() += 5001;
  Step(search);
  EXPECT_EQ(Global(g::local_ip).Get(), "127.0.0.1");
  EXPECT_EQ(ConsoleLines(),
            (std::vector<std::string>{"Can't find unique IP address on LAN", "Using loopback address 127.0.0.1"}));
  EXPECT_FALSE(Alive(obj::obj_fetch_local_ip));
  EXPECT_FALSE(SocketOpen(socket));
}

TEST_F(Discovery, LocalSearchWithAnAddressAlreadySetEndsAfterOneStep) {
  Global(g::client_port) = 27920;
  Global(g::local_ip) = "0.0.0.0";
  CInstance* search = Make(obj::obj_fetch_local_ip);
  Step(search);
  EXPECT_EQ(Captured().broadcastPorts.size(), 1u);
  EXPECT_EQ(Global(g::local_ip).Get(), "0.0.0.0");
  EXPECT_FALSE(Alive(obj::obj_fetch_local_ip));
}

TEST_F(Discovery, PublicAddressIsTakenOnlyFromTheLatestWellFormedAnswer) {
  Global(g::internet_ip) = "fetching..";
  CInstance* fetch = Make(obj::obj_fetch_internet_ip);
  Step(fetch);
  ASSERT_EQ(Captured().requests, (std::vector<std::string>{"http://127.0.0.1/santa/my_internet_ip.php?user=general"}));
  auto answer = [&](int id, int status, const char* body) {
    HttpEvent(id, status, body);
    PerformEventOnInstance(fetch, fetch, kEventOther, 62);
    Async_SetLoad(-1);
  };
  // None of these is four dot-separated numbers of fitting size. "1234.5678.901.23" has the four
  // parts but they are too large, and "<html>.x.y.z" has only the dots right.
  for (const char* bad : {"0", "", "1.2.3", "1234.5678.901.23", "a.b.c.d", "<html>.x.y.z"}) answer(90, 0, bad);
  // A good address with a failed status, so the status alone must keep it out.
  answer(90, -1, "203.0.113.7");
  EXPECT_EQ(Global(g::internet_ip).Get(), "fetching..");
  // The first request went out on Step 1 and the next follows 150 Steps later, with id 91. From
  // then on an answer to 90 no longer counts.
  for (int s = 0; s < 150; ++s) Step(fetch);
  ASSERT_EQ(Captured().requests.size(), 2u);
  answer(90, 0, "203.0.113.7");  // superseded
  EXPECT_EQ(Global(g::internet_ip).Get(), "fetching..");
  answer(91, 0, "203.0.113.8");
  EXPECT_EQ(Global(g::internet_ip).Get(), "203.0.113.8");
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"Got public IP. 203.0.113.8"}));
  // Taking the address does not end the fetcher at once; its next Step sees the address and
  // destroys it.
  EXPECT_TRUE(Alive(obj::obj_fetch_internet_ip));
  Step(fetch);
  EXPECT_FALSE(Alive(obj::obj_fetch_internet_ip));
}

TEST_F(Discovery, PublicAddressShowsNoConnectionOnceARequestFailsOrGoesUnanswered) {
  using game::lobby::PublicAddressShown;
  Global(g::internet_ip) = "fetching..";
  CInstance* fetch = Make(obj::obj_fetch_internet_ip);
  Step(fetch);
  EXPECT_EQ(PublicAddressShown(), "fetching..");
  auto answer = [&](int id, int status, const char* body) {
    HttpEvent(id, status, body);
    PerformEventOnInstance(fetch, fetch, kEventOther, 62);
    Async_SetLoad(-1);
  };
  answer(90, 1, "");  // still arriving: no verdict yet
  EXPECT_EQ(PublicAddressShown(), "fetching..");
  answer(90, -1, "");
  EXPECT_EQ(PublicAddressShown(), "No Internet Connection");
  // The failure changes just the text shown. The global keeps its placeholder, and the fetcher
  // goes on asking as long as no address is there.
  EXPECT_EQ(Global(g::internet_ip).Get(), "fetching..");
  for (int s = 0; s < 150; ++s) Step(fetch);
  ASSERT_EQ(Captured().requests.size(), 2u) << "the fetcher keeps asking";
  // A new request on its way does not bring "fetching.." back; the notice stays until an address
  // arrives.
  EXPECT_EQ(PublicAddressShown(), "No Internet Connection");
  answer(91, 0, "203.0.113.8");
  EXPECT_EQ(PublicAddressShown(), "203.0.113.8");
}

TEST_F(Discovery, PublicAddressShowsNoConnectionForARequestNeverAnswered) {
  using game::lobby::PublicAddressShown;
  Global(g::internet_ip) = "fetching..";
  CInstance* fetch = Make(obj::obj_fetch_internet_ip);
  // Step 1 sends the first request and Step 151 the second, so after 150 Steps the first is still
  // waiting and nothing has been judged.
  for (int s = 0; s < 150; ++s) Step(fetch);
  ASSERT_EQ(Captured().requests.size(), 1u);
  EXPECT_EQ(PublicAddressShown(), "fetching..");
  Step(fetch);
  ASSERT_EQ(Captured().requests.size(), 2u);
  // Sending the second request while the first has no answer is what counts the first as failed.
  EXPECT_EQ(PublicAddressShown(), "No Internet Connection");
  // An unusable answer to the new request keeps it so.
  HttpEvent(91, 0, "<html>");
  PerformEventOnInstance(fetch, fetch, kEventOther, 62);
  Async_SetLoad(-1);
  EXPECT_EQ(PublicAddressShown(), "No Internet Connection");
}

TEST_F(Discovery, PublicAddressShowsNoConnectionOnceTheFetcherStoppedWithoutOne) {
  using game::lobby::PublicAddressShown;
  Global(g::internet_ip) = "fetching..";
  Make(obj::obj_fetch_internet_ip);
  EXPECT_EQ(PublicAddressShown(), "fetching..");
  // With the fetcher gone and the global still at its placeholder, no address can come any more,
  // so the text must not stay at "fetching..".
  With(obj::obj_fetch_internet_ip, [] { Call(bi::instance_destroy); });
  ASSERT_FALSE(Alive(obj::obj_fetch_internet_ip));
  EXPECT_EQ(PublicAddressShown(), "No Internet Connection");
  // An address in the global is shown even though no fetcher exists and the notice was shown
  // before.
  Global(g::internet_ip) = "203.0.113.8";
  EXPECT_EQ(PublicAddressShown(), "203.0.113.8");
}

}  // namespace
}  // namespace gametest
