// The debug overlay: timed sections of each frame drawn as coloured bars,
// the frame-rate line, a menu bar opened by a sequence of taps, and the
// frame-rate statistics logged at shutdown. Its text uses the built-in
// bitmap font it shares with the default text font.
#pragma once

#include <cstdint>

// Bits of the overlay flag word.
enum DebugOverlayBits : uint32_t {
  kOverlayMenu = 1,
  kOverlayTimer = 2,
  kOverlayToggles = 8,
  kOverlayAudio = 16,
  kOverlayAudioGroups = 32,
};

inline constexpr int32_t kOverlaySectionLimit = 1024;
inline constexpr double kOverlayTimeSpan = 66666.664;  // microseconds across the base width

struct TimingSection {
  int64_t start = 0, end = 0;
  uint32_t colour = 0;
  const char* name = nullptr;
};

struct OverlayFrameStats {
  int32_t minimum = 2147483647;
  int32_t maximum = -2147483647 - 1;
  int32_t average = 30;
  int32_t frames = 0;
  double fpsReal = 0;
  int32_t fps = 0;
};

struct TextureRecord;

void DebugOverlay_Init();
// The font's texture record (built-in texture 15), loaded on first need;
// freed by DebugOverlay_FreeFont while the device still exists.
TextureRecord* DebugOverlay_FontRecord();
void DebugOverlay_FreeFont();
void DebugOverlay_FrameStart();
void DebugOverlay_TimingBegin(uint32_t colour, const char* name);
void DebugOverlay_TimingEnd();
void DebugOverlay_Draw();
void DebugOverlay_Begin();
void DebugOverlay_End();
int32_t DebugOverlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                              int32_t maxChars);
int32_t DebugOverlay_DrawTextF(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t DebugOverlay_DrawTextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int32_t DebugOverlay_DrawTextCentred(float y, int32_t width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t DebugOverlay_TextWidth(const char* text, int32_t maxChars);
void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t colour);
void DebugOverlay_DumpFPS();
// Feeds one tap at game coordinates to the menu logic.
void DebugOverlay_Tap(int32_t x, int32_t y);

// A timed section of the overlay's bar for the life of the object.
class OverlayTimedSection {
 public:
  OverlayTimedSection(uint32_t colour, const char* name) { DebugOverlay_TimingBegin(colour, name); }
  ~OverlayTimedSection() { DebugOverlay_TimingEnd(); }
  OverlayTimedSection(const OverlayTimedSection&) = delete;
  OverlayTimedSection& operator=(const OverlayTimedSection&) = delete;
};
// The bar of text drawn by draw_text and its kin.
inline constexpr uint32_t kOverlayTextColour = 0xFFFF00;

// Introspection for tests.
uint32_t DebugOverlay_Flags();
void DebugOverlay_SetFlags(uint32_t flags);
int32_t DebugOverlay_SectionCount();
const TimingSection* DebugOverlay_Sections();
const OverlayFrameStats& DebugOverlay_Stats();
void DebugOverlay_ResetStats();
int32_t DebugOverlay_LineHeight();
