#include "runner/draw/overlay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runner/core/console.h"
#include "runner/draw/text.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/core/graphics_interface.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "runner/shell/command_line.h"
#include "runner/shell/services/audio.h"
#include "runner/input/io.h"
#include "runner/package/current_package.h"
#include "runner/shell/window.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "runner/draw/draw_lifetime.h"

#include "platform/gfx/device9.h"
#include "runner/gfx/gfx_lifetime.h"

namespace {

namespace pg = platform::gfx;

constexpr uint32_t kSavedStates[4] = {ERS_DEPTHTEST, ERS_CULLMODE, ERS_LIGHTING, ERS_FOG};

// Two tap sequences on a 10 x 10 grid over the base window: cell x in bits
// 0-7, cell y in bits 8-15, tolerance in bits 16-23. The first (corners,
// clockwise, then the centre) opens the menu bar; the second (down the left
// edge, then across the bottom) shows the toggles.
constexpr uint32_t Step(uint32_t x, uint32_t y, uint32_t tolerance) { return x | y << 8 | tolerance << 16; }
constexpr uint32_t kOpenSequence[7] = {Step(0, 0, 1), Step(9, 0, 1), Step(9, 9, 1), Step(0, 9, 1),
                                       Step(0, 0, 1), Step(5, 5, 1), Step(5, 5, 1)};
constexpr uint32_t kToggleSequence[8] = {Step(0, 2, 1), Step(0, 5, 1), Step(0, 8, 1), Step(3, 9, 1),
                                         Step(6, 9, 1), Step(9, 9, 1), Step(9, 5, 1), Step(9, 2, 1)};

int64_t Now() {
  if (const auto now = Graphics().device.timeMicros) return static_cast<int64_t>(now());
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The back buffer's size. The window's client size runs ahead of it while a
// new window size waits for the device's reset; the overlay's pixels (and the
// virtual buttons drawn in them) are the back buffer's.
void BackBufferSize(int32_t* w, int32_t* h) {
  const bool device = g_GfxProcess.deviceWidth > 0 && g_GfxProcess.deviceHeight > 0;
  *w = device ? g_GfxProcess.deviceWidth : g_GfxProcess.clientWidth;
  *h = device ? g_GfxProcess.deviceHeight : g_GfxProcess.clientHeight;
}

int32_t BaseWidth() { return std::max(1, Window_GetBaseWidth()); }
int32_t BaseHeight() { return std::max(1, Window_GetBaseHeight()); }

// 0xAABBGGRR to the vertex colour 0xAARRGGBB.
uint32_t ToVertex(uint32_t c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16); }

pg::Texture* FontTexture() {
  TextureRecord* r = DebugOverlay_FontRecord();
  return r ? GR_TextureRecord_ForBatch(r) : nullptr;
}

const uint8_t* Box(int c) { return Text_DefaultFontBoxes() + static_cast<size_t>(c - kDefaultFontFirst) * 4; }

// Feeds a sequence; true when it completes.
bool Feed(const uint32_t* seq, int32_t length, int32_t x, int32_t y) {
  const int32_t cx = static_cast<int32_t>(static_cast<double>(x) / BaseWidth() * 10);
  const int32_t cy = static_cast<int32_t>(static_cast<double>(y) / BaseHeight() * 10);
  if (cx < 0 || cx > 9 || cy < 0 || cy > 9) return false;
  const uint32_t step = seq[std::min(g_DrawProcess.overlay.tapProgress, length - 1)];
  const int32_t sx = step & 0xFF, sy = (step >> 8) & 0xFF, tol = (step >> 16) & 0xFF;
  if (std::abs(cx - sx) <= tol && std::abs(cy - sy) <= tol) {
    if (++g_DrawProcess.overlay.tapProgress >= length) {
      g_DrawProcess.overlay.tapProgress = 0;
      return true;
    }
  } else {
    g_DrawProcess.overlay.tapProgress = 0;
  }
  return false;
}

void HandleTaps() {
  if (!IO_ButtonReleased(1, 0)) return;
  int32_t W = 0, H = 0;
  BackBufferSize(&W, &H);
  if (W <= 0 || H <= 0) return;
  int32_t gw = W, gh = H;
  if (g_WorldGame.room) {
    gw = g_WorldGame.room->width;
    gh = g_WorldGame.room->height;
    const RoomView* v = g_WorldGame.room->views[0];
    if (g_WorldGame.room->viewsEnabled && v && v->visible) {
      gw = v->wport;
      gh = v->hport;
    }
  }
  DebugOverlay_Tap(static_cast<int32_t>(static_cast<int64_t>(IO_DeviceX(0)) * gw / W),
                   static_cast<int32_t>(static_cast<int64_t>(IO_DeviceY(0)) * gh / H));
}

// Nothing while the draw events are switched off: those frames are not
// shown.
void DrawTimer() {
  if (g_DrawProcess.overlay.count == 0 || !g_WorldGame.frame.drawEventsEnabled) return;
  const float bw = static_cast<float>(BaseWidth());
  auto* v = static_cast<VertexColourTex*>(AllocBatchVertices(pg::PT_TRIANGLELIST, nullptr, sizeof(VertexColourTex),
                                                             static_cast<uint32_t>(g_DrawProcess.overlay.count) * 6));
  for (int32_t i = 0; i < g_DrawProcess.overlay.count; ++i) {
    const TimingSection& s = g_DrawProcess.overlay.sections[i];
    const float x0 = static_cast<float>((s.start - g_DrawProcess.overlay.frameStart) / kOverlayTimeSpan * bw);
    const float x1 = static_cast<float>((s.end - g_DrawProcess.overlay.frameStart) / kOverlayTimeSpan * bw);
    const uint32_t c = ToVertex(s.colour);
    const VertexColourTex tl{x0, 10, 0.5f, c, 0, 0}, tr{x1, 10, 0.5f, c, 0, 0}, br{x1, 20, 0.5f, c, 0, 0},
        bl{x0, 20, 0.5f, c, 0, 0};
    VertexColourTex* q = v + i * 6;
    q[0] = tl, q[1] = tr, q[2] = br, q[3] = br, q[4] = bl, q[5] = tl;
  }
  auto* l = static_cast<VertexColourTex*>(AllocBatchVertices(pg::PT_LINELIST, nullptr, sizeof(VertexColourTex), 10));
  const int32_t quarter = static_cast<int32_t>(bw) / 4;
  for (int i = 0; i < 5; ++i) {
    const float x = static_cast<float>(quarter * i);
    l[i * 2] = {x, 8, 0.4f, 0xFFFFFFFFu, 0, 0};
    l[i * 2 + 1] = {x, 20, 0.4f, 0xFFFFFFFFu, 0, 0};
  }
}

// The banner's last character: "*" once an object loaded in this process
// carried the mark in its stored sprite word, else a space.
char BannerMark() { return Object_MarkerWord() != 0 ? '*' : ' '; }

void DrawMenu() {
  const float bw = static_cast<float>(BaseWidth());
  const package::Package* p = CurrentPackage();
  DebugOverlay_DrawRect(0, 0, bw, 100, 0xC0000000u);
  DebugOverlay_DrawTextCentred(40, BaseWidth(), 0xFFFFFFFFu, "Vexo Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
                               BannerMark());
  if (p) {
    // The game is named by the project's file name from the header (not the
    // game name, which names the save area); its version is the options'
    // VersionMajor and VersionMinor (the header's version words are not read).
    const package::Game& g = p->game();
    DebugOverlay_DrawTextCentred(54, BaseWidth(), 0xFFFFFFFFu, "Game : %s v%d.%d", g.header.fileName.c_str(),
                                 static_cast<int>(g.options.versionMajor), static_cast<int>(g.options.versionMinor));
  }
  DebugOverlay_DrawText(bw - 80, 80, 1, 1, 0xFFFFFFFFu, "CLOSE", 5);
  if (g_DrawProcess.overlay.flags & kOverlayToggles) {
    DebugOverlay_DrawText(10, 10, 1, 1, 0xFFFFFFFFu,
                          g_DrawProcess.overlay.flags & kOverlayTimer ? "FPS : ON" : "FPS : OFF", 64);
    DebugOverlay_DrawText(10, 30, 1, 1, 0xFFFFFFFFu,
                          g_DrawProcess.overlay.flags & kOverlayAudio ? "AUDIO : ON" : "AUDIO : OFF", 64);
  }
}

}  // namespace

void DebugOverlay_Init() {
  g_DrawProcess.overlay.count = 0;
  g_DrawProcess.overlay.depth = 0;
  g_DrawProcess.overlay.started = false;
  // The flags start as the run's command line (and options.ini) set them.
  g_DrawProcess.overlay.flags = g_Options.overlayFlags;
  DebugOverlay_FontRecord();
  g_DrawProcess.overlay.lineHeight = Box('@')[3] + 2;
}

TextureRecord* DebugOverlay_FontRecord() {
  if (!g_DrawProcess.overlay.fontRecord) g_DrawProcess.overlay.fontRecord = GR_BuiltinTexture_Load(kBuiltinOverlayFont);
  return g_DrawProcess.overlay.fontRecord;
}

void DebugOverlay_FreeFont() {
  GR_TextureRecord_Free(g_DrawProcess.overlay.fontRecord);
  g_DrawProcess.overlay.fontRecord = nullptr;
}

void DebugOverlay_FrameStart() {
  g_DrawProcess.overlay.depth = 0;
  g_DrawProcess.overlay.started = true;
  g_DrawProcess.overlay.frameStart = Now();
  g_DrawProcess.overlay.count = 0;
  g_DrawProcess.overlay.swapsAtStart = g_GfxProcess.counters.textureSwaps;
  g_DrawProcess.overlay.drawsAtStart = g_GfxProcess.counters.drawCalls;
  DebugOverlay_TimingBegin(0xFF000080u, "Total");
}

void DebugOverlay_TimingBegin(uint32_t colour, const char* name) {
  if (!g_DrawProcess.overlay.started) DebugOverlay_FrameStart();
  if (g_DrawProcess.overlay.count >= kOverlaySectionLimit) return;
  TimingSection& s = g_DrawProcess.overlay.sections[g_DrawProcess.overlay.count];
  g_DrawProcess.overlay.stack[g_DrawProcess.overlay.depth++] = g_DrawProcess.overlay.count++;
  s.start = Now();
  s.end = s.start;
  s.colour = colour;
  s.name = name;
}

void DebugOverlay_TimingEnd() {
  if (g_DrawProcess.overlay.depth > 0)
    g_DrawProcess.overlay.sections[g_DrawProcess.overlay.stack[--g_DrawProcess.overlay.depth]].end = Now();
}

void DebugOverlay_Draw() {
  if (!g_DrawProcess.overlay.started) DebugOverlay_FrameStart();
  DebugOverlay_TimingEnd();
  // A frame too short for the clock to see counts as one microsecond, so the
  // rate stays a finite number.
  const int64_t frameTime = std::max<int64_t>(
      1, g_DrawProcess.overlay.sections[0].end - g_DrawProcess.overlay.sections[0].start);
  OverlayFrameStats& st = g_DrawProcess.overlay.stats;
  st.fpsReal = 1000000.0 / static_cast<double>(frameTime);
  st.fps = static_cast<int32_t>(std::min(st.fpsReal, 2147483647.0));
  if (st.frames > 100) {
    st.minimum = std::min(st.minimum, st.fps);
    st.maximum = std::max(st.maximum, st.fps);
    st.average = static_cast<int32_t>((static_cast<int64_t>(st.average) + st.fps) / 2);
  }
  ++st.frames;
  HandleTaps();
  // Every frame ends in the pixel-space set-up, shown or not: the world matrix
  // is left as the identity, blending on and the projection recorded as the
  // overlay's, which the next frame starts from.
  DebugOverlay_Begin();
  if (g_DrawProcess.overlay.flags & kOverlayTimer) {
    DrawTimer();
    DebugOverlay_DrawTextOutlined(
        0, 0, 0xFF000000u, 0xFFFFFFFFu, "%dfps\t\t(%d)(%d)", st.fps,
        static_cast<int>(g_GfxProcess.counters.textureSwaps - g_DrawProcess.overlay.swapsAtStart),
        static_cast<int>(g_GfxProcess.counters.drawCalls - g_DrawProcess.overlay.drawsAtStart));
  }
  if (g_DrawProcess.overlay.flags & kOverlayMenu) DrawMenu();
  // The audio engine draws its views through the overlay's own drawing.
  const AudioServiceTable& audio = AudioServices();
  if ((g_DrawProcess.overlay.flags & kOverlayAudio) && audio.drawDebugView) audio.drawDebugView();
  if ((g_DrawProcess.overlay.flags & kOverlayAudioGroups) && audio.drawSyncGroupView) audio.drawSyncGroupView();
  DebugOverlay_End();
  g_DrawProcess.overlay.started = false;
}

void DebugOverlay_Tap(int32_t x, int32_t y) {
  const int32_t bw = BaseWidth();
  if (!(g_DrawProcess.overlay.flags & kOverlayMenu)) {
    if (Feed(kOpenSequence, 7, x, y)) g_DrawProcess.overlay.flags |= kOverlayMenu;
    return;
  }
  // "CLOSE" hides the bar and the toggles; the tap then counts as a step of
  // the toggle sequence like any other.
  if (x > bw - 80 && x < bw - 16 && y >= 81 && y <= 95)
    g_DrawProcess.overlay.flags &= ~(kOverlayMenu | kOverlayToggles);
  if (g_DrawProcess.overlay.flags & kOverlayToggles) {
    if (x >= 11 && x <= 73 && y >= 11 && y <= 25) g_DrawProcess.overlay.flags ^= kOverlayTimer;
    else if (x > 10 && x < 74 && y > 30 && y < 46) g_DrawProcess.overlay.flags ^= kOverlayAudio;
  } else if (Feed(kToggleSequence, 8, x, y)) {
    g_DrawProcess.overlay.flags |= kOverlayToggles;
  }
}

// Pixel space over the back buffer, (0, 0) the top-left pixel.
void DebugOverlay_Begin() {
  GraphicsFlush();
  int32_t W = 0, H = 0;
  BackBufferSize(&W, &H);
  W = std::max(1, W);
  H = std::max(1, H);
  for (int i = 0; i < 4; ++i)
    g_DrawProcess.overlay.savedStates[i] = g_GfxProcess.renderStates.GetRenderState(kSavedStates[i]);
  GR_3D_GetMatrix(kMatrixView, g_DrawProcess.overlay.savedView);
  GR_3D_GetMatrix(kMatrixProjection, g_DrawProcess.overlay.savedProjection);
  float view[16];
  GR_Matrix_Identity(view);
  // The view centres on a whole pixel so that text and boxes stay on pixel
  // edges, nudged by one W-th and one H-th of a pixel (far less than half a
  // pixel, so no edge moves onto another pixel's centre).
  // NOLINTBEGIN(bugprone-integer-division)
  view[12] = -static_cast<float>(W / 2) - 1.0f / static_cast<float>(W);
  view[13] = -static_cast<float>(H / 2) + 1.0f / static_cast<float>(H);
  // NOLINTEND(bugprone-integer-division)
  view[14] = 16000;
  float projection[16];
  GR_Matrix_BuildOrtho(projection, static_cast<float>(W), -static_cast<float>(H), 1, 32000);
  GR_3D_SetMatrix(kMatrixView, view);
  GR_3D_SetMatrix(kMatrixProjection, projection);
  g_GfxProcess.view.projectionIsOrtho = true;
  g_GfxProcess.view.projectionNear = 1;
  g_GfxProcess.view.projectionFar = 32000;
  for (uint32_t s : kSavedStates) g_GfxProcess.renderStates.SetRenderState(s, 0);
  g_GfxProcess.renderStates.SetRenderState(ERS_ALPHABLEND, 1);
  float world[16];
  GR_Matrix_Identity(world);
  GR_3D_SetMatrix(kMatrixWorld, world);
  // The font is bound from the start, so the frame-rate line's count of
  // texture swaps includes the overlay's own.
  GR_TextureRecord_SetStage(0, DebugOverlay_FontRecord());
}

void DebugOverlay_End() {
  GraphicsFlush();
  GR_TextureRecord_SetStage(0, nullptr);
  for (int i = 0; i < 4; ++i)
    g_GfxProcess.renderStates.SetRenderState(kSavedStates[i], g_DrawProcess.overlay.savedStates[i]);
  g_GfxProcess.renderStates.SetRenderState(ERS_ALPHABLEND, 1);
  GR_3D_SetMatrix(kMatrixProjection, g_DrawProcess.overlay.savedProjection);
  GR_3D_SetMatrix(kMatrixView, g_DrawProcess.overlay.savedView);
}

int32_t DebugOverlay_TextWidth(const char* text, int32_t maxChars) {
  int32_t w = 0;
  for (int32_t i = 0; text && text[i] && i < maxChars; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    if (c >= kDefaultFontFirst && c <= kDefaultFontLast) w += Box(c)[2];
  }
  return w;
}

int32_t DebugOverlay_DrawText(float fx, float fy, float xs, float ys, uint32_t colour, const char* text,
                              int32_t maxChars) {
  if (!text) return 0;
  const float x0 = static_cast<float>(static_cast<int32_t>(fx)), y = static_cast<float>(static_cast<int32_t>(fy));
  float x = x0;
  const uint32_t c = ToVertex(colour);
  pg::Texture* t = FontTexture();
  for (int32_t i = 0; text[i] && i < maxChars; ++i) {
    const int ch = static_cast<unsigned char>(text[i]);
    if (ch == 9) {
      // The next 64-pixel tab stop at or after the pen, which a scaled glyph
      // may leave between pixels or left of the origin.
      x = std::ceil(x / 64.0f) * 64.0f;
      continue;
    }
    if (ch < kDefaultFontFirst || ch > kDefaultFontLast) continue;  // no glyph: nothing drawn, no advance
    const uint8_t* b = Box(ch);
    const float w = b[2] * xs, h = b[3] * ys;
    if (ch != 32) {
      auto* v = static_cast<VertexColourTex*>(AllocBatchVertices(pg::PT_TRIANGLELIST, t, 24, 6));
      const float u0 = b[0] / 256.0f, v0 = b[1] / 128.0f;
      const float u1 = (b[0] + b[2]) / 256.0f, v1 = (b[1] + b[3]) / 128.0f;
      const VertexColourTex tl{x, y, 0.7f, c, u0, v0}, tr{x + w, y, 0.7f, c, u1, v0}, br{x + w, y + h, 0.7f, c, u1, v1},
          bl{x, y + h, 0.7f, c, u0, v1};
      v[0] = tl, v[1] = tr, v[2] = br, v[3] = br, v[4] = bl, v[5] = tl;
    }
    x += w;
  }
  return static_cast<int32_t>(x - x0);
}

namespace {
void Format(char (&buffer)[2048], const char* format, va_list args) {
  std::vsnprintf(buffer, sizeof buffer, format, args);
}
}  // namespace

int32_t DebugOverlay_DrawTextF(float x, float y, uint32_t colour, const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  Format(buffer, format, args);
  va_end(args);
  return DebugOverlay_DrawText(x, y, 1, 1, colour, buffer, 2048);
}

int32_t DebugOverlay_DrawTextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  Format(buffer, format, args);
  va_end(args);
  const float d[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (const auto& o : d) DebugOverlay_DrawText(x + o[0], y + o[1], 1, 1, outline, buffer, 2048);
  return DebugOverlay_DrawText(x, y, 1, 1, colour, buffer, 2048) + 2;
}

int32_t DebugOverlay_DrawTextCentred(float y, int32_t width, uint32_t colour, const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  Format(buffer, format, args);
  va_end(args);
  const int32_t x = (width + 1 - DebugOverlay_TextWidth(buffer, 2048)) / 2;
  return DebugOverlay_DrawText(static_cast<float>(x), y, 1, 1, colour, buffer, 2048);
}

void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t colour) {
  auto* v = static_cast<VertexColourTex*>(
      AllocBatchVertices(pg::PT_TRIANGLESTRIP, nullptr, sizeof(VertexColourTex), 4));
  const uint32_t c = ToVertex(colour);
  v[0] = {x, y, 0.5f, c, 0, 0};
  v[1] = {x + width, y, 0.5f, c, 0, 0};
  v[2] = {x, y + height, 0.5f, c, 0, 0};
  v[3] = {x + width, y + height, 0.5f, c, 0, 0};
}

void DebugOverlay_DumpFPS() {
  if (!g_Console.debug) return;
  const OverlayFrameStats& s = g_DrawProcess.overlay.stats;
  g_Console.debug->Output("---------------------------------------------------------------\n");
  g_Console.debug->Output("minFPS, maxFPS, avgFPS\n");
  g_Console.debug->Output("%d, %d, %d\n", s.minimum, s.maximum, s.average);
  g_Console.debug->Output("---------------------------------------------------------------\n");
}

int32_t DebugOverlay_SectionCount() { return g_DrawProcess.overlay.count; }
const TimingSection* DebugOverlay_Sections() { return g_DrawProcess.overlay.sections; }
uint32_t DebugOverlay_Flags() { return g_DrawProcess.overlay.flags; }
void DebugOverlay_SetFlags(uint32_t flags) { g_DrawProcess.overlay.flags = flags; }
const OverlayFrameStats& DebugOverlay_Stats() { return g_DrawProcess.overlay.stats; }
void DebugOverlay_ResetStats() {
  g_DrawProcess.overlay.stats = OverlayFrameStats{};
  g_DrawProcess.overlay.tapProgress = 0;
}
int32_t DebugOverlay_LineHeight() { return g_DrawProcess.overlay.lineHeight; }
