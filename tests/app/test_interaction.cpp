/*
 * Tests the script built-ins for keyboard, mouse, joystick, dialogs, high scores and splash
 * screens by calling them by name through Call. Fake devices and dialogs stand in for the
 * platform: a test sets their public fields, runs a built-in, then checks its answer and what the
 * fakes recorded. Key and mouse messages are fed in with the IO_On functions and become a frame's
 * state through IO_Update, so a message is normally followed by an update before its state is
 * checked. Consoles, host callbacks, graphics hooks and splash settings are process-wide, so a
 * test that replaces one puts it back before it ends.
 */
#include <map>
#include <string>
#include <vector>

#include "tests/shell/builtin_call.h"
#include "tests/files/files_fixture.h"
#include "platform/devices.h"
#include "runner/files/highscore.h"
#include "runner/files/loadsave_file.h"
#include "runner/input/io.h"
#include "runner/shell/run_state.h"
#include "runner/core/core_host.h"
#include "runner/input/joystick.h"
#include "runner/app/interaction_group.h"
#include "runner/core/graphics_interface.h"
#include "runner/app/app_lifetime.h"
#include "tests/support/capture_console.h"

namespace {

// Input devices driven by plain fields. A stick exists when its zero-based index is a key of the
// map, so script joystick 1 is index 0 here.
class FakeDevices : public platform::InputDevices {
 public:
  std::map<int, platform::JoystickState> sticks;
  bool numLock = false;
  bool numLockHeld = false;  // the Num Lock key (144) is down at this moment
  std::vector<platform::SyntheticKey> posted;
  // Counts calls to ReadJoystick, failed ones included, as the count goes up before the lookup.
  // Capability queries do not touch it.
  int stickReads = 0;
  bool ReadJoystick(int index, platform::JoystickState& out) override {
    ++stickReads;
    auto it = sticks.find(index);
    if (it == sticks.end()) return false;
    out = it->second;
    return true;
  }
  bool JoystickCapabilities(int index, platform::JoystickCaps& out) override {
    if (!sticks.contains(index)) return false;
    out = {"Pad " + std::to_string(index + 1), 4, 12, 0x10};
    return true;
  }
  bool NumLockOn() override { return numLock; }
  void PostKey(int keyCode, bool down) override { posted.push_back({keyCode, down}); }
  // Space (32) reads as down at this moment whatever messages were sent, which lets a direct check
  // be told from the per-frame key state.
  bool KeyDownNow(int keyCode) override { return keyCode == 32 || (keyCode == 144 && numLockHeld); }
};

// Dialogs that return at once: each prompt is recorded and the preset answer stands for OK (true)
// or Cancel (false).
class FakeDialogs : public platform::Dialogs {
 public:
  std::vector<std::string> shown;
  bool answer = true;
  std::string typed;
  std::string picked;
  std::string lastName;
  void Message(const std::string&, const std::string& text) override { shown.push_back(text); }
  bool Question(const std::string&, const std::string& text) override {
    shown.push_back(text);
    return answer;
  }
  // The prompt and default are joined with a bar so that one string checks both. The typed text is
  // written even when the answer is Cancel, so a caller that ignored the result would be caught.
  bool Input(const std::string&, const std::string& prompt, const std::string& def, std::string& out) override {
    shown.push_back(prompt + "|" + def);
    out = typed;
    return answer;
  }
  bool Login(const std::string&, const std::string&, std::string&, std::string&) override { return false; }
  bool OpenFile(const std::string&, const std::string& name, const std::string&, const std::string&,
                std::string& out) override {
    // Keeps the default name as it reaches the platform, after the built-in has shortened it.
    lastName = name;
    out = picked;
    return answer;
  }
  bool SaveFile(const std::string& f, const std::string& n, const std::string& d, const std::string& t,
                std::string& out) override {
    // Goes through OpenFile, so a save dialog uses the same picked path and also records its
    // default name.
    return OpenFile(f, n, d, t, out);
  }
};

// Fixture that installs fresh fakes for each test and starts it with reset input, on top of the
// file set-up of its base.
class InteractionTest : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    // The function table outlives a single test, so the group is registered only while the table
    // is empty.
    if (Function_Count() == 0) Function_Interaction_Init();
    platform::SetInputDevices(&devices);
    platform::SetDialogs(&dialogs);
    IO_Reset();
    IO_Init({});
    IO_Update();
  }
  void TearDown() override {
    // The platform holds pointers to members of this object; they are withdrawn here because they
    // would dangle once the fixture is destroyed.
    platform::SetInputDevices(nullptr);
    platform::SetDialogs(nullptr);
    IO_Reset();
    FilesFixture::TearDown();
  }
  FakeDevices devices;
  FakeDialogs dialogs;
};

// Raise has no context argument, so the events are gathered in a global. A test clears it before
// the events it wants to compare.
std::vector<int> g_raised;
void Raise(int subtype) { g_raised.push_back(subtype); }

}  // namespace

TEST_F(InteractionTest, KeyboardChecksWithAnyAndNoKey) {
  // Code 0 asks whether no key is down and code 1 whether any key is, so with nothing pressed they
  // answer 1 and 0.
  EXPECT_EQ(Call("keyboard_check", {N(0)}).Real(), 1);
  EXPECT_EQ(Call("keyboard_check", {N(1)}).Real(), 0);
  IO_OnKeyDown('K', false);
  IO_Update();
  EXPECT_EQ(Call("keyboard_check", {N(0)}).Real(), 0);
  EXPECT_EQ(Call("keyboard_check", {N(1)}).Real(), 1);
  EXPECT_EQ(Call("keyboard_check", {N('K')}).Real(), 1);
  // 256 lies just past the key codes 0 to 255 and answers 0 even while a key is held.
  EXPECT_EQ(Call("keyboard_check", {N(256)}).Real(), 0);
  EXPECT_EQ(Call("keyboard_check_pressed", {N(1)}).Real(), 1);
  // A second update without new messages ends the "pressed" state, which lasts one frame, while K
  // stays held.
  IO_Update();
  EXPECT_EQ(Call("keyboard_check_pressed", {N(1)}).Real(), 0);
  EXPECT_EQ(Call("keyboard_check", {N('K')}).Real(), 1);
  Call("keyboard_clear", {N('K')});
  EXPECT_EQ(Call("keyboard_check", {N('K')}).Real(), 0);
  // No message for key 32 was sent; the 1 comes from KeyDownNow of the fake.
  EXPECT_EQ(Call("keyboard_check_direct", {N(32)}).Real(), 1);
}

TEST_F(InteractionTest, MouseButtonsAndClear) {
  // For the mouse, 0 means no button and -1 means any button.
  EXPECT_EQ(Call("mouse_check_button", {N(0)}).Real(), 1);
  IO_OnMouseButtonDown(1, 0, 0);
  IO_OnMouseButtonDown(3, 0, 0);
  IO_OnWheelDown();
  IO_Update();
  EXPECT_EQ(Call("mouse_check_button", {N(-1)}).Real(), 1);
  EXPECT_EQ(Call("mouse_check_button", {N(0)}).Real(), 0);
  EXPECT_EQ(Call("mouse_check_button_pressed", {N(3)}).Real(), 1);
  EXPECT_EQ(Call("mouse_wheel_down").Real(), 1);
  // Clearing -1 drops all held buttons at once: 1 and 3 were both down, and afterwards the
  // any-button check reads 0.
  Call("mouse_clear", {N(-1)});
  EXPECT_EQ(Call("mouse_check_button", {N(-1)}).Real(), 0);
}

TEST_F(InteractionTest, SynthesisedKeysAndNumLock) {
  // The fractional code 32.4 is brought to the whole key code 32 before it is posted.
  Call("keyboard_key_press", {N(32.4)});
  Call("keyboard_key_release", {N(32)});
  ASSERT_EQ(devices.posted.size(), 2u);
  EXPECT_EQ(devices.posted[0].keyCode, 32);
  EXPECT_TRUE(devices.posted[0].down);
  EXPECT_EQ(Call("keyboard_check", {N(32)}).Real(), 0);  // not before the messages are pumped

  devices.posted.clear();
  devices.numLock = true;
  EXPECT_EQ(Call("keyboard_get_numlock").Real(), 1);
  devices.numLockHeld = true;
  EXPECT_EQ(Call("keyboard_get_numlock").Real(), 0) << "on, but the key is held at this moment";
  devices.numLockHeld = false;
  // Num Lock is already on, so asking for on posts nothing. Asking for off below needs a change
  // and posts two key events.
  Call("keyboard_set_numlock", {N(1)});
  EXPECT_TRUE(devices.posted.empty());
  Call("keyboard_set_numlock", {N(0)});
  EXPECT_EQ(devices.posted.size(), 2u);
}

// The waits end on the first key or button message even while typed
// characters still wait for later frames: of three characters typed between
// two frames the next frame takes one, and the key pressed during the wait
// comes behind the other two.
int g_pumps = 0;
TEST_F(InteractionTest, WaitsEndOnTheFirstKeyOrButtonBehindWaitingMessages) {
  for (const char* wait : {"keyboard_wait", "mouse_wait"}) {
    const bool keys = std::string(wait) == "keyboard_wait";
    IO_OnChar('a');
    IO_OnChar('b');
    IO_OnChar('c');
    IO_Update();
    // Only this first pass starts from the input that SetUp reset, so only here is the string
    // known to be exactly "a".
    if (keys) {
      EXPECT_EQ(IO_GetInputString(), "a");  // "b" and "c" wait for the frames after
    }
    // The callback below captures nothing, so it can read only variables with static storage. The
    // value is assigned separately because a static initialiser would run just once, in the first
    // pass.
    static bool s_keys;
    s_keys = keys;
    g_pumps = 0;
    Core_InstallHost({.pumpEvents = [] {
      // The first pump brings nothing; the second the key or the button; a
      // wait still going after twenty ends the run instead of hanging.
      if (++g_pumps == 2) {
        if (s_keys) IO_OnKeyDown('K', false);
        else IO_OnMouseButtonDown(2, 0, 0);
      }
      return g_pumps >= 20;
    }});
    g_Run.running = true;
    Call(wait);
    g_Run.running = false;
    Core_InstallHost({});
    EXPECT_EQ(g_pumps, 2) << wait;
    // The message-level state already names the key or button right after the wait, before any
    // further update; the per-frame state is checked after the IO_Update below.
    EXPECT_EQ(keys ? IO_MessageLastKey() : IO_MessageLastButton(), keys ? 'K' : 2) << wait;
    IO_Update();
    EXPECT_EQ(keys ? IO_GetLastKey() : IO_LastButton(0), keys ? 'K' : 2) << wait;
  }
}

TEST_F(InteractionTest, JoystickQueries) {
  platform::JoystickState centred;
  devices.sticks[0] = centred;
  EXPECT_EQ(Call("joystick_exists", {N(3)}).Real(), 1);  // ids other than 2 mean the first
  EXPECT_EQ(Call("joystick_exists", {N(2)}).Real(), 0);
  // A default JoystickState is centred, and centre is direction 101.
  EXPECT_EQ(Call("joystick_direction", {N(1)}).Real(), 101);
  EXPECT_EQ(Call("joystick_direction", {N(2)}).Real(), 101);  // no second stick: centre
  EXPECT_EQ(Call("joystick_pov", {N(1)}).Real(), -1);
  EXPECT_EQ(Call("joystick_name", {N(1)}).Text(), "Pad 1");
  EXPECT_EQ(Call("joystick_has_pov", {N(1)}).Real(), 1);

  platform::JoystickState s;
  s.x = 0;
  s.y = 0;
  s.pov = 9000;
  // Buttons are bits counted from zero, so bit 2 is button 3.
  s.buttons = 1u << 2;
  devices.sticks[0] = s;
  // Both axes at 0 are the left and upper ends, which gives 103 instead of the centre's 101.
  EXPECT_EQ(Call("joystick_direction", {N(1)}).Real(), 103);
  EXPECT_EQ(Call("joystick_xpos", {N(1)}).Real(), -1);
  // The state holds the hat angle in hundredths of a degree: 9000 / 100 = 90.
  EXPECT_EQ(Call("joystick_pov", {N(1)}).Real(), 90);
  EXPECT_EQ(Call("joystick_check_button", {N(1), N(3)}).Real(), 1);
  // The button mask has 32 bits, so button 33 has no bit and reads as not pressed.
  EXPECT_EQ(Call("joystick_check_button", {N(1), N(33)}).Real(), 0);
  s.x = 65535;
  devices.sticks[0] = s;
  // The position is x / 32767 - 1, so 0 gives -1 and 65535 gives about 1.00003. The result is not
  // clamped to 1.
  EXPECT_DOUBLE_EQ(Call("joystick_xpos", {N(1)}).Real(), 65535.0 / 32767.0 - 1.0);

  g_raised.clear();
  platform::JoystickState button3;
  button3.buttons = 1u << 2;
  devices.sticks[0] = button3;
  // Presence is refreshed first, since RaiseEvents goes by the stored result. The centred stick
  // raises no direction, and button 3 of the first stick gives 20 + 3 = 23.
  Joystick_CheckPresence();
  Joystick_RaiseEvents(Raise);
  EXPECT_EQ(g_raised, std::vector<int>{23});
}

// Presence is tested in the first frame and again only on a device change;
// with no stick present the frame reads none. Each present stick raises its
// direction events (left, right, up, down) and then buttons 1..8 in order.
TEST_F(InteractionTest, JoystickEventsFollowPresenceThresholdsAndOrder) {
  g_raised.clear();
  // Forgets the stored presence, so the next RaiseEvents behaves as in the first frame and tests
  // both sticks.
  Joystick_ResetPresence();
  Joystick_RaiseEvents(Raise);
  EXPECT_EQ(devices.stickReads, 2);  // the presence test of both sticks
  platform::JoystickState second;
  second.x = 0;
  second.y = 65535;
  second.buttons = 1u | (1u << 7) | (1u << 8);  // buttons 1, 8 and 9
  devices.sticks[1] = second;
  Joystick_RaiseEvents(Raise);
  EXPECT_EQ(devices.stickReads, 2) << "no stick present: nothing is read";
  EXPECT_TRUE(g_raised.empty()) << "a stick plugged in is seen only after a device change";

  Joystick_CheckPresence();
  Joystick_RaiseEvents(Raise);
  // For the second stick, x = 0 is left (31), y = 65535 is down (34), and buttons 1 and 8 give 35
  // + 1 = 36 and 35 + 8 = 43. Button 9 is set too but raises nothing.
  EXPECT_EQ(g_raised, (std::vector<int>{31, 34, 36, 43}));

  struct Case {
    uint32_t x, y;
    std::vector<int> raised;
  };
  // Both limits are exclusive: 20000 and 44000 raise nothing, while 19999 is left or up and 44001
  // is right or down. The first stick's events are 16 left, 17 right, 18 up and 19 down.
  for (const Case& c : {Case{20000, 44000, {}}, Case{19999, 44001, {16, 19}}, Case{44001, 19999, {17, 18}}}) {
    platform::JoystickState first;
    first.x = c.x;
    first.y = c.y;
    // Replaces the whole map, which also unplugs the second stick; the presence check that follows
    // makes both changes seen.
    devices.sticks = {{0, first}};
    Joystick_CheckPresence();
    g_raised.clear();
    Joystick_RaiseEvents(Raise);
    EXPECT_EQ(g_raised, c.raised) << c.x << "," << c.y;
  }
}

TEST_F(InteractionTest, MouseButtonTestsOutsideTheThreeButtons) {
  IO_OnMouseButtonDown(1, 0, 0);
  IO_Update();
  IO_OnMouseButtonUp(1, 0, 0);
  IO_Update();
  EXPECT_EQ(Call("mouse_check_button_released", {N(0.6)}).Real(), 1);  // nearest: button 1
  EXPECT_EQ(Call("mouse_check_button_released", {N(-1)}).Real(), 1);
  EXPECT_EQ(Call("mouse_check_button_pressed", {N(0.6)}).Real(), 1);  // truncated: button 0, none pressed
  // Valid arguments run from -1 to 3. Values on either side answer 0, and are not taken for "any"
  // or "none".
  for (double other : {4.0, -2.0}) {
    EXPECT_EQ(Call("mouse_check_button_released", {N(other)}).Real(), 0) << other;
    EXPECT_EQ(Call("mouse_check_button", {N(other)}).Real(), 0) << other;
  }
}

TEST_F(InteractionTest, MessagesAndQuestions) {
  // A # in the text becomes a carriage return, while \# yields a plain #. A number is turned into
  // text first.
  Call("show_message", {S("a#b")});
  Call("show_message", {S("a\\#b")});
  Call("show_message", {N(3)});
  EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"a\rb", "a#b", "3"}));
  CaptureConsole debug;
  // The console pointer will refer to a local object, so the earlier one is kept and put back at
  // the end of the test.
  tagIConsole* const saved = g_Console.debug;
  g_Console.debug = &debug;
  dialogs.answer = false;
  EXPECT_EQ(Call("show_question", {S("sure?")}).Real(), 0);
  EXPECT_EQ(debug.text, "Finished dialog - IDCANCEL\n");
  debug.text.clear();
  dialogs.answer = true;
  EXPECT_EQ(Call("show_question", {S("sure?")}).Real(), 1);
  EXPECT_EQ(debug.text, "Finished dialog - IDOK\n");
  g_Console.debug = saved;
}

TEST_F(InteractionTest, InputDialogs) {
  dialogs.typed = "12abc";
  // The leading number of the typed text is used, so "12abc" gives 12; text with no leading digits
  // gives 0.
  EXPECT_EQ(Call("get_integer", {S("How many?"), N(5)}).Real(), 12);
  EXPECT_EQ(dialogs.shown.back(), "How many?|5");
  dialogs.typed = "abc";
  EXPECT_EQ(Call("get_integer", {S("n"), N(0)}).Real(), 0);
  dialogs.typed = "Holly";
  EXPECT_EQ(Call("get_string", {S("Name"), S("x#y")}).Text(), "Holly");
  // The default text goes through the same # conversion as messages.
  EXPECT_EQ(dialogs.shown.back(), "Name|x\ry");
  dialogs.answer = false;
  // The fake still hands over "Holly", so the empty result shows that a cancelled dialog's text is
  // dropped. A cancelled get_integer answers undefined, not its default of 1.
  EXPECT_EQ(Call("get_string", {S("Name"), S("")}).Text(), "");
  EXPECT_TRUE(Call("get_integer", {S("n"), N(1)}).IsUndefined());
}

TEST_F(InteractionTest, OpenDialogAllowsReadingOnlyThatFile) {
  std::string outside = root + "/outside/picked.txt";
  WriteRaw(outside, "secret");
  // Before the dialog, a path outside the game's folders cannot be opened; picking it in the
  // dialog is what grants the reading below.
  EXPECT_EQ(LoadSave_fopen(outside, "r"), nullptr);
  dialogs.picked = outside;
  EXPECT_EQ(Call("get_open_filename", {S("Text|*.txt"), S("")}).Text(), outside);
  LoadSaveFile* f = LoadSave_fopen(outside, "r");
  ASSERT_NE(f, nullptr);
  LoadSave_fclose(f);
  EXPECT_EQ(LoadSave_SavePath(outside), "");  // readable, not writable
  dialogs.answer = false;
  // Cancel answers an empty string although the fake filled in a path.
  EXPECT_EQ(Call("get_save_filename", {S("Text|*.txt"), S("x.txt")}).Text(), "");
}

TEST_F(InteractionTest, DialogsShowTheWindowFirstAndCutLongTexts) {
  static int prepared;
  prepared = 0;
  // Works on a copy of the installed interface with one hook changed, so the other entries stay as
  // they were and the saved one can be reinstalled.
  const GraphicsInterface saved = Graphics();
  GraphicsInterface graphics = saved;
  graphics.life.prepareForDialog = [] { ++prepared; };
  Graphics_Install(graphics);
  Call("show_message", {S("m")});
  Call("show_question", {S("q")});
  dialogs.typed = std::string(5000, 'a');
  EXPECT_EQ(Call("get_string", {S(std::string(9000, 'p').c_str()), S("")}).Text(), std::string(4096, 'a'));
  // The prompt has its own limit: 9000 characters are cut to 8193, while the answer of 5000 is cut
  // to 4096.
  EXPECT_EQ(dialogs.shown.back(), std::string(8193, 'p') + "|");
  // A character past the basic plane takes two of the 4,096 units and is not split.
  dialogs.typed = std::string(4095, 'a') + "\xF0\x9F\x98\x80";
  // 4095 units plus the two of the last character make 4097, over the limit, so the whole
  // character is dropped.
  EXPECT_EQ(Call("get_string", {S("n"), S("")}).Text(), std::string(4095, 'a'));
  Call("get_open_filename", {S("Text|*.txt"), S("")});
  EXPECT_EQ(prepared, 4);
  Graphics_Install(saved);
}

TEST_F(InteractionTest, SaveDialogAddsTheFilterExtension) {
  const std::string shot = root + "/outside/shot";
  dialogs.picked = shot;
  struct Case {
    const char* filter;
    std::string result;
  };
  // The extension comes from the first pattern of the first filter entry, so "*.txt;*.log" adds
  // .txt. "*.*" and an empty filter add nothing.
  for (const Case& c : {Case{"Images|*.png", shot + ".png"}, Case{"Text|*.txt;*.log|All|*.*", shot + ".txt"},
                        Case{"All|*.*", shot}, Case{"", shot}}) {
    EXPECT_EQ(Call("get_save_filename", {S(c.filter), S("")}).Text(), c.result) << c.filter;
    EXPECT_NE(LoadSave_SavePath(c.result), "") << c.filter;  // the name as saved is the one allowed
  }
  dialogs.picked = shot + ".jpg";
  // A chosen name that already has an extension keeps it, even one the filter does not list.
  EXPECT_EQ(Call("get_save_filename", {S("Images|*.png"), S("")}).Text(), shot + ".jpg");
  EXPECT_EQ(Call("get_open_filename", {S("Images|*.png"), S("")}).Text(), shot + ".jpg");
  dialogs.picked = shot;
  EXPECT_EQ(Call("get_open_filename", {S("Images|*.png"), S("")}).Text(), shot);  // open dialogs add nothing
  Call("get_save_filename", {S("Images|*.png"), S(std::string(300, 'n').c_str())});
  // The default name offered to the dialog is cut to 259 characters.
  EXPECT_EQ(dialogs.lastName, std::string(259, 'n'));
  // A chosen path longer than the default name's buffer comes back whole.
  dialogs.picked = root + "/outside/" + std::string(300, 'p') + ".png";
  EXPECT_EQ(Call("get_save_filename", {S("Images|*.png"), S("")}).Text(), dialogs.picked);
}

TEST_F(InteractionTest, HighscoreBuiltins) {
  Call("highscore_clear");
  Call("highscore_add", {S("Ivy"), N(50)});
  Call("highscore_add", {S("Holly"), N(70)});
  // Places are ordered by score, highest first: Holly with 70 goes ahead of Ivy with 50, although
  // Ivy was added earlier.
  EXPECT_EQ(Call("highscore_name", {N(1)}).Text(), "Holly");
  EXPECT_EQ(Call("highscore_value", {N(2)}).Real(), 50);
  // The second string is the name shown for an empty place, as the read after the next clear
  // confirms.
  Call("highscore_set_strings", {S("Best"), S("-"), S("esc")});
  Call("highscore_clear");
  EXPECT_EQ(Call("highscore_name", {N(1)}).Text(), "-");
}

// The built-ins without a dialog of their own: each writes its one line on the
// debug console (spelt as it always was, typos included), answers its
// default, and the modal ones clear the keyboard and mouse state.
TEST_F(InteractionTest, UnsupportedBuiltinsAnswerTheirDefaults) {
  // kNone means the result is not checked at all, not that it must be undefined.
  enum class Answer { kNone, kZero, kOne, kEmptyText };
  struct Case {
    const char* name;
    int argc;
    const char* line;
    Answer answer;
    bool clearsInput;
  };
  const Case cases[] = {
      {"show_info", 0, "show_info(str) not supported\n", Answer::kNone, true},
      {"load_info", 1, "load_info(str) not supported\n", Answer::kZero, false},
      {"show_message_ext", 4, "show_message_ext(str,but1,but2,but3) not impleneted\n", Answer::kOne, true},
      {"message_background", 1, "message_background(back) not impleneted\n", Answer::kNone, false},
      {"message_button", 1, "message_button(spr) not impleneted\n", Answer::kNone, false},
      {"message_text_font", 4, "message_text_font(name,size,color,style) not impleneted\n", Answer::kNone, false},
      {"message_button_font", 4, "message_button_font(name,size,color,style) not impleneted\n", Answer::kNone, false},
      {"message_input_font", 4, "message_input_font(name,size,color,style) not impleneted\n", Answer::kNone, false},
      {"message_alpha", 1, "message_alpha(alpha) not impleneted\n", Answer::kNone, false},
      {"message_mouse_color", 1, "message_mouse_color(col) not impleneted\n", Answer::kNone, false},
      {"message_input_color", 1, "message_input_color(col) not impleneted\n", Answer::kNone, false},
      {"message_position", 2, "message_position(x,y) not impleneted\n", Answer::kNone, false},
      {"message_size", 2, "message_size(w,h)not impleneted\n", Answer::kNone, false},
      {"message_caption", 2, "message_caption(show,str) not impleneted\n", Answer::kNone, false},
      {"show_menu", 2, "show_menu(str,default) not implemented.\n", Answer::kZero, true},
      {"show_menu_pos", 4, "show_menu_pos(X,Y,str,default) not implemented.\n", Answer::kZero, true},
      {"get_color", 1, "get_color(def) is not implemented\n", Answer::kZero, true},
      {"get_directory", 1, "get_directory(dname) not implemented.\n", Answer::kEmptyText, true},
      {"get_directory_alt", 2, "get_directory_alt(capt,root) not implemented.\n", Answer::kEmptyText, true},
  };
  CaptureConsole debug;
  tagIConsole* const saved = g_Console.debug;
  g_Console.debug = &debug;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // K is pressed anew in each pass, so that whether the built-in cleared the input can be seen.
    IO_OnKeyDown('K', false);
    IO_Update();
    ASSERT_EQ(Call("keyboard_check", {N('K')}).Real(), 1);
    // Emptied just before the call, so the comparison covers the built-in's own output and nothing
    // else.
    debug.text.clear();
    std::vector<RValue> args;
    for (int i = 0; i < c.argc; ++i) args.push_back(S("a"));
    const CallResult result = Call(c.name, args);
    EXPECT_EQ(debug.text, c.line);
    switch (c.answer) {
      case Answer::kNone: break;
      case Answer::kZero: EXPECT_EQ(result.Real(), 0); break;
      case Answer::kOne: EXPECT_EQ(result.Real(), 1); break;
      case Answer::kEmptyText: EXPECT_EQ(result.Text(), ""); break;
    }
    EXPECT_EQ(Call("keyboard_check", {N('K')}).Real(), c.clearsInput ? 0 : 1);
    // Built-ins that leave the input alone leave K held; releasing it keeps that state out of the
    // next case.
    IO_OnKeyUp('K');
    IO_Update();
  }
  g_Console.debug = saved;
}

// The show built-ins display nothing and report nothing, not even for a file
// that does not exist; they keep the flags they are given and clear the input.
TEST_F(InteractionTest, ShowBuiltinsKeepTheirFlagsAndClearTheInput) {
  CaptureConsole output;
  tagIConsole* const saved = g_Console.output;
  g_Console.output = &output;
  struct Case {
    const char* name;
    // For the three show_ built-ins the first flag is fullscreen, and show_text takes the colour
    // second. The splash_ forms have a single flag that does not set fullscreen, as the 1 given to
    // splash_show_video shows.
    std::vector<double> flags;  // the arguments after the file name
    bool fullscreen;
    int colour;
  };
  const Case cases[] = {
      {"show_image", {1, 0}, true, 0},
      {"show_video", {0, 1}, false, 0},
      {"show_text", {1, 0x00FF00, 0}, true, 0x00FF00},
      {"splash_show_image", {0}, false, 0},
      {"splash_show_video", {1}, false, 0},
      {"splash_show_text", {0}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to defaults, so the fields checked below cannot be left over from the case before.
    g_AppProcess.splash = SplashSettings{};
    IO_OnKeyDown('K', false);
    IO_Update();
    ASSERT_EQ(Call("keyboard_check", {N('K')}).Real(), 1);
    std::vector<RValue> args{S("no such file.png")};
    for (const double f : c.flags) args.push_back(N(f));
    Call(c.name, args);
    EXPECT_EQ(Call("keyboard_check", {N('K')}).Real(), 0);
    EXPECT_EQ(g_AppProcess.splash.fullscreen, c.fullscreen);
    // The main flag is the opposite of fullscreen.
    EXPECT_EQ(g_AppProcess.splash.main, !c.fullscreen);
    EXPECT_EQ(g_AppProcess.splash.colour, c.colour);
    IO_OnKeyUp('K');
    IO_Update();
  }
  // Checked once after the loop, so it covers the output of all the cases together.
  EXPECT_EQ(output.text, "");
  g_Console.output = saved;
  g_AppProcess.splash = SplashSettings{};
}

namespace {
std::vector<std::string> g_errors;
}  // namespace

// The show built-ins hand their file name to the graphics layer, so it is read
// as a string: any other kind is the argument error of the string reader.
TEST_F(InteractionTest, ShowBuiltinsReadTheFileNameAsAString) {
  g_errors.clear();
  // The callbacks capture nothing, so errors go to the file-level list. exitProcess does nothing,
  // so an error that asks to end the process leaves the test running.
  Core_InstallHost(
      {.reportError = [](const char* text, bool) { g_errors.emplace_back(text); }, .exitProcess = [](int) {}});
  // The counts include the file name, and each argument is passed as the number 0, so argument 1
  // has the wrong kind.
  const std::pair<const char*, int> calls[] = {{"splash_show_video", 2}, {"splash_show_image", 2},
                                               {"splash_show_text", 2},  {"show_image", 3},
                                               {"show_video", 3},        {"show_text", 4}};
  for (const auto& [name, count] : calls) {
    std::vector<RValue> args(static_cast<size_t>(count), N(0));
    Call(name, args);
  }
  Core_InstallHost({});
  std::vector<std::string> wanted;
  for (const auto& call : calls)
    wanted.push_back(std::string(call.first) + " argument 1 incorrect type (0) expecting a String (VXGS)");
  // Comparing whole lists also requires exactly one error per call, in call order.
  EXPECT_EQ(g_errors, wanted);
}
