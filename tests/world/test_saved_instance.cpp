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
  // Writes append at the end and leave the cursor alone, so a test can serialise into a buffer and
  // then read it from the start without rewinding. A second record written into the same buffer
  // would follow the first one.
  std::vector<uint8_t> bytes;
  size_t cursor = 0;

  void Write(int type, double* v) {
    switch (type) {
      case 5: {
        // The step through int64_t keeps a negative input defined: -1 wraps to 0xFFFFFFFF, where a
        // direct conversion from double to uint32_t would be undefined. The colour 4293844428
        // passes through unchanged as 0xFFEEDDCC.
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
      // An unknown type fails the test and appends nothing, so the offsets of later fields are
      // then short by that value.
      default: ADD_FAILURE() << "unexpected buffer type " << type;
    }
  }
  // A value that is not wholly there gives false and leaves both *v and the cursor as they were.
  // An unknown type also gives false, without a test failure of its own.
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
  // The terminator is stored too, since ReadString finds the end of the text by it.
  void WriteString(const char* text) { Put(text, std::strlen(text) + 1); }
  // Null means that no terminated string is left, and the cursor then stays put. An empty string
  // is not null but a block of one zero byte. The block comes from KW_ALLOC and the buffer keeps
  // no pointer to it, so it belongs to the caller.
  char* ReadString() {
    if (cursor >= bytes.size()) return nullptr;
    const void* end = std::memchr(bytes.data() + cursor, 0, bytes.size() - cursor);
    if (!end) return nullptr;
    // The count includes the terminator: "snow" gives 5, so the copy ends in its zero and the
    // cursor lands on the next value.
    size_t n = static_cast<const uint8_t*>(end) - (bytes.data() + cursor) + 1;
    char* text = static_cast<char*>(KW_ALLOC(static_cast<uint32_t>(n)));
    Take(text, n);
    return text;
  }
  // Reads at an absolute offset without moving the cursor. The four bytes from there must exist;
  // memcpy lets the offset be unaligned.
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
    // The cursor advances only after this check passes, so it stays within the size and the
    // unsigned subtraction cannot wrap. Nothing is copied from a short remainder.
    if (bytes.size() - cursor < n) return false;
    std::memcpy(p, bytes.data() + cursor, n);
    cursor += n;
    return true;
  }
};

// Two objects are needed: the samples belong to object 1 and are read into instances made for
// object 0, so a read that left the object unbound would show.
class SavedInstance : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Obj(0, "a", -1, 7);
    Obj(1, "b", -1, 9);
  }
  void TearDown() override {
    Draw_ClearResourceFacts();
    WorldTest::TearDown();
  }
  // The caller deletes the result. Slots 1 and 3 are left unset, so the record also carries slots
  // that no script wrote.
  CInstance* Sample() {
    auto* i = new CInstance(12.5f, -4, 100321, 1, false);
    i->SetAlarm(11, 6);
    // With no vertical speed this also makes the speed 3, which the round trip checks beside
    // hspeed.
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
  // 27 fields of four bytes, id to vspeed, come before the box: 27 * 4 = 108. The right edge
  // follows the left at 112, ahead of the top at 116.
  EXPECT_EQ(b.S32At(108), src->bbox_left);
  EXPECT_EQ(b.S32At(112), src->bbox_right);
  EXPECT_EQ(b.S32At(116), src->bbox_top);

  CInstance dst(0, 0, 0, 0, false);
  const char* error = nullptr;
  ASSERT_TRUE(Instance_Deserialise(&dst, b, true, &error)) << error;
  // Ending exactly at the last byte shows that reader and writer agree on the length of the slots
  // and named variables as well as the fixed fields.
  EXPECT_EQ(b.cursor, b.bytes.size());
  EXPECT_EQ(dst.id, 100321);
  EXPECT_EQ(dst.object, Object_Find(1));
  // The source was constructed with false and is not counted; the one instance is dst, entered by
  // the read because its third argument is true.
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

// A buffer that also keeps the type and value of every write, in order.
class RecordingBuffer : public Buffer {
 public:
  std::vector<std::pair<int, double>> writes;
  // Buffer::Write is not virtual, so this hides it rather than overriding it. Writes are recorded
  // only where the serialiser works on the type RecordingBuffer itself; through a Buffer reference
  // the list would stay empty.
  void Write(int type, double* v) {
    // The value is kept as the double handed in, before it is narrowed to its type. Strings go
    // through WriteString and leave no entry here.
    writes.emplace_back(type, *v);
    Buffer::Write(type, v);
  }
};

// One field of the saved record: its buffer type, a value to store and how
// the instance holds it.
struct SavedField {
  const char* name;
  int type;
  // Must be exact in the field's type, as the tests compare with ==. 0.0625 survives the trip
  // through float, while 0.1 would come back different.
  double value;
  // Plain function pointers, so the lambdas in the macro below can capture nothing and get the
  // instance as an argument.
  void (*set)(CInstance&, double);
  double (*get)(const CInstance&);
};

// clang-format off
#define SAVED(field, type, value, cast)                                        \
  SavedField{#field, type, value,                                              \
             [](CInstance& i, double v) { i.field = static_cast<cast>(v); },   \
             [](const CInstance& i) { return static_cast<double>(i.field); }}
// clang-format on
#define S32F(field, value) SAVED(field, 6, value, int32_t)
// A one-byte flag in the instance still takes a whole four-byte signed integer in the record.
#define BOOLF(field, value) SAVED(field, 6, value, uint8_t)
#define F32F(field, value) SAVED(field, 8, value, float)

// The record's fields in the order they are written, each with a value of its
// own, so that two fields swapped or written in another type show.
const std::vector<SavedField>& SavedLayout() {
  // The position in this list is the contract: entry k is compared with write k. The setters store
  // straight into the fields, so speed 3.5 can stand beside hspeed 2.75 and vspeed -1.75 without
  // one recomputing the other.
  static const std::vector<SavedField> layout = {
      S32F(id, 100777),
      BOOLF(deactivated, 1),
      S32F(object_index, 1),
      S32F(sprite_index, 5000),
      F32F(image_index, 2.5),
      F32F(image_speed, 0.75),
      F32F(image_xscale, 1.5),
      F32F(image_yscale, -2.25),
      F32F(image_angle, 33.5),
      F32F(image_alpha, 0.125),
      SAVED(image_blend, 5, 4293844428.0, uint32_t),
      S32F(mask_index, 4000),
      F32F(depth, -3.5),
      BOOLF(preciseCollision, 1),
      F32F(x, 12.5),
      F32F(y, -4.25),
      F32F(xstart, 7.5),
      F32F(ystart, 8.5),
      F32F(xprevious, 9.5),
      F32F(yprevious, 10.5),
      F32F(direction, 45.5),
      F32F(speed, 3.5),
      F32F(friction, 0.0625),
      F32F(gravity_direction, 250.5),
      F32F(gravity, 0.3125),
      F32F(hspeed, 2.75),
      F32F(vspeed, -1.75),
      S32F(bbox_left, -11),
      S32F(bbox_right, 22),
      S32F(bbox_top, -33),
      S32F(bbox_bottom, 44),
      BOOLF(visible, 0),
      BOOLF(solid, 1),
      BOOLF(persistent, 0),
      S32F(alarms[0], 100),
      S32F(alarms[1], 101),
      S32F(alarms[2], 102),
      S32F(alarms[3], 103),
      S32F(alarms[4], 104),
      S32F(alarms[5], 105),
      S32F(alarms[6], 106),
      S32F(alarms[7], 107),
      S32F(alarms[8], 108),
      S32F(alarms[9], 109),
      S32F(alarms[10], 110),
      S32F(alarms[11], 111),
      BOOLF(pendingRemoval, 1),
      S32F(path_index, 300),
      F32F(path_position, 0.25),
      F32F(path_positionprevious, 0.1875),
      F32F(path_speed, 4.5),
      F32F(path_scale, 1.25),
      F32F(path_orientation, 15.5),
      S32F(path_endaction, 3),
      F32F(pathOriginX, 64.5),
      F32F(pathOriginY, 65.5),
      S32F(timeline_index, 200),
      F32F(timelinePositionPrevious, 5.5),
      F32F(timeline_position, 6.5),
      F32F(timeline_speed, 0.5),
      BOOLF(timeline_running, 0),
      BOOLF(timeline_loop, 1),
      BOOLF(wasOutsideRoom, 1),
  };
  return layout;
}

#undef S32F
#undef BOOLF
#undef F32F
#undef SAVED

TEST_F(SavedInstance, RecordHoldsEveryFieldInOrderWithItsTypeAndReadsBackEachOne) {
  CInstance src(0, 0, 0, 1, false);
  for (const SavedField& f : SavedLayout()) f.set(src, f.value);
  src.bboxDirty = 0;  // the box above is taken as it is
  RecordingBuffer b;
  Instance_Serialise(&src, b);
  const std::vector<SavedField>& layout = SavedLayout();
  // At least, not exactly: slots and named variables are written after the fixed fields. The
  // assertion also keeps the loop below from indexing past the recorded writes.
  ASSERT_GE(b.writes.size(), layout.size());
  for (size_t k = 0; k < layout.size(); ++k) {
    EXPECT_EQ(b.writes[k].first, layout[k].type) << "field " << k + 1 << " " << layout[k].name;
    EXPECT_EQ(b.writes[k].second, layout[k].value) << "field " << k + 1 << " " << layout[k].name;
  }
  // The flag was set only to give its field a value to save; src was not queued for removal, so it
  // is cleared before the instance is destroyed.
  src.pendingRemoval = 0;

  CInstance dst(0, 0, 0, 0, false);
  const char* error = nullptr;
  ASSERT_TRUE(Instance_Deserialise(&dst, b, false, &error)) << error;
  EXPECT_EQ(b.cursor, b.bytes.size());
  for (const SavedField& f : layout) EXPECT_EQ(f.get(dst), f.value) << f.name;
  dst.pendingRemoval = 0;
}

// Binding the object flags the box for recomputation, and reading the record
// leaves it so: the saved box is given back as it was, but the first use
// computes it from the sprite as this game has it.
TEST_F(SavedInstance, ReadInstanceComputesItsBoxAgainOnFirstUse) {
  Draw_SetSpriteFacts(3, BoxSprite(8, 6, 0, 0));
  CInstance src(20, 30, 100600, 1, false);
  src.SetSpriteIndex(3);
  // A box and precision the saving session's sprite gave.
  src.bbox_left = 1;
  src.bbox_right = 2;
  src.bbox_top = 3;
  src.bbox_bottom = 4;
  src.preciseCollision = 1;
  // Cleared last, after the sprite change and the hand-set box, so that the serialiser writes 1,
  // 2, 3, 4 and not a box computed from sprite 3.
  src.bboxDirty = 0;
  Buffer b;
  Instance_Serialise(&src, b);
  CInstance dst(0, 0, 0, 0, false);
  const char* error = nullptr;
  ASSERT_TRUE(Instance_Deserialise(&dst, b, false, &error)) << error;
  EXPECT_EQ((std::vector<int>{dst.bbox_left, dst.bbox_right, dst.bbox_top, dst.bbox_bottom}),
            (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(dst.bboxDirty);
  dst.UpdateBoundingBox();
  // The position 20, 30 comes from the record, as dst was made at 0, 0. Edges are inclusive: 20 +
  // 8 - 1 = 27 and 30 + 6 - 1 = 35.
  EXPECT_EQ((std::vector<int>{dst.bbox_left, dst.bbox_right, dst.bbox_top, dst.bbox_bottom}),
            (std::vector<int>{20, 27, 30, 35}));
  EXPECT_FALSE(dst.preciseCollision);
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

  // Only the number is changed, not the object src is bound to, so the record names object 77
  // while the fixture has just 0 and 1.
  src->object_index = 77;
  // A fresh buffer, because a second record in b would land behind the first.
  Buffer noObject;
  Instance_Serialise(src, noObject);
  CInstance untouched(0, 0, 100999, 0, false);
  EXPECT_FALSE(Instance_Deserialise(&untouched, noObject, false, &error));
  EXPECT_STREQ(error, "saved instance names an object the game does not have");
  EXPECT_EQ(untouched.id, 100999);
  // Index 300 has no path behind it, so both instances drop it before they are destroyed.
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
  // The cuts fall at three depths: byte 10 is inside the third field, object_index; byte 150 is
  // inside alarms[3], which starts at 148; the last cut leaves all fixed fields whole and breaks
  // off only in the final bytes.
  for (size_t cut : {size_t{10}, size_t{150}, b.bytes.size() - 3}) {
    Buffer part;
    part.bytes.assign(b.bytes.begin(), b.bytes.begin() + static_cast<ptrdiff_t>(cut));
    // Reset for each cut, so a non-null message must come from this read and not from the one
    // before.
    const char* error = nullptr;
    EXPECT_FALSE(Instance_Deserialise(&dst, part, true, &error)) << cut;
    EXPECT_NE(error, nullptr);
    EXPECT_EQ(dst.id, 100999) << cut;
    EXPECT_EQ(dst.x, 1) << cut;
    // With the longest cut the fixed fields could all be read, so unchanged values here show that
    // nothing is stored until the whole record has been read.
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
  // Constructed while the count is 40, so it has all 40 slots; dst is made after the count is back
  // to 4. Each slot holds its own index, which would expose a shifted read.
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
  // Restored before any assertion: a failing ASSERT returns at once and would leave the global
  // pointing at a console that no longer exists.
  g_Console.debug = kept;
  ASSERT_TRUE(read) << error;
  // The warning is one write with no line end of its own.
  EXPECT_EQ(console.lines, (std::vector<std::string>{"WARNING! game_load variable mismatch - unpredictable results!"}));
  // The 36 surplus values must still be consumed, or whatever follows the slots would be read from
  // the wrong place.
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
  // The fraction tells truncation from rounding: 10.9 must come back as 10, not 11.
  g_WorldGame.room->views[2]->xview = 10.9f;
  g_WorldGame.room->views[2]->angle = 30;
  g_WorldGame.room->creationCodeText = "score = 10;";
  RoomTile t;
  t.depth = 1000;
  const int tileIndex = g_WorldGame.room->AddTile(t);
  const int tileId = g_WorldGame.room->tiles[tileIndex].id;
  // The flag and the queue entry alone do not move the instance; UpdateActiveLists does, and it
  // has to run before the save for the instance to be in the deactivated list.
  Instance_Find(100002)->deactivated = 1;
  Pending_QueueActivation(Instance_Find(100002));
  UpdateActiveLists();
  Buffer b;
  Room_Serialise(g_WorldGame.room, b);

  Buffer cut;
  // Five bytes short, so most of the room can be read before the failure; the caption set on kept
  // shows that none of it was stored.
  cut.bytes.assign(b.bytes.begin(), b.bytes.end() - 5);
  CRoom kept;
  kept.SetCaption("untouched");
  EXPECT_FALSE(Room_Deserialise(&kept, cut, false));
  EXPECT_STREQ(kept.Caption(), "untouched");

  // Taken after AddTile, so the id given to the saved tile is already counted and any increase
  // comes from loading.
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
  // The two instances come back in separate lists, so a loader that put both in the active list
  // would fail on this count.
  ASSERT_EQ(loaded.active.count, 1);
  EXPECT_EQ(loaded.active.head->id, 100001);
  EXPECT_EQ(loaded.active.head->x, 5);
  ASSERT_EQ(loaded.deactivatedList.count, 1);
  EXPECT_EQ(loaded.deactivatedList.head->id, 100002);
}

}  // namespace
