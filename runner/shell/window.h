// The runner's side of its one window: caption, cursor, colour, size limits,
// full-screen and size requests, position, and the view mappings that turn a
// mouse position in the window into room coordinates. Also the OS built-ins
// of the Misc group and the stubs of features this platform lacks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/core/value.h"

inline constexpr int kDefaultWindowWidth = 800;
inline constexpr int kDefaultWindowHeight = 480;
// Header information flag: a window without a caption bar.
inline constexpr uint32_t kWindowFlagNoBorder = 0x4000;
inline constexpr int kViewMappingCount = 32;

void Window_SetCaption(const std::string& caption);
const std::string& Window_GetCaption();
// Starts loading the window's OpenGL driver beside the rest of start-up (once
// a process); Window_Create then finds it loaded.
void Window_PreloadDriver();
// Creates the game window; false with a reason when there is no display.
bool Window_Create(int width, int height, uint32_t headerFlags, std::string* error);
void Window_Destroy();

// ---- size, position, full screen ----
void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
void Window_SetSize(int32_t width, int32_t height);
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_Center();
int32_t Window_GetX();
int32_t Window_GetY();
int32_t Window_GetWidth();
int32_t Window_GetHeight();
bool Window_HasFocus();
void Window_SetMinWidth(int32_t v);
void Window_SetMaxWidth(int32_t v);
void Window_SetMinHeight(int32_t v);
void Window_SetMaxHeight(int32_t v);
struct WindowLimits {
  int32_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;  // 0: no limit
};
const WindowLimits& Window_GetLimits();
// The size the package header asked for.
void Window_SetBaseSize(int32_t width, int32_t height);
int32_t Window_GetBaseWidth();
int32_t Window_GetBaseHeight();
// The wanted size of the last accepted Window_SetSize.
void Window_GetWantedSize(int32_t* width, int32_t* height);

// ---- colour and cursor ----
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
void Window_SetCursor(int32_t constant);
int32_t Window_GetCursor();
// The cursor-table entry (0 arrow ... 14 size-all, the order the window loads
// them in) that a cursor constant selects; -1 for a constant that selects none.
int Window_CursorEntry(int32_t constant);
// Whether the game shows the system cursor (the options' show-cursor switch).
void Window_SetShowCursor(bool show);
bool Window_GetShowCursor();
void Window_MouseSet(int32_t x, int32_t y);

// ---- the drawn area and the view mappings ----
// Set by the room drawing: the game size (the room or the visible ports) and
// whether the aspect ratio is kept when scaling to the back buffer.
void Window_SetGameArea(float width, float height, bool keepAspect);
void Window_SetPortScale(float x, float y);
struct WindowScaledArea {
  int32_t x0, y0, x1, y1;
};
WindowScaledArea Window_GetScaledArea();

struct ViewMapping {
  bool inUse = false;
  float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
  float portX = 0, portY = 0, portWidth = 0, portHeight = 0;
  float angle = 0;
  int32_t surface = -1;
};
void Window_SetViewMapping(int index, float portX, float portY, float portW, float portH, float viewX, float viewY,
                           float viewW, float viewH, float angle, int32_t surface);
void Window_ClearViewMapping(int index);
void Window_ResetViewMappings();
const ViewMapping* Window_GetViewMapping(int index);
// Window point (relative to the scaled area) to room coordinates through one view.
bool Window_MapWindowToView(int index, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
// Room point to window coordinates through one view.
void Window_MapPointThroughView(int index, float x, float y, int32_t* outX, int32_t* outY);
// The room the mouse is mapped into, as the caller knows it: whether there
// is one, its size, and which of its views are visible now (bit i for view i).
struct MouseRoom {
  bool present = false;
  int32_t width = 0, height = 0;
  uint32_t visibleViews = 0;
};
// The mouse of a device in room coordinates (no room: the client position
// unchanged). Only views drawn to the screen whose room view is still visible
// take part.
void Window_GetDeviceMouseRoom(int device, const MouseRoom& room, int32_t* x, int32_t* y);
// A client position in room coordinates, mapped as a device's mouse is.
void Window_MouseToRoom(int32_t windowX, int32_t windowY, const MouseRoom& room, int32_t* x, int32_t* y);
int32_t Window_ViewMouseGetX(int view);
int32_t Window_ViewMouseGetY(int view);

struct VisibleRect {
  double left, top, right, bottom;                  // the visible part, 0 when none
  double areaLeft, areaTop, areaRight, areaBottom;  // the monitor's work area
};
std::vector<VisibleRect> Window_GetVisibleRects(double x1, double y1, double x2, double y2);

// The OS built-ins of the Misc group (with the platform's clipboard): the
// program's priority (rounded), the clipboard text and the application title
// (a string only: the clipboard answers 0 for any other value, the title is
// left as it is), the window handle and the device.
void Window_SetProgramPriority(double priority);
RValue Window_SetClipboardText(const RValue& text);
RValue Window_Handle();
RValue Window_Device();
void Window_SetApplicationTitle(const RValue& title);
// The stub built-ins of features this platform does not have: Windows 8
// tiles and charms (after the engine services), push notifications (after
// the shader and storefront groups).
void InitWin8Functions();
void InitPushFunctions();
