// The audio debug views in the program: a package built with the package
// builder holds one looping sound and an object whose first Step event plays
// it and switches on one of the views (audio_debug or audio_sync_group_debug
// on a new sync group) or none. The program runs it with -headless on the
// recording device, and the frames after it hold the view drawn by the debug
// overlay, in the overlay's font and rectangles, from y 100 down; without a
// view the overlay draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner/draw/overlay.h"
#include "tests/audio/audio_fixture.h"
#include "tests/support/program_test.h"

namespace {

namespace pg = platform::gfx;

enum class View { None, Voices, SyncGroup };
View g_view = View::None;
int g_steps = 0;

void StepEvent(CInstance* self, CInstance*) {
  if (g_steps++ > 0) return;
  CallBuiltin("audio_play_sound", {0, 1, 1}, self);
  if (g_view == View::Voices) CallBuiltin("audio_debug", {1}, self);
  if (g_view == View::SyncGroup) {
    const double group = CallBuiltin("audio_create_sync_group", {1}, self);
    CallBuiltin("audio_sync_group_debug", {group}, self);
  }
}
ScriptLink g_scripts[] = {{"ksc_Object_obj_sound_Step_0", nullptr, StepEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

package::Game SoundGame() {
  static const std::vector<uint8_t> tone = audiotest::SineWav(22050, 1, 440, 0.5);
  package::Game game = programrun::OneStepperGame("sound");
  game.options.SetSwitch(package::kOptNewAudio, true);
  game.sounds = {package::Sound{"snd_tone", 101, ".wav", "tone.wav", 0, 1.0f, 1.0f, 0, 0}};
  game.audioGroups = {package::AudioGroup{"audiogroup_default"}};
  game.audio = {package::AudioData{tone}};
  return game;
}

// The glyphs the overlay draws for a text (spaces advance only).
size_t Glyphs(const std::string& text) { return text.size() - std::count(text.begin(), text.end(), ' '); }

class AudioProgramDebugViews : public ProgramTest {
 protected:
  void Run(View view) {
    g_view = view;
    g_steps = 0;
    DebugOverlay_SetFlags(0);  // the overlay keeps its views over runs in one process
    StartProgram(SoundGame(), &g_descriptor);
    if (HasFatalFailure()) return;
    for (int tick = 0; tick < 4; ++tick) programrun::Tick();
    ASSERT_GT(g_steps, 1) << "the Step event ran in the frames before the last";
    ASSERT_NE(programrun::Recording(), nullptr) << "a -headless run draws on the recording device";
  }
};

TEST_F(AudioProgramDebugViews, WithoutAViewTheOverlayDrawsNothing) {
  Run(View::None);
  const OverlayDraws f = programrun::LastFrameDraws();
  EXPECT_TRUE(f.text.empty());
  EXPECT_TRUE(f.untextured.empty());
}

TEST_F(AudioProgramDebugViews, TheVoiceViewShowsTheSoundsRowWithItsBuffer) {
  Run(View::Voices);
  EXPECT_EQ(DebugOverlay_Flags(), kOverlayAudio);
  const OverlayDraws f = programrun::LastFrameDraws();
  // The row's numbers, outlined: each glyph is drawn a pixel off round it
  // first, so the row's text starts a pixel above it.
  ASSERT_FALSE(f.text.empty());
  EXPECT_EQ(BoxOf(f.text).top, 99);
  // The playing sound's one queued buffer: a box 100 wide and one line high
  // from the sixth column on, then the play mark, a pixel wide, inside it.
  auto width = [](const char* text) { return static_cast<float>(DebugOverlay_TextWidth(text, 64)); };
  const float w3 = width("MMM"), w5 = width("MMMMM"), w8 = width("MMMMMMMM");
  const float x6 = 10 + w8 + w8 + w3 + w3 + w5 + w8, line = static_cast<float>(DebugOverlay_LineHeight());
  ASSERT_EQ(f.untextured.size(), 2u);
  const DrawnBox box = BoxOf(f.untextured[0]), mark = BoxOf(f.untextured[1]);
  EXPECT_EQ(box.left, x6);
  EXPECT_EQ(box.right, x6 + 100);
  EXPECT_EQ(box.top, 100);
  EXPECT_EQ(box.bottom, 100 + line);
  EXPECT_EQ(mark.right - mark.left, 1);
  EXPECT_GE(mark.left, box.left);
  EXPECT_LT(mark.right, box.right);
  EXPECT_EQ(mark.top, 100);
  EXPECT_EQ(mark.bottom, 100 + line);
}

TEST_F(AudioProgramDebugViews, TheSyncGroupViewShowsTheGroupsHeaderAndQueue) {
  Run(View::SyncGroup);
  EXPECT_EQ(DebugOverlay_Flags(), kOverlayAudioGroups);
  const OverlayDraws f = programrun::LastFrameDraws();
  // Two lines, each glyph a quad (six vertices) drawn five times: four
  // outlines in the colour of a group that is not playing, then the text in
  // white.
  const size_t glyphs = Glyphs("Audio Sync Debug 0, 0 channels, 0 fails") + Glyphs("0 buffers queued");
  ASSERT_EQ(f.text.size(), 5 * 6 * glyphs);
  const size_t red = std::count_if(f.text.begin(), f.text.end(),
                                   [](const Corner& c) { return c.colour == 0xFFFF0000u; });
  EXPECT_EQ(red, 4 * 6 * glyphs);
  EXPECT_EQ(BoxOf(f.text).top, 99);
  EXPECT_TRUE(f.untextured.empty()) << "no buffer queued for the group";
}

}  // namespace
