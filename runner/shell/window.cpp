/*
 * Turns requests about the game window into calls on the graphics and platform layers, keeping the
 * requested values in g_ShellProcess so that they can be read back. Size and full-screen changes
 * are not carried out on the spot: they leave their values in g_GfxGame and ask for a resize or
 * reset that is served later. Window_Create applies the caption, limits and show-cursor setting
 * stored by then, so those should be set first. A mouse position goes from client point through
 * the scaled area, then through the view mappings of the last drawing, to a room position.
 */
#include "runner/shell/window.h"

#include <cstring>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/gfx/window.h"
#include "platform/platform.h"
#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/window.h"
#include "runner/shell/command_line.h"
#include "runner/input/io.h"
#include "runner/shell/shell_lifetime.h"

namespace {


int32_t Nearest(double v) { return Num_RoundToInt32(v); }

// Starts from the cached client size, which is the answer when there is no window (a headless
// run), and asks the live window when there is one.
void ClientSize(int* w, int* h) {
  *w = g_GfxProcess.clientWidth;
  *h = g_GfxProcess.clientHeight;
  if (g_GfxProcess.windowState.main) GR_Window_GetClientSize(w, h);
}

// Until Window_SetGameArea has given a positive width, the base width stands in, so the mapping
// code has a size to work with before the first room is drawn.
float GameWidth() {
  return g_ShellProcess.gameWidth > 0 ? g_ShellProcess.gameWidth : static_cast<float>(g_ShellProcess.baseWidth);
}
float GameHeight() {
  return g_ShellProcess.gameHeight > 0 ? g_ShellProcess.gameHeight : static_cast<float>(g_ShellProcess.baseHeight);
}

// The window takes every limit at once: its frame cannot be dragged (nor the
// window sized) past them.
void ApplyLimits() {
  const WindowLimits& l = g_ShellProcess.limits;
  // Negative limits become 0, which means no limit. The stored values stay as given, so
  // Window_GetLimits can still return a negative number that the window was not given.
  GR_Window_SetSizeLimits(std::max(l.minWidth, 0), std::max(l.minHeight, 0), std::max(l.maxWidth, 0),
                          std::max(l.maxHeight, 0));
}

}  // namespace

void Window_SetCaption(const std::string& caption) {
  g_ShellProcess.caption = caption;
  GR_Window_SetCaption(g_ShellProcess.caption.c_str());
}

const std::string& Window_GetCaption() { return g_ShellProcess.caption; }

void Window_PreloadDriver() { platform::PreloadDriverLibraries(); }

// Headless runs make no window: the graphics layer keeps the sizes only.
bool Window_Create(int width, int height, uint32_t headerFlags, std::string* error) {
  const bool headless = g_Options.noConsoleEcho;
  // Bounding comes first because it may change both numbers: the base size and the window are then
  // made from the same bounded values.
  GR_Window_BoundSize("window", &width, &height);
  Window_SetBaseSize(width, height);
  GR_Window_SetCaption(g_ShellProcess.caption.c_str());
  GR_Window_Create(width, height, headerFlags, headless);
  ApplyLimits();
  // The window starts with the arrow only when the header's cursor flag and
  // the show-cursor setting both allow it; otherwise with no cursor.
  Window_SetCursor((headerFlags & 0x20) && g_ShellProcess.showCursor ? 0 : -1);
  // A missing window handle is the sign of failure, since the create call's result is not looked
  // at. A headless run has no handle either and counts as success. By this point the base size is
  // already stored, even when false is returned.
  if (!headless && !g_GfxProcess.windowState.main) {
    if (error) *error = "no display to open the window on";
    return false;
  }
  return true;
}

void Window_Destroy() { GR_Window_Destroy(g_GfxProcess.windowState.main); }

// ---- size, position, full screen ----

void Window_SetFullscreen(bool on) {
  // Repeating the current state must stop here: a second request for full screen would otherwise
  // store the full-screen device size as the windowed size and lose the size to return to.
  if (on == g_GfxGame.fullScreen) return;
  if (on) {
    // The size to come back to is kept as the windowed size, not as a
    // separate remembered one: a window_set_size made while in full screen
    // updates the windowed size at its reset, and the return then honours
    // it, where a size remembered here would bring back the one from before.
    g_GfxGame.windowedWidth = g_GfxProcess.deviceWidth;
    g_GfxGame.windowedHeight = g_GfxProcess.deviceHeight;
  }
  g_GfxGame.fullScreen = on;
  Display_RequestReset();
}

bool Window_GetFullscreen() { return g_GfxGame.fullScreen; }

void Window_SetSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  // From here on the size is the bounded one, so Window_GetWantedSize may report something other
  // than what the caller passed.
  GR_Window_BoundSize("window", &width, &height);
  g_ShellProcess.wantedWidth = width;
  g_ShellProcess.wantedHeight = height;
  // The pending size is stored before both early exits below. In full screen no resize is
  // requested, and this value is what remains of the call until a later reset.
  g_GfxGame.pendingWidth = width;
  g_GfxGame.pendingHeight = height;
  int cw = 0, ch = 0;
  ClientSize(&cw, &ch);
  // Compares with the client area as it is now, so asking for the present size costs no reset,
  // though it still replaces an older pending size.
  if (width == cw && height == ch) return;
  if (!g_GfxGame.fullScreen) Display_RequestResize();
}

void Window_GetWantedSize(int32_t* width, int32_t* height) {
  *width = g_ShellProcess.wantedWidth;
  *height = g_ShellProcess.wantedHeight;
}

void Window_SetPosition(int32_t x, int32_t y) { GR_Window_SetPosition(x, y); }

// The window stays where it was put: the reset that applies the size does
// not centre it again.
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
  Window_SetPosition(x, y);
  Window_SetSize(width, height);
  g_GfxGame.userResized = true;
}

// The frame round the client area is the window manager's, of a size not
// known here: the client area is what is centred on the display.
void Window_Center() {
  int cw = 0, ch = 0;
  ClientSize(&cw, &ch);
  // An 800 by 480 client area on a 1920 by 1080 display goes to (560, 300). A client area larger
  // than the display gives a negative position, which puts the overhang equally on both sides.
  Window_SetPosition((GR_Display_GetWidth() - cw) / 2, (GR_Display_GetHeight() - ch) / 2);
}

int32_t Window_GetX() {
  int x = 0, y = 0;
  platform::gfx::GetClientPosition(g_GfxProcess.windowState.main, &x, &y);
  return x;
}

int32_t Window_GetY() {
  int x = 0, y = 0;
  platform::gfx::GetClientPosition(g_GfxProcess.windowState.main, &x, &y);
  return y;
}

// Asks the live window, so the result follows a resize by the user at once. Without a window the
// cached client width is returned; a failed query gives 0, which callers should not use as a
// divisor.
int32_t Window_GetWidth() {
  int w = 0, h = 0;
  if (g_GfxProcess.windowState.main && !GR_Window_GetClientSize(&w, &h)) {
    g_Console.debug->Output("GetClientRect failed\n");
    return 0;
  }
  return g_GfxProcess.windowState.main ? w : g_GfxProcess.clientWidth;
}

int32_t Window_GetHeight() {
  int w = 0, h = 0;
  if (g_GfxProcess.windowState.main && !GR_Window_GetClientSize(&w, &h)) return 0;
  return g_GfxProcess.windowState.main ? h : g_GfxProcess.clientHeight;
}

bool Window_HasFocus() { return platform::gfx::HasKeyboardFocus(g_GfxProcess.windowState.main); }

void Window_SetMinWidth(int32_t v) {
  g_ShellProcess.limits.minWidth = v;
  ApplyLimits();
}
void Window_SetMaxWidth(int32_t v) {
  g_ShellProcess.limits.maxWidth = v;
  ApplyLimits();
}
void Window_SetMinHeight(int32_t v) {
  g_ShellProcess.limits.minHeight = v;
  ApplyLimits();
}
void Window_SetMaxHeight(int32_t v) {
  g_ShellProcess.limits.maxHeight = v;
  ApplyLimits();
}
const WindowLimits& Window_GetLimits() { return g_ShellProcess.limits; }

// These sizes are also the fallback of GameWidth and GameHeight, so changing them alters the
// scaled area and mouse mapping while no game area is set.
void Window_SetBaseSize(int32_t width, int32_t height) {
  g_ShellProcess.baseWidth = width;
  g_ShellProcess.baseHeight = height;
}
int32_t Window_GetBaseWidth() { return g_ShellProcess.baseWidth; }
int32_t Window_GetBaseHeight() { return g_ShellProcess.baseHeight; }

// ---- colour and cursor ----

void Window_SetColour(uint32_t colour) { g_ShellProcess.colour = colour | 0xFF000000u; }
// The setter forces the alpha byte to FF for drawing, and it is removed here so that callers get
// back the colour they gave: 0x123456 is stored as 0xFF123456 and returned as 0x123456.
uint32_t Window_GetColour() { return g_ShellProcess.colour & 0x00FFFFFFu; }

// The result is cast straight to platform::gfx::CursorShape by Window_SetCursor, so these numbers
// have to keep the order of that enum. Several constants share an entry, for example -13 to -18
// all give 11, so a constant cannot be recovered from its entry.
int Window_CursorEntry(int32_t c) {
  switch (c) {
    case 0:
    case -2: return 0;
    case -1:
    case -5: return 1;
    case -3: return 2;
    case -4: return 3;
    case -6: return 4;
    case -7: return 5;
    case -8: return 6;
    case -9: return 7;
    case -10: return 8;
    case -11: return 9;
    case -12:
    case -21: return 10;
    case -13:
    case -14:
    case -15:
    case -16:
    case -17:
    case -18: return 11;
    case -19: return 12;
    case -20: return 13;  // no constant of its own in the table: the help cursor
    case -22: return 14;
    default: return -1;
  }
}

void Window_SetCursor(int32_t constant) {
  // Stored before it is checked, so Window_GetCursor returns the last constant asked for even if
  // it selects no entry or the cursor is switched off.
  g_ShellProcess.cursor = constant;
  const int entry = Window_CursorEntry(constant);
  if (entry < 0 || !g_ShellProcess.showCursor) return;
  platform::gfx::SetCursorShape(static_cast<platform::gfx::CursorShape>(entry));
}

int32_t Window_GetCursor() { return g_ShellProcess.cursor; }
// Changes the flag alone. The shape on screen is left as it is, and the flag is next consulted by
// Window_SetCursor.
void Window_SetShowCursor(bool show) { g_ShellProcess.showCursor = show; }
bool Window_GetShowCursor() { return g_ShellProcess.showCursor; }

void Window_MouseSet(int32_t x, int32_t y) {
  // An inactive game must not pull the pointer away from the program the user is working in. The
  // coordinates are relative to the client area, so its desktop position is added before the warp.
  if (!g_GfxProcess.windowState.appActive || !g_GfxProcess.windowState.main) return;
  int wx = 0, wy = 0;
  platform::gfx::GetClientPosition(g_GfxProcess.windowState.main, &wx, &wy);
  platform::gfx::WarpGlobalMouse(wx + x, wy + y);
}

// ---- the drawn area and the view mappings ----

void Window_SetGameArea(float width, float height, bool keepAspect) {
  g_ShellProcess.gameWidth = width;
  g_ShellProcess.gameHeight = height;
  g_ShellProcess.keepAspect = keepAspect;
}

// Both factors are divisors in Window_MapWindowToView, so neither may be 0.
void Window_SetPortScale(float x, float y) {
  g_ShellProcess.portScaleX = x;
  g_ShellProcess.portScaleY = y;
}

// Fits the game area into the back buffer, or into the client size while there is no device size,
// and centres it. An 800 by 600 game on 1920 by 1080 gets 1440 columns and bars of 240, so the
// result is {240, 0, 1680, 1080}.
WindowScaledArea Window_GetScaledArea() {
  const double W = g_GfxProcess.deviceWidth > 0 ? g_GfxProcess.deviceWidth : g_GfxProcess.clientWidth;
  const double H = g_GfxProcess.deviceHeight > 0 ? g_GfxProcess.deviceHeight : g_GfxProcess.clientHeight;
  const double gw = GameWidth(), gh = GameHeight();
  if (!g_ShellProcess.keepAspect || gw <= 0 || gh <= 0) return {0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H)};
  const double r = gw / gh;
  // True when the target is taller than the game's shape at full width, which puts the bars above
  // and below. An 800 by 400 game on 800 by 800 has r = 2 and fills 400 rows from y = 200.
  if (H > W / r) {
    const double contentHeight = (gh / gw) * W;
    const auto y0 = static_cast<int32_t>((H - contentHeight) * 0.5);
    return {0, y0, static_cast<int32_t>(W), static_cast<int32_t>(y0 + contentHeight)};
  }
  const double contentWidth = H * r;
  const auto x0 = static_cast<int32_t>((W - contentWidth) * 0.5);
  return {x0, 0, static_cast<int32_t>(x0 + contentWidth), static_cast<int32_t>(H)};
}

void Window_SetViewMapping(int index, float portX, float portY, float portW, float portH, float viewX, float viewY,
                           float viewW, float viewH, float angle, int32_t surface) {
  if (index < 0 || index >= kViewMappingCount) return;
  // The initializer is positional and follows the struct, view rectangle before port rectangle,
  // while the parameters put the port first. All eight are floats, so a reordered field would
  // still compile and swap the rectangles.
  g_ShellProcess.views[index] = ViewMapping{true,  viewX, viewY, viewW, viewH,  portX,
                                            portY, portW, portH, angle, surface};
}

void Window_ClearViewMapping(int index) {
  // The rectangles stay in place and only the flag is dropped, so readers of a mapping must check
  // inUse before using its numbers.
  if (index >= 0 && index < kViewMappingCount) g_ShellProcess.views[index].inUse = false;
}

void Window_ResetViewMappings() {
  for (auto& v : g_ShellProcess.views) v.inUse = false;
}

const ViewMapping* Window_GetViewMapping(int index) {
  return (index >= 0 && index < kViewMappingCount) ? &g_ShellProcess.views[index] : nullptr;
}

// Undoes the drawing in steps: window to game units, less the port origin, scaled from port to
// view, then unrotated. With a span of 1600, game width 800 and port scale 1, x = 400 becomes 200;
// a port at 0 of width 400 showing a view of width 200 at 50 gives room x 150. On false the
// outputs are left untouched.
bool Window_MapWindowToView(int index, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) {
  if (index < 0 || index >= kViewMappingCount) return false;
  const ViewMapping& v = g_ShellProcess.views[index];
  if (!v.inUse || v.portWidth == 0 || v.portHeight == 0) return false;
  const WindowScaledArea area = Window_GetScaledArea();
  int cw = 0, ch = 0;
  ClientSize(&cw, &ch);
  // The bars are equal on the two sides, so twice the offset is taken off to leave the part the
  // game covers.
  const double spanX = cw - 2.0 * area.x0, spanY = ch - 2.0 * area.y0;
  if (spanX <= 0 || spanY <= 0) return false;
  auto px = static_cast<int32_t>(x * (GameWidth() / spanX) / g_ShellProcess.portScaleX);
  auto py = static_cast<int32_t>(y * (GameHeight() / spanY) / g_ShellProcess.portScaleY);
  px -= static_cast<int32_t>(v.portX);
  py -= static_cast<int32_t>(v.portY);
  const double sx = px * v.viewWidth / v.portWidth;
  const double sy = py * v.viewHeight / v.portHeight;
  if (std::fabs(v.angle) < 0.01) {
    *roomX = Nearest(v.viewX + sx);
    *roomY = Nearest(v.viewY + sy);
    return true;
  }
  // The negated angle makes this the reverse of the turn in Window_MapPointThroughView. At 90
  // degrees that function turns the offset (10, 0) from the centre into (0, -10), and this one
  // turns it back into (10, 0).
  const double r = -v.angle * kPi / 180.0;
  const double dx = sx - v.viewWidth / 2.0, dy = sy - v.viewHeight / 2.0;
  *roomX = Nearest(v.viewX + v.viewWidth / 2.0 + std::cos(r) * dx + std::sin(r) * dy);
  *roomY = Nearest(v.viewY + v.viewHeight / 2.0 - std::sin(r) * dx + std::cos(r) * dy);
  return true;
}

// The result is in port units: neither the bars of the scaled area nor the game-to-window scale is
// applied. A bad index, an unused mapping or an empty view returns the input rounded.
void Window_MapPointThroughView(int index, float x, float y, int32_t* outX, int32_t* outY) {
  *outX = Nearest(x);
  *outY = Nearest(y);
  if (index < 0 || index >= kViewMappingCount) return;
  const ViewMapping& v = g_ShellProcess.views[index];
  if (!v.inUse || v.viewWidth == 0 || v.viewHeight == 0) return;
  const double sx = (x - v.viewX) * v.portWidth / v.viewWidth;
  const double sy = (y - v.viewY) * v.portHeight / v.viewHeight;
  if (std::fabs(v.angle) < 0.01) {
    *outX = Nearest(v.portX + sx);
    *outY = Nearest(v.portY + sy);
    return;
  }
  const double r = v.angle * kPi / 180.0;
  const double dx = sx - v.portWidth / 2.0, dy = sy - v.portHeight / 2.0;
  *outX = Nearest(v.portX + v.portWidth / 2.0 + std::cos(r) * dx + std::sin(r) * dy);
  *outY = Nearest(v.portY + v.portHeight / 2.0 + std::cos(r) * dy - std::sin(r) * dx);
}

void Window_GetDeviceMouseRoom(int device, const MouseRoom& room, int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (device < 0 || device > 9) return;
  Window_MouseToRoom(IO_DeviceX(device), IO_DeviceY(device), room, x, y);
}

void Window_MouseToRoom(int32_t windowX, int32_t windowY, const MouseRoom& room, int32_t* x, int32_t* y) {
  *x = *y = 0;
  int32_t mx = windowX, my = windowY;
  if (!room.present) {
    *x = mx;
    *y = my;
    return;
  }
  const WindowScaledArea area = Window_GetScaledArea();
  // Window_MapWindowToView expects a point relative to the scaled area, so the bar offset is
  // removed once here. A point on the left or top bar becomes negative.
  mx -= area.x0;
  my -= area.y0;
  // The mappings are the last drawing's; a view hidden since then takes no part.
  auto screenView = [&room](int i) {
    const ViewMapping& v = g_ShellProcess.views[i];
    // Surface -1 marks a view drawn to the screen. The test i < 32 keeps the shift within the
    // 32-bit mask should kViewMappingCount grow.
    return v.inUse && v.surface == -1 && i < 32 && ((room.visibleViews >> i) & 1u) != 0;
  };
  bool any = false;
  for (int i = kViewMappingCount - 1; i >= 0 && !any; --i) any = screenView(i);
  if (!any) {
    int cw = 0, ch = 0;
    ClientSize(&cw, &ch);
    // With no view on screen the whole room is taken to fill the drawn area: in a span of 800, an
    // mx of 400 in a room 1000 wide gives 500.
    const double spanX = cw - 2.0 * area.x0, spanY = ch - 2.0 * area.y0;
    *x = spanX > 0 ? static_cast<int32_t>(mx * room.width / spanX) : mx;
    *y = spanY > 0 ? static_cast<int32_t>(my * room.height / spanY) : my;
    return;
  }
  // The highest-numbered view under the point wins; otherwise the last one tried.
  for (int i = kViewMappingCount - 1; i >= 0; --i) {
    const ViewMapping& v = g_ShellProcess.views[i];
    if (!screenView(i)) continue;
    int32_t rx = 0, ry = 0;
    if (!Window_MapWindowToView(i, mx, my, &rx, &ry)) continue;
    *x = rx;
    *y = ry;
    // The right and bottom edges are excluded, so a point on the border of two adjoining views
    // belongs to one of them. When no view holds the point, the result of the lowest-numbered view
    // that could be mapped remains, and it may lie outside that view.
    if (v.viewX <= rx && rx < v.viewX + v.viewWidth && v.viewY <= ry && ry < v.viewY + v.viewHeight) return;
  }
}

int32_t Window_ViewMouseGetX(int view) {
  const WindowScaledArea area = Window_GetScaledArea();
  int32_t x = 0, y = 0;
  // Uses device 0 and the requested view without asking whether it is visible or drawn to the
  // screen. If the mapping fails, x keeps its initial 0.
  Window_MapWindowToView(view, IO_DeviceX(0) - area.x0, IO_DeviceY(0) - area.y0, &x, &y);
  return x;
}

int32_t Window_ViewMouseGetY(int view) {
  const WindowScaledArea area = Window_GetScaledArea();
  int32_t x = 0, y = 0;
  Window_MapWindowToView(view, IO_DeviceX(0) - area.x0, IO_DeviceY(0) - area.y0, &x, &y);
  return y;
}

// Gives one entry for each monitor, in the order reported, even where nothing overlaps. For x from
// 1800 to 2200 over work areas 0 to 1920 and 1920 to 3840, with rows overlapping, the visible
// parts are 1800 to 1920 and 1920 to 2200.
std::vector<VisibleRect> Window_GetVisibleRects(double x1, double y1, double x2, double y2) {
  std::vector<VisibleRect> out;
  for (const auto& m : platform::gfx::GetMonitorWorkAreas()) {
    VisibleRect r{0, 0, 0, 0, double(m.left), double(m.top), double(m.right), double(m.bottom)};
    // Strict comparisons: a rectangle that merely touches a monitor's edge has no visible part
    // there, and its four values stay 0.
    if (x2 > m.left && m.right > x1 && y2 > m.top && m.bottom > y1) {
      r.left = std::max<double>(m.left, x1);
      r.top = std::max<double>(m.top, y1);
      r.right = std::min<double>(m.right, x2);
      r.bottom = std::min<double>(m.bottom, y2);
    }
    out.push_back(r);
  }
  return out;
}

// ---- OS built-ins and stubs ----

void Window_SetProgramPriority(double priority) { platform::SetProgramPriority(Num_RoundToInt32(priority)); }

// Only a string is put on the clipboard; any other value answers 0.
RValue Window_SetClipboardText(const RValue& text) {
  if (text.Kind() != KIND_STRING) return MakeReal(0);
  const char* chars = RValue_GetText(&text);
  platform::SetClipboardText(chars ? chars : "");
  return MakeUndefined();
}

RValue Window_Handle() { return MakePtr(g_GfxProcess.windowState.main); }
RValue Window_Device() { return MakePtr(g_GfxProcess.device); }

void Window_SetApplicationTitle(const RValue& title) {
  if (title.Kind() != KIND_STRING) return;
  const char* text = RValue_GetText(&title);
  // The stored caption is not updated, so Window_GetCaption still returns the one from
  // Window_SetCaption.
  GR_Window_SetCaption(text ? text : "");
}

namespace {

using namespace binder;

// The function is itself a template argument of Bind, so each argument count in the table below
// gets its own instance. The arguments go unread and the answer is 0.
template <int Ignored>
double Win8Stub(Unread<Ignored>) {
  g_Console.debug->Output("Windows8 functionality not supported\n");
  return 0;
}
double PushLocalNotification(Unread<4>) {
  g_Console.debug->Output("Push notification functionality not supported on this platform\n");
  return 0;
}
// Answers -1 without logging, unlike the stub above, so a script that loops over notifications
// does not fill the console.
double PushNone(Unread<1>) { return -1; }

}  // namespace

void InitWin8Functions() {
  static const BuiltinEntry kStubs[] = {
      Bind<Win8Stub<4>>("win8_livetile_tile_notification"),
      Bind<Win8Stub<0>>("win8_livetile_tile_clear"),
      Bind<Win8Stub<1>>("win8_livetile_badge_notification"),
      Bind<Win8Stub<0>>("win8_livetile_badge_clear"),
      Bind<Win8Stub<1>>("win8_livetile_queue_enable"),
      Bind<Win8Stub<1>>("win8_appbar_enable"),
      Bind<Win8Stub<6>>("win8_appbar_add_element"),
      Bind<Win8Stub<1>>("win8_appbar_remove_element"),
      Bind<Win8Stub<3>>("win8_share_image"),
      Bind<Win8Stub<2>>("win8_share_screenshot"),
      Bind<Win8Stub<3>>("win8_share_file"),
      Bind<Win8Stub<3>>("win8_share_url"),
      Bind<Win8Stub<3>>("win8_share_text"),
      Bind<Win8Stub<2>>("win8_settingscharm_add_entry"),
      Bind<Win8Stub<3>>("win8_settingscharm_add_html_entry"),
      Bind<Win8Stub<4>>("win8_settingscharm_add_xaml_entry"),
      Bind<Win8Stub<4>>("win8_settingscharm_set_xaml_property"),
      Bind<Win8Stub<3>>("win8_settingscharm_get_xaml_property"),
      Bind<Win8Stub<1>>("win8_settingscharm_remove_entry"),
      Bind<Win8Stub<1>>("win8_search_enable"),
      Bind<Win8Stub<0>>("win8_search_disable"),
      Bind<Win8Stub<1>>("win8_search_add_suggestions"),
      Bind<Win8Stub<0>>("win8_device_touchscreen_available"),
      Bind<Win8Stub<8>>("win8_secondarytile_pin"),
      Bind<Win8Stub<1>>("win8_secondarytile_delete"),
      Bind<Win8Stub<2>>("win8_secondarytile_badge_notification"),
      Bind<Win8Stub<1>>("win8_livetile_notification_begin"),
      Bind<Win8Stub<2>>("win8_livetile_notification_secondary_begin"),
      Bind<Win8Stub<1>>("win8_livetile_notification_expiry"),
      Bind<Win8Stub<1>>("win8_livetile_notification_tag"),
      Bind<Win8Stub<1>>("win8_livetile_notification_text_add"),
      Bind<Win8Stub<1>>("win8_livetile_notification_image_add"),
      Bind<Win8Stub<0>>("win8_livetile_notification_end"),
  };
  Builtin_Register(kStubs);
}

void InitPushFunctions() {
  g_Console.debug->Output("InitPushFunctions...");
  static const BuiltinEntry kStubs[] = {
      Bind<PushLocalNotification>("push_local_notification"),
      Bind<PushNone>("push_get_first_local_notification"),
      Bind<PushNone>("push_get_next_local_notification"),
      Bind<PushNone>("push_cancel_local_notification"),
  };
  Builtin_Register(kStubs);
}
