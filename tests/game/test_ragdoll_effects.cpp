// Death and its effects: the ragdoll built from a death pose in a physics
// room, the ground tiles made near a body and swept away, the ragdoll copy's
// rest pose, blood spurts and flying bones.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/common/resources.h"
#include "game/death/scripts.h"
#include "game/lettering/scripts.h"
#include "game/ragdoll_effects/scripts.h"
#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/net_core/scripts.h"
#include "game/scenery/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/weather/scripts.h"
#include "combat_fixture.h"
#include "map_tiles.h"
#include "platform/gfx/recording.h"
#include "runner/draw/background.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite.h"
#include "runner/core/function_table.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"
#include "runner/physics/physics_world.h"
#include "runner/physics/physics_rooms.h"
#include "runner/world/draw_services.h"
#include "runner/world/world_lifetime.h"
#include "tests/gfx/gfx_fixture.h"

namespace gametest {
namespace {

constexpr int kMe = 12345;
constexpr double kDeg = M_PI / 180;

// With the package's sprites on a recording device: the physics service
// makes bodies only for instances whose sprite exists, and draws can be read
// back.
class Ragdoll : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    g_GfxGame.createTexturesOnDemand = false;
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    device = iface.LastDevice();
    Draw_PrepareGame(*s_package, &pageIds);
    ASSERT_TRUE(Start_Frame());
    GraphicsFlush();
    device->ClearDraws();
  }
  void TearDown() override {
    End_Frame(false);
    Sprite_FreeAll();
    Background_FreeAll();
    GR_Surface_DropTargets();
    GR_Texture_FreeAll();
    CombatTest::TearDown();
  }
  // Sprite quads drawn by one call.
  template <class F>
  size_t QuadsDrawnBy(F&& draw) {
    GraphicsFlush();
    device->ClearDraws();
    draw();
    GraphicsFlush();
    size_t vertices = 0;
    for (const platform::gfx::DrawRecord& r : device->Draws()) {
      if (r.type == platform::gfx::PT_TRIANGLELIST) vertices += r.primitiveCount * 3;
    }
    return vertices / 6;
  }
  platform::gfx::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
  platform::gfx::RecordingDevice* device = nullptr;
  std::vector<int32_t> pageIds;

  // Replaces the empty room by a room with a physics world, as the map rooms
  // have (gravity 160 downward, 0.1 metres a pixel).
  void UsePhysicsRoom() {
    auto* room = new CRoom();
    room->physics = true;
    room->gravityY = 160;
    room->pixelsToMetres = 0.1f;
    room->width = 2048;
    room->height = 1024;
    const int32_t index = Room_Count();
    Room_ListSet(index, room);
    StartRoom(index, true);
    self = g_WorldGame.room->AddInstance(0, 0, -1);
    As(self, [] { Global(g::computer_name) = kMe; });
  }
  b2World* World() { return Physics_RoomWorld(g_WorldGame.room)->World(); }
  std::vector<CInstance*> All(int32_t object) {
    std::vector<CInstance*> out;
    As(self, [&] { With(object, [&] { out.push_back(SelfInstance()); }); });
    return out;
  }
  // A death object as Player_Death leaves it.
  CInstance* Death(double x, double y, double facing, double head, double owner = kMe, double deathId = 7) {
    CInstance* d = nullptr;
    As(self, [&] {
      d = InstanceOf(InstanceCreate(x, y, obj::obj_player_death));
      Of(d, v::my_id) = owner;
      Of(d, v::facing) = facing;
      Of(d, v::head) = head;
      Of(d, v::col) = 255;
      Of(d, v::body_x) = x;
      Of(d, v::body_y) = y;
      Of(d, v::death_id) = deathId;
      Of(d, v::weapon_on) = 0;
      Of(d, v::throw_angle) = 0;
      Of(d, v::player) = -4;
    });
    return d;
  }
  void Step(CInstance* d) { ksc_Object_obj_player_death_Step_0(d, d); }
};

// ---- assembly ----

struct Build {
  double facing, head;
  size_t parts, joints;
};

TEST_F(Ragdoll, AssemblyFromADeathPose) {
  UsePhysicsRoom();
  for (const Build& b : {Build{1, 0, 11, 10}, Build{-1, 0, 11, 10}, Build{1, 1, 10, 9}, Build{-1, 2, 10, 9}}) {
    SCOPED_TRACE(testing::Message() << "facing " << b.facing << " head " << b.head);
    CInstance* d = Death(500, 400, b.facing, b.head);
    Step(d);
    const bool right = b.facing == 1;
    // Every part where the build puts it, from the death point raised by 60.
    const std::pair<v::Instance, std::array<double, 4>> places[] = {
        {v::head1, {-6, -19, -6, -19}}, {v::body, {-4, 42, -6, 42}},  {v::legs1, {-4, 40, -6, 40}},
        {v::legs1b, {12, 42, -24, 42}}, {v::legs2, {-14, 88, 4, 88}}, {v::legs3, {18, 88, -30, 88}},
        {v::arm1, {-14, -14, 3, -14}},  {v::arm2, {-12, 16, 2, 16}},  {v::arm3, {0, -20, -11, -20}},
        {v::arm4, {2, 16, -13, 16}}};
    for (const auto& [name, at] : places) {
      CInstance* part = InstanceOf(Var(d, name));
      ASSERT_NE(part, nullptr) << static_cast<int>(name);
      EXPECT_NEAR(part->x, 500 + (right ? at[0] : at[2]), 1e-3);
      EXPECT_NEAR(part->y, 340 + (right ? at[1] : at[3]), 1e-3);
      EXPECT_EQ(part->image_xscale, right ? 1 : -1);
      EXPECT_FALSE(part->visible) << "the copy draws the character";
      EXPECT_NE(Physics_ObjectOf(part), nullptr) << "each part has a body";
    }
    EXPECT_EQ(All(obj::obj_hat).size(), b.head == 0 ? 1u : 0u);
    size_t parts = 0;
    for (int32_t o : {obj::obj_head, obj::obj_hat, obj::obj_body, obj::obj_legs1, obj::obj_legs1b, obj::obj_legs2,
                      obj::obj_legs3, obj::obj_arm1, obj::obj_arm2}) {
      parts += All(o).size();
    }
    EXPECT_EQ(parts, b.parts);
    EXPECT_EQ(static_cast<size_t>(World()->GetJointCount()), b.joints);
    EXPECT_EQ(InstanceOf(Var(d, v::arm3))->depth, 2);
    EXPECT_EQ(InstanceOf(Var(d, v::arm4))->depth, 1);
    // The hips bend 15 degrees one way and 130 the other, mirrored for the
    // left-facing build.
    CInstance* legs1 = InstanceOf(Var(d, v::legs1));
    int hips = 0;
    for (b2Joint* j = World()->GetJointList(); j; j = j->GetNext()) {
      if (PhysicsBody_Instance(j->GetBodyA()) != legs1) continue;
      auto* r = static_cast<b2RevoluteJoint*>(j);
      EXPECT_TRUE(r->IsLimitEnabled());
      EXPECT_NEAR(r->GetLowerLimit(), (right ? -15 : -130) * kDeg, 1e-4);
      EXPECT_NEAR(r->GetUpperLimit(), (right ? 130 : 15) * kDeg, 1e-4);
      ++hips;
    }
    EXPECT_EQ(hips, 1);
    // The body carries the ids and the death for the copy's hand-over; the
    // copy is linked to it.
    CInstance* body = InstanceOf(Var(d, v::body));
    EXPECT_EQ(Var(body, v::death_id), Value(7));
    EXPECT_EQ(Var(body, v::hat), b.head == 0 ? Var(d, v::hat) : Value(-1));
    const auto copies = All(obj::obj_physics_mimic);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Var(copies[0], v::o_body), Value(body->id));
    EXPECT_EQ(Var(copies[0], v::our_death), Value(1));
    // The body takes the whole ragdoll with it.
    As(body, [] { InstanceDestroy(); });
    g_WorldGame.room->RemoveDestroyed();
    parts = 0;
    for (int32_t o : {obj::obj_head, obj::obj_hat, obj::obj_legs1, obj::obj_arm1, obj::obj_arm2})
      parts += All(o).size();
    EXPECT_EQ(parts, 0u);
    EXPECT_EQ(World()->GetJointCount(), 0);
    As(self, [] {
      With(obj::obj_physics_mimic, [] { InstanceDestroy(); });
      With(obj::obj_physics_mimic_bg, [] { InstanceDestroy(); });
      With(obj::obj_player_death, [] { InstanceDestroy(); });
      With(obj::obj_skull_break, [] { InstanceDestroy(); });
    });
    g_WorldGame.room->RemoveDestroyed();
  }
}

TEST_F(Ragdoll, ARemoteDeathBuildsNoRagdollButAFreeCopy) {
  UsePhysicsRoom();
  CInstance* d = Death(300, 300, 1, 0, /*owner=*/22222);
  Step(d);
  EXPECT_EQ(Var(d, v::body), Value(-1));
  EXPECT_TRUE(All(obj::obj_body).empty());
  const auto copies = All(obj::obj_physics_mimic);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Var(copies[0], v::our_death), Value(0));
  EXPECT_EQ(Var(copies[0], v::my_id), Value(22222));
  EXPECT_EQ(All(obj::obj_physics_mimic_bg).size(), 1u);
}

// Without a physics world the parts are still made, without bodies or
// joints, and the scene goes on.
TEST_F(Ragdoll, WithoutAPhysicsWorldThePartsStandWithoutBodies) {
  As(self, [] { Global(g::computer_name) = kMe; });
  CInstance* d = Death(300, 300, 1, 0);
  Step(d);
  CInstance* body = InstanceOf(Var(d, v::body));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(Physics_ObjectOf(body), nullptr);
  EXPECT_EQ(All(obj::obj_physics_mimic).size(), 1u);
}

// The controlling copy's scene: the board opens in step 51 and, once the
// fade is over and no board the death opened is left, the player comes back
// at a respawn point, the clients are told (43) and the flash plays there.
// (A player keeps its weapon slots only when its pl[1] is set.)
class OwnScene : public Ragdoll {
 protected:
  void RespawnsAtThePoint(bool withPl) {
    CInstance* player = g_WorldGame.room->AddInstance(0, 0, -1);
    As(self, [&] {
      Global(g::computer_name) = kMe;
      Global(g::iamserver) = 1;
      Client_Lists({});
      CInstance* level = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
      As(level, [] {
        Important_Init({});
        Self(v::respawn_points) = 1;
        Self(v::respawn_point_x).Set(0, 640);
        Self(v::respawn_point_y).Set(0, 480);
      });
      Target(InstanceCreate(0, 0, obj::obj_player_control), v::player) = player->id;
    });
    As(player, [withPl] {
      Self(v::my_id) = kMe;
      Self(v::iamdead) = 1;
      Self(v::diesequence) = 1;
      Self(v::life) = 0;
      if (withPl) Self(v::pl).Set(1, 0);
      Self(v::player_weapons) = 3;
      Self(v::weapons_max) = 0;
      Audio_Emitter_Create({0, 0});  // the player's own emitter
    });
    CInstance* d = Death(300, 300, 1, 0);
    As(d, [&] { Self(v::player) = player->id; });
    for (int step = 1; step <= 50; ++step) Step(d);
    EXPECT_TRUE(All(obj::obj_score_board).empty());
    Step(d);
    const auto boards = All(obj::obj_score_board);
    ASSERT_EQ(boards.size(), 1u) << "the board opens in step 51";
    for (int step = 52; step <= 105; ++step) Step(d);
    EXPECT_EQ(Var(player, v::iamdead), Value(1)) << "the respawn waits for the board the death opened";
    As(boards[0], [] { InstanceDestroy(); });
    g_WorldGame.room->RemoveDestroyed();
    Step(d);
    EXPECT_EQ(Var(player, v::iamdead), Value(0));
    EXPECT_EQ(Var(player, v::life), Value(100));
    EXPECT_EQ(player->x, 640);
    EXPECT_EQ(player->y, 480);
    const auto flashes = All(obj::obj_respawn_effect);
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->x, 640);
    EXPECT_EQ(Var(player, v::player_weapons), Value(1)) << "pl[1] is not set";
    EXPECT_TRUE(All(obj::obj_player_death).empty());
  }
};

TEST_F(OwnScene, EndsInARespawnOnceItsBoardIsGone) { RespawnsAtThePoint(true); }
TEST_F(OwnScene, APlayerWithoutAPlArrayRespawnsWithOneSlot) { RespawnsAtThePoint(false); }

// ---- ground tiles ----

class GroundTiles : public Ragdoll {
 protected:
  void Tile(int32_t background, double x, double y, double height) { AddMapTile(background, x, y, 128, height); }
  void Grid() {
    As(self, [] {
      SetBuiltin(bv::room_width, 2048);
      SetBuiltin(bv::room_height, 1024);
    });
    BuildCollisionGrid(self);
  }
  void Scan(CInstance* at) {
    As(at, [] { RagdollTileScan(); });
  }
  std::multimap<std::pair<int, int>, int32_t> Tiles() {
    std::multimap<std::pair<int, int>, int32_t> out;
    for (int32_t o : {obj::obj_big_tile, obj::obj_small_tile, obj::obj_angle_tile1, obj::obj_angle_tile2}) {
      for (CInstance* i : All(o)) out.insert({{static_cast<int>(i->x), static_cast<int>(i->y)}, o});
    }
    return out;
  }
};

TEST_F(GroundTiles, AppearNearABodyOnlyAndGoWhenNothingIsNear) {
  UsePhysicsRoom();
  Tile(bg::tile_ice1, 256, 512, 128);
  Tile(bg::tile_angle1, 384, 448, 64);
  Tile(bg::tile_smaller1, 1536, 512, 64);  // far from the body
  Grid();
  CInstance* body = nullptr;
  As(self, [&] { body = InstanceOf(InstanceCreate(380, 420, obj::obj_body)); });
  Scan(body);
  const std::multimap<std::pair<int, int>, int32_t> expected = {
      {{256, 512}, obj::obj_big_tile}, {{384, 448}, obj::obj_angle_tile1}, {{384, 512}, obj::obj_small_tile}};
  EXPECT_EQ(Tiles(), expected);
  for (CInstance* t : All(obj::obj_big_tile)) {
    EXPECT_NE(Physics_ObjectOf(t), nullptr) << "a static body";
  }
  Scan(body);
  EXPECT_EQ(Tiles(), expected) << "a second scan makes nothing twice";

  CInstance* sweeper = nullptr;
  As(self, [&] { sweeper = InstanceOf(InstanceCreate(0, 0, obj::obj_keep_tile_tabs)); });
  const auto sweep = [&] {
    ClockMs() += 2001;
    ksc_Object_obj_keep_tile_tabs_Step_0(sweeper, sweeper);
  };
  sweep();
  EXPECT_EQ(Tiles(), expected) << "the body is near every tile";
  As(body, [] { SetBuiltin(bv::x, 1200); });  // more than 200 pixels from all of them
  ClockMs() += 1000;
  ksc_Object_obj_keep_tile_tabs_Step_0(sweeper, sweeper);
  EXPECT_EQ(Tiles(), expected) << "no sweep before two seconds";
  sweep();
  EXPECT_TRUE(Tiles().empty());

  As(body, [] { SetBuiltin(bv::x, 1500); });
  Scan(body);
  EXPECT_EQ(Tiles().size(), 1u);
  As(body, [] { InstanceDestroy(); });
  sweep();
  EXPECT_TRUE(Tiles().empty()) << "with no body or ball every tile goes";
}

// The test pieces: a body that keeps the ground near itself and does nothing
// else, and a head that holds its frame and shows a readout in the GUI pass.
TEST_F(GroundTiles, TheBodyTestPieceKeepsTheGroundNearItself) {
  UsePhysicsRoom();
  Tile(bg::tile_ice1, 256, 512, 128);
  Tile(bg::tile_smaller1, 1536, 512, 64);  // far from the piece
  Grid();
  CInstance* piece = nullptr;
  As(self, [&] { piece = InstanceOf(InstanceCreate(300, 450, obj::obj_body_bk)); });
  ksc_Object_obj_body_bk_Step_0(piece, piece);
  ksc_Object_obj_body_bk_Step_0(piece, piece);
  EXPECT_EQ(Tiles(), (std::multimap<std::pair<int, int>, int32_t>{{{256, 512}, obj::obj_big_tile}}));
  // The big tile's own Step leaves it as it is.
  CInstance* tile = All(obj::obj_big_tile)[0];
  ksc_Object_obj_big_tile_Step_0(tile, tile);
  EXPECT_EQ(Tiles().size(), 1u);
  EXPECT_NE(Physics_ObjectOf(tile), nullptr);
}

TEST_F(Ragdoll, TheHeadTestPieceHoldsItsFrameAndShowsItsReadout) {
  UsePhysicsRoom();
  CInstance* head = nullptr;
  As(self, [&] { head = InstanceOf(InstanceCreate(300, 300, obj::obj_head_bk)); });
  EXPECT_EQ(Var(head, v::stopped), Value(0));
  As(head, [] {
    SetBuiltin(bv::image_index, 2);
    SetBuiltin(bv::image_speed, 1);
    ksc_Object_obj_head_bk_Step_0(SelfInstance(), SelfInstance());
    EXPECT_EQ(Builtin(bv::image_index), Value(0));
    EXPECT_EQ(Builtin(bv::image_speed), Value(0));
  });
  static std::vector<std::string> texts;
  texts.clear();
  BuiltinRoutine real = nullptr;
  int32_t index = -1;
  ASSERT_TRUE(Function_Find("draw_text", &index));
  Function_GetInfo(index, nullptr, &real, nullptr, nullptr);
  Function_Rebind("draw_text", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc == 3 && RValue_ToReal(&args[0]) == 50 && RValue_ToReal(&args[1]) == 50) {
      texts.push_back(Value::Of(args[2]).Text());
    }
  });
  As(head, [] { ksc_Object_obj_head_bk_Draw_64(SelfInstance(), SelfInstance()); });
  Function_Rebind("draw_text", real);
  ASSERT_EQ(texts.size(), 1u);
  // Its bounce is its fixture's restitution, 0.
  EXPECT_EQ(Var(head, v::fric), Value(0));
  const std::string fps = Call(bi::string, Builtin(bv::fps)).Text(),
                    real_fps = Call(bi::string, Builtin(bv::fps_real)).Text();
  EXPECT_EQ(texts[0], "fps: " + fps + " | real_fps: " + real_fps + " | angle: 0 | speed: 0 | stopped? 0");
}

// The far arm pieces of the package draw like the arms: the part, then the
// colour overlay.
TEST_F(Ragdoll, TheFarArmPiecesDrawThePartAndItsColour) {
  for (int32_t object : {obj::obj_arm1b, obj::obj_arm2b}) {
    CInstance* arm = g_WorldGame.room->AddInstance(100, 100, object);
    As(arm, [] { Self(v::col) = 255; });
    EXPECT_EQ(QuadsDrawnBy([&] {
                if (object == obj::obj_arm1b) {
                  ksc_Object_obj_arm1b_Draw_0(arm, arm);
                } else {
                  ksc_Object_obj_arm2b_Draw_0(arm, arm);
                }
              }),
              2u)
        << object;
  }
}

// The stand-alone builder makes a whole right-facing ragdoll of its own
// numbers at its place, hands the body its speeds and leaves.
TEST_F(Ragdoll, TheStandAloneBuilderMakesAWholeRagdollAndLeaves) {
  UsePhysicsRoom();
  CInstance* builder = g_WorldGame.room->AddInstance(500, 400, obj::obj_ragdoll_create);
  As(builder, [] {
    Self(v::v_speed) = 3;
    Self(v::h_speed) = -2;
    ksc_Object_obj_ragdoll_create_Create_0(SelfInstance(), SelfInstance());
  });
  EXPECT_EQ(Global(g::color).Get(), Value(183));
  const std::pair<v::Instance, std::array<double, 2>> places[] = {
      {v::head, {-6, -19}},  {v::hat, {4, -68}},    {v::body, {-4, 42}},  {v::legs1, {-10, 40}},
      {v::legs1b, {12, 42}}, {v::legs2, {-18, 86}}, {v::legs3, {18, 86}}, {v::arm1, {-18, -14}},
      {v::arm2, {-16, 16}},  {v::arm3, {0, -20}},   {v::arm4, {2, 16}}};
  for (const auto& [name, at] : places) {
    CInstance* part = InstanceOf(Var(builder, name));
    ASSERT_NE(part, nullptr) << static_cast<int>(name);
    EXPECT_NEAR(part->x, 500 + at[0], 1e-3);
    EXPECT_NEAR(part->y, 400 + at[1], 1e-3);
    EXPECT_EQ(part->image_xscale, 1);
  }
  EXPECT_EQ(InstanceOf(Var(builder, v::arm3))->depth, 2);
  EXPECT_EQ(InstanceOf(Var(builder, v::arm4))->depth, 1);
  EXPECT_EQ(World()->GetJointCount(), 10);
  // The hips hang at the builder's own anchors.
  CInstance* legs1 = InstanceOf(Var(builder, v::legs1));
  for (b2Joint* j = World()->GetJointList(); j; j = j->GetNext()) {
    if (PhysicsBody_Instance(j->GetBodyA()) != legs1) continue;
    EXPECT_NEAR(j->GetAnchorA().x / 0.1, 490, 1e-2);
    EXPECT_NEAR(j->GetAnchorA().y / 0.1, 438, 1e-2);
  }
  CInstance* body = InstanceOf(Var(builder, v::body));
  EXPECT_EQ(Var(body, v::v_speed), Value(3));
  EXPECT_EQ(Var(body, v::h_speed), Value(-2));
  g_WorldGame.room->RemoveDestroyed();
  EXPECT_TRUE(All(obj::obj_ragdoll_create).empty());
}

// ---- the copy's rest pose ----

TEST_F(Ragdoll, RestPoseOfTheCopy) {
  struct Case {
    double facing, headAng, headLength, leg3Ang;
  };
  for (const Case& c : {Case{1, -91.878, 61.033, 0}, Case{-1, -90, 61, 180}, Case{0, -90, 61, 180}}) {
    Run(Mimic_Setup, {c.facing});
    EXPECT_NEAR(Var(self, v::head_ang).Real(), c.headAng, 1e-3);
    EXPECT_NEAR(Var(self, v::rad_head_on_body).Real(), c.headLength, 1e-3);
    EXPECT_NEAR(Var(self, v::leg3_ang).Real(), c.leg3Ang, 1e-6);
    EXPECT_NEAR(Var(self, v::rad_leg1_on_body).Real(), 2, 1e-9);
  }
  // A copy whose pose never arrives draws its rest pose at its creation
  // point: the joints are the standing character's anchor points.
  // (body, facing, death id, own, owner, x, y, head, colour)
  Run(Mimic_Character, {-1, -1, 1, 0, 22222, 200, 300, 0, 255});
  CInstance* copy = All(obj::obj_physics_mimic).at(0);
  EXPECT_EQ(QuadsDrawnBy([&] { ksc_Object_obj_physics_mimic_Draw_0(copy, copy); }), 14u)
      << "legs, body, head, hat and near arm, each with its colour overlay";
  CInstance* partner = All(obj::obj_physics_mimic_bg).at(0);
  EXPECT_EQ(QuadsDrawnBy([&] { ksc_Object_obj_physics_mimic_bg_Draw_0(partner, partner); }), 0u)
      << "the partner skips its first frame";
  EXPECT_EQ(QuadsDrawnBy([&] { ksc_Object_obj_physics_mimic_bg_Draw_0(partner, partner); }), 8u)
      << "then draws the far arm and leg";
  EXPECT_NEAR(Var(copy, v::head_x).Real(), 200, 1e-4);
  EXPECT_NEAR(Var(copy, v::head_y).Real(), 239, 1e-4);
  EXPECT_NEAR(Var(copy, v::leg4_x).Real(), 176, 1e-4);
  EXPECT_NEAR(Var(copy, v::leg4_y).Real(), 346, 1e-4);
  EXPECT_NEAR(Var(copy, v::hat_y).Real(), 190, 1e-4);
  EXPECT_EQ(Var(copy, v::o_hat), Value(1)) << "a whole head shows the hat";
  // Ten seconds on, the copy and then its partner go.
  ClockMs() += 10001;
  ksc_Object_obj_physics_mimic_Draw_0(copy, copy);
  EXPECT_TRUE(All(obj::obj_physics_mimic).empty());
  ksc_Object_obj_physics_mimic_bg_Draw_0(partner, partner);
  EXPECT_TRUE(All(obj::obj_physics_mimic_bg).empty());
}

// ---- blood and bones ----

TEST_F(Ragdoll, BloodSpurtMakesItsDropsAndEndsWhenTheyFade) {
  CInstance* victim = g_WorldGame.room->AddInstance(0, 0, -1);
  As(victim, [] {
    Self(v::player_sprite_facing) = 1;
    Self(v::body_x) = 100;
    Self(v::body_y) = 100;
  });
  As(self, [] { Global(g::col_red2) = 219; });
  Run(Create_Blood_Spurt, {10, 0, 3, 1, victim->id, 3});
  CInstance* spurt = InstanceOf(Var(self, v::inst));
  ASSERT_NE(spurt, nullptr);
  std::vector<int> made;
  int before = 0, frames = 0;
  while (InstanceOf(spurt->id) && frames < 200) {
    ksc_Object_obj_blood_spurt_Draw_0(spurt, spurt);
    ++frames;
    if (frames <= 8) {
      int now = 0;
      if (InstanceOf(spurt->id)) now = ListSize(Var(spurt, v::list_xpos));
      made.push_back(now - before);
      before = now;
    }
  }
  EXPECT_EQ(made, (std::vector<int>{3, 3, 2, 2, 1, 1, 1, 0}));
  EXPECT_LT(frames, 200) << "the spurt ends once its drops have faded";
}

TEST_F(Ragdoll, BonesFlyOnlyWithAManagerAndLeaveBelowTheRoom) {
  Run(Bones_Fly_Add, {100, 100, 255, 1, 0, 1});  // no manager: nothing
  CInstance* bones = nullptr;
  As(self, [&] {
    SetBuiltin(bv::room_height, 600);
    bones = InstanceOf(InstanceCreate(0, 0, obj::obj_bones_fly));
  });
  Run(Bones_Fly_Add, {100, 100, 255, 1, 2, 0});
  EXPECT_EQ(ListSize(Var(bones, v::list_limb_sprite)), 11);
  EXPECT_EQ(ListGet(Var(bones, v::list_limb_sprite), 1), Value(velmorant::res::sprite::spr_empty));
  EXPECT_EQ(ListGet(Var(bones, v::list_limb_subimage), 0), Value(2));
  Run(Bones_Fly_Add, {100, 2000, 255, 1, 0, 1});  // below the room
  ksc_Object_obj_bones_fly_Draw_0(bones, bones);
  EXPECT_EQ(ListSize(Var(bones, v::list_limb_sprite)), 11) << "pieces below the room go in their first frame";
  for (int frame = 0; frame < 200; ++frame) ksc_Object_obj_bones_fly_Draw_0(bones, bones);
  EXPECT_EQ(ListSize(Var(bones, v::list_limb_x)), 0) << "every piece falls out of the room";
}

// ---- weather ----

class Weather : public Ragdoll {
 protected:
  void SetUp() override {
    Ragdoll::SetUp();
    As(self, [] {
      SetBuiltin(bv::room_width, 1024);
      SetBuiltin(bv::room_height, 768);
      SetBuiltinAt(bv::view_xview, 0, 0);
      SetBuiltinAt(bv::view_yview, 0, 0);
      SetBuiltinAt(bv::view_wview, 0, 1024);
      SetBuiltinAt(bv::view_hview, 0, 650);
    });
  }
};

// The orderly quit tells every weather instance to end, waits while one is
// left, and ends the game at the first step that finds none.
TEST_F(Weather, QuitEndsTheWeatherFirstThenTheGame) {
  const int32_t roomBefore = g_Run.newRoom;
  CInstance* snow = nullptr;
  CInstance* rain = nullptr;
  As(self, [&] {
    snow = InstanceOf(InstanceCreate(0, 0, obj::obj_weather));
    rain = InstanceOf(InstanceCreate(0, 0, obj::obj_weather));
  });
  CInstance* quit = nullptr;
  As(self, [&] { quit = InstanceOf(InstanceCreate(0, 0, obj::obj_kill)); });
  EXPECT_EQ(Var(snow, v::kill), Value(1));
  EXPECT_EQ(Var(rain, v::kill), Value(1));
  ksc_Object_obj_kill_Step_0(quit, quit);
  EXPECT_EQ(g_Run.newRoom, roomBefore) << "the weather is still there";
  ksc_Object_obj_weather_Step_0(snow, snow);
  ksc_Object_obj_weather_Step_0(rain, rain);
  g_WorldGame.room->RemoveDestroyed();
  ksc_Object_obj_kill_Step_0(quit, quit);
  EXPECT_EQ(g_Run.newRoom, kNewRoomEndGame);
  g_Run.newRoom = roomBefore;
}

// The menu's snow (no match: no wind sound) covers the view with bands:
// after the first frame they have fallen 4 pixels and drifted 6 left, so the
// eight rows that reach into the 650-pixel view are drawn, each across the
// view's width.
TEST_F(Weather, SnowDrawsItsBandsOverTheView) {
  CInstance* snow = nullptr;
  As(self, [&] { snow = InstanceOf(InstanceCreate(0, 0, obj::obj_weather)); });
  As(snow, [] { Self(v::weather_type) = "snow_normal"; });
  EXPECT_EQ(Var(snow, v::emitter_created), Value(0));
  EXPECT_EQ(Var(snow, v::strips), Value(10)) << "a room 768 high";
  const double width = Var(snow, v::strip_width).Real();
  ASSERT_GT(width, 0);
  const size_t columns = static_cast<size_t>(std::ceil((1024 + 6) / width));
  EXPECT_EQ(QuadsDrawnBy([&] { ksc_Object_obj_weather_Draw_0(snow, snow); }), 8 * columns);
  EXPECT_EQ(Var(snow, v::use_sprite), Value(velmorant::res::sprite::spr_weather_snow2));
  // The 25th frame moves every band down one row.
  for (int frame = 2; frame <= 25; ++frame) ksc_Object_obj_weather_Draw_0(snow, snow);
  EXPECT_EQ(Var(snow, v::ypos), Value(0));
  EXPECT_EQ(Var(snow, v::surfaces)[0], Value(9));
  EXPECT_EQ(Var(snow, v::surfaces)[1], Value(0));
}

// Heavy rain makes a streak each step past its 30 ms interval and draws
// every streak until its top has passed below the view.
TEST_F(Weather, RainDrawsItsStreaksAndDropsThemBelowTheView) {
  CInstance* rain = nullptr;
  As(self, [&] { rain = InstanceOf(InstanceCreate(0, 0, obj::obj_rain)); });
  As(rain, [] { Self(v::type) = 2; });
  for (int step = 0; step < 5; ++step) {
    ClockMs() += 31;
    ksc_Object_obj_rain_Step_0(rain, rain);
  }
  EXPECT_EQ(Var(rain, v::time_release), Value(30));
  ASSERT_EQ(ListSize(Var(rain, v::rain_x)), 5);
  EXPECT_EQ(QuadsDrawnBy([&] { ksc_Object_obj_rain_Draw_0(rain, rain); }), 5u);
  for (int frame = 0; frame < 12; ++frame) ksc_Object_obj_rain_Draw_0(rain, rain);
  EXPECT_EQ(ListSize(Var(rain, v::rain_y)), 0) << "every streak has fallen out of the view";
  EXPECT_EQ(ListSize(Var(rain, v::rain_alpha)), 0);
}

// ---- scenery ----

TEST_F(Weather, StatuesOfAPairFaceEachOtherWithTheirFlags) {
  CInstance *left = nullptr, *right = nullptr;
  As(self, [&] {
    right = InstanceOf(InstanceCreate(300, 100, obj::obj_statue));
    left = InstanceOf(InstanceCreate(100, 100, obj::obj_statue));
  });
  // The right statue draws first; either way the decision is the same.
  EXPECT_EQ(QuadsDrawnBy([&] { ksc_Object_obj_statue_Draw_0(right, right); }), 2u) << "statue and flag";
  ksc_Object_obj_statue_Draw_0(left, left);
  EXPECT_EQ(Var(left, v::flag_sprite), Value(spr::spr_flag_green));
  EXPECT_EQ(Var(left, v::dir), Value(1));
  EXPECT_EQ(Var(right, v::flag_sprite), Value(spr::spr_flag_red));
  EXPECT_EQ(Var(right, v::dir), Value(-1));
  EXPECT_EQ(Var(right, v::statue_offset), Value(114));
  for (int frame = 0; frame < 11; ++frame) ksc_Object_obj_statue_Draw_0(left, left);
  EXPECT_EQ(Var(left, v::flag_on), Value(0)) << "twelve flag frames, then the first again";
}

TEST_F(Weather, TorchesAreGatheredByOneManagerThatDrawsThemAll) {
  As(self, [] {
    for (int i = 0; i < 3; ++i) InstanceCreate(100 + 200 * i, 300, obj::obj_torch);
  });
  const auto managers = All(obj::obj_torch_list);
  ASSERT_EQ(managers.size(), 1u) << "the first torch makes the manager";
  CInstance* list = managers[0];
  ksc_Object_obj_torch_list_Step_0(list, list);
  g_WorldGame.room->RemoveDestroyed();
  EXPECT_TRUE(All(obj::obj_torch).empty());
  std::vector<double> xs;
  for (const Value& x : ListValues(Var(list, v::torch_x))) xs.push_back(x.Real());
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<double>{100, 300, 500}));
  EXPECT_EQ(QuadsDrawnBy([&] { ksc_Object_obj_torch_list_Draw_0(list, list); }), 9u)
      << "glow, flame and torch for each";
  // A flame runs up to its last frame, then loops from frame 3.
  ListSet(Var(list, v::torch_on), 0, 15);
  ksc_Object_obj_torch_list_Draw_0(list, list);
  ksc_Object_obj_torch_list_Draw_0(list, list);
  EXPECT_EQ(ListGet(Var(list, v::torch_on), 0), Value(3));
}

TEST_F(Weather, DucksSwimBetweenTheirLimits) {
  // The menu's ducks: along the bottom of the screen, without water.
  CInstance* menu = nullptr;
  As(self, [&] { menu = InstanceOf(InstanceCreate(0, 0, obj::obj_moors)); });
  As(menu, [] {
    Self(v::top) = 440;
    Self(v::bot) = 460;
    Self(v::moors_draw_water) = 0;
  });
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Var(menu, v::x_duck)[i], Value(404 + 40 * i));
  EXPECT_EQ(QuadsDrawnBy([&] { ksc_Object_obj_moors_Draw_0(menu, menu); }), 4u) << "four ducks, no water";
  EXPECT_EQ(menu->y, 460);
  EXPECT_EQ(Var(menu, v::x_min), Value(0));
  As(menu, [] { InstanceDestroy(); });

  // The map's ducks: on their strip of water, turning 500 pixels from each side.
  As(self, [] { SetBuiltin(bv::room_width, 4000); });
  CInstance* ducks = nullptr;
  As(self, [&] { ducks = InstanceOf(InstanceCreate(0, 0, obj::obj_moors)); });
  As(ducks, [] {
    Self(v::top) = 718;
    Self(v::bot) = 50;
    Self(v::moors_draw_water) = 1;
  });
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Var(ducks, v::x_duck)[i], Value(3380 + 40 * i));
  for (int frame = 0; frame < 2880; ++frame) ksc_Object_obj_moors_Draw_0(ducks, ducks);
  EXPECT_EQ(Var(ducks, v::x_duck)[0], Value(500)) << "the lead duck reaches the left limit";
  ksc_Object_obj_moors_Draw_0(ducks, ducks);
  EXPECT_EQ(Var(ducks, v::dir)[0], Value(1)) << "and turns without moving";
  EXPECT_EQ(Var(ducks, v::x_duck)[0], Value(500));
}

// Asked for, the ducks log the frame on which the last of them turns at the
// left end: the screen gallery takes its menu pictures clear of them from it.
TEST_F(Weather, TheLastDucksTurnAtTheLeftEndIsLoggedOnlyWhenAskedFor) {
  static std::vector<std::string> lines;
  lines.clear();
  BuiltinRoutine real = nullptr;
  for (int32_t i = 0; i < Function_Count(); ++i) {
    if (std::string_view(Function_Entry(i)->name) == "show_debug_message") real = Function_Entry(i)->routine;
  }
  ASSERT_NE(real, nullptr);
  Function_Rebind("show_debug_message", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
    lines.push_back(Value::Of(args[0]).Text());
    *result = MakeUndefined();
  });
  const auto swim = [&](bool asked) {
    if (asked) {
      setenv("VELMORANT_LOG_SCENERY", "1", 1);
    } else {
      unsetenv("VELMORANT_LOG_SCENERY");
    }
    lines.clear();
    CInstance* menu = nullptr;
    As(self, [&] { menu = InstanceOf(InstanceCreate(0, 0, obj::obj_moors)); });
    As(menu, [] {
      Self(v::top) = 440;
      Self(v::bot) = 460;
      Self(v::moors_draw_water) = 0;
    });
    // The last duck starts at 524 and turns at 0 on the frame after it got
    // there; the lead (404) has turned 120 frames before.
    int turnedOn = -1;
    for (int frame = 1; frame <= 1200; ++frame) {
      ksc_Object_obj_moors_Draw_0(menu, menu);
      if (turnedOn < 0 && !lines.empty()) turnedOn = frame;
    }
    EXPECT_EQ(Var(menu, v::dir)[3], Value(1));
    As(menu, [] { InstanceDestroy(); });
    return turnedOn;
  };
  EXPECT_EQ(swim(true), 525);
  EXPECT_EQ(lines, (std::vector<std::string>{"ducks: the last turned at the left end"})) << "once, not per duck";
  EXPECT_EQ(swim(false), -1);
  unsetenv("VELMORANT_LOG_SCENERY");
  Function_Rebind("show_debug_message", real);
}

TEST_F(Weather, IceFallsEveryThreeSecondsAndLeavesBelowTheRoom) {
  CInstance* ice = nullptr;
  As(self, [&] { ice = InstanceOf(InstanceCreate(0, 0, obj::obj_ice)); });
  ClockMs() += 3000;
  ksc_Object_obj_ice_Step_0(ice, ice);
  EXPECT_EQ(ListSize(Var(ice, v::list_ice_x)), 0) << "not before three seconds";
  ClockMs() += 1;
  ksc_Object_obj_ice_Step_0(ice, ice);
  ASSERT_EQ(ListSize(Var(ice, v::list_ice_x)), 1);
  const Value layer = ListGet(Var(ice, v::list_ice_image), 0);
  EXPECT_GE(layer.Real(), 2);
  EXPECT_LE(layer.Real(), 6);
  ListSet(Var(ice, v::list_ice_v), 0, 20);
  ListSet(Var(ice, v::list_ice_x), 0, 300);  // in the device's picture
  ListSet(Var(ice, v::list_ice_y), 0, 100);
  EXPECT_EQ(QuadsDrawnBy([&] { ksc_Object_obj_ice_Draw_0(ice, ice); }), 3u) << "three layers";
  for (int frame = 0; frame < 40; ++frame) ksc_Object_obj_ice_Draw_0(ice, ice);
  EXPECT_EQ(ListSize(Var(ice, v::list_ice_y)), 0);
  EXPECT_EQ(ListSize(Var(ice, v::list_ice_image)), 0);
}

// ---- snow-capped lettering ----

// Letters are a gradient quad and a snow cap each, capitals drawn with the
// small letters; a space and a character outside the alphabet draw nothing.
TEST_F(Weather, SnowCappedLettersDrawTwoQuadsEach) {
  const auto quads = [&](const char* text) {
    return QuadsDrawnBy([&] { Run(Draw_Alphabet_Snow, {10, 100, text, 1, 255, 65280, 1}); });
  };
  EXPECT_EQ(quads("SNOW"), 8u);
  EXPECT_EQ(quads("m w"), 4u);
  EXPECT_EQ(quads("a1b"), 4u);
  EXPECT_EQ(quads(""), 0u);
}

// The advance is one per character: a letter beyond ASCII (two bytes) moves
// the next letter on by one normal advance, not two.
TEST_F(Weather, SnowCappedLettersAdvanceByCharactersNotBytes) {
  static std::vector<double> capsAt;
  BuiltinRoutine real = nullptr;
  for (int32_t i = 0; i < Function_Count(); ++i) {
    if (std::string_view(Function_Entry(i)->name) == "draw_sprite_ext") real = Function_Entry(i)->routine;
  }
  ASSERT_NE(real, nullptr);
  capsAt.clear();
  Function_Rebind("draw_sprite_ext", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    capsAt.push_back(RValue_ToReal(&args[2]));
  });
  // "\xC3\xAB" is one two-byte letter; the text goes on with "e m".
  const std::string text = std::string("z\xC3\xAB") + "e m";
  Run(Draw_Alphabet_Snow, {10, 100, text, 1, 255, 65280, 1});
  Function_Rebind("draw_sprite_ext", real);
  // z, the two-byte letter (not drawn), e, the space (61), m.
  EXPECT_EQ(capsAt, (std::vector<double>{10, 10 + 112, 10 + 168 + 61}));
}

}  // namespace
}  // namespace gametest
