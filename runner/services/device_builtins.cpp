// The service group's built-ins that work on the runner itself: on-screen
// virtual keys, the mouse per device, the GUI layer's size, focus and pause,
// the release-mode switch, the application surface and the player launcher.
#include <cmath>
#include <string>

#include "runner/core/args.h"
#include "runner/core/numeric.h"
#include "runner/draw/room_draw.h"
#include "runner/services/device_builtins.h"
#include "runner/services/service_routines.h"
#include "runner/services/services_lifetime.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/files/paths.h"
#include "runner/input/io.h"
#include "runner/shell/run_state.h"
#include "runner/shell/window.h"
#include "runner/world/frame.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

namespace {

// Script arguments come in as RValues, are checked or rounded here, and then act on the input
// layer, the window or the shared g_DrawProcess, g_DrawGame and g_Options state. A virtual key
// lives in an input-layer slot, and scripts hold its slot number plus one, so zero can mean no
// key. The GUI setters store size, scale and offsets in g_DrawProcess; the size getters and the
// mouse-to-GUI conversion read the size back, with a negative size meaning that the window's own
// size applies. The launcher functions resolve paths and pass them to the runner as a request.
constexpr float kGuiOffsetUnset = 2147483648.0f;  // 2^31: the offsets follow the drawn area

// ---- virtual keys ----

// The record a handle names; reports and gives null for a bad handle.
IOVirtualButton* KeyOf(RValue* result, int argc, RValue* args) {
  *result = MakeReal(0);
  // The result is already 0 here, so delete, show and hide return 0 whether or not the handle is
  // good.
  if (argc != 1) {
    Error_Show_Action("Illegal argument count", false);
    return nullptr;
  }
  if (args[0].Kind() != KIND_REAL) {
    Error_Show_Action("Illegal argument", false);
    return nullptr;
  }
  // The fraction is dropped before the range test: 1.9 names handle 1 and so slot 0, while 0.9
  // becomes 0 and is refused. The negated test also refuses NaN, which fails both comparisons.
  const double handle = std::trunc(args[0].real);
  if (!(handle >= 1 && handle <= kIOVirtualButtons)) {
    Error_Show_Action("Illegal virtual key handle", false);
    return nullptr;
  }
  return IO_VirtualButton(static_cast<int>(handle) - 1);
}

// ---- mouse per device ----

enum class ButtonState { Held, Pressed, Released };

bool StateOf(ButtonState state, int button, int device) {
  switch (state) {
    case ButtonState::Held: return IO_ButtonDown(button, device);
    case ButtonState::Pressed: return IO_ButtonPressed(button, device);
    case ButtonState::Released: return IO_ButtonReleased(button, device);
  }
  return false;
}

// Button -1 asks whether at least one button is in the state, 0 whether none is, and 1 to
// kIOButtons asks about that button alone. Another number answers 0.
template <ButtonState State>
BUILTIN_ROUTINE(CheckButton) {
  const int device = Num_RoundToInt32(args[0].real);
  const int button = Num_RoundToInt32(args[1].real);
  bool any = false;
  for (int b = 1; b <= kIOButtons; ++b) any = any || StateOf(State, b, device);
  bool answer = false;
  if (button == -1) answer = any;
  else if (button == 0) answer = !any;
  else if (button >= 1 && button <= kIOButtons) answer = StateOf(State, button, device);
  *result = MakeReal(answer ? 1 : 0);
}

void DeviceRoomPosition(int device, int32_t* x, int32_t* y) {
  Window_GetDeviceMouseRoom(device, Frame_MouseRoom(), x, y);
}

// Device numbers count from zero, so kIODevices itself is already out of range.
bool ValidDevice(int32_t device) { return device >= 0 && device < kIODevices; }

// raw x ratio - left x ratio, in double from single-precision values, then
// single precision rounded down.
std::optional<double> ToGui(int32_t device, bool vertical) {
  // No value, rather than zero, lets the caller tell a bad device from a real position at 0.
  if (!ValidDevice(device)) return std::nullopt;
  const WindowScaledArea area = Window_GetScaledArea();
  const float raw = static_cast<float>(vertical ? IO_DeviceY(device) : IO_DeviceX(device));
  const float offset = static_cast<float>(vertical ? area.y0 : area.x0);
  const int32_t gui = vertical ? g_DrawProcess.guiHeight : g_DrawProcess.guiWidth;
  const int32_t client = vertical ? Window_GetHeight() : Window_GetWidth();
  float ratio = 1.0f;
  // The offset counts twice because the drawn area has an equal bar on both sides. With a client
  // width of 1280, a left edge of 100 and a GUI width of 540, the ratio is 540 / 1080 = 0.5, and a
  // raw x of 300 gives 150 - 50 = 100. With a negative GUI size the ratio stays 1 and just the
  // offset is subtracted.
  if (gui >= 0) ratio = static_cast<float>(gui) / static_cast<float>(client - 2 * offset);
  const double value = static_cast<double>(raw) * ratio - static_cast<double>(offset) * ratio;
  return std::floor(static_cast<float>(value));
}

void GuiMappingChanged() {
  // The transform is recomputed at once only if the GUI is being drawn, so that the rest of that
  // drawing uses the new settings.
  if (g_DrawGame.room.drawingGUI) GUI_UpdateTransform();
}

// The first game the process ran: where a launched game returns to.
std::string ExitGamePath() {
  // A later run hands on the return path it was given instead of its own, so a chain of launches
  // keeps pointing at the same game. Without such a path the current game is used.
  if (!Runner_FirstRun() && g_Options.hasReturnGamePath) return g_Options.returnGamePath;
  return g_Options.gamePath;
}

// A name resolved where a read finds it: the save area, then the game's
// folder, else the save area.
std::string ResolveForRead(const char* name) {
  if (!name) return {};
  // The save area is asked first, so a saved file hides a bundled one of the same name.
  if (LoadSave_SaveFileExists(name)) return LoadSave_SavePath(name);
  if (LoadSave_BundleFileExists(name)) return LoadSave_BundlePath(name);
  return LoadSave_SavePath(name);
}

}  // namespace

void Services_SetPaused(bool paused) { g_ServicesGame.paused = paused; }
bool Services_Paused() { return g_ServicesGame.paused; }

BUILTIN_ROUTINE(F_VirtualKeyAdd) {
  *result = MakeReal(0);
  if (argc != 5) return Error_Show_Action("Illegal argument count", false);
  for (int i = 0; i < 5; ++i) {
    // All five arguments are checked before a slot is allocated, so a bad call takes up no key.
    if (args[i].Kind() != KIND_REAL) return Error_Show_Action("Illegal argument type", false);
  }
  IOVirtualButton* key = IO_VirtualButtonAlloc();
  // With no slot to give, the result stays 0, which KeyOf refuses as a handle.
  if (!key) return;
  const int32_t x = Num_TruncToInt32(args[0].real), y = Num_TruncToInt32(args[1].real);
  const int32_t w = Num_TruncToInt32(args[2].real), h = Num_TruncToInt32(args[3].real);
  key->x1 = x;
  key->y1 = y;
  // Scripts give a size but the record also keeps the far corner: x 10 with width 50 stores x2 as
  // 60.
  key->x2 = x + w;
  key->y2 = y + h;
  key->width = w;
  key->height = h;
  key->u = key->v = 0;
  key->key = Num_TruncToInt32(args[4].real);
  key->button = 0;
  // Bit 2 is the one show sets and hide clears, so a new key starts with it off.
  key->flags = 1;
  *result = MakeReal(key->id + 1);
}
BUILTIN_ROUTINE(F_VirtualKeyDelete) {
  if (IOVirtualButton* key = KeyOf(result, argc, args)) IO_VirtualButtonDelete(key->id);
}
BUILTIN_ROUTINE(F_VirtualKeyShow) {
  if (IOVirtualButton* key = KeyOf(result, argc, args)) key->flags |= 2;
}
BUILTIN_ROUTINE(F_VirtualKeyHide) {
  if (IOVirtualButton* key = KeyOf(result, argc, args)) key->flags &= static_cast<uint16_t>(~2u);
}

BUILTIN_ROUTINE(F_DeviceMouseCheckButton) { CheckButton<ButtonState::Held>(result, self, other, argc, args); }
BUILTIN_ROUTINE(F_DeviceMouseCheckButtonPressed) { CheckButton<ButtonState::Pressed>(result, self, other, argc, args); }
BUILTIN_ROUTINE(F_DeviceMouseCheckButtonReleased) {
  CheckButton<ButtonState::Released>(result, self, other, argc, args);
}
BUILTIN_ROUTINE(F_DeviceMouseX) {
  int32_t x = 0, y = 0;
  DeviceRoomPosition(Num_RoundToInt32(args[0].real), &x, &y);
  *result = MakeReal(x);
}
BUILTIN_ROUTINE(F_DeviceMouseY) {
  int32_t x = 0, y = 0;
  DeviceRoomPosition(Num_RoundToInt32(args[0].real), &x, &y);
  *result = MakeReal(y);
}
BUILTIN_ROUTINE(F_DeviceMouseRawX) {
  const int32_t device = VXGetInt32(args, 0);
  *result = MakeReal(ValidDevice(device) ? IO_DeviceX(device) : 0);
}
BUILTIN_ROUTINE(F_DeviceMouseRawY) {
  const int32_t device = VXGetInt32(args, 0);
  *result = MakeReal(ValidDevice(device) ? IO_DeviceY(device) : 0);
}
namespace {
template <bool kVertical>
void DeviceMouseToGui(RValue* result, int argc, RValue* args) {
  if (argc < 1) return;
  // A missing argument or a bad device leaves the result as the caller set it.
  if (const std::optional<double> gui = ToGui(VXGetInt32(args, 0), kVertical)) *result = MakeReal(*gui);
}
}  // namespace
BUILTIN_ROUTINE(F_DeviceMouseXToGui) { DeviceMouseToGui<false>(result, argc, args); }
BUILTIN_ROUTINE(F_DeviceMouseYToGui) { DeviceMouseToGui<true>(result, argc, args); }

double DisplaySetGuiSize(int32_t width, int32_t height) {
  g_DrawProcess.guiWidth = width;
  g_DrawProcess.guiHeight = height;
  // Setting a size also undoes an earlier maximise: offsets, flag and scales return to their
  // defaults.
  g_DrawProcess.guiOffsetX = g_DrawProcess.guiOffsetY = kGuiOffsetUnset;
  g_DrawProcess.guiMaximise = false;
  g_DrawProcess.guiScaleX = g_DrawProcess.guiScaleY = 1.0f;
  GuiMappingChanged();
  return 0;
}
BUILTIN_ROUTINE(F_DisplaySetGuiMaximise) {
  g_DrawProcess.guiOffsetX = g_DrawProcess.guiOffsetY = kGuiOffsetUnset;
  g_DrawProcess.guiMaximise = true;
  g_DrawProcess.guiScaleX = g_DrawProcess.guiScaleY = 1.0f;
  // Minus one marks the size as unset, so the getters report the window's size and ToGui uses a
  // ratio of 1.
  g_DrawProcess.guiWidth = g_DrawProcess.guiHeight = -1;
  float* targets[] = {&g_DrawProcess.guiScaleX, &g_DrawProcess.guiScaleY, &g_DrawProcess.guiOffsetX,
                      &g_DrawProcess.guiOffsetY};
  // Arguments overwrite the defaults set above, so this must come after them. They fill scale x,
  // scale y, offset x and offset y in turn; two arguments change the scales and leave the offsets
  // unset.
  for (int i = 0; i < argc && i < 4; ++i) *targets[i] = VXGetFloat(args, i);
  GuiMappingChanged();
}
// Zero counts as a size that was set; just a negative value falls back to the window.
double DisplayGetGuiWidth() { return g_DrawProcess.guiWidth >= 0 ? g_DrawProcess.guiWidth : Window_GetWidth(); }
double DisplayGetGuiHeight() { return g_DrawProcess.guiHeight >= 0 ? g_DrawProcess.guiHeight : Window_GetHeight(); }

// The sense is inverted: 1 turns argument checking off and 0 turns it on.
void ReleaseMode(double on) { Runner_SetArgumentChecking(on < 0.5); }
void ApplicationSurfaceDrawEnable(double on) { g_DrawGame.room.appSurface.drawEnabled = on > 0.5; }
void ApplicationSurfaceEnable(double value) {
  const bool on = value > 0.5;
  // The size is saved before the flag changes, and just while the surface is on. Switching off
  // twice therefore keeps the size saved the first time.
  if (g_DrawGame.room.appSurface.enabled) {
    g_DrawGame.room.appSurface.restoreWidth = g_DrawGame.room.appSurface.width;
    g_DrawGame.room.appSurface.restoreHeight = g_DrawGame.room.appSurface.height;
  }
  g_DrawGame.room.appSurface.enabled = on;
}
bool ApplicationSurfaceIsEnabled() { return g_DrawGame.room.appSurface.enabled; }
BUILTIN_ROUTINE(F_ApplicationGetPosition) {
  const WindowScaledArea area = Window_GetScaledArea();
  // The script receives an array of left, top, right and bottom, in that order.
  const int32_t corners[] = {area.x0, area.y0, area.x1, area.y1};
  for (int i = 0; i < 4; ++i) {
    const RValue v = MakeReal(corners[i]);
    RValue_SetElement(result, &v, i);
  }
}

void PlayerRun(const char* name, const char* folder) {
  const std::string game = ResolveForRead(name);
  // A null folder is passed on as an empty text, not as the save area's path.
  Runner_RequestGame(game, folder ? LoadSave_SavePath(folder) : std::string(), ExitGamePath());
}
bool PlayerRestarted() { return !Runner_FirstRun(); }
const char* PlayerLaunchArgs() {
  // The pointer refers to the text inside g_Options and holds until that text changes; no
  // arguments read as null.
  return g_Options.playerLaunchArgs.empty() ? nullptr : g_Options.playerLaunchArgs.c_str();
}
