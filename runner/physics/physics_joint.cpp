/*
 * Creates, tunes, reads and deletes the Box2D joints of a physics world. Each joint made here is
 * paired with a CPhysicsJoint record: the joint's user data points to the record, the record
 * points back, and g_PhysicsGame.joints finds the record by id. The Create functions check their
 * input, wake both bodies, fill in a library definition and hand it to Register, which returns the
 * id, or -1 on failure. Deletion drops the record while its joint still exists, and takes
 * dependent gear joints first. The record's GetValue and SetValue choose by a numeric code
 * together with the joint's kind, converting units on the way.
 */
#include <cmath>

#include "runner/core/numeric.h"
#include "runner/physics/physics_lifetime.h"

namespace {
bool Finite(float v) { return std::isfinite(v); }
// A vector passes only when both components are finite. One NaN or infinity in a joint would
// spread through the solver to the bodies' positions.
bool Finite(b2Vec2 v) { return v.IsValid(); }

// The library does not wake bodies when a joint is created, so a sleeping pair would ignore its
// new joint. The Create functions call this after their checks, so a refused call leaves the
// bodies asleep.
void WakeBoth(CPhysicsObject* a, CPhysicsObject* b) {
  a->Wake();
  b->Wake();
}

// Wakes a joint's bodies when they sleep. The library's own wake call also
// starts an awake body's rest time again, which would keep a body that a
// script touches every frame from ever falling asleep.
void WakeBodies(b2Joint* j) {
  if (!j->GetBodyA()->IsAwake()) j->GetBodyA()->SetAwake(true);
  if (!j->GetBodyB()->IsAwake()) j->GetBodyB()->SetAwake(true);
}

// A distance joint either holds its length rigidly (no spring) or springs
// around it; a rope only keeps its bodies no farther apart than its length.
void SetDistanceLength(b2DistanceJoint* j, float length, bool spring) {
  // The range is opened before it is set because the library clamps the minimum to the current
  // maximum. Going from 2 to 5 without this, SetMinLength(5) would stop at 2 and SetMaxLength(5)
  // would then leave a slack range of 2 to 5.
  j->SetMaxLength(b2_maxFloat);
  j->SetMinLength(0);
  j->SetLength(length);
  // Equal limits make the joint rigid. With a spring the range stays open, so that only stiffness
  // and damping pull towards the length.
  if (!spring) {
    j->SetMinLength(length);
    j->SetMaxLength(length);
  }
}

// Turns the record's frequency and damping ratio into the stiffness and damping the library takes,
// using the bodies' masses at the time of the call. For two 2 kg bodies the effective mass is 1,
// so 1 Hz with ratio 0.5 gives a stiffness of about 39.5 and a damping of about 6.28. A frequency
// of 0 or less leaves both at 0.
void ApplyLinearSpring(CPhysicsJoint* r) {
  float stiffness = 0, damping = 0;
  b2Joint* j = r->joint;
  if (r->frequency > 0)
    b2LinearStiffness(stiffness, damping, r->frequency, r->dampingRatio, j->GetBodyA(), j->GetBodyB());
  if (r->kind == kJointDistance) {
    auto* d = static_cast<b2DistanceJoint*>(j);
    d->SetStiffness(stiffness);
    d->SetDamping(damping);
    // GetLength is the rest length, not the present distance between the anchors. Passing it back
    // keeps the length while switching between rigid and sprung when the frequency has crossed 0.
    SetDistanceLength(d, d->GetLength(), r->frequency > 0);
  } else if (r->kind == kJointWheel) {
    auto* w = static_cast<b2WheelJoint*>(j);
    w->SetStiffness(stiffness);
    w->SetDamping(damping);
  }
}

// The rotational counterpart, worked out from the bodies' inertia. The cast is unconditional, so
// pass only weld records. Zero stiffness makes a weld rigid, whereas on a wheel joint it means no
// spring at all.
void ApplyAngularSpring(CPhysicsJoint* r) {
  float stiffness = 0, damping = 0;
  b2Joint* j = r->joint;
  if (r->frequency > 0)
    b2AngularStiffness(stiffness, damping, r->frequency, r->dampingRatio, j->GetBodyA(), j->GetBodyB());
  auto* w = static_cast<b2WeldJoint*>(j);
  w->SetStiffness(stiffness);
  w->SetDamping(damping);
}

// Shared by the non-finite check and the negative friction check in SetValue.
const char* kJointValueText = "The joint value must be a finite number the joint can take";

// Whether SetValue hands the value to the library joint, which a value that
// is not finite would corrupt. Every other code, the limit switch (which only
// compares the value) and a code of another kind leave the joint alone, so
// they take any value without a message.
bool SetsLibraryValue(int32_t kind, int32_t code) {
  // Keep this table in step with the switch in SetValue: a code that is handled there but absent
  // here returns early without a message. For example, code 10 passes for a revolute or wheel
  // joint but not for a prismatic one, which uses 14.
  switch (code) {
    case 7: return kind == kJointRevolute || kind == kJointPrismatic || kind == kJointWheel;
    case 10: return kind == kJointRevolute || kind == kJointWheel;
    case 14: return kind == kJointPrismatic;
    case 15: return kind == kJointDistance;
    case 17:
    case 18: return kind == kJointDistance || kind == kJointWheel || kind == kJointWeld;
    case 19:
    case 20: return kind == kJointRevolute;
    case 22: return kind == kJointRope;
    case 23:
    case 24: return kind == kJointFriction;
    default: return false;
  }
}

}  // namespace

CPhysicsJoint* PhysicsJoint_Find(int32_t id) { return g_PhysicsGame.joints.Get(id); }

// Returns null for a null joint and for one whose user data is 0, as PhysicsJoint_Forget leaves
// it. The word must hold nothing but a record pointer, since it is cast back unchecked.
CPhysicsJoint* PhysicsJoint_FindByLibraryJoint(const b2Joint* joint) {
  if (!joint) return nullptr;
  return reinterpret_cast<CPhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
}

// Writes to the library joint, so it must run before that joint is destroyed. Clearing the pointer
// first keeps the joint from leading to a record that has left the table.
void PhysicsJoint_Forget(CPhysicsJoint* record) {
  record->joint->GetUserData().pointer = 0;
  g_PhysicsGame.joints.Destroy(record->id);
}

// ---------------------------------------------------------------------------
// Registration and deletion

bool CPhysicsWorld::CheckJointBodies(CPhysicsObject* a, CPhysicsObject* b) {
  // A library joint links itself into the lists of its world and of both bodies, so all three must
  // belong together. Both objects must be non-null.
  if (a->world != this || b->world != this) {
    Physics_Error(false, "Cannot join bodies of another physics world");
    return false;
  }
  // The library requires two distinct bodies, as one body would otherwise be linked to itself.
  if (a->body == b->body) {
    Physics_Error(false, "A joint needs two different bodies");
    return false;
  }
  return true;
}

// Every Create function ends here. The frequency and damping ratio are only stored in the record;
// the caller applies them afterwards through the spring helpers, which read them from there.
int32_t CPhysicsWorld::Register(const b2JointDef& def, int32_t kind, float frequency, float dampingRatio) {
  b2Joint* joint = world_->CreateJoint(&def);
  // The library refuses to create joints while the world is stepping. No record has been made at
  // this point, so nothing needs undoing.
  if (!joint) return -1;
  // A never-reusing pool hands out its high-water mark.
  auto* record = new CPhysicsJoint{this, joint, g_PhysicsGame.joints.Count(), kind, frequency, dampingRatio};
  // Completes the two-way link. Deletion and PhysicsJoint_FindByLibraryJoint rely on it to get
  // from a library joint to its record.
  joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(record);
  g_PhysicsGame.joints.Insert(record);
  return record->id;
}

namespace {
// Destroys a library joint and its record, gear joints built on it first
// (a gear joint keeps pointers to the joints it couples).
void DestroyJointAndDependents(b2World* world, b2Joint* joint) {
  // Each pass removes at most one gear joint and then scans again from the head, because the
  // removal invalidates the list position. A joint with two gears takes three passes: two that
  // delete and one that finds nothing.
  for (bool again = true; again;) {
    again = false;
    for (b2Joint* j = world->GetJointList(); j; j = j->GetNext()) {
      if (j->GetType() != e_gearJoint) continue;
      auto* gear = static_cast<b2GearJoint*>(j);
      if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) {
        // The recursion goes one level deep, since CreateGearJoint couples only revolute and
        // prismatic joints and so no gear is built on another gear.
        DestroyJointAndDependents(world, gear);
        again = true;
        break;
      }
    }
  }
  // The record goes first because Forget still writes to the joint. A joint without a record is
  // destroyed all the same.
  if (CPhysicsJoint* record = PhysicsJoint_FindByLibraryJoint(joint)) PhysicsJoint_Forget(record);
  world->DestroyJoint(joint);
}
}  // namespace

bool CPhysicsWorld::DeleteJoint(int32_t id) {
  CPhysicsJoint* record = PhysicsJoint_Find(id);
  if (!record) return false;
  // The joint goes from the world that made it: a joint of a persistent
  // room's world, deleted while another room runs, is not in this world's
  // joint list, and unlinking it there would break both lists.
  DestroyJointAndDependents(record->world->world_.get(), record->joint);
  return true;
}

// Takes the head of the list afresh each time, since one deletion can also remove gear joints
// further along and a saved next pointer could dangle.
void CPhysicsWorld::DeleteAllJoints() {
  while (b2Joint* j = world_->GetJointList()) DestroyJointAndDependents(world_.get(), j);
}

// Call this before the body is destroyed: the library frees the attached joints along with a body,
// which would leave their records pointing at freed memory. The list head is read again each time
// because dependent gears may vanish too.
void CPhysicsWorld::DeleteBodyJoints(b2Body* body) {
  while (b2JointEdge* e = body->GetJointList()) DestroyJointAndDependents(world_.get(), e->joint);
}

// ---------------------------------------------------------------------------
// Creation

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor1, b2Vec2 anchor2,
                                           bool collide) {
  if (!CheckJointBodies(a, b)) return -1;
  if (!Finite(anchor1) || !Finite(anchor2)) {
    Physics_Error(false, "The joint anchors must be finite numbers");
    return -1;
  }
  WakeBoth(a, b);
  b2DistanceJointDef d;
  // Initialize takes the present distance between the anchors as the length and as both limits, so
  // the joint starts rigid. A spring comes later, through codes 17 and 18 of SetValue.
  d.Initialize(a->body, b->body, anchor1, anchor2);
  d.collideConnected = collide;
  d.stiffness = 0;
  d.damping = 0;
  return Register(d, kJointDistance);
}

int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor1, b2Vec2 anchor2,
                                       float maxLength, bool collide) {
  if (!CheckJointBodies(a, b)) return -1;
  if (!Finite(anchor1) || !Finite(anchor2) || !Finite(maxLength)) {
    Physics_Error(false, "The joint anchors and length must be finite numbers");
    return -1;
  }
  WakeBoth(a, b);
  b2DistanceJointDef d;
  // Filled in by hand because Initialize would set the length from the anchors' present distance,
  // while a rope takes the caller's. With no stiffness and a minimum of 0, only the maximum acts:
  // the bodies may come closer but not move farther apart.
  d.bodyA = a->body;
  d.bodyB = b->body;
  d.localAnchorA = a->body->GetLocalPoint(anchor1);
  d.localAnchorB = b->body->GetLocalPoint(anchor2);
  d.length = maxLength;
  d.minLength = 0;
  d.maxLength = maxLength;
  d.stiffness = 0;
  d.damping = 0;
  d.collideConnected = collide;
  return Register(d, kJointRope);
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, const RevoluteJointParams& p) {
  if (!CheckJointBodies(a, b)) return -1;
  if (!Finite(p.anchor) || !Finite(p.lower) || !Finite(p.upper) || !Finite(p.maxMotorTorque) || !Finite(p.motorSpeed)) {
    Physics_Error(false, "The joint values must be finite numbers");
    return -1;
  }
  // Crossed limits are taken as given (the library's revolute joint accepts
  // them); only changing them later is refused.
  WakeBoth(a, b);
  b2RevoluteJointDef d;
  // Initialize records the bodies' present relative angle as the zero position, so the limits
  // count from the pose at creation. They are in radians here, while codes 19 and 20 use degrees.
  d.Initialize(a->body, b->body, p.anchor);
  d.lowerAngle = p.lower;
  d.upperAngle = p.upper;
  d.enableLimit = p.limit;
  d.maxMotorTorque = p.maxMotorTorque;
  d.motorSpeed = p.motorSpeed;
  d.enableMotor = p.motor;
  d.collideConnected = p.collide;
  return Register(d, kJointRevolute);
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, const PrismaticJointParams& p) {
  if (!CheckJointBodies(a, b)) return -1;
  if (!Finite(p.anchor) || !Finite(p.axis) || !Finite(p.lower) || !Finite(p.upper) || !Finite(p.maxMotorForce) ||
      !Finite(p.motorSpeed)) {
    Physics_Error(false, "The joint values must be finite numbers");
    return -1;
  }
  // An axis this short has no usable direction to normalise. Comparing squared lengths with the
  // squared epsilon avoids a square root.
  if (p.axis.LengthSquared() <= b2_epsilon * b2_epsilon) {
    Physics_Error(false, "The joint axis must not be zero");
    return -1;
  }
  // The library's prismatic joint requires ordered limits, so this is checked even when the limit
  // is switched off. Equal limits are allowed.
  if (p.lower > p.upper) {
    Physics_Error(false, "The lower translation limit of a joint must not be above the upper one");
    return -1;
  }
  WakeBoth(a, b);
  b2PrismaticJointDef d;
  d.Initialize(a->body, b->body, p.anchor, p.axis);
  d.lowerTranslation = p.lower;
  d.upperTranslation = p.upper;
  d.enableLimit = p.limit;
  d.maxMotorForce = p.maxMotorForce;
  d.motorSpeed = p.motorSpeed;
  d.enableMotor = p.motor;
  d.collideConnected = p.collide;
  return Register(d, kJointPrismatic);
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, const PulleyJointParams& p) {
  if (!CheckJointBodies(a, b)) return -1;
  if (!Finite(p.ground1) || !Finite(p.ground2) || !Finite(p.local1) || !Finite(p.local2) || !Finite(p.ratio)) {
    Physics_Error(false, "The joint values must be finite numbers");
    return -1;
  }
  if (p.ratio <= b2_epsilon) {
    Physics_Error(false, "The ratio of a pulley joint must be above 0");
    return -1;
  }
  WakeBoth(a, b);
  b2PulleyJointDef d;
  // The anchors arrive in body coordinates but Initialize wants world points. It measures both
  // rope lengths now, and the joint keeps length A plus ratio times length B constant: with ratio
  // 2 and lengths 3 and 4 the sum is 11, so if A grows to 5, B shrinks to 3.
  d.Initialize(a->body, b->body, p.ground1, p.ground2, a->body->GetWorldPoint(p.local1),
               b->body->GetWorldPoint(p.local2), p.ratio);
  d.collideConnected = p.collide;
  return Register(d, kJointPulley);
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, const WheelJointParams& p) {
  if (!CheckJointBodies(a, b)) return -1;
  if (!Finite(p.anchor) || !Finite(p.axis) || !Finite(p.maxMotorTorque) || !Finite(p.motorSpeed) ||
      !Finite(p.frequency) || !Finite(p.dampingRatio)) {
    Physics_Error(false, "The joint values must be finite numbers");
    return -1;
  }
  if (p.axis.LengthSquared() <= b2_epsilon * b2_epsilon) {
    Physics_Error(false, "The joint axis must not be zero");
    return -1;
  }
  WakeBoth(a, b);
  b2WheelJointDef d;
  d.Initialize(a->body, b->body, p.anchor, p.axis);
  d.enableMotor = p.motor;
  d.maxMotorTorque = p.maxMotorTorque;
  d.motorSpeed = p.motorSpeed;
  d.collideConnected = p.collide;
  d.stiffness = 0;
  d.damping = 0;
  int32_t id = Register(d, kJointWheel, p.frequency, p.dampingRatio);
  // The spring can be applied only once the record exists. With a frequency of 0 the wheel slides
  // freely along its axis.
  if (id >= 0) ApplyLinearSpring(PhysicsJoint_Find(id));
  return id;
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float referenceAngle,
                                       float frequency, float dampingRatio, bool collide) {
  if (!CheckJointBodies(a, b)) return -1;
  if (!Finite(anchor) || !Finite(referenceAngle) || !Finite(frequency) || !Finite(dampingRatio)) {
    Physics_Error(false, "The joint values must be finite numbers");
    return -1;
  }
  WakeBoth(a, b);
  b2WeldJointDef d;
  d.Initialize(a->body, b->body, anchor);
  // Replaces the relative angle Initialize has just measured, so it must come after that call. If
  // it differs from the bodies' present relative angle, the joint turns them towards it.
  d.referenceAngle = referenceAngle;
  d.collideConnected = collide;
  int32_t id = Register(d, kJointWeld, frequency, dampingRatio);
  if (id >= 0) ApplyAngularSpring(PhysicsJoint_Find(id));
  return id;
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float maxForce,
                                           float maxTorque, bool collide) {
  if (!CheckJointBodies(a, b)) return -1;
  // Negative maxima are refused here because the library requires 0 or more. SetValue applies the
  // same rule to codes 23 and 24.
  if (!Finite(anchor) || !Finite(maxForce) || !Finite(maxTorque) || maxForce < 0 || maxTorque < 0) {
    Physics_Error(false, "The joint values must be finite numbers, the maximum force and torque 0 or more");
    return -1;
  }
  WakeBoth(a, b);
  b2FrictionJointDef d;
  d.Initialize(a->body, b->body, anchor);
  d.maxForce = maxForce;
  d.maxTorque = maxTorque;
  d.collideConnected = collide;
  return Register(d, kJointFriction);
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1,
                                       CPhysicsJoint* joint2, float ratio) {
  // Gears couple only these two kinds; others give -1 without a message. Both records are
  // dereferenced at once, so the caller must have found them already.
  auto gearable = [](const CPhysicsJoint* j) { return j->kind == kJointRevolute || j->kind == kJointPrismatic; };
  if (!gearable(joint1) || !gearable(joint2)) return -1;
  // The joints' worlds are tested first, so a joint of another world gives -1 silently, while
  // unsuitable bodies are reported by CheckJointBodies.
  if (joint1->world != this || joint2->world != this || !CheckJointBodies(a, b)) return -1;
  if (!Finite(ratio)) {
    Physics_Error(false, "The joint values must be finite numbers");
    return -1;
  }
  // The gear joint takes its bodies from the joints it couples.
  if (joint1->joint->GetBodyB() == joint2->joint->GetBodyB()) {
    Physics_Error(false, "A joint needs two different bodies");
    return -1;
  }
  WakeBoth(a, b);
  b2GearJointDef d;
  d.bodyA = a->body;
  d.bodyB = b->body;
  d.joint1 = joint1->joint;
  d.joint2 = joint2->joint;
  d.ratio = ratio;
  d.collideConnected = false;
  return Register(d, kJointGear);
}

// ---------------------------------------------------------------------------
// The joint record

void CPhysicsJoint::EnableMotor(bool on) {
  // Kinds without a motor ignore the call. The bodies are woken even if the setting does not
  // change, so that a sleeping pair responds.
  switch (kind) {
    case kJointRevolute:
      WakeBodies(joint);
      static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
      break;
    case kJointPrismatic:
      WakeBodies(joint);
      static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
      break;
    case kJointWheel:
      WakeBodies(joint);
      static_cast<b2WheelJoint*>(joint)->EnableMotor(on);
      break;
    default: break;
  }
}

double CPhysicsJoint::GetValue(int32_t code) const {
  // The joint's values are in its own world's metres and time step: they are
  // turned back into pixels with that world's scale and update speed. A joint
  // of a persistent room read while another room runs would otherwise come
  // out in the other world's units.
  const double s = world->scale;
  const float invDt = 1.0f / static_cast<float>(world->updateSpeed);
  // Codes 0 to 6 apply to every kind and return here; the rest depend on the kind, and a code the
  // kind does not know reads as 0. Anchors become pixels by dividing by the scale: 20 m at 0.1 m
  // per pixel reads as 200.
  switch (code) {
    case 0: return joint->GetAnchorA().x / s;
    case 1: return joint->GetAnchorA().y / s;
    case 2: return joint->GetAnchorB().x / s;
    case 3: return joint->GetAnchorB().y / s;
    case 4: return joint->GetReactionForce(invDt).x;
    case 5: return joint->GetReactionForce(invDt).y;
    case 6: return joint->GetReactionTorque(invDt);
    default: break;
  }
  switch (kind) {
    case kJointRevolute: {
      auto* j = static_cast<b2RevoluteJoint*>(joint);
      switch (code) {
        case 7: return j->GetMotorSpeed();
        case 8: return j->GetJointAngle();
        case 9: return j->GetMotorTorque(invDt);
        case 10: return j->GetMaxMotorTorque();
        // The limits are stored in radians and returned in degrees, so about 1.5708 reads as 90.
        // The joint angle of code 8 stays in radians.
        case 19: return j->GetLowerLimit() * 180.0 / kPi;
        case 20: return j->GetUpperLimit() * 180.0 / kPi;
        case 21: return j->IsLimitEnabled() ? 1 : 0;
        default: return 0;
      }
    }
    case kJointPrismatic: {
      auto* j = static_cast<b2PrismaticJoint*>(joint);
      switch (code) {
        case 7: return j->GetMotorSpeed();
        case 11: return j->GetJointTranslation() / s;
        case 12: return j->GetJointSpeed();
        case 13: return j->GetMotorForce(invDt);
        case 14: return j->GetMaxMotorForce();
        default: return 0;
      }
    }
    case kJointWheel: {
      auto* j = static_cast<b2WheelJoint*>(joint);
      switch (code) {
        case 7: return j->GetMotorSpeed();
        case 9: return j->GetMotorTorque(invDt);
        case 10: return j->GetMaxMotorTorque();
        case 11: return j->GetJointTranslation() / s;
        case 12: return j->GetJointLinearSpeed();
        // Read from the record, as the library joint holds only the derived stiffness and damping.
        case 17: return dampingRatio;
        case 18: return frequency;
        default: return 0;
      }
    }
    case kJointDistance: {
      auto* j = static_cast<b2DistanceJoint*>(joint);
      switch (code) {
        case 15: return j->GetLength() / s;
        case 17: return dampingRatio;
        case 18: return frequency;
        default: return 0;
      }
    }
    // A rope is a library distance joint underneath. Only the record's kind tells the two apart,
    // so the library type cannot be used to choose the branch.
    case kJointRope: return code == 22 ? static_cast<b2DistanceJoint*>(joint)->GetMaxLength() / s : 0;
    case kJointPulley: {
      auto* j = static_cast<b2PulleyJoint*>(joint);
      // These are the two rope lengths measured at creation, not the present ones.
      if (code == 15) return j->GetLengthA() / s;
      if (code == 16) return j->GetLengthB() / s;
      return 0;
    }
    case kJointWeld:
      if (code == 8) return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
      if (code == 17) return dampingRatio;
      if (code == 18) return frequency;
      return 0;
    case kJointFriction: {
      auto* j = static_cast<b2FrictionJoint*>(joint);
      if (code == 23) return j->GetMaxTorque();
      if (code == 24) return j->GetMaxForce();
      return 0;
    }
    default: return 0;
  }
}

void CPhysicsJoint::SetValue(int32_t code, double value) {
  const float v = static_cast<float>(value);
  // Handled ahead of the filter below, which answers false for code 21. Values above 0.5 switch
  // the limit on, so 1 is on and 0.5 is off; NaN fails the comparison and switches it off.
  if (code == 21 && kind == kJointRevolute) {
    static_cast<b2RevoluteJoint*>(joint)->EnableLimit(v > 0.5f);
    return;
  }
  if (!SetsLibraryValue(kind, code)) return;
  const float s = world->scale;
  // Tests the narrowed value, because a double such as 1e300 is finite but does not fit in a
  // float.
  if (!std::isfinite(v)) {
    Physics_Error(false, "%s", kJointValueText);
    return;
  }
  switch (kind) {
    case kJointRevolute: {
      auto* j = static_cast<b2RevoluteJoint*>(joint);
      if (code == 7) {
        WakeBodies(j);
        j->SetMotorSpeed(v);
      } else if (code == 10) {
        j->SetMaxMotorTorque(v);
      } else if (code == 19 || code == 20) {
        const float angle = static_cast<float>(v * kPi / 180.0);
        // One limit is replaced and the other kept, so the order of two calls matters. To move
        // from 0..45 to 90..120 degrees, set the upper limit first: a lower limit of 90 would be
        // refused against the old upper one of 45.
        const float lower = code == 19 ? angle : j->GetLowerLimit();
        const float upper = code == 20 ? angle : j->GetUpperLimit();
        if (!std::isfinite(angle) || lower > upper) {
          Physics_Error(false, "The lower angle limit of a joint must not be above the upper one");
          return;
        }
        j->SetLimits(lower, upper);
      }
      return;
    }
    case kJointPrismatic: {
      auto* j = static_cast<b2PrismaticJoint*>(joint);
      if (code == 7) {
        WakeBodies(j);
        j->SetMotorSpeed(v);
      } else if (code == 14) {
        j->SetMaxMotorForce(v);
      }
      return;
    }
    case kJointWheel: {
      auto* j = static_cast<b2WheelJoint*>(joint);
      if (code == 7) {
        WakeBodies(j);
        j->SetMotorSpeed(v);
      } else if (code == 10) {
        j->SetMaxMotorTorque(v);
      } else if (code == 17 || code == 18) {
        (code == 17 ? dampingRatio : frequency) = v;
        // The library's stiffness and damping depend on both figures, so they are recomputed from
        // the record after either changes. While the frequency is 0, a new damping ratio is only
        // remembered and takes effect once a frequency is set.
        ApplyLinearSpring(this);
      }
      return;
    }
    case kJointDistance: {
      auto* j = static_cast<b2DistanceJoint*>(joint);
      if (code == 15) {
        // Pixels become metres by multiplying by the scale, the reverse of GetValue. Passing the
        // spring state keeps a rigid joint rigid at its new length and a sprung one sprung.
        SetDistanceLength(j, v * s, frequency > 0);
      } else if (code == 17 || code == 18) {
        (code == 17 ? dampingRatio : frequency) = v;
        ApplyLinearSpring(this);
      }
      return;
    }
    case kJointWeld:
      if (code == 17 || code == 18) {
        (code == 17 ? dampingRatio : frequency) = v;
        ApplyAngularSpring(this);
      }
      return;
    case kJointRope:
      if (code == 22) {
        auto* j = static_cast<b2DistanceJoint*>(joint);
        // The maximum is what holds the rope. The rest length follows it so the two stay equal, as
        // CreateRopeJoint set them.
        j->SetMaxLength(v * s);
        j->SetLength(v * s);
      }
      return;
    case kJointFriction: {
      auto* j = static_cast<b2FrictionJoint*>(joint);
      if ((code == 23 || code == 24) && v < 0) {
        Physics_Error(false, "%s", kJointValueText);
        return;
      }
      if (code == 23) j->SetMaxTorque(v);
      if (code == 24) j->SetMaxForce(v);
      return;
    }
    default: return;
  }
}
