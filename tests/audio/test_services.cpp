// The engine on the runner's real buffers, maps and asynchronous list.
#include "audio_fixture.h"

using namespace audiotest;

namespace {

class ServicesTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    Start({}, AudioDeviceMode::Loopback);
  }
};

TEST_F(ServicesTest, BufferSoundsHoldTheirBufferAndQueuesPostEvent74) {
  const int32_t buffer = Buffer_Create(8820, 1 /* grow */, 1);
  IBuffer* b = Buffer_Lookup(buffer);
  ASSERT_NE(b, nullptr);
  std::vector<int16_t> samples(4410, 6000);
  // 4410 samples of 2 bytes are 8820 bytes, exactly the size the buffer was created with, so the
  // used size can be checked before any of it is queued.
  b->WriteBytes(samples.data(), 2, 4410);
  ASSERT_EQ(b->GetUsedSize(), 8820);

  const int32_t q = Audio_CreatePlayQueue(4, 44100, 0);
  ASSERT_GE(Audio_QueueSound(q, buffer, 0, 0), 400001);
  EXPECT_EQ(b->InUse(), 1);
  Audio_PlaySimpleSound(q, 1, 0);
  Render(4410);
  Render(4410);
  // Queueing took the use count to 1; it is checked again after both renders and this tick, by
  // when the queue must have let go of the buffer.
  Audio_Tick();
  EXPECT_EQ(b->InUse(), 0);

  HTTP_REQ_CONTEXT* posted = Async_Head();
  ASSERT_NE(posted, nullptr);
  int32_t map = -1;
  EXPECT_EQ(posted->result(posted, posted->userData, &map), 74);
  EXPECT_EQ(MapNumber(map, "queue_id"), q);
  EXPECT_EQ(MapNumber(map, "buffer_id"), buffer);
  EXPECT_EQ(MapNumber(map, "queue_shutdown"), 0);
}

}  // namespace
