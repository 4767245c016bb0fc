// The announcer plays queued comments one (or one pair) at a time, in order.
#include "game/combat/scripts.h"
#include "hud_fixture.h"

namespace gametest {
namespace {

class HudAnnouncer : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    level = InstanceOf(BareController());
    announcer = InstanceOf(InstanceCreate(0, 0, obj::obj_audio_commentary));
  }
  void Queue(double sound, double withPrevious) { Run(Audio_Add_Comment, {sound, withPrevious}); }
  // One step; returns the sounds started in it.
  std::vector<double> Step() {
    size_t before = Recorded().sounds.size();
    As(announcer, [] { ksc_Object_obj_audio_commentary_Step_0(SelfInstance(), SelfInstance()); });
    std::vector<double> started;
    for (size_t i = before; i < Recorded().sounds.size(); ++i) {
      EXPECT_EQ(Recorded().sounds[i][0], 7);  // the interface emitter
      EXPECT_EQ(Recorded().sounds[i][2], 0);  // not looping
      started.push_back(Recorded().sounds[i][1]);
    }
    return started;
  }
  void Playing(std::set<double> sounds) { Recorded().playing = std::move(sounds); }

  CInstance* level = nullptr;
  CInstance* announcer = nullptr;
};

using Started = std::vector<double>;

TEST_F(HudAnnouncer, APairPlaysTogetherAndTheNextWaitsForBoth) {
  Queue(1, 0);
  Queue(2, 1);
  Queue(3, 0);
  Playing({1, 2});
  EXPECT_EQ(Step(), (Started{1, 2}));
  EXPECT_EQ(Step(), Started{});
  Playing({2});
  EXPECT_EQ(Step(), Started{});  // frees channel 1
  EXPECT_EQ(Step(), Started{});
  Playing({});
  EXPECT_EQ(Step(), Started{});  // frees channel 2
  Playing({3});
  EXPECT_EQ(Step(), Started{3});
}

TEST_F(HudAnnouncer, AFlagOnTheHeadPairsNothing) {
  Queue(1, 1);
  EXPECT_EQ(Step(), Started{1});  // alone, though flagged
  Queue(2, 1);                    // queued while 1 sounds: waits and then plays alone
  Queue(3, 0);
  EXPECT_EQ(Step(), Started{});  // 1 is not playing: its channel is freed
  EXPECT_EQ(Step(), Started{2});
  EXPECT_EQ(Step(), Started{});
  EXPECT_EQ(Step(), Started{3});
}

TEST_F(HudAnnouncer, ALongBurstPlaysCompletelyInOrder) {
  for (int s = 1; s <= 10; ++s) Queue(s, 0);
  Started all;
  for (int i = 0; i < 40; ++i) {
    Started now = Step();
    all.insert(all.end(), now.begin(), now.end());
  }
  EXPECT_EQ(all, (Started{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  As(announcer, [] { EXPECT_EQ(ListSize(Self(v::comments)), Value(0)); });
}

TEST_F(HudAnnouncer, NothingIsQueuedOutsideAMatchOrWhileItEnds) {
  As(level, [] { Self(v::kill) = 1; });
  Queue(1, 0);
  EXPECT_EQ(Step(), Started{});
  As(level, [] { Self(v::kill) = 0; });
  Queue(2, 0);
  EXPECT_EQ(Step(), Started{2});
}

}  // namespace
}  // namespace gametest
