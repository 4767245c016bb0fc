/*
 * Draws two live views of the sound engine, one of the voice pool and one of a sync group.
 * OverlayCanvas turns the views' drawing calls into debug overlay calls, so the drawing functions
 * know only the AudioDebugCanvas interface. AudioDebug_Draw asks OpenAL about the pool's sources,
 * while the sync view goes through the engine to COggAudio, which owns the groups. Nothing is kept
 * between calls: the figures are read again on each draw.
 */
#include "runner/audio/audio_debug.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "runner/audio/voice_engine.h"
#include "runner/audio/ogg_audio.h"
#include "runner/draw/overlay.h"

namespace {

constexpr uint32_t kTextColour1 = 0x0FF00000;
constexpr uint32_t kTextColour2 = 0xFFFFFFFF;
constexpr uint32_t kBoxColour = 0xFFFFFFFF;
constexpr uint32_t kMarkColour = 0xFF0000FF;

// The format must take exactly one long long; text beyond 63 characters is cut off.
void Text(AudioDebugCanvas& c, float x, float y, const char* format, long long value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  c.TextOutlined(x, y, text, kTextColour1, kTextColour2);
}

// The overlay's text and rectangles, in its pixel space.
class OverlayCanvas final : public AudioDebugCanvas {
 public:
  float TextWidth(const char* text) override {
    // The largest possible wrap width makes the overlay measure the text as a single line.
    return static_cast<float>(DebugOverlay_TextWidth(text, std::numeric_limits<int32_t>::max()));
  }
  float LineHeight() override { return static_cast<float>(DebugOverlay_LineHeight()); }
  // The first colour word outlines the text, the second fills it.
  void TextOutlined(float x, float y, const char* text, uint32_t colour1, uint32_t colour2) override {
    // Passing the text through "%s" keeps a percent sign in it, say from a sound's name, from
    // being read as a format.
    DebugOverlay_DrawTextOutlined(x, y, colour1, colour2, "%s", text);
  }
  void FillRect(float x, float y, float w, float h, uint32_t colour) override {
    DebugOverlay_DrawRect(x, y, w, h, colour);
  }
  // The views draw upright lines only: a rectangle one pixel wide.
  void Line(float x1, float y1, float x2, float y2, uint32_t colour) override {
    // An upright line has no width of its own, so it is raised to one pixel: (50, 100) to (50,
    // 116) becomes a 1 by 16 rectangle. Taking the smaller x and y lets the ends come in either
    // order.
    DebugOverlay_DrawRect(std::min(x1, x2), std::min(y1, y2), std::max(1.0f, std::abs(x2 - x1)), std::abs(y2 - y1),
                          colour);
  }
};

}  // namespace

void AudioDebug_DrawOnOverlay() {
  OverlayCanvas canvas;
  AudioDebug_Draw(canvas);
}

void Audio_DrawSyncDebugOnOverlay() {
  OverlayCanvas canvas;
  Audio_DrawSyncDebug(canvas);
}

void AudioDebug_Draw(AudioDebugCanvas& c) {
  // Columns are measured in the letter M, so they widen with the overlay's font.
  const float w3 = c.TextWidth("MMM"), w5 = c.TextWidth("MMMMM"), w8 = c.TextWidth("MMMMMMMM");
  float y = 100;
  AudioEngine& e = Audio_Engine();
  for (int32_t i = 0; i < e.poolSize && static_cast<size_t>(i) < e.sources.size(); ++i) {
    const ALuint s = e.sources[static_cast<size_t>(i)];
    // These values stand when no buffer is bound; the size of 0 then keeps the position mark from
    // being drawn and from dividing by zero.
    ALint state = 0, queued = 0, processed = 0, buffer = 0, size = 0, offset = 0, bits = 16, channels = 1;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    // A skipped source leaves y alone, so rows close up and a row's place does not tell the pool
    // index; the first column shows the OpenAL name instead.
    if (state != AL_PLAYING) continue;
    float gain = 0;
    alGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
    alGetSourcei(s, AL_BUFFER, &buffer);
    alGetSourcef(s, AL_GAIN, &gain);
    alGetSourcei(s, AL_SAMPLE_OFFSET, &offset);
    if (buffer) {
      alGetBufferi(static_cast<ALuint>(buffer), AL_SIZE, &size);
      alGetBufferi(static_cast<ALuint>(buffer), AL_BITS, &bits);
      alGetBufferi(static_cast<ALuint>(buffer), AL_CHANNELS, &channels);
    }
    const float x1 = 10 + w8, x2 = x1 + w8, x3 = x2 + w3, x4 = x3 + w3, x5 = x4 + w5, x6 = x5 + w8;
    Text(c, 10, y, "%lld", s);
    Text(c, x1, y, "%lld", buffer);
    Text(c, x2, y, "%lld", processed);
    Text(c, x3, y, "%lld", queued);
    // The gain is shown in 1/65536 steps: 0.5 prints as 32768.
    Text(c, x4, y, "%lld", static_cast<int32_t>(gain * 65536.0f));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(offset));
    c.TextOutlined(x5, y, hex, kTextColour1, kTextColour2);
    float x = x6;
    for (ALint q = 0; q < queued; ++q) {
      c.FillRect(x, y, 100, c.LineHeight(), kBoxColour);
      char n[16];
      std::snprintf(n, sizeof n, "%d", q);
      c.TextOutlined(x + 40, y, n, kTextColour1, kMarkColour);
      // Only the first box gets a mark, placed by the share of the buffer's bytes already played.
      // For 16-bit stereo in 176400 bytes, an offset of 22050 gives 22050 * 100 * 2 * 2 / 176400 =
      // 50, the middle of the box.
      if (q == 0 && size > 0) {
        // NOLINTNEXTLINE(bugprone-integer-division): a sample takes whole bytes
        const float mark = x + static_cast<float>(offset) * 100.0f * static_cast<float>(bits / 8) *
                                   static_cast<float>(channels) / static_cast<float>(size);
        c.Line(mark, y, mark, y + c.LineHeight(), kMarkColour);
      }
      x += 105;
    }
    y += c.LineHeight();
  }
}

void Audio_DrawSyncDebug(AudioDebugCanvas& c) {
  AudioEngine& e = Audio_Engine();
  if (e.ogg) e.ogg->DrawSyncDebug(c);
}

void COggAudio::DrawSyncDebug(AudioDebugCanvas& c) {
  OggSyncGroup* g = SyncGroup(debugSyncGroup_);
  if (!g) return;
  ALint state = 0, queued = 0;
  alGetSourcei(g->Source(), AL_SOURCE_STATE, &state);
  alGetSourcei(g->Source(), AL_BUFFERS_QUEUED, &queued);
  // One colour serves the whole view and tells the source's state: playing, paused or anything
  // else.
  const uint32_t colour = state == AL_PLAYING ? 0xFF00FF00 : state == AL_PAUSED ? 0xFF00FFFF : 0xFF0000FF;
  float y = 100;
  char line[512];
  std::snprintf(line, sizeof line, "Audio Sync Debug %d, %d channels, %d fails", debugSyncGroup_, g->MembersAdded(),
                g->Restarts());
  c.TextOutlined(10, y, line, colour, kTextColour2);
  y += c.LineHeight();
  for (ALint q = 0; q < queued; ++q) c.FillRect(10 + 105.0f * static_cast<float>(q), y, 100, c.LineHeight(), colour);
  std::snprintf(line, sizeof line, "%d buffers queued", queued);
  // The label follows the last box: with 3 buffers it starts at 10 + 315 = 325.
  c.TextOutlined(10 + 105.0f * static_cast<float>(queued), y, line, colour, kTextColour2);
  y += c.LineHeight();
  const std::vector<OggSyncGroup::MemberInfo> infos = g->MemberInfos();
  const int64_t position = g->GroupPosition();
  for (int32_t j = 0; j < g->MembersAdded(); ++j) {
    // The list of infos can be shorter than the count of members; a member without one is shown as
    // NULL with zeros.
    const OggSyncGroup::MemberInfo* info = static_cast<size_t>(j) < infos.size() ? &infos[j] : nullptr;
    const long long total = info ? static_cast<long long>(info->totalSamples) : 0;
    // The group's position is wrapped into the member's own length: 250 in a length of 100 shows
    // 50. A length of 0 skips the division.
    std::snprintf(line, sizeof line, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", j,
                  info ? info->name.c_str() : "NULL", total, info ? info->channels : 0, info ? info->rate : 0, total,
                  total > 0 ? static_cast<long long>(position % total) : 0LL);
    c.TextOutlined(10, y, line, colour, kTextColour2);
    y += c.LineHeight();
  }
}
