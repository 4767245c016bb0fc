// The audio debug views drawn on a recording canvas.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "audio_fixture.h"
#include "runner/audio/audio_debug.h"
#include "runner/draw/overlay.h"

using namespace audiotest;

namespace {

struct Recorder : AudioDebugCanvas {
  struct Op {
    char kind;  // 't' text, 'r' rectangle, 'l' line
    float x, y;
    std::string text;
    uint32_t colour1 = 0, colour2 = 0;  // a rectangle's or line's colour is colour1
  };
  std::vector<Op> ops;
  float TextWidth(const char* text) override { return 10.0f * static_cast<float>(std::strlen(text)); }
  float LineHeight() override { return 12.0f; }
  void TextOutlined(float x, float y, const char* text, uint32_t colour1, uint32_t colour2) override {
    ops.push_back({'t', x, y, text, colour1, colour2});
  }
  void FillRect(float x, float y, float, float, uint32_t colour) override { ops.push_back({'r', x, y, "", colour}); }
  void Line(float x, float y, float, float, uint32_t colour) override { ops.push_back({'l', x, y, "", colour}); }
  int Count(char kind) const {
    int n = 0;
    for (const Op& o : ops) n += o.kind == kind;
    return n;
  }
};

class DebugViewTest : public AudioTest {};

TEST_F(DebugViewTest, EmptyWithNothingPlaying) {
  Start({{"snd", 101, "s.wav", 1, 0, SineWav(8000, 1, 440, 0.5)}}, AudioDeviceMode::Loopback);
  Recorder r;
  AudioDebug_Draw(r);
  EXPECT_TRUE(r.ops.empty());
  // The switches replace the overlay's whole flag word (the frame timer here).
  DebugOverlay_SetFlags(kOverlayTimer);
  Audio_Debug(1);
  EXPECT_EQ(DebugOverlay_Flags(), kOverlayAudio);
  Audio_SyncGroupDebug(-1);
  EXPECT_EQ(DebugOverlay_Flags(), 0u);
}

TEST_F(DebugViewTest, OneRowPerPlayingSourceWithItsQueuedBuffers) {
  const int32_t block = AddBuffer(std::vector<uint8_t>(8000, 0x90));
  Start({{"snd", 101, "s.wav", 1, 0, SineWav(8000, 1, 440, 0.5)}}, AudioDeviceMode::Loopback);
  const int32_t q = Audio_CreatePlayQueue(1, 8000, 0);
  for (int i = 0; i < 3; ++i) Audio_QueueSound(q, block, 0, 0);
  Audio_PlaySimpleSound(q, 1, 0);
  Audio_PlaySimpleSound(0, 1, 0);
  Render(1000);
  Recorder r;
  AudioDebug_Draw(r);
  EXPECT_EQ(r.Count('r'), 4);  // three queued blocks, and the sound's one buffer
  // The play mark needs the source's current buffer; this library reports
  // none for a queue's source, so only the sound's row has one.
  EXPECT_GE(r.Count('l'), 1);
  // Rows start at y 100 and go down a line at a time; w8 = 80, w3 = 30, w5 = 50.
  EXPECT_EQ(r.ops[0].y, 100);
  EXPECT_EQ(r.ops[0].x, 10);
  const float firstBox = 10 + 80 + 80 + 30 + 30 + 50 + 80;
  int boxes = 0;
  for (const auto& o : r.ops) {
    if (o.kind == 'r' && o.y == 100) {
      EXPECT_EQ(o.x, firstBox + 105.0f * static_cast<float>(boxes++));
    }
    if (o.kind == 'l') {
      EXPECT_GT(o.x, firstBox);  // moved into the first box as it plays
      EXPECT_LT(o.x, firstBox + 100);
    }
  }
  EXPECT_EQ(boxes, 3);
  // The row's values at their columns, then each box's number; the colours
  // in the order the overlay takes them.
  std::vector<std::pair<float, std::string>> row;
  for (const auto& o : r.ops) {
    if (o.y != 100) continue;
    if (o.kind == 't') {
      row.emplace_back(o.x, o.text);
      const bool boxNumber = o.x > firstBox;
      EXPECT_EQ(o.colour1, 0x0FF00000u) << o.text;
      EXPECT_EQ(o.colour2, boxNumber ? 0xFF0000FFu : 0xFFFFFFFFu) << o.text;
    } else {
      EXPECT_EQ(o.colour1, o.kind == 'r' ? 0xFFFFFFFFu : 0xFF0000FFu) << o.kind;
    }
  }
  ASSERT_EQ(row.size(), 9u);
  const float columns[] = {10, 90, 170, 200, 230, 280};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(row[k].first, columns[k]) << k;
  EXPECT_EQ(row[3].second, "3");        // queued
  EXPECT_EQ(row[4].second, "65536");    // gain 1 x 65536
  EXPECT_EQ(row[5].second.size(), 8u);  // the sample offset, eight hex digits
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(row[6 + k].first, firstBox + 105.0f * static_cast<float>(k) + 40) << k;
    EXPECT_EQ(row[6 + k].second, std::to_string(k));
  }
  EXPECT_TRUE(std::any_of(r.ops.begin(), r.ops.end(), [](const auto& o) { return o.y == 112 && o.kind == 'r'; }));
}

TEST_F(DebugViewTest, SyncGroupView) {
  Start({{"snd_m", 102, "", 1, 0, ReadFixture("sine_mono_22050.ogg")}}, AudioDeviceMode::Loopback);
  const int32_t g = Audio_CreateSyncGroup(true);
  Audio_PlayInSyncGroup(g, 0);
  Audio_SyncGroupDebug(g);
  EXPECT_EQ(DebugOverlay_Flags(), kOverlayAudioGroups);
  Recorder r;
  Audio_DrawSyncDebug(r);
  ASSERT_FALSE(r.ops.empty());
  EXPECT_EQ(r.ops[0].text, "Audio Sync Debug 0, 1 channels, 0 fails");
  EXPECT_EQ(r.ops.back().text.rfind("Channel 0 : ", 0), 0u);

  // Once started: a bar per queued buffer with its count, and the member's
  // line with its sound's facts and the group position within its length.
  Audio_StartSyncGroup(g);
  Recorder started;
  for (int i = 0; i < 200 && started.Count('r') == 0; ++i) {
    Render(2048);
    usleep(20000);
    started.ops.clear();
    Audio_DrawSyncDebug(started);
  }
  // The header, the bars, the count and one member (the worker may be
  // between taking a buffer back and queueing it again: one bar, or two).
  const int bars = started.Count('r');
  ASSERT_GE(bars, 1);
  ASSERT_LE(bars, 2);
  ASSERT_EQ(started.ops.size(), static_cast<size_t>(bars) + 3);
  EXPECT_EQ(started.ops[1 + bars].text, std::to_string(bars) + " buffers queued");
  const std::string line = started.ops.back().text;
  long long total = 0, synclen = 0, within = 0;
  int channels = 0, rate = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "Channel 0 : snd_m : %lld bytes %d channels %d hz synclen %lld (%lld)", &total,
                        &channels, &rate, &synclen, &within),
            5)
      << line;
  EXPECT_GT(total, 0);
  EXPECT_EQ(synclen, total);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(rate, 22050);
  EXPECT_GE(within, 0);
  EXPECT_LT(within, total);
  Audio_DestroySyncGroup(g);
}

}  // namespace
