#include "runner/draw/graphic_group.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "runner/core/args.h"
#include "runner/core/memory.h"
#include "runner/core/value.h"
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



bool VectorAntiAlias = false;
float VectorAntiAliasLevel = 0.5f;

namespace {

std::unordered_map<std::string, BuiltinRoutine>* g_collect = nullptr;

}  // namespace

void Draw_AddBuiltin(const char* name, BuiltinRoutine routine, int32_t argCount, bool flag) {
  if (g_collect)
    g_collect->emplace(name, routine);
  else
    Function_Add(name, routine, argCount, flag);
}

const std::vector<GraphicGroupEntry>& Graphic_GroupList() {
  static const std::vector<GraphicGroupEntry> list = {
      {"display_get_width", 0, false},
      {"display_get_height", 0, false},
      {"display_get_colordepth", 0, false},
      {"display_get_frequency", 0, false},
      {"display_get_orientation", 0, false},
      {"display_set_size", 2, true},
      {"display_set_colordepth", 1, true},
      {"display_set_frequency", 1, true},
      {"display_set_all", 4, true},
      {"display_test_all", 4, true},
      {"display_reset", 2, true},
      {"display_mouse_get_x", 0, false},
      {"display_mouse_get_y", 0, false},
      {"display_mouse_set", 2, false},
      {"draw_enable_drawevent", 1, false},
      {"display_get_windows_vertex_buffer_method", 0, false},
      {"display_get_windows_alternate_sync", 0, false},
      {"display_set_windows_vertex_buffer_method", 1, false},
      {"display_set_windows_alternate_sync", 1, false},
      {"window_set_visible", 1, false},
      {"window_get_visible", 0, false},
      {"window_set_fullscreen", 1, false},
      {"window_get_fullscreen", 0, false},
      {"window_set_showborder", 1, false},
      {"window_get_showborder", 0, false},
      {"window_set_showicons", 1, false},
      {"window_get_showicons", 0, false},
      {"window_set_stayontop", 1, false},
      {"window_get_stayontop", 0, false},
      {"window_set_sizeable", 1, false},
      {"window_get_sizeable", 0, false},
      {"window_set_caption", 1, false},
      {"window_get_caption", 0, false},
      {"window_set_cursor", 1, false},
      {"window_get_cursor", 0, false},
      {"window_set_color", 1, false},
      {"window_set_colour", 1, false},
      {"window_get_color", 0, false},
      {"window_get_colour", 0, false},
      {"window_set_min_width", 1, false},
      {"window_set_max_width", 1, false},
      {"window_set_min_height", 1, false},
      {"window_set_max_height", 1, false},
      {"window_set_position", 2, false},
      {"window_set_size", 2, false},
      {"window_set_rectangle", 4, false},
      {"window_center", 0, false},
      {"window_default", 0, false},
      {"window_get_x", 0, false},
      {"window_get_y", 0, false},
      {"window_get_width", 0, false},
      {"window_get_height", 0, false},
      {"window_get_visible_rects", 4, false},
      {"window_mouse_get_x", 0, false},
      {"window_mouse_get_y", 0, false},
      {"window_mouse_set", 2, false},
      {"window_view_mouse_get_x", 1, false},
      {"window_view_mouse_get_y", 1, false},
      {"window_view_mouse_set", 3, false},
      {"window_views_mouse_get_x", 0, false},
      {"window_views_mouse_get_y", 0, false},
      {"window_views_mouse_set", 2, false},
      {"screen_save", 1, false},
      {"screen_save_part", 5, false},
      {"draw_getpixel", 2, false},
      {"draw_getpixel_ext", 2, false},
      {"draw_set_color", 1, false},
      {"draw_set_colour", 1, false},
      {"draw_set_alpha", 1, false},
      {"draw_get_color", 0, false},
      {"draw_get_colour", 0, false},
      {"draw_get_alpha", 0, false},
      {"make_color", 3, false},
      {"make_colour", 3, false},
      {"make_color_rgb", 3, false},
      {"make_colour_rgb", 3, false},
      {"make_color_hsv", 3, false},
      {"make_colour_hsv", 3, false},
      {"color_get_red", 1, false},
      {"colour_get_red", 1, false},
      {"color_get_green", 1, false},
      {"colour_get_green", 1, false},
      {"color_get_blue", 1, false},
      {"colour_get_blue", 1, false},
      {"color_get_hue", 1, false},
      {"colour_get_hue", 1, false},
      {"color_get_saturation", 1, false},
      {"colour_get_saturation", 1, false},
      {"color_get_value", 1, false},
      {"colour_get_value", 1, false},
      {"merge_color", 3, false},
      {"merge_colour", 3, false},
      {"draw_set_blend_mode", 1, true},
      {"draw_set_blend_mode_ext", 2, true},
      {"draw_set_color_write_enable", 4, true},
      {"draw_set_colour_write_enable", 4, true},
      {"draw_set_alpha_test", 1, false},
      {"draw_set_alpha_test_ref_value", 1, false},
      {"draw_get_alpha_test", 0, false},
      {"draw_get_alpha_test_ref_value", 0, false},
      {"draw_clear", 1, false},
      {"draw_clear_alpha", 2, false},
      {"draw_point", 2, false},
      {"draw_line", 4, false},
      {"draw_line_width", 5, false},
      {"draw_rectangle", 5, false},
      {"draw_roundrect", 5, false},
      {"draw_roundrect_ext", 7, false},
      {"draw_triangle", 7, false},
      {"draw_circle", 4, false},
      {"draw_ellipse", 5, false},
      {"draw_arrow", 5, false},
      {"draw_button", 5, false},
      {"draw_healthbar", 11, false},
      {"draw_path", 4, false},
      {"draw_point_color", 3, true},
      {"draw_point_colour", 3, true},
      {"draw_line_color", 6, true},
      {"draw_line_colour", 6, true},
      {"draw_line_width_color", 7, true},
      {"draw_line_width_colour", 7, true},
      {"draw_rectangle_color", 9, true},
      {"draw_rectangle_colour", 9, true},
      {"draw_roundrect_color", 7, true},
      {"draw_roundrect_colour", 7, true},
      {"draw_roundrect_color_ext", 9, true},
      {"draw_roundrect_colour_ext", 9, true},
      {"draw_triangle_color", 10, true},
      {"draw_triangle_colour", 10, true},
      {"draw_circle_color", 6, true},
      {"draw_circle_colour", 6, true},
      {"draw_ellipse_color", 7, true},
      {"draw_ellipse_colour", 7, true},
      {"draw_set_circle_precision", 1, true},
      {"draw_primitive_begin", 1, true},
      {"draw_primitive_begin_texture", 2, true},
      {"draw_primitive_end", 0, true},
      {"draw_vertex", 2, true},
      {"draw_vertex_color", 4, true},
      {"draw_vertex_colour", 4, true},
      {"draw_vertex_texture", 4, true},
      {"draw_vertex_texture_color", 6, true},
      {"draw_vertex_texture_colour", 6, true},
      {"sprite_get_uvs", 2, true},
      {"background_get_uvs", 2, true},
      {"font_get_uvs", 2, true},
      {"sprite_get_texture", 2, true},
      {"background_get_texture", 1, true},
      {"font_get_texture", 1, true},
      {"texture_exists", 1, true},
      {"texture_set_interpolation", 1, true},
      {"texture_set_interpolation_ext", 2, true},
      {"texture_set_blending", 1, true},
      {"texture_set_repeat", 1, true},
      {"texture_set_repeat_ext", 2, true},
      {"texture_get_width", 1, true},
      {"texture_get_height", 1, true},
      {"texture_preload", 1, true},
      {"texture_set_priority", 2, true},
      {"draw_set_font", 1, false},
      {"draw_set_halign", 1, false},
      {"draw_set_valign", 1, false},
      {"string_width", 1, false},
      {"string_height", 1, false},
      {"string_width_ext", 3, false},
      {"string_height_ext", 3, false},
      {"draw_text", 3, false},
      {"draw_text_ext", 5, false},
      {"draw_text_transformed", 6, true},
      {"draw_text_ext_transformed", 8, true},
      {"draw_text_color", 8, true},
      {"draw_text_colour", 8, true},
      {"draw_text_transformed_color", 11, true},
      {"draw_text_transformed_colour", 11, true},
      {"draw_text_ext_color", 10, true},
      {"draw_text_ext_colour", 10, true},
      {"draw_text_ext_transformed_color", 13, true},
      {"draw_text_ext_transformed_colour", 13, true},
      {"draw_self", 0, false},
      {"draw_sprite", 4, false},
      {"draw_sprite_ext", 9, true},
      {"draw_sprite_pos", 11, false},
      {"draw_sprite_stretched", 6, false},
      {"draw_sprite_stretched_ext", 8, true},
      {"draw_sprite_part", 8, false},
      {"draw_sprite_part_ext", 12, true},
      {"draw_sprite_general", 16, true},
      {"draw_sprite_tiled", 4, false},
      {"draw_sprite_tiled_ext", 8, true},
      {"draw_background", 3, false},
      {"draw_background_ext", 8, true},
      {"draw_background_stretched", 5, false},
      {"draw_background_stretched_ext", 7, true},
      {"draw_background_part", 7, false},
      {"draw_background_part_ext", 11, true},
      {"draw_background_general", 15, true},
      {"draw_background_tiled", 3, false},
      {"draw_background_tiled_ext", 7, true},
      {"shader_enable_corner_id", 1, true},
      {"tile_get_x", 1, false},
      {"tile_get_y", 1, false},
      {"tile_get_left", 1, false},
      {"tile_get_top", 1, false},
      {"tile_get_width", 1, false},
      {"tile_get_height", 1, false},
      {"tile_get_depth", 1, false},
      {"tile_get_visible", 1, false},
      {"tile_get_xscale", 1, false},
      {"tile_get_yscale", 1, false},
      {"tile_get_blend", 1, false},
      {"tile_get_alpha", 1, false},
      {"tile_get_background", 1, false},
      {"tile_set_visible", 2, false},
      {"tile_set_background", 2, false},
      {"tile_set_region", 5, false},
      {"tile_set_position", 3, false},
      {"tile_set_depth", 2, false},
      {"tile_set_scale", 3, false},
      {"tile_set_blend", 2, true},
      {"tile_set_alpha", 2, false},
      {"tile_get_count", 0, false},
      {"tile_get_id", 1, false},
      {"tile_get_ids", 0, false},
      {"tile_get_ids_at_depth", 1, false},
      {"tile_add", 8, false},
      {"tile_exists", 1, false},
      {"tile_delete", 1, false},
      {"tile_layer_hide", 1, false},
      {"tile_layer_show", 1, false},
      {"tile_layer_delete", 1, false},
      {"tile_layer_shift", 3, false},
      {"tile_layer_find", 3, false},
      {"tile_layer_delete_at", 3, false},
      {"tile_layer_depth", 2, false},
      {"surface_create", 2, true},
      {"surface_create_ext", 3, true},
      {"surface_resize", 3, true},
      {"surface_free", 1, true},
      {"surface_exists", 1, true},
      {"surface_get_width", 1, true},
      {"surface_get_height", 1, true},
      {"surface_get_texture", 1, true},
      {"surface_set_target", 1, true},
      {"surface_set_target_ext", 2, true},
      {"surface_reset_target", 0, true},
      {"draw_surface", 3, true},
      {"draw_surface_ext", 8, true},
      {"draw_surface_stretched", 5, true},
      {"draw_surface_stretched_ext", 7, true},
      {"draw_surface_part", 7, true},
      {"draw_surface_part_ext", 11, true},
      {"draw_surface_general", 15, true},
      {"draw_surface_tiled", 3, true},
      {"draw_surface_tiled_ext", 7, true},
      {"surface_save", 2, true},
      {"surface_save_part", 6, true},
      {"surface_getpixel", 3, true},
      {"surface_getpixel_ext", 3, true},
      {"surface_copy", 4, true},
      {"surface_copy_part", 8, true},
      {"skeleton_animation_set", 1, true},
      {"skeleton_animation_get", 0, true},
      {"skeleton_animation_mix", 3, true},
      {"skeleton_animation_set_ext", 2, true},
      {"skeleton_animation_get_ext", 1, true},
      {"skeleton_animation_get_duration", 1, true},
      {"skeleton_animation_clear", 1, true},
      {"skeleton_skin_set", 2, true},
      {"skeleton_skin_get", 2, true},
      {"skeleton_attachment_set", 2, true},
      {"skeleton_attachment_get", 2, true},
      {"skeleton_attachment_create", 1, true},
      {"skeleton_collision_draw_set", 1, true},
      {"skeleton_bone_data_get", 2, true},
      {"skeleton_bone_data_set", 2, true},
      {"skeleton_bone_state_get", 2, true},
      {"skeleton_bone_state_set", 2, true},
      {"draw_skeleton", 11, true},
      {"draw_skeleton_time", 11, true},
      {"draw_skeleton_collision", 9, true},
      {"skeleton_animation_list", 2, true},
      {"skeleton_skin_list", 2, true},
      {"skeleton_slot_data", 2, true},
      {"draw_enable_swf_aa", 1, true},
      {"draw_set_swf_aa_level", 1, true},
      {"draw_get_swf_aa_level", 0, true},
  };
  return list;
}

void Bitmap_SwapRedBlue(uint8_t* p, int32_t width, int32_t height) {
  if (!p || width < 1 || height < 1) return;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) std::swap(p[i * 4], p[i * 4 + 2]);
}

void Bitmap_SetOpaque(uint8_t* p, int32_t width, int32_t height) {
  if (!p || width < 1 || height < 1) return;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) p[i * 4 + 3] = 255;
}

int32_t Draw_MakeColourRGB(int32_t r, int32_t g, int32_t b) {
  return static_cast<int32_t>((static_cast<uint32_t>(b) * 256u + static_cast<uint32_t>(g)) * 256u +
                              static_cast<uint32_t>(r));
}

namespace {

using R = RValue;
float F(R* a, int i) { return VXGetFloat(a, i); }
int32_t I(R* a, int i) { return VXGetInt32(a, i); }
uint32_t C(R* a, int i) { return static_cast<uint32_t>(VXGetInt32(a, i)); }
bool B(R* a, int i) { return VXGetBool(a, i); }
void Real(R* r, double v) { *r = MakeReal(v); }

#define BI(fn) void fn(R* r, CInstance* self, CInstance* other, int argc, R* a)
#define UNUSED_ARGS (void)r, (void)self, (void)other, (void)argc, (void)a

// ---- display ----
BI(DisplayGetWidth) { UNUSED_ARGS; Real(r, GR_Display_GetWidth()); }
BI(DisplayGetHeight) { UNUSED_ARGS; Real(r, GR_Display_GetHeight()); }
BI(DisplayGetColourDepth) { UNUSED_ARGS; Real(r, GR_Display_GetColourDepth()); }
BI(DisplayGetFrequency) { UNUSED_ARGS; Real(r, GR_Display_GetFrequency()); }
BI(DisplayGetOrientation) { UNUSED_ARGS; Real(r, 0); }
void AfterDisplayChange(R* r, bool ok) {
  Real(r, ok ? 1 : 0);
  GR_D3D_ResetAndRestore();
}
BI(DisplaySetSize) { UNUSED_ARGS; AfterDisplayChange(r, GR_Display_SetSize(I(a, 0), I(a, 1))); }
BI(DisplaySetColourDepth) { UNUSED_ARGS; AfterDisplayChange(r, GR_Display_SetColourDepth(I(a, 0))); }
BI(DisplaySetFrequency) { UNUSED_ARGS; AfterDisplayChange(r, GR_Display_SetFrequency(I(a, 0))); }
BI(DisplaySetAll) { UNUSED_ARGS; AfterDisplayChange(r, GR_Display_SetAll(I(a, 0), I(a, 1), I(a, 2), I(a, 3))); }
BI(DisplayTestAll) { UNUSED_ARGS; Real(r, GR_Display_TestAll(I(a, 0), I(a, 1), I(a, 2), I(a, 3)) ? 1 : 0); }
BI(DisplayReset) {
  UNUSED_ARGS;
  const int32_t aa = I(a, 0) & 0xFF;
  GR_Display_SetAALevel(aa == 2 || aa == 4 || aa == 8 || aa == 16 ? aa : 0);
  GR_Display_SetVSync(B(a, 1));
  g_GfxGame.displayResetCountdown = 1;
}
BI(DisplayMouseGetX) { UNUSED_ARGS; Real(r, GR_Display_MouseGetX()); }
BI(DisplayMouseGetY) { UNUSED_ARGS; Real(r, GR_Display_MouseGetY()); }
BI(DisplayMouseSet) { UNUSED_ARGS; GR_Display_MouseSet(I(a, 0), I(a, 1)); }
BI(DrawEnableDrawEvent) { UNUSED_ARGS; g_Frame.drawEventsEnabled = B(a, 0); }
BI(DisplayGetVBMethod) { UNUSED_ARGS; Real(r, VertexBufferMethod); }
BI(DisplaySetVBMethod) {
  UNUSED_ARGS;
  GraphicsFlush();
  const int32_t m = I(a, 0);
  if (m >= 0 && m <= 2) VertexBufferMethod = m;
  Real(r, 0);
}
BI(DisplayGetAlternateSync) { UNUSED_ARGS; Real(r, g_GfxGame.alternateSync ? 1 : 0); }
BI(DisplaySetAlternateSync) {
  UNUSED_ARGS;
  g_GfxGame.alternateSync = B(a, 0);
  g_GfxGame.displayResetCountdown = 1;
  Real(r, 0);
}

// ---- window ----
BI(Nothing) { UNUSED_ARGS; }
BI(ReturnsZero) { UNUSED_ARGS; Real(r, 0); }
BI(ReturnsOne) { UNUSED_ARGS; Real(r, 1); }
BI(WindowSetFullscreen) { UNUSED_ARGS; Window_SetFullscreen(B(a, 0)); }
BI(WindowGetFullscreen) { UNUSED_ARGS; Real(r, Window_GetFullscreen() ? 1 : 0); }
BI(WindowSetCaption) {
  UNUSED_ARGS;
  const char* s = VXGetString(a, 0);
  Window_SetCaption(s ? s : "");
}
BI(WindowGetCaption) { UNUSED_ARGS; RValue_SetString(r, Window_GetCaption().c_str()); }
BI(WindowSetCursor) { UNUSED_ARGS; Window_SetCursor(I(a, 0)); }
BI(WindowGetCursor) { UNUSED_ARGS; Real(r, Window_GetCursor()); }
BI(WindowSetColour) { UNUSED_ARGS; Window_SetColour(C(a, 0)); }
BI(WindowGetColour) { UNUSED_ARGS; Real(r, Window_GetColour()); }
BI(WindowSetMinWidth) { UNUSED_ARGS; Window_SetMinWidth(I(a, 0)); }
BI(WindowSetMaxWidth) { UNUSED_ARGS; Window_SetMaxWidth(I(a, 0)); }
BI(WindowSetMinHeight) { UNUSED_ARGS; Window_SetMinHeight(I(a, 0)); }
BI(WindowSetMaxHeight) { UNUSED_ARGS; Window_SetMaxHeight(I(a, 0)); }
BI(WindowSetPosition) { UNUSED_ARGS; Window_SetPosition(I(a, 0), I(a, 1)); }
BI(WindowSetSize) { UNUSED_ARGS; Window_SetSize(I(a, 0), I(a, 1)); }
BI(WindowSetRectangle) { UNUSED_ARGS; Window_SetRectangle(I(a, 0), I(a, 1), I(a, 2), I(a, 3)); }
BI(WindowCenter) { UNUSED_ARGS; Window_Center(); }
BI(WindowGetX) { UNUSED_ARGS; Real(r, Window_GetX()); }
BI(WindowGetY) { UNUSED_ARGS; Real(r, Window_GetY()); }
BI(WindowGetWidth) { UNUSED_ARGS; Real(r, Window_GetWidth()); }
BI(WindowGetHeight) { UNUSED_ARGS; Real(r, Window_GetHeight()); }
BI(WindowGetVisibleRects) {
  UNUSED_ARGS;
  const auto rects = Window_GetVisibleRects(VXGetReal(a, 0), VXGetReal(a, 1), VXGetReal(a, 2), VXGetReal(a, 3));
  r->kind = KIND_ARRAY;
  r->flags = 0;
  r->arr = RefArray_Create(r);
  int32_t n = 0;
  for (const VisibleRect& v : rects)
    for (double d : {v.left, v.top, v.right, v.bottom, v.areaLeft, v.areaTop, v.areaRight, v.areaBottom}) {
      const RValue e = MakeReal(d);
      RefArray_SetElement(r, &e, n++);
    }
}
BI(WindowMouseGetX) { UNUSED_ARGS; Real(r, IO_MouseX()); }
BI(WindowMouseGetY) { UNUSED_ARGS; Real(r, IO_MouseY()); }
BI(WindowMouseSet) { UNUSED_ARGS; Window_MouseSet(I(a, 0), I(a, 1)); }
BI(WindowViewMouseGetX) { UNUSED_ARGS; Real(r, Window_ViewMouseGetX(I(a, 0))); }
BI(WindowViewMouseGetY) { UNUSED_ARGS; Real(r, Window_ViewMouseGetY(I(a, 0))); }
void ViewsMouse(int32_t* x, int32_t* y) {
  Window_GetDeviceMouseRoom(0, Run_Room != nullptr, Run_Room ? Run_Room->width : 0, Run_Room ? Run_Room->height : 0,
                            x, y);
}
BI(WindowViewsMouseGetX) {
  UNUSED_ARGS;
  int32_t x = 0, y = 0;
  ViewsMouse(&x, &y);
  Real(r, x);
}
BI(WindowViewsMouseGetY) {
  UNUSED_ARGS;
  int32_t x = 0, y = 0;
  ViewsMouse(&x, &y);
  Real(r, y);
}

// ---- screen and pixels ----
void SaveScreen(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!name) return;
  GraphicsFlush();
  uint8_t* px = GR_Surface_ReadRegion(x + w, y + h, x, y, &w, &h);
  if (!px) return;
  Bitmap_SwapRedBlue(px, w, h);
  Bitmap_SetOpaque(px, w, h);
  write_png_file(name, px, w, h);
  KW_FREE(px);
}
BI(ScreenSave) { UNUSED_ARGS; SaveScreen(VXGetString(a, 0), 0, 0, g_GfxProcess.clientWidth, g_GfxProcess.clientHeight); }
BI(ScreenSavePart) {
  UNUSED_ARGS;
  const char* name = VXGetString(a, 0);
  int32_t x = I(a, 1), y = I(a, 2), w = I(a, 3), h = I(a, 4);
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  w = std::min(w, g_GfxProcess.clientWidth - x);
  h = std::min(h, g_GfxProcess.clientHeight - y);
  if (w >= 1 && h >= 1) SaveScreen(name, x, y, w, h);
}
uint32_t PixelAt(R* a) {
  int32_t x = 0, y = 0;
  Window_MapPointThroughView(g_DrawGame.viewCurrent, F(a, 0), F(a, 1), &x, &y);
  GraphicsFlush();
  const uint32_t argb = GR_D3D_GetPixel(x, y);
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFF) | ((argb & 0xFF) << 16);
}
BI(DrawGetPixelExt) { UNUSED_ARGS; Real(r, PixelAt(a)); }
BI(DrawGetPixel) { UNUSED_ARGS; Real(r, PixelAt(a) & 0xFFFFFFu); }

// ---- colour ----
BI(DrawSetColour) { UNUSED_ARGS; Draw_SetColour(C(a, 0)); }
BI(DrawSetAlpha) { UNUSED_ARGS; Draw_SetAlpha(F(a, 0)); }
BI(DrawGetColour) { UNUSED_ARGS; Real(r, Draw_GetColour() & 0xFFFFFFu); }
BI(DrawGetAlpha) { UNUSED_ARGS; Real(r, Draw_GetAlpha()); }
BI(MakeColourRGB) { UNUSED_ARGS; Real(r, Draw_MakeColourRGB(I(a, 0), I(a, 1), I(a, 2))); }
BI(MakeColourHSV) {
  UNUSED_ARGS;
  ColourTriple hsv{static_cast<uint8_t>(I(a, 0)), static_cast<uint8_t>(I(a, 1)), static_cast<uint8_t>(I(a, 2))};
  Real(r, GR_Colour_FromHSV(hsv));
}
BI(ColourGetRed) { UNUSED_ARGS; Real(r, I(a, 0) % 256); }
BI(ColourGetGreen) { UNUSED_ARGS; Real(r, (I(a, 0) / 256) % 256); }
BI(ColourGetBlue) { UNUSED_ARGS; Real(r, (I(a, 0) / 65536) % 256); }
BI(ColourGetHue) { UNUSED_ARGS; Real(r, GR_Colour_ToHSV(C(a, 0)).b0); }
BI(ColourGetSaturation) { UNUSED_ARGS; Real(r, GR_Colour_ToHSV(C(a, 0)).b1); }
BI(ColourGetValue) { UNUSED_ARGS; Real(r, GR_Colour_ToHSV(C(a, 0)).b2); }
BI(MergeColour) { UNUSED_ARGS; Real(r, GR_Colour_MergeEngine(C(a, 0), C(a, 1), F(a, 2))); }

// ---- blend, alpha test, colour write, clear ----
BI(SetBlendMode) { UNUSED_ARGS; GR_Blend_SetMode(C(a, 0)); }
BI(SetBlendModeExt) { UNUSED_ARGS; GR_Blend_SetModeExt(C(a, 0), C(a, 1)); }
BI(SetColourWriteEnable) { UNUSED_ARGS; GR_SetColourWriteEnable(B(a, 0), B(a, 1), B(a, 2), B(a, 3)); }
BI(SetAlphaTest) { UNUSED_ARGS; GR_SetAlphaTest(B(a, 0)); }
BI(SetAlphaTestRef) { UNUSED_ARGS; GR_SetAlphaTestRef(C(a, 0)); }
BI(GetAlphaTest) { UNUSED_ARGS; Real(r, GR_GetAlphaTest() ? 1 : 0); }
BI(GetAlphaTestRef) { UNUSED_ARGS; Real(r, GR_GetAlphaTestRef()); }
BI(DrawClear) { UNUSED_ARGS; Draw_Clear(0xFF000000u | (C(a, 0) & 0xFFFFFFu)); }
BI(DrawClearAlpha) { UNUSED_ARGS; Draw_ClearAlpha(C(a, 0), F(a, 1)); }

// ---- primitives ----
BI(Point) { UNUSED_ARGS; Draw_Point(F(a, 0), F(a, 1)); }
BI(PointColour) { UNUSED_ARGS; Draw_PointColour(F(a, 0), F(a, 1), C(a, 2)); }
BI(Line) { UNUSED_ARGS; Draw_Line(F(a, 0), F(a, 1), F(a, 2), F(a, 3)); }
BI(LineWidth) { UNUSED_ARGS; Draw_LineWidth(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)); }
BI(LineColour) { UNUSED_ARGS; Draw_LineColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5)); }
BI(LineWidthColour) {
  UNUSED_ARGS;
  Draw_LineWidthColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), C(a, 5), C(a, 6));
}
BI(Rectangle) { UNUSED_ARGS; Draw_Rectangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4)); }
BI(RectangleColour) {
  UNUSED_ARGS;
  Draw_RectangleColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5), C(a, 6), C(a, 7), B(a, 8));
}
BI(RoundRect) { UNUSED_ARGS; Draw_RoundRect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), 10, 10, B(a, 4)); }
BI(RoundRectExt) {
  UNUSED_ARGS;
  Draw_RoundRect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6) > 0);
}
BI(RoundRectColour) {
  UNUSED_ARGS;
  Draw_RoundRectColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), 10, 10, C(a, 4), C(a, 5), B(a, 6));
}
BI(RoundRectColourExt) {
  UNUSED_ARGS;
  Draw_RoundRectColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), C(a, 6), C(a, 7), B(a, 8));
}
BI(Triangle) { UNUSED_ARGS; Draw_Triangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6) > 0); }
BI(TriangleColour) {
  UNUSED_ARGS;
  Draw_TriangleColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), C(a, 6), C(a, 7), C(a, 8), B(a, 9));
}
BI(Circle) { UNUSED_ARGS; Draw_Circle(F(a, 0), F(a, 1), F(a, 2), B(a, 3)); }
BI(CircleColour) { UNUSED_ARGS; Draw_CircleColour(F(a, 0), F(a, 1), F(a, 2), C(a, 3), C(a, 4), B(a, 5)); }
BI(Ellipse) { UNUSED_ARGS; Draw_Ellipse(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4)); }
BI(EllipseColour) {
  UNUSED_ARGS;
  Draw_EllipseColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5), B(a, 6));
}
BI(Arrow) { UNUSED_ARGS; Draw_Arrow(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)); }
BI(Button) { UNUSED_ARGS; Draw_Button(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4)); }
BI(Healthbar) {
  UNUSED_ARGS;
  const uint32_t minC = C(a, 6), maxC = C(a, 7);
  Draw_Healthbar(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), C(a, 5), minC, GR_Colour_MergeEngine(minC, maxC, 0.5f),
                 maxC, I(a, 8), B(a, 9), B(a, 10));
}
BI(SetCirclePrecision) { UNUSED_ARGS; Draw_SetCirclePrecision(I(a, 0)); }
BI(PrimitiveBegin) { UNUSED_ARGS; Draw_PrimitiveBegin(I(a, 0), -1); }
BI(PrimitiveBeginTexture) {
  UNUSED_ARGS;
  Draw_PrimitiveBegin(I(a, 0), static_cast<int32_t>(VXGetPtrOrInt(a, 1)));
}
BI(PrimitiveEnd) { UNUSED_ARGS; Draw_PrimitiveEnd(); }
BI(Vertex) { UNUSED_ARGS; Draw_Vertex(F(a, 0), F(a, 1)); }
BI(VertexColour) { UNUSED_ARGS; Draw_VertexColour(F(a, 0), F(a, 1), C(a, 2), F(a, 3)); }
BI(VertexTexture) { UNUSED_ARGS; Draw_VertexTexture(F(a, 0), F(a, 1), F(a, 2), F(a, 3)); }
BI(VertexTextureColour) {
  UNUSED_ARGS;
  Draw_VertexTextureColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), F(a, 5));
}

// A path drawn as lines through its computed course in the current colour.
BI(DrawPath) {
  UNUSED_ARGS;
  const int32_t index = I(a, 0);
  CPath* p = Path_Exists(index) ? Path_Find(index) : nullptr;
  if (!p) return Error_Show_Action("Trying to drawn non-existing path.", false);
  float dx = 0, dy = 0;
  if (!B(a, 3)) {
    const PathComputedPoint start = p->GetPosition(0);
    dx = F(a, 1) - start.x;
    dy = F(a, 2) - start.y;
  }
  const int32_t steps = std::clamp(static_cast<int32_t>(p->GetLength() / 4.0f), 1, 1000);
  PathComputedPoint prev = p->GetPosition(0);
  for (int32_t i = 1; i <= steps; ++i) {
    const PathComputedPoint q = p->GetPosition(static_cast<double>(i) / steps);
    Draw_Line(prev.x + dx, prev.y + dy, q.x + dx, q.y + dy);
    prev = q;
  }
}

BI(EnableSwfAA) { UNUSED_ARGS; VectorAntiAlias = B(a, 0); }
BI(SetSwfAALevel) {
  UNUSED_ARGS;
  VectorAntiAliasLevel = static_cast<float>(std::clamp(a[0].real, 0.0, 1.0));
}
BI(GetSwfAALevel) { UNUSED_ARGS; Real(r, VectorAntiAliasLevel); }
BI(ShaderEnableCornerId) { UNUSED_ARGS; CornerIdsEnabled = B(a, 0); }

const struct {
  const char* name;
  BuiltinRoutine routine;
} kOwn[] = {
    {"display_get_width", DisplayGetWidth},
    {"display_get_height", DisplayGetHeight},
    {"display_get_colordepth", DisplayGetColourDepth},
    {"display_get_frequency", DisplayGetFrequency},
    {"display_get_orientation", DisplayGetOrientation},
    {"display_set_size", DisplaySetSize},
    {"display_set_colordepth", DisplaySetColourDepth},
    {"display_set_frequency", DisplaySetFrequency},
    {"display_set_all", DisplaySetAll},
    {"display_test_all", DisplayTestAll},
    {"display_reset", DisplayReset},
    {"display_mouse_get_x", DisplayMouseGetX},
    {"display_mouse_get_y", DisplayMouseGetY},
    {"display_mouse_set", DisplayMouseSet},
    {"draw_enable_drawevent", DrawEnableDrawEvent},
    {"display_get_windows_vertex_buffer_method", DisplayGetVBMethod},
    {"display_get_windows_alternate_sync", DisplayGetAlternateSync},
    {"display_set_windows_vertex_buffer_method", DisplaySetVBMethod},
    {"display_set_windows_alternate_sync", DisplaySetAlternateSync},
    {"window_set_visible", Nothing},
    {"window_get_visible", ReturnsOne},
    {"window_set_fullscreen", WindowSetFullscreen},
    {"window_get_fullscreen", WindowGetFullscreen},
    {"window_set_showborder", Nothing},
    {"window_get_showborder", ReturnsZero},
    {"window_set_showicons", Nothing},
    {"window_get_showicons", ReturnsZero},
    {"window_set_stayontop", Nothing},
    {"window_get_stayontop", ReturnsZero},
    {"window_set_sizeable", Nothing},
    {"window_get_sizeable", ReturnsZero},
    {"window_set_caption", WindowSetCaption},
    {"window_get_caption", WindowGetCaption},
    {"window_set_cursor", WindowSetCursor},
    {"window_get_cursor", WindowGetCursor},
    {"window_set_color", WindowSetColour},
    {"window_set_colour", WindowSetColour},
    {"window_get_color", WindowGetColour},
    {"window_get_colour", WindowGetColour},
    {"window_set_min_width", WindowSetMinWidth},
    {"window_set_max_width", WindowSetMaxWidth},
    {"window_set_min_height", WindowSetMinHeight},
    {"window_set_max_height", WindowSetMaxHeight},
    {"window_set_position", WindowSetPosition},
    {"window_set_size", WindowSetSize},
    {"window_set_rectangle", WindowSetRectangle},
    {"window_center", WindowCenter},
    {"window_default", Nothing},
    {"window_get_x", WindowGetX},
    {"window_get_y", WindowGetY},
    {"window_get_width", WindowGetWidth},
    {"window_get_height", WindowGetHeight},
    {"window_get_visible_rects", WindowGetVisibleRects},
    {"window_mouse_get_x", WindowMouseGetX},
    {"window_mouse_get_y", WindowMouseGetY},
    {"window_mouse_set", WindowMouseSet},
    {"window_view_mouse_get_x", WindowViewMouseGetX},
    {"window_view_mouse_get_y", WindowViewMouseGetY},
    {"window_view_mouse_set", Nothing},
    {"window_views_mouse_get_x", WindowViewsMouseGetX},
    {"window_views_mouse_get_y", WindowViewsMouseGetY},
    {"window_views_mouse_set", Nothing},
    {"screen_save", ScreenSave},
    {"screen_save_part", ScreenSavePart},
    {"draw_getpixel", DrawGetPixel},
    {"draw_getpixel_ext", DrawGetPixelExt},
    {"draw_set_color", DrawSetColour},
    {"draw_set_colour", DrawSetColour},
    {"draw_set_alpha", DrawSetAlpha},
    {"draw_get_color", DrawGetColour},
    {"draw_get_colour", DrawGetColour},
    {"draw_get_alpha", DrawGetAlpha},
    {"make_color", MakeColourRGB},
    {"make_colour", MakeColourRGB},
    {"make_color_rgb", MakeColourRGB},
    {"make_colour_rgb", MakeColourRGB},
    {"make_color_hsv", MakeColourHSV},
    {"make_colour_hsv", MakeColourHSV},
    {"color_get_red", ColourGetRed},
    {"colour_get_red", ColourGetRed},
    {"color_get_green", ColourGetGreen},
    {"colour_get_green", ColourGetGreen},
    {"color_get_blue", ColourGetBlue},
    {"colour_get_blue", ColourGetBlue},
    {"color_get_hue", ColourGetHue},
    {"colour_get_hue", ColourGetHue},
    {"color_get_saturation", ColourGetSaturation},
    {"colour_get_saturation", ColourGetSaturation},
    {"color_get_value", ColourGetValue},
    {"colour_get_value", ColourGetValue},
    {"merge_color", MergeColour},
    {"merge_colour", MergeColour},
    {"draw_set_blend_mode", SetBlendMode},
    {"draw_set_blend_mode_ext", SetBlendModeExt},
    {"draw_set_color_write_enable", SetColourWriteEnable},
    {"draw_set_colour_write_enable", SetColourWriteEnable},
    {"draw_set_alpha_test", SetAlphaTest},
    {"draw_set_alpha_test_ref_value", SetAlphaTestRef},
    {"draw_get_alpha_test", GetAlphaTest},
    {"draw_get_alpha_test_ref_value", GetAlphaTestRef},
    {"draw_clear", DrawClear},
    {"draw_clear_alpha", DrawClearAlpha},
    {"draw_point", Point},
    {"draw_line", Line},
    {"draw_line_width", LineWidth},
    {"draw_rectangle", Rectangle},
    {"draw_roundrect", RoundRect},
    {"draw_roundrect_ext", RoundRectExt},
    {"draw_triangle", Triangle},
    {"draw_circle", Circle},
    {"draw_ellipse", Ellipse},
    {"draw_arrow", Arrow},
    {"draw_button", Button},
    {"draw_healthbar", Healthbar},
    {"draw_path", DrawPath},
    {"draw_point_color", PointColour},
    {"draw_point_colour", PointColour},
    {"draw_line_color", LineColour},
    {"draw_line_colour", LineColour},
    {"draw_line_width_color", LineWidthColour},
    {"draw_line_width_colour", LineWidthColour},
    {"draw_rectangle_color", RectangleColour},
    {"draw_rectangle_colour", RectangleColour},
    {"draw_roundrect_color", RoundRectColour},
    {"draw_roundrect_colour", RoundRectColour},
    {"draw_roundrect_color_ext", RoundRectColourExt},
    {"draw_roundrect_colour_ext", RoundRectColourExt},
    {"draw_triangle_color", TriangleColour},
    {"draw_triangle_colour", TriangleColour},
    {"draw_circle_color", CircleColour},
    {"draw_circle_colour", CircleColour},
    {"draw_ellipse_color", EllipseColour},
    {"draw_ellipse_colour", EllipseColour},
    {"draw_set_circle_precision", SetCirclePrecision},
    {"draw_primitive_begin", PrimitiveBegin},
    {"draw_primitive_begin_texture", PrimitiveBeginTexture},
    {"draw_primitive_end", PrimitiveEnd},
    {"draw_vertex", Vertex},
    {"draw_vertex_color", VertexColour},
    {"draw_vertex_colour", VertexColour},
    {"draw_vertex_texture", VertexTexture},
    {"draw_vertex_texture_color", VertexTextureColour},
    {"draw_vertex_texture_colour", VertexTextureColour},
    {"shader_enable_corner_id", ShaderEnableCornerId},
    {"draw_enable_swf_aa", EnableSwfAA},
    {"draw_set_swf_aa_level", SetSwfAALevel},
    {"draw_get_swf_aa_level", GetSwfAALevel},
};

}  // namespace

void InitGraphicFunctions() {
  std::unordered_map<std::string, BuiltinRoutine> routines;
  g_collect = &routines;
  Draw_RegisterTextBuiltins();
  Draw_RegisterSpriteBuiltins();
  Draw_RegisterTileBuiltins();
  Draw_RegisterSurfaceBuiltins();
  g_collect = nullptr;
  for (const auto& e : kOwn) routines.emplace(e.name, e.routine);
  for (const SkeletonBuiltin& e : Skeleton_Builtins()) routines.emplace(e.name, e.routine);
  for (const GraphicGroupEntry& e : Graphic_GroupList()) {
    auto it = routines.find(e.name);
    if (it != routines.end()) Function_Add(e.name, it->second, e.argCount, e.flag);
  }
}
