/*
 * Binds script names to the routines for display modes, the window, screen capture, colours,
 * blending and primitives, and registers them in one pass with the text, sprite, tile, surface and
 * skeleton groups. A table entry made with Bind calls a function with typed parameters, while Raw
 * and RawForms entries point at routines that read args and fill result themselves. Packed colours
 * keep red in the low byte, green in the next and blue in the third. Settings live in globals such
 * as g_GfxGame and g_DrawProcess, and some setters also ask for a display reset after storing
 * theirs. Routines that read pixels back flush the graphics first.
 */
#include "runner/draw/graphic_group.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/memory.h"
#include "runner/core/value.h"
#include "runner/draw/motion_draw.h"
#include "runner/draw/primitives.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/skeleton_sprite.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/surface.h"
#include "runner/draw/text.h"
#include "runner/draw/tiles.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/tpage.h"
#include "runner/gfx/window.h"
#include "runner/shell/error_report.h"
#include "runner/input/io.h"
#include "runner/shell/window.h"
#include "runner/world/frame.h"
#include "runner/world/path.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

// Works in place on 4-byte pixels by exchanging bytes 0 and 2, so bytes 1 and 3 keep their values
// and a second call restores the image. A null buffer or a side below 1 leaves everything
// untouched.
void Bitmap_SwapRedBlue(uint8_t* p, int32_t width, int32_t height) {
  if (!p || width < 1 || height < 1) return;
  // Both sides are widened before the multiplication. An image of 50000 by 50000 has 2,500,000,000
  // pixels, more than an int32_t can hold.
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) std::swap(p[i * 4], p[i * 4 + 2]);
}

// Overwrites byte 3 of every pixel, the alpha, and leaves the three colour bytes alone. It takes
// the same tightly packed layout as the red and blue swap, with no padding between rows.
void Bitmap_SetOpaque(uint8_t* p, int32_t width, int32_t height) {
  if (!p || width < 1 || height < 1) return;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) p[i * 4 + 3] = 255;
}

// Packs the channels as b * 65536 + g * 256 + r: 255, 128, 0 gives 128 * 256 + 255 = 33023. The
// channels are not masked, so a value above 255 carries into the next one: r = 256 alone gives the
// same colour as g = 1 alone. The sum is done unsigned, so large or negative input wraps instead
// of overflowing a signed integer.
int32_t Draw_MakeColourRGB(int32_t r, int32_t g, int32_t b) {
  return static_cast<int32_t>((static_cast<uint32_t>(b) * 256u + static_cast<uint32_t>(g)) * 256u +
                              static_cast<uint32_t>(r));
}

namespace {

using namespace binder;
using Colour = Int32Bits;

// ---- display ----
bool AfterDisplayChange(bool ok) {
  // The mode change has already run by now, since callers make it inside the argument. The device
  // is reset and restored whether or not the change succeeded, and the script still receives the
  // change's own outcome.
  GR_D3D_ResetAndRestore();
  return ok;
}
// Registered with the one argument of its short form (antialias) and read
// with the vertical-sync flag its usual form gives as well; a call without
// that flag leaves the vertical-sync setting as it is.
BUILTIN_ROUTINE(DisplayReset) {
  // Only the low byte of the argument counts, so 260 is read as 4.
  const int32_t aa = VXGetInt32(args, 0) & 0xFF;
  // Levels other than 2, 4, 8 and 16 turn antialiasing off; they are not rounded, so 6 becomes 0
  // and not 4.
  GR_Display_SetAALevel(aa == 2 || aa == 4 || aa == 8 || aa == 16 ? aa : 0);
  if (argc > 1) GR_Display_SetVSync(VXGetBool(args, 1));
  // Asked for last, once both settings have been handed over.
  Display_RequestReset();
}
// The flush comes before the change, so drawing issued so far is sent out under the old method. A
// value outside 0 to 2 still flushes but keeps the current method, and the script gets 0 either
// way.
int32_t DisplaySetVBMethod(int32_t m) {
  GraphicsFlush();
  if (m >= 0 && m <= 2) g_GfxGame.vertexBufferMethod = m;
  return 0;
}
int32_t DisplaySetAlternateSync(bool on) {
  g_GfxGame.alternateSync = on;
  Display_RequestReset();
  return 0;
}

// ---- window ----
template <int Ignored>
void Nothing(Unread<Ignored>) {}
// Fixed answers for queries whose setters are bound to Nothing: window_get_showborder gives 0
// whatever was passed to window_set_showborder, and window_get_visible gives 1 even after a call
// to hide the window.
int32_t ReturnsZero() { return 0; }
int32_t ReturnsOne() { return 1; }
// The array is made in the result block itself, which it names as its owner.
BUILTIN_ROUTINE(WindowGetVisibleRects) {
  const auto rects = Window_GetVisibleRects(VXGetReal(args, 0), VXGetReal(args, 1), VXGetReal(args, 2),
                                            VXGetReal(args, 3));
  // The result must be marked as an array before elements are stored, because RefArray_SetElement
  // is handed the result block itself and not the array.
  result->kind = KIND_ARRAY;
  result->flags = 0;
  result->arr = RefArray_Create(result);
  int32_t n = 0;
  // The rectangles are flattened into one list of eight reals each, so rectangle k starts at index
  // 8 * k: the left edge of the second is element 8 and its areaLeft is element 12. With no
  // rectangles the loop stores nothing.
  for (const VisibleRect& v : rects)
    for (double d : {v.left, v.top, v.right, v.bottom, v.areaLeft, v.areaTop, v.areaRight, v.areaBottom}) {
      const RValue e = MakeReal(d);
      RefArray_SetElement(result, &e, n++);
    }
}
// Fetches both coordinates in one call; the two getters below each call it afresh and drop the
// half they do not need.
void ViewsMouse(int32_t* x, int32_t* y) { Window_GetDeviceMouseRoom(0, Frame_MouseRoom(), x, y); }
void WindowSetColour(Colour c) { Window_SetColour(c); }
int32_t WindowViewsMouseGetX() {
  int32_t x = 0, y = 0;
  ViewsMouse(&x, &y);
  return x;
}
int32_t WindowViewsMouseGetY() {
  int32_t x = 0, y = 0;
  ViewsMouse(&x, &y);
  return y;
}

// ---- screen and pixels ----
void SaveScreen(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Checked first, so a call without a name neither flushes nor reads the screen.
  if (!name) return;
  // Sends out pending drawing so that the pixels read next include it.
  GraphicsFlush();
  // The far corner goes first, then the near one: x = 10 with w = 50 passes 60 and later 10. The
  // size goes by address, so the steps below use whatever width and height the call leaves in w
  // and h.
  uint8_t* px = GR_Surface_ReadRegion(x + w, y + h, x, y, &w, &h);
  if (!px) return;
  // Both fixes are made in the buffer before it is written: red and blue change places for the
  // PNG, and alpha is forced to 255 so that what blending left in the alpha channel does not make
  // the picture see-through.
  Bitmap_SwapRedBlue(px, w, h);
  Bitmap_SetOpaque(px, w, h);
  write_png_file(name, px, w, h);
  // The pixel buffer belongs to this function once the read succeeds and has to be released here,
  // after the file is written.
  KW_FREE(px);
}
void ScreenSave(const char* name) { SaveScreen(name, 0, 0, g_GfxProcess.clientWidth, g_GfxProcess.clientHeight); }
void ScreenSavePart(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  // A negative origin is moved to 0 and the size shrinks by the same amount, which keeps the far
  // edge in place: x = -10 with w = 50 becomes x = 0 with w = 40.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  // Uses the x already moved to 0 or more, so this limit must follow the steps above. In a client
  // area 640 wide, x = 600 with w = 100 is cut to 40.
  w = std::min(w, g_GfxProcess.clientWidth - x);
  h = std::min(h, g_GfxProcess.clientHeight - y);
  // An origin at or past the far edge, or a region wholly before 0, ends with a size below 1; then
  // no file is written.
  if (w >= 1 && h >= 1) SaveScreen(name, x, y, w, h);
}
uint32_t DrawGetPixelExt(float px, float py) {
  int32_t x = 0, y = 0;
  // The position is given in the coordinates of the view being drawn and has to be turned into a
  // whole pixel position before the read.
  Window_MapPointThroughView(g_DrawGame.room.viewCurrent, px, py, &x, &y);
  GraphicsFlush();
  return GR_D3D_GetPixel(x, y);  // already red in the low byte, alpha in the top one
}
// Drops the alpha byte that the extended form keeps: 0xFF336699 becomes 0x336699, whose red is
// 0x99.
uint32_t DrawGetPixel(float x, float y) { return DrawGetPixelExt(x, y) & 0xFFFFFFu; }

// ---- colour ----
void DrawSetColour(Colour c) { Draw_SetColour(c); }
uint32_t DrawGetColour() { return Draw_GetColour() & 0xFFFFFFu; }
// Each component is cut to its low byte and not clamped, so 256 becomes 0 and -1 becomes 255.
uint32_t MakeColourHSV(int32_t h, int32_t s, int32_t v) {
  return GR_Colour_FromHSV({static_cast<uint8_t>(h), static_cast<uint8_t>(s), static_cast<uint8_t>(v)});
}
// These three undo the packing of Draw_MakeColourRGB. For 33023, red is 33023 % 256 = 255, green
// is 33023 / 256 = 128, and blue is 33023 / 65536 = 0.
int32_t ColourGetRed(int32_t c) { return c % 256; }
int32_t ColourGetGreen(int32_t c) { return (c / 256) % 256; }
int32_t ColourGetBlue(int32_t c) { return (c / 65536) % 256; }
// The conversion returns hue, saturation and value as bytes b0, b1 and b2, so the answers run from
// 0 to 255 and hue is not in degrees.
int32_t ColourGetHue(Colour c) { return GR_Colour_ToHSV(c).b0; }
int32_t ColourGetSaturation(Colour c) { return GR_Colour_ToHSV(c).b1; }
int32_t ColourGetValue(Colour c) { return GR_Colour_ToHSV(c).b2; }
uint32_t MergeColour(Colour a, Colour b, float amount) { return GR_Colour_MergeEngine(a, b, amount); }

// ---- primitives ----
void PointColour(float x, float y, Colour c) { Draw_PointColour(x, y, c); }
void LineColour(float x1, float y1, float x2, float y2, Colour c1, Colour c2) {
  Draw_LineColour(x1, y1, x2, y2, c1, c2);
}
void LineWidthColour(float x1, float y1, float x2, float y2, float w, Colour c1, Colour c2) {
  Draw_LineWidthColour(x1, y1, x2, y2, w, c1, c2);
}
void RectangleColour(float x1, float y1, float x2, float y2, Colour c1, Colour c2, Colour c3, Colour c4, bool outline) {
  Draw_RectangleColour(x1, y1, x2, y2, c1, c2, c3, c4, outline);
}
// The outline flag of these routines is a real above 0, not the bool reading.
void RoundRectExt(float x1, float y1, float x2, float y2, float rw, float rh, float outline) {
  // The comparison happens here because the parameter is a float: 0.25 counts as an outline, while
  // 0 and negative numbers do not.
  Draw_RoundRect(x1, y1, x2, y2, rw, rh, outline > 0);
}
void RoundRectColour(float x1, float y1, float x2, float y2, Colour c1, Colour c2, bool outline) {
  // The corner size is fixed at 10 by 10, matching the entry for draw_roundrect, so the plain and
  // coloured forms have the same shape. Change both together.
  Draw_RoundRectColour(x1, y1, x2, y2, 10, 10, c1, c2, outline);
}
void RoundRectColourExt(float x1, float y1, float x2, float y2, float rw, float rh, Colour c1, Colour c2,
                        bool outline) {
  Draw_RoundRectColour(x1, y1, x2, y2, rw, rh, c1, c2, outline);
}
void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, float outline) {
  Draw_Triangle(x1, y1, x2, y2, x3, y3, outline > 0);
}
void TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, Colour c1, Colour c2, Colour c3,
                    bool outline) {
  Draw_TriangleColour(x1, y1, x2, y2, x3, y3, c1, c2, c3, outline);
}
void CircleColour(float x, float y, float r, Colour c1, Colour c2, bool outline) {
  Draw_CircleColour(x, y, r, c1, c2, outline);
}
void EllipseColour(float x1, float y1, float x2, float y2, Colour c1, Colour c2, bool outline) {
  Draw_EllipseColour(x1, y1, x2, y2, c1, c2, outline);
}
void Healthbar(float x1, float y1, float x2, float y2, float amount, Colour back, Colour minC, Colour maxC,
               int32_t direction, bool showBack, bool showBorder) {
  // Scripts give only the two end colours. The drawing call also wants one for the middle of the
  // range, which is made here as an even blend of the two.
  Draw_Healthbar(x1, y1, x2, y2, amount, back, minC, GR_Colour_MergeEngine(minC, maxC, 0.5f), maxC, direction, showBack,
                 showBorder);
}
void VertexColour(float x, float y, Colour c, float alpha) { Draw_VertexColour(x, y, c, alpha); }
void VertexTextureColour(float x, float y, float u, float v, Colour c, float alpha) {
  Draw_VertexTextureColour(x, y, u, v, c, alpha);
}

// A path drawn as a line strip through its computed course in the current
// colour: where it lies when absolute, else moved to start at (x, y). The
// position and flag are read only for a path that exists.
BUILTIN_ROUTINE(DrawPath) {
  const int32_t index = VXGetInt32(args, 0);
  // The index comes from a script, so it is tested before the lookup; a missing path becomes null
  // and ends in the error message below.
  CPath* p = Path_Exists(index) ? Path_Find(index) : nullptr;
  if (!p) return Error_Show_Action("Trying to drawn non-existing path.", false);
  if (VXGetBool(args, 3)) {
    Path_Draw(*p, 0, 0, true);
  } else {
    Path_Draw(*p, VXGetFloat(args, 1), VXGetFloat(args, 2), false);
  }
}

// The level is the payload clamped to 0..1, whatever the argument's kind.
void SetSwfAALevel(const RValue& level) {
  // Clamped as a double and then narrowed, so 1.7 is stored as 1 and -3 as 0. It changes only the
  // level; whether smoothing is on is a separate flag with its own setter.
  g_DrawProcess.vectorAntiAliasLevel = static_cast<float>(std::clamp(level.real, 0.0, 1.0));
}

// The group's own routines before the texture queries: display, window,
// screen, colour, blend and primitives.
const BuiltinEntry kDisplayToPrimitives[] = {
    Bind<GR_Display_GetWidth>("display_get_width"),
    Bind<GR_Display_GetHeight>("display_get_height"),
    Bind<GR_Display_GetColourDepth>("display_get_colordepth"),
    Bind<GR_Display_GetFrequency>("display_get_frequency"),
    Bind<ReturnsZero>("display_get_orientation"),
    Bind<+[](int32_t w, int32_t h) { return AfterDisplayChange(GR_Display_SetSize(w, h)); }>("display_set_size", true),
    Bind<+[](int32_t bits) { return AfterDisplayChange(GR_Display_SetColourDepth(bits)); }>("display_set_colordepth",
                                                                                            true),
    Bind<+[](int32_t hz) { return AfterDisplayChange(GR_Display_SetFrequency(hz)); }>("display_set_frequency", true),
    Bind<+[](int32_t w, int32_t h, int32_t hz, int32_t bits) {
      // The four values are tried as one change, followed by a single device reset, where three
      // separate setters would each cause their own.
      return AfterDisplayChange(GR_Display_SetAll(w, h, hz, bits));
    }>("display_set_all", true),
    Bind<GR_Display_TestAll>("display_test_all", true),
    RawForms("display_reset", DisplayReset, 1, 2, true),
    Bind<GR_Display_MouseGetX>("display_mouse_get_x"),
    Bind<GR_Display_MouseGetY>("display_mouse_get_y"),
    Bind<GR_Display_MouseSet>("display_mouse_set"),
    Bind<+[](bool on) { g_WorldGame.frame.drawEventsEnabled = on; }>("draw_enable_drawevent"),
    Bind<+[] { return g_GfxGame.vertexBufferMethod; }>("display_get_windows_vertex_buffer_method"),
    Bind<+[] { return g_GfxGame.alternateSync; }>("display_get_windows_alternate_sync"),
    Bind<DisplaySetVBMethod>("display_set_windows_vertex_buffer_method"),
    Bind<DisplaySetAlternateSync>("display_set_windows_alternate_sync"),
    Bind<Nothing<1>>("window_set_visible"),
    Bind<ReturnsOne>("window_get_visible"),
    Bind<Window_SetFullscreen>("window_set_fullscreen"),
    Bind<Window_GetFullscreen>("window_get_fullscreen"),
    Bind<Nothing<1>>("window_set_showborder"),
    Bind<ReturnsZero>("window_get_showborder"),
    Bind<Nothing<1>>("window_set_showicons"),
    Bind<ReturnsZero>("window_get_showicons"),
    Bind<Nothing<1>>("window_set_stayontop"),
    Bind<ReturnsZero>("window_get_stayontop"),
    Bind<Nothing<1>>("window_set_sizeable"),
    Bind<ReturnsZero>("window_get_sizeable"),
    Bind<+[](Text caption) { Window_SetCaption(caption.text); }>("window_set_caption"),
    Bind<+[] { return Window_GetCaption().c_str(); }>("window_get_caption"),
    Bind<Window_SetCursor>("window_set_cursor"),
    Bind<Window_GetCursor>("window_get_cursor"),
    Bind<WindowSetColour>("window_set_color"),
    Bind<WindowSetColour>("window_set_colour"),
    Bind<Window_GetColour>("window_get_color"),
    Bind<Window_GetColour>("window_get_colour"),
    Bind<Window_SetMinWidth>("window_set_min_width"),
    Bind<Window_SetMaxWidth>("window_set_max_width"),
    Bind<Window_SetMinHeight>("window_set_min_height"),
    Bind<Window_SetMaxHeight>("window_set_max_height"),
    Bind<Window_SetPosition>("window_set_position"),
    Bind<Window_SetSize>("window_set_size"),
    Bind<Window_SetRectangle>("window_set_rectangle"),
    Bind<Window_Center>("window_center"),
    Bind<Nothing<0>>("window_default"),
    Bind<Window_GetX>("window_get_x"),
    Bind<Window_GetY>("window_get_y"),
    Bind<Window_GetWidth>("window_get_width"),
    Bind<Window_GetHeight>("window_get_height"),
    Raw("window_get_visible_rects", WindowGetVisibleRects, 4),
    Bind<IO_MouseX>("window_mouse_get_x"),
    Bind<IO_MouseY>("window_mouse_get_y"),
    Bind<Window_MouseSet>("window_mouse_set"),
    Bind<+[](int32_t view) { return Window_ViewMouseGetX(view); }>("window_view_mouse_get_x"),
    Bind<+[](int32_t view) { return Window_ViewMouseGetY(view); }>("window_view_mouse_get_y"),
    Bind<Nothing<3>>("window_view_mouse_set"),
    Bind<WindowViewsMouseGetX>("window_views_mouse_get_x"),
    Bind<WindowViewsMouseGetY>("window_views_mouse_get_y"),
    Bind<Nothing<2>>("window_views_mouse_set"),
    Bind<ScreenSave>("screen_save"),
    Bind<ScreenSavePart>("screen_save_part"),
    Bind<DrawGetPixel>("draw_getpixel"),
    Bind<DrawGetPixelExt>("draw_getpixel_ext"),
    Bind<DrawSetColour>("draw_set_color"),
    Bind<DrawSetColour>("draw_set_colour"),
    Bind<+[](float alpha) { Draw_SetAlpha(alpha); }>("draw_set_alpha"),
    Bind<DrawGetColour>("draw_get_color"),
    Bind<DrawGetColour>("draw_get_colour"),
    Bind<Draw_GetAlpha>("draw_get_alpha"),
    Bind<Draw_MakeColourRGB>("make_color"),
    Bind<Draw_MakeColourRGB>("make_colour"),
    Bind<Draw_MakeColourRGB>("make_color_rgb"),
    Bind<Draw_MakeColourRGB>("make_colour_rgb"),
    Bind<MakeColourHSV>("make_color_hsv"),
    Bind<MakeColourHSV>("make_colour_hsv"),
    Bind<ColourGetRed>("color_get_red"),
    Bind<ColourGetRed>("colour_get_red"),
    Bind<ColourGetGreen>("color_get_green"),
    Bind<ColourGetGreen>("colour_get_green"),
    Bind<ColourGetBlue>("color_get_blue"),
    Bind<ColourGetBlue>("colour_get_blue"),
    Bind<ColourGetHue>("color_get_hue"),
    Bind<ColourGetHue>("colour_get_hue"),
    Bind<ColourGetSaturation>("color_get_saturation"),
    Bind<ColourGetSaturation>("colour_get_saturation"),
    Bind<ColourGetValue>("color_get_value"),
    Bind<ColourGetValue>("colour_get_value"),
    Bind<MergeColour>("merge_color"),
    Bind<MergeColour>("merge_colour"),
    Bind<+[](Colour mode) { GR_Blend_SetMode(mode); }>("draw_set_blend_mode", true),
    Bind<+[](Colour src, Colour dest) { GR_Blend_SetModeExt(src, dest); }>("draw_set_blend_mode_ext", true),
    Bind<GR_SetColourWriteEnable>("draw_set_color_write_enable", true),
    Bind<GR_SetColourWriteEnable>("draw_set_colour_write_enable", true),
    Bind<GR_SetAlphaTest>("draw_set_alpha_test"),
    Bind<+[](Colour ref) { GR_SetAlphaTestRef(ref); }>("draw_set_alpha_test_ref_value"),
    Bind<GR_GetAlphaTest>("draw_get_alpha_test"),
    Bind<GR_GetAlphaTestRef>("draw_get_alpha_test_ref_value"),
    Bind<+[](Colour c) { Draw_Clear(0xFF000000u | (c & 0xFFFFFFu)); }>("draw_clear"),
    Bind<+[](Colour c, float alpha) { Draw_ClearAlpha(c, alpha); }>("draw_clear_alpha"),
    Bind<Draw_Point>("draw_point"),
    Bind<Draw_Line>("draw_line"),
    Bind<Draw_LineWidth>("draw_line_width"),
    Bind<Draw_Rectangle>("draw_rectangle"),
    Bind<+[](float x1, float y1, float x2, float y2, bool outline) {
      Draw_RoundRect(x1, y1, x2, y2, 10, 10, outline);
    }>("draw_roundrect"),
    Bind<RoundRectExt>("draw_roundrect_ext"),
    Bind<Triangle>("draw_triangle"),
    Bind<Draw_Circle>("draw_circle"),
    Bind<Draw_Ellipse>("draw_ellipse"),
    Bind<Draw_Arrow>("draw_arrow"),
    Bind<Draw_Button>("draw_button"),
    Bind<Healthbar>("draw_healthbar"),
    Raw("draw_path", DrawPath, 4),
    Bind<PointColour>("draw_point_color", true),
    Bind<PointColour>("draw_point_colour", true),
    Bind<LineColour>("draw_line_color", true),
    Bind<LineColour>("draw_line_colour", true),
    Bind<LineWidthColour>("draw_line_width_color", true),
    Bind<LineWidthColour>("draw_line_width_colour", true),
    Bind<RectangleColour>("draw_rectangle_color", true),
    Bind<RectangleColour>("draw_rectangle_colour", true),
    Bind<RoundRectColour>("draw_roundrect_color", true),
    Bind<RoundRectColour>("draw_roundrect_colour", true),
    Bind<RoundRectColourExt>("draw_roundrect_color_ext", true),
    Bind<RoundRectColourExt>("draw_roundrect_colour_ext", true),
    Bind<TriangleColour>("draw_triangle_color", true),
    Bind<TriangleColour>("draw_triangle_colour", true),
    Bind<CircleColour>("draw_circle_color", true),
    Bind<CircleColour>("draw_circle_colour", true),
    Bind<EllipseColour>("draw_ellipse_color", true),
    Bind<EllipseColour>("draw_ellipse_colour", true),
    Bind<Draw_SetCirclePrecision>("draw_set_circle_precision", true),
    Bind<+[](int32_t kind) { Draw_PrimitiveBegin(kind, -1); }>("draw_primitive_begin", true),
    Bind<+[](int32_t kind, PtrOrInt texture) { Draw_PrimitiveBegin(kind, static_cast<int32_t>(texture)); }>(
        "draw_primitive_begin_texture", true),
    Bind<Draw_PrimitiveEnd>("draw_primitive_end", true),
    Bind<Draw_Vertex>("draw_vertex", true),
    Bind<VertexColour>("draw_vertex_color", true),
    Bind<VertexColour>("draw_vertex_colour", true),
    Bind<Draw_VertexTexture>("draw_vertex_texture", true),
    Bind<VertexTextureColour>("draw_vertex_texture_color", true),
    Bind<VertexTextureColour>("draw_vertex_texture_colour", true),
};
// Kept out of the large table because it is registered between the sprite and tile groups.
const BuiltinEntry kCornerIds[] = {
    Bind<+[](bool on) { g_GfxGame.cornerIds = on; }>("shader_enable_corner_id", true),
};
const BuiltinEntry kVectorSmoothing[] = {
    Bind<+[](bool on) { g_DrawProcess.vectorAntiAlias = on; }>("draw_enable_swf_aa", true),
    Bind<SetSwfAALevel>("draw_set_swf_aa_level", true),
    Bind<+[] { return g_DrawProcess.vectorAntiAliasLevel; }>("draw_get_swf_aa_level", true),
};

}  // namespace

// The calls fix the order in which the names are registered. The two small tables stand apart so
// that they can take their places among the other groups; merging them into the first table would
// change that order.
void InitGraphicFunctions() {
  Builtin_Register(kDisplayToPrimitives);
  Draw_RegisterTextBuiltins();
  Draw_RegisterSpriteBuiltins();
  Builtin_Register(kCornerIds);
  Draw_RegisterTileBuiltins();
  Draw_RegisterSurfaceBuiltins();
  Draw_RegisterSkeletonBuiltins();
  Builtin_Register(kVectorSmoothing);
}
