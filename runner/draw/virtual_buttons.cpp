#include "runner/draw/virtual_buttons.h"

#include <algorithm>

#include "platform/gfx/device9.h"
#include "runner/draw/overlay.h"
#include "runner/draw/room_draw.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/input/io.h"
#include "runner/shell/window.h"
#include "runner/world/frame.h"

namespace {

constexpr uint16_t kButtonShown = 2;

bool Shown(const IOVirtualButton* b) { return b && (b->flags & kButtonShown); }

}  // namespace

void IO_DrawVirtualButtons() {
  const int count = std::min(IO_VirtualButtonCount(), kIOVirtualButtons);
  bool any = false;
  for (int i = 0; i < count && !any; ++i) any = Shown(IO_VirtualButton(i));
  if (!any) return;

  // Button corners are in GUI pixels; they map onto the scaled area of the
  // back buffer, which may be letterboxed.
  const float W = static_cast<float>(g_GfxProcess.deviceWidth > 0 ? g_GfxProcess.deviceWidth
                                                                  : g_GfxProcess.clientWidth);
  const float H = static_cast<float>(g_GfxProcess.deviceHeight > 0 ? g_GfxProcess.deviceHeight
                                                                   : g_GfxProcess.clientHeight);
  const float gw = g_DrawProcess.guiWidth > 0 ? static_cast<float>(g_DrawProcess.guiWidth) : W;
  const float gh = g_DrawProcess.guiHeight > 0 ? static_cast<float>(g_DrawProcess.guiHeight) : H;
  if (gw <= 0 || gh <= 0) return;
  const WindowScaledArea area = Window_GetScaledArea();
  const float x0 = static_cast<float>(area.x0), y0 = static_cast<float>(area.y0);
  const auto mapX = [&](int32_t x) { return static_cast<float>(x) / gw * (W - 2 * x0) + x0; };
  const auto mapY = [&](int32_t y) { return static_cast<float>(y) / gh * (H - 2 * y0) + y0; };

  DebugOverlay_Begin();
  for (int i = 0; i < count; ++i) {
    const IOVirtualButton* b = IO_VirtualButton(i);
    if (!Shown(b)) continue;
    const float l = mapX(b->x1), r = mapX(b->x2), t = mapY(b->y1), bottom = mapY(b->y2);
    auto* v = static_cast<VertexColourTex*>(
        AllocBatchVertices(platform::gfx::PT_TRIANGLELIST, nullptr, sizeof(VertexColourTex), 6));
    v[0] = {l, t, 0.5f, 0xFFFFFFFFu, 0, 0};
    v[1] = {r, t, 0.5f, 0xFFFFFFFFu, 0, 0};
    v[2] = {r, bottom, 0.5f, 0xFFFFFFFFu, 0, 0};
    v[3] = {r, bottom, 0.5f, 0xFFFFFFFFu, 0, 0};
    v[4] = {l, bottom, 0.5f, 0xFFFFFFFFu, 0, 0};
    v[5] = {l, t, 0.5f, 0xFFFFFFFFu, 0, 0};
  }
  DebugOverlay_End();
}
