#include "runner/app/action_group.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/process.h"
#include "runner/audio/audio.h"
#include "runner/audio/cd_audio.h"
#include "runner/audio/legacy_sound.h"
#include "runner/core/args.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/core/random.h"
#include "runner/core/string_builtins.h"
#include "runner/draw/background.h"
#include "runner/draw/motion_draw.h"
#include "runner/draw/primitives.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/text.h"
#include "runner/app/action_particles.h"
#include "runner/shell/error_report.h"
#include "runner/files/highscore.h"
#include "runner/files/paths.h"
#include "runner/input/io.h"
#include "runner/shell/interaction_group.h"
#include "runner/app/resource_group.h"
#include "runner/shell/services/graphics.h"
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

namespace {

bool g_relative = false;

float F(RValue* a, int i) { return VXGetFloat(a, i); }
int32_t I(RValue* a, int i) { return VXGetInt32(a, i); }
bool B(RValue* a, int i) { return VXGetBool(a, i); }
double D(RValue* a, int i) { return VXGetReal(a, i); }
void SetBool(RValue* r, bool b) { *r = MakeReal(b ? 1.0 : 0.0); }

// A point of the action, relative to the instance when the switch is on.
float PX(CInstance* self, RValue* a, int i) { return F(a, i) + (g_relative && self ? self->x : 0.0f); }
float PY(CInstance* self, RValue* a, int i) { return F(a, i) + (g_relative && self ? self->y : 0.0f); }
// A value written to a property: added to the current value when relative.
float Value(float current, float given) { return g_relative ? current + given : given; }

// Comparison shared by the score, lives and health tests: 1 smaller, 2
// larger, anything else equal.
bool Compare(double value, double against, int32_t operation) {
  if (operation == 1) return value < against;
  if (operation == 2) return value > against;
  return value == against;
}

BUILTIN_ROUTINE(F_Nothing) {}

BUILTIN_ROUTINE(F_SetSprite) {
  if (!self) return;
  Command_InstanceSetSprite(self, I(args, 0));
  const float scale = F(args, 1);
  if (scale > 0) {
    self->SetImageXScale(scale);
    self->SetImageYScale(scale);
  }
}
BUILTIN_ROUTINE(F_SetRelative) { g_relative = B(args, 0); }

BUILTIN_ROUTINE(F_Move) {
  if (!self) return;
  const char* dirs = VXGetString(args, 0);
  if (!dirs || std::strlen(dirs) != 9) return Error_Show_Action("Wrong argument to action_move().", false);
  if (!std::strchr(dirs, '1')) return;
  self->SetSpeed(Value(self->speed, F(args, 1)));
  int32_t k;
  do {
    k = static_cast<int32_t>(Random_Int(9));
  } while (dirs[k] != '1');
  static constexpr float kDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
  if (k == 4) {
    self->SetDirection(0);
    self->SetSpeed(0);
  } else {
    self->SetDirection(kDirections[k]);
  }
}
BUILTIN_ROUTINE(F_SetMotion) {
  if (!self) return;
  if (g_relative) return self->AddMotion(F(args, 0), F(args, 1));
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
  self->gravity_direction = Value(self->gravity_direction, F(args, 0));
  self->gravity = Value(self->gravity, F(args, 1));
  self->NoteMotion();
}
BUILTIN_ROUTINE(F_SetFriction) {
  if (!self) return;
  self->friction = Value(self->friction, F(args, 0));
  self->NoteMotion();
}
BUILTIN_ROUTINE(F_MovePoint) {
  if (self) Command_MoveTowardsPoint(self, PX(self, args, 0), PY(self, args, 1), F(args, 2));
}
BUILTIN_ROUTINE(F_MoveTo) {
  if (self) self->SetPosition(PX(self, args, 0), PY(self, args, 1));
}
BUILTIN_ROUTINE(F_MoveStart) {
  if (self) self->SetPosition(self->xstart, self->ystart);
}
BUILTIN_ROUTINE(F_MoveRandom) {
  if (self) Command_MoveRandom(self, F(args, 0), F(args, 1));
}
BUILTIN_ROUTINE(F_Snap) {
  if (self) Command_MoveSnap(self, F(args, 0), F(args, 1));
}
BUILTIN_ROUTINE(F_Wrap) {
  if (!self) return;
  const int32_t d = I(args, 0);
  Command_WrapOnSpeed(self, d == 0 || d == 2, d == 1 || d == 2);
}
BUILTIN_ROUTINE(F_ReverseX) {
  if (self) self->ChangeHspeed(-self->hspeed);
}
BUILTIN_ROUTINE(F_ReverseY) {
  if (self) self->ChangeVspeed(-self->vspeed);
}
BUILTIN_ROUTINE(F_MoveContact) {
  if (self) Command_MoveContact(self, F(args, 0), F(args, 1), B(args, 2));
}
BUILTIN_ROUTINE(F_Bounce) {
  if (self) Command_MoveBounce(self, B(args, 0), B(args, 1));
}
BUILTIN_ROUTINE(F_Path) {
  if (self) Instance_StartPath(self, I(args, 0), F(args, 1), 1, 0, !B(args, 3), I(args, 2));
}
BUILTIN_ROUTINE(F_PathEnd) {
  if (self) Instance_StartPath(self, -1, 0, 1, 0, false, 0);
}
BUILTIN_ROUTINE(F_PathPosition) {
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
BUILTIN_ROUTINE(F_KillObject) {
  if (!self || self->destroyRun) return;
  self->destroyRun = 1;
  PerformEventOnInstance(self, self, kEventDestroy, 0);
  self->MarkForRemoval();
}

CInstance* CreateAt(int32_t object, float x, float y, bool motion, float speed, float direction) {
  if (!Run_Room) return nullptr;
  CInstance* i = Run_Room->AddInstance(x, y, object);
  if (!i) return nullptr;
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
  if (!Object_Find(object)) {
    const std::string text = "Creating instance for non-existing object: " + std::to_string(object);
    return Error_Show_Action(text.c_str(), false);
  }
  CreateAt(object, PX(self, args, 1), PY(self, args, 2), motion, motion ? F(args, 3) : 0, motion ? F(args, 4) : 0);
}
BUILTIN_ROUTINE(F_CreateObject) { CreateChecked(self, args, false); }
BUILTIN_ROUTINE(F_CreateObjectMotion) { CreateChecked(self, args, true); }
BUILTIN_ROUTINE(F_CreateObjectRandom) {
  bool any = false;
  for (int k = 0; k < 4; ++k) any = any || Object_Find(I(args, k));
  if (!any) return;
  int32_t object;
  do {
    object = I(args, static_cast<int>(Random_Int(4)));
  } while (!Object_Find(object));
  CreateAt(object, PX(self, args, 4), PY(self, args, 5), false, 0, 0);
}
BUILTIN_ROUTINE(F_ChangeObject) {
  if (self) Command_InstanceChange(self, I(args, 0), B(args, 1));
}
BUILTIN_ROUTINE(F_KillPosition) { Command_PositionDestroy(PX(self, args, 0), PY(self, args, 1)); }
BUILTIN_ROUTINE(F_SpriteSet) {
  if (!self) return;
  Command_InstanceSetSprite(self, I(args, 0));
  if (F(args, 1) >= 0) self->image_index = F(args, 1);
  self->image_speed = F(args, 2);
}
BUILTIN_ROUTINE(F_SpriteTransform) {
  if (!self) return;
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
  const int32_t sound = I(args, 0);
  if (Audio_NewAudio()) {
    Audio_PlaySimpleSound(sound, 1, B(args, 1) ? 1 : 0);
    return;
  }
  if (!Sound_Exists(sound)) return Error_Show_Action("Trying to play non-existing sound.", false);
  Sound_Play(sound, B(args, 1));
}
BUILTIN_ROUTINE(F_EndSound) {
  const int32_t sound = I(args, 0);
  if (Audio_NewAudio()) return Audio_StopSound(sound);
  if (!Sound_Exists(sound)) return Error_Show_Action("Trying to stop non-existing sound.", false);
  Sound_Stop(sound);
}
BUILTIN_ROUTINE(F_IfSound) {
  const int32_t sound = I(args, 0);
  if (Audio_NewAudio()) return SetBool(result, Audio_IsPlaying(sound));
  SetBool(result, Sound_Exists(sound) && Sound_IsPlaying(sound));
}
BUILTIN_ROUTINE(F_AnotherRoom) { Command_RoomGoto(I(args, 0)); }
BUILTIN_ROUTINE(F_CurrentRoom) { Command_RoomRestart(); }
BUILTIN_ROUTINE(F_PreviousRoom) { Command_RoomGotoPrevious(); }
BUILTIN_ROUTINE(F_NextRoom) { Command_RoomGotoNext(); }
BUILTIN_ROUTINE(F_IfPreviousRoom) {
  const std::vector<int32_t>& order = Room_Order();
  SetBool(result, !order.empty() && order.front() != Room_CurrentIndex);
}
BUILTIN_ROUTINE(F_IfNextRoom) {
  const std::vector<int32_t>& order = Room_Order();
  SetBool(result, !order.empty() && order.back() != Room_CurrentIndex);
}
BUILTIN_ROUTINE(F_SetAlarm) {
  if (!self) return;
  const int32_t alarm = I(args, 1), steps = I(args, 0);
  const int32_t current = self->GetAlarm(alarm);
  self->SetAlarm(alarm, g_relative && current >= 0 ? current + steps : steps);
}
BUILTIN_ROUTINE(F_SetTimeline) {
  if (!self) return;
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
  self->timeline_running = I(args, 2) == 0;
  self->timeline_loop = I(args, 3) == 1;
}
BUILTIN_ROUTINE(F_TimelineStart) {
  if (self) self->timeline_running = 1;
}
BUILTIN_ROUTINE(F_TimelinePause) {
  if (self) self->timeline_running = 0;
}
BUILTIN_ROUTINE(F_TimelineStop) {
  if (!self) return;
  self->timeline_position = 0;
  self->timeline_running = 0;
}
BUILTIN_ROUTINE(F_EndGame) { Command_GameEnd(); }
BUILTIN_ROUTINE(F_RestartGame) { Command_GameRestart(); }
BUILTIN_ROUTINE(F_SaveGame) { GameSave_ToFile(VXGetString(args, 0)); }
BUILTIN_ROUTINE(F_LoadGame) { GameLoad_FromFile(VXGetString(args, 0)); }
BUILTIN_ROUTINE(F_IfEmpty) {
  if (!self) return SetBool(result, false);
  const float x = PX(self, args, 0), y = PY(self, args, 1);
  SetBool(result, I(args, 2) == 0 ? Command_PlaceFree(self, x, y) : Command_PlaceEmpty(self, x, y));
}
BUILTIN_ROUTINE(F_IfCollision) {
  if (!self) return SetBool(result, false);
  const float x = PX(self, args, 0), y = PY(self, args, 1);
  SetBool(result, I(args, 2) == 0 ? !Command_PlaceEmpty(self, x, y) : !Command_PlaceFree(self, x, y));
}
BUILTIN_ROUTINE(F_If) { RValue_Copy(result, &args[0]); }
BUILTIN_ROUTINE(F_IfNumber) {
  const int32_t count = Command_InstanceNumber(I(args, 0));
  SetBool(result, Compare(count, I(args, 1), I(args, 2)));
}
BUILTIN_ROUTINE(F_IfObject) {
  SetBool(result, self && Command_PlaceMeeting(self, I(args, 0), PX(self, args, 1), PY(self, args, 2)));
}
BUILTIN_ROUTINE(F_IfDice) {
  const double sides = D(args, 0);
  if (sides <= 1) return SetBool(result, true);
  const int32_t n = static_cast<int32_t>(Num_RoundHalfEven(sides * 1000));
  SetBool(result, Random_Int(n) < 1001);
}
BUILTIN_ROUTINE(F_IfMouse) {
  constexpr int kLeft = 1, kRight = 2, kMiddle = 3;
  const int32_t button = I(args, 0);
  auto active = [](int b) { return IO_ButtonDown(b, 0) || IO_ButtonReleased(b, 0); };
  if (button == kLeft || button == kRight || button == kMiddle) return SetBool(result, active(button));
  SetBool(result, !IO_ButtonDown(kLeft, 0) && !IO_ButtonDown(kRight, 0) && !IO_ButtonDown(kMiddle, 0));
}
BUILTIN_ROUTINE(F_IfAligned) {
  if (!self) return SetBool(result, false);
  const double h = D(args, 0), v = D(args, 1);
  bool aligned = true;
  if (h > 0 && std::fabs(self->x - Num_RoundHalfEven(self->x / h) * h) >= 0.001) aligned = false;
  if (v > 0 && std::fabs(self->y - Num_RoundHalfEven(self->y / v) * v) >= 0.001) aligned = false;
  SetBool(result, aligned);
}
BUILTIN_ROUTINE(F_ExecuteScript) {
  RValue copies[5];
  for (int k = 0; k < 5; ++k) {
    copies[k] = MakeUndefined();
    if (k + 1 < argc) RValue_Copy(&copies[k], &args[k + 1]);
  }
  RValue local = MakeUndefined();
  Script_Perform(I(args, 0), self, other, 5, copies, &local);
  RValue_Free(&local);
  for (RValue& c : copies) RValue_Free(&c);
}
BUILTIN_ROUTINE(F_Inherited) {
  const CObject* current = Object_Find(g_EventObject);
  if (!current || !Object_Find(current->parentIndex)) return;
  PerformEventForObject(self, other, current->parentIndex, g_EventType, g_EventSubtype);
}
BUILTIN_ROUTINE(F_IfVariable) {
  const RValue& a = args[0];
  const RValue& b = args[1];
  const bool textA = a.Kind() == KIND_STRING, textB = b.Kind() == KIND_STRING;
  if (textA != textB) {
    Error_Show_Action("Cannot compare arguments.", false);
    return SetBool(result, false);
  }
  double difference;
  if (textA) {
    const char* x = RValue_GetText(&a);
    const char* y = RValue_GetText(&b);
    if (x == y) difference = 0;
    else if (!x || !y) difference = 1;
    else difference = std::strcmp(x, y);
  } else {
    difference = RValue_ToReal(&a) - RValue_ToReal(&b);
  }
  bool holds;
  switch (I(args, 2)) {
    case 1: holds = difference < 0; break;
    case 2: holds = difference > 0; break;
    case 3: holds = difference <= 0; break;
    case 4: holds = difference >= 0; break;
    default: holds = difference == 0; break;
  }
  SetBool(result, holds);
}
BUILTIN_ROUTINE(F_SetScore) {
  ScoreState& s = BuiltinVar_Score();
  s.score = g_relative ? s.score + I(args, 0) : I(args, 0);
}
BUILTIN_ROUTINE(F_IfScore) { SetBool(result, Compare(BuiltinVar_Score().score, D(args, 0), I(args, 1))); }
BUILTIN_ROUTINE(F_HighscoreClear) { Highscores().Clear(); }
BUILTIN_ROUTINE(F_SetLife) {
  ScoreState& s = BuiltinVar_Score();
  const int32_t before = s.lives;
  s.lives = g_relative ? s.lives + I(args, 0) : I(args, 0);
  if (before >= 1 && s.lives < 1) PerformEventAll(kEventOther, kOtherNoMoreLives);
}
BUILTIN_ROUTINE(F_IfLife) { SetBool(result, Compare(BuiltinVar_Score().lives, D(args, 0), I(args, 1))); }
BUILTIN_ROUTINE(F_SetHealth) {
  ScoreState& s = BuiltinVar_Score();
  const double before = s.health;
  s.health = g_relative ? s.health + D(args, 0) : D(args, 0);
  if (before > 0 && s.health <= 0) PerformEventAll(kEventOther, kOtherNoMoreHealth);
}
BUILTIN_ROUTINE(F_IfHealth) { SetBool(result, Compare(BuiltinVar_Score().health, D(args, 0), I(args, 1))); }

// ---- pauses, dialogs and shown files ----

BUILTIN_ROUTINE(F_Sleep) {
  if (D(args, 1) >= 0.5) {
    DrawServices().drawRoom();
    GraphicsServices().endFrame(true);
    GraphicsServices().startFrame();
  }
  Timing_Sleep(static_cast<int64_t>(Num_RoundHalfEven(D(args, 0) * 1000)));
}
BUILTIN_ROUTINE(F_Message) { Interaction_ShowMessage(&args[0]); }
BUILTIN_ROUTINE(F_ShowInfo) { IO_Clear(); }
// Videos are not played by this runner, so showing one cannot fail.
BUILTIN_ROUTINE(F_ShowVideo) { Interaction_ShowFile(B(args, 1)); }
BUILTIN_ROUTINE(F_IfQuestion) { SetBool(result, Interaction_ShowQuestion(&args[0])); }

// ---- replacing resources from files ----

// The resource must exist, and the file must be one the loaders may read: in
// the save area or the game folder (the loaders never look anywhere else).
bool CanReplace(bool resourceExists, const char* file) {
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
  const CSprite* s = Sprite_Data(index);
  if (!CanReplace(s != nullptr, file)) return;
  Sprite_Replace(index, file, I(args, 2), s->precise, s->transparent, s->smooth, s->preload, s->xOrigin, s->yOrigin);
}
BUILTIN_ROUTINE(F_ReplaceSound) {
  const int32_t index = I(args, 0);
  const char* file = VXGetString(args, 1);
  const CSound* s = Sound_Data(index);
  if (!CanReplace(s != nullptr, file)) return;
  Sound_Replace(index, file, s->kind, s->preload);
}
BUILTIN_ROUTINE(F_ReplaceBackground) {
  const int32_t index = I(args, 0);
  const char* file = VXGetString(args, 1);
  const CBackground* b = Background_Data(index);
  if (!CanReplace(b != nullptr, file)) return;
  Background_Replace(index, file, b->transparent, b->smooth, b->preload);
}

// ---- drawing the score, lives and health ----

constexpr uint32_t kWhite = 0xFFFFFF;

// Text drawn as draw_text does: '#' breaks lines, no wrapping.
void DrawText(float x, float y, const char* text) { Draw_TextExt(x, y, text ? text : "", -1, -1); }
// A caption followed by a whole number, at the action's point.
void DrawCaptioned(CInstance* self, RValue* args, int32_t number) {
  const char* caption = VXGetString(args, 2);
  const std::string text = std::string(caption ? caption : "") + std::to_string(number);
  DrawText(PX(self, args, 0), PY(self, args, 1), text.c_str());
}

BUILTIN_ROUTINE(F_DrawVariable) {
  char* text = String_FromValue(&args[0]);
  DrawText(PX(self, args, 1), PY(self, args, 2), text);
  KW_FREE(text);
}
BUILTIN_ROUTINE(F_DrawScore) { DrawCaptioned(self, args, BuiltinVar_Score().score); }
// The table fills the 200 x 200 square in the middle of the room.
BUILTIN_ROUTINE(F_HighscoreShow) {
  if (!Run_Room) return;
  const int32_t cx = Run_Room->width / 2, cy = Run_Room->height / 2;
  Highscore_Draw(static_cast<float>(cx - 100), static_cast<float>(cy - 100), static_cast<float>(cx + 100),
                 static_cast<float>(cy + 100));
}
BUILTIN_ROUTINE(F_DrawLife) { DrawCaptioned(self, args, BuiltinVar_Score().lives); }
BUILTIN_ROUTINE(F_DrawLifeImages) {
  const CSprite* s = Sprite_Data(I(args, 2));
  if (!s) return;
  const float x = PX(self, args, 0), y = PY(self, args, 1);
  const int32_t lives = BuiltinVar_Score().lives;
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
BUILTIN_ROUTINE(F_DrawHealth) {
  int32_t back = I(args, 4), bar = I(args, 5);
  if (back < 0 || back > 16) back = 0;  // unknown codes draw no back
  if (bar < 0 || bar > 17) bar = 0;
  uint32_t low = 0x0000FF, middle = 0x00FFFF, high = 0x00FF00;
  if (bar == 1) {
    low = 0x000000, middle = 0x808080, high = 0xFFFFFF;
  } else if (bar >= 2) {
    low = middle = high = kHealthColours[bar - 1];
  }
  Draw_Healthbar(PX(self, args, 0), PY(self, args, 1), PX(self, args, 2), PY(self, args, 3),
                 static_cast<float>(BuiltinVar_Score().health), kHealthColours[back], low, middle, high, 0, back != 0,
                 true);
}

void ReplaceCaption(RefString*& slot, const RValue* value) {
  RValue text = MakeUndefined();
  const char* t = VXGetString(value, 0);
  RValue_InitString(&text, t ? t : "");
  if (slot) RefString_Release(slot);
  slot = text.str;
}
BUILTIN_ROUTINE(F_SetCaption) {
  ScoreState& s = BuiltinVar_Score();
  s.scoreCaptionChanged = true;
  s.showScore = B(args, 0);
  ReplaceCaption(s.captionScore, &args[1]);
  s.showLives = B(args, 2);
  ReplaceCaption(s.captionLives, &args[3]);
  s.showHealth = B(args, 4);
  ReplaceCaption(s.captionHealth, &args[5]);
}

// Only web addresses are handed to the desktop's opener: a file, folder or
// any other scheme a game passes here would be opened (or run) locally.
bool IsWebAddress(const char* address) {
  if (!address) return false;
  const std::string text = address;
  auto startsWith = [&text](const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() <= n) return false;
    for (size_t k = 0; k < n; ++k) {
      if (std::tolower(static_cast<unsigned char>(text[k])) != prefix[k]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}
BUILTIN_ROUTINE(F_Webpage) {
  const char* address = VXGetString(args, 0);
  if (!IsWebAddress(address) || !platform::OpenWithDesktop(address)) {
    Error_Show_Action("Failed to open the webpage.", false);
  }
}

// ---- CD audio, cursor and window ----

BUILTIN_ROUTINE(F_CdPlay) { CD_Play(I(args, 0), I(args, 1)); }
BUILTIN_ROUTINE(F_CdStop) { CD_Stop(); }
BUILTIN_ROUTINE(F_CdPause) { CD_Pause(); }
BUILTIN_ROUTINE(F_CdResume) { CD_Resume(); }
BUILTIN_ROUTINE(F_CdPresent) { SetBool(result, CD_Present()); }
BUILTIN_ROUTINE(F_CdPlaying) { SetBool(result, CD_Playing()); }
BUILTIN_ROUTINE(F_SetCursor) {
  g_DrawGame.cursorSprite = I(args, 0);
  // The window only changes its cursor while the system cursor is shown, so
  // hiding sets the empty cursor before the switch goes off.
  if (D(args, 1) > 0) {
    Window_SetShowCursor(true);
    Window_SetCursor(0);
  } else {
    Window_SetCursor(-1);
    Window_SetShowCursor(false);
  }
}
BUILTIN_ROUTINE(F_Fullscreen) {
  const int32_t kind = I(args, 0);
  Window_SetFullscreen(kind == 1 ? false : kind == 2 ? true : !Window_GetFullscreen());
}
BUILTIN_ROUTINE(F_Snapshot) { Command_Snapshot(VXGetString(args, 0)); }

// ---- drawing ----

BUILTIN_ROUTINE(F_DrawSprite) {
  const int32_t sprite = I(args, 0);
  if (!Sprite_Exists(sprite)) return Error_Show_Action("Trying to draw a non-existing sprite.", false);
  Draw_SpriteExt(self, sprite, I(args, 3), PX(self, args, 1), PY(self, args, 2), 1, 1, 0, kWhite, 1);
}
BUILTIN_ROUTINE(F_DrawBackground) {
  const CBackground* b = Background_Data(I(args, 0));
  if (!b) return Error_Show_Action("Trying to draw a non-existing background.", false);
  const bool tiled = I(args, 3) >= 1;
  const float w = Run_Room ? static_cast<float>(Run_Room->width) : 0;
  const float h = Run_Room ? static_cast<float>(Run_Room->height) : 0;
  b->DrawTiled(PX(self, args, 1), PY(self, args, 2), 1, 1, tiled, tiled, 0, 0, w, h, kWhite, 1);
}
BUILTIN_ROUTINE(F_DrawText) { DrawText(PX(self, args, 1), PY(self, args, 2), VXGetString(args, 0)); }
BUILTIN_ROUTINE(F_DrawTextTransformed) {
  const char* text = VXGetString(args, 0);
  Draw_TextExtTransformed(PX(self, args, 1), PY(self, args, 2), text ? text : "", -1, -1, F(args, 3), F(args, 4),
                          F(args, 5));
}

// The four corner values of the shape actions (two points, each relative).
struct Corners {
  float x1, y1, x2, y2;
};
Corners ReadCorners(CInstance* self, RValue* args) {
  return {PX(self, args, 0), PY(self, args, 1), PX(self, args, 2), PY(self, args, 3)};
}
uint32_t Colour(RValue* args, int i) { return VXGetUint32(args, i); }

BUILTIN_ROUTINE(F_DrawRectangle) {
  const Corners c = ReadCorners(self, args);
  Draw_Rectangle(c.x1, c.y1, c.x2, c.y2, D(args, 4) > 0);
}
BUILTIN_ROUTINE(F_DrawGradientHor) {
  const Corners c = ReadCorners(self, args);
  const uint32_t left = Colour(args, 4), right = Colour(args, 5);
  Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, left, right, right, left, false);
}
BUILTIN_ROUTINE(F_DrawGradientVert) {
  const Corners c = ReadCorners(self, args);
  const uint32_t top = Colour(args, 4), bottom = Colour(args, 5);
  Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, top, top, bottom, bottom, false);
}
BUILTIN_ROUTINE(F_DrawEllipse) {
  const Corners c = ReadCorners(self, args);
  Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, B(args, 4));
}
BUILTIN_ROUTINE(F_DrawEllipseGradient) {
  const Corners c = ReadCorners(self, args);
  Draw_EllipseColour(c.x1, c.y1, c.x2, c.y2, Colour(args, 4), Colour(args, 5), false);
}
BUILTIN_ROUTINE(F_DrawLine) {
  const Corners c = ReadCorners(self, args);
  Draw_Line(c.x1, c.y1, c.x2, c.y2);
}
BUILTIN_ROUTINE(F_DrawArrow) {
  const Corners c = ReadCorners(self, args);
  Draw_Arrow(c.x1, c.y1, c.x2, c.y2, F(args, 4));
}
BUILTIN_ROUTINE(F_Colour) { Draw_SetColour(Colour(args, 0)); }
BUILTIN_ROUTINE(F_Font) {
  Draw_SetFont(I(args, 0));
  Draw_SetAlignH(I(args, 1));
}

struct Entry {
  const char* name;
  BuiltinRoutine routine;
  int32_t argc;
  bool flag;
};

// clang-format off
const Entry kEntries[] = {
  {"action_path_old", F_Nothing, 3, false},
  {"action_set_sprite", F_SetSprite, 2, false},
  {"action_draw_font", F_Nothing, 1, false},
  {"action_draw_font_old", F_Nothing, 6, false},
  {"action_fill_color", F_Nothing, 1, false},
  {"action_fill_colour", F_Nothing, 1, false},
  {"action_line_color", F_Nothing, 1, false},
  {"action_line_colour", F_Nothing, 1, false},
  {"action_highscore", F_Nothing, 0, false},
  {"action_set_relative", F_SetRelative, 1, false},
  {"action_move", F_Move, 2, false},
  {"action_set_motion", F_SetMotion, 2, false},
  {"action_set_hspeed", F_SetHspeed, 1, false},
  {"action_set_vspeed", F_SetVspeed, 1, false},
  {"action_set_gravity", F_SetGravity, 2, false},
  {"action_set_friction", F_SetFriction, 1, false},
  {"action_move_point", F_MovePoint, 3, false},
  {"action_move_to", F_MoveTo, 2, false},
  {"action_move_start", F_MoveStart, 0, false},
  {"action_move_random", F_MoveRandom, 2, false},
  {"action_snap", F_Snap, 2, false},
  {"action_wrap", F_Wrap, 1, false},
  {"action_reverse_xdir", F_ReverseX, 0, false},
  {"action_reverse_ydir", F_ReverseY, 0, false},
  {"action_move_contact", F_MoveContact, 3, false},
  {"action_bounce", F_Bounce, 2, false},
  {"action_path", F_Path, 4, false},
  {"action_path_end", F_PathEnd, 0, false},
  {"action_path_position", F_PathPosition, 1, false},
  {"action_path_speed", F_PathSpeed, 1, false},
  {"action_linear_step", F_LinearStep, 4, false},
  {"action_potential_step", F_PotentialStep, 4, false},
  {"action_kill_object", F_KillObject, 0, false},
  {"action_create_object", F_CreateObject, 3, false},
  {"action_create_object_motion", F_CreateObjectMotion, 5, false},
  {"action_create_object_random", F_CreateObjectRandom, 6, false},
  {"action_change_object", F_ChangeObject, 2, false},
  {"action_kill_position", F_KillPosition, 2, false},
  {"action_sprite_set", F_SpriteSet, 3, false},
  {"action_sprite_transform", F_SpriteTransform, 4, true},
  {"action_sprite_color", F_SpriteColour, 2, true},
  {"action_sprite_colour", F_SpriteColour, 2, true},
  {"action_sound", F_Sound, 2, false},
  {"action_end_sound", F_EndSound, 1, false},
  {"action_if_sound", F_IfSound, 1, false},
  {"action_another_room", F_AnotherRoom, 1, false},
  {"action_current_room", F_CurrentRoom, 0, false},
  {"action_previous_room", F_PreviousRoom, 0, false},
  {"action_next_room", F_NextRoom, 0, false},
  {"action_if_previous_room", F_IfPreviousRoom, 0, false},
  {"action_if_next_room", F_IfNextRoom, 0, false},
  {"action_set_alarm", F_SetAlarm, 2, false},
  {"action_sleep", F_Sleep, 2, false},
  {"action_set_timeline", F_SetTimeline, 2, false},
  {"action_set_timeline_position", F_SetTimelinePosition, 1, false},
  {"action_set_timeline_speed", F_SetTimelineSpeed, 1, false},
  {"action_timeline_set", F_TimelineSet, 4, false},
  {"action_timeline_start", F_TimelineStart, 0, false},
  {"action_timeline_pause", F_TimelinePause, 0, false},
  {"action_timeline_stop", F_TimelineStop, 0, false},
  {"action_message", F_Message, 1, false},
  {"action_show_info", F_ShowInfo, 0, false},
  {"action_show_video", F_ShowVideo, 3, true},
  {"action_end_game", F_EndGame, 0, false},
  {"action_restart_game", F_RestartGame, 0, false},
  {"action_save_game", F_SaveGame, 1, false},
  {"action_load_game", F_LoadGame, 1, false},
  {"action_replace_sprite", F_ReplaceSprite, 3, true},
  {"action_replace_sound", F_ReplaceSound, 2, true},
  {"action_replace_background", F_ReplaceBackground, 2, true},
  {"action_if_empty", F_IfEmpty, 3, false},
  {"action_if_collision", F_IfCollision, 3, false},
  {"action_if", F_If, 1, false},
  {"action_if_number", F_IfNumber, 3, false},
  {"action_if_object", F_IfObject, 3, false},
  {"action_if_question", F_IfQuestion, 1, false},
  {"action_if_dice", F_IfDice, 1, false},
  {"action_if_mouse", F_IfMouse, 1, false},
  {"action_if_aligned", F_IfAligned, 2, false},
  {"action_execute_script", F_ExecuteScript, 6, false},
  {"action_inherited", F_Inherited, 0, false},
  {"action_if_variable", F_IfVariable, 3, false},
  {"action_draw_variable", F_DrawVariable, 3, false},
  {"action_set_score", F_SetScore, 1, false},
  {"action_if_score", F_IfScore, 2, false},
  {"action_draw_score", F_DrawScore, 3, false},
  {"action_highscore_show", F_HighscoreShow, 11, false},
  {"action_highscore_clear", F_HighscoreClear, 0, false},
  {"action_set_life", F_SetLife, 1, false},
  {"action_if_life", F_IfLife, 2, false},
  {"action_draw_life", F_DrawLife, 3, false},
  {"action_draw_life_images", F_DrawLifeImages, 3, false},
  {"action_set_health", F_SetHealth, 1, false},
  {"action_if_health", F_IfHealth, 2, false},
  {"action_draw_health", F_DrawHealth, 6, false},
  {"action_set_caption", F_SetCaption, 6, false},
  {"action_partsyst_create", Action_PartSystCreate, 1, true},
  {"action_partsyst_destroy", Action_PartSystDestroy, 0, true},
  {"action_partsyst_clear", Action_PartSystClear, 0, true},
  {"action_parttype_create_old", Action_PartTypeCreateOld, 6, true},
  {"action_parttype_create", Action_PartTypeCreate, 6, true},
  {"action_parttype_color", Action_PartTypeColour, 6, true},
  {"action_parttype_colour", Action_PartTypeColour, 6, true},
  {"action_parttype_life", Action_PartTypeLife, 3, true},
  {"action_parttype_speed", Action_PartTypeSpeed, 6, true},
  {"action_parttype_gravity", Action_PartTypeGravity, 3, true},
  {"action_parttype_secondary", Action_PartTypeSecondary, 5, true},
  {"action_partemit_create", Action_PartEmitCreate, 6, true},
  {"action_partemit_destroy", Action_PartEmitDestroy, 1, true},
  {"action_partemit_burst", Action_PartEmitBurst, 3, true},
  {"action_partemit_stream", Action_PartEmitStream, 3, true},
  {"action_cd_play", F_CdPlay, 2, true},
  {"action_cd_stop", F_CdStop, 0, true},
  {"action_cd_pause", F_CdPause, 0, true},
  {"action_cd_resume", F_CdResume, 0, true},
  {"action_cd_present", F_CdPresent, 0, true},
  {"action_cd_playing", F_CdPlaying, 0, true},
  {"action_set_cursor", F_SetCursor, 2, true},
  {"action_webpage", F_Webpage, 1, true},
  {"action_draw_sprite", F_DrawSprite, 4, false},
  {"action_draw_background", F_DrawBackground, 4, false},
  {"action_draw_text", F_DrawText, 3, false},
  {"action_draw_text_transformed", F_DrawTextTransformed, 6, true},
  {"action_draw_rectangle", F_DrawRectangle, 5, false},
  {"action_draw_gradient_hor", F_DrawGradientHor, 6, true},
  {"action_draw_gradient_vert", F_DrawGradientVert, 6, true},
  {"action_draw_ellipse", F_DrawEllipse, 5, false},
  {"action_draw_ellipse_gradient", F_DrawEllipseGradient, 6, true},
  {"action_draw_line", F_DrawLine, 4, false},
  {"action_draw_arrow", F_DrawArrow, 5, false},
  {"action_color", F_Colour, 1, false},
  {"action_colour", F_Colour, 1, false},
  {"action_font", F_Font, 2, false},
  {"action_fullscreen", F_Fullscreen, 1, false},
  {"action_snapshot", F_Snapshot, 1, true},
  {"action_effect", Action_Effect, 6, true},
};
// clang-format on

}  // namespace

bool Action_Relative() { return g_relative; }
void Action_SetRelative(bool relative) { g_relative = relative; }

void InitActionFunctions() {
  for (const Entry& e : kEntries) Function_Add(e.name, e.routine, e.argc, e.flag);
}
