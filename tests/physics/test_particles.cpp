// Particles and particle groups: bookkeeping, slots, export layout, drawing
// and the built-ins' messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/physics/physics_builtins.h"
#include "tests/physics/physics_drawing.h"

namespace {

double Call(const char* name, std::vector<double> numbers) { return CallBuiltin(name, std::move(numbers)); }

class PhysicsParticleTest : public PhysicsRoom {
 protected:
  // A list of these numbers; its index.
  static int32_t List(std::vector<double> values) {
    auto* list = new CDS_List();
    for (double v : values) {
      RValue r = MakeReal(v);
      list->Add(&r);
    }
    return DsLists().Insert(list);
  }
  // A group of a box shape (half sizes in pixels) at (x, y).
  double BoxGroup(double x, double y, double halfWidth, double halfHeight, double category = 0) {
    Call("physics_particle_group_begin", {0, 0, x, y, 0, 0, 0, 0, 255, 1, 1, category});
    Call("physics_particle_group_box", {halfWidth, halfHeight});
    return Call("physics_particle_group_end", {});
  }
};

// Every particle built-in in registration order, with its argument count,
// the name its missing-world message carries and whether it gives a result.
// A built-in without a result leaves it undefined.
TEST_F(PhysicsParticleTest, WithoutAWorldEachBuiltInNamesItselfOrItsStandIn) {
  DropWorld();
  struct Case {
    const char* builtin;
    int args;
    const char* name;
    bool hasResult;
  } cases[] = {
      {"physics_particle_create", 8, "physics_particle_create", true},
      {"physics_particle_delete", 1, "physics_particle_delete", false},
      {"physics_particle_delete_region_circle", 3, "physics_particle_delete_region_circle", false},
      {"physics_particle_delete_region_box", 4, "physics_particle_delete_region_box", false},
      {"physics_particle_delete_region_poly", 1, "physics_particle_delete_region_poly", false},
      {"physics_particle_set_flags", 2, "physics_particle_group_delete", false},
      {"physics_particle_set_category_flags", 2, "physics_particle_group_delete", false},
      {"physics_particle_draw", 4, "physics_particles_draw", false},
      {"physics_particle_draw_ext", 9, "physics_particles_draw", false},
      {"physics_particle_count", 0, "physics_particle_count", true},
      {"physics_particle_get_data", 2, "physics_particle_data", true},
      {"physics_particle_get_data_particle", 3, "physics_particle_get_data_particle", true},
      {"physics_particle_group_begin", 12, "physics_particle_group_begin", false},
      {"physics_particle_group_circle", 2, "physics_particle_group_circle", false},
      {"physics_particle_group_box", 3, "physics_particle_group_box", false},
      {"physics_particle_group_polygon", 1, "physics_particle_group_polygon", false},
      {"physics_particle_group_add_point", 3, "physics_particle_group_add_point", false},
      {"physics_particle_group_end", 0, "physics_particle_group_end", true},
      {"physics_particle_group_join", 2, "physics_particle_group_join", false},
      {"physics_particle_group_delete", 1, "physics_particle_group_delete", false},
      {"physics_particle_group_count", 1, "physics_particle_group_count", true},
      {"physics_particle_group_get_data", 3, "physics_particle_group_get_data", true},
      {"physics_particle_group_get_mass", 1, "physics_particle_group_get_mass", true},
      {"physics_particle_group_get_inertia", 1, "physics_particle_group_get_inertia", true},
      {"physics_particle_group_get_centre_x", 1, "physics_particle_group_get_centre_x", true},
      {"physics_particle_group_get_centre_y", 1, "physics_particle_group_get_centre_y", true},
      {"physics_particle_group_get_vel_x", 1, "physics_particle_group_get_vel_x", true},
      {"physics_particle_group_get_vel_y", 1, "physics_particle_group_get_vel_y", true},
      {"physics_particle_group_get_ang_vel", 1, "physics_particle_group_get_x", true},
      {"physics_particle_group_get_x", 1, "physics_particle_group_get_x", true},
      {"physics_particle_group_get_y", 1, "physics_particle_group_get_y", true},
      {"physics_particle_group_get_angle", 1, "physics_particle_group_get_angle", true},
      {"physics_particle_set_group_flags", 2, "physics_particle_group_delete", false},
      {"physics_particle_get_group_flags", 1, "physics_particle_create", true},
      {"physics_particle_get_max_count", 0, "physics_particle_max_count", true},
      {"physics_particle_get_radius", 0, "physics_particle_radius", true},
      {"physics_particle_get_density", 0, "physics_particle_density", true},
      {"physics_particle_get_damping", 0, "physics_particle_damping", true},
      {"physics_particle_get_gravity_scale", 0, "physics_particle_gravity_scale", true},
      {"physics_particle_set_max_count", 1, "physics_particle_set_max_count", false},
      {"physics_particle_set_radius", 1, "physics_particle_set_radius", false},
      {"physics_particle_set_density", 1, "physics_particle_set_radius", false},
      {"physics_particle_set_damping", 1, "physics_particle_set_damping", false},
      {"physics_particle_set_gravity_scale", 1, "physics_particle_set_gravity_scale", false},
  };
  for (const Case& c : cases) {
    Errors().clear();
    const double r = Call(c.builtin, std::vector<double>(static_cast<size_t>(c.args), 0.0));
    EXPECT_EQ(Errors().size(), 1u) << c.builtin;
    EXPECT_EQ(LastError(), std::string(c.name) + "() The current room does not have a physics world representation")
        << c.builtin;
    if (c.hasResult) {
      EXPECT_EQ(r, -1) << c.builtin;
    } else {
      EXPECT_TRUE(std::isnan(r)) << c.builtin;
    }
  }
}

// A fixed buffer of 64 bytes filled with 0xEE, so that what the export
// writes, and where it stops, shows.
TEST_F(PhysicsParticleTest, ExportLayoutAndBufferPosition) {
  const int32_t index = Buffer_Create(64, BUFFER_FIXED, 1);
  IBuffer* buffer = Buffer_Lookup(index);
  ASSERT_NE(buffer, nullptr);
  auto clear = [&] { std::memset(buffer->GetData(), 0xEE, 64); };
  auto at = [&]<typename T>(T, size_t offset) {
    T v;
    std::memcpy(&v, buffer->GetData() + offset, sizeof v);
    return v;
  };
  auto untouchedFrom = [&](size_t offset) {
    for (size_t k = offset; k < 64; ++k) {
      if (buffer->GetData()[k] != 0xEE) return false;
    }
    return true;
  };
  clear();
  buffer->Seek(BUFFER_SEEK_START, 4);
  Call("physics_particle_create", {0, 10, 20, 0, 0, 255, 1, 7});
  Call("physics_particle_create", {5, 30, 40, 0, 0, 0, 0.5, 8});
  Call("physics_particle_create", {0, 50, 60, 0, 0, 0, 0, 9});
  EXPECT_EQ(Call("physics_particle_count", {}), 3);

  EXPECT_EQ(Call("physics_particle_get_data", {double(index), 2}), -1);
  EXPECT_TRUE(untouchedFrom(4 + 24));
  EXPECT_EQ(buffer->GetData()[0], 0xEE);
  EXPECT_EQ(buffer->GetCursor(), 4);  // back where it was
  EXPECT_FLOAT_EQ(at(0.0f, 4), 10);
  EXPECT_FLOAT_EQ(at(0.0f, 8), 20);
  EXPECT_FLOAT_EQ(at(0.0f, 20), 50);
  EXPECT_FLOAT_EQ(at(0.0f, 24), 60);

  // Flags, colour and category of one particle: 4 + 4 + 4 bytes.
  clear();
  buffer->Seek(BUFFER_SEEK_START, 0);
  Call("physics_particle_get_data_particle", {0, double(index), 1 | 8 | 16});
  EXPECT_TRUE(untouchedFrom(12));
  EXPECT_EQ(at(0u, 0), 0u);
  EXPECT_EQ(at(0u, 4), 0xFFFF0000u);  // red 255, alpha 1
  EXPECT_EQ(at(0, 8), 7);
  clear();
  Call("physics_particle_get_data_particle", {1, double(index), 8});
  EXPECT_EQ(at(0u, 0), 0x7F000000u);  // alpha 0.5 -> 127

  clear();
  Call("physics_particle_get_data_particle", {3, double(index), 2});  // index == count
  EXPECT_TRUE(untouchedFrom(0));
  // The largest index names no particle either (the one after it does not exist).
  Call("physics_particle_get_data_particle", {2147483647.0, double(index), 2});
  EXPECT_TRUE(untouchedFrom(0));
  Errors().clear();
  Call("physics_particle_get_data", {double(index) + 99, 2});
  EXPECT_EQ(LastError(), "Illegal Buffer Index");
  Buffer_Delete(index);
}

// Positions and velocities are taken in single precision before they are
// scaled: a third of 100 pixels is the float third, in metres and back.
TEST_F(PhysicsParticleTest, NumbersAreTakenInSinglePrecision) {
  const int32_t index = Buffer_Create(16, BUFFER_FIXED, 1);
  IBuffer* buffer = Buffer_Lookup(index);
  ASSERT_NE(buffer, nullptr);
  const double third = 100.0 / 3;
  Call("physics_particle_create", {0, third, 0, third, 0, 0, 1, 0});
  Call("physics_particle_get_data_particle", {0, double(index), 2 | 4});
  const float scale = 0.1f;
  const float expected = (static_cast<float>(third) * scale) * (1.0f / scale);
  float x = 0, vx = 0;
  std::memcpy(&x, buffer->GetData(), sizeof x);
  std::memcpy(&vx, buffer->GetData() + 8, sizeof vx);
  EXPECT_EQ(x, expected);
  EXPECT_EQ(vx, expected);
  EXPECT_NE(expected, static_cast<float>(third * scale) * (1.0f / scale));  // the case tells the two apart
  Buffer_Delete(index);
}

TEST_F(PhysicsParticleTest, GroupSlotsGrowAndAreReused) {
  EXPECT_EQ(BoxGroup(0, 0, 5, 5), 0);
  EXPECT_EQ(World()->GroupCapacity(), 1);
  EXPECT_EQ(BoxGroup(100, 0, 5, 5), 1);
  EXPECT_EQ(World()->GroupCapacity(), 3);
  EXPECT_EQ(BoxGroup(200, 0, 5, 5), 2);
  Call("physics_particle_group_delete", {1});
  EXPECT_EQ(BoxGroup(300, 0, 5, 5), 1);
  EXPECT_EQ(BoxGroup(400, 0, 5, 5), 3);
  EXPECT_EQ(World()->GroupCapacity(), 6);
}

// A slot that names no group is no error: nothing is done and a built-in
// with a result gives 0. The group data export still reports a missing
// buffer.
TEST_F(PhysicsParticleTest, SlotsNamingNoGroup) {
  const double kept = BoxGroup(0, 0, 5, 5);
  ASSERT_EQ(kept, 0);
  const int32_t count = World()->Group(0)->Count();
  struct Case {
    const char* name;
    std::vector<double> args;
    double result;  // NaN: undefined
  } cases[] = {
      {"physics_particle_group_count", {1}, 0},          {"physics_particle_group_get_mass", {-1}, 0},
      {"physics_particle_group_get_x", {7}, 0},          {"physics_particle_get_group_flags", {1}, 0},
      {"physics_particle_set_group_flags", {1, 4}, NAN}, {"physics_particle_group_delete", {1}, NAN},
      {"physics_particle_group_join", {0, 1}, NAN},      {"physics_particle_group_join", {1, 0}, NAN},
  };
  for (const Case& c : cases) {
    Errors().clear();
    const double r = Call(c.name, c.args);
    EXPECT_TRUE(Errors().empty()) << c.name << ": " << LastError();
    if (std::isnan(c.result)) {
      EXPECT_TRUE(std::isnan(r)) << c.name;
    } else {
      EXPECT_EQ(r, c.result) << c.name;
    }
  }
  EXPECT_EQ(Call("physics_particle_group_count", {0}), count);
  EXPECT_EQ(Call("physics_particle_count", {}), count);
  Errors().clear();
  EXPECT_EQ(Call("physics_particle_group_get_data", {1, 99, 2}), -1);
  EXPECT_EQ(LastError(), "Illegal Buffer Index");
}

TEST_F(PhysicsParticleTest, GroupsFillTheirShapeAndReadBack) {
  World()->Particles().SetRadius(0.1f);            // stride 0.15 m = 1.5 px
  const double slot = BoxGroup(100, 50, 0, 0, 4);  // 0 counts as 1 px: a 2 x 2 px box
  const int32_t count = World()->Group(int32_t(slot))->Count();
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 4);
  EXPECT_NEAR(Call("physics_particle_group_get_centre_x", {slot}), 100, 1.5);
  EXPECT_NEAR(Call("physics_particle_group_get_x", {slot}), 100, 1e-4);
  EXPECT_NEAR(Call("physics_particle_group_get_y", {slot}), 50, 1e-4);
  EXPECT_FLOAT_EQ(float(Call("physics_particle_group_get_mass", {slot})), count * 0.15f * 0.15f);

  // Slot arguments: the readers truncate, the others round.
  const double big = BoxGroup(0, 0, 10, 10);
  ASSERT_EQ(big, 1);
  EXPECT_NEAR(Call("physics_particle_group_get_x", {1.9}), 0, 1e-4);  // slot 1
  EXPECT_EQ(Call("physics_particle_group_count", {0.4}), count);      // slot 0
  EXPECT_EQ(Call("physics_particle_group_count", {1.9}), 0);          // slot 2: empty
  EXPECT_EQ(Call("physics_particle_group_get_mass", {7}), 0);
}

// A box keeps the signs of its half sizes: one of a negative half size is
// turned inside out, contains no point and makes an empty group.
TEST_F(PhysicsParticleTest, ABoxOfANegativeHalfSizeMakesAnEmptyGroup) {
  World()->Particles().SetRadius(0.1f);
  for (const auto& [w, h] : std::vector<std::pair<double, double>>{{-10, -10}, {-10, 10}, {10, -10}}) {
    const double slot = BoxGroup(0, 0, w, h);
    ASSERT_NE(World()->Group(int32_t(slot)), nullptr);
    EXPECT_EQ(Call("physics_particle_group_count", {slot}), 0) << w << " " << h;
  }
  EXPECT_GT(Call("physics_particle_group_count", {BoxGroup(0, 0, 10, 10)}), 0);
}

// A box is a polygon of four vertices: a point added to it widens it to the
// hull of the five, and the shape stays pending for the next group.
TEST_F(PhysicsParticleTest, PointsAddedToABoxExtendItsPolygon) {
  World()->Particles().SetRadius(0.1f);
  const double box = BoxGroup(0, 0, 10, 10);
  const int32_t boxCount = World()->Group(int32_t(box))->Count();
  ASSERT_GT(boxCount, 0);
  Call("physics_particle_group_add_point", {40, 0});
  const double wide = Call("physics_particle_group_end", {});
  const PhysicsParticleGroup* g = World()->Group(int32_t(wide));
  ASSERT_NE(g, nullptr);
  EXPECT_GT(g->Count(), boxCount);
  float right = 0;
  for (int32_t i = g->First(); i < g->First() + g->Count(); ++i)
    right = std::max(right, World()->Particles().Positions()[size_t(i)].x * 10);
  EXPECT_GT(right, 30);  // pixels: reaches towards the added vertex at 40
  // A box rebuilt replaces the widened polygon.
  Call("physics_particle_group_box", {10, 10});
  EXPECT_EQ(World()->Group(int32_t(Call("physics_particle_group_end", {})))->Count(), boxCount);
}

// Ending a group sets the pending polygon up from its vertices, so what
// stays pending is the hull: a point inside it is gone, and the vertices the
// next group may add are counted from the hull's four.
TEST_F(PhysicsParticleTest, AnEndedPolygonStaysPendingAsItsHull) {
  World()->Particles().SetRadius(0.1f);
  Call("physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 255, 1, 1, 0});
  Call("physics_particle_group_polygon", {});
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {10, 10}})
    Call("physics_particle_group_add_point", {x, y});
  Call("physics_particle_group_end", {});
  // Four more points make an octagon of the square; the last one, at the
  // left, is the eighth vertex.
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{10, -10}, {30, 10}, {10, 30}, {-10, 10}})
    Call("physics_particle_group_add_point", {x, y});
  const PhysicsParticleGroup* g = World()->Group(int32_t(Call("physics_particle_group_end", {})));
  ASSERT_NE(g, nullptr);
  ASSERT_GT(g->Count(), 0);
  float left = 0;
  for (int32_t i = g->First(); i < g->First() + g->Count(); ++i)
    left = std::min(left, World()->Particles().Positions()[size_t(i)].x * 10);
  EXPECT_LT(left, -5);  // pixels: reaches towards the vertex at -10
}

TEST_F(PhysicsParticleTest, JoinKeepsGroupRangesContiguous) {
  World()->Particles().SetRadius(0.2f);
  const int32_t a = int32_t(BoxGroup(0, 0, 6, 6));
  Call("physics_particle_create", {0, 500, 500, 0, 0, 0, 1, 99});  // a loose particle between
  const int32_t b = int32_t(BoxGroup(100, 0, 6, 6));
  PhysicsParticleGroup* ga = World()->Group(a);
  const int32_t na = ga->Count(), nb = World()->Group(b)->Count();
  ASSERT_GT(na, 0);
  ASSERT_GT(nb, 0);
  Call("physics_particle_group_join", {double(a), double(b)});
  EXPECT_EQ(World()->Group(b), nullptr);
  EXPECT_EQ(ga->Count(), na + nb);
  const auto& pos = World()->Particles().Positions();
  for (int32_t i = ga->First(); i < ga->First() + ga->Count(); ++i) EXPECT_LT(pos[i].x, 20.0f) << i;
  // The loose particle now follows the joined group.
  EXPECT_EQ(World()->Particles().UserData()[ga->First() + ga->Count()], 99);

  // Deleting a particle inside the group shrinks its range.
  Call("physics_particle_delete", {double(ga->First())});
  EXPECT_EQ(ga->Count(), na + nb - 1);
  Call("physics_particle_group_delete", {double(a)});
  EXPECT_EQ(Call("physics_particle_count", {}), 1);
}

// An empty group made between two others lies inside the first once the
// second is joined into it. Joining a third group into the empty one must
// leave the first group's particles its own: the counts stay apart and
// deleting the first group keeps the third's particles.
TEST_F(PhysicsParticleTest, JoinIntoAnEmptyGroupLeavesTheOthersWhole) {
  World()->Particles().SetRadius(0.2f);
  const int32_t first = int32_t(BoxGroup(0, 0, 6, 6));
  const int32_t empty = int32_t(BoxGroup(0, 0, -6, -6));
  const int32_t second = int32_t(BoxGroup(100, 0, 6, 6));
  const int32_t third = int32_t(BoxGroup(200, 0, 6, 6));
  const double n1 = Call("physics_particle_group_count", {double(first)});
  const double n2 = Call("physics_particle_group_count", {double(second)});
  const double n3 = Call("physics_particle_group_count", {double(third)});
  ASSERT_EQ(Call("physics_particle_group_count", {double(empty)}), 0);
  ASSERT_GT(n1 * n2 * n3, 0);
  Call("physics_particle_group_join", {double(first), double(second)});
  Call("physics_particle_group_join", {double(empty), double(third)});
  EXPECT_EQ(Call("physics_particle_group_count", {double(first)}), n1 + n2);
  EXPECT_EQ(Call("physics_particle_group_count", {double(empty)}), n3);
  Call("physics_particle_group_delete", {double(first)});
  EXPECT_EQ(Call("physics_particle_count", {}), n3);
  const auto& pos = World()->Particles().Positions();
  for (size_t i = 0; i < pos.size(); ++i) EXPECT_GT(pos[i].x * 10, 150.0f) << i;
}

TEST_F(PhysicsParticleTest, RegionDeletion) {
  for (int i = 0; i < 10; ++i) Call("physics_particle_create", {0, i * 10.0, 0, 0, 0, 0, 1, 0});
  Call("physics_particle_delete_region_circle", {0, 0, 15});  // 0 and 10
  EXPECT_EQ(Call("physics_particle_count", {}), 8);
  Call("physics_particle_delete_region_box", {50, 0, 6, 6});  // 50
  EXPECT_EQ(Call("physics_particle_count", {}), 7);
  // Nine points: the ninth would close the region around 90; only the first
  // eight are used, a square around 30..40.
  const int32_t square = List({25, -5, 45, -5, 45, 0, 45, 5, 35, 5, 25, 5, 25, 0, 25, -4, 100, 100});
  Call("physics_particle_delete_region_poly", {double(square)});
  EXPECT_EQ(Call("physics_particle_count", {}), 5);
  Errors().clear();
  Call("physics_particle_delete_region_poly", {double(square) + 5});
  EXPECT_EQ(LastError(), "Data structure with index does not exist.");
  Call("physics_particle_delete_region_poly", {double(List({}))});
  EXPECT_EQ(Call("physics_particle_count", {}), 5);
  Ds_DestroyAll();
}

// A polygon's list values are numbers of any numeric kind: a bool counts as
// its value (true is 1) and an integer as its value, with no error; a text
// counts as 0. The triangle (0, 0), (1, 0), (0, 1) holds the particle at
// (0.2, 0.2) and not the one at (5, 5).
TEST_F(PhysicsParticleTest, PolygonListValuesOfEveryNumericKind) {
  Call("physics_particle_create", {0, 0.2, 0.2, 0, 0, 0, 1, 0});
  Call("physics_particle_create", {0, 5, 5, 0, 0, 0, 1, 0});
  auto* list = new CDS_List();
  RValue text = MakeUndefined();
  RValue_SetString(&text, "7");
  for (const RValue& v : {text, MakeInt32(0), MakeBool(true), MakeInt64(0), MakeReal(0), MakeBool(true)}) list->Add(&v);
  RValue_Free(&text);
  const int32_t triangle = DsLists().Insert(list);
  Errors().clear();
  Call("physics_particle_delete_region_poly", {double(triangle)});
  EXPECT_TRUE(Errors().empty()) << LastError();
  ASSERT_EQ(Call("physics_particle_count", {}), 1);
  EXPECT_FLOAT_EQ(World()->Particles().Positions()[0].x * 10, 5);
  Ds_DestroyAll();
}

// A deletion box is the library box of the half sizes as given: one of half
// width 0 is the segment through its centre and takes the particles on it;
// one of a negative half size is turned inside out and takes none.
TEST_F(PhysicsParticleTest, ADeletionBoxOfNoWidthTakesTheParticlesOnItsSegment) {
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{50, 0}, {50, 3}, {51, 0}, {50, 8}})
    Call("physics_particle_create", {0, x, y, 0, 0, 0, 1, 0});
  Call("physics_particle_delete_region_box", {50, 0, -6, -6});
  EXPECT_EQ(Call("physics_particle_count", {}), 4);
  Call("physics_particle_delete_region_box", {50, 0, 0, 6});
  ASSERT_EQ(Call("physics_particle_count", {}), 2);
  EXPECT_FLOAT_EQ(World()->Particles().Positions()[0].x * 10, 51);
  EXPECT_FLOAT_EQ(World()->Particles().Positions()[1].y * 10, 8);
}

// A region too large for single precision is infinite and holds every
// particle; a box with a size or centre that is not a number holds none.
TEST_F(PhysicsParticleTest, RegionsOfInfiniteSizeTakeEveryParticle) {
  auto make = [] {
    for (int i = 0; i < 3; ++i) Call("physics_particle_create", {0, i * 10.0, 5, 0, 0, 0, 1, 0});
  };
  make();
  Call("physics_particle_delete_region_circle", {0, 0, 1e40});
  EXPECT_EQ(Call("physics_particle_count", {}), 0);
  make();
  Call("physics_particle_delete_region_box", {0, 0, NAN, 10});
  Call("physics_particle_delete_region_box", {NAN, 0, 100, 100});
  Call("physics_particle_delete_region_circle", {0, 0, NAN});
  EXPECT_EQ(Call("physics_particle_count", {}), 3);
  Call("physics_particle_delete_region_box", {0, 0, 1e40, 1e40});
  EXPECT_EQ(Call("physics_particle_count", {}), 0);
}

// A group whose particles all go by other means than its own deletion keeps
// its slot, empty, until it is deleted; then the slot is free again.
TEST_F(PhysicsParticleTest, AGroupEmptiedByARegionKeepsItsSlot) {
  World()->Particles().SetRadius(0.2f);
  const int32_t a = int32_t(BoxGroup(0, 0, 6, 6));
  ASSERT_GT(World()->Group(a)->Count(), 0);
  Call("physics_particle_delete_region_circle", {0, 0, 100});
  ASSERT_NE(World()->Group(a), nullptr);
  EXPECT_EQ(Call("physics_particle_group_count", {double(a)}), 0);
  EXPECT_EQ(BoxGroup(200, 0, 6, 6), a + 1);
  Call("physics_particle_group_delete", {double(a)});
  EXPECT_EQ(World()->Group(a), nullptr);
  EXPECT_GT(Call("physics_particle_group_count", {double(a + 1)}), 0);
  EXPECT_EQ(BoxGroup(300, 0, 6, 6), a);
}

// A group joined into itself stays whole in its slot.
TEST_F(PhysicsParticleTest, AGroupJoinedIntoItselfStaysWhole) {
  World()->Particles().SetRadius(0.2f);
  const int32_t a = int32_t(BoxGroup(0, 0, 6, 6));
  const int32_t n = World()->Group(a)->Count();
  ASSERT_GT(n, 0);
  Call("physics_particle_group_join", {double(a), double(a)});
  ASSERT_NE(World()->Group(a), nullptr);
  EXPECT_EQ(Call("physics_particle_group_count", {double(a)}), n);
  EXPECT_EQ(Call("physics_particle_count", {}), n);
  EXPECT_EQ(BoxGroup(100, 0, 6, 6), a + 1);  // the slot is still taken
}

TEST_F(PhysicsParticleTest, FlagsByIndexAndCategory) {
  Call("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 1});
  Call("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 2});
  Call("physics_particle_set_category_flags", {2, 64});
  EXPECT_EQ(World()->Particles().Flags()[0], 0u);
  EXPECT_EQ(World()->Particles().Flags()[1], 64u);
  Call("physics_particle_set_category_flags", {0, 8});
  EXPECT_EQ(World()->Particles().Flags()[0], 8u);
  Call("physics_particle_set_flags", {0, 4294967295.0 + 3});  // low 32 bits
  EXPECT_EQ(World()->Particles().Flags()[0], 2u);
  // A zombie particle goes at the next step.
  Step();
  EXPECT_EQ(Call("physics_particle_count", {}), 1);
}

TEST_F(PhysicsParticleTest, ParticlesFallAndRestOnAStaticBody) {
  int32_t ground = AddObject("ground");
  BindBox(AddInstance(ground, 0, 100), 200, 10, 0);
  World()->Particles().SetRadius(0.2f);
  BoxGroup(0, 0, 20, 20);
  const int32_t n = int32_t(Call("physics_particle_count", {}));
  ASSERT_GT(n, 10);
  Step(90);
  for (const b2Vec2& p : World()->Particles().Positions()) {
    EXPECT_LE(p.y, 9.0f + 0.01f);  // the ground's top is at 90 px
    EXPECT_GT(p.y, 4.0f);          // and they did fall
  }
}

class PhysicsParticleDrawTest : public PhysicsDrawingTest {
 protected:
  // The textured vertices of the particle drawing since the last call.
  std::vector<VertexColourTex> Quads() {
    std::vector<VertexColourTex> out;
    for (const pg::DrawRecord& d : OfType(Drawn(), pg::PT_TRIANGLELIST)) {
      for (const VertexColourTex& v : drawtest::Vertices<VertexColourTex>(d)) out.push_back(v);
    }
    return out;
  }
};

TEST_F(PhysicsParticleDrawTest, DrawingMakesSixVerticesPerSelectedParticle) {
  const ParticleSpriteFrame frame = {5, 8, 8, 1, 2, 16, 16, 32, 64, 16, 16, 1 / 256.0f, 1 / 128.0f};
  CPhysicsWorld* w = World();
  w->CreateParticle(0, 100, 100, 0, 0, 0x0000FF, 1, 1);
  w->CreateParticle(2, 200, 100, 0, 0, 0, 1, 1);
  w->CreateParticle(4, 300, 100, 0, 0, 0, 1, 2);
  w->DrawParticles(2, 1, frame);  // flags 0 or sharing bit 2, category 1
  std::vector<VertexColourTex> vertices = Quads();
  ASSERT_EQ(vertices.size(), 12u);
  const VertexColourTex& v = vertices[0];
  EXPECT_FLOAT_EQ(v.x, 100 + 1 - 8);
  EXPECT_FLOAT_EQ(v.y, 100 + 2 - 8);
  EXPECT_FLOAT_EQ(vertices[2].x, 100 + 1 - 8 + 16);
  EXPECT_FLOAT_EQ(v.u, 32 / 256.0f);
  EXPECT_FLOAT_EQ(vertices[2].v, 80 / 128.0f);
  EXPECT_EQ(v.colour, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(vertices[6].x, 200 + 1 - 8);
  // The built-in draws nothing for a sprite frame that does not exist.
  Call("physics_particle_draw", {2, 0, 1, 0});
  EXPECT_TRUE(Quads().empty());
  w->DrawParticlesExt(4, 2, frame, 2, 2, 0, 0x00FF00, 0.5);
  vertices = Quads();
  ASSERT_EQ(vertices.size(), 6u);
  EXPECT_EQ(vertices[0].colour, 0x7F00FF00u);
  EXPECT_FLOAT_EQ(vertices[0].x, 300 + (1 - 8) * 2);

  // Turned a quarter (y down): the corner offset (dx, dy) lands at
  // (px + dy, py - dx). Below a thousandth of a radian it is not turned.
  w->DrawParticlesExt(4, 2, frame, 1, 1, kPi / 2, 0xFFFFFF, 1);
  vertices = Quads();
  ASSERT_EQ(vertices.size(), 6u);
  EXPECT_NEAR(vertices[0].x, 300 + (2 - 8), 1e-4);
  EXPECT_NEAR(vertices[0].y, 100 - (1 - 8), 1e-4);
  EXPECT_NEAR(vertices[2].x, 300 + (2 - 8 + 16), 1e-4);
  EXPECT_NEAR(vertices[2].y, 100 - (1 - 8 + 16), 1e-4);
  w->DrawParticlesExt(4, 2, frame, 1, 1, 0.0009, 0xFFFFFF, 1);
  vertices = Quads();
  ASSERT_EQ(vertices.size(), 6u);
  EXPECT_FLOAT_EQ(vertices[0].x, 300 + (1 - 8));
  EXPECT_FLOAT_EQ(vertices[0].y, 100 + (2 - 8));
}

// A frame placed with no width or height draws each particle one pixel wide
// and high; the frame (a copy of the sprite's page entry) keeps its sizes.
TEST_F(PhysicsParticleDrawTest, AFrameWithoutTargetSizesDrawsOnePixel) {
  const ParticleSpriteFrame frame = {5, 8, 8, 1, 2, 0, 0, 32, 64, 16, 16, 1 / 256.0f, 1 / 128.0f};
  World()->CreateParticle(0, 100, 100, 0, 0, 0, 1, 0);
  World()->DrawParticles(1, 0, frame);
  const std::vector<VertexColourTex> vertices = Quads();
  ASSERT_EQ(vertices.size(), 6u);
  EXPECT_FLOAT_EQ(vertices[2].x, vertices[0].x + 1);
  EXPECT_FLOAT_EQ(vertices[2].y, vertices[0].y + 1);
  EXPECT_EQ(frame.targetWidth, 0);
}

}  // namespace
