/*
 * Checks how a runtime error is turned into text, how event and key codes get their names, and how
 * a shown error reaches the form, the log and the abort state. The fixture replaces hooks of the
 * host and the interpreter with small functions that read from or write to the globals at the top.
 * A test fills g_event and g_frames, calls the error functions, and then looks at g_forms,
 * g_quits, g_Run and the log file. Tests that need those hooks must use the fixture, because its
 * SetUp resets these globals and its TearDown puts the real hooks back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/input/io.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/shell/run_state.h"
#include "platform/platform.h"
#include "runner/core/core_host.h"

namespace {

const std::string kHashes(92, '#');

ErrorEvent g_event;
bool g_haveEvent = true;
// Returning false tells the error code that no event is running. The event is still copied out, so
// a caller must go by the return value and not by the contents.
bool EventSource(ErrorEvent* e) {
  *e = g_event;
  return g_haveEvent;
}

std::vector<ErrorStackFrame> g_frames;
// An empty list counts as no interpreter stack, and the text is then built from the event alone.
bool StackSource(std::vector<ErrorStackFrame>* frames) {
  *frames = g_frames;
  return !g_frames.empty();
}

struct FormCall {
  std::string text;
  bool canIgnore;
};
std::vector<FormCall> g_forms;
int g_formAnswer = 0;
// Takes the place of the form: it records what would be shown and returns the prepared answer, 0
// for Ignore and 1 for Abort.
int RecordForm(const std::string& text, bool canIgnore) {
  g_forms.push_back({text, canIgnore});
  return g_formAnswer;
}
int g_quits = 0;
void CountQuit() { ++g_quits; }
bool NoPump() { return false; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_event = ErrorEvent{};
    g_haveEvent = true;
    g_frames.clear();
    g_forms.clear();
    g_formAnswer = 0;
    g_quits = 0;
    // Begins with a copy of the host in use, so hooks that are not replaced below keep working.
    CoreHostInterface host = savedHost;
    host.runningEvent = EventSource;
    host.pumpEvents = NoPump;
    host.postQuit = CountQuit;
    Core_InstallHost(host);
    InterpreterInterface interpreter;
    interpreter.errorStack = StackSource;
    Interpreter_Install(interpreter);
    Error_SetFormRunner(RecordForm);
    Error_SetAbortOnEveryError(false);
    // A leftover abort state would make Error_Show drop the reports of the next test without a
    // trace.
    Error_ClearAborting();
    g_Options = RunnerOptions{};
    g_Run.newRoom = kNewRoomNone;
    saved = g_Console.settings;
    outPath = ::testing::TempDir() + "error_out_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
              ".log";
    // A log left by an earlier run would mix with the new lines, and the tests compare the whole
    // file.
    std::remove(outPath.c_str());
    g_Console.settings.headless = true;
    // The settings hold a bare pointer into outPath, so the string must not change or go away
    // until TearDown has put the old settings back.
    g_Console.settings.outputFile = outPath.c_str();
  }
  void TearDown() override {
    g_Console.settings = saved;
    Core_InstallHost(savedHost);
    Interpreter_Install({});
    Error_SetFormRunner(nullptr);
    Error_ClearAborting();
  }
  ConsoleSettings saved;
  // Filled when the fixture object is built, before SetUp runs, so it holds the host as it was
  // without the hooks above.
  const CoreHostInterface savedHost = CoreHost();
  std::string outPath;
};

// The text is compared byte for byte, spacing included. Actions are counted from 0 inside and from
// 1 in the text, so index 0 prints as action number 1.
TEST_F(ErrorTest, StepEventTextBetweenRules) {
  g_event.type = 3;
  g_event.number = 0;
  g_event.objectName = "obj_a";
  g_event.actionIndex = 0;
  EXPECT_EQ(Error_ComposeText("Division by zero.", false),
            kHashes + "\nERROR in\naction number 1\nof  Step Event0\nfor object obj_a:\n\n\nDivision by zero.\n" +
                kHashes + "\n");
  std::string fatal = Error_ComposeText(nullptr, true);
  EXPECT_EQ(fatal.rfind(kHashes + "\nFATAL ERROR in\n", 0), 0u);
  EXPECT_NE(fatal.find("for object obj_a:\n\n\n\n"), std::string::npos);  // missing message is empty

  // The message part holds at most 32,767 bytes; the rules still close it.
  const std::string longMessage(40000, 'm');
  const std::string text = Error_ComposeText(longMessage.c_str(), false);
  // The limit covers everything after the first rule, so the "ERROR in" heading uses up part of
  // it. The total is 93 for the rule and its line break, 32,767 for the part, and 94 for the line
  // break, closing rule and final break: 32,954 bytes.
  const size_t partStart = kHashes.size() + 1;
  EXPECT_EQ(text.size(), partStart + 32767 + 1 + kHashes.size() + 1);
  EXPECT_EQ(text.substr(partStart + 32767), "\n" + kHashes + "\n");
}

TEST_F(ErrorTest, TimelineShaderAndNoEventTexts) {
  // This type marks a timeline moment: the time step and the timeline's name replace the event and
  // object lines.
  g_event.type = 100000;
  g_event.actionIndex = 2;
  g_event.timelineTime = 40;
  g_event.timelineName = "tl_intro";
  EXPECT_EQ(Error_ComposeText("m", false),
            kHashes + "\nERROR in\naction number 3\nat time step40\nof time line tl_intro:\n\n\nm\n" + kHashes + "\n");

  g_event = ErrorEvent{};
  // For a shader the heading names the compile stage and the shader, with no action, event or
  // object lines.
  g_event.type = -1;
  g_event.fragmentShader = true;
  g_event.shaderName = "sh_glow";
  EXPECT_EQ(Error_ComposeText("bad", true), kHashes +
                                                "\nFATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                                "sh_glow\n\n\nbad\n\n" +
                                                kHashes + "\n");

  // The shader event is still in g_event at this point, so the text also shows that its fields are
  // ignored once the source returns false.
  g_haveEvent = false;
  EXPECT_NE(Error_ComposeText("m", false).find("of <Unknown Event>\nfor object <undefined>:"), std::string::npos);
}

// Here the action number is 7, the last number in the first frame's name, and no action index is
// set on the event.
TEST_F(ErrorTest, InterpretedFramesAndTheirActionNumber) {
  g_event.type = 0;
  g_event.objectName = "obj_b";
  g_frames = {{"ksc_Object_obj_b_Create_0_7", 12, "x = 1 / y;", true},
              {"scr_helper", 3, "return f();", true},
              {"<native>", 0, "", false}};
  const std::string dashes(92, '-');
  // The first frame appears twice: with its source line right under the message, and without it at
  // the head of the stack list after the closing rule. The second frame is introduced by "called
  // from - ", and a frame whose last field is false prints its name alone, without a line number.
  EXPECT_EQ(Error_ComposeText("oops", false),
            kHashes + "\nERROR in\naction number 7\nof Create Event\nfor object obj_b:\n\n\noops\n" +
                " at ksc_Object_obj_b_Create_0_7 (line 12) - x = 1 / y;\n" + kHashes + "\n" + dashes +
                "\nstack frame is\nksc_Object_obj_b_Create_0_7 (line 12)\n" +
                "called from - scr_helper (line 3) - return f();\n<native>\n");
}

// Samples from each event type, with some numbers that fall in gaps. An unlisted subtype or key
// keeps the event's own wording and ends in "<unknown>", while an unlisted type such as 11
// replaces the whole name.
TEST(EventNames, Table) {
  struct Case {
    int type, subtype;
    const char* name;
  };
  const Case cases[] = {
      {0, 0, "Create Event"},
      {1, 0, "Destroy Event"},
      {2, 3, "Alarm Event for alarm 3"},
      {3, 2, " Step Event2"},
      {5, 65, "Keyboard Event for A-key Key"},
      {5, 55, "Keyboard Event for 7-key Key"},
      {9, 81, "Key Press Event for Q-key Key"},
      {10, 13, "Key Release Event for <Enter> Key"},
      {9, 100, "Key Press Event for Keypad-4 Key"},
      {10, 123, "Key Release Event for F12 Key"},
      {5, 200, "Keyboard Event for <unknown> Key"},
      {6, 0, "Mouse Event for Left Button"},
      {6, 12, "Mouse Event for <unknown>"},
      {6, 18, "Mouse Event for Joystick 1 Up"},
      {6, 28, "Mouse Event for Joystick 1 Button 8"},
      {6, 36, "Mouse Event for Joystick 2 Button 1"},
      {6, 58, "Mouse Event for Glob Middle Released"},
      {6, 61, "Mouse Event for Mouse Wheel Down"},
      {7, 4, "Other Event: Room Start"},
      {7, 25, "Other Event: User Defined 15"},
      {7, 47, "Other Event: Outside View 7"},
      {7, 59, "Other Event: <unknown>"},
      {7, 62, "Async Event: HTTP"},
      {7, 64, "Async Event: <unknown>"},
      {8, 0, "Draw Event"},
      {11, 0, "<Unknown Event>"},
  };
  for (const Case& c : cases) EXPECT_EQ(EventName_Get(c.type, c.subtype), c.name) << c.type << "/" << c.subtype;
}

// Every key name as the list gives it; the ranges by their rule.
TEST(EventNames, KeyNamesAsListed) {
  std::map<int, std::string> names = {
      {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},      {13, "<Enter>"},
      {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},  {32, "<Space>"},
      {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},    {37, "<Left>"},
      {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},  {46, "<Delete>"},
      {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."}, {111, "Keypad /"},
  };
  // Digit and letter keys have their character codes as key codes, so 55 becomes "7-key". The
  // keypad and function keys count from the start of their range: 100 - 96 gives Keypad-4 and 123
  // - 111 gives F12.
  for (int k = 48; k <= 57; ++k) names[k] = std::string(1, static_cast<char>(k)) + "-key";
  for (int k = 65; k <= 90; ++k) names[k] = std::string(1, static_cast<char>(k)) + "-key";
  for (int k = 96; k <= 105; ++k) names[k] = "Keypad-" + std::to_string(k - 96);
  for (int k = 112; k <= 123; ++k) names[k] = "F" + std::to_string(k - 111);
  // These two look at the table just built, so that a slip in the loops above is not blamed on
  // KeyName_Get.
  EXPECT_EQ(names[55], "7-key");
  EXPECT_EQ(names[81], "Q-key");
  // Runs past both ends of the listed keys, negative codes included, because those must give
  // "<unknown>" as well.
  for (int k = -2; k < 300; ++k) {
    const auto it = names.find(k);
    EXPECT_EQ(KeyName_Get(k), it == names.end() ? "<unknown>" : it->second) << k;
  }
}

// The subtype names as their lists give them: `N "name"`, or `N to M "first"
// to "last"` for a numbered run; every subtype not listed is "<unknown>".
std::map<int, std::string> SubtypeNames(const std::string& list) {
  std::map<int, std::string> names;
  // The groups are the first subtype, the optional last one, the name, and the digits at its end.
  // The name is matched as short as possible, or it would swallow those digits and leave none to
  // count from. The pattern contains a bracket followed by a quote, which would end a raw string
  // without the "re" delimiter.
  const std::regex item(R"re((\d+)(?: to (\d+))? "([^"]*?)(\d*)"(?: to "[^"]*")?)re");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const int from = std::stoi(m[1]), to = m[2].matched ? std::stoi(m[2]) : from;
    for (int s = from; s <= to; ++s) {
      // In 21 to 28 "Joystick 1 Button 1", subtype 23 gets 1 + (23 - 21), so "Joystick 1 Button
      // 3". A name with no digits at its end gets an empty number, as std::stoi throws on an empty
      // string.
      const std::string number = m[4].str().empty() ? "" : std::to_string(std::stoi(m[4]) + (s - from));
      names[s] = m[3].str() + number;
    }
  }
  return names;
}

TEST(EventNames, SubtypeNamesAsListed) {
  const auto mouse = SubtypeNames(
      R"(0 "Left Button", 1 "Right Button", 2 "Middle Button", 3 "No Button", 4 "Left Pressed", 5 "Right Pressed", )"
      R"(6 "Middle Pressed", 7 "Left Released", 8 "Right Released", 9 "Middle Released", 10 "Mouse Enter", )"
      R"(11 "Mouse Leave", 16 "Joystick 1 Left", 17 "Joystick 1 Right", 18 "Joystick 1 Up", 19 "Joystick 1 Down", )"
      R"(21 to 28 "Joystick 1 Button 1" to "Joystick 1 Button 8", 31 "Joystick 2 Left", 32 "Joystick 2 Right", )"
      R"(33 "Joystick 2 Up", 34 "Joystick 2 Down", 36 to 43 "Joystick 2 Button 1" to "Joystick 2 Button 8", )"
      R"(50 "Glob Left Button", 51 "Glob Right Button", 52 "Glob Middle Button", 53 "Glob Left Pressed", )"
      R"(54 "Glob Right Pressed", 55 "Glob Middle Pressed", 56 "Glob Left Released", 57 "Glob Right Released", )"
      R"(58 "Glob Middle Released", 60 "Mouse Wheel Up", 61 "Mouse Wheel Down")");
  // The pieces join into one string before matching, so a run may be split after its "to", as User
  // Defined and Boundary View are here.
  const auto other = SubtypeNames(
      R"(0 "Outside Room", 1 "Intersect Boundary", 2 "Game Start", 3 "Game End", 4 "Room Start", 5 "Room End", )"
      R"(6 "No More Lives", 7 "Animation End", 8 "End Of Path", 9 "No More Health", 10 to 25 "User Defined 0" to )"
      R"("User Defined 15", 30 "Close Button", 40 to 47 "Outside View 0" to "Outside View 7", 50 to 57 )"
      R"("Boundary View 0" to "Boundary View 7", 58 "Animation Update")");
  const auto async = SubtypeNames(
      R"(60 "Image Loaded", 61 "Sound Loaded", 62 "HTTP", 63 "Dialog", 66 "IAP", 67 "Cloud", 68 "Networking", )"
      R"(69 "Steam", 70 "Social", 71 "Push", 72 "Save-Load", 73 "Audio Recording", 74 "Audio Playback", )"
      R"(75 "System Event")");
  // The regex skips text it cannot match, so a mistyped entry would quietly disappear from a list.
  // These counts catch that: for async, 60 to 63 and 66 to 75 make 14.
  ASSERT_EQ(mouse.size(), 47u);
  ASSERT_EQ(other.size(), 44u);
  ASSERT_EQ(async.size(), 14u);
  auto named = [](const std::map<int, std::string>& names, int s) {
    auto it = names.find(s);
    return it == names.end() ? std::string("<unknown>") : it->second;
  };
  for (int s = 0; s < 80; ++s) {
    EXPECT_EQ(EventName_Get(6, s), "Mouse Event for " + named(mouse, s)) << s;
    // Event type 7 covers two families: subtypes below 60 are named "Other Event" and those from
    // 60 on "Async Event".
    if (s < 60) EXPECT_EQ(EventName_Get(7, s), "Other Event: " + named(other, s)) << s;
    else EXPECT_EQ(EventName_Get(7, s), "Async Event: " + named(async, s)) << s;
  }
}

TEST(ErrorReflow, BreaksAndTabs) {
  const std::string head = "\r\n" + std::string(43, '_') + "\r\n";
  // Two break characters in a row count as one break, whichever they are, and a single one counts
  // as one too. That is why "c\n\nd" gets one break, while the three in the next case make a pair
  // and a single, so two.
  EXPECT_EQ(Error_Reflow("a\r\nb\n\rc\n\nd\re"), head + "a\r\nb\r\nc\r\nd\r\ne");
  EXPECT_EQ(Error_Reflow("x\n\n\ny"), head + "x\r\n\r\ny");
  // A tab becomes seven spaces wherever it stands, with no rounding to a column.
  EXPECT_EQ(Error_Reflow("\tA"), head + "       A");
  // A text of tabs only grows sevenfold: far past twice its length plus 256.
  std::string tabs(4000, '\t');
  std::string shown = Error_Reflow(tabs.c_str());
  // 4,000 tabs become 28,000 spaces, where twice the length plus 256 would be only 8,256. Room for
  // the result must be worked out from the tabs themselves.
  EXPECT_EQ(shown.size(), head.size() + 7 * tabs.size());
  EXPECT_EQ(shown.find_first_not_of(' ', head.size()), std::string::npos);
}

TEST_F(ErrorTest, NonFatalIgnoredContinuesAndIsLogged) {
  g_formAnswer = 0;      // Ignore
  IO_SetCurrentKey(65);  // a key held when the error came
  Error_Show("first", false);
  ASSERT_EQ(g_forms.size(), 1u);
  EXPECT_TRUE(g_forms[0].canIgnore);
  // Only the form gets the reflowed text with its heading line. The last text and the log below
  // keep the message as it was passed in.
  EXPECT_EQ(g_forms[0].text, "\r\n" + std::string(43, '_') + "\r\nfirst");
  EXPECT_FALSE(Error_Aborting());
  EXPECT_EQ(g_Run.newRoom, kNewRoomNone);
  EXPECT_EQ(g_quits, 0);
  EXPECT_EQ(Error_LastText(), "first");
  EXPECT_TRUE(g_ErrorState.reported);
  EXPECT_EQ(IO_GetCurrentKey(), 0);  // input starts afresh after the form
  EXPECT_EQ(ReadFile(outPath), "ERROR!!! :: first\n");
}

// Choosing Abort sets the aborting state, asks for the quit room and posts one quit. From then on
// the aborting state makes further reports return before they touch the form or the last text, so
// "boom" is still there at the end.
TEST_F(ErrorTest, AbortChosenStopsTheLoopOnce) {
  g_formAnswer = 1;  // Abort
  Error_Show_Action("boom", false);
  EXPECT_TRUE(Error_Aborting());
  EXPECT_EQ(g_Run.newRoom, kNewRoomQuit);
  EXPECT_EQ(g_quits, 1);
  // Later reports in the same step are dropped: no second form, no second quit.
  Error_Show_Action("again", true);
  Error_Show("again", true);
  EXPECT_EQ(g_forms.size(), 1u);
  EXPECT_EQ(g_quits, 1);
  EXPECT_NE(Error_LastText().find("boom"), std::string::npos);
}

// The form's box answers in turn from a script; each showing is recorded.
struct BoxShowing {
  std::string text;
  std::vector<std::string> buttons;
};
std::vector<BoxShowing> g_boxes;
std::vector<int> g_boxAnswers;
// Stands in for the message box. The button texts are copied because the array belongs to the
// caller and is read again only after the form has ended.
int ScriptedBox(const char* caption, const char* text, const platform::MessageBoxButton* buttons, int count) {
  EXPECT_STREQ(caption, "Code Error");
  BoxShowing shown{text, {}};
  for (int i = 0; i < count; ++i) shown.buttons.emplace_back(buttons[i].text);
  g_boxes.push_back(shown);
  // An exhausted script answers -1, meaning no box could be shown. That ends the form, so a test
  // with too few answers fails and does not loop for ever.
  const int answer = g_boxAnswers.empty() ? -1 : g_boxAnswers.front();
  if (!g_boxAnswers.empty()) g_boxAnswers.erase(g_boxAnswers.begin());
  return answer;
}

// Only Abort and Ignore end the form: a box closed without a choice comes
// back, as it does after Clear.
TEST_F(ErrorTest, OnlyAbortOrIgnoreEndsTheForm) {
  Error_SetFormBox(ScriptedBox);
  g_boxes.clear();
  // The first box is closed and comes back with its text; 1064 is the answer of Clear, so the
  // third box is empty; closing that brings a fourth, where 0 ignores the error.
  g_boxAnswers = {platform::kButtonBoxClosed, 1064, platform::kButtonBoxClosed, 0};
  EXPECT_EQ(ErrorForm_Run("the text", true), 0);
  ASSERT_EQ(g_boxes.size(), 4u);
  EXPECT_EQ(g_boxes[0].buttons, (std::vector<std::string>{"Abort", "Ignore", "Copy", "Clear"}));
  EXPECT_EQ(g_boxes[1].text, "the text");
  EXPECT_EQ(g_boxes[2].text, "") << "Clear forgets the text";

  // When the error may not be ignored the Ignore button is left out, and closing the box still
  // does not count as a choice.
  g_boxes.clear();
  g_boxAnswers = {platform::kButtonBoxClosed, 1};
  EXPECT_EQ(ErrorForm_Run("fatal", false), 1);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].buttons, (std::vector<std::string>{"Abort", "Copy", "Clear"}));

  // No box can be shown: the error is ignored when it may be, else aborts.
  g_boxAnswers = {-1};
  EXPECT_EQ(ErrorForm_Run("x", true), 0);
  g_boxAnswers = {-1};
  EXPECT_EQ(ErrorForm_Run("x", false), 1);
  // TearDown restores the form runner but not the box, so it has to be done here.
  Error_SetFormBox(nullptr);
}

// The prepared answer is 0, Ignore, in both halves, and the run is aborted all the same: without
// the right to ignore, the form's answer does not decide.
TEST_F(ErrorTest, FatalFormOffersNoIgnore) {
  Error_Show("fatal", true);
  ASSERT_EQ(g_forms.size(), 1u);
  EXPECT_FALSE(g_forms[0].canIgnore);
  EXPECT_TRUE(Error_Aborting());

  // Needed before the second half, since a report made while aborting is dropped.
  Error_ClearAborting();
  g_forms.clear();
  // With this switch on, an ordinary error is handled as one that may not be ignored.
  Error_SetAbortOnEveryError(true);
  g_formAnswer = 0;
  Error_Show("any", false);
  ASSERT_EQ(g_forms.size(), 1u);
  EXPECT_FALSE(g_forms[0].canIgnore);
  EXPECT_TRUE(Error_Aborting());
}

TEST_F(ErrorTest, HeadlessAndNoErrorsShowNoForm) {
  g_Options.noErrorForm = true;  // -headless
  Error_Show("h", false);
  // Clears the first switch, so that -noerrors is checked on its own.
  g_Options = RunnerOptions{};
  g_Options.showErrorForm = false;  // -noerrors
  Error_Show("n", false);
  EXPECT_TRUE(g_forms.empty());
  EXPECT_FALSE(Error_Aborting());
  // The fatal error comes last because it sets the aborting state, after which nothing more would
  // be reported or logged.
  Error_Show("fatal", true);  // still aborts
  EXPECT_TRUE(g_forms.empty());
  EXPECT_TRUE(Error_Aborting());
  EXPECT_EQ(ReadFile(outPath), "ERROR!!! :: h\nERROR!!! :: n\nERROR!!! :: fatal\n");
}

// Suppression keeps the message out of the log but not out of Error_LastText, so a caller can
// still read it.
TEST_F(ErrorTest, SuppressedErrorsAreNotLogged) {
  g_ErrorState.suppress = true;
  g_Options.noErrorForm = true;
  Error_Show("quiet", false);
  // The fixture does not reset this flag, so leaving it on would silence the logs of later tests.
  g_ErrorState.suppress = false;
  EXPECT_EQ(ReadFile(outPath), "");
  EXPECT_EQ(Error_LastText(), "quiet");
}

bool g_debuggerConnected = true;
std::string g_debuggerText;
// Returning true means the debugger has taken the error, and false means that none is connected
// and the form is needed after all.
bool Debugger(const std::string& text) {
  g_debuggerText = text;
  return g_debuggerConnected;
}

TEST_F(ErrorTest, ConnectedDebuggerTakesTheFormsPlace) {
  // Works on a copy of the installed interface, so the stack hook from SetUp stays in place beside
  // the new one.
  InterpreterInterface interpreter = Interpreter();
  interpreter.debuggerTakeError = Debugger;
  Interpreter_Install(interpreter);
  EXPECT_FALSE(Error_ShowDialog("dbg", true));
  EXPECT_TRUE(g_forms.empty());
  EXPECT_NE(g_debuggerText.find("dbg"), std::string::npos);
  // The hook is still installed but now declines, so the form is asked and its Abort answer
  // becomes the result.
  g_debuggerConnected = false;
  g_formAnswer = 1;
  EXPECT_TRUE(Error_ShowDialog("dbg", true));
}

}  // namespace
