// The mine table kept in agreement through message 117, mine counts for the
// radar, trigger points, and the square test.
#include <vector>

#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/mines/scripts.h"
#include "game_fixture.h"

namespace gametest {
namespace {

// Every copy in these tests is one of these three computers. SetUp lists all of them in
// cl_comp_name, so a host's message has exactly two other computers to reach.
constexpr double kHost = 100, kClientA = 200, kClientB = 300;
// The mine table is a set of parallel lists: one index across all of them is one mine. Both SetUp
// and Rows loop over this array, so a column left out here is neither created nor compared.
constexpr v::Instance kMineLists[] = {v::mine_comp_name, v::mine_x,          v::mine_y,      v::mine_speed,
                                      v::mine_color,     v::mine_color_time, v::mine_static, v::mine_created,
                                      v::mine_unique_id, v::mine_audio,      v::mine_ring};
// Messages waiting for confirmation, held on the controller as parallel lists with one entry per
// recipient.
constexpr v::Instance kPendingLists[] = {v::imp_message_id, v::imp_time_last_sent, v::imp_time_wait,
                                         v::imp_time_try,   v::imp_time_max_tries, v::imp_comp_name,
                                         v::imp_values_num, v::imp_values_array,   v::imp_confirmed};
// These lists sit on the mines instance too, but they are no part of the mine table, so Rows
// leaves them out.
constexpr v::Instance kQueueLists[] = {v::queue_x, v::queue_y, v::queue_tested, v::queue_own_explosion};

// Gives each test empty lists on a controller and a mines instance, plus a radar. Tests run the
// scripts through Run and then read the results back from those lists.
class Mines : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    As(self, [&] {
      Global(g::packet_max_number) = 20000;
      Global(g::last_packet_number) = 41;
      Global(g::cl_comp_name) = Call(bi::ds_list_create);
      for (double comp : {kHost, kClientA, kClientB}) Call(bi::ds_list_add, Global(g::cl_comp_name), comp);
      controller = InstanceOf(BareController());
      mines = InstanceOf(InstanceCreate(0, 0, obj::obj_mines));
      radar = InstanceOf(InstanceCreate(0, 0, obj::obj_radar));
    });
    As(controller, [] {
      for (v::Instance list : kPendingLists) Self(list) = Call(bi::ds_list_create);
      // Starting from 0 makes a client's first request carry id 1.
      Self(v::important_id_client_side) = 0;
    });
    As(mines, [] {
      for (v::Instance list : kMineLists) Self(list) = Call(bi::ds_list_create);
      for (v::Instance list : kQueueLists) Self(list) = Call(bi::ds_list_create);
    });
  }
  // Chooses which computer this copy plays and whether it is the host. SetUp sets neither, so call
  // it before any script that depends on the role.
  void Me(double computer, bool host) {
    As(self, [&] {
      Global(g::computer_name) = computer;
      Global(g::iamserver) = host ? 1 : 0;
    });
  }
  // Returns a copy, which stays valid as a snapshot after later scripts change the list.
  std::vector<Value> Column(CInstance* owner, v::Instance list) {
    std::vector<Value> out;
    As(owner, [&] { out = ListValues(Self(list)); });
    return out;
  }
  // Turns the columns into one vector per mine, values in kMineLists order, with the row count
  // taken from mine_unique_id.
  std::vector<std::vector<Value>> Rows() {
    std::vector<std::vector<Value>> rows(Column(mines, v::mine_unique_id).size());
    for (v::Instance list : kMineLists) {
      const auto column = Column(mines, list);
      // A column that is too short is padded with an empty Value, so a list that missed an add
      // shows up as a difference instead of an out-of-range read.
      for (size_t r = 0; r < rows.size(); ++r) rows[r].push_back(r < column.size() ? column[r] : Value());
    }
    return rows;
  }
  CInstance *controller = nullptr, *mines = nullptr, *radar = nullptr;
};

TEST_F(Mines, TheHostMakesTheRowAndTellsEveryClientUnderOnePacketNumber) {
  Me(kHost, true);
  ClockMs() = 5000;
  // The position is stored in whole pixels: 100.6 becomes 101 and 200.2 becomes 200.
  Run(Mine_Create, {100.6, 200.2, kClientA, 7, 0});
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Column(mines, v::mine_comp_name), std::vector<Value>{Value(kClientA)});
  EXPECT_EQ(Column(mines, v::mine_x), std::vector<Value>{Value(101)});
  EXPECT_EQ(Column(mines, v::mine_y), std::vector<Value>{Value(200)});
  EXPECT_EQ(Column(mines, v::mine_created), std::vector<Value>{Value(5000)});
  EXPECT_EQ(Column(mines, v::mine_ring), std::vector<Value>{Value(1)});
  // The host does not send to itself, but the mine's owner is told like any other client.
  EXPECT_EQ(Column(controller, v::imp_comp_name), (std::vector<Value>{kClientA, kClientB}));
  const auto packets = Column(controller, v::imp_message_id);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0], packets[1]);
  // The same id again (a repeated message) makes no second row.
  Run(Mine_Create, {300, 300, kClientA, 7, 0});
  EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(Mines, AClientOnlyAsksAndMakesTheRowWhenTheHostAnswers) {
  Me(kClientA, false);
  // The last argument 1 marks a request: it queues a message and adds no row. The calls with 0
  // carry the mine's id and do add one.
  Run(Mine_Create, {100.5, 50.5, kClientA, 0, 1});
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Column(controller, v::imp_message_id), std::vector<Value>{Value(1)});
  for (int i = 0; i < 2; ++i) Run(Mine_Create, {100, 50, kClientA, 12, 0});  // 117 arrives twice
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Column(mines, v::mine_x), std::vector<Value>{Value(100)});
}

TEST_F(Mines, DestroyingAMineKeepsTheOtherRowsAndRefreshesOnlyOwnCounts) {
  Me(kClientA, false);
  Run(Mine_Create, {10, 10, kClientA, 1, 0});
  Run(Mine_Create, {20, 20, kClientB, 2, 0});
  Run(Mine_Create, {30, 30, kClientA, 3, 0});
  const auto before = Rows();
  // 99 is a marker that no count of three mines could produce, so finding it later proves the
  // display was not rewritten.
  As(radar, [] { Self(v::mine_display) = 99; });
  Run(Mine_Destroy, {2});  // another player's mine
  EXPECT_EQ(Rows(), (std::vector<std::vector<Value>>{before[0], before[2]}));
  As(self, [] {
    // The caller is left with the removed mine's position and owner, here those of id 2.
    EXPECT_EQ(Self(v::_m_x), Value(20));
    EXPECT_EQ(Self(v::gget_mine_name), Value(kClientB));
  });
  As(radar, [] { EXPECT_EQ(Self(v::mine_display), Value(99)); });
  Run(Mine_Destroy, {1});
  // Ids 1 and 3 were this computer's own; with 1 gone, the refreshed count is 1.
  As(radar, [] { EXPECT_EQ(Self(v::mine_display), Value(1)); });
  Run(Mine_Destroy, {42});  // unknown id
  EXPECT_EQ(Rows().size(), 1u);
  As(self, [] {
    // An unknown id removes nothing and overwrites the previous mine's details with -1, while the
    // id asked for is kept.
    EXPECT_EQ(Self(v::_m_x), Value(-1));
    EXPECT_EQ(Self(v::gget_mine_name), Value(-1));
    EXPECT_EQ(Self(v::gget_mine_id), Value(42));
  });
  EXPECT_EQ(Run(Mine_Count, {kClientA}), Value(1));
  EXPECT_EQ(Run(Mine_Count, {kHost}), Value(0));
  // ret_mines holds the result of the latest count, the host's 0, not the 1 before it.
  As(self, [] { EXPECT_EQ(Self(v::ret_mines), Value(0)); });
}

TEST_F(Mines, TriggerPointsAreQueuedUntested) {
  Run(Mine_Queue_Possible_Collision, {5, 6, 1});
  Run(Mine_Queue_Possible_Collision, {7, 8, 0});
  EXPECT_EQ(Column(mines, v::queue_x), (std::vector<Value>{5, 7}));
  EXPECT_EQ(Column(mines, v::queue_y), (std::vector<Value>{6, 8}));
  // Each call appends to all four lists, so one index is one trigger point, and its tested flag
  // starts at 0.
  EXPECT_EQ(Column(mines, v::queue_tested), (std::vector<Value>{0, 0}));
  EXPECT_EQ(Column(mines, v::queue_own_explosion), (std::vector<Value>{1, 0}));
}

// The square is centred on 100,100, so a half side of 10 covers 90 to 110 on both axes. Near 110
// neighbouring floats lie about 0.0000076 apart: 110.000001 rounds to 110 and counts as inside,
// while 110.001 stays distinct and falls outside.
TEST_F(Mines, SquareEdgesAreInsideInSinglePrecision) {
  const struct {
    double px, py, half, inside;
  } cases[] = {
      {110, 90, 10, 1},                             // corner
      {110.001, 100, 10, 0},                        // just outside
      {110.000001, 100, 10, 1},                     // differs from the edge only below single precision
      {100, 100, 0, 1},                             // a point square holds its centre
      {100.01, 100, 0, 0},      {100, 100, -1, 0},  // a negative half side holds nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(In_Square, {100, 100, c.px, c.py, c.half}), Value(c.inside))
        << c.px << "," << c.py << " half " << c.half;
  }
}

}  // namespace
}  // namespace gametest
