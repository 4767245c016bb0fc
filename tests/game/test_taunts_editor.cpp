// The taunt recorder and editor rows: loading a slot at the first draw, and
// RECORD arming the row, capturing two seconds of the chosen device's chunks
// and writing them as the slot's clip.
#include "tests/support/core_tables.h"
#include "game/taunts/scripts.h"
#include "hud_fixture.h"
#include "runner/core/builtin_vars.h"
#include "runner/net/net_hooks.h"
#include "taunt_files.h"

namespace gametest {
namespace {

struct Recorder {
  std::vector<double> started, stopped;
  int sounds = 0;
};
// Function-local static, so the rebound audio functions, lambdas that capture nothing, can reach
// the same record as the tests.
Recorder& Rec() {
  static Recorder r;
  return r;
}

class TauntEditor : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The static outlives a single test, so calls logged by an earlier one are dropped here.
    Rec() = Recorder{};
    Function_Rebind("audio_start_recording", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
      Rec().started.push_back(RValue_ToReal(&args[0]));
      *result = MakeReal(0);
    });
    Function_Rebind("audio_stop_recording", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
      Rec().stopped.push_back(RValue_ToReal(&args[0]));
    });
    // Hands out 301, 302 and so on, so a created sound never looks like -1, the value a row
    // without a clip holds in soundId.
    Function_Rebind("audio_create_buffer_sound", [](RValue* result, CInstance*, CInstance*, int, RValue*) {
      *result = MakeReal(300 + ++Rec().sounds);
    });
    Function_Rebind("audio_free_buffer_sound", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = [] { return Recorded().mouseX; }; });
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = [] { return Recorded().mouseY; }; });
    // The buttons' sprites need a graphics device.
    Function_Rebind("draw_sprite", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
    Function_Rebind("draw_sprite_stretched", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
    // The taunt page that makes the rows: one device, number 5, at 16000 Hz.
    As(self, [] {
      Self(v::aud_count) = 1;
      Self(v::aud_device_on) = 0;
      Self(v::aud_dev_arr).Set(0, 5);
      Self(v::aud_rate_arr).Set(0, 16000);
    });
  }
  void TearDown() override {
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = nullptr; });
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = nullptr; });
    HudTest::TearDown();
  }
  // Row 1 sits at y 250 and row 2 at 300, the heights passed to PressRecord. The slot number and
  // parent are set before the first Draw, because that draw loads the slot.
  CInstance* Row(int num) {
    CInstance* row = InstanceOf(InstanceCreate(100, 200 + 50 * num, obj::obj_taunt_edit));
    Of(row, v::num) = num;
    Of(row, v::parent) = self->id;
    return row;
  }
  void Draw(CInstance* row) {
    As(row, [&] { ksc_Object_obj_taunt_edit_Draw_0(row, row); });
  }
  // Clicks RECORD of a row at (100, y).
  void PressRecord(CInstance* row, double y) {
    Recorded().mouseX = 100 + 250 + 80 + 5;
    Recorded().mouseY = y + 5;
    Recorded().click = true;
    Draw(row);
    Recorded().click = false;
    Recorded().mouseX = Recorded().mouseY = -1000;
  }
  // The recorder's chunk event for channel 0, as all rows receive it.
  void Chunk(const std::vector<CInstance*>& rows, const std::string& bytes) {
    Value buffer = Call(bi::buffer_create, static_cast<double>(bytes.size()), 0, 1);
    // The cast keeps bytes from 0x80 up positive where char is signed: 0xFF is written as 255, not
    // -1.
    for (char c : bytes) Call(bi::buffer_write, buffer, 1, static_cast<uint8_t>(c));
    Value map = Call(bi::ds_map_create);
    Call(bi::ds_map_add, map, "buffer_id", buffer);
    Call(bi::ds_map_add, map, "channel_index", 0);
    Call(bi::ds_map_add, map, "data_len", static_cast<double>(bytes.size()));
    Async_SetLoad(map.Int());
    // The buffer is deleted after this loop, so a row has to copy the bytes while it handles the
    // event.
    for (CInstance* row : rows) As(row, [&] { ksc_Object_obj_taunt_edit_Other_73(row, row); });
    Async_SetLoad(-1);
    Call(bi::buffer_delete, buffer);
  }
};

// Slot 1 has a title but no clip and slot 3 a clip but no title; both must look empty. Only slot 2
// has both.
TEST_F(TauntEditor, FirstDrawLoadsATitledSlotWhoseClipExists) {
  WriteSaveFile(folder, "player_info.ini", "[taunts]\ntaunt1=Ho ho\ntaunt2=Jingle\ntaunt_rate2=16000\n");
  WriteSaveFile(folder, "taunt2.tnt", std::string(64, '\x01'));
  WriteSaveFile(folder, "taunt3.tnt", std::string(64, '\x02'));  // no title: not loaded
  const struct {
    int num;
    const char* field;
    bool clip;
  } cases[] = {{1, "[empty]", false}, {2, "Jingle", true}, {3, "[empty]", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.num);
    CInstance* row = Row(c.num);
    Draw(row);
    EXPECT_EQ(Of(row, v::tttmyText).Get(), Value(c.field));
    EXPECT_EQ(Of(row, v::soundId).Get() != -1, c.clip);
    EXPECT_EQ(Of(row, v::taunt_rate).Get(), Value(16000));
  }
}

TEST_F(TauntEditor, RecordCapturesTwoSecondsAfterTheArmingAndWritesTheClip) {
  CInstance* first = Row(1);
  CInstance* second = Row(2);
  Draw(first);
  Draw(second);
  PressRecord(first, 250);
  EXPECT_EQ(Of(first, v::allow_record).Get(), Value(1));
  PressRecord(second, 300);  // one row at a time
  EXPECT_EQ(Of(second, v::allow_record).Get(), Value(0));
  // The press already drew this row once, so these seven draws are frames 2 to 8.
  for (int frame = 2; frame < 9; ++frame) Draw(first);
  EXPECT_TRUE(Rec().started.empty());
  Draw(first);  // the ninth frame: the capture starts on the chosen device
  // 5 is the device number stored in aud_dev_arr at index aud_device_on, not the index 0 itself.
  EXPECT_EQ(Rec().started, std::vector<double>{5});
  EXPECT_EQ(Of(first, v::recording).Get(), Value(1));

  // The explicit length is needed: the text starts with a zero byte and would otherwise give an
  // empty string.
  Chunk({first, second}, std::string("\x00\x80\xff\x10", 4));
  // The next chunk arrives at the two second mark: it ends the capture, yet its own bytes still
  // belong to the clip.
  ClockMs() += 2000;
  Chunk({first, second}, "ab");
  EXPECT_EQ(Rec().stopped, std::vector<double>{0});
  EXPECT_EQ(Of(first, v::recording).Get(), Value(0));
  // The clip opens with 256 zero bytes, followed by both chunks in order: 256 + 4 + 2 = 262 bytes.
  EXPECT_EQ(ReadSaveFile(folder, "taunt1.tnt"), std::string(256, '\0') + std::string("\x00\x80\xff\x10", 4) + "ab");
  EXPECT_FALSE(Exists("taunt2.tnt"));
  EXPECT_NE(Of(first, v::soundId).Get(), Value(-1));
}

TEST_F(TauntEditor, ARowWithoutADeviceOrWhoseDeviceFailsStaysIdle) {
  CInstance* row = Row(1);
  Draw(row);
  // Replaces the fixture's succeeding version; -1 reports that the device could not start.
  Function_Rebind("audio_start_recording",
                  [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(-1); });
  PressRecord(row, 250);
  // With the press this makes ten draws, one past the ninth, where the start is tried. The failure
  // must also disarm the row.
  for (int frame = 0; frame < 9; ++frame) Draw(row);
  EXPECT_EQ(Of(row, v::recording).Get(), Value(0));
  EXPECT_EQ(Of(row, v::allow_record).Get(), Value(0));
  // The row is idle again by now, so only the missing device can keep this press from arming it.
  As(self, [] { Self(v::aud_count) = 0; });
  PressRecord(row, 250);
  EXPECT_EQ(Of(row, v::allow_record).Get(), Value(0));
}

}  // namespace
}  // namespace gametest
