/*
 * Implements the action_ functions a game calls and registers them by name through one table. Bind
 * entries get typed arguments, while Raw entries read theirs by index, often after a check on the
 * instance or resource. The actions share the relative switch in g_Call: once set, it turns given
 * points into offsets from the instance and given values into changes to the current one, until it
 * is set again. Score, lives and health live in the one ScoreState that the set, test and draw
 * actions all reach through BuiltinVar_Score. Most of the work is passed on to the world, drawing,
 * audio and window code.
 */
#include "runner/app/action_group.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/process.h"
#include "runner/app/app_lifetime.h"
#include "runner/audio/audio.h"
#include "runner/audio/cd_audio.h"
#include "runner/audio/legacy_sound.h"
#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/call_state.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/core/random.h"
#include "runner/core/string_builtins.h"
#include "runner/core/utf8.h"
#include "runner/draw/background.h"
#include "runner/draw/motion_draw.h"
#include "runner/draw/overlay.h"
#include "runner/draw/primitives.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/text.h"
#include "runner/app/action_particles.h"
#include "runner/app/misc_group.h"
#include "runner/shell/error_report.h"
#include "runner/files/highscore.h"
#include "runner/files/paths.h"
#include "runner/input/io.h"
#include "runner/app/interaction_group.h"
#include "runner/app/resource_group.h"
#include "runner/core/graphics_interface.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"
#include "runner/world/commands.h"
#include "runner/world/draw_services.h"
#include "runner/world/game_save.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/path.h"
#include "runner/world/room.h"
#include "runner/world/script_list.h"
#include "runner/world/world_lifetime.h"

namespace {

using binder::Bind;
using binder::Other;
using binder::Raw;
using binder::Self;
using binder::Unread;


// The Raw routines read their arguments through these, by index and at the moment of the call, so
// a read placed after a check does not happen when the check fails.
float F(RValue* a, int i) { return VXGetFloat(a, i); }
int32_t I(RValue* a, int i) { return VXGetInt32(a, i); }
bool B(RValue* a, int i) { return VXGetBool(a, i); }
double D(RValue* a, int i) { return VXGetReal(a, i); }
// A truth value is handed back to the game as the real 1.0 or 0.0.
void SetBool(RValue* r, bool b) { *r = MakeReal(b ? 1.0 : 0.0); }

// A point of the action, relative to the instance when the switch is on.
float AtX(CInstance* self, float x) { return x + (g_Call.argumentRelative && self ? self->x : 0.0f); }
// With the instance at y 50, a given 20 becomes 70 when relative and stays 20 otherwise. Without
// an instance the point is taken as given, so callers need no null check of their own.
float AtY(CInstance* self, float y) { return y + (g_Call.argumentRelative && self ? self->y : 0.0f); }
float PX(CInstance* self, RValue* a, int i) { return AtX(self, F(a, i)); }
float PY(CInstance* self, RValue* a, int i) { return AtY(self, F(a, i)); }
// A value written to a property: added to the current value when relative.
float Value(float current, float given) { return g_Call.argumentRelative ? current + given : given; }

// A relative whole-number change: the 32-bit sum wraps around (two's
// complement) where a plain int sum would overflow, which is undefined.
int32_t AddWrapping(int32_t current, int32_t given) {
  // The sum is made in unsigned arithmetic, where wrapping is defined: 2147483647 plus 1 gives
  // -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(current) + static_cast<uint32_t>(given));
}

// Comparison shared by the score, lives and health tests: 1 smaller, 2
// larger, anything else equal.
bool Compare(double value, double against, int32_t operation) {
  // The whole-number score, lives and instance count are converted to double without loss, so the
  // equality test is exact for them.
  if (operation == 1) return value < against;
  if (operation == 2) return value > against;
  return value == against;
}

// Stands behind action names that are accepted with Args arguments and have no effect; Unread
// takes the arguments' places in the signature.
template <int Args>
void Nothing(Unread<Args>) {}

BUILTIN_ROUTINE(F_SetSprite) {
  // Without a calling instance there is nothing to act on, and the routine returns before reading
  // an argument. The instance routines below follow the same rule.
  if (!self) return;
  Command_InstanceSetSprite(self, I(args, 0));
  const float scale = F(args, 1);
  // A scale of zero or less leaves the instance's present scales alone; a positive one is applied
  // to both axes.
  if (scale > 0) {
    self->SetImageXScale(scale);
    self->SetImageYScale(scale);
  }
}
// The switch belongs to the whole run, not to one action: no routine here clears it after use, so
// a caller sets it before each action that depends on it.
void SetRelative(bool relative) { g_Call.argumentRelative = relative; }

BUILTIN_ROUTINE(F_Move) {
  if (!self) return;
  // Nine characters, one per direction; a character may take several bytes.
  const char* text = VXGetString(args, 0);
  // The length is counted in characters, not bytes, so that the nine decodes below stay inside the
  // text.
  if (!text || UTF8_Length(text) != 9) return Error_Show_Action("Wrong argument to action_move().", false);
  uint16_t dirs[9];
  for (uint16_t& c : dirs) c = UTF8_DecodeChar(&text);
  // Without a single '1' the draw below would never end. Returning here also leaves the speed as
  // it was.
  if (std::find(std::begin(dirs), std::end(dirs), '1') == std::end(dirs)) return;
  self->SetSpeed(Value(self->speed, F(args, 1)));
  int32_t k;
  // Draws a position from 0 to 8 until it hits a marked one, which gives the marked directions
  // equal chances. With only positions 1 and 7 marked, any other draw is thrown away and repeated.
  do {
    k = static_cast<int32_t>(Random_Int(9));
  } while (dirs[k] != '1');
  // The nine positions form a 3 by 3 pad read from the bottom row up: 0 is down-left (225), 1 down
  // (270), 5 right (0), 8 up-right (45). Position 4 is the centre and its entry is not used.
  static constexpr float kDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
  // The centre means stop. It overrides the speed set above, so even a relative speed change ends
  // at 0.
  if (k == 4) {
    self->SetDirection(0);
    self->SetSpeed(0);
  } else {
    self->SetDirection(kDirections[k]);
  }
}
BUILTIN_ROUTINE(F_SetMotion) {
  if (!self) return;
  // Relative motion is passed on as one direction and speed pair, not added number by number as
  // Value would do it.
  if (g_Call.argumentRelative) return self->AddMotion(F(args, 0), F(args, 1));
  self->SetDirection(F(args, 0));
  self->SetSpeed(F(args, 1));
}
BUILTIN_ROUTINE(F_SetHspeed) {
  if (self) self->ChangeHspeed(Value(self->hspeed, F(args, 0)));
}
BUILTIN_ROUTINE(F_SetVspeed) {
  if (self) self->ChangeVspeed(Value(self->vspeed, F(args, 0)));
}
BUILTIN_ROUTINE(F_SetGravity) {
  if (!self) return;
  // The gravity fields are written directly and not through a setter, so NoteMotion is called once
  // both hold their new values.
  self->gravity_direction = Value(self->gravity_direction, F(args, 0));
  self->gravity = Value(self->gravity, F(args, 1));
  self->NoteMotion();
}
BUILTIN_ROUTINE(F_SetFriction) {
  if (!self) return;
  // As with gravity, a direct write to the field is followed by NoteMotion.
  self->friction = Value(self->friction, F(args, 0));
  self->NoteMotion();
}
BUILTIN_ROUTINE(F_MovePoint) {
  // Only the target point follows the relative switch; the speed is used as given.
  if (self) Command_MoveTowardsPoint(self, PX(self, args, 0), PY(self, args, 1), F(args, 2));
}
BUILTIN_ROUTINE(F_MoveTo) {
  if (self) self->SetPosition(PX(self, args, 0), PY(self, args, 1));
}
void MoveStart(Self self) {
  // The start position is a place in the room, so the relative switch plays no part here.
  if (CInstance* i = self.instance) i->SetPosition(i->xstart, i->ystart);
}
BUILTIN_ROUTINE(F_MoveRandom) {
  if (self) Command_MoveRandom(self, F(args, 0), F(args, 1), 99);
}
BUILTIN_ROUTINE(F_Snap) {
  if (self) Command_MoveSnap(self, F(args, 0), F(args, 1));
}
BUILTIN_ROUTINE(F_Wrap) {
  if (!self) return;
  const int32_t d = I(args, 0);
  // Code 0 sets the first flag, 1 the second and 2 both; any other code sets neither.
  Command_WrapOnSpeed(self, d == 0 || d == 2, d == 1 || d == 2);
}
void ReverseX(Self self) {
  // The component is replaced by its negative, 4 by -4, and the vertical one is not named in the
  // call.
  if (CInstance* i = self.instance) i->ChangeHspeed(-i->hspeed);
}
void ReverseY(Self self) {
  if (CInstance* i = self.instance) i->ChangeVspeed(-i->vspeed);
}
BUILTIN_ROUTINE(F_MoveContact) {
  if (self) Command_MoveContact(self, F(args, 0), F(args, 1), B(args, 2));
}
BUILTIN_ROUTINE(F_Bounce) {
  if (self) Command_MoveBounce(self, B(args, 0), B(args, 1));
}
BUILTIN_ROUTINE(F_Path) {
  // The arguments change places on the way: the action's third goes last, and its fourth is passed
  // on inverted.
  if (self) Instance_StartPath(self, I(args, 0), F(args, 1), 1, 0, !B(args, 3), I(args, 2));
}
void PathEnd(Self self) {
  // Ending a path is done by starting path -1 at speed 0; there is no separate call for it here.
  if (self.instance) Instance_StartPath(self.instance, -1, 0, 1, 0, false, 0);
}
BUILTIN_ROUTINE(F_PathPosition) {
  // The limit is applied after the relative sum: position 0.9 with a given 0.3 ends at 1, not 1.2,
  // and a negative sum ends at 0.
  if (self) Instance_SetPathPosition(self, std::clamp(Value(self->path_position, F(args, 0)), 0.0f, 1.0f));
}
BUILTIN_ROUTINE(F_PathSpeed) {
  if (self) self->path_speed = Value(self->path_speed, F(args, 0));
}
BUILTIN_ROUTINE(F_LinearStep) {
  if (self) MP_LinearStep(self, PX(self, args, 0), PY(self, args, 1), F(args, 2), kSelectAll, B(args, 3));
}
BUILTIN_ROUTINE(F_PotentialStep) {
  if (self) MP_PotentialStep(self, PX(self, args, 0), PY(self, args, 1), F(args, 2), kSelectAll, D(args, 3) > 0);
}
void KillObject(Self self) {
  // destroyRun is set before the event runs, so a destroy event that kills its own instance again
  // returns here at once and does not recurse without end. The instance is marked for removal only
  // after the event, which can still use it.
  CInstance* i = self.instance;
  if (!i || i->destroyRun) return;
  i->destroyRun = 1;
  PerformEventOnInstance(i, i, kEventDestroy, 0);
  i->MarkForRemoval();
}

CInstance* CreateAt(int32_t object, float x, float y, bool motion, float speed, float direction) {
  // Gives null when no room is running or the room makes no instance; callers here ignore the
  // result.
  if (!g_WorldGame.room) return nullptr;
  CInstance* i = g_WorldGame.room->AddInstance(x, y, object);
  if (!i) return nullptr;
  // Speed and direction are set before the create event, so the event's code sees them and has the
  // last word. createRun is set only once that event has returned.
  if (motion) {
    i->SetSpeed(speed);
    i->SetDirection(direction);
  }
  PerformEventOnInstance(i, i, kEventCreate, 0);
  i->createRun = 1;
  return i;
}
void CreateChecked(CInstance* self, RValue* args, bool motion) {
  const int32_t object = I(args, 0);
  // The object is looked up before anything is created, so a wrong index gives a non-fatal error
  // that names it and leaves the room unchanged.
  if (!Object_Find(object)) {
    const std::string text = "Creating instance for non-existing object: " + std::to_string(object);
    return Error_Show_Action(text.c_str(), false);
  }
  // Arguments 3 and 4 exist only for the action with motion. The three-argument action must not
  // read them, hence the two conditions.
  CreateAt(object, PX(self, args, 1), PY(self, args, 2), motion, motion ? F(args, 3) : 0, motion ? F(args, 4) : 0);
}
BUILTIN_ROUTINE(F_CreateObject) { CreateChecked(self, args, false); }
BUILTIN_ROUTINE(F_CreateObjectMotion) { CreateChecked(self, args, true); }
BUILTIN_ROUTINE(F_CreateObjectRandom) {
  bool any = false;
  // The search stops reading at the first slot that names an object. At least one must, or the
  // draw below would never end.
  for (int k = 0; k < 4; ++k) any = any || Object_Find(I(args, k));
  if (!any) return;
  int32_t object;
  // Empty slots are drawn again, so the valid ones share the chances equally: with two of the four
  // filled each gets one half. An object named in two slots counts twice.
  do {
    object = I(args, static_cast<int>(Random_Int(4)));
  } while (!Object_Find(object));
  CreateAt(object, PX(self, args, 4), PY(self, args, 5), false, 0, 0);
}
BUILTIN_ROUTINE(F_ChangeObject) {
  if (self) Command_InstanceChange(self, I(args, 0), B(args, 1));
}
void KillPosition(Self self, float x, float y) {
  // The point is made relative to the caller when there is one; the action also works without an
  // instance.
  Command_PositionDestroy(AtX(self.instance, x), AtY(self.instance, y));
}
BUILTIN_ROUTINE(F_SpriteSet) {
  if (!self) return;
  Command_InstanceSetSprite(self, I(args, 0));
  // A negative frame, such as -1, keeps the present image_index. The animation speed is set in
  // either case.
  if (F(args, 1) >= 0) self->image_index = F(args, 1);
  self->image_speed = F(args, 2);
}
BUILTIN_ROUTINE(F_SpriteTransform) {
  if (!self) return;
  // Mirroring is done by negative scales: 1 turns the horizontal one, 2 the vertical one, 3 both,
  // and any other code neither. A horizontal scale of 2 with code 1 becomes -2.
  const int32_t mirror = I(args, 3);
  self->SetImageXScale(mirror == 1 || mirror == 3 ? -F(args, 0) : F(args, 0));
  self->SetImageYScale(mirror == 2 || mirror == 3 ? -F(args, 1) : F(args, 1));
  self->SetImageAngle(F(args, 2));
}
BUILTIN_ROUTINE(F_SpriteColour) {
  if (!self) return;
  self->image_blend = VXGetUint32(args, 0);
  self->image_alpha = F(args, 1);
}
BUILTIN_ROUTINE(F_Sound) {
  // Two audio systems stand behind the sound actions, and Audio_NewAudio picks one at each call.
  // The existence check and its error belong to the older one; the newer gets the index unchecked
  // from here.
  const int32_t sound = I(args, 0);
  if (Audio_NewAudio()) {
    Audio_PlaySimpleSound(sound, 1, B(args, 1) ? 1 : 0);
    return;
  }
  if (!Sound_Exists(sound)) return Error_Show_Action("Trying to play non-existing sound.", false);
  Sound_Play(sound, B(args, 1));
}
void EndSound(int32_t sound) {
  // Stopping follows the same choice of system as playing, so a sound is stopped by the system
  // that started it as long as that choice does not change.
  if (Audio_NewAudio()) return Audio_StopSound(sound);
  if (!Sound_Exists(sound)) return Error_Show_Action("Trying to stop non-existing sound.", false);
  Sound_Stop(sound);
}
bool IfSound(int32_t sound) {
  if (Audio_NewAudio()) return Audio_IsPlaying(sound);
  // Asking about a missing sound simply gives false, where playing or stopping one reports an
  // error.
  return Sound_Exists(sound) && Sound_IsPlaying(sound);
}
bool IfPreviousRoom() {
  // Only the ends of the room order matter: with the order 4, 2, 7 there is no previous room in 4
  // and no next one in 7. An empty order gives false for both tests.
  const std::vector<int32_t>& order = Room_Order();
  return !order.empty() && order.front() != g_WorldGame.roomIndex;
}
bool IfNextRoom() {
  const std::vector<int32_t>& order = Room_Order();
  return !order.empty() && order.back() != g_WorldGame.roomIndex;
}
BUILTIN_ROUTINE(F_SetAlarm) {
  if (!self) return;
  // The step count comes first in the action's arguments and the alarm's number second.
  const int32_t alarm = I(args, 1), steps = I(args, 0);
  const int32_t current = self->GetAlarm(alarm);
  // A relative change counts only on a running alarm. With 10 steps left, 30 more gives 40, but an
  // alarm at -1 is set to 30 and not to 29.
  self->SetAlarm(alarm, g_Call.argumentRelative && current >= 0 ? AddWrapping(current, steps) : steps);
}
BUILTIN_ROUTINE(F_SetTimeline) {
  if (!self) return;
  // The new timeline always starts running from the given position, which the relative switch does
  // not affect.
  self->timeline_index = I(args, 0);
  self->timeline_position = F(args, 1);
  self->timeline_running = 1;
}
BUILTIN_ROUTINE(F_SetTimelinePosition) {
  if (self) self->timeline_position = Value(self->timeline_position, F(args, 0));
}
BUILTIN_ROUTINE(F_SetTimelineSpeed) {
  if (self) self->timeline_speed = Value(self->timeline_speed, F(args, 0));
}
BUILTIN_ROUTINE(F_TimelineSet) {
  if (!self) return;
  self->timeline_index = I(args, 0);
  self->timeline_position = F(args, 1);
  // The codes have opposite senses: 0 in the third argument means run, while looping needs exactly
  // 1 in the fourth.
  self->timeline_running = I(args, 2) == 0;
  self->timeline_loop = I(args, 3) == 1;
}
void TimelineStart(Self self) {
  // Starting and pausing touch only the running flag, so a paused timeline goes on from where it
  // was.
  if (self.instance) self.instance->timeline_running = 1;
}
void TimelinePause(Self self) {
  if (self.instance) self.instance->timeline_running = 0;
}
void TimelineStop(Self self) {
  // Stopping differs from pausing in that it also rewinds, so a later start begins at position 0.
  if (!self.instance) return;
  self.instance->timeline_position = 0;
  self.instance->timeline_running = 0;
}
// The actions give no result: whether the file was written or read is not
// theirs to report.
void SaveGame(const char* file) { GameSave_ToFile(file); }
void LoadGame(const char* file) { GameLoad_FromFile(file); }
BUILTIN_ROUTINE(F_IfEmpty) {
  // With no instance to place, the answer is false. Otherwise a third argument of 0 asks
  // Command_PlaceFree and any other value Command_PlaceEmpty.
  if (!self) return SetBool(result, false);
  const float x = PX(self, args, 0), y = PY(self, args, 1);
  SetBool(result, I(args, 2) == 0 ? Command_PlaceFree(self, x, y) : Command_PlaceEmpty(self, x, y));
}
BUILTIN_ROUTINE(F_IfCollision) {
  // Without an instance this is false as well, so here false from one test does not imply true
  // from the other.
  if (!self) return SetBool(result, false);
  const float x = PX(self, args, 0), y = PY(self, args, 1);
  SetBool(result, I(args, 2) == 0 ? !Command_PlaceEmpty(self, x, y) : !Command_PlaceFree(self, x, y));
}
// The value goes back with its kind unchanged; it is not turned into 1 or 0 first.
BUILTIN_ROUTINE(F_If) { RValue_Copy(result, &args[0]); }
bool IfNumber(int32_t object, int32_t against, int32_t operation) {
  return Compare(Command_InstanceNumber(object), against, operation);
}
BUILTIN_ROUTINE(F_IfObject) {
  // The test on self comes first, so without an instance no argument is read and the result is
  // false.
  SetBool(result, self && Command_PlaceMeeting(self, I(args, 0), PX(self, args, 1), PY(self, args, 2)));
}
bool IfDice(double sides) {
  // One side or fewer always succeeds, which also keeps zero and negative ranges away from
  // Random_Int.
  if (sides <= 1) return true;
  // Working in thousandths lets the number of sides be a fraction: 2.5 sides draw from 2500
  // values. For 2 sides 1001 of the 2000 values succeed, about one half.
  const int32_t n = Num_RoundToInt32(sides * 1000);
  return Random_Int(n) < 1001;
}
bool IfMouse(int32_t button) {
  constexpr int kLeft = 1, kRight = 2, kMiddle = 3;
  // A button let go in this step still counts as active, so a short click is not missed between
  // two tests.
  auto active = [](int b) { return IO_ButtonDown(b, 0) || IO_ButtonReleased(b, 0); };
  if (button == kLeft || button == kRight || button == kMiddle) return active(button);
  // Any other code asks for no button at all, and here a button just released counts as up.
  return !IO_ButtonDown(kLeft, 0) && !IO_ButtonDown(kRight, 0) && !IO_ButtonDown(kMiddle, 0);
}
BUILTIN_ROUTINE(F_IfAligned) {
  if (!self) return SetBool(result, false);
  const double h = D(args, 0), v = D(args, 1);
  bool aligned = true;
  // Measures the distance to the nearest grid line. With h 16, x 48.0005 is 0.0005 from 48 and
  // counts as aligned, while x 50 is 2 away and does not. A spacing of 0 or less leaves that axis
  // out and so avoids dividing by zero.
  if (h > 0 && std::fabs(self->x - Num_RoundHalfEven(self->x / h) * h) >= 0.001) aligned = false;
  if (v > 0 && std::fabs(self->y - Num_RoundHalfEven(self->y / v) * v) >= 0.001) aligned = false;
  SetBool(result, aligned);
}
BUILTIN_ROUTINE(F_ExecuteScript) {
  // The script always gets five arguments. Those the caller left out stay undefined, and the
  // values are copies that this routine owns and must free.
  RValue copies[5];
  for (int k = 0; k < 5; ++k) {
    copies[k] = MakeUndefined();
    // args[0] is the script's index, so the script's argument k is args[k + 1]. With argc 3,
    // copies 0 and 1 are filled and 2 to 4 stay undefined.
    if (k + 1 < argc) RValue_Copy(&copies[k], &args[k + 1]);
  }
  RValue local = MakeUndefined();
  // A runtime error that stops the script is reported here, non-fatally.
  std::string error;
  // A script that could not be run but left no error text is passed over silently.
  if (!Script_Perform(I(args, 0), self, other, 5, copies, &local, &error) && !error.empty())
    Error_Show_Action(error.c_str(), false);
  // The script's own return value lands in local and is dropped here; the action sets no result.
  // These frees are reached whether or not the script failed.
  RValue_Free(&local);
  for (RValue& c : copies) RValue_Free(&c);
}
void Inherited(Self self, Other other) { Misc_PerformInherited(self.instance, other.instance); }
BUILTIN_ROUTINE(F_IfVariable) {
  const RValue& a = args[0];
  const RValue& b = args[1];
  // Values of two kinds are never compared, not even two kinds of number.
  if (a.Kind() != b.Kind()) {
    // The error is non-fatal, so the action must still give an answer, and it is false whatever
    // the operation. The third argument is not read on this way out.
    Error_Show_Action("Cannot compare arguments.", false);
    return SetBool(result, false);
  }
  // The texts' order as strcmp gives it: only its sign is compared below.
  const auto TextOrder = [](const char* x, const char* y) -> int { return std::strcmp(x, y); };
  // Both kinds of comparison are reduced to the sign of one number, so that a single switch serves
  // texts and numbers alike.
  double difference;
  if (a.Kind() == KIND_STRING) {
    const char* x = RValue_GetText(&a);
    const char* y = RValue_GetText(&b);
    // The same pointer on both sides needs no comparison, and this also makes two null texts equal
    // before strcmp could be given one.
    if (x == y) difference = 0;
    else if (!x || !y) difference = 1;
    else difference = TextOrder(x, y);
  } else {
    difference = RValue_ToReal(&a) - RValue_ToReal(&b);
  }
  bool holds;
  // This action knows more operations than Compare: 3 is at most and 4 is at least. Any other code
  // tests for equality, without a tolerance for numbers.
  switch (I(args, 2)) {
    case 1: holds = difference < 0; break;
    case 2: holds = difference > 0; break;
    case 3: holds = difference <= 0; break;
    case 4: holds = difference >= 0; break;
    default: holds = difference == 0; break;
  }
  SetBool(result, holds);
}
void SetScore(int32_t score) {
  ScoreState& s = BuiltinVar_Score();
  // The relative sum wraps around at the 32-bit limits, as AddWrapping does it.
  s.score = g_Call.argumentRelative ? AddWrapping(s.score, score) : score;
}
bool IfScore(double against, int32_t operation) { return Compare(BuiltinVar_Score().score, against, operation); }
void HighscoreClear() { Highscores().Clear(); }
void SetLife(int32_t lives) {
  ScoreState& s = BuiltinVar_Score();
  // The old count is kept to notice the crossing: going from 3 to 0 runs the event, while 0 to -1
  // does not run it again. The new count is stored first, so the event's code reads it and may
  // change it.
  const int32_t before = s.lives;
  s.lives = g_Call.argumentRelative ? AddWrapping(s.lives, lives) : lives;
  if (before >= 1 && s.lives < 1) PerformEventAll(kEventOther, kOtherNoMoreLives);
}
bool IfLife(double against, int32_t operation) { return Compare(BuiltinVar_Score().lives, against, operation); }
void SetHealth(double health) {
  ScoreState& s = BuiltinVar_Score();
  // Works as SetLife does, with the limit at zero: health 5 with a relative -10 becomes -5 and
  // runs the event once. The value is not clamped, and a further loss from -5 is silent.
  const double before = s.health;
  s.health = g_Call.argumentRelative ? s.health + health : health;
  if (before > 0 && s.health <= 0) PerformEventAll(kEventOther, kOtherNoMoreHealth);
}
bool IfHealth(double against, int32_t operation) { return Compare(BuiltinVar_Score().health, against, operation); }

// ---- pauses, dialogs and shown files ----

void Sleep(double milliseconds, double redraw) {
  // Draws the room and ends the frame before the wait, so that the wait does not begin with the
  // drawing pending. A new frame is started at once because later drawing needs one open.
  if (redraw >= 0.5) {
    World_DrawRoom();
    Graphics().life.endFrame(true);
    Graphics().life.startFrame();
  }
  // NaN or a wait beyond int64 microseconds gives the defined INT64_MIN (no
  // wait), not an undefined conversion.
  Timing_Sleep(Num_RoundToInt64(milliseconds * 1000));
}
void Message(const RValue& text) { Interaction_ShowMessage(&text); }
// Videos are not played by this runner, so showing one cannot fail.
void ShowVideo(Unread<>, bool fullscreen, Unread<>) { Interaction_ShowFile(fullscreen); }
bool IfQuestion(const RValue& text) { return Interaction_ShowQuestion(&text); }

// ---- replacing resources from files ----

// The resource must exist, and the file must be one the loaders may read: in
// the save area or the game folder (the loaders never look anywhere else).
bool CanReplace(bool resourceExists, const char* file) {
  // The resource is tested before the file, so at most one error is shown. A null file name is
  // refused before the lookups could receive it.
  if (!resourceExists) {
    Error_Show_Action("Trying to replace non-existing resource.", false);
    return false;
  }
  if (!file || !(LoadSave_SaveFileExists(file) || LoadSave_BundleFileExists(file))) {
    Error_Show_Action("File does not exist.", false);
    return false;
  }
  return true;
}
BUILTIN_ROUTINE(F_ReplaceSprite) {
  const int32_t index = I(args, 0);
  const char* file = VXGetString(args, 1);
  // The sprite may be missing. CanReplace gets that as a plain truth value, and the pointer is
  // followed only after it has agreed.
  const CSprite* s = Sprite_Data(index);
  if (!CanReplace(s != nullptr, file)) return;
  // The old sprite's settings and origin are passed back in, so that only the file and the
  // action's third argument bring something new.
  Sprite_Replace(index, file, I(args, 2), s->precise, s->transparent, s->smooth, s->preload, s->xOrigin, s->yOrigin);
}
void ReplaceSound(int32_t index, const char* file) {
  const CSound* s = Sound_Data(index);
  if (!CanReplace(s != nullptr, file)) return;
  // The sound's present kind and preload setting are carried over to the new file.
  Sound_Replace(index, file, s->kind, s->preload);
}
void ReplaceBackground(int32_t index, const char* file) {
  const CBackground* b = Background_Data(index);
  if (!CanReplace(b != nullptr, file)) return;
  // As with sprites and sounds, the old settings go with the new file.
  Background_Replace(index, file, b->transparent, b->smooth, b->preload);
}

// ---- drawing the score, lives and health ----

constexpr uint32_t kWhite = 0xFFFFFF;

// Text drawn as draw_text does: '#' breaks lines, no wrapping, timed on the
// debug overlay's bar.
void DrawText(float x, float y, const char* text) {
  // The timer object lives until the function returns, so the section covers the whole text call
  // below.
  OverlayTimedSection timed(kOverlayTextColour, "Text");
  Draw_TextExt(x, y, text ? text : "", -1, -1);
}
// A caption followed by a whole number, at the action's point.
void DrawCaptioned(CInstance* self, float x, float y, const char* caption, int32_t number) {
  // Nothing is put between the two parts: the caption "Lives: " with 3 gives "Lives: 3", and a
  // null caption leaves the number alone.
  const std::string text = std::string(caption ? caption : "") + std::to_string(number);
  DrawText(AtX(self, x), AtY(self, y), text.c_str());
}

void DrawVariable(Self self, const RValue& value, float x, float y) {
  // The text is a buffer this function has to give back, with KW_FREE and only after it has been
  // drawn.
  char* text = String_FromValue(&value);
  DrawText(AtX(self.instance, x), AtY(self.instance, y), text);
  KW_FREE(text);
}
void DrawScore(Self self, float x, float y, const char* caption) {
  DrawCaptioned(self.instance, x, y, caption, BuiltinVar_Score().score);
}
// The table fills the 200 x 200 square in the middle of the room; the
// action's own settings for it are not used.
void HighscoreShow(Unread<11>) {
  if (!g_WorldGame.room) return;
  // In a room of 640 by 480 the centre is 320, 240 and the square runs from 220, 140 to 420, 340.
  // It is placed by the room, not by a view or the calling instance.
  const int32_t cx = g_WorldGame.room->width / 2, cy = g_WorldGame.room->height / 2;
  Highscore_Draw(static_cast<float>(cx - 100), static_cast<float>(cy - 100), static_cast<float>(cx + 100),
                 static_cast<float>(cy + 100));
}
void DrawLife(Self self, float x, float y, const char* caption) {
  DrawCaptioned(self.instance, x, y, caption, BuiltinVar_Score().lives);
}
BUILTIN_ROUTINE(F_DrawLifeImages) {
  const CSprite* s = Sprite_Data(I(args, 2));
  // A missing sprite draws nothing and reports nothing, unlike action_draw_sprite.
  if (!s) return;
  const float x = PX(self, args, 0), y = PY(self, args, 1);
  const int32_t lives = BuiltinVar_Score().lives;
  // The images stand side by side, one sprite width apart: from x 10 with a width of 32, three
  // lives are drawn at 10, 42 and 74. A count of zero or less draws none.
  for (int32_t k = 0; k < lives; ++k) {
    SpriteDraw(s, 0, x + static_cast<float>(k) * static_cast<float>(s->width), y, 1, 1, 0, kWhite, 1);
  }
}

// The health bar's colour choices. Back colour codes index this list (0: no
// back); bar code 0 runs from red through yellow to green, 1 from black
// through grey to white, and 2 to 17 are the list's colours 1 to 16 alone.
constexpr uint32_t kHealthColours[17] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                         0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                         0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
void DrawHealth(Self self, float x1, float y1, float x2, float y2, int32_t back, int32_t bar) {
  if (back < 0 || back > 16) back = 0;  // unknown codes draw no back
  if (bar < 0 || bar > 17) bar = 0;
  // Colours are written with blue in the high byte and red in the low one, so 0x0000FF is red.
  uint32_t low = 0x0000FF, middle = 0x00FFFF, high = 0x00FF00;
  if (bar == 1) {
    low = 0x000000, middle = 0x808080, high = 0xFFFFFF;
  } else if (bar >= 2) {
    // The shift by one skips the list's entry 0, which stands for no back: code 12 takes entry 11,
    // red, and the highest code, 17, takes the last entry, 16. One colour in all three places
    // gives a bar that does not change with health.
    low = middle = high = kHealthColours[bar - 1];
  }
  CInstance* const i = self.instance;
  // The corners follow the instance when relative, and a back code of 0 switches the back off, so
  // its list colour is not seen.
  Draw_Healthbar(AtX(i, x1), AtY(i, y1), AtX(i, x2), AtY(i, y2), static_cast<float>(BuiltinVar_Score().health),
                 kHealthColours[back], low, middle, high, 0, back != 0, true);
}

void ReplaceCaption(RefString*& slot, const RValue* args, int index) {
  RValue text = MakeUndefined();
  const char* t = VXGetString(args, index);
  // The slot takes over the new string's reference, so text must not be freed here. The old
  // caption's reference is released first, if there is one, and a null text is stored as an empty
  // caption.
  RValue_InitString(&text, t ? t : "");
  if (slot) RefString_Release(slot);
  slot = text.str;
}
BUILTIN_ROUTINE(F_SetCaption) {
  ScoreState& s = BuiltinVar_Score();
  s.scoreCaptionChanged = true;
  // The arguments come as three pairs of a show flag and a caption, for the score, the lives and
  // the health.
  s.showScore = B(args, 0);
  s.showLives = B(args, 2);
  s.showHealth = B(args, 4);
  ReplaceCaption(s.captionScore, args, 1);
  ReplaceCaption(s.captionLives, args, 3);
  ReplaceCaption(s.captionHealth, args, 5);
}

// Only web addresses are handed to the desktop's opener: a file, folder or
// any other scheme a game passes here would be opened (or run) locally.
bool IsWebAddress(const char* address) {
  // Null has to be caught here, since building a std::string from it is undefined; Webpage relies
  // on this check coming first.
  if (!address) return false;
  const std::string text = address;
  auto startsWith = [&text](const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() <= n) return false;
    for (size_t k = 0; k < n; ++k) {
      // Only the address is put in lower case, so the prefixes have to be given that way. The cast
      // is needed because tolower is undefined for negative char values.
      if (std::tolower(static_cast<unsigned char>(text[k])) != prefix[k]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}
void Webpage(const char* address) {
  // A refused address and an opener that did not start give the same message. The opener is not
  // waited for, so the game runs on and a page that fails later goes unreported.
  if (!IsWebAddress(address) || !platform::OpenWithDesktop(address)) {
    Error_Show_Action("Failed to open the webpage.", false);
  }
}

// ---- CD audio, cursor and window ----

void SetCursor(int32_t sprite, double showSystemCursor) {
  // The cursor sprite is stored whatever becomes of the system cursor, so a game can show both,
  // either or neither.
  g_DrawGame.room.cursorSprite = sprite;
  // The window only changes its cursor while the system cursor is shown, so
  // hiding sets the empty cursor before the switch goes off.
  if (showSystemCursor > 0) {
    Window_SetShowCursor(true);
    Window_SetCursor(0);
  } else {
    Window_SetCursor(-1);
    Window_SetShowCursor(false);
  }
}
// 1 selects the window and 2 the full screen; any other value switches to whichever is not in use.
void Fullscreen(int32_t kind) { Window_SetFullscreen(kind == 1 ? false : kind == 2 ? true : !Window_GetFullscreen()); }
void Snapshot(const char* file) { Command_Snapshot(file); }

// ---- drawing ----

BUILTIN_ROUTINE(F_DrawSprite) {
  const int32_t sprite = I(args, 0);
  // The sprite is checked before the position and frame are read, so a missing one costs only the
  // error.
  if (!Sprite_Exists(sprite)) return Error_Show_Action("Trying to draw a non-existing sprite.", false);
  // The frame is the action's last argument but comes before the point in the call. The sprite is
  // drawn unscaled, unturned, in white and fully opaque.
  Draw_SpriteExt(self, sprite, I(args, 3), PX(self, args, 1), PY(self, args, 2), 1, 1, 0, kWhite, 1);
}
BUILTIN_ROUTINE(F_DrawBackground) {
  const CBackground* b = Background_Data(I(args, 0));
  if (!b) return Error_Show_Action("Trying to draw a non-existing background.", false);
  // One switch tiles both axes; there is no way to tile only one from this action.
  const bool tiled = I(args, 3) >= 1;
  // The room's size is passed as the drawing area, and it is 0 by 0 while no room is running.
  const float w = g_WorldGame.room ? static_cast<float>(g_WorldGame.room->width) : 0;
  const float h = g_WorldGame.room ? static_cast<float>(g_WorldGame.room->height) : 0;
  b->DrawTiled(PX(self, args, 1), PY(self, args, 2), 1, 1, tiled, tiled, 0, 0, w, h, kWhite, 1);
}
void DrawTextAction(Self self, const char* text, float x, float y) {
  DrawText(AtX(self.instance, x), AtY(self.instance, y), text);
}
void DrawTextTransformed(Self self, const char* text, float x, float y, float xscale, float yscale, float angle) {
  // The -1 values mean the same as in DrawText. Scale and angle are taken as given; only the point
  // can be relative.
  Draw_TextExtTransformed(AtX(self.instance, x), AtY(self.instance, y), text ? text : "", -1, -1, xscale, yscale,
                          angle);
}

// The two corner points of the shape actions, each relative.
struct Corners {
  float x1, y1, x2, y2;
};
Corners At(Self self, float x1, float y1, float x2, float y2) {
  // Both corners move by the same offset, so the shape keeps its size: at 100, 50 the corners 0, 0
  // and 10, 20 become 100, 50 and 110, 70.
  CInstance* const i = self.instance;
  return {AtX(i, x1), AtY(i, y1), AtX(i, x2), AtY(i, y2)};
}

void DrawRectangle(Self self, float x1, float y1, float x2, float y2, double outline) {
  const Corners c = At(self, x1, y1, x2, y2);
  Draw_Rectangle(c.x1, c.y1, c.x2, c.y2, outline > 0);
}
void DrawGradientHor(Self self, float x1, float y1, float x2, float y2, uint32_t left, uint32_t right) {
  const Corners c = At(self, x1, y1, x2, y2);
  // The four colours go round the rectangle from the top left corner clockwise, so left stands
  // first and last.
  Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, left, right, right, left, false);
}
void DrawGradientVert(Self self, float x1, float y1, float x2, float y2, uint32_t top, uint32_t bottom) {
  const Corners c = At(self, x1, y1, x2, y2);
  // In the same corner order the two top corners come first and the two bottom ones after them.
  Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, top, top, bottom, bottom, false);
}
void DrawEllipse(Self self, float x1, float y1, float x2, float y2, bool outline) {
  const Corners c = At(self, x1, y1, x2, y2);
  Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, outline);
}
void DrawEllipseGradient(Self self, float x1, float y1, float x2, float y2, uint32_t inner, uint32_t outer) {
  const Corners c = At(self, x1, y1, x2, y2);
  Draw_EllipseColour(c.x1, c.y1, c.x2, c.y2, inner, outer, false);
}
void DrawLine(Self self, float x1, float y1, float x2, float y2) {
  const Corners c = At(self, x1, y1, x2, y2);
  Draw_Line(c.x1, c.y1, c.x2, c.y2);
}
void DrawArrow(Self self, float x1, float y1, float x2, float y2, float size) {
  const Corners c = At(self, x1, y1, x2, y2);
  Draw_Arrow(c.x1, c.y1, c.x2, c.y2, size);
}
void Font(int32_t font, int32_t align) {
  // Font and horizontal alignment are drawing state that stays set for later text actions; the
  // vertical alignment is not touched.
  Draw_SetFont(font);
  Draw_SetAlignH(align);
}

// The Raw rows read their own arguments: most act on the calling instance and
// read nothing without one, and others read some arguments only after a check
// (the object or sprite exists, the two values are comparable). A typed
// signature would read those every time and report a wrong kind that the call
// never looks at. action_if copies its argument into the result,
// action_execute_script hands its arguments on to the script, and
// action_set_caption reads its three show flags before its captions. The
// raw particle actions read their slots first and the rest only for a valid
// slot.
const binder::BuiltinEntry kActionFunctions[] = {
    Bind<Nothing<3>>("action_path_old"),
    Raw("action_set_sprite", F_SetSprite, 2),
    Bind<Nothing<1>>("action_draw_font"),
    Bind<Nothing<6>>("action_draw_font_old"),
    Bind<Nothing<1>>("action_fill_color"),
    Bind<Nothing<1>>("action_fill_colour"),
    Bind<Nothing<1>>("action_line_color"),
    Bind<Nothing<1>>("action_line_colour"),
    Bind<Nothing<0>>("action_highscore"),
    Bind<SetRelative>("action_set_relative"),
    Raw("action_move", F_Move, 2),
    Raw("action_set_motion", F_SetMotion, 2),
    Raw("action_set_hspeed", F_SetHspeed, 1),
    Raw("action_set_vspeed", F_SetVspeed, 1),
    Raw("action_set_gravity", F_SetGravity, 2),
    Raw("action_set_friction", F_SetFriction, 1),
    Raw("action_move_point", F_MovePoint, 3),
    Raw("action_move_to", F_MoveTo, 2),
    Bind<MoveStart>("action_move_start"),
    Raw("action_move_random", F_MoveRandom, 2),
    Raw("action_snap", F_Snap, 2),
    Raw("action_wrap", F_Wrap, 1),
    Bind<ReverseX>("action_reverse_xdir"),
    Bind<ReverseY>("action_reverse_ydir"),
    Raw("action_move_contact", F_MoveContact, 3),
    Raw("action_bounce", F_Bounce, 2),
    Raw("action_path", F_Path, 4),
    Bind<PathEnd>("action_path_end"),
    Raw("action_path_position", F_PathPosition, 1),
    Raw("action_path_speed", F_PathSpeed, 1),
    Raw("action_linear_step", F_LinearStep, 4),
    Raw("action_potential_step", F_PotentialStep, 4),
    Bind<KillObject>("action_kill_object"),
    Raw("action_create_object", F_CreateObject, 3),
    Raw("action_create_object_motion", F_CreateObjectMotion, 5),
    Raw("action_create_object_random", F_CreateObjectRandom, 6),
    Raw("action_change_object", F_ChangeObject, 2),
    Bind<KillPosition>("action_kill_position"),
    Raw("action_sprite_set", F_SpriteSet, 3),
    Raw("action_sprite_transform", F_SpriteTransform, 4, true),
    Raw("action_sprite_color", F_SpriteColour, 2, true),
    Raw("action_sprite_colour", F_SpriteColour, 2, true),
    Raw("action_sound", F_Sound, 2),
    Bind<EndSound>("action_end_sound"),
    Bind<IfSound>("action_if_sound"),
    Bind<Command_RoomGoto>("action_another_room"),
    Bind<Command_RoomRestart>("action_current_room"),
    Bind<Command_RoomGotoPrevious>("action_previous_room"),
    Bind<Command_RoomGotoNext>("action_next_room"),
    Bind<IfPreviousRoom>("action_if_previous_room"),
    Bind<IfNextRoom>("action_if_next_room"),
    Raw("action_set_alarm", F_SetAlarm, 2),
    Bind<Sleep>("action_sleep"),
    Raw("action_set_timeline", F_SetTimeline, 2),
    Raw("action_set_timeline_position", F_SetTimelinePosition, 1),
    Raw("action_set_timeline_speed", F_SetTimelineSpeed, 1),
    Raw("action_timeline_set", F_TimelineSet, 4),
    Bind<TimelineStart>("action_timeline_start"),
    Bind<TimelinePause>("action_timeline_pause"),
    Bind<TimelineStop>("action_timeline_stop"),
    Bind<Message>("action_message"),
    Bind<IO_Clear>("action_show_info"),
    Bind<ShowVideo>("action_show_video", true),
    Bind<Command_GameEnd>("action_end_game"),
    Bind<Command_GameRestart>("action_restart_game"),
    Bind<SaveGame>("action_save_game"),
    Bind<LoadGame>("action_load_game"),
    Raw("action_replace_sprite", F_ReplaceSprite, 3, true),
    Bind<ReplaceSound>("action_replace_sound", true),
    Bind<ReplaceBackground>("action_replace_background", true),
    Raw("action_if_empty", F_IfEmpty, 3),
    Raw("action_if_collision", F_IfCollision, 3),
    Raw("action_if", F_If, 1),
    Bind<IfNumber>("action_if_number"),
    Raw("action_if_object", F_IfObject, 3),
    Bind<IfQuestion>("action_if_question"),
    Bind<IfDice>("action_if_dice"),
    Bind<IfMouse>("action_if_mouse"),
    Raw("action_if_aligned", F_IfAligned, 2),
    Raw("action_execute_script", F_ExecuteScript, 6),
    Bind<Inherited>("action_inherited"),
    Raw("action_if_variable", F_IfVariable, 3),
    Bind<DrawVariable>("action_draw_variable"),
    Bind<SetScore>("action_set_score"),
    Bind<IfScore>("action_if_score"),
    Bind<DrawScore>("action_draw_score"),
    Bind<HighscoreShow>("action_highscore_show"),
    Bind<HighscoreClear>("action_highscore_clear"),
    Bind<SetLife>("action_set_life"),
    Bind<IfLife>("action_if_life"),
    Bind<DrawLife>("action_draw_life"),
    Raw("action_draw_life_images", F_DrawLifeImages, 3),
    Bind<SetHealth>("action_set_health"),
    Bind<IfHealth>("action_if_health"),
    Bind<DrawHealth>("action_draw_health"),
    Raw("action_set_caption", F_SetCaption, 6),
    Bind<Action_PartSystCreate>("action_partsyst_create", true),
    Bind<Action_PartSystDestroy>("action_partsyst_destroy", true),
    Bind<Action_PartSystClear>("action_partsyst_clear", true),
    Raw("action_parttype_create_old", Action_PartTypeCreateOld, 6, true),
    Raw("action_parttype_create", Action_PartTypeCreate, 6, true),
    Raw("action_parttype_color", Action_PartTypeColour, 6, true),
    Raw("action_parttype_colour", Action_PartTypeColour, 6, true),
    Raw("action_parttype_life", Action_PartTypeLife, 3, true),
    Raw("action_parttype_speed", Action_PartTypeSpeed, 6, true),
    Raw("action_parttype_gravity", Action_PartTypeGravity, 3, true),
    Raw("action_parttype_secondary", Action_PartTypeSecondary, 5, true),
    Raw("action_partemit_create", Action_PartEmitCreate, 6, true),
    Bind<Action_PartEmitDestroy>("action_partemit_destroy", true),
    Raw("action_partemit_burst", Action_PartEmitBurst, 3, true),
    Raw("action_partemit_stream", Action_PartEmitStream, 3, true),
    Bind<CD_Play>("action_cd_play", true),
    Bind<CD_Stop>("action_cd_stop", true),
    Bind<CD_Pause>("action_cd_pause", true),
    Bind<CD_Resume>("action_cd_resume", true),
    Bind<CD_Present>("action_cd_present", true),
    Bind<CD_Playing>("action_cd_playing", true),
    Bind<SetCursor>("action_set_cursor", true),
    Bind<Webpage>("action_webpage", true),
    Raw("action_draw_sprite", F_DrawSprite, 4),
    Raw("action_draw_background", F_DrawBackground, 4),
    Bind<DrawTextAction>("action_draw_text"),
    Bind<DrawTextTransformed>("action_draw_text_transformed", true),
    Bind<DrawRectangle>("action_draw_rectangle"),
    Bind<DrawGradientHor>("action_draw_gradient_hor", true),
    Bind<DrawGradientVert>("action_draw_gradient_vert", true),
    Bind<DrawEllipse>("action_draw_ellipse"),
    Bind<DrawEllipseGradient>("action_draw_ellipse_gradient", true),
    Bind<DrawLine>("action_draw_line"),
    Bind<DrawArrow>("action_draw_arrow"),
    Bind<Draw_SetColour>("action_color"),
    Bind<Draw_SetColour>("action_colour"),
    Bind<Font>("action_font"),
    Bind<Fullscreen>("action_fullscreen"),
    Bind<Snapshot>("action_snapshot", true),
    Raw("action_effect", Action_Effect, 6, true),
};

}  // namespace

// Gives code outside this unit the same switch that action_set_relative changes, not a copy of it.
bool Action_Relative() { return g_Call.argumentRelative; }
// Whoever changes the switch for a while has to read it first and put it back, because the actions
// do not restore it.
void Action_SetRelative(bool relative) { g_Call.argumentRelative = relative; }

// The action names become known through this call. The table has static storage, so references to
// its entries stay valid for the whole run.
void InitActionFunctions() { Builtin_Register(kActionFunctions); }
