#include <set>
// Finding and reaching hosts: the master server's pages (against a local
// stand-in), reply cleaning, the public-port probe, punch-through, browser
// pings, LAN discovery, and the network teardown.
#include "game/common/lists.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "net_fixture.h"

namespace gametest {
namespace {

class Discovery : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Global(g::master_server) = "http://127.0.0.1:1";
    Global(g::web_files_location) = "/santa/";
    Global(g::web_create_server) = "create_server.php";
    Global(g::web_disable_server) = "disable_server.php";
    Global(g::web_check_cluster_reply) = "cluster_reply.php";
    Global(g::web_update_client_port) = "update_client_port.php";
    Global(g::web_udp_send) = "udp_send_message.php";
    Global(g::db_pos) = -1;
    Global(g::public_port) = -1;
    Global(g::server_port) = 27920;
    Global(g::client_port) = 27921;
    Global(g::game_version) = "1.02";
    Global(g::local_ip) = "192.168.1.20";
    // The console the scripts write their lines to.
    console = MakeConsole();
  }
  // The debug lines so far, then the console's lines.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines = out.lines;
    for (const std::string& line : ConsoleLines()) lines.push_back(line);
    return lines;
  }
  void ClearLines() {
    out.lines.clear();
    As(console, [] {
      for (int32_t r = 0; r < Self(v::max_lines).Int(); ++r) Call(bi::ds_list_clear, Self(v::line_on)[r]);
      Self(v::line) = 0;
    });
  }
  CInstance* console = nullptr;
  std::vector<Value> Column(v::Instance list) { return ListValues(Of(self, list)); }
  // An address as log lines show it.
  std::string Hidden(const char* address) { return Run(IP_Hide, {address}).Text(); }
};

// ---- master server ----

TEST_F(Discovery, KeepAliveGoesOutAtOnceThenEveryMoreThan2000Ms) {
  HttpStandIn site("0");
  Global(g::master_server) = site.base();
  SetSelf(v::game_type, 1);
  Run(Server_Keep_Alive_Init);
  int64_t start = ClockMs();
  std::vector<int64_t> sentAt;
  for (int64_t t = 0; t <= 4100; t += 16) {
    ClockMs() = start + t;
    Value before = Of(self, v::create_net_server);
    Run(Server_Keep_Alive);
    if (Of(self, v::create_net_server).Get() != before) sentAt.push_back(t);
  }
  EXPECT_EQ(sentAt, (std::vector<int64_t>{0, 2016, 4032}));

  Global(g::db_pos) = 17;
  Run(Disable_Server);
  // The requests run on worker threads, so they may reach the site in any order.
  std::multiset<std::string> seen;
  for (size_t n = 0; n < 4; ++n) {
    auto request = site.Request(n);
    ASSERT_TRUE(request.has_value());
    seen.insert(*request);
  }
  // Without a reply in between, every keep-alive still names no database row.
  EXPECT_EQ(seen.count("/santa/create_server.php?db_id=-1&private_port=27920&game_type=1&game_ver=1.02"), 3u);
  EXPECT_EQ(seen.count("/santa/disable_server.php?db_id=17"), 1u);
}

TEST_F(Discovery, TextValuesInPageAddressesAreEncoded) {
  HttpStandIn site("");
  Global(g::master_server) = site.base();
  Run(Web_Send_UDP, {4, 27921, "a b&c=d/../x", "10.0.0.1", 27920});
  EXPECT_EQ(
      site.Request(0),
      "/santa/udp_send_message.php?msg_id=4&cl_port=27921&cl_name=a%20b%26c%3Dd%2F..%2Fx&sv_ip=10.0.0.1&sv_port=27920");
}

TEST_F(Discovery, ReplyCleaningDropsOnlyTheLeadingDisallowedRun) {
  struct Case {
    const char* text;
    const char* clean1;
    const char* clean2;
  } cases[] = {
      {"\r\n1|x", "1|x", "1|x"},
      {"17,a", "17,a", "17,a"},
      {"   ", "", ""},
      {"-1,x", "1,x", "-1,x"},
      {"", "", ""},
      {"\t!$ok ok", "ok ok", "!$ok ok"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(HTTP_Clean_Reply_Beginning, {c.text}), Value(c.clean1)) << c.text;
    EXPECT_EQ(Run(HTTP_Clean_Reply_Beginning2, {c.text}), Value(c.clean2)) << c.text;
  }
}

// ---- public-port probe ----

TEST_F(Discovery, ProbeBurstsTenDatagramsThenAsksForTheAnswer) {
  HttpStandIn site("17,a,40512,b");
  UdpSink master;
  Global(g::master_server) = site.base();
  Global(g::web_master_ip) = "127.0.0.1";
  Global(g::web_master_port) = master.port();
  Run(Cluster_Send_Create);
  int64_t start = ClockMs();
  int steps = 0;
  for (int64_t t = 16; Of(self, v::cluster_check_reply).Get() == Value(-1) && t < 40000; t += 16) {
    ClockMs() = start + t;
    Run(Cluster_Send);
    if (t > 30000) ++steps;
  }
  EXPECT_EQ(steps, 11) << "ten probe Steps, then the request";
  std::vector<Bytes> probes = master.Drain();
  ASSERT_EQ(probes.size(), 10u);
  std::string text = "******12345,192.168.1.20,27921";
  Bytes expected(text.begin(), text.end());
  expected.push_back(0);
  for (const Bytes& p : probes) EXPECT_EQ(p, expected);
  EXPECT_EQ(site.Request(0), "/santa/cluster_reply.php?client_id=12345");
  EXPECT_EQ(Of(self, v::cluster_send_count).Get(), Value(ClockMs() + 30000));
}

TEST_F(Discovery, PeriodChangeMovesThePendingDeadline) {
  Run(Cluster_Send_Create);
  int64_t start = ClockMs();
  ClockMs() += 12000;
  Run(Cluster_Send_Time_Adjust, {5});
  EXPECT_EQ(Of(self, v::cluster_send_count).Get(), Value(start + 5000));
  Run(Cluster_Send_Time_Adjust, {5});
  EXPECT_EQ(Of(self, v::cluster_send_count).Get(), Value(start + 5000));
  Run(Cluster_Send_Time_Adjust, {30});
  EXPECT_EQ(Of(self, v::cluster_send_count).Get(), Value(start + 30000));
  EXPECT_EQ(Of(self, v::cluster_send_time_max).Get(), Value(30000));
}

TEST_F(Discovery, ProbeAnswerSetsRowIdAndPublicPortOnlyWhenWellFormed) {
  struct Case {
    Value id;
    Value status;
    const char* result;
    double dbPos;
    double publicPort;
  } cases[] = {
      {7, 0, "17,x,40512,y", 17, 40512},
      {7, 0, "\r\n-4,x,1,y", 4, 1},
      {7, 0, "ab,x,40512,y", -1, -1},
      {7, 0, "17,x,40512,y,z", -1, -1},
      {7, 0, "17 x 40512", -1, -1},
      {7, -1, "17,x,40512,y", -1, -1},
      {8, 0, "17,x,40512,y", -1, -1},
      {7, 0, "17,x,port,y", -1, -1},
      {7, 0, "", -1, -1},
      // the public port a whole number 1-65535, or nothing changes
      {7, 0, "17,x,99999,y", -1, -1},
      {7, 0, "17,x,0,y", -1, -1},
      {7, 0, "17,x,40512.5,y", -1, -1},
      {7, 0, "17,x,65535,y", 17, 65535},
  };
  for (const Case& c : cases) {
    Global(g::db_pos) = -1;
    Global(g::public_port) = -1;
    SetSelf(v::cluster_check_reply, 7);
    SetSelf(v::http_handled, 0);
    HttpEvent(c.id, c.status, c.result);
    Run(Cluster_Receive);
    EXPECT_EQ(Global(g::db_pos).Get(), Value(c.dbPos)) << c.result;
    EXPECT_EQ(Global(g::public_port).Get(), Value(c.publicPort)) << c.result;
    EXPECT_EQ(Of(self, v::http_handled).Get(), Value(c.id == Value(7) ? 1 : 0)) << c.result;
  }
}

// ---- punch-through ----

class Punch : public Discovery {
 protected:
  void SetUp() override {
    Discovery::SetUp();
    Run(Hole_Punch_Create);
    Run(Cluster_Send_Create);
    SetSelf(v::create_net_server, 40);
    SetSelf(v::server_update_client_port, 41);
    SetSelf(v::iudp, Global(g::udp_socket));
  }
  void Reply(const char* text) {
    HttpEvent(40, 0, text);
    Run(Server_Find_Clients_HTTP);
  }
  // Ten consecutive free ports on 127.0.0.1, one sink on each.
  std::vector<std::unique_ptr<UdpSink>> TenPorts() {
    for (uint16_t base = 41000; base < 60000; base += 97) {
      std::vector<std::unique_ptr<UdpSink>> sinks;
      for (uint16_t p = base; p < base + 10; ++p) {
        sinks.push_back(std::make_unique<UdpSink>(p));
        if (!sinks.back()->bound()) break;
      }
      if (sinks.size() == 10 && sinks.back()->bound()) return sinks;
    }
    return {};
  }
};

// Explode keeps the pieces that a separator follows: the count and every
// record end with "|", and a record's trailing field (its seventh) is not read.
TEST_F(Punch, KeepAliveReplyAddsOneRowPerWellFormedRecord) {
  struct Case {
    const char* reply;
    std::vector<Value> names;
  } cases[] = {
      {"0", {}},
      {"5,127.0.0.1,40000,22222,10.0.0.2,6000,z", {}},
      {"1|5,127.0.0.1,40000,22222,10.0.0.2,6000,z|", {22222}},
      {"2|5,host.example,40000,22222,10.0.0.2,6000,z|6,127.0.0.1,40001,33333,10.0.0.3,6001,z|", {33333}},
      {"3|5,127.0.0.1,40000,22222,10.0.0.2,6000,z|", {22222}},
      {"1|5,127.0.0.1,40000,22222,10.0.0.2,6000|", {}},
      {"1|5,127.0.0.300,40000,22222,10.0.0.2,6000,z|", {}},
      {"1|5,127.0.0.1,65530,22222,10.0.0.2,6000,z|", {}},
      {"1|5,127.0.0.1,40000,22222,10.0.0.2,6000,z", {}},
      {"1|5,127.0.0.1,port,22222,10.0.0.2,6000,z|", {}},
      {"x|5,127.0.0.1,40000,22222,10.0.0.2,6000,z|", {}},
  };
  for (const Case& c : cases) {
    Run(Hole_Punch_Clear);
    Run(Cluster_Send_Create);
    Reply(c.reply);
    EXPECT_EQ(Column(v::web_explore_name), c.names) << c.reply;
    EXPECT_EQ(Of(self, v::cluster_send_time_max).Get(), Value(c.names.empty() ? 30000 : 5000)) << c.reply;
  }

  Run(Hole_Punch_Clear);
  ClearLines();
  ClockMs() = 2000000;
  Reply("\r\n1|5,127.0.0.1,40000,22222,10.0.0.2,6000,z|");
  EXPECT_EQ(Column(v::web_explore_db_id), (std::vector<Value>{5}));
  EXPECT_EQ(Column(v::web_explore_ip), (std::vector<Value>{"127.0.0.1"}));
  EXPECT_EQ(Column(v::web_explore_port), (std::vector<Value>{40000}));
  EXPECT_EQ(Column(v::web_explore_time_max), (std::vector<Value>{2003000}));
  EXPECT_EQ(Column(v::web_explore_pr_ip), (std::vector<Value>{"10.0.0.2"}));
  EXPECT_EQ(Column(v::web_explore_pr_pt), (std::vector<Value>{6000}));
  EXPECT_EQ(Column(v::web_explore_first), (std::vector<Value>{1}));
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"Received UDP punch through request " + Hidden("127.0.0.1") + ":40000"}));

  ClearLines();
  HttpEvent(41, 0, "\nport updated");
  Run(Server_Find_Clients_HTTP);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"port updated"}));
}

// Sixteen peers at most; a peer listed again is refreshed, not added again.
TEST_F(Punch, TheTableHoldsABoundedNumberOfPeers) {
  ClockMs() = 2000000;
  std::string reply = "40|";
  for (int i = 0; i < 40; ++i) reply += std::to_string(i) + ",127.0.0.1,40000," + std::to_string(20000 + i) + ",a,1,z|";
  Reply(reply.c_str());
  ClockMs() += 1000;
  Reply(reply.c_str());
  EXPECT_EQ(Column(v::web_explore_name).size(), 16u);
  EXPECT_EQ(Column(v::web_explore_name).back(), Value(20015));
  EXPECT_EQ(Column(v::web_explore_time_max), std::vector<Value>(16, Value(2004000)));
}

// A record is taken only with a peer's address and whole numbers in their
// ranges: no address of a whole network, no computer number below 10000.
TEST_F(Punch, RecordsNamingNoPeerAreRefused) {
  for (const char* reply :
       {"1|5,0.0.0.0,40000,22222,a,1,z|", "1|5,255.255.255.255,40000,22222,a,1,z|", "1|5,224.0.0.1,40000,22222,a,1,z|",
        "1|5,239.255.0.1,40000,22222,a,1,z|", "1|5,127.0.0.1,40000,9999,a,1,z|", "1|5,127.0.0.1,40000,65536,a,1,z|",
        "1|5,127.0.0.1,40000.5,22222,a,1,z|", "1|5,127.0.0.1,40000,22222,a,65536,z|",
        "1|5,127.0.0.1,-4,22222,a,1,z|"}) {
    Reply(reply);
    EXPECT_EQ(Column(v::web_explore_name), std::vector<Value>{}) << reply;
  }
  Reply("1|5,223.255.255.254,40000,22222,a,0,z|");
  EXPECT_EQ(Column(v::web_explore_name), (std::vector<Value>{22222}));
}

TEST_F(Punch, HostSpraysEightByteMessagesAtTenPortsUntilTheRowExpires) {
  auto sinks = TenPorts();
  ASSERT_EQ(sinks.size(), 10u);
  Global(g::computer_name) = 54321;
  int port = sinks[0]->port();
  ClockMs() = 3000000;
  Reply(("1|5,127.0.0.1," + std::to_string(port) + ",12345,10.0.0.2,6000,z|").c_str());
  ClearLines();
  Global(g::last_packet_number) = 4;
  Run(Hole_Punch_Server_Side);
  for (auto& s : sinks) EXPECT_EQ(s->Receive(), (Bytes{0x31, 0xD4, 0x39, 0x30, 0x05, 0x00, 0x5A, 0x00}));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Initiate UDP punch through. Client name: 12345 @ addr: " +
                                               Hidden("127.0.0.1") + ":" + std::to_string(port)}));
  ClockMs() += 3000;
  Run(Hole_Punch_Server_Side);
  for (auto& s : sinks) EXPECT_TRUE(s->Receive().has_value()) << "still alive at exactly 3000 ms";
  EXPECT_EQ(Lines().size(), 1u) << "the first attempt is logged once";
  ClockMs() += 1;
  Run(Hole_Punch_Server_Side);
  EXPECT_EQ(Column(v::web_explore_name), std::vector<Value>{});
  EXPECT_FALSE(sinks[0]->Receive(100).has_value());
}

TEST_F(Punch, ClientSprays91AndRowsExpireOnePerStepOldestFirst) {
  auto sinks = TenPorts();
  ASSERT_EQ(sinks.size(), 10u);
  int port = sinks[0]->port();
  ClockMs() = 3000000;
  std::string record = ",127.0.0.1," + std::to_string(port) + ",543%d,10.0.0.2,6000,z";
  auto numbered = [&](int n) {
    std::string r = record;
    r.replace(r.find("%d"), 2, std::to_string(20 + n));
    return r;
  };
  Reply(("2|1" + numbered(1) + "|2" + numbered(2) + "|").c_str());
  Run(Hole_Punch_Client_Side);
  for (auto& s : sinks) {
    EXPECT_EQ(s->Receive(), (Bytes{0x39, 0x30, 0x5B, 0x00}));
    EXPECT_EQ(s->Receive(), (Bytes{0x39, 0x30, 0x5B, 0x00}));
  }
  ClockMs() += 5000;
  Run(Hole_Punch_Client_Side);
  EXPECT_EQ(Column(v::web_explore_db_id), (std::vector<Value>{2}));
  Run(Hole_Punch_Client_Side);
  EXPECT_EQ(Column(v::web_explore_db_id), std::vector<Value>{});
}

TEST_F(Punch, SuccessRemovesOnlyThePeersRow) {
  Reply("3|1,127.0.0.1,40000,22222,a,1,z|2,127.0.0.2,40010,33333,b,2,z|3,127.0.0.3,40020,22222,c,3,z|");
  EXPECT_EQ(Column(v::web_explore_db_id), (std::vector<Value>{1, 2})) << "22222 listed again is refreshed";
  ClearLines();
  EXPECT_EQ(Run(Hole_Punch_Clear_Specific, {22222}), Value(1));
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"Hole punch success! ID: 22222 @ addr: " + Hidden("127.0.0.1") + ":40000"}));
  EXPECT_EQ(Column(v::web_explore_db_id), (std::vector<Value>{2}));
  EXPECT_EQ(Run(Hole_Punch_Clear_Specific, {44444}), Value(0));
  Run(Hole_Punch_Remove);
  EXPECT_EQ(Column(v::web_explore_db_id), (std::vector<Value>{2}));
  Run(Hole_Punch_Clear);
  EXPECT_EQ(Run(Hole_Punch_Clear_Specific, {33333}), Value(0));
}

// ---- browser pings and LAN discovery ----

TEST_F(Discovery, BrowserPingsEveryListedHostEveryMoreThan4000Ms) {
  UdpSink hostA, hostB;
  Run(Server_Lists);
  SetSelf(v::iudp, Global(g::udp_socket));
  SetSelf(v::icomputer, 12345);
  Run(Ping_Servers_Setup);
  int64_t start = ClockMs();
  for (auto [sink, number] : {std::pair{&hostA, 54321}, std::pair{&hostB, 1000}}) {
    ListAdd(Of(self, v::list_ip), "127.0.0.1");
    ListAdd(Of(self, v::list_port), sink->port());
    ListAdd(Of(self, v::list_host_name), number);
    ListAdd(Of(self, v::list_ping_time), 0);
  }
  ClockMs() = start + 4000;
  Run(Ping_Servers);
  EXPECT_FALSE(hostA.Receive(50).has_value()) << "exactly 4000 ms is not yet due";
  ClockMs() = start + 4001;
  Run(Ping_Servers);
  EXPECT_EQ(hostA.Receive(), (Bytes{0x39, 0x30, 0x01, 0x31, 0xD4}));
  EXPECT_EQ(hostB.Receive(), (Bytes{0x39, 0x30, 0x01, 0xE8, 0x03}));
  EXPECT_EQ(Column(v::list_ping_time), (std::vector<Value>{start + 4001, start + 4001}));

  Run(Server_Lists_Clear);
  ClockMs() = start + 9000;
  Run(Ping_Servers);
  EXPECT_EQ(Of(self, v::ping_servers_time).Get(), Value(start + 9000)) << "an empty pass restarts the wait";
  Run(Server_Lists_Destroy);
}

TEST_F(Discovery, DirectProbeAndLanBroadcastAreFiveBytes) {
  UdpSink host;
  Run(Standard_Client_Header, {23});
  Run(buffer_generate, {11, "stale bytes of a longer message"});
  Run(Web_Cast, {"127.0.0.1", host.port()});
  EXPECT_EQ(host.Receive(), (Bytes{0x39, 0x30, 0x09, 0x11, 0x6D}));

  Net_Config().broadcastAddress = 0x7FFFFFFFu;  // 127.255.255.255
  UdpSink anyHost(0, 0);
  ASSERT_TRUE(anyHost.bound());
  Run(Standard_Client_Header, {23});
  Run(buffer_generate, {11, "stale bytes of a longer message"});
  Run(Net_Cast, {anyHost.port()});
  EXPECT_EQ(anyHost.Receive(), (Bytes{0x39, 0x30, 0x5E, 0x11, 0x6D}));
}

TEST_F(Discovery, LocalAddressSearchListensOnTheFirstFreePortAndBroadcastsToIt) {
  Net_Config().broadcastAddress = 0x7FFFFFFFu;
  UdpSink busy(6510, 0);
  if (!busy.bound()) GTEST_SKIP() << "port 6510 is in use on this machine";
  Value server = Run(Net_Get_Local_ip);
  ASSERT_GE(server.Real(), 0);
  UdpSink probe(6511, 0);
  EXPECT_FALSE(probe.bound()) << "the search took 6511";
  Call(bi::network_destroy, server);
}

// ---- teardown ----

TEST_F(Discovery, GameEndReleasesOnceAndLogsOnce) {
  Global(g::udp_socket) = Call(bi::network_create_socket, 1);
  Value socket = Global(g::udp_socket);
  Global(g::cl_text_list) = Call(bi::ds_list_create);
  Run(Game_End);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Destroyed packet lists", "Destroyed client lists", "Destroyed buffer",
                                               "UDP socket id is " + socket.Text(), "Destroyed UDP socket"}));
  EXPECT_EQ(Global(g::udp_socket).Get(), Value(-1));
  EXPECT_EQ(Global(g::buffer).Get(), Value(-1));
  ClearLines();
  Run(Game_End);
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(Discovery, GameEndWithoutASocketKeepsTheBuffer) {
  Value buffer = Global(g::buffer);
  Call(bi::network_destroy, Global(g::udp_socket));
  Global(g::udp_socket) = -1;
  Run(Game_End);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Destroyed packet lists"}));
  EXPECT_EQ(Global(g::buffer).Get(), buffer);
}

}  // namespace
}  // namespace gametest
