// Event passes while a handler changes what they walk: the per-event object
// lists and the collision pairs rebuilt by the object built-ins
// (object_set_parent, object_add, object_delete), instances made and
// destroyed on top of that, the objects the draw events ask about, and a
// timeline's moments changed by its moments.
// Each row's change is made by one instance on its first visit; the pass then
// goes on in the list as rebuilt, after the object it was at.
#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>

#include "runner/core/with.h"
#include "runner/world/frame.h"
#include "runner/world/timeline.h"
#include "runner/world/world_lifetime.h"
#include "world_fixture.h"

using namespace wt;

namespace {

// What the object built-ins do to the object table, each followed by the
// rebuild of the per-event lists they end with.
void SetParent(int index, int parent) {
  CObject* o = Object_Find(index);
  o->parentIndex = parent;
  o->parent = Object_Find(parent);
  Object_Lists_Build();
}
int AddObject() {
  const int index = Object_Count();
  auto* o = new CObject();
  o->name = "added";
  Object_Set(index, o);
  Object_Lists_Build();
  return index;
}
void DeleteObject(int index) {
  Object_Set(index, nullptr);
  Object_Lists_Build();
}

// ---- the per-event object lists ----

// The objects in index order: early has the stage's event and heir inherits
// it; stray has none; spare has it but no instances (so it may be deleted);
// plain, the last listed, has it and two instances. The list holds four
// objects (as many as its storage), so one more moves it.
constexpr int kEarly = 0, kHeir = 1, kStray = 2, kSpare = 3, kPlain = 4;
constexpr int A = 100001, C = 100002, F = 100003, D = 100004, E = 100005;

// The fixture's instance_create and instance_destroy, for the tables.
class Passes : public WorldTest {
 public:
  using WorldTest::Destroy;
  using WorldTest::Spawn;
};

struct Stage {
  const char* name;
  int type, subtype;
  void (*prepare)();  // makes every instance due for the event
  void (*run)();
  void (*visited)(CInstance*);  // what every handler does: due again at a second visit
};

void Nothing() {}
void Unchanged(CInstance*) {}
void Rearm(CInstance* self) { self->SetAlarm(0, 1); }
void StepStage() { HandleStep(kStepNormal); }
void AlarmsDue() {
  for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) i->SetAlarm(0, 1);
}
void ViewZero() {
  g_WorldGame.room->viewsEnabled = true;
  RoomView& v = *g_WorldGame.room->views[0];
  v.visible = true;
  v.xview = v.yview = 0;
  v.wview = v.hview = 100;
}

// Every instance stands at (-50, -50): outside the room and outside view 0.
const Stage kStages[] = {
    {"Step", kEventStep, kStepNormal, Nothing, StepStage, Unchanged},
    {"Alarm", kEventAlarm, 0, AlarmsDue, HandleAlarm, Rearm},
    {"OutsideRoom", kEventOther, kOtherOutsideRoom, Nothing, HandleOther, Unchanged},
    {"OutsideView", kEventOther, kOtherOutsideView0, ViewZero, HandleOther, Unchanged},
};

struct Visit {
  int owner, self;
};

struct ListChange {
  const char* name;
  int by;  // the instance that makes the change
  void (*make)();
  std::vector<Visit> visits;
};

const ListChange kListChanges[] = {
    {"LaterObjectComesToInherit",
     A,
     [] { SetParent(kStray, kEarly); },
     {{kEarly, A}, {kEarly, C}, {kEarly, F}, {kPlain, D}, {kPlain, E}}},
    {"AddedObjectGetsAParentWithTheEvent",
     A,
     [] { SetParent(AddObject(), kEarly); },
     {{kEarly, A}, {kEarly, C}, {kPlain, D}, {kPlain, E}}},
    {"EarlierObjectComesToInheritAndWaitsForTheNextPass",
     D,
     [] { SetParent(kStray, kEarly); },
     {{kEarly, A}, {kEarly, C}, {kPlain, D}, {kPlain, E}}},
    {"LaterObjectStopsInheriting", A, [] { SetParent(kHeir, -1); }, {{kEarly, A}, {kPlain, D}, {kPlain, E}}},
    {"LaterObjectDeleted", A, [] { DeleteObject(kSpare); }, {{kEarly, A}, {kEarly, C}, {kPlain, D}, {kPlain, E}}},
    {"InstancesMadeAndDestroyedAsTheListMoves",
     A,
     [] {
       Passes::Spawn(-50, -50, kPlain);
       Passes::Destroy(Instance_Find(E));
       SetParent(kStray, kEarly);
     },
     {{kEarly, A}, {kEarly, C}, {kEarly, F}, {kPlain, D}}},
};

class ListChanges : public Passes, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(ListChanges, PassGoesOnInTheRebuiltListAfterTheObjectItWasAt) {
  const Stage& stage = kStages[std::get<0>(GetParam())];
  const ListChange& change = kListChanges[std::get<1>(GetParam())];
  Obj(kEarly, "early");
  Obj(kHeir, "heir", kEarly);
  Obj(kStray, "stray");
  Obj(kSpare, "spare");
  Obj(kPlain, "plain");
  bool made = false;
  for (int o : {kEarly, kSpare, kPlain}) {
    On(o, stage.type, stage.subtype, [&](CInstance* self, CInstance*) {
      stage.visited(self);
      if (self->id != change.by || made) return;
      made = true;
      change.make();
    });
  }
  Room(0, {{kEarly, A, -50, -50},
           {kHeir, C, -50, -50},
           {kStray, F, -50, -50},
           {kPlain, D, -50, -50},
           {kPlain, E, -50, -50}});
  Order({0});
  StartGame();
  ASSERT_EQ(Object_EventList(stage.type, stage.subtype), (std::vector<int32_t>{kEarly, kHeir, kSpare, kPlain}));
  stage.prepare();
  Log().clear();
  stage.run();
  std::vector<Entry> expected;
  for (const Visit& v : change.visits) expected.push_back({stage.type, stage.subtype, v.owner, v.self});
  EXPECT_EQ(Text(Log()), Text(expected));
}

INSTANTIATE_TEST_SUITE_P(Stages, ListChanges,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kStages))),
                                            ::testing::Range(0, static_cast<int>(std::size(kListChanges)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return std::string(kStages[std::get<0>(info.param)].name) + "_" +
                                  kListChanges[std::get<1>(info.param)].name;
                         });

// ---- the collision pairs ----

// shot meets target and heir inherits that; own has its own collision with
// target; loose has none. The pairs are (shot, target), (heir, target) and
// (own, target), and every instance overlaps target's.
constexpr int kShot = 0, kTarget = 1, kShotHeir = 2, kOwn = 3, kLoose = 4;
constexpr int B = 100006;

struct PairChange {
  const char* name;
  void (*make)();
  std::vector<Visit> visits;
};

const PairChange kPairChanges[] = {
    {"LaterObjectComesToInherit", [] { SetParent(kLoose, kShot); }, {{kShot, A}, {kShot, C}, {kOwn, D}, {kShot, F}}},
    {"LaterObjectStopsInheriting", [] { SetParent(kShotHeir, -1); }, {{kShot, A}, {kOwn, D}}},
    {"MorePairsThanTheListHeld",
     [] {
       SetParent(kLoose, kShot);
       SetParent(AddObject(), kShot);
     },
     {{kShot, A}, {kShot, C}, {kOwn, D}, {kShot, F}}},
};

class PairChanges : public Passes, public ::testing::WithParamInterface<int> {};

TEST_P(PairChanges, StageGoesOnInTheRebuiltPairsAfterThePairItWasAt) {
  const PairChange& change = kPairChanges[GetParam()];
  SpriteFacts box;
  box.frameCount = 1;
  box.width = box.height = 16;
  box.bboxRight = box.bboxBottom = 15;
  Draw_SetSpriteFacts(0, box);
  Obj(kShot, "shot")->spriteIndex = 0;
  Obj(kTarget, "target")->spriteIndex = 0;
  Obj(kShotHeir, "heir", kShot)->spriteIndex = 0;
  Obj(kOwn, "own")->spriteIndex = 0;
  Obj(kLoose, "loose")->spriteIndex = 0;
  On(kShot, kEventCollision, kTarget);
  On(kOwn, kEventCollision, kTarget);
  bool made = false;
  Attach(kShot, kEventCollision, kTarget, [&](CInstance* self, CInstance*) {
    if (self->id != A || made) return;
    made = true;
    change.make();
  });
  Room(0, {{kShot, A, 0, 0}, {kTarget, B, 8, 8}, {kShotHeir, C, 4, 4}, {kOwn, D, 6, 6}, {kLoose, F, 2, 2}});
  Order({0});
  StartGame();
  Log().clear();
  HandleCollision();
  std::vector<Entry> expected;
  for (const Visit& v : change.visits) expected.push_back({kEventCollision, kTarget, v.owner, v.self});
  EXPECT_EQ(Text(Log()), Text(expected));
  Draw_ClearResourceFacts();
}

INSTANTIATE_TEST_SUITE_P(Changes, PairChanges, ::testing::Range(0, static_cast<int>(std::size(kPairChanges))),
                         [](const ::testing::TestParamInfo<int>& info) { return kPairChanges[info.param].name; });

// ---- the draw events of a room drawn without a graphics library ----

// The pass keeps which objects have the Draw event; an instance changed into
// an object added during the pass is asked about anew.
TEST_F(Passes, DrawEventPassAsksAgainForAnObjectAddedDuringIt) {
  Obj(0, "drawn");
  On(0, kEventDraw, kDrawNormal, [](CInstance* self, CInstance*) {
    if (self->id != C) return;
    const int added = AddObject();
    SetParent(added, 0);
    Instance_Find(A)->ChangeObject(added);
  });
  Room(0, {{0, A}, {0, C}});
  Order({0});
  StartGame();
  Log().clear();
  DrawRoom_EventsOnly();  // from the tail: C, then A
  EXPECT_EQ(Text(Log()), Text({{kEventDraw, kDrawNormal, 0, C}, {kEventDraw, kDrawNormal, 0, A}}));
}

// ---- the with-statement on instances queued this stage ----

// Ids a with-statement on `target` visits, in the order it visits them.
std::vector<int> WithVisits(int32_t target) {
  std::vector<int> ids;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  WithIterator it;
  if (VXWithBegin(&it, &self, &other, target) > 0) {
    do {
      ids.push_back(self->id);
    } while (VXWithNext(&it, &self));
  }
  VXWithEnd(&it, &self, &other);
  return ids;
}

// An object's instance list holds its descendants' instances too; of the
// instances queued for an object change or an activation, only those now of
// the object itself are visited.
TEST_F(Passes, WithVisitsQueuedInstancesOfTheObjectItselfOnly) {
  Obj(0, "parent");
  Obj(1, "child", 0);
  Obj(2, "stranger");
  Room(0, {{1, A}, {2, B}, {1, C}});
  Order({0});
  StartGame();
  CInstance* c = Instance_Find(C);
  c->deactivated = 1;  // deactivated in an earlier stage
  Pending_QueueActivation(c);
  UpdateActiveLists();

  Instance_Find(B)->ChangeObject(1);  // queued: now a child
  c->deactivated = 0;                 // activated again: queued
  Pending_QueueActivation(c);
  EXPECT_EQ(WithVisits(0), (std::vector<int>{A}));
  EXPECT_EQ(WithVisits(1), (std::vector<int>{C, B, A}));
  // Creation is immediate: a new child is in the lists at once.
  const int created = Spawn(0, 0, 1)->id;
  EXPECT_EQ(WithVisits(0), (std::vector<int>{created, A}));
  UpdateActiveLists();
  EXPECT_EQ(WithVisits(0).size(), 4u) << "in the lists once the changes are applied";
}

// ---- a timeline's moments ----

void AddMoment(CTimeline* t, int time) {
  auto it = std::lower_bound(t->moments.begin(), t->moments.end(), time,
                             [](const TimelineMoment& m, int v) { return m.time < v; });
  t->moments.insert(it, {time, new CCode(kEventCode, false)});
}
void RemoveMoment(CTimeline* t, int time) {
  for (auto it = t->moments.begin(); it != t->moments.end(); ++it) {
    if (it->time != time) continue;
    delete it->code;
    t->moments.erase(it);
    return;
  }
}

struct MomentChange {
  const char* name;
  std::vector<int> times;
  float position, speed;
  int by;  // the moment that makes the change
  void (*make)(CTimeline*);
  std::vector<int> ran;
  float positionAfter;  // the timeline loops
};

const MomentChange kMomentChanges[] = {
    {"FirstMomentClearsTheTimeline",
     {0, 1, 2},
     0,
     3,
     0,
     [](CTimeline* t) {
       for (TimelineMoment& m : t->moments) delete m.code;
       t->moments.clear();
     },
     {0},
     3},
    {"FirstMomentDeletesTheTimeline", {0, 1, 2}, 0, 3, 0, [](CTimeline*) { Timeline_Set(0, nullptr); }, {0}, 3},
    {"MomentAddedAheadRunsInTheSameStep", {0, 2}, 0, 3, 0, [](CTimeline* t) { AddMoment(t, 1); }, {0, 1, 2}, 0},
    {"NextMomentRemoved", {0, 1, 2}, 0, 3, 0, [](CTimeline* t) { RemoveMoment(t, 1); }, {0, 2}, 0},
    {"BackwardsNextMomentRemoved", {0, 1, 2}, 2, -3, 2, [](CTimeline* t) { RemoveMoment(t, 1); }, {2, 0}, 2},
};

class MomentChanges : public Passes, public ::testing::WithParamInterface<int> {};

TEST_P(MomentChanges, StepRunsTheMomentsStillDueAfterTheOneThatRan) {
  const MomentChange& change = kMomentChanges[GetParam()];
  auto* t = new CTimeline();
  for (int time : change.times) t->moments.push_back({time, new CCode(kEventCode, false)});
  Timeline_Set(0, t);
  Obj(0, "runner");
  Room(0, {{0, A}});
  Order({0});
  StartGame();
  CInstance* a = Instance_Find(A);
  a->timeline_index = 0;
  a->timeline_running = 1;
  a->timeline_loop = 1;
  a->timeline_speed = change.speed;
  a->timeline_position = change.position;
  bool made = false;
  Attach(0, kEventTimeline, change.by, [&](CInstance*, CInstance*) {
    if (made) return;
    made = true;
    change.make(Timeline_Find(0));
  });
  Log().clear();
  HandleTimelines();
  std::vector<int> ran;
  for (const Entry& e : Log()) ran.push_back(e.subtype);
  EXPECT_EQ(ran, change.ran);
  EXPECT_EQ(a->timeline_position, change.positionAfter);
}

INSTANTIATE_TEST_SUITE_P(Changes, MomentChanges, ::testing::Range(0, static_cast<int>(std::size(kMomentChanges))),
                         [](const ::testing::TestParamInfo<int>& info) { return kMomentChanges[info.param].name; });

}  // namespace
