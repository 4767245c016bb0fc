#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/files/ini_file.h"
#include "runner/input/io.h"
#include "runner/input/playback_holds.h"

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IO_Reset();
    IO_Init({});
    IO_Update();  // the first update adopts the frame copy as the message copy
  }
  void TearDown() override { IO_Reset(); }
};

struct KeyState {
  bool down, pressed, released;
  bool operator==(const KeyState&) const = default;
};
KeyState Key(int k) { return {IO_KeyDown(k), IO_KeyPressed(k), IO_KeyReleased(k)}; }
KeyState Button(int b) { return {IO_ButtonDown(b, 0), IO_ButtonPressed(b, 0), IO_ButtonReleased(b, 0)}; }

// A buffer with the typed Write/Read the game-save block uses.
struct FakeBuffer {
  std::vector<double> values;
  size_t cursor = 0;
  void Write(int, double* v) { values.push_back(*v); }
  void Read(int, double* v) { *v = cursor < values.size() ? values[cursor++] : 0; }
};

}  // namespace

// A key tapped between two frames is down in one frame and let go in the
// next, so a frame sees it held with its character.
TEST_F(InputTest, KeyTappedBetweenFramesIsDownForAFrame) {
  IO_OnKeyDown(65, false);
  IO_OnChar('a');
  IO_OnKeyUp(65);
  IO_Update();
  EXPECT_EQ(Key(65), (KeyState{true, true, false}));
  EXPECT_EQ(IO_GetCurrentKey(), 65);
  EXPECT_EQ(IO_GetLastChar(), 'a');
  IO_Update();
  EXPECT_EQ(Key(65), (KeyState{false, false, true}));
  EXPECT_EQ(IO_GetCurrentKey(), 0);
  IO_Update();
  EXPECT_EQ(Key(65), (KeyState{false, false, false}));
}

// Twenty characters typed between two frames (each key down, its character,
// key up) reach the game one frame each, in order, with the key of each held
// in its frame and a frame without it before the same key comes again.
TEST_F(InputTest, BurstOfTwentyCharactersBetweenTwoFramesKeepsEveryOne) {
  const std::string burst = "hello from DD 2 ppl!";
  ASSERT_EQ(burst.size(), 20u);
  for (char c : burst) {
    const int key = std::isalnum(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c)) : 32;
    IO_OnKeyDown(key, false);
    IO_OnChar(static_cast<uint8_t>(c));
    IO_OnKeyUp(key);
  }
  std::string seen;
  for (int frame = 0; frame < 60 && IO_GetInputString() != burst; ++frame) {
    IO_Update();
    if (IO_GetCurrentKey() != 0 && IO_KeyPressed(IO_GetCurrentKey())) seen += static_cast<char>(IO_GetLastChar());
  }
  EXPECT_EQ(IO_GetInputString(), burst);
  EXPECT_EQ(seen, burst) << "each character arrives in a frame of its own with its key pressed";
}

TEST_F(InputTest, ClickBetweenFramesIsPressedAndReleasedInOneFrame) {
  for (int button = 1; button <= kIOButtons; ++button) {
    IO_OnMouseButtonDown(button, 10, 20);
    IO_OnMouseButtonUp(button, 10, 20);
    IO_Update();
    EXPECT_EQ(Button(button), (KeyState{false, true, true})) << "button " << button;
    EXPECT_EQ(IO_LastButton(0), button);
    EXPECT_EQ(IO_CurrentButton(0), 0);
    IO_Update();
    EXPECT_EQ(Button(button), (KeyState{false, false, false})) << "the latch lasts one frame";
  }
  // Two quick clicks between frames are one press and one release; a press
  // held over the frame boundary is pressed once and released later.
  IO_OnMouseButtonDown(1, 10, 20);
  IO_OnMouseButtonUp(1, 10, 20);
  IO_OnMouseButtonDown(1, 10, 20);
  IO_Update();
  EXPECT_EQ(Button(1), (KeyState{true, true, true}));
  IO_OnMouseButtonUp(1, 10, 20);
  IO_Update();
  EXPECT_EQ(Button(1), (KeyState{false, false, true}));
}

TEST_F(InputTest, AutoRepeatPressesOnce) {
  IO_OnKeyDown(70, false);
  IO_Update();
  EXPECT_EQ(Key(70), (KeyState{true, true, false}));
  IO_OnKeyDown(70, true);
  IO_Update();
  EXPECT_EQ(Key(70), (KeyState{true, false, false}));
  EXPECT_EQ(IO_GetLastKey(), 70);
  EXPECT_EQ(IO_GetCurrentKey(), 70);
}

TEST_F(InputTest, CurrentKeyFallsBackToTheKeyStillHeld) {
  IO_OnKeyDown('A', false);
  IO_OnKeyDown('B', false);
  IO_OnKeyUp('B');
  IO_Update();
  EXPECT_EQ(IO_GetCurrentKey(), 'B');  // B's tap holds it for this frame
  IO_Update();
  EXPECT_EQ(IO_GetCurrentKey(), 'A');
  IO_OnKeyUp('A');
  IO_Update();
  EXPECT_EQ(IO_GetCurrentKey(), 0);
  EXPECT_EQ(IO_GetLastKey(), 'B');
}

// Characters arrive one frame each (Deliver in io.cpp); the updates below
// take one frame per character.
void UpdateFrames(int n) {
  for (int i = 0; i < n; ++i) IO_Update();
}

TEST_F(InputTest, TypingRules) {
  IO_OnChar(8);  // backspace on empty text
  IO_OnChar('h');
  IO_OnChar('i');
  IO_OnChar(9);  // tab: last character, not appended
  UpdateFrames(4);
  EXPECT_EQ(IO_GetInputString(), "hi");
  EXPECT_EQ(IO_GetLastChar(), 9);
  IO_OnChar(8);
  IO_OnChar(0x00E9);  // é
  UpdateFrames(2);
  EXPECT_EQ(IO_GetInputString(), "h\xC3\xA9");

  IO_SetInputString("");
  for (int i = 0; i < 1023; ++i) IO_OnChar(static_cast<uint16_t>('a' + i % 26));
  IO_OnChar('!');
  UpdateFrames(1024);
  EXPECT_EQ(IO_GetInputString(), std::string(1, static_cast<char>('a' + 1022 % 26)) + "!");
}

TEST_F(InputTest, SetInputStringKeepsFirst1024Characters) {
  IO_SetInputString(std::string(2000, 'x').c_str());
  EXPECT_EQ(IO_GetInputString().size(), 1024u);
  IO_SetInputString(nullptr);
  EXPECT_EQ(IO_GetInputString(), "");
}

// keyboard_string is decoded as every text of the runner is: characters of
// 1 to 3 bytes, a lead byte of 0xF0 and up starting a 3-byte one, a stray
// continuation byte leading a 2-byte one. The length it sets is where typing
// goes on.
TEST_F(InputTest, SetInputStringDecodesAsTheRunnersTexts) {
  struct Case {
    const char* text;
    const char* stored;
  } cases[] = {
      {"h\xC3\xA9!", "h\xC3\xA9!"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80x",
       "\xDF\x98"
       "8"},  // F0 9F 98 is U+07D8; 80 78 is '8'
      {"\x80"
       "A",
       "\x01"},
  };
  for (const Case& c : cases) {
    IO_SetInputString(c.text);
    EXPECT_EQ(IO_GetInputString(), c.stored) << c.text;
    IO_OnChar('.');
    UpdateFrames(1);
    EXPECT_EQ(IO_GetInputString(), std::string(c.stored) + ".") << c.text;
  }
}

TEST_F(InputTest, KeyMapAndGuards) {
  IO_SetKeyMap('A', 'Z');
  IO_OnKeyDown('A', false);
  IO_Update();
  EXPECT_TRUE(IO_KeyDown('Z'));
  EXPECT_FALSE(IO_KeyDown('A'));
  IO_OnKeyDown(300, false);  // above 255: ignored
  EXPECT_FALSE(IO_KeyDown(300));
  EXPECT_FALSE(IO_KeyDown(-1));
  EXPECT_FALSE(IO_ButtonDown(4, 0));
  EXPECT_FALSE(IO_ButtonDown(1, 10));
  EXPECT_EQ(IO_GetKeyMap(400), 400);
  IO_SetCurrentButton(0, 0);  // 0 is refused
  IO_SetCurrentButton(2, 0);
  EXPECT_EQ(IO_CurrentButton(0), 2);
}

TEST_F(InputTest, ClearEmptiesKeysTextAndDeviceZero) {
  IO_OnKeyDown('Q', false);
  IO_OnChar('q');
  IO_OnMouseButtonDown(2, 0, 0);
  IO_Update();
  IO_Clear();
  EXPECT_FALSE(IO_KeyDown('Q'));
  EXPECT_EQ(IO_GetInputString(), "");
  EXPECT_FALSE(IO_ButtonDown(2, 0));
  IO_Update();  // nothing comes back from the message copy
  EXPECT_FALSE(IO_KeyDown('Q'));
  EXPECT_FALSE(IO_ButtonDown(2, 0));
}

TEST_F(InputTest, VirtualButtonsPressThenHold) {
  IOVirtualButton* b = IO_VirtualButtonAlloc();
  ASSERT_NE(b, nullptr);
  *b = IOVirtualButton{1, b->id, 0, 0, 50, 50, 50, 50, 0, 0, 'J', 0};
  IO_LiveTouchTable()[0] = IOTouchPoint{0x80000003u, 10, 10, {0, 0}};
  IO_CopyTouchTable();
  IO_Update();
  EXPECT_EQ(Key('J'), (KeyState{false, true, false}));
  IO_LiveTouchTable()[0].flags = 0x80000003u;
  IO_CopyTouchTable();
  IO_Update();
  EXPECT_EQ(Key('J'), (KeyState{true, false, false}));
  IO_LiveTouchTable()[0].flags = 0;  // the finger lifts
  IO_CopyTouchTable();
  IO_Update();
  EXPECT_EQ(Key('J'), (KeyState{false, false, true}));

  // Only the first 32 buttons can be touched.
  IOVirtualButton* far = IO_VirtualButton(40);
  *far = IOVirtualButton{1, 40, 0, 0, 50, 50, 50, 50, 0, 0, 'K', 0};
  IO_LiveTouchTable()[0].flags = 0x80000003u;
  IO_CopyTouchTable();
  IO_Update();
  EXPECT_FALSE(IO_KeyPressed('K'));
}

TEST_F(InputTest, VirtualButtonsFromOptionsIni) {
  Code_Constant_Init();  // KEY and BUTTON name the runner's constants
  IniFile ini = IniFile::FromString(
      "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=5\nTEXTURE=pad.png\n"
      "[IO_BUTTON_0]\nX=5\nY=6\nW=10\nH=20\nKEY=VK_LEFT\n"
      "[IO_BUTTON_1]\nKEY=space bar\n"
      "[IO_BUTTON_2]\nKEY=MB_LEFT\nBUTTON=MB_RIGHT\n"
      "[IO_BUTTON_3]\nKEY=\xC3\xA9t\xC3\xA9\n"
      "[IO_BUTTON_4]\nKEY=\xE2\x82\xAC\n");
  IO_ReadVirtualButtonsIni(ini);
  EXPECT_EQ(IO_VirtualButton(0)->key, 37);
  EXPECT_EQ(IO_VirtualButton(0)->x2, 15);
  EXPECT_EQ(IO_VirtualButton(0)->y2, 26);
  EXPECT_EQ(IO_VirtualButton(1)->key, 's');
  EXPECT_EQ(IO_VirtualButton(2)->key, 0);
  EXPECT_EQ(IO_VirtualButton(2)->button, 2);
  EXPECT_EQ(IO_VirtualButton(2)->flags, 1);
  // The code of the first character, not of its first UTF-8 byte.
  EXPECT_EQ(IO_VirtualButton(3)->key, 0xE9);
  EXPECT_EQ(IO_VirtualButton(4)->key, 0x20AC);
  Code_Constant_Free();
}

TEST_F(InputTest, VirtualButtonSaveBlockRoundTripAndVersionCheck) {
  *IO_VirtualButton(3) = IOVirtualButton{3, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1};
  FakeBuffer buf;
  IO_SaveVirtualButtons(buf);
  EXPECT_EQ(buf.values.size(), 2u + 128u * 12u);
  IO_VirtualButtonsClear();
  ASSERT_TRUE(IO_LoadVirtualButtons(buf));
  EXPECT_EQ(IO_VirtualButton(3)->key, 9);
  EXPECT_EQ(IO_VirtualButton(3)->flags, 3);

  FakeBuffer old;
  old.values = {850, 0};
  EXPECT_FALSE(IO_LoadVirtualButtons(old));
  FakeBuffer tooMany;
  tooMany.values = {851, 500};
  EXPECT_FALSE(IO_LoadVirtualButtons(tooMany));
  EXPECT_EQ(IO_VirtualButtonCount(), 128);
}

// The input shutdown closes the recording file, so later frames write
// nothing, and drops the virtual buttons; a second shutdown finds nothing
// to close.
TEST_F(InputTest, InputShutdownClosesTheRecordingAndDropsTheVirtualButtons) {
  const std::string path = ::testing::TempDir() + "input_end_" + std::to_string(getpid()) + ".bin";
  IO_Reset();
  IO_Init({path, ""});
  IO_Update();
  ASSERT_NE(IO_VirtualButtonAlloc(), nullptr);
  IO_End();
  IO_Update();
  IO_Update();
  EXPECT_EQ(IO_VirtualButtonAlloc(), nullptr);
  IO_End();
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  EXPECT_EQ(std::ftell(f), kIORecordSize);
  std::fclose(f);
  std::remove(path.c_str());
}

TEST_F(InputTest, RecordingAndPlaybackReproduceTheFrames) {
  std::string path = ::testing::TempDir() + "input_record_" + std::to_string(getpid()) + ".bin";
  IO_Reset();
  IO_Init({path, ""});
  IO_Update();
  IO_OnKeyDown('W', false);
  IO_OnMouseMove(100, 200);
  IO_Update();
  IO_OnKeyUp('W');
  IO_OnWheelUp();
  IO_OnMouseButtonDown(3, 100, 200);
  IO_Update();
  IO_End();
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  EXPECT_EQ(std::ftell(f), 3 * kIORecordSize);
  std::fclose(f);

  IO_Reset();
  IO_Init({"", path});
  IO_OnKeyDown('X', false);  // live input is ignored while playing back
  IO_Update();               // the empty first frame of the recording
  IO_Update();
  EXPECT_EQ(Key('W'), (KeyState{true, true, false}));
  EXPECT_FALSE(IO_KeyDown('X'));
  EXPECT_EQ(IO_MouseX(), 100);
  EXPECT_EQ(IO_MouseY(), 200);
  EXPECT_EQ(IO_DeviceX(0), 100);  // the mouse's room position is read from device 0
  EXPECT_EQ(IO_DeviceY(0), 200);
  IO_Update();
  EXPECT_EQ(Key('W'), (KeyState{false, false, true}));
  EXPECT_TRUE(IO_WheelUp(0));
  EXPECT_EQ(Button(3), (KeyState{true, true, false}));
  IO_Update();  // the file has ended: last values kept, one-frame flags cleared
  EXPECT_FALSE(IO_WheelUp(0));
  EXPECT_TRUE(IO_ButtonDown(3, 0));
  EXPECT_FALSE(IO_ButtonPressed(3, 0));
  IO_End();
  std::remove(path.c_str());
}

namespace {

// A recording of `frames` frames in which key 'A' + i is pressed on frame i.
std::string RecordLetters(int frames) {
  const std::string path = ::testing::TempDir() + "input_holds_" + std::to_string(getpid()) + ".bin";
  IO_Reset();
  IO_Init({path, ""});
  IO_Update();  // the first update adopts the frame copy as the message copy
  for (int i = 0; i < frames; ++i) {
    IO_OnKeyDown('A' + i, false);
    IO_OnKeyUp('A' + i);
    IO_Update();
  }
  IO_End();
  return path;
}

// The letter the frame saw pressed, or 0.
int PressedLetter() {
  for (int k = 'A'; k <= 'Z'; ++k)
    if (IO_KeyPressed(k)) return k;
  return 0;
}

}  // namespace

// A hold keeps the recording where it is, frame after frame, until the output
// has a whole line matching its pattern; then the next record plays.
TEST_F(InputTest, PlaybackHoldWaitsForItsLine) {
  const std::string path = RecordLetters(3);
  IO_Reset();
  IO_Init({"", path, {{2, "^map room \\d+ loaded$"}}});
  IO_Update();  // the recording's first frame
  IO_Update();
  EXPECT_EQ(PressedLetter(), 'A');
  EXPECT_EQ(IO_PlaybackFrame(), 2);
  EXPECT_TRUE(IO_PlaybackHeld());
  g_Console.output->Output("map room loading\n");
  g_Console.output->Output("map room 4 ");  // a line in two pieces
  for (int i = 0; i < 3; ++i) {
    IO_Update();
    EXPECT_EQ(PressedLetter(), 0) << "a held frame presses nothing again";
    EXPECT_EQ(IO_PlaybackFrame(), 2);
  }
  g_Console.output->Output("loaded\n");
  EXPECT_FALSE(IO_PlaybackHeld());
  IO_Update();
  EXPECT_EQ(PressedLetter(), 'B');
  IO_Update();
  EXPECT_EQ(PressedLetter(), 'C');
  EXPECT_EQ(IO_PlaybackFrame(), 4);
  IO_End();
  std::remove(path.c_str());
}

// Holds are met in their order, each by a line after the one that met the
// hold before it, also when the line comes before the playback gets there;
// a pattern that does not compile is never met.
TEST_F(InputTest, PlaybackHoldsAreMetInOrder) {
  const std::string path = RecordLetters(4);
  IO_Reset();
  IO_Init({"", path, {{3, "^joined$"}, {1, "^admitted$"}, {3, "^joined$"}, {4, "(unclosed"}}});
  g_Console.output->Output("joined\n");  // before "admitted": meets nothing
  g_Console.output->Output("admitted\n");
  g_Console.output->Output("joined\n");  // ahead of the playback, kept for its hold
  for (int i = 0; i < 4; ++i) IO_Update();
  EXPECT_EQ(IO_PlaybackFrame(), 3);
  EXPECT_TRUE(IO_PlaybackHeld()) << "the second 'joined' hold needs a line of its own";
  g_Console.output->Output("joined\n");
  IO_Update();
  EXPECT_EQ(PressedLetter(), 'C');
  g_Console.output->Output("(unclosed\n");
  IO_Update();
  EXPECT_EQ(IO_PlaybackFrame(), 4);
  EXPECT_TRUE(IO_PlaybackHeld());
  IO_End();
  std::remove(path.c_str());
}

// The observer hears of each hold as its line meets it, by the hold's
// frame, also when the line comes before the playback gets there.
std::vector<int64_t> g_holdsMet;
TEST_F(InputTest, PlaybackHoldsTellTheirObserverAsTheyAreMet) {
  const std::string path = RecordLetters(4);
  IO_Reset();
  g_holdsMet.clear();
  Playback_ObserveHolds([](int64_t frame) { g_holdsMet.push_back(frame); });
  IO_Init({"", path, {{1, "^admitted$"}, {3, "^joined$"}}});
  g_Console.output->Output("admitted\n");
  EXPECT_EQ(g_holdsMet, std::vector<int64_t>{1});
  g_Console.output->Output("joined\n");
  EXPECT_EQ(g_holdsMet, (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(IO_PlaybackFrame(), 0) << "both met before a record played";
  g_Console.output->Output("joined\n");
  EXPECT_EQ(g_holdsMet.size(), 2u);
  Playback_ObserveHolds(nullptr);
  IO_End();
  std::remove(path.c_str());
}

TEST(InputRecord, FieldOffsets) {
  IO_Reset();
  IO_SetInputString("A");
  IO_SetLastChar(0x1234);
  IO_SetLastKey(0x0A0B0C0D);
  uint8_t rec[kIORecordSize];
  IO_EncodeFrameRecord(rec);
  EXPECT_EQ(rec[0], 0x34);
  EXPECT_EQ(rec[1], 0x12);
  EXPECT_EQ(rec[2], 'A');
  EXPECT_EQ(rec[2052], 0x0D);
  EXPECT_EQ(rec[2055], 0x0A);
  IO_Reset();
}

// The cursor point is the cursor's screen position as the window layer gives
// it; while it cannot, the client position stands in.
TEST_F(InputTest, CursorPointIsTheScreenPosition) {
  static bool known = true;
  IO_SetCursorSource([](int32_t* x, int32_t* y) {
    if (!known) return false;
    *x = 1000;
    *y = -20;
    return true;
  });
  IO_OnMouseMove(100, 200);
  IO_Update();
  uint8_t rec[kIORecordSize];
  IO_EncodeFrameRecord(rec);
  auto i32 = [&](int at) {
    return static_cast<int32_t>(rec[at] | (rec[at + 1] << 8) | (rec[at + 2] << 16) | (rec[at + 3] << 24));
  };
  EXPECT_EQ(i32(3018), 1000);
  EXPECT_EQ(i32(3022), -20);
  EXPECT_EQ(i32(3026), 100);
  EXPECT_EQ(i32(3030), 200);
  known = false;
  IO_Update();
  IO_EncodeFrameRecord(rec);
  EXPECT_EQ(i32(3018), 100);
  EXPECT_EQ(i32(3022), 200);
  IO_SetCursorSource(nullptr);
}

TEST_F(InputTest, LosingActivationPausesTheNextFrameOnly) {
  EXPECT_FALSE(IO_Paused());
  IO_OnPause();
  EXPECT_FALSE(IO_Paused());  // messages count from the next frame
  IO_Update();
  EXPECT_TRUE(IO_Paused());
  IO_Update();
  EXPECT_FALSE(IO_Paused());
}
