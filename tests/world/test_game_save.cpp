// Saved games: round trips through buffers and files, and saved games that
// must not load (truncated, corrupt, out-of-range indices) leaving the running
// game exactly as it was.
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "runner/core/builtin_vars.h"
#include "runner/data/buffer.h"
#include "runner/files/paths.h"
#include "runner/shell/run_state.h"
#include "runner/shell/services/physics.h"
#include "runner/shell/timing.h"
#include "runner/world/frame.h"
#include "runner/world/game_group.h"
#include "runner/world/game_save.h"
#include "runner/world/world_lifetime.h"
#include "tests/support/capture_console.h"
#include "world_fixture.h"

using namespace wt;

namespace {

class GameSave : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    while (GameLoad_ProcessQueued()) {
    }
    Obj(0, "player");
    Obj(1, "crate");
    Room(0, {{0, 100001, 5, 6}, {1, 100002, 7, 8}});
    Room(1, {});
    Order({0, 1});
    StartGame();
    ASSERT_NE(g_WorldGame.room, nullptr);
    CInstance* player = Instance_Find(100001);
    player->SetAlarm(3, 17);
    RValue_SetString(player->WriteSlot(0), "kept text");
    (*player->WriteSlot(1)) = MakeReal(2.5);
    RValue* array = player->WriteSlot(2);  // an array with data in element 4
    const RValue element = MakeReal(2.5);
    RValue_SetElement(array, &element, 4);
    player->x = 40;
    BuiltinVar_Score().score = 42;
  }
  void TearDown() override {
    Buffer_DeleteAll();
    WorldTest::TearDown();
  }

  // A saved game of the running game as raw bytes.
  static std::vector<uint8_t> SavedBytes() {
    const int32_t id = Buffer_Create(256, 1, 1);
    EXPECT_TRUE(GameSave_ToBuffer(id));
    IBuffer* b = Buffer_Lookup(id);
    std::vector<uint8_t> bytes(b->GetData(), b->GetData() + b->GetUsedSize());
    Buffer_Delete(id);
    return bytes;
  }
  static int32_t BufferOf(const std::vector<uint8_t>& bytes) {
    const int32_t id = Buffer_Create(static_cast<int32_t>(std::max<size_t>(bytes.size(), 1)), 1, 1);
    IBuffer* b = Buffer_Lookup(id);
    if (!bytes.empty()) b->WriteBytes(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
    b->Resize(static_cast<int32_t>(bytes.size()));
    b->Seek(BUFFER_SEEK_START, 0);
    return id;
  }
  // Changes the running game so that a load has something to undo.
  // A fresh game folder and save area under the temporary folder, set as the
  // file layer's folders; the caller removes the folder returned.
  static std::filesystem::path UseFreshFolders(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / (name + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "save");
    std::filesystem::create_directories(dir / "game");
    files::SetFolders({(dir / "game").string() + "/", "", (dir / "save").string() + "/"});
    return dir;
  }
  static void ChangeTheGame() {
    CInstance* player = Instance_Find(100001);
    player->SetAlarm(3, 1);
    player->x = 400;
    RValue_SetString(player->WriteSlot(0), "changed");
    BuiltinVar_Score().score = 7;
    Spawn(1, 1, 1);
  }
  static void ExpectSavedState() {
    EXPECT_EQ(ActiveIds(), (std::vector<int>{100001, 100002}));
    CInstance* player = Instance_Find(100001);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetAlarm(3), 17);
    EXPECT_FLOAT_EQ(player->x, 40);
    EXPECT_STREQ(RValue_GetText(player->WriteSlot(0)), "kept text");
    EXPECT_DOUBLE_EQ((*player->WriteSlot(1)).real, 2.5);
    RValue element = MakeUndefined();
    ASSERT_TRUE(RValue_GetElement(&element, player->WriteSlot(2), 4));
    EXPECT_DOUBLE_EQ(element.real, 2.5);
    EXPECT_EQ(BuiltinVar_Score().score, 42);
    EXPECT_EQ(g_WorldGame.roomIndex, 0);
    EXPECT_EQ(player->object, Object_Find(0));
    EXPECT_EQ(Object_Find(0)->ownInstances.count, 1);
  }
};

TEST_F(GameSave, BufferRoundTripRestoresInstancesVariablesAlarmsAndIds) {
  const int32_t lastId = g_WorldGame.lastInstanceId;
  g_WorldGame.frame.frameCounter = 77;
  const int32_t id = Buffer_Create(256, 1, 1);
  ASSERT_TRUE(GameSave_ToBuffer(id));
  ChangeTheGame();
  g_WorldGame.frame.frameCounter = 500;
  const uint64_t passes = g_WorldGame.frame.stepCounter;
  EXPECT_NE(g_WorldGame.lastInstanceId, lastId);

  Buffer_Lookup(id)->Seek(BUFFER_SEEK_START, 0);
  ASSERT_TRUE(GameLoad_QueueBuffer(id));
  EXPECT_FALSE(GameLoad_QueueBuffer(id));  // one load at a time
  ASSERT_TRUE(GameLoad_ProcessQueued());
  ExpectSavedState();
  EXPECT_EQ(g_WorldGame.frame.frameCounter, 77) << "the frame count goes on from the saved one";
  EXPECT_GE(g_WorldGame.frame.stepCounter, passes) << "event passes never count back";
  EXPECT_EQ(g_WorldGame.lastInstanceId, lastId);
  // New instances carry on from the saved last id.
  EXPECT_EQ(Spawn(0, 0, 1)->id, lastId + 1);
  EXPECT_FALSE(GameLoad_ProcessQueued());  // nothing queued any more
  EXPECT_FALSE(GameSave_ToBuffer(9999));
}

// Reads the little-endian values of a saved game in order.
struct SavedReader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  int32_t S32() {
    int32_t v = 0;
    (void)bytes.at(at + 3);  // throws past the end
    std::memcpy(&v, bytes.data() + at, 4);
    at += 4;
    return v;
  }
  double F64() {
    double v = 0;
    (void)bytes.at(at + 7);
    std::memcpy(&v, bytes.data() + at, 8);
    at += 8;
    return v;
  }
  std::string Text() {
    (void)bytes.at(at);
    const auto* start = reinterpret_cast<const char*>(bytes.data() + at);
    std::string text(start, strnlen(start, bytes.size() - at));
    at += text.size() + 1;
    return text;
  }
};

RefString* NewText(const char* text) {
  RValue v = MakeUndefined();
  RValue_InitString(&v, text);
  return v.str;
}

// The run's global values open the saved game, in the order of the format
// (851 first); the cursor's frame is the count of frames since the game
// started, not the count of event passes.
TEST_F(GameSave, TheRunsGlobalValuesOpenTheSavedGameInOrder) {
  ScoreState& st = BuiltinVar_Score();
  st.lives = 3;
  st.health = 62.5;
  st.showScore = false;
  st.showLives = true;
  st.showHealth = true;
  st.scoreCaptionChanged = true;
  for (RefString** slot : {&st.captionScore, &st.captionLives, &st.captionHealth}) {
    if (*slot) RefString_Release(*slot);
    *slot = nullptr;
  }
  st.captionScore = NewText("Points: ");
  st.captionHealth = NewText("HP: ");
  g_Run.newRoom = 1;
  g_WorldGame.frame.drawEventsEnabled = false;
  g_WorldGame.frame.frameCounter = 1234;
  g_WorldGame.frame.stepCounter = 98765;

  const std::vector<uint8_t> bytes = SavedBytes();
  SavedReader r{bytes};
  EXPECT_EQ(r.S32(), 851);
  EXPECT_EQ(r.S32(), static_cast<int32_t>(BuiltinVar_GameId()));
  EXPECT_EQ(r.S32(), 0);  // room
  EXPECT_EQ(r.S32(), 1);  // the pending room change
  EXPECT_EQ(r.S32(), BuiltinVar_TransitionKind());
  EXPECT_EQ(r.S32(), 42);  // score
  EXPECT_EQ(r.S32(), 0);   // show_score
  EXPECT_EQ(r.S32(), 1);   // captions set
  EXPECT_EQ(r.Text(), "Points: ");
  EXPECT_EQ(r.S32(), 3);  // lives
  EXPECT_EQ(r.S32(), 1);  // show_lives
  EXPECT_EQ(r.Text(), "");
  EXPECT_EQ(r.F64(), 62.5);
  EXPECT_EQ(r.S32(), 1);  // show_health
  EXPECT_EQ(r.Text(), "HP: ");
  EXPECT_EQ(r.S32(), BuiltinVar_Hooks().cursorSprite ? BuiltinVar_Hooks().cursorSprite() : -1);
  EXPECT_EQ(r.S32(), 1234);  // the frame counter
  EXPECT_EQ(r.S32(), 0);     // draw events off
  g_Run.newRoom = kNewRoomNone;
}

TEST_F(GameSave, FileRoundTripGoesThroughTheSaveArea) {
  const std::filesystem::path dir = UseFreshFolders("vm_game_save_");

  ASSERT_TRUE(GameSave_ToFile("slot1.sav"));
  EXPECT_TRUE(std::filesystem::exists(dir / "save" / "slot1.sav"));
  ChangeTheGame();
  ASSERT_TRUE(GameSave_ToFile("changed.sav"));
  EXPECT_FALSE(GameLoad_FromFile("missing.sav"));
  ASSERT_TRUE(GameLoad_FromFile("slot1.sav"));
  const int32_t fileBuffer = g_WorldGame.queuedFileBuffer;
  EXPECT_FALSE(GameLoad_FromFile("changed.sav"));  // already queued: the first one is loaded
  EXPECT_EQ(g_WorldGame.queuedFileBuffer, fileBuffer);
  ASSERT_TRUE(GameLoad_ProcessQueued());
  ExpectSavedState();
  EXPECT_EQ(Buffer_Lookup(fileBuffer), nullptr) << "the file's buffer goes once it is read";
  EXPECT_EQ(g_WorldGame.queuedFileBuffer, -1);

  // A file of another format number loads nothing, and its buffer goes too.
  std::vector<uint8_t> other;
  ASSERT_TRUE(LoadSave_ReadSaveFile("slot1.sav", other));
  other[0] = 0x52;  // 851 (0x353) becomes 850
  ASSERT_TRUE(LoadSave_WriteFile("other.sav", other.data(), other.size()));
  ChangeTheGame();
  ASSERT_TRUE(GameLoad_FromFile("other.sav"));
  const int32_t otherBuffer = g_WorldGame.queuedFileBuffer;
  EXPECT_FALSE(GameLoad_ProcessQueued());
  EXPECT_EQ(Buffer_Lookup(otherBuffer), nullptr);
  EXPECT_EQ(BuiltinVar_Score().score, 7);

  // A save that cannot be written is reported, not taken for done.
  files::SetFolders({(dir / "game").string() + "/", "", ""});
  std::string shown;
  Error_SetFormRunner([](const std::string&, bool) { return 0; });
  g_Options.noErrorForm = true;
  EXPECT_FALSE(GameSave_ToFile("slot2.sav"));
  shown = Error_LastText();
  EXPECT_NE(shown.find("game_save: could not write \"slot2.sav\""), std::string::npos) << shown;
  Error_SetFormRunner(nullptr);
  std::filesystem::remove_all(dir);
}

// The new-room code for a load reads the file game_load was last given again
// and queues it: the next frame puts the game back as that file holds it.
TEST_F(GameSave, TheLoadRoomCodeReadsTheLastLoadedFileAgain) {
  const std::filesystem::path dir = UseFreshFolders("vm_game_load_code_");
  TestClock clock{1};
  Timing_SetClock(&clock);
  Timing_Init();

  ASSERT_TRUE(GameSave_ToFile("slot1.sav"));
  ASSERT_TRUE(GameLoad_FromFile("slot1.sav"));
  ASSERT_TRUE(GameLoad_ProcessQueued());
  ChangeTheGame();
  g_Run.newRoom = kNewRoomLoad;
  MainLoopTick();
  EXPECT_EQ(g_Run.newRoom, kNewRoomNone);
  EXPECT_GE(g_WorldGame.queuedFileBuffer, 0) << "the file is read and queued for the next frame";
  EXPECT_EQ(BuiltinVar_Score().score, 7) << "nothing is loaded in the tick that asked";
  MainLoopTick();
  ExpectSavedState();
  EXPECT_EQ(g_WorldGame.queuedFileBuffer, -1);

  Timing_SetClock(nullptr);
  Timing_Init();
  std::filesystem::remove_all(dir);
}

// A load that cannot be queued says why on the debug console and queues
// nothing; the queued load is still the first one.
TEST_F(GameSave, RefusedLoadsWarnOnTheDebugConsole) {
  CaptureConsole console;
  tagIConsole* const kept = g_Console.debug;
  g_Console.debug = &console;
  EXPECT_FALSE(GameLoad_FromFile(nullptr));
  EXPECT_FALSE(GameLoad_FromFile("nowhere.sav"));
  EXPECT_FALSE(GameLoad_QueueBuffer(4242));
  EXPECT_FALSE(GameLoad_Pending());
  const int32_t first = BufferOf(SavedBytes());
  ASSERT_TRUE(GameLoad_QueueBuffer(first));
  EXPECT_FALSE(GameLoad_QueueBuffer(BufferOf(SavedBytes())));
  g_Console.debug = kept;
  std::vector<std::string> warnings;  // the file layer may say more about the missing file
  for (const std::string& line : console.lines) {
    if (line.rfind("WARNING", 0) == 0) warnings.push_back(line);
  }
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "WARNING: Game load failed, null filename passed\n",
                          "WARNING: Game load failed, nowhere.sav not found\n",
                          "WARNING: No buffer available for 4242\n",
                          "WARNING: Load game being ignored due to load game already queued\n",
                      }));
  EXPECT_TRUE(GameLoad_ProcessQueued());
}

TEST_F(GameSave, BufferBuiltinsAnswerWhetherTheyActed) {
  Function_Free();
  InitGameFunctions();
  auto call = [](const char* name, double arg) {
    int32_t index = -1;
    EXPECT_TRUE(Function_Find(name, &index)) << name;
    RValue a = MakeReal(arg), result = MakeUndefined();
    Function_Entry(index)->routine(&result, nullptr, nullptr, 1, &a);
    return result.Kind() == KIND_REAL ? result.real : -1;
  };
  const int32_t id = Buffer_Create(64, 1, 1);
  EXPECT_EQ(call("game_save_buffer", 4242), 0);
  EXPECT_EQ(call("game_save_buffer", id), 1);
  Buffer_Lookup(id)->Seek(BUFFER_SEEK_START, 0);
  EXPECT_EQ(call("game_load_buffer", id), 1);
  EXPECT_EQ(call("game_load_buffer", id), 0);  // one already queued
  EXPECT_TRUE(GameLoad_ProcessQueued());
  Function_Free();
}

// The fatal error is reported and the record is still written whole: it
// loads back as the room without its physics world. The physics layer says
// which room has a world; here the current one has.
TEST_F(GameSave, APhysicsRoomReportsTheFatalErrorAndIsStillSavedWhole) {
  g_WorldGame.room->physics = true;
  PhysicsInterface physics;
  physics.roomHasWorld = [](const CRoom* room) { return room == g_WorldGame.room; };
  Physics_InstallServices(physics);
  const std::vector<uint8_t> saved = SavedBytes();
  Physics_InstallServices(PhysicsInterface{});
  EXPECT_NE(Error_LastText().find("ERROR: game_save unavailable for rooms using physics"), std::string::npos);
  EXPECT_TRUE(Error_Aborting());
  Error_ClearAborting();
  g_Run.newRoom = kNewRoomNone;
  g_WorldGame.room->physics = false;
  EXPECT_EQ(saved, SavedBytes()) << "the same record as without the world";
  EXPECT_FALSE(Error_Aborting()) << "no world: no error";

  ChangeTheGame();
  const int32_t id = BufferOf(saved);
  EXPECT_TRUE(GameLoad_QueueBuffer(id));
  EXPECT_TRUE(GameLoad_ProcessQueued());
  EXPECT_FALSE(g_WorldGame.room->physics);
  ExpectSavedState();
}

// Finds the first saved instance record: its id, deactivated flag and object
// index as three little-endian s32 values.
size_t InstanceRecordAt(const std::vector<uint8_t>& bytes, int32_t id) {
  const int32_t pattern[] = {id, 0};
  for (size_t k = 0; k + sizeof pattern <= bytes.size(); ++k) {
    if (std::memcmp(&bytes[k], pattern, sizeof pattern) == 0) return k;
  }
  return std::string::npos;
}

TEST_F(GameSave, SavedGamesThatDoNotReadBackLeaveTheGameUntouched) {
  const std::vector<uint8_t> good = SavedBytes();
  ChangeTheGame();
  const std::vector<int> ids = ActiveIds();
  CInstance* player = Instance_Find(100001);
  const int32_t lastId = g_WorldGame.lastInstanceId;

  auto patched = [&](size_t offset, int32_t value) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[offset], &value, 4);
    return b;
  };
  const size_t record = InstanceRecordAt(good, 100001);
  ASSERT_NE(record, std::string::npos);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"another format number", patched(0, 850)},
      {"current room out of range", patched(8, 5)},
      {"negative current room", patched(8, -1)},
      {"a queued load as the pending room change", patched(12, -300)},
      {"a pending room the game does not have", patched(12, 9)},
      {"object index the game does not have", patched(record + 8, 77)},
      {"two instances with one id", patched(InstanceRecordAt(good, 100002), 100001)},
  };
  for (size_t cut : {size_t{3}, size_t{40}, good.size() / 2, good.size() - 1}) {
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(GameLoad_QueueBuffer(BufferOf(c.bytes)));
    EXPECT_FALSE(GameLoad_ProcessQueued());
    EXPECT_EQ(ActiveIds(), ids);
    EXPECT_EQ(Instance_Find(100001), player);
    EXPECT_STREQ(RValue_GetText(player->WriteSlot(0)), "changed");
    EXPECT_EQ(player->GetAlarm(3), 1);
    EXPECT_EQ(BuiltinVar_Score().score, 7);
    EXPECT_EQ(g_WorldGame.lastInstanceId, lastId);
  }
  // And the untouched saved game still loads.
  ASSERT_TRUE(GameLoad_QueueBuffer(BufferOf(good)));
  EXPECT_TRUE(GameLoad_ProcessQueued());
  ExpectSavedState();
}

// A sprite index the game does not have (a sprite the saving session added at
// run time) loads as saved: scripts may set any sprite index.
TEST_F(GameSave, ASpriteTheGameDoesNotHaveLoadsAsSaved) {
  std::vector<uint8_t> bytes = SavedBytes();
  const size_t record = InstanceRecordAt(bytes, 100001);
  ASSERT_NE(record, std::string::npos);
  const int32_t missing = 5000;
  std::memcpy(&bytes[record + 12], &missing, 4);
  ChangeTheGame();
  ASSERT_TRUE(GameLoad_QueueBuffer(BufferOf(bytes)));
  EXPECT_TRUE(GameLoad_ProcessQueued());
  ASSERT_NE(Instance_Find(100001), nullptr);
  EXPECT_EQ(Instance_Find(100001)->sprite_index, missing);
}

TEST_F(GameSave, ANewInstanceNeverTakesTheIdOfALoadedOne) {
  const int32_t savedLast = g_WorldGame.lastInstanceId;
  std::vector<uint8_t> bytes = SavedBytes();
  const int32_t above = savedLast + 1;  // the id the next new instance would take
  std::memcpy(&bytes[InstanceRecordAt(bytes, 100002)], &above, 4);
  ASSERT_TRUE(GameLoad_QueueBuffer(BufferOf(bytes)));
  ASSERT_TRUE(GameLoad_ProcessQueued());
  ASSERT_NE(Instance_Find(above), nullptr);
  CInstance* fresh = Spawn(0, 0, 1);
  EXPECT_EQ(fresh->id, above + 1);
  EXPECT_EQ(Instance_Find(above)->object_index, 1);
}

// A saved game of a room that is not persistent, loaded once the game has
// gone on to another room, puts that room back as the current one with its
// instances and ids.
TEST_F(GameSave, ALoadAfterLeavingTheSavedRoomRestoresIt) {
  const int32_t lastId = g_WorldGame.lastInstanceId;
  const std::vector<uint8_t> bytes = SavedBytes();
  SwitchRoom(1);
  ASSERT_EQ(g_WorldGame.roomIndex, 1);
  ASSERT_EQ(Instance_Find(100001), nullptr);
  ASSERT_TRUE(GameLoad_QueueBuffer(BufferOf(bytes)));
  ASSERT_TRUE(GameLoad_ProcessQueued());
  ExpectSavedState();
  EXPECT_EQ(Spawn(0, 0, 1)->id, lastId + 1);
}

}  // namespace
