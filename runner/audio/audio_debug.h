// The audio views of the runner's on-screen debug overlay: one row per
// playing source of the voice pool (flag 16), and the sync-group view
// (flag 32), which Audio_DrawSyncDebug hands to the Ogg manager.
#pragma once

#include <cstdint>

// What the overlay gives the views to draw with, in its font.
class AudioDebugCanvas {
 public:
  virtual ~AudioDebugCanvas() = default;
  virtual float TextWidth(const char* text) = 0;  // no wrap limit
  virtual float LineHeight() = 0;
  virtual void TextOutlined(float x, float y, const char* text, uint32_t colour1, uint32_t colour2) = 0;
  virtual void FillRect(float x, float y, float w, float h, uint32_t colour) = 0;
  virtual void Line(float x1, float y1, float x2, float y2, uint32_t colour) = 0;
};

void AudioDebug_Draw(AudioDebugCanvas& canvas);
void Audio_DrawSyncDebug(AudioDebugCanvas& canvas);

// The two views drawn with the overlay's font and rectangles, in its pixel
// space (the audio service table's entries the overlay calls).
void AudioDebug_DrawOnOverlay();
void Audio_DrawSyncDebugOnOverlay();
