// The offline achievement cache file, the pause flag of the service hook and
// the queued script callbacks.
#include "runner/services/achievement_cache.h"
#include "runner/services/device_builtins.h"
#include "runner/world/script_list.h"
#include "tests/services/steam_fixture.h"

namespace {

std::vector<uint8_t> Record(uint32_t kind, const std::string& name, uint32_t value) {
  std::vector<uint8_t> b;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(kind >> (8 * i)));
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return b;
}

class AchievementCacheTest : public ::testing::Test {
 protected:
  AchievementCacheTest() : area("achievement_cache") {}
  void SetUp() override {
    m_debug = g_Console.debug;
    g_Console.debug = &debug;
    AchievementCache_Clear();
  }
  void TearDown() override {
    AchievementCache_Clear();
    Achievements_SetAvailable(false);
    Services_SetPaused(false);
    g_Console.debug = m_debug;
  }
  void WriteCache(const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(LoadSave_WriteFile(AchievementCache_FileName(), bytes.data(), bytes.size()));
  }
  std::vector<uint8_t> ReadCache() {
    std::vector<uint8_t> bytes;
    LoadSave_ReadSaveFile(AchievementCache_FileName(), bytes);
    return bytes;
  }

  TempSaveArea area;
  CaptureConsole debug;

 private:
  tagIConsole* m_debug = nullptr;
};

TEST_F(AchievementCacheTest, LoadsRecordsInFileOrderAndWritesThemBack) {
  EXPECT_EQ(AchievementCache_FileName(), "playerachievementcache.dat");
  std::vector<uint8_t> file = Record(1, "first", 7);
  const auto empty = Record(2, "", 0x40200000);  // 2.5f
  EXPECT_EQ(empty.size(), 9u);
  file.insert(file.end(), empty.begin(), empty.end());
  const auto third = Record(3, "third", 0xFFFFFFFF);
  file.insert(file.end(), third.begin(), third.end());
  WriteCache(file);

  AchievementCache_Load();
  const auto entries = AchievementCache_Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "first");
  EXPECT_EQ(entries[1].kind, 2u);
  EXPECT_EQ(entries[1].value, 0x40200000u);
  EXPECT_EQ(entries[2].value, 0xFFFFFFFFu);
  EXPECT_EQ(ReadCache(), file);

  // On this platform the pump never hands a post over.
  for (int frame = 0; frame < 5; ++frame) Vexo_Update();
  EXPECT_EQ(AchievementCache_Entries().size(), 3u);
  EXPECT_EQ(AchievementCache_State(), 0);
}

TEST_F(AchievementCacheTest, ADamagedTailIsDroppedWithoutReadingPastTheEnd) {
  const auto good = Record(1, "kept", 1);
  for (const std::vector<uint8_t>& tail : {std::vector<uint8_t>{1, 0, 0}, std::vector<uint8_t>{1, 0, 0, 0, 'n', 'o'},
                                           std::vector<uint8_t>{1, 0, 0, 0, 'x', 0, 5}}) {
    AchievementCache_Clear();
    std::vector<uint8_t> file = good;
    file.insert(file.end(), tail.begin(), tail.end());
    WriteCache(file);
    debug.text.clear();
    AchievementCache_Load();
    const auto entries = AchievementCache_Entries();
    ASSERT_EQ(entries.size(), 1u) << tail.size();
    EXPECT_EQ(entries[0].name, "kept");
    EXPECT_NE(debug.text.find("damaged record at byte 13 dropped"), std::string::npos) << debug.text;
  }
}

TEST_F(AchievementCacheTest, AnEmptyListLeavesTheFileAloneAndTheLimitHolds) {
  WriteCache(Record(1, "old", 1));
  AchievementCache_Clear();
  Vexo_Shutdown();
  EXPECT_EQ(ReadCache(), Record(1, "old", 1));

  AchievementCache_Clear();
  for (int i = 0; i < 2049; ++i) AchievementCache_Add(1, "a", static_cast<uint32_t>(i));
  EXPECT_EQ(AchievementCache_Entries().size(), 2049u);
  AchievementCache_Add(1, "refused", 0);
  EXPECT_EQ(AchievementCache_Entries().size(), 2049u);
  EXPECT_EQ(ReadCache().size(), 2049u * 10);
}

TEST_F(AchievementCacheTest, APauseRequestPausesExactlyTheNextFrame) {
  OS_RequestPauseEvent();
  OS_RequestPauseEvent();
  Vexo_Update();
  EXPECT_TRUE(Services_Paused());
  Vexo_Update();
  EXPECT_FALSE(Services_Paused());
  EXPECT_EQ(debug.text, "Pause event has been registered for this frame\nPause event has been unregistered\n");

  debug.text.clear();
  OS_RequestPauseEvent();
  Vexo_Update();
  OS_RequestPauseEvent();
  Vexo_Update();
  EXPECT_EQ(debug.text,
            "Pause event has been registered for this frame\nPause event has been registered for this frame\n");
}

std::vector<double> g_called;
RValue* RecordArgs(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  for (int i = 0; i < argc; ++i) g_called.push_back(args[i]->real);
  return result;
}

TEST_F(AchievementCacheTest, QueuedCallbacksSkipValuesThatNameNoScript) {
  ProcessQueuedCallbacks();  // no queue: nothing to do
  const int32_t script = 0;
  Script_Set(script, new CScript("scr_callback"));
  Script_SetFunction(script, RecordArgs);
  const int32_t queue = DsQueueCreate();
  DsQueueEnqueueValues(queue, 7, -1.0, nullptr, static_cast<double>(script), nullptr, 2.0, nullptr, 10.0, nullptr, 20.0,
                       nullptr, static_cast<double>(script), nullptr, 0.0, nullptr);
  Services_SetCallbackQueue(queue);
  g_called.clear();
  ProcessQueuedCallbacks();
  Services_SetCallbackQueue(-1);
  Script_FreeAll();
  EXPECT_EQ(g_called, (std::vector<double>{10, 20}));
  EXPECT_EQ(DsQueueSize(queue), 0);
  Ds_DestroyAll();
}

}  // namespace
