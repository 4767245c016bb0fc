// The master-server check: its stages driven frame by frame through its Draw
// event with the web requests captured, the probe datagrams received on
// 127.0.0.1 and the site's replies handed to its HTTP event.
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/lobby/scripts.h"
#include "game/net_core/scripts.h"
#include "lobby_fixture.h"
#include "runner/world/object.h"
#include "ui_fixture.h"

namespace gametest {
namespace {

class MasterCheck : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    CaptureLobbyOutside();
    // Captured requests are numbered from here, so the first server-information request is
    // answered as 50 and the cluster request that follows it as 51.
    Captured().nextRequest = 50;
    Global(g::computer_name) = 12345;
    Global(g::buffer) = Call(bi::buffer_create, 32, 1, 1);
    Global(g::udp_socket) = Call(bi::network_create_socket, 1);
    Global(g::client_port) = 27921;
    Global(g::local_ip) = "";
    Global(g::master_server) = "http://127.0.0.1";
    Global(g::master_server_temp) = "http://127.0.0.1";
    Global(g::web_files_location) = "/santa/";
    Global(g::web_game_info) = "get_game_info.php";
    Global(g::web_check_cluster_reply) = "cluster_reply.php";
    Global(g::web_master_ip) = "127.0.0.1";
    Global(g::web_master_port) = 8525;
    // Both start at -1, so a test can tell values taken from a reply from ones never set.
    Global(g::db_pos) = -1;
    Global(g::public_port) = -1;
    MakeConsole();
    check = InstanceOf(InstanceCreate(0, 0, obj::obj_make_master_connection));
  }
  void TearDown() override {
    Net_Shutdown();
    Buffer_DeleteAll();
    UiTest::TearDown();
  }
  double Stage() { return Of(check, v::stage).Get().Real(); }
  // One frame: 33 ms on the clock, then the check's Draw.
  void Draw() {
    Frame();
    ClockMs() += 33;
    PerformEventOnInstance(check, check, kEventDraw, 0);
  }
  // Hands over a reply as the engine does: a map becomes the current async load, the HTTP event
  // (Other, 62) reads it, and the load is then reset to -1. A negative status stands for a failed
  // request.
  void Reply(int id, int status, const char* body) {
    Value map = CallNamed("ds_map_create", {});
    CallNamed("ds_map_add", {map, "id", id});
    CallNamed("ds_map_add", {map, "status", status});
    CallNamed("ds_map_add", {map, "result", body});
    Async_SetLoad(map.Int());
    PerformEventOnInstance(check, check, kEventOther, 62);
    Async_SetLoad(-1);
  }
  // The local address is found and the first server-information request made.
  void ToServerInfo() {
    Global(g::local_ip) = "192.168.1.20";
    With(obj::obj_fetch_local_ip, [] { Call(bi::instance_destroy); });
    Draw();  // 0.1 -> 0.2
    // Draw adds its own 33 ms before the event runs, so 334 ms lie between this draw and the
    // previous one.
    ClockMs() += 301;
    Draw();  // 0.2 -> 0.5
    Draw();  // request
  }
  CInstance* check = nullptr;
};

TEST_F(MasterCheck, WaitsForTheLocalAddressThenAsksTheSite) {
  EXPECT_TRUE(InstanceExists(obj::obj_fetch_local_ip));
  Draw();
  Draw();
  EXPECT_DOUBLE_EQ(Stage(), 0.1);
  EXPECT_TRUE(Captured().requests.empty());
  ToServerInfo();
  EXPECT_DOUBLE_EQ(Stage(), 0.6);
  EXPECT_EQ(Captured().requests, (std::vector<std::string>{"http://127.0.0.1/santa/get_game_info.php"}));
  Draw();
  EXPECT_EQ(Of(check, v::status).Get(), "Retrieving server information (1)..");
}

TEST_F(MasterCheck, ServerInfoRepliesSetTheEndpointOnlyWhenUsable) {
  struct Case {
    const char* reply;
    double stage;
  };
  // A usable reply needs a fourth field, a numeric address and a port within 65535. Line breaks in
  // front are tolerated, as the last row shows.
  const Case cases[] = {
      {"", 0.7},
      {"1.02,127.0.0.1,8525", 0.7},         // three fields
      {"1.02,master.example,8525,x", 0.7},  // not an address
      {"1.02,127.0.0.1,99999,x", 0.7},      // not a port
      {"\r\n1.02,127.0.0.1,8600,x", 0.8},
  };
  ToServerInfo();
  for (const Case& c : cases) {
    // Each row starts again from the waiting stage, since the row before has already moved the
    // check on.
    Of(check, v::stage) = 0.6;
    Reply(50, 0, c.reply);
    EXPECT_DOUBLE_EQ(Stage(), c.stage) << c.reply;
  }
  EXPECT_EQ(Global(g::web_master_port).Get(), 8600);
  Of(check, v::stage) = 0.6;
  Reply(50, -1, "1.02,127.0.0.1,8601,x");  // failed requests are not read
  EXPECT_DOUBLE_EQ(Stage(), 0.6);
}

TEST_F(MasterCheck, ThreeTriesWithoutInformationEndInTheFailureBox) {
  ToServerInfo();
  // Each pass advances 133 ms, and the frame limit turns a check that never fails into a failed
  // expectation instead of an endless loop.
  for (int frame = 0; frame < 1000 && Stage() < 4; ++frame) {
    ClockMs() += 100;
    Draw();
  }
  EXPECT_EQ(Stage(), 4);
  EXPECT_EQ(Captured().requests.size(), 3u);
  Draw();
  EXPECT_EQ(Of(check, v::status).Get(), "Could not connect to master server.\rOnline gaming is currently unavailable.");
}

TEST_F(MasterCheck, ProbesGoToTheNamedEndpointAndTheAnswerGivesThePublicPort) {
  UdpSink master;
  ASSERT_TRUE(master.bound());
  ToServerInfo();
  // The reply names the sink's own port, so probes that arrive there prove the endpoint came from
  // the reply and not from the 8525 set at the start.
  const std::string info = "1.02,127.0.0.1," + std::to_string(master.port()) + ",x";
  Reply(50, 0, info.c_str());
  Draw();  // 0.8 -> 1
  for (int i = 0; i < 11; ++i) Draw();
  EXPECT_EQ(Stage(), 2);
  auto got = master.Drain();
  ASSERT_EQ(got.size(), 10u);
  const std::string text = "******12345,192.168.1.20,27921";
  Bytes expected(text.begin(), text.end());
  // The probe's text travels with its closing zero byte.
  expected.push_back(0);
  EXPECT_EQ(got[0], expected);
  ASSERT_EQ(Captured().requests.size(), 2u);
  EXPECT_EQ(Captured().requests[1], "http://127.0.0.1/santa/cluster_reply.php?client_id=12345");

  Reply(51, 0, "abc,x,40000,y");  // id is not a number: keeps waiting
  EXPECT_EQ(Stage(), 2);
  // The first field becomes db_pos and the third public_port.
  Reply(51, 0, "17,x,40000,y");
  EXPECT_EQ(Stage(), 3);
  EXPECT_EQ(Global(g::db_pos).Get(), 17);
  EXPECT_EQ(Global(g::public_port).Get(), 40000);
  Draw();
  EXPECT_EQ(ConsoleLines().back(), "Connected successfully. UDP punch through likely.");
  ClockMs() += 301;
  Draw();
  Draw();
  EXPECT_FALSE(InstanceExists(obj::obj_make_master_connection));
}

TEST_F(MasterCheck, UnansweredBurstsGrowByTenThenFail) {
  UdpSink master;
  ToServerInfo();
  const std::string info = "1.02,127.0.0.1," + std::to_string(master.port()) + ",x";
  Reply(50, 0, info.c_str());
  std::vector<size_t> bursts;
  for (int frame = 0; frame < 2000 && Stage() != 4; ++frame) {
    const double before = Stage();
    ClockMs() += 100;
    Draw();
    // The step from 1 to 2 marks the end of a burst. Draining at that point keeps the counts
    // apart; otherwise the second would read 30 instead of 20.
    if (before == 1 && Stage() == 2) bursts.push_back(master.Drain(50).size());
  }
  EXPECT_EQ(bursts, (std::vector<size_t>{10, 20, 30}));
  EXPECT_EQ(Stage(), 4);
}

}  // namespace
}  // namespace gametest
