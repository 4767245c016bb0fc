// The command layer: what scripts do to instances and rooms. Creating,
// changing and destroying instances, room and game changes, collision and
// instance queries, the motion commands and motion planning. Every routine
// works on the current room and its active instances.
#pragma once

#include <cstdint>

class CInstance;

// Instance selectors: -3 all, 100000 and above one instance id, anything else
// an object index (the instances of the object and its descendants).
inline constexpr int32_t kSelectSelf = -1;
inline constexpr int32_t kSelectOther = -2;
inline constexpr int32_t kSelectAll = -3;
inline constexpr int32_t kNoone = -4;

// ---- instances ----
CInstance* Command_InstanceCreate(int32_t object, float x, float y);
void Command_InstanceDestroy(CInstance* instance);
void Command_InstanceChange(CInstance* instance, int32_t object, bool performEvents);
void Command_InstanceSetSprite(CInstance* instance, int32_t sprite);

// ---- rooms and game (they set the pending room change) ----
void Command_RoomGoto(int32_t room);
void Command_RoomGotoPrevious();
void Command_RoomGotoNext();
void Command_RoomRestart();
void Command_GameEnd();
void Command_GameRestart();
// The room before / after `room` in the room order; -1 with fewer than two
// rooms. A room outside the order gets the second-to-last / second entry.
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);

// ---- queries: the first match, or null ----
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t selector, bool precise, bool notme);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                      bool precise, bool notme);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                    bool precise, bool notme);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                 bool precise, bool notme);
CInstance* Command_InstancePosition(float x, float y, int32_t selector);
CInstance* Command_InstanceNearest(float x, float y, int32_t selector);
CInstance* Command_InstanceFurthest(float x, float y, int32_t selector);
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t selector);
bool Command_PlaceEmpty(CInstance* self, float x, float y);
bool Command_PlaceFree(CInstance* self, float x, float y);
bool Command_PlaceMeeting(CInstance* self, int32_t selector, float x, float y);
int32_t Command_InstanceNumber(int32_t selector);
bool Command_PositionEmpty(float x, float y, int32_t selector);

// ---- motion ----
void Command_MoveSnap(CInstance* instance, float hsnap, float vsnap);
void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed);
void Command_MoveContact(CInstance* instance, float direction, float maxDistance, bool all);
void Command_MoveOutside(CInstance* instance, float direction, float maxDistance, bool all);
void Command_MoveBounce(CInstance* instance, bool advanced, bool all);
void Command_WrapOnSpeed(CInstance* instance, bool horizontal, bool vertical);
// Up to `tries` random positions in the room (snapped when the snaps are
// above 0); the instance moves to the first free one. move_random makes 100
// tries and the move-random action 99: each try draws two random numbers, so
// the count shows in every random number drawn after a search that failed.
void Command_MoveRandom(CInstance* instance, float hsnap, float vsnap, int32_t tries);
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t object, bool performEvents);

// ---- motion planning ----
bool MP_LinearStep(CInstance* instance, float xgoal, float ygoal, float stepSize, int32_t selector, bool all);
bool MP_LinearPath(CInstance* instance, int32_t path, float xgoal, float ygoal, float stepSize, int32_t selector,
                   bool all);
bool MP_PotentialStep(CInstance* instance, float xgoal, float ygoal, float stepSize, int32_t selector, bool all);
bool MP_PotentialPath(CInstance* instance, int32_t path, float xgoal, float ygoal, float stepSize, float factor,
                      int32_t selector, bool all);
void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
// Direction from (x1, y1) to (x2, y2) in degrees, 0..360.
float MP_PointDirection(float x1, float y1, float x2, float y2);
// Back to the settings every game starts with.
void MP_ResetSettings();

// ---- entry points of compiled code ----
int32_t Instance_Create(float x, float y, int32_t object);
bool Instance_Exists(CInstance* self, CInstance* other, int32_t selector);
int32_t Instance_Number(CInstance* self, CInstance* other, int32_t selector);
