#include <string>
#include <vector>

#include "tests/support/core_tables.h"
#include "runner/core/with.h"
#include "tests/core/fake_instances.h"
#include "tests/core/value_test_support.h"

namespace {

class With : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    EditCoreHost([this](CoreHostInterface& h) { h.instances = &dir; });
    for (FakeObject* o : {&a, &b, &c, &caller, &other}) dir.room.push_back(o);
    dir.objects[3].list = {&a, &b, &c};
    dir.objects[8] = {};
  }
  void TearDown() override {
    EditCoreHost([](CoreHostInterface& h) { h.instances = nullptr; });
    ExpectMemoryBack();  // every list the statements made was released
    ValueTest::TearDown();
  }

  // Runs a with-statement the way compiled code does, recording (self, other)
  // for each pass, and checks that self and other are restored afterwards.
  std::vector<std::pair<FakeObject*, FakeObject*>> Run(int32_t target, int32_t* passes = nullptr) {
    std::vector<std::pair<FakeObject*, FakeObject*>> visits;
    CInstance* self = caller.AsInstance();
    CInstance* otherInst = other.AsInstance();
    WithIterator it;
    int32_t n = VXWithBegin(&it, &self, &otherInst, target);
    if (passes) *passes = n;
    if (n > 0) {
      do {
        visits.emplace_back(Fake(self), Fake(otherInst));
      } while (VXWithNext(&it, &self));
    }
    VXWithEnd(&it, &self, &otherInst);
    EXPECT_EQ(self, caller.AsInstance());
    EXPECT_EQ(otherInst, other.AsInstance());
    return visits;
  }

  FakeDirectory dir;
  FakeObject a{100001, 3}, b{100002, 3}, c{100003, 3}, caller{100010, 1}, other{100011, 2};
};

using Visits = std::vector<std::pair<FakeObject*, FakeObject*>>;

TEST_F(With, ObjectInstancesAreVisitedLastToFirstWithOtherAsTheOldSelf) {
  int32_t passes = 0;
  EXPECT_EQ(Run(3, &passes), (Visits{{&c, &caller}, {&b, &caller}, {&a, &caller}}));
  EXPECT_EQ(passes, 3);
}

TEST_F(With, TargetsWithoutInstancesRunNothing) {
  struct Case {
    int32_t target;
    int32_t passes;
  } cases[] = {
      {-4, -1},    {-5, -1}, {-7, -1},  // noone, global, local
      {-8, 0},                          // another negative target
      {8, 0},                           // an object without instances
      {9, 0},                           // no such object
      {100099, 0},                      // no such instance
  };
  for (const Case& k : cases) {
    int32_t passes = 99;
    EXPECT_TRUE(Run(k.target, &passes).empty()) << k.target;
    EXPECT_EQ(passes, k.passes) << k.target;
  }
}

TEST_F(With, SelfOtherAllAndOneInstance) {
  EXPECT_EQ(Run(-1), (Visits{{&caller, &caller}}));
  EXPECT_EQ(Run(-6), (Visits{{&caller, &caller}}));
  EXPECT_EQ(Run(-2), (Visits{{&other, &caller}}));
  EXPECT_EQ(Run(100002), (Visits{{&b, &caller}}));
  b.destroyed = true;
  EXPECT_TRUE(Run(100002).empty());
  c.deactivated = true;
  EXPECT_TRUE(Run(100003).empty());
  EXPECT_EQ(Run(-3), (Visits{{&other, &caller}, {&caller, &caller}, {&a, &caller}}));
}

TEST_F(With, QueuedInstancesJoinOnceAndTheSnapshotIgnoresLaterChanges) {
  FakeObject changed{100020, 3}, activated{100021, 3};
  dir.objects[3].pendingChange = {&changed, &b};  // b is already in the object's list
  dir.objects[3].pendingActivation = {&activated, &changed};
  Visits visits;
  CInstance* self = caller.AsInstance();
  CInstance* otherInst = other.AsInstance();
  WithIterator it;
  ASSERT_EQ(VXWithBegin(&it, &self, &otherInst, 3), 5);
  do {
    visits.emplace_back(Fake(self), Fake(otherInst));
    dir.objects[3].list.clear();  // the body destroying instances does not disturb the walk
  } while (VXWithNext(&it, &self));
  EXPECT_FALSE(VXWithNext(&it, &self));  // stays at the end
  VXWithEnd(&it, &self, &otherInst);
  EXPECT_EQ(visits, (Visits{{&activated, &caller}, {&changed, &caller}, {&c, &caller}, {&b, &caller}, {&a, &caller}}));
}

TEST_F(With, NestedStatementsRestoreTheirOwnSelfAndOther) {
  std::vector<std::string> trace;
  CInstance* self = caller.AsInstance();
  CInstance* otherInst = other.AsInstance();
  WithIterator outer;
  if (VXWithBegin(&outer, &self, &otherInst, 3) > 0) {
    do {
      FakeObject* outerSelf = Fake(self);
      WithIterator inner;
      if (VXWithBegin(&inner, &self, &otherInst, -2) > 0) {  // with (other): back to the caller
        do {
          trace.push_back(std::to_string(Fake(self)->id) + "<-" + std::to_string(Fake(otherInst)->id));
        } while (VXWithNext(&inner, &self));
      }
      VXWithEnd(&inner, &self, &otherInst);
      EXPECT_EQ(Fake(self), outerSelf);
      EXPECT_EQ(otherInst, caller.AsInstance());
    } while (VXWithNext(&outer, &self));
  }
  VXWithEnd(&outer, &self, &otherInst);
  EXPECT_EQ(trace, (std::vector<std::string>{"100010<-100003", "100010<-100002", "100010<-100001"}));
}

// Self and other with no such instance run the body once: with (other) on a
// missing other runs it with no self and the old self as other; with (self)
// on a missing self keeps no self, and other becomes that missing self too.
TEST_F(With, SelfOrOtherWithoutAnInstanceRunsTheBodyOnce) {
  struct Case {
    int32_t target;
    FakeObject* self;  // before the statement (null: none)
    FakeObject* other;
    FakeObject* bodySelf;
    FakeObject* bodyOther;
  } cases[] = {
      {-2, &caller, nullptr, nullptr, &caller}, {-2, nullptr, nullptr, nullptr, nullptr},
      {-1, nullptr, &other, nullptr, nullptr},  {-6, nullptr, &other, nullptr, nullptr},
      {-1, nullptr, nullptr, nullptr, nullptr},
  };
  auto instance = [](FakeObject* o) { return o ? o->AsInstance() : nullptr; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    CInstance* self = instance(c.self);
    CInstance* otherInst = instance(c.other);
    WithIterator it;
    ASSERT_EQ(VXWithBegin(&it, &self, &otherInst, c.target), 1);
    EXPECT_EQ(self, instance(c.bodySelf));
    EXPECT_EQ(otherInst, instance(c.bodyOther));
    EXPECT_FALSE(VXWithNext(&it, &self)) << "one pass";
    VXWithEnd(&it, &self, &otherInst);
    EXPECT_EQ(self, instance(c.self));
    EXPECT_EQ(otherInst, instance(c.other));
  }
}

TEST_F(With, NoDirectoryMeansNoInstances) {
  EditCoreHost([](CoreHostInterface& h) { h.instances = nullptr; });
  EXPECT_TRUE(Run(3).empty());
  EXPECT_TRUE(Run(-3).empty());
  EXPECT_EQ(Run(-1), (Visits{{&caller, &caller}}));
}

}  // namespace
