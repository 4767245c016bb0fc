// The physics frame: one world step with write-back and collision events for
// a pile of bodies resting on a ground, and the contact filter alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "runner/physics/physics_world.h"

namespace {

class Instance final : public PhysicsInstance {
 public:
  Instance(int32_t id, int32_t object, double x, double y) : id_(id), object_(object), x_(x), y_(y) {}
  int32_t Id() const override { return id_; }
  int32_t ObjectIndex() const override { return object_; }
  int32_t SpriteIndex() const override { return 0; }
  int32_t PathIndex() const override { return -1; }
  double X() const override { return x_; }
  double Y() const override { return y_; }
  void SetPositionDirect(double x, double y) override {
    x_ = x;
    y_ = y;
  }
  double ImageAngle() const override { return angle_; }
  void SetImageAngle(double a) override { angle_ = a; }
  double ImageXScale() const override { return 1; }
  double ImageYScale() const override { return 1; }
  void MarkBoundingBoxDirty() override {}
  bool IsMarkedOrDeactivated() const override { return false; }
  CPhysicsObject* PhysicsObject() const override { return object__; }
  void SetPhysicsObject(CPhysicsObject* o) override { object__ = o; }

 private:
  int32_t id_, object_;
  double x_, y_, angle_ = 0;
  CPhysicsObject* object__ = nullptr;
};

class Host final : public PhysicsHost {
 public:
  bool HasCurrentRoom() const override { return true; }
  CPhysicsWorld* CurrentWorld() const override { return world; }
  void SetCurrentWorld(CPhysicsWorld*) override {}
  int32_t RoomSpeed() const override { return 30; }
  PhysicsInstance* FromCInstance(CInstance*) const override { return nullptr; }
  PhysicsInstance* FindInstance(int32_t) const override { return nullptr; }
  void ActiveInstances(std::vector<PhysicsInstance*>&) const override {}
  void ObjectInstances(int32_t, std::vector<PhysicsInstance*>&) const override {}
  bool ObjectExists(int32_t o) const override { return o >= 0 && o < 2; }
  int32_t ObjectParent(int32_t) const override { return -1; }
  const char* ObjectName(int32_t) const override { return "obj"; }
  const ObjectPhysicsSettings* ObjectPhysics(int32_t) const override { return nullptr; }
  bool SpriteExists(int32_t) const override { return true; }
  const std::vector<PhysicsCollisionPair>& CollisionPairs() const override { return pairs; }
  void PerformCollisionEvent(PhysicsInstance*, PhysicsInstance*, int32_t) override { ++events; }
  bool FollowPath(PhysicsInstance*) override { return false; }
  void PerformEndOfPath(PhysicsInstance*) override {}
  PhysicsBufferSink* LookupBuffer(int32_t) override { return nullptr; }
  bool ListReals(int32_t, std::vector<double>&) override { return false; }
  bool SpriteFrame(int32_t, int32_t, ParticleSpriteFrame*) override { return false; }
  void ReportError(const char*, bool) override {}
  void DebugPrint(const char*) override {}

  CPhysicsWorld* world = nullptr;
  std::vector<PhysicsCollisionPair> pairs{{0, 1}, {0, 0}};
  int64_t events = 0;
};

void BM_PhysicsFrame(benchmark::State& state) {
  Host host;
  Physics_SetHost(&host);
  {
    CPhysicsWorld world(0.1f, 30);
    host.world = &world;
    std::vector<std::unique_ptr<Instance>> instances;
    auto bind = [&](Instance* i, float hw, float hh, float density) {
      CPhysicsFixture f(0);
      f.SetBoxShape(hw * 0.1f, hh * 0.1f);
      f.density = density;
      world.BindFixture(&f, i, 0, 0);
    };
    instances.push_back(std::make_unique<Instance>(100000, 1, 0, 400));
    bind(instances.back().get(), 2000, 20, 0);
    const int n = static_cast<int>(state.range(0));
    for (int k = 0; k < n; ++k) {
      instances.push_back(std::make_unique<Instance>(100001 + k, 0, (k % 40) * 22.0 - 440, 370 - (k / 40) * 22.0));
      bind(instances.back().get(), 10, 10, 1);
    }
    for (int k = 0; k < 60; ++k) world.Update(30, false);  // let the pile settle
    for (auto _ : state) world.Update(30, false);
    state.counters["events/frame"] =
        benchmark::Counter(static_cast<double>(host.events), benchmark::Counter::kAvgIterations);
    for (auto& i : instances) {
      CPhysicsObject* o = i->PhysicsObject();
      i->SetPhysicsObject(nullptr);
      delete o;
    }
  }
  Physics_SetHost(nullptr);
}
BENCHMARK(BM_PhysicsFrame)->Arg(50)->Arg(200)->Arg(800);

void BM_ContactFilter(benchmark::State& state) {
  uint32_t category = 1;
  int32_t hits = 0;
  for (auto _ : state) {
    category = category * 1664525u + 1013904223u;
    hits += PhysicsFilter_ShouldCollide(category, ~category, 0, category >> 3, category << 2, 0);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_ContactFilter);

}  // namespace
