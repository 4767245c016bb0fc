// The ragdoll copy (obj_physics_mimic and its background partner
// obj_physics_mimic_bg): the drawn body of a death on every copy of the game,
// posed from one position and eleven angles. The owner's copy reads the pose
// from the local physics ragdoll and, on a client, sends it to the host
// (118); the match controller sends every copy's pose to the clients each
// step (144), and a client writes what it receives into its copies.
#include <cmath>

#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/ragdoll_effects/copies.h"
#include "game/ragdoll_effects/scripts.h"

namespace game {

namespace {

constexpr double kCopyLifeMs = 10000;
constexpr double kNeckSpurtMs = 800;
constexpr double kHeadRadius = 30, kBodyRadius = 45;
// PlaceAt angles grow clockwise on screen because y points down, so -80 is almost straight up.
// With the body unturned, the centre lies about 5 right of the joint and 30 above it.
constexpr double kBodyCentreDistance = 30, kBodyCentreAngle = -80;
constexpr double kNeckDistance = 64;
constexpr int kHeadlessBody = 2;
// Anchor points of the standing character around the body joint, right
// facing then mirrored.
struct Point {
  double x, y;
};
// One bone of the rest pose. Mimic_Setup stores its direction and length in the two named
// variables, and PlaceJoints reads them back to swing the bone from its parent joint.
struct Segment {
  v::Instance angle, length;
  int from, to;  // indices into the point table; -1 is the body joint
};
constexpr Point kRightPoints[] = {{-2, -61}, {8, -110}, {-10, -56}, {-8, -26}, {4, -62},
                                  {6, -26},  {0, -2},   {-10, 46},  {16, 0},   {22, 46}};
constexpr Point kLeftPoints[] = {{0, -61},  {2, -110}, {9, -56}, {8, -26}, {-5, -62},
                                 {-7, -26}, {0, -2},   {10, 46}, {-18, 0}, {-24, 46}};
// Row numbers of kRightPoints and kLeftPoints, so the order here and in both tables must stay the
// same.
enum { kHeadPt, kHatPt, kArm1Pt, kArm2Pt, kArm3Pt, kArm4Pt, kLeg1Pt, kLeg2Pt, kLeg3Pt, kLeg4Pt };
constexpr Segment kSegments[] = {
    {v::head_ang, v::rad_head_on_body, -1, kHeadPt}, {v::hat_ang, v::rad_hat_on_head, kHeadPt, kHatPt},
    {v::arm1_ang, v::rad_arm1_on_body, -1, kArm1Pt}, {v::arm2_ang, v::rad_arm2_on_arm1, kArm1Pt, kArm2Pt},
    {v::arm3_ang, v::rad_arm3_on_body, -1, kArm3Pt}, {v::arm4_ang, v::rad_arm4_on_arm3, kArm3Pt, kArm4Pt},
    {v::leg1_ang, v::rad_leg1_on_body, -1, kLeg1Pt}, {v::leg2_ang, v::rad_leg2_on_leg1, kLeg1Pt, kLeg2Pt},
    {v::leg3_ang, v::rad_leg3_on_body, -1, kLeg3Pt}, {v::leg4_ang, v::rad_leg4_on_leg3, kLeg3Pt, kLeg4Pt},
};

// The owner's parts, by the copy's variable and the ragdoll body's.
constexpr std::pair<v::Instance, v::Instance> kOwnerParts[] = {
    {v::o_head, v::head}, {v::o_hat, v::hat},    {v::o_arm1, v::arm1},  {v::o_arm2, v::arm2},   {v::o_arm3, v::arm3},
    {v::o_arm4, v::arm4}, {v::o_leg1, v::legs1}, {v::o_leg2, v::legs2}, {v::o_leg3, v::legs1b}, {v::o_leg4, v::legs3}};

// A joint position: `distance` at `angle` degrees from (px, py).
void PlaceAt(v::Instance outX, v::Instance outY, double px, double py, double distance, double angle) {
  // The angle arrives in degrees but cos and sin take radians. Since y grows downward, distance 10
  // at 90 degrees lands 10 below (px, py).
  const double r = angle * kPi / 180;
  Self(outX) = px + distance * Call(bi::cos, r).Real();
  Self(outY) = py + distance * Call(bi::sin, r).Real();
}

double R(v::Instance var) { return Self(var).Real(); }

// `o_hat` doubles as a flag. On the owner's copy it is the hat part's id, or -1 if none was built;
// on other copies the first Draw sets it to 1 or -1, and the 1 is not an instance id.
bool HasHat() { return !(Self(v::o_hat) == -1); }

// Must run with the copy as Self and a living `o_body`. Each With makes the part Self and the copy
// Other, so values are read from the part first and then stored through the copy.
void ReadOwnerPose() {
  const Value body = Self(v::o_body);
  With(body, [] {
    const Value x = Builtin(bv::x), y = Builtin(bv::y), angle = Builtin(bv::image_angle);
    CInstance* copy = OtherInstance();
    Of(copy, v::body_x) = x;
    Of(copy, v::body_y) = y;
    // Makes the copy Self again, so Normalise_Angle and the store run on it. The body's builtins
    // have to be read before this, while the body is still Self.
    detail::Scope scope(copy, copy);
    Self(v::body_angle) = Normalise_Angle({angle});
  });
  const auto angleOf = [](const Value& part, v::Instance into) {
    // An id that was not set, or is -1, is skipped, and the angle keeps its last value.
    if (!part.IsNumber() || part < 0) return;
    With(part, [&] {
      const Value angle = Builtin(bv::image_angle);
      CInstance* copy = OtherInstance();
      detail::Scope scope(copy, copy);
      Self(into) = Normalise_Angle({angle});
    });
  };
  angleOf(Self(v::o_head), v::head_angle);
  if (HasHat()) angleOf(Self(v::o_hat), v::hat_angle);
  constexpr std::pair<v::Instance, v::Instance> kLimbs[] = {
      {v::o_arm1, v::arm1_angle}, {v::o_arm2, v::arm2_angle}, {v::o_arm3, v::arm3_angle}, {v::o_arm4, v::arm4_angle},
      {v::o_leg1, v::leg1_angle}, {v::o_leg2, v::leg2_angle}, {v::o_leg3, v::leg3_angle}, {v::o_leg4, v::leg4_angle}};
  for (const auto& [part, angle] : kLimbs) angleOf(Self(part), angle);
  // The frame stays undefined when the head instance is gone, so `head_image` keeps the last frame
  // seen instead of being overwritten.
  Value frame;
  if (InstanceOf(Self(v::o_head))) With(Self(v::o_head), [&] { frame = Builtin(bv::image_index); });
  if (!frame.IsUndefined()) Self(v::head_image) = frame;
  Self(v::col) = Target(body, v::col).Get();
}

// A client owner sends its pose to the host.
void SendPose() {
  // Sends nothing on the host or when the computer list has fewer than two entries. The host must
  // stop here for another reason too: Create fills in the socket and address on clients alone.
  if (!(ListSize(Global(g::cl_comp_name)).Real() - 1 > 0) || IsSet(Self(v::iserver))) return;
  namespace Pose = net::from_client::RagdollState;
  const Value buffer = Self(v::l_buff);
  const bool blown = IsSet(Self(v::obliterate));
  net::Outgoing pose(Pose::Head{.deathId = net::Whole(Self(v::death_id)),
                                .blown = blown,
                                .x = net::Whole(Call(bi::round, Self(v::body_x))),
                                .y = net::Whole(Call(bi::round, Self(v::body_y)))});
  // A blown-apart body travels as the head record alone, since it is about to be replaced by bones
  // and needs no angles.
  if (!blown) {
    // Half a limb's angle, rounded, as its s8 field has always carried it
    // (the low byte of an angle the physics has turned past a half turn).
    auto half = [](v::Instance angle) { return net::SignedByte(Call(bi::round, Self(angle).Real() * 0.5)); };
    pose.Add(Pose::Angles{.body = half(v::body_angle),
                          .head = half(v::head_angle),
                          .arm1 = half(v::arm1_angle),
                          .arm2 = half(v::arm2_angle),
                          .arm3 = half(v::arm3_angle),
                          .arm4 = half(v::arm4_angle),
                          .leg1 = half(v::leg1_angle),
                          .leg2 = half(v::leg2_angle),
                          .leg3 = half(v::leg3_angle),
                          .leg4 = half(v::leg4_angle)});
    if (HasHat()) pose.Add(Pose::Hat{.angle = half(v::hat_angle)});
  }
  if (net::WriteToHost(buffer, pose)) udp_send({Self(v::iudp), Self(v::ihost_ip), Self(v::ihost_port), buffer});
  // Tells the Draw event to swap the copy for flying bones and destroy it later in the same call,
  // so the blown pose is not sent again on the next frame.
  if (blown) Self(v::done_obliterate) = 1;
}

// Parents go before children: the hat reads the head joint, and each lower limb reads the end of
// its upper limb. Sprite angles turn counter-clockwise while PlaceAt turns clockwise, hence rest
// angle minus current angle. A joint resting straight up (-90) on a body turned by 90 gets -180,
// which is straight left.
void PlaceJoints() {
  const double bx = R(v::body_x), by = R(v::body_y);
  PlaceAt(v::head_x, v::head_y, bx, by, R(v::rad_head_on_body), R(v::head_ang) - R(v::body_angle));
  // The head's centre is swung by the head's own angle, not the body's, so the hit circle follows
  // a lolling head.
  PlaceAt(v::head_center_x, v::head_center_y, R(v::head_x), R(v::head_y), kHeadRadius,
          R(v::head_ang) - R(v::head_angle));
  PlaceAt(v::body_center_x, v::body_center_y, bx, by, kBodyCentreDistance, kBodyCentreAngle - R(v::body_angle));
  if (HasHat()) {
    PlaceAt(v::hat_x, v::hat_y, R(v::head_x), R(v::head_y), R(v::rad_hat_on_head), R(v::hat_ang) - R(v::head_angle));
  }
  PlaceAt(v::arm1_x, v::arm1_y, bx, by, R(v::rad_arm1_on_body), R(v::arm1_ang) - R(v::body_angle));
  PlaceAt(v::arm2_x, v::arm2_y, R(v::arm1_x), R(v::arm1_y), R(v::rad_arm2_on_arm1), R(v::arm2_ang) - R(v::arm1_angle));
  PlaceAt(v::arm3_x, v::arm3_y, bx, by, R(v::rad_arm3_on_body), R(v::arm3_ang) - R(v::body_angle));
  PlaceAt(v::arm4_x, v::arm4_y, R(v::arm3_x), R(v::arm3_y), R(v::rad_arm4_on_arm3), R(v::arm4_ang) - R(v::arm3_angle));
  PlaceAt(v::leg1_x, v::leg1_y, bx, by, R(v::rad_leg1_on_body), R(v::leg1_ang) - R(v::body_angle));
  PlaceAt(v::leg2_x, v::leg2_y, R(v::leg1_x), R(v::leg1_y), R(v::rad_leg2_on_leg1), R(v::leg2_ang) - R(v::leg1_angle));
  PlaceAt(v::leg3_x, v::leg3_y, bx, by, R(v::rad_leg3_on_body), R(v::leg3_ang) - R(v::body_angle));
  PlaceAt(v::leg4_x, v::leg4_y, R(v::leg3_x), R(v::leg3_y), R(v::rad_leg4_on_leg3), R(v::leg4_ang) - R(v::leg3_angle));
}

// One part: its sprite in white, then the overlay in `col`.
void DrawLimb(int32_t sprite, int32_t overlay, const Value& frame, v::Instance x, v::Instance y, double angle) {
  const Value facing = Self(v::facing);
  Call(bi::draw_sprite_ext, sprite, frame, Self(x), Self(y), facing, 1, angle, kWhite, 1);
  Call(bi::draw_sprite_ext, overlay, frame, Self(x), Self(y), facing, 1, angle, std::floor(R(v::col)), 1);
}

// Later sprites cover earlier ones, so the order is the layering: legs, body, head, hat, and the
// near arm on top. The far limbs are left to the background partner.
void DrawNearSide() {
  DrawLimb(spr::spr_santa_legs_a, spr::spr_santa_legs_a_alpha, 0, v::leg1_x, v::leg1_y, R(v::leg1_angle));
  DrawLimb(spr::spr_santa_legs2, spr::spr_santa_legs2_alpha, 0, v::leg2_x, v::leg2_y, R(v::leg2_angle));
  DrawLimb(spr::spr_santa_body, spr::spr_santa_body_alpha, 0, v::body_x, v::body_y, R(v::body_angle));
  DrawLimb(spr::spr_santa_head, spr::spr_santa_head_alpha, Self(v::head_image), v::head_x, v::head_y, R(v::head_angle));
  if (HasHat()) {
    // The left-facing hat is drawn 30 degrees off, as obj_hat does for the physics part.
    // `hat_angle` itself is unchanged, so the sent pose does not include this shift.
    const double angle = R(v::hat_angle) - (Self(v::facing) == 1 ? 0 : 30);
    DrawLimb(spr::spr_santa_hat, spr::spr_santa_hat_alpha, 0, v::hat_x, v::hat_y, angle);
  }
  DrawLimb(spr::spr_santa_arm1, spr::spr_santa_arm1_alpha, 0, v::arm1_x, v::arm1_y, R(v::arm1_angle));
  DrawLimb(spr::spr_santa_arm2, spr::spr_santa_arm2_alpha, 0, v::arm2_x, v::arm2_y, R(v::arm2_angle));
}

// Needs the centres from PlaceJoints. The last argument of each collision script is the row of
// `point_x` and `point_y` read back below: 0 for the head, 1 for the body.
void PublishHitShape() {
  Collision_Box_Mimic_Head(
      {Self(v::head_center_x), Self(v::head_center_y), kHeadRadius, R(v::head_ang) - R(v::head_angle), 0});
  Collision_Box_Mimic_Body({Self(v::body_center_x), Self(v::body_center_y), kBodyRadius, -R(v::body_angle), 1});
  constexpr v::Instance kHead[] = {v::hx1, v::hy1, v::hx2, v::hy2, v::hx3, v::hy3, v::hx4, v::hy4};
  constexpr v::Instance kBody[] = {v::bx1, v::by1, v::bx2, v::by2, v::bx3, v::by3, v::bx4, v::by4};
  // Flattens the four corners into x, y pairs: corner 2 goes to indices 4 and 5, which are `hx3`
  // and `hy3`.
  for (int c = 0; c < 4; ++c) {
    Self(kHead[2 * c]) = Self(v::point_x).At(0, c);
    Self(kHead[2 * c + 1]) = Self(v::point_y).At(0, c);
    Self(kBody[2 * c]) = Self(v::point_x).At(1, c);
    Self(kBody[2 * c + 1]) = Self(v::point_y).At(1, c);
  }
}

void BleedFromNeck() {
  // Leans the neck slightly to the facing side. On an unturned body, 87 puts it about 3 right of
  // the joint and 64 above; 93 mirrors that to the left.
  Self(v::minus) = Self(v::facing) == 1 ? 87 : 93;
  const double a = -R(v::body_angle) - R(v::minus);
  PlaceAt(v::neck_x, v::neck_y, R(v::body_x), R(v::body_y), kNeckDistance, a);
  // The neck position is refreshed on each call, but blood and sound wait until the interval in
  // `spurt_time_max` has passed.
  if (!(CurrentTime() > R(v::spurt_time))) return;
  Self(v::spurt_time) = CurrentTime() + R(v::spurt_time_max);
  Create_Blood_Spurt({kNeckDistance, a, 5, a, Builtin(bv::id), 3});
  Audio_Emitter_Play({Call(bi::choose, snd::snd_blood1, snd::snd_blood2), 0});
}

}  // namespace

// ---- set-up ----

// (facing): the rest pose of a standing character, angle and length of each
// segment from its parent joint.
GAME_SCRIPT(Mimic_Setup) {
  const Point* points = args[0] == 1 ? kRightPoints : kLeftPoints;
  // Index -1 stands for the body joint, which is the origin of both point tables.
  const auto at = [&](int i) { return i < 0 ? Point{0, 0} : points[i]; };
  for (const Segment& s : kSegments) {
    Self(s.angle) = Angle_Of_Line({at(s.from).x, at(s.from).y, at(s.to).x, at(s.to).y});
  }
  // For example, the right-facing near forearm runs from (-10, -56) to (-8, -26), a length of
  // about 30.07.
  for (const Segment& s : kSegments) {
    Self(s.length) = Distance_Between_Points_Accurate({at(s.from).x, at(s.from).y, at(s.to).x, at(s.to).y});
  }
  return {};
}

// (body, facing, death id, own, computer number, x, y, head kind, colour)
GAME_SCRIPT(Mimic_Character) {
  const Value body = args[0], facing = args[1], deathId = args[2], own = args[3], computer = args[4];
  const double x = args[5].Real(), y = args[6].Real();
  const Value head = args[7], col = args[8];
  int32_t copy = -1;
  if (!IsSet(own)) {
    // Create has already run inside InstanceCreate, so these writes replace its defaults. `facing`
    // and `head` get no default there and must be set before the first Draw. `o_body` stays -1, as
    // this copy has no local ragdoll.
    copy = InstanceCreate(x, y, obj::obj_physics_mimic);
    Target(copy, v::facing) = facing;
    Target(copy, v::our_death) = 0;
    Target(copy, v::death_id) = deathId;
    Target(copy, v::my_id) = computer;
    Target(copy, v::head) = head;
    Target(copy, v::col) = col;
  } else {
    // Without a living body there is nothing to read a pose from, so neither the copy nor its
    // partner is made.
    if (!InstanceExists(body) || IsSet(Target(body, v::kill).Get())) return {};
    copy = InstanceCreate(x, y, obj::obj_physics_mimic);
    Target(copy, v::my_id) = computer;
    Target(copy, v::our_death) = 1;
    Target(copy, v::facing) = facing;
    // Self is the caller here, so it also remembers the body. The head kind two lines down
    // likewise comes from the caller and not from the argument.
    Self(v::o_body) = body;
    Target(copy, v::head) = Self(v::head);
    Target(copy, v::col) = col;
    Target(copy, v::death_id) = deathId;
    // Takes the part ids from the body's own variables. A hat id of -1 passes through unchanged,
    // and that is what HasHat tests.
    for (const auto& [mine, theirs] : kOwnerParts) Target(copy, mine) = Target(body, theirs).Get();
    Target(copy, v::o_body) = body;
  }
  const int32_t child = InstanceCreate(x, y, obj::obj_physics_mimic_bg);
  Target(child, v::parent) = copy;
  Target(copy, v::child) = child;
  RuleLog("death scene of player " + RuleNumber(computer) + " death " + RuleNumber(deathId) +
          (IsSet(own) ? " simulated here" : " shown from the owner's poses"));
  return {};
}

// The first pose a copy receives from the network, once per copy.
void ReportPose(const Value& copy) {
  if (IsSet(Target(copy, v::pose_reported).Get())) return;
  Target(copy, v::pose_reported) = 1;
  RuleLog("ragdoll pose of player " + RuleNumber(Target(copy, v::my_id)) + " death " +
          RuleNumber(Target(copy, v::death_id)) + " received");
}

// ---- the copy ----

GAME_EVENT(obj_physics_mimic_Create_0) {
  Self(v::death_id) = -1;
  // The role is sampled once, at creation, and SendPose relies on it for the copy's whole life.
  Self(v::iserver) = Global(g::iamserver);
  Self(v::my_id) = 0;
  Self(v::o_body) = -1;
  if (!IsSet(Self(v::iserver))) {
    Self(v::iudp) = Global(g::udp_socket);
    Self(v::ihost_ip) = Global(g::host_ip);
    Self(v::ihost_port) = Global(g::host_port);
  }
  Self(v::obliterate) = 0;
  Self(v::done_obliterate) = 0;
  Self(v::pose_reported) = 0;
  Self(v::body_x) = 0;
  Self(v::body_y) = 0;
  for (v::Instance angle : kPoseAngles) Self(angle) = 0;
  Self(v::head_rad) = kHeadRadius;
  Self(v::body_rad) = kBodyRadius;
  for (v::Instance var :
       {v::head_center_x, v::head_center_y, v::body_center_x, v::body_center_y, v::hx1, v::hy1, v::hx2,
        v::hy2,           v::hx3,           v::hy3,           v::hx4,           v::hy4, v::bx1, v::by1,
        v::bx2,           v::by2,           v::bx3,           v::by3,           v::bx4, v::by4}) {
    Self(var) = 0;
  }
  // Row 0 holds the head's corners and row 1 the body's, in the layout PublishHitShape reads.
  for (int row = 0; row < 2; ++row) {
    for (int c = 0; c < 4; ++c) {
      Self(v::point_x).Set(row, c, 0);
      Self(v::point_y).Set(row, c, 0);
    }
  }
  Self(v::time_max) = CurrentTime() + kCopyLifeMs;
  Self(v::spurt_time_max) = kNeckSpurtMs;
  // One millisecond in the past, so a headless copy spurts on its first Draw instead of waiting
  // out the interval.
  Self(v::spurt_time) = CurrentTime() - 1;
  Audio_Emitter_Create({Builtin(bv::x), Builtin(bv::y)});
  // Owned by this copy and reused for each pose it sends; the Destroy event frees it.
  Self(v::l_buff) = Call(bi::buffer_create, 16, net::kBufferGrow, 1);
  Self(v::virgin) = 1;
}

GAME_EVENT(obj_physics_mimic_Draw_0) {
  // Set-up waits for the first Draw because Mimic_Character assigns facing, head and `our_death`
  // after Create has finished.
  if (IsSet(Self(v::virgin))) {
    Mimic_Setup({Self(v::facing)});
    Self(v::body_x) = Builtin(bv::x);
    Self(v::body_y) = Builtin(bv::y);
    if (!IsSet(Self(v::our_death))) Self(v::o_hat) = Self(v::head) == 0 ? 1 : -1;
    for (v::Instance angle : kPoseAngles) Self(angle) = 0;
    Self(v::head_image) = Self(v::head);
    Self(v::virgin) = 0;
  }
  // Once the body is gone the copy keeps its last pose and goes on being drawn until its own time
  // runs out.
  if (IsSet(Self(v::our_death)) && InstanceExists(Self(v::o_body))) {
    ReadOwnerPose();
    SendPose();
  }
  PlaceJoints();
  DrawNearSide();
  PublishHitShape();
  if (Self(v::head) == kHeadlessBody) BleedFromNeck();
  Audio_Emitter_Update_Position({Builtin(bv::x), Builtin(bv::y)});
  // InstanceDestroy does not end the running event, so the return is what keeps an expired copy
  // from also throwing bones.
  if (CurrentTime() > R(v::time_max)) {
    InstanceDestroy();
    return;
  }
  if (IsSet(Self(v::done_obliterate))) {
    Bones_Fly_Add(
        {Self(v::body_x), Self(v::body_y), Self(v::col), Self(v::facing), Self(v::head_image), HasHat() ? 1 : 0});
    // Destroying the body sets off its Destroy event, which removes the other parts. A copy fed
    // from the network has -1 here and nothing to remove.
    const Value body = Self(v::o_body);
    if (!(body == -1)) With(body, [] { InstanceDestroy(); });
    InstanceDestroy();
  }
}

// The emitter and the buffer are not released along with the instance, so they have to be freed by
// hand.
GAME_EVENT(obj_physics_mimic_Destroy_0) {
  Self(v::point_x) = 0;
  Self(v::point_y) = 0;
  Audio_Emitter_Destroy({});
  Call(bi::buffer_delete, Self(v::l_buff));
}

GAME_EVENT(obj_physics_mimic_bg_Create_0) { Self(v::virgin) = 1; }

GAME_EVENT(obj_physics_mimic_bg_Draw_0) {
  const Value parent = Self(v::parent);
  CInstance* copy = InstanceOf(parent);
  // Nothing destroys the partner directly; it notices here that its copy is gone and removes
  // itself.
  if (!copy) {
    InstanceDestroy();
    return;
  }
  // The far joints have no position until the copy's first Draw has run PlaceJoints, so the
  // partner sits out its own first Draw.
  if (IsSet(Self(v::virgin))) {
    Self(v::virgin) = 0;
    return;
  }
  // The far limbs, drawn from the copy's joint positions.
  detail::Scope scope(copy, copy);
  DrawLimb(spr::spr_santa_arm1, spr::spr_santa_arm1_alpha, 0, v::arm3_x, v::arm3_y, R(v::arm3_angle));
  DrawLimb(spr::spr_santa_arm2, spr::spr_santa_arm2_alpha, 0, v::arm4_x, v::arm4_y, R(v::arm4_angle));
  DrawLimb(spr::spr_santa_legs_b, spr::spr_santa_legs_b_alpha, 0, v::leg3_x, v::leg3_y, R(v::leg3_angle));
  DrawLimb(spr::spr_santa_legs3, spr::spr_santa_legs3_alpha, 0, v::leg4_x, v::leg4_y, R(v::leg4_angle));
}

// ---- what the network writes into a copy ----

void ApplyPose(const Value& copy, const Value& x, const Value& y, const std::vector<Value>* angles, bool hatSent) {
  Target(copy, v::body_x) = x;
  Target(copy, v::body_y) = y;
  // A null list moves the body joint and leaves all the angles as they were.
  if (!angles) return;
  // The same rule the first Draw uses to fill `o_hat`: head kind 0 wears the hat. Testing `head`
  // works even before that Draw has run.
  const bool hat = Same(Target(copy, v::head).Get(), 0);
  for (size_t i = 0; i < std::size(kPoseAngles); ++i) {
    const bool isHat = kPoseAngles[i] == v::hat_angle;
    // The length is checked for the hat alone, which is the last entry, so a caller must supply at
    // least the ten other angles.
    const Value value = isHat ? (hat && hatSent && i < angles->size() ? (*angles)[i] : Value(0)) : (*angles)[i];
    // Undoes the halving in SendPose: a wire value of -45 becomes -90 degrees.
    Target(copy, kPoseAngles[i]) = value.Real() * 2;
  }
}

// (owner computer number, death id): the first ragdoll copy of that death, -1
// when there is none. The caller's `dig` holds the answer.
GAME_SCRIPT(Death_ID_Get_Mimic_Instance) {
  Self(v::dig) = -1;
  Value owner = args[0];
  Value death = args[1];
  With(obj::obj_physics_mimic, [&] {
    // Inside With, Self is a copy and Other is the caller. After a match the remaining copies are
    // still visited but return here, so the first match is kept.
    if (Other(v::dig) != -1) return;
    if (Self(v::my_id) == owner && Self(v::death_id) == death) Other(v::dig) = Builtin(bv::id);
  });
  return Self(v::dig);
}

}  // namespace game
