// The server browser: its start-up state and socket, its Step's network work
// (LAN broadcasts, the master server's list request, punch-through) and its
// reading of the master server's answers, with the web requests, broadcasts
// and music captured and every datagram sent to 127.0.0.1.
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/lobby/scripts.h"
#include "game/net_core/scripts.h"
#include "lobby_fixture.h"
#include "runner/world/object.h"

namespace gametest {
namespace {

// Fixture that opens one browser instance and drives it by hand. Nothing runs between a test's own
// calls: Step and Answer raise one event each, so state planted with Put or SetConnection is what
// that event sees. The networking and captures set up here must be in place before Open, since
// Create already uses them.
class Browser : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    CaptureLobbyOutside();
    // The request address is these parts joined in order, server, folder, then script. db_pos
    // follows as the cl_id parameter, so 7 here ends up as "cl_id=7" in the list request.
    Global(g::master_server) = "http://127.0.0.1";
    Global(g::web_files_location) = "/santa/";
    Global(g::web_find_servers) = "find_available_servers.php";
    Global(g::web_check_cluster_reply) = "cluster_reply.php";
    Global(g::web_master_ip) = "127.0.0.1";
    Global(g::web_master_port) = 8525;
    Global(g::db_pos) = 7;
  }
  void Open() {
    browser = InstanceOf(InstanceCreate(0, 0, obj::obj_serverlist));
    Put(v::networking_on, 1);  // as after the first Step
  }
  Value Get(v::Instance var) { return Of(browser, var).Get(); }
  void Put(v::Instance var, const Value& value) { Of(browser, var) = value; }
  // Entry 1 of list_default picks the kind of search. With 1 the Step broadcasts on the LAN, with
  // 2 it searches nowhere, and a test that leaves the entry alone gets the internet request.
  void SetConnection(int type) { Of(browser, v::list_default).Set(1, type); }
  void Step() { PerformEventOnInstance(browser, browser, kEventStep, 0); }
  // Delivers one web answer: HttpEvent prepares the event's data, Other event 62 is the HTTP event
  // that reads it, and the load is reset to -1 afterwards so that a later event cannot read this
  // answer again.
  void Answer(const Value& id, const Value& status, const Value& result) {
    HttpEvent(id, status, result);
    PerformEventOnInstance(browser, browser, kEventOther, 62);
    Async_SetLoad(-1);
  }
  // The punch table is a set of parallel lists, one per column, with a host at the same index in
  // each. The length of the id column therefore gives the number of rows.
  int32_t Waiting() { return ListSize(Get(v::web_explore_db_id)); }

  CInstance* browser = nullptr;
};

TEST_F(Browser, CreateKeepsAnOpenSocketAndStartsIdleAndBusy) {
  const Value socket = Global(g::udp_socket).Get();
  // A port other than the range start 27920, and flags set to 1, so that the checks below can tell
  // a value Create kept from one it reset.
  Global(g::client_port) = 27925;
  Global(g::iamserver) = 1;
  Global(g::connected) = 1;
  Open();
  EXPECT_EQ(Global(g::udp_socket).Get(), socket);
  EXPECT_EQ(Global(g::client_port).Get(), 27925);
  EXPECT_EQ(Get(v::iudp), socket);
  EXPECT_EQ(Get(v::icomputer), 12345);
  EXPECT_EQ(Global(g::iamserver).Get(), 0);
  EXPECT_EQ(Global(g::connected).Get(), 0);
  EXPECT_EQ(Global(g::last_packet_number).Get(), -1);
  EXPECT_EQ(Get(v::false_flag), 1);
  EXPECT_EQ(Get(v::cast_count), 20);
  EXPECT_EQ(Get(v::join_server_time_max), 10000);
  EXPECT_EQ(Get(v::send_net_request), 1);
  EXPECT_TRUE(InstanceExists(obj::obj_make_master_connection));
  // The busy first Step asks nothing of the master server.
  Step();
  EXPECT_EQ(Get(v::networking_on), 1);
  EXPECT_TRUE(Captured().requests.empty());
}

TEST_F(Browser, CreateOpensTheFirstFreePortFromTheRangeStart) {
  // With the networking shut down and the socket global at -1, Create has no socket to keep and
  // must open its own.
  Net_Shutdown();
  Global(g::udp_socket) = -1;
  UdpSink holder(27920);  // another copy on this machine (or anything else) may hold it
  Open();
  const int port = Global(g::client_port).Get().Int();
  // Only a lower bound can be checked: 27920 is taken, and other programs may hold 27921 and the
  // ports after it.
  EXPECT_GE(port, 27921);
  EXPECT_EQ(Global(g::server_port).Get(), 27920);
  EXPECT_GE(Global(g::udp_socket).Get().Int(), 0);
  EXPECT_EQ(Get(v::iudp), Global(g::udp_socket).Get());
  // Binding the same port a second time must fail, which shows that the browser really holds the
  // port it reports.
  EXPECT_FALSE(UdpSink(static_cast<uint16_t>(port)).bound());
}

TEST_F(Browser, ThemeStartsOnlyFromSilence) {
  Captured().themePlaying = true;
  Open();
  EXPECT_EQ(Captured().themeStarts, 0);
  // The first browser has to go and a second be created, because the theme is started at creation
  // and not by a later Step.
  With(obj::obj_serverlist, [] { Call(bi::instance_destroy); });
  Captured().themePlaying = false;
  Open();
  EXPECT_EQ(Captured().themeStarts, 1);
}

TEST_F(Browser, InternetStepAsksForTheListOnceWithAnEmptyPunchTable) {
  Open();
  // Create leaves false_flag at 1, and a Step makes no request while it is set.
  Put(v::false_flag, 0);
  // Entry 2 of list_default is sent as the game type, so the 3 appears as "game_type=3" in the
  // address.
  Of(browser, v::list_default).Set(2, 3);
  // A stale row planted so that the zero count after the Step proves the table was emptied, not
  // merely never filled.
  ListAdd(Get(v::web_explore_db_id), 1);
  Step();
  ASSERT_EQ(Captured().requests.size(), 1u);
  EXPECT_EQ(Captured().requests[0], "http://127.0.0.1/santa/find_available_servers.php?cl_id=7&game_type=3");
  EXPECT_EQ(Waiting(), 0);
  // The browser keeps the id of its request, 70 here, and later takes a list only from the answer
  // that carries it.
  EXPECT_EQ(Get(v::get_net_servers), 70);
  Step();
  EXPECT_EQ(Captured().requests.size(), 1u);
}

TEST_F(Browser, LanSearchIsThreePassesOverTheGamePortsThenSilence) {
  Global(g::client_port) = 27925;  // the port the discovery names for answers
  Open();
  Put(v::false_flag, 0);
  SetConnection(1);
  std::vector<size_t> passEnds;
  for (int step = 0; step < 100; ++step) {
    // Comparing the count before and after each Step finds the Steps that broadcast, whatever
    // number of ports one pass covers.
    const size_t before = Captured().broadcastPorts.size();
    Step();
    if (Captured().broadcastPorts.size() != before) passEnds.push_back(static_cast<size_t>(step));
  }
  // Passes start 21 Steps apart and there are three of them. Each covers the 21 ports from 27920
  // to 27940, giving 3 x 21 = 63 broadcasts, and Steps 43 to 99 send nothing.
  EXPECT_EQ(passEnds, (std::vector<size_t>{0, 21, 42}));
  ASSERT_EQ(Captured().broadcastPorts.size(), 63u);
  EXPECT_EQ(Captured().broadcastPorts.front(), 27920);
  EXPECT_EQ(Captured().broadcastPorts[20], 27940);
  EXPECT_TRUE(Captured().requests.empty());
}

// Each half leaves one reason for silence: first a LAN search while busy, then no longer busy but
// with connection type 2.
TEST_F(Browser, BusyOrSpecifyMakesNoDiscovery) {
  Open();
  SetConnection(1);
  Step();  // busy: false_flag is 1 from Create
  Put(v::false_flag, 0);
  SetConnection(2);
  Step();
  EXPECT_TRUE(Captured().broadcastPorts.empty());
  EXPECT_TRUE(Captured().requests.empty());
}

// An answer is a row count and "|", then rows of six comma-ended fields, each row closed by "|". A
// count that disagrees with the rows refuses the whole list, as in "2|" before three rows, while a
// host name in place of an address drops just its own row. Leading white space and a seventh field
// are accepted.
TEST_F(Browser, ListAnswersFillThePunchTableOnlyWhenWellFormed) {
  struct Case {
    const char* answer;
    int waiting;
  };
  const Case cases[] = {
      {"0", 0},
      {"", 0},
      {"1|5,127.0.0.1,30000,14242,192.168.1.2,27920,|", 1},
      {"\r\n 1|5,127.0.0.1,30000,14242,192.168.1.2,27920,extra,|", 1},
      {"1|5,127.0.0.1,30000,14242,192.168.1.2,27920,", 0},  // no final "|"
      {"2|5,127.0.0.1,1,2,10.0.0.1,3,|6,127.0.0.2,1,2,10.0.0.1,3,|7,127.0.0.3,1,2,10.0.0.1,3,|", 0},
      {"2|5,master.example,1,20002,10.0.0.1,3,|6,127.0.0.2,1,20002,10.0.0.1,3,|", 1},  // host name skipped
      {"1|5,127.0.0.1,30000,14242,192.168.1.2,|", 0},                                  // five fields
      {"1|5,127.0.0.1,65530,14242,192.168.1.2,27920,|", 0},                            // punch range past 65535
      {"1|x,127.0.0.1,30000,14242,192.168.1.2,27920,|", 0},
      {"0|5,127.0.0.1,30000,14242,192.168.1.2,27920,|", 0},
  };
  Open();
  for (const Case& c : cases) {
    // Table, awaited id and wait are set afresh for each case, so no row or shortened wait carries
    // over from the one before.
    As(browser, [] { Hole_Punch_Clear({}); });
    Put(v::get_net_servers, 70);
    // Starts at 30000 so that a change shows: an answer that adds a row cuts the wait to 5000, and
    // a refused one leaves it alone.
    Put(v::cluster_send_time_max, 30000);
    Answer(70, 0, c.answer);
    EXPECT_EQ(Waiting(), c.waiting) << c.answer;
    EXPECT_EQ(Get(v::cluster_send_time_max), c.waiting ? 5000 : 30000) << c.answer;
  }
  // The row as the punch-through reads it.
  As(browser, [] { Hole_Punch_Clear({}); });
  // A fixed clock makes the row's deadline exact: 2000000 + 3000 ms = 2003000.
  ClockMs() = 2000000;
  Answer(70, 0, "1|5,127.0.0.1,30000,14242,192.168.1.2,27920,|");
  auto cell = [&](v::Instance list) { return ListGet(Get(list), 0); };
  EXPECT_EQ(cell(v::web_explore_db_id), 5);
  EXPECT_EQ(cell(v::web_explore_ip), "127.0.0.1");
  EXPECT_EQ(cell(v::web_explore_port), 30000);
  EXPECT_EQ(cell(v::web_explore_name), 14242);
  EXPECT_EQ(cell(v::web_explore_pr_ip), "192.168.1.2");
  EXPECT_EQ(cell(v::web_explore_pr_pt), 27920);
  EXPECT_EQ(cell(v::web_explore_time_max), 2003000);
  EXPECT_EQ(cell(v::web_explore_first), 1);
}

// A list of 500 hosts fills the punch table's sixteen rows and no more.
TEST_F(Browser, AHugeListFillsAtMostSixteenRows) {
  Open();
  std::string answer = "500|";
  for (int i = 0; i < 500; ++i) {
    // Every row is well formed and its ports stay below 30500 and 20500, so no row is dropped for
    // its content and the table's size alone sets the limit.
    answer += std::to_string(i) + ",127.0.0.3," + std::to_string(30000 + i) + "," + std::to_string(20000 + i) +
              ",10.0.0.1,27920,|";
  }
  Put(v::get_net_servers, 70);
  Answer(70, 0, answer.c_str());
  EXPECT_EQ(Waiting(), 16);
}

// Each answer holds a row that would normally be added. The first has the wrong id, the second a
// failed status, and the last arrives with kill set.
TEST_F(Browser, AnswersOfOtherRequestsOrFailedOnesChangeNothing) {
  Open();
  Put(v::get_net_servers, 70);
  Answer(71, 0, "1|5,127.0.0.1,30000,14242,192.168.1.2,27920,|");
  Answer(70, -1, "1|5,127.0.0.1,30000,14242,192.168.1.2,27920,|");
  EXPECT_EQ(Waiting(), 0);
  Put(v::kill, 1);
  Put(v::networking_on, 1);
  Answer(70, 0, "1|5,127.0.0.1,30000,14242,192.168.1.2,27920,|");
  EXPECT_EQ(Waiting(), 0);
}

TEST_F(Browser, AHostReachedBeforeGetsADirectProbe) {
  UdpSink host;
  ASSERT_TRUE(host.bound());
  Open();
  Put(v::networking_on, 1);
  Put(v::get_net_servers, 70);
  const std::string port = std::to_string(host.port());
  // Hosts reached earlier are remembered as "address:port" text, so the entry must match the
  // second and third fields of the row exactly. A match sends a probe at once and adds no row to
  // the table.
  ListAdd(Get(v::successful_punches), "127.0.0.1:" + port);
  Answer(70, 0, "1|5,127.0.0.1," + port + ",14242,192.168.1.2,27920,|");
  EXPECT_EQ(Waiting(), 0);
  auto datagram = host.Receive();
  ASSERT_TRUE(datagram);
  // The id is sent low byte first: 12345 is 0x3039, so 0x39 comes before 0x30.
  EXPECT_EQ(*datagram, (Bytes{0x39, 0x30, 9}));  // 12345, then message 9
}

TEST_F(Browser, RefreshAndPortUpdateAnswers) {
  Open();
  Put(v::networking_on, 1);
  // Create leaves this at 1, so it is cleared first. Otherwise the later 1 would not show that the
  // "1" answer asked for a new list.
  Put(v::send_net_request, 0);
  Put(v::game_highlighted, 2);
  ListAdd(Get(v::list_ip), "127.0.0.1");
  Put(v::refresh_stay_alive, 80);
  Answer(80, 0, "0");
  EXPECT_EQ(Get(v::send_net_request), 0);
  EXPECT_EQ(ListSize(Get(v::list_ip)), 1);
  // The answer "1" means the shown list is out of date: the rows and the highlight are dropped
  // together, so the highlight cannot point at a row that is gone, and a new request is due.
  Answer(80, 0, "1");
  EXPECT_EQ(Get(v::send_net_request), 1);
  EXPECT_EQ(Get(v::game_highlighted), -1);
  EXPECT_EQ(ListSize(Get(v::list_ip)), 0);

  MakeConsole();
  Put(v::client_update_server_port, 81);
  Answer(81, 0, "");
  EXPECT_TRUE(ConsoleLines().empty());
  Answer(81, 0, "Port updated");
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"Port updated"}));
}

TEST_F(Browser, DestroyFreesItsListsAndOpensTheMenuOnlyAfterBack) {
  Open();
  // The list's id is copied first, because the variable cannot be read once the instance is
  // destroyed. The 2 passed to ds_exists is the type number for lists.
  const Value punches = Get(v::successful_punches);
  With(obj::obj_serverlist, [] { Call(bi::instance_destroy); });
  EXPECT_FALSE(IsSet(Call(bi::ds_exists, punches, 2)));
  EXPECT_FALSE(InstanceExists(obj::obj_main_menu));
}

// The list's panel, drawn at (6, 82), reaches down past the Back button
// below the list (top 575, 66 high): its frame, 2 pixels in from the
// picture's edge and 3 wide, runs under the button's foot and stays on the
// 650-pixel screen, so the button stands on the panel and not across its
// frame.
TEST_F(Browser, TheListPanelHoldsTheBackButton) {
  constexpr double kPanelTop = 82, kFrameInset = 2 + 3, kBackFoot = 575 + 66, kScreenHeight = 650;
  LoadDrawResources();
  const double foot = kPanelTop + Call(bi::background_get_height, bg::bg_serverlist).Real();
  FreeDrawResources();
  // Together the two checks allow a foot from 646 to 650: 641 + 5 for the inset and frame, up to
  // the screen's edge. With the top at 82 the picture must be 564 to 568 pixels high.
  EXPECT_GE(foot - kFrameInset, kBackFoot);
  EXPECT_LE(foot, kScreenHeight);
}

}  // namespace
}  // namespace gametest
