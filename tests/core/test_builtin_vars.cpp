/*
 * Drives the built-in variable table the way a running game would: a test looks a variable up by
 * name, then calls the get or set routine of its entry. The fixture installs a fake host whose
 * hooks read and write the globals below and a fake room, so a test can plant a value on one side
 * and check it on the other. Setters report refusal through their return value, while errors,
 * events and room changes are recorded in lists. Hooks have to be installed before the table is
 * initialised, because initialisation calls them to register the first and last variables. Each
 * test starts from a freshly reset table and state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/builtin_vars.h"
#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/core/variables.h"
#include "runner/core/core_host.h"

namespace {

// A room record the way the rooms layer exposes the current room.
struct FakeRoom {
  // Heap text written by the room_caption setter through fields and released with KW_FREE in the
  // destructor, so a test that plants a caption directly must allocate it to match.
  char* caption = nullptr;
  int32_t speed = 30, width = 640, height = 480;
  bool persistent = false;
  uint32_t colour = 0xC0C0C0;
  bool showColour = true, viewsEnabled = false;
  RoomBackground backgroundSlots[kRoomBackgroundSlots];
  RoomView viewSlots[kRoomViewSlots];
  RoomBackground* backgrounds[kRoomBackgroundSlots];
  RoomView* views[kRoomViewSlots];
  RoomFields fields;

  FakeRoom() {
    for (int k = 0; k < kRoomBackgroundSlots; ++k) backgrounds[k] = &backgroundSlots[k];
    for (int k = 0; k < kRoomViewSlots; ++k) views[k] = &viewSlots[k];
    // Filled by position, so the order must follow the members of RoomFields. Several neighbours
    // share a type, such as speed, width and height, and swapping them would still compile.
    fields = {&caption, &speed, &width, &height, &persistent, &colour, &showColour, &viewsEnabled, backgrounds, views};
  }
  ~FakeRoom() { KW_FREE(caption); }
};

// Hooks are captureless lambdas and cannot see the fixture, so the state they share with the tests
// lives in these globals. SetUp clears them before each test.
FakeRoom* g_room = nullptr;
// Pairs of event type and number, in the order raised.
std::vector<std::pair<int, int>> g_events;
// Reported message with its abort flag.
std::vector<std::pair<std::string, bool>> g_errors;
int32_t g_keyboardKey = 0;
int32_t g_mouseButton = 0;
uint16_t g_lastChar = 0;
std::string g_keyboardString;
// Target room with the transition kind passed along with it.
std::vector<std::pair<int, int>> g_roomGotos;

class BuiltinVars : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept so that TearDown can put the console back as it was, including the log path that points
    // into this fixture.
    saved = g_Console.settings;
    g_Console.settings.headless = true;
    // ctest runs each test in a process of its own, in parallel: one log per test.
    logPath = ::testing::TempDir() + "builtin_vars_debug_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    // The log of an earlier run would otherwise satisfy or confuse a search made through Log().
    std::remove(logPath.c_str());
    // logPath is a member, not a local, so the text behind c_str() stays valid until TearDown
    // restores the settings.
    g_Console.settings.debugOutputFile = logPath.c_str();
    // Installed first with only the error reporter; the host is then read back below, given its
    // variable hooks and installed again, which keeps reportError in place.
    Core_InstallHost({.reportError = [](const char* text, bool abort) { g_errors.emplace_back(text, abort); }});
    g_room = &room;
    g_events.clear();
    g_errors.clear();
    g_roomGotos.clear();
    g_keyboardKey = g_mouseButton = 0;
    g_lastChar = 0;
    g_keyboardString.clear();

    CoreHostInterface host = CoreHost();
    BuiltinVarHooks& h = host.builtinVars;
    // Starts from empty hooks, so nothing but what is assigned here is served.
    h = BuiltinVarHooks{};
    // Two instance variables take ids 0 and 1, which is why the first global variable is expected
    // at id 2.
    h.registerInstanceVariables = [] {
      Variable_BuiltIn_Add("x", nullptr, nullptr);
      Variable_BuiltIn_Add("y", nullptr, nullptr);
    };
    h.registerOsVariables = [] { Variable_BuiltIn_Add("os_type", nullptr, nullptr); };
    // Returning nullptr when g_room is cleared lets a test simulate a game with no current room.
    h.currentRoom = []() -> const RoomFields* { return g_room ? &g_room->fields : nullptr; };
    h.performEventAll = [](int32_t type, int32_t number) { g_events.emplace_back(type, number); };
    h.instanceCount = [] { return 2; };
    // Gives recognisable ids: list position 1 is instance 100002.
    h.instanceIdAt = [](int32_t n) { return 100001 + n; };
    h.keyboardKey = [] { return g_keyboardKey; };
    h.setKeyboardKey = [](int32_t k) { g_keyboardKey = k; };
    h.mouseButton = [] { return g_mouseButton; };
    h.setMouseButton = [](int32_t b) { g_mouseButton = b; };
    h.keyboardLastChar = [] { return g_lastChar; };
    h.setKeyboardLastChar = [](uint16_t c) { g_lastChar = c; };
    h.keyboardString = [] { return g_keyboardString.c_str(); };
    h.setKeyboardString = [](const char* t) { g_keyboardString = t ? t : ""; };
    h.roomGoto = [](int32_t r, int32_t kind) { g_roomGotos.emplace_back(r, kind); };
    // Only background 4 exists, with unequal sides so that a mixed-up width and height would show.
    h.backgroundSize = [](int32_t index, int32_t* w, int32_t* hgt) {
      if (index != 4) return false;
      *w = 256;
      *hgt = 128;
      return true;
    };
    Core_InstallHost(host);

    // Free and reset come before initialisation so that neither entries nor values survive from
    // earlier use; initialisation comes after the host is installed because it runs the
    // registration hooks.
    Variable_BuiltIn_Free();
    BuiltinVar_Reset();
    Variable_BuiltIn_Init();
  }
  void TearDown() override {
    // The last value read may hold a reference to a string or array, so it is released while the
    // variable system is still set up.
    RValue_Release(&out);
    Variable_BuiltIn_Free();
    BuiltinVar_Reset();
    Core_InstallHost({});
    // The room is a member of this fixture and is about to be destroyed.
    g_room = nullptr;
    g_Console.settings = saved;
  }

  // Uses EXPECT because ASSERT can only be used in functions returning void. A missing name
  // therefore marks the test as failed but does not stop it.
  const RBuiltinVar* Entry(const char* name) {
    const int32_t id = Variable_BuiltIn_Find(name);
    EXPECT_GE(id, 0) << name;
    return Variable_BuiltIn_Entry(id);
  }
  // Returns false both for a read-only variable and for a setter that refuses the value, so a test
  // expecting refusal should name a settable variable. The value is passed by address of a local
  // copy, and the caller's own reference to a string is not released here.
  bool Set(const char* name, RValue v, int32_t index = ARRAY_INDEX_NONE) {
    const RBuiltinVar* e = Entry(name);
    if (!e || !e->set) return false;
    return e->set(nullptr, index, &v);
  }
  // Reads into the shared member out, releasing the previous result first. The returned pointer is
  // therefore good only until the next Get, Real or Text; a test that needs two results at once
  // must copy the first with RValue_Copy.
  RValue* Get(const char* name, int32_t index = ARRAY_INDEX_NONE) {
    RValue_Release(&out);
    const RBuiltinVar* e = Entry(name);
    if (e && e->get) {
      EXPECT_TRUE(e->get(nullptr, index, &out)) << name;
    }
    return &out;
  }
  // A wrong kind is reported, yet the real field is still returned, so a later mismatch in the
  // same check may be only a consequence.
  double Real(const char* name, int32_t index = ARRAY_INDEX_NONE) {
    RValue* v = Get(name, index);
    EXPECT_EQ(v->Kind(), KIND_REAL) << name;
    return v->real;
  }
  // Turns null text into an empty string, which hides the difference between the two. Tests that
  // care about null call RValue_GetText themselves.
  std::string Text(const char* name) {
    RValue* v = Get(name);
    EXPECT_EQ(v->Kind(), KIND_STRING) << name;
    const char* t = RValue_GetText(v);
    return t ? t : "";
  }
  // Reads the whole debug log of this test; a log that was never written gives an empty string.
  std::string Log() const {
    std::ifstream in(logPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The string's one reference belongs to the list strings and is dropped in the destructor.
  // Callers must not release the returned value, and can rely on a count of 1 before anything else
  // shares it.
  RValue Str(const char* text) {
    RValue v = MakeUndefined();
    RValue_SetString(&v, text);
    strings.push_back(v);
    return v;
  }
  ~BuiltinVars() override {
    // Runs after TearDown, so the variables have already been freed and these are the references
    // the tests themselves held.
    for (RValue& v : strings) RValue_Release(&v);
  }

  FakeRoom room;
  RValue out = MakeUndefined();
  std::vector<RValue> strings;
  ConsoleSettings saved;
  std::string logPath;
};

TEST_F(BuiltinVars, IdsFollowRegistrationOrder) {
  EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);  // instance variables first
  // The two instance variables hold ids 0 and 1. From 2 the ids run: argument_relative, argument,
  // sixteen numbered registers at 4 to 19, then argument_count at 20.
  EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), 2);
  EXPECT_EQ(Variable_BuiltIn_Find("argument"), 3);
  EXPECT_EQ(Variable_BuiltIn_Find("argument15"), 19);
  EXPECT_EQ(Variable_BuiltIn_Find("argument_count"), 20);
  EXPECT_EQ(Variable_BuiltIn_Find("room"), 26);
  // The two spellings are separate entries with ids of their own, not one entry with two names.
  EXPECT_LT(Variable_BuiltIn_Find("background_color"), Variable_BuiltIn_Find("background_colour"));
  EXPECT_EQ(Variable_BuiltIn_Find("background_y"), Variable_BuiltIn_Find("background_x") + 1);
  const int32_t last = Variable_BuiltIn_Find("application_surface");
  EXPECT_EQ(Variable_BuiltIn_Find("os_type"), last + 1);  // operating-system variables last
  EXPECT_EQ(Variable_BuiltIn_Count(), last + 2);
  // Settable exactly when a set routine exists.
  EXPECT_EQ(Entry("score")->canSet, 1);
  EXPECT_EQ(Entry("fps")->canSet, 0);
  EXPECT_EQ(Entry("background_width")->canSet, 0);
  EXPECT_EQ(Entry("argument_count")->canSet, 0);
}

// The global variables, in their order of registration, each settable or
// read-only: ids run on without a gap from the instance variables to the
// operating-system ones.
TEST_F(BuiltinVars, GlobalVariablesInRegistrationOrder) {
  // Row order is part of the test, since the position in the table is the expected id. A variable
  // added to the registration needs a row at the same place.
  struct Row {
    const char* name;
    bool settable;
  } const rows[] = {
      {"argument_relative", false},
      {"argument", true},
      {"argument0", true},
      {"argument1", true},
      {"argument2", true},
      {"argument3", true},
      {"argument4", true},
      {"argument5", true},
      {"argument6", true},
      {"argument7", true},
      {"argument8", true},
      {"argument9", true},
      {"argument10", true},
      {"argument11", true},
      {"argument12", true},
      {"argument13", true},
      {"argument14", true},
      {"argument15", true},
      {"argument_count", false},
      {"debug_mode", false},
      {"pointer_invalid", false},
      {"pointer_null", false},
      {"undefined", false},
      {"null", false},
      {"room", true},
      {"room_first", false},
      {"room_last", false},
      {"transition_kind", true},
      {"transition_steps", true},
      {"score", true},
      {"lives", true},
      {"health", true},
      {"game_id", false},
      {"game_guid", false},
      {"game_display_name", false},
      {"game_project_name", false},
      {"game_save_id", false},
      {"working_directory", false},
      {"temp_directory", false},
      {"program_directory", false},
      {"instance_count", false},
      {"instance_id", false},
      {"room_width", true},
      {"room_height", true},
      {"room_caption", true},
      {"room_speed", true},
      {"room_persistent", true},
      {"background_color", true},
      {"background_showcolor", true},
      {"background_colour", true},
      {"background_showcolour", true},
      {"background_visible", true},
      {"background_foreground", true},
      {"background_index", true},
      {"background_x", true},
      {"background_y", true},
      {"background_width", false},
      {"background_height", false},
      {"background_htiled", true},
      {"background_vtiled", true},
      {"background_xscale", true},
      {"background_yscale", true},
      {"background_hspeed", true},
      {"background_vspeed", true},
      {"background_blend", true},
      {"background_alpha", true},
      {"view_enabled", true},
      {"view_current", false},
      {"view_visible", true},
      {"view_xview", true},
      {"view_yview", true},
      {"view_wview", true},
      {"view_hview", true},
      {"view_xport", true},
      {"view_yport", true},
      {"view_wport", true},
      {"view_hport", true},
      {"view_angle", true},
      {"view_hborder", true},
      {"view_vborder", true},
      {"view_hspeed", true},
      {"view_vspeed", true},
      {"view_object", true},
      {"view_surface_id", true},
      {"mouse_x", false},
      {"mouse_y", false},
      {"mouse_button", true},
      {"mouse_lastbutton", true},
      {"keyboard_key", true},
      {"keyboard_lastkey", true},
      {"keyboard_lastchar", true},
      {"keyboard_string", true},
      {"cursor_sprite", true},
      {"show_score", true},
      {"show_lives", true},
      {"show_health", true},
      {"caption_score", true},
      {"caption_lives", true},
      {"caption_health", true},
      {"fps", false},
      {"fps_real", false},
      {"current_time", false},
      {"current_year", false},
      {"current_month", false},
      {"current_day", false},
      {"current_weekday", false},
      {"current_hour", false},
      {"current_minute", false},
      {"current_second", false},
      {"event_type", false},
      {"event_number", false},
      {"event_object", false},
      {"event_action", false},
      {"secure_mode", false},
      {"error_occurred", true},
      {"error_last", true},
      {"application_surface", false},
  };
  const int32_t first = Variable_BuiltIn_Find("argument_relative");
  ASSERT_EQ(first, 2);
  int32_t id = first;
  // The id goes up by one per row, so a variable missing, added or moved shifts the ones after it,
  // and the first name reported is where the order went wrong.
  for (const Row& r : rows) {
    EXPECT_EQ(Variable_BuiltIn_Find(r.name), id) << r.name;
    const RBuiltinVar* e = Variable_BuiltIn_Entry(id);
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_STREQ(e->name, r.name);
    EXPECT_EQ(e->canSet, r.settable ? 1 : 0) << r.name;
    // Checks that the flag and the routine agree, as canSet alone could claim a variable is
    // settable without a setter behind it.
    EXPECT_EQ(e->set != nullptr, r.settable) << r.name;
    EXPECT_NE(e->get, nullptr) << r.name;
    ++id;
  }
  // After the last row id is one past application_surface, so an extra global variable with no row
  // would push os_type beyond it and fail here.
  EXPECT_EQ(Variable_BuiltIn_Find("os_type"), id);
}

// Initialisation starts from an empty table: a second one gives the same ids
// and the same count, not a second copy of every entry.
TEST_F(BuiltinVars, InitialisationClearsTheTableFirst) {
  const int32_t count = Variable_BuiltIn_Count();
  const int32_t room = Variable_BuiltIn_Find("room");
  // SetUp has already initialised the table once, making this the second time.
  Variable_BuiltIn_Init();
  EXPECT_EQ(Variable_BuiltIn_Count(), count);
  EXPECT_EQ(Variable_BuiltIn_Find("room"), room);
  EXPECT_EQ(Variable_BuiltIn_Find("os_type"), count - 1);
}

TEST_F(BuiltinVars, SetterRulesRoundedFlagAndSingle) {
  // Integers round half to even: 2.5 gives 2 and 3.5 gives 4. Flags round the same way and are
  // then true only above zero, so 0.5 and -2 both read 0 while 1.5 reads 1. error_occurred
  // differs, being true from 0.5 up. Positions and angles are stored in single precision, so 0.1
  // comes back as the nearest float and 1e-50 becomes 0; health keeps its value of 0.25.
  struct Case {
    const char* name;
    double written;
    double read;
  } cases[] = {
      {"room_persistent", 0.5, 0}, {"room_persistent", 1.5, 1},
      {"room_persistent", -2, 0},  {"room_persistent", 0.7, 1},
      {"score", 2.5, 2},           {"score", 3.5, 4},
      {"room_width", 100.5, 100},  {"background_visible", 0.5, 0},
      {"view_enabled", 1.2, 1},    {"background_x", 0.1, static_cast<float>(0.1)},
      {"view_angle", 1e-50, 0},    {"error_occurred", 0.5, 1},
      {"error_occurred", 0.49, 0}, {"health", 0.25, 0.25},
      {"score", 2.5000001, 3},     {"room_persistent", 0.5000000001, 1},
  };
  // The last two are rounded from the double, not from its single-precision
  // value (2.5 and 0.5).
  for (const Case& c : cases) {
    ASSERT_TRUE(Set(c.name, MakeReal(c.written))) << c.name;
    EXPECT_EQ(Real(c.name), c.read) << c.name << " = " << c.written;
  }
  // Colours are held as 32-bit words and read unsigned.
  room.colour = 0xFFFFFFFF;
  EXPECT_EQ(Real("background_color"), 4294967295.0);
  // Written under one spelling and read under the other, to show that both reach the same field.
  ASSERT_TRUE(Set("background_colour", MakeReal(255)));
  EXPECT_EQ(Real("background_color"), 255);
}

TEST_F(BuiltinVars, SlotIndicesOutsideTheRangeAddressSlotZero) {
  room.backgroundSlots[0].x = 7;
  room.backgroundSlots[3].x = 3;
  // No index counts as outside the range too, so a plain read gives slot 0, as index 9 does.
  EXPECT_EQ(Real("background_x"), 7);
  EXPECT_EQ(Real("background_x", 9), 7);
  EXPECT_EQ(Real("background_x", 3), 3);
  ASSERT_TRUE(Set("view_xport", MakeReal(5), -1));
  EXPECT_EQ(room.viewSlots[0].xport, 5);
  ASSERT_TRUE(Set("view_xport", MakeReal(6), 7));
  // Index 7 is a real view slot and must not fall back to slot 0.
  EXPECT_EQ(room.viewSlots[7].xport, 6);

  // Width and height are not kept in the slot: they are looked up by its background index, and
  // only index 4 has a size in the fake host.
  room.backgroundSlots[2].index = 4;
  EXPECT_EQ(Real("background_width", 2), 256);
  EXPECT_EQ(Real("background_height", 2), 128);
  EXPECT_EQ(Real("background_width", 1), 0);  // slot 1 names no background
}

TEST_F(BuiltinVars, LivesAndHealthRaiseTheirEventsOnCrossing) {
  // Goes up from the starting value of -1, which raises nothing. The event comes on the step from
  // above zero to zero or less, so 1 to 0 raises it and 0 to -1 does not.
  ASSERT_TRUE(Set("lives", MakeReal(1)));
  ASSERT_TRUE(Set("lives", MakeReal(0)));
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0], std::make_pair(7, 6));
  ASSERT_TRUE(Set("lives", MakeReal(-1)));  // from 0: nothing
  EXPECT_EQ(g_events.size(), 1u);

  ASSERT_TRUE(Set("health", MakeReal(100)));
  // The same crossing rule as for lives, with event number 9 in place of 6. Dropping from 0 to -5
  // adds nothing.
  ASSERT_TRUE(Set("health", MakeReal(0)));
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[1], std::make_pair(7, 9));
  ASSERT_TRUE(Set("health", MakeReal(-5)));
  EXPECT_EQ(g_events.size(), 2u);
}

TEST_F(BuiltinVars, InputSettersIgnoreValuesOutOfRange) {
  g_mouseButton = 2;
  // The setter still returns true here: an out-of-range button or key is dropped silently and the
  // old value stays.
  ASSERT_TRUE(Set("mouse_button", MakeReal(0)));
  EXPECT_EQ(g_mouseButton, 2);
  ASSERT_TRUE(Set("mouse_button", MakeReal(3)));
  EXPECT_EQ(g_mouseButton, 3);
  g_keyboardKey = 65;
  ASSERT_TRUE(Set("keyboard_key", MakeReal(300)));
  EXPECT_EQ(g_keyboardKey, 65);

  ASSERT_TRUE(Set("keyboard_lastchar", Str("\xC3\xA9")));
  // Only one byte is taken, not the decoded character: 0xC3 as a signed char is -61, which is
  // 0xFFC3 in 16 bits.
  EXPECT_EQ(g_lastChar, 0xFFC3);  // the first byte, sign-extended
  ASSERT_TRUE(Set("keyboard_lastchar", Str("")));
  EXPECT_EQ(g_lastChar, 0);
  ASSERT_TRUE(Set("keyboard_lastchar", MakeReal(65)));
  EXPECT_EQ(g_lastChar, 0);  // not a string: ignored
  g_lastChar = 0xE9;
  // Reading goes the other way through UTF-8, so the single code 0xE9 comes back as two bytes.
  // Writing that text again would not restore 0xE9.
  EXPECT_EQ(Text("keyboard_lastchar"), "\xC3\xA9");

  ASSERT_TRUE(Set("keyboard_string", Str("h\xC3\xA9llo")));
  EXPECT_EQ(Text("keyboard_string"), "h\xC3\xA9llo");
  std::string longText;
  // Each character takes two bytes, so a limit counted in bytes would give a different length:
  // 1100 characters go in, and 1024 of them make 2048 bytes.
  for (int k = 0; k < 1100; ++k) longText += "\xC3\xA9";
  ASSERT_TRUE(Set("keyboard_string", Str(longText.c_str())));
  EXPECT_EQ(g_keyboardString.size(), 2048u);  // 1024 characters kept
  // A value that is not a string clears keyboard_string, unlike keyboard_lastchar, which ignores
  // it.
  ASSERT_TRUE(Set("keyboard_string", MakeReal(1)));
  EXPECT_EQ(g_keyboardString, "");
}

TEST_F(BuiltinVars, RoomSpeedRefusesZeroAndRoomChangesWithTransition) {
  // 0.4 rounds to 0 before the check, so it is refused even though it is positive. The speed keeps
  // its old value and the error is reported without asking to abort.
  EXPECT_FALSE(Set("room_speed", MakeReal(0.4)));
  EXPECT_EQ(room.speed, 30);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0].first, "Trying to set the room speed to a value <= 0.");
  EXPECT_FALSE(g_errors[0].second);
  EXPECT_TRUE(Set("room_speed", MakeReal(60)));
  EXPECT_EQ(Real("room_speed"), 60);

  // The write succeeds but stores 0 whatever kind was asked for, and leaves a message in the log.
  ASSERT_TRUE(Set("transition_kind", MakeReal(3)));
  EXPECT_EQ(Real("transition_kind"), 0);
  EXPECT_NE(Log().find("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                       "SV_TransitionKind() .\n"),
            std::string::npos);
  // 2.5 rounds to the even 2. The change goes to the host as a request with transition kind 0, the
  // value forced just above.
  ASSERT_TRUE(Set("room", MakeReal(2.5)));
  ASSERT_EQ(g_roomGotos.size(), 1u);
  EXPECT_EQ(g_roomGotos[0], std::make_pair(2, 0));

  ASSERT_TRUE(Set("room_caption", Str("Level 1")));
  EXPECT_EQ(Text("room_caption"), "Level 1");
  // A value that is not a string removes the caption, leaving a null pointer and not an empty
  // text.
  ASSERT_TRUE(Set("room_caption", MakeReal(5)));
  EXPECT_EQ(room.caption, nullptr);
}

TEST_F(BuiltinVars, InstanceIdOutsideTheListIsNoone) {
  EXPECT_EQ(Real("instance_count"), 2);
  // The fake host lists two instances, so 0 and 1 are valid positions and 2 is the first one past
  // the end.
  EXPECT_EQ(Real("instance_id", 1), 100002);
  EXPECT_EQ(Real("instance_id", 2), -4);
  EXPECT_EQ(Real("instance_id", -1), -4);
}

TEST_F(BuiltinVars, ArgumentRegisters) {
  g_Call.argumentCount = 2;
  ASSERT_TRUE(Set("argument0", MakeReal(11)));
  ASSERT_TRUE(Set("argument1", Str("two")));
  // The register is written although it lies beyond argumentCount; the count limits what is read
  // by name. The indexed read of argument 3 further down finds the 33 stored here.
  ASSERT_TRUE(Set("argument3", MakeReal(33)));
  EXPECT_EQ(Real("argument0"), 11);
  EXPECT_EQ(Text("argument1"), "two");
  EXPECT_EQ(Get("argument3")->Kind(), KIND_UNDEFINED);  // beyond argument_count
  EXPECT_EQ(Real("argument_count"), 2);
  EXPECT_TRUE(g_errors.empty());

  EXPECT_EQ(Real("argument", 0), 11);
  EXPECT_EQ(Real("argument", 3), 33);  // reported, then read all the same
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0].first, "illegal access of argument, argument is not provided to script");
  EXPECT_TRUE(g_errors[0].second);
  EXPECT_EQ(Get("argument")->Kind(), KIND_UNDEFINED);  // a plain read is a negative index
  EXPECT_EQ(g_errors.size(), 2u);

  ASSERT_TRUE(Set("argument", MakeReal(99)));  // no index: register 0
  EXPECT_EQ(g_Call.arguments[0].real, 99);
  // Index 40 is past the sixteen registers and falls back to register 0, just as a write without
  // an index does.
  ASSERT_TRUE(Set("argument", MakeReal(5), 40));
  EXPECT_EQ(g_Call.arguments[0].real, 5);

  // On a numbered argument the index selects an element inside the value, whereas on plain
  // argument it selects the register. The number 7 held there is replaced by an array.
  ASSERT_TRUE(Set("argument0", MakeReal(7), 2));  // an element of the register
  EXPECT_EQ(g_Call.arguments[0].Kind(), KIND_ARRAY);
  EXPECT_EQ(Real("argument0", 2), 7);
}

// While bytecode runs the arguments live on the interpreter's value stack, 4
// bytes apart from the alignment a value wants: the argument variables read
// and write them there, and only as many as the script was given.
TEST_F(BuiltinVars, ArgumentsOfARunningBytecodeScript) {
  g_Call.argumentCount = 5;  // the registers are not what bytecode reads
  // Room for the 4-byte offset, two arguments and 16 spare bytes. The spare bytes start as zero
  // and serve to show whether a write runs past the arguments.
  alignas(16) uint8_t stack[4 + 2 * sizeof(RValue) + 16] = {};
  uint8_t* base = stack + 4;
  const RValue given[2] = {Str("first"), MakeReal(2)};
  for (int i = 0; i < 2; ++i) {
    RValue copy = MakeUndefined();
    // Gives the stack a reference of its own, so the string in given[0] now counts 2. The raw
    // memcpy that follows moves this reference onto the stack, and copy must not be released as
    // well.
    RValue_Copy(&copy, &given[i]);
    std::memcpy(base + 16 * i, &copy, sizeof copy);
  }
  // Copies the bytes out because the slots are misaligned for an RValue and cannot be read through
  // a pointer to one. The result borrows the stack's reference and is not to be released, except
  // in the clean-up at the end.
  const auto at = [&](int i) {
    RValue v;
    std::memcpy(&v, base + 16 * i, sizeof v);
    return v;
  };
  // Setting vmArgBase switches the argument variables from the registers to the stack; the 5 in
  // argumentCount then no longer counts.
  g_Call.vmArgCount = 2;
  g_Call.vmArgBase = base;
  EXPECT_EQ(Real("argument_count"), 2);
  EXPECT_EQ(Text("argument0"), "first");
  EXPECT_EQ(Real("argument1"), 2);
  EXPECT_EQ(Real("argument", 1), 2);
  // By name, an argument that was not given reads as undefined without an error. The same position
  // read through argument with an index is reported.
  EXPECT_EQ(Get("argument2")->Kind(), KIND_UNDEFINED);
  EXPECT_TRUE(g_errors.empty());
  // Past the script's arguments: the error, and nothing read from beyond them.
  EXPECT_EQ(Get("argument", 2)->Kind(), KIND_UNDEFINED);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0].first, "illegal access of argument, argument is not provided to script");

  // A write replaces the stack's value, releasing what it held; one past the
  // arguments has nowhere to go.
  ASSERT_TRUE(Set("argument0", MakeReal(10)));
  EXPECT_EQ(at(0).Kind(), KIND_REAL);
  // Back to the one reference held by the fixture, which proves the overwritten stack value was
  // released.
  EXPECT_EQ(given[0].str->references, 1);
  ASSERT_TRUE(Set("argument", Str("second"), 1));
  EXPECT_EQ(Text("argument1"), "second");
  ASSERT_TRUE(Set("argument5", MakeReal(5)));
  EXPECT_EQ(Get("argument5")->Kind(), KIND_UNDEFINED);
  // These are the 16 bytes just after the second argument, where a write to a third one would
  // land.
  for (uint8_t byte : std::span(base + 32, 16)) EXPECT_EQ(byte, 0);
  // An element of an argument: made an array in place.
  ASSERT_TRUE(Set("argument0", MakeReal(7), 2));
  EXPECT_EQ(at(0).Kind(), KIND_ARRAY);
  EXPECT_EQ(Real("argument0", 2), 7);

  // The stack is a plain byte array that releases nothing by itself, so the array and the string
  // left on it are released by hand.
  for (int i = 0; i < 2; ++i) {
    RValue v = at(i);
    RValue_Release(&v);
  }
  // Must be cleared before the test ends, since stack is a local and the pointer would outlive it.
  g_Call.vmArgBase = nullptr;
  g_Call.vmArgCount = 0;
  EXPECT_EQ(Real("argument_count"), 5);  // back to the registers
}

TEST_F(BuiltinVars, CaptionsShareTheStringRecord) {
  RValue caption = Str("Score: ");
  ASSERT_TRUE(Set("caption_score", caption));
  // One reference is the fixture's and the other the variable's: setting a caption shares the
  // record and does not copy the text.
  EXPECT_EQ(caption.str->references, 2);
  EXPECT_EQ(Text("caption_score"), "Score: ");
  // A value that is not a string drops the shared record, and the caption then reads as empty
  // text.
  ASSERT_TRUE(Set("caption_score", MakeReal(1)));
  EXPECT_EQ(caption.str->references, 1);
  EXPECT_EQ(Text("caption_score"), "");

  // The caption writes above leave the flag alone. Writing show_score raises it even though the
  // value is already 1.
  EXPECT_FALSE(BuiltinVar_Score().scoreCaptionChanged);
  ASSERT_TRUE(Set("show_score", MakeReal(1)));
  EXPECT_TRUE(BuiltinVar_Score().scoreCaptionChanged);
  EXPECT_TRUE(BuiltinVar_Score().showScore);
}

// A caption or error_last read is a copy of the whole text, a NUL byte in
// it included, and each read is a string of its own.
TEST_F(BuiltinVars, CaptionAndLastErrorReadsCopyTheWholeText) {
  for (const char* name : {"caption_lives", "error_last"}) {
    RValue text = MakeUndefined();
    // Set with an explicit length of 3, as a length found by searching for the NUL would stop
    // after the first letter.
    RValue_SetStringLen(&text, "a\0b", 3);
    strings.push_back(text);
    ASSERT_TRUE(Set(name, text)) << name;
    const RValue* first = Get(name);
    ASSERT_EQ(first->Kind(), KIND_STRING) << name;
    EXPECT_EQ(std::string(RValue_GetText(first), first->str->length), std::string("a\0b", 3)) << name;
    RValue copy = MakeUndefined();
    // Holds the first string alive while the second read is made. Without it the record could be
    // freed and its address used again, and the comparison of the two pointers would mean nothing.
    RValue_Copy(&copy, first);
    const RValue* second = Get(name);  // releases the first read
    EXPECT_NE(second->str, copy.str) << name;
    EXPECT_EQ(std::string(RValue_GetText(&copy), copy.str->length), std::string("a\0b", 3)) << name;
    RValue_Release(&copy);
  }
}

// Before any code sets them: full health, no lives counted, the score shown,
// and a health caption only.
TEST_F(BuiltinVars, TheScoreDisplayStartsFromItsDefaults) {
  EXPECT_EQ(Real("health"), 100);
  EXPECT_EQ(Real("lives"), -1);
  EXPECT_EQ(Real("score"), 0);
  EXPECT_EQ(Real("show_score"), 1);
  EXPECT_EQ(Real("show_lives"), 0);
  EXPECT_EQ(Real("show_health"), 0);
  EXPECT_EQ(Text("caption_health"), "Health: ");
  EXPECT_EQ(Text("caption_score"), "");
  EXPECT_EQ(Text("caption_lives"), "");
  // Losing the first 30 of the 100 is no loss of all health.
  ASSERT_TRUE(Set("health", MakeReal(70)));
  EXPECT_TRUE(g_events.empty());
}

TEST_F(BuiltinVars, SpecialValuesAndErrors) {
  EXPECT_EQ(Get("undefined")->Kind(), KIND_UNDEFINED);
  EXPECT_EQ(Get("null")->Kind(), KIND_NULL);
  RValue* p = Get("pointer_invalid");
  EXPECT_EQ(p->Kind(), KIND_PTR);
  // The invalid pointer has all bits set, which keeps it distinct from pointer_null.
  EXPECT_EQ(reinterpret_cast<intptr_t>(p->ptr), -1);
  EXPECT_EQ(Get("pointer_null")->ptr, nullptr);
  // debug_mode reads 1 until a game header is set, and the first argument of 1 below turns it to
  // 0.
  EXPECT_EQ(Real("debug_mode"), 1);
  BuiltinVar_SetGameHeader(1, 42, nullptr, "velmorant");
  EXPECT_EQ(Real("debug_mode"), 0);
  EXPECT_EQ(Real("game_id"), 42);
  // The header's id is unsigned: one past the signed range reads as itself.
  BuiltinVar_SetGameHeader(1, 0xF0000000u, nullptr, "velmorant");
  EXPECT_EQ(Real("game_id"), 4026531840.0);
  EXPECT_EQ(Text("game_display_name"), "Made with Kilnworks: Atelor");
  EXPECT_EQ(Text("game_project_name"), "velmorant");
  RValue* guid = Get("game_guid");
  EXPECT_EQ(guid->Kind(), KIND_STRING);
  // The value has the string kind but carries no text, so this asks for the pointer itself; Text()
  // would report an empty string.
  EXPECT_EQ(RValue_GetText(guid), nullptr);

  EXPECT_EQ(Text("error_last"), "");
  BuiltinVar_RecordError("boom");
  EXPECT_EQ(Real("error_occurred"), 1);
  EXPECT_EQ(Text("error_last"), "boom");
  // A value that is not a string empties the message, as it does for captions.
  ASSERT_TRUE(Set("error_last", MakeReal(3)));
  EXPECT_EQ(Text("error_last"), "");
  EXPECT_EQ(Real("secure_mode"), 0);
  EXPECT_EQ(Real("transition_steps"), 0);
  // The write is accepted and not refused, so a game that sets it carries on.
  EXPECT_TRUE(Set("transition_steps", MakeReal(9)));
}

TEST_F(BuiltinVars, WorkingDirectoryIsSetOnce) {
  Variable_BuiltIn_InitWorkingDirectory("/games/velmorant/data.win");
  // The directory is the path up to and including its last separator. A second call changes
  // nothing until BuiltinVar_Reset clears it.
  EXPECT_EQ(Text("working_directory"), "/games/velmorant/");
  Variable_BuiltIn_InitWorkingDirectory("/elsewhere/x.win");
  EXPECT_EQ(Text("working_directory"), "/games/velmorant/");
  const std::string log = Log();
  const std::string rule(73, '#');
  EXPECT_NE(log.find(rule + "\n####!!!!$$$$$$ pwd - /games/velmorant/\n" + rule + "\n"), std::string::npos);

  BuiltinVar_Reset();
  Variable_BuiltIn_InitWorkingDirectory("C:\\games\\data.win");
  // A backslash counts as a separator too, and a bare file name, as in the next case, gives an
  // empty directory.
  EXPECT_STREQ(BuiltinVar_WorkingDirectory(), "C:\\games\\");
  BuiltinVar_Reset();
  Variable_BuiltIn_InitWorkingDirectory("data.win");
  EXPECT_STREQ(BuiltinVar_WorkingDirectory(), "");

  const std::string program = Text("program_directory");
  EXPECT_FALSE(program.empty());
  // Unlike working_directory, this one ends without a slash.
  EXPECT_NE(program.back(), '/');
}

TEST_F(BuiltinVars, RoomVariablesWithoutARoomAreNotServed) {
  // The hook now returns nullptr. The routines are called directly because Get expects success and
  // would fail the test by itself.
  g_room = nullptr;
  const RBuiltinVar* e = Entry("room_width");
  RValue v = MakeReal(5);
  EXPECT_FALSE(e->set(nullptr, ARRAY_INDEX_NONE, &v));
  EXPECT_FALSE(e->get(nullptr, ARRAY_INDEX_NONE, &out));
  EXPECT_FALSE(Entry("background_x")->get(nullptr, 0, &out));
}

}  // namespace
