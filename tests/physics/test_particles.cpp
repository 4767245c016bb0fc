// Particles and particle groups: bookkeeping, slots, export layout, drawing
// and the built-ins' messages.
#include <gtest/gtest.h>

#include <cmath>

#include "runner/core/function_table.h"
#include "runner/physics/physics_builtins.h"
#include "runner/physics/physics_debug_draw.h"
#include "tests/physics/physics_fakes.h"

namespace {

class QuadRecorder final : public PhysicsDrawTarget {
 public:
  void SetColour(uint32_t) override {}
  uint32_t Colour() const override { return 0; }
  void Line(double, double, double, double) override {}
  void FilledTriangle(double, double, double, double, double, double) override {}
  void Ellipse(double, double, double, double, bool) override {}
  void TexturedTriangles(int32_t texture, const ParticleVertex* v, int32_t count) override {
    this->texture = texture;
    vertices.assign(v, v + count);
  }
  int32_t texture = -1;
  std::vector<ParticleVertex> vertices;
};

class PhysicsParticleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool registered = false;
    if (!registered) InitPhysicsFunctions();
    registered = true;
  }
  void SetUp() override { host.MakeWorld(); }

  double Call(const char* name, std::vector<double> numbers) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    const RFunction* f = Function_Entry(id);
    if (!f) return NAN;
    std::vector<RValue> args;
    for (double n : numbers) args.push_back(MakeReal(n));
    RValue result = MakeUndefined();
    g_Call.function = const_cast<RFunction*>(f);
    f->routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result.Kind() == KIND_REAL ? result.real : NAN;
  }
  std::string LastError() const { return host.errors.empty() ? "" : host.errors.back().text; }
  // A group of a box shape (half sizes in pixels) at (x, y).
  double BoxGroup(double x, double y, double halfWidth, double halfHeight, double category = 0) {
    Call("physics_particle_group_begin", {0, 0, x, y, 0, 0, 0, 0, 255, 1, 1, category});
    Call("physics_particle_group_box", {halfWidth, halfHeight});
    return Call("physics_particle_group_end", {});
  }

  FakeHost host;
};

TEST_F(PhysicsParticleTest, WithoutAWorldEachBuiltInNamesItselfOrItsStandIn) {
  host.world.reset();
  struct Case {
    const char* builtin;
    std::vector<double> args;
    const char* name;
    bool hasResult;
  } cases[] = {
      {"physics_particle_count", {}, "physics_particle_count", true},
      {"physics_particle_set_flags", {0, 1}, "physics_particle_group_delete", false},
      {"physics_particle_get_group_flags", {0}, "physics_particle_create", true},
      {"physics_particle_get_data", {0, 1}, "physics_particle_data", true},
      {"physics_particle_draw", {1, 0, 0, 0}, "physics_particles_draw", false},
      {"physics_particle_group_get_ang_vel", {0}, "physics_particle_group_get_x", true},
      {"physics_particle_get_radius", {}, "physics_particle_radius", true},
      {"physics_particle_set_density", {1}, "physics_particle_set_radius", false},
      {"physics_particle_group_join", {0, 1}, "physics_particle_group_join", false},
  };
  for (const Case& c : cases) {
    host.errors.clear();
    double r = Call(c.builtin, c.args);
    EXPECT_EQ(LastError(), std::string(c.name) + "() The current room does not have a physics world representation")
        << c.builtin;
    if (c.hasResult) {
      EXPECT_EQ(r, -1) << c.builtin;
    }
  }
}

TEST_F(PhysicsParticleTest, ExportLayoutAndBufferPosition) {
  FakeBuffer buffer;
  buffer.cursor = 4;
  host.buffers[3] = &buffer;
  Call("physics_particle_create", {0, 10, 20, 0, 0, 255, 1, 7});
  Call("physics_particle_create", {5, 30, 40, 0, 0, 0, 0.5, 8});
  Call("physics_particle_create", {0, 50, 60, 0, 0, 0, 0, 9});
  EXPECT_EQ(Call("physics_particle_count", {}), 3);

  EXPECT_EQ(Call("physics_particle_get_data", {3, 2}), -1);
  ASSERT_EQ(buffer.bytes.size(), 4u + 24u);
  EXPECT_EQ(buffer.cursor, 4);  // back where it was
  EXPECT_FLOAT_EQ(buffer.At<float>(4), 10);
  EXPECT_FLOAT_EQ(buffer.At<float>(8), 20);
  EXPECT_FLOAT_EQ(buffer.At<float>(20), 50);
  EXPECT_FLOAT_EQ(buffer.At<float>(24), 60);

  // Flags, colour and category of one particle: 4 + 4 + 4 bytes.
  buffer.bytes.clear();
  buffer.cursor = 0;
  Call("physics_particle_get_data_particle", {0, 3, 1 | 8 | 16});
  ASSERT_EQ(buffer.bytes.size(), 12u);
  EXPECT_EQ(buffer.At<uint32_t>(0), 0u);
  EXPECT_EQ(buffer.At<uint32_t>(4), 0xFFFF0000u);  // red 255, alpha 1
  EXPECT_EQ(buffer.At<int32_t>(8), 7);
  buffer.bytes.clear();
  Call("physics_particle_get_data_particle", {1, 3, 8});
  EXPECT_EQ(buffer.At<uint32_t>(0), 0x7F000000u);  // alpha 0.5 -> 127

  buffer.bytes.clear();
  Call("physics_particle_get_data_particle", {3, 3, 2});  // index == count
  EXPECT_TRUE(buffer.bytes.empty());
  host.errors.clear();
  Call("physics_particle_get_data", {99, 2});
  EXPECT_EQ(LastError(), "Illegal Buffer Index");
}

TEST_F(PhysicsParticleTest, GroupSlotsGrowAndAreReused) {
  EXPECT_EQ(BoxGroup(0, 0, 5, 5), 0);
  EXPECT_EQ(host.world->GroupCapacity(), 1);
  EXPECT_EQ(BoxGroup(100, 0, 5, 5), 1);
  EXPECT_EQ(host.world->GroupCapacity(), 3);
  EXPECT_EQ(BoxGroup(200, 0, 5, 5), 2);
  Call("physics_particle_group_delete", {1});
  EXPECT_EQ(BoxGroup(300, 0, 5, 5), 1);
  EXPECT_EQ(BoxGroup(400, 0, 5, 5), 3);
  EXPECT_EQ(host.world->GroupCapacity(), 6);
}

TEST_F(PhysicsParticleTest, GroupsFillTheirShapeAndReadBack) {
  host.world->Particles().SetRadius(0.1f);  // stride 0.15 m = 1.5 px
  const double slot = BoxGroup(100, 50, 0, 0, 4);  // 0 counts as 1 px: a 2 x 2 px box
  const int32_t count = host.world->GetParticleGroupCount(int32_t(slot));
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 4);
  EXPECT_NEAR(Call("physics_particle_group_get_centre_x", {slot}), 100, 1.5);
  EXPECT_NEAR(Call("physics_particle_group_get_x", {slot}), 100, 1e-4);
  EXPECT_NEAR(Call("physics_particle_group_get_y", {slot}), 50, 1e-4);
  EXPECT_FLOAT_EQ(float(Call("physics_particle_group_get_mass", {slot})), count * 0.15f * 0.15f);

  // Slot arguments: the readers truncate, the others round.
  const double big = BoxGroup(0, 0, 10, 10);
  ASSERT_EQ(big, 1);
  EXPECT_NEAR(Call("physics_particle_group_get_x", {1.9}), 0, 1e-4);        // slot 1
  EXPECT_EQ(Call("physics_particle_group_count", {0.4}), count);            // slot 0
  EXPECT_EQ(Call("physics_particle_group_count", {1.9}), 0);                // slot 2: empty
  EXPECT_EQ(Call("physics_particle_group_get_mass", {7}), 0);
}

TEST_F(PhysicsParticleTest, JoinKeepsGroupRangesContiguous) {
  host.world->Particles().SetRadius(0.2f);
  const int32_t a = int32_t(BoxGroup(0, 0, 6, 6));
  Call("physics_particle_create", {0, 500, 500, 0, 0, 0, 1, 99});  // a loose particle between
  const int32_t b = int32_t(BoxGroup(100, 0, 6, 6));
  PhysicsParticleGroup* ga = host.world->Group(a);
  const int32_t na = ga->Count(), nb = host.world->Group(b)->Count();
  ASSERT_GT(na, 0);
  ASSERT_GT(nb, 0);
  Call("physics_particle_group_join", {double(a), double(b)});
  EXPECT_EQ(host.world->Group(b), nullptr);
  EXPECT_EQ(ga->Count(), na + nb);
  const auto& pos = host.world->Particles().Positions();
  for (int32_t i = ga->First(); i < ga->First() + ga->Count(); ++i) EXPECT_LT(pos[i].x, 20.0f) << i;
  // The loose particle now follows the joined group.
  EXPECT_EQ(host.world->Particles().UserData()[ga->First() + ga->Count()], 99);

  // Deleting a particle inside the group shrinks its range.
  Call("physics_particle_delete", {double(ga->First())});
  EXPECT_EQ(ga->Count(), na + nb - 1);
  Call("physics_particle_group_delete", {double(a)});
  EXPECT_EQ(Call("physics_particle_count", {}), 1);
}

TEST_F(PhysicsParticleTest, RegionDeletion) {
  for (int i = 0; i < 10; ++i) Call("physics_particle_create", {0, i * 10.0, 0, 0, 0, 0, 1, 0});
  Call("physics_particle_delete_region_circle", {0, 0, 15});  // 0 and 10
  EXPECT_EQ(Call("physics_particle_count", {}), 8);
  Call("physics_particle_delete_region_box", {50, 0, 6, 6});  // 50
  EXPECT_EQ(Call("physics_particle_count", {}), 7);
  // Nine points: the ninth would close the region around 90; only the first
  // eight are used, a square around 30..40.
  host.lists[2] = {25, -5, 45, -5, 45, 0, 45, 5, 35, 5, 25, 5, 25, 0, 25, -4, 100, 100};
  Call("physics_particle_delete_region_poly", {2});
  EXPECT_EQ(Call("physics_particle_count", {}), 5);
  host.errors.clear();
  Call("physics_particle_delete_region_poly", {5});
  EXPECT_EQ(LastError(), "Data structure with index does not exist.");
  host.lists[6] = {};
  Call("physics_particle_delete_region_poly", {6});
  EXPECT_EQ(Call("physics_particle_count", {}), 5);
}

TEST_F(PhysicsParticleTest, FlagsByIndexAndCategory) {
  Call("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 1});
  Call("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 2});
  Call("physics_particle_set_category_flags", {2, 64});
  EXPECT_EQ(host.world->Particles().Flags()[0], 0u);
  EXPECT_EQ(host.world->Particles().Flags()[1], 64u);
  Call("physics_particle_set_category_flags", {0, 8});
  EXPECT_EQ(host.world->Particles().Flags()[0], 8u);
  Call("physics_particle_set_flags", {0, 4294967295.0 + 3});  // low 32 bits
  EXPECT_EQ(host.world->Particles().Flags()[0], 2u);
  // A zombie particle goes at the next step.
  host.Step();
  EXPECT_EQ(Call("physics_particle_count", {}), 1);
}

TEST_F(PhysicsParticleTest, ParticlesFallAndRestOnAStaticBody) {
  int32_t ground = host.AddObject("ground");
  BindBox(host, host.AddInstance(ground, 0, 100), 200, 10, 0);
  host.world->Particles().SetRadius(0.2f);
  BoxGroup(0, 0, 20, 20);
  const int32_t n = int32_t(Call("physics_particle_count", {}));
  ASSERT_GT(n, 10);
  host.Step(90);
  for (const b2Vec2& p : host.world->Particles().Positions()) {
    EXPECT_LE(p.y, 9.0f + 0.01f);  // the ground's top is at 90 px
    EXPECT_GT(p.y, 4.0f);          // and they did fall
  }
}

TEST_F(PhysicsParticleTest, DrawingMakesSixVerticesPerSelectedParticle) {
  QuadRecorder target;
  Physics_SetDrawTarget(&target);
  host.spriteFrame = {5, 8, 8, 1, 2, 16, 16, 32, 64, 16, 16, 1 / 256.0f, 1 / 128.0f};
  Call("physics_particle_create", {0, 100, 100, 0, 0, 0x0000FF, 1, 1});
  Call("physics_particle_create", {2, 200, 100, 0, 0, 0, 1, 1});
  Call("physics_particle_create", {4, 300, 100, 0, 0, 0, 1, 2});
  Call("physics_particle_draw", {2, 1, 0, 0});  // flags 0 or sharing bit 2, category 1
  ASSERT_EQ(target.vertices.size(), 12u);
  EXPECT_EQ(target.texture, 5);
  const ParticleVertex& v = target.vertices[0];
  EXPECT_FLOAT_EQ(v.x, 100 + 1 - 8);
  EXPECT_FLOAT_EQ(v.y, 100 + 2 - 8);
  EXPECT_FLOAT_EQ(target.vertices[2].x, 100 + 1 - 8 + 16);
  EXPECT_FLOAT_EQ(v.u, 32 / 256.0f);
  EXPECT_FLOAT_EQ(target.vertices[2].v, 80 / 128.0f);
  EXPECT_EQ(v.colour, 0xFFFF0000u);
  target.vertices.clear();
  Call("physics_particle_draw", {2, 0, 1, 0});  // no such sprite frame
  EXPECT_TRUE(target.vertices.empty());
  Call("physics_particle_draw_ext", {4, 2, 0, 0, 2, 2, 0, 0x00FF00, 0.5});
  ASSERT_EQ(target.vertices.size(), 6u);
  EXPECT_EQ(target.vertices[0].colour, 0x7F00FF00u);
  EXPECT_FLOAT_EQ(target.vertices[0].x, 300 + (1 - 8) * 2);
  Physics_SetDrawTarget(nullptr);
}

}  // namespace
