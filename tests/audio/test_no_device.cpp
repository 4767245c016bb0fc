// A machine without a sound device: the engine plays to a silent output, says
// so once, and its error log stays within its cap.
#include <AL/al.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio_fixture.h"

using namespace audiotest;

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class NoDeviceTest : public AudioTest {
 protected:
  void SetUp() override {
    // No OpenAL back end at all: the default device cannot open. Set before
    // the first OpenAL call of this process, which reads it once.
    setenv("ALSOFT_DRIVERS", "none", 1);
    AudioTest::SetUp();
  }
};

TEST_F(NoDeviceTest, SoundsPlayToTheSilentOutputAndEndInRealTime) {
  Start({{"snd_short", 101, "short.wav", 1.0f, 0, SineWav(8000, 0.2, 440, 0.5)}});
  EXPECT_TRUE(AudioDevice_IsSilentOutput());
  const int32_t voice = Audio_PlaySimpleSound(0, 1, 0);
  ASSERT_GT(voice, 0);
  EXPECT_TRUE(Audio_IsPlaying(voice));
  // The silent output consumes samples like a device: a 0.2 s sound ends.
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SoundTick();
    ended = !Audio_IsPlaying(voice);
  }
  EXPECT_TRUE(ended) << "the sound never finished on the silent output";
  EXPECT_EQ(Count(console.text, "no sound device opens"), 1u) << console.text;
  EXPECT_EQ(Count(console.text, "OpenAL error"), 0u) << console.text;

  // Opening again (a restart) works without a second notice.
  LegacySound_Quit();
  EXPECT_FALSE(AudioDevice_IsOpen());
  LegacySound_Init();
  EXPECT_TRUE(AudioDevice_IsSilentOutput());
  EXPECT_EQ(Count(console.text, "no sound device opens"), 1u) << console.text;
}

// The program's start opens the device on a thread of its own while it goes
// on: what the opening says reaches the debug console only once the start
// waits for it, and sounds then play as after an opening in one go.
TEST_F(NoDeviceTest, DeviceOpenedBesideTheStartPlaysOnceWaitedFor) {
  size_t notices = 0;
  Start({{"snd_short", 101, "short.wav", 1.0f, 0, SineWav(8000, 0.2, 440, 0.5)}}, AudioDeviceMode::Default, {},
        [&] { notices = Count(console.text, "no sound device opens"); });
  EXPECT_EQ(notices, 0u) << "the opening thread wrote to the console";
  EXPECT_EQ(Count(console.text, "no sound device opens"), 1u) << console.text;
  EXPECT_TRUE(AudioDevice_IsSilentOutput());
  const int32_t voice = Audio_PlaySimpleSound(0, 1, 0);
  ASSERT_GT(voice, 0);
  EXPECT_TRUE(Audio_IsPlaying(voice));
  // Quit waits for an opening still under way before it closes the device.
  LegacySound_Quit();
  LegacySound_StartInit();
  LegacySound_Quit();
  EXPECT_FALSE(AudioDevice_IsOpen());
}

TEST_F(NoDeviceTest, ErrorsEveryFrameStopAtTheCap) {
  Start({{"snd_short", 101, "short.wav", 1.0f, 0, SineWav(8000, 0.2, 440, 0.5)}});
  console.text.clear();
  for (int frame = 0; frame < 500; ++frame) {
    alSourcePlay(0xFFFFFFF0u);  // no such source: an error for the tick to find
    SoundTick();
  }
  EXPECT_EQ(Count(console.text, "further errors are not logged"), 1u) << console.text;
  EXPECT_LE(Count(console.text, "OpenAL error"), 34u) << console.text;
}

}  // namespace
