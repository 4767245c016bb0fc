// The saved form of an instance: layout, round trip, all-or-nothing reads and
// saved slots beyond the game's slot count.
#include <cstring>

#include "runner/world/instance_serialise.h"
#include "tests/support/capture_console.h"
#include "world_fixture.h"

using namespace wt;

namespace {

// Little-endian typed buffer: u32, s32, f32 and f64 values and strings.
class Buffer {
 public:
  std::vector<uint8_t> bytes;
  size_t cursor = 0;

  void Write(int type, double* v) {
    switch (type) {
      case 5: {
        uint32_t n = static_cast<uint32_t>(static_cast<int64_t>(*v));
        Put(&n, 4);
        break;
      }
      case 6: {
        int32_t n = static_cast<int32_t>(*v);
        Put(&n, 4);
        break;
      }
      case 8: {
        float f = static_cast<float>(*v);
        Put(&f, 4);
        break;
      }
      case 9: Put(v, 8); break;
      default: ADD_FAILURE() << "unexpected buffer type " << type;
    }
  }
  bool Read(int type, double* v) {
    switch (type) {
      case 5: {
        uint32_t n;
        if (!Take(&n, 4)) return false;
        *v = n;
        return true;
      }
      case 6: {
        int32_t n;
        if (!Take(&n, 4)) return false;
        *v = n;
        return true;
      }
      case 8: {
        float f;
        if (!Take(&f, 4)) return false;
        *v = f;
        return true;
      }
      case 9: return Take(v, 8);
    }
    return false;
  }
  void WriteString(const char* text) { Put(text, std::strlen(text) + 1); }
  char* ReadString() {
    if (cursor >= bytes.size()) return nullptr;
    const void* end = std::memchr(bytes.data() + cursor, 0, bytes.size() - cursor);
    if (!end) return nullptr;
    size_t n = static_cast<const uint8_t*>(end) - (bytes.data() + cursor) + 1;
    char* text = static_cast<char*>(KW_ALLOC(static_cast<uint32_t>(n)));
    Take(text, n);
    return text;
  }
  int32_t S32At(size_t at) const {
    int32_t n;
    std::memcpy(&n, bytes.data() + at, 4);
    return n;
  }

 private:
  void Put(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  bool Take(void* p, size_t n) {
    if (bytes.size() - cursor < n) return false;
    std::memcpy(p, bytes.data() + cursor, n);
    cursor += n;
    return true;
  }
};

class SavedInstance : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Obj(0, "a", -1, 7);
    Obj(1, "b", -1, 9);
  }
  CInstance* Sample() {
    auto* i = new CInstance(12.5f, -4, 100321, 1, false);
    i->SetAlarm(11, 6);
    i->ChangeHspeed(3);
    i->image_blend = 0xFFEEDDCC;
    i->path_position = 0.25f;
    i->timeline_loop = 1;
    i->depth = -3.5f;
    (*i->WriteSlot(0)) = MakeReal(9);
    RValue_SetString(i->WriteSlot(2), "snow");
    RValue named = MakeReal(4);
    i->NamedVars()->SetValue(Code_Variable_FindAlloc("extra_var"), ARRAY_INDEX_NONE, &named);
    return i;
  }
};

TEST_F(SavedInstance, RoundTripsEveryFieldAndWritesTheBoxLeftRightTopBottom) {
  CInstance* src = Sample();
  Buffer b;
  Instance_Serialise(src, b);
  EXPECT_EQ(b.S32At(0), 100321);
  EXPECT_EQ(b.S32At(108), src->bbox_left);
  EXPECT_EQ(b.S32At(112), src->bbox_right);
  EXPECT_EQ(b.S32At(116), src->bbox_top);

  CInstance dst(0, 0, 0, 0, false);
  const char* error = nullptr;
  ASSERT_TRUE(Instance_Deserialise(&dst, b, true, &error)) << error;
  EXPECT_EQ(b.cursor, b.bytes.size());
  EXPECT_EQ(dst.id, 100321);
  EXPECT_EQ(dst.object, Object_Find(1));
  EXPECT_EQ(Object_Find(1)->ownInstances.count, 1);
  EXPECT_EQ(dst.x, 12.5f);
  EXPECT_EQ(dst.hspeed, 3);
  EXPECT_EQ(dst.speed, 3);
  EXPECT_EQ(dst.GetAlarm(11), 6);
  EXPECT_EQ(dst.image_blend, 0xFFEEDDCCu);
  EXPECT_EQ(dst.depth, -3.5f) << "the saved depth wins over the object's";
  EXPECT_EQ(dst.path_position, 0.25f);
  EXPECT_TRUE(dst.timeline_loop);
  EXPECT_EQ((*dst.WriteSlot(0)).real, 9);
  EXPECT_STREQ(RValue_GetText(dst.WriteSlot(2)), "snow");
  RValue named = MakeUndefined();
  EXPECT_TRUE(dst.NamedVars()->GetValue(Code_Variable_Find("extra_var"), ARRAY_INDEX_NONE, &named));
  EXPECT_EQ(named.real, 4);
  delete src;
}

// A sprite, mask, path or timeline the game does not have (one the saving
// session made at run time) is kept as saved, as a script could set it; only
// an object the game lacks refuses the record.
TEST_F(SavedInstance, ResourcesTheGameLacksAreKeptAsSavedButAMissingObjectIsRefused) {
  CInstance* src = Sample();
  src->SetSpriteIndex(5000);
  src->SetMaskIndex(4000);
  src->path_index = 300;
  src->timeline_index = 200;
  Buffer b;
  Instance_Serialise(src, b);
  CInstance dst(0, 0, 0, 0, false);
  const char* error = nullptr;
  ASSERT_TRUE(Instance_Deserialise(&dst, b, false, &error)) << error;
  EXPECT_EQ(dst.sprite_index, 5000);
  EXPECT_EQ(dst.mask_index, 4000);
  EXPECT_EQ(dst.path_index, 300);
  EXPECT_EQ(dst.timeline_index, 200);

  src->object_index = 77;
  Buffer noObject;
  Instance_Serialise(src, noObject);
  CInstance untouched(0, 0, 100999, 0, false);
  EXPECT_FALSE(Instance_Deserialise(&untouched, noObject, false, &error));
  EXPECT_STREQ(error, "saved instance names an object the game does not have");
  EXPECT_EQ(untouched.id, 100999);
  src->path_index = -1;
  dst.path_index = -1;
  delete src;
}

TEST_F(SavedInstance, TruncatedRecordChangesNothing) {
  CInstance* src = Sample();
  Buffer b;
  Instance_Serialise(src, b);
  delete src;
  CInstance dst(1, 2, 100999, 0, false);
  (*dst.WriteSlot(0)) = MakeReal(77);
  for (size_t cut : {size_t{10}, size_t{150}, b.bytes.size() - 3}) {
    Buffer part;
    part.bytes.assign(b.bytes.begin(), b.bytes.begin() + static_cast<ptrdiff_t>(cut));
    const char* error = nullptr;
    EXPECT_FALSE(Instance_Deserialise(&dst, part, true, &error)) << cut;
    EXPECT_NE(error, nullptr);
    EXPECT_EQ(dst.id, 100999) << cut;
    EXPECT_EQ(dst.x, 1) << cut;
    EXPECT_EQ((*dst.WriteSlot(0)).real, 77) << cut;
  }
}

TEST_F(SavedInstance, MoreSavedSlotsThanTheGameHasAreReadPastNotStored) {
  CInstance* src = Sample();
  Buffer b;
  Instance_Serialise(src, b);
  delete src;
  // The same record from a game with 40 instance variables.
  Instance_SetSlotCount(40);
  CInstance big(0, 0, 100400, 0, false);
  for (int i = 0; i < 40; ++i) (*big.WriteSlot(i)) = MakeReal(i);
  Buffer wide;
  Instance_Serialise(&big, wide);
  Instance_SetSlotCount(4);
  CInstance dst(0, 0, 0, 0, false);
  const char* error = nullptr;
  CaptureConsole console;
  tagIConsole* const kept = g_Console.debug;
  g_Console.debug = &console;
  const bool read = Instance_Deserialise(&dst, wide, false, &error);
  g_Console.debug = kept;
  ASSERT_TRUE(read) << error;
  // The warning is one write with no line end of its own.
  EXPECT_EQ(console.lines, (std::vector<std::string>{"WARNING! game_load variable mismatch - unpredictable results!"}));
  EXPECT_EQ(wide.cursor, wide.bytes.size()) << "every saved value was read";
  ASSERT_EQ(dst.GameSlotCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ((*dst.WriteSlot(i)).real, i);
  EXPECT_EQ(dst.id, 100400);
}

}  // namespace

#include "runner/world/room_serialise.h"
#include "runner/world/world_lifetime.h"

namespace {

TEST_F(SavedInstance, RoomRoundTripKeepsTilesInstancesAndTruncatesViews) {
  Room(0, {{0, 100001, 5, 6}, {1, 100002, 7, 8}});
  Order({0});
  StartGame();
  g_WorldGame.room->views[2]->xview = 10.9f;
  g_WorldGame.room->views[2]->angle = 30;
  g_WorldGame.room->creationCodeText = "score = 10;";
  RoomTile t;
  t.depth = 1000;
  const int tileIndex = g_WorldGame.room->AddTile(t);
  const int tileId = g_WorldGame.room->tiles[tileIndex].id;
  Instance_Find(100002)->deactivated = 1;
  Pending_QueueActivation(Instance_Find(100002));
  UpdateActiveLists();
  Buffer b;
  Room_Serialise(g_WorldGame.room, b);

  Buffer cut;
  cut.bytes.assign(b.bytes.begin(), b.bytes.end() - 5);
  CRoom kept;
  kept.SetCaption("untouched");
  EXPECT_FALSE(Room_Deserialise(&kept, cut, false));
  EXPECT_STREQ(kept.Caption(), "untouched");

  const int lastTile = g_WorldGame.lastTileId;
  CRoom loaded;
  const char* error = nullptr;
  ASSERT_TRUE(Room_Deserialise(&loaded, b, false, &error)) << error;
  EXPECT_EQ(g_WorldGame.lastTileId, lastTile) << "loading hands out no tile ids";
  ASSERT_EQ(loaded.TileCount(), 1);
  EXPECT_EQ(loaded.tiles[0].id, tileId);
  EXPECT_EQ(loaded.views[2]->xview, 10) << "view positions are saved as whole numbers";
  EXPECT_EQ(loaded.views[2]->angle, 30);
  EXPECT_EQ(loaded.creationCodeText, "score = 10;");
  ASSERT_EQ(loaded.active.count, 1);
  EXPECT_EQ(loaded.active.head->id, 100001);
  EXPECT_EQ(loaded.active.head->x, 5);
  ASSERT_EQ(loaded.deactivatedList.count, 1);
  EXPECT_EQ(loaded.deactivatedList.head->id, 100002);
}

}  // namespace
